/*
 * Compares the schemas of two databases on one connection and returns the statements that turn the
 * target into the source. Each database is selected in turn and read into a TObjects: tables are
 * split into lines that can be compared one by one, while views, routines, triggers and events
 * stay whole texts. SchemaDifference then sorts the differences into lists by kind of statement
 * and joins them in an order that respects dependencies. Nothing is changed in either database
 * here; the connection's current database is switched during the work and set back at the end.
 */
#include "tools/uSchemaCompare.h"

#include "platform/catalog/Catalog.h"
#include "platform/engine/Engine.h"

#include <QHash>
#include <QMap>

namespace {

QString Name(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// A table as its creation text shows it, one entry per line that can change on its own.
struct TTableText
{
    QStringList ColumnNames;            // in order
    // The definition is the whole line, name included and trailing comma removed, so it can follow
    // ADD COLUMN or MODIFY COLUMN as it stands. Key and foreign key lines are likewise ready to
    // follow ADD.
    QHash<QString, QString> Columns;    // name -> definition
    QMap<QString, QString> Keys;        // "PRIMARY" or the index name -> its line
    QMap<QString, QString> ForeignKeys; // constraint name -> its line
    QString Comment;                    // the table's COMMENT=... or ''
    QString CreateWithoutForeignKeys;
};

// Expects the outer quotes to be there: the first and last characters are cut off unchecked, then
// each doubled quote inside becomes a single one.
QString Unquote(const QString &aQuoted)
{
    QString s = aQuoted.mid(1, aQuoted.size() - 2);
    return s.replace(QLatin1String("\"\""), QLatin1String("\""));
}

// The quoted name at the start of aText ("name" ...), and where it ends.
QString LeadingName(const QString &aText, int &aEnd)
{
    if (!aText.startsWith(u'"'))
        return QString();
    int i = 1;
    // A doubled quote belongs to the name and is stepped over as a pair. For "a""b" int the scan
    // passes the pair at 2 and 3, stops at 5 and sets aEnd to 6, and the result is a"b. Text that
    // doesn't start with a quote gives an empty name and leaves aEnd as it was.
    while (i < aText.size()) {
        if (aText.at(i) == u'"') {
            if (i + 1 < aText.size() && aText.at(i + 1) == u'"') {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    aEnd = i + 1;
    return Unquote(aText.left(aEnd));
}

// Relies on the creation text having one definition per line with names in double quotes; the
// start of a trimmed line decides what it is.
TTableText ReadTable(TCatalog &aCatalog, const QString &aTable)
{
    TTableText t;
    const QString text =
        TCatalog::DoubledQuoteLiterals(aCatalog.CreateSQL(TCatalogObjectType::Table, aTable));
    const QStringList lines = text.split(u'\n');
    QStringList kept;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        const bool last = i == lines.size() - 1;
        if (i == 0 || last) {
            if (last) {
                // Taken from the word COMMENT to the end of the line, so ") ENGINE=InnoDB
                // COMMENT='Orders'" gives "COMMENT='Orders'", which ALTER TABLE accepts unchanged.
                const int at = line.indexOf(QLatin1String(" COMMENT='"));
                if (at >= 0)
                    t.Comment = line.mid(at + 1);
            }
            kept << lines.at(i);
            continue;
        }
        if (line.endsWith(u','))
            line.chop(1);
        int end = 0;
        if (line.startsWith(u'"')) {
            const QString col = LeadingName(line, end);
            t.ColumnNames << col;
            t.Columns.insert(col, line);
        } else if (line.startsWith(QLatin1String("PRIMARY KEY"))) {
            t.Keys.insert(QStringLiteral("PRIMARY"), line);
        } else if (line.startsWith(QLatin1String("CONSTRAINT ")) &&
                   line.contains(QLatin1String(" FOREIGN KEY "))) {
            // The constraint name starts after the 11 characters of "CONSTRAINT ". The continue
            // keeps the line out of the rebuilt creation text, so the key can be added later by a
            // statement of its own.
            t.ForeignKeys.insert(LeadingName(line.mid(11), end), line);
            continue;
        } else {
            // Searched for anywhere in the line because words such as UNIQUE may come before KEY;
            // the offset of 4 lands on the opening quote of the name.
            const int at = line.indexOf(QLatin1String("KEY \""));
            if (at >= 0)
                t.Keys.insert(LeadingName(line.mid(at + 4), end), line);
        }
        // Each definition gets its comma back whether it had one or not: if the last one was a
        // foreign key now left out, the line before it has become the last.
        kept << QStringLiteral("  ") + line + u',';
    }
    // The last definition line before the closing one keeps no comma.
    if (kept.size() >= 2 && kept.at(kept.size() - 2).endsWith(u','))
        kept[kept.size() - 2].chop(1);
    t.CreateWithoutForeignKeys = kept.join(u'\n');
    return t;
}

struct TObjects
{
    QMap<QString, TTableText> Tables;
    // Kind ("VIEW", "FUNCTION", "PROCEDURE", "TRIGGER", "EVENT") -> name -> creation text.
    QMap<QString, QMap<QString, QString>> Others;
};

// A text without its database's name in front of the names it uses (the server writes it into a
// view's stored text), so the same object compares equal in any database.
QString WithoutDatabase(const QString &aText, const QString &aDatabase)
{
    QString s = aText;
    s.remove(TEngineConnection::QuoteIdentifier(aDatabase) + u'.');
    // The backquoted form is built by hand, with backquotes in the name doubled, since a stored
    // text may use it instead of the form QuoteIdentifier gives.
    s.remove(u'`' + QString(aDatabase).replace(u'`', QLatin1String("``")) + QLatin1String("`."));
    return s;
}

// aDatabase must already be the connection's current database: the name passed in selects nothing
// and only serves to strip the prefix from the texts. The event query depends on DATABASE() for
// the same reason.
TObjects ReadDatabase(TEngineConnection &aConnection, const QString &aDatabase)
{
    TObjects o;
    TCatalog catalog(aConnection);
    for (const TCatalogTable &t : catalog.Tables())
        o.Tables.insert(t.Name, ReadTable(catalog, t.Name));
    for (const TCatalogView &v : catalog.Views())
        o.Others[QStringLiteral("VIEW")].insert(v.Name, catalog.CreateSQL(TCatalogObjectType::View, v.Name));
    for (const TCatalogRoutine &r : catalog.Functions())
        o.Others[QStringLiteral("FUNCTION")].insert(r.Name,
                                                    catalog.CreateSQL(TCatalogObjectType::Function, r.Name));
    for (const TCatalogRoutine &r : catalog.Procedures())
        o.Others[QStringLiteral("PROCEDURE")].insert(
            r.Name, catalog.CreateSQL(TCatalogObjectType::Procedure, r.Name));
    for (const TCatalogTrigger &tr : catalog.Triggers())
        o.Others[QStringLiteral("TRIGGER")].insert(
            tr.EngineName, catalog.CreateSQL(TCatalogObjectType::Trigger, tr.EngineName));
    const TEngineResult events = aConnection.Query(
        QStringLiteral("SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA = DATABASE()"));
    for (const QVariantList &row : events.Rows)
        o.Others[QStringLiteral("EVENT")].insert(
            row.value(0).toString(), catalog.CreateSQL(TCatalogObjectType::Event, row.value(0).toString()));
    for (auto &kind : o.Others)
        for (auto it = kind.begin(); it != kind.end(); ++it)
            it.value() = WithoutDatabase(it.value(), aDatabase);
    return o;
}

// A creation text without the definer, which names a user of one server and not of the schema.
QString WithoutDefiner(const QString &aText)
{
    QString s = aText;
    const int at = s.indexOf(QLatin1String(" DEFINER="));
    if (at >= 0) {
        // The 9 is the length of " DEFINER=". The blank before the word goes and the one after the
        // user stays, so CREATE DEFINER="a"@"b" VIEW becomes CREATE VIEW.
        int end = at + 9;
        // DEFINER="user"@"host" (or with backquotes): up to the next blank outside quotes.
        QChar quote;
        for (; end < s.size(); ++end) {
            const QChar ch = s.at(end);
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == u'"' || ch == u'`' || ch == u'\'') {
                quote = ch;
            } else if (ch == u' ') {
                break;
            }
        }
        s.remove(at, end - at);
    }
    return s;
}

// Remembers the connection's database when built and selects it again when destroyed; the
// switching in between is left to the user of the class.
class TDatabaseSwitch
{
  public:
    TDatabaseSwitch(TEngineConnection &aConnection)
        : FConnection(aConnection), FPrevious(aConnection.Database())
    {
    }
    ~TDatabaseSwitch()
    {
        // The destructor may run while another exception is unwinding, and one escaping from here
        // would end the program, so a failed switch back is swallowed. With no database selected
        // at the start there is nothing to return to.
        try {
            if (!FPrevious.isEmpty())
                FConnection.SetDatabase(FPrevious);
        } catch (...) {
        }
    }
    TDatabaseSwitch(const TDatabaseSwitch &) = delete;
    TDatabaseSwitch &operator=(const TDatabaseSwitch &) = delete;

  private:
    TEngineConnection &FConnection;
    QString FPrevious;
};

} // namespace

QStringList SchemaDifference(TEngineConnection &aConnection, const QString &aSourceDB,
                             const QString &aTargetDB)
{
    // Built before the first switch, so the former database comes back also when reading either
    // schema throws.
    TDatabaseSwitch back(aConnection);
    aConnection.SetDatabase(aSourceDB);
    const TObjects source = ReadDatabase(aConnection, aSourceDB);
    aConnection.SetDatabase(aTargetDB);
    const TObjects target = ReadDatabase(aConnection, aTargetDB);

    QStringList dropOthers, dropForeignKeys, dropTables, createTables, columns, keys, addForeignKeys,
        createOthers;
    // Views, routines, triggers and events: replaced when their text differs.
    for (const QString &kind : {QStringLiteral("TRIGGER"), QStringLiteral("EVENT"), QStringLiteral("VIEW"),
                                QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE")}) {
        const QMap<QString, QString> from = source.Others.value(kind);
        const QMap<QString, QString> to = target.Others.value(kind);
        // An object that differs lands in both lists, dropped here and created again below.
        // Definers are ignored in the comparison and left out of the new text, so the server makes
        // the user who runs the statement the definer.
        for (auto it = to.cbegin(); it != to.cend(); ++it)
            if (!from.contains(it.key()) ||
                WithoutDefiner(from.value(it.key())) != WithoutDefiner(it.value()))
                dropOthers << QStringLiteral("DROP %1 %2").arg(kind, Name(it.key()));
        for (auto it = from.cbegin(); it != from.cend(); ++it)
            if (!to.contains(it.key()) || WithoutDefiner(to.value(it.key())) != WithoutDefiner(it.value()))
                createOthers << WithoutDefiner(it.value());
    }
    // Triggers and events are made last, once the tables and routines they use exist.
    std::stable_sort(createOthers.begin(), createOthers.end(), [](const QString &a, const QString &b) {
        const auto rank = [](const QString &s) {
            return s.contains(QLatin1String(" TRIGGER ")) || s.contains(QLatin1String(" EVENT ")) ? 1 : 0;
        };
        return rank(a) < rank(b);
    });

    for (auto it = target.Tables.cbegin(); it != target.Tables.cend(); ++it) {
        const QString table = Name(it.key());
        const bool kept = source.Tables.contains(it.key());
        const TTableText from = source.Tables.value(it.key());
        // For a table that is going away, from is empty and all its foreign keys are dropped too,
        // so tables that refer to each other can then be dropped in any order. A key missing from
        // the source yields an empty string, which differs from any line.
        for (auto fk = it->ForeignKeys.cbegin(); fk != it->ForeignKeys.cend(); ++fk)
            if (!kept || from.ForeignKeys.value(fk.key()) != fk.value())
                dropForeignKeys
                    << QStringLiteral("ALTER TABLE %1 DROP FOREIGN KEY %2").arg(table, Name(fk.key()));
        if (!kept)
            dropTables << QStringLiteral("DROP TABLE %1").arg(table);
    }
    for (auto it = source.Tables.cbegin(); it != source.Tables.cend(); ++it) {
        const QString table = Name(it.key());
        if (!target.Tables.contains(it.key())) {
            // Tables are created in name order, so one may refer to another that doesn't exist
            // yet; its foreign keys therefore wait in addForeignKeys.
            createTables << it->CreateWithoutForeignKeys;
            for (const QString &fk : it->ForeignKeys)
                addForeignKeys << QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, fk);
            continue;
        }
        // On a const map operator[] returns a copy; binding it to a const reference keeps that
        // copy alive for the rest of the pass.
        const TTableText &to = target.Tables[it.key()];
        QStringList parts;
        // Columns are matched by name alone, so a renamed column counts as one dropped and one
        // added.
        for (const QString &col : to.ColumnNames)
            if (!it->Columns.contains(col))
                parts << QStringLiteral("DROP COLUMN %1").arg(Name(col));
        QString previous;
        for (const QString &col : it->ColumnNames) {
            // With source columns a, b, c and target columns a, c, the missing b is added AFTER a.
            // The name may be that of a column added earlier in the same ALTER TABLE, as the
            // server applies the parts from left to right.
            const QString where =
                previous.isEmpty() ? QStringLiteral(" FIRST") : QStringLiteral(" AFTER ") + Name(previous);
            if (!to.Columns.contains(col))
                parts << QStringLiteral("ADD COLUMN ") + it->Columns.value(col) + where;
            else if (to.Columns.value(col) != it->Columns.value(col))
                parts << QStringLiteral("MODIFY COLUMN ") + it->Columns.value(col);
            previous = col;
        }
        if (it->Comment != to.Comment)
            parts << (it->Comment.isEmpty() ? QStringLiteral("COMMENT=''") : it->Comment);
        if (!parts.isEmpty())
            columns << QStringLiteral("ALTER TABLE %1\n  ").arg(table) + parts.join(QStringLiteral(",\n  "));
        QStringList keyParts;
        // A changed key is dropped and added again within one ALTER TABLE, the drop first so that
        // its name is free.
        for (auto k = to.Keys.cbegin(); k != to.Keys.cend(); ++k)
            if (it->Keys.value(k.key()) != k.value())
                keyParts << (k.key() == QLatin1String("PRIMARY")
                                 ? QStringLiteral("DROP PRIMARY KEY")
                                 : QStringLiteral("DROP INDEX %1").arg(Name(k.key())));
        for (auto k = it->Keys.cbegin(); k != it->Keys.cend(); ++k)
            if (to.Keys.value(k.key()) != k.value())
                keyParts << QStringLiteral("ADD ") + k.value();
        if (!keyParts.isEmpty())
            keys << QStringLiteral("ALTER TABLE %1\n  ").arg(table) + keyParts.join(QStringLiteral(",\n  "));
        for (auto fk = it->ForeignKeys.cbegin(); fk != it->ForeignKeys.cend(); ++fk)
            if (to.ForeignKeys.value(fk.key()) != fk.value())
                addForeignKeys << QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, fk.value());
    }
    // The order matters: triggers go before their tables, whose removal would take them along and
    // make a later DROP TRIGGER fail. Foreign keys go before the tables and indexes they hold in
    // place, and return only once tables, columns and keys are ready.
    return dropOthers + dropForeignKeys + dropTables + createTables + columns + keys + addForeignKeys +
           createOthers;
}
