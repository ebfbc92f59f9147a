// The user on the database object: log-on through the log-on dialog (or, on a database nobody
// can log on to yet, the creation of its first administrator), log-off, and the identity every
// other part reads: author ID, name, e-mail address, security level and the system company.
#pragma once

#include "data/uDB.h"

#include <QString>
#include <functional>

// The highest security level the system's rules check; the first administrator gets it.
inline constexpr int HighestSecurityLevel = 200;
// The developer's level: the framework's metadata and the system database are written from it, as
// the System menu with their windows is given from it.
inline constexpr int DeveloperSecurityLevel = 99;
// The administrator's level: from it the records of the people who log on are kept by others, as a
// person's level is changed from it.
inline constexpr int AdministratorSecurityLevel = 100;

// The first administrator may also come from these, for unattended runs.
inline constexpr char AdminNameVariable[] = "HALDEN_ADMIN_NAME";
inline constexpr char AdminPasswordVariable[] = "HALDEN_ADMIN_PASSWORD";

// ---------------------------------------------------------------------------------------------
// Windows of the controls layer (the data layer's seam, DataSeam())

// What the log-on dialog hands back.
struct TvqLogOnResult
{
    bool PasswordOK = false;
    int AuthorID = 0;
    int SecurityLevel = 0;
};
// Shows the log-on dialog modally over the database object.
using TvqLogOnFormHook = std::function<TvqLogOnResult(TvqDBObject &aDB)>;

// The first administrator's name and password, the password entered twice.
struct TvqFirstAdministrator
{
    QString Name;
    QString Password;
    QString PasswordAgain;
};
// A window that asks for them (masked); false when cancelled. Unset, or while a responder answers
// the dialogs, the dialog service's text inputs ask instead.
using TvqFirstAdministratorFormHook = std::function<bool(TvqFirstAdministrator &aAdmin)>;

// The values of the database-settings dialog.
struct TvqDBSettingsValues
{
    QString DatabaseName;
    QString DBPassword;
    QString RemoteIP;
    QString ConfigFolder;
    int Port = 12010;
    bool Apply = false;
};
// Shows the database-settings dialog modally over the values; sets Apply when the user applied.
using TvqDBSettingsFormHook = std::function<void(TvqDBSettingsValues &aValues)>;

// ---------------------------------------------------------------------------------------------
// Log-on and identity of the database object

// Logs a user on when nobody is. True only when this call logged someone on; a failed log-on
// says "Could not log on, terminating." and disconnects.
bool LogOn(TvqDBObject *aDB = DBObject());
// Nobody logged on; the session stays connected, so every dataset keeps its connection.
void LogOffButKeepDB(TvqDBObject *aDB = DBObject());
// The start of the named lock a session holds while a person is logged on through it (the person's
// ID follows), so another session can name the person behind a held record.
QString PersonLockPrefix(const QString &aDatabase);
// As above, then the database and session names and the local folder are cleared.
void LogOff(TvqDBObject *aDB = DBObject());

int AuthorID(const TvqDBObject *aDB = DBObject());
void SetAuthorID(int aAuthorID, TvqDBObject *aDB = DBObject());
bool SecurityValid(const TvqDBObject *aDB = DBObject());
void SetSecurityValid(bool aValid, TvqDBObject *aDB = DBObject());
// 0 with a message when not connected; a stored 0 asks for a log-on first.
int SecurityLevel(TvqDBObject *aDB = DBObject());
// The logged-on person's FullName, cached; '' when not connected.
QString AuthorName(TvqDBObject *aDB = DBObject());
// The person's current e-mail address, fetched once per log-on.
QString AuthorEmailAddress(TvqDBObject *aDB = DBObject());
// The firm that runs the system, found or added by name; set once per process.
void SetSystemCompanyName(const QString &aName, TvqDBObject *aDB = DBObject());
QString SystemCompanyName(const TvqDBObject *aDB = DBObject());
int SystemCompanyID(const TvqDBObject *aDB = DBObject());
// The lowest Organisations ID, 0 when there is none.
int MinOrgID(TvqDBObject *aDB = DBObject());

// Connects to another database chosen in the database-settings dialog and remembers the choice
// (without the password) in "DatabaseSettings.ini" in the current folder.
void PickDatabase(TvqDBObject *aDB = DBObject());

// ---------------------------------------------------------------------------------------------
// Passwords of People

// The default log-on password that the set-password action gives a person: the key
// "DefaultLogOnPassword" of the installation file's "[Installation]" group, plain or protected,
// else the one an administrator gave in the program (kept protected, SetDefaultLogOnPassword);
// '' (no default password) when there is neither.
QString DefaultLogOnPassword();
// Keeps the default log-on password an administrator gave; false when it cannot be kept.
bool SetDefaultLogOnPassword(const QString &aPassword);
// The log-on dialog's rules for a new password typed twice: '' when acceptable, else the reason.
QString NewPasswordsProblem(const QString &aPassword, const QString &aAgain);
// The version text of the "Log On" history row: the program's four version numbers.
QString ProgramFileVersion();
// Stores the hash of a new password for the person; false (and the old one stays) on failure.
bool SetPersonPassword(int aPersonID, const QString &aPassword);
// True when some current person has a password.
bool SomeoneCanLogOn(TvqDBObject *aDB = DBObject());
// Whether a first administrator may be made on the database nobody can log on to: always on the
// private local server, on a remote server only when the user says so.
bool MayCreateFirstAdministrator(TvqDBObject *aDB = DBObject());
// Creates the first administrator from the environment or by asking; their People ID, or 0.
int CreateFirstAdministrator(TvqDBObject *aDB = DBObject());
// The first administrator asked for through the dialog service; false when cancelled.
bool AskFirstAdministratorByDialogs(TvqFirstAdministrator &aAdmin);
