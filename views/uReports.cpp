/*
 * Turns a report's SQL and XML template into pages for the preview, a printer, or a PDF or XLSX
 * file. On a typical run SQLStr fills a query, Bind hands that dataset to the engine, and
 * RunReport lays the pages out and sends them where the output type and ReportType say. Problems
 * in a template are known only after a layout, so the refusal to print or save is read after
 * Prepare. A workbook takes its own path, because it can be written while the pages are still
 * being laid out. The reports share one list, made on first use, which supplies the preview, the
 * printer and the report folder.
 */
#include "views/uReports.h"

#include "controls/uBaseInputForm.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uTableRules.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "views/uReportExport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <optional>

namespace {

// ExecutePDF answers this text in place of a path when no file came out, so a caller has to
// compare the result with it before opening anything.
const QString PdfFailure = QStringLiteral("-some failure in PDF generation-");
const QString XlFailure = QStringLiteral("-some failure in Excel File generation-");
const QString NoPreview =
    QStringLiteral("No \"Preview window\" to show the report has been assigned, cannot display report.");
const QString NoSQL =
    QStringLiteral("No \"SQL Code\" to fetch data from the database, cannot display report.");

// A QPointer, so it turns null when the owner of the list deletes it and no dangling list is
// handed out.
QPointer<TvqReportsList> GReportsList;

void Tell(const QString &aText)
{
    ShowMessageOrTrace(aText);
}

// With no dialogs installed the answer is no: RunReport then stops on an empty dataset, and does
// not offer the designer for a blank template.
bool Ask(const QString &aText)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d && d->SimpleCheck(aText);
}

void Beep()
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->Beep();
}

// Does nothing while no hint hook is installed.
void Hint(const QString &aText)
{
    if (const auto &hint = FoundationSeam().ApplicationHint)
        hint(aText);
}

// Puts the report type back when a file run ends, however it ends.
struct TTypeRestore
{
    TvqReport *Report;
    TvqReportType Was;
    // Runs on a return and on an exception alike. The guard has to be made before ReportType is
    // changed, or Was would hold the temporary type.
    ~TTypeRestore() { Report->ReportType = Was; }
};

} // namespace

// Makes one path component out of free text: separators, spaces and invisible characters become
// underscores, then pairs of dots do. For example "a/../b" first becomes "a_.._b" and then
// "a___b". Empty text stays empty, which DefaultFileName relies on to see that there is no link
// table.
QString ReportFileNamePart(const QString &aText)
{
    QString out;
    out.reserve(aText.size());
    for (const QChar ch : aText) {
        // The format category holds invisible characters such as the right-to-left override
        // U+202E, which would make a file name show differently from what it is.
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || ch == u'/' || ch == u'\\' || ch == u' ' ||
            ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
            out += u'_';
        else
            out += ch;
    }
    // Two dots would mean the parent folder. Three dots become "_.", which holds no pair any more.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_"));
    // A single dot would name the current folder when it is used as a path component.
    if (out == QLatin1String("."))
        out = QStringLiteral("_");
    return out;
}

// ---------------------------------------------------------------------------------------------
// TvqReport

TvqReport::TvqReport(QObject *aOwner) : QObject(aOwner) {}

// The engine only borrows its datasets, so the pointers are taken off it before it is destroyed.
TvqReport::~TvqReport()
{
    FEngine.DataSet = nullptr;
    FEngine.DataSets.clear();
}

// Unbinding comes last: rows fetched with the former SQL must not be laid out in the new template,
// so the report has no data until the next RefreshData or Bind.
void TvqReport::LoadFromResource(int aID, const QString &aName, const QString &aSQLStr, const QString &aXml,
                                 int aLevel)
{
    FReportName = aName;
    SetObjectProperties(aXml);
    SQLStr = aSQLStr;
    SecurityLevel = aLevel;
    FReportID = aID;
    Bind(nullptr);
}

// The row found is compared with the name asked for, ignoring case, before anything is loaded, so
// a failed lookup throws and leaves the report as it was. Without a connection the lookup is
// skipped and the same "not found" exception follows.
void TvqReport::SetReportName(const QString &aName)
{
    if (aName.trimmed().isEmpty())
        throw Exception(
            QStringLiteral("Call made to Resources system table without passing a \"ReportName\" ERR: "
                           "uReports 806. Please inform your administrator"));
    TvqResource *r = DBConnected ? ResourceByName(aName) : nullptr;
    if (!r || r->ID < 1 || r->ResName.compare(aName, Qt::CaseInsensitive) != 0)
        throw Exception(
            Format(QStringLiteral(
                       "Resources with the name: \"%s\" not found please add it to the \"Resources\" table"),
                   {aName}));
    LoadFromResource(r->ID, r->ResName, r->SQLStr, r->ObjectProperties, r->SecurityLevel);
}

// Works as SetReportName does, by ID: an ID below 1, or a row with another ID, throws before
// anything changes.
void TvqReport::SetReportID(int aID)
{
    TvqResource *r = DBConnected ? ResourceByID(aID) : nullptr;
    if (!r || r->ID != aID || aID < 1)
        throw Exception(Format(QStringLiteral("Resources ID \"%d\" not found"), {aID}));
    LoadFromResource(r->ID, r->ResName, r->SQLStr, r->ObjectProperties, r->SecurityLevel);
}

QString TvqReport::ObjectProperties() const
{
    return FObjectProperties;
}

// Empty XML is refused for the drawn types but clears the template for the others. The stored text
// and the parsed template change together or not at all.
void TvqReport::SetObjectProperties(const QString &aXml)
{
    // The type is read at the time of the call, so ReportType has to be set before the template
    // is, as TablePrintDataset does.
    const bool drawn = ReportType == rtReport || ReportType == rtPDF;
    if (aXml.isEmpty() && drawn) {
        Tell(QStringLiteral(
            "No \"ObjectProperties\" report template has yet been assigned to this report, it will "
            "not display correctly."));
        return;
    }
    if (!aXml.isEmpty()) {
        QString error;
        if (!FEngine.Template.Load(aXml, &error)) {
            // A template that is not XML would lose the one that works.
            Tell(QStringLiteral(
                     "The report template is not well-formed XML, the previous template is kept.\r") +
                 error);
            return;
        }
    } else {
        FEngine.Template = TReportTemplate();
    }
    // Reached only once the engine has taken the template, so the text here matches it. The
    // prepared pages came from the former template and are dropped.
    FObjectProperties = aXml;
    FEngine.ClearPrepared();
}

// Reads the file as UTF-8 and throws when it cannot be opened; the Execute that takes a template
// file turns that exception into a message and a false answer.
void TvqReport::SetFR3FileName(const QString &aFileName)
{
    FFR3FileName = aFileName;
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(Format(QStringLiteral("Unable to read the report file \"%s\""), {aFileName}));
    SetObjectProperties(QString::fromUtf8(f.readAll()));
}

// The query is made at the first call and used again by later runs, so a refresh replaces the rows
// of the run before.
TvqQuery *TvqReport::ReportDataset()
{
    if (!DBConnected)
        throw Exception(QStringLiteral(
            "Database is not connected, cannot create Report Dataset object. (ERR: uReports 702)"));
    if (!FQ)
        FQ = new TvqQuery(this);
    return FQ;
}

TDataSet *TvqReport::Bound() const
{
    return FBound;
}

// The engine gets the same pointer as FBound. WriteFile compares the two, and a difference makes
// it lay the pages out again rather than save those of another dataset.
void TvqReport::Bind(TDataSet *aDataSet)
{
    FBound = aDataSet;
    FEngine.DataSet = aDataSet;
    FEngine.ClearPrepared();
}

// The engine does not receive the set here; the next Prepare hands over the whole list. Pages laid
// out without this set are dropped.
void TvqReport::AddDataSet(const QString &aName, TDataSet *aDataSet)
{
    FDataSets.append({aName, aDataSet});
    FEngine.ClearPrepared();
}

QList<QPair<QString, TDataSet *>> TvqReport::NamedDataSets() const
{
    // Only the data sets still there: their owners may have gone since.
    QList<QPair<QString, TDataSet *>> sets;
    for (const auto &named : std::as_const(FDataSets))
        if (named.second)
            sets.append({named.first, named.second.data()});
    return sets;
}

void TvqReport::ClearDataSets()
{
    FDataSets.clear();
    FEngine.DataSets.clear();
    FEngine.ClearPrepared();
}

// VariableID and LinkTable choose the fetch. Below 1 the SQL runs as it stands; with a link table
// the ID goes along with the table name; otherwise the ID is the single argument, so VariableID 42
// with a blank LinkTable passes {42}. The dataset is unbound first, so a fetch that throws leaves
// no old rows bound to the report.
void TvqReport::RefreshData()
{
    TvqQuery *q = ReportDataset();
    Bind(nullptr);
    if (VariableID < 1)
        q->RefreshData(SQLStr);
    else if (!LinkTable.trimmed().isEmpty())
        q->RefreshDataRemovingBO(SQLStr, LinkTable, VariableID);
    else
        q->RefreshData(SQLStr, {VariableID});
    Bind(q);
}

// Lays the report out with the data bound now and answers a reference into the engine, so a later
// Prepare or ClearPrepared changes what the caller holds. aPageLaidOut may be empty; otherwise the
// engine calls it during the layout.
const TPreparedReport &
TvqReport::Prepare(const std::function<void(const TPreparedReport &, int)> &aPageLaidOut)
{
    FEngine.DataSet = FBound;
    // The named sets are given to the engine just for the layout and cleared after it, since their
    // owners may delete them before the pages are used.
    FEngine.DataSets = NamedDataSets();
    // Told of no page after this layout, even one that throws.
    struct TForget
    {
        TReportEngine &Engine;
        ~TForget() { Engine.PageLaidOut = nullptr; }
    } forget{FEngine};
    FEngine.PageLaidOut = aPageLaidOut;
    FEngine.Prepare();
    FEngine.DataSets.clear();
    // The engine offers its pages as const, and the cast is there to fill in one thing: a missing
    // title falls back to the report name.
    auto &prepared = const_cast<TPreparedReport &>(FEngine.Prepared());
    if (prepared.Title.isEmpty())
        prepared.Title = FReportName;
    // Errors in the template do not stop the layout. They are logged here, and PrintRefusal later
    // makes them a reason not to print or save.
    for (const QString &error : std::as_const(prepared.Errors))
        DebugLog(QStringLiteral("Report \"%1\": %2").arg(FReportName, error));
    return prepared;
}

// Empty text means the report may be printed or saved. It reads the errors of the last layout, so
// it has to be called after Prepare. At most ten errors are listed: of 14, the first 10 are shown.
QString TvqReport::PrintRefusal() const
{
    const QStringList &errors = FEngine.Prepared().Errors;
    if (errors.isEmpty())
        return QString();
    return QStringLiteral("The template of the report \"%1\" has brackets that cannot be read, so the "
                          "report is not printed or saved; please correct them in the report designer:\r")
               .arg(FReportName) +
           errors.mid(0, 10).join(u'\r');
}

// Empty when no dataset is bound or the bound one is closed.
QStringList TvqReport::FieldNames() const
{
    return FBound && FBound->Active() ? FBound->FieldNames() : QStringList();
}

// The report's own preview wins over the one of the list. When neither exists, a failure text
// makes this throw, while an empty one makes it answer false.
bool TvqReport::AssignSharedPreview(const QString &aFailure)
{
    if (Preview)
        return true;
    if (TvqReportsList *list = ReportsList(); list && list->ReportPreview) {
        Preview = list->ReportPreview;
        return true;
    }
    if (!aFailure.isEmpty())
        throw Exception(aFailure);
    return false;
}

// The common end of the Execute methods, once the data is bound. False means the user declined,
// the report was refused or the output failed. True can also mean that the designer was opened
// instead, which FDesignedInstead records for the callers that expect a file.
bool TvqReport::RunReport(TReportOutputType aOutput)
{
    FDesignedInstead = false;
    TvqDBLog::LogEditHistory(QStringLiteral("Resources"), QStringLiteral("RunReport ") + FReportName,
                             VariableID, FReportID);
    // The rows of the data the report reads: the own query, or the caller's dataset it is bound to.
    const TDataSet *data = FBound ? FBound.data() : FQ.data();
    // A missing or closed dataset counts as zero rows, so it leads to the same question as an
    // empty result.
    const int rows = data && data->Active() ? data->RecordCount() : 0;
    if (rows == 0 && !Ask(QStringLiteral("Report does not seem to contain any database data, continue?")))
        return false;
    TvqDBLog::LogActivity(aatReports, FReportName, LinkTable, VariableID, 1);
    // The question is put only when the template is blank, and a no carries on with the run.
    if (ObjectProperties().trimmed().isEmpty() &&
        Ask(QStringLiteral(
            "Report does not have a template, it may be a new report. Do you want to continue to the "
            "report designer?"))) {
        if (TvqReportsList *list = ReportsList())
            list->Design(this);
        FDesignedInstead = true;
        return true;
    }
    switch (aOutput) {
    case rotPrint:
        if (!FReportName.isEmpty())
            TvqDBLog::LogEditHistory(QStringLiteral("Resources"), FReportName, -1, FReportID);
        // This has to come before the Prepare below. WriteFile does the layout itself so that the
        // workbook can be written page by page; preparing here first would lay the report out
        // twice.
        if (ReportType == rtXL)
            return WriteFile(true, SaveFileName, true);
        Prepare();
        if (const QString refusal = PrintRefusal(); !refusal.isEmpty()) {
            Tell(refusal);
            return false;
        }
        if (ReportType == rtPDF)
            return GeneratePDF(SaveFileName);
        if (ReportType == rtXL)
            return GenerateXLFile(SaveFileName);
        if (TvqReportsList *list = ReportsList()) {
            QPrinter &printer = list->Printer();
            QPrintDialog dialog(&printer, qobject_cast<QWidget *>(ApplicationMainForm()));
            // An installed modal runner shows the dialog in place of its own exec, and either way
            // the result code is compared with Accepted.
            const int answer = InputFormModalRunner() ? InputFormModalRunner()(dialog) : dialog.exec();
            if (answer != QDialog::Accepted)
                return false;
            // Zero for both means every page to PrintReport. The numbers in the dialog count only
            // when the user picked a page range, for example 3 to 5.
            int from = 0, to = 0;
            if (printer.printRange() == QPrinter::PageRange) {
                from = printer.fromPage();
                to = printer.toPage();
            }
            // Once the user has accepted a page setup, pages are fitted into those margins; until
            // then every sheet takes the size of the report page.
            return PrintReport(Prepared(), printer, from, to, list->PageLayoutChosen());
        }
        return true;
    case rotPreview: {
        // Throws before any layout when there is no preview to show the pages in.
        AssignSharedPreview(NoPreview + QStringLiteral(" (ERR: uReports 228)"));
        Preview->SetReportTitle(FReportName);
        Hint(QStringLiteral("Previewing report: ") + FReportName);
        Prepare();
        Preview->ShowReport(this);
        // Shown, but neither printed nor saved from the preview (it says why).
        if (const QString refusal = PrintRefusal(); !refusal.isEmpty()) {
            Tell(refusal);
            // For the file types the run ends here, because WriteFile below would find the same
            // errors and tell the user a second time. Other reports go on, so that their preview
            // still comes to the front.
            if (ReportType == rtPDF || ReportType == rtXL)
                return false;
        }
        // SetPageControl hides the preview tab when it is first made, so it has to be made visible
        // before it is activated.
        if (TvqReportsList *list = ReportsList(); list && list->PageControl()) {
            TvqPageControl *pc = list->PageControl();
            if (TvqTabSheet *sheet = pc->PageByCaption(QStringLiteral("Report Preview"))) {
                pc->SetTabVisibleOf(sheet, true);
                pc->SetActivePage(sheet);
            }
            Preview->setVisible(true);
        }
        if (ReportType == rtPDF)
            return GeneratePDF(SaveFileName);
        if (ReportType == rtXL)
            return GenerateXLFile(SaveFileName);
        return true;
    }
    case rotPDF:
        return true;
    }
    return true;
}

// Builds SQLStr from the format and Args, fetches, then runs with the given template. A preview is
// required even for other outputs. Without a report name or a template the designer opens instead.
// Exceptions from the template or the run become a message and false, while those from the fetch,
// which lies outside the try, reach the caller.
bool TvqReport::Execute(const QString &aSQLFormat, const QVariantList &Args, const QString &aXmlTemplate,
                        TReportOutputType aOutput)
{
    AssignSharedPreview(NoPreview);
    SQLStr = FormatSQL(aSQLFormat, Args);
    RefreshData();
    if (aOutput == rotPreview)
        Preview->SetReportTitle(QFileInfo(FReportName).completeBaseName());
    Hint(QStringLiteral("Previewing record: ") + FReportName);
    if (!FReportName.isEmpty() && !aXmlTemplate.isEmpty()) {
        try {
            SetObjectProperties(aXmlTemplate);
            return RunReport(aOutput);
        } catch (const std::exception &) {
            Beep();
            DebugLog(Format(
                QStringLiteral("Failed to find report %s, report-name may be incorrect. (ERR: uReports 488)"),
                {FReportName}));
            ShowTimedMessage(Format(
                QStringLiteral("Failed to find report %s, report-name may be incorrect. (ERR: uReports 490)"),
                {FReportName}));
            return false;
        }
    }
    if (TvqReportsList *list = ReportsList())
        return list->Design(this);
    return false;
}

// The template file is read before the query runs, so a missing file costs no fetch. Here the
// fetch lies inside the try as well, so its exceptions also end in the message and a false answer.
// Without a file name the designer opens and no data is fetched.
bool TvqReport::Execute(const QString &aSQLFormat, const QString &aTemplateFileName, const QVariantList &Args,
                        TReportOutputType aOutput)
{
    SQLStr = FormatSQL(aSQLFormat, Args);
    if (Preview)
        Preview->SetReportTitle(QFileInfo(FReportName).completeBaseName());
    Hint(QStringLiteral("Previewing report: ") + FReportName);
    if (!aTemplateFileName.isEmpty()) {
        try {
            SetFR3FileName(aTemplateFileName);
            RefreshData();
            return RunReport(aOutput);
        } catch (const std::exception &) {
            Beep();
            const QString text =
                Format(QStringLiteral("Failed to find report-file \"%s\", name may be incorrect"),
                       {aTemplateFileName});
            DebugLog(text);
            ShowTimedMessage(text);
            return false;
        }
    }
    if (TvqReportsList *list = ReportsList())
        return list->Design(this);
    return false;
}

// Args go to the query beside the SQL, and SQLStr itself is left unchanged, so the same report can
// run again with other values. VariableID takes no part in this fetch, though RunReport still logs
// it.
bool TvqReport::Execute(const QVariantList &Args, TReportOutputType aOutput)
{
    if (SQLStr.trimmed().isEmpty())
        throw Exception(NoSQL + QStringLiteral(" (ERR: uReports 230)"));
    TvqQuery *q = ReportDataset();
    Bind(nullptr);
    q->RefreshData(SQLStr, Args);
    Bind(q);
    return RunReport(aOutput);
}

bool TvqReport::Execute(TReportOutputType aOutput)
{
    if (SQLStr.trimmed().isEmpty())
        throw Exception(NoSQL + QStringLiteral(" (ERR: uReports 230)"));
    RefreshData();
    return RunReport(aOutput);
}

// Runs on the caller's dataset: SQLStr is not needed and nothing is fetched. The dataset should be
// open already, because a closed one is treated as having no rows.
bool TvqReport::Execute(TDataSet *aDataset, TReportOutputType aOutput)
{
    Bind(aDataset);
    return RunReport(aOutput);
}

// Switches the report to PDF for one run and answers the path of the file or the failure text.
// With aShowAfterCreation the pages go to the preview first and are then written; otherwise they
// are written without being shown. The path stays in SaveFileName afterwards.
QString TvqReport::ExecutePDF(const QString &aFileName, bool aShowAfterCreation)
{
    if (aShowAfterCreation)
        AssignSharedPreview(NoPreview + QStringLiteral(" (ERR: uReports 532)"));
    if (SQLStr.trimmed().isEmpty())
        throw Exception(NoSQL + QStringLiteral(" (ERR: uReports 534)"));
    TTypeRestore restore{this, ReportType};
    ReportType = rtPDF;
    SaveFileName = aFileName.trimmed().isEmpty() ? DefaultPDFFileName() : aFileName;
    if (SaveFileName.isEmpty())
        return PdfFailure; // the folder could not be made, and the user has been told
    RefreshData();
    const bool ran = RunReport(aShowAfterCreation ? rotPreview : rotPrint);
    // All three are needed: RunReport also answers true when it opened the designer, and a file
    // from an earlier run may already lie at this path.
    if (ran && !FDesignedInstead && QFileInfo::exists(SaveFileName)) {
        Tell(Format(QStringLiteral("PDF Created and saved: \"%s\""), {SaveFileName}));
        return SaveFileName;
    }
    return PdfFailure;
}

// Differs from the other ExecutePDF in fetching with Args instead of VariableID, and in leaving it
// to the caller to tell the user about the finished file.
QString TvqReport::ExecutePDF(const QVariantList &Args, const QString &aFileName, bool aShowAfterCreation)
{
    if (aShowAfterCreation)
        AssignSharedPreview(NoPreview + QStringLiteral(" (ERR: uReports 228)"));
    if (SQLStr.trimmed().isEmpty())
        throw Exception(NoSQL + QStringLiteral(" (ERR: uReports 230)"));
    TTypeRestore restore{this, ReportType};
    SaveFileName = aFileName.trimmed().isEmpty() ? DefaultPDFFileName() : aFileName;
    if (SaveFileName.isEmpty())
        return PdfFailure;
    TvqQuery *q = ReportDataset();
    Bind(nullptr);
    q->RefreshData(SQLStr, Args);
    Bind(q);
    ReportType = rtPDF;
    const bool ran = RunReport(aShowAfterCreation ? rotPreview : rotPrint);
    return ran && !FDesignedInstead && QFileInfo::exists(SaveFileName) ? SaveFileName : PdfFailure;
}

// Runs as a print job, yet no print dialog appears: RunReport passes the Excel type on to
// WriteFile before it gets to the printer.
QString TvqReport::ExecuteExcel(const QString &aFileName)
{
    if (SQLStr.trimmed().isEmpty())
        throw Exception(NoSQL + QStringLiteral(" (ERR: uReports 534)"));
    TTypeRestore restore{this, ReportType};
    ReportType = rtXL;
    SaveFileName = aFileName.trimmed().isEmpty() ? DefaultXLFileName() : aFileName;
    if (SaveFileName.isEmpty())
        return XlFailure;
    RefreshData();
    const bool ran = RunReport(rotPrint);
    return ran && !FDesignedInstead && QFileInfo::exists(SaveFileName) ? SaveFileName : XlFailure;
}

// Saves the pages as XLSX or PDF. They are laid out when aLayOut asks for it, when nothing is
// prepared, or when the prepared pages belong to another dataset than the bound one; otherwise the
// existing pages are used. A false answer comes after the user has been told why.
bool TvqReport::WriteFile(bool aExcel, const QString &aFileName, bool aLayOut)
{
    SaveFileName = aFileName.trimmed().isEmpty() ? DefaultFileName(aExcel) : aFileName;
    if (SaveFileName.isEmpty())
        return false;
    TReportFileOptions options;
    options.Author = DBConnected ? AuthorName() : QString();
    // Holds a writer only when a workbook is laid out in this call. It stays empty when finished
    // pages are reused, and then WriteReportXlsx writes the workbook from them.
    std::optional<TXlsxWhileLaidOut> early;
    if (aLayOut || !FEngine.IsPrepared() || FEngine.DataSet != FBound) {
        // The writer has to exist before the layout starts, because the engine reports each page
        // to it during Prepare. Should Prepare throw, the optional destroys the writer on the way
        // out.
        if (aExcel)
            Prepare(early.emplace(SaveFileName, options).PageLaidOut());
        else
            Prepare();
    }
    // Asked after the layout, since that is what finds the errors. The workbook begun during it is
    // discarded, so a refused report leaves no file.
    if (const QString refusal = PrintRefusal(); !refusal.isEmpty()) {
        if (early)
            early->Discard();
        Tell(refusal);
        return false;
    }
    QString error;
    const bool written = aExcel ? (early ? early->Finish(Prepared(), &error)
                                         : WriteReportXlsx(Prepared(), SaveFileName, options, &error))
                                : WriteReportPdf(Prepared(), SaveFileName, options, &error);
    if (!written) {
        DebugLog(error);
        Tell((aExcel ? QStringLiteral("Sorry, XLS Generation seems to have failed.\r")
                     : QStringLiteral("Sorry, PDF Generation seems to have failed.\r")) +
             Format(QStringLiteral("Please check whether the file-path the system has created exists: \r%s"),
                    {SaveFileName}));
    }
    return written;
}

bool TvqReport::GeneratePDF(const QString &aFileName)
{
    return WriteFile(false, aFileName);
}

bool TvqReport::GenerateXLFile(const QString &aFileName)
{
    return WriteFile(true, aFileName);
}

// Builds a path and creates its folder. For LinkTable "Orders", report "Sales List" and VariableID
// 42 the PDF goes to PDFs/Orders/, then the YearMonth folder, as Orders_Sales_List_42; without a
// link table it is PDFs/Sales_List_42. An ID below 1 is left out only in the linked form. The
// answer is empty when the folder cannot be made, and callers stop on that.
QString TvqReport::DefaultFileName(bool aExcel)
{
    TvqReportsList *list = ReportsList();
    const QString root = list ? list->ReportPath() : QString();
    const QString kind = aExcel ? QStringLiteral("XLs/") : QStringLiteral("PDFs/");
    const QString name = ReportFileNamePart(FReportName);
    const QString link = ReportFileNamePart(LinkTable.trimmed());
    QString folder, base;
    if (link.isEmpty()) {
        // In the report folder too, made unique, so an earlier file of that name stays.
        folder = root + kind;
        base = name + u'_' + QString::number(VariableID);
    } else {
        folder = root + kind + link + u'/' + TvqFrameworkFunctions::YearMonth() + u'/';
        base = link + u'_' + name + (VariableID >= 1 ? u'_' + QString::number(VariableID) : QString());
    }
    // Parent folders are made as well, and a folder that already exists counts as success.
    if (!QDir().mkpath(folder)) {
        Beep();
        Tell(Format(
            QStringLiteral("Unable to create folder / directory \"%s\", please create this folder manually "
                           "and try again."),
            {folder}));
        return QString();
    }
    return TvqFrameworkFunctions::EnsureFileNameUnique(folder + base, aExcel ? QStringLiteral(".xlsx")
                                                                             : QStringLiteral(".pdf"));
}

QString TvqReport::DefaultPDFFileName()
{
    return DefaultFileName(false);
}

QString TvqReport::DefaultXLFileName()
{
    return DefaultFileName(true);
}

// Writes the template back to the Resources row it came from, so a report without a positive ID
// cannot be saved. aSaveAs does not choose another place: it adds a change log entry with the
// template and SQLStr. True is answered only after a row was really updated.
bool TvqReport::Save(bool aSaveAs)
{
    const QString xml = ObjectProperties();
    if (xml.trimmed().isEmpty()) {
        Tell(QStringLiteral("There is no \"Report Template\" XML data to save, exiting"));
        return false;
    }
    if (FReportID < 0)
        return false;
    if (FReportID == 0) {
        Tell(QStringLiteral("The Report template is saved within the database, \"Save As\" functionality is "
                            "not allowed. If you wish "
                            "to Save the Report Template to a file outside the database, open the "
                            "Resourcesdata-record for this "
                            "Report, view its \"ObjectProperties\" and save them."));
        return false;
    }
    if (!DBConnected || !MetadataWriteAllowed(QStringLiteral("Resources")))
        return false;
    qint64 changed = 0;
    TvqQuery *q = ExecQ();
    try {
        q->CloseUnprepare();
        // The ID is formatted in as a number while the XML travels as a parameter, so quotes or
        // percent signs in a template disturb neither Format nor the statement.
        q->SetSQL(Format(
            QStringLiteral(" UPDATE Resources SET ObjectProperties = :ObjectProperties  WHERE ID = %d "),
            {FReportID}));
        if (TParam *p = q->Params().FindParam(QStringLiteral("ObjectProperties")))
            p->SetAsString(xml);
        q->ExecSQL();
        // Read before the query is closed and unprepared below.
        changed = q->RowsAffected();
    } catch (const std::exception &e) {
        q->CloseUnprepare();
        Tell(QStringLiteral("The report template could not be saved:\r") + QString::fromUtf8(e.what()));
        return false;
    }
    q->CloseUnprepare();
    // An UPDATE that matches no row is no SQL error, so without this test a deleted resource would
    // look saved.
    if (changed < 1) {
        Tell(Format(
            QStringLiteral("The report template was not saved: there is no Resources row with the ID %d."),
            {FReportID}));
        return false;
    }
    TvqDBLog::LogEditHistory(QStringLiteral("Resources"), QStringLiteral("Resource Template Changed"), -1,
                             FReportID);
    // The resource in memory gets the new text too, so a report loaded from it later does not
    // start with the former template.
    if (TvqResource *r = ResourceByID(FReportID); r && r->ID == FReportID)
        r->ObjectProperties = xml;
    BusinessObjectList()->PopulateResources();
    if (aSaveAs)
        DBObject()->SavePriorVersionToChangeLog(xml + QStringLiteral("<SQLStr>\r\n") + SQLStr +
                                                    QStringLiteral("\r\n</SQLStr>\r\n"),
                                                QStringLiteral("Resources"), FReportID);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TvqReportsList

TvqReportsList *ReportsList()
{
    // No list is made once the application is exiting, so callers have to be ready for null.
    if (!GReportsList && !AppExiting) {
        TvqDBObject *db = DBObject();
        GReportsList = new TvqReportsList(db);
    }
    return GReportsList;
}

// Unlike ReportsList() this does not create the list, so asking has no side effect, and null means
// nobody has used it yet.
TvqReportsList *ReportsListIfCreated()
{
    return GReportsList;
}

// Font substitution is set up here, before any report of this list can be laid out.
TvqReportsList::TvqReportsList(QObject *aOwner) : QObject(aOwner)
{
    TReportEngine::SubstituteFonts();
}

// The reports are deleted here while the members of the list still exist; left to the QObject
// destructor they would go after them. Deleting a child also takes it off its parent, so none is
// deleted twice. An entry whose report has gone holds null, which delete accepts.
TvqReportsList::~TvqReportsList()
{
    FPageControl = nullptr;
    for (auto &entry : FList)
        delete entry.second.data();
    FList.clear();
}

// The unique_ptr holds the report until its resource is loaded, so a name that is not found
// throws, frees the report and leaves no entry. After release the list owns it as its parent. The
// entry carries the spelling of the Resources row, not that of the caller.
TvqReport *TvqReportsList::AddReport(const QString &aReportName)
{
    ShowTimedMessage(QStringLiteral("Fetching system-report data, please wait"));
    DebugLog(Format(QStringLiteral("Adding report: %s to the ReportsList"), {aReportName}));
    auto report = std::make_unique<TvqReport>(this);
    report->SetReportName(aReportName);
    if (ReportPreview)
        report->Preview = ReportPreview;
    FList.append({report->ReportName(), report.get()});
    return report.release();
}

// Does the same by ID; the entry is still filed under the resource's name, so ReportByName finds
// it as well.
TvqReport *TvqReportsList::AddReport(int aReportID)
{
    Hint(QStringLiteral("Fetching system-report data, please wait"));
    DebugLog(Format(QStringLiteral("Adding report with ID: %d to the ReportsList"), {aReportID}));
    auto report = std::make_unique<TvqReport>(this);
    report->SetReportID(aReportID);
    if (ReportPreview)
        report->Preview = ReportPreview;
    FList.append({report->ReportName(), report.get()});
    return report.release();
}

// Compares with the name recorded when the report was added, ignoring case, and the first match
// wins. A report not in the list is loaded, so an unknown name throws.
TvqReport *TvqReportsList::ReportByName(const QString &aReportName)
{
    for (const auto &entry : std::as_const(FList))
        if (entry.second && entry.first.compare(aReportName, Qt::CaseInsensitive) == 0)
            return entry.second;
    return AddReport(aReportName);
}

// Compares the ID each report has now, not one stored in the entry. The loop runs to the end, so
// among reports with the same ID the last one added is answered.
TvqReport *TvqReportsList::ReportByID(int aReportID)
{
    TvqReport *found = nullptr;
    for (const auto &entry : std::as_const(FList))
        if (entry.second && entry.second->ReportID() == aReportID)
            found = entry.second;
    return found ? found : AddReport(aReportID);
}

// Only looks and never loads, unlike ReportByID.
bool TvqReportsList::IsReportPresent(int aReportID) const
{
    return std::any_of(FList.cbegin(), FList.cend(),
                       [aReportID](const auto &e) { return e.second && e.second->ReportID() == aReportID; });
}

bool TvqReportsList::IsReportPresent(const QString &aReportName) const
{
    return std::any_of(FList.cbegin(), FList.cend(), [&aReportName](const auto &e) {
        return e.second && e.first.compare(aReportName, Qt::CaseInsensitive) == 0;
    });
}

QList<TvqReport *> TvqReportsList::Reports() const
{
    QList<TvqReport *> out;
    for (const auto &e : FList)
        if (e.second)
            out.append(e.second);
    return out;
}

// The first page control also brings the shared preview into being, with its tab hidden until a
// report is shown. Later calls merely swap the control, because the preview is already there.
void TvqReportsList::SetPageControl(TvqPageControl *aPageControl)
{
    if (!ApplicationMainForm())
        throw Exception(QStringLiteral(
            "Attempt to assign ReportsList PageControl before \"MainForm\" created. ERR uReports 1141"));
    const bool first = !FPageControl;
    FPageControl = aPageControl;
    if (first && aPageControl && !ReportPreview) {
        AddReportPreview(QStringLiteral("Report Preview"));
        if (TvqTabSheet *sheet = aPageControl->PageByCaption(QStringLiteral("Report Preview")))
            aPageControl->SetTabVisibleOf(sheet, false);
    }
}

TvqPageControl *TvqReportsList::PageControl() const
{
    return FPageControl;
}

// Worked out at the first call with a connection and then kept. Without one it stays empty, and
// the next call tries again. A path that is not empty ends in a slash, so callers append "PDFs/"
// or "XLs/" directly.
QString TvqReportsList::ReportPath()
{
    if (FReportPath.isEmpty() && DBConnected) {
        const QString config = DBObject()->ConfigFolder();
        FReportPath = (config.isEmpty() ? QStringLiteral("Reports")
                                        : QDir::cleanPath(config + QStringLiteral("/Reports")));
    }
    if (!FReportPath.isEmpty() && !FReportPath.endsWith(u'/'))
        FReportPath += u'/';
    return FReportPath;
}

// Only composes the path and creates no folder. With aWithYearMonth it follows the layout
// DefaultFileName uses for linked reports.
QString TvqReportsList::PDFPath(const QString &aLinkTable, bool aWithYearMonth)
{
    QString path = ReportPath() + QStringLiteral("PDFs/") + ReportFileNamePart(aLinkTable) + u'/';
    if (aWithYearMonth)
        path += TvqFrameworkFunctions::YearMonth() + u'/';
    return path;
}

// One printer serves all reports, so what the user sets in a dialog still holds for the next
// print. The reference is good as long as the list lives.
QPrinter &TvqReportsList::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

// Only an accepted dialog sets the flag that RunReport passes on as aKeepPageLayout; cancelling
// leaves an earlier choice in force.
bool TvqReportsList::ChoosePageLayout(QWidget *aParent)
{
    QPageSetupDialog dialog(&Printer(), aParent);
    const int answer = InputFormModalRunner() ? InputFormModalRunner()(dialog) : dialog.exec();
    if (answer != QDialog::Accepted)
        return false;
    FPageLayoutChosen = true;
    return true;
}

void TvqReportsList::SelectPrinter(QObject *Sender)
{
    Q_UNUSED(Sender);
    ChoosePageLayout(qobject_cast<QWidget *>(ApplicationMainForm()));
}

// PDF files are drawn page by page onto the chosen printer, while other files are handed to the
// program the desktop has for them. The exceptions thrown inside serve to reach the one message at
// the end, so the caller hears of no failure.
void TvqReportsList::PrintFile(const QString &aFileName)
{
    try {
        if (!QFileInfo::exists(aFileName))
            throw Exception(QStringLiteral("The file does not exist"));
        if (aFileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
            // Qt alone cannot draw a PDF file: its pages come through QtPdf.
            QPdfDocument document;
            if (document.load(aFileName) != QPdfDocument::Error::None)
                throw Exception(QStringLiteral("The PDF file could not be read"));
            QPrinter &printer = Printer();
            QPrintDialog dialog(&printer, qobject_cast<QWidget *>(ApplicationMainForm()));
            const int answer = InputFormModalRunner() ? InputFormModalRunner()(dialog) : dialog.exec();
            if (answer != QDialog::Accepted)
                return;
            QPainter painter;
            if (!painter.begin(&printer))
                throw Exception(QStringLiteral("The printer could not start"));
            // The printable area in the printer's own pixels, that is the sheet without its
            // margins.
            const QRectF target = printer.pageLayout().paintRectPixels(printer.resolution());
            for (int p = 0; p < document.pageCount(); ++p) {
                // Beginning to paint already opens the first sheet, so a new one is asked for only
                // between pages.
                if (p > 0)
                    printer.newPage();
                const QSizeF points = document.pagePointSize(p);
                // The smaller ratio keeps the whole page inside the area without distorting it. A
                // page of 600 by 800 points on 4800 by 6000 pixels gives 8 and 7.5, so 7.5 is
                // taken and the picture is 4500 by 6000.
                const double scale =
                    std::min(target.width() / points.width(), target.height() / points.height());
                const QSize pixels = (points * scale).toSize();
                const QImage image = document.render(p, pixels);
                painter.drawImage(QPointF(0, 0), image);
            }
            painter.end();
            return;
        }
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(aFileName)))
            throw Exception(QStringLiteral("No program opens this kind of file"));
    } catch (const std::exception &e) {
        Tell(QStringLiteral("Sorry, failed to Open: ") + aFileName + QStringLiteral("\n\r") +
             QStringLiteral("SYSTEM MESSAGE: ") + QStringLiteral("\n\r") + QString::fromUtf8(e.what()));
    }
}

// Shows any dataset as a plain table in the shared preview. One report with a built-in template is
// made at the first call and bound to each new dataset after that. It goes straight to Prepare
// rather than through RunReport, so an empty table raises no question and no run is logged.
void TvqReportsList::TablePrintDataset(TDataSet *aDataset)
{
    if (!ReportPreview)
        throw Exception(QStringLiteral(
            "No preview window has been provided to display the data-table, exiting. (ERR: ureports 547)"));
    if (!TablePrinter) {
        TablePrinter = new TvqReport(this);
        TablePrinter->ReportType = rtReport;
        TablePrinter->Preview = ReportPreview;
        // The widths follow from the page: A4 is 210 mm wide, and margins of 10 on both sides
        // leave 190 for the title, the table and the page number. A change of the margins has to
        // change these widths too.
        TablePrinter->SetObjectProperties(QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<report name=\"Automated Table Print\">\n"
            "  <page paper=\"A4\" orientation=\"portrait\" left=\"10\" top=\"10\" right=\"10\" "
            "bottom=\"10\">\n"
            "    <band type=\"title\" height=\"10\">\n"
            "      <text left=\"0\" top=\"0\" width=\"190\" height=\"8\" font=\"Calibri\" size=\"12\" "
            "bold=\"1\" "
            "align=\"center\">Automated Table Print [Date]</text>\n"
            "    </band>\n"
            "    <band type=\"data\" rows=\"1\" height=\"6\">\n"
            "      <crosstab left=\"0\" top=\"0\" width=\"190\" font=\"Calibri\" size=\"9\"/>\n"
            "    </band>\n"
            "    <band type=\"pagefooter\" height=\"6\">\n"
            "      <text left=\"0\" top=\"0\" width=\"190\" height=\"5\" font=\"Calibri\" size=\"9\" "
            "align=\"right\">[Page]</text>\n"
            "    </band>\n"
            "  </page>\n"
            "</report>\n"));
    }
    // The caller's dataset may stand on any row, so it is moved to the first one before the
    // layout. This moves the cursor of the caller as well.
    if (aDataset && aDataset->Active())
        aDataset->First();
    // Binding also drops the pages of the table shown before, so it has to come before Prepare.
    TablePrinter->Bind(aDataset);
    TablePrinter->Preview->SetReportTitle(QStringLiteral("Automated Table Print"));
    TablePrinter->Prepare();
    TablePrinter->Preview->ShowReport(TablePrinter);
    if (FPageControl)
        if (TvqTabSheet *sheet = FPageControl->PageByCaption(QStringLiteral("Report Preview"))) {
            FPageControl->SetTabVisibleOf(sheet, true);
            FPageControl->SetActivePage(sheet);
        }
}
