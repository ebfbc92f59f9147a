// The difference of two databases' schemas as the statements that make the target's tables,
// columns, indexes, foreign keys, views, routines, triggers and events those of the source, in an
// order the server accepts. Renames cannot be told apart from a drop and a create.
#pragma once

#include <QString>
#include <QStringList>

class TEngineConnection;

// Each statement without its terminator; none when the schemas agree. The connection's current
// database is the same afterwards.
QStringList SchemaDifference(TEngineConnection &aConnection, const QString &aSourceDB,
                             const QString &aTargetDB);
