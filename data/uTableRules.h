// A table's rules: who may open, edit, insert and delete its records, what is filled in on insert
// and post, when a record counts as complete and locks, which flags go to child tables after a
// post, and which values are tested on entry. Each rule is bound to one dataset event; the live
// query runs the rules of an event in the order in which they were registered.
#pragma once

#include "platform/dataset/Field.h"
#include "platform/rtl/StringList.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TvqLiveQuery;
class TvqQuery;

// The data layer's exception: refusals of the rules, MarkComplete and LogEditHistory.
class EvqDBError : public EDatabaseError
{
  public:
    using EDatabaseError::EDatabaseError;
};

enum TvqConstraintType {
    ctAfterOpen,
    ctAfterEdit,
    ctAfterInsert,
    ctAfterPost,
    ctBeforeDelete,
    ctBeforeInsert,
    ctBeforePost,
    ctBeforeEdit,
    ctBeforeOpen
};

enum TvqRISyncType { stCurrent, stComplete, stNormal };

enum TValidationType { vGreaterThanZero, vNotEmptyStr, vGreaterThanToday, vLessThanToday, vWithinSixMonths };

struct RAfterInsertCondition
{
    QString FieldName;      // column of this table
    QString ReferenceTable; // the table whose open record supplies the value
};

using TNotifyConstraintEvent = std::function<void(TvqLiveQuery &aDataSet)>;

class TvqConstraintCollectionItem
{
  public:
    TvqConstraintType ConstraintType = ctAfterOpen;
    TNotifyConstraintEvent Execute;
    // What the rule is, for traces and tests ("Open level", "Ins history", ...).
    QString Name;
};

class TvqConstraintCollection
{
  public:
    explicit TvqConstraintCollection(const QString &aTableName);
    ~TvqConstraintCollection();
    TvqConstraintCollection(const TvqConstraintCollection &) = delete;
    TvqConstraintCollection &operator=(const TvqConstraintCollection &) = delete;

    QString TableName;
    int SecurityLevelOpen = 1;
    int SecurityLevelEdit = 1;
    int SecurityLevelInsert = 0;
    int SecurityLevelDelete = 0;
    // The level the metadata rules need; 0 when the table is not metadata.
    int MetadataLevel = 0;
    TStringList AuthorFieldsList;
    QString AuthorEditFieldName;
    QString DateEditedFieldName;
    bool CompleteLockAdded = false;
    bool CompleteFieldIsGenerated = false;
    TStringList ReuseLastDataFieldNames;
    TStringList ReadOnlyFieldNames;
    // Column name and the level its changes need.
    QList<std::pair<QString, int>> EditLevelFields;
    TStringList HiddenFieldNames;
    std::unique_ptr<TStringList> SoftUniqueFieldNames;
    TStringList SyncCompleteTableNames;
    TStringList SyncCompleteFieldNames;
    TStringList SyncCurrentTableNames;
    TStringList SyncCurrentFieldNames;
    std::unique_ptr<QList<RAfterInsertCondition>> AfterInsertList;

    QString CompleteCondition() const { return FCompleteCondition; }
    // A new non-empty condition registers the complete-condition rule.
    void SetCompleteCondition(const QString &aCondition);
    int LockIfCompleteSecurityLevel() const { return FLockIfCompleteSecurityLevel; }
    // A new value above 0 registers the lock rules.
    void SetLockIfCompleteSecurityLevel(int aLevel);

    int ItemsCount() const { return FItemsCount; }
    TvqConstraintCollectionItem *Items(int aIndex) const { return FItems.at(size_t(aIndex)).get(); }
    TvqConstraintCollectionItem *GetItem(int aIndex) const { return Items(aIndex); }
    void SetItem(int aIndex, const TvqConstraintCollectionItem &aItem);
    TvqConstraintCollectionItem *Add();

    // Registrations.
    void AddEditHistory(bool aWithStatus);
    void AddAuthorConstraint(const QString &aFieldName);
    void AddAuthorOnPostConstraint(const QString &aFieldName);
    void AddDateEditedConstraint(const QString &aFieldName);
    void AddBasicCompleteLockRecordConstraint();
    void AddLockIfCompleteConstraint();
    void AddCompleteConditionConstraint();
    void AddReuseLastDataEntered(const QString &aFieldName);
    void AddReadOnlyField(const QString &aFieldName);
    // A column that users below aSecurityLevel may not change: read-only for them (judged for the
    // user of the moment at each open, edit and insert) and a post that changes it is refused.
    void AddEditLevelField(const QString &aFieldName, int aSecurityLevel);
    void AddHiddenField(const QString &aFieldName);
    void AddSoftUniqueCheck(const QString &aFieldName);
    // The field's change handler becomes the soft uniqueness check at once.
    void AddSoftUniqueCheck(TField *aField);
    // The field's change handler becomes the validator at once.
    void AddValidation(TField *aField, TValidationType aValidationType);
    void AddAfterInsert(const QString &aFieldName, const QString &aTargetTable);
    void AddParentIDConstraint();
    void AddSecurityLevelOpen(int aSecurityLevel);
    void AddSecurityLevelEdit(int aSecurityLevel);
    void AddSecurityLevelInsert(int aSecurityLevel);
    void AddSecurityLevelDelete(int aSecurityLevel);
    // The framework's metadata and the system database: edits, inserts, posts and deletes need
    // the developer's level, whatever levels the table's business object gives.
    void AddMetadataRules();
    // People who log on (a password or a level): another's record is changed only from the
    // administrator's level; her own only in the columns staff keep themselves.
    void AddPersonRules();
    // Addresses, phones and e-mail addresses of a person who logs on are part of her record:
    // the same keepers as her People row.
    void AddPersonLinkRules();
    // The program's own record of what happened: no dataset edits, adds or deletes its rows.
    void AddBookkeepingRules();
    void AddSyncConstraint(const QString &aRIChildTableName, const QString &aRIChildFieldName,
                           TvqRISyncType aSyncType);
    // Raises a plain Exception when the type's table and field lists differ in length.
    void AddSyncConstraints(TvqRISyncType aSyncType);

    // Raises EvqDBError without a table name.
    void MarkComplete(int aID);

    // The field validators, as change handlers.
    static void ValidateField(TField &aField, TValidationType aValidationType);

    // The delete history is written once the delete rules have decided: "Del" after the record
    // was deleted, "Del-BLOCKED" when a rule refused it.
    void DeleteRefused();
    void DeleteDone();

  private:
    TvqConstraintCollectionItem *Register(TvqConstraintType aType, const QString &aName,
                                          TNotifyConstraintEvent aExecute);
    void RegisterSync(TvqRISyncType aSyncType);
    TvqQuery &LocalQ();
    void SoftUniqueCheck(TvqLiveQuery &aDataSet, TField &aField);

    // The rules.
    void EditHistory(TvqLiveQuery &aDataSet, const QString &aChangeType);
    void DeleteHistory(TvqLiveQuery &aDataSet);
    void BasicCompleteLock(TvqLiveQuery &aDataSet);
    void LockWarning(TvqLiveQuery &aDataSet);
    void LockCheck(TvqLiveQuery &aDataSet);
    void CompleteConditionCheck(TvqLiveQuery &aDataSet);
    void ReuseLast(TvqLiveQuery &aDataSet);
    void ParentIDs(TvqLiveQuery &aDataSet);
    void Sync(TvqLiveQuery &aDataSet, TvqRISyncType aSyncType);

    std::vector<std::unique_ptr<TvqConstraintCollectionItem>> FItems;
    int FItemsCount = 0;
    QString FCompleteCondition;
    int FLockIfCompleteSecurityLevel = 0;
    bool FLockRulesAdded = false;
    bool FCompleteConditionAdded = false;
    QPointer<TvqQuery> FLocalQ;
    std::shared_ptr<TvqConstraintCollection *> FSelf = std::make_shared<TvqConstraintCollection *>(this);

    struct TPendingDelete
    {
        bool Pending = false;
        int ID = 0;
        int StatusID = 0;
        QString ChangeType;
    } FPendingDelete;
};

// Fills a new collection from the schema: edit history, the author, completion and date-edited
// rules from the table's columns, the "[Properties]" texts of the table and of its columns, the
// generated "Complete" column and the "Parent"/"Default" links.
void LoadTableProperties(TvqLiveQuery &aLiveQuery, TvqConstraintCollection &aConstraints);

// The framework's metadata model and every table of the system database ("SystemDB.<name>").
bool IsMetadataTable(const QString &aTableName);
// The tables only the program's own bookkeeping writes (EditHistory, ChangeLog).
bool IsBookkeepingTable(const QString &aTableName);
// The tables whose rows linked to a person are part of that person's record.
bool IsPersonLinkTable(const QString &aTableName);
// The columns of her own People record a member of staff may change below the administrator's level.
const QStringList &SelfKeptPeopleColumns();
// For statements that write a metadata table outside a dataset: whether the user logged on now
// may (always for other tables); when not, she is told why.
bool MetadataWriteAllowed(const QString &aTableName);

// The level a user needs to edit the table's records: its business object's levels and its rules'.
int EditLevelOf(const QString &aTableName, const TvqConstraintCollection *aRules);
// The table's column names in the data database, in lower case, as the server has them now.
QSet<QString> TableColumnsLower(const QString &aTableName);
