// Shared by the business-object unit's source files (the object, its record operations, its
// registry); no other unit uses it.
#pragma once

#include "data/uEntities.h"
#include "platform/engine/Engine.h"

#include <QPointer>
#include <memory>

class TCatalog;
class TDataSet;
class TMemDataSet;

namespace EntitiesDetail
{

void Tell(const QString &aMessage);
// The session's connection; none when not connected.
TEngineConnection *Connection();
// A SELECT on the shared execution query with its parameters bound; the rows are copied out and
// ExecQ is closed again. A statement that fails is logged as the query logs its own failures and
// the copy stays closed.
std::unique_ptr<TMemDataSet> ExecQRows(const QString &aSQL, const TEngineParams &aParams = {});
// The catalog of the session's database; none without a connection.
std::unique_ptr<TCatalog> SessionCatalog();
bool IsEditing(const TDataSet *aDataSet);
QPointer<TvqBusinessObjectList> &RegistryInstance();

} // namespace EntitiesDetail
