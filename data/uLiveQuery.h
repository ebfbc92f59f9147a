// The editable, single-table dataset behind every business object: it loads its table's rules
// from the schema as soon as the table name is set, routes every dataset event to a virtual
// handler (author check first, then the rules of that event), selects one record at a time by
// its ID, switches the data buttons of the form that shows it and writes edit history. The
// link-table variant serves tables whose rows hang on a record of any other table.
#pragma once

#include "data/uQuery.h"
#include "data/uTableRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The edit form that shows a live query's record (the forms layer implements it).
class IvqStateForm
{
  public:
    virtual ~IvqStateForm() = default;
    virtual void SetDataButtons(bool aOn) = 0;
    // Whether it is a business object's edit form (only those follow StartEditing/StopEditing).
    virtual bool IsBusinessObjectForm() const { return true; }
};
Q_DECLARE_INTERFACE(IvqStateForm, "Brevan.Halden.IvqStateForm")

// Services of later layers the live query calls (the data layer's seam, DataSeam().LiveQuery);
// unset members do nothing (or fall back as noted).
struct TvqLiveQueryHooks
{
    // The communications layer's issue record: link table, link ID, name, memo, OID.
    std::function<void(const QString &aLinkTable, int aLinkID, const QString &aName, const QString &aMemo,
                       int aOID)>
        AddCI;
    // The Types picker of the forms layer: the picked text, or none when cancelled. Unset: a pick
    // list of the Types names of the table and field through the dialog service.
    std::function<std::optional<QString>(const QString &aTableName, const QString &aFieldName)>
        AddTextFromTypes;
    // The reports list: a record report of the named report for this table and ID, previewed.
    std::function<void(const QString &aReportName, const QString &aLinkTable, int aID)> PrintRecordReport;
};

class TvqLiveQuery : public TvqQuery
{
    Q_OBJECT
  public:
    TvqLiveQuery(QObject *aOwner, const QString &aTableName);
    ~TvqLiveQuery() override;

    // Hides the dataset's record flag: this one says the record has changes and drives the data
    // buttons of the state form.
    bool Modified() const { return FModified; }
    void SetModified(bool aModified);
    bool OnlyAuthorEdits() const { return FOnlyAuthorEdits; }
    void SetOnlyAuthorEdits(bool aOn) { FOnlyAuthorEdits = aOn; }
    bool OnlyAuthorDeletes() const { return FOnlyAuthorDeletes; }
    void SetOnlyAuthorDeletes(bool aOn) { FOnlyAuthorDeletes = aOn; }
    int SecurityLevel() const { return FSecurityLevel; }
    void SetSecurityLevel(int aLevel) { FSecurityLevel = aLevel; }
    QString TableName() const { return FTableName; }
    // A different name builds a new rule set for that table and loads its rules.
    void SetTableName(const QString &aTableName);
    TvqConstraintCollection *Constraints() const { return FConstraints.get(); }

    int LastID = -1;
    // The edit form showing the record (not owned); its data buttons follow the state.
    QPointer<QObject> StateForm;

    int ID() const { return GetID(); }

    QString GetFieldsList() override;
    void SetFieldsList(const QString &aFieldsList) override;
    virtual void OnEditError(const Exception &E, TDataAction &Action);
    virtual int GetID() const;
    virtual void SetID(int aValue);
    virtual void AddCIClick(QObject *Sender);
    virtual void AfterCreate() {}
    virtual void OnAfterCancel();
    virtual void OnBeforeCancel();
    virtual void OnAfterDelete();
    virtual void OnAfterInsert();
    virtual void OnAfterOpen();
    virtual void OnAfterDataIn() {}
    virtual void OnAfterPost();
    virtual void OnBeforeDelete();
    virtual void OnBeforeEdit();
    virtual void OnBeforeInsert();
    virtual void OnBeforeOpen();
    virtual void OnBeforePost();

    void Execute(int aID) { SetID(aID); }
    void StartEditing();
    void StopEditing();
    // The author-only check first; when it refuses nothing is deleted.
    void Delete();
    void LogEditHistory(const QString &aChangeType, int aStatus);
    int CurrentUID();
    void AddComment(const QString &aTitle, const QString &aMemo);
    void AddTextFromTypesTable(const QString &aFieldName);
    void AddValidation(const QString &aFieldName, TField::TFieldNotifyEvent aFieldEvent);
    void CreateSecurityConstraints(int aOpenLevel, int aEditLevel, int aDeleteLevel);
    void DeleteLinkedRecords(const QString &aTableName, const QString &aFieldName = QString());
    void SyncComplete(const QString &aTableName, const QString &aFieldName = QString());
    void Print(const QString &aReportName, int aID);
    QString ToCommaString();
    bool AddTestData();

    // Runs the rules of one event in registration order.
    void RunConstraints(TvqConstraintType aType);
    // Whether the rules after a post are running inside it, before the dataset shows the row stored.
    bool RunningPostRules() const { return FRunningPostRules; }
    // Switches the state form's data buttons; errors there are ignored.
    void SetDataButtons(bool aOn);

  protected:
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;
    void DoAfterInsert() override;
    void DoBeforeEdit() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoBeforeCancel() override;
    void DoAfterCancel() override;
    void DoBeforeDelete() override;
    void DoAfterDelete() override;
    void DoOnEditError(const Exception &error, TDataAction &action) override;
    void DoOnDeleteError(const Exception &error, TDataAction &action) override;
    void InternalPost() override;

    // Whether the author check lets the logged-on user go on; shows the message when not.
    bool AuthorAllowed(bool aOnlyAuthor, const QString &aMessage);

  private:
    void EnsureCreated();
    bool TableIDFromGenerator();
    bool Editing() const { return State() == dsEdit || State() == dsInsert; }
    // Refuses a post that leaves empty a column the table needs a value in (NOT NULL, no default,
    // not computed; not the ID, which the server or the master gives), naming it as the layout does.
    void CheckRequiredColumns();
    // A new record's ID and the history its insert rules write, and a posted row and the history its
    // post rules write, are each stored in one transaction of their own: one commit, not one a
    // statement. Begun only where rules of that event are registered and no transaction is open.
    bool HasRules(TvqConstraintType aType) const;
    void BeginOwnTransaction(TvqConstraintType aRulesAfter);
    // Commits the transaction begun here, if one is open (aKeep false: rolls it back).
    void EndOwnTransaction(bool aKeep = true);
    bool FOwnTransaction = false;
    // Takes the new record's ID from the generator (again when FRetakeID, for an insert tried again).
    void TakeNewID();
    bool FRetakeID = false;
    // The rules after a post ran inside it (FRunningPostRules while they run, the record not yet
    // stored in the dataset), so OnAfterPost does not run them again.
    bool FPostRulesRun = false;
    bool FRunningPostRules = false;

    QString FStoredFieldsList;
    // The table's columns that need a value, read from the catalog once per table.
    QStringList FRequiredColumns;
    QString FRequiredColumnsOf;
    bool FModified = false;
    bool FOnlyAuthorEdits = false;
    bool FOnlyAuthorDeletes = false;
    int FSecurityLevel = 0;
    QString FTableName;
    std::unique_ptr<TvqConstraintCollection> FConstraints;
    bool FCreated = false;
    std::optional<bool> FIDFromGenerator;
};

class TvqLinkTableQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TvqLinkTableQ(QObject *aOwner, const QString &aTableName) : TvqLiveQuery(aOwner, aTableName) {}

    QString LinkTable() const { return FLinkTable; }
    void SetLinkTable(const QString &aLinkTable) { FLinkTable = aLinkTable; }
    QString LinkField;
    int LinkID = 0;

    void OnAfterInsert() override;

  private:
    QString FLinkTable;
};
