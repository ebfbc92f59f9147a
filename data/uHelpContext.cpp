/*
 * Builds the help item of popup menus and opens the help window at the page it stands for. Each
 * AddHelp looks a class or object name up in a lazily filled store of HelpItems rows, keeps the
 * result in ContextID and, if the ID qualifies, hands a caption to PlaceHelpItem. A click then
 * reaches ShowHelp, which passes the current ContextID to the hook in DataSeam. The store is
 * shared by all contexts, and FreeHelpItemsIDStore drops it so that the next lookup reads the
 * table again.
 */
#include "data/uHelpContext.h"

#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkFunctions.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <memory>

namespace {

// Returned by reference so that HelpItemsIDStore can fill the one shared pointer and
// FreeHelpItemsIDStore can reset it.
std::unique_ptr<TvqIDStore> &HelpStore()
{
    static std::unique_ptr<TvqIDStore> store;
    return store;
}

const QString HelpItemsSQL = QStringLiteral(" SELECT CodeClassName, ID FROM HelpItems ");

QString Quoted(const QString &aText)
{
    return u'"' + aText + u'"';
}

QString Nice(const QString &aClassName)
{
    return TvqFrameworkFunctions::NiceClassName(aClassName);
}

// The validity test keeps out actions that never had the property set, such as separators and
// ordinary items.
bool IsHelpItem(const QAction *aAction)
{
    const QVariant index = aAction->property(ImageIndexProperty);
    return index.isValid() && index.toInt() == HelpImageIndex;
}

void AddHelpClass(const QString &aClassName)
{
    if (TvqSystemSettings *settings = SystemSettings())
        settings->AddHelpClass(aClassName);
}

} // namespace

// A pointer obtained here dangles after FreeHelpItemsIDStore, so fetch it anew for each use, as
// HelpItemID does.
TvqIDStore *HelpItemsIDStore()
{
    std::unique_ptr<TvqIDStore> &store = HelpStore();
    if (!store && DBConnected) {
        TEngineConnection *connection = DBObject()->Connection();
        if (!connection)
            return nullptr;
        const TEngineResult rows = connection->Query(HelpItemsSQL);
        // Filled apart and moved into place at the end: if reading a row throws, the shared
        // pointer stays empty and the next call starts over.
        auto filled = std::make_unique<TvqIDStore>();
        filled->FSQLStr = HelpItemsSQL;
        filled->AddPair(QStringLiteral("     "), -1);
        for (const QVector<QVariant> &row : rows.Rows)
            filled->AddPair(row.value(0).toString(), row.value(1).toInt());
        store = std::move(filled);
    }
    return store.get();
}

void FreeHelpItemsIDStore()
{
    HelpStore().reset();
}

int HelpItemID(const QString &aClassName)
{
    const TvqIDStore *store = HelpItemsIDStore();
    return store ? store->ReturnID(aClassName) : -1;
}

bool HelpItemsTableExists()
{
    // The column cache of the connection knows every table of the data database.
    return DBConnected && !DBObject()->TableFields(QStringLiteral("HelpItems")).isEmpty();
}

// ---------------------------------------------------------------------------------------------

TvqHelpContext::TvqHelpContext(QObject *aOwner) : QObject(aOwner) {}

// Reuses the menu's help item if there is one, so repeated AddHelp calls change its caption
// instead of adding items. A new action is owned by the menu.
QAction *TvqHelpContext::PlaceHelpItem(QMenu *aMenu, const QString &aCaption)
{
    if (!aMenu)
        return nullptr;
    const QList<QAction *> actions = aMenu->actions();
    const auto found = std::find_if(actions.cbegin(), actions.cend(), IsHelpItem);
    QAction *item = found == actions.cend() ? nullptr : *found;
    if (!item) {
        item = new QAction(aCaption, aMenu);
        item->setProperty(ImageIndexProperty, HelpImageIndex);
        item->setEnabled(true);
        aMenu->addAction(item);
    } else {
        item->setText(aCaption);
        // Drops every earlier receiver of the click. Without this, a second AddHelp would open the
        // window twice, or open another context's page as well.
        disconnect(item, &QAction::triggered, nullptr, nullptr);
    }
    connect(item, &QAction::triggered, this, &TvqHelpContext::ShowHelp);
    return item;
}

void TvqHelpContext::AddHelp(const QString &aClassName, QMenu *aPopupMenu)
{
    SetUpDone = true;
    if (!HelpItemsTableExists())
        return;
    AddHelpClass(aClassName);
    ContextID = HelpItemID(aClassName);
    if (ContextID > 0)
        PlaceHelpItem(aPopupMenu, QStringLiteral("Show Help for ") + Quoted(Nice(aClassName)));
}

// ID 1 is too low for an item here. An own ID below 2 sends the search to the ancestors, and the
// first one with a positive ID ends it. With own -1, parent -1 and grandparent 7, ContextID
// becomes 7; had the parent been 1, the search would stop there and no item be placed.
void TvqHelpContext::AddHelp(const QObject *aObject, QMenu *aPopupMenu)
{
    SetUpDone = true;
    if (!aObject || !HelpItemsTableExists())
        return;
    const QMetaObject *own = aObject->metaObject();
    const QString className = QString::fromLatin1(own->className());
    AddHelpClass(className);
    ContextID = HelpItemID(className);
    QString caption;
    if (ContextID >= 2) {
        caption = QStringLiteral("Show Help for: ") + Quoted(Nice(className));
    } else {
        const QMetaObject *ancestor = own->superClass();
        for (int i = 0; i < 4 && ancestor; ++i, ancestor = ancestor->superClass()) {
            const QString ancestorName = QString::fromLatin1(ancestor->className());
            AddHelpClass(ancestorName);
            const int id = HelpItemID(ancestorName);
            if (id > 0) {
                ContextID = id;
                if (id >= 2)
                    caption =
                        QStringLiteral("Show General Help information for: ") + Quoted(Nice(ancestorName));
                break;
            }
        }
    }
    if (ContextID > 1)
        PlaceHelpItem(aPopupMenu, caption);
}

void TvqHelpContext::AddHelp(QObject *aForm, const QString &aName)
{
    SetUpDone = true;
    if (!HelpItemsTableExists())
        return;
    AddHelpClass(aName);
    ContextID = HelpItemID(aName);
    const TvqHelpMenuOfForm &menuOf = DataSeam().HelpMenuOfForm;
    QMenu *menu = menuOf && aForm ? menuOf(aForm) : nullptr;
    if (!menu)
        return;
    QString caption;
    // An ID of exactly 1 matches neither branch, so the caption stays empty and the menu is left
    // as it was.
    if (ContextID > 1)
        caption = QStringLiteral("Show Help for the ") + Quoted(aName) + QStringLiteral(" database object");
    else if (ContextID < 1) {
        ContextID = HelpItemID(QStringLiteral("TvqFrameworkForm"));
        caption = QStringLiteral("Show general Help about how to use the system data-edit window ... ");
    }
    if (caption.isEmpty())
        return;
    // Checked before PlaceHelpItem adds the item, so a later call for the same menu adds no second
    // separator.
    const QList<QAction *> actions = menu->actions();
    const bool present = std::any_of(actions.cbegin(), actions.cend(), IsHelpItem);
    if (!present)
        menu->addSeparator();
    PlaceHelpItem(menu, caption);
}

// ContextID is read at the click, not when the item was placed; a negative ID is passed on as 0.
void TvqHelpContext::ShowHelp()
{
    if (const TvqHelpWindowHook &window = DataSeam().HelpWindow)
        window(ContextID > 0 ? ContextID : 0);
    else
        DebugLog(QStringLiteral("No help window installed; help page %1 not shown").arg(ContextID));
}
