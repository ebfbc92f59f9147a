// The small forms of the framework: the user's e-mail settings, the shared viewer of a record's
// picture, the script editor of a script resource, the choice of what a business object's
// generated script holds, and the choice of what the framework's self-test checks.
#pragma once

#include "controls/uBaseInputForm.h"
#include "data/uDB.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TvqPageControl;
class TvqTabSheet;
class TDM;
class TvqResource;
class TvqBaseSyntaxEdit;
class TvqToolbar;
class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

// The user's own mail settings (servers, log-in, mailbox, attachment folders), stored per user.
class TvqEmailSettingsForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqEmailSettingsForm(QWidget *aOwner = nullptr);
    ~TvqEmailSettingsForm() override;

    // A fresh dialog, loaded and shown modally; Save (or the close box) stores, Cancel does not.
    static void Execute();

    void LoadSettings();
    // Checks every value first and stores all of them, or tells what is wrong and stores nothing.
    bool SaveSettings();
    void btnPickDownLoadClick();
    void btnPickUploadClick();

    bool DeleteByDefault() const;
    void SetDeleteByDefault(bool aValue);
    bool MakeEmergencyBackups() const;
    void SetMakeEmergencyBackups(bool aValue);
    QString POPServerName() const;
    void SetPOPServerName(const QString &aValue);
    // Not a whole number: EConvertError.
    int POPServerPort() const;
    void SetPOPServerPort(int aValue);
    QString SMTPServerName() const;
    void SetSMTPServerName(const QString &aValue);
    int SMTPServerPort() const;
    void SetSMTPServerPort(int aValue);
    QString SMTPAuthType() const;
    void SetSMTPAuthType(const QString &aValue);
    QString DownloadDir() const;
    void SetDownloadDir(const QString &aValue);
    QString UploadDir() const;
    void SetUploadDir(const QString &aValue);
    QString EmailAddress() const;
    void SetEmailAddress(const QString &aValue);
    // The typed password, else the one stored (never put into the edit).
    QString PWD() const;
    void SetPWD(const QString &aValue);

    QCheckBox *cbMakeEmergencyBackups = nullptr;
    QLabel *lbUploadDir = nullptr;
    QLineEdit *edtUploadDir = nullptr;
    QLabel *lbPOPServer = nullptr;
    QLineEdit *edtDownloadDir = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lbDownloadDir = nullptr;
    QPushButton *btnPickDownLoad = nullptr;
    QPushButton *btnPickUpload = nullptr;
    TvqPageControl *pcSetup = nullptr;
    TvqTabSheet *tsPOP = nullptr;
    TvqTabSheet *tsSMTP = nullptr;
    QLabel *lbPOPPort = nullptr;
    QLineEdit *edtPOPServerName = nullptr;
    QLineEdit *edtPOPServerPort = nullptr;
    QCheckBox *cbDeleteByDefault = nullptr;
    QLabel *lblAuthenticationType = nullptr;
    QLabel *lbSMTPServer = nullptr;
    QLabel *lbSMTPPort = nullptr;
    QComboBox *cboSMTPAuthType = nullptr;
    QLineEdit *edtEmailAddress = nullptr;
    QLineEdit *edtPWD = nullptr;
    QLineEdit *edtSMTPServerName = nullptr;
    QLineEdit *edtSMTPServerPort = nullptr;
    QLabel *lbEmailAddress = nullptr;
    QLabel *lbPWD = nullptr;

  protected:
    void CreateGUI() override;
    void closeEvent(QCloseEvent *aEvent) override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    QString FStoredPassword;
    bool FDone = false;
};

enum TImageFormState { ifsEmpty, ifsLoaded, ifsCleared, ifsChanged, ifsUpdated };

// The one shared window that shows the JPEG picture of a record's picture field and lets the
// user replace it from a file, clear it, export it and save a new one back. The Images table is
// handled apart: a cleared picture deletes its row, and a new one goes in through the image
// processor as a new row with the same link.
class TvqImageViewerForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqImageViewerForm(QWidget *aOwner = nullptr);
    ~TvqImageViewerForm() override;

    // The shared viewer, made on first use and freed when the program quits.
    static TvqImageViewerForm *Global();

    // Loads the picture of that record's field and brings the window to the front.
    void ShowImage(const QString &aDataField, int aID, const QString &aTableName);
    // Fits the window to the picture on the largest screen.
    void SizeFormToImageSize();
    // The window's frame position and client size for a picture over those screens (work areas),
    // with a toolbar that high; the first of equal largest screens is taken.
    static QRect FittedGeometry(QSize aPicture, const QList<QRect> &aScreens, int aToolbarHeight);

    QString DataField() const { return FDataField; }
    virtual void SetDataField(const QString &aValue);
    int ID() const { return FID; }
    // Loads the picture of that record, then keeps the ID.
    void SetID(int aValue);
    TImageFormState State() const { return FState; }
    // Keeps the state and enables the toolbar's buttons for it.
    void SetState(TImageFormState aValue);
    QString TableName() const { return FTableName; }
    virtual void SetTableName(const QString &aValue);
    // The file loaded, or the record's name.
    QString ImageFileName() const { return FImageFileName; }
    // The picture shown (null when none).
    QImage Picture() const { return jpgImage; }

    virtual void ClearImageClick();
    virtual void LoadImageClick();
    void SaveImageClick();
    void ExportImageClick();
    // Asks before closing while a new picture is not saved.
    void CloseClick();

    // The link of an Images row, remembered when its picture is cleared.
    QString LinkTable;
    int LinkID = 0;
    bool Preferred = false;
    TvqToolbar *MainToolbar = nullptr;
    QWidget *MainImage = nullptr;
    bool ReadOnly = false;

    // Every way of closing (the button, the close box, Escape) comes here.
    void reject() override;

  private:
    bool IsImagesTable() const;
    void ShowPicture(const QImage &aPicture, const QByteArray &aJpeg);
    void SaveToTable();
    void SaveToImages();

    QString FDataField;
    int FID = 0;
    QString FTableName;
    QImage jpgImage;
    // The JPEG data the picture came from, written to the database as it is.
    QByteArray FJpegData;
    TImageFormState FState = ifsEmpty;
    QString FImageFileName;
};

// Edits, compiles and saves the script of a script resource (its ObjectProperties).
class TvqScriptEditorForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqScriptEditorForm(QWidget *aOwner = nullptr);
    ~TvqScriptEditorForm() override;

    int ResourceID() const { return FResourceID; }
    // Stores the ID and loads that resource's script from the resources cache.
    void SetResourceID(int aValue);
    QString ScriptContent() const { return FScriptContent; }
    // Stores the text and puts it into the editor; later edits change the editor only.
    void SetScriptContent(const QString &aValue);

    // Compiles the editor's text without running it; a compile error puts the caret on its line.
    void btnTestClick();
    // Writes the editor's text to the resource's row and to the cached resource.
    void btnSaveClick();
    void btnCloseClick();
    // Every way of closing comes here: asks first while there are unsaved changes.
    void reject() override;

    QPushButton *btnClose = nullptr;
    QPushButton *btnTest = nullptr;
    TvqBaseSyntaxEdit *ScriptEdit = nullptr;
    QPushButton *btnSave = nullptr;
    // The script module of the compile test (the caller's, not owned); unset: one of the form's own.
    TDM *DM = nullptr;

  protected:
    void CreateGUI() override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    int FResourceID = 0;
    QString FScriptContent;
    std::unique_ptr<TDM> FOwnDM;
};

// The script editor on a script resource, shown modally (the data layer's seam, filled by
// StartControls()): the text last saved, none when nothing was saved.
std::optional<QString> ShowScriptEditorForm(TvqResource &aResource);

// The sections of a business object's generated script; every box starts checked.
class TvqBusObjExportForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqBusObjExportForm(QWidget *aOwner = nullptr);

    // The user's answer and sections as the script generator reads them.
    TvqBusObjExportChoice Choice() const;

    bool ActionConfirmed = false;
    QCheckBox *cbFunctions = nullptr;
    QLabel *lbTitle = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QCheckBox *cbCreate = nullptr;
    QCheckBox *cbBO = nullptr;
    QCheckBox *cbTypes = nullptr;
    QCheckBox *cbSearches = nullptr;
    QCheckBox *cbStatus = nullptr;
    QCheckBox *cbResources = nullptr;

  protected:
    void CreateGUI() override;
};

// The export choice of the generated scripts (the data layer's seam, filled by StartControls()):
// one dialog for the program's life, so the boxes keep the user's last choice.
TvqBusObjExportChoice ShowBusObjExportForm(const QString &aName);

// What the framework's self-test checks, for the business objects ticked in its list. The form
// only collects the choices; the tester reads them through the properties.
class TvqFrameworkTestSelectionForm : public TvqBaseInputForm
{
    Q_OBJECT

  public:
    explicit TvqFrameworkTestSelectionForm(QWidget *aOwner = nullptr);

    // Checked items in list order, comma separated; writing fills the list with every item checked.
    QString BOList() const;
    void SetBOList(const QString &aValue);
    bool ExecuteEnabled() const;
    void SetExecuteEnabled(bool aValue);

    bool TestDatabaseFunctions() const;
    bool TestDatabaseProcedures() const;
    bool TestDatabaseViews() const;
    bool TestDiaryScripts() const;
    bool TestSummaryScripts() const;
    bool TestDisplayScripts() const;
    bool TestListScripts() const;
    bool TestResources() const;
    bool TestSearches() const;
    bool TestViewScripts() const;
    bool TestAppGrids() const;
    bool TestRelationships() const;
    bool TestEditFormsOpen() const;
    bool TestEditformsDashboards() const;
    bool TestEditformsReports() const;
    bool TestEditFormsEdit() const;
    bool TestEditFormsInsert() const;
    bool TestEditFormsActions() const;
    bool TestImagesGrid() const;
    bool TestUIDDashboard() const;
    bool TestCSVImportUtil() const;
    bool TestDBModeller() const;
    bool TestDBMgtUtil() const;
    bool TestResourcesTree() const;
    bool TestDataUpdateForm() const;
    bool ShowResources() const;
    bool TestInternalSQL() const;

    void ExecuteButtonClick();
    void CloseButtonClick();
    void UnselectAllButtonClick();
    void SelectUnSelectButtonClick();

    // Called by "&Execute" with the button as sender.
    std::function<void(QObject *aSender)> OnExecute;

    QLabel *AppUILabel = nullptr;
    QLabel *BusObjLabel = nullptr;
    QWidget *BusObjPanel = nullptr;
    QLabel *DatabaseSchemaLabel = nullptr;
    QLabel *EditFormsLabel = nullptr;
    QPushButton *ExecuteButton = nullptr;
    QWidget *MainPanel = nullptr;
    QLabel *OtherTestsLabel = nullptr;
    QLabel *TableAttributesLabel = nullptr;
    QCheckBox *TestEditformsDashboardsCheckBox = nullptr;
    QCheckBox *TestAppGridsCheckBox = nullptr;
    QCheckBox *TestRelationshipsCheckBox = nullptr;
    QCheckBox *TestDatabaseFunctionsCheckBox = nullptr;
    QCheckBox *TestDatabaseProceduresCheckBox = nullptr;
    QCheckBox *TestDatabaseViewsCheckBox = nullptr;
    QCheckBox *TestDiaryScriptsCheckBox = nullptr;
    QCheckBox *TestDisplayScriptsCheckBox = nullptr;
    QCheckBox *TestListScriptsCheckBox = nullptr;
    QCheckBox *TestEditformsOpenCheckBox = nullptr;
    QCheckBox *TestResourcesCheckBox = nullptr;
    QCheckBox *TestSearchesCheckBox = nullptr;
    QCheckBox *TestSummaryScriptsCheckBox = nullptr;
    QCheckBox *TestViewScriptsCheckBox = nullptr;
    QLabel *WhatToTest = nullptr;
    QListWidget *BOListBox = nullptr;
    QPushButton *CloseButton = nullptr;
    QPushButton *SelectUnSelectButton = nullptr;
    QCheckBox *ShowResourcesCheckBox = nullptr;
    QCheckBox *TestDataUpdateFormCheckBox = nullptr;
    QCheckBox *TestEditformsReportsCheckBox = nullptr;
    QCheckBox *TestEditformsActionsCheckBox = nullptr;
    QCheckBox *TestEditformsEditCheckBox = nullptr;
    QCheckBox *TestEditformsInsertCheckBox = nullptr;
    QCheckBox *TestImagesGridCheckBox = nullptr;
    QCheckBox *TestInternalSQLCheckBox = nullptr;
    QCheckBox *TestResourcesTreeCheckBox = nullptr;
    QPushButton *UnselectAllButton = nullptr;
    QCheckBox *TestCSVImportUtilCheckBox = nullptr;
    QCheckBox *TestDBMgtUtilCheckBox = nullptr;
    QCheckBox *TestDBModellerCheckBox = nullptr;
    QCheckBox *TestUIDDashboardCheckBox = nullptr;

  protected:
    void CreateGUI() override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    // Warns when a box of a test that alters data has just been checked.
    void WarnOfDataChange(QCheckBox *aBox);
};
