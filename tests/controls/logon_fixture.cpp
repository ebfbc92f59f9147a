/*
 * Gives dialog and log-on tests a private world: settings and installation files in a temporary
 * folder, the layers started on them, and modal windows handed to queued drivers instead of a
 * person. Paths and environment are set before the Start calls, the modal and terminate hooks
 * after them. The log-on fixture adds the connected database object, its People table cut down to
 * one row, and a side connection on which tests write and read rows independently of the object
 * they exercise.
 */
#include "logon_fixture.h"

#include "controls/uBaseInputForm.h"
#include "controls/uComboBoxes.h"
#include "controls/uControlsHooks.h"
#include "controls/uDBLogOnForm.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uPasswordHash.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

void TDialogTest::SetUp()
{
    ASSERT_TRUE(Dir.isValid());
    // Qt's test mode would send the standard paths to a folder of its own and ignore the XDG
    // variables set below.
    QStandardPaths::setTestModeEnabled(false);
    const QString config = Dir.path() + QStringLiteral("/config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", (Dir.path() + QStringLiteral("/data")).toUtf8());
    // setPath affects only QSettings objects created afterwards, so it has to come before the
    // layers start.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, config);
        QSettings::setPath(format, QSettings::SystemScope, Dir.path() + QStringLiteral("/system"));
    }
    const QString installation = Dir.path() + QStringLiteral("/Installation.ini");
    QFile f(installation);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Installation]\nSignature=test-signature\nDefaultLogOnPassword=" + DefaultPassword.toUtf8() +
            "\n");
    // f stays in scope until SetUp ends, after the layers have started; closing it here flushes
    // the buffered text so a reader finds the whole file.
    f.close();
    qputenv("HALDEN_INSTALLATION_FILE", installation.toUtf8());
    qunsetenv(AdminNameVariable);
    qunsetenv(AdminPasswordVariable);

    AppExiting = false;
    // Log-ons of tests need no real cost; the weaker hashes they store sit below this one.
    SetPasswordHashCostForTests(TestPasswordHashCost);
    Scope = std::make_unique<TvqScopedResponder>(Responder);
    StartFoundation();
    StartData();
    StartControls();
    *Terminate = [this] { TerminateRequested = true; };
    *ModalRunner = [this](QDialog &aDialog) {
        // Recorded before the queue is checked, because the failure message below reads
        // Opened.last(). A missing driver answers Rejected, so the test fails instead of waiting
        // for a person.
        Opened << QString::fromLatin1(aDialog.metaObject()->className());
        if (Drivers.isEmpty()) {
            ADD_FAILURE() << "No driver for the modal window " << Opened.last().toStdString();
            return int(QDialog::Rejected);
        }
        // The driver leaves the queue before it runs, so a window opened from inside it takes the
        // next driver.
        return Drivers.takeFirst()(aDialog);
    };
}

void TDialogTest::TearDown()
{
    // A driver left over means a window the test counted on did not open. EXPECT, not ASSERT, so
    // that Scope is still released.
    EXPECT_TRUE(Drivers.isEmpty()) << Drivers.size() << " modal window(s) expected but never opened";
    Scope.reset();
}

QStringList TDialogTest::Told(TvqDialogKind aKind) const
{
    QStringList texts;
    for (const auto &r : Responder.AskedOf(aKind))
        texts << r.Text;
    return texts;
}

// ---------------------------------------------------------------------------------------------

void TLogOnTest::SetUp()
{
    TDialogTest::SetUp();
    Connect();
    ASSERT_TRUE(DBObject()->Connected());
    // Only the seeded developer row stays, without a password.
    Side().Exec(QStringLiteral("DELETE FROM People WHERE ID <> 1"));
    // People without a password are not offered at log-on, so the list holds just those a test
    // adds.
    Side().Exec(QStringLiteral("UPDATE People SET Password = NULL WHERE ID = 1"));
    Side().Exec(QStringLiteral("DELETE FROM EditHistory"));
    // Drops whatever was asked while connecting, so that tests count only their own dialogs.
    Responder = TvqScriptedResponder();
}

void TLogOnTest::TearDown()
{
    // A test may end disconnected, as when a refused retry ends the program.
    if (DBConnected)
        DBObject()->Disconnect();
    DBObject()->FAuthorName.clear();
    DBObject()->FSecurityValid = false;
    FSide.reset();
    TDialogTest::TearDown();
}

QString TLogOnTest::TestDatabase()
{
    // Created on the first call and shared by later tests of the run, which is why SetUp empties
    // the tables.
    static const QString name = CreateTestDatabase(QStringLiteral("logon"));
    return name;
}

void TLogOnTest::Connect()
{
    ConnectDBObjectToTestServer(TestDatabase(), QStringLiteral("Administrator"),
                                QStringLiteral("test-signature"));
}

TEngineConnection &TLogOnTest::Side()
{
    if (!FSide)
        FSide = TestConnection(TestDatabase());
    return *FSide;
}

int TLogOnTest::AddPerson(const QString &aFirst, const QString &aLast, const QVariant &aStored, int aLevel,
                          bool aCurrent)
{
    const TEngineResult r = Side().Query(
        QStringLiteral("INSERT INTO People (FirstName, LastName, Password, SecurityLevelID, \"Current\") "
                       "VALUES (:F, :L, :P, :S, :C) RETURNING ID"),
        {{QStringLiteral("F"), aFirst},
         {QStringLiteral("L"), aLast},
         {QStringLiteral("P"), aStored.isNull() ? QVariant(QMetaType::fromType<QString>()) : aStored},
         {QStringLiteral("S"), aLevel},
         {QStringLiteral("C"), aCurrent}});
    return r.Rows.first().first().toInt();
}

QString TLogOnTest::StoredPassword(int aID)
{
    const TEngineResult r = Side().Query(QStringLiteral("SELECT Password FROM People WHERE ID = :ID"),
                                         {{QStringLiteral("ID"), aID}});
    // A missing person gives an empty string, not a failure.
    return r.Rows.isEmpty() ? QString() : r.Rows.first().first().toString();
}

TDriver TLogOnTest::LogOnAs(const QString &aName, const QString &aPassword,
                            std::function<void(TvqDBLogOnForm &)> aThen)
{
    // Captured by value: the driver runs later, when LogOn() opens the window, and the arguments
    // are gone by then.
    return [aName, aPassword, aThen = std::move(aThen)](QDialog &aDialog) {
        auto *form = qobject_cast<TvqDBLogOnForm *>(&aDialog);
        if (!form) {
            ADD_FAILURE() << "Expected the log-on dialog, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        const int index = form->AuthorCombo->findText(aName);
        EXPECT_GE(index, 0) << aName.toStdString() << " is not offered";
        form->AuthorCombo->setCurrentIndex(index);
        QTest::keyClicks(form->edtPassword, aPassword);
        // With aThen given, OK is not clicked here; the callback decides whether and when.
        if (aThen)
            aThen(*form);
        else
            form->btnOKClick();
        return form->result();
    };
}
