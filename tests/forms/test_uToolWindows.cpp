// The about box and the dialog of the two databases of an upgrade script.
#include "forms_fixture.h"

#include "forms/uToolWindows.h"
#include "foundation/uFrameworkDialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Opens two dialogs and checks what they show, answer and do on a click. The about box is read
// from a driver that is queued before the call that opens it, while the compare dialog is built on
// the stack and worked directly through its public widgets. In the compare dialog the names come
// from the two combo boxes, the create button depends on an assigned event, and mouse-enter events
// change one hint label for as long as the dialog is shown.
class ToolWindows : public TFormsTest
{
};

TEST_F(ToolWindows, AboutBoxShowsVersionLicenceAndComments)
{
    QString product, notice, comments, title;
    // The texts are copied into locals because the checks run after ShowAbout has returned. The
    // reference cast throws if a different dialog turns up.
    Drivers << [&](QDialog &aDialog) {
        auto &about = dynamic_cast<TvqAboutForm &>(aDialog);
        product = about.ProductName->text();
        notice = about.Copyright->text();
        comments = about.Comments->text();
        title = about.windowTitle();
        EXPECT_TRUE(about.OKButton->isDefault());
        return int(QDialog::Accepted);
    };
    TvqAboutForm::ShowAbout(QStringLiteral("Use this program to: Manage."));
    EXPECT_EQ(title, QStringLiteral("About"));
    EXPECT_EQ(product, GlobalDialogs()->ApplicationVersion());
    // Without this, two empty version texts would satisfy the comparison above.
    EXPECT_FALSE(product.isEmpty());
    EXPECT_TRUE(notice.contains(QLatin1String("GPL-3.0-or-later")));
    EXPECT_EQ(comments, QStringLiteral("Use this program to: Manage."));
}

TEST_F(ToolWindows, CompareDialogReturnsWhatIsTypedAndNeedsItsEvent)
{
    TvqCompareDatabasesForm form(nullptr, QStringLiteral("CompareDBForm"));
    EXPECT_EQ(form.SourceDBName(), QStringLiteral("DevDB"));
    EXPECT_EQ(form.TargetDBName(), QStringLiteral("Data"));
    // The quotes keep the blank inside one name, so the text gives three items and index 2 is Old
    // Copy.
    form.SetDatabaseNamesCommaText(QStringLiteral("Data,DevDB,\"Old Copy\""));
    EXPECT_EQ(form.cbSourceDatabase->count(), 3);
    EXPECT_EQ(form.cbTargetDatabase->itemText(2), QStringLiteral("Old Copy"));
    // A name typed that the list does not hold is the answer.
    form.cbSourceDatabase->lineEdit()->setText(QStringLiteral("Elsewhere"));
    form.cbTargetDatabase->setCurrentIndex(2);
    EXPECT_EQ(form.SourceDBName(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(form.TargetDBName(), QStringLiteral("Old Copy"));

    form.show();
    // No event is assigned yet, so the click must only give the message and leave the dialog open
    // for another try.
    form.btnCreateScript->click();
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        QStringList{QStringLiteral("No \"On Create Script event\" assigned, cannot continue, sorry. ")});
    EXPECT_TRUE(form.isVisible());

    QStringList fired;
    // The names are read when the event fires, so the handler sees the typed source and the picked
    // target.
    form.OnCreateScript = [&](QObject *) { fired << form.SourceDBName() + u'>' + form.TargetDBName(); };
    form.btnCreateScript->click();
    EXPECT_EQ(fired, QStringList{QStringLiteral("Elsewhere>Old Copy")});
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ToolWindows, CompareDialogHintFollowsTheMouseWhileShown)
{
    TvqCompareDatabasesForm form(nullptr, QStringLiteral("CompareDBForm"));
    const QString general = form.lblHint->text();
    form.show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(form.cbTargetDatabase, &enter);
    EXPECT_EQ(
        form.lblHint->text(),
        QStringLiteral("This should display the name of the database that you want to change / upgrade."));
    QCoreApplication::sendEvent(form.btnCancel, &enter);
    EXPECT_EQ(form.lblHint->text(), QStringLiteral("Click here to exit with no action taken."));
    QCoreApplication::sendEvent(form.Panel1, &enter);
    EXPECT_EQ(form.lblHint->text(), general);
    // Another window's control under the mouse is not the dialog's.
    QWidget elsewhere;
    elsewhere.setToolTip(QStringLiteral("a hint of the main window"));
    // Entering the button first moves the label off the general text; otherwise the check after
    // the foreign widget would pass even if nothing had reset it.
    QCoreApplication::sendEvent(form.btnCancel, &enter);
    QCoreApplication::sendEvent(&elsewhere, &enter);
    EXPECT_EQ(form.lblHint->text(), general);
    EXPECT_TRUE(general.startsWith(QLatin1String("Use this screen to pick databases")));
    // Closed, the hints stop.
    form.close();
    QCoreApplication::sendEvent(form.btnCancel, &enter);
    EXPECT_EQ(form.lblHint->text(), general);
}
