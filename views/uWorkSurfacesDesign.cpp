// uWorkSurfaces: design mode (each item kind's area, sample block and stack offset laid out with
// the mouse and stored back) and the calendar variant over one day.
#include "views/uWorkSurfaces.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Format.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QListWidget>
#include <QRegularExpression>
#include <QToolBar>
#include <algorithm>

namespace {

// The tables list is read once; a table made since is found on a second look.
bool TableKnown(const QString &aTableName)
{
    TvqDBObject *db = DBObject();
    return db->TableExists(aTableName) || db->TableExists(aTableName, true);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Design mode

TvqDesigningItemBlock::TvqDesigningItemBlock(QGraphicsItem *aParent) : TvqDiagramBlock(aParent)
{
    // Transient keeps the area out of the drawing's text: WriteControls skips it, and LoadFromText
    // leaves it in place when it swaps the stored blocks.
    Transient = true;
    Pen = QPen(Qt::black, 2, Qt::DotLine);
    SetTransparency(50);
    Hint = QStringLiteral("Bounds area for display of Diagram Item");
    setToolTip(Hint);
    // With crNoDelete set, DeleteSelection passes over the area, so the Delete key cannot remove
    // it while the layout is being edited.
    Restrictions = crNoRotation | crNoDelete;
    TextAlign = Qt::AlignCenter;
    // FMenu owns the menu and PopupMenu is a plain pointer to it, so the menu lives exactly as
    // long as FMenu holds it.
    FMenu = std::make_unique<TvqPopupMenu>();
    PopupMenu = FMenu.get();
    PopupMenu->AddItem(
        QStringLiteral("Edit Properties of this Group"), [this](QObject *) { EditProperties(); }, QString(),
        16);
}

TvqDesigningItemBlock::~TvqDesigningItemBlock() = default;

// Lays the area and its child blocks out from the kind's stored numbers. It may run again on the
// same area, as EditProperties does: the child blocks are made once and then reused. aKind is kept
// as a plain pointer, so it must stay alive for as long as the area is used.
void TvqDesigningItemBlock::SetProperties(TvqItemBlockProperties *aKind)
{
    FProperties = aKind;
    // The sample is a child item, so it moves with the area, and its position counts from the
    // area's corner.
    if (!ItemBlock) {
        ItemBlock = new TvqItemBlock(this);
        // This changes the bits alone; the block becomes movable when ApplyRestrictions runs
        // further down.
        ItemBlock->Restrictions &= ~crNoMove;
    }
    if (aKind->IsStacked && !StackBlock) {
        StackBlock = new TvqItemBlock(this);
        StackBlock->Restrictions = crNoRotation | crNoDelete;
    }
    setPos(aKind->BoundsLeft, aKind->BoundsTop);
    // BoundsHeight holds the bottom edge, not a height: with BoundsTop 50 and BoundsHeight 450 the
    // area is 400 high. SaveSettings stores it back the same way.
    SetSize(QSizeF(aKind->BoundsWidth, aKind->BoundsHeight - aKind->BoundsTop));
    SetText(Format(QStringLiteral("Boundary area for \"%s\" Items"), {aKind->ItemName}));
    ItemBlock->setPos(0, 0);
    ItemBlock->SetSize(QSizeF(aKind->Width, aKind->Height));
    ItemBlock->Color = ItemBlock->SelColor = QColor(0x80, 0x80, 0x80);
    ItemBlock->SetText(QStringLiteral("DUMMY\r") + aKind->ItemName);
    // The sample gets z 2 and the stack block z 1, so the sample lies on top where they overlap.
    ItemBlock->setZValue(2);
    ItemBlock->ApplyRestrictions();
    if (StackBlock) {
        aKind->ResetCursor();
        // The kind's numbers are scene positions and a child's position is relative, so the bounds
        // corner is taken off. Left 110, a shift of 10 and BoundsLeft 100 put the stack block at x
        // 20.
        StackBlock->setPos(aKind->Left() + aKind->StackXShift - aKind->BoundsLeft,
                           aKind->Top + aKind->StackYShift - aKind->BoundsTop);
        StackBlock->SetSize(QSizeF(aKind->Width, aKind->Height));
        StackBlock->SetTransparency(25);
        StackBlock->Color = StackBlock->SelColor = QColor(0x80, 0x80, 0x80);
        StackBlock->SetText(QStringLiteral("StackItem\r") + aKind->ItemName);
        StackBlock->setZValue(1);
        StackBlock->ApplyRestrictions();
    }
}

// Reads the layout back from the blocks into the kind, then stores the kind's text. The blocks
// must still be in place, so StopEditing calls this before it removes the area.
void TvqDesigningItemBlock::SaveSettings()
{
    TvqItemBlockProperties *k = FProperties;
    if (!k)
        return;
    k->Top = y();
    k->SetLeft(x());
    if (ItemBlock) {
        // A sample dragged smaller than 40 either way is stored as 40.
        k->Height = std::max(40.0, ItemBlock->Height());
        k->Width = std::max(40.0, ItemBlock->Width());
    }
    if (StackBlock && ItemBlock) {
        // Both positions count from the area's corner, so moving the whole area leaves the shift
        // alone. A stack block at 30, 25 and a sample at 10, 5 give a shift of 20, 20.
        k->StackXShift = StackBlock->x() - ItemBlock->x();
        k->StackYShift = StackBlock->y() - ItemBlock->y();
    } else {
        k->StackXShift = 0;
        k->StackYShift = 0;
    }
    k->BoundsTop = y();
    k->BoundsLeft = x();
    // The bottom edge again: y 50 and a height of 400 are stored as 450, which SetProperties turns
    // back into 400.
    k->BoundsHeight = std::max(40.0, y() + Height());
    k->BoundsWidth = std::max(40.0, Width());
    const QString text = k->PropertiesText();
    // The ID is compared once more after the lookup, so a resource with another ID is not
    // overwritten.
    if (DBObject()->Connected())
        if (TvqResource *res = ResourceByID(k->ResourceID); res && res->ID == k->ResourceID)
            res->UpdateObjectProperties(text);
    // Runs without a connection too, so the kind's own settings follow the new layout even when
    // nothing reaches the database.
    k->Ini->SetAsString(text);
}

void TvqDesigningItemBlock::EditProperties()
{
    if (!FProperties)
        return;
    const TvqIniSettingsEditor &editor = DataSeam().IniSettingsEditor;
    // An empty optional means cancelled, or that there was neither an editor nor a dialog to ask;
    // an empty text is still an answer and is applied.
    std::optional<QString> edited;
    if (editor) {
        edited = editor(QStringLiteral("DesigningBlockSettingsForm"), FProperties->PropertiesText());
    } else if (TvqGlobalDialogs *d = GlobalDialogs()) {
        edited =
            d->GetStringInputOrCancel(FProperties->PropertiesText(), QStringLiteral("Edit Properties"), true);
    }
    if (!edited)
        return;
    // The order matters. The text goes into the kind, SetProperties puts it on the blocks, and
    // SaveSettings reads the blocks. Without the middle step the old geometry would overwrite what
    // was just typed.
    FProperties->SetObjectProperties(*edited);
    SetProperties(FProperties);
    SaveSettings();
}

void TvqDesigningItemBlock::SetItemsVisible(bool aVisible)
{
    // Qt hides child items with their parent, so the sample and stack blocks follow.
    setVisible(aVisible);
}

void TvqBOWorkSurfaceForm::StartEditing()
{
    // At level 100 or below this returns before the base class is told, so the surface does not
    // enter design mode.
    if (CurrentSecurityLevel() <= 100)
        return;
    TvqWorkSurfaceForm::StartEditing();
    EditingDiagram = true;
    ItemsVisible = true;
    ClearItems();
    for (TvqItemBlockProperties *kind : std::as_const(FKinds)) {
        auto *area = new TvqDesigningItemBlock;
        Diagram->AddControl(area);
        area->SetProperties(kind);
        // Each area gets the next higher z, so where two kinds' areas overlap, the later one lies
        // on top.
        Diagram->BringToFront(area);
    }
}

void TvqBOWorkSurfaceForm::StopEditing()
{
    TvqWorkSurfaceForm::StopEditing();
    EditingDiagram = false;
    if (FResourceID > 0) {
        QList<TvqDesigningItemBlock *> areas = DesigningBlocks();
        for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
            (*it)->SaveSettings();
            Diagram->RemoveControl(*it);
        }
        // The text is taken after the areas are gone and holds the stored drawing alone.
        // FObjectProperties keeps it even when there is no connection.
        const QString text = Diagram->SaveToText();
        FObjectProperties = text;
        if (DBObject()->Connected())
            if (TvqResource *res = ResourceByID(FResourceID); res && res->ID == FResourceID)
                res->UpdateObjectProperties(text);
        // Stored with the resource: nothing is left to lose on closing.
        SetDiagramModified(false);
        LoadDiagramItems();
    }
}

void TvqBOWorkSurfaceForm::ShowHideItems()
{
    ItemsVisible = !ItemsVisible;
    miShowHideItems->setChecked(!ItemsVisible);
    for (TvqDiagramControl *c : Diagram->Controls()) {
        // Child blocks are skipped because their visibility follows the parent's.
        if (c->parentItem())
            continue;
        // Blocks and lines of other classes, such as plain drawing shapes, stay visible whichever
        // way the switch goes.
        if (qobject_cast<TvqDesigningItemBlock *>(c) || qobject_cast<TvqItemBlock *>(c) ||
            qobject_cast<TvqCommentBlock *>(c) || qobject_cast<TvqLinkLine *>(c))
            c->setVisible(ItemsVisible);
    }
}

// ---------------------------------------------------------------------------------------------
// Calendar

TvqBOCalendarWorkSurfaceForm::TvqBOCalendarWorkSurfaceForm(QWidget *aOwner)
    : TvqBOWorkSurfaceForm(aOwner, QStringLiteral("BOCalendarWorkSurfaceForm"))
{
    DateNavigator = new QCalendarWidget(pnlExtraControls);
    DateNavigator->setObjectName(QStringLiteral("DateNavigator"));
    DateNavigator->setSelectionMode(QCalendarWidget::SingleSelection);
    DateNavigator->setGridVisible(false);
    DateNavigator->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    DateNavigator->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // The cast relies on the panel's layout being a QVBoxLayout; index 0 puts the calendar above
    // what the panel already holds.
    static_cast<QVBoxLayout *>(pnlExtraControls->layout())->insertWidget(0, DateNavigator);
    // The panel's 160 pixels at least, wider where the font needs it to show the month's name whole.
    const int width = std::max(160, DateNavigator->sizeHint().width());
    pnlExtraControls->setFixedWidth(width);
    DateNavigator->setMaximumWidth(width);
    connect(DateNavigator, &QCalendarWidget::selectionChanged, this, [this] {
        // The comparison saves a reload when the calendar reports the date the surface already
        // shows.
        const QDate d = DateNavigator->selectedDate();
        if (d != FSelectedDate)
            SetSelectedDate(d);
    });
    miItemShowHideExtraControls->setText(QStringLiteral("Show/Hide \"What to Show\" panel and Calendar"));
    // Set directly, not through SetSelectedDate, so that the constructor does not load any items.
    FSelectedDate = QDate::currentDate();
}

void TvqBOCalendarWorkSurfaceForm::SetSelectedDate(const QDate &aDate)
{
    FSelectedDate = aDate;
    {
        // Signals are held back for this scope alone, so setting the calendar does not come back
        // through its selectionChanged handler.
        const QSignalBlocker block(DateNavigator);
        DateNavigator->setSelectedDate(aDate);
    }
    LoadDiagramItems();
}

// Gives the day as a quoted SQL literal, for example '2024-03-05'.
QString TvqBOCalendarWorkSurfaceForm::DateLiteral(const QDate &aDate)
{
    return u'\'' + aDate.toString(Qt::ISODate) + u'\'';
}

bool TvqBOCalendarWorkSurfaceForm::OpenItemQuery(const QString &aSQLStr)
{
    // A "%s" the text already quotes takes the bare date.
    static const QRegularExpression quoted(QStringLiteral("'%s'"));
    // Either way the date ends up in one pair of quotes: '%s' receives 2024-03-05, while a bare %s
    // receives '2024-03-05'.
    const QString value =
        aSQLStr.contains(quoted) ? FSelectedDate.toString(Qt::ISODate) : DateLiteral(FSelectedDate);
    LocalQ->RefreshData(aSQLStr, {value});
    return LocalQ->Active();
}

void TvqBOCalendarWorkSurfaceForm::ExecuteItemResource(const QString &aName, int aID)
{
    if (!DBObject()->Connected())
        return;
    TvqResource *res = ResourceByName(aName);
    if (!res || res->ID < 0)
        return;
    res->MinDate = DateLiteral(FSelectedDate);
    // A positive UserClickedID takes precedence over the ID passed in.
    res->SetVariableID(UserClickedID > 0 ? UserClickedID : aID);
    res->Execute();
}

void TvqBOCalendarWorkSurfaceForm::AddItemRecord(const QString &aCaption)
{
    TvqBOWorkSurfaceForm::AddItemRecord(aCaption);
    QString kindName = aCaption;
    // The caption doubles as the kind's name: "Add Calls" becomes "Calls", and a caption without
    // the prefix is used whole.
    if (kindName.startsWith(QLatin1String("Add ")))
        kindName = kindName.mid(4);
    FillRecordDates(kindName);
}

void TvqBOCalendarWorkSurfaceForm::FillRecordDates(const QString &aTableName)
{
    TvqDBObject *db = DBObject();
    if (!db->Connected() || !TableKnown(aTableName))
        return;
    TvqBusinessObject *bo = BusinessObjectByName(aTableName);
    if (!bo || !bo->Visible() || bo->ID() <= 0)
        return;
    TvqLiveQuery *ds = bo->Dataset();
    if (!ds || !ds->Active())
        return;
    const QDateTime day(FSelectedDate, QTime(0, 0));
    // A row that is already being inserted or edited is left in that state. The dates go into the
    // open row, and nothing is posted here.
    if (ds->State() == dsBrowse)
        ds->Edit();
    // Each of these columns that the table has gets the selected day at midnight; missing ones are
    // passed over.
    for (const char *name : {"DateDone", "DateStart", "DatePlanned", "DateWanted"})
        if (TField *f = ds->FindField(QString::fromLatin1(name)))
            f->SetAsDateTime(day);
    // The end is one hour after the start, so it becomes 01:00 on the selected day.
    if (TField *f = ds->FindField(QStringLiteral("DateEnd")))
        f->SetAsDateTime(day.addSecs(3600));
}

QString WorkSurfaceDateColumn(const QString &aTableName, bool *aWithDateEnd)
{
    if (aWithDateEnd)
        *aWithDateEnd = false;
    TvqDBObject *db = DBObject();
    if (!db->Connected() || aTableName.isEmpty() || !TableKnown(aTableName))
        return QString();
    // The table's own columns as the server has them now.
    QStringList columns;
    try {
        // The condition is false for all rows, so the server sends back the column list and no
        // data.
        const TEngineResult r =
            db->Connection()->Query(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0")
                                        .arg(TEngineConnection::QuoteIdentifier(aTableName)));
        for (const TEngineColumn &c : r.Columns)
            columns << c.Name;
    } catch (const std::exception &) {
        // A table that cannot be read counts as one without a date column, and ChangeDate then
        // skips its blocks.
        return QString();
    }
    auto has = [&columns](const char *aName) {
        return columns.contains(QString::fromLatin1(aName), Qt::CaseInsensitive);
    };
    // The order of these tests is the priority. A table with both DateDone and DateStart gives
    // DateDone, and aWithDateEnd stays false, since it can become true with DateStart alone.
    if (has("DateDone"))
        return QStringLiteral("DateDone");
    if (has("DateStart")) {
        if (aWithDateEnd)
            *aWithDateEnd = has("DateEnd");
        return QStringLiteral("DateStart");
    }
    if (has("DatePlanned"))
        return QStringLiteral("DatePlanned");
    if (has("DateWanted"))
        return QStringLiteral("DateWanted");
    return QString();
}

void TvqBOCalendarWorkSurfaceForm::ChangeDate()
{
    TvqGlobalDialogs *d = GlobalDialogs();
    if (!d || !DBObject()->Connected())
        return;
    const QDateTime picked =
        d->GetDate(QDateTime(FSelectedDate, QTime(0, 0)), QStringLiteral("Pick a new date for the item(s)"));
    if (!picked.isValid())
        return;
    QList<TvqItemBlock *> blocks;
    // Stack blocks and child blocks are left out, so just the selected top-level items are moved.
    for (TvqDiagramBlock *b : Diagram->SelectedBlocks())
        if (auto *item = qobject_cast<TvqItemBlock *>(b); item && !item->IsStackBlock && !item->parentItem())
            blocks << item;
    TEngineConnection *connection = DBObject()->Connection();
    int moved = 0;
    for (TvqItemBlock *b : std::as_const(blocks)) {
        bool withEnd = false;
        const QString column = WorkSurfaceDateColumn(b->TableName(), &withEnd);
        if (column.isEmpty())
            continue;
        const QString table = TEngineConnection::QuoteIdentifier(b->TableName());
        const QString col = TEngineConnection::QuoteIdentifier(column);
        try {
            // The server counts whole days from the stored date to the picked one. Adding them
            // keeps the time of day: 7 March 14:30 moved to 10 March gives 3 days and ends at 10
            // March 14:30.
            const TEngineResult days = connection->Query(
                QStringLiteral("SELECT DATEDIFF(:Picked, %1) FROM %2 WHERE \"ID\" = :ID").arg(col, table),
                {{QStringLiteral("Picked"), picked.date()}, {QStringLiteral("ID"), b->ID}});
            // A missing row or a NULL date also reads as 0 and is passed over.
            const int n = days.Rows.isEmpty() ? 0 : days.Rows[0].value(0).toInt();
            if (n == 0) {
                // This record stays; the others are still moved.
                ShowTimedMessage(QStringLiteral("New date is the same as the current date, no changes made"));
                continue;
            }
            // DateEnd moves by the same number of days, so the length of the entry is unchanged.
            QString set = QStringLiteral("%1 = %1 + INTERVAL :Days DAY").arg(col);
            if (withEnd)
                set += QStringLiteral(", \"DateEnd\" = \"DateEnd\" + INTERVAL :Days DAY");
            connection->Exec(QStringLiteral("UPDATE %1 SET %2 WHERE \"ID\" = :ID").arg(table, set),
                             {{QStringLiteral("Days"), n}, {QStringLiteral("ID"), b->ID}});
            TvqDBLog::LogEditHistory(b->TableName(), QStringLiteral("Edt"), -1, b->ID);
            ++moved;
        } catch (const std::exception &e) {
            // A failure is reported for this record and the loop goes on; records moved before it
            // stay moved.
            ShowMessageOrTrace(QString::fromUtf8(e.what()));
        }
    }
    LoadDiagramItems();
    ShowTimedMessage(Format(QStringLiteral("%d records updated"), {moved}));
}
