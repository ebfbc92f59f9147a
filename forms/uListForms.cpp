/*
 * Dialogs that show a list from the database, either to pick from it or to edit it, over one base
 * that supplies the toolbar, the popup menu, stored settings and the modal run. A caller gives a
 * picker its statement, runs ShowModal and reads the choice from the form while it still exists;
 * Add, Edit and Delete buttons write straight to the tables. The link-table editors keep their
 * edits in the list box until saved. The free functions at the end wrap these forms for code that
 * knows only a request, a result or the IvqBOSearchForm interface.
 */
#include "forms/uListForms.h"

#include "controls/uBaseInputForm.h"
#include "controls/uControlsHooks.h"
#include "controls/uLinkTableLinkFieldList.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "data/uTableRules.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// While the application exits, DBObject() is not even called, so forms that close late neither
// load nor save settings.
bool Connected()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

QString ClassNameOf(const QObject *aObject)
{
    return QString::fromLatin1(aObject->metaObject()->className());
}

// The primary screen's area without task bars and the like. With no screen at all a fixed 1280 by
// 1024 stands in, so callers can calculate with it unchecked.
QRect ScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
}

// Two thirds of the screen's height, a quarter down from its top.
void TallOnScreen(QWidget *aForm)
{
    // With an area 1080 high that starts at 0, the form becomes 720 high with its top at 270, so
    // it ends at 990, still on the screen. Width and left edge stay as they were.
    const QRect area = ScreenArea();
    aForm->resize(aForm->width(), area.height() * 2 / 3);
    aForm->move(aForm->x(), area.top() + area.height() / 4);
}

// Runs one statement with bound values; false (and the message shown) when it failed.
bool Exec(const QString &aSQL, const QVariantMap &aParams)
{
    // The keys of aParams are parameter names without the colon. An empty map is fine for a
    // statement that carries its values in its text, as the deletion of comments does. Errors end
    // here as a message, so callers need only test the result before they report success.
    try {
        TvqQuery q;
        q.SetSQL(aSQL);
        for (auto it = aParams.begin(); it != aParams.end(); ++it)
            q.ParamByName(it.key())->SetValue(it.value());
        q.ExecSQL();
        return true;
    } catch (const std::exception &e) {
        GlobalDialogs()->ShowMessage(ExceptionMessage(e));
        return false;
    }
}

// IDs as integers only, joined for an IN list.
QString IntegerList(const QString &aIDs)
{
    // Each part is parsed and printed again as a number, so nothing but integers can reach the
    // statement: "12, x,7" gives "12, 7". The result is empty when no part is a number, and
    // callers must test for that, since "IN ()" is not valid SQL.
    QStringList ids;
    for (const QString &part : aIDs.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids << QString::number(id);
    }
    return ids.join(QStringLiteral(", "));
}

// The pickers' Add, Edit and Delete buttons.
void AddEditingButtons(TvqToolbar *aToolbar, const std::function<void()> &aAdd,
                       const std::function<void()> &aEdit, const std::function<void()> &aDelete)
{
    // The callbacks are copied into the button handlers and live as long as the toolbar. They
    // capture the form that owns the toolbar, so the two go together.
    aToolbar->AddButton(QStringLiteral("Add"), 105, [aAdd](QObject *) { aAdd(); });
    aToolbar->AddButton(QStringLiteral("Edit"), 16, [aEdit](QObject *) { aEdit(); });
    aToolbar->AddButton(QStringLiteral("Delete"), 2, [aDelete](QObject *) { aDelete(); });
}

// A new text asked for; none when cancelled or blank.
std::optional<QString> NewValue()
{
    // Blanks are trimmed only for the test; the text itself is returned as typed, outer blanks
    // included.
    std::optional<QString> text =
        GlobalDialogs()->GetStringInputOrCancel(QString(), QStringLiteral("Enter a new value"));
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// The one selected text edited in an input box; a changed answer goes to its row through
// aUpdateSQL (parameters :Value and :ID). A list that shows more than the stored text (a name
// with its description) reads the stored text through aStoredSQL (parameter :ID) to start from.
void EditSelectedText(TvqSearchableCheckList *aList, const QString &aUpdateSQL,
                      const QString &aStoredSQL = QString())
{
    // Works on the current item, and refuses when more than one is selected, as a single new text
    // would not say which row it is for.
    QListWidgetItem *current = aList->currentItem();
    if (!current || aList->SelectedCount() > 1) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Please selected 1 item before editing"));
        return;
    }
    QString before = current->text();
    // Without this step the box would start from the shown text, and saving it would write the
    // description into the name's column. The row is read afresh by its ID, so one deleted in the
    // meantime is noticed before the user types anything.
    if (!aStoredSQL.isEmpty()) {
        try {
            TvqQuery q;
            q.SetSQL(aStoredSQL);
            q.ParamByName(QStringLiteral("ID"))->SetValue(aList->ItemID(current));
            q.Open();
            if (q.IsEmpty()) {
                GlobalDialogs()->ShowMessage(QStringLiteral("The selected item no longer exists"));
                return;
            }
            before = q.Fields()[0]->AsString();
        } catch (const std::exception &e) {
            GlobalDialogs()->ShowMessage(ExceptionMessage(e));
            return;
        }
    }
    const std::optional<QString> text =
        GlobalDialogs()->GetStringInputOrCancel(before, QStringLiteral("Update value"));
    // An answer equal to the starting text counts as cancelled, so no UPDATE runs for it.
    if (!text || text->isEmpty() || *text == before) {
        ShowTimedMessage(QStringLiteral("cancelled"));
        return;
    }
    if (Exec(aUpdateSQL, {{QStringLiteral("Value"), *text}, {QStringLiteral("ID"), aList->ItemID(current)}}))
        ShowTimedMessage(QStringLiteral("Done"));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Base

TvqBaseListForm::TvqBaseListForm(QWidget *aOwner, const QString &aIniName)
    : QDialog(aOwner), IniName(aIniName), FIni(std::make_unique<TvqMemIni>())
{
    QFont f = font();
    if (TvqSystemSettings *settings = SystemSettings())
        f.setPointSize(settings->GUIFontSize);
    setFont(f);
    // During construction metaObject() is still that of the base part, so this line does not name
    // the derived form; the same goes for the destructor's lines. The IniName is what tells the
    // forms apart in the log here.
    DebugLog(Format(QStringLiteral("%s Create IniName: %s"), {ClassNameOf(this), aIniName}));
    setWindowTitle(QStringLiteral("vqBaseListForm"));
    // Derived forms reach this column through layout(). The toolbar goes in first, so widgets that
    // they add later come below it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    MainToolbar = new TvqToolbar(this);
    column->addWidget(MainToolbar);
    MainToolbar->AddClose([this](QObject *Sender) { tbCloseClick(Sender); }, 0, QStringLiteral("&Close"));
    setMinimumSize(30, 30);
    PopupMenu = new TvqPopupMenu(this);
    // With this policy a right click arrives as a signal instead of a context menu event. The
    // point is in the form's coordinates, while a popup is placed in screen coordinates, hence
    // mapToGlobal.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu->popup(mapToGlobal(p)); });
}

TvqBaseListForm::~TvqBaseListForm()
{
    DebugLog(Format(QStringLiteral("Into %s destroy"), {ClassNameOf(this)}));
    FIni.reset();
    DebugLog(Format(QStringLiteral("Through %s destroy"), {ClassNameOf(this)}));
}

void TvqBaseListForm::showEvent(QShowEvent *event)
{
    DebugLog(Format(QStringLiteral("%s DoShow start IniName: %s"), {ClassNameOf(this), IniName}));
    QDialog::showEvent(event);
    // exec() resets the result before it shows the dialog, so this preset has to be made on each
    // show; made in the constructor it would be lost.
    setResult(QDialog::Accepted);
    if (!SettingsLoaded) {
        // Settings are loaded on the first show only, so a form that was hidden and is shown again
        // keeps the place the user gave it. The flag is set before the load, so a show event that
        // arrives during it does not load twice.
        SettingsLoaded = true;
        if (Connected())
            LoadSettings();
    }
    // Brings back a form whose position lies off the primary screen, for instance one stored when
    // a second screen was attached. On an area 1920 wide a left of 2500 becomes 100, and a left of
    // -8 becomes 0; a negative top becomes 100, so that the title bar can be reached.
    const QRect area = ScreenArea();
    int top = y(), left = x();
    if (top > area.height() || top < 0)
        top = 100;
    if (left > area.width())
        left = 100;
    if (left < 0)
        left = 0;
    if (top != y() || left != x())
        move(left, top);
    // The options end as they began: they are read, set to 0 and set back, so a value other than 0
    // is applied anew now that the form is being shown.
    const int options = MainToolbar->TextOptions();
    MainToolbar->SetTextOptions(0);
    MainToolbar->SetTextOptions(options);
    DebugLog(Format(QStringLiteral("%s DoShow end IniName: %s"), {ClassNameOf(this), IniName}));
}

void TvqBaseListForm::LoadSettings()
{
    if (!Connected()) {
        DebugLog(QStringLiteral("System attempted to load settings for TvqBaseListForm, database not "
                                "connected. uForms line 656."));
        return;
    }
    // A form made without a settings name falls back to its object name. The name is kept in
    // IniName, so saving later uses the same one; if both are blank, SaveSettings does nothing.
    if (IniName.trimmed().isEmpty())
        IniName = objectName();
    LoadFormSettings(*this, *FIni, IniName);
    SettingsLoaded = true;
}

void TvqBaseListForm::SaveSettings()
{
    // The SettingsLoaded test keeps a form that was never shown from writing its construction
    // defaults over the stored settings.
    if (!Connected() || !SettingsLoaded || IniName.isEmpty())
        return;
    SaveFormSettings(*this, *FIni, IniName);
}

void TvqBaseListForm::DoCloseQuery()
{
    if (!Connected())
        return;
    try {
        SaveSettings();
    } catch (...) {
        // Settings that cannot be saved never keep the window open.
    }
}

void TvqBaseListForm::closeEvent(QCloseEvent *event)
{
    // Saved before QDialog handles the event, while the form is still on screen. QDialog then
    // rejects a visible dialog, so closing by the title bar makes ShowModal false, unlike the
    // toolbar's Close button.
    DoCloseQuery();
    QDialog::closeEvent(event);
}

bool TvqBaseListForm::event(QEvent *event)
{
    // The close is put off to the next turn of the event loop, so the form is not closed inside
    // its own event handler. With the form as the timer's context, the call is dropped if the form
    // is destroyed first. Hiding the form deactivates it too, hence the isVisible test.
    if (event->type() == QEvent::WindowDeactivate && FCloseOnDeactivate && isVisible())
        QTimer::singleShot(0, this, &QWidget::close);
    return QDialog::event(event);
}

// The close button keeps the choice (the window was preset to OK when shown).
void TvqBaseListForm::tbCloseClick(QObject *)
{
    // accept() hides the dialog without running this class's closeEvent, so the settings have to
    // be saved here first.
    DoCloseQuery();
    accept();
}

void TvqBaseListForm::AddDeActivation()
{
    FCloseOnDeactivate = true;
}

void TvqBaseListForm::SetPosition(int aTop, int aLeft, int aHeight, int aWidth)
{
    // The arguments come as top, left, height, width, while Qt takes x before y and width before
    // height; both pairs are swapped here.
    move(aLeft, aTop);
    resize(aWidth, aHeight);
}

void TvqBaseListForm::MainToolBarClick(QObject *)
{
    QApplication::beep();
}

bool TvqBaseListForm::ShowModal()
{
    // A runner, when one is set, takes the place of exec() and must return a dialog code. Every
    // result other than Accepted counts as cancelled, and callers then should not use the choice.
    if (const auto &runner = InputFormModalRunner())
        return runner(*this) == QDialog::Accepted;
    return exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------------------------------------
// Searchable check list

TvqSearchableCheckListForm::TvqSearchableCheckListForm(QWidget *aOwner, const QString &aIniName,
                                                       bool aMultiSelect)
    : TvqBaseListForm(aOwner, aIniName.trimmed().isEmpty() ? QStringLiteral("QuickSearchForm") : aIniName)
{
    // Taken from the member, not from the parameter: the member already holds "QuickSearchForm"
    // when the caller gave a blank name.
    setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(IniName));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    QFont f = font();
    // Replaces the point size that the base constructor took from the system settings.
    f.setPointSize(10);
    setFont(f);
    TallOnScreen(this);
    SearchableCheckList = new TvqSearchableCheckList(this, QString(), aMultiSelect);
    SearchableCheckList->setToolTip(QStringLiteral("Double click on the item of your choice to pick it."));
    PopupMenu->AddItem(
        QStringLiteral("&Refresh"), [this](QObject *) { RefreshClick(); }, QString(), 48);
    PopupMenu->AddItem(QStringLiteral("&Uncheck All"), [this](QObject *) { UncheckAllClick(); });
    MainToolbar->AddButton(
        QStringLiteral("&Refresh"), 48, [this](QObject *) { RefreshClick(); },
        QStringLiteral("Bring back a new set of records from the database"));
    MainToolbar->AddButton(QStringLiteral("&Uncheck All"), -1, [this](QObject *) { UncheckAllClick(); });
}

void TvqSearchableCheckListForm::SetSQLStr(const QString &aSQLStr)
{
    // The same statement again does nothing, so rows changed since then do not show up. A caller
    // that needs them calls RefreshClick afterwards, which passes true to the list's Refresh,
    // where this method passes false.
    if (aSQLStr == FSQLStr)
        return;
    FSQLStr = aSQLStr;
    SearchableCheckList->SQLStr = aSQLStr;
    SearchableCheckList->SearchText.clear();
    SearchableCheckList->Refresh(false);
    if (SearchableCheckList->count() == 0)
        GlobalDialogs()->ShowMessage(QStringLiteral("Search List is currently empty, you may need to add "
                                                    "data to other tables to see results here ..."));
}

void TvqSearchableCheckListForm::SetResourceName(const QString &aResourceName)
{
    FResourceName = aResourceName;
    // Without a connection, or when the name is unknown, the statement becomes empty. RefreshClick
    // then reports a missing definition instead of running anything.
    TvqResource *res = Connected() ? ResourceByName(aResourceName) : nullptr;
    SetSQLStr(res ? res->SQLStr : QString());
}

void TvqSearchableCheckListForm::RefreshClick()
{
    if (FSQLStr.trimmed().isEmpty()) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("Search List SQL definition is missing, cannot refresh (ERR: uListForms 1056)"));
        return;
    }
    // The list keeps a statement of its own, which can be empty while the form still has one; the
    // form's copy puts it back before the refresh.
    if (SearchableCheckList->SQLStr.isEmpty())
        SearchableCheckList->SQLStr = FSQLStr;
    SearchableCheckList->Refresh(true);
}

void TvqSearchableCheckListForm::RefreshAfterDelete()
{
    // Unchecked before the list is read again, so that the IDs of deleted rows do not stay in the
    // selection and get used by the next action.
    SearchableCheckList->UncheckAll();
    RefreshClick();
    ShowTimedMessage(QStringLiteral("done"));
}

void TvqSearchableCheckListForm::UncheckAllClick()
{
    SearchableCheckList->UncheckAll();
}

bool TvqSearchableCheckListForm::MultiSelect() const
{
    return SearchableCheckList->MultiSelect();
}
int TvqSearchableCheckListForm::SelectedID() const
{
    return SearchableCheckList->ID();
}
void TvqSearchableCheckListForm::SetSelectedID(int aID)
{
    SearchableCheckList->SetID(aID);
}
QString TvqSearchableCheckListForm::SelectedIDs() const
{
    // Empty for a single-choice form whatever is selected; such callers read SelectedID. Code that
    // needs the IDs in both modes, such as the deletion of comments, asks the list directly.
    return MultiSelect() ? SearchableCheckList->SelectedIDs() : QString();
}
void TvqSearchableCheckListForm::SetSelectedIDs(const QString &aIDs)
{
    SearchableCheckList->SetSelectedIDs(aIDs);
}
QString TvqSearchableCheckListForm::SelectedItems() const
{
    return SearchableCheckList->SelectedItems();
}
void TvqSearchableCheckListForm::SetSelectedItems(const QString &aItems)
{
    SearchableCheckList->SetSelectedItems(aItems);
}
QString TvqSearchableCheckListForm::CommaText() const
{
    return SearchableCheckList->CommaText();
}
void TvqSearchableCheckListForm::SetCommaText(const QString &aText)
{
    SearchableCheckList->SetCommaText(aText);
}
QStringList TvqSearchableCheckListForm::SearchListItems() const
{
    return SearchableCheckList->SelectedItemsStringList();
}
int TvqSearchableCheckListForm::ItemsCount() const
{
    return SearchableCheckList->count();
}
void TvqSearchableCheckListForm::CheckAnItem(const QString &aValue)
{
    SearchableCheckList->CheckAnItem(aValue);
}
void TvqSearchableCheckListForm::CheckItems(const QStringList &aItems)
{
    for (const QString &item : aItems)
        SearchableCheckList->CheckAnItem(item);
}

void TvqSearchableCheckListForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    TvqBaseListForm::mouseDoubleClickEvent(event);
    // Ends a modal pick with the choice as it stands. Derived pickers turn this off through
    // FDoubleClickCloses, as the comments picker does.
    if (FDoubleClickCloses)
        accept();
}

int TvqSearchableCheckListForm::PickStatusIDForTable(const QString &aTableName)
{
    TvqSearchableCheckListForm picker(nullptr, QString());
    picker.setWindowTitle(QStringLiteral("Pick a new status for: ") + aTableName);
    // This form's SetSQLStr takes no parameters, so the table name goes into the text as a quoted
    // literal. Both sides are upper-cased, so the spelling of the name need not match the stored
    // one.
    picker.SetSQLStr(QStringLiteral("SELECT Name, ID FROM Status WHERE UPPER(LinkTable) = UPPER(%1) ")
                         .arg(QuotedSQLString(aTableName)));
    picker.ShowModal();
    return picker.SelectedID();
}

// ---------------------------------------------------------------------------------------------
// Searchable list

TvqSearchableListForm::TvqSearchableListForm(QWidget *aOwner, const QString &aIniName)
    : TvqBaseListForm(aOwner, aIniName)
{
    ShowTimedMessage(QStringLiteral("Setting up list for first use"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    SearchableList = new TvqSearchableList(this, QString());
    // Enter in the list does the same as the Open button: it opens the record, or ends the pick
    // when no table is set.
    SearchableList->OnPressReturn = [this](QObject *) { OpenSelected(); };
    SearchableList->setToolTip(QStringLiteral("Double click on the item of your choice to show it."));
    MainToolbar->AddButton(
        QStringLiteral("Refresh"), 48, [this](QObject *) { RefreshClick(); },
        QStringLiteral("Click to ensure all records are included, including those added since you "
                       "started this session"));
    TallOnScreen(this);
}

void TvqSearchableListForm::SetSQLStr(const QString &aSQLStr)
{
    // The same text is skipped only if the last fetch had no parameters. After a parameterised
    // fetch the list holds rows for those values, so even an equal statement must be run again.
    if (aSQLStr == FSQLStr && FParams.isEmpty())
        return;
    FSQLStr = aSQLStr;
    FParams.clear();
    SearchableList->SQLStr = aSQLStr;
    SearchableList->SearchText.clear();
    SearchableList->Refresh(false);
    if (SearchableList->count() == 0)
        GlobalDialogs()->ShowMessage(QStringLiteral("Search List is currently empty, you may need to add "
                                                    "data to other tables to see results here ..."));
}

void TvqSearchableListForm::SetSQLStr(const QString &aSQLStr, const QVariantMap &aParams)
{
    if (aParams.isEmpty()) {
        SetSQLStr(aSQLStr);
        return;
    }
    FSQLStr = aSQLStr;
    FParams = aParams;
    // The list's own statement is emptied because the form fills it through SetEntries. There is
    // no early return as in the plain version: the same text with other values gives other rows.
    // An empty outcome brings no message here.
    SearchableList->SQLStr.clear();
    SearchableList->SearchText.clear();
    FetchWithParams();
}

void TvqSearchableListForm::FetchWithParams()
{
    // The shared list store keys its lists by their text alone: rows of a statement with
    // parameters are fetched here.
    QList<std::pair<QString, int>> entries;
    const std::unique_ptr<TMemDataSet> rows = ExecQRows(FSQLStr, FParams);
    if (rows->Active()) {
        // The first column is the shown text, wherever ID stands in the statement; a statement
        // without an ID column gives each row -1. When the data set is not active, the list is
        // emptied.
        const TField *id = rows->FindField(QStringLiteral("ID"));
        for (rows->First(); !rows->Eof(); rows->Next())
            entries.append({rows->Fields()[0]->AsString(), id ? id->AsInteger() : -1});
    }
    SearchableList->SetEntries(entries);
}

void TvqSearchableListForm::RefreshClick()
{
    if (FSQLStr.trimmed().isEmpty()) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("Search List SQL definition is missing, cannot refresh (ERR: LUCustom 3737)"));
        return;
    }
    // This has to come before the lines below: they would give the list the statement with its
    // parameters unbound, and the list cannot supply the values.
    if (!FParams.isEmpty()) {
        FetchWithParams();
        return;
    }
    if (SearchableList->SQLStr.isEmpty())
        SearchableList->SQLStr = FSQLStr;
    SearchableList->Refresh(true);
}

QString TvqSearchableListForm::SearchText() const
{
    return SearchableList->SearchText;
}

void TvqSearchableListForm::SetSearchText(const QString &aText)
{
    // An empty search on a list that was not searched changes nothing, so it is skipped too and
    // does not fill the items again.
    if (aText == SearchableList->SearchText || (aText.isEmpty() && SearchableList->ListNotSearched()))
        return;
    SearchableList->SearchText = aText;
    SearchableList->FillItems();
    // A search with exactly one hit needs no choice: the row becomes current and, when a table is
    // set, its ID goes to the business object at once. With no hit or several, the user decides.
    if (SearchableList->count() == 1) {
        ShowTimedMessage(QStringLiteral("Search found single record ..."));
        SearchableList->setCurrentRow(0);
        if (!FBOTableName.isEmpty())
            if (TvqBusinessObject *bo = BusinessObjectByName(FBOTableName))
                bo->SetID(SearchableList->ID());
    }
}

void TvqSearchableListForm::SetBOTableName(const QString &aTableName)
{
    FBOTableName = aTableName;
    // The button is added at most once and stays when the name is emptied later. That works
    // because OpenSelected looks at the table name at the moment of the click, so the same button
    // then takes the item as a plain pick.
    if (aTableName.isEmpty() || MainToolbar->ButtonByCaptionExists(QStringLiteral("Open")))
        return;
    MainToolbar->AddButton(
        QStringLiteral("Open"), -1, [this](QObject *) { OpenSelected(); },
        QStringLiteral("Click to open window containing the selected record"));
}

int TvqSearchableListForm::ID() const
{
    return SearchableList->ID();
}
int TvqSearchableListForm::Count() const
{
    return SearchableList->count();
}

void TvqSearchableListForm::AssignIcon(const QPixmap &aBMP)
{
    QPixmap masked = aBMP;
    // The mask is guessed from the picture's corner colour, which makes a plain background
    // transparent. A null picture has nothing to mask and gives an empty icon.
    if (!aBMP.isNull())
        masked.setMask(aBMP.createHeuristicMask());
    setWindowIcon(QIcon(masked));
}

void TvqSearchableListForm::OpenSelected()
{
    if (FBOTableName.isEmpty()) {
        accept(); // a plain pick: Enter or a double click takes the current item
        return;
    }
    // An unknown table name does nothing. The parent is cleared before the ID is set, so the
    // object no longer has one when it receives the record picked here.
    if (TvqBusinessObject *bo = BusinessObjectByName(FBOTableName)) {
        bo->SetParent(nullptr);
        bo->SetID(SearchableList->ID());
    }
}

void TvqSearchableListForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    TvqBaseListForm::mouseDoubleClickEvent(event);
    if (!FBOTableName.isEmpty())
        OpenSelected();
}

// ---------------------------------------------------------------------------------------------
// Link-table lists

TvqLinkTableListForm::TvqLinkTableListForm(QWidget *aOwner, const QString &aTableName,
                                           const QString &aLinkTable, const QString &aLinkField)
    : TvqBaseListForm(aOwner, QStringLiteral("ListForm") + aTableName + aLinkField)
{
    // The settings name is built from table and field, so each pair keeps its own settings: Types
    // with Colour gives "ListFormTypesColour". Forms that pass an empty field share one name, such
    // as "ListFormStatus". The constructor reads no rows; Fetch does that once the names are set.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    ListBox = new TvqLinkTableLinkFieldList(this);
    ListBox->TableName = aTableName;
    ListBox->LinkTable = aLinkTable;
    ListBox->LinkFieldValue = aLinkField;
    layout()->addWidget(ListBox);
    MainToolbar->SetTextOptions(0);
    MainToolbar->AddButton(QStringLiteral("Delete"), 2, [this](QObject *) { DeleteClick(); });
    MainToolbar->AddButton(QStringLiteral("Insert"), 4, [this](QObject *) { InsertClick(); });
    MainToolbar->AddButton(QStringLiteral("Edit"), 16, [this](QObject *) { EditClick(); });
    MainToolbar->AddButton(QStringLiteral("Save"), 6, [this](QObject *) { SaveClick(); });
    UpdateSaveButton();
    ListBox->OnModified = [this] { UpdateSaveButton(); };
}

void TvqLinkTableListForm::tbCloseClick(QObject *)
{
    CloseWithSave();
}

void TvqLinkTableListForm::CloseWithSave()
{
    // Answering no drops the changes and still closes the form; the question offers no way back to
    // editing. The list is saved before accept() so that callers find the rows written when
    // ShowModal returns.
    if (ListBox->Modified() && GlobalDialogs()->SimpleCheck(QStringLiteral("Save Changes?")))
        ListBox->Save();
    DoCloseQuery();
    accept();
}

void TvqLinkTableListForm::UpdateSaveButton()
{
    // The button is found by its caption, so the text must match the one given to AddButton. If
    // they differ, nothing fails visibly, but the button no longer follows the state of the list.
    if (QWidget *save = MainToolbar->ControlByCaption(QStringLiteral("Save")))
        save->setEnabled(ListBox->Modified());
}

void TvqLinkTableListForm::Fetch()
{
    ListBox->Fetch();
    // The title is built from the list's fields, so these must be set before the call.
    // LinkFieldValue Colour, LinkTable Orders and TableName Types give "Editing Colour values for
    // Orders table in Types".
    setWindowTitle(Format(QStringLiteral("Editing %s values for %s table in %s"),
                          {ListBox->LinkFieldValue, ListBox->LinkTable, ListBox->TableName}));
}

void TvqLinkTableListForm::InsertClick()
{
    ListBox->Insert();
}
void TvqLinkTableListForm::EditClick()
{
    ListBox->Edit();
}
void TvqLinkTableListForm::DeleteClick()
{
    ListBox->Delete();
}
void TvqLinkTableListForm::SaveClick()
{
    ListBox->Save();
    UpdateSaveButton();
}

// Starts with no link table and shows no rows until SetLinkTableName is called. Status rows are
// told apart by table alone, so the link field stays empty.
TvqStatusEditForm::TvqStatusEditForm(QWidget *aOwner)
    : TvqLinkTableListForm(aOwner, QStringLiteral("Status"), QString(), QString())
{
}

void TvqStatusEditForm::SetLinkTableName(const QString &aName)
{
    FLinkTableName = aName;
    ListBox->LinkTable = aName;
    Fetch();
}

TvqTypesEditForm::TvqTypesEditForm(QWidget *aOwner)
    : TvqLinkTableListForm(aOwner, QStringLiteral("Types"), QString(), QString())
{
    // The base constructor has already put ListBox below the toolbar. removeWidget only takes it
    // out of the layout and does not delete it; the splitter then becomes its parent and shows it
    // to the right of the field list.
    layout()->removeWidget(ListBox);
    Splitter = new QSplitter(Qt::Horizontal, this);
    TypeList = new QListWidget(Splitter);
    TypeList->installEventFilter(this);
    Splitter->addWidget(TypeList);
    Splitter->addWidget(ListBox);
    layout()->addWidget(Splitter);
    // A width of 400 gives 180 to the field list and 220 to the values.
    Splitter->setSizes({width() / 2 - 20, width() / 2 + 20});
    connect(TypeList, &QListWidget::itemClicked, this, [this] { LinkFieldSelected(); });
}

void TvqTypesEditForm::SetLinkTableName(const QString &aName)
{
    FLinkTableName = aName;
    TypeList->clear();
    ListBox->LinkTable = aName;
    // The fields offered are the names of the table's constraints that point to Types, so a table
    // without any gets an empty list, as does a form without a connection.
    if (Connected()) {
        TvqQuery q;
        q.RefreshData(
            QStringLiteral(
                " SELECT Name  FROM Information.Constraints WHERE TableName = %1 and  TargetTable = "
                "'Types'  ")
                .arg(QuotedSQLString(aName)));
        for (q.First(); q.Active() && !q.Eof(); q.Next())
            TypeList->addItem(q.Fields()[0]->AsString());
    }
    // Choosing a row in code does not emit itemClicked, so LinkFieldSelected has to be called by
    // hand to bring up the first field's values.
    if (TypeList->count() > 0)
        TypeList->setCurrentRow(0);
    LinkFieldSelected();
}

void TvqTypesEditForm::LinkFieldSelected()
{
    // Pending edits are saved without a question and before LinkFieldValue changes, since they
    // belong to the field being left and clear() would lose them. Selecting the same field again
    // saves but does not read the rows anew.
    if (ListBox->Modified())
        ListBox->Save();
    const QString field = TypeList->currentItem() ? TypeList->currentItem()->text() : QString();
    if (field != ListBox->LinkFieldValue) {
        ListBox->clear();
        ListBox->LinkFieldValue = field;
        Fetch();
    }
}

bool TvqTypesEditForm::eventFilter(QObject *watched, QEvent *event)
{
    // itemClicked covers the mouse only, so the filter moves the row itself and then loads that
    // field's values. Moves are clamped: with 30 rows, Page Down from row 25 gives min(35, 29) =
    // 29. Other keys go on to the list.
    if (watched == TypeList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int last = TypeList->count() - 1;
        int row = TypeList->currentRow();
        switch (key) {
        case Qt::Key_Down:
            row = qMin(row + 1, last);
            break;
        case Qt::Key_Up:
            row = qMax(row - 1, 0);
            break;
        case Qt::Key_PageDown:
            row = qMin(row + 10, last);
            break;
        case Qt::Key_PageUp:
            row = qMax(row - 10, 0);
            break;
        case Qt::Key_Home:
            row = 0;
            break;
        case Qt::Key_End:
            row = last;
            break;
        default:
            return TvqLinkTableListForm::eventFilter(watched, event);
        }
        // On an empty list last is -1, and Up would still give row 0, so no row is set then.
        if (last >= 0)
            TypeList->setCurrentRow(row);
        LinkFieldSelected();
        // The key is used up here; passed on, the list would move the row a second time.
        return true;
    }
    return TvqLinkTableListForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Comments picker

TvqAddTextFromCommentsForm::TvqAddTextFromCommentsForm(QWidget *aOwner)
    : TvqSearchableCheckListForm(aOwner, QStringLiteral("AddTextFromCommentsForm"))
{
    // A double click leaves this picker open; it is the base's mouse handler that reads the flag.
    FDoubleClickCloses = false;
    AddEditingButtons(
        MainToolbar, [this] { AddComment(); }, [this] { EditComment(); }, [this] { DeleteComments(); });
}

QString TvqAddTextFromCommentsForm::Execute(const QString &aLinkTable)
{
    // Both members are set before the window opens, because AddComment uses them to link new rows.
    // A LinkID of 0 stands for the table as a whole. The result is empty when the user cancels and
    // also when nothing was selected.
    LinkTable = aLinkTable;
    LinkID = 0;
    SetSQLStr(QStringLiteral("SELECT Memo, ID from Comments WHERE UPPER(LinkTable) = UPPER(%1) ")
                  .arg(QuotedSQLString(aLinkTable)));
    return ShowModal() ? SelectedItems() : QString();
}

QString TvqAddTextFromCommentsForm::Execute(const QString &aLinkTable, int aLinkID)
{
    LinkTable = aLinkTable;
    LinkID = aLinkID;
    // Restricts the list to one record's comments and sorts them by their first 20 characters
    // only; the order among comments that begin alike is left open.
    SetSQLStr(
        QStringLiteral(
            " SELECT Memo, ID  FROM Comments WHERE UPPER(LinkTable) = UPPER(%1) AND LinkID = %2  ORDER BY "
            "CAST(Memo as CHAR(20)) ")
            .arg(QuotedSQLString(aLinkTable))
            .arg(aLinkID));
    return ShowModal() ? SelectedItems() : QString();
}

void TvqAddTextFromCommentsForm::AddComment()
{
    const std::optional<QString> text = NewValue();
    if (!text)
        return;
    QVariantMap params{{QStringLiteral("LinkTable"), LinkTable}, {QStringLiteral("Memo"), *text}};
    QString sql = QStringLiteral(
        "INSERT INTO \"Comments\" (\"LinkTable\", \"Name\", \"Memo\") VALUES (:LinkTable, 'Linked "
        "Comment', :Memo)");
    // Only a comment for a particular record names the LinkID column; otherwise the column is left
    // out and takes the table's default.
    if (LinkID != 0) {
        sql = QStringLiteral(
            "INSERT INTO \"Comments\" (\"LinkTable\", \"Name\", \"Memo\", \"LinkID\") VALUES (:LinkTable, "
            "'Linked Comment', :Memo, :LinkID)");
        params.insert(QStringLiteral("LinkID"), LinkID);
    }
    if (Exec(sql, params))
        ShowTimedMessage(QStringLiteral("done"));
}

void TvqAddTextFromCommentsForm::EditComment()
{
    EditSelectedText(SearchableCheckList,
                     QStringLiteral("UPDATE \"Comments\" SET \"Memo\" = :Value WHERE \"ID\" = :ID"));
}

void TvqAddTextFromCommentsForm::DeleteComments()
{
    // The IDs go into the text because one parameter cannot hold a list of values. Selected rows
    // 12 and 15 give "IN (12, 15)".
    const QString ids = IntegerList(SearchableCheckList->SelectedIDs());
    if (ids.isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Please selected 1 or more items before deleting"));
        return;
    }
    if (!GlobalDialogs()->SimpleCheck(QStringLiteral("Delete selected item(s). Are you sure?"))) {
        ShowTimedMessage(QStringLiteral("cancelled"));
        return;
    }
    if (Exec(QStringLiteral("DELETE FROM \"Comments\" WHERE \"ID\" IN (%1)").arg(ids), {})) {
        RefreshAfterDelete();
    }
}

// ---------------------------------------------------------------------------------------------
// Types picker

TvqAddTextFromTypesForm::TvqAddTextFromTypesForm(QWidget *aOwner)
    : TvqSearchableCheckListForm(aOwner, QStringLiteral("AddTextFromTypesForm"))
{
    AddEditingButtons(
        MainToolbar, [this] { AddType(); }, [this] { EditType(); }, [this] { DeleteType(); });
}

TvqAddTextFromTypesForm *TvqAddTextFromTypesForm::Global()
{
    static QPointer<TvqAddTextFromTypesForm> form;
    // QPointer turns null when the form is destroyed, so the next call makes a new one instead of
    // returning a dangling pointer. The form has no owner and is kept between calls, so its list
    // is still there for the next Execute with the same table and field.
    if (!form)
        form = new TvqAddTextFromTypesForm(nullptr);
    return form;
}

QString TvqAddTextFromTypesForm::Execute(const QString &aLinkTable, const QString &aLinkField)
{
    LinkTable = aLinkTable;
    LinkField = aLinkField;
    // A type Red with the description "warm" shows as "Red: warm", and one without a description
    // as "Red". The returned items are these shown texts. Passing both names in one arg call keeps
    // a percent sign in the first from being taken for the second's place.
    SetSQLStr(QStringLiteral(
                  "SELECT   IF(\"Description\" IS NULL, Name, CONCAT(Name, ': ', CAST(\"Description\" AS "
                  "CHAR(500)))) as Name, ID  FROM \"Types\" WHERE UPPER(LinkTable) = UPPER(%1) AND "
                  "UPPER(LinkField) = UPPER(%2)  ORDER BY Name ")
                  .arg(QuotedSQLString(aLinkTable), QuotedSQLString(aLinkField)));
    return ShowModal() ? SelectedItems() : QString();
}

void TvqAddTextFromTypesForm::AddType()
{
    // Asked before any dialog, so a user without the right to change types does not type a value
    // in vain. Editing and deleting begin with the same test.
    if (!MetadataWriteAllowed(QStringLiteral("Types")))
        return;
    const std::optional<QString> text = NewValue();
    if (!text)
        return;
    if (Exec(QStringLiteral("INSERT INTO \"Types\" (\"LinkTable\", \"LinkField\", \"Name\") VALUES "
                            "(:LinkTable, :LinkField, :Name)"),
             {{QStringLiteral("LinkTable"), LinkTable},
              {QStringLiteral("LinkField"), LinkField},
              {QStringLiteral("Name"), *text}}))
        ShowTimedMessage(QStringLiteral("Done"));
}

void TvqAddTextFromTypesForm::EditType()
{
    if (!MetadataWriteAllowed(QStringLiteral("Types")))
        return;
    // Passes the second statement because this list shows names joined with descriptions, and only
    // the name may be edited.
    EditSelectedText(SearchableCheckList,
                     QStringLiteral("UPDATE \"Types\" SET \"Name\" = :Value WHERE \"ID\" = :ID"),
                     QStringLiteral("SELECT \"Name\" FROM \"Types\" WHERE \"ID\" = :ID"));
}

void TvqAddTextFromTypesForm::DeleteType()
{
    if (!MetadataWriteAllowed(QStringLiteral("Types")))
        return;
    const QStringList ids = SearchableCheckList->SelectedIDsStringList();
    // Types are deleted one at a time, unlike comments, so the ID can be bound as an ordinary
    // parameter.
    if (ids.size() != 1) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Please selected 1 item before editing"));
        return;
    }
    if (!GlobalDialogs()->SimpleCheck(QStringLiteral("Delete selected item. Are you sure?"))) {
        ShowTimedMessage(QStringLiteral("cancelled"));
        return;
    }
    if (Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" = :ID"),
             {{QStringLiteral("ID"), ids.first().toInt()}})) {
        RefreshAfterDelete();
    }
}

// ---------------------------------------------------------------------------------------------
// E-mail addresses

TvqEmailAddressesListForm::TvqEmailAddressesListForm(QWidget *aOwner)
    : TvqSearchableCheckListForm(aOwner, QStringLiteral("EmailAddressesListForm"), true)
{
    ShowTimedMessage(QStringLiteral("Setting up email lists for first use"));
    MainToolbar->AddButton(
        QStringLiteral("Refresh Email Lists"), 48, [this](QObject *) { SearchableCheckList->Refresh(true); },
        QStringLiteral("Click to ensure emails you have newly added this session are included in the list"));
    resize(1000, height());
}

void TvqEmailAddressesListForm::LoadAllEmails()
{
    SearchableCheckList->SearchText.clear();
    // Joins two selects, one for organisations and one for people, into lines of the form "Name
    // <address>". The tests for a null name drop addresses whose owner no longer exists, which the
    // left joins alone would keep.
    SetSQLStr(QStringLiteral("SELECT     CONCAT(O.Name, ' <', E.ShortEmail, '>') as Name, E.ID   FROM   "
                             "EmailAddresses E   LEFT JOIN "
                             "Organisations O ON (O.ID = E.LinkID)   WHERE E.LinkTable = 'Organisations'   "
                             "AND NOT O.Name IS NULL   AND "
                             "E.Email LIKE '%@%' UNION ALL SELECT     CONCAT(P.FullName, ' <', E.ShortEmail, "
                             "'>') as Name, E.ID   FROM   "
                             "EmailAddresses E   LEFT JOIN People P ON (P.ID = E.LinkID)   WHERE E.LinkTable "
                             "= 'People'   AND NOT P.FullName "
                             "IS NULL   AND E.ShortEmail LIKE '%@%' ORDER BY Name "));
    // Leaves no row current, so nothing looks chosen before the user picks.
    SearchableCheckList->setCurrentRow(-1);
}

void TvqEmailAddressesListForm::LoadLinkedEmails(const QString &aEmailAddress)
{
    QString lists;
    try {
        TvqQuery q;
        // Collects both recipient lists of the past year's messages into one string. CONCAT gives
        // NULL as soon as one part is NULL, so without IFNULL a message with no copy list would be
        // left out.
        q.SetSQL(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT CONCAT(IFNULL(WhoToList, ''), ', ', "
                                "IFNULL(EmailCCList, '')) SEPARATOR ', ') "
                                "FROM Communications WHERE DateCreated >= CURRENT_DATE - INTERVAL 1 YEAR AND "
                                "UPPER(CONCAT(IFNULL(WhoToList, "
                                "''), ', ', IFNULL(EmailCCList, ''))) LIKE :Pattern"));
        q.ParamByName(QStringLiteral("Pattern"))
            ->SetAsString(QStringLiteral("%") + aEmailAddress.toUpper() + u'%');
        q.Open();
        if (!q.IsEmpty())
            lists = q.Fields()[0]->AsString();
    } catch (const std::exception &e) {
        GlobalDialogs()->ShowMessage(ExceptionMessage(e));
        return;
    }
    // Reduces the text to bare addresses. "Sales <a@b>, c@d" becomes "Sales,<a@b>,,c@d", then
    // "Sales,a@b,,c@d"; the split drops the empty part, and the test for @ drops "Sales".
    // Duplicates are compared by exact spelling, so two that differ in case both stay.
    lists.replace(u' ', u',');
    for (const QChar c : {u'"', u'\'', u'<', u'>'})
        lists.remove(c);
    QStringList addresses;
    for (const QString &part : lists.split(u',', Qt::SkipEmptyParts))
        if (part.contains(u'@') && !addresses.contains(part))
            addresses << part;
    // Returns before the list is touched, so it keeps what it showed.
    if (addresses.isEmpty()) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("No emails to or from \"%s\" found, no links to show"), {aEmailAddress}));
        return;
    }
    SearchableCheckList->SearchText.clear();
    SearchableCheckList->SetCommaText(addresses.join(u','));
    SearchableCheckList->setCurrentRow(-1);
}

QStringList TvqEmailAddressesListForm::SelectedEmails() const
{
    return SearchableCheckList->SelectedItemsStringList();
}

// ---------------------------------------------------------------------------------------------

namespace {

TvqListPickResult PickFromCheckListForm(const TvqListPickRequest &aRequest, const QString &aSelectedIDs)
{
    TvqSearchableCheckListForm form(nullptr, aRequest.SettingsName, aRequest.MultiSelect);
    form.setWindowTitle(aRequest.Caption);
    if (aRequest.FontSize > 0) {
        QFont f = form.font();
        f.setPointSize(aRequest.FontSize);
        form.setFont(f);
    }
    // A width or height of 0 means not given, and the form's own value is kept for that side
    // alone.
    if (aRequest.Width > 0 || aRequest.Height > 0)
        form.resize(aRequest.Width > 0 ? aRequest.Width : form.width(),
                    aRequest.Height > 0 ? aRequest.Height : form.height());
    if (!aRequest.SQLStr.isEmpty()) {
        form.SetSQLStr(aRequest.SQLStr);
        form.RefreshClick(); // rows added or deleted since the list was last read
    } else
        form.SetCommaText(aRequest.CommaText);
    // The list must be filled first, as the IDs refer to rows in it.
    if (!aSelectedIDs.isEmpty())
        form.SetSelectedIDs(aSelectedIDs);
    // When cancelled, only Picked is set and the other fields keep their defaults. The choice is
    // copied out here because the form is destroyed on return.
    TvqListPickResult result;
    result.Picked = form.ShowModal();
    if (result.Picked) {
        result.ID = form.SelectedID();
        result.SelectedItems = form.SelectedItems();
        result.SelectedIDs = form.SelectedIDs();
    }
    return result;
}

} // namespace

TvqListPickResult ListFormsPicker(const TvqListPickRequest &aRequest)
{
    // Only this settings name together with a statement gets the single-pick list; every other
    // request goes to the check list, which also handles plain comma text.
    if (aRequest.SettingsName != QLatin1String("LUIDList") || aRequest.SQLStr.isEmpty())
        return PickFromCheckListForm(aRequest, QString());
    TvqListPickResult result;
    TvqSearchableListForm form(nullptr, aRequest.SettingsName);
    form.setWindowTitle(aRequest.Caption);
    form.SetSQLStr(aRequest.SQLStr);
    form.RefreshClick(); // rows added or deleted since the list was last read
    // The first row is made current so that Enter can take it straight away. No table name is set
    // on this form, so OpenSelected ends the pick instead of opening a record.
    if (form.Count() > 0)
        form.SearchableList->setCurrentRow(0);
    result.Picked = form.ShowModal();
    if (result.Picked) {
        result.ID = form.ID();
        result.SelectedItems = form.SearchableList->Selected();
    }
    return result;
}

TvqListPickResult ListFormsCheckListPicker(const TvqCheckListPick &aPick)
{
    return PickFromCheckListForm(aPick.Request, aPick.SelectedIDs);
}

// ---------------------------------------------------------------------------------------------
// A business object's search form

namespace {

// The searchable list form as the business object searches with it: opened records go to the
// object; a pick takes the current item without opening it.
class TvqBOSearchListForm : public IvqBOSearchForm
{
  public:
    explicit TvqBOSearchListForm(TvqBusinessObject &aBO)
        : FForm(new TvqSearchableListForm(ApplicationMainForm(),
                                          aBO.TableName() + QStringLiteral("SearchableListForm")))
    {
        FForm->SetBOTableName(aBO.TableName());
        if (TImageResourcesForm *images = ImageResources())
            if (const QPixmap *icon = images->FrameworkImageBMP(aBO.ImageIndex))
                FForm->AssignIcon(*icon);
    }
    // The main form owns the list form as well and may destroy it first; the pointer is then null,
    // and deleting null does nothing.
    ~TvqBOSearchListForm() override { delete FForm.data(); }
    // Copies would share one list form, and the first to be destroyed would take it away from the
    // other.
    TvqBOSearchListForm(const TvqBOSearchListForm &) = delete;
    TvqBOSearchListForm &operator=(const TvqBOSearchListForm &) = delete;

    void SetCaption(const QString &aCaption) override
    {
        if (FForm)
            FForm->setWindowTitle(aCaption);
    }
    void SetSQLStr(const QString &aSQLStr, const TEngineParams &aParams) override
    {
        if (FForm)
            FForm->SetSQLStr(aSQLStr, aParams);
    }
    void SetSearchText(const QString &aSearchText) override
    {
        if (FForm)
            FForm->SetSearchText(aSearchText);
    }
    // Once the list form is gone, the count is 0 and the ID -1, so the object can go on asking
    // without a test of its own.
    int Count() const override { return FForm ? FForm->Count() : 0; }
    int ID() const override { return FForm ? FForm->ID() : -1; }
    void Show() override
    {
        if (!FForm)
            return;
        FForm->show();
        FForm->raise();
    }
    void Close() override
    {
        // Hidden, not closed: closeEvent does not run, and the form keeps its rows and search text
        // for the next Show.
        if (FForm)
            FForm->hide();
    }
    int PickID() override
    {
        if (!FForm)
            return -1;
        // Without its table the list's Enter and double click take the item instead of opening it.
        const QString table = FForm->BOTableName();
        FForm->SetBOTableName(QString());
        const bool picked = FForm->ShowModal();
        // The table name is put back after a cancelled pick too; otherwise the form would stop
        // opening records when it is next shown. The Open button is already there and is not added
        // again.
        FForm->SetBOTableName(table);
        return picked ? FForm->ID() : -1;
    }

  private:
    // A guarded pointer, because the main form can delete the list form during this object's life;
    // that is why the methods test it before use.
    QPointer<TvqSearchableListForm> FForm;
};

} // namespace

std::unique_ptr<IvqBOSearchForm> MakeBOSearchForm(TvqBusinessObject &aBO)
{
    // The business object is read only while the form is built and no reference to it is kept;
    // records are later opened through the table name.
    return std::make_unique<TvqBOSearchListForm>(aBO);
}
