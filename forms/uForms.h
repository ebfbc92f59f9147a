// The bases of the framework's windows: a settings name and an event right after each show, then
// the window's own settings text, its main toolbar with a close button, controls built on first
// show rather than in the constructor, and its colour and place kept per settings name.
#pragma once

#include "controls/uBaseSyntaxEdit.h"
#include "data/uMemIni.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TDataSource;
class TvqDBCLOBEditor;
class TvqDBSyntaxEdit;
class TvqPopupMenu;
class TvqSyntaxEdit;
class TvqToolButton;
class TvqToolbar;

class TvqNamedForm : public QDialog
{
    Q_OBJECT
  public:
    // aName without blanks and punctuation becomes IniName and the object name.
    TvqNamedForm(QWidget *aOwner, const QString &aName);
    ~TvqNamedForm() override;

    // Fires once per show, after the window is visible and the show's own work is done.
    std::function<void(QObject *Sender)> OnJustBeforeShow;
    QString IniName;

  protected:
    void showEvent(QShowEvent *event) override;
    // Escape only closes a window of its own, never one docked into another.
    void keyPressEvent(QKeyEvent *event) override;
};

class TvqForm : public TvqNamedForm, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqForm(QWidget *aOwner, const QString &aIniName);
    ~TvqForm() override;

    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;

    // Modal show; a test's runner (InputFormModalRunner) takes it over.
    int ShowModal();
    // Closes itself whenever it loses activation.
    void AddDeActivation();
    void SetPosition(int aTop, int aLeft, int aWidth, int aHeight);
    void MainToolBarClick(QObject *Sender);
    virtual void tbCloseClick(QObject *Sender);

    // Keeps a window's top-left on the screen: a top below the screen or above it goes to 100, a
    // left beyond the right edge to 100, a left before the left edge to 0.
    static QPoint OnScreen(QPoint aTopLeft, QSize aScreen);

    bool SettingsLoaded = false;
    TvqToolbar *MainToolbar = nullptr;
    TvqPopupMenu *PopupMenu = nullptr;

  protected:
    // The narrowest width kept in the settings: a form squeezed below its design (a docked panel
    // after a failure) opens at its design again.
    int MinimumSavedWidth = 0;
    // Builds the window's controls, once, on first show; descendants call this first.
    virtual void CreateGUI();
    // Saves the settings (connected only); never refuses the close.
    virtual void DoCloseQuery(bool &aCanClose);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

    std::unique_ptr<TvqMemIni> FIni;

  private:
    bool FCloseOnDeactivate = false;
};

// The form settings record of a window (kind "FormSettings", one shared row per settings name):
// its colour (default: the system settings' list-forms colour) and, for a window of its own,
// its place. Callers check the connection. A width below aMinimumWidth is kept as aMinimumWidth.
void LoadFormSettings(QWidget &aWindow, TvqMemIni &aIni, const QString &aIniName);
void SaveFormSettings(const QWidget &aWindow, TvqMemIni &aIni, const QString &aIniName,
                      int aMinimumWidth = 0);

// The program's main window once start-up has made it (none before); the framework's windows
// take it as their popup parent and the message log docks on it.
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *aMainForm);
// Set when the desktop session is ending: windows then close without asking and the message log
// takes no more work.
bool &WindowsSessionEnding();

// ---------------------------------------------------------------------------------------------
// Text windows: the one memo window (a memo field of a dataset, or a free text shown modally),
// and the syntax editors bound to a field or holding a text the caller reads back.

class TvqMemoForm : public TvqForm
{
    Q_OBJECT
  public:
    // The one memo window, made on first request; it lives with the main window.
    static TvqMemoForm *Global();
    // Binds the memo to a field and shows the window without waiting. The table of the field's
    // dataset becomes TableName, for the texts kept for it.
    void ShowMemo(TDataSet *aDataset, const QString &aDataField, bool aReadOnly);
    // A free text, modally; answers the text as it is when the window closes.
    QString ShowMemo(const QString &aContent, const QString &aCaption);
    void AddContent(const QString &aContent);
    QString MemoContent() const;
    void AddTextFromCommentsClick();
    void PostClick();
    void CancelClick();
    void tbCloseClick(QObject *Sender) override;

    TvqDBCLOBEditor *Memo = nullptr;
    TvqToolButton *tbPost = nullptr;
    TvqToolButton *tbCancel = nullptr;
    bool fMemoChanged = false;
    QString TableName;

  protected:
    explicit TvqMemoForm(QWidget *aOwner);
    void CreateGUI() override;
    void DoCloseQuery(bool &aCanClose) override;
    void showEvent(QShowEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void SetButtons(bool aEnabled);
    // The pending change goes into the field; the memo lets go of the dataset.
    void Unbind();
    TDataSet *BoundDataSet() const;
    TDataSource *FSource = nullptr;
    bool FGUIBuilt = false;
};

// The syntax windows' common toolbar: the editor's popup as "SQL", font one point larger and
// smaller, and "Find/Replace" with the shared search actions.
class TvqSyntaxMemoFormBase : public TvqForm
{
    Q_OBJECT
  public:
    TvqPopupMenu *SearchMenu = nullptr;

  protected:
    explicit TvqSyntaxMemoFormBase(QWidget *aOwner);
    // Call once the editor is made: fills the form and builds the toolbar.
    void PlaceEditor(TvqBaseSyntaxEdit *aEditor, bool aWithSQLMenu);
};

class TvqDBSyntaxMemoForm : public TvqSyntaxMemoFormBase
{
    Q_OBJECT
  public:
    TvqDBSyntaxMemoForm(QWidget *aOwner, TvqSyntaxType aSyntaxType);
    void SetDataButtons(bool aEnabled);
    void PostClick();
    void CancelClick();

    TvqDBSyntaxEdit *SyntaxMemo = nullptr;
    TvqToolButton *tbPost = nullptr;
    TvqToolButton *tbCancel = nullptr;
    // After a post: the field's name and the editor's text.
    std::function<void(const QString &aFieldName, const QString &aFieldContents)> OnAfterPost;

  protected:
    void DoCloseQuery(bool &aCanClose) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TvqSyntaxMemoForm : public TvqSyntaxMemoFormBase
{
    Q_OBJECT
  public:
    TvqSyntaxMemoForm(QWidget *aOwner, TvqSyntaxType aSyntaxType);

    TvqSyntaxEdit *SyntaxMemo = nullptr;
};

// The editor's background: the paper of every style of its highlighter too.
void SetSyntaxEditBackground(QsciScintilla *aEditor, const QColor &aColour);
