// The per-application connection values (database folder, name, server address and port,
// signature, protected password) kept in the user's settings under the maker's name, with
// their first-use defaults and the dialog in which the user confirms or changes them.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

// The registry on the settings store: a key path "SOFTWARE\<maker>" is the maker's own
// settings, "SOFTWARE\<maker>\<application>[\<group>...]" an application's settings.
class TvqRegistry
{
  public:
    // Relative to the key open at the time; absolute with a leading backslash.
    bool OpenKey(const QString &aKey, bool aCanCreate);
    void CloseKey();
    QString CurrentPath() const;
    bool ValueExists(const QString &aName) const;
    // '' when the value is missing.
    QString ReadString(const QString &aName) const;
    void WriteString(const QString &aName, const QString &aValue);
    void WriteInteger(const QString &aName, int aValue);
    // Sub-keys of the open key; for the maker's key, the applications with settings.
    void GetKeyNames(QStringList &aStrings) const;
    // Writes pending values to disk; raises std::runtime_error when they cannot be written.
    void Flush();

  private:
    QStringList FPath;
    std::unique_ptr<QSettings> FSettings;
};

// What the registry settings dialog is given, and gives back when ChangesMade is true.
struct TvqSysRegSettingsFormValues
{
    QString AppName;
    QString DatabasePassword;
    QString DatabasePath;
    QString DatabaseName;
    QString RemoteIP;
    int Port = 0;
    bool ChangesMade = false;
};

// Shows the registry settings dialog modally over the values (the data layer's seam,
// DataSeam().SysRegSettingsForm).
using TvqSysRegSettingsFormHook = std::function<void(TvqSysRegSettingsFormValues &aValues)>;

class TvqSysRegSettings : public QObject
{
    Q_OBJECT

  public:
    // A progress line and its Format-style arguments.
    using TLogChangeEvent = std::function<void(const QString &aMessage, const QVariantList &Args)>;

    explicit TvqSysRegSettings(QObject *aOwner, const QString &aAppName = QString());
    ~TvqSysRegSettings() override;

    QString AppName() const { return FAppName; }
    // Stores the name and loads its settings.
    void SetAppName(const QString &aAppName);
    // The stored folder, or the default folder when none is stored.
    QString DatabasePath();
    void SetDatabasePath(const QString &aPath) { FDatabasePath = aPath; }
    TLogChangeEvent OnlogChange() const { return FOnlogChange; }
    void SetOnlogChange(TLogChangeEvent aEvent) { FOnlogChange = std::move(aEvent); }

    QString MainRegistryKey() const;
    void LoadSettings();
    void SaveSettings();
    void ConfirmSettings();
    void EditSettings();

    bool OpenKey(const QString &aKey, bool aCanCreate) { return Reg.OpenKey(aKey, aCanCreate); }
    void CloseKey() { Reg.CloseKey(); }
    void GetKeyNames(QStringList &aStrings) const { Reg.GetKeyNames(aStrings); }

    TvqRegistry Reg;
    QString DatabaseName;
    QString DatabasePassword;
    QString RemoteIP;
    int Port = DefaultPort;
    QString Signature;

    static constexpr int DefaultPort = 12010;

  private:
    void DoLogChange(const QString &aMessage, const QVariantList &Args = {});
    QString ReadPassword(const QString &aStored) const;

    TLogChangeEvent FOnlogChange;
    QString FAppName;
    QString FDatabasePath;
};

// The folder of the local database when none is stored: "Database" in the program folder
// when that can be written, else in the user's data folder.
QString DefaultDatabasePath();

// The `Databases` list with the name added when it is not yet one of its entries.
QString DatabasesListWith(const QString &aList, const QString &aDatabaseName);

// The 16-bit key of the older scrambled password form for an application.
quint16 LegacyPasswordKey(const QString &aAppName);

// The installation's engine signature and default database password, the same for every
// application of the installation. They come from the "[Installation]" group of the
// installation file (below); when it gives none, a value is made once for this user and kept
// under the maker's key, the password protected. Never to be logged or shown.
QString InstallationSignature();
QString InstallationDefaultPassword();
// A secret of the installation that an administrator gave in the program, kept for this user under
// the maker's key in the protected form; '' when none was given (or it cannot be read).
QString InstallationStoredSecret(const QString &aKey);
// Keeps it so; false (and nothing kept) when it cannot be protected.
bool SetInstallationStoredSecret(const QString &aKey, const QString &aPlain);
// The installation file in use: the file named by HALDEN_INSTALLATION_FILE, else
// "Installation.ini" in the program folder, else the system-wide Brevan/Installation.ini;
// '' when there is none.
QString InstallationFileName();
