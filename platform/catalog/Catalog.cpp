// Catalog facts from information_schema of DATABASE(); creation texts from SHOW CREATE; descriptions
// written back as comments with the rest of each definition kept.
#include "platform/catalog/Catalog.h"
#include "platform/engine/EngineMode.h"
#include "platform/rtl/SqlLexer.h"

#include <QHash>

namespace {

using P = TEngineParams;

// A row shorter than i yields an invalid QVariant, so a missing column and a server NULL both read
// as an empty string; callers that must tell NULL apart test row.value(i).isNull() themselves.
QString Str(const QVector<QVariant> &row, int i)
{
    return row.value(i).toString();
}

// NULL and a missing column give 0. The 64-bit value is narrowed to int, so only columns whose
// values fit an int belong here.
int Int(const QVector<QVariant> &row, int i)
{
    return row.value(i).isNull() ? 0 : int(row.value(i).toLongLong());
}

// Characters as the server counts them (code points, not UTF-16 units).
int CharCount(const QString &text)
{
    // A surrogate pair is one element in UCS-4: a text holding just U+1F600 has size() 2 but
    // counts as 1 here.
    return int(text.toUcs4().size());
}

// SHOW CREATE leaves out table options and index comments while the session's mode carries the ANSI
// flag; the flag is dropped for the duration (ANSI_QUOTES stays, so names keep their double quotes).
class TShowModeGuard
{
  public:
    // Nothing is changed when the session's mode has no ANSI flag, and the destructor then does
    // nothing either. If SetSessionMode throws here, the object is never completed, so its
    // destructor does not run and no restore is tried.
    explicit TShowModeGuard(TEngineConnection &connection) : m_connection(connection)
    {
        // Asked before the mode is touched, because the answer decides which of two ways the
        // destructor uses to put the mode back.
        m_held = SessionModeHeld(connection);
        m_saved =
            connection.Query(QStringLiteral("SELECT @@SESSION.sql_mode")).Rows.value(0).value(0).toString();
        // Splitting into whole flags matters: a search in the plain text would also find "ANSI"
        // inside "ANSI_QUOTES". An empty answer gives an empty list, and so no change.
        QStringList flags = m_saved.split(u',', Qt::SkipEmptyParts);
        if (!flags.contains(QLatin1String("ANSI")))
            return;
        flags.removeAll(QStringLiteral("ANSI"));
        // ANSI is a combined mode that switches these four on as well, so they are named one by
        // one to keep their effect once the flag is gone. "ANSI,STRICT_TRANS_TABLES" becomes
        // "STRICT_TRANS_TABLES,REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE".
        for (const char *f : {"REAL_AS_FLOAT", "PIPES_AS_CONCAT", "ANSI_QUOTES", "IGNORE_SPACE"})
            if (!flags.contains(QLatin1String(f)))
                flags.append(QString::fromLatin1(f));
        m_changed = true;
        SetSessionMode(connection, flags.join(u','));
    }
    ~TShowModeGuard()
    {
        if (!m_changed)
            return;
        // The destructor may run while another exception unwinds the stack, and an exception
        // leaving it would end the program, so a failure to restore is swallowed.
        try {
            // A mode set by the caller goes back exactly as it was read; otherwise the session
            // returns to the mode the program normally works in.
            if (m_held)
                SetSessionMode(m_connection, m_saved);
            else
                RestoreProgramMode(m_connection);
        } catch (...) {
            // A lost session takes its mode with it.
        }
    }
    // A copy would restore the mode a second time, perhaps after other code had set a new one.
    TShowModeGuard(const TShowModeGuard &) = delete;
    TShowModeGuard &operator=(const TShowModeGuard &) = delete;

  private:
    // Held by reference: the connection must outlive the guard.
    TEngineConnection &m_connection;
    // The complete mode text from before the change, written back only when m_held is set.
    QString m_saved;
    bool m_held = false; // the session was in a mode of the caller's own
    bool m_changed = false;
};

// Reads a double-quoted identifier starting at pos; returns its name and moves pos past it.
std::optional<QString> ReadQuotedName(const QString &text, int &pos)
{
    // On failure pos stays where it was. It must point exactly at the opening quote; leading
    // blanks are for the caller to skip.
    if (pos >= text.size() || text.at(pos) != u'"')
        return std::nullopt;
    QString name;
    for (int i = pos + 1; i < text.size(); ++i) {
        if (text.at(i) == u'"') {
            // A doubled quote stands for one quote inside the name, so "a""b" gives a"b and the
            // scan goes on.
            if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                name += u'"';
                ++i;
                continue;
            }
            pos = i + 1;
            return name;
        }
        name += text.at(i);
    }
    // The text ended before a closing quote, so there is no name to trust and pos has not moved.
    return std::nullopt;
}

// The column definition with its COMMENT clause set to literal: the existing clause is replaced,
// otherwise one is added before a column CHECK (or at the end). Quoted texts and bracketed
// expressions are skipped, so a default or expression that contains "COMMENT" is left alone.
QString WithComment(const QString &definition, const QString &literal)
{
    struct TWord
    {
        // Upper case lets the keyword tests below match whatever case the definition is written
        // in.
        QString Upper;
        qsizetype Start;
    };
    QList<TWord> words;
    // Bracket nesting; only words and strings at depth 0 belong to the column definition itself.
    int depth = 0;
    // Half-open range of the existing comment literal, both quotes included, so it can be cut out
    // and replaced whole.
    std::optional<std::pair<qsizetype, qsizetype>> commentLiteral;
    // Offset of the first CHECK outside brackets, or -1 when the column has none.
    qsizetype checkAt = -1;
    // The server's text writes its literals with backslash escapes.
    TSqlLexOptions serverMode;
    serverMode.BackslashEscapes = true;
    serverMode.CarriageReturnEndsLine = false;
    for (const TSqlToken &t : SqlTokens(definition, serverMode)) {
        const QChar c = definition.at(t.Start);
        if (t.Kind == TSqlTokenKind::String) {
            // A string is the comment only when the last word before it, blanks aside, is COMMENT.
            // In DEFAULT 'COMMENT' the last word is DEFAULT, so that string is passed over. The
            // first match wins.
            if (depth == 0 && !words.isEmpty() && words.last().Upper == QLatin1String("COMMENT") &&
                !commentLiteral)
                commentLiteral = std::pair{t.Start, t.End()};
            continue;
        }
        // Quoted names never become words, so a column that is itself called "comment" cannot be
        // taken for the keyword.
        if (t.Kind == TSqlTokenKind::Blank || t.IsQuoted() || t.IsComment())
            continue;
        if (t.Kind == TSqlTokenKind::Symbol && c == u'(') {
            ++depth;
            continue;
        }
        if (t.Kind == TSqlTokenKind::Symbol && c == u')') {
            --depth;
            continue;
        }
        if (depth != 0)
            continue;
        // Punctuation breaks a COMMENT 'x' pair too.
        words.append({definition.mid(t.Start, t.Length).toUpper(), t.Start});
        if (words.last().Upper == QLatin1String("CHECK") && checkAt < 0)
            checkAt = t.Start;
    }
    // Only the literal is exchanged; the COMMENT keyword before it and everything after it stay:
    // "a" int COMMENT 'x' CHECK ("a" > 0) with 'y' gives "a" int COMMENT 'y' CHECK ("a" > 0).
    if (commentLiteral)
        return definition.left(commentLiteral->first) + literal + definition.mid(commentLiteral->second);
    // The left part already ends with the blank that stood before CHECK, so only the blank after
    // the literal is added: "a" int CHECK ("a" > 0) becomes "a" int COMMENT 'y' CHECK ("a" > 0).
    if (checkAt >= 0)
        return definition.left(checkAt) + QStringLiteral("COMMENT ") + literal + u' ' +
               definition.mid(checkAt);
    return definition + QStringLiteral(" COMMENT ") + literal;
}

// An empty or unknown mode counts as In, so a parameter for which the server reports no mode is
// treated as input.
TCatalogParamMode ModeOf(const QString &mode)
{
    if (mode.compare(QLatin1String("OUT"), Qt::CaseInsensitive) == 0)
        return TCatalogParamMode::Out;
    if (mode.compare(QLatin1String("INOUT"), Qt::CaseInsensitive) == 0)
        return TCatalogParamMode::InOut;
    return TCatalogParamMode::In;
}

// Only foreign keys carry this caption, in EnforcingIndex; TCatalogIndex::Name keeps the server's
// PRIMARY. SetForeignKeyDescription compares against the caption, so the two texts must stay the
// same.
QString IndexCaption(const QString &serverName)
{
    return serverName == QLatin1String("PRIMARY") ? QStringLiteral("PrimaryKey") : serverName;
}

} // namespace

TCatalog::TCatalog(TEngineConnection &connection) : m_connection(connection) {}

// Needs both texts because the bare type cannot show a flag column: dataType "tinyint" is
// SmallInt, but with columnType "tinyint(1)" it is Boolean.
QString TCatalog::TypeName(const QString &dataType, const QString &columnType)
{
    // Keys are lower case because the lookup uses the lowered type; a key with a capital would
    // never be found.
    static const QHash<QString, QString> names = {
        {QStringLiteral("tinyint"), QStringLiteral("SmallInt")},
        {QStringLiteral("smallint"), QStringLiteral("SmallInt")},
        {QStringLiteral("mediumint"), QStringLiteral("Integer")},
        {QStringLiteral("int"), QStringLiteral("Integer")},
        {QStringLiteral("integer"), QStringLiteral("Integer")},
        {QStringLiteral("year"), QStringLiteral("Integer")},
        {QStringLiteral("bigint"), QStringLiteral("BigInt")},
        {QStringLiteral("bit"), QStringLiteral("BigInt")},
        {QStringLiteral("double"), QStringLiteral("Float")},
        {QStringLiteral("float"), QStringLiteral("Float")},
        {QStringLiteral("real"), QStringLiteral("Float")},
        {QStringLiteral("decimal"), QStringLiteral("Decimal")},
        {QStringLiteral("numeric"), QStringLiteral("Decimal")},
        {QStringLiteral("char"), QStringLiteral("Char")},
        {QStringLiteral("varchar"), QStringLiteral("VarChar")},
        {QStringLiteral("enum"), QStringLiteral("VarChar")},
        {QStringLiteral("set"), QStringLiteral("VarChar")},
        {QStringLiteral("tinytext"), QStringLiteral("CLOB")},
        {QStringLiteral("text"), QStringLiteral("CLOB")},
        {QStringLiteral("mediumtext"), QStringLiteral("CLOB")},
        {QStringLiteral("longtext"), QStringLiteral("CLOB")},
        {QStringLiteral("json"), QStringLiteral("CLOB")},
        {QStringLiteral("tinyblob"), QStringLiteral("BLOB")},
        {QStringLiteral("blob"), QStringLiteral("BLOB")},
        {QStringLiteral("mediumblob"), QStringLiteral("BLOB")},
        {QStringLiteral("longblob"), QStringLiteral("BLOB")},
        {QStringLiteral("binary"), QStringLiteral("Byte")},
        {QStringLiteral("varbinary"), QStringLiteral("VarByte")},
        {QStringLiteral("date"), QStringLiteral("Date")},
        {QStringLiteral("datetime"), QStringLiteral("Timestamp")},
        {QStringLiteral("timestamp"), QStringLiteral("Timestamp")},
        {QStringLiteral("time"), QStringLiteral("Time")},
    };
    const QString type = dataType.toLower();
    const QString declared = columnType.toLower();
    // Tested before the table, which would otherwise answer SmallInt or BigInt. The prefix test
    // also accepts "tinyint(1) unsigned", while bit must be exactly "bit(1)": "bit(8)" stays
    // BigInt.
    if ((type == QLatin1String("tinyint") && declared.startsWith(QLatin1String("tinyint(1)"))) ||
        (type == QLatin1String("bit") && declared == QLatin1String("bit(1)")))
        return QStringLiteral("Boolean");
    // A type missing from the table comes back under the server's own name, in the case it was
    // passed in.
    return names.value(type, dataType);
}

// The type filter keeps views out; Views() lists those. Comments are decoded on the way out, since
// SetTableDescription stores them encoded.
QList<TCatalogTable> TCatalog::Tables()
{
    const TEngineResult r =
        m_connection.Query(QStringLiteral("SELECT TABLE_NAME, TABLE_COMMENT FROM information_schema.TABLES "
                                          "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE IN ('BASE TABLE', "
                                          "'SYSTEM VERSIONED') ORDER BY TABLE_NAME"));
    QList<TCatalogTable> out;
    for (const auto &row : r.Rows)
        out.append({Str(row, 0), DescriptionOfComment(Str(row, 1))});
    return out;
}

// Writes characters beyond U+FFFF as numeric escapes, so the stored comment holds no surrogate
// pairs: U+1F600 becomes &#x1F600;. DescriptionOfComment is the inverse, and the two must change
// together. A lone surrogate is copied as it is.
QString TCatalog::CommentOfDescription(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QString escape = QStringLiteral("&#x");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            out += escape + QString::number(uint(code), 16).toUpper() + u';';
            // The low half has been written as part of the escape; without this step it would be
            // copied again on its own.
            ++i;
        } else if (c == u'&' && QStringView(text).mid(i, 3) == escape) {
            // Text that already looks like an escape has its ampersand escaped, so a typed &#x41;
            // is stored as &#x26;#x41; and reads back as typed instead of as A.
            out += QStringLiteral("&#x26;");
        } else {
            out += c;
        }
    }
    return out;
}

QString TCatalog::DescriptionOfComment(const QString &comment)
{
    // Most comments hold no escape and can be returned without a scan.
    if (!comment.contains(QLatin1String("&#x")))
        return comment;
    QString out;
    out.reserve(comment.size());
    for (qsizetype i = 0; i < comment.size(); ++i) {
        if (QStringView(comment).mid(i, 3) == u"&#x") {
            const qsizetype end = comment.indexOf(u';', i + 3);
            bool ok = false;
            // Accepts one to six hex digits, enough for the highest code point, 10FFFF. A missing
            // semicolon gives end -1 and an empty escape gives end equal to i + 3; both leave ok
            // false, and the text is then copied literally.
            const uint code =
                end > i + 3 && end - i - 3 <= 6 ? comment.mid(i + 3, end - i - 3).toUInt(&ok, 16) : 0;
            if (ok && code <= 0x10FFFF) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                // The loop's own step then moves past the semicolon. Decoded characters are not
                // scanned again, so &#x26;#x41; yields &#x41; and stops there.
                i = end;
                continue;
            }
        }
        out += comment.at(i);
    }
    return out;
}

// Uses the same table types as Tables(), so the name of a view answers false.
bool TCatalog::TableExists(const QString &table)
{
    const TEngineResult r = m_connection.Query(
        QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                       "AND TABLE_NAME = :Table AND TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED')"),
        P{{QStringLiteral("Table"), table}});
    return Int(r.Rows.value(0), 0) > 0;
}

// An unknown table gives an empty list, not an error. The row indexes below follow the order of
// the SELECT list, so a column added to the query belongs at its end or shifts them all.
QList<TCatalogColumn> TCatalog::Columns(const QString &table)
{
    const TEngineResult r = m_connection.Query(
        QStringLiteral(
            "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, COLUMN_TYPE, "
            "CHARACTER_MAXIMUM_LENGTH, "
            "NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA, IS_GENERATED, "
            "GENERATION_EXPRESSION, CHARACTER_SET_NAME, COLLATION_NAME, COLUMN_COMMENT "
            "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :Table "
            "ORDER BY ORDINAL_POSITION"),
        P{{QStringLiteral("Table"), table}});
    QList<TCatalogColumn> out;
    for (const auto &row : r.Rows) {
        TCatalogColumn c;
        c.TableName = Str(row, 0);
        c.Name = Str(row, 1);
        c.OrdinalPos = Int(row, 2);
        const QString dataType = Str(row, 3).toLower();
        // The full declared type, such as varchar(50), while the lowered bare type is used only
        // for the decisions below.
        c.DataType = Str(row, 4);
        c.Type = TypeName(dataType, c.DataType);
        // The server also reports a maximum length for text and blob types, and that of longtext,
        // 4294967295, does not fit an int, so only the types declared with a length take it.
        if (QStringList{QStringLiteral("char"), QStringLiteral("varchar"), QStringLiteral("binary"),
                        QStringLiteral("varbinary")}
                .contains(dataType))
            c.Length = Int(row, 5);
        // Integer and floating types report a precision too, but it is not part of their
        // declaration, so only decimals carry it.
        if (dataType == QLatin1String("decimal") || dataType == QLatin1String("numeric")) {
            c.Precision = Int(row, 6);
            c.Scale = Int(row, 7);
        }
        c.Nullable = Str(row, 8) == QLatin1String("YES");
        // The server writes "NULL" for a nullable column without a default of its own.
        if (!row.value(9).isNull() && Str(row, 9) != QLatin1String("NULL"))
            c.DefaultExpr = Str(row, 9);
        const QString extra = Str(row, 10);
        // EXTRA can hold several attributes in one text, hence a search within it instead of a
        // comparison.
        c.AutoIncrement = extra.contains(QLatin1String("auto_increment"), Qt::CaseInsensitive);
        c.Computed = Str(row, 11) == QLatin1String("ALWAYS");
        // A generated column reports STORED GENERATED or VIRTUAL GENERATED in EXTRA; only the
        // stored kind counts as persistent.
        if (c.Computed) {
            c.ComputeExpr = Str(row, 12);
            c.Persistent = extra.contains(QLatin1String("STORED"), Qt::CaseInsensitive);
        }
        c.CharacterSet = Str(row, 13);
        c.Collation = Str(row, 14);
        c.Description = DescriptionOfComment(Str(row, 15));
        out.append(c);
    }
    return out;
}

// Reads all columns of the table for each call, so code that needs several columns should call
// Columns once. Names are compared without regard to case.
std::optional<TCatalogColumn> TCatalog::Column(const QString &table, const QString &column)
{
    for (const TCatalogColumn &c : Columns(table))
        if (c.Name.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

// The columns come in key order because Indexes sorts by SEQ_IN_INDEX. The list is empty when the
// table has no primary key.
QStringList TCatalog::PrimaryKey(const QString &table)
{
    for (const TCatalogIndex &i : Indexes(table))
        if (i.Primary)
            return i.Columns;
    return {};
}

// An empty table name returns the keys of all tables in the database. The query gives one row for
// each key column; the rows are first folded into keys, then each key is matched to an index, from
// which its description comes.
QList<TCatalogForeignKey> TCatalog::ForeignKeys(const QString &table)
{
    // The supporting index is chosen as the catalog view chooses it: the index named like the key's
    // column, else one that starts with that column, the primary key last.
    const TEngineResult r = m_connection.Query(
        QStringLiteral(
            "SELECT r.TABLE_NAME, r.CONSTRAINT_NAME, r.REFERENCED_TABLE_NAME, r.UPDATE_RULE, r.DELETE_RULE, "
            "k.COLUMN_NAME, k.REFERENCED_COLUMN_NAME "
            "FROM information_schema.REFERENTIAL_CONSTRAINTS r "
            "JOIN information_schema.KEY_COLUMN_USAGE k ON k.TABLE_SCHEMA = DATABASE() "
            "AND k.TABLE_NAME = r.TABLE_NAME AND k.CONSTRAINT_NAME = r.CONSTRAINT_NAME "
            "WHERE r.CONSTRAINT_SCHEMA = DATABASE() AND (:Table = '' OR r.TABLE_NAME = :Table) "
            "ORDER BY r.TABLE_NAME, r.CONSTRAINT_NAME, k.ORDINAL_POSITION"),
        P{{QStringLiteral("Table"), table}});
    QList<TCatalogForeignKey> out;
    for (const auto &row : r.Rows) {
        // Relies on the ORDER BY: the rows of one key are adjacent, so a change of table or
        // constraint name starts the next key. A two-column key is two rows and one entry.
        if (out.isEmpty() || out.last().TableName != Str(row, 0) ||
            out.last().ConstraintName != Str(row, 1)) {
            TCatalogForeignKey fk;
            fk.TableName = Str(row, 0);
            fk.ConstraintName = Str(row, 1);
            fk.TargetTable = Str(row, 2);
            fk.UpdateAction = Str(row, 3);
            fk.DeleteAction = Str(row, 4);
            out.append(fk);
        }
        // Both lists grow together, so the column at a position refers to the target column at the
        // same position.
        out.last().Columns.append(Str(row, 5));
        out.last().TargetColumns.append(Str(row, 6));
    }
    // Indexes are read once for each table, however many keys it has.
    QHash<QString, QList<TCatalogIndex>> indexes;
    for (TCatalogForeignKey &fk : out) {
        // A key on the single column CustomerID is called CustomerID; a key over several columns
        // takes its constraint name. Columns is never empty here, since the row that creates a key
        // also adds its first column.
        fk.Name = fk.Columns.size() == 1 ? fk.Columns.first() : fk.ConstraintName;
        if (!indexes.contains(fk.TableName))
            indexes.insert(fk.TableName, Indexes(fk.TableName));
        // The list stays alive while best points into it (a temporary copy would not).
        const QList<TCatalogIndex> &candidates = *indexes.constFind(fk.TableName);
        const TCatalogIndex *best = nullptr;
        int bestRank = 0;
        for (const TCatalogIndex &i : candidates) {
            // Only an index that leads with the key's first column can qualify.
            if (i.Columns.isEmpty() ||
                i.Columns.first().compare(fk.Columns.first(), Qt::CaseInsensitive) != 0)
                continue;
            // For a key fk_cust on CustomerID with candidates PRIMARY, idx_a and fk_cust, the
            // ranks are 1, 2 and 3, so fk_cust is chosen; an index named CustomerID would beat it
            // with 4.
            const int rank = i.Name.compare(fk.Columns.first(), Qt::CaseInsensitive) == 0  ? 4
                             : i.Name.compare(fk.ConstraintName, Qt::CaseInsensitive) == 0 ? 3
                             : i.Primary                                                   ? 1
                                                                                           : 2;
            // Equal ranks go to the name that sorts first, so the choice does not depend on the
            // order of the rows.
            if (!best || rank > bestRank ||
                (rank == bestRank && i.Name.compare(best->Name, Qt::CaseInsensitive) < 0)) {
                best = &i;
                bestRank = rank;
            }
        }
        // Without a candidate both fields stay empty, which SetForeignKeyDescription takes as a
        // sign to create an index.
        if (best) {
            fk.EnforcingIndex = IndexCaption(best->Name);
            fk.Description = best->Description;
        }
    }
    return out;
}

// One row arrives for each index column. The sort puts the primary key first, then unique indexes,
// and keeps the columns of an index adjacent and in order, which the grouping below and PrimaryKey
// need.
QList<TCatalogIndex> TCatalog::Indexes(const QString &table)
{
    const TEngineResult r = m_connection.Query(
        QStringLiteral(
            "SELECT INDEX_NAME, COLUMN_NAME, NON_UNIQUE, INDEX_TYPE, INDEX_COMMENT, TABLE_NAME "
            "FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :Table "
            "ORDER BY INDEX_NAME = 'PRIMARY' DESC, NON_UNIQUE, INDEX_NAME, SEQ_IN_INDEX"),
        P{{QStringLiteral("Table"), table}});
    QList<TCatalogIndex> out;
    for (const auto &row : r.Rows) {
        if (out.isEmpty() || out.last().Name != Str(row, 0)) {
            TCatalogIndex i;
            i.Name = Str(row, 0);
            i.TableName = Str(row, 5);
            i.Primary = i.Name == QLatin1String("PRIMARY");
            i.Unique = Int(row, 2) == 0;
            i.Kind = Str(row, 3);
            // Taken as stored, without decoding, because SetForeignKeyDescription writes index
            // comments unencoded.
            i.Description = Str(row, 4);
            out.append(i);
        }
        out.last().Columns.append(Str(row, 1));
    }
    return out;
}

// VIEW_DEFINITION is only the SELECT of the view; CreateSQL returns the complete statement.
QList<TCatalogView> TCatalog::Views()
{
    const TEngineResult r =
        m_connection.Query(QStringLiteral("SELECT TABLE_NAME, VIEW_DEFINITION FROM information_schema.VIEWS "
                                          "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME"));
    QList<TCatalogView> out;
    for (const auto &row : r.Rows)
        out.append({Str(row, 0), Str(row, 1)});
    return out;
}

// Reads routines and parameters in two queries and joins them by name. An empty name means all
// routines of the kind, and kind must be the server's own word, PROCEDURE or FUNCTION.
QList<TCatalogRoutine> TCatalog::Routines(const QString &kind, const QString &name)
{
    const P params{{QStringLiteral("Kind"), kind}, {QStringLiteral("Name"), name}};
    const TEngineResult r = m_connection.Query(
        QStringLiteral(
            "SELECT ROUTINE_NAME, DTD_IDENTIFIER, ROUTINE_COMMENT, ROUTINE_DEFINITION "
            "FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_TYPE = :Kind "
            "AND (:Name = '' OR ROUTINE_NAME = :Name) ORDER BY ROUTINE_NAME"),
        params);
    // Position 0 describes the return value of a function, which would otherwise appear as its
    // first parameter; ReturnType comes from the other query.
    const TEngineResult p = m_connection.Query(
        QStringLiteral(
            "SELECT SPECIFIC_NAME, PARAMETER_NAME, PARAMETER_MODE, DTD_IDENTIFIER, DATA_TYPE "
            "FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = DATABASE() AND ROUTINE_TYPE = :Kind "
            "AND (:Name = '' OR SPECIFIC_NAME = :Name) AND ORDINAL_POSITION > 0 "
            "ORDER BY SPECIFIC_NAME, ORDINAL_POSITION"),
        params);
    QHash<QString, QList<TCatalogParam>> paramsOf;
    // Routine names are not case-sensitive on the server, so the lowered name is the key here and
    // in the lookup below. Rows arrive in ordinal order, so each list is in call order.
    for (const auto &row : p.Rows)
        paramsOf[Str(row, 0).toLower()].append(
            {Str(row, 1), ModeOf(Str(row, 2)), Str(row, 3), TypeName(Str(row, 4), Str(row, 3))});
    QList<TCatalogRoutine> out;
    for (const auto &row : r.Rows) {
        TCatalogRoutine routine;
        routine.Name = Str(row, 0);
        routine.IsFunction = kind == QLatin1String("FUNCTION");
        routine.ReturnType = Str(row, 1);
        routine.Description = Str(row, 2);
        routine.Definition = Str(row, 3);
        // A routine without parameters has no entry, and value() then gives an empty list.
        routine.Params = paramsOf.value(routine.Name.toLower());
        out.append(routine);
    }
    return out;
}

QList<TCatalogRoutine> TCatalog::Procedures()
{
    return Routines(QStringLiteral("PROCEDURE"), QString());
}

QList<TCatalogRoutine> TCatalog::Functions()
{
    return Routines(QStringLiteral("FUNCTION"), QString());
}

// An empty name is answered here, because Routines would read it as "all" and the first procedure
// in the database would be returned.
std::optional<TCatalogRoutine> TCatalog::Procedure(const QString &name)
{
    const QList<TCatalogRoutine> found =
        name.isEmpty() ? QList<TCatalogRoutine>() : Routines(QStringLiteral("PROCEDURE"), name);
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

// Guards against an empty name for the same reason as Procedure does.
std::optional<TCatalogRoutine> TCatalog::Function(const QString &name)
{
    const QList<TCatalogRoutine> found =
        name.isEmpty() ? QList<TCatalogRoutine>() : Routines(QStringLiteral("FUNCTION"), name);
    return found.isEmpty() ? std::nullopt : std::optional(found.first());
}

// An empty table name returns the triggers of all tables. ACTION_ORDER keeps triggers with the
// same table, timing and event in the order they fire.
QList<TCatalogTrigger> TCatalog::Triggers(const QString &table)
{
    const TEngineResult r = m_connection.Query(
        QStringLiteral(
            "SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, ACTION_STATEMENT "
            "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
            "AND (:Table = '' OR EVENT_OBJECT_TABLE = :Table) "
            "ORDER BY EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, ACTION_ORDER"),
        P{{QStringLiteral("Table"), table}});
    QList<TCatalogTrigger> out;
    for (const auto &row : r.Rows) {
        TCatalogTrigger t;
        t.EngineName = Str(row, 0);
        t.TableName = Str(row, 1);
        t.ActionTime = Str(row, 2);
        t.ActionType = Str(row, 3);
        t.Definition = Str(row, 4);
        // On table Orders the trigger Orders_Check is shown as Check. A trigger named just Orders_
        // keeps its whole name, so Name does not become empty. EngineName holds the name the
        // server knows.
        const QString prefix = t.TableName + u'_';
        t.Name = t.EngineName.size() > prefix.size() && t.EngineName.startsWith(prefix, Qt::CaseInsensitive)
                     ? t.EngineName.mid(prefix.size())
                     : t.EngineName;
        out.append(t);
    }
    return out;
}

// The values are passed by position, so the SELECT list must keep the order of the fields in
// TCatalogDependency. The double-quoted names need a session mode with ANSI_QUOTES.
QList<TCatalogDependency> TCatalog::Dependencies()
{
    const TEngineResult r = m_connection.Query(QStringLiteral(
        "SELECT \"Name\", \"Type\", \"ParentName\", \"ParentType\", \"DependentName\", \"DependentType\", "
        "\"DependentParentName\", \"DependentParentType\" FROM \"Information\".\"Dependencies\""));
    QList<TCatalogDependency> out;
    for (const auto &row : r.Rows)
        out.append({Str(row, 0), Str(row, 1), Str(row, 2), Str(row, 3), Str(row, 4), Str(row, 5), Str(row, 6),
                    Str(row, 7)});
    return out;
}

// The text is found by column name because the SHOW CREATE statements place it at different
// positions. The guard lives until the return, so the mode is put back whether the query succeeds
// or throws.
QString TCatalog::ShowCreate(const QString &sql, const QString &column)
{
    TShowModeGuard mode(m_connection);
    const TEngineResult r = m_connection.Query(sql);
    const int i = r.ColumnIndex(column);
    if (r.Rows.isEmpty() || i < 0)
        throw ECatalogError(QStringLiteral("The server gave no creation text for: %1").arg(sql));
    return Str(r.Rows.first(), i);
}

// The name is quoted here, so pass it bare. A trigger must be given by its EngineName, since the
// shortened Name is unknown to the server.
QString TCatalog::CreateSQL(TCatalogObjectType type, const QString &name)
{
    const QString q = TEngineConnection::QuoteIdentifier(name);
    switch (type) {
    case TCatalogObjectType::Table:
        return ShowCreate(QStringLiteral("SHOW CREATE TABLE ") + q, QStringLiteral("Create Table"));
    case TCatalogObjectType::View:
        return ShowCreate(QStringLiteral("SHOW CREATE VIEW ") + q, QStringLiteral("Create View"));
    case TCatalogObjectType::Procedure:
        return ShowCreate(QStringLiteral("SHOW CREATE PROCEDURE ") + q, QStringLiteral("Create Procedure"));
    case TCatalogObjectType::Function:
        return ShowCreate(QStringLiteral("SHOW CREATE FUNCTION ") + q, QStringLiteral("Create Function"));
    case TCatalogObjectType::Trigger:
        return ShowCreate(QStringLiteral("SHOW CREATE TRIGGER ") + q,
                          QStringLiteral("SQL Original Statement"));
    case TCatalogObjectType::Event:
        return ShowCreate(QStringLiteral("SHOW CREATE EVENT ") + q, QStringLiteral("Create Event"));
    case TCatalogObjectType::Database:
        return ShowCreate(QStringLiteral("SHOW CREATE DATABASE ") + q, QStringLiteral("Create Database"));
    }
    return QString();
}

// Counts the text it is handed. Tables and columns pass the encoded comment, where U+1F600 takes
// the nine characters of &#x1F600;, so a text can exceed the limit although it looks shorter.
void TCatalog::CheckLength(const QString &what, const QString &text, int limit)
{
    const int length = CharCount(text);
    if (length > limit)
        throw ECatalogError(QStringLiteral("The description of %1 has %2 characters; at most %3 are allowed.")
                                .arg(what)
                                .arg(length)
                                .arg(limit));
}

void TCatalog::SetTableDescription(const QString &table, const QString &text)
{
    const QString comment = CommentOfDescription(text);
    CheckLength(QStringLiteral("table \"%1\"").arg(table), comment, MaxTableDescription);
    // Both values go into one arg call, which fills the places in a single pass; with chained
    // calls, a %2 inside the table name would be replaced by the comment.
    m_connection.Exec(
        QStringLiteral("ALTER TABLE %1 COMMENT = %2")
            .arg(TEngineConnection::QuoteIdentifier(table), m_connection.QuoteLiteral(comment)));
}

// MODIFY COLUMN replaces the whole definition, and anything left out of it is lost. The method
// therefore finds the column's line in the creation text, changes its comment and sends the full
// line back. Without FIRST or AFTER the column keeps its position.
void TCatalog::SetColumnDescription(const QString &table, const QString &column, const QString &text)
{
    const QString comment = CommentOfDescription(text);
    CheckLength(QStringLiteral("column \"%1\".\"%2\"").arg(table, column), comment, MaxColumnDescription);
    // The server's own text of the column is the only complete one (type, character set, default,
    // generation, checks, attributes); only its COMMENT changes.
    const QString create = CreateSQL(TCatalogObjectType::Table, table);
    QString definition;
    // The server prints one column or key on each line. Only column lines begin with a quoted
    // name; key and constraint lines begin with a keyword, so ReadQuotedName passes them over.
    for (const QString &line : create.split(u'\n')) {
        int pos = 0;
        while (pos < line.size() && line.at(pos) == u' ')
            ++pos;
        const std::optional<QString> name = ReadQuotedName(line, pos);
        if (name && name->compare(column, Qt::CaseInsensitive) == 0) {
            definition = line.trimmed();
            // The comma separates this line from the next one in CREATE TABLE and would be a
            // syntax error in the ALTER statement.
            if (definition.endsWith(u','))
                definition.chop(1);
            break;
        }
    }
    if (definition.isEmpty())
        throw ECatalogError(QStringLiteral("The table \"%1\" has no column \"%2\".").arg(table, column));
    // The server writes every literal of the column (default, check, comment) with backslash escapes:
    // the comment goes in quoted the same way, then the whole definition is restated in the program's
    // mode, so a check reads back as it was typed.
    definition = WithComment(definition, u'\'' + SqlStringBody(comment, true) + u'\'');
    // Must follow WithComment: the new comment was quoted with backslash escapes like the other
    // literals, so one pass converts them all.
    const QString restated = DoubledQuoteLiterals(definition);
    const QString statement = QStringLiteral("ALTER TABLE %1 MODIFY COLUMN %2")
                                  .arg(TEngineConnection::QuoteIdentifier(table), restated);
    if (!SessionModeHeld(m_connection)) {
        m_connection.Exec(statement);
        return;
    }
    // A piece of work holds the session in a mode of its own: the statement runs in the program's
    // quoting, and the held mode comes back after it.
    const QString saved =
        m_connection.Query(QStringLiteral("SELECT @@SESSION.sql_mode")).Rows.value(0).value(0).toString();
    // The caller's other flags stay in force during the statement. NO_BACKSLASH_ESCAPES makes a
    // backslash in the restated literals an ordinary character, and ANSI_QUOTES lets double quotes
    // mark names.
    QStringList flags = saved.split(u',', Qt::SkipEmptyParts);
    for (const char *flag : {"NO_BACKSLASH_ESCAPES", "ANSI_QUOTES"})
        if (!flags.contains(QLatin1String(flag)))
            flags.append(QLatin1String(flag));
    SetSessionMode(m_connection, flags.join(u','));
    try {
        m_connection.Exec(statement);
    } catch (...) {
        try {
            SetSessionMode(m_connection, saved);
        } catch (...) {
            // The statement's own error is the one to report.
        }
        // The inner handler is finished by now, so this rethrows the error of the ALTER statement,
        // not one from restoring the mode.
        throw;
    }
    // Outside the try block: if restoring fails here, the caller gets that error although the
    // description has already been changed.
    SetSessionMode(m_connection, saved);
}

// The text is stored unencoded, matching Routines, which reads ROUTINE_COMMENT as it is. No length
// is checked before the statement is sent.
void TCatalog::SetProcedureDescription(const QString &name, const QString &text)
{
    m_connection.Exec(QStringLiteral("ALTER PROCEDURE %1 COMMENT %2")
                          .arg(TEngineConnection::QuoteIdentifier(name), m_connection.QuoteLiteral(text)));
}

void TCatalog::SetFunctionDescription(const QString &name, const QString &text)
{
    m_connection.Exec(QStringLiteral("ALTER FUNCTION %1 COMMENT %2")
                          .arg(TEngineConnection::QuoteIdentifier(name), m_connection.QuoteLiteral(text)));
}

// A foreign key has no comment of its own, so the text is kept on its supporting index, where
// ForeignKeys reads it back. The key may be given by its Name or by its constraint name.
void TCatalog::SetForeignKeyDescription(const QString &table, const QString &name, const QString &text)
{
    CheckLength(QStringLiteral("foreign key \"%1\".\"%2\"").arg(table, name), text, MaxIndexDescription);
    std::optional<TCatalogForeignKey> key;
    // The loop runs to the end, so if several keys match, the last one is used.
    for (const TCatalogForeignKey &fk : ForeignKeys(table))
        if (fk.Name.compare(name, Qt::CaseInsensitive) == 0 ||
            fk.ConstraintName.compare(name, Qt::CaseInsensitive) == 0)
            key = fk;
    if (!key)
        throw ECatalogError(QStringLiteral("The table \"%1\" has no foreign key \"%2\".").arg(table, name));

    const QString qTable = TEngineConnection::QuoteIdentifier(table);
    const QString literal = m_connection.QuoteLiteral(text);
    const auto columnList = [](const QStringList &columns) {
        QStringList quoted;
        for (const QString &c : columns)
            quoted.append(TEngineConnection::QuoteIdentifier(c));
        return quoted.join(QStringLiteral(", "));
    };
    // The primary key is never rebuilt just to hold a text. The index added here is named after
    // the key, so ForeignKeys ranks it 4 for one column or 3 for several and finds it ahead of the
    // primary key next time.
    if (key->EnforcingIndex.isEmpty() || key->EnforcingIndex == QLatin1String("PrimaryKey")) {
        // No index of its own to carry the text: give it one, named like its column.
        m_connection.Exec(QStringLiteral("ALTER TABLE %1 ADD INDEX %2 (%3) COMMENT %4")
                              .arg(qTable, TEngineConnection::QuoteIdentifier(key->Name),
                                   columnList(key->Columns), literal));
        return;
    }
    // Dropping and adding the index in one statement keeps the constraint supported throughout.
    const TEngineResult r = m_connection.Query(
        QStringLiteral(
            "SELECT COLUMN_NAME, SUB_PART, COLLATION, NON_UNIQUE FROM information_schema.STATISTICS "
            "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :Table AND INDEX_NAME = :Index ORDER BY "
            "SEQ_IN_INDEX"),
        P{{QStringLiteral("Table"), table}, {QStringLiteral("Index"), key->EnforcingIndex}});
    QStringList parts;
    bool unique = false;
    for (const auto &row : r.Rows) {
        QString part = TEngineConnection::QuoteIdentifier(Str(row, 0));
        // SUB_PART is NULL when the whole column is indexed; a prefix index on the first 10
        // characters must be restated as "Name"(10), or it would come back covering the full
        // column.
        if (!row.value(1).isNull())
            part += QStringLiteral("(%1)").arg(Int(row, 1));
        // D marks a descending column; ascending is the default and needs no word.
        if (Str(row, 2) == QLatin1String("D"))
            part += QStringLiteral(" DESC");
        parts.append(part);
        // NON_UNIQUE has the same value in each row of one index, so taking it from the last row
        // is enough.
        unique = Int(row, 3) == 0;
    }
    const QString qIndex = TEngineConnection::QuoteIdentifier(key->EnforcingIndex);
    // The new index has only what is restated here: name, uniqueness, columns with prefix and
    // direction, and the comment. The name fills %2 twice, so the index returns under the name it
    // had.
    m_connection.Exec(QStringLiteral("ALTER TABLE %1 DROP INDEX %2, ADD %3INDEX %2 (%4) COMMENT %5")
                          .arg(qTable, qIndex, unique ? QStringLiteral("UNIQUE ") : QString(),
                               parts.join(QStringLiteral(", ")), literal));
}

// Decodes each string literal from the server's backslash form to its plain value and has
// QuoteString write it again. All other tokens are copied unchanged, so quoted names and
// expressions keep their exact text.
QString TCatalog::DoubledQuoteLiterals(const QString &serverText)
{
    TSqlLexOptions serverMode;
    serverMode.BackslashEscapes = true;
    serverMode.CarriageReturnEndsLine = false;
    QString out;
    out.reserve(serverText.size());
    for (const TSqlToken &t : SqlTokens(serverText, serverMode)) {
        const QStringView piece = QStringView(serverText).mid(t.Start, t.Length);
        if (t.Kind != TSqlTokenKind::String) {
            out += piece;
            continue;
        }
        // One past the last content character. For 'ab' the piece has 4 characters and n is 3, so
        // positions 1 and 2 are read; an unterminated literal has no closing quote to leave out.
        const qsizetype n = t.Unterminated ? piece.size() : piece.size() - 1;
        QString value;
        for (qsizetype i = 1; i < n; ++i) {
            const QChar d = piece.at(i);
            // A backslash that is the very last content character has nothing to escape and is
            // copied as it is.
            if (d == u'\\' && i + 1 < n) {
                const QChar e = piece.at(++i);
                switch (e.unicode()) {
                case '0':
                    value += QChar(0);
                    break;
                case 'n':
                    value += u'\n';
                    break;
                case 'r':
                    value += u'\r';
                    break;
                case 't':
                    value += u'\t';
                    break;
                case 'b':
                    value += u'\b';
                    break;
                case 'Z':
                    value += QChar(26);
                    break;
                case '%':
                // The server keeps the backslash in these two, since they are escapes for LIKE
                // patterns; dropping it would turn a literal percent sign or underscore into a
                // wildcard.
                case '_':
                    value += u'\\';
                    value += e;
                    break;
                // For any other character the backslash just falls away, which also covers an
                // escaped quote and an escaped backslash.
                default:
                    value += e;
                }
                continue;
            }
            if (d == u'\'' && i + 1 < n && piece.at(i + 1) == u'\'') {
                ++i; // a doubled quote
            }
            value += d;
        }
        out += TEngineConnection::QuoteString(value);
    }
    return out;
}
