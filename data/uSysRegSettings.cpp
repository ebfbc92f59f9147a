/*
 * Maps registry-style key paths onto QSettings stores and uses them to load, edit and save the
 * connection values of one application. Setting the application name triggers a load, and that
 * load also writes first-use defaults when no database name is stored. Editing hands a copy of the
 * values to the dialog hook and saves them when the hook reports a change. The password and
 * signature go through the protection functions before being stored. Installation-wide values come
 * from the installation file first, then from the maker's own settings, where a newly made value
 * is kept for later calls.
 */
#include "data/uSysRegSettings.h"

#include "data/uDataHooks.h"
#include "data/uSecrets.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/rand.h>

#include <stdexcept>

namespace {

const QString MakerName = QStringLiteral("Brevan");
const QString MakerKey = QStringLiteral("\\SOFTWARE\\Brevan");
const QString DefaultDatabaseName = QStringLiteral("Data");

// Settings of one file exactly as stored: no fall-back to the maker's or system-wide files.
std::unique_ptr<QSettings> OpenStore(const QString &aMaker, const QString &aApplication)
{
    // Without an application name QSettings opens the maker's own store, which is separate from
    // the stores of the applications.
    auto s = aApplication.isEmpty() ? std::make_unique<QSettings>(aMaker)
                                    : std::make_unique<QSettings>(aMaker, aApplication);
    // With fall-backs on, a value missing here could be answered from the maker's store, and a new
    // application would seem to have settings already.
    s->setFallbacksEnabled(false);
    return s;
}

// Gives '' for a missing value. A list of Data and Archive becomes "Data,Archive", so text that
// must contain commas, such as the Databases list, can still be split at them.
QString AsText(const QVariant &aValue)
{
    // A hand-edited value with unquoted commas comes back as a list.
    if (aValue.typeId() == QMetaType::QStringList)
        return aValue.toStringList().join(QLatin1Char(','));
    return aValue.toString();
}

// A random text of aLength characters; digits and lower-case letters alternating when
// aAlternate is set, else lower-case hexadecimal.
QString RandomText(int aLength, bool aAlternate)
{
    // The bytes can start uninitialized because RAND_bytes fills the whole length. When it fails,
    // the text is empty and no partly filled buffer is used.
    QByteArray bytes(aLength, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), aLength) != 1)
        return QString();
    QString text;
    for (int i = 0; i < aLength; ++i) {
        // Taken as unsigned, since a negative char would give a negative remainder. Byte 200 gives
        // 200 % 16 = 8, so '8'. In the alternating form byte 37 at an even position gives '7', and
        // byte 27 at an odd position gives 27 % 26 = 1, so 'b'.
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!aAlternate)
            text += QLatin1Char("0123456789abcdef"[b % 16]);
        else if (i % 2 == 0)
            text += QLatin1Char(char('0' + b % 10));
        else
            text += QLatin1Char(char('a' + b % 26));
    }
    return text;
}

// A value of the installation file's "[Installation]" group, else the one made for this user.
// A secret of the settings: the protected form, or a value stored earlier in clear.
QString ReadSecret(const QString &aStored)
{
    // The form of the text itself decides, so settings holding a clear value stay readable and
    // become protected at the next save.
    return IsProtectedSecret(aStored) ? UnprotectSecret(aStored) : aStored;
}

// aMade: how a value of this key is made for a user who has none.
QString InstallationValue(const QString &aKey, bool aSecret, const std::function<QString()> &aMade)
{
    // The file is looked up on each call, and its value is returned without being copied to the
    // user's settings. A later change in the file therefore takes effect, and removing the entry
    // brings back the user's own value.
    const QString file = InstallationFileName();
    if (!file.isEmpty()) {
        QSettings installation(file, QSettings::IniFormat);
        QString value = AsText(installation.value(QStringLiteral("Installation/") + aKey));
        // A blank entry counts as missing, so an installation file may list the key without a
        // value.
        if (!value.trimmed().isEmpty())
            return value;
    }
    auto maker = OpenStore(MakerName, QString());
    const QString name = QStringLiteral("Installation/") + aKey;
    const QString stored = AsText(maker->value(name));
    QString value = aSecret ? UnprotectSecret(stored) : stored;
    if (!value.trimmed().isEmpty())
        return value;
    // A secret stored earlier in clear is kept, and from now on protected.
    const bool olderClear = aSecret && !stored.trimmed().isEmpty() && !IsProtectedSecret(stored);
    value = olderClear ? stored : aMade();
    const QString toStore = aSecret ? ProtectSecret(value) : value;
    // A value that could not be stored is not handed out either: the next call would make a
    // different one, and whatever was set up with the first would no longer match.
    if (toStore.isEmpty())
        return QString();
    maker->setValue(name, toStore);
    // Written at once, so that another application of the same maker finds this value instead of
    // making its own.
    maker->sync();
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------

bool TvqRegistry::OpenKey(const QString &aKey, bool aCanCreate)
{
    // An absolute key starts from nothing, a relative one from the open path. With SOFTWARE\Maker
    // open, "App" leads to SOFTWARE\Maker\App, while "\App" has one part and is refused. All work
    // is done on local copies, so a refused key leaves the key open before in place.
    QStringList path = aKey.startsWith(QLatin1Char('\\')) ? QStringList() : FPath;
    path += aKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (path.size() < 2 || path.first().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) != 0)
        return false;

    auto settings = OpenStore(path.at(1), path.size() > 2 ? path.at(2) : QString());
    // Parts 0 to 2 are SOFTWARE, the maker and the application; what follows are nested groups
    // inside the application's store.
    const QStringList groups = path.mid(3);
    if (aCanCreate) {
        // QSettings creates nothing on opening, so "can create" is tested as being writable and
        // readable without error. The store itself appears with the first value written.
        if (!settings->isWritable() || settings->status() != QSettings::NoError)
            return false;
    } else if (path.size() > 2) {
        // An application exists when its settings file does. The maker's own key skips this test
        // and opens even when it holds nothing yet.
        if (!QFileInfo::exists(settings->fileName()))
            return false;
        // childGroups lists just the level the store is at, so each group has to be entered before
        // the next can be looked up.
        for (const QString &group : groups) {
            if (!settings->childGroups().contains(group))
                return false;
            settings->beginGroup(group);
        }
        // Back to the top level, because the joined group path below is relative to the current
        // group.
        for (qsizetype i = 0; i < groups.size(); ++i)
            settings->endGroup();
    }
    if (!groups.isEmpty())
        settings->beginGroup(groups.join(QLatin1Char('/')));
    // Path and store are replaced together at the end, so they describe the same key.
    FPath = path;
    FSettings = std::move(settings);
    return true;
}

void TvqRegistry::CloseKey()
{
    // Destroying the QSettings object also hands over pending values for writing, but without
    // reporting an error. Call Flush first when a failure must be noticed.
    FSettings.reset();
    FPath.clear();
}

QString TvqRegistry::CurrentPath() const
{
    return FPath.join(QLatin1Char('\\'));
}

bool TvqRegistry::ValueExists(const QString &aName) const
{
    return FSettings && FSettings->contains(aName);
}

QString TvqRegistry::ReadString(const QString &aName) const
{
    return FSettings ? AsText(FSettings->value(aName)) : QString();
}

void TvqRegistry::WriteString(const QString &aName, const QString &aValue)
{
    // Writing without an open key raises, whereas reading without one gives an empty text.
    if (!FSettings)
        throw std::runtime_error("No registry key is open");
    FSettings->setValue(aName, aValue);
}

void TvqRegistry::WriteInteger(const QString &aName, int aValue)
{
    if (!FSettings)
        throw std::runtime_error("No registry key is open");
    FSettings->setValue(aName, aValue);
}

void TvqRegistry::GetKeyNames(QStringList &aStrings) const
{
    aStrings.clear();
    if (!FSettings)
        return;
    // A path of two parts is the maker's own key. Its applications are separate files, not groups,
    // so they are found by listing a folder.
    if (FPath.size() == 2) {
        // The maker's applications are the settings files in the maker's folder.
        const QDir folder = QFileInfo(OpenStore(FPath.at(1), QStringLiteral("x"))->fileName()).absoluteDir();
        const QString suffix = QFileInfo(FSettings->fileName()).suffix();
        for (const QFileInfo &f :
             folder.entryInfoList({QStringLiteral("*.") + suffix}, QDir::Files, QDir::Name))
            aStrings << f.completeBaseName();
        return;
    }
    aStrings = FSettings->childGroups();
}

void TvqRegistry::Flush()
{
    if (!FSettings)
        return;
    // QSettings delays its writes and reports no error from setValue, so the status means
    // something only after the sync.
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw std::runtime_error(QStringLiteral("The settings file \"%1\" cannot be written")
                                     .arg(FSettings->fileName())
                                     .toStdString());
}

// ---------------------------------------------------------------------------------------------

TvqSysRegSettings::TvqSysRegSettings(QObject *aOwner, const QString &aAppName) : QObject(aOwner)
{
    DebugLog(QStringLiteral("TvqSysRegSettings object created for Application: ") + aAppName);
    if (!aAppName.isEmpty())
        SetAppName(aAppName);
}

TvqSysRegSettings::~TvqSysRegSettings()
{
    Reg.CloseKey();
    DebugLog(QStringLiteral("TvqSysRegSettings object Destroy "));
}

void TvqSysRegSettings::SetAppName(const QString &aAppName)
{
    // The name must be set before loading: both the registry key and the key of older passwords
    // are derived from it.
    FAppName = aAppName;
    LoadSettings();
}

QString TvqSysRegSettings::DatabasePath()
{
    // The default is remembered in the field, so reading the path once also makes it the value a
    // later save stores.
    if (FDatabasePath.trimmed().isEmpty())
        FDatabasePath = DefaultDatabasePath();
    return FDatabasePath;
}

QString TvqSysRegSettings::MainRegistryKey() const
{
    return QStringLiteral("SOFTWARE\\Brevan\\") + FAppName;
}

void TvqSysRegSettings::DoLogChange(const QString &aMessage, const QVariantList &Args)
{
    // Message and arguments are passed on unformatted; filling in the "%s" is left to the handler.
    if (FOnlogChange)
        FOnlogChange(aMessage, Args);
}

QString TvqSysRegSettings::ReadPassword(const QString &aStored) const
{
    if (aStored.isEmpty())
        return QString();
    // The protected form is recognised by its own marking. Other non-empty text is taken as the
    // older scrambled form, whose key depends on the application name, so it can be read just
    // under the name it was stored with.
    if (IsProtectedSecret(aStored))
        return UnprotectSecret(aStored);
    return TvqFrameworkFunctions::DecryptStr(aStored, LegacyPasswordKey(FAppName));
}

void TvqSysRegSettings::LoadSettings()
{
    Reg.CloseKey();
    DoLogChange(QStringLiteral("   Loading registry settings for: \"%s\""), {FAppName});
    if (!Reg.OpenKey(QLatin1Char('\\') + MainRegistryKey(), true)) {
        DoLogChange(QStringLiteral("   failed, could not open registry key "));
        return;
    }
    FDatabasePath = Reg.ReadString(QStringLiteral("DatabasePath"));
    DatabaseName = Reg.ReadString(QStringLiteral("DatabaseName"));
    RemoteIP = Reg.ReadString(QStringLiteral("RemoteIP"));
    DatabasePassword = ReadPassword(Reg.ReadString(QStringLiteral("DBP")));
    Signature = ReadSecret(Reg.ReadString(QStringLiteral("Signature")));
    if (Signature.trimmed().isEmpty())
        Signature = InstallationSignature();
    bool ok = false;
    // Missing or non-numeric text leaves ok false and gives the default port; a stored "0" is a
    // number and is kept.
    Port = Reg.ReadString(QStringLiteral("Port")).toInt(&ok);
    if (!ok)
        Port = DefaultPort;

    // The database name marks a computer that has been set up. When it is empty the defaults are
    // written, but a stored database folder and a stored password are kept.
    if (DatabaseName.isEmpty()) {
        if (DatabasePassword.trimmed().isEmpty())
            DatabasePassword = InstallationDefaultPassword();
        // A fresh computer starts on the embedded local database: no server address.
        try {
            Reg.WriteString(QStringLiteral("DatabasePath"), DatabasePath());
            Reg.WriteString(QStringLiteral("DatabaseName"), DefaultDatabaseName);
            Reg.WriteString(QStringLiteral("RemoteIP"), QString());
            Reg.WriteString(QStringLiteral("DBP"), ProtectSecret(DatabasePassword));
            Reg.WriteInteger(QStringLiteral("Port"), DefaultPort);
            Reg.WriteString(QStringLiteral("Signature"), ProtectSecret(InstallationSignature()));
            Reg.Flush();
        } catch (const std::exception &e) {
            // A failed write is just logged. The defaults are still set in memory below, so the
            // program can run without stored settings.
            DoLogChange(QString::fromUtf8(e.what()));
        }
        DatabaseName = DefaultDatabaseName;
        RemoteIP.clear();
        Port = DefaultPort;
        DoLogChange(QStringLiteral("   new registry settings created for this App with default values"));
    }
    DoLogChange(QStringLiteral("   completed loading registry settings."));
}

void TvqSysRegSettings::SaveSettings()
{
    // A registry object of its own, so the key that callers may have open in Reg stays as it is.
    TvqRegistry reg;
    if (!reg.OpenKey(QLatin1Char('\\') + MainRegistryKey(), true)) {
        const QString message =
            QStringLiteral(
                "Unable to create registry key \"%1\" cannot save-settings needed for the database")
                .arg(MainRegistryKey());
        ShowMessageOrTrace(message);
        DoLogChange(message);
        return;
    }
    try {
        // Protected before the first write, so a failure here leaves the stored settings as they
        // were. An empty password is allowed and is not taken for a failure.
        const QString protectedPassword = ProtectSecret(DatabasePassword);
        if (!DatabasePassword.isEmpty() && protectedPassword.isEmpty())
            throw std::runtime_error("The database password could not be protected");
        reg.WriteString(QStringLiteral("DatabasePath"), DatabasePath());
        reg.WriteString(QStringLiteral("DatabaseName"), DatabaseName);
        reg.WriteInteger(QStringLiteral("Port"), Port);
        reg.WriteString(QStringLiteral("RemoteIP"), RemoteIP);
        reg.WriteString(QStringLiteral("Signature"), ProtectSecret(Signature));
        reg.WriteString(QStringLiteral("DBP"), protectedPassword);
        reg.Flush();

        // By now the application's own values are on disk. An error while extending the maker's
        // list is logged, but does not undo them.
        TvqRegistry maker;
        if (maker.OpenKey(MakerKey, false)) {
            const QString list = maker.ReadString(QStringLiteral("Databases"));
            const QString updated = DatabasesListWith(list, DatabaseName);
            // DatabasesListWith returns the same text for a known name, which spares a needless
            // write.
            if (updated != list) {
                maker.WriteString(QStringLiteral("Databases"), updated);
                maker.Flush();
            }
        }
    } catch (const std::exception &e) {
        DoLogChange(QStringLiteral("Writing registry settings generated an error"));
        DoLogChange(QString::fromUtf8(e.what()));
        return;
    }
    DoLogChange(QStringLiteral("New settings saved for  \"%s\""), {FAppName});
    ShowTimedMessage(QStringLiteral("New settings saved to the computer's Registry"));
}

void TvqSysRegSettings::ConfirmSettings()
{
    // The key is opened first, so the user is not asked to fill in a dialog whose values could not
    // be stored.
    if (Reg.OpenKey(QLatin1Char('\\') + MainRegistryKey(), true)) {
        EditSettings();
        return;
    }
    const QString message = QStringLiteral("Unable to open registry key \"%1\"").arg(MainRegistryKey());
    ShowMessageOrTrace(message);
    DoLogChange(message);
}

void TvqSysRegSettings::EditSettings()
{
    // The dialog works on a copy, so cancelling leaves the fields untouched. The signature is not
    // part of it. Without a registered form ChangesMade stays false and nothing is saved.
    TvqSysRegSettingsFormValues values;
    values.AppName = FAppName;
    values.DatabasePassword = DatabasePassword;
    values.DatabasePath = DatabasePath();
    values.DatabaseName = DatabaseName;
    values.RemoteIP = RemoteIP;
    values.Port = Port;
    if (const TvqSysRegSettingsFormHook &form = DataSeam().SysRegSettingsForm)
        form(values);
    if (!values.ChangesMade) {
        ShowTimedMessage(QStringLiteral("No changes made"));
        return;
    }
    FDatabasePath = values.DatabasePath;
    DatabaseName = values.DatabaseName;
    Port = values.Port;
    RemoteIP = values.RemoteIP;
    DatabasePassword = values.DatabasePassword;
    SaveSettings();
}

// ---------------------------------------------------------------------------------------------

QString DefaultDatabasePath()
{
    // The user's data folder, never the program's: a rebuild or a new copy of the program must
    // not take the firm's data with it.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Database");
}

QString DatabasesListWith(const QString &aList, const QString &aDatabaseName)
{
    const QString name = aDatabaseName.trimmed();
    if (name.isEmpty())
        return aList;
    // Names compare exactly apart from surrounding blanks. Adding Test to "Data, Archive," gives
    // "Data, Archive, Test,"; the closing comma is what separates the next name, so a list passed
    // in should end with one.
    for (const QString &entry : aList.split(QLatin1Char(',')))
        if (entry.trimmed() == name)
            return aList;
    return aList + QLatin1Char(' ') + name + QLatin1Char(',');
}

quint16 LegacyPasswordKey(const QString &aAppName)
{
    // The checksum is taken over the exact UTF-8 bytes, so even a change of case in the
    // application name gives another key and older passwords stop being readable.
    const QByteArray name = aAppName.toUtf8();
    return qChecksum(QByteArrayView(name));
}

QString InstallationFileName()
{
    // A file named by the environment is returned without testing that it exists. If it does not,
    // it gives no values and the two other places are not tried.
    QString named = qEnvironmentVariable("HALDEN_INSTALLATION_FILE");
    if (!named.isEmpty())
        return named;
    QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Installation.ini");
    if (QFileInfo::exists(beside))
        return beside;
    // This QSettings object serves just to compute the path of the system-wide file.
    QString system =
        QSettings(QSettings::IniFormat, QSettings::SystemScope, MakerName, QStringLiteral("Installation"))
            .fileName();
    if (QFileInfo::exists(system))
        return system;
    return QString();
}

QString InstallationStoredSecret(const QString &aKey)
{
    // Unlike ReadSecret, this does not accept a value stored in clear.
    return UnprotectSecret(
        AsText(OpenStore(MakerName, QString())->value(QStringLiteral("Installation/") + aKey)));
}

bool SetInstallationStoredSecret(const QString &aKey, const QString &aPlain)
{
    // Uses the same group as the values made for the user, so a secret kept under one of their
    // keys is the one found there later.
    const QString stored = ProtectSecret(aPlain);
    if (stored.isEmpty())
        return false;
    auto maker = OpenStore(MakerName, QString());
    maker->setValue(QStringLiteral("Installation/") + aKey, stored);
    maker->sync();
    return maker->status() == QSettings::NoError;
}

QString InstallationSignature()
{
    // Kept protected like the database password: it opens the installation's databases as well.
    return InstallationValue(QStringLiteral("Signature"), true, [] { return RandomText(20, false); });
}

QString InstallationDefaultPassword()
{
    return InstallationValue(QStringLiteral("DefaultDatabasePassword"), true,
                             [] { return RandomText(10, true); });
}
