/*
 * Puts a person on the database object and takes them off again. LogOn gets an ID and a security
 * level from the log-on form hook or, where no current person has a password, from creating a
 * first administrator; it then stores them on the object, takes the person's lock and starts lock
 * renewal. LogOffButKeepDB undoes this in an order that needs the ID until late. The identity
 * functions read the stored ID and fill caches that ForgetIdentity empties. Most queries go
 * through Run and FirstValue, which turn a failure into an empty value. PickDatabase is separate:
 * it reconnects to another database.
 */
#include "data/uDBLogOn.h"

#include "data/uActivityLog.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uPasswordHash.h"
#include "data/uQuery.h"
#include "data/uRecentList.h"
#include "data/uSecrets.h"
#include "data/uSysRegSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace {

// What the log-on keeps beside the fields of the database object, for as long as it lives.
class TvqDBLogOnState : public QObject
{
  public:
    // The class declares no Q_OBJECT, so State tells this object from other children by the name
    // alone; no other direct child of the database object may use it.
    explicit TvqDBLogOnState(QObject *aOwner) : QObject(aOwner)
    {
        setObjectName(QStringLiteral("LogOnState"));
    }

    // Also set when no address was found, so the messages of AuthorEmailAddress come once per
    // log-on and not at each call.
    bool HaveFetchedEmailAddress = false;
    QString FSystemCompanyName;
    // Stays 0 until SetSystemCompanyName has found or added the row.
    int FSystemCompanyID = 0;
    // The database-settings dialog's values, kept from one showing to the next.
    std::optional<TvqDBSettingsValues> DBSettings;
};

TvqDBLogOnState &State(const TvqDBObject *aDB)
{
    // The const getters come through here too, and the first call adds a child to the object,
    // hence the cast. The database object owns the state and deletes it.
    auto *db = const_cast<TvqDBObject *>(aDB);
    auto *state = db->findChild<TvqDBLogOnState *>(QStringLiteral("LogOnState"), Qt::FindDirectChildrenOnly);
    if (!state)
        state = new TvqDBLogOnState(db);
    return *state;
}

QString ErrorText(const std::exception &E)
{
    if (const auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

// One statement on the database object's session; nothing (traced) when it fails.
std::optional<TEngineResult> Run(TvqDBObject *aDB, const QString &aSQL, const TEngineParams &aParams = {})
{
    // A missing connection gives nullopt like a failed statement, while a query that finds nothing
    // gives a result without rows. SomeoneCanLogOn and AuthorName depend on that difference.
    TEngineConnection *c = aDB ? aDB->Connection() : nullptr;
    if (!c)
        return std::nullopt;
    try {
        return c->Query(aSQL, aParams);
    } catch (const std::exception &e) {
        DebugLog(ErrorText(e));
        return std::nullopt;
    }
}

QVariant FirstValue(const std::optional<TEngineResult> &aResult)
{
    // A failed query, no rows and a row without columns all give an invalid QVariant, which
    // callers read as 0 with toInt or as an empty text with toString.
    if (!aResult || aResult->Rows.isEmpty() || aResult->Rows.first().isEmpty())
        return QVariant();
    return aResult->Rows.first().first();
}

// A session that LogOffButKeepDB set not connected is opened again.
void Reopen(TvqDBObject *aDB)
{
    if (!DBConnected || !aDB->DB || !aDB->Sess || aDB->Connected())
        return;
    // A failure is only traced. LogOn then still sees Connected() as false, skips the
    // first-administrator check and goes on to the log-on form.
    try {
        aDB->Sess->SetConnected(true);
        aDB->DB->SetConnected(true);
    } catch (const std::exception &e) {
        DebugLog(ErrorText(e));
    }
}

bool TableExists(TvqDBObject *aDB, const QString &aTableName)
{
    const auto r = Run(aDB,
                       QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = :Name"),
                       {{QStringLiteral("Name"), aTableName}});
    // A failed query reads as "no such table", so LogOn leaves out the history row instead of
    // failing.
    return FirstValue(r).toInt() > 0;
}

// The person's identity of the last log-on goes with it.
void ForgetIdentity(TvqDBObject *aDB)
{
    aDB->FAuthorName.clear();
    aDB->FAuthorEmailAddress.clear();
    State(aDB).HaveFetchedEmailAddress = false;
}

// "" when acceptable, else the reason.
QString FirstAdministratorProblem(const TvqFirstAdministrator &aAdmin)
{
    // Trims the ends and makes each run of white space one blank, so the last blank found below
    // really separates two parts.
    const QString name = aAdmin.Name.simplified();
    if (name.isEmpty())
        return QStringLiteral("Please enter the first administrator's full name.");
    // 81 is two parts of 40 characters and the blank between them.
    if (name.size() > 81)
        return QStringLiteral("The name may have at most 81 characters.");
    // Everything after the last blank is the last name. "Ann Marie Smith" has 15 characters and
    // its last blank at 9, so the parts measure 5 and 9. A single word gives -1, and the
    // subtraction below then yields its whole length.
    const int blank = int(name.lastIndexOf(QLatin1Char(' ')));
    if (name.size() - blank - 1 > 40 || blank > 40)
        return QStringLiteral("Each part of the name may have at most 40 characters.");
    return NewPasswordsProblem(aAdmin.Password, aAdmin.PasswordAgain);
}

int InsertAdministrator(TvqDBObject *aDB, const TvqFirstAdministrator &aAdmin)
{
    // Must split the name exactly as FirstAdministratorProblem measured it, or a part could be
    // longer than the limit checked there.
    const QString name = aAdmin.Name.simplified();
    const int blank = int(name.lastIndexOf(QLatin1Char(' ')));
    // "Ann Marie Smith" is stored as "Ann Marie" and "Smith". A single word goes in as the last
    // name, with a typed NULL as first name rather than an empty text.
    const QVariant firstName =
        blank > 0 ? QVariant(name.left(blank)) : QVariant(QMetaType::fromType<QString>());
    const QString lastName = name.mid(blank + 1);
    const QString hash = HashPassword(aAdmin.Password);
    // An empty hash means that hashing failed. Stopping here avoids a row without a password,
    // which SomeoneCanLogOn would not count.
    if (hash.isEmpty()) {
        ShowMessageOrTrace(QStringLiteral(
            "The password could not be protected, so the first administrator was not created."));
        return 0;
    }
    try {
        // RETURNING hands back the new ID in the same statement, with no second query. Current = 1
        // and the filled password are what make SomeoneCanLogOn true from now on.
        const TEngineResult r = aDB->Connection()->Query(
            QStringLiteral(
                "INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"JobDescription\", \"Password\", "
                "\"SecurityLevelID\", \"Current\") "
                "VALUES (:FirstName, :LastName, :JobDescription, :Password, :SecurityLevelID, 1) "
                "RETURNING \"ID\""),
            {{QStringLiteral("FirstName"), firstName},
             {QStringLiteral("LastName"), lastName},
             {QStringLiteral("JobDescription"), QStringLiteral("Administrator")},
             {QStringLiteral("Password"), hash},
             {QStringLiteral("SecurityLevelID"), HighestSecurityLevel}});
        const int id = r.Rows.isEmpty() ? 0 : r.Rows.first().value(0).toInt();
        if (id > 0)
            DebugLogFmt(QStringLiteral("First administrator \"%s\" created"), {name});
        return id;
    } catch (const std::exception &e) {
        ShowMessageOrTrace(QStringLiteral("The first administrator could not be created: ") + ErrorText(e));
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Passwords and the first administrator

QString DefaultLogOnPassword()
{
    // The installation file goes first; a missing file and an empty key both fall through to the
    // stored secret at the end.
    if (const QString file = InstallationFileName(); !file.isEmpty()) {
        const QSettings installation(file, QSettings::IniFormat);
        const QVariant raw = installation.value(QStringLiteral("Installation/DefaultLogOnPassword"));
        // A value with a comma reads back as a list.
        const QString value = raw.typeId() == QMetaType::QStringList
                                  ? raw.toStringList().join(QLatin1Char(','))
                                  : raw.toString();
        if (!value.isEmpty())
            return IsProtectedSecret(value) ? UnprotectSecret(value) : value;
    }
    return InstallationStoredSecret(QStringLiteral("DefaultLogOnPassword"));
}

bool SetDefaultLogOnPassword(const QString &aPassword)
{
    // An empty password is refused, so this call cannot be used to remove a default set earlier.
    return !aPassword.isEmpty() &&
           SetInstallationStoredSecret(QStringLiteral("DefaultLogOnPassword"), aPassword);
}

QString NewPasswordsProblem(const QString &aPassword, const QString &aAgain)
{
    // The rules come before the comparison, so an unacceptable password is reported as such even
    // when the two entries differ as well.
    if (QString problem = NewPasswordProblem(aPassword); !problem.isEmpty())
        return problem;
    if (aPassword != aAgain)
        return QStringLiteral("The two new passwords you have entered do not match, please retry");
    return QString();
}

QString ProgramFileVersion()
{
    QStringList numbers = QCoreApplication::applicationVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    while (numbers.size() < 4)
        numbers.append(QStringLiteral("0"));
    return numbers.mid(0, 4).join(QLatin1Char('.'));
}

bool SetPersonPassword(int aPersonID, const QString &aPassword)
{
    const QString hash = HashPassword(aPassword);
    // An ID of 0 or less is nobody's, and an empty hash would leave the person without a password;
    // neither reaches the UPDATE.
    if (hash.isEmpty() || aPersonID <= 0)
        return false;
    // The hash holds only base64 letters and '$', and goes in as a quoted literal.
    const QString result =
        ExecSQLFmt(QStringLiteral(" UPDATE People SET Password = '%s' WHERE ID = %d "), {hash, aPersonID});
    // ExecSQLFmt reports by text, so success is recognised by this prefix. If its wording changes,
    // each password change is reported as failed.
    return result.startsWith(QLatin1String("SQL Executed OK, "));
}

bool SomeoneCanLogOn(TvqDBObject *aDB)
{
    // A person counts only when current and with a non-empty password, whatever their security
    // level. When this gives 0, LogOn offers to create an administrator instead of showing the
    // log-on form.
    const auto r = Run(aDB, QStringLiteral("SELECT COUNT(*) FROM People WHERE Current = true "
                                           "AND NOT Password IS NULL AND Password <> ''"));
    // Unknown (the query failed) counts as someone, so the ordinary log-on decides.
    return !r || FirstValue(r).toInt() > 0;
}

bool AskFirstAdministratorByDialogs(TvqFirstAdministrator &aAdmin)
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs)
        return false;
    // The name from an earlier round is handed in again, since CreateFirstAdministrator clears
    // only the passwords between rounds.
    const auto name = dialogs->GetStringInputOrCancel(
        aAdmin.Name,
        QStringLiteral("Nobody can log on to this database yet. Full name of its first administrator:"));
    if (!name)
        return false;
    const auto password = dialogs->GetStringInputOrCancel(
        QString(), QStringLiteral("Password of the first administrator (more than 5 characters):"));
    if (!password)
        return false;
    const auto again = dialogs->GetStringInputOrCancel(
        QString(), QStringLiteral("Re-enter the first administrator's password:"));
    if (!again)
        return false;
    // Written only after all three answers are in, so a cancel at any question leaves aAdmin as it
    // was.
    aAdmin.Name = *name;
    aAdmin.Password = *password;
    aAdmin.PasswordAgain = *again;
    return true;
}

bool MayCreateFirstAdministrator(TvqDBObject *aDB)
{
    // The private server's databases are this program's own; a server others share is asked about.
    if (!aDB->Sess || aDB->Sess->SessionType != stRemote)
        return true;
    // Without a dialog service nobody can agree, so the answer is no. On a remote server this
    // holds even when the environment names an administrator, because LogOn asks here first.
    return GlobalDialogs() &&
           GlobalDialogs()->SimpleCheck(
               Format(QStringLiteral("Nobody can log on to the database \"%s\" on the server %s yet.\r"
                                     "Create its first administrator now?"),
                      {aDB->DatabaseName(), aDB->IPAddress()}));
}

int CreateFirstAdministrator(TvqDBObject *aDB)
{
    const QString envName = qEnvironmentVariable(AdminNameVariable).trimmed();
    const QString envPassword = qEnvironmentVariable(AdminPasswordVariable);
    // One variable that is set is enough to choose the unattended path. If the other is missing,
    // the check below gives the reason and the call ends with 0; it does not fall back to asking.
    if (!envName.isEmpty() || !envPassword.isEmpty()) {
        // Nobody types the password twice here, so the same value fills both fields and passes the
        // comparison.
        const TvqFirstAdministrator admin{envName, envPassword, envPassword};
        const QString problem = FirstAdministratorProblem(admin);
        if (!problem.isEmpty()) {
            ShowMessageOrTrace(
                QStringLiteral("The first administrator of %1 and %2 cannot be created: ")
                    .arg(QLatin1String(AdminNameVariable), QLatin1String(AdminPasswordVariable)) +
                problem);
            return 0;
        }
        return InsertAdministrator(aDB, admin);
    }
    TvqFirstAdministrator admin;
    // Repeats until the entries are acceptable or the user cancels. A failed insert also ends it
    // with 0, since InsertAdministrator has already told the reason.
    for (;;) {
        // Passwords are typed afresh in each round; the name stays.
        admin.Password.clear();
        admin.PasswordAgain.clear();
        const TvqFirstAdministratorFormHook &form = DataSeam().FirstAdministratorForm;
        // The window is passed over while a responder answers the dialogs, because the responder
        // can reply only to the dialog service's own questions.
        const bool windowed = form && !(GlobalDialogs() && GlobalDialogs()->Responder());
        if (!(windowed ? form(admin) : AskFirstAdministratorByDialogs(admin)))
            return 0;
        const QString problem = FirstAdministratorProblem(admin);
        if (problem.isEmpty())
            return InsertAdministrator(aDB, admin);
        ShowMessageOrTrace(problem);
    }
}

// ---------------------------------------------------------------------------------------------
// Log-on and log-off

QString PersonLockPrefix(const QString &aDatabase)
{
    // The server refuses lock names over 64 characters: a long database name goes as its hash.
    QString prefix = QStringLiteral("person:%1.").arg(aDatabase);
    // 52 characters leave 12 for the person's ID, and a positive int needs at most 10. The fixed
    // text takes 8, so a database name of 44 characters is still used as it is and one of 45 is
    // hashed. The hashed form has 7 + 32 + 1 = 40 characters.
    if (prefix.size() <= 52)
        return prefix;
    return QStringLiteral("person:%1.")
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(aDatabase.toUtf8(), QCryptographicHash::Md5).toHex()));
}

namespace {

QString PersonLockName(TEngineConnection &aConnection, int aPersonID)
{
    // LogOn takes the lock and LogOffButKeepDB releases it under this name, so both must build it
    // from the same connection and the same ID.
    return PersonLockPrefix(aConnection.Database()) + QString::number(aPersonID);
}

// Record and person locks are rows of the system database's lock table where it has one, so they
// hold across every server of a cluster and a hung program's go by themselves; renewed while the
// program runs, under the name of the person logged on.
void KeepLocksInTable(TvqDBObject *aDB, TEngineConnection &aConnection)
{
    const QString system = TEngineConnection::QuoteIdentifier(SystemDBName);
    if (aConnection
            .Query(
                QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = :S AND "
                               "TABLE_NAME = 'RecordLocks'"),
                {{QStringLiteral("S"), SystemDBName}})
            .Rows.value(0)
            .value(0)
            .toInt() == 0)
        return;
    aConnection.UseLockTable(system + QStringLiteral(".\"RecordLocks\""), 60);
    // Needs FAuthorID, so LogOn has to store the ID before it calls this function.
    const QString name = aConnection
                             .Query(QStringLiteral("SELECT \"FullName\" FROM \"People\" WHERE \"ID\" = :ID"),
                                    {{QStringLiteral("ID"), aDB->FAuthorID}})
                             .Rows.value(0)
                             .value(0)
                             .toString();
    aConnection.SetLockHolder(name.isEmpty() ? aConnection.Database() : name);
    // The timer belongs to the database object and outlives a log-off. A later log-on sets the
    // table and the holder again but must not start a second timer.
    if (aDB->findChild<QTimer *>(QStringLiteral("LockRenewal")))
        return;
    auto *renew = new QTimer(aDB);
    renew->setObjectName(QStringLiteral("LockRenewal"));
    // Every 20 seconds. This has to stay well below the time after which a lock that is not
    // renewed lapses.
    renew->setInterval(20000);
    QObject::connect(renew, &QTimer::timeout, aDB, [aDB] {
        // The connection is looked up at each tick and not captured, because the object may have
        // been disconnected or connected elsewhere since. A tick without a connection does
        // nothing.
        if (TEngineConnection *c = aDB->Connected() ? aDB->Connection() : nullptr) {
            try {
                c->RenewLocks();
            } catch (const std::exception &e) {
                // An exception must not leave a slot called by Qt's event loop. The next tick
                // tries again.
                DebugLog(ErrorText(e));
            }
        }
    });
    renew->start();
}

// The administrator learns that the active range of record IDs is nearly used up while there is
// time to add the next one.
void WarnOfFewIDs(TvqDBObject *aDB)
{
    TEngineConnection *c = aDB->Connection();
    if (!c || aDB->FSecurityLevel < HighestSecurityLevel)
        return;
    try {
        // The row with the highest ID is taken as the active range.
        const TEngineResult r = c->Query(
            QStringLiteral(
                "SELECT \"UID\", \"NextMaxUID\" FROM %1.\"UIDGenerator\" ORDER BY \"ID\" DESC LIMIT 1")
                .arg(TEngineConnection::QuoteIdentifier(SystemDBName)));
        if (r.Rows.isEmpty())
            return;
        const qint64 next = r.Rows.first().value(0).toLongLong();
        // With UID 5950000 and NextMaxUID 6000000, 50000 are left and the warning comes; with
        // exactly 100000 left it does not. Once UID has passed the maximum the difference is
        // negative, and the message shows 0.
        const qint64 max = r.Rows.first().value(1).toLongLong();
        // A range spans a million IDs: under a tenth of it is left.
        if (max - next >= 100000)
            return;
        GlobalDialogs()->ShowMessage(
            QStringLiteral(
                "Record IDs are running out: %1 are left in the current range, which ends at %2.\r"
                "Add the next range before it is used up: on the \"UID Management\" page add a row "
                "to the UID Generator with a UID and a NextMaxUID above every range used so far "
                "(one row serves every server of a cluster).")
                .arg(QLocale().toString(qMax<qint64>(0, max - next)), QLocale().toString(max)));
    } catch (const std::exception &e) {
        DebugLog(ErrorText(e));
    }
}

} // namespace

bool LogOn(TvqDBObject *aDB)
{
    // False here means only that this call logged nobody on; the person already logged on stays.
    if (aDB->FAuthorID > 0)
        return false;
    ForgetIdentity(aDB);
    Reopen(aDB);

    TvqLogOnResult outcome;
    // A refused or failed creation leaves outcome at its defaults, so it ends like a wrong
    // password: with the message and a disconnect. The log-on form is not tried after it.
    if (aDB->Connected() && !SomeoneCanLogOn(aDB)) {
        if (!MayCreateFirstAdministrator(aDB))
            DebugLog(QStringLiteral("No first administrator was created on the remote database."));
        else if (const int id = CreateFirstAdministrator(aDB); id > 0)
            outcome = {true, id, HighestSecurityLevel};
    } else if (const TvqLogOnFormHook &form = DataSeam().LogOnForm) {
        outcome = form(*aDB);
    } else {
        DebugLog(QStringLiteral("No log-on dialog has been installed."));
    }

    bool result = false;
    if (outcome.PasswordOK) {
        // These three come before everything below: the history row, the lock table's holder name
        // and the person's lock are all made from the stored ID or level.
        aDB->FAuthorID = outcome.AuthorID;
        aDB->FSecurityValid = true;
        aDB->FSecurityLevel = outcome.SecurityLevel;
        const QString version = ProgramFileVersion();
        if (TableExists(aDB, QStringLiteral("EditHistory")))
            TvqDBLog::LogEditHistory(QStringLiteral("People"), QStringLiteral("Log On ") + version,
                                     aDB->FSecurityLevel, aDB->FAuthorID);
        result = aDB->FSecurityValid;
        // Lists read for an earlier log-on may be of another database or show what its user saw.
        ListStore()->MarkStale();
        if (BusinessObjectList()->BOsAdded)
            LoadUsersRecentLists();
        if (TEngineConnection *c = aDB->Connection()) {
            try {
                // The lock table has to be chosen before the person's lock is taken, or that lock
                // would not be kept in the table.
                KeepLocksInTable(aDB, *c);
                // The result is not looked at: the log-on stands whether or not the lock was
                // obtained.
                c->GetLock(PersonLockName(*c, aDB->FAuthorID), 0);
            } catch (const std::exception &e) {
                // Only the name in a held-record message depends on it.
                DebugLog(ErrorText(e));
            }
        }
    }
    if (result)
        WarnOfFewIDs(aDB);
    if (!result) {
        ShowMessageOrTrace(QStringLiteral("Could not log on, terminating."));
        aDB->Disconnect();
    } else if (DataSeam().LoggedOn) {
        DataSeam().LoggedOn();
    }
    return result;
}

void LogOffButKeepDB(TvqDBObject *aDB)
{
    ShowTimedMessage(
        QStringLiteral("Closing all data-connections, please don't switch off your computer ..."));
    // Runs first, while the person's ID and level are still set and the session is open. An unset
    // hook is skipped.
    if (const auto &post = BusinessObjectSeam().CheckPostEverything)
        post();
    if (TEngineConnection *c = aDB->Connection(); c && aDB->FAuthorID > 0) {
        try {
            // Must come before FAuthorID is cleared, since the lock's name ends in that ID. A
            // failure is traced and does not stop the log-off.
            c->ReleaseLock(PersonLockName(*c, aDB->FAuthorID));
        } catch (const std::exception &e) {
            DebugLog(ErrorText(e));
        }
    }
    // Saved while she is still the one logged on: the lists are stored per user.
    if (aDB->FAuthorID > 0 && BusinessObjectList()->BOsAdded)
        SaveAndClearUsersRecentLists();
    // An ID of 0 lets LogOn run again, and a level of 0 makes the next SecurityLevel call start
    // it.
    aDB->FAuthorID = 0;
    aDB->FSecurityLevel = 0;
    aDB->FSecurityValid = false;
    ForgetIdentity(aDB);
    // The records the last person opened are hers, not the next one's.
    if (TvqActionList *recent = BusinessObjectList()->RecentlyOpenedRecordsList)
        recent->Clear();
    // The session is the program's, not the person's: it stays, so the next log-on finds every
    // dataset and setting bound to the connection it uses (and no server has to stop and start).
    if (DataSeam().LoggedOff)
        DataSeam().LoggedOff();
}

void LogOff(TvqDBObject *aDB)
{
    // Goes first because it still uses the connection to release the lock and save the recent
    // lists. DB and Sess may each be null afterwards, hence the separate tests.
    LogOffButKeepDB(aDB);
    if (aDB->DB) {
        aDB->DB->SessionName.clear();
        aDB->DB->DatabaseName.clear();
    }
    if (aDB->Sess)
        aDB->Sess->LocalConfigPath.clear();
}

// ---------------------------------------------------------------------------------------------
// Identity

int AuthorID(const TvqDBObject *aDB)
{
    return aDB->FAuthorID;
}

void SetAuthorID(int aAuthorID, TvqDBObject *aDB)
{
    // Changes the ID alone. The security level and the cached name and e-mail address keep their
    // values until a log-on or log-off resets them.
    aDB->FAuthorID = aAuthorID;
}

bool SecurityValid(const TvqDBObject *aDB)
{
    return aDB->FSecurityValid;
}

void SetSecurityValid(bool aValid, TvqDBObject *aDB)
{
    aDB->FSecurityValid = aValid;
}

int SecurityLevel(TvqDBObject *aDB)
{
    if (!aDB->Connected()) {
        ShowMessageOrTrace(QStringLiteral("Database is not yet connected, cannot access Security Level"));
        return 0;
    }
    // Reading the level can therefore open a modal dialog. For a person logged on with level 0,
    // LogOn returns at once and the result is 0 without a dialog. After a failed log-on the object
    // is disconnected, so later calls end at the test above.
    if (aDB->FSecurityLevel == 0)
        LogOn(aDB);
    return aDB->FSecurityLevel;
}

QString AuthorName(TvqDBObject *aDB)
{
    if (!aDB->Connected())
        return QString();
    if (!aDB->FAuthorName.isEmpty())
        return aDB->FAuthorName;
    const auto r =
        Run(aDB, Format(QStringLiteral(" SELECT FullName FROM People WHERE ID = %d "), {aDB->FAuthorID}));
    // An ID without a row gives an empty name, which the test above does not take as cached, so
    // the next call asks again.
    aDB->FAuthorName = r ? FirstValue(r).toString() : QStringLiteral("No User Logged On");
    return aDB->FAuthorName;
}

QString AuthorEmailAddress(TvqDBObject *aDB)
{
    TvqDBLogOnState &state = State(aDB);
    if (!aDB->Connected() || state.HaveFetchedEmailAddress)
        return aDB->FAuthorEmailAddress;
    if (aDB->FAuthorEmailAddress.trimmed().isEmpty()) {
        const auto r = Run(
            aDB,
            Format(QStringLiteral(" SELECT Email FROM EmailAddresses WHERE LinkID = %d and Current = true "),
                   {aDB->FAuthorID}));
        const qsizetype count = r ? r->Rows.size() : 0;
        if (count == 0)
            ShowMessageOrTrace(
                Format(QStringLiteral(
                           "User: %s currently has no EmailAddress set in the system, please add an email "
                           "address, so the system can provide email functionality for this user."),
                       {AuthorName(aDB)}));
        else if (count > 1)
            ShowMessageOrTrace(Format(
                QStringLiteral("User: %s currently has %d EmailAddresses set \"current\" in the system, they "
                               "should only have 1. Please correct email entries for this user so there is "
                               "only one which is ticked \"Current\"."),
                {AuthorName(aDB), int(count)}));
        // With several current addresses the first row is used; the query sets no order, so which
        // one that is stays open.
        aDB->FAuthorEmailAddress = FirstValue(r).toString();
    }
    state.HaveFetchedEmailAddress = true;
    return aDB->FAuthorEmailAddress;
}

void SetSystemCompanyName(const QString &aName, TvqDBObject *aDB)
{
    TvqDBLogOnState &state = State(aDB);
    // The first name that is not blank wins, and later calls do nothing. A blank name does not
    // block a later one.
    if (!state.FSystemCompanyName.trimmed().isEmpty())
        return;
    state.FSystemCompanyName = aName;
    const TEngineParams name{{QStringLiteral("Name"), aName}};
    // UPPER on both sides finds the firm whatever the case of its letters, so "Acme" does not add
    // a second row beside "ACME".
    const auto found =
        Run(aDB, QStringLiteral("SELECT ID FROM Organisations WHERE UPPER(Name) = UPPER(:Name)"), name);
    const int id = FirstValue(found).toInt();
    if (id > 0) {
        state.FSystemCompanyID = id;
        return;
    }
    const auto added =
        Run(aDB, QStringLiteral("INSERT INTO Organisations (Name) VALUES (:Name) RETURNING ID"), name);
    state.FSystemCompanyID = FirstValue(added).toInt();
}

QString SystemCompanyName(const TvqDBObject *aDB)
{
    return State(aDB).FSystemCompanyName;
}

int SystemCompanyID(const TvqDBObject *aDB)
{
    return State(aDB).FSystemCompanyID;
}

int MinOrgID(TvqDBObject *aDB)
{
    // MIN over an empty table returns one row holding NULL, which toInt turns into 0.
    return FirstValue(Run(aDB, QStringLiteral(" SELECT MIN(ID) FROM Organisations "))).toInt();
}

// ---------------------------------------------------------------------------------------------
// PickDatabase

void PickDatabase(TvqDBObject *aDB)
{
    static const QString iniName = QStringLiteral("DatabaseSettings.ini");
    TMemIniFile ini;
    // The whole file is read into memory and written back at the end, so keys this function does
    // not touch survive. A missing file leaves ini empty and the defaults below apply.
    if (QFile f(iniName); f.open(QIODevice::ReadOnly | QIODevice::Text))
        ini.SetText(QString::fromUtf8(f.readAll()));

    TvqDBLogOnState &state = State(aDB);
    // Filled only once per database object: from the database in use if it has a name, else from
    // the ini file. Later showings start from the values of the previous one.
    if (!state.DBSettings) {
        TvqDBSettingsValues v;
        if (!aDB->DatabaseName().isEmpty()) {
            v.DatabaseName = aDB->DatabaseName();
            v.ConfigFolder = aDB->ConfigFolder();
            if (aDB->Sess) {
                v.DBPassword = aDB->Sess->LoginPassword;
                v.Port = aDB->Sess->RemotePort;
                v.RemoteIP = aDB->Sess->RemoteAddress;
            }
        } else {
            v.DatabaseName = ini.ReadString(QString(), QStringLiteral("DatabaseName"), QString());
            v.ConfigFolder = ini.ReadString(QString(), QStringLiteral("ConfigFolder"), QString());
            v.DBPassword = ini.ReadString(QString(), QStringLiteral("LoginPassword"), QString());
            v.Port = ini.ReadInteger(QString(), QStringLiteral("RemotePort"), 12010);
            v.RemoteIP = ini.ReadString(QString(), QStringLiteral("RemoteAddress"), QString());
        }
        state.DBSettings = v;
    }
    TvqDBSettingsValues &values = *state.DBSettings;
    // The values are kept between showings, so an Apply left from last time would make a cancelled
    // dialog reconnect.
    values.Apply = false;
    const TvqDBSettingsFormHook &form = DataSeam().DBSettingsForm;
    if (!form) {
        DebugLog(QStringLiteral("No database-settings dialog has been installed."));
        return;
    }
    form(values);
    if (!values.Apply)
        return;

    // The old session has to be closed before Connect is given another server or database.
    if (aDB->Sess && aDB->Sess->Connected())
        aDB->Disconnect();
    try {
        aDB->Connect(values.RemoteIP, values.DatabaseName, values.DatabaseName, values.DBPassword,
                     values.ConfigFolder, values.Port, QStringLiteral("Administrator"),
                     InstallationSignature());
    } catch (const std::exception &e) {
        ShowMessageOrTrace(ErrorText(e));
    }
    ShowTimedMessage(QStringLiteral("Done"));

    ini.WriteString(QString(), QStringLiteral("DatabaseName"), values.DatabaseName);
    ini.WriteString(QString(), QStringLiteral("ConfigFolder"), values.ConfigFolder);
    ini.WriteInteger(QString(), QStringLiteral("RemotePort"), values.Port);
    ini.WriteString(QString(), QStringLiteral("RemoteAddress"), values.RemoteIP);
    // A password an earlier version kept here in plain text goes.
    ini.DeleteKey(QString(), QStringLiteral("LoginPassword"));
    // QSaveFile writes to a temporary file and replaces the old one only in commit, so a write
    // that fails midway leaves the previous settings intact.
    QSaveFile out(iniName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text) || out.write(ini.Text().toUtf8()) < 0 ||
        !out.commit())
        ShowMessageOrTrace(QStringLiteral(
            "Unable to write to ini, due to Operating system limitations, your settings will not be "
            "saved, sorry"));
}
