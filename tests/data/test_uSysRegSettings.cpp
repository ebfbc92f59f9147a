/*
 * Tests how database settings are created, loaded, repaired, edited and saved for a named
 * application. The fixture writes an installation file holding a signature and a default password,
 * and names it in an environment variable before settings objects are made. Values go through
 * QSettings, one file per application plus one shared by the maker, and the tests read those files
 * back both as settings and as raw text to show that secrets are not stored in clear. Dialogs are
 * answered by a scripted responder, and the settings window is replaced by a hook.
 */
#include "data/uDataHooks.h"
#include "data/uSecrets.h"
#include "data/uSysRegSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Seam.h"
#include "settings_fixture.h"
#include "tests/support/ScriptedResponder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <functional>

namespace {

// These two values appear in the installation file alone, so finding them in a settings object
// shows that its defaults were taken from there.
const QString TestSignature = QStringLiteral("sig-for-tests");
const QString TestDefaultPassword = QStringLiteral("1a2b3c4d5e");

class SysRegSettingsTest : public TSettingsTest
{
  protected:
    void SetUp() override
    {
        // The base class goes first because Dir is used right after it.
        TSettingsTest::SetUp();
        const QString file = Dir.path() + QStringLiteral("/Installation.ini");
        QSettings installation(file, QSettings::IniFormat);
        installation.setValue(QStringLiteral("Installation/Signature"), TestSignature);
        installation.setValue(QStringLiteral("Installation/DefaultDatabasePassword"), TestDefaultPassword);
        // Writes the file to disk now; QSettings otherwise holds changes back until later or until
        // it is destroyed.
        installation.sync();
        qputenv("HALDEN_INSTALLATION_FILE", file.toUtf8());
        Scope = std::make_unique<TvqScopedResponder>(Responder);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the responder is detached before the base class cleans
        // up.
        Scope.reset();
        TSettingsTest::TearDown();
    }

    // The path QSettings uses on Unix for an organisation and application pair in its native
    // format. Tests read this file as text to see what is really on disk.
    QString AppFile(const QString &aApp) const
    {
        return ConfigFolder() + QStringLiteral("/Brevan/") + aApp + ".conf";
    }
    // Settings opened with the organisation name alone go to this file, which applications share.
    QString MakerFile() const { return ConfigFolder() + QStringLiteral("/Brevan.conf"); }
    static QString Stored(const QString &aApp, const QString &aName)
    {
        QSettings s(QStringLiteral("Brevan"), aApp);
        return s.value(aName).toString();
    }
    // The QSettings object is destroyed on return, which writes the values out, so a test can read
    // the file or load the settings straight afterwards.
    static void Store(const QString &aApp, const QList<QPair<QString, QString>> &aValues)
    {
        QSettings s(QStringLiteral("Brevan"), aApp);
        for (const auto &[name, value] : aValues)
            s.setValue(name, value);
    }
    QStringList Told(TvqDialogKind aKind) const
    {
        QStringList texts;
        for (const auto &r : Responder.AskedOf(aKind))
            texts << r.Text;
        return texts;
    }

    TScopedSeam<TvqDataSeam> DataHooks{DataSeam()};
    TvqScriptedResponder Responder;
    // Declared after Responder, so it is destroyed first and does not outlive the object it refers
    // to.
    std::unique_ptr<TvqScopedResponder> Scope;
};

TEST_F(SysRegSettingsTest, FirstUseWritesTheDefaultsOfTheEmbeddedDatabase)
{
    QStringList log;
    {
        TvqSysRegSettings reg(nullptr);
        // The log callback is set before SetAppName because that call loads or creates the
        // settings. Passing the name to the constructor would do the loading before anyone
        // listens.
        reg.SetOnlogChange([&](const QString &m, const QVariantList &) { log << m; });
        reg.SetAppName(QStringLiteral("Fresh"));
        EXPECT_EQ(reg.DatabasePath(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                          QStringLiteral("/Database"));
        EXPECT_EQ(reg.DatabaseName, QStringLiteral("Data"));
        EXPECT_EQ(reg.RemoteIP, QString());
        EXPECT_EQ(reg.Port, 12010);
        EXPECT_EQ(reg.Signature, TestSignature);
        EXPECT_EQ(reg.DatabasePassword, TestDefaultPassword);
    }
    EXPECT_TRUE(
        log.contains(QStringLiteral("   new registry settings created for this App with default values")));
    // Checks the stored file as well as the object: first use must write out all six values, even
    // the empty RemoteIP.
    for (const char *name : {"DatabasePath", "DatabaseName", "RemoteIP", "DBP", "Port", "Signature"})
        EXPECT_TRUE(
            QSettings(QStringLiteral("Brevan"), QStringLiteral("Fresh")).contains(QLatin1String(name)))
            << name;
    EXPECT_TRUE(IsProtectedSecret(Stored(QStringLiteral("Fresh"), QStringLiteral("DBP"))));
    // The prefix alone would not prove that the text is hidden, so the raw file is searched for
    // the clear value too.
    EXPECT_FALSE(FileText(AppFile(QStringLiteral("Fresh"))).contains(TestDefaultPassword));
    EXPECT_TRUE(IsProtectedSecret(Stored(QStringLiteral("Fresh"), QStringLiteral("Signature"))));
    EXPECT_FALSE(FileText(AppFile(QStringLiteral("Fresh"))).contains(TestSignature));

    log.clear();
    TvqSysRegSettings again(nullptr);
    again.SetOnlogChange([&](const QString &m, const QVariantList &) { log << m; });
    again.SetAppName(QStringLiteral("Fresh"));
    // The second object must find the stored values and load them instead of creating defaults
    // again.
    EXPECT_FALSE(
        log.contains(QStringLiteral("   new registry settings created for this App with default values")));
    EXPECT_EQ(again.DatabasePassword, TestDefaultPassword);
    EXPECT_EQ(again.DatabasePath(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                        QStringLiteral("/Database"));
    EXPECT_EQ(again.DatabaseName, QStringLiteral("Data"));
    EXPECT_EQ(again.Port, 12010);
}

TEST_F(SysRegSettingsTest, LoadingKeptValuesWritesNothingAndMendsOnlyInMemory)
{
    // A blank path, a port that is not a number and a blank signature need mending; DBP and
    // RemoteIP are left out altogether.
    Store(QStringLiteral("Kept"), {{QStringLiteral("DatabaseName"), QStringLiteral("Stock")},
                                   {QStringLiteral("DatabasePath"), QStringLiteral("   ")},
                                   {QStringLiteral("Port"), QStringLiteral("not a number")},
                                   {QStringLiteral("Signature"), QStringLiteral("  ")}});
    // Taken before loading and compared at the end. The mended values live in the object and reach
    // the file only through a save.
    const QString before = FileText(AppFile(QStringLiteral("Kept")));
    TvqSysRegSettings reg(nullptr, QStringLiteral("Kept"));
    EXPECT_EQ(reg.DatabaseName, QStringLiteral("Stock"));
    // Unlike a new application, an existing one without a DBP does not receive the installation's
    // default password, whereas the unusable port falls back to 12010.
    EXPECT_EQ(reg.DatabasePassword, QString()) << "a missing DBP reads as no password";
    EXPECT_EQ(reg.Port, 12010);
    EXPECT_EQ(reg.Signature, TestSignature);
    EXPECT_EQ(reg.DatabasePath(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                      QStringLiteral("/Database"));
    EXPECT_EQ(FileText(AppFile(QStringLiteral("Kept"))), before);
}

TEST_F(SysRegSettingsTest, EveryValueSurvivesSaveAndLoad)
{
    {
        TvqSysRegSettings reg(nullptr, QStringLiteral("Trip"));
        // Commas and quotes have a meaning of their own in the settings file, so the path and the
        // password contain both to prove that they are escaped and read back whole.
        reg.SetDatabasePath(Dir.path() + QStringLiteral("/Stores, \"main\""));
        reg.DatabaseName = QStringLiteral("Stock");
        reg.RemoteIP = QStringLiteral("127.0.0.1");
        reg.Port = 12011;
        reg.Signature = QStringLiteral("other-signature");
        reg.DatabasePassword = QStringLiteral("pa'ss=wörd, \"x\"");
        reg.SaveSettings();
    }
    TvqSysRegSettings reg(nullptr, QStringLiteral("Trip"));
    EXPECT_EQ(reg.DatabasePath(), Dir.path() + QStringLiteral("/Stores, \"main\""));
    EXPECT_EQ(reg.DatabaseName, QStringLiteral("Stock"));
    EXPECT_EQ(reg.RemoteIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(reg.Port, 12011);
    EXPECT_EQ(reg.Signature, QStringLiteral("other-signature"));
    EXPECT_EQ(reg.DatabasePassword, QStringLiteral("pa'ss=wörd, \"x\""));
    // Searches for the ASCII start of the password, so the result does not depend on how the file
    // encodes the ö.
    EXPECT_FALSE(FileText(AppFile(QStringLiteral("Trip"))).contains(QStringLiteral("pa'ss")));
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage)
                    .contains(QStringLiteral("New settings saved to the computer's Registry")));
}

// Name becomes the test's name, so it may hold only letters, digits and underscores.
struct TDatabasesCase
{
    const char *Name;
    QString List;
    QString Database;
    QString Expected;
};

class DatabasesList : public ::testing::TestWithParam<TDatabasesCase>
{
};

TEST_P(DatabasesList, ComparesWholeEntries)
{
    EXPECT_EQ(DatabasesListWith(GetParam().List, GetParam().Database), GetParam().Expected);
}

// An entry is stored as a space, the name and a comma, so " Data, Stock," holds two. A plain
// substring search would find both "Dat" and "ata" inside " Data,"; they are expected to be added,
// which means the separators on both sides count.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabasesList,
    ::testing::Values(TDatabasesCase{"FirstNameStartsTheList", QString(), QStringLiteral("Data"),
                                     QStringLiteral(" Data,")},
                      TDatabasesCase{"NameAlreadyListedIsNotRepeated", QStringLiteral(" Data, Stock,"),
                                     QStringLiteral("Stock"), QStringLiteral(" Data, Stock,")},
                      TDatabasesCase{"PrefixOfAnEntryIsAdded", QStringLiteral(" Data,"),
                                     QStringLiteral("Dat"), QStringLiteral(" Data, Dat,")},
                      TDatabasesCase{"SuffixOfAnEntryIsAdded", QStringLiteral(" Data,"),
                                     QStringLiteral("ata"), QStringLiteral(" Data, ata,")},
                      TDatabasesCase{"LongerThanAnEntryIsAdded", QStringLiteral(" Dat,"),
                                     QStringLiteral("Data"), QStringLiteral(" Dat, Data,")},
                      TDatabasesCase{"BlankNameIsNotListed", QStringLiteral(" Data,"), QStringLiteral("  "),
                                     QStringLiteral(" Data,")}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SysRegSettingsTest, SavingListsEachDatabaseOnceUnderTheMaker)
{
    TvqSysRegSettings reg(nullptr, QStringLiteral("Lister"));
    reg.SaveSettings();
    reg.SaveSettings();
    // The first save lists Data, the second must not repeat it, and this third one adds Dat
    // although it is the beginning of an existing entry.
    reg.DatabaseName = QStringLiteral("Dat");
    reg.SaveSettings();
    EXPECT_EQ(QSettings(QStringLiteral("Brevan")).value(QStringLiteral("Databases")).toString(),
              QStringLiteral(" Data, Dat,"));
}

TEST_F(SysRegSettingsTest, OlderScrambledPasswordIsReadAndStoredProtectedOnSave)
{
    const QString app = QStringLiteral("Older");
    // Builds a DBP in the older form. Its key is derived from the application name, so the same
    // name has to be used here and when loading.
    Store(app, {{QStringLiteral("DatabaseName"), QStringLiteral("Data")},
                {QStringLiteral("DBP"),
                 TvqFrameworkFunctions::EncryptStr(QStringLiteral("old-pw"), LegacyPasswordKey(app))}});
    {
        TvqSysRegSettings reg(nullptr, app);
        // Loading understands the older form and SaveSettings writes the protected one. The fresh
        // object at the end proves that the password survived the change.
        EXPECT_EQ(reg.DatabasePassword, QStringLiteral("old-pw"));
        reg.SaveSettings();
    }
    EXPECT_TRUE(IsProtectedSecret(Stored(app, QStringLiteral("DBP"))));
    EXPECT_EQ(TvqSysRegSettings(nullptr, app).DatabasePassword, QStringLiteral("old-pw"));
}

TEST_F(SysRegSettingsTest, AlteredPasswordReadsAsEmpty)
{
    const QString app = QStringLiteral("Altered");
    QString stored = ProtectSecret(QStringLiteral("real-pw"));
    // Padding takes up at most the last two characters of base64, so the third from the end is
    // data. Choosing between A and B makes sure the character changes while staying within the
    // alphabet.
    stored[stored.size() - 3] =
        stored.at(stored.size() - 3) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    Store(app, {{QStringLiteral("DatabaseName"), QStringLiteral("Data")}, {QStringLiteral("DBP"), stored}});
    EXPECT_EQ(TvqSysRegSettings(nullptr, app).DatabasePassword, QString());
    for (const QString &line : Trace)
        EXPECT_FALSE(line.contains(QStringLiteral("real-pw")));
}

TEST_F(SysRegSettingsTest, WithoutAnInstallationFileValuesAreMadeOnceAndKeptProtected)
{
    // Overrides the file named in SetUp with one that does not exist, so both values have to be
    // generated.
    qputenv("HALDEN_INSTALLATION_FILE", (Dir.path() + QStringLiteral("/none.ini")).toUtf8());
    const QString password = InstallationDefaultPassword();
    ASSERT_EQ(password.size(), 10);
    // Even positions hold digits and odd ones lower-case letters, the same shape as 1a2b3c4d5e.
    for (int i = 0; i < password.size(); ++i)
        EXPECT_TRUE(i % 2 == 0 ? password.at(i).isDigit() : password.at(i).isLower()) << i;
    const QString signature = InstallationSignature();
    EXPECT_FALSE(signature.trimmed().isEmpty());
    // The second calls must return the stored values. A newly generated password would no longer
    // match databases created with the first.
    EXPECT_EQ(InstallationDefaultPassword(), password);
    EXPECT_EQ(InstallationSignature(), signature);
    EXPECT_FALSE(FileText(MakerFile()).contains(password));
    EXPECT_FALSE(FileText(MakerFile()).contains(signature));
    for (const QString &line : Trace)
        EXPECT_FALSE(line.contains(password));

    // A signature stored earlier in clear is kept, and stored protected from now on.
    QSettings(QStringLiteral("Brevan"))
        .setValue(QStringLiteral("Installation/Signature"), QStringLiteral("older-clear-sig"));
    EXPECT_EQ(InstallationSignature(), QStringLiteral("older-clear-sig"));
    // Reading the signature is itself enough to replace the clear text, whereas an older password
    // waits for SaveSettings. The repeated read then goes through the protected form.
    EXPECT_FALSE(FileText(MakerFile()).contains(QStringLiteral("older-clear-sig")));
    EXPECT_EQ(InstallationSignature(), QStringLiteral("older-clear-sig"));
    Store(QStringLiteral("Older"), {{QStringLiteral("DatabaseName"), QStringLiteral("Data")},
                                    {QStringLiteral("Signature"), QStringLiteral("clear-in-settings")}});
    TvqSysRegSettings older(nullptr);
    older.SetAppName(QStringLiteral("Older"));
    // A signature kept in the application's own settings wins over the installation's, and clear
    // text is accepted there.
    EXPECT_EQ(older.Signature, QStringLiteral("clear-in-settings"));
}

TEST_F(SysRegSettingsTest, TheDialogIsGivenTheValuesAndWhatTheUserChangedIsSaved)
{
    TvqSysRegSettings reg(nullptr, QStringLiteral("Dialog"));
    TvqSysRegSettingsFormValues given;
    // Stands in for the window. It copies what it was handed before changing it, because the
    // values arrive by reference and the edits travel back the same way.
    DataHooks->SysRegSettingsForm = [&](TvqSysRegSettingsFormValues &aValues) {
        given = aValues;
        aValues.DatabasePath = Dir.path() + QStringLiteral("/db");
        aValues.DatabaseName = QStringLiteral("Stock");
        aValues.RemoteIP = QStringLiteral("10.0.0.5");
        // An explicit 0 has to be kept as typed; the default port replaces an unreadable value,
        // not this one.
        aValues.Port = 0;
        aValues.DatabasePassword = QStringLiteral("typed-pw");
        // This flag decides whether the edits are taken over and saved; the next test clears it to
        // act as a cancelled window.
        aValues.ChangesMade = true;
    };
    reg.ConfirmSettings();
    EXPECT_EQ(given.AppName, QStringLiteral("Dialog"));
    EXPECT_EQ(given.DatabaseName, QStringLiteral("Data"));
    EXPECT_EQ(given.DatabasePassword, TestDefaultPassword);
    EXPECT_EQ(given.Port, 12010);

    // A second object reads from the store, so these checks cover what was written and not what
    // reg holds in memory.
    TvqSysRegSettings saved(nullptr, QStringLiteral("Dialog"));
    EXPECT_EQ(saved.DatabasePath(), Dir.path() + QStringLiteral("/db"));
    EXPECT_EQ(saved.DatabaseName, QStringLiteral("Stock"));
    EXPECT_EQ(saved.RemoteIP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(saved.Port, 0);
    EXPECT_EQ(saved.DatabasePassword, QStringLiteral("typed-pw"));
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage)
                    .contains(QStringLiteral("New settings saved to the computer's Registry")));
}

TEST_F(SysRegSettingsTest, DialogWithoutChangesOrWithoutAWindowWritesNothing)
{
    TvqSysRegSettings reg(nullptr, QStringLiteral("Unchanged"));
    const QString before = FileText(AppFile(QStringLiteral("Unchanged")));
    reg.EditSettings(); // no window installed
    DataHooks->SysRegSettingsForm = [](TvqSysRegSettingsFormValues &aValues) {
        aValues.DatabaseName = QStringLiteral("Other"); // typed, then cancelled
        aValues.ChangesMade = false;
    };
    reg.EditSettings();
    // One message for each EditSettings call: a missing window is treated like a window closed
    // without changes.
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage), QStringList(2, QStringLiteral("No changes made")));
    EXPECT_EQ(FileText(AppFile(QStringLiteral("Unchanged"))), before);
    // The hook did change the name in the values it was given, so reg must not have taken them
    // over.
    EXPECT_EQ(reg.DatabaseName, QStringLiteral("Data"));
    EXPECT_EQ(reg.DatabasePassword, TestDefaultPassword);
}

TEST_F(SysRegSettingsTest, UnwritableSettingsAreReportedAndNothingIsSaidSaved)
{
    // Starts without an application name, so that the obstacle is in place before settings for a
    // named application are needed.
    TvqSysRegSettings reg(nullptr, QString());
    // A file where the maker's folder belongs: no settings can be made there.
    QDir().mkpath(ConfigFolder());
    QFile blocker(ConfigFolder() + QStringLiteral("/Brevan"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QStringList log;
    reg.SetOnlogChange([&](const QString &m, const QVariantList &) { log << m; });
    reg.SetAppName(QStringLiteral("Blocked"));
    // A failure while loading is just logged. The dialogs checked below come from the save and the
    // confirmation.
    EXPECT_TRUE(log.contains(QStringLiteral("   failed, could not open registry key ")));
    reg.SaveSettings();
    reg.ConfirmSettings();
    // The order follows the calls: SaveSettings reports that the key cannot be created, then
    // ConfirmSettings that it cannot be opened.
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        (QStringList{QStringLiteral("Unable to create registry key \"SOFTWARE\\Brevan\\Blocked\" cannot "
                                    "save-settings needed for the database"),
                     QStringLiteral("Unable to open registry key \"SOFTWARE\\Brevan\\Blocked\"")}));
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).isEmpty());
}

} // namespace
