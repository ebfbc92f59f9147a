// The text windows of uForms: the memo window and the two syntax-editor windows.
#include "forms/uForms.h"

#include "controls/uSpecialEditors.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uLiveQuery.h"
#include "data/uSystemSettings.h"
#include "foundation/uActions.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <Qsci/qscilexer.h>

namespace {

// A missing dataset counts as not editing, so callers can pass the result of BoundDataSet()
// without a test of their own. An insert counts the same as an edit.
bool Editing(const TDataSet *aDataSet)
{
    return aDataSet && (aDataSet->State() == dsEdit || aDataSet->State() == dsInsert);
}

// Shows the hint through the application's hook when one is installed; otherwise the text goes to
// the debug log, so it is not lost in a program without that hook.
void ApplicationHint(const QString &aHint)
{
    if (FoundationSeam().ApplicationHint)
        FoundationSeam().ApplicationHint(aHint);
    else
        DebugLog(aHint);
}

// Width 900, the top an eighth of the screen down; a stored position takes over once loaded.
void PlaceSyntaxWindow(QWidget *aForm)
{
    // Without a primary screen a height of 1024 is assumed. With 1080 available the form becomes
    // at least 540 high, and its top goes to 135; a form already taller than half the screen keeps
    // its height.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->availableGeometry().height() : 1024;
    aForm->resize(900, qMax(aForm->height(), screenHeight / 2));
    aForm->move(aForm->x(), screenHeight / 8);
}

} // namespace

// The lexer paints its styles with their own paper, so setting the editor's paper alone would
// leave the old colour behind lexed text. Style -1 addresses all of the lexer's styles at once. An
// editor without a lexer just gets the last call.
void SetSyntaxEditBackground(QsciScintilla *aEditor, const QColor &aColour)
{
    if (QsciLexer *lexer = aEditor->lexer()) {
        lexer->setDefaultPaper(aColour);
        lexer->setPaper(aColour, -1);
    }
    aEditor->setPaper(aColour);
}

// ---------------------------------------------------------------------------------------------
// TvqMemoForm

TvqMemoForm *TvqMemoForm::Global()
{
    // The guarded pointer turns null when the window is destroyed with its owner or otherwise, and
    // the next call then builds a new one instead of returning a dangling pointer.
    static QPointer<TvqMemoForm> form;
    if (!form)
        form = new TvqMemoForm(ApplicationMainForm());
    return form;
}

TvqMemoForm::TvqMemoForm(QWidget *aOwner) : TvqForm(aOwner, QStringLiteral("MemoFormSingleton"))
{
    FSource = new TDataSource(this);
    CreateGUI(); // at once: callers bind the memo before the first show
    resize(500, height());
    LoadSettings();
}

void TvqMemoForm::CreateGUI()
{
    // A second run would add the buttons again and put a second memo into the layout, while
    // callers already hold bindings to the first.
    if (FGUIBuilt)
        return;
    FGUIBuilt = true;
    TvqForm::CreateGUI();
    tbCancel = MainToolbar->AddButton(
        QStringLiteral("C&ancel"), 8, [this](QObject *) { CancelClick(); },
        QStringLiteral("Cancel current changes"));
    tbPost = MainToolbar->AddButton(
        QStringLiteral("&Post"), 6, [this](QObject *) { PostClick(); },
        QStringLiteral("Save Changes to Database"));
    SetButtons(false);
    PopupMenu->addSeparator();
    PopupMenu->AddItem(
        QStringLiteral("Toggle Live Spelling"),
        [](QObject *) { GlobalDialogs()->ShowMessage(QStringLiteral("Sorry, spelling not yet supported")); },
        QStringLiteral("Switch On/Off the red underline for misspelled words"));
    PopupMenu->AddItem(
        QStringLiteral("Add Text From Template"), [this](QObject *) { AddTextFromCommentsClick(); },
        QStringLiteral("Click to show a list of your saved template text items for this database, from "
                       "which you can insert text"));

    Memo = new TvqDBCLOBEditor(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = Memo->font();
    font.setPointSize(SystemSettings() ? SystemSettings()->GUILargeFontSize : 11);
    Memo->setFont(font);
    Memo->SetTagSearching(true);
    layout()->addWidget(Memo);
    MainToolbar->AddTextControls(Memo);
    // The memo's own menu carries the window's items as well: the memo fills the window.
    QMenu *memoMenu = Memo->BuildMenu();
    // The shared items are moved in again each time the menu opens. Taking an action out before
    // adding it keeps a single entry for it and puts it at the end, behind the memo's own items.
    connect(memoMenu, &QMenu::aboutToShow, this, [this, memoMenu] {
        for (QAction *action : PopupMenu->actions()) {
            memoMenu->removeAction(action);
            memoMenu->addAction(action);
        }
    });
    // Text that the link is just showing from the field, text in a read-only memo and text set
    // before the window is visible are no edits by the user, so they must not enable Post and
    // Cancel.
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
        if (fMemoChanged || Memo->EditorLink().Showing() || Memo->isReadOnly() || !isVisible())
            return;
        fMemoChanged = true;
        SetButtons(true);
    });
}

void TvqMemoForm::SetButtons(bool aEnabled)
{
    tbPost->setEnabled(aEnabled);
    tbCancel->setEnabled(aEnabled);
}

// Goes by the memo's source and not by FSource, so it gives null as soon as Unbind() has taken
// that source away.
TDataSet *TvqMemoForm::BoundDataSet() const
{
    return Memo->DataSource() ? Memo->DataSource()->DataSet() : nullptr;
}

// Pending text is committed first, because once the source is gone the link has no field left to
// write to. Both ways of closing the window come through here; the second call finds no source and
// returns.
void TvqMemoForm::Unbind()
{
    if (!Memo->DataSource())
        return;
    Memo->EditorLink().Commit();
    Memo->SetDataSource(nullptr);
    FSource->SetDataSet(nullptr);
}

// Moves the window to a field of the given dataset. The previous field is released first, so its
// pending text goes to its own record and not to the new one.
void TvqMemoForm::ShowMemo(TDataSet *aDataset, const QString &aDataField, bool aReadOnly)
{
    Unbind();
    FSource->SetDataSet(aDataset);
    Memo->SetDataField(aDataField);
    Memo->SetDataSource(FSource);
    Memo->SetReadOnly(aReadOnly);
    // The field's own table: without it "Add Text From Template" could never find its texts.
    TableName.clear();
    if (auto *live = qobject_cast<TvqLiveQuery *>(aDataset))
        TableName = live->TableName();
    // A dataset that is no live query, or one without a table name, is asked through the field,
    // which knows the table it came from.
    if (TableName.isEmpty() && aDataset)
        if (const TField *field = aDataset->FindField(aDataField))
            TableName = field->OriginTable();
    setWindowTitle(aDataField);
    // Showing a hidden window runs showEvent(), which disables both buttons. That is why their
    // real state is set after this call and not before it.
    show();
    raise();
    tbPost->setVisible(!aReadOnly);
    tbCancel->setVisible(!aReadOnly);
    tbPost->setEnabled(!aReadOnly && Editing(aDataset));
    tbCancel->setEnabled(tbPost->isEnabled());
}

// Edits plain text with no dataset behind it. Unbinding first keeps the new text from reaching the
// field shown before. The call returns once the modal window has closed, with the text as it
// stands then.
QString TvqMemoForm::ShowMemo(const QString &aContent, const QString &aCaption)
{
    Unbind();
    TableName.clear();
    tbPost->setVisible(false);
    tbCancel->setVisible(false);
    setWindowTitle(aCaption);
    Memo->SetReadOnly(false);
    Memo->setPlainText(aContent);
    ShowModal();
    return Memo->toPlainText();
}

void TvqMemoForm::showEvent(QShowEvent *event)
{
    TvqForm::showEvent(event);
    fMemoChanged = false;
    Memo->setFocus();
    SetButtons(false);
}

void TvqMemoForm::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu->popup(event->globalPos());
}

void TvqMemoForm::AddContent(const QString &aContent)
{
    Memo->appendPlainText(aContent);
}

QString TvqMemoForm::MemoContent() const
{
    return Memo->toPlainText();
}

// Works only after the dataset variant of ShowMemo() has found a table name; the plain-text
// variant clears it, so there the user gets the timed message.
void TvqMemoForm::AddTextFromCommentsClick()
{
    if (TableName.isEmpty()) {
        ShowTimedMessage(QStringLiteral("No Tablename, cannot add from text"));
        return;
    }
    TvqDBObject *db = DBObject();
    if (!db || db->CommentsCountForTable(TableName) == 0) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("No text has been linked to this table, please add records to the \"Comments\" "
                           "data-table linked to this data-table first"));
        return;
    }
    const QString text = db->PickCommentsLinkedToTable(TableName);
    if (text.isEmpty())
        return;
    // The text goes in at the cursor. What follows copies it to the field at once, and is skipped
    // for a memo that has no dataset or field.
    Memo->insertPlainText(text);
    TDataSet *ds = BoundDataSet();
    TField *field = Memo->EditorLink().Field();
    if (!ds || !field)
        return;
    if (!Editing(ds))
        ds->Edit();
    // The field takes the whole memo text and not just the inserted piece, after the dataset has
    // been put into edit state.
    field->SetAsString(Memo->toPlainText());
}

// The link is reset before the dataset cancels and refreshed after it, so that the memo reads the
// field again once the record has its old values back.
void TvqMemoForm::CancelClick()
{
    Memo->EditorLink().Reset();
    if (TDataSet *ds = BoundDataSet(); Editing(ds))
        ds->Cancel();
    Memo->EditorLink().Refresh();
    SetButtons(false);
}

void TvqMemoForm::PostClick()
{
    raise();
    Memo->setFocus();
    if (TDataSet *ds = BoundDataSet(); Editing(ds)) {
        // The memo's text has to be in the field before the record is posted, or the post would
        // store the previous value.
        Memo->EditorLink().Commit();
        ds->Post();
    }
    ApplicationHint(QStringLiteral("Data Posted to Database"));
    SetButtons(false);
}

void TvqMemoForm::DoCloseQuery(bool &aCanClose)
{
    TvqForm::DoCloseQuery(aCanClose);
    Unbind();
}

// The binding is released while the window is still open, so the last text is committed before the
// base class closes it.
void TvqMemoForm::tbCloseClick(QObject *Sender)
{
    Unbind();
    TvqForm::tbCloseClick(Sender);
}

// ---------------------------------------------------------------------------------------------
// The syntax windows

TvqSyntaxMemoFormBase::TvqSyntaxMemoFormBase(QWidget *aOwner)
    : TvqForm(aOwner, QStringLiteral("SyntaxEditingForm"))
{
    PlaceSyntaxWindow(this);
}

// Shared by both syntax windows. The font buttons keep the bare editor pointer, so the editor has
// to live as long as the toolbar buttons do.
void TvqSyntaxMemoFormBase::PlaceEditor(TvqBaseSyntaxEdit *aEditor, bool aWithSQLMenu)
{
    layout()->addWidget(aEditor);
    if (aWithSQLMenu)
        MainToolbar->AddDropButton(QStringLiteral("SQL"), 32, aEditor->PopupMenu());
    MainToolbar->AddButton(
        QStringLiteral("Larger Font"), 178, [aEditor](QObject *) { aEditor->zoomIn(1); },
        QStringLiteral("Make the text one point larger"));
    MainToolbar->AddButton(
        QStringLiteral("Smaller Font"), 179, [aEditor](QObject *) { aEditor->zoomOut(1); },
        QStringLiteral("Make the text one point smaller"));
    SearchMenu = new TvqPopupMenu(this);
    for (QAction *action : SystemActionList()->Actions())
        SearchMenu->AddActionItem(action);
    MainToolbar->AddDropButton(QStringLiteral("Find/Replace"), 28, SearchMenu,
                               QStringLiteral("Search, find and replace text ... "));
}

TvqDBSyntaxMemoForm::TvqDBSyntaxMemoForm(QWidget *aOwner, TvqSyntaxType aSyntaxType)
    : TvqSyntaxMemoFormBase(aOwner)
{
    tbCancel = MainToolbar->AddButton(
        QStringLiteral("Cancel"), 8, [this](QObject *) { CancelClick(); },
        QStringLiteral("Cancel current changes"));
    tbPost = MainToolbar->AddButton(
        QStringLiteral("Post"), 6, [this](QObject *) { PostClick(); },
        QStringLiteral("Save changes to database"));
    // Nothing has been edited yet; the textChanged handler below enables both once the text
    // differs from the field.
    tbCancel->setEnabled(false);
    tbPost->setEnabled(false);
    SyntaxMemo = new TvqDBSyntaxEdit(this, aSyntaxType);
    PlaceEditor(SyntaxMemo, true);
    connect(SyntaxMemo, &QsciScintilla::textChanged, this, [this] {
        // Loading the field's value is no change; an edit leaves the text apart from the field.
        const TField *field = SyntaxMemo->Field();
        if (field && !SyntaxMemo->isReadOnly() && SyntaxMemo->text() != field->AsString())
            SetDataButtons(true);
    });
    // Here a double click asks for the modeller rather than opening yet another window.
    SyntaxMemo->viewport()->installEventFilter(this);
}

// Mouse events of a scrolling area arrive at its viewport, hence the filter there. The double
// click is swallowed for the other syntax types as well; the modeller opens for SQL alone.
bool TvqDBSyntaxMemoForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SyntaxMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (SyntaxMemo->SyntaxType() == stSQL)
            SyntaxMemo->ShowSQLModeller();
        return true;
    }
    return TvqSyntaxMemoFormBase::eventFilter(watched, event);
}

// Keeps the editor's Modified flag in step with the buttons, so that both tell the same about
// unsaved text.
void TvqDBSyntaxMemoForm::SetDataButtons(bool aEnabled)
{
    tbPost->setEnabled(aEnabled);
    tbCancel->setEnabled(aEnabled);
    SyntaxMemo->Modified = aEnabled;
}

void TvqDBSyntaxMemoForm::CancelClick()
{
    SyntaxMemo->undo();
    SetDataButtons(false);
}

void TvqDBSyntaxMemoForm::PostClick()
{
    SetDataButtons(false);
    TField *field = SyntaxMemo->Field();
    TDataSet *ds = field ? field->DataSet() : nullptr;
    if (!ds)
        return;
    if (!Editing(ds))
        ds->Edit();
    field->SetAsString(SyntaxMemo->text());
    ds->Post();
    // Runs after the record is stored, so a listener that reads the database finds the new text.
    if (OnAfterPost)
        OnAfterPost(field->FieldName(), SyntaxMemo->text());
}

// The enabled Post button is the sign of unsaved text. On "no" the buttons are cleared, which
// marks the text as no longer waiting to be saved.
void TvqDBSyntaxMemoForm::DoCloseQuery(bool &aCanClose)
{
    if (tbPost->isEnabled()) {
        const bool post = GlobalDialogs()->SimpleCheck(
            QStringLiteral("Data has been edited, post changes to the database?"));
        if (post)
            PostClick();
        else
            SetDataButtons(false);
    }
    TvqSyntaxMemoFormBase::DoCloseQuery(aCanClose);
}

TvqSyntaxMemoForm::TvqSyntaxMemoForm(QWidget *aOwner, TvqSyntaxType aSyntaxType)
    : TvqSyntaxMemoFormBase(aOwner)
{
    SyntaxMemo = new TvqSyntaxEdit(this, aSyntaxType);
    SyntaxMemo->setReadOnly(false);
    PlaceEditor(SyntaxMemo, aSyntaxType == stSQL);
    // The editor opens in the read-only colour although it can be edited; the first change turns
    // it white. The single-shot connection then removes itself, so later typing does not repaint
    // the styles.
    if (SystemSettings() && SystemSettings()->ReadOnlyColor.isValid())
        SetSyntaxEditBackground(SyntaxMemo, SystemSettings()->ReadOnlyColor);
    connect(
        SyntaxMemo, &QsciScintilla::textChanged, this,
        [this] { SetSyntaxEditBackground(SyntaxMemo, Qt::white); }, Qt::SingleShotConnection);
}
