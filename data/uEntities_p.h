// Shared by the business-object unit's source files (the object, its record operations, its
// registry); no other unit uses it.
#pragma once

#include "data/uEntities.h"
#include "platform/engine/Engine.h"

#include <QPointer>
#include <memory>

class QMenu;
class TCatalog;
class TDataSet;
class TMemDataSet;

namespace EntitiesDetail {

void Tell(const QString &aMessage);
// The session's connection; none when not connected.
TEngineConnection *Connection();
// The catalog of the session's database; none without a connection.
std::unique_ptr<TCatalog> SessionCatalog();
bool IsEditing(const TDataSet *aDataSet);
QPointer<TvqBusinessObjectList> &RegistryInstance();
// The disabled heading over a menu's actions of one type: the table's name in words, upper-cased,
// and the kind. Entity menus head actions, searches, reports and dashboards; record menus (of
// masters and extensions) new children and children too; other types and targets get none.
void AddMenuHeading(QMenu *aPopupMenu, const QString &aTableName, TvqActionType aActionType,
                    TvqActionTarget aActionTarget);

} // namespace EntitiesDetail
