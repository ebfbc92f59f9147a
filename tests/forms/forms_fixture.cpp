/*
 * Prepares and takes down the state each forms test runs in. SetUp points settings and data
 * folders into the temporary Dir before the four layers start, then installs a modal runner that
 * hands each dialog to the next function in Drivers. TearDown reports drivers left over, so a
 * window that fails to open is noticed too. The database variant connects DBObject on top of this
 * and undoes that before the base tears down.
 */
#include "forms_fixture.h"

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QSettings>
#include <QStandardPaths>

void TFormsTest::SetUp()
{
    ASSERT_TRUE(Dir.isValid());
    const QString config = Dir.path() + QStringLiteral("/config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_DATA_HOME", (Dir.path() + QStringLiteral("/data")).toUtf8());
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, config);
    AppExiting = false;
    Scope = std::make_unique<TvqScopedResponder>(Responder);
    StartFoundation();
    StartData();
    StartControls();
    StartForms();
    *ModalRunner = [this](QDialog &aDialog) {
        // An unexpected dialog fails the test, yet Rejected is returned so that the run goes on
        // instead of waiting for a user.
        if (Drivers.isEmpty()) {
            ADD_FAILURE() << "No driver for the modal window " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        return Drivers.takeFirst()(aDialog);
    };
}

void TFormsTest::TearDown()
{
    EXPECT_TRUE(Drivers.isEmpty()) << Drivers.size() << " modal window(s) expected but never opened";
    Scope.reset();
}

QStringList TFormsTest::Told(TvqDialogKind aKind) const
{
    QStringList texts;
    for (const auto &r : Responder.AskedOf(aKind))
        texts << r.Text;
    return texts;
}

void TFormsDBTest::SetUp()
{
    TFormsTest::SetUp();
    ConnectDBObjectToTestServer(TestDatabase(), QStringLiteral("Administrator"),
                                QStringLiteral("test-signature"));
    ASSERT_TRUE(DBObject()->Connected());
    DBObject()->FAuthorID = 1;
    DBObject()->FSecurityLevel = 100;
}

void TFormsDBTest::TearDown()
{
    BusinessObjectList()->FreeBOs();
    if (DBObject()->Connected())
        DBObject()->Disconnect();
    FSide.reset();
    TFormsTest::TearDown();
}

QString TFormsDBTest::TestDatabase()
{
    // The static makes the database once per program run, so later tests also meet rows left by
    // earlier ones.
    static const QString name = CreateTestDatabase(QStringLiteral("forms"));
    return name;
}

TEngineConnection &TFormsDBTest::Side()
{
    if (!FSide)
        FSide = TestConnection(TestDatabase());
    return *FSide;
}
