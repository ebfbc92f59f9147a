/*
 * Reads table names, columns and foreign keys from the database and turns a choice of tables into
 * one SELECT text. The keys found by ReadForeignKeys are meant as input to BuildSQL, which touches
 * no database itself. A finished text goes into the one lasting query through SetSQL, which leaves
 * it closed; its rows are reached through ResultDataSet once it is opened. The catalogue reads use
 * result sets of their own, so they do not disturb that query.
 */
#include "data/uQueryBuilder.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uSystemTables_p.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"

using namespace SystemTablesDetail;

TfqbEDBEngine::TfqbEDBEngine(QObject *aOwner) : QObject(aOwner), FQuery(new TvqQuery(this)) {}

TfqbEDBEngine::~TfqbEDBEngine() = default;

void TfqbEDBEngine::SetDatabase(const QString &aValue)
{
    // Rows opened under the former database name must not stay on view under the new one.
    FQuery->Close();
    FDatabase = aValue;
}

void TfqbEDBEngine::ReadTableList(QStringList &aTableList)
{
    aTableList.clear();
    aTableList = FirstColumn(QStringLiteral(" SELECT Name FROM Information.Tables ORDER BY Name "));
}

void TfqbEDBEngine::ReadFieldList(const QString &aTableName, QList<TfqbField> &aFieldList)
{
    TvqQuery table;
    try {
        // The condition is false for every row, so opening yields the field definitions without
        // fetching data.
        table.SetSQL(QStringLiteral(" SELECT * FROM ") + QuotedTableIdentifier(aTableName) +
                     QStringLiteral(" WHERE 1 = 0 "));
        table.Open();
    } catch (const std::exception &e) {
        Tell(ExceptionMessage(e));
        return;
    }
    // Entries are appended only after a successful open, and the caller's list is not cleared
    // first. "*" is no real column, so its type stays empty.
    aFieldList << TfqbField{QStringLiteral("*"), QString()};
    for (const TField *f : table.Fields())
        aFieldList << TfqbField{f->FieldName(), FieldTypeName(f->DataType())};
}

// The constraint's Name is passed on as FromColumn, so a join built from it relies on the
// constraint being named after its column. The sort order matters too: BuildSQL takes the first
// key that fits.
QList<TfqbForeignKey> TfqbEDBEngine::ReadForeignKeys(const QString &aTableName)
{
    QList<TfqbForeignKey> keys;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(
            " SELECT TableName, Name, TargetTable FROM Information.Constraints "
            " WHERE (TableName = :TableName OR TargetTable = :TableName) AND NOT TargetTable IS NULL "
            " ORDER BY TableName, Name "),
        {{QStringLiteral("TableName"), aTableName}});
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next())
            keys << TfqbForeignKey{rows->FieldByName(QStringLiteral("TableName"))->AsString(),
                                   rows->FieldByName(QStringLiteral("Name"))->AsString(),
                                   rows->FieldByName(QStringLiteral("TargetTable"))->AsString()};
    return keys;
}

void TfqbEDBEngine::SetSQL(const QString &aValue)
{
    FQuery->Close();
    FQuery->SetSQL(aValue);
}

// With Orders ("*"), Customers (Name) and a key Orders.CustomerID to Customers, and aliases Or and
// Cu, the text reads, quotes aside: SELECT Or.*, Cu.Name FROM Orders Or LEFT JOIN Customers Cu ON
// Cu.ID = Or.CustomerID.
QString TfqbEDBEngine::BuildSQL(const QList<TfqbTableChoice> &aTables,
                                const QList<TfqbForeignKey> &aForeignKeys)
{
    if (aTables.isEmpty())
        return QString();
    QStringList used;
    QStringList aliases;
    // Two tables can share their first two letters, or one table can be chosen twice, so the
    // prefix alone would not tell them apart.
    for (const TfqbTableChoice &t : aTables)
        aliases << UniqueAlias(t.TableName.left(2), used);
    const auto ident = [](const QString &aName) { return TEngineConnection::QuoteIdentifier(aName); };
    QStringList columns;
    for (int i = 0; i < aTables.size(); ++i) {
        const QString a = ident(aliases[i]);
        for (const QString &c : aTables[i].Columns)
            columns << (c == QLatin1String("*") ? a + QStringLiteral(".*") : a + u'.' + ident(c));
    }
    if (columns.isEmpty())
        columns << QStringLiteral("*");
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                  QStringLiteral("\r FROM ") + QuotedTableIdentifier(aTables[0].TableName) + u' ' +
                  ident(aliases[0]);
    for (int i = 1; i < aTables.size(); ++i) {
        QString on;
        // Only tables before i are tried, because ON may name only aliases already introduced. The
        // break below leaves just the key loop; the test of "on" ends this one.
        for (int j = 0; j < i && on.isEmpty(); ++j)
            for (const TfqbForeignKey &k : aForeignKeys) {
                // Here the table being joined holds the key; in the second case the earlier table
                // holds it. The side pointed to is matched by its ID column.
                if (k.FromTable == aTables[i].TableName && k.ToTable == aTables[j].TableName) {
                    on = ident(aliases[i]) + u'.' + ident(k.FromColumn) + QStringLiteral(" = ") +
                         ident(aliases[j]) + QStringLiteral(".\"ID\"");
                    break;
                }
                if (k.FromTable == aTables[j].TableName && k.ToTable == aTables[i].TableName) {
                    on = ident(aliases[i]) + QStringLiteral(".\"ID\" = ") + ident(aliases[j]) + u'.' +
                         ident(k.FromColumn);
                    break;
                }
            }
        // LEFT JOIN keeps earlier rows that have no match. Without a key every combination is
        // returned: 3 rows and 4 rows give 12.
        sql += on.isEmpty() ? QStringLiteral("\r CROSS JOIN ") + QuotedTableIdentifier(aTables[i].TableName) +
                                  u' ' + ident(aliases[i])
                            : QStringLiteral("\r LEFT JOIN ") + QuotedTableIdentifier(aTables[i].TableName) +
                                  u' ' + ident(aliases[i]) + QStringLiteral(" ON ") + on;
    }
    return sql;
}
