/*
 * Builds a pair of databases from SQL scripts held as Qt resources and reports what an existing
 * pair lacks. Script text is read by ScriptFile, cut and filled in by ScriptStatements, and
 * executed in order on a connection the caller owns. MissingObjects reads the same scripts with
 * regular expressions and compares the tables and columns found there with information_schema.
 * Create and RunChecks change the connection's current database, so both work under a guard object
 * that puts it back when they return or throw.
 */
#include "data/uNewDatabase.h"
#include "data/uDataHooks.h"
#include "platform/engine/EngineMode.h"

#include "platform/catalog/CatalogViews.h"
#include "platform/engine/Engine.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

// The script lives in this static library, so it must be pulled in by name.
static void InitSchemaResource()
{
    // Q_INIT_RESOURCE declares a function that has to be at global scope, so this wrapper must
    // stay outside any namespace or the program won't link.
    Q_INIT_RESOURCE(schema);
}

namespace {

const QString ResourceFolder = QStringLiteral(":/schema/");

// Keeps the session's SQL mode and current database across a script run.
class TSessionStateKeeper
{
  public:
    // The creation files set modes of their own; the program's comes back at the end.
    explicit TSessionStateKeeper(TEngineConnection &aConnection) : FConnection(aConnection)
    {
        // Read at construction, so the keeper has to exist before the caller switches databases.
        // Made after the switch, it would put back the wrong one.
        FDatabase = FConnection.Database();
        HoldSessionMode(FConnection);
    }
    ~TSessionStateKeeper()
    {
        // An exception leaving a destructor ends the program, and this one may run while another
        // error is already on its way up.
        try {
            if (!FConnection.IsConnected())
                return;
            RestoreProgramMode(FConnection);
            // When no database name was recorded, the connection stays on the one the run
            // selected.
            if (!FDatabase.isEmpty())
                FConnection.SetDatabase(FDatabase);
        } catch (...) {
            // The run's own error is the one to report.
        }
    }
    TSessionStateKeeper(const TSessionStateKeeper &) = delete;
    TSessionStateKeeper &operator=(const TSessionStateKeeper &) = delete;

  private:
    TEngineConnection &FConnection;
    QString FDatabase;
};

bool OnlyComments(const QStringList &aLines)
{
    for (const QString &line : aLines) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
            return false;
    }
    return true;
}

} // namespace

TvqNewDatabase::TvqNewDatabase(TEngineConnection &aConnection, const QString &aDataDB,
                               const QString &aSystemDB)
    : FConnection(aConnection), FDataDB(aDataDB), FSystemDB(aSystemDB)
{
}

bool TvqNewDatabase::ValidName(const QString &aName)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(aName).hasMatch();
}

QStringList TvqNewDatabase::ScriptStatements(const QString &aScript, const QString &aDataDB,
                                             const QString &aSystemDB)
{
    // QuoteIdentifier is applied once here, so the scripts must write the placeholders bare,
    // without quotes of their own.
    const QString data = TEngineConnection::QuoteIdentifier(aDataDB);
    const QString system = TEngineConnection::QuoteIdentifier(aSystemDB);
    QStringList statements;
    QStringList lines;
    const auto flush = [&] {
        if (!OnlyComments(lines)) {
            QString text = lines.join(u'\n');
            text.replace(QLatin1String("{DATA}"), data);
            // The closing brace is part of the search text, so this step leaves {SYSTEMDB_NAME}
            // alone for the next one.
            text.replace(QLatin1String("{SYSTEMDB}"), system);
            text.replace(QLatin1String("{SYSTEMDB_NAME}"), TEngineConnection::QuoteString(aSystemDB));
            statements.append(text);
        }
        // Cleared for dropped chunks too, otherwise their comments would lead the next statement.
        lines.clear();
    };
    // For example, the lines "A", "$$", "-- note", "$$", "B" give two statements, "A" and "B".
    for (QString line : aScript.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed() == QLatin1String("$$")) {
            flush();
            continue;
        }
        lines.append(line);
    }
    // The last chunk needs no closing "$$".
    flush();
    return statements;
}

QString TvqNewDatabase::ScriptFile(const QString &aFileName)
{
    InitSchemaResource();
    QFile file(ResourceFolder + aFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("The database creation file \"%1\" is missing from the program's resources.")
                .arg(aFileName));
    return QString::fromUtf8(file.readAll());
}

QStringList TvqNewDatabase::CreationFiles()
{
    // The order matters: Create runs the files as listed, and it recognises the place for the
    // catalog views by the "50" at the start of a name.
    return QStringList{QStringLiteral("10-systemdb.sql"),    QStringLiteral("20-data-routines.sql"),
                       QStringLiteral("30-data-tables.sql"), QStringLiteral("40-data-triggers.sql"),
                       QStringLiteral("45-stores.sql"),      QStringLiteral("50-seed.sql")} +
           DataSeam().ApplicationCreationFiles;
}

// Works on the raw text, where the unfilled placeholder still tells which database a table belongs
// to: {DATA}."Orders" is captured as DATA and Orders. aPlaceholder comes without braces. The
// pattern is literal, so a table is expected only if its CREATE TABLE keeps this exact wording,
// spacing and quoting.
QStringList TvqNewDatabase::ExpectedTables(const QString &aPlaceholder) const
{
    // The tables are those the creation script makes, so the two can never disagree.
    static const QRegularExpression re(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \\{(DATA|SYSTEMDB)\\}\\.\"([^\"]+)\""));
    QStringList tables;
    for (const QString &file : CreationFiles()) {
        auto it = re.globalMatch(ScriptFile(file));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == aPlaceholder)
                tables.append(m.captured(2));
        }
    }
    return tables;
}

QList<std::pair<QString, QString>> TvqNewDatabase::ExpectedAddedColumns(const QString &aPlaceholder) const
{
    // Columns a later version adds to tables an earlier one made ("ALTER TABLE ... ADD COLUMN IF
    // NOT EXISTS"): a database without one needs the script run again.
    static const QRegularExpression table(QStringLiteral("^ALTER TABLE \"(DATA|SYSTEMDB)\"\\.\"([^\"]+)\""),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression column(QStringLiteral("ADD COLUMN IF NOT EXISTS \"([^\"]+)\""));
    // The script is split first so that a column is paired with the ALTER TABLE of its own
    // statement; one statement adding two columns gives two pairs. Passing the placeholder names
    // as database names turns {DATA} into the quoted "DATA" that the pattern looks for.
    QList<std::pair<QString, QString>> columns;
    for (const QString &file : CreationFiles())
        for (const QString &statement :
             ScriptStatements(ScriptFile(file), QStringLiteral("DATA"), QStringLiteral("SYSTEMDB"))) {
            // In multiline mode "^" also matches after comment lines that lead the statement. One
            // match is taken, so a statement should alter a single table.
            const QRegularExpressionMatch t = table.match(statement);
            if (!t.hasMatch() || t.captured(1) != aPlaceholder)
                continue;
            auto it = column.globalMatch(statement);
            while (it.hasNext())
                columns.append({t.captured(2), it.next().captured(1)});
        }
    return columns;
}

QStringList TvqNewDatabase::MissingObjects()
{
    QStringList missing;
    const TEngineResult schemata =
        FConnection.Query(QStringLiteral("SELECT \"SCHEMA_NAME\" FROM information_schema.\"SCHEMATA\""));
    QStringList databases;
    for (const auto &row : schemata.Rows)
        databases.append(row.value(0).toString());
    // Names are compared with their case.
    for (const QString &name :
         {FDataDB, FSystemDB, QStringLiteral("Information"), QStringLiteral("Configuration")})
        if (!databases.contains(name))
            missing.append(name);

    // A database that doesn't exist gives no rows here, so its tables are listed one by one
    // besides the database itself.
    const auto missingTables = [&](const QString &aDatabase, const QStringList &aTables) {
        const TEngineResult r = FConnection.Query(
            QStringLiteral(
                "SELECT \"TABLE_NAME\" FROM information_schema.\"TABLES\" WHERE \"TABLE_SCHEMA\" = :Schema"),
            {{QStringLiteral("Schema"), aDatabase}});
        QStringList present;
        for (const auto &row : r.Rows)
            present.append(row.value(0).toString());
        for (const QString &table : aTables)
            if (!present.contains(table))
                missing.append(aDatabase + u'.' + table);
    };
    missingTables(FSystemDB, ExpectedTables(QStringLiteral("SYSTEMDB")));
    missingTables(FDataDB, ExpectedTables(QStringLiteral("DATA")));
    const auto missingColumns = [&](const QString &aDatabase,
                                    const QList<std::pair<QString, QString>> &aColumns) {
        if (aColumns.isEmpty())
            return;
        const TEngineResult r = FConnection.Query(
            QStringLiteral("SELECT \"TABLE_NAME\", \"COLUMN_NAME\" FROM information_schema.\"COLUMNS\" "
                           "WHERE \"TABLE_SCHEMA\" = :Schema"),
            {{QStringLiteral("Schema"), aDatabase}});
        QSet<QString> tables, present;
        for (const auto &row : r.Rows) {
            tables.insert(row.value(0).toString());
            // Column names are lowered on both sides because the server ignores their case; table
            // names keep theirs.
            present.insert(row.value(0).toString() + u'.' + row.value(1).toString().toLower());
        }
        // A table that is missing as a whole is named above already.
        for (const auto &[table, column] : aColumns)
            if (tables.contains(table) && !present.contains(table + u'.' + column.toLower()))
                missing.append(aDatabase + u'.' + table + u'.' + column);
    };
    missingColumns(FSystemDB, ExpectedAddedColumns(QStringLiteral("SYSTEMDB")));
    missingColumns(FDataDB, ExpectedAddedColumns(QStringLiteral("DATA")));
    // Without this database just its name is reported, not its two tables.
    if (databases.contains(QStringLiteral("Information")))
        missingTables(QStringLiteral("Information"),
                      {QStringLiteral("Tables"), QStringLiteral("TableColumns")});
    return missing;
}

void TvqNewDatabase::CreateDatabases()
{
    // The system database's name also stands inside a stored script literal.
    if (!ValidName(FSystemDB))
        throw Exception(
            QStringLiteral("The system database's name may hold only letters, digits and \"_\": \"%1\"")
                .arg(FSystemDB));
    // Both names are checked before the first statement, so a refused name leaves nothing half
    // created.
    if (FDataDB.trimmed().isEmpty())
        throw Exception(QStringLiteral("No database name is given"));
    for (const QString &name : {FDataDB, FSystemDB})
        FConnection.Exec(
            QStringLiteral(
                "CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                .arg(TEngineConnection::QuoteIdentifier(name)));
}

void TvqNewDatabase::RunFile(const QString &aFileName)
{
    // An exception ends the file at that statement; the ones before it have already run.
    for (const QString &statement : ScriptStatements(ScriptFile(aFileName), FDataDB, FSystemDB))
        FConnection.Execute(statement);
}

void TvqNewDatabase::Create()
{
    // The databases must exist before SetDatabase can select one of them.
    CreateDatabases();
    TSessionStateKeeper keeper(FConnection);
    FConnection.SetDatabase(FDataDB);
    for (const QString &file : CreationFiles()) {
        // The catalog views come between the triggers and the seed.
        if (file.startsWith(QLatin1String("50")))
            InstallCatalogViews(FConnection);
        RunFile(file);
    }
    FConnection.ClearMetadataCache();
}

// Runs the statements of a check file and turns result rows into checks. Results without both a
// "what" and an "ok" column are skipped, so the file may hold helper statements too. A check
// passes only when "ok" is 1; NULL converts to 0 and fails. The "detail" column may be absent.
QList<TvqSchemaCheck> TvqNewDatabase::RunChecks(const QString &aFileName)
{
    TSessionStateKeeper keeper(FConnection);
    FConnection.SetDatabase(FDataDB);
    QList<TvqSchemaCheck> checks;
    for (const QString &statement : ScriptStatements(ScriptFile(aFileName), FDataDB, FSystemDB)) {
        for (const TEngineResult &r : FConnection.Execute(statement)) {
            const int what = r.ColumnIndex(QStringLiteral("what"));
            const int ok = r.ColumnIndex(QStringLiteral("ok"));
            if (what < 0 || ok < 0)
                continue;
            const int detail = r.ColumnIndex(QStringLiteral("detail"));
            for (const auto &row : r.Rows)
                checks.append({row.value(what).toString(), row.value(ok).toLongLong() == 1,
                               detail < 0 ? QString() : row.value(detail).toString()});
        }
    }
    return checks;
}
