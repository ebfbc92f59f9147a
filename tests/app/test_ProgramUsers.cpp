// The program as its people meet it: the actions the main window adds are reached from their tiles,
// each menu keys its items with letters of their own, and a second user is given her log-on by the
// administrator (the installation names no default password), logs on through the log-on window
// and gets only what her level allows, until the administrator logs on again.
#include "tests/app/program_fixture.h"

#include "app/uAppGrids.h"
#include "app/uMainForm.h"
#include "controls/uChangePasswordForm.h"
#include "controls/uComboBoxes.h"
#include "controls/uDBLogOnForm.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uPasswordHash.h"
#include "forms/uApplicationForm.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "views/uTileBars.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>

namespace {

using ProgramUsers = TProgramTest;

QString Plain(const QString &aCaption)
{
    return StripAccelerators(aCaption).simplified();
}

QStringList Offered(const QMenu *aMenu)
{
    QStringList out;
    for (QAction *a : aMenu->actions())
        if (!a->isSeparator())
            out << Plain(a->text());
    return out;
}

// The keys of the enabled items of a shown menu; each is to be there, and each once.
void ExpectOwnKeys(const QMenu *aMenu, const std::string &aWhere)
{
    QStringList keys;
    for (QAction *a : aMenu->actions())
        if (!a->isSeparator() && a->isEnabled() && a->isVisible())
            keys << QKeySequence::mnemonic(a->text()).toString();
    EXPECT_FALSE(keys.contains(QString())) << aWhere << ": " << keys.join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size())
        << aWhere << ": " << keys.join(u' ').toStdString();
}

// Opens the menu where a person sees it and clicks the item of that caption.
void Choose(QMenu *aMenu, const QString &aCaption)
{
    ASSERT_NE(aMenu, nullptr);
    aMenu->popup(QPoint(40, 40));
    ASSERT_TRUE(aMenu->isVisible());
    QAction *item = nullptr;
    for (QAction *a : aMenu->actions())
        if (!a->isSeparator() && Plain(a->text()) == aCaption)
            item = a;
    ASSERT_NE(item, nullptr) << aCaption.toStdString() << " not in "
                             << Offered(aMenu).join(" | ").toStdString();
    ExpectOwnKeys(aMenu, aCaption.toStdString());
    QTest::mouseClick(aMenu, Qt::LeftButton, {}, aMenu->actionGeometry(item).center());
}

// The log-on window answered as a person answers it: her name picked, her password typed.
TFormDriver LogOnAs(const QString &aName, const QString &aPassword)
{
    return [aName, aPassword](QDialog &aDialog) {
        auto *form = qobject_cast<TvqDBLogOnForm *>(&aDialog);
        if (!form) {
            ADD_FAILURE() << "Expected the log-on window, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        const int index = form->AuthorCombo->findText(aName);
        EXPECT_GE(index, 0) << aName.toStdString() << " is not offered";
        form->AuthorCombo->setCurrentIndex(index);
        // Typed whole: the test keyboard has no keys for some of the administrator's letters.
        form->edtPassword->insert(aPassword);
        form->btnOKClick();
        return form->result();
    };
}

} // namespace

// "Send Emails", "Download Emails", "Show Email Settings" and "Generate Drennick CSV Files" are
// added after the "System Entities" page was built: their objects' "Actions" tiles offer them, each
// time the tile is opened, with keys of their own; the Drennick files' window opens, twice.
TEST_F(ProgramUsers, TheMainWindowsActionsAreReachedFromTheirTiles)
{
    const QList<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("Communications"),
         {QStringLiteral("Send Emails"), QStringLiteral("Download Emails"),
          QStringLiteral("Show Email Settings")}},
        {QStringLiteral("SalesInvoices"), {QStringLiteral("Generate Drennick CSV Files")}}};
    for (const auto &[table, items] : expected)
        for (int use = 1; use <= 2; ++use) {
            QMenu *popup = ClickTile(table, QStringLiteral("Actions"));
            ASSERT_NE(popup, nullptr) << table.toStdString() << " " << use;
            for (const QString &item : items)
                EXPECT_TRUE(Offered(popup).contains(item))
                    << item.toStdString() << " not in " << Offered(popup).join(" | ").toStdString();
            ExpectOwnKeys(popup, table.toStdString());
            if (use == 1)
                Screenshot(table + QStringLiteral("-actions"), popup);
            popup->hide();
        }
    for (int use = 1; use <= 2; ++use) {
        TriggerTileItem(QStringLiteral("SalesInvoices"), QStringLiteral("Actions"),
                        {QStringLiteral("Generate Drennick CSV Files")});
        ASSERT_TRUE(Main->OrdersForDrennickGrid) << use;
        EXPECT_TRUE(Main->OrdersForDrennickGrid->isVisible()) << use;
    }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// A member of staff given her log-on by the administrator from her record's Actions menu, on an
// installation that names no default log-on password: the administrator gives one (twice) and it
// is kept protected. Logged on through the log-on window, she has no System menu, no
// administrator's Help item and cannot change her own level; the administrator, logged on again,
// has his menus back.
TEST_F(ProgramUsers, ASecondUserIsGivenHerLogOnAndGetsWhatHerLevelAllows)
{
    ASSERT_TRUE(DefaultLogOnPassword().isEmpty());
    Side().Exec(QStringLiteral(
        "INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"Current\") VALUES ('Beth', 'Jones', 1)"));
    const int beth =
        Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"LastName\" = 'Jones'")).toInt();
    ASSERT_GT(beth, 0);
    Side().Exec(QStringLiteral("INSERT INTO \"Staff\" (\"ID\") VALUES (%1)").arg(beth));
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    people->SetID(beth);
    QWidget *record = qobject_cast<QWidget *>(people->HolderForm());
    ASSERT_NE(record, nullptr);
    QToolButton *actions = ToolButton(QStringLiteral("Actions"), record);
    ASSERT_NE(actions, nullptr);
    const QString secret = QStringLiteral("Welcome#2026");
    Responder.Answer(true).Answer(secret).Answer(secret).Answer(20);
    Choose(actions->menu(),
           QStringLiteral("Give this staff member a \"Password\" and \"SecurityLevel\" so they "
                          "can log-on to the system"));
    Settle();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = %1").arg(beth))
                  .toInt(),
              20);
    EXPECT_TRUE(VerifyPasswordHash(
        secret,
        Value(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = %1").arg(beth)).toString()));
    EXPECT_EQ(DefaultLogOnPassword(), secret);
    for (const QString &said : Said())
        EXPECT_FALSE(said.contains(secret));

    Responder.Answer(true);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    ASSERT_EQ(DBObject()->FAuthorID, 0);
    // The default password gets her only as far as choosing her own.
    const QString own = QStringLiteral("Beth#Own42");
    Drivers << LogOnAs(QStringLiteral("Beth Jones"), secret) << [&](QDialog &aDialog) {
        auto *form = qobject_cast<TvqChangePasswordForm *>(&aDialog);
        if (!form) {
            ADD_FAILURE() << "Expected the change-password window, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        form->lbCurrPassWord->setText(secret);
        EXPECT_TRUE(form->lbCurrPassWordExit());
        form->lbNewPassWord1->setText(own);
        QTest::keyClicks(form->lbNewPassWord2, own);
        form->btnChangePword->click();
        form->btnOK->click();
        return form->result();
    };
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    ASSERT_EQ(DBObject()->FAuthorID, beth);
    EXPECT_EQ(DBObject()->FSecurityLevel, 20);
    EXPECT_TRUE(VerifyPasswordHash(
        own,
        Value(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = %1").arg(beth)).toString()));
    EXPECT_EQ(ToolButton(QStringLiteral("System")), nullptr);
    QToolButton *help = ToolButton(QStringLiteral("Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(Offered(help->menu()).contains(QStringLiteral("Show System Testing Form (Admin use only)")));
    EXPECT_FALSE(TileBars().isEmpty());
    Screenshot(QStringLiteral("second-user"));
    // Her own level, whichever window would change it.
    people->SetID(beth);
    TvqLiveQuery *rows = people->Dataset();
    ASSERT_NE(rows, nullptr);
    rows->Edit();
    bool refused = false;
    try {
        rows->FieldByName(QStringLiteral("SecurityLevelID"))->SetAsInteger(200);
        rows->Post();
    } catch (const std::exception &) {
        refused = true;
    }
    EXPECT_TRUE(refused);
    if (rows->State() == dsEdit)
        rows->Cancel();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = %1").arg(beth))
                  .toInt(),
              20);

    Responder.Answer(true);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    Drivers << LogOnAs(AdminName, AdminPassword);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    EXPECT_EQ(DBObject()->FSecurityLevel, HighestSecurityLevel);
    EXPECT_NE(ToolButton(QStringLiteral("System")), nullptr);
    EXPECT_TRUE(MenuAction({QStringLiteral("System"), QStringLiteral("View / Edit System BusinessObjects")}));
    EXPECT_TRUE(Offered(help->menu()).contains(QStringLiteral("Show System Testing Form (Admin use only)")));
    Screenshot(QStringLiteral("administrator-again"));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}
