// A new database that works: the creation script in the program's resources gives a data
// database and the system database the framework's tables, routines, triggers, views, catalog
// views and first rows; the read-only checks tell whether a database has them right.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TEngineConnection;

// One row of the checks: what was checked, whether it passed, and what is wrong when not.
struct TvqSchemaCheck
{
    QString What;
    bool OK = false;
    QString Detail;
};

class TvqNewDatabase
{
  public:
    TvqNewDatabase(TEngineConnection &aConnection, const QString &aDataDB, const QString &aSystemDB);

    // Names the system database can have: letters, digits and "_" (the data database's name is
    // only ever used as a quoted identifier).
    static bool ValidName(const QString &aName);
    // The statements of one script file: split at lines holding only "$$", placeholders filled
    // with the quoted names ({SYSTEMDB_NAME}: the system database's name as a literal), chunks of
    // only comments dropped.
    static QStringList ScriptStatements(const QString &aScript, const QString &aDataDB,
                                        const QString &aSystemDB);
    // The text of a file of the creation script ("10-systemdb.sql", "checks.sql", ...).
    static QString ScriptFile(const QString &aFileName);
    // The creation files, in the order they run: the framework's, then the application's.
    static QStringList CreationFiles();

    // The databases, tables, columns added by later versions and catalog views the framework needs
    // that are not there ("Data.StockCounts.QtyCounted" for a column); empty when nothing is missing.
    QStringList MissingObjects();
    // Creates the two databases when they are missing (utf8mb4).
    void CreateDatabases();
    // Runs the whole creation script (safe to run again), the catalog views before the seed.
    void Create();
    // Runs a check file and gives every check's row.
    QList<TvqSchemaCheck> RunChecks(const QString &aFileName = QStringLiteral("checks.sql"));

  private:
    void RunFile(const QString &aFileName);
    QStringList ExpectedTables(const QString &aPlaceholder) const;
    QList<std::pair<QString, QString>> ExpectedAddedColumns(const QString &aPlaceholder) const;

    TEngineConnection &FConnection;
    QString FDataDB;
    QString FSystemDB;
};
