// Runs the catalog script (a resource) statement by statement; a statement marked "@when" or
// "@unless" runs only if the named table does (or does not) exist on the server.
#include "platform/catalog/CatalogViews.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineMode.h"

#include <QFile>

// The resource lives in a static library, so it must be pulled in by name.
static void InitCatalogResource()
{
    Q_INIT_RESOURCE(catalog);
}

namespace {

struct TScriptStatement
{
    QString Sql;
    QString Condition; // "schema.table" or empty
    bool WhenExists = true;
};

QList<TScriptStatement> ScriptStatements(const QString &script)
{
    QList<TScriptStatement> out;
    TScriptStatement current;
    QStringList lines;
    const auto flush = [&] {
        bool onlyComments = true;
        for (const QString &l : lines)
            if (!l.trimmed().isEmpty() && !l.trimmed().startsWith(QLatin1String("--")))
                onlyComments = false;
        if (!onlyComments) {
            current.Sql = lines.join(u'\n');
            out.append(current);
        }
        current = TScriptStatement();
        lines.clear();
    };
    for (const QString &line : script.split(u'\n')) {
        const QString t = line.trimmed();
        if (t == QLatin1String("$$")) {
            flush();
            continue;
        }
        for (const auto &[tag, when] :
             {std::pair{QLatin1String("-- @when "), true}, std::pair{QLatin1String("-- @unless "), false}})
            if (t.startsWith(tag)) {
                current.Condition = t.mid(tag.size()).trimmed();
                current.WhenExists = when;
            }
        lines.append(line);
    }
    flush();
    return out;
}

bool ServerTableExists(TEngineConnection &connection, const QString &qualified)
{
    const QString schema = qualified.section(u'.', 0, 0);
    const QString table = qualified.section(u'.', 1);
    const TEngineResult r =
        connection.Query(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                        ":Schema AND TABLE_NAME = :Table"),
                         {{QStringLiteral("Schema"), schema}, {QStringLiteral("Table"), table}});
    return !r.Rows.isEmpty() && r.Rows.first().value(0).toLongLong() > 0;
}

} // namespace

void InstallCatalogViews(TEngineConnection &connection)
{
    InitCatalogResource();
    QFile file(QStringLiteral(":/catalog/catalog.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The catalog script is missing from the program's resources."));
    const QList<TScriptStatement> statements = ScriptStatements(QString::fromUtf8(file.readAll()));

    // The script is written for the program's mode; routines keep the mode they were made in, so they
    // read a backslash in a text as the program does.
    const QString savedMode =
        connection.Query(QStringLiteral("SELECT @@SESSION.sql_mode")).Rows.value(0).value(0).toString();
    const bool held = SessionModeHeld(connection);
    const auto restore = [&] {
        if (held)
            SetSessionMode(connection, savedMode);
        else
            RestoreProgramMode(connection);
    };
    SetSessionMode(connection, ProgramSessionMode());
    try {
        for (const TScriptStatement &s : statements) {
            if (!s.Condition.isEmpty() && ServerTableExists(connection, s.Condition) != s.WhenExists)
                continue;
            connection.Exec(s.Sql);
        }
    } catch (...) {
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
}
