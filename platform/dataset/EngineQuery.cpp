/*
 * Runs a SQL statement through an engine connection, turns the result columns into fields and
 * writes edited rows back as generated INSERT, UPDATE and DELETE statements. DefineFields decides
 * whether a result can be written: it fills m_updateTable only after its checks pass, and the
 * editing methods treat an empty name as read-only. Column positions in m_tableColumns and
 * m_keyIndexes serve as indexes into the fields and the row values alike. An edit takes a named
 * row lock in InternalEdit and gives it up on cancel, close or a successful post. PostUpdate also
 * compares the stored row with the one read, which covers rows edited without a lock.
 */
#include "platform/dataset/EngineQuery.h"

namespace {

// NULL equals only NULL here, so NULL against 0 or an empty string counts as a difference. Nulls
// are settled before the QVariant comparison, which could treat a null as its type's default
// value.
bool SameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftAutoInc;
}

const QString PrepareCheckName = QStringLiteral("HaldenPrepareCheck");

} // namespace

TFieldType FieldTypeOfEngineType(TEngineType type)
{
    switch (type) {
    case TEngineType::String:
        return ftString;
    case TEngineType::FixedChar:
        return ftFixedChar;
    case TEngineType::Memo:
        return ftMemo;
    case TEngineType::SmallInt:
        return ftSmallint;
    case TEngineType::Integer:
        return ftInteger;
    case TEngineType::LargeInt:
        return ftLargeint;
    case TEngineType::AutoInc:
        return ftAutoInc;
    case TEngineType::Float:
        return ftFloat;
    case TEngineType::Currency:
        return ftCurrency;
    case TEngineType::BCD:
        return ftBCD;
    case TEngineType::Boolean:
        return ftBoolean;
    case TEngineType::Date:
        return ftDate;
    case TEngineType::Time:
        return ftTime;
    case TEngineType::DateTime:
        return ftDateTime;
    case TEngineType::Blob:
        return ftBlob;
    case TEngineType::Bytes:
        return ftBytes;
    case TEngineType::Unknown:
        break;
    }
    return ftUnknown;
}

// The caller owns the returned field; DefineFields hands it straight on to AddDataField.
std::unique_ptr<TField> CreateEngineField(TDataSet *dataSet, const TEngineColumn &column)
{
    auto f = std::make_unique<TField>(dataSet, column.Name, FieldTypeOfEngineType(column.Type), column.Size);
    f->SetPrecision(column.Precision);
    f->SetScale(column.Scale);
    f->SetPrimaryKey(column.PrimaryKey);
    f->SetAutoIncrement(column.AutoIncrement);
    f->SetGenerated(column.Generated);
    f->SetOrigin(column.OriginDatabase, column.OriginTable, column.OriginColumn);
    return f;
}

TEngineQuery::TEngineQuery(QObject *parent) : TDataSet(parent) {}

TEngineQuery::~TEngineQuery()
{
    try {
        // ReleaseRowLock swallows only EEngineError, and any other exception leaving a destructor
        // would end the program.
        ReleaseRowLock();
    } catch (...) {
        // The session is gone; the server has freed the lock with it.
    }
}

void TEngineQuery::SetConnection(TEngineConnection *connection)
{
    if (connection == m_connection)
        return;
    // Closing comes while m_connection is still the old one, because a held row lock has to be
    // released through the connection that took it.
    Close();
    Unprepare();
    m_connection = connection;
}

void TEngineQuery::SetSQL(const QString &sql)
{
    Close();
    Unprepare();
    m_sql = sql;
    m_params.ParseSQL(sql);
}

TEngineConnection &TEngineQuery::CheckConnection() const
{
    // m_connection is a QPointer, so a connection destroyed elsewhere reads as null and ends up
    // here too.
    if (!m_connection)
        throw EDatabaseError(objectName().isEmpty()
                                 ? QStringLiteral("No database connection")
                                 : QStringLiteral("%1: No database connection").arg(objectName()));
    return *m_connection;
}

TEngineResult TEngineQuery::Run() const
{
    TEngineConnection &c = CheckConnection();
    if (m_sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL statement to run"));
    TEngineResult r =
        m_params.Count() ? c.QueryFetched(m_sql, m_params.ToVariantMap()) : c.QueryFetched(m_sql);
    if (!r.HasRows())
        throw EDatabaseError(QStringLiteral("The statement returns no rows to open"));
    return r;
}

void TEngineQuery::ExecSQL()
{
    TEngineConnection &c = CheckConnection();
    if (m_sql.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL statement to run"));
    m_rowsAffected = c.Exec(m_sql, m_params.ToVariantMap());
    m_lastInsertID = c.LastInsertID();
}

void TEngineQuery::Prepare()
{
    TEngineConnection &c = CheckConnection();
    QString text = c.BindParams(m_sql, m_params.ToVariantMap()).trimmed();
    // Strips trailing semicolons and the blanks between them: "SELECT 1; ;" becomes "SELECT 1;"
    // and then "SELECT 1". A text of semicolons alone becomes empty and is refused below.
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    if (text.isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL statement to prepare"));
    // The server parses and resolves the statement without running it.
    c.Exec(QStringLiteral("PREPARE %1 FROM %2").arg(PrepareCheckName, c.QuoteLiteral(text)));
    // Only the check was wanted, so the server's prepared statement is dropped at once. The base
    // class is told last, after the server has accepted the text.
    c.Exec(QStringLiteral("DEALLOCATE PREPARE %1").arg(PrepareCheckName));
    TDataSet::Prepare();
}

bool TEngineQuery::CanModify() const
{
    return TDataSet::CanModify() && !m_updateTable.isEmpty() && m_connection;
}

QList<TField *> TEngineQuery::KeyFields() const
{
    if (m_keyIndexes.isEmpty())
        return TDataSet::KeyFields();
    QList<TField *> keys;
    // Column positions work as field indexes because DefineFields adds one field per column, in
    // column order.
    for (int i : m_keyIndexes)
        keys.append(Fields()[i]);
    return keys;
}

void TEngineQuery::DefineFields(const QVector<TEngineColumn> &columns)
{
    // Everything derived from the previous result is reset first, so an early return below leaves
    // the dataset read-only. Clearing m_insertHead also keeps PostInsert from reusing a statement
    // head built for another table.
    m_columns = columns;
    m_updateDatabase.clear();
    m_updateTable.clear();
    m_keyIndexes.clear();
    m_tableColumns.clear();
    m_readBackList.clear();
    m_insertColumns.clear();
    m_insertHead.clear();

    QString database, table;
    bool single = true;
    // Looks for one common origin table. Columns without one, such as expressions, do not count
    // against it: orders.id, orders.qty and a computed total still give a single table, while
    // adding customers.name makes the result read-only.
    for (const TEngineColumn &c : columns) {
        AddDataField(CreateEngineField(this, c));
        if (c.OriginTable.isEmpty())
            continue;
        if (table.isEmpty()) {
            database = c.OriginDatabase;
            table = c.OriginTable;
        } else if (c.OriginTable != table || c.OriginDatabase.compare(database, Qt::CaseInsensitive) != 0) {
            single = false;
        }
    }
    if (!single || table.isEmpty()) {
        m_tableColumns.clear();
        return;
    }

    // A table column read twice may come from two copies of the table (a self-join), and which
    // copy a value belongs to cannot be told: such a result is not written back.
    QStringList seen;
    for (const TEngineColumn &c : columns) {
        if (c.OriginColumn.isEmpty())
            continue;
        if (seen.contains(c.OriginColumn, Qt::CaseInsensitive))
            return;
        seen.append(c.OriginColumn);
    }
    for (int i = 0; i < columns.size(); ++i) {
        const TEngineColumn &c = columns[i];
        if (c.OriginColumn.isEmpty()) {
            Fields()[i]->SetReadOnly(true); // an expression cannot be written back
            continue;
        }
        m_tableColumns.append(i);
        if (c.PrimaryKey)
            m_keyIndexes.append(i);
    }
    // Without a flagged primary key, a column whose origin name is ID in any letter case stands in
    // for it. With neither, the result stays read-only, since no WHERE clause could pick out a
    // row.
    if (m_keyIndexes.isEmpty())
        for (int i : std::as_const(m_tableColumns))
            if (columns[i].OriginColumn.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                m_keyIndexes.append(i);
    if (m_keyIndexes.isEmpty())
        return;
    // Set only here, after the checks, because a non-empty m_updateTable is what CanModify and the
    // editing methods go by.
    m_updateDatabase = database;
    m_updateTable = table;
    // The list follows the order of m_tableColumns. StoreReadBack and the comparison in PostUpdate
    // pair values with columns by that position, so the two orders must stay the same.
    QStringList names;
    for (int i : std::as_const(m_tableColumns))
        names.append(TEngineConnection::QuoteIdentifier(m_columns[i].OriginColumn));
    m_readBackList = names.join(QStringLiteral(", "));
}

// Compares position by position, so the same columns in another order count as a new layout.
bool TEngineQuery::SameLayout(const QVector<TEngineColumn> &columns) const
{
    if (columns.size() != m_columns.size())
        return false;
    for (int i = 0; i < columns.size(); ++i) {
        const TEngineColumn &a = columns[i], &b = m_columns[i];
        if (a.Name != b.Name || a.Type != b.Type || a.OriginTable != b.OriginTable ||
            a.OriginColumn != b.OriginColumn)
            return false;
    }
    return true;
}

void TEngineQuery::InternalOpen()
{
    TEngineResult r = Run();
    // The fields must exist before the records arrive, as each record holds its values by column
    // position.
    DefineFields(r.Columns);
    m_rowsAffected = r.RowsAffected;
    SetFetchedRecords(std::move(r.Fetched));
}

void TEngineQuery::InternalRefresh()
{
    // The statement runs before anything is touched, so a failure leaves the present fields and
    // rows in place. With an unchanged layout the field objects are kept, and pointers to them
    // stay valid.
    TEngineResult r = Run();
    if (!SameLayout(r.Columns)) {
        ClearDataFields();
        DefineFields(r.Columns);
    }
    m_rowsAffected = r.RowsAffected;
    SetFetchedRecords(std::move(r.Fetched));
}

void TEngineQuery::InternalClose()
{
    ReleaseRowLock();
}

QString TEngineQuery::QualifiedTable() const
{
    const QString table = TEngineConnection::QuoteIdentifier(m_updateTable);
    return m_updateDatabase.isEmpty()
               ? table
               : TEngineConnection::QuoteIdentifier(m_updateDatabase) + QLatin1Char('.') + table;
}

// Builds the condition that picks out one row, for example ORDER_ID = 7 AND LINE = 2 for a
// two-column key. A null key value is refused, because "= NULL" matches no row in SQL and the
// statement would quietly do nothing.
QString TEngineQuery::KeyCondition(const QVector<QVariant> &row) const
{
    const TEngineConnection &c = CheckConnection();
    QStringList parts;
    for (int i : m_keyIndexes) {
        if (row[i].isNull())
            throw EDatabaseError(
                QStringLiteral("The record has no key value in '%1'").arg(Fields()[i]->FieldName()));
        parts.append(TEngineConnection::QuoteIdentifier(m_columns[i].OriginColumn) + QStringLiteral(" = ") +
                     c.QuoteLiteral(row[i]));
    }
    return parts.join(QStringLiteral(" AND "));
}

void TEngineQuery::StoreReadBack(QVector<QVariant> &&values)
{
    QVector<QVariant> &edit = EditValues();
    // Maps list positions back to column positions: with m_tableColumns {0, 2}, values[1] goes to
    // edit[2], and the expression in column 1 keeps its value.
    for (int j = 0; j < m_tableColumns.size() && j < values.size(); ++j)
        edit[m_tableColumns[j]] = std::move(values[j]);
}

QString TEngineQuery::RowLockName(const QVector<QVariant> &row) const
{
    // Named locks identify a row by a whole-number ID; other keys are not locked.
    if (m_keyIndexes.size() != 1 || !IsIntegerType(Fields()[m_keyIndexes[0]]->DataType()))
        return QString();
    const QVariant &id = row[m_keyIndexes[0]];
    if (id.isNull())
        return QString();
    const TEngineConnection &c = CheckConnection();
    // The connection's current database fills in when the result named none, so the lock name is
    // built from a database, a table and an ID in either case.
    return c.RowLockName(m_updateDatabase.isEmpty() ? c.Database() : m_updateDatabase, m_updateTable,
                         id.toLongLong());
}

// Answers true when the row may be edited, which includes rows that have no lock name; for those
// PostUpdate's comparison is the guard. At most one lock is held, so moving to another row gives
// up the earlier lock first, even if the new one is then refused.
bool TEngineQuery::TakeRowLock(const QVector<QVariant> &row)
{
    const QString name = RowLockName(row);
    if (name.isEmpty() || name == m_heldLock)
        return true;
    ReleaseRowLock();
    if (!CheckConnection().GetLock(name, 0))
        return false;
    m_heldLock = name;
    return true;
}

void TEngineQuery::ReleaseRowLock()
{
    if (m_heldLock.isEmpty())
        return;
    // The name is cleared before the call to the server, so m_heldLock is empty even if the
    // release throws, and a second call returns at once.
    const QString name = std::exchange(m_heldLock, QString());
    if (m_connection && m_connection->IsConnected()) {
        try {
            m_connection->ReleaseLock(name);
        } catch (const EEngineError &) {
            // A lost session has released it already.
        }
    }
}

void TEngineQuery::InternalEdit()
{
    if (!m_lockRows || m_updateTable.isEmpty())
        return;
    // Throwing here reports the refusal before any value is changed, rather than at post time.
    if (!TakeRowLock(*CurrentRecord()))
        throw EEngineError(
            TEngineErrorClass::RowLocked,
            QStringLiteral("Cannot lock the row in the table \"%1\": another user is editing it")
                .arg(m_updateTable));
}

void TEngineQuery::InternalCancel()
{
    ReleaseRowLock();
}

void TEngineQuery::InternalPost()
{
    if (m_updateTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    if (State() == dsInsert)
        PostInsert();
    else
        PostUpdate();
}

void TEngineQuery::PostInsert()
{
    TEngineConnection &c = CheckConnection();
    const QVector<QVariant> &values = EditValues();
    // Only what was assigned is sent, so the table's defaults fill the rest.
    QVector<int> columns;
    columns.reserve(m_tableColumns.size());
    for (int i : std::as_const(m_tableColumns))
        if (FieldAssigned(i) && !m_columns[i].Generated)
            columns.append(i);
    // Rows inserted one after another usually assign the same columns: the head is kept. The text
    // is built in UTF-8, as the engine sends it.
    if (columns != m_insertColumns || m_insertHead.isEmpty()) {
        // Rebuilt only when the set of columns differs. With NAME and QTY assigned, the head ends
        // in (NAME, QTY) VALUES ( and the tail is ) RETURNING plus the read-back list. The test
        // for an empty head matters for a first insert with nothing assigned, whose empty column
        // list equals the cleared m_insertColumns.
        QStringList names;
        for (int i : std::as_const(columns))
            names.append(TEngineConnection::QuoteIdentifier(m_columns[i].OriginColumn));
        m_insertHead = (QStringLiteral("INSERT INTO ") + QualifiedTable() + QStringLiteral(" (") +
                        names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ("))
                           .toUtf8();
        m_insertTail = (QStringLiteral(") RETURNING ") + m_readBackList).toUtf8();
        m_insertColumns = columns;
    }
    QByteArray sql;
    // The 48 bytes per value are only a starting capacity to spare reallocations; three columns
    // reserve 144 beyond head and tail, and longer literals still grow the buffer.
    sql.reserve(m_insertHead.size() + m_insertTail.size() + 48 * columns.size());
    sql += m_insertHead;
    for (int k = 0; k < columns.size(); ++k) {
        if (k)
            sql += ", ";
        c.AppendLiteralUtf8(sql, values[columns[k]]);
    }
    sql += m_insertTail;
    TEngineResult r = c.QueryUtf8(sql);
    m_rowsAffected = r.Rows.size();
    if (r.Rows.isEmpty())
        return;
    // This overwrites the edit buffer that values refers to, so the lookup below sees the stored
    // row, with defaults and a generated ID filled in.
    StoreReadBack(std::move(r.Rows.first()));
    // A statement that returns rows reports no insert ID of its own, and keys set by a trigger
    // never had one: the new ID is the one read back.
    int idColumn = -1;
    for (int i : std::as_const(m_tableColumns))
        if (m_columns[i].AutoIncrement)
            idColumn = i;
    // With no auto-increment column, a single whole-number key serves as the ID. A composite or
    // text key leaves m_lastInsertID as it was.
    if (idColumn < 0 && m_keyIndexes.size() == 1 && IsIntegerType(Fields()[m_keyIndexes[0]]->DataType()))
        idColumn = m_keyIndexes[0];
    if (idColumn >= 0 && !values[idColumn].isNull())
        m_lastInsertID = values[idColumn].toLongLong();
}

// Writes the changed columns in one transaction: lock and reread the row, compare it with the old
// values, update, then read the result back. An exception leaves the edit values and the row lock
// as they were, so the user can correct the record and post again or cancel.
void TEngineQuery::PostUpdate()
{
    TEngineConnection &c = CheckConnection();
    QVector<QVariant> &values = EditValues();
    const QVector<QVariant> &old = *OldValues();
    QString assignments;
    // Only changed columns are sent; if QTY goes from 5 to 6 and NAME is untouched, the list is
    // QTY = 6. Generated columns are left out because the server computes them.
    for (int i : std::as_const(m_tableColumns)) {
        if (!FieldChanged(i) || m_columns[i].Generated)
            continue;
        if (!assignments.isEmpty())
            assignments += QStringLiteral(", ");
        assignments += TEngineConnection::QuoteIdentifier(m_columns[i].OriginColumn) + QStringLiteral(" = ") +
                       c.QuoteLiteral(values[i]);
    }
    if (assignments.isEmpty()) {
        ReleaseRowLock();
        return; // nothing changed, nothing to write
    }
    const QString table = QualifiedTable();
    // Inside a transaction the caller began, the statements join it, and committing or rolling
    // back is left to the caller.
    const bool ownTransaction = !c.InTransaction();
    if (ownTransaction)
        c.Begin();
    try {
        // The row as stored now must still be the row that was read, or another writer (one
        // that took no row lock) changed it meanwhile; FOR UPDATE holds it until the commit.
        const TEngineResult current =
            c.Query(QStringLiteral("SELECT ") + ReadBackList() + QStringLiteral(" FROM ") + table +
                    QStringLiteral(" WHERE ") + KeyCondition(old) + QStringLiteral(" FOR UPDATE"));
        if (current.Rows.isEmpty())
            throw EDatabaseError(QStringLiteral("The record has been deleted by another user."));
        const QVector<QVariant> &stored = current.Rows.first();
        // Every table column that was read is compared, not just the edited ones. If QTY was read
        // as 5 and is now 8, the post is refused even when only NAME was edited.
        for (int j = 0; j < m_tableColumns.size(); ++j)
            if (!SameValue(stored[j], old[m_tableColumns[j]]))
                throw EDatabaseError(
                    QStringLiteral(
                        "The record has been changed by another user (field '%1'). Refresh it and enter "
                        "the changes again.")
                        .arg(Fields()[m_tableColumns[j]]->DisplayLabel()));
        // The old values locate the row, because the key itself may have been edited. Changing ID
        // from 7 to 9 updates WHERE ID = 7, and the reread below has to use the new values and
        // look for 9.
        m_rowsAffected = c.Exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments +
                                QStringLiteral(" WHERE ") + KeyCondition(old));
        TEngineResult reread = c.Query(QStringLiteral("SELECT ") + ReadBackList() + QStringLiteral(" FROM ") +
                                       table + QStringLiteral(" WHERE ") + KeyCondition(values));
        // Committed before the read-back is stored, so a failed commit does not replace what the
        // user entered.
        if (ownTransaction)
            c.Commit();
        if (!reread.Rows.isEmpty())
            StoreReadBack(std::move(reread.Rows.first()));
    } catch (...) {
        // A failed rollback is swallowed so that the caller gets the error that caused it. The
        // InTransaction test skips the rollback when the transaction has already ended.
        if (ownTransaction && c.InTransaction()) {
            try {
                c.Rollback();
            } catch (const EEngineError &) {
            }
        }
        throw;
    }
    ReleaseRowLock();
}

void TEngineQuery::InternalDelete()
{
    if (m_updateTable.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    TEngineConnection &c = CheckConnection();
    const QVector<QVariant> &row = *CurrentRecord();
    // A row another user is editing is not deleted under them.
    if (m_lockRows && !TakeRowLock(row))
        throw EEngineError(
            TEngineErrorClass::RowLocked,
            QStringLiteral("Cannot lock the row in the table \"%1\": another user is editing it")
                .arg(m_updateTable));
    try {
        m_rowsAffected = c.Exec(QStringLiteral("DELETE FROM ") + QualifiedTable() +
                                QStringLiteral(" WHERE ") + KeyCondition(row));
    } catch (...) {
        // In dsEdit the lock belongs to the edit in progress and must outlive a failed delete. In
        // other states it was taken for this delete alone and is given back.
        if (State() != dsEdit)
            ReleaseRowLock();
        throw;
    }
    ReleaseRowLock();
}
