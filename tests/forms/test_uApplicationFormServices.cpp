// The application window's services as a user meets them: the system data viewers on the first
// page, the message log's menu items and what is kept of it at close, the System menu's UID item, and the
// status bar's hints.
#include "forms_fixture.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "forms/uApplicationForm.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"

#include <QAction>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QScopeGuard>
#include <utility>

namespace {

// Builds application windows against the test database and catches what they send out through the
// hooks, so that each test can check the result without the real message log or dashboard. A test
// sets its hooks and rows first, then calls NewForm, because the window reads some of them while
// it is being built. It then drives the window through menu actions, direct calls or a simulated
// activation. What the log hooks receive gathers in Log, LogMenu, Shows and Saves, which stay
// empty unless RecordTheLog has run.
class ApplicationServices : public TFormsDBTest
{
  protected:
    TScopedSeam<TvqFormsSeam> FormsHooks{FormsSeam()};
    // The level is set before the constructor runs, so whatever the window decides by security
    // level while it is built sees aLevel. It is set on the shared DBObject and stays there after
    // the window is gone.
    std::unique_ptr<TvqApplicationForm> NewForm(int aLevel)
    {
        DBObject()->FSecurityLevel = aLevel;
        return std::make_unique<TvqApplicationForm>(nullptr, QStringLiteral("BrevanMainForm"));
    }
    // sendEvent delivers the event directly, so the window's handling of it has finished when this
    // returns, and no window has to be shown or given focus.
    static void Activate(QWidget &aForm)
    {
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&aForm, &activate);
    }
    // Matches the whole caption exactly and looks only at the menu's own actions, not inside
    // submenus. The nullptr for a missing item is a result in its own right: the UID test relies
    // on it to show that the item is not offered.
    static QAction *Item(QMenu *aMenu, const QString &aCaption)
    {
        for (QAction *a : aMenu->actions())
            if (a->text() == aCaption)
                return a;
        return nullptr;
    }

    // The LogMessage hook fills this by position, so the field order must stay the order of that
    // hook's first four arguments.
    struct TLogLine
    {
        QString Class, Text, Link, Hidden;
    };
    // The message log as the views fill it: every line, its menu items, shows and saves.
    void RecordTheLog()
    {
        DataHooks->MessageLog.LogMessage = [this](const QString &aClass, const QString &aText,
                                                  const QString &aLink, const QString &aHidden, bool, bool) {
            Log.append({aClass, aText, aLink, aHidden});
        };
        // The item's action is kept, not run, so registering an item leaves Log untouched.
        DataHooks->MessageLogWindow.AddMenuItem = [this](const QString &aCaption, int,
                                                         const std::function<void()> &aRun) {
            LogMenu.append({aCaption, aRun});
        };
        DataHooks->MessageLogWindow.Show = [this] { ++Shows; };
        DataHooks->MessageLogWindow.Save = [this](int aMaxLength) { Saves << aMaxLength; };
    }
    QList<TLogLine> Log;
    QList<std::pair<QString, std::function<void()>>> LogMenu;
    int Shows = 0;
    QList<int> Saves;
};

} // namespace

TEST_F(ApplicationServices, MessageLogItemsAndTheLogKeptAtClose)
{
    RecordTheLog();
    auto form = NewForm(100);
    form->AddItemsToExtrasMenu();
    Activate(*form);
    // A window is activated many times in its life; the second event shows that the log's menu
    // item is not added again.
    Activate(*form);
    ASSERT_EQ(LogMenu.size(), 1); // the first activation only
    EXPECT_EQ(LogMenu[0].first, QStringLiteral("Show recent comments by staff in the message log"));
    QAction *show = Item(form->pmExtras, QStringLiteral("Show Application Message Log"));
    ASSERT_NE(show, nullptr);
    show->trigger();
    EXPECT_EQ(Shows, 1);

    QAction *popups = Item(form->pmExtras, QStringLiteral("Show recent blue system \"pop up\" messages"));
    ASSERT_NE(popups, nullptr);
    popups->trigger();
    // One click gives a bracketed section: the start line, one body line holding the heading, and
    // the end line.
    ASSERT_EQ(Log.size(), 3);
    EXPECT_EQ(Log[0].Class, QStringLiteral("SectionStart"));
    EXPECT_TRUE(Log[1].Text.contains(QStringLiteral("Recent Messages (most recent first)")));
    EXPECT_EQ(Log[2].Class, QStringLiteral("SectionEnd"));

    form->SaveSettings();
    // Comparing the whole list checks two things: the log is saved exactly once, and with 20000 as
    // the maximum length.
    EXPECT_EQ(Saves, QList<int>{20000});
}

TEST_F(ApplicationServices, RecentCommentsGoToTheLogAsLinksWithTheirAuthor)
{
    RecordTheLog();
    // Rows left by an earlier run would clash with the fixed IDs inserted below.
    Side().Exec(QStringLiteral("DELETE FROM \"Comments\" WHERE \"ID\" IN (9301, 9302, 9303)"));
    Side().Exec(QStringLiteral("DELETE FROM \"People\" WHERE \"ID\" = 9311"));
    Side().Exec(QStringLiteral(
        "INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") VALUES (9311, 'Ann', 'Lee')"));
    // Each row covers one case: a completed comment with markup in its memo, one with neither name
    // nor memo, and one two months old that must be left out.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Comments\" (\"ID\", \"LinkTable\", \"LinkID\", \"Name\", \"Memo\", \"AuthorID\", "
        "\"Complete\", \"DateCreated\") VALUES "
        "(9301, 'People', 12, 'Call back', '<script>x</script> & more', 9311, 1, NOW() - INTERVAL 2 DAY), "
        "(9302, 'Organisations', 11004, NULL, NULL, 1, 0, NOW() - INTERVAL 1 DAY), "
        "(9303, 'People', 13, 'Too old', 'x', 1, 0, NOW() - INTERVAL 2 MONTH)"));
    auto form = NewForm(100);
    form->ShowRecentCommentsClick();
    QList<TLogLine> mine;
    // The database may hold other comments, so only the links of the test's own rows and the
    // heading are kept. "People, 13" is let through on purpose: if the old comment were listed,
    // the count would be 4 instead of 3.
    for (const TLogLine &l : Log)
        if (l.Link == QLatin1String("People, 12") || l.Link == QLatin1String("Organisations, 11004") ||
            l.Link == QLatin1String("People, 13") || l.Class == QLatin1String("SectionHeading"))
            mine << l;
    ASSERT_EQ(mine.size(), 3) << "the month's comments, then the heading";
    // The log runs from older to newer, so the two-day-old comment 9301 comes before 9302 from
    // yesterday, and the heading comes last.
    EXPECT_TRUE(mine[0].Text.contains(QStringLiteral("Call back (COMPLETE)")));
    EXPECT_TRUE(mine[0].Text.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_FALSE(mine[0].Text.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(mine[0].Hidden.startsWith(QStringLiteral("Ann Lee added a comment to <b>People</b>")));
    EXPECT_TRUE(mine[1].Text.contains(QStringLiteral("-no name-")));
    // Author 1 appears as "I" where 9311 appears by name; the two spaces after it are part of the
    // expected text.
    EXPECT_TRUE(mine[1].Hidden.startsWith(QStringLiteral("I  added a comment to <b>Organisations</b>")));
    EXPECT_EQ(mine[2].Text, QStringLiteral("25 most recently added Comments"));
}

TEST_F(ApplicationServices, UIDDashboardItemNeedsTheUpdateProcedures)
{
    // The item is offered on this machine's server only; the test's session says it is one, whether it
    // reached the server through its socket or through 127.0.0.1, so the item depends on the procedure.
    ASSERT_TRUE(DBObject()->Sess);
    const QString address = std::exchange(DBObject()->Sess->RemoteAddress, QStringLiteral("127.0.0.1"));
    // A failed ASSERT leaves the test early, so the address is put back by a guard and not by a
    // last statement. The session is checked again because it may be gone by then.
    const auto restore = qScopeGuard([address] {
        if (DBObject()->Sess)
            DBObject()->Sess->RemoteAddress = address;
    });
    const QString caption = QStringLiteral("Show UID Management Dashboard");
    {
        auto form = NewForm(100);
        form->AddSystemMenu();
        QAction *item = Item(form->pmSystem, caption);
        ASSERT_NE(item, nullptr);
        // The item opens the dashboard's page after the question, and only once.
        int made = 0;
        // The hook holds a reference to made, which lives only in this block, so the item must not
        // be triggered through it after the block ends.
        FormsSeam().MakeUIDDashboard = [&made](QWidget *aParent) -> QWidget * {
            ++made;
            return new QWidget(aParent);
        };
        Responder.Answer(false);
        item->trigger();
        EXPECT_FALSE(form->PageControl->PageExists(QStringLiteral("UID Management")));
        Responder.Answer(true);
        item->trigger();
        ASSERT_TRUE(form->PageControl->PageExists(QStringLiteral("UID Management")));
        EXPECT_EQ(form->PageControl->ActivePage()->Caption(), QStringLiteral("UID Management"));
        // Moving to another page first makes the next trigger prove that it brings the existing
        // page back to the front.
        form->PageControl->SendFocusToPage(QStringLiteral("System Entities"));
        item->trigger();
        EXPECT_EQ(form->PageControl->ActivePage()->Caption(), QStringLiteral("UID Management"));
        EXPECT_EQ(made, 1);
        // Three triggers but two questions: one declined, one accepted, and none for the last,
        // which finds the page already open.
        EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 2);
        EXPECT_TRUE(Responder.Unanswered.isEmpty());
    }
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"Updates_LogUpdatesWaiting\""));
    {
        // A new window is needed because the item is looked for when the System menu is added.
        auto form = NewForm(100);
        form->AddSystemMenu();
        EXPECT_EQ(Item(form->pmSystem, caption), nullptr);
    }
    // Leaves a procedure of this name in place for later tests. The check above is an EXPECT, so
    // this line is reached even when it fails.
    Side().Exec(QStringLiteral("CREATE PROCEDURE \"Updates_LogUpdatesWaiting\"() SELECT 1"));
}

TEST_F(ApplicationServices, HintsReachTheStatusBarOnlyWhileRouted)
{
    auto form = NewForm(100);
    // Held by reference, so each call below uses whatever hook is installed at that moment.
    const auto &hint = FoundationSeam().ApplicationHint;
    ASSERT_TRUE(hint);
    hint(QStringLiteral("before activation"));
    EXPECT_NE(form->MainStatusBar->Comment(), QStringLiteral("before activation"));
    Activate(*form);
    hint(QStringLiteral("Show the tree"));
    EXPECT_EQ(form->MainStatusBar->Comment(), QStringLiteral("Show the tree"));
    Responder.Answer(false); // "Exit ... Are you sure?" declined
    form->tbCloseClick(nullptr);
    hint(QStringLiteral("after the close button"));
    // The window stays open because the question was declined, yet hints no longer reach it, and
    // the bar keeps the last text it received.
    EXPECT_EQ(form->MainStatusBar->Comment(), QStringLiteral("Show the tree"));
}

TEST_F(ApplicationServices, SystemDataViewersStandBesideTheTiles)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" IN (9401, 9402)"));
    // The type IDs are looked up by name. As these are inner joins, a missing "System", "Record"
    // or "Dataviewer" type would silently insert no row.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Resources\" (\"ID\", \"Name\", \"SQLStr\", \"LocationID\", \"ComponentID\") "
        "SELECT v.ID, v.Name, 'SELECT 1 AS One', L.ID, C.ID FROM (SELECT 9401 AS ID, 'Sales Today' AS Name, "
        "'System' AS Loc UNION ALL SELECT 9402, 'Not The System', 'Record') v "
        "JOIN \"Types\" L ON L.\"Name\" = v.Loc AND L.\"LinkTable\" = 'Resources' AND L.\"LinkField\" = "
        "'LocationID' JOIN \"Types\" C ON C.\"Name\" = 'Dataviewer' AND C.\"LinkTable\" = 'Resources' "
        "AND C.\"LinkField\" = 'ComponentID'"));
    // The query must be reopened before the window is built, or the rows just inserted would not
    // be among those it holds.
    ResourcesQ()->Reopen();
    QStringList made;
    DataHooks->ResourceViews.insert(QStringLiteral("Dataviewer"),
                                    [&made](TvqResource &aResource, TvqResourceRun &aRun) -> QWidget * {
                                        made << aResource.ResName + QStringLiteral(": ") + aRun.SQL.SQLStr;
                                        auto *view = new QWidget(aRun.Parent);
                                        aRun.Parent->layout()->addWidget(view);
                                        return view;
                                    });
    QList<QWidget *> placed;
    FormsHooks->AddToViewEntities = [&placed](QWidget *, QWidget *aControl) { placed << aControl; };
    auto form = NewForm(100);
    // Nothing was activated or clicked, so building the window is enough to make the viewer. 9402
    // is absent because its location is "Record".
    EXPECT_EQ(made, QStringList{QStringLiteral("Sales Today: SELECT 1 AS One")});
    ASSERT_EQ(placed.size(), 1);
    EXPECT_EQ(placed[0]->parentWidget(), form->ViewEntities);
}

TEST_F(ApplicationServices, RecentRecordsMenuSaysWhenItIsEmpty)
{
    // No test of this program opens a record, so the list is empty.
    auto form = NewForm(100);
    TvqPopupMenu *recent = form->MainToolbar->pmRecent;
    ASSERT_NE(recent, nullptr);
    // Emitting the signal fills the menu as opening it would, without putting a popup on screen.
    Q_EMIT recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_EQ(recent->actions().first()->text(), QStringLiteral("No records opened yet"));
    EXPECT_FALSE(recent->actions().first()->isEnabled());
}
