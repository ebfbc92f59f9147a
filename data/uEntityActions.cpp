/*
 * Holds each choice offered to the user as an action with a caption, type, target, needed level
 * and handler, and keeps the actions in an ordered list from which menus and buttons are filled.
 * Choosing an entry triggers the action, which leads to Execute, where the level of the current
 * user is checked before the handler is called. The list owns its actions, and one destroyed
 * elsewhere takes itself out. Changes are announced by a queued signal, so listeners run after the
 * caller has finished setting up a new action.
 */
#include "data/uEntityActions.h"

#include "data/uActivityLog.h"
#include "data/uDBLogOn.h"
#include "data/uTableRules.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/rtl/Format.h"

#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {

// What the getters for SQL, properties and link table return for a bad index, so a caller has to
// check the index before using the text as data.
const QString OutOfRange = QStringLiteral("Item requested out of index range");

} // namespace

// An index of -1 means that the caller chose no picture, and the type then decides: 31 for a child
// grid, for example. An explicit index wins, and types not listed stay at -1.
int DefaultActionImage(TvqActionType aType, int aImageIndex)
{
    if (aImageIndex != -1)
        return aImageIndex;
    switch (aType) {
    case atAction:
        return 50;
    case atChildGrid:
        return 31;
    case atNew:
        return 150;
    case atDashboard:
        return 40;
    case atReport:
        return 29;
    default:
        return -1;
    }
}

QString ActionTypeText(TvqActionType aType)
{
    switch (aType) {
    case atNone:
        return QStringLiteral("\" ");
    case atAction:
        return QStringLiteral(" Action\" ");
    case atSearch:
        return QStringLiteral(" Search\" ");
    case atChildGrid:
        return QStringLiteral(" Child Grid\" ");
    case atNewChild:
        return QStringLiteral(" New Child Record\" ");
    case atNew:
        return QStringLiteral(" New Record\" ");
    case atLinkTableGrid:
        return QStringLiteral(" LinkTable Item\" ");
    case atNewLinkTableItem:
        return QStringLiteral(" New Linked Record\" ");
    case atLink:
        return QStringLiteral(" Links List\" ");
    case atDashboard:
        return QStringLiteral(" Dashboard\" ");
    case atReport:
        return QStringLiteral(" Report\" ");
    case atWorkSurface:
        break;
    }
    return QString();
}

QString ActionTargetText(TvqActionTarget aTarget)
{
    switch (aTarget) {
    case atUnknown:
        return QStringLiteral(" \"Unknown ");
    case atProgramResource:
        return QStringLiteral(" \"Program-Resource ");
    case atEntity:
        return QStringLiteral(" \"Entity ");
    case atRecord:
        return QStringLiteral(" \"Record ");
    case atScheduler:
        return QStringLiteral(" \"Scheduler ");
    case atSystem:
        return QStringLiteral(" \"System ");
    case atTreeview:
        return QStringLiteral(" \"Treeview ");
    }
    return QString();
}

// ---- TvqAction ----------------------------------------------------------------------------

TvqAction::TvqAction(QObject *aOwner) : QAction(aOwner)
{
    // Menu entries and buttons both end in triggered, so they pass through the same level check as
    // code that calls Execute itself.
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TvqAction::SetCaption(const QString &aCaption)
{
    FCaption = aCaption;
    setText(aCaption);
}

void TvqAction::SetHint(const QString &aHint)
{
    FHint = aHint;
    setToolTip(aHint);
    setStatusTip(aHint);
}

// Builds one line for display from pieces that bring their own spaces and quotes: a record action
// captioned "Totals" starts as Totals "Record  Action", the opening quote coming from the target
// text and the closing one from the type text. Resource ID and link table follow only if set.
QString TvqAction::Details() const
{
    QString s = Caption() + ActionTargetText(ActionTarget) + ActionTypeText(ActionType);
    if (!LinkTable.isEmpty())
        s += QStringLiteral(" linktable: \"%1.\"").arg(LinkTable);
    if (ResourceID > 0)
        s += QStringLiteral(" ResourceID: %1").arg(ResourceID);
    return s;
}

bool TvqAction::Allowed() const
{
    return CurrentSecurityLevel() >= SecurityLevel;
}

// True means that the handler was called, not that its work succeeded. A missing handler gives
// false silently, a level too low gives false with a message; RunActionByName counts on this
// difference together with Allowed.
bool TvqAction::Execute()
{
    // A copy: the handler may free the action it was given.
    const TvqActionEvent handler = OnExecute;
    if (!handler)
        return false;
    // Whoever lists it, the user logged on now is the one who runs it.
    if (!Allowed()) {
        ShowTimedMessage(Format(QStringLiteral("Sorry, \"%s\" needs SecurityLevel %d, yours is %d"),
                                {Caption(), SecurityLevel, CurrentSecurityLevel()}));
        return false;
    }
    handler(this);
    return true;
}

// ---- TvqActionList ------------------------------------------------------------------------

TvqActionList::TvqActionList(QObject *aOwner) : QObject(aOwner) {}

TvqActionList::~TvqActionList()
{
    // Nobody is told about actions that go with the list.
    blockSignals(true);
    // The signals must be blocked first: Clear ends in TellChanged, which then returns without
    // queuing anything.
    Clear();
}

void TvqActionList::TellChanged()
{
    // Once the caller has given the action its type and target, and once for many at a time.
    if (FChangePending || signalsBlocked())
        return;
    FChangePending = true;
    // The call is queued with the list as its context, so it runs from the event loop and is
    // dropped if the list is gone by then. The flag is cleared before the signal goes out, so a
    // change made by a listener can queue a new one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FChangePending = false;
            Q_EMIT Changed();
        },
        Qt::QueuedConnection);
}

TvqAction *TvqActionList::AddAction(const QString &aCaption, int aResID, TvqActionType aActionType)
{
    auto *a = new TvqAction(this);
    a->SetCaption(aCaption);
    a->ActionType = aActionType;
    a->Tag = aResID;
    a->ResourceID = aResID;
    // Covers actions deleted by someone else. Clear, Delete and ClearByTargetType take the action
    // out before deleting it, so removeOne finds nothing and no further change is told from here.
    connect(a, &QObject::destroyed, this, [this, a] {
        if (FActions.removeOne(a))
            TellChanged();
    });
    FActions.append(a);
    TellChanged();
    return a;
}

TvqAction *TvqActionList::AddAction(const QString &aCaption, int aResID, TvqActionEvent aOnClick,
                                    TvqActionType aActionType, TvqActionTarget aActionTarget,
                                    int aSecurityLevel, int aImageIndex)
{
    // The next tag is taken before the action joins the list, because the shorter overload first
    // uses the resource ID as tag. With tags 0 and 1 and resource ID 40, the new tag is 2; asked
    // afterwards, MaxTag would give 41.
    const int tag = MaxTag();
    TvqAction *a = AddAction(aCaption, aResID, aActionType);
    a->Tag = tag;
    a->OnExecute = std::move(aOnClick);
    a->SecurityLevel = aSecurityLevel;
    a->ImageIndex = DefaultActionImage(aActionType, aImageIndex);
    a->ActionTarget = aActionTarget;
    return a;
}

// Names are compared exactly, capitals included, and whatever is not recognised becomes a
// dashboard, so a new kind of component has to be added here to be anything else.
TvqActionType TvqActionList::ActionTypeOfComponent(const QString &aComponent)
{
    if (aComponent == QLatin1String("Report"))
        return atReport;
    if (aComponent == QLatin1String("WorkSurface") || aComponent == QLatin1String("Calendar WorkSurface"))
        return atWorkSurface;
    static const QStringList actions = {
        QStringLiteral("Save CSV"),        QStringLiteral("Email CSV"),
        QStringLiteral("Save PDF"),        QStringLiteral("Save Excel"),
        QStringLiteral("Email PDF"),       QStringLiteral("Pascal Script Action"),
        QStringLiteral("Rapid Entry Grid")};
    if (actions.contains(aComponent))
        return atAction;
    return atDashboard;
}

TvqAction *TvqActionList::AddResource(TvqResource *aRes, TvqActionEvent aOnClick)
{
    // Null is the normal answer for a resource whose table has no business object or whose level
    // is above the current user's, so callers must test it. The level is copied to the action as
    // well, because another user may be logged on when it is chosen.
    if (!aRes || !BusinessObjectExists(aRes->LinkTable) || CurrentSecurityLevel() < aRes->SecurityLevel)
        return nullptr;
    TvqAction *a = AddAction(aRes->ResName, aRes->ID, ActionTypeOfComponent(aRes->Component));
    a->Category = aRes->Component;
    a->SecurityLevel = aRes->SecurityLevel;
    a->SetHint(aRes->Description);
    a->ImageIndex = aRes->ImageIndex();
    a->LinkTable = aRes->LinkTable;
    a->ActionTarget = aRes->ActionTarget;
    a->OnExecute = std::move(aOnClick);
    return a;
}

void TvqActionList::AssignActions(QMenu *aPopupMenu, TvqActionTarget aTarget, TvqActionType aType,
                                  bool aLastFirst)
{
    if (!aPopupMenu)
        return;
    const int level = CurrentSecurityLevel();
    // A copy is reversed, so the list keeps its own order. An implicit share costs little when no
    // reversal is asked for.
    QList<TvqAction *> order = FActions;
    if (aLastFirst)
        std::reverse(order.begin(), order.end());
    for (TvqAction *a : order) {
        if (a->ActionType != aType || a->ActionTarget != aTarget || a->SecurityLevel > level)
            continue;
        // The entry is the action itself, so choosing it hands the action to its handler.
        aPopupMenu->addAction(a);
    }
}

void TvqActionList::AssignButtons(QWidget *aContainer, TvqActionTarget aTarget, TvqActionType aType)
{
    if (!aContainer)
        return;
    const int level = CurrentSecurityLevel();
    // Only actions that get a button move the position on, so the buttons stand without gaps at
    // 20, 50, 80 and so on.
    int top = 20;
    for (TvqAction *a : std::as_const(FActions)) {
        if (a->ActionType != aType || a->ActionTarget != aTarget || a->SecurityLevel >= level)
            continue;
        auto *b = new QPushButton(a->Caption(), aContainer);
        b->setGeometry(20, top, 200, b->sizeHint().height());
        b->setProperty("Tag", a->Tag);
        // Visibility, enabled state and hint are copied once; later changes to the action do not
        // reach the button.
        b->setVisible(a->isVisible());
        b->setEnabled(a->isEnabled());
        b->setToolTip(a->Hint());
        const QPointer<TvqAction> action(a);
        // The action is the context of the connection, so the link ends with it. The click goes
        // through trigger and not straight to the handler, which keeps the checks of Execute.
        connect(b, &QPushButton::clicked, a, [action] {
            if (action)
                action->trigger();
        });
        top += 30;
    }
}

void TvqActionList::Clear()
{
    if (FActions.isEmpty())
        return;
    // Each action leaves the list before it is deleted, so code run by its destruction does not
    // find a dying action there.
    while (!FActions.isEmpty())
        delete FActions.takeLast();
    TellChanged();
}

void TvqActionList::ClearByTargetType(TvqActionTarget aTarget, TvqActionType aType)
{
    // Runs from the end, so that taking one out does not shift those still to be looked at. The
    // repeated calls to TellChanged merge into one signal.
    for (int i = int(FActions.size()) - 1; i >= 0; --i)
        if (FActions[i]->ActionTarget == aTarget && FActions[i]->ActionType == aType) {
            delete FActions.takeAt(i);
            TellChanged();
        }
}

int TvqActionList::CountByTargetType(TvqActionTarget aTarget, TvqActionType aType) const
{
    int n = 0;
    for (const TvqAction *a : FActions)
        if (a->ActionTarget == aTarget && a->ActionType == aType)
            ++n;
    return n;
}

QString TvqActionList::CaptionsByTargetType(TvqActionTarget aTarget, TvqActionType aType) const
{
    QString s;
    // A separator follows each caption, the last one too: two matches give "Open, Close, ".
    // ActionCaptions joins instead and has none at the end.
    for (const TvqAction *a : FActions)
        if (a->ActionTarget == aTarget && a->ActionType == aType)
            s += a->Caption() + QStringLiteral(", ");
    return s;
}

QString TvqActionList::ActionCaptions() const
{
    QStringList captions;
    for (const TvqAction *a : FActions)
        captions << a->Caption();
    return captions.join(QStringLiteral(", \r\n"));
}

// Removes only the first action with this resource ID and deletes it at once, so it does not suit
// an action whose handler is running; Remove defers the deletion for that case.
void TvqActionList::Delete(int aID)
{
    for (int i = 0; i < FActions.size(); ++i)
        if (FActions[i]->ResourceID == aID) {
            delete FActions.takeAt(i);
            TellChanged();
            return;
        }
}

bool TvqActionList::Exists(const QString &aCaption) const
{
    return (QStringLiteral(" ") + ActionCaptions()).contains(aCaption);
}

bool TvqActionList::Exists(int aID) const
{
    for (const TvqAction *a : FActions)
        if (a->ResourceID == aID)
            return true;
    return false;
}

// Gives one more than the highest tag in use, not the highest itself: tags 0, 3 and 5 give 6, an
// empty list gives 0. The result is a free tag for the next action.
int TvqActionList::MaxTag() const
{
    if (FActions.isEmpty())
        return 0;
    int max = FActions.first()->Tag;
    for (const TvqAction *a : FActions)
        max = std::max(max, a->Tag);
    return max + 1;
}

// Returns the first match, so if tags repeat, as when a resource ID equals a counted tag, the
// earlier action wins.
TvqAction *TvqActionList::ActionByTag(int aTag) const
{
    for (TvqAction *a : FActions)
        if (a->Tag == aTag)
            return a;
    return nullptr;
}

TvqAction *TvqActionList::ActionByCaption(const QString &aCaption) const
{
    for (TvqAction *a : FActions)
        if (a->Caption() == aCaption)
            return a;
    return nullptr;
}

void TvqActionList::Remove(TvqAction *aAction)
{
    if (!aAction || !FActions.removeOne(aAction))
        return;
    TellChanged();
    // The action may be the one whose handler is running.
    aAction->deleteLater();
}

QString TvqActionList::GetCaption(int aIndex) const
{
    if (aIndex < 0 || aIndex >= FActions.size())
        return QStringLiteral(" item requested out of index range");
    return FActions[aIndex]->Caption();
}

int TvqActionList::GetID(int aIndex) const
{
    return aIndex >= 0 && aIndex < FActions.size() ? FActions[aIndex]->ResourceID : -1;
}

int TvqActionList::GetImageIndex(int aIndex) const
{
    return aIndex >= 0 && aIndex < FActions.size() ? FActions[aIndex]->ImageIndex : -1;
}

int TvqActionList::GetSecurityLevel(int aIndex) const
{
    return aIndex >= 0 && aIndex < FActions.size() ? FActions[aIndex]->SecurityLevel : -1;
}

// A bad index gives an empty handler, which a caller must test before calling.
TvqActionEvent TvqActionList::GetActionExecute(int aIndex) const
{
    return aIndex >= 0 && aIndex < FActions.size() ? FActions[aIndex]->OnExecute : TvqActionEvent();
}

QString TvqActionList::GetSQLStr(int aIndex) const
{
    return aIndex >= 0 && aIndex < FActions.size() ? FActions[aIndex]->SQLStr : OutOfRange;
}

QString TvqActionList::GetObjectProperties(int aIndex) const
{
    return aIndex >= 0 && aIndex < FActions.size() ? FActions[aIndex]->ObjectProperties : OutOfRange;
}

QString TvqActionList::GetLinkTable(int aIndex) const
{
    return aIndex >= 0 && aIndex < FActions.size() ? FActions[aIndex]->LinkTable : OutOfRange;
}

QStringList TvqActionList::RecordActionMethods(const QObject *aTarget)
{
    return aTarget ? RecordActionMethods(*aTarget->metaObject()) : QStringList();
}

QStringList TvqActionList::RecordActionMethods(const QMetaObject &aClass)
{
    QStringList names;
    const QMetaObject *mo = &aClass;
    // Starting at methodOffset leaves out methods inherited from base classes, so only those the
    // class declares itself are offered.
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // Q_INVOKABLE methods only (moc lists them in declaration order); a default argument's
        // shorter clone is not a method without parameters.
        if (m.methodType() != QMetaMethod::Method || m.access() != QMetaMethod::Public ||
            m.parameterCount() != 0 || (m.attributes() & QMetaMethod::Cloned))
            continue;
        const QString name = QString::fromLatin1(m.name());
        // The underscore is what marks a method as an action; without one it is passed over.
        // Overloads with the same name are listed once.
        if (name.contains(u'_') && !names.contains(name))
            names << name;
    }
    return names;
}

int TvqActionList::AddRecordActions(QObject *aTarget, const QString &aLinkTable)
{
    const QStringList names = RecordActionMethods(aTarget);
    for (const QString &name : names) {
        // The handler holds a guarded pointer and the method's name, so an action that outlives
        // its target does nothing when chosen.
        const QPointer<QObject> target(aTarget);
        const QByteArray method = name.toLatin1();
        TvqAction *a = AddAction(
            QString(name).replace(u'_', u' '), 0,
            [target, method](TvqAction *) {
                if (target)
                    QMetaObject::invokeMethod(target, method.constData());
            },
            atAction, atRecord, IsMetadataTable(aLinkTable) ? DeveloperSecurityLevel : 0, -1);
        a->LinkTable = aLinkTable;
    }
    return int(names.size());
}
