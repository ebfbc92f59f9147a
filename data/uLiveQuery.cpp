/*
 * Implements an editable dataset on one table, with rules that run at each stage of opening,
 * inserting, editing, posting and deleting. The Do... methods are the dataset's events: they call
 * the matching On... handler, which runs the constraints of its type, and then the base class. An
 * insert takes its ID and runs its rules in one transaction, and a post stores its row and runs
 * its rules in another, both begun only outside a caller's transaction and repeated after a
 * deadlock or lock time-out. FOwnTransaction marks a transaction this query must close itself;
 * FConstraints holds the rules of the current table and is replaced with it.
 */
#include "data/uLiveQuery.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/catalog/Catalog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QDate>
#include <QRandomGenerator>
#include <QThread>

namespace {

// Work refused by a deadlock, a cluster's certification or a lock wait is tried again whole, as
// the server's makers ask of every application; a few times, then the person is told.
constexpr int StoreAttempts = 5;

// 1213 is the server's deadlock error and 1205 its lock wait time-out. Any other error, including
// one that is not an EEngineError, would come back on a second try and is passed on.
bool WorthRetrying(const std::exception &aError)
{
    const auto *e = dynamic_cast<const EEngineError *>(&aError);
    return e && (e->Number() == 1213 || e->Number() == 1205);
}

// Apart at random, so two that collided do not collide again at once.
void WaitBeforeRetry(int aAttempt)
{
    // The wait grows with the attempt: bounded(2, 12) gives 2 to 11, so the first wait is 2 to 11
    // ms and the third 6 to 33 ms.
    QThread::msleep(QRandomGenerator::global()->bounded(2, 12) * aAttempt);
}

QString NotSavedText(const QString &aReason)
{
    return QStringLiteral("The record was not saved: %1\rNothing of it was stored; it is still open, "
                          "so it can be saved again.")
        .arg(aReason);
}

const QString BusyReason =
    QStringLiteral("the database was busy with other users' changes to the same records, and trying again "
                   "did not help.");

// IDs for the work about to begin are reserved first, in a statement of their own, so the
// transaction never holds the generator; a short wait, as the session's own UID() can still serve.
void ReserveIDs(TEngineConnection &aConnection)
{
    // A failed reservation is only logged, because the work that follows can go on without it.
    try {
        aConnection.Query(
            QStringLiteral("SET STATEMENT innodb_lock_wait_timeout = 1 FOR SELECT \"UIDReserve\"(8)"));
    } catch (const EEngineError &e) {
        DebugLog(QStringLiteral("No IDs reserved: ") + QString::fromUtf8(e.what()));
    }
}

const QString MemoTestText =
    QStringLiteral("Test data: this paragraph stands in for the longer notes a user would type into this "
                   "field. It runs over "
                   "several lines so that editors, grids and reports show how they wrap and cut long texts.");

// Runs its action on every way out of a scope.
template <class F> class TOnExit
{
  public:
    explicit TOnExit(F aAction) : FAction(std::move(aAction)) {}
    // Errors of the action are swallowed here: a destructor that throws, above all while another
    // exception is unwinding the stack, would end the program.
    ~TOnExit()
    {
        try {
            FAction();
        } catch (const std::exception &) {
        }
    }
    TOnExit(const TOnExit &) = delete;
    TOnExit &operator=(const TOnExit &) = delete;

  private:
    F FAction;
};

// False for a null form and for one that does not implement IvqStateForm, so callers can pass
// StateForm unchecked.
bool IsBusinessObjectForm(QObject *aForm)
{
    const IvqStateForm *f = qobject_cast<IvqStateForm *>(aForm);
    return f && f->IsBusinessObjectForm();
}

} // namespace

// ---- construction -------------------------------------------------------------------------

TvqLiveQuery::TvqLiveQuery(QObject *aOwner, const QString &aTableName) : TvqQuery(aOwner)
{
    SetRequestSensitive(true);
    SetReadOnly(false);
    SetTableName(aTableName);
    LastID = -1;
}

TvqLiveQuery::~TvqLiveQuery()
{
    FConstraints.reset();
}

void TvqLiveQuery::EnsureCreated()
{
    // Descendants set their field lists and fixed rules here; it cannot run inside the base
    // constructor, so it runs before the first use.
    if (FCreated)
        return;
    // Set before the call, so that anything AfterCreate does that leads back here, such as opening
    // the query, returns at once instead of recursing.
    FCreated = true;
    AfterCreate();
}

// Everything known about the previous table goes: field list, author flags, the cached answer on
// its IDs and its constraints, including those added by code. The early return needs an existing
// collection, so the constructor's call does the full work even for an empty name.
// LoadTableProperties comes last because it works on the reset query and the new collection.
void TvqLiveQuery::SetTableName(const QString &aTableName)
{
    if (FConstraints && aTableName == FTableName)
        return;
    FTableName = aTableName;
    SetFieldsList(QString());
    FOnlyAuthorEdits = false;
    FOnlyAuthorDeletes = false;
    FIDFromGenerator.reset();
    FConstraints = std::make_unique<TvqConstraintCollection>(aTableName);
    LoadTableProperties(*this, *FConstraints);
}

// ---- properties ---------------------------------------------------------------------------

void TvqLiveQuery::SetModified(bool aModified)
{
    FModified = aModified;
    SetDataButtons(aModified);
}

void TvqLiveQuery::SetDataButtons(bool aOn)
{
    if (auto *form = qobject_cast<IvqStateForm *>(StateForm.data())) {
        try {
            form->SetDataButtons(aOn);
        } catch (const std::exception &) {
            // The form's buttons are a convenience; the dataset goes on without them.
        }
    }
}

// The list is found once and then kept until SetTableName clears it. A single space counts as not
// set, like an empty string.
QString TvqLiveQuery::GetFieldsList()
{
    if (!FStoredFieldsList.isEmpty() && FStoredFieldsList != QLatin1String(" "))
        return FStoredFieldsList;
    QString list = DBObject()->TableFields(FTableName);
    if (list.isEmpty() && !FTableName.isEmpty()) {
        // A table made after the column lists were read (by the wizard, say): ask the catalog.
        TEngineConnection *c = DBObject()->Connected() ? DBObject()->Connection() : nullptr;
        if (c && !FTableName.contains(u'.')) {
            try {
                QStringList names;
                for (const TCatalogColumn &col : TCatalog(*c).Columns(FTableName))
                    names.append(TEngineConnection::QuoteIdentifier(col.Name));
                list = names.join(QStringLiteral(", "));
            } catch (const std::exception &) {
            }
        }
    }
    // The star is returned but not stored, so the next call looks for the real column names again.
    if (list.isEmpty())
        return QStringLiteral("*");
    if (FTableName.compare(QLatin1String("People"), Qt::CaseInsensitive) == 0) {
        // The password hash is for the log-on and password dialogs alone: no form or grid reads it.
        QStringList names = list.split(QStringLiteral(", "));
        names.removeAll(TEngineConnection::QuoteIdentifier(QStringLiteral("Password")));
        list = names.join(QStringLiteral(", "));
    }
    SetFieldsList(list);
    return list;
}

void TvqLiveQuery::SetFieldsList(const QString &aFieldsList)
{
    FStoredFieldsList = aFieldsList;
    TvqQuery::SetFieldsList(aFieldsList);
}

// Gives -1 when the query is closed or its result has no ID column, so callers must treat values
// of 0 and below as no record.
int TvqLiveQuery::GetID() const
{
    if (!Active())
        return -1;
    const TField *id = FindField(QStringLiteral("ID"));
    return id ? id->AsInteger() : -1;
}

// ---- record selection ---------------------------------------------------------------------

void TvqLiveQuery::SetID(int aValue)
{
    EnsureCreated();
    if (Active() && Editing())
        Post();
    const QString select = QStringLiteral(" SELECT ") + FieldsList() + QStringLiteral(" FROM ") +
                           QuotedTableIdentifier(FTableName);
    if (aValue > 0) {
        RefreshData(select + QStringLiteral(" WHERE ID = %1 ").arg(aValue));
        return;
    }
    // No record: the empty result still has the table's columns, ready for a new record.
    RefreshData(select + QStringLiteral(" WHERE 1 = 0 "));
    // Insert needs both the user's yes and an open result, because the new record takes its
    // columns from it.
    if (GlobalDialogs()->SimpleCheck(QStringLiteral("No record selected, insert new record?")) && Active())
        Insert();
}

// The state of Complete is read before Edit, because the lock's handler may change it. If it was
// true, Edit aborts and it now reads false, the user has reopened the record and Edit is called
// once more. If it was false before or is still true, the abort is a real refusal and goes on to
// the caller.
void TvqLiveQuery::StartEditing()
{
    EnsureCreated();
    if (Editing())
        return;
    const TField *complete = FindField(QStringLiteral("Complete"));
    const bool wasComplete = complete && !complete->IsNull() && complete->AsBoolean();
    try {
        Edit();
    } catch (const EAbort &) {
        // The complete-lock refuses the edit once it has opened the record again at the user's word;
        // the edit that was asked for then goes on rather than leaving the action undone.
        const TField *now = FindField(QStringLiteral("Complete"));
        if (!wasComplete || !now || now->IsNull() || now->AsBoolean() || !Active())
            throw;
        Edit();
    }
    if (IsBusinessObjectForm(StateForm))
        SetDataButtons(true);
}

// Posts and then selects the same record again, so the query shows the row as the server stored
// it. When Post throws, the buttons and the selection are left alone and the record is still being
// edited.
void TvqLiveQuery::StopEditing()
{
    if (!Active() || !Editing())
        return;
    int id = GetID();
    Post();
    if (id <= 0)
        id = GetID(); // a table that numbers its rows gives the ID only when the row is stored
    if (IsBusinessObjectForm(StateForm))
        SetDataButtons(false);
    SetID(id);
}

// A refusal here shows the message and returns normally, without an exception. OnBeforeDelete
// makes the same test but aborts, which covers a delete that reaches the dataset by another way.
void TvqLiveQuery::Delete()
{
    if (!AuthorAllowed(FOnlyAuthorDeletes,
                       QStringLiteral("Cannot delete, record can only be deleted by its original author")))
        return;
    TvqQuery::Delete();
}

// ---- the dataset's events -----------------------------------------------------------------

void TvqLiveQuery::RunConstraints(TvqConstraintType aType)
{
    if (!FConstraints)
        return;
    // Items registered by a rule while it runs take part from the next event on.
    const int count = FConstraints->ItemsCount();
    for (int i = 0; i < count; ++i) {
        TvqConstraintCollectionItem *item = FConstraints->Items(i);
        if (item->ConstraintType == aType && item->Execute)
            item->Execute(*this);
    }
}

// A result without an AuthorID column restricts nobody. Where the column exists but is null, no
// user matches, so the operation is refused to everyone.
bool TvqLiveQuery::AuthorAllowed(bool aOnlyAuthor, const QString &aMessage)
{
    if (!aOnlyAuthor)
        return true;
    const TField *author = FindField(QStringLiteral("AuthorID"));
    if (!author)
        return true;
    if (!author->IsNull() && author->AsInteger() == CurrentAuthorID())
        return true;
    GlobalDialogs()->ShowMessage(aMessage);
    return false;
}

// EnsureCreated has to come first so that rules registered by AfterCreate already take part in
// this opening. The insert and edit events below do the same.
void TvqLiveQuery::DoBeforeOpen()
{
    EnsureCreated();
    OnBeforeOpen();
    TvqQuery::DoBeforeOpen();
}

void TvqLiveQuery::DoAfterOpen()
{
    OnAfterOpen();
    TvqQuery::DoAfterOpen();
}

void TvqLiveQuery::DoBeforeInsert()
{
    EnsureCreated();
    OnBeforeInsert();
    TvqQuery::DoBeforeInsert();
}

// Tells whether TakeNewID may ask UID() for an ID. A column with default 0 that does not number
// itself gives true; an auto-increment column, a table name with a database prefix or a failed
// catalog read gives false. The answer is kept until SetTableName resets it.
bool TvqLiveQuery::TableIDFromGenerator()
{
    if (FIDFromGenerator)
        return *FIDFromGenerator;
    bool fromGenerator = false;
    TEngineConnection *c = DBObject()->Connected() ? DBObject()->Connection() : nullptr;
    if (c && !FTableName.isEmpty() && !FTableName.contains(u'.')) {
        try {
            // The framework's tables take their IDs from UID(): "ID" defaults to 0 and a trigger fills it.
            const std::optional<TCatalogColumn> id = TCatalog(*c).Column(FTableName, QStringLiteral("ID"));
            fromGenerator = id && !id->AutoIncrement && id->DefaultExpr.trimmed() == QLatin1String("0");
        } catch (const std::exception &) {
        }
    }
    FIDFromGenerator = fromGenerator;
    return fromGenerator;
}

// On success the transaction begun by TakeNewID is left open on purpose: the rules that run after
// the insert belong to it, and OnAfterInsert closes it.
void TvqLiveQuery::DoOnNewRecord()
{
    // The new record knows its ID at once, so its history and links can use it before the post.
    TakeNewID();
    try {
        TvqQuery::DoOnNewRecord();
    } catch (...) {
        // The ID taken stays taken, as it would have without the transaction.
        EndOwnTransaction();
        throw;
    }
}

void TvqLiveQuery::TakeNewID()
{
    TField *id = FindField(QStringLiteral("ID"));
    // An ID that is already there is kept, unless DoAfterInsert has set FRetakeID because the old
    // one was rolled back.
    if (!id || !(id->IsNull() || FRetakeID) || id->ReadOnly() || !TableIDFromGenerator())
        return;
    for (int attempt = 1;; ++attempt) {
        BeginOwnTransaction(ctAfterInsert);
        try {
            const TEngineResult r = Connection()->Query(QStringLiteral("SELECT UID()"));
            // This is not an engine error, so WorthRetrying turns it down and the insert fails at
            // once instead of asking again.
            if (r.Rows.isEmpty() || r.Rows.first().value(0).isNull())
                throw Exception(QStringLiteral("the ID generator gave no ID."));
            id->SetAsInteger(r.Rows.first().value(0).toInt());
            return;
        } catch (const std::exception &e) {
            EndOwnTransaction(false);
            DebugLog(QStringLiteral("No new ID for \"%1\": %2").arg(FTableName, QString::fromUtf8(e.what())));
            if (WorthRetrying(e) && attempt < StoreAttempts) {
                WaitBeforeRetry(attempt);
                continue;
            }
            throw Exception(
                QStringLiteral("A new record could not be started: no ID could be taken for it (%1)")
                    .arg(ExceptionMessage(e)));
        }
    }
}

// When a rule hits a deadlock, the rollback undoes the taking of the ID too, so each new round
// takes a fresh ID in a fresh transaction before OnAfterInsert runs again. Rules of this type must
// therefore bear being run more than once for one insert. Other errors, and the fifth failure, go
// to the caller.
void TvqLiveQuery::DoAfterInsert()
{
    for (int attempt = 1;; ++attempt) {
        try {
            OnAfterInsert();
            break;
        } catch (const std::exception &e) {
            // The ID and the history of its insert go together, or neither stays.
            EndOwnTransaction(false);
            if (!WorthRetrying(e) || attempt >= StoreAttempts)
                throw;
            WaitBeforeRetry(attempt);
            FRetakeID = true;
            try {
                TakeNewID();
            } catch (...) {
                // Reset on both ways out; left set, it would make the next new record overwrite an
                // ID it was given.
                FRetakeID = false;
                throw;
            }
            FRetakeID = false;
        }
    }
    EndOwnTransaction();
    TvqQuery::DoAfterInsert();
}

void TvqLiveQuery::DoBeforeEdit()
{
    EnsureCreated();
    OnBeforeEdit();
    TvqQuery::DoBeforeEdit();
}

void TvqLiveQuery::DoBeforePost()
{
    OnBeforePost();
    // OnBeforePost cancels the record when the author check fails. Editing() is then false, and
    // the column check and the base event are skipped.
    if (Editing()) {
        CheckRequiredColumns();
        TvqQuery::DoBeforePost();
    }
}

// Finds empty required columns before the server does, so the user reads a field's name instead of
// a database error. If the catalog cannot be read, the post goes on and the server decides.
void TvqLiveQuery::CheckRequiredColumns()
{
    if (FTableName.isEmpty())
        return;
    if (FRequiredColumnsOf != FTableName) {
        FRequiredColumns.clear();
        TvqDBObject *db = DBObject();
        if (!db || !db->Connected() || !db->Connection())
            return;
        try {
            TCatalog catalog(*db->Connection());
            // A column is required when it takes no null and nothing else can fill it: no default,
            // no computed value, no numbering. ID is left out because it may be given when the row
            // is stored.
            for (const TCatalogColumn &c : catalog.Columns(FTableName))
                if (!c.Nullable && c.DefaultExpr.isNull() && !c.Computed && !c.AutoIncrement &&
                    c.Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0)
                    FRequiredColumns << c.Name;
        } catch (const std::exception &E) {
            DebugLog(QStringLiteral("Required columns of \"%1\": %2")
                         .arg(FTableName, QString::fromUtf8(E.what())));
            return;
        }
        // Set after the whole list was read. When reading fails half-way, the name still differs,
        // so the next post clears the partial list and reads it again.
        FRequiredColumnsOf = FTableName;
    }
    for (const QString &name : std::as_const(FRequiredColumns)) {
        // A required column that the field list leaves out is not found and passes unchecked.
        const TField *f = FindField(name);
        if (f && f->IsNull())
            throw Exception(
                Format(QStringLiteral("Please fill in \"%s\": this record cannot be saved without it."),
                       {TvqFrameworkFunctions::AddSpacesToMultiCapWords(name)}));
    }
}

// On the usual path InternalPost has committed already and both EndOwnTransaction calls find
// nothing to do. The row is stored by now, so an error in the handler does not roll it back.
void TvqLiveQuery::DoAfterPost()
{
    try {
        OnAfterPost();
    } catch (...) {
        EndOwnTransaction();
        throw;
    }
    EndOwnTransaction();
    TvqQuery::DoAfterPost();
}

void TvqLiveQuery::InternalPost()
{
    // The row, the rules after its post and the commit are one piece of work: when any of it fails
    // all of it is rolled back and the record stays in edit. Only a transaction of its own can be
    // tried again; inside a caller's, the caller's work is the whole.
    TEngineConnection *c = Connection();
    // Decided once, before the loop. If the caller has a transaction open, own is false: nothing
    // is begun or retried here, and an error goes straight to the caller.
    const bool own = c && c->IsConnected() && !c->InTransaction();
    // A copy of what the user entered, as a failed attempt or its rules may have changed the
    // values. It is put back before each retry so that every attempt starts from the same record.
    const QVector<QVariant> edited = EditValues();
    for (int attempt = 1;; ++attempt) {
        if (own) {
            ReserveIDs(*c);
            c->Begin();
            FOwnTransaction = true;
        }
        try {
            TvqQuery::InternalPost();
            FRunningPostRules = true;
            RunConstraints(ctAfterPost);
            FRunningPostRules = false;
            // Tells OnAfterPost that the rules have run, so they do not run a second time after
            // the commit.
            FPostRulesRun = true;
            if (own && !c->InTransaction())
                throw EEngineError(TEngineErrorClass::Other,
                                   QStringLiteral("the server ended the transaction before its commit."));
            // The commit stands inside the try block, so a deadlock reported only at this point
            // rolls back and is retried like one in the statements before it.
            EndOwnTransaction();
            return;
        } catch (const std::exception &e) {
            FRunningPostRules = false;
            FPostRulesRun = false;
            EndOwnTransaction(false);
            DebugLog(QStringLiteral("Post of \"%1\" failed (attempt %2): %3")
                         .arg(FTableName)
                         .arg(attempt)
                         .arg(QString::fromUtf8(e.what())));
            if (!own || !WorthRetrying(e))
                throw;
            // Attempts 1 to 4 wait and go round again; the fifth gives the user a message in place
            // of the engine's error.
            if (attempt >= StoreAttempts)
                throw Exception(NotSavedText(BusyReason));
            EditValues() = edited;
            WaitBeforeRetry(attempt);
        }
    }
}

// Uses the same test as RunConstraints, so an entry without a function to execute does not count
// and BeginOwnTransaction opens nothing for it.
bool TvqLiveQuery::HasRules(TvqConstraintType aType) const
{
    if (!FConstraints)
        return false;
    for (int i = 0; i < FConstraints->ItemsCount(); ++i)
        if (const TvqConstraintCollectionItem *item = FConstraints->Items(i);
            item->ConstraintType == aType && item->Execute)
            return true;
    return false;
}

// Does nothing when the caller already has a transaction or no rule would run in it.
// FOwnTransaction is set after Begin has succeeded, so a failed start leaves nothing to close.
void TvqLiveQuery::BeginOwnTransaction(TvqConstraintType aRulesAfter)
{
    // One left open by an operation that failed half-way is closed first.
    EndOwnTransaction();
    TEngineConnection *c = Connection();
    if (!c || !c->IsConnected() || c->InTransaction() || !HasRules(aRulesAfter))
        return;
    ReserveIDs(*c);
    try {
        c->Begin();
        FOwnTransaction = true;
    } catch (const EEngineError &e) {
        // Without it each statement commits on its own, as it always could.
        DebugLog(
            QStringLiteral("No transaction for \"%1\": %2").arg(FTableName, QString::fromUtf8(e.what())));
    }
}

// Commits when aKeep is true and rolls back otherwise; without FOwnTransaction it returns at once,
// which leaves a caller's transaction untouched. A commit that fails is thrown, since the work is
// not stored, while an engine error from a rollback is swallowed.
void TvqLiveQuery::EndOwnTransaction(bool aKeep)
{
    if (!FOwnTransaction)
        return;
    // Cleared before anything can throw, so a later call, often from an error handler, does not
    // try to close the same transaction again.
    FOwnTransaction = false;
    TEngineConnection *c = Connection();
    if (!c || !c->IsConnected())
        return;
    if (!c->InTransaction()) {
        // A deadlock or a lock wait time-out ended it on the server: its work is not stored.
        if (aKeep)
            throw EEngineError(TEngineErrorClass::Other,
                               QStringLiteral("the server ended the transaction before its commit."));
        return;
    }
    if (aKeep) {
        try {
            c->Commit();
            return;
        } catch (const EEngineError &) {
            // An error of this rollback must not replace the one from the commit, which is
            // rethrown below.
            try {
                c->Rollback();
            } catch (const EEngineError &) {
            }
            throw;
        }
    }
    try {
        c->Rollback();
    } catch (const EEngineError &) {
        // The statement's own error is the one to report.
    }
}

void TvqLiveQuery::DoBeforeCancel()
{
    OnBeforeCancel();
    TvqQuery::DoBeforeCancel();
}

void TvqLiveQuery::DoAfterCancel()
{
    OnAfterCancel();
    TvqQuery::DoAfterCancel();
}

// A rule or the author check stops the delete by throwing, and the exception is passed on once the
// pending history is settled.
void TvqLiveQuery::DoBeforeDelete()
{
    try {
        OnBeforeDelete();
    } catch (...) {
        // The delete does not happen: its history says it was refused.
        if (FConstraints)
            FConstraints->DeleteRefused();
        throw;
    }
    TvqQuery::DoBeforeDelete();
}

// The pending history is settled before the handlers run, so a failing handler cannot leave it
// waiting.
void TvqLiveQuery::DoAfterDelete()
{
    if (FConstraints)
        FConstraints->DeleteDone();
    OnAfterDelete();
    TvqQuery::DoAfterDelete();
}

void TvqLiveQuery::DoOnDeleteError(const Exception &error, TDataAction &action)
{
    // The base class goes first because it may change the action, which the test below reads. On
    // daRetry the delete is tried again, so its history stays pending.
    TvqQuery::DoOnDeleteError(error, action);
    // A delete the server refused did not happen: its pending history is written as a refusal, so
    // no later delete of another record can take it up.
    if (action != daRetry && FConstraints)
        FConstraints->DeleteRefused();
}

// OnEditError changes the action for a locked row; any other error leaves it at daFail and gets
// the base class's treatment.
void TvqLiveQuery::DoOnEditError(const Exception &error, TDataAction &action)
{
    OnEditError(error, action);
    if (action == daFail)
        TvqQuery::DoOnEditError(error, action);
}

// ---- handlers -----------------------------------------------------------------------------

void TvqLiveQuery::OnBeforeOpen()
{
    RunConstraints(ctBeforeOpen);
}

void TvqLiveQuery::OnAfterOpen()
{
    RunConstraints(ctAfterOpen);
}

void TvqLiveQuery::OnBeforeInsert()
{
    RunConstraints(ctBeforeInsert);
    // Remembers the record the user is leaving. A missing, null or non-positive ID keeps the
    // earlier LastID.
    if (Active()) {
        const TField *id = FindField(QStringLiteral("ID"));
        if (id && !id->IsNull() && id->AsInteger() > 0)
            LastID = id->AsInteger();
    }
}

// The order matters: the rules run inside the open transaction, then it is committed, and the
// activity log and recent list follow. If a rule or the commit fails, neither of them mentions a
// record that was rolled back.
void TvqLiveQuery::OnAfterInsert()
{
    SetDataButtons(true);
    RunConstraints(ctAfterInsert);
    EndOwnTransaction();
    SetModified(true);
    if (BusinessObjectExists(FTableName)) {
        const int id = GetID();
        TvqDBLog::LogActivity(aatInsertRecord, QStringLiteral("Insert"), FTableName, id, 1);
        if (BusinessObjectSeam().AddToRecentList)
            BusinessObjectSeam().AddToRecentList(FTableName, QStringLiteral("NEW RECORD: ") + FTableName, id);
    }
}

// Abort throws, so on a refusal the rules do not run and the record does not go into edit.
void TvqLiveQuery::OnBeforeEdit()
{
    if (!AuthorAllowed(FOnlyAuthorEdits,
                       QStringLiteral("Cannot edit, record can only be edited by its original author")))
        Abort();
    RunConstraints(ctBeforeEdit);
    SetModified(true);
}

void TvqLiveQuery::OnBeforePost()
{
    if (!AuthorAllowed(FOnlyAuthorEdits,
                       QStringLiteral("Cannot edit, record can only be edited by its original author"))) {
        Cancel(); // the changes go and the record stays as stored
        return;
    }
    RunConstraints(ctBeforePost);
}

void TvqLiveQuery::OnAfterPost()
{
    SetDataButtons(false);
    // Run within the post's own transaction already, unless the post was not this query's.
    if (!FPostRulesRun)
        RunConstraints(ctAfterPost);
    // Cleared for the next post, which has to earn it again in InternalPost.
    FPostRulesRun = false;
    EndOwnTransaction();
}

void TvqLiveQuery::OnBeforeDelete()
{
    if (!AuthorAllowed(FOnlyAuthorDeletes,
                       QStringLiteral("Cannot delete, record can only be deleted by its original author")))
        Abort();
    RunConstraints(ctBeforeDelete);
}

void TvqLiveQuery::OnAfterDelete()
{
    SetDataButtons(false);
}

void TvqLiveQuery::OnBeforeCancel()
{
    // A query without a table has no history to write, and a cancel must not fail for it.
    if (State() == dsInsert && !FTableName.trimmed().isEmpty())
        LogEditHistory(QStringLiteral("InsCancel"), 0);
    SetDataButtons(false);
}

void TvqLiveQuery::OnAfterCancel()
{
    SetDataButtons(false);
}

// Handles just the row-lock error: it shows who holds the record, then cancels the edit. Returning
// early leaves Action unchanged, which DoOnEditError relies on.
void TvqLiveQuery::OnEditError(const Exception &E, TDataAction &Action)
{
    const auto *engineError = dynamic_cast<const EEngineError *>(&E);
    if (!engineError || engineError->ErrorClass() != TEngineErrorClass::RowLocked)
        return;
    QString listing;
    TEngineConnection *c = Connection();
    const int id = GetID();
    if (c && DBObject()->Connected()) {
        // A name with a database prefix is split at its first dot: "Sales.Orders" gives database
        // "Sales" and table "Orders". A plain name uses the connection's current database. The
        // lock name is built from both parts and the ID.
        const int dot = FTableName.indexOf(u'.');
        const QString database = dot > 0 ? FTableName.left(dot) : c->Database();
        const QString table = dot > 0 ? FTableName.mid(dot + 1) : FTableName;
        const QString lockName = c->RowLockName(database, table, id);
        if (c->LocksInTable())
            listing = QStringLiteral("%1, %2, Row, %3").arg(c->LockHolder(lockName), table).arg(id);
        else {
            // The session holding the row's named lock, from the server's process list; the user is the
            // person logged on through it (the lock that session holds for them), else the engine's user.
            TvqQuery *q = DBObject()->ExecQ();
            q->RefreshData(
                QStringLiteral(
                    " SELECT CONCAT(p.USER, ' #', p.ID) AS SessionName, %1 AS ObjectName, 'Row' AS "
                    "LockType, %2 AS RowNumber, COALESCE((SELECT MIN(S.FullName) FROM People S WHERE "
                    "S.Password IS NOT NULL AND S.Password <> '' AND IS_USED_LOCK(CONCAT(%4, S.ID)) = p.ID), "
                    "p.USER) AS \"User\", CONCAT(p.USER, '@', SUBSTRING_INDEX(p.HOST, ':', 1)) AS Process "
                    "FROM information_schema.PROCESSLIST p WHERE p.ID = IS_USED_LOCK(%3) ")
                    .arg(QuotedSQLString(table))
                    .arg(id)
                    .arg(QuotedSQLString(lockName), QuotedSQLString(PersonLockPrefix(database))));
            if (q->Active())
                listing = q->DataToString(false, u',');
            q->CloseUnprepare();
        }
    }
    GlobalDialogs()->ShowMessage(QStringLiteral("CANNOT EDIT RECORD, OTHER USERS ARE ACCESSING IT: \r") +
                                 listing);
    // Set so that DoOnEditError sees the error as dealt with and does not pass it to the base
    // class.
    Action = daAbort;
    Cancel();
    SetDataButtons(false);
}

// ---- operations ---------------------------------------------------------------------------

void TvqLiveQuery::LogEditHistory(const QString &aChangeType, int aStatus)
{
    if (FTableName.trimmed().isEmpty())
        throw EvqDBError(QStringLiteral("No tablename provided to enable edit-history logging."));
    int status = aStatus;
    if (status == 0)
        if (const TField *f = FindField(QStringLiteral("StatusID")); f && Active())
            status = f->AsInteger();
    TvqDBLog::LogEditHistory(FTableName, aChangeType, status, GetID());
}

int TvqLiveQuery::CurrentUID()
{
    return FTableName.isEmpty() ? -1 : TvqDBLog::MaxID(FTableName);
}

void TvqLiveQuery::AddComment(const QString &aTitle, const QString &aMemo)
{
    TvqQuery *q = DBObject()->ExecQ();
    // Closes the query on every way out, also when ExecSQL throws, so the next user of it does not
    // find this statement still prepared.
    TOnExit release([q] { q->CloseUnprepare(); });
    q->CloseUnprepare();
    q->SetSQL(QStringLiteral(
        " INSERT INTO Comments (LinkTable, LinkID, Name, Memo, AuthorID)  VALUES (:LT, :LinkID, "
        ":T, :M, :A) "));
    q->ParamByName(QStringLiteral("LT"))->SetAsString(FTableName);
    q->ParamByName(QStringLiteral("LinkID"))->SetAsInteger(GetID());
    q->ParamByName(QStringLiteral("T"))->SetAsString(aTitle);
    q->ParamByName(QStringLiteral("M"))->SetAsMemo(aMemo);
    q->ParamByName(QStringLiteral("A"))->SetAsInteger(CurrentAuthorID());
    q->ExecSQL();
}

// Does nothing without an AddCI hook. The text names the record by OID where that field exists and
// by ID otherwise, for example "Issue with Orders 17".
void TvqLiveQuery::AddCIClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    const TvqLiveQueryHooks &hooks = DataSeam().LiveQuery;
    if (!hooks.AddCI)
        return;
    const int id = GetID();
    const QString name =
        BusinessObjectSeam().FullNameFromID ? BusinessObjectSeam().FullNameFromID(FTableName, id) : QString();
    const TField *oid = FindField(QStringLiteral("OID"));
    const TField *key = oid ? oid : FindField(QStringLiteral("ID"));
    hooks.AddCI(FTableName, id, name,
                QStringLiteral("Issue with ") + FTableName + u' ' + (key ? key->AsString() : QString()), 0);
}

void TvqLiveQuery::AddTextFromTypesTable(const QString &aFieldName)
{
    TField *field = FieldExists(aFieldName) ? FindField(aFieldName) : nullptr;
    if (!field) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("Database does not contain field %s in table %s. Cannot add stored text."),
                   {aFieldName, FTableName}));
        return;
    }
    // Editing starts before the choice is made, so the record stays in edit even if the user picks
    // nothing.
    StartEditing();
    std::optional<QString> picked;
    if (DataSeam().LiveQuery.AddTextFromTypes) {
        picked = DataSeam().LiveQuery.AddTextFromTypes(FTableName, aFieldName);
    } else {
        // Without the Types picker: the Types names of this table and field as a pick list.
        TStringList names;
        TvqQuery *q = DBObject()->ExecQ();
        q->RefreshData(QStringLiteral(" SELECT Name FROM Types WHERE UPPER(LinkTable) = UPPER(%1) AND "
                                      "UPPER(LinkField) = UPPER(%2) ORDER BY Name ")
                           .arg(QuotedSQLString(FTableName), QuotedSQLString(aFieldName)));
        if (q->DataPresent())
            for (q->First(); !q->Eof(); q->Next())
                names.Add(q->Fields()[0]->AsString());
        q->CloseUnprepare();
        const QString text =
            GlobalDialogs()->SelectStringFromList(names.CommaText(), QStringLiteral("Add stored text"));
        if (!text.isEmpty())
            picked = text;
    }
    if (!picked || picked->isEmpty())
        return;
    const QString old = field->AsString();
    // Stored text is added behind what is there: "Red" with the pick "Blue" becomes "Red, Blue",
    // and an empty field takes the pick alone.
    field->SetAsString(old.isEmpty() ? *picked : old + QStringLiteral(", ") + *picked);
}

// A field has one OnChange handler, so this replaces an earlier one. A name that is not in the
// result is ignored without a message.
void TvqLiveQuery::AddValidation(const QString &aFieldName, TField::TFieldNotifyEvent aFieldEvent)
{
    if (TField *f = FindField(aFieldName))
        f->OnChange = std::move(aFieldEvent);
}

void TvqLiveQuery::CreateSecurityConstraints(int aOpenLevel, int aEditLevel, int aDeleteLevel)
{
    FConstraints->AddSecurityLevelOpen(aOpenLevel);
    FConstraints->AddSecurityLevelEdit(aEditLevel);
    FConstraints->AddSecurityLevelDelete(aDeleteLevel);
}

// Without a field name the linking column is the table name plus "ID", so for table "Orders" it is
// "OrdersID". The rows go in one SQL statement, so rules that a query on the other table would run
// do not take part.
void TvqLiveQuery::DeleteLinkedRecords(const QString &aTableName, const QString &aFieldName)
{
    const QString field = aFieldName.isEmpty() ? FTableName + QStringLiteral("ID") : aFieldName;
    if (!GlobalDialogs()->SimpleCheck(Format(
            QStringLiteral("Records linked to this one in the \"%s\" table will be deleted, continue?"),
            {aTableName})))
        return;
    ExecSQLChecked(QStringLiteral(" DELETE FROM %1 WHERE %2 = %3 ")
                       .arg(QuotedTableIdentifier(aTableName), TEngineConnection::QuoteIdentifier(field))
                       .arg(GetID()));
}

// Finds the linked rows by the same column rule as DeleteLinkedRecords, but asks no question. It
// sets Complete to true whatever this record's own value is.
void TvqLiveQuery::SyncComplete(const QString &aTableName, const QString &aFieldName)
{
    const QString field = aFieldName.isEmpty() ? FTableName + QStringLiteral("ID") : aFieldName;
    ExecSQLChecked(QStringLiteral(" UPDATE %1 SET Complete = true WHERE %2 = %3 ")
                       .arg(QuotedTableIdentifier(aTableName), TEngineConnection::QuoteIdentifier(field))
                       .arg(GetID()));
}

void TvqLiveQuery::Print(const QString &aReportName, int aID)
{
    if (DataSeam().LiveQuery.PrintRecordReport)
        DataSeam().LiveQuery.PrintRecordReport(aReportName, FTableName, aID);
}

// Gives one line per record, each ended by a carriage return. Empty values are left out, so a
// value's place in the line does not tell its column: "7", "" and "Smith" give "7, Smith".
QString TvqLiveQuery::ToCommaString()
{
    QString out;
    if (!Active())
        return out;
    DisableControls();
    const TBookmark mark = GetBookmark();
    // The position is restored before the controls are switched on again, so they do not show the
    // walk through the records. It also happens when reading a value throws.
    TOnExit restore([this, mark] {
        if (BookmarkValid(mark))
            GotoBookmark(mark);
        EnableControls();
    });
    for (First(); !Eof(); Next()) {
        QStringList values;
        for (TField *f : Fields())
            if (const QString v = f->AsString(); !v.isEmpty())
                values.append(v);
        out += values.join(QStringLiteral(", ")) + u'\r';
    }
    return out;
}

// Stores a record with sample values in its required columns. Returns false, with nothing
// inserted, if the catalog lists no column that needs one.
bool TvqLiveQuery::AddTestData()
{
    struct TColumn
    {
        QString Name, Type;
        bool Required = false;
    };
    // The columns are copied out first because the same query q is used again below to look up
    // link targets.
    QList<TColumn> columns;
    TvqQuery *q = DBObject()->ExecQ();
    const QString table = QuotedSQLString(FTableName);
    q->RefreshData(
        QStringLiteral(
            "  SELECT * FROM Information.TableColumns \r    WHERE TableName = %1 \r    AND NOT Name "
            "= 'ID' \r    AND Generated IS NULL \r    AND Computed IS NULL \r    AND DefaultExpr IS "
            "NULL ")
            .arg(table));
    if (q->DataPresent()) {
        for (q->First(); !q->Eof(); q->Next()) {
            TColumn c;
            c.Name = q->FieldByName(QStringLiteral("Name"))->AsString();
            c.Type = q->FieldByName(QStringLiteral("Type"))->AsString();
            const TField *nullable = q->FieldByName(QStringLiteral("Nullable"));
            // LinkTable is filled even where it may be null.
            c.Required = (!nullable->IsNull() && !nullable->AsBoolean()) ||
                         c.Name.compare(QLatin1String("LinkTable"), Qt::CaseInsensitive) == 0;
            columns.append(c);
        }
    }
    q->CloseUnprepare();
    if (columns.isEmpty())
        return false;

    if (!Editing())
        Insert();
    for (const TColumn &c : std::as_const(columns)) {
        TField *f = FindField(c.Name);
        if (!c.Required || !f || f->ReadOnly())
            continue;
        const QString type = c.Type.toUpper();
        if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR") ||
            type == QLatin1String("CLOB")) {
            QString value;
            if (c.Name.compare(QLatin1String("LinkTable"), Qt::CaseInsensitive) == 0)
                value = QStringLiteral("People");
            else if (c.Name.contains(QLatin1String("IDList"), Qt::CaseInsensitive))
                value = QStringLiteral("1, 2, 3, 4");
            else if (FTableName == QLatin1String("BusinessObjects"))
                value = QStringLiteral("TestTableName");
            else if (type == QLatin1String("CLOB"))
                value = MemoTestText;
            else
                value = QStringLiteral("Test Data");
            // A size of 0 sets no limit; with a size of 4, "Test Data" is cut to "Test" so that it
            // fits the column.
            if (f->Size() > 0)
                value = value.left(f->Size());
            f->SetAsString(value);
        } else if (type == QLatin1String("INTEGER") || type == QLatin1String("SMALLINT") ||
                   type == QLatin1String("BIGINT")) {
            // Stays 1 for a plain number. A column that refers to another table gets that table's
            // highest ID, so the link points to an existing row; an empty target table leaves it
            // at 1.
            int value = 1;
            q->RefreshData(
                QStringLiteral(" SELECT TargetTable FROM Information.Constraints WHERE Tablename = %1  AND "
                               "Name = %2 AND TargetTable IS NOT NULL ")
                    .arg(table, QuotedSQLString(c.Name)));
            const QString target = q->DataPresent() ? q->Fields()[0]->AsString() : QString();
            q->CloseUnprepare();
            if (!target.isEmpty()) {
                q->RefreshData(QStringLiteral(" SELECT MAX(ID) FROM %1").arg(QuotedTableIdentifier(target)));
                if (q->DataPresent() && !q->Fields()[0]->IsNull())
                    value = q->Fields()[0]->AsInteger();
                q->CloseUnprepare();
            }
            f->SetAsInteger(value);
        } else if (type == QLatin1String("FLOAT") || type == QLatin1String("DECIMAL")) {
            f->SetAsFloat(1.23);
        } else if (type == QLatin1String("DATE") || type == QLatin1String("TIMESTAMP")) {
            f->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
    }
    Post();
    return true;
}

// ---- link-table dataset -------------------------------------------------------------------

void TvqLinkTableQ::OnAfterInsert()
{
    // The base handler runs first, so the rules after an insert see the link fields before they
    // are filled here. A result without one of these columns simply skips it.
    TvqLiveQuery::OnAfterInsert();
    if (TField *f = FindField(QStringLiteral("LinkTable")))
        f->SetAsString(FLinkTable);
    if (TField *f = FindField(QStringLiteral("LinkID")))
        f->SetAsInteger(LinkID);
    if (TField *f = FindField(QStringLiteral("LinkField")))
        f->SetAsString(LinkField);
}
