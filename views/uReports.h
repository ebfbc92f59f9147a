// Reports: a Resources row bound to the report engine with a query of its own and one data set
// named "frDB" (preview, print, PDF and XLSX files under the report folder, design, save); the one
// reports list that loads each report once and owns the shared preview, the print selector, the
// printer set-up and the automated table print; the preview page and the print selector.
#pragma once

#include "foundation/uFrameworkDialogs.h"
#include "views/uReportEngine.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QScrollArea;
class QVBoxLayout;
class TDataSet;
class TvqButton;
class TvqPageControl;
class TvqPopupMenu;
class TvqQuery;
class TvqReport;
class TvqToolbar;

enum TvqReportType { rtUnknown, rtReport, rtPDF, rtXL };
enum TReportOutputType { rotPreview, rotPrint, rotPDF };
enum TvqPrintChoice { pcDesign, pcPreview, pcPrint, pcTablePrint, pcExportPDF, pcExport, pcNoAction };

// A name part of an output file: blanks become "_", and separators, ".." and control characters
// cannot reach the path.
QString ReportFileNamePart(const QString &aText);

// The shared preview's content: the prepared pages as pictures with thumbnails, zoom, find, page
// set-up, print, exports and design.
class TvqReportPreview : public QWidget
{
    Q_OBJECT
  public:
    explicit TvqReportPreview(QWidget *aOwner);
    ~TvqReportPreview() override;

    QString ReportTitle() const;
    void SetReportTitle(const QString &aTitle);
    void SetInParent(QWidget *aParent);
    // Shows the report's prepared pages from the first.
    void ShowReport(TvqReport *aReport);
    TvqReport *Report() const { return FReport; }

    int PageNo() const { return FPage; }
    int PageCount() const;
    void SetPageNo(int aPage);
    double Zoom() const { return FZoom; }
    void SetZoom(double aZoom);
    void ZoomIn() { SetZoom(FZoom + 0.2); }
    void ZoomOut() { SetZoom(FZoom - 0.2); }
    void ShowThumbnails(bool aOn);
    bool ThumbnailsShown() const;
    // Finds the next text holding aText from the page shown; false when there is none.
    bool Find(const QString &aText);
    void RefreshClick();
    void DesignClick(QObject *Sender = nullptr);
    void PageSetupClick();
    void PrintClick();
    // The export filters; aFileName blank: asked for.
    bool ExportTo(const QString &aKind, const QString &aFileName = QString());
    void CheckPageDown(QObject *Sender, int aKey, Qt::KeyboardModifiers aShift);
    // The line under the toolbar where refusals and finds are told.
    QString MessageText() const;
    // "Edit data in this Report": while on, a click on a text of the page asks for its new text.
    void SetEditing(bool aOn);
    bool Editing() const { return FEditing; }
    // The text drawn at that point of the page shown (pixels of the page picture) takes a new
    // text the user types; false when no text is there or the user cancelled.
    bool EditTextAt(const QPoint &aPixel);

    QWidget *HolderPanel = nullptr;
    TvqToolbar *ToolBar = nullptr;
    TvqPopupMenu *pmExport = nullptr;
    TvqPopupMenu *pmEdit = nullptr;

  protected:
    void keyReleaseEvent(QKeyEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    void Redraw();
    void FillThumbnails();

    QPointer<TvqReport> FReport;
    // What the report ran with when it was shown: its SQL, table and record, which a run for a
    // record puts back on the report after it; Refresh runs with these again.
    QString FRunSQL, FRunLinkTable;
    int FRunVariableID = -1;
    int FPage = 0;
    double FZoom = 1.0;
    int FFindPage = 0, FFindCommand = -1;
    QString FTitle;
    QScrollArea *FScroll = nullptr;
    QLabel *FPageLabel = nullptr;
    QListWidget *FThumbnails = nullptr;
    QLabel *FMessage = nullptr;
    QAction *FEditItem = nullptr;
    bool FHelpSet = false;
    bool FEditing = false;
};

// The small stay-on-top dialog of what to do with a report.
class TvqPrintSelector : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqPrintSelector(QWidget *aOwner = nullptr);
    ~TvqPrintSelector() override;
    TvqPrintChoice PrintChoice() const;
    void SetPrintChoice(TvqPrintChoice aChoice);

    QWidget *RadioGroup = nullptr;
    QButtonGroup *Buttons = nullptr;
    TvqButton *btnClose = nullptr;
    QLabel *lbTitle = nullptr;
};

class TvqReport : public QObject
{
    Q_OBJECT
  public:
    explicit TvqReport(QObject *aOwner = nullptr);
    ~TvqReport() override;

    int ReportID() const { return FReportID; }
    void SetReportID(int aID);
    QString ReportName() const { return FReportName; }
    void SetReportName(const QString &aName);
    QString ObjectProperties() const;
    void SetObjectProperties(const QString &aXml);
    QString FR3FileName() const { return FFR3FileName; }
    void SetFR3FileName(const QString &aFileName);

    TvqQuery *ReportDataset();
    void RefreshData();
    // The data set the template's "frDB" reads: the own query, or a caller's dataset.
    TDataSet *Bound() const;
    void Bind(TDataSet *aDataSet);
    // Further data sets that the template's tables name (a report of several parts).
    void AddDataSet(const QString &aName, TDataSet *aDataSet);
    void ClearDataSets();
    // Those further data sets that are still there.
    QList<QPair<QString, TDataSet *>> NamedDataSets() const;

    bool Execute(const QString &aSQLFormat, const QVariantList &Args, const QString &aXmlTemplate,
                 TReportOutputType aOutput);
    bool Execute(const QString &aSQLFormat, const QString &aTemplateFileName, const QVariantList &Args,
                 TReportOutputType aOutput);
    bool Execute(const QVariantList &Args, TReportOutputType aOutput);
    bool Execute(TReportOutputType aOutput);
    bool Execute(TDataSet *aDataset, TReportOutputType aOutput);
    QString ExecutePDF(const QString &aFileName, bool aShowAfterCreation);
    QString ExecutePDF(const QVariantList &Args, const QString &aFileName, bool aShowAfterCreation);
    QString ExecuteExcel(const QString &aFileName);
    bool GeneratePDF(const QString &aFileName);
    bool GenerateXLFile(const QString &aFileName);
    bool Save(bool aSaveAs);
    bool RunReport(TReportOutputType aOutput);
    QString DefaultPDFFileName();
    QString DefaultXLFileName();

    // Prepares the pages from the bound data (the engine's layout); aPageLaidOut is told of each page.
    const TPreparedReport &
    Prepare(const std::function<void(const TPreparedReport &, int)> &aPageLaidOut = {});
    // Empty when the prepared pages may be printed; else why not: the template's brackets the
    // engine could not read or compute.
    QString PrintRefusal() const;
    const TPreparedReport &Prepared() const { return FEngine.Prepared(); }
    TPreparedReport &EditablePrepared() { return FEngine.EditablePrepared(); }
    // The fields of the bound data, for the designer.
    QStringList FieldNames() const;

    QPointer<TvqReportPreview> Preview;
    QString LinkTable;
    TvqReportType ReportType = rtReport;
    int SecurityLevel = 0;
    QString SQLStr;
    int VariableID = -1;
    QString SaveFileName;

  private:
    void LoadFromResource(int aID, const QString &aName, const QString &aSQLStr, const QString &aXml,
                          int aLevel);
    QString DefaultFileName(bool aExcel);
    // aLayOut: the pages are laid out again first (a workbook is written while they are).
    bool WriteFile(bool aExcel, const QString &aFileName, bool aLayOut = false);
    bool AssignSharedPreview(const QString &aFailure);

    QPointer<TvqQuery> FQ;
    int FReportID = 0;
    QString FReportName;
    QString FFR3FileName;
    QString FObjectProperties;
    TReportEngine FEngine;
    QPointer<TDataSet> FBound;
    QList<QPair<QString, QPointer<TDataSet>>> FDataSets;
    // Set while a run opened the designer instead of its file.
    bool FDesignedInstead = false;
};

class TvqReportsList : public QObject
{
    Q_OBJECT
  public:
    explicit TvqReportsList(QObject *aOwner = nullptr);
    ~TvqReportsList() override;

    TvqReport *AddReport(const QString &aReportName);
    TvqReport *AddReport(int aReportID);
    TvqReport *ReportByName(const QString &aReportName);
    TvqReport *ReportByID(int aReportID);
    bool IsReportPresent(int aReportID) const;
    bool IsReportPresent(const QString &aReportName) const;
    void SetPageControl(TvqPageControl *aPageControl);
    TvqPageControl *PageControl() const;
    TvqReportPreview *AddReportPreview(const QString &aTitle);
    QString ReportPath();
    void SetReportPath(const QString &aPath) { FReportPath = aPath; }
    QString PDFPath(const QString &aLinkTable, bool aWithYearMonth);
    TvqPrintChoice PrintChoice();
    void PrintFile(const QString &aFileName);
    void SelectPrinter(QObject *Sender = nullptr);
    void TablePrintDataset(TDataSet *aDataset);
    // Opens the designer on the report (modal); true when it was shown.
    bool Design(TvqReport *aReport);
    // The printer the set-up dialog chose, kept for every print.
    QPrinter &Printer();
    // The page set-up dialog on that printer; true when the user accepted it. From then on prints
    // keep the paper and margins chosen.
    bool ChoosePageLayout(QWidget *aParent);
    bool PageLayoutChosen() const { return FPageLayoutChosen; }
    QList<TvqReport *> Reports() const;

    QPointer<TvqReportPreview> ReportPreview;
    QPointer<TvqPrintSelector> PrintSelector;
    QPointer<TvqReport> TablePrinter;

  private:
    QList<QPair<QString, QPointer<TvqReport>>> FList;
    QPointer<TvqPageControl> FPageControl;
    QString FReportPath;
    std::unique_ptr<QPrinter> FPrinter;
    bool FPageLayoutChosen = false;
};

// The process-wide reports list, created on first call with the database object as owner.
TvqReportsList *ReportsList();
// The list when something has created it, else none.
TvqReportsList *ReportsListIfCreated();

// The designer: the template's XML beside a live first page, the fields to insert, a starting
// template; Save and Save As call TvqReport::Save. Runs modally through the controls' modal runner.
class TvqReportDesigner : public QDialog
{
    Q_OBJECT
  public:
    explicit TvqReportDesigner(TvqReport *aReport, QWidget *aOwner = nullptr);
    ~TvqReportDesigner() override;
    QString Text() const;
    void SetText(const QString &aText);
    void InsertField(const QString &aField);
    void StartingTemplateClick();
    // Loads the text into the report and saves it; false keeps the dialog open.
    bool SaveClick(bool aSaveAs);
    void RefreshPage();
    QListWidget *FieldList = nullptr;
    QLabel *PagePicture = nullptr;
    QLabel *Status = nullptr;

  private:
    QPointer<TvqReport> FReport;
    QWidget *FEditor = nullptr;
};
