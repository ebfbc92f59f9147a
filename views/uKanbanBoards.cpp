/*
 * Shows a table's records as check lists, one per status, and changes a record's status when
 * ticked items are dropped on another list. The panel reads its settings from a resource, builds a
 * column per status row on the first SetID, and has each column turn the business object's display
 * script into its own query. The lists carry no rules themselves: they call back into the panel,
 * which holds the dragged IDs and the sending list between the start of a drag and its drop. The
 * database is written first, and the items move afterwards, for the IDs it reports as written.
 */
#include "views/uKanbanBoards.h"

#include "controls/uLayoutControllers.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uMemIni.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uTableRules.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Tells the lists' own drags from other drags. The handlers test just the presence of this format;
// the IDs to move wait in the panel's slIDs.
const char *const KanbanMime = "application/x-halden-kanban";
// Item data slot that AddRecord fills and ItemID reads.
constexpr int RecordIDRole = Qt::UserRole;

QString Section()
{
    return QStringLiteral("KanbanPanel");
}

// AppExiting is tested first so that DBObject() is not called while the application shuts down.
bool DatabaseConnected()
{
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

} // namespace

// Selects and locks the permitted rows first, then updates exactly those, so the status, the
// history rows and the returned list agree with one another. An empty result always means that
// nothing was changed.
QList<int> WriteKanbanStatus(const QString &aTableName, const QList<int> &aIDs, int aStatusID,
                             QString *aRefusal)
{
    // Lets a refusal be a single return statement: it stores the reason, if the caller passed a
    // place for it, and yields the empty list.
    const auto refuse = [aRefusal](const QString &aWhy) {
        if (aRefusal)
            *aRefusal = aWhy;
        return QList<int>();
    };
    if (aIDs.isEmpty())
        return refuse(QStringLiteral("No records ticked to move"));
    if (!DatabaseConnected())
        return refuse(QStringLiteral("Not connected to the database"));
    // Created without an owner, just to read the table's rules. Its constraints may be null, which
    // is why c is tested before each use.
    TvqLiveQuery rules(nullptr, aTableName);
    const TvqConstraintCollection *c = rules.Constraints();
    // Refuses the whole move before any SQL runs, either for a user below the table's edit level
    // or when StatusID is listed as read-only.
    if (CurrentSecurityLevel() < EditLevelOf(aTableName, c) ||
        (c && c->ReadOnlyFieldNames.IndexOf(QStringLiteral("StatusID")) >= 0))
        return refuse(QStringLiteral("You do not have adequate security rights to edit this database"));

    // The names are in lower case, so the lookups below must be too. They keep a condition out of
    // the SQL when the table lacks its column, where it would make the statement fail.
    const QSet<QString> columns = TableColumnsLower(aTableName);
    const QString table = TEngineConnection::QuoteIdentifier(aTableName);
    TEngineParams params;
    QStringList marks;
    // Each ID gets a numbered parameter: three IDs give "ID" IN (:ID0,:ID1,:ID2).
    for (int i = 0; i < aIDs.size(); ++i) {
        marks << QStringLiteral(":ID%1").arg(i);
        params.insert(QStringLiteral("ID%1").arg(i), aIDs[i]);
    }
    QString where = QStringLiteral("\"ID\" IN (%1)").arg(marks.join(u','));
    if (rules.OnlyAuthorEdits() && columns.contains(QStringLiteral("authorid"))) {
        where += QStringLiteral(" AND \"AuthorID\" = :Author");
        params.insert(QStringLiteral("Author"), CurrentAuthorID());
    }
    // Completed records are locked when the constraints added a lock or generate the field, or
    // when the user is below the level needed to change them. A null Complete counts as not
    // complete through the COALESCE below.
    const bool completeLocks = c && (c->CompleteLockAdded || c->CompleteFieldIsGenerated ||
                                     CurrentSecurityLevel() < c->LockIfCompleteSecurityLevel());
    if (completeLocks && columns.contains(QStringLiteral("complete")))
        where += QStringLiteral(" AND NOT COALESCE(\"Complete\", false)");

    TEngineConnection *connection = DBObject()->Connection();
    QList<int> written;
    // Declared outside the try block so that the handler can log the statement that was running.
    QString sql;
    try {
        TvqBusyCursor busy;
        connection->Begin();
        // FOR UPDATE holds the chosen rows until the transaction ends, so nobody can complete or
        // reassign one between this check and the update.
        sql = QStringLiteral("SELECT \"ID\" FROM %1 WHERE %2 FOR UPDATE").arg(table, where);
        const TEngineResult allowed = connection->Query(sql, params);
        for (const QVariantList &row : allowed.Rows)
            written << row.value(0).toInt();
        // Other rows may have been refused silently, but with none left there is nothing to write,
        // so the transaction is closed here.
        if (written.isEmpty()) {
            connection->Rollback();
            return refuse(QStringLiteral("None of the ticked records may be changed"));
        }
        TEngineParams update{{QStringLiteral("Status"), aStatusID}};
        QStringList writtenMarks;
        // Numbered afresh from the permitted rows: if five records were ticked and two passed, the
        // list is :W0,:W1.
        for (int i = 0; i < written.size(); ++i) {
            writtenMarks << QStringLiteral(":W%1").arg(i);
            update.insert(QStringLiteral("W%1").arg(i), written[i]);
        }
        sql = QStringLiteral("UPDATE %1 SET \"StatusID\" = :Status WHERE \"ID\" IN (%2)")
                  .arg(table, writtenMarks.join(u','));
        connection->Exec(sql, update);
        sql = QStringLiteral(
            "INSERT INTO \"EditHistory\" (\"LinkID\", \"AuthorID\", \"StatusID\", \"LinkTable\", "
            "\"ChangeType\") VALUES (:ID, :Author, :Status, :Table, :Change)");
        // One history row per record, inside the same transaction, so a failing insert also takes
        // back the status change.
        for (int id : std::as_const(written))
            connection->Exec(sql, {{QStringLiteral("ID"), id},
                                   {QStringLiteral("Author"), CurrentAuthorID()},
                                   {QStringLiteral("Status"), aStatusID},
                                   {QStringLiteral("Table"), aTableName},
                                   {QStringLiteral("Change"),
                                    TvqDBLog::CutChangeType(QStringLiteral("Kanban StatusID"))}});
        connection->Commit();
    } catch (const std::exception &E) {
        // The error may have come from Begin itself, in which case there is no transaction to roll
        // back.
        if (connection->InTransaction())
            connection->Rollback();
        MessageLogSQLError(sql, QString::fromUtf8(E.what()));
        return refuse(Format(QStringLiteral("The records were not moved, nothing was changed:\r%s"),
                             {QString::fromUtf8(E.what())}));
    }
    return written;
}

// Empty names, a lost connection and a missing foreign key all give an empty string, which the
// board treats as having no master filter.
QString KanbanMasterWhereSQL(const QString &aTable, const QString &aMasterTable)
{
    if (!DatabaseConnected() || aTable.isEmpty() || aMasterTable.isEmpty())
        return QString();
    // The catalog names a foreign key after its column.
    const std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT \"Name\" FROM Information.Constraints WHERE \"TableName\" = :T AND "
                                 "\"TargetTable\" = :M AND \"Type\" = 'Foreign Key'"),
                  {{QStringLiteral("T"), aTable}, {QStringLiteral("M"), aMasterTable}});
    if (!rows || !rows->Active() || rows->IsEmpty())
        return QString();
    // If several foreign keys point at the master table, the first row returned decides.
    rows->First();
    const QString column = rows->Fields().Fields(0)->AsString();
    if (column.trimmed().isEmpty())
        return QString();
    // The %d stays in the text for Execute to fill. It stands before the status condition, so the
    // master ID has to be the first value given to Format.
    return QStringLiteral(" WHERE ") + TEngineConnection::QuoteIdentifier(column) + QStringLiteral(" = %d ");
}

// ---------------------------------------------------------------------------------------------
// TvqKanbanList

TvqKanbanList::TvqKanbanList(QWidget *aParent) : QListWidget(aParent)
{
    // Selection and ticks are separate: several rows can be selected, but a drag carries the
    // ticked ones.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

// Gives 0 for a null item or one without an ID, and callers take 0 to mean that there is no
// record.
int TvqKanbanList::ItemID(const QListWidgetItem *aItem)
{
    return aItem ? aItem->data(RecordIDRole).toInt() : 0;
}

QListWidgetItem *TvqKanbanList::AddRecord(const QString &aCaption, int aID)
{
    // Passing the list as parent appends the item and makes the list its owner, so no addItem call
    // follows.
    auto *item = new QListWidgetItem(aCaption, this);
    item->setData(RecordIDRole, aID);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws the check box only once a check state has been set; the flag alone is not enough.
    item->setCheckState(Qt::Unchecked);
    return item;
}

QList<int> TvqKanbanList::TickedIDs() const
{
    QList<int> ids;
    for (int i = 0; i < count(); ++i)
        if (item(i)->checkState() == Qt::Checked)
            ids << ItemID(item(i));
    return ids;
}

// Replaces the standard drag, which would pack the selected items. OnStartDrag lets the panel note
// the ticked IDs first, and a false answer, as when nothing is ticked, means no drag starts.
void TvqKanbanList::startDrag(Qt::DropActions aSupportedActions)
{
    Q_UNUSED(aSupportedActions);
    if (!OnStartDrag || !OnStartDrag(this))
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(KanbanMime), QByteArray::number(quintptr(this)));
    drag->setMimeData(mime);
    // Runs until the button is released, so the target's dropEvent is handled inside this call.
    // The result is not needed, because the drop handler moves the items itself.
    drag->exec(Qt::MoveAction);
}

// Qt sends the later move and drop events only to a widget that accepted the enter event. Without
// an OnDragOver callback the drag is refused.
void TvqKanbanList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(KanbanMime)) && OnDragOver && OnDragOver(this))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TvqKanbanList::dragMoveEvent(QDragMoveEvent *event)
{
    // The test is repeated because each move event is accepted or ignored on its own as the
    // pointer travels.
    if (event->mimeData()->hasFormat(QString::fromLatin1(KanbanMime)) && OnDragOver && OnDragOver(this))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TvqKanbanList::dropEvent(QDropEvent *event)
{
    // The base class is not called, since it would try to insert items from the mime data by
    // itself.
    if (!event->mimeData()->hasFormat(QString::fromLatin1(KanbanMime)) || !OnDrop) {
        event->ignore();
        return;
    }
    // The items move here by hand, only those written.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    OnDrop(this);
}

// ---------------------------------------------------------------------------------------------
// TvqKanbanStatusBoard

TvqKanbanStatusBoard::TvqKanbanStatusBoard(QWidget *aOwner, const QString &aTableName)
    : QFrame(aOwner), FTableName(aTableName)
{
    resize(100, 200);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    TitlePanel = new QLabel(this);
    TitlePanel->setFixedHeight(26);
    TitlePanel->setAlignment(Qt::AlignCenter);
    QFont font = TitlePanel->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setBold(true);
    TitlePanel->setFont(font);
    TitlePanel->setAutoFillBackground(true);
    TitlePanel->setStyleSheet(QStringLiteral("background-color: #dde6ef;"));
    layout->addWidget(TitlePanel);
    // The list takes the upper part; the summary joins below it later, if SetSummaryPanelSQLStr is
    // given a query.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    Splitter = splitter;
    KanbanStatusList = new TvqKanbanList(splitter);
    splitter->addWidget(KanbanStatusList);
    layout->addWidget(splitter, 1);
    // A double click or Enter opens the record.
    connect(KanbanStatusList, &QListWidget::itemActivated, this, [this] { ShowRecordClick(); });

    KanbanStatusBoardMenu = new TvqPopupMenu(this);
    KanbanStatusBoardMenu->AddItem(
        Format(QStringLiteral("Add \"%s\" Record"), {FTableName}), [this](QObject *) { AddRecordClick(); },
        QString(), 4);
    KanbanStatusBoardMenu->AddItem(
        QStringLiteral("Show Record"), [this](QObject *) { ShowRecordClick(); }, QString(), 16);
    KanbanStatusList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal comes only under the CustomContextMenu policy set above. Its position is relative
    // to the list, hence the mapping to the screen.
    connect(KanbanStatusList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aAt) { KanbanStatusBoardMenu->popup(KanbanStatusList->mapToGlobal(aAt)); });
    connect(KanbanStatusList, &QListWidget::currentRowChanged, this, [this] { ShowSelectedSummary(); });
    connect(splitter, &QSplitter::splitterMoved, this, [this] { emit OnAlignSplitters(this); });
}

void TvqKanbanStatusBoard::SetTitle(const QString &aTitle)
{
    FTitle = aTitle;
    TitlePanel->setText(aTitle);
}

void TvqKanbanStatusBoard::SetTableName(const QString &aTableName)
{
    if (aTableName != FTableName)
        FTableName = aTableName;
}

// Gives -1 when the column has no summary.
int TvqKanbanStatusBoard::SummaryPanelHeight() const
{
    return SummaryLayout ? SummaryLayout->height() : -1;
}

// The summary is created once, for the first query that is not blank. SetSummaryPanelHeight has to
// be called before this, because the split below uses its value.
void TvqKanbanStatusBoard::SetSummaryPanelSQLStr(const QString &aSQL)
{
    FSummaryPanelSQLStr = aSQL;
    if (aSQL.trimmed().isEmpty() || SummaryLayout)
        return;
    auto *splitter = static_cast<QSplitter *>(Splitter);
    SummaryLayout = new TvqReadOnlyDBLayout(splitter, QStringLiteral("KanbanBoardROLayout") + FTableName,
                                            aSQL, QStringLiteral("ID"));
    splitter->addWidget(SummaryLayout);
    SummaryLayout->SetID(1);
    // The list keeps at least 40: at the initial height of 200 a summary of 150 leaves it 50,
    // while a summary of 180 would leave 20 and is met with 40.
    splitter->setSizes({qMax(40, height() - FSummaryHeight), FSummaryHeight});
}

// Without a current record the summary is left as it is; Clear is what empties it.
void TvqKanbanStatusBoard::ShowSelectedSummary()
{
    if (!SummaryLayout)
        return;
    const int id = TvqKanbanList::ItemID(KanbanStatusList->currentItem());
    if (id > 0)
        SummaryLayout->SetID(id);
}

// Swaps the record condition in the display script for the column's own conditions. The result
// still holds %d marks, first the master's, if there is one, then the status, and Execute fills
// them.
QString TvqKanbanStatusBoard::BuildSQL()
{
    TvqBusinessObject *bo = BusinessObjectByName(FTableName);
    QString sql = bo ? bo->DisplayScript() : QString();
    // The record's condition, also when the script names the table by an alias and quotes the ID
    // (WHERE X."ID" = %d): the column's conditions then name the alias too.
    static const QRegularExpression marker(
        QStringLiteral(R"re(WHERE\s+(?:"?(\w+)"?\s*\.\s*)?"?ID"?\s*=\s*%d)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = marker.match(sql);
    if (!found.hasMatch()) {
        ShowMessageOrTrace(
            QStringLiteral("Attempt to create KanbanBoard for BusinessObject \"") + FTableName +
            QStringLiteral("\" failed\rEither display-script has not been set, or does not contain "
                           "required text: \rWHERE ID = %d "));
        return QString();
    }
    const bool master = !MasterWhereSQL.isEmpty();
    // The alias found in the script is carried over: WHERE X."ID" = %d captures X and gives
    // X.StatusID = %d, which stays clear when the script joins other tables. Without an alias the
    // bare column name is used.
    const QString of = found.captured(1).isEmpty() ? QString() : found.captured(1) + u'.';
    const QString status = of + QStringLiteral("StatusID = %d");
    const QString open = of + QStringLiteral("Complete = false ");
    QString replacement;
    if (master && ExcludeCompleteRecords)
        replacement = MasterWhereSQL + QStringLiteral(" AND ") + status + QStringLiteral(" AND ") + open;
    else if (master)
        replacement = MasterWhereSQL + QStringLiteral("\r") + QStringLiteral(" AND ") + status;
    else if (ExcludeCompleteRecords)
        replacement = QStringLiteral("\rWHERE ") + status + QStringLiteral(" AND ") + open;
    else
        replacement = QStringLiteral("\rWHERE ") + status;
    // Replaces just the matched text, so whatever follows the condition in the script remains
    // after the new one.
    sql.replace(found.capturedStart(), found.capturedLength(), replacement);
    if (master && !FilterCurrentUserFieldName.isEmpty())
        sql += QStringLiteral("\r AND ") + TEngineConnection::QuoteIdentifier(FilterCurrentUserFieldName) +
               QStringLiteral(" = [CurrentUser] ");
    return sql;
}

void TvqKanbanStatusBoard::Execute()
{
    // The text is kept with its %d marks, so the same SQL serves later runs with another master
    // record.
    if (SQLStr.isEmpty())
        SQLStr = BuildSQL();
    if (SQLStr.isEmpty())
        return;
    // A master filter needs its master record: without one the column stays empty.
    if (!MasterWhereSQL.isEmpty() && MasterID <= 0) {
        Clear();
        return;
    }
    // The values must follow the order of the marks. With master 7 and status 3 the master
    // condition gets 7 and StatusID gets 3.
    const QString sql = MasterID > 0 ? Format(SQLStr, {MasterID, StatusID}) : Format(SQLStr, {StatusID});
    TvqQuery *q = DBObject()->ExecQ();
    // The items are made anew on every run, so a refresh also loses the ticks.
    KanbanStatusList->clear();
    q->RefreshData(sql);
    // The display script must return the caption as its first column and the record ID as its
    // second; with fewer than two columns the list stays empty.
    if (q->Active() && q->FieldCount() >= 2)
        for (q->First(); !q->Eof(); q->Next())
            KanbanStatusList->AddRecord(q->Fields().Fields(0)->AsString(),
                                        q->Fields().Fields(1)->AsInteger());
    q->CloseUnprepare();
    if (KanbanStatusList->count() > 0) {
        KanbanStatusList->setCurrentRow(0);
        ShowSelectedSummary();
    }
}

void TvqKanbanStatusBoard::Clear()
{
    KanbanStatusList->clear();
    if (SummaryLayout)
        SummaryLayout->Clear();
}

// Opens a new record and presets this column's status, provided that the object has a dataset with
// a StatusID field.
void TvqKanbanStatusBoard::AddRecordClick()
{
    TvqBusinessObject *bo = BusinessObjectByName(FTableName);
    if (!bo)
        return;
    bo->InsertUnparent();
    if (TvqLiveQuery *ds = bo->Dataset())
        if (TField *f = ds->FindField(QStringLiteral("StatusID")))
            f->SetAsInteger(StatusID);
}

void TvqKanbanStatusBoard::ShowRecordClick()
{
    const int id = TvqKanbanList::ItemID(KanbanStatusList->currentItem());
    if (id <= 0)
        return;
    TvqBusinessObject *bo = BusinessObjectByName(FTableName);
    if (!bo) {
        ShowMessageOrTrace(Format(QStringLiteral("Unable to locate BusinessObject \"%s\" with ID %d, sorry"),
                                  {FTableName, id}));
        return;
    }
    bo->SetID(id);
    bo->SetParent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TvqKanbanPanel

TvqKanbanPanel::TvqKanbanPanel(QWidget *aOwner, int aResourceID)
    : TvqSaveablePanel(aOwner), Q(new TvqQuery(this)), FIni(std::make_unique<TvqMemIni>())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // BuildColumns casts layout() back to QVBoxLayout, so the panel's layout must stay of this
    // type.
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    if (aOwner && aOwner->layout())
        aOwner->layout()->addWidget(this);
    // Loads the settings only; the columns wait for the first SetID.
    SetResourceID(aResourceID);
}

// Defined here because the header only declares TvqMemIni, and unique_ptr needs the complete type
// to delete it.
TvqKanbanPanel::~TvqKanbanPanel() = default;

TvqMemIni *TvqKanbanPanel::MemIni() const
{
    return FIni.get();
}

// Without a connection or a matching resource the members keep their defaults and the table name
// stays empty, which SetID then reports.
void TvqKanbanPanel::SetResourceID(int aResourceID)
{
    FResourceID = aResourceID;
    TvqResource *res = aResourceID > 0 && DatabaseConnected() ? ResourceByID(aResourceID) : nullptr;
    if (!res)
        return;
    SetTableName(res->TargetTable);
    TvqMemIni *ini = MemIni();
    ini->FrameworkSaveType = fstResources;
    ini->ID = aResourceID;
    ini->SetAsString(res->ObjectProperties);
    // The default 0 stands for a count not chosen yet and makes BuildColumns ask for it.
    HorizontalCount = ini->ReadInteger(Section(), QStringLiteral("HorizontalCount"), 0);
    SummaryPanelHeight = ini->ReadInteger(Section(), QStringLiteral("SummaryPanelHeight"), 150);
    AllowDrag = ini->ReadBool(Section(), QStringLiteral("AllowDrag"), true);
    ExcludeCompleteRecords = ini->ReadBool(Section(), QStringLiteral("ExcludeCompleteRecords"), false);
    FilterCurrentUserFieldName =
        ini->ReadString(Section(), QStringLiteral("FilterCurrentUserFieldName"), QString());
    // A resource whose two tables are the same has no master, so its board shows records
    // regardless of the ID passed to SetID.
    if (res->TargetTable != res->LinkTable)
        MasterWhereSQL = KanbanMasterWhereSQL(res->TargetTable, res->LinkTable);
    SummaryPanelSQLStr = res->SQLStr;
}

// An unknown business object leaves the former name in place. On a new panel that is an empty one,
// and SetID will throw.
void TvqKanbanPanel::SetTableName(const QString &aTableName)
{
    if (!BusinessObjectByName(aTableName)) {
        ShowMessageOrTrace(Format(
            QStringLiteral(
                "Attempt to assign Kanban Board for BusinessObject: \"%s\" which does not exist\rExiting"),
            {aTableName}));
        return;
    }
    FTableName = aTableName;
}

void TvqKanbanPanel::SetID(int aID)
{
    FID = aID;
    if (FTableName.isEmpty())
        throw Exception(QStringLiteral("Kanban board created without \"TableName\", attempt to set SQL to "
                                       "populate board failed ERR 3154"));
    if (!FBuilt)
        BuildColumns();
    for (TvqKanbanStatusBoard *column : std::as_const(Columns)) {
        // MasterID is passed on only along with a master filter. Otherwise Execute would give two
        // values to SQL with a single %d, and the master ID would land in the status condition.
        if (!MasterWhereSQL.isEmpty())
            column->MasterID = FID;
        column->Execute();
    }
}

void TvqKanbanPanel::BuildColumns()
{
    // Set before the query, so a failure leaves a board without columns and later SetID calls do
    // not build again.
    FBuilt = true;
    Q->CloseUnprepare();
    // The columns follow the statuses' own order, as the work moves through them.
    Q->SetSQL(QStringLiteral(" SELECT ID, FullName  FROM Status  WHERE UPPER(LinkTable) = UPPER(:T)  ORDER "
                             "BY LogicalOrder IS NULL, "
                             "LogicalOrder, FullName "));
    Q->ParamByName(QStringLiteral("T"))->SetAsString(FTableName);
    try {
        Q->Open();
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QString::fromUtf8(e.what()));
        return;
    }
    CreatingBoardsCounter = Q->RecordCount();
    // The user is asked how many columns go across, or 3 is taken when there are no dialogs. The
    // answer is kept between 1 and 12, as it is a divisor below, and is stored only by
    // SaveSettings.
    if (HorizontalCount <= 0) {
        TvqGlobalDialogs *d = GlobalDialogs();
        HorizontalCount =
            d ? d->GetIntegerFromUser(
                    Format(QStringLiteral("How many Boards would you like to put across the Kanban? "
                                          "There are %d boards"),
                           {CreatingBoardsCounter}),
                    3, 12, 1)
              : 3;
        HorizontalCount = qBound(1, HorizontalCount, 12);
    }
    // Rounds up: 7 statuses with 3 across give (7 + 2) / 3 = 3 rows. With no statuses the result
    // is 0, and one empty row is still made.
    VerticalCount = qMax(1, (CreatingBoardsCounter + HorizontalCount - 1) / HorizontalCount);
    auto *rows = static_cast<QVBoxLayout *>(layout());
    for (int r = 0; r < VerticalCount; ++r) {
        auto *row = new QWidget(this);
        row->setObjectName(QString::number(r));
        auto *across = new QHBoxLayout(row);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(2);
        rows->addWidget(row, 1);
        RowPanels << row;
        PanelList << QString::number(r);
    }
    int n = 0;
    for (Q->First(); !Q->Eof(); Q->Next()) {
        ++n;
        // n counts from 1. With 3 across, n = 3 gives 5 / 3 - 1 = row 0 and n = 4 gives 6 / 3 - 1
        // = row 1.
        QWidget *row = RowPanels[(n + HorizontalCount - 1) / HorizontalCount - 1];
        auto *column = new TvqKanbanStatusBoard(row, FTableName);
        column->SetTitle(Q->FieldByName(QStringLiteral("FullName"))->AsString());
        // The filter settings must be in the column before its first Execute, because the SQL is
        // built from them once.
        column->MasterWhereSQL = MasterWhereSQL;
        // These entries act on the whole board, so the panel adds them to each column's menu.
        column->KanbanStatusBoardMenu->AddSpacer();
        column->KanbanStatusBoardMenu->AddItem(
            QStringLiteral("Refresh Data"), [this](QObject *) { SetID(FID); }, QString(), 48);
        column->KanbanStatusBoardMenu->AddSpacer();
        column->KanbanStatusBoardMenu->AddItem(
            QStringLiteral("Save Settings"), [this](QObject *) { SaveSettings(); }, QString(), 60);
        column->StatusID = Q->FieldByName(QStringLiteral("ID"))->AsInteger();
        column->ExcludeCompleteRecords = ExcludeCompleteRecords;
        column->FilterCurrentUserFieldName = FilterCurrentUserFieldName;
        // Gives the other columns the same split and remembers the height for SaveSettings.
        // setSizes does not emit splitterMoved, so the columns do not set each other off in a
        // loop.
        connect(column, &TvqKanbanStatusBoard::OnAlignSplitters, this, [this](TvqKanbanStatusBoard *aMoved) {
            SummaryPanelHeight = aMoved->SummaryPanelHeight();
            for (TvqKanbanStatusBoard *c : std::as_const(Columns))
                if (c != aMoved && c->SummaryLayout)
                    static_cast<QSplitter *>(c->Splitter)
                        ->setSizes(static_cast<QSplitter *>(aMoved->Splitter)->sizes());
        });
        // Keyed by title, so of two statuses with the same name the later one replaces the earlier
        // here, while Columns keeps both.
        KanbanBoardList.insert(column->Title(), column);
        Columns << column;
        if (!SummaryPanelSQLStr.trimmed().isEmpty()) {
            // The height goes first, as creating the summary already uses it.
            column->SetSummaryPanelHeight(SummaryPanelHeight);
            column->SetSummaryPanelSQLStr(SummaryPanelSQLStr);
        }
        // The lists refuse to drag or drop without these callbacks, so a board with AllowDrag off
        // is read-only as far as dragging goes.
        if (AllowDrag) {
            column->KanbanStatusList->OnStartDrag = [this](TvqKanbanList *aSource) {
                return StartDrag(aSource);
            };
            column->KanbanStatusList->OnDragOver = [this](TvqKanbanList *aTarget) {
                return DragOver(aTarget);
            };
            column->KanbanStatusList->OnDrop = [this](TvqKanbanList *aTarget) { DropOn(aTarget); };
        } else {
            column->KanbanStatusList->setDragEnabled(false);
            column->KanbanStatusList->setAcceptDrops(false);
        }
        static_cast<QHBoxLayout *>(row->layout())->addWidget(column, 1);
    }
    // A short last row keeps the columns' width.
    for (QWidget *row : std::as_const(RowPanels))
        for (int k = row->layout()->count(); k < HorizontalCount; ++k)
            static_cast<QHBoxLayout *>(row->layout())->addStretch(1);
    Q->CloseUnprepare();
}

void TvqKanbanPanel::Refresh()
{
    SetID(FID);
}

TvqKanbanStatusBoard *TvqKanbanPanel::ColumnOf(const TvqKanbanList *aList) const
{
    for (TvqKanbanStatusBoard *c : Columns)
        if (c->KanbanStatusList == aList)
            return c;
    return nullptr;
}

// Notes the ticked IDs and their list for DragOver and DropOn. False, when nothing is ticked,
// keeps the list from starting the drag.
bool TvqKanbanPanel::StartDrag(TvqKanbanList *aSource)
{
    slIDs = aSource ? aSource->TickedIDs() : QList<int>();
    SendingList = aSource;
    return !slIDs.isEmpty();
}

// Refuses a list that is no column of this board, and the sending list itself, where the status
// would not change.
bool TvqKanbanPanel::DragOver(TvqKanbanList *aTarget) const
{
    return aTarget && ColumnOf(aTarget) && !slIDs.isEmpty() && aTarget != SendingList;
}

// Writes first and moves items afterwards, so a refused or failed write leaves both lists as they
// were.
void TvqKanbanPanel::DropOn(TvqKanbanList *aTarget)
{
    TvqKanbanStatusBoard *column = ColumnOf(aTarget);
    if (!column || !SendingList || slIDs.isEmpty() || aTarget == SendingList) {
        slIDs.clear();
        SendingList = nullptr;
        return;
    }
    QString refusal;
    const QList<int> written = WriteKanbanStatus(FTableName, slIDs, column->StatusID, &refusal);
    // The reason is set only when nothing was written. After a partial move there is no message:
    // of ticked 4, 9 and 12 with 4 and 12 written, 9 simply stays ticked in its old column.
    if (written.isEmpty() && !refusal.isEmpty())
        ShowMessageOrTrace(refusal);
    for (int id : written)
        for (int i = SendingList->count() - 1; i >= 0; --i)
            if (TvqKanbanList::ItemID(SendingList->item(i)) == id) {
                // takeItem hands the item over without deleting it, and addItem makes the target
                // list its owner. The search stops right after, so the shortened list does not
                // upset the loop.
                QListWidgetItem *item = SendingList->takeItem(i);
                // Cleared so that the next drag from the target column does not carry this record
                // along.
                item->setCheckState(Qt::Unchecked);
                aTarget->addItem(item);
                break;
            }
    slIDs.clear();
    SendingList = nullptr;
}

// The section and key names must match those read in SetResourceID, or a setting falls back to its
// default at the next opening.
void TvqKanbanPanel::SaveSettings()
{
    TvqSaveablePanel::SaveSettings();
    TvqMemIni *ini = MemIni();
    ini->WriteInteger(Section(), QStringLiteral("HorizontalCount"), HorizontalCount);
    ini->WriteInteger(Section(), QStringLiteral("SummaryPanelHeight"), SummaryPanelHeight);
    ini->WriteBool(Section(), QStringLiteral("AllowDrag"), AllowDrag);
    ini->WriteBool(Section(), QStringLiteral("ExcludeCompleteRecords"), ExcludeCompleteRecords);
    ini->WriteString(Section(), QStringLiteral("FilterCurrentUserFieldName"), FilterCurrentUserFieldName);
    ini->Save();
    // Copies the text into the resource object as well, because SetResourceID reads from there and
    // a board opened later would otherwise start from the former settings.
    if (TvqResource *res = DatabaseConnected() ? ResourceByID(FResourceID) : nullptr)
        res->ObjectProperties = ini->AsString();
}

void TvqKanbanPanel::resizeEvent(QResizeEvent *event)
{
    TvqSaveablePanel::resizeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// "Kanban Board" resources

QWidget *ShowKanbanResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    // A board or window that does not exist yet gives null from the casts, which leads to a new
    // one below.
    auto *board = qobject_cast<TvqKanbanPanel *>(aResource.KanbanLayout.data());
    TvqForm *window = qobject_cast<TvqForm *>(aResource.KanbanForm.data());
    // With a parent given, a new board is made on every call and not stored in the resource.
    // Without one, the stored board is used again along with its window.
    if (!board || aRun.Parent) {
        QWidget *parent = aRun.Parent;
        if (!parent) {
            window =
                new TvqForm(nullptr, QStringLiteral("KanbanForm") + TvqFrameworkFunctions::GetUniqueName());
            window->setWindowTitle(aResource.Caption());
            // Two thirds of the free screen area: 1920 by 1080 gives 1280 by 720.
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                window->resize(screen->availableGeometry().size() * 2 / 3);
            aResource.Own(window);
            aResource.KanbanForm = window;
            parent = window;
        }
        board = new TvqKanbanPanel(parent, aResource.ID);
        if (!aRun.Parent)
            aResource.KanbanLayout = board;
    }
    // Also done for a window that is already open, which brings it to the front.
    if (window && !aRun.Parent) {
        window->show();
        window->raise();
    }
    try {
        // Runs for a reused board too, so showing the resource again reloads its records. If
        // loading fails, the message is shown and the board is still returned.
        board->SetID(aResource.VariableID());
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QString::fromUtf8(e.what()));
    }
    return board;
}
