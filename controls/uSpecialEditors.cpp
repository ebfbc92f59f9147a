/*
 * Binds small widgets to dataset fields, with a few helper widgets for splitting and colour
 * picking. A change in the data reaches a bound widget through a callback that redraws it. The ID
 * label, the lookup label and the link combo use a bare data link for this, while the editors set
 * Show and Write on an FLink, call UserChanged() when the user alters something and Commit() to
 * store it. Lookup texts come from FirstFieldText(), which borrows the query of ExecQ(). The image
 * panel with a splitter stands apart: it loads its picture by record ID through its own query.
 */
#include "controls/uSpecialEditors.h"

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "foundation/uActions.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"

#include <QApplication>
#include <QBoxLayout>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QUrl>
#include <optional>

namespace {

// Takes colours with red in the lowest byte, as TColor has them: 0x000080 is a dark red, not a
// navy blue.
QColor FromBGR(quint32 bgr)
{
    return ColorFromTColor(qint32(bgr));
}

QAction *AddItem(QMenu *menu, const QString &caption, int image)
{
    QAction *a = menu->addAction(ToolbarIcon(image), caption);
    // The image number stays on the action as a property, since it cannot be read back from the
    // icon.
    a->setProperty("ImageIndex", image);
    return a;
}

void ReportQueryError(const QString &aSQL, const std::exception &aError)
{
    MessageLogSQLError(aSQL, QString::fromUtf8(aError.what()));
}

// The first field of a display SQL's first row; none when it finds no row or fails (the failure
// goes to the message log).
std::optional<QString> FirstFieldText(const QString &aSQL)
{
    // No value and an empty text are different results: the link combo shows nothing for the
    // first, but the table name followed by a blank name for the second.
    std::optional<QString> text;
    TvqQuery *q = ExecQ();
    try {
        // The query belongs to ExecQ(), not to this function, so it is closed before use and again
        // after it, also when the statement threw.
        q->Close();
        q->SetSQL(aSQL);
        q->Open();
        if (q->Active() && !q->IsEmpty() && q->FieldCount() > 0)
            text = q->Fields()[0]->AsString();
    } catch (const std::exception &E) {
        ReportQueryError(aSQL, E);
    }
    q->Close();
    return text;
}

// The record the pick menu and "Open Selected" go to.
bool OpenRecord(const QString &aTable, int aID)
{
    // Setting the ID is what brings the business object to the record. False means that no
    // business object goes by this table name; exceptions from SetID() pass to the caller.
    TvqBusinessObject *bo = BusinessObjectByName(aTable);
    if (!bo)
        return false;
    bo->SetID(aID);
    return true;
}

} // namespace

// ---- TvqTopLabel -----------------------------------------------------------------------------

TvqTopLabel::TvqTopLabel(QWidget *aOwner) : QLabel(aOwner)
{
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel { border: 1px solid #735122; background-color: #C0C0C0; }"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

// ---- TvqIDLabel ------------------------------------------------------------------------------

TvqIDLabel::TvqIDLabel(QWidget *aOwner, const QString &aTableName)
    : TvqTopLabel(aOwner), TableName(aTableName)
{
    SetControlHint(this, QStringLiteral("ID for the current data record"));
    FMenu = new QMenu(this);
    connect(AddItem(FMenu, QStringLiteral("Copy \"ID\" to clip-board"), 12), &QAction::triggered, this,
            &TvqIDLabel::CopyID);
    // The callback is in place before the first DataChange(), which is called by hand so that the
    // label has a text before any field is bound.
    FDataLink.OnDataChange = [this] { DataChange(); };
    DataChange();
}

TvqIDLabel::~TvqIDLabel()
{
    // The link is a member and still exists while this body runs, so its callback is dropped
    // first; a late notification must not reach a label that is being destroyed.
    FDataLink.OnDataChange = nullptr;
}

void TvqIDLabel::DataChange()
{
    const TField *f = FDataLink.Field();
    // No bound field is shown differently from a field without a value: the first gives "[no
    // value]", the second the field's name with nothing after it.
    if (!f) {
        setText(QStringLiteral("[no value]"));
        return;
    }
    // An ID is a name, not an amount: written whole, without thousands separators; 0 is none.
    const qint64 id = f->IsNull() ? 0 : f->AsLargeInt();
    const QString value = id == 0 ? QString() : QString::number(id);
    // With the table name "People", the field "ID" and the value 12 the text is "People: data ID:
    // 12"; without a table name it is "ID: 12".
    const QString shown = TableName.isEmpty()
                              ? QStringLiteral("%1: %2").arg(f->FieldName(), value)
                              : QStringLiteral("%1: data %2: %3").arg(TableName, f->FieldName(), value);
    // An unchanged text is not set again, which spares a repaint when the data link reports a
    // change that does not touch the ID.
    if (shown != text())
        setText(shown);
}

void TvqIDLabel::CopyID()
{
    // The clipboard gets the bare field value, not the label's text with its table and field
    // names. Without a field the clipboard is set to an empty text.
    const TField *f = FDataLink.Field();
    QApplication::clipboard()->setText(f ? f->AsString() : QString());
}

void TvqIDLabel::contextMenuEvent(QContextMenuEvent *event)
{
    FMenu->popup(event->globalPos());
}

// ---- TvqROLULabel ----------------------------------------------------------------------------

TvqROLULabel::TvqROLULabel(QWidget *aOwner, const QString &aResource) : QLineEdit(aOwner)
{
    // aResource is either a statement or the name of one. Text containing "ELECT" is taken as SQL
    // as it stands, "AuthorLU" selects the built-in People lookup, and any other name is looked up
    // among the resources. Without a connection, or if that lookup finds nothing, SQLStr stays as
    // it was.
    if (aResource.contains(QLatin1String("ELECT"))) {
        SQLStr = aResource;
    } else if (aResource != QLatin1String("AuthorLU")) {
        try {
            if (const TvqResource *r = DBConnected ? ResourceByName(aResource) : nullptr)
                SQLStr = r->SQLStr;
        } catch (const std::exception &E) {
            DebugLog(QString::fromUtf8(E.what()));
        }
    } else {
        SQLStr = QStringLiteral("SELECT \"FullName\", \"ID\" FROM \"People\" WHERE \"ID\" = %d");
    }
    setReadOnly(true);
    SetEditorBackground(this, EditorColours::ReadOnlyGrey);
    FDataLink.OnDataChange = [this] { DataChange(); };
}

TvqROLULabel::~TvqROLULabel()
{
    // Cleared for the same reason as in the ID label: the link must not call into an object on its
    // way out.
    FDataLink.OnDataChange = nullptr;
}

TvqROLULabel *TvqROLULabel::GetAuthorLookup(QWidget *aOwner, const QString &aField, TDataSource *aDataSource)
{
    // "AuthorLU" needs no resource record, so this lookup can be built even without a connection.
    // The bound field has to hold the "ID" of a row in "People".
    auto *label = new TvqROLULabel(aOwner, QStringLiteral("AuthorLU"));
    label->SetDataField(aField);
    label->SetDataSource(aDataSource);
    SetEditorBackground(label, FromBGR(0x808080));
    return label;
}

void TvqROLULabel::DataChange()
{
    const TField *f = FDataLink.Field();
    // A null, a missing field or a value outside 1 to the largest int becomes -1, not 0: SetID()
    // ignores 0 and would leave the previous record's name standing, while -1 runs the lookup and
    // empties the text if no row matches.
    int id = -1;
    if (f && !f->IsNull() && DBConnected) {
        const qint64 v = f->AsLargeInt();
        if (v > 0 && v <= std::numeric_limits<int>::max())
            id = int(v);
    }
    SetID(id);
}

void TvqROLULabel::SetID(int aValue)
{
    // The same ID is not looked up twice, so scrolling through records with an equal value costs
    // one query. A name changed in the database meanwhile is therefore not seen until the ID
    // changes.
    if (aValue == FID || aValue == 0 || !DBConnected)
        return;
    FID = aValue;
    // The statement's %d is replaced by the ID. No row or a failed query gives an empty text, and
    // the cursor goes to the start so that a long name shows its beginning.
    setText(FirstFieldText(FormatSQL(SQLStr, {aValue})).value_or(QString()));
    setCursorPosition(0);
}

// ---- TvqLinkTableCombo -----------------------------------------------------------------------

TvqLinkTableCombo::TvqLinkTableCombo(QWidget *aOwner, bool aAddViewButton, const QString &aTableField,
                                     const QString &aIDField)
    : QLineEdit(aOwner), TableFieldName(aTableField)
{
    resize(220, 26);
    setReadOnly(true);
    SetEditorBackground(this, FromBGR(0xADD0DC));
    // The link is bound to the ID field only; the table's name is read through the same dataset by
    // LinkedTable().
    FDataLink.SetFieldName(aIDField);
    FDataLink.OnDataChange = [this] { DataChange(); };
    if (aAddViewButton) {
        // HolderPanel() moves this edit into a frame with a row layout, where the buttons are then
        // added. The static cast relies on that function creating a QHBoxLayout.
        QFrame *holder = HolderPanel();
        auto *row = static_cast<QHBoxLayout *>(holder->layout());
        auto make = [&](const QString &caption, const QString &hint) {
            auto *b = new QPushButton(caption, holder);
            b->setFixedSize(40, height());
            b->setFlat(true);
            b->setFocusPolicy(Qt::NoFocus);
            SetControlHint(b, hint);
            return b;
        };
        ViewButton = make(QStringLiteral("View"), QStringLiteral("View the linked record"));
        PickButton =
            make(QStringLiteral("Pick"), QStringLiteral("Relink this record to a recently opened one"));
        // View goes in front of the edit and Pick behind it. Two buttons of 40 pixels explain the
        // 80 added to the holder's width.
        row->insertWidget(0, ViewButton);
        row->addWidget(PickButton);
        connect(ViewButton, &QPushButton::clicked, this, &TvqLinkTableCombo::ViewClick);
        connect(PickButton, &QPushButton::clicked, this, &TvqLinkTableCombo::PickClick);
        holder->resize(width() + 80, height() + 2);
    }
    // Run once by hand, so that an unbound combo starts out empty with its View button disabled.
    DataChange();
}

TvqLinkTableCombo::~TvqLinkTableCombo()
{
    FDataLink.OnDataChange = nullptr;
}

QFrame *TvqLinkTableCombo::HolderPanel()
{
    if (!FHolderPanel) {
        // The parent is read before the edit changes hands, since after setParent() it would be
        // the panel itself. The panel also takes over the edit's position from before the move.
        QWidget *owner = parentWidget();
        FHolderPanel = new QFrame(owner);
        FHolderPanel->setObjectName(QStringLiteral("LinkTableHolder"));
        FHolderPanel->setGeometry(x(), y(), width(), height() + 2);
        auto *row = new QHBoxLayout(FHolderPanel);
        row->setContentsMargins(0, 1, 0, 1);
        row->setSpacing(0);
        setParent(FHolderPanel);
        row->addWidget(this, 1);
        FHolderPanel->show();
        // Qt hides a widget when its parent changes, so the edit has to be shown again.
        show();
    }
    return FHolderPanel;
}

void TvqLinkTableCombo::SetParentControl(QWidget *aParent)
{
    // Once the panel exists, it is what has to move; moving the edit alone would tear it away from
    // its buttons.
    if (FHolderPanel)
        FHolderPanel->setParent(aParent);
    else
        setParent(aParent);
}

QString TvqLinkTableCombo::LinkedTable() const
{
    const TDataSet *ds = FDataLink.DataSet();
    // A closed dataset or an unknown field gives an empty name, which the other methods treat as
    // no link.
    const TField *f = ds && ds->Active() ? ds->FindField(TableFieldName) : nullptr;
    return f ? f->AsString().trimmed() : QString();
}

int TvqLinkTableCombo::LinkedID() const
{
    const TField *f = FDataLink.Field();
    if (!f || f->IsNull())
        return 0;
    // Valid IDs run from 1 to the largest int. Zero, negative and larger values come back as 0,
    // meaning no linked record, and are not cut down to a wrong ID.
    const qint64 v = f->AsLargeInt();
    return v > 0 && v <= std::numeric_limits<int>::max() ? int(v) : 0;
}

void TvqLinkTableCombo::DataChange()
{
    QString text;
    const QString table = LinkedTable();
    if (FDataLink.DataSet() && !table.isEmpty() && DBConnected) {
        LinkTableSQLStr = BusinessObjectList()->DisplayScript(table);
        const int id = LinkedID();
        // A table without a display script is shown by number, as in "People (ID:12)". With a
        // script the record's name is fetched, as in "People: Ann"; if no row is found the text
        // stays empty.
        if (LinkTableSQLStr.trimmed().isEmpty()) {
            text = QStringLiteral("%1 (ID:%2)").arg(table).arg(id);
        } else if (id >= 1) {
            // Every record can be linked to, the first one too.
            if (const std::optional<QString> name = FirstFieldText(FormatSQL(LinkTableSQLStr, {id})))
                text = table + QStringLiteral(": ") + *name;
        }
    }
    setText(text);
    setCursorPosition(0);
    // The View button follows the shown text, so it is off whenever no link could be displayed.
    if (ViewButton)
        ViewButton->setEnabled(!text.isEmpty());
}

void TvqLinkTableCombo::ViewClick()
{
    const QString table = LinkedTable();
    const int id = LinkedID();
    bool done = false;
    try {
        // An ID below 1 does not reach OpenRecord(). A missing business object and an exception
        // while opening end in the same message, which names both the table and the ID.
        done = id >= 1 && OpenRecord(table, id);
    } catch (const std::exception &) {
        done = false;
    }
    if (!done)
        ShowTimedMessage(QStringLiteral("Unable to find BusinessObject for table %1 or ID %2. \n"
                                        "you may not have the security-rights needed to see this record.")
                             .arg(table)
                             .arg(id));
}

QMenu *TvqLinkTableCombo::BuildPickMenu()
{
    if (!pmPickRecent)
        pmPickRecent = new QMenu(this);
    // The menu object is kept and refilled on every call, because the list of recent records may
    // have changed since it was last shown.
    pmPickRecent->clear();
    QAction *heading = pmPickRecent->addAction(QStringLiteral("Relink This Record to"));
    heading->setEnabled(false);
    // Stays -1 when the dataset is closed or has no "ID" field.
    int ownID = -1;
    if (const TDataSet *ds = FDataLink.DataSet())
        if (const TField *f = ds->Active() ? ds->FindField(QStringLiteral("ID")) : nullptr)
            ownID = f->AsInteger();
    TvqBusinessObjectList *registry = BusinessObjectList();
    const TvqActionList *recent = registry ? registry->RecentlyOpenedRecordsList : nullptr;
    // Walks the list from its end, so the last entry comes first in the menu. A missing list
    // starts the loop at -1 and leaves only the heading.
    for (int i = recent ? recent->Count() - 1 : -1; i >= 0; --i) {
        const TvqAction *entry = recent->Actions(i);
        if (!entry || entry->ResourceID == ownID)
            continue;
        QAction *a = AddItem(pmPickRecent, entry->Caption(), entry->ImageIndex);
        // The entry's own icon replaces the one AddItem() set; if it has none, the framework icon
        // of the same number is used.
        a->setIcon(entry->icon().isNull() ? FrameworkIcon(entry->ImageIndex) : entry->icon());
        const QString table = entry->LinkTable;
        const int id = entry->ResourceID;
        // Table and ID are captured as values, not through the entry, so the action does not
        // depend on the list still holding that entry when it is clicked.
        connect(a, &QAction::triggered, this, [this, table, id] { Relink(table, id); });
    }
    return pmPickRecent;
}

void TvqLinkTableCombo::PickClick()
{
    BuildPickMenu()->popup(QCursor::pos());
}

void TvqLinkTableCombo::Relink(const QString &aTable, int aID)
{
    TDataSet *ds = FDataLink.DataSet();
    if (!ds || !ds->Active())
        return;
    try {
        // A live query has its own pair of calls for starting and ending an edit; other datasets
        // use Edit() and Post(). The same lq decides at both ends, so the pairs cannot be mixed.
        auto *lq = qobject_cast<TvqLiveQuery *>(ds);
        if (lq)
            lq->StartEditing();
        else if (ds->State() != dsEdit && ds->State() != dsInsert)
            ds->Edit();
        // The fields this combo was made for.
        ds->FieldByName(TableFieldName)->SetAsString(aTable);
        ds->FieldByName(FDataLink.FieldName())->SetAsInteger(aID);
        if (lq)
            lq->StopEditing();
        else
            ds->Post();
    } catch (const std::exception &E) {
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
    }
}

// ---- TvqDBFileNameEdit -----------------------------------------------------------------------

TvqDBFileNameEdit::TvqDBFileNameEdit(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField)
    : QLineEdit(aOwner)
{
    SetEditorBackground(this, FromBGR(0xD6EEF5));
    setFrame(true);
    // The height follows the font: 10 points give 2 * 10 + 4 = 24. At 8 points the result is 20,
    // which is not above 20, so 22 is used, as it is for fonts sized in pixels, where pointSize()
    // is -1.
    resize(width(), 2 * font().pointSize() + 4 > 20 ? 2 * font().pointSize() + 4 : 22);
    SetControlHint(this,
                   QStringLiteral("View the file (F2) or Pick a filename (F3) to paste into this field"));
    // The numbered toolbar icon is preferred; without it the theme's icon is tried, with the
    // style's standard one as its fallback. The arrow cursor replaces the text cursor the button
    // would take over from the edit.
    auto make = [this](const char *icon, QStyle::StandardPixmap fallback, int image, const QString &name) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        const QIcon listed = ToolbarIcon(image);
        b->setIcon(!listed.isNull()
                       ? listed
                       : QIcon::fromTheme(QString::fromLatin1(icon), style()->standardIcon(fallback)));
        b->setProperty("ImageIndex", image);
        b->setAutoRaise(true);
        b->setCursor(Qt::ArrowCursor);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    ShowFileButton = make("document-open", QStyle::SP_FileIcon, 34, QStringLiteral("ShowFileButton"));
    LinkFileButton = make("folder-open", QStyle::SP_DirOpenIcon, 105, QStringLiteral("LinkFileButton"));
    // Reserves 96 pixels on the right for the two buttons of 48, so that typed text does not run
    // beneath them. resizeEvent() uses the same width.
    setTextMargins(0, 0, 2 * 48, 0);
    connect(ShowFileButton, &QToolButton::clicked, this, &TvqDBFileNameEdit::ShowFile);
    connect(LinkFileButton, &QToolButton::clicked, this, &TvqDBFileNameEdit::LinkFile);
    // The field's limits are applied before its text is set. The cursor goes to the start so that
    // the beginning of a long path is visible.
    FLink.Show = [this](TField *f) {
        LimitToField(*this, f);
        setText(f ? f->AsString() : QString());
        setCursorPosition(0);
    };
    FLink.Write = [this](TField &f) { SetFieldFromText(f, text()); };
    FLink.OnWritable = [this](bool w) {
        setReadOnly(!w);
        LinkFileButton->setEnabled(w);
    };
    // textEdited comes only from the user's typing, not from setText(), so showing a field's value
    // does not count as a change.
    connect(this, &QLineEdit::textEdited, this, [this] { FLink.UserChanged(); });
    // The callbacks are assigned before the link gets its field and source, so they are ready for
    // whatever notification the binding causes.
    FLink.SetDataField(aDataField);
    FLink.SetDataSource(aDataSource);
}

void TvqDBFileNameEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int h = height() - 4;
    // The buttons are plain children without a layout and are placed by hand. At a width of 300
    // the link button starts at 250 and the show button at 202.
    LinkFileButton->setGeometry(width() - 48 - 2, 2, 48, h);
    ShowFileButton->setGeometry(width() - 2 * 48 - 2, 2, 48, h);
}

void TvqDBFileNameEdit::ShowFile()
{
    const QString name = text().trimmed();
    // Blank, missing and directory names are all refused with the same message, before any program
    // is asked to open them.
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("File \"%1\" does not exist or file-name field is blank").arg(name));
        return;
    }
    const auto &open = ControlsSeam().OpenUrl;
    // The path is made absolute first, as a file URL needs one. An unset OpenUrl hook and a hook
    // that returns false are told to the user alike.
    if (!open || !open(QUrl::fromLocalFile(QFileInfo(name).absoluteFilePath())))
        GlobalDialogs()->ShowMessage(
            QStringLiteral(
                "Unable to open the file \"%1\": there may be no program associated with its file type.")
                .arg(name));
}

void TvqDBFileNameEdit::LinkFile()
{
    // An empty name, or one that is not an existing file, leaves the field untouched.
    const QString name = GlobalDialogs()->GetFileName();
    if (name.isEmpty() || !QFileInfo(name).isFile()) {
        ShowTimedMessage(QStringLiteral("No Valid File Selected"));
        return;
    }
    // setText() does not emit textEdited, so the link is told of the change by hand. The text has
    // to be set before Commit(), because Write takes it from the edit.
    setText(name);
    FLink.UserChanged();
    FLink.Commit();
}

void TvqDBFileNameEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2)
        ShowFile();
    else if (event->key() == Qt::Key_F3)
        LinkFile();
    QLineEdit::keyReleaseEvent(event);
}

void TvqDBFileNameEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Leaving the edit stores what was typed; until then the change is only known to the link.
    FLink.Commit();
}

// ---- TvqDBCLOBEditor -------------------------------------------------------------------------

TvqDBCLOBEditor::TvqDBCLOBEditor(QWidget *aOwner) : QPlainTextEdit(aOwner)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the next editor of the layout, as in every other editor of a record.
    setTabChangesFocus(true);
    // The editor starts with a data source of its own, deleted with it as its child.
    FOwnSource = new TDataSource(this);
    FLink.SetDataSource(FOwnSource);
    FMenu = new QMenu(this);
    // The system's search actions, shared by every text window.
    const QList<QAction *> search = SystemActionList()->Actions();
    // The search actions are taken by position: find, find next, replace. value() gives a null
    // pointer for a position the list does not have, where indexing would fail.
    FFind = search.value(0);
    FFindNext = search.value(1);
    FReplace = search.value(2);
    FMenu->addActions(search);
    // Opened from elsewhere too (a toolbar's drop button): the tags are those of the text now.
    connect(FMenu, &QMenu::aboutToShow, this, [this] { BuildMenu(); });
    SetEditorBackground(this, EditorColours::Normal);
    FLink.Show = [this](TField *f) {
        // Equal text is not set again, because setPlainText() would reset the cursor and the undo
        // history.
        const QString t = f ? f->AsString() : QString();
        if (t != toPlainText())
            setPlainText(t);
    };
    FLink.Write = [this](TField &f) { f.SetAsString(toPlainText()); };
    // The editor is writable only if both sides allow it: FReadOnly is the program's wish, w the
    // state of the field. SetReadOnly() combines the two in the same way.
    FLink.OnWritable = [this](bool w) { QPlainTextEdit::setReadOnly(FReadOnly || !w); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] { FLink.UserChanged(); });
    // Nothing can be typed until the link reports a writable field.
    QPlainTextEdit::setReadOnly(true);
}

TvqDBCLOBEditor::~TvqDBCLOBEditor()
{
    // Show and OnWritable both touch the text widget, so they are dropped before the link and the
    // base class are taken down.
    FLink.Show = nullptr;
    FLink.OnWritable = nullptr;
}

void TvqDBCLOBEditor::SetReadOnly(bool aReadOnly)
{
    FReadOnly = aReadOnly;
    QPlainTextEdit::setReadOnly(aReadOnly || !FLink.Writable());
    // The grey background follows only the requested flag; a field that is not writable at the
    // moment keeps the normal colour.
    SetEditorBackground(this, aReadOnly ? FromBGR(0xDDDDDD) : EditorColours::Normal);
}

void TvqDBCLOBEditor::SetTagSearching(bool aOn)
{
    FTagSearching = aOn;
    // The list is created on first use and kept when searching is turned off again; BuildMenu()
    // looks at the flag, not at the list.
    if (aOn && !TagsList)
        TagsList = std::make_unique<TvqIDStore>();
}

void TvqDBCLOBEditor::FindTags()
{
    if (!TagsList)
        TagsList = std::make_unique<TvqIDStore>();
    // Collects each "[...]" with its position counted from 1. In "See [People 12] now" the bracket
    // opens at 4 and closes at 14, so the 11 characters "[People 12]" are stored with 5. The
    // search goes on just behind the opening bracket, so a nested tag is found too, and an
    // unclosed bracket ends it. Tag texts are cut at 120 characters.
    TagsList->Clear();
    const QString t = toPlainText();
    for (qsizetype open = t.indexOf(u'['); open >= 0; open = t.indexOf(u'[', open + 1)) {
        const qsizetype close = t.indexOf(u']', open + 1);
        if (close < 0)
            break;
        TagsList->AddPair(t.mid(open, close - open + 1).left(120), qint32(open + 1));
    }
}

bool TvqDBCLOBEditor::SelectionNamesRecord()
{
    // The selection must read as a table name, a blank and a whole number, with or without
    // brackets: "[People 12]" gives "People" and 12. Everything behind the first blank has to be
    // the number, so a table name with a blank in it is not recognised.
    QString sel = textCursor().selectedText();
    sel.remove(u'[');
    sel.remove(u']');
    const qsizetype blank = sel.indexOf(u' ');
    if (blank < 0)
        return false;
    const QString table = sel.left(blank);
    bool ok = false;
    const int id = sel.mid(blank + 1).trimmed().toInt(&ok);
    if (!ok || table.isEmpty())
        return false;
    const TvqBusinessObjectList *registry = BusinessObjectList();
    if (!registry || !registry->BusinessObjectByName(table))
        return false;
    // The two fields are set only after all checks have passed. OpenSelected() reads them later,
    // so a true result here is its precondition.
    DynamicTableName = table;
    DynamicID = id;
    return true;
}

QMenu *TvqDBCLOBEditor::BuildMenu()
{
    // With tag searching off the menu keeps the three search actions from the constructor and is
    // not rebuilt.
    if (!FTagSearching)
        return FMenu;
    FindTags();
    // clear() deletes the tag actions of the last build, which the menu owns, but not the shared
    // search actions, which have to be added again. miOpenLink may have pointed to a deleted
    // action and is therefore reset.
    FMenu->clear();
    FMenu->addActions({FFind, FFindNext, FReplace});
    miOpenLink = nullptr;
    if (TagsList->Count() > 0) {
        // The open command appears only if the text has at least one tag and the selection names a
        // known table. Picking a tag from the list makes such a selection for the next time the
        // menu opens.
        if (SelectionNamesRecord()) {
            FMenu->addSeparator();
            miOpenLink =
                AddItem(FMenu, QStringLiteral("Open Selected: \"%1\" record").arg(DynamicTableName), 30);
            connect(miOpenLink, &QAction::triggered, this, &TvqDBCLOBEditor::OpenSelected);
        }
        FMenu->addSeparator();
        AddItem(FMenu, QStringLiteral("TAGS PRESENT IN THIS DATA"), 364)->setEnabled(false);
        FMenu->addSeparator();
        // Each entry carries only its index. That is enough because the list and the menu are
        // always rebuilt together.
        for (int i = 0; i < TagsList->Count(); ++i) {
            QAction *a = FMenu->addAction(TagsList->Strings(i));
            connect(a, &QAction::triggered, this, [this, i] { SelectTag(i); });
        }
    }
    return FMenu;
}

void TvqDBCLOBEditor::SelectTag(int aIndex)
{
    // Guards against an index from a menu built for an earlier, longer list.
    if (!TagsList || aIndex < 0 || aIndex >= TagsList->Count())
        return;
    QTextCursor c = textCursor();
    // Turns the stored position back to one counted from 0. For the tag stored with 5 and 11
    // characters long, the cursor goes to 4 and drags the selection to 15. A tag cut at 120
    // characters is selected only that far.
    c.setPosition(TagsList->GetID(aIndex) - 1);
    c.setPosition(TagsList->GetID(aIndex) - 1 + int(TagsList->Strings(aIndex).size()),
                  QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TvqDBCLOBEditor::OpenSelected()
{
    TvqBusinessObject *bo = BusinessObjectByName(DynamicTableName);
    if (!bo)
        return;
    try {
        // An edit form that exists and is docked is detached before the ID is set, so the record
        // then shows in a floating form.
        if (bo->HolderFormIfCreated() && bo->Parent())
            bo->SetParent(nullptr); // floats the docked edit form
        bo->SetID(DynamicID);
    } catch (const std::exception &E) {
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
    }
}

void TvqDBCLOBEditor::contextMenuEvent(QContextMenuEvent *event)
{
    BuildMenu()->popup(event->globalPos());
}

void TvqDBCLOBEditor::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    FLink.Commit();
}

// ---- TvqDBImage ------------------------------------------------------------------------------

TvqDBImage::TvqDBImage(QWidget *aOwner) : QLabel(aOwner)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(16, 16);
    FLink.Show = [this](TField *f) {
        // The old picture is dropped first, so a null field or bytes that cannot be read as an
        // image leave an empty label and not the previous record's picture.
        FPicture = QImage();
        if (f && !f->IsNull())
            FPicture.loadFromData(f->AsBytes());
        ShowPicture();
    };
    FLink.Write = [this](TField &f) {
        // No picture is stored as a null field, not as empty bytes. Any other picture is written
        // as JPEG whatever format it was loaded from, so transparency is lost.
        if (FPicture.isNull()) {
            f.Clear();
            return;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        FPicture.save(&buffer, "JPG");
        f.SetAsBytes(bytes);
    };
}

void TvqDBImage::SetDataField(const QString &aField)
{
    ImageFieldName = aField;
    FLink.SetDataField(aField);
}

void TvqDBImage::SetPicture(const QImage &aImage)
{
    // FPicture has to be set before Commit(), since Write takes the picture from there.
    FPicture = aImage;
    ShowPicture();
    FLink.UserChanged();
    FLink.Commit();
}

void TvqDBImage::ShowPicture()
{
    if (FPicture.isNull()) {
        clear();
        return;
    }
    // Scaling starts from the full-size FPicture each time, not from the pixmap on show, so
    // repeated resizing does not blur it. The proportions are kept.
    setPixmap(QPixmap::fromImage(FPicture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TvqDBImage::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    ShowPicture();
}

// ---- TvqSplitterBar --------------------------------------------------------------------------

TvqSplitterBar::TvqSplitterBar(QWidget *aParent, QWidget *aTarget, TvqAlign aAlign)
    : QFrame(aParent), m_target(aTarget), m_align(aAlign)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A bar for a target at the top or bottom lies across the parent and changes heights; for the
    // other alignments it stands upright.
    const bool across = aAlign == TvqAlign::Top || aAlign == TvqAlign::Bottom;
    setCursor(across ? Qt::SplitVCursor : Qt::SplitHCursor);
    if (across)
        setFixedHeight(6);
    else
        setFixedWidth(6);
}

void TvqSplitterBar::mousePressEvent(QMouseEvent *event)
{
    // The position is taken in global coordinates because the bar itself moves during the drag,
    // which would shift local ones.
    m_start = event->globalPosition().toPoint();
    m_startSize = m_target ? m_target->size() : QSize();
}

void TvqSplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_target || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint d = event->globalPosition().toPoint() - m_start;
    // The new size comes from the size at the press plus the whole distance, not from step to
    // step, so no rounding or clamping adds up. With 150 at the start, a drag of 20 downwards
    // gives 170 for a top target and 130 for a bottom one. The size stops at 3, so a strip
    // remains.
    switch (m_align) {
    case TvqAlign::Top:
        m_target->setFixedHeight(qMax(3, m_startSize.height() + d.y()));
        break;
    case TvqAlign::Bottom:
        m_target->setFixedHeight(qMax(3, m_startSize.height() - d.y()));
        break;
    case TvqAlign::Left:
        m_target->setFixedWidth(qMax(3, m_startSize.width() + d.x()));
        break;
    case TvqAlign::Right:
        m_target->setFixedWidth(qMax(3, m_startSize.width() - d.x()));
        break;
    default:
        break;
    }
    if (parentWidget())
        QApplication::sendEvent(parentWidget(), new QEvent(QEvent::LayoutRequest));
}

// ---- TvqDBImageWithSplitter ------------------------------------------------------------------

TvqDBImageWithSplitter::TvqDBImageWithSplitter(QWidget *aOwner, const QString &aImageField, TvqAlign aAlign,
                                               bool aWithSplitter)
    : QLabel(nullptr), DataField(aImageField), PhotoQ(std::make_unique<TvqQuery>()), FAlign(aAlign),
      FOwner(aOwner)
{
    // The label is created without a parent and then put into the panel, in the same grid cell as
    // the caption. The two lie on top of each other, and Execute() and ClearImage() decide which
    // one is seen.
    HolderPanel = new QFrame(aOwner);
    HolderPanel->setObjectName(QStringLiteral("ImageHolderPanel"));
    HolderPanel->setFrameStyle(QFrame::NoFrame);
    HolderPanel->setMinimumSize(3, 3);
    auto *stack = new QGridLayout(HolderPanel);
    stack->setContentsMargins(0, 0, 0, 0);
    FCaption = new QLabel(QStringLiteral("no image"), HolderPanel);
    FCaption->setAlignment(Qt::AlignCenter);
    QFont f = FCaption->font();
    f.setPointSize(10);
    FCaption->setFont(f);
    FCaption->setStyleSheet(QStringLiteral("color: #808080;"));
    stack->addWidget(FCaption, 0, 0);
    setParent(HolderPanel);
    stack->addWidget(this, 0, 0);
    setScaledContents(true);
    setMinimumSize(1, 1);
    // Ignored size policies and a minimum of 1 keep a large picture from forcing the panel open;
    // the picture is stretched to the space it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    SetControlHint(this, QStringLiteral("Click to view and change image"));
    if (aWithSplitter) {
        Splitter = new TvqSplitterBar(aOwner, HolderPanel, aAlign);
        const bool placed = aAlign == TvqAlign::Top || aAlign == TvqAlign::Bottom ||
                            aAlign == TvqAlign::Left || aAlign == TvqAlign::Right;
        Splitter->setVisible(placed);
    }
    if (aAlign == TvqAlign::Top || aAlign == TvqAlign::Bottom)
        HolderPanel->setFixedHeight(150);
    else if (aAlign == TvqAlign::Left || aAlign == TvqAlign::Right)
        HolderPanel->setFixedWidth(150);
    Place();
    // Only an owner without a layout is watched, since there Place() must set the geometry again
    // after each resize. A layout does this by itself.
    if (aOwner && !aOwner->layout())
        aOwner->installEventFilter(this);
    // Starts without a picture, which also hides the panel until Execute() finds one.
    ClearImage();
}

TvqDBImageWithSplitter::~TvqDBImageWithSplitter()
{
    // Removing a filter that was not installed does nothing in Qt, so the case of an owner with a
    // layout needs no test.
    if (FOwner)
        FOwner->removeEventFilter(this);
    DebugLog(QString::fromLatin1(metaObject()->className()) + QStringLiteral(" Destructor"));
}

void TvqDBImageWithSplitter::Place()
{
    QWidget *owner = FOwner;
    if (!owner)
        return;
    // In an owner with a box layout the panel and its splitter take their place in it.
    if (auto *box = qobject_cast<QBoxLayout *>(owner->layout())) {
        // A panel already in the layout is left where it is, so a second call cannot insert it
        // twice.
        if (box->indexOf(HolderPanel) >= 0)
            return;
        const bool first = FAlign == TvqAlign::Top || FAlign == TvqAlign::Left;
        // The splitter goes on the inner side of the panel: after it at the top or left, before it
        // at the bottom or right. A client panel gets the stretch and so the spare room.
        if (first) {
            box->insertWidget(0, HolderPanel);
            if (Splitter)
                box->insertWidget(1, Splitter);
        } else {
            if (Splitter)
                box->addWidget(Splitter);
            box->addWidget(HolderPanel, FAlign == TvqAlign::Client ? 1 : 0);
        }
        return;
    }
    const QRect r = owner->rect();
    // A hidden splitter takes no room. In an owner 300 high with a bottom panel of 150 and a
    // visible splitter, the panel starts at 150 and the splitter at 144. The panel's own height or
    // width is kept, as it holds what the user dragged.
    const int sw = Splitter && Splitter->isVisible() ? 6 : 0;
    switch (FAlign) {
    case TvqAlign::Top:
        HolderPanel->setGeometry(0, 0, r.width(), HolderPanel->height());
        if (Splitter)
            Splitter->setGeometry(0, HolderPanel->height(), r.width(), sw);
        break;
    case TvqAlign::Bottom:
        HolderPanel->setGeometry(0, r.height() - HolderPanel->height(), r.width(), HolderPanel->height());
        if (Splitter)
            Splitter->setGeometry(0, HolderPanel->y() - sw, r.width(), sw);
        break;
    case TvqAlign::Left:
        HolderPanel->setGeometry(0, 0, HolderPanel->width(), r.height());
        if (Splitter)
            Splitter->setGeometry(HolderPanel->width(), 0, sw, r.height());
        break;
    case TvqAlign::Right:
        HolderPanel->setGeometry(r.width() - HolderPanel->width(), 0, HolderPanel->width(), r.height());
        if (Splitter)
            Splitter->setGeometry(HolderPanel->x() - sw, 0, sw, r.height());
        break;
    case TvqAlign::Client:
        HolderPanel->setGeometry(r);
        break;
    default:
        break;
    }
}

bool TvqDBImageWithSplitter::eventFilter(QObject *watched, QEvent *event)
{
    // Besides resizes, a layout request triggers the placing: TvqSplitterBar sends one to its
    // parent during a drag. The event is not consumed and goes on to the owner.
    if (watched == FOwner && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        Place();
    return QLabel::eventFilter(watched, event);
}

void TvqDBImageWithSplitter::Execute(int aID)
{
    if (aID == ID || !DBConnected)
        return;
    if (DataField.isEmpty()) {
        GlobalDialogs()->Beep();
        return;
    }
    // The ID is taken before the query runs, so the same record is not queried again on the next
    // call, even if the statement failed.
    ID = aID;
    const QString sql = QStringLiteral("SELECT %1 FROM \"Images\" WHERE \"LinkID\" = %2")
                            .arg(TEngineConnection::QuoteIdentifier(DataField))
                            .arg(aID);
    try {
        PhotoQ->Close();
        PhotoQ->SetSQL(sql);
        PhotoQ->Open();
        const TField *f = PhotoQ->IsEmpty() ? nullptr : PhotoQ->Fields()[0];
        const QByteArray bytes = f && !f->IsNull() ? f->AsBytes() : QByteArray();
        QImage picture;
        // Bytes that are only white space count as no image, like a missing row, a null or data
        // that cannot be decoded.
        if (!bytes.trimmed().isEmpty() && picture.loadFromData(bytes)) {
            FPicture = picture;
            setPixmap(QPixmap::fromImage(FPicture));
            FCaption->clear();
            FCaption->hide();
            HolderPanel->show();
            // The picture shares its cell with the caption and has to lie on top of it.
            raise();
        } else {
            ClearImage();
        }
        PhotoQ->Close();
    } catch (const std::exception &E) {
        // The last picture stays; the error is told, not lost.
        ReportQueryError(sql, E);
    }
}

void TvqDBImageWithSplitter::ClearImage()
{
    FPicture = QImage();
    clear();
    update();
    FCaption->setText(QStringLiteral("no image"));
    FCaption->show();
    // Hiding the panel gives its room back to the owner; the next picture found shows it again.
    HolderPanel->hide();
}

void TvqDBImageWithSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    const auto &viewer = ControlsSeam().ShowImageViewer;
    // The viewer gets what it needs to find the record, namely the field, the ID and the table,
    // along with the picture already loaded. Without a registered viewer the click does nothing.
    if (event->button() == Qt::LeftButton && viewer)
        viewer({FOwner, DataField, ID, QStringLiteral("Images"), QPixmap::fromImage(FPicture)});
}

// ---- TvqColourPalettePopup -------------------------------------------------------------------

QList<QColor> TvqColourPalettePopup::Colours()
{
    // The office theme colours with their tints and shades, then the standard colours.
    static const quint32 theme[10] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD,
                                      0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646};
    static const double steps[6] = {0, 0.8, 0.6, 0.4, -0.25, -0.5};
    QList<QColor> colours;
    // The shade is the outer loop, so the list comes in rows of ten: each row has one step applied
    // to all theme colours. Six such rows and the ten standard colours make 70.
    for (double step : steps)
        for (quint32 rgb : theme) {
            QColor c = QColor::fromRgb(rgb);
            // A positive step moves each channel towards white: black at 0.8 becomes 204, 204,
            // 204. A negative one scales it down: 0x4F81BD at -0.25 turns 79, 129, 189 into 59,
            // 96, 141, with fractions cut off.
            if (step > 0)
                c = QColor(int(c.red() + (255 - c.red()) * step), int(c.green() + (255 - c.green()) * step),
                           int(c.blue() + (255 - c.blue()) * step));
            else if (step < 0)
                c = QColor(int(c.red() * (1 + step)), int(c.green() * (1 + step)),
                           int(c.blue() * (1 + step)));
            colours << c;
        }
    for (quint32 rgb : {0xC00000u, 0xFF0000u, 0xFFC000u, 0xFFFF00u, 0x92D050u, 0x00B050u, 0x00B0F0u,
                        0x0070C0u, 0x002060u, 0x7030A0u})
        colours << QColor::fromRgb(rgb);
    return colours;
}

TvqColourPalettePopup::TvqColourPalettePopup(QWidget *aParent) : QFrame(aParent, Qt::Popup)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    const QList<QColor> colours = Colours();
    for (int i = 0; i < colours.size(); ++i) {
        const QColor c = colours[i];
        auto *b = new QToolButton(this);
        b->setFixedSize(18, 18);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(ColorToString(c));
        b->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: 1px solid #A0A0A0; }"
                                        "QToolButton:hover { border: 2px solid #E07000; }")
                             .arg(c.name()));
        connect(b, &QToolButton::clicked, this, [this, c] { Pick(c); });
        // A gap between the theme colours and the standard ones.
        const int row = i / 10 + (i >= 60 ? 1 : 0) + (i >= 10 ? 1 : 0);
        // Colours 0 to 9 lie in row 0, 10 to 59 in rows 2 to 6 and 60 to 69 in row 8. Rows 1 and 7
        // stay empty and get their small heights below.
        grid->addWidget(b, row, i % 10);
        if (i == 9)
            grid->setRowMinimumHeight(1, 4);
        if (i == 59)
            grid->setRowMinimumHeight(7, 6);
    }
}

void TvqColourPalettePopup::Pick(const QColor &aColour)
{
    // The popup is closed before the handler runs, so it does not cover or block a message the
    // handler may show.
    hide();
    if (OnPick)
        OnPick(aColour);
}

// ---- TvqColourEdit ---------------------------------------------------------------------------

TvqColourEdit::TvqColourEdit(QWidget *aOwner) : QToolButton(aOwner)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::DelayedPopup);
    setMinimumWidth(120);
    setArrowType(Qt::NoArrow);
    SetControlHint(this, QStringLiteral("Right click for non-standard colours"));
    FMenu = new QMenu(this);
    connect(AddItem(FMenu, QStringLiteral("Non-standard colours"), 148), &QAction::triggered, this,
            &TvqColourEdit::NonStandardColoursClick);
    connect(this, &QToolButton::clicked, this, &TvqColourEdit::OpenPalette);
    // A null field becomes an invalid colour, which stands for "no colour" throughout this class;
    // Write turns it back into a cleared field.
    FLink.Show = [this](TField *f) {
        ShowColour(f && !f->IsNull() ? ColorFromTColor(qint32(f->AsLargeInt())) : QColor());
    };
    FLink.Write = [this](TField &f) {
        if (FColour.isValid())
            f.SetAsInteger(TColorFromColor(FColour));
        else
            f.Clear();
    };
    ShowColour(QColor());
}

void TvqColourEdit::ShowColour(const QColor &aColour)
{
    // FColour is what Write stores, so this call changes the value to be saved as well as the
    // swatch. An invalid colour is drawn as an empty frame without text.
    FColour = aColour;
    QPixmap swatch(28, 14);
    swatch.fill(Qt::transparent);
    QPainter p(&swatch);
    p.setPen(QColor(0x80, 0x80, 0x80));
    if (aColour.isValid())
        p.setBrush(aColour);
    p.drawRect(0, 0, 27, 13);
    p.end();
    setIcon(QIcon(swatch));
    setIconSize(swatch.size());
    setText(aColour.isValid() ? ColorToString(aColour) : QString());
}

void TvqColourEdit::OpenPalette()
{
    if (ReadOnly()) {
        ShowTimedMessage(QStringLiteral("Data is read-only"));
        return;
    }
    // The palette is built at the first click and reused. It is a child of this button, which
    // therefore deletes it.
    if (!FPalette) {
        FPalette = new TvqColourPalettePopup(this);
        FPalette->OnPick = [this](const QColor &c) { Choose(c); };
    }
    FPalette->adjustSize();
    FPalette->move(mapToGlobal(QPoint(0, height())));
    FPalette->show();
}

void TvqColourEdit::Choose(const QColor &aColour)
{
    // Checked again here because the data may have become read-only while the palette or the
    // colour dialog was open.
    if (ReadOnly()) {
        ShowTimedMessage(QStringLiteral("Data is read-only"));
        return;
    }
    const QColor previous = FColour;
    // The link is told first and then asked whether it is really editing. If the edit was refused,
    // the earlier colour is shown again and nothing is stored; otherwise the new colour has to be
    // in FColour before Commit() writes it.
    FLink.UserChanged();
    if (!FLink.Link().Editing()) {
        ShowColour(previous);
        return;
    }
    ShowColour(aColour);
    FLink.Commit();
}

void TvqColourEdit::NonStandardColoursClick()
{
    if (ReadOnly()) {
        ShowTimedMessage(QStringLiteral("Data is read-only"));
        return;
    }
    // The dialog starts from the current colour, or white if there is none. An invalid result
    // changes nothing.
    const QColor chosen = GlobalDialogs()->GetColour(FColour.isValid() ? FColour : QColor(Qt::white));
    if (chosen.isValid())
        Choose(chosen);
}

void TvqColourEdit::contextMenuEvent(QContextMenuEvent *event)
{
    FMenu->popup(event->globalPos());
}

// ---- TvqDBProgressBar ------------------------------------------------------------------------

TvqDBProgressBar::TvqDBProgressBar(QWidget *aOwner) : QProgressBar(aOwner)
{
    setRange(0, 100);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    if (aOwner)
        setFont(aOwner->font());
    FLink.Show = [this](TField *f) {
        // A null or missing field counts as 0. Fractions are rounded, 33.6 to 34, and the value is
        // bounded before the cast because a double beyond the range of int cannot be converted
        // reliably.
        int v = 0;
        if (f && !f->IsNull()) {
            const double d = f->AsFloat();
            v = int(qBound(-1e9, std::round(d), 1e9));
        }
        SetPercent(v);
    };
    SetPercent(0);
}

void TvqDBProgressBar::SetPercent(int aValue)
{
    // The true value is kept for text(), while the bar is limited to 0 to 100: 130 fills the bar
    // and still reads "130%".
    FPercent = aValue;
    setValue(qBound(0, aValue, 100));
    // Values outside the range are marked by a dark red bar with bold white text. The background
    // takes the same red, so a negative value, which has no filled part, stands out too.
    const bool over = aValue < 0 || aValue > 100;
    FBarColour = over ? FromBGR(0x000080) : FromBGR(0xC0DCC0);
    FTextColour = over ? QColor(Qt::white) : QColor(Qt::black);
    QFont f = font();
    f.setBold(over);
    setFont(f);
    // Segments of a hundredth of the bar; a normal bar fades into green.
    const QString chunk =
        over ? FBarColour.name()
             : QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
                   .arg(FBarColour.name(), FromBGR(0x008000).name());
    setStyleSheet(QStringLiteral("QProgressBar { color: %1; border: 1px solid #808080; background: %2; "
                                 "text-align: center; }"
                                 "QProgressBar::chunk { background: %3; }")
                      .arg(FTextColour.name(), over ? FBarColour.name() : QStringLiteral("#FFFFFF"), chunk));
}

QString TvqDBProgressBar::text() const
{
    // Replaces the base class's text, which would be made from the limited value.
    return QStringLiteral("%1%").arg(FPercent);
}
