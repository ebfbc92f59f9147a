// The registry settings dialog: what it shows of the values it is given, the blank name it
// refuses, and which answers count as changes.
#include "logon_fixture.h"

#include "controls/uSysRegSettingsDialog.h"
#include "data/uSysRegSettings.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs aStep on the registry settings dialog once it is shown modally.
void WhenDialogShown(std::function<void(TvqSysRegSettingsDialog *)> aStep, int aTries = 50)
{
    // ShowSysRegSettingsDialog returns only after the dialog closes, so the step is queued before
    // the call and runs inside the dialog's own event loop. Each miss queues another look 10 ms
    // later. With 50 tries that makes 51 looks, then the test fails. The step is captured by value
    // because this function has returned by the time the timer fires.
    QTimer::singleShot(10, [aStep, aTries] {
        auto *dialog = qobject_cast<TvqSysRegSettingsDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            aStep(dialog);
        else if (aTries > 0)
            WhenDialogShown(aStep, aTries - 1);
        else
            ADD_FAILURE() << "the registry settings dialog was never shown";
    });
}

TvqSysRegSettingsFormValues Given()
{
    TvqSysRegSettingsFormValues v;
    v.AppName = QStringLiteral("Halden");
    v.DatabasePassword = QStringLiteral("stored-pw");
    v.DatabasePath = QStringLiteral("/srv/db");
    v.DatabaseName = QStringLiteral("Data");
    v.RemoteIP = QString();
    v.Port = 12010;
    return v;
}

} // namespace

TEST_F(TDialogTest, RegistryDialogRefusesABlankNameAndGivesBackWhatTheUserTyped)
{
    TvqSysRegSettingsFormValues values = Given();
    WhenDialogShown([](TvqSysRegSettingsDialog *d) {
        EXPECT_EQ(d->edtDatabaseName->text(), QStringLiteral("Data"));
        EXPECT_EQ(d->edtPassword->text(), QString()) << "the saved password is never shown";
        d->edtDatabaseName->clear();
        // A refused OK leaves the dialog open, so the same step can go on to fill the boxes and
        // end the modal call with a second click.
        d->btnOK->click(); // refused: a blank name
        EXPECT_TRUE(d->isVisible());
        d->edtDatabasePath->setText(QStringLiteral("/srv/other's \"db\""));
        d->edtDatabaseName->setText(QStringLiteral("Stock"));
        d->edtRemoteIP->setText(QStringLiteral("10.0.0.5"));
        // Given() sets the port to 12010, so the 0 expected below can only come from this cleared
        // box.
        d->edtPort->setText(QString());
        d->edtPassword->setText(QStringLiteral("typed-pw"));
        d->btnOK->click();
    });
    ShowSysRegSettingsDialog(values);
    // Exactly one message is expected, so the second OK must pass without a complaint.
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{QStringLiteral("Please enter the name of the database.")});
    EXPECT_TRUE(values.ChangesMade);
    EXPECT_EQ(values.DatabasePath, QStringLiteral("/srv/other's \"db\""));
    EXPECT_EQ(values.DatabaseName, QStringLiteral("Stock"));
    EXPECT_EQ(values.RemoteIP, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(values.Port, 0) << "a blank port box gives 0";
    EXPECT_EQ(values.DatabasePassword, QStringLiteral("typed-pw"));
}

TEST_F(TDialogTest, RegistryDialogCancelledOrUnchangedGivesBackNoChange)
{
    const struct
    {
        const char *Name;
        std::function<void(TvqSysRegSettingsDialog *)> Step;
    } cases[] = {
        {"cancelled after typing",
         [](TvqSysRegSettingsDialog *d) {
             // Both boxes are changed so that Cancel has something to discard.
             d->edtDatabaseName->setText(QStringLiteral("Other"));
             d->edtPassword->setText(QStringLiteral("typed"));
             d->btnCancel->click();
         }},
        {"OK without a change", [](TvqSysRegSettingsDialog *d) { d->btnOK->click(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TvqSysRegSettingsFormValues values = Given();
        WhenDialogShown(c.Step);
        ShowSysRegSettingsDialog(values);
        EXPECT_FALSE(values.ChangesMade);
        EXPECT_EQ(values.DatabaseName, QStringLiteral("Data"));
        // The password box opens empty although a password is stored. In the OK case this shows
        // that an untouched empty box counts as no change and does not wipe the stored value.
        EXPECT_EQ(values.DatabasePassword, QStringLiteral("stored-pw"));
    }
}
