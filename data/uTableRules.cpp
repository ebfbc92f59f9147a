/*
 * Holds the rules a table's dataset must obey when it is opened, inserted into, edited, posted or
 * deleted from, and the code that finds out which rules a table has. LoadTableProperties chooses
 * them from the table's name, its columns and the property texts in the Information tables, and
 * calls the Add methods, which store settings in the collection and register handlers for dataset
 * events. The handlers read those settings when they run, so several fields can share one handler.
 * A handler stops an operation by raising an exception or by the silent abort. A delete is
 * remembered first and written to the history only once its outcome is known. The functions at the
 * end tell which tables are protected and what level editing them needs.
 */
#include "data/uTableRules.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uMemIni.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QWidget>

namespace {

// The one INI section from which both table and column settings are read.
const QString PropertiesSection = QStringLiteral("Properties");

// Releases a query after use, also when a step raised.
class TReleaseAfterUse
{
  public:
    explicit TReleaseAfterUse(TvqQuery &aQuery) : FQuery(&aQuery) {}
    ~TReleaseAfterUse()
    {
        // The pointer clears itself when the query object is destroyed, so a query that went away
        // during the rule is not touched.
        if (FQuery) {
            // An exception leaving a destructor ends the program, so a failed close is swallowed
            // here.
            try {
                FQuery->CloseUnprepare();
            } catch (const std::exception &) {
            }
        }
    }
    // A copy would close the query a second time, possibly while somebody else is already using it
    // again.
    TReleaseAfterUse(const TReleaseAfterUse &) = delete;
    TReleaseAfterUse &operator=(const TReleaseAfterUse &) = delete;

  private:
    QPointer<TvqQuery> FQuery;
};

// A missing field, an empty value and false all answer false, so the result of FindField can be
// passed in unchecked.
bool IsTrue(const TField *aField)
{
    return aField && !aField->IsNull() && aField->AsBoolean();
}

// Answers 0 when there is no ID column or it is still empty; callers take 0 as "no stored record".
int RecordID(const TvqLiveQuery &aDataSet)
{
    const TField *id = aDataSet.FindField(QStringLiteral("ID"));
    return id && !id->IsNull() ? id->AsInteger() : 0;
}

int StatusOf(const TvqLiveQuery &aDataSet)
{
    const TField *status = aDataSet.FindField(QStringLiteral("StatusID"));
    return status && !status->IsNull() ? status->AsInteger() : 0;
}

void Refuse()
{
    // The platform's silent abort: the operation is abandoned without a second message.
    Abort();
}

// A comma text of a [Properties] key as a list.
void ReadCommaText(const TvqMemIni &aIni, const QString &aKey, TStringList &aList)
{
    // A key that is absent yields an empty text, so the list ends up empty and keeps nothing from
    // an earlier load.
    aList.Clear();
    aList.SetCommaText(aIni.ReadString(PropertiesSection, aKey, QString()));
}

} // namespace

// ---- collection ---------------------------------------------------------------------------

TvqConstraintCollection::TvqConstraintCollection(const QString &aTableName) : TableName(aTableName) {}

TvqConstraintCollection::~TvqConstraintCollection()
{
    // The handlers hold a plain pointer to this collection, so none of them may run once
    // destruction has begun.
    DebugLog(QStringLiteral("TvqConstraintCollection destructor"));
    // Items go from the last to the first.
    while (!FItems.empty())
        FItems.pop_back();
    // The query is parented to the application and may already be gone; the pointer is then null
    // and deleting it does nothing.
    delete FLocalQ.data();
}

// One helper query, made on first use and shared by the rules of this collection. A rule has to
// read what it needs before anything it does can start another rule that uses the query too.
TvqQuery &TvqConstraintCollection::LocalQ()
{
    if (!FLocalQ) {
        FLocalQ = new TvqQuery(QCoreApplication::instance());
        FLocalQ->setObjectName(QStringLiteral("ConstraintsLocalQ"));
    }
    return *FLocalQ;
}

// Each item is allocated on its own, so the returned pointer stays valid while more items are
// added. The collection keeps ownership.
TvqConstraintCollectionItem *TvqConstraintCollection::Add()
{
    FItems.push_back(std::make_unique<TvqConstraintCollectionItem>());
    ++FItemsCount;
    return FItems.back().get();
}

// Overwrites the contents of an existing item, so pointers to it stay good. An index outside the
// list raises out_of_range.
void TvqConstraintCollection::SetItem(int aIndex, const TvqConstraintCollectionItem &aItem)
{
    *FItems.at(size_t(aIndex)) = aItem;
}

// The common way in for the rules. Items are appended, so the order of the calls is the order of
// the list, and protective rules are therefore registered first.
TvqConstraintCollectionItem *TvqConstraintCollection::Register(TvqConstraintType aType, const QString &aName,
                                                               TNotifyConstraintEvent aExecute)
{
    TvqConstraintCollectionItem *item = Add();
    item->ConstraintType = aType;
    item->Name = aName;
    item->Execute = std::move(aExecute);
    return item;
}

// The handler is registered once, with the first condition that is not empty. Clearing the
// condition later leaves it registered, but it then returns at once because it finds the text
// empty.
void TvqConstraintCollection::SetCompleteCondition(const QString &aCondition)
{
    if (aCondition == FCompleteCondition)
        return;
    FCompleteCondition = aCondition;
    if (!aCondition.isEmpty() && !FCompleteConditionAdded)
        AddCompleteConditionConstraint();
}

// Works like the complete condition: the two lock rules are added with the first level above 0,
// and later changes only alter the number they compare with.
void TvqConstraintCollection::SetLockIfCompleteSecurityLevel(int aLevel)
{
    if (aLevel == FLockIfCompleteSecurityLevel)
        return;
    FLockIfCompleteSecurityLevel = aLevel;
    if (aLevel > 0 && !FLockRulesAdded)
        AddLockIfCompleteConstraint();
}

// ---- registrations ------------------------------------------------------------------------

void TvqConstraintCollection::AddEditHistory(bool aWithStatus)
{
    Q_UNUSED(aWithStatus); // the rules look for the status column when they run
    Register(ctAfterPost, QStringLiteral("Edt history"),
             [this](TvqLiveQuery &ds) { EditHistory(ds, QStringLiteral("Edt")); });
    // Unlike the other two, this handler writes nothing. DeleteRefused or DeleteDone makes the
    // entry afterwards.
    Register(ctBeforeDelete, QStringLiteral("Del history"), [this](TvqLiveQuery &ds) { DeleteHistory(ds); });
    // EditHistory skips rows without an ID, so this entry is written only if the new row already
    // has one at this moment.
    Register(ctAfterInsert, QStringLiteral("Ins history"),
             [this](TvqLiveQuery &ds) { EditHistory(ds, QStringLiteral("Ins")); });
}

// Each call adds a field, but only the first registers the handler, which then fills every field
// on the list. With two author columns there is one handler and both are set.
void TvqConstraintCollection::AddAuthorConstraint(const QString &aFieldName)
{
    AuthorFieldsList.Add(aFieldName);
    if (AuthorFieldsList.Count() >= 2)
        return;
    Register(ctAfterInsert, QStringLiteral("Author fill"), [this](TvqLiveQuery &ds) {
        const int author = CurrentAuthorID();
        // With no known user the fields keep whatever the insert gave them.
        if (author == 0)
            return;
        for (int i = 0; i < AuthorFieldsList.Count(); ++i)
            if (TField *f = ds.FindField(AuthorFieldsList[i]))
                f->SetAsInteger(author);
    });
}

// Stamps the current user at each post, not just on new rows. One field name is kept, so a second
// call would point the earlier handler at the new field as well.
void TvqConstraintCollection::AddAuthorOnPostConstraint(const QString &aFieldName)
{
    AuthorEditFieldName = aFieldName;
    Register(ctBeforePost, QStringLiteral("Author stamp"), [this](TvqLiveQuery &ds) {
        const int author = CurrentAuthorID();
        if (author == 0)
            return;
        // A field locked by another rule or by the database is passed over, so that the stamp does
        // not make the post fail.
        if (TField *f = ds.FindField(AuthorEditFieldName); f && !f->ReadOnly())
            f->SetAsInteger(author);
    });
}

void TvqConstraintCollection::AddDateEditedConstraint(const QString &aFieldName)
{
    DateEditedFieldName = aFieldName;
    Register(ctBeforePost, QStringLiteral("Date-edited stamp"), [this](TvqLiveQuery &ds) {
        // The time is the local clock of this computer, not that of the database server.
        if (TField *f = ds.FindField(DateEditedFieldName); f && !f->ReadOnly())
            f->SetAsDateTime(QDateTime::currentDateTime());
    });
}

void TvqConstraintCollection::AddBasicCompleteLockRecordConstraint()
{
    // Guards against a double registration, which would put the question about resetting Complete
    // to the user twice.
    if (CompleteLockAdded)
        return;
    CompleteLockAdded = true;
    Register(ctBeforeEdit, QStringLiteral("Completion lock"),
             [this](TvqLiveQuery &ds) { BasicCompleteLock(ds); });
    // Deleting goes through the same handler as editing, so a complete record cannot be removed by
    // going round the edit lock.
    Register(ctBeforeDelete, QStringLiteral("Completion lock"),
             [this](TvqLiveQuery &ds) { BasicCompleteLock(ds); });
}

// The rule has two halves: a warning when a post is about to switch Complete on, and a check when
// someone starts to edit a record that has it on.
void TvqConstraintCollection::AddLockIfCompleteConstraint()
{
    FLockRulesAdded = true;
    Register(ctBeforePost, QStringLiteral("Lock warning"), [this](TvqLiveQuery &ds) { LockWarning(ds); });
    Register(ctBeforeEdit, QStringLiteral("Lock check"), [this](TvqLiveQuery &ds) { LockCheck(ds); });
}

void TvqConstraintCollection::AddCompleteConditionConstraint()
{
    FCompleteConditionAdded = true;
    Register(ctBeforePost, QStringLiteral("Complete condition"),
             [this](TvqLiveQuery &ds) { CompleteConditionCheck(ds); });
}

// One handler serves all the listed fields, so it is registered with the first of them only.
void TvqConstraintCollection::AddReuseLastDataEntered(const QString &aFieldName)
{
    ReuseLastDataFieldNames.Add(aFieldName);
    if (ReuseLastDataFieldNames.Count() < 2)
        Register(ctAfterInsert, QStringLiteral("Reuse last"), [this](TvqLiveQuery &ds) { ReuseLast(ds); });
}

void TvqConstraintCollection::AddReadOnlyField(const QString &aFieldName)
{
    ReadOnlyFieldNames.Add(aFieldName);
    if (ReadOnlyFieldNames.Count() >= 2)
        return;
    // Applied at each opening, to the field objects the dataset has at that time. Names without a
    // matching field are ignored.
    Register(ctAfterOpen, QStringLiteral("Read-only fields"), [this](TvqLiveQuery &ds) {
        for (int i = 0; i < ReadOnlyFieldNames.Count(); ++i)
            if (TField *f = ds.FindField(ReadOnlyFieldNames[i]))
                f->SetReadOnly(true);
    });
}

void TvqConstraintCollection::AddEditLevelField(const QString &aFieldName, int aSecurityLevel)
{
    EditLevelFields.append({aFieldName, aSecurityLevel});
    if (EditLevelFields.size() >= 2)
        return;
    // The user may be another one than when the rules were read: a log-off keeps the datasets.
    const TNotifyConstraintEvent follow = [this](TvqLiveQuery &ds) {
        // With a needed level of 60, a user at 40 finds the field read-only and one at 60 can
        // write to it. The flag is set both ways, so a higher user logging on later gets the field
        // back.
        const int level = CurrentSecurityLevel();
        // The look into the read-only list keeps this rule from unlocking a field that
        // AddReadOnlyField has closed for everybody.
        for (const auto &[name, needed] : std::as_const(EditLevelFields))
            if (TField *f = ds.FindField(name))
                f->SetReadOnly(level < needed || ReadOnlyFieldNames.IndexOf(name) >= 0);
    };
    Register(ctAfterOpen, QStringLiteral("Edit-level fields"), follow);
    Register(ctBeforeEdit, QStringLiteral("Edit-level fields"), follow);
    Register(ctBeforeInsert, QStringLiteral("Edit-level fields"), follow);
    // A second barrier that goes by the values, so it also catches a change that reached the field
    // in spite of the read-only flag.
    Register(ctBeforePost, QStringLiteral("Edit-level fields"), [this](TvqLiveQuery &ds) {
        const int level = CurrentSecurityLevel();
        for (const auto &[name, needed] : std::as_const(EditLevelFields)) {
            const TField *f = ds.FindField(name);
            // An unchanged field is no obstacle, so a user below its level can still post changes
            // to the other columns.
            if (!f || level >= needed || f->Value() == f->OldValue())
                continue;
            ShowTimedMessage(
                QStringLiteral("You do not have adequate security rights to edit this database"));
            throw EvqDBError(QStringLiteral("You do not have adequate security to edit this database"));
        }
    });
}

void TvqConstraintCollection::AddHiddenField(const QString &aFieldName)
{
    HiddenFieldNames.Add(aFieldName);
    if (HiddenFieldNames.Count() >= 2)
        return;
    // Hiding only affects display. The field stays in the dataset, and rules can still find and
    // read it.
    Register(ctAfterOpen, QStringLiteral("Hidden fields"), [this](TvqLiveQuery &ds) {
        for (int i = 0; i < HiddenFieldNames.Count(); ++i)
            if (TField *f = ds.FindField(HiddenFieldNames[i]))
                f->SetVisible(false);
    });
}

void TvqConstraintCollection::AddSoftUniqueCheck(const QString &aFieldName)
{
    if (!SoftUniqueFieldNames)
        SoftUniqueFieldNames = std::make_unique<TStringList>();
    SoftUniqueFieldNames->Add(aFieldName);
    if (SoftUniqueFieldNames->Count() >= 2)
        return;
    // Fields exist only once the dataset is open, so the names are kept and the change handlers
    // are attached at each opening.
    Register(ctAfterOpen, QStringLiteral("Soft-unique hooks"), [this](TvqLiveQuery &ds) {
        for (int i = 0; i < SoftUniqueFieldNames->Count(); ++i)
            if (TField *f = ds.FindField(SoftUniqueFieldNames->Strings(i)))
                AddSoftUniqueCheck(f);
    });
}

void TvqConstraintCollection::AddSoftUniqueCheck(TField *aField)
{
    if (!aField)
        return;
    // The check needs the dataset's record ID, so a field belonging to another kind of dataset
    // gets no handler.
    auto *ds = qobject_cast<TvqLiveQuery *>(aField->DataSet());
    if (!ds)
        return;
    QPointer<TvqLiveQuery> guard(ds);
    // The field may outlive this rule set (a new table name builds another one).
    std::weak_ptr<TvqConstraintCollection *> self = FSelf;
    // A field has a single change handler. This one replaces whatever was there, including one
    // from AddValidation, and the last assignment wins.
    aField->OnChange = [self, guard](TField &field) {
        // The lock fails once the rule set has been destroyed, and the guard is null once the
        // dataset has; in both cases the change passes without a check.
        const std::shared_ptr<TvqConstraintCollection *> rules = self.lock();
        if (rules && guard)
            (*rules)->SoftUniqueCheck(*guard, field);
    };
}

void TvqConstraintCollection::AddValidation(TField *aField, TValidationType aValidationType)
{
    // The handler captures only the validation type, so it does not depend on the life of this
    // collection. ValidateField rejects a value by raising from within the change.
    if (aField)
        aField->OnChange = [aValidationType](TField &field) { ValidateField(field, aValidationType); };
}

// Remembers which field takes the current ID of which table. ParentIDs works through the whole
// list, so one registration is enough.
void TvqConstraintCollection::AddAfterInsert(const QString &aFieldName, const QString &aTargetTable)
{
    if (!AfterInsertList)
        AfterInsertList = std::make_unique<QList<RAfterInsertCondition>>();
    AfterInsertList->append({aFieldName, aTargetTable});
    if (AfterInsertList->size() < 2)
        Register(ctAfterInsert, QStringLiteral("Parent IDs"), [this](TvqLiveQuery &ds) { ParentIDs(ds); });
}

void TvqConstraintCollection::AddParentIDConstraint()
{
    // A record that is its own parent would make a loop in the tree. Record 12 with ParentID 12 is
    // posted with ParentID 0 instead, and the user is not asked.
    Register(ctBeforePost, QStringLiteral("Self-parent guard"), [](TvqLiveQuery &ds) {
        TField *parent = ds.FindField(QStringLiteral("ParentID"));
        TField *id = ds.FindField(QStringLiteral("ID"));
        if (parent && id && !parent->IsNull() && !id->IsNull() && parent->AsInteger() == id->AsInteger())
            parent->SetAsInteger(0);
    });
}

void TvqConstraintCollection::AddSecurityLevelOpen(int aSecurityLevel)
{
    SecurityLevelOpen = aSecurityLevel;
    // Raising before the open keeps the data from being read at all. A level equal to the required
    // one is enough.
    Register(ctBeforeOpen, QStringLiteral("Open level"), [this](TvqLiveQuery &) {
        if (CurrentSecurityLevel() >= SecurityLevelOpen)
            return;
        ShowTimedMessage(QStringLiteral("You do not have adequate security rights to open this database"));
        throw EvqDBError(QStringLiteral("You do not have adequate security to open this database"));
    });
}

// Covers editing and inserting with one level. Deleting is not included and has its own rule in
// AddSecurityLevelDelete.
void TvqConstraintCollection::AddSecurityLevelEdit(int aSecurityLevel)
{
    SecurityLevelEdit = aSecurityLevel;
    const TNotifyConstraintEvent rule = [this](TvqLiveQuery &) {
        if (CurrentSecurityLevel() >= SecurityLevelEdit)
            return;
        ShowTimedMessage(QStringLiteral("You do not have adequate security rights to edit this database"));
        throw EvqDBError(QStringLiteral("You do not have adequate security to edit this database"));
    };
    Register(ctBeforeEdit, QStringLiteral("Edit level"), rule);
    Register(ctBeforeInsert, QStringLiteral("Edit level"), rule);
}

void TvqConstraintCollection::AddSecurityLevelInsert(int aSecurityLevel)
{
    SecurityLevelInsert = aSecurityLevel;
    // Independent of the edit level: where both are set, a new row has to pass both handlers.
    Register(ctBeforeInsert, QStringLiteral("Insert level"), [this](TvqLiveQuery &) {
        if (CurrentSecurityLevel() >= SecurityLevelInsert)
            return;
        ShowTimedMessage(
            QStringLiteral("You do not have adequate security rights to add records to this database"));
        throw EvqDBError(QStringLiteral("You do not have adequate security to add records to this database"));
    });
}

void TvqConstraintCollection::AddSecurityLevelDelete(int aSecurityLevel)
{
    SecurityLevelDelete = aSecurityLevel;
    Register(ctBeforeDelete, QStringLiteral("Delete level"), [this](TvqLiveQuery &) {
        const int level = CurrentSecurityLevel();
        if (level >= SecurityLevelDelete)
            return;
        // Here the exception text itself names the user's level and the required one, and no timed
        // message is shown first.
        throw EvqDBError(Format(QStringLiteral("You do not have adequate security to delete records in this "
                                               "table.\rYour SecurityLevel: %d\rRequired Level: %d"),
                                {level, SecurityLevelDelete}));
    });
}

namespace {

// Shared by the dataset rule and MetadataWriteAllowed, so both ways of writing give the same
// explanation.
QString MetadataRefusal(const QString &aTableName, int aLevel)
{
    return Format(QStringLiteral("The \"%s\" table holds the system's own definitions: only users of "
                                 "SecurityLevel %d and above can change it.\rYour SecurityLevel: %d"),
                  {aTableName, DeveloperSecurityLevel, aLevel});
}

// Whether the stored People row is of someone who logs on or holds a level.
bool PersonLogsOn(int aID)
{
    TvqDBObject *db = DBObject();
    // An ID of 0 or less, as for a row not yet stored, belongs to nobody who logs on and is
    // answered without a query.
    if (aID <= 0 || !db->Connected() || !db->Connection())
        return false;
    // Asks the database and not the dataset, so changes typed into the password or level of the
    // open row cannot influence the answer.
    const TEngineResult r = db->Connection()->Query(
        QStringLiteral("SELECT 1 FROM \"People\" WHERE \"ID\" = :ID AND (\"Password\" IS NOT NULL OR "
                       "COALESCE(\"SecurityLevelID\", 0) > 0)"),
        {{QStringLiteral("ID"), aID}});
    return !r.Rows.isEmpty();
}

// The record as stored: a changed ID field still names the row the post would change.
int StoredID(const TvqLiveQuery &aDataSet)
{
    const TField *id = aDataSet.FindField(QStringLiteral("ID"));
    if (!id)
        return 0;
    // With the ID edited from 7 to 9 this still gives 7. A new row has no old value, so its
    // current ID is used.
    const QVariant old = id->OldValue();
    return old.isValid() && !old.isNull() ? old.toInt() : id->AsInteger();
}

// Shows the text and raises it as well. It never returns, so callers need no code after it.
[[noreturn]] void RefusePerson(const QString &aText)
{
    ShowTimedMessage(aText);
    throw EvqDBError(aText);
}

const QString &OthersRecordRefusal()
{
    static const QString text =
        QStringLiteral("Only an administrator can change the record of a person who logs on");
    return text;
}

// Whether the user logged on now may change a record of this person.
bool MayKeepPerson(int aID)
{
    // The database is asked last, only when neither the level nor the ownership settles the
    // matter. An ID of 0 from LinkedPerson passes, since PersonLogsOn answers false for it.
    return CurrentSecurityLevel() >= AdministratorSecurityLevel || aID == CurrentAuthorID() ||
           !PersonLogsOn(aID);
}

// The person a linked row belongs to, as stored or as it would be posted; 0 when not a person.
int LinkedPerson(const TvqLiveQuery &aDataSet, bool aStored)
{
    const TField *table = aDataSet.FindField(QStringLiteral("LinkTable"));
    const TField *id = aDataSet.FindField(QStringLiteral("LinkID"));
    if (!table || !id)
        return 0;
    // Reads either the stored or the current value of a field. Where no old value exists, the
    // current one stands in for it.
    const auto value = [aStored](const TField *f) {
        if (aStored) {
            QVariant old = f->OldValue();
            if (old.isValid())
                return old;
        }
        return f->Value();
    };
    // A row with LinkTable "staff" and LinkID 15 belongs to person 15; one linked to any other
    // table gives 0 and is left alone by the person rules.
    const QString owner = value(table).toString().trimmed();
    // Staff extends People: a Staff row's ID is its person's.
    if (owner.compare(QLatin1String("People"), Qt::CaseInsensitive) != 0 &&
        owner.compare(QLatin1String("Staff"), Qt::CaseInsensitive) != 0)
        return 0;
    return value(id).toInt();
}

// Strips blanks, double quotes and backticks, so a quoted table name compares equal to the plain
// one. A dot between database and table is kept.
QString BareTableName(const QString &aTableName)
{
    QString name = aTableName.trimmed();
    name.remove(u'"');
    name.remove(u'`');
    return name;
}

} // namespace

void TvqConstraintCollection::AddMetadataRules()
{
    // Stored in the collection as well, because EditLevelOf reports it as part of the level needed
    // for editing.
    MetadataLevel = DeveloperSecurityLevel;
    // Judged at each event: a log-off keeps the datasets for whoever logs on next.
    const TNotifyConstraintEvent rule = [this](TvqLiveQuery &) {
        const int level = CurrentSecurityLevel();
        if (level >= MetadataLevel)
            return;
        const QString text = MetadataRefusal(TableName, level);
        ShowTimedMessage(text);
        throw EvqDBError(text);
    };
    Register(ctBeforeEdit, QStringLiteral("Metadata level"), rule);
    Register(ctBeforeInsert, QStringLiteral("Metadata level"), rule);
    // Posting is checked too, so an edit begun by a developer cannot be saved by a lower user who
    // logs on in the meantime.
    Register(ctBeforePost, QStringLiteral("Metadata level"), rule);
    Register(ctBeforeDelete, QStringLiteral("Metadata level"), rule);
}

void TvqConstraintCollection::AddPersonRules()
{
    const QString &others = OthersRecordRefusal();
    Register(ctBeforeEdit, QStringLiteral("Person keeper"), [others](TvqLiveQuery &ds) {
        if (CurrentSecurityLevel() >= AdministratorSecurityLevel)
            return;
        const int id = StoredID(ds);
        // Users may open their own record here; which columns they may change is decided at the
        // post.
        if (id != CurrentAuthorID() && PersonLogsOn(id))
            RefusePerson(others);
    });
    Register(ctBeforePost, QStringLiteral("Person keeper"), [others](TvqLiveQuery &ds) {
        // Limited to edits of existing rows. An insert has no stored person to protect and passes
        // this handler.
        if (CurrentSecurityLevel() >= AdministratorSecurityLevel || ds.State() != dsEdit)
            return;
        const int id = StoredID(ds);
        if (!PersonLogsOn(id))
            return;
        if (id != CurrentAuthorID())
            RefusePerson(others);
        // Only stored columns count, as calculated fields change by themselves. In one's own
        // record a new LastName passes, while a changed SecurityLevelID is refused.
        // LoadTableProperties registers this rule ahead of the author and date stamps, so those
        // are not yet among the changes.
        for (TField *f : ds.Fields())
            if (f->FieldKind() == fkData && f->Value() != f->OldValue() &&
                !SelfKeptPeopleColumns().contains(f->FieldName(), Qt::CaseInsensitive))
                RefusePerson(Format(QStringLiteral("In your own record you can change only: %s"),
                                    {SelfKeptPeopleColumns().join(QStringLiteral(", "))}));
    });
    // There is no exception for one's own record: below administrator level, nobody can delete a
    // person who logs on, themselves included.
    Register(ctBeforeDelete, QStringLiteral("Person keeper"), [others](TvqLiveQuery &ds) {
        if (CurrentSecurityLevel() < AdministratorSecurityLevel && PersonLogsOn(StoredID(ds)))
            RefusePerson(others);
    });
}

void TvqConstraintCollection::AddPersonLinkRules()
{
    // Goes by the stored link, so changing LinkID in the open row does not turn somebody else's
    // address into one's own.
    const TNotifyConstraintEvent stored = [](TvqLiveQuery &ds) {
        if (!MayKeepPerson(LinkedPerson(ds, true)))
            RefusePerson(OthersRecordRefusal());
    };
    Register(ctBeforeEdit, QStringLiteral("Person keeper"), stored);
    Register(ctBeforeDelete, QStringLiteral("Person keeper"), stored);
    // A row is neither moved onto nor away from another's record, nor added to it.
    Register(ctBeforePost, QStringLiteral("Person keeper"), [](TvqLiveQuery &ds) {
        // An edit is tested at both ends of a move. If user 7 changes LinkID from 7 to 9, the
        // stored person passes, but person 9 is refused when that person logs on. For an insert
        // only the new link counts.
        if ((ds.State() == dsEdit && !MayKeepPerson(LinkedPerson(ds, true))) ||
            !MayKeepPerson(LinkedPerson(ds, false)))
            RefusePerson(OthersRecordRefusal());
    });
}

void TvqConstraintCollection::AddBookkeepingRules()
{
    // No level is tested, so administrators and developers are refused as well. EditLevelOf
    // expresses the same by answering one above the highest level.
    const TNotifyConstraintEvent rule = [this](TvqLiveQuery &) {
        const QString text = Format(QStringLiteral("The \"%s\" table is the program's own record of what "
                                                   "happened: no one changes, adds or deletes its rows"),
                                    {TableName});
        ShowTimedMessage(text);
        throw EvqDBError(text);
    };
    Register(ctBeforeEdit, QStringLiteral("Bookkeeping"), rule);
    Register(ctBeforeInsert, QStringLiteral("Bookkeeping"), rule);
    Register(ctBeforePost, QStringLiteral("Bookkeeping"), rule);
    Register(ctBeforeDelete, QStringLiteral("Bookkeeping"), rule);
}

void TvqConstraintCollection::RegisterSync(TvqRISyncType aSyncType)
{
    // The sync type is captured by value, so the two kinds can be registered side by side on the
    // same event.
    Register(ctAfterPost,
             aSyncType == stComplete ? QStringLiteral("Complete sync") : QStringLiteral("Current sync"),
             [this, aSyncType](TvqLiveQuery &ds) { Sync(ds, aSyncType); });
}

void TvqConstraintCollection::AddSyncConstraint(const QString &aRIChildTableName,
                                                const QString &aRIChildFieldName, TvqRISyncType aSyncType)
{
    if (aSyncType == stNormal)
        return;
    // Table and field names are parallel lists: entry i of one belongs to entry i of the other, so
    // they are always added to in pairs.
    TStringList &tables = aSyncType == stComplete ? SyncCompleteTableNames : SyncCurrentTableNames;
    TStringList &fields = aSyncType == stComplete ? SyncCompleteFieldNames : SyncCurrentFieldNames;
    tables.Add(aRIChildTableName);
    fields.Add(aRIChildFieldName);
    if (tables.Count() < 2)
        RegisterSync(aSyncType);
}

// Used when the name lists have already been filled, as from the property text. It registers a
// handler on each call, so it should run once for each type.
void TvqConstraintCollection::AddSyncConstraints(TvqRISyncType aSyncType)
{
    if (aSyncType == stNormal)
        return;
    const TStringList &tables = aSyncType == stComplete ? SyncCompleteTableNames : SyncCurrentTableNames;
    const TStringList &fields = aSyncType == stComplete ? SyncCompleteFieldNames : SyncCurrentFieldNames;
    if (tables.Count() == 0)
        return;
    // Lists of different length cannot be paired, and a missing entry in the middle would send
    // updates to the wrong column. The error stops the loading and shows both lists.
    if (tables.Count() != fields.Count())
        throw Exception(Format(
            QStringLiteral("System is attempting to add \"Sync Current\" constraints to the database "
                           "in error for the table \"%s\".\rSync Table(s): \"%s\"\rSync Field(s): \"%s\""),
            {TableName, tables.CommaText(), fields.CommaText()}));
    RegisterSync(aSyncType);
}

// ---- the rules ----------------------------------------------------------------------------

void TvqConstraintCollection::EditHistory(TvqLiveQuery &aDataSet, const QString &aChangeType)
{
    // Rows without an ID leave no history, as an entry could not be traced back to any record.
    const int id = RecordID(aDataSet);
    if (id > 0)
        TvqDBLog::LogEditHistory(TableName, aChangeType, StatusOf(aDataSet), id);
}

void TvqConstraintCollection::DeleteHistory(TvqLiveQuery &aDataSet)
{
    // Only remembered here: what is written depends on whether the later rules let it happen.
    const int id = RecordID(aDataSet);
    // ID and status are taken now because they can no longer be read from the row once it is gone.
    FPendingDelete = {id > 0, id, StatusOf(aDataSet), QString()};
}

void TvqConstraintCollection::DeleteRefused()
{
    if (FPendingDelete.Pending)
        TvqDBLog::LogEditHistory(TableName, QStringLiteral("Del-BLOCKED"), FPendingDelete.StatusID,
                                 FPendingDelete.ID);
    // Cleared after writing, so a further call without a new delete adds no second entry.
    FPendingDelete = {};
}

void TvqConstraintCollection::DeleteDone()
{
    if (FPendingDelete.Pending)
        TvqDBLog::LogEditHistory(TableName, QStringLiteral("Del"), FPendingDelete.StatusID,
                                 FPendingDelete.ID);
    FPendingDelete = {};
}

void TvqConstraintCollection::BasicCompleteLock(TvqLiveQuery &aDataSet)
{
    // Stops an edit or delete of a complete record. Users with enough level may reopen the record,
    // but the operation that brought them here is abandoned even then.
    TField *complete = aDataSet.FindField(QStringLiteral("Complete"));
    // A value computed by the database cannot be reset by an UPDATE, so no reopening is offered
    // and the refusal holds for every level.
    if (CompleteFieldIsGenerated) {
        if (IsTrue(complete)) {
            ShowTimedMessage(
                QStringLiteral("Record is \"Complete\", due to settings in the system.\rCANNOT EDIT."));
            Refuse();
        }
        return;
    }
    if (TableName.isEmpty() || !complete)
        return;
    const QVariant old = complete->OldValue();
    // Either value is enough. A record whose Complete was switched off in the open row, but not
    // yet posted, still counts as complete.
    const bool isComplete = (!old.isNull() && old.toBool()) || IsTrue(complete);
    if (!isComplete)
        return;
    // With a lock level of 60, a user at 40 is turned away here and one at 60 goes on to the
    // question.
    if (CurrentSecurityLevel() < LockIfCompleteSecurityLevel()) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral(
                       "Record already marked as complete and LOCKED, cannot edit without Security of: %d."),
                   {LockIfCompleteSecurityLevel()}));
        Refuse();
    }
    if (GlobalDialogs()->SimpleCheck(
            QStringLiteral(" Record already marked as complete, cannot edit data.\r Reset Complete = "
                           "\"false\" to allow further editing?"))) {
        // The reset goes straight to the database because this very rule blocks the dataset from
        // editing the row. The history gets its entry only when the statement succeeded.
        const int id = RecordID(aDataSet);
        if (ExecSQLChecked(QStringLiteral(" UPDATE %1 SET Complete = false WHERE ID = %2 ")
                               .arg(QuotedTableIdentifier(TableName))
                               .arg(id)))
            TvqDBLog::LogEditHistory(TableName, QStringLiteral("ResetComplete"), StatusOf(aDataSet), id);
        // The next edit finds the record open.
        aDataSet.Refresh();
        Refuse();
    }
    ShowTimedMessage(QStringLiteral("Record already marked as complete, no further editing"));
    Refuse();
}

void TvqConstraintCollection::LockWarning(TvqLiveQuery &aDataSet)
{
    TField *complete = aDataSet.FindField(QStringLiteral("Complete"));
    if (!complete || LockIfCompleteSecurityLevel() <= 0)
        return;
    const QVariant old = complete->OldValue();
    const bool wasComplete = !old.isNull() && old.toBool();
    // The warning is for the step from open to complete only. Later posts of a record that was
    // already complete do not repeat it.
    if (wasComplete || !IsTrue(complete))
        return;
    // A no does not stop the post. It just takes the Complete mark back, and the other changes are
    // saved.
    if (!GlobalDialogs()->SimpleCheck(
            Format(QStringLiteral("WARNING: This data-record will be \"Locked\" once a record is "
                                  "set complete.\rEditing will no longer be possible for users "
                                  "with SecurityLevel below %d.\rContinue?"),
                   {LockIfCompleteSecurityLevel()})))
        complete->SetAsBoolean(false);
}

void TvqConstraintCollection::LockCheck(TvqLiveQuery &aDataSet)
{
    TField *complete = aDataSet.FindField(QStringLiteral("Complete"));
    // A user at exactly the lock level may edit. With a lock level of 0 this comparison lets
    // through everyone whose level is not negative.
    if (!IsTrue(complete) || CurrentSecurityLevel() >= LockIfCompleteSecurityLevel())
        return;
    ShowTimedMessage(QStringLiteral("You do not have adequate security rights to edit this data record."));
    throw EvqDBError(QStringLiteral("You do not have adequate security to edit this data record, this record "
                                    "is already \"locked\" complete."));
}

void TvqConstraintCollection::CompleteConditionCheck(TvqLiveQuery &aDataSet)
{
    TField *complete = aDataSet.FindField(QStringLiteral("Complete"));
    // The rule only ever switches Complete on. A record that no longer meets the condition keeps
    // its mark.
    if (!complete || IsTrue(complete) || FCompleteCondition.isEmpty())
        return;
    TvqQuery &q = LocalQ();
    TReleaseAfterUse release(q);
    // The condition is the designer's SQL and goes in as written; the stored row is tested.
    const QString sql = QStringLiteral(" SELECT ID FROM %1 WHERE ID = %2 AND %3 ")
                            .arg(QuotedTableIdentifier(aDataSet.TableName()))
                            .arg(aDataSet.ID())
                            .arg(FCompleteCondition);
    // A faulty condition must not keep users from saving, so the error is shown with the
    // condition's text and the post goes on.
    try {
        q.CloseUnprepare();
        q.SetSQL(sql);
        q.Open();
    } catch (const std::exception &e) {
        GlobalDialogs()->ShowMessage(Format(
            QStringLiteral(
                "Call to \"Complete Condition Constraint\" raised an error. The \"CompleteCondition\" "
                "provided "
                "for the table\"%s\":\r\"%s\"\rmay be incorrect. Please tell your administrator to update "
                "it.\rFULL ERROR: \r%s"),
            {aDataSet.TableName(), FCompleteCondition, QString::fromUtf8(e.what())}));
        return;
    }
    // Set before the post, so the mark is saved together with the user's own changes.
    if (q.DataPresent() && q.Fields()[0]->AsInteger() > 0) {
        complete->SetAsBoolean(true);
        ShowTimedMessage(QStringLiteral("This record is now set \"Complete\" by the system."));
    }
}

// Fills the listed fields of a new row from the record in the dataset's LastID, read from the
// database one column at a time.
void TvqConstraintCollection::ReuseLast(TvqLiveQuery &aDataSet)
{
    if (aDataSet.LastID <= 0)
        return;
    TvqQuery &q = LocalQ();
    for (int i = 0; i < ReuseLastDataFieldNames.Count(); ++i) {
        const QString column = ReuseLastDataFieldNames[i];
        TField *target = aDataSet.FindField(column);
        // Fields that cannot be written are passed over before any query is run for them.
        if (!target || target->ReadOnly())
            continue;
        TReleaseAfterUse release(q);
        q.RefreshData(QStringLiteral(" SELECT %1 FROM %2 WHERE ID = %3 ")
                          .arg(TEngineConnection::QuoteIdentifier(column), QuotedTableIdentifier(TableName))
                          .arg(aDataSet.LastID));
        if (!q.DataPresent())
            continue;
        const TField *source = q.Fields()[0];
        // An empty earlier value is not copied, so a default already in the new row survives.
        if (source->IsNull() || source->AsString().isEmpty())
            continue;
        // Copies by the type of the target, so numbers and dates do not pass through text. Each
        // value is read before the target is set, which matters because the change may start the
        // soft-unique check, and that reuses the same query.
        switch (target->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftAutoInc:
            target->SetAsInteger(source->AsInteger());
            break;
        case ftLargeint:
            target->SetAsLargeInt(source->AsLargeInt());
            break;
        case ftBoolean:
            target->SetAsBoolean(source->AsBoolean());
            break;
        case ftFloat:
            target->SetAsFloat(source->AsFloat());
            break;
        case ftCurrency:
            target->SetAsCurrency(source->AsCurrency());
            break;
        case ftBCD:
            // Passes the value as held, since a trip through a floating-point number could round a
            // decimal.
            target->SetValue(source->Value());
            break;
        case ftDate:
        case ftTime:
        case ftDateTime:
            target->SetAsDateTime(source->AsDateTime());
            break;
        default:
            target->SetAsString(source->AsString());
            break;
        }
    }
}

void TvqConstraintCollection::SoftUniqueCheck(TvqLiveQuery &aDataSet, TField &aField)
{
    const QString value = aField.AsString();
    // Blank values would match every other blank record, so they are not checked. The Resources
    // table is exempt altogether.
    if (value.isEmpty() || value == QLatin1String(" ") || TableName == QLatin1String("Resources"))
        return;
    TvqQuery &q = LocalQ();
    TReleaseAfterUse release(q);
    // Compares without regard to case and leaves out the record itself; a new row counts as ID 0
    // and excludes nothing. Matches come back as one text such as "ID12, ID40". Column and value
    // are put in by one call, so a percent sign followed by a digit in the typed value is not
    // taken for a placeholder.
    q.RefreshData(QStringLiteral(" SELECT GROUP_CONCAT('ID' || CAST(ID AS CHAR) SEPARATOR ', ') FROM %1 "
                                 " WHERE NOT ID = %2 AND UPPER(%3) = UPPER(%4) ")
                      .arg(QuotedTableIdentifier(TableName))
                      .arg(RecordID(aDataSet))
                      .arg(TEngineConnection::QuoteIdentifier(aField.FieldName()), QuotedSQLString(value)));
    if (!q.DataPresent())
        return;
    const QString list = q.Fields()[0]->AsString();
    // An aggregate returns a row even without matches, so an empty text, and not a missing row,
    // means the value is unique.
    if (list.isEmpty())
        return;
    // Only a notice: the value stays in the field and can be posted.
    GlobalDialogs()->ShowMessage(
        QStringLiteral("Other records similar to this one exist in the table: \r") + TableName + u'\r' +
        list + u'\r' + QStringLiteral(" does this record duplicate another one already in the table?") +
        u'\r' + QStringLiteral("If so, do not enter this record, go to the other record & add data there.") +
        u'\r' + QStringLiteral("Or: Please change this field so it is unique."));
}

void TvqConstraintCollection::ParentIDs(TvqLiveQuery &aDataSet)
{
    if (!AfterInsertList)
        return;
    const TvqBusinessObjectSeam &bo = BusinessObjectSeam();
    // Without the hook there is no way to ask for a current record, and the new row keeps its
    // links empty.
    if (!bo.CurrentID)
        return;
    for (const RAfterInsertCondition &c : std::as_const(*AfterInsertList)) {
        if (!BusinessObjectExists(c.ReferenceTable))
            continue;
        const int id = bo.CurrentID(c.ReferenceTable);
        // The other table stands on no record, so there is nothing to link to. Were it on record
        // 52, the field would be set to 52.
        if (id < 1)
            continue;
        if (TField *f = aDataSet.FindField(c.FieldName))
            f->SetAsInteger(id);
    }
}

void TvqConstraintCollection::Sync(TvqLiveQuery &aDataSet, TvqRISyncType aSyncType)
{
    // A new record's post runs these before the dataset leaves the insert.
    if (aDataSet.State() == dsInsert && !aDataSet.RunningPostRules())
        return;
    // The children are found by this ID, so a row without one has none to update.
    const TField *id = aDataSet.FindField(QStringLiteral("ID"));
    if (!id || id->IsNull())
        return;
    const bool complete = aSyncType == stComplete;
    const TField *flag =
        aDataSet.FindField(complete ? QStringLiteral("Complete") : QStringLiteral("Current"));
    // An empty flag has no value to copy: the children keep theirs.
    if (!flag || flag->IsNull())
        return;
    const TStringList &tables = complete ? SyncCompleteTableNames : SyncCurrentTableNames;
    const TStringList &fields = complete ? SyncCompleteFieldNames : SyncCurrentFieldNames;
    TvqBusyCursor cursor;
    // Stops at the shorter list, so a table without a field name is left out.
    for (int i = 0; i < tables.Count() && i < fields.Count(); ++i) {
        // Record 8 with Complete on, child table Tasks and field ProjectID sets Complete to True
        // in every Tasks row whose ProjectID is 8. Switching the flag off is passed on in the same
        // way. The rows are changed by a direct statement, not through a dataset of the child
        // table.
        ExecSQLChecked(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = %5 ")
                           .arg(QuotedTableIdentifier(tables[i].trimmed()),
                                complete ? QStringLiteral("Complete") : QStringLiteral("\"Current\""),
                                flag->AsBoolean() ? QStringLiteral("True") : QStringLiteral("False"),
                                TEngineConnection::QuoteIdentifier(fields[i].trimmed()))
                           .arg(id->AsInteger()));
    }
}

// ---- validators ---------------------------------------------------------------------------

void TvqConstraintCollection::ValidateField(TField &aField, TValidationType aValidationType)
{
    const QString label = aField.DisplayLabel();
    const QDate today = QDate::currentDate();
    // Date limits are measured from midnight, so a value holding a date without a time compares as
    // a whole day.
    const QDateTime startOfToday(today, QTime(0, 0));
    switch (aValidationType) {
    case vGreaterThanZero:
        if (aField.AsFloat() <= 0)
            throw EvqDBError(
                Format(QStringLiteral("Value of %s must be greater 0, please re-edit data."), {label}));
        break;
    case vNotEmptyStr:
        if (aField.AsString().trimmed().isEmpty())
            throw EvqDBError(
                Format(QStringLiteral("Value of %s must not be blank, please re-edit data."), {label}));
        break;
    case vGreaterThanToday:
        if (aField.IsNull())
            break;
        // Today's date without a time equals midnight and is refused; the earliest plain date
        // accepted is tomorrow.
        if (aField.AsDateTime() <= startOfToday) {
            // Brings the window to the front first, so the user sees the form the coming error
            // belongs to.
            if (QWidget *w = QApplication::activeWindow()) {
                w->raise();
                w->activateWindow();
            }
            throw EvqDBError(Format(
                QStringLiteral("Value of %s must be greater than today's date: %s, please re-edit data."),
                {label, DateToStr(today)}));
        }
        break;
    case vLessThanToday:
        // Today's date without a time passes, as does an empty field.
        if (!aField.IsNull() && aField.AsDateTime() > startOfToday)
            throw EvqDBError(Format(
                QStringLiteral("Value of %s must be on or before today's date: %s, please re-edit data."),
                {label, DateToStr(today)}));
        break;
    case vWithinSixMonths:
        if (!aField.IsNull()) {
            const QDateTime value = aField.AsDateTime();
            // The limits themselves are allowed: a date 183 days before or after today passes, and
            // one 184 days away is refused.
            if (value < startOfToday.addDays(-183) || value > startOfToday.addDays(183))
                throw EvqDBError(Format(
                    QStringLiteral("Value %s is well outside normal range, please correct."), {label}));
        }
        break;
    }
}

// ---- MarkComplete -------------------------------------------------------------------------

void TvqConstraintCollection::MarkComplete(int aID)
{
    // Without a name the statement would have no table to update, so this is reported before
    // anything is sent.
    if (TableName.trimmed().isEmpty())
        throw EvqDBError(QStringLiteral("No tablename supplied for query, cannot mark complete"));
    // The history tells only what happened.
    if (ExecSQLChecked(QStringLiteral("UPDATE %1 SET Complete = true WHERE ID = %2")
                           .arg(QuotedTableIdentifier(TableName))
                           .arg(aID)))
        TvqDBLog::LogEditHistory(TableName, QStringLiteral("Complete"), -1, aID);
}

// ---- loading a table's rules --------------------------------------------------------------

void LoadTableProperties(TvqLiveQuery &aLiveQuery, TvqConstraintCollection &aConstraints)
{
    const QString table = aConstraints.TableName;
    // Before every other rule, so a refused change leaves no trace of its own.
    if (IsMetadataTable(table))
        aConstraints.AddMetadataRules();
    else if (IsBookkeepingTable(table))
        aConstraints.AddBookkeepingRules();
    else if (table.compare(QLatin1String("People"), Qt::CaseInsensitive) == 0)
        aConstraints.AddPersonRules();
    else if (IsPersonLinkTable(table))
        aConstraints.AddPersonLinkRules();
    // Registered after the protective rules above, so a refused change is stopped before the
    // history handlers get their turn.
    aConstraints.AddEditHistory(aLiveQuery.FieldExists(QStringLiteral("StatusID")));
    if (aLiveQuery.FieldExists(QStringLiteral("AuthorID"))) {
        aConstraints.AddAuthorConstraint(QStringLiteral("AuthorID"));
        aConstraints.AddAuthorOnPostConstraint(QStringLiteral("AuthorID"));
    }
    if (aLiveQuery.FieldExists(QStringLiteral("Complete")))
        aConstraints.AddBasicCompleteLockRecordConstraint();
    if (aLiveQuery.FieldExists(QStringLiteral("DateEdited")))
        aConstraints.AddDateEditedConstraint(QStringLiteral("DateEdited"));

    TvqDBObject *db = DBObject();
    // The rules so far need only the table's name and fields. Everything below is read from the
    // database and is left out when there is no connection.
    if (!db->Connected() || table.isEmpty())
        return;
    // This query belongs to the database object and is shared, so results are copied out before
    // other work is done, and it is released at the end even after an error.
    TvqQuery *q = db->ExecQ();
    TReleaseAfterUse release(*q);
    const QString literal = QuotedSQLString(table);

    // The table's own text is read only when it is meant as properties.
    q->RefreshData(
        QStringLiteral(" SELECT \r  Name, Description \r FROM Information.Tables \r WHERE UPPER(Name) = "
                       "UPPER(%1) \r AND Description <> '' ")
            .arg(literal));
    if (q->DataPresent()) {
        const QString description = q->FieldByName(QStringLiteral("Description"))->AsString();
        const QString probe = u' ' + description;
        // Descriptions are mostly meant for people. Only a text with both an equals sign and the
        // word Properties is read as settings.
        if (probe.contains(u'=') && probe.contains(QLatin1String("Properties"))) {
            TvqMemIni ini;
            ini.SetText(description);
            aLiveQuery.SetOnlyAuthorEdits(
                ini.ReadBool(PropertiesSection, QStringLiteral("OnlyAuthorEdits"), false));
            aLiveQuery.SetOnlyAuthorDeletes(
                ini.ReadBool(PropertiesSection, QStringLiteral("OnlyAuthorDeletes"), false));
            aConstraints.SetLockIfCompleteSecurityLevel(
                ini.ReadInteger(PropertiesSection, QStringLiteral("LockIfCompleteSecurityLevel"), 0));
            aConstraints.SetCompleteCondition(
                ini.ReadString(PropertiesSection, QStringLiteral("CompleteCondition"), QString()));
            ReadCommaText(ini, QStringLiteral("SyncCompleteTables"), aConstraints.SyncCompleteTableNames);
            ReadCommaText(ini, QStringLiteral("SyncCompleteFields"), aConstraints.SyncCompleteFieldNames);
            // The lists were just replaced by the text's own, so the handler is registered only
            // when they name at least one table.
            if (aConstraints.SyncCompleteTableNames.Count() > 0)
                aConstraints.AddSyncConstraints(stComplete);
            ReadCommaText(ini, QStringLiteral("SyncCurrentTables"), aConstraints.SyncCurrentTableNames);
            ReadCommaText(ini, QStringLiteral("SyncCurrentFields"), aConstraints.SyncCurrentFieldNames);
            if (aConstraints.SyncCurrentTableNames.Count() > 0)
                aConstraints.AddSyncConstraints(stCurrent);
        }
    }

    q->RefreshData(QStringLiteral(" SELECT \r  Name, Description \r FROM Information.TableColumns \r WHERE "
                                  "UPPER(TableName) = UPPER(%1) \r AND Description <> '' ")
                       .arg(literal));
    if (q->DataPresent()) {
        struct TColumnText
        {
            QString Name, Description;
        };
        QList<TColumnText> columns;
        // All column texts are copied before any is interpreted, so the shared query can be closed
        // before rules are added.
        for (q->First(); !q->Eof(); q->Next())
            columns.append({q->Fields()[0]->AsString(), q->Fields()[1]->AsString()});
        q->CloseUnprepare();
        for (const TColumnText &c : std::as_const(columns)) {
            if (!(u' ' + c.Description).contains(u'='))
                continue;
            TvqMemIni ini;
            ini.SetText(c.Description);
            if (ini.ReadBool(PropertiesSection, QStringLiteral("ReuseLast"), false))
                aConstraints.AddReuseLastDataEntered(c.Name);
            if (ini.ReadBool(PropertiesSection, QStringLiteral("CurrentUser"), false))
                aConstraints.AddAuthorConstraint(c.Name);
            // A column text with SecurityLevelEdit=60 closes the field to users below 60. An
            // absent key or 0 adds no rule.
            if (const int level = ini.ReadInteger(PropertiesSection, QStringLiteral("SecurityLevelEdit"), 0);
                level > 0)
                aConstraints.AddEditLevelField(c.Name, level);
            if (ini.ReadBool(PropertiesSection, QStringLiteral("SoftUniqueCheck"), false))
                aConstraints.AddSoftUniqueCheck(c.Name);
        }
    }

    q->RefreshData(
        QStringLiteral(" SELECT Name FROM Information.TableColumns \r WHERE UPPER(TableName) = UPPER(%1) \r "
                       "AND (Generated = true OR Computed = true) ")
            .arg(literal));
    if (q->DataPresent())
        for (q->First(); !q->Eof(); q->Next())
            if (q->Fields()[0]->AsString().toUpper() == QLatin1String("COMPLETE"))
                aConstraints.CompleteFieldIsGenerated = true;

    // Opened directly: an error here goes to the caller (after the query is released).
    q->CloseUnprepare();
    // Picks the constraints whose description mentions Parent or Default. The constraint's name is
    // used as the field name later on, so a link takes effect only where the constraint is named
    // like its column; ParentIDs passes over the others.
    q->SetSQL(
        QStringLiteral(" SELECT Name, TargetTable  FROM Information.Constraints  WHERE (Description LIKE "
                       "'%Parent%'  OR Description LIKE '%Default%')  AND TableName = ") +
        literal + u' ');
    q->Open();
    QList<RAfterInsertCondition> links;
    for (q->First(); !q->Eof(); q->Next())
        links.append({q->Fields()[0]->AsString(), q->Fields()[1]->AsString()});
    q->CloseUnprepare();
    for (const RAfterInsertCondition &l : std::as_const(links))
        aConstraints.AddAfterInsert(l.FieldName, l.ReferenceTable);
}

// Tells whether a table holds the system's own definitions, whatever the case or quoting of its
// name.
bool IsMetadataTable(const QString &aTableName)
{
    static const QStringList metadata = {QStringLiteral("BusinessObjects"), QStringLiteral("Resources"),
                                         QStringLiteral("Searches"),        QStringLiteral("Types"),
                                         QStringLiteral("Status"),          QStringLiteral("HelpItems")};
    QString name = BareTableName(aTableName);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0) {
        // Every table of the system database counts, whether or not it is on the list. For another
        // database only the part after the dot is compared, so "Other.Types" is matched as
        // "Types".
        if (name.left(dot).compare(SystemDBName, Qt::CaseInsensitive) == 0)
            return true;
        name = name.mid(dot + 1);
    }
    return metadata.contains(name, Qt::CaseInsensitive);
}

bool IsBookkeepingTable(const QString &aTableName)
{
    static const QStringList tables = {QStringLiteral("EditHistory"), QStringLiteral("ChangeLog")};
    return tables.contains(BareTableName(aTableName), Qt::CaseInsensitive);
}

bool IsPersonLinkTable(const QString &aTableName)
{
    static const QStringList tables = {QStringLiteral("Addresses"), QStringLiteral("Phones"),
                                       QStringLiteral("EmailAddresses")};
    return tables.contains(BareTableName(aTableName), Qt::CaseInsensitive);
}

// Used both for the check in AddPersonRules and for the message naming the permitted columns, so
// the two cannot drift apart.
const QStringList &SelfKeptPeopleColumns()
{
    static const QStringList columns = {QStringLiteral("FirstName"), QStringLiteral("LastName"),
                                        QStringLiteral("GenderID")};
    return columns;
}

// For code that writes without going through a dataset's rules. It tells the user and answers
// false, and does not raise, so the caller has to act on the answer.
bool MetadataWriteAllowed(const QString &aTableName)
{
    const int level = CurrentSecurityLevel();
    if (level >= DeveloperSecurityLevel || !IsMetadataTable(aTableName))
        return true;
    ShowTimedMessage(MetadataRefusal(aTableName, level));
    return false;
}

int EditLevelOf(const QString &aTableName, const TvqConstraintCollection *aRules)
{
    // The rule set may be null, which counts as no level. From here on the level is only raised:
    // an edit level of 20 and a business object's level of 30 give 30.
    int level = aRules ? qMax(aRules->SecurityLevelEdit, aRules->MetadataLevel) : 0;
    if (IsMetadataTable(aTableName))
        level = qMax(level, DeveloperSecurityLevel);
    // Beyond every user's level: no one edits them.
    if (IsBookkeepingTable(aTableName))
        level = HighestSecurityLevel + 1;
    if (const TvqBusinessObject *bo = BusinessObjectByName(aTableName))
        level = qMax(level, qMax(bo->SecurityLevelEdit, bo->SecurityLevel));
    return level;
}

// The column names of a table in the current database, in lower case, so callers must look them up
// in lower case too. An unknown table gives an empty set. The connection is used untested and must
// exist.
QSet<QString> TableColumnsLower(const QString &aTableName)
{
    QSet<QString> columns;
    const TEngineResult r = DBObject()->Connection()->Query(
        QStringLiteral("SELECT LOWER(\"COLUMN_NAME\") FROM information_schema.\"COLUMNS\" WHERE "
                       "\"TABLE_SCHEMA\" = DATABASE() AND \"TABLE_NAME\" = :T"),
        {{QStringLiteral("T"), aTableName}});
    for (const QVariantList &row : r.Rows)
        columns.insert(row.value(0).toString());
    return columns;
}
