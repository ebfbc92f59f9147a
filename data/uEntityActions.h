// The actions of business objects: what a user can do with a table or one of its records beyond
// editing fields (saved searches, reports, dashboards, child grids, related records, procedures,
// duplicate, export, the application's record methods), and how a list of them fills a menu or a
// container of buttons. A chosen action hands itself to its handler.
#pragma once

#include "data/uResources.h"

#include <QAction>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;
class QWidget;
class TvqAction;

// What an action runs when chosen; it is given the action that was chosen.
using TvqActionEvent = std::function<void(TvqAction *aAction)>;

// The image an action of the type gets when it is added with image -1.
int DefaultActionImage(TvqActionType aType, int aImageIndex);
QString ActionTypeText(TvqActionType aType);
QString ActionTargetText(TvqActionTarget aTarget);

class TvqAction : public QAction
{
    Q_OBJECT
  public:
    explicit TvqAction(QObject *aOwner);

    // The caption as given: a menu that shows the action may give its text an accelerator of its
    // own, which is never part of the caption.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &aCaption);
    QString Hint() const { return FHint; }
    void SetHint(const QString &aHint);
    // Caption, target and type, then the link table and resource ID when set.
    QString Details() const;
    // Whether the user logged on now reaches the action's level.
    bool Allowed() const;
    // Runs the handler with this action (what choosing it does); false when it has none or the
    // user logged on now is below its level (told so).
    bool Execute();

    TvqActionEvent OnExecute;
    int ImageIndex = -1;
    int Tag = 0;
    QString Category;
    TvqActionType ActionType = atNone;
    TvqActionTarget ActionTarget = atUnknown;
    // Ask before running a procedure.
    bool CheckFirst = false;
    QString Description;
    QString LinkTable;
    // The Resources, Searches or record ID behind the action.
    int ResourceID = 0;
    int SecurityLevel = 0;
    QString SQLStr;
    QString ObjectProperties;

  private:
    QString FCaption;
    QString FHint;
};

class TvqActionList : public QObject
{
    Q_OBJECT
  public:
    explicit TvqActionList(QObject *aOwner = nullptr);
    ~TvqActionList() override;

    int Count() const { return int(FActions.size()); }
    TvqAction *Actions(int aIndex) const { return FActions.value(aIndex); }

    // Tag and ResourceID are aResID.
    TvqAction *AddAction(const QString &aCaption, int aResID, TvqActionType aActionType);
    // Tag is MaxTag; image -1 takes the type's default image.
    TvqAction *AddAction(const QString &aCaption, int aResID, TvqActionEvent aOnClick,
                         TvqActionType aActionType, TvqActionTarget aActionTarget, int aSecurityLevel,
                         int aImageIndex);
    // The action of a resource (its tag is the resource ID); none when no business object of its
    // table is loaded or the user's level is below the resource's. The handler is the caller's.
    TvqAction *AddResource(TvqResource *aRes, TvqActionEvent aOnClick = {});
    // The component kind a resource's action has.
    static TvqActionType ActionTypeOfComponent(const QString &aComponent);

    // One menu entry per action of that type and target whose level the user reaches.
    void AssignActions(QMenu *aPopupMenu, TvqActionTarget aTarget, TvqActionType aType,
                       bool aLastFirst = false);
    // One button per action of that type and target whose level is below the user's.
    void AssignButtons(QWidget *aContainer, TvqActionTarget aTarget, TvqActionType aType);

    void Clear();
    void ClearByTargetType(TvqActionTarget aTarget, TvqActionType aType);
    int CountByTargetType(TvqActionTarget aTarget, TvqActionType aType) const;
    // Each caption followed by ", ".
    QString CaptionsByTargetType(TvqActionTarget aTarget, TvqActionType aType) const;
    // All captions separated by ", " and CR LF; empty when there are none.
    QString ActionCaptions() const;
    // Frees the first action of that resource or record ID.
    void Delete(int aID);
    // The text occurs somewhere in the captions (a part of a caption is enough).
    bool Exists(const QString &aCaption) const;
    bool Exists(int aID) const;
    int MaxTag() const;
    TvqAction *ActionByTag(int aTag) const;
    TvqAction *ActionByCaption(const QString &aCaption) const;
    // Frees the action (later, when it is running).
    void Remove(TvqAction *aAction);

    // By position; out of range: the texts and values below.
    QString GetCaption(int aIndex) const;
    int GetID(int aIndex) const;
    int GetImageIndex(int aIndex) const;
    int GetSecurityLevel(int aIndex) const;
    TvqActionEvent GetActionExecute(int aIndex) const;
    QString GetSQLStr(int aIndex) const;
    QString GetObjectProperties(int aIndex) const;
    QString GetLinkTable(int aIndex) const;

    // The record actions of an object's class: the public Q_INVOKABLE methods without parameters
    // that the class declares itself (not those it inherits) whose names hold "_", in
    // declaration order.
    static QStringList RecordActionMethods(const QObject *aTarget);
    static QStringList RecordActionMethods(const QMetaObject &aClass);
    // Adds them as record actions of the table: caption = the name with blanks for "_";
    // choosing one invokes that method on the object. Answers how many were added.
    int AddRecordActions(QObject *aTarget, const QString &aLinkTable);

  signals:
    // Actions were added or taken out (told once the events run; not while the list itself goes).
    void Changed();

  private:
    void TellChanged();
    QList<TvqAction *> FActions;
    bool FChangePending = false;
};
