// The status bar: the message history, pane widths, the version and resource menus, and the memory
// figures read from the kernel's text.
#include "foundation/uToolbars.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/support/ScriptedResponder.h"

#include "foundation/uFrameworkHooks.h"
#include "platform/rtl/Seam.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QResizeEvent>
#include <gtest/gtest.h>

namespace {

// Drives a TvqStatusBar through its setters and popup calls and checks the panes, menus and
// figures that result. Tests that need connection details build a Facts first, so the bar finds
// fixed answers behind the ConnectionFacts hook, then open a popup and read the menu back through
// Captions. Captions lists separators as "-" and strips accelerator marks, so an index into its
// result is also an index into the menu's actions(). The pane widths and memory figures are also
// checked through free functions, with numbers that can be worked by hand.
QStringList Captions(const QMenu *menu)
{
    QStringList captions;
    for (const QAction *item : menu->actions())
        captions << (item->isSeparator() ? QStringLiteral("-") : StripAccelerators(item->text()));
    return captions;
}

struct Facts
{
    // Tests declare Facts before the bar, so C++ destroys the bar first and the hook is in place
    // for the bar's whole life.
    TScopedSeam<TvqFoundationSeam> Seam{FoundationSeam()};
    Facts()
    {
        // Later assertions depend on these values: "Data" comes back as "DATA" in the version
        // menu, and the address and port appear in the message text.
        Seam->ConnectionFacts = [] {
            TvqConnectionFacts f;
            f.DatabaseName = QStringLiteral("Data");
            f.EngineVersion = QStringLiteral("10.11");
            f.ConnectionDetails = QStringLiteral("Remote: 127.0.0.1:12010");
            f.AuthorName = QStringLiteral("Ann O'Neil");
            f.RemoteAddress = QStringLiteral("127.0.0.1");
            f.RemotePort = 12010;
            f.ConfigFolder = QStringLiteral("/tmp/config");
            return f;
        };
    }
};

} // namespace

TEST(StatusBar, MessagesGoIntoAHistoryOfTheLastForty)
{
    QMainWindow window;
    TvqStatusBar bar(&window);
    EXPECT_EQ(window.statusBar(), &bar);
    // A single blank clears the pane's text but is not a message, so the history stays empty. The
    // same holds below for a null string and for the pane's own tooltip handed back as a comment.
    bar.SetComment(QStringLiteral(" "));
    EXPECT_EQ(bar.RzStatusPane->text(), QStringLiteral(" "));
    ASSERT_TRUE(bar.HistoryList);
    EXPECT_EQ(bar.HistoryList->Count(), 0);
    bar.SetComment(QString());
    bar.SetComment(bar.RzStatusPane->toolTip());
    EXPECT_EQ(bar.HistoryList->Count(), 0);
    bar.SetComment(QStringLiteral("Saved"));
    // Repeating the message just shown adds no second entry.
    bar.SetComment(QStringLiteral("Saved"));
    EXPECT_EQ(bar.HistoryList->Count(), 1);
    EXPECT_EQ(bar.Comment(), QStringLiteral("Saved"));
    // A message of two lines shows whole on the pane's one line.
    bar.SetComment(QStringLiteral("-People- \n\rAll Records grid-view loaded"));
    // The blank and the "\n\r" after "-People-" shrink to one space between them.
    EXPECT_EQ(bar.RzStatusPane->text(), QStringLiteral("-People- All Records grid-view loaded"));
    EXPECT_GE(bar.RzStatusPane->height(), bar.RzStatusPane->fontMetrics().height());
    // The history already holds "Saved" and the People message, so these forty make 42 in all. The
    // 41st pushes out "Saved" and the 42nd the People message, leaving Message 1 to 40; heading
    // and separator bring the menu to 42 entries.
    for (int i = 1; i <= 40; ++i)
        bar.SetComment(QStringLiteral("Message %1 with \"quotes\" & \\").arg(i));
    bar.HistoryMenuPopup();
    const QStringList menu = Captions(bar.HistoryMenu);
    ASSERT_EQ(menu.size(), 42);
    EXPECT_EQ(menu[0], QStringLiteral("RECENT MESSAGES: "));
    EXPECT_EQ(menu[1], QStringLiteral("-"));
    // "Saved" was the oldest and went with the 41st message.
    EXPECT_EQ(menu[2], StripAccelerators(QStringLiteral("Message 1 with \"quotes\" & \\")));
    EXPECT_EQ(menu[41], StripAccelerators(QStringLiteral("Message 40 with \"quotes\" & \\")));
    EXPECT_EQ(TvqPopupMenu::ImageIndex(bar.HistoryMenu->actions()[0]), 174);
    EXPECT_EQ(TvqPopupMenu::ImageIndex(bar.HistoryMenu->actions()[2]), 138);
    // Opening again rebuilds rather than adds.
    bar.HistoryMenuPopup();
    EXPECT_EQ(bar.HistoryMenu->actions().size(), 42);
}

TEST(StatusBar, PanesTakeTheirWidthsOnResize)
{
    struct Case
    {
        int width;
        int message;
    };
    // The message pane gets what the fixed panes leave: 600 - 554 = 46 and 1280 - 554 = 726. At
    // 300 the remainder would be -254 and is held at 0.
    for (const Case &c : {Case{600, 46}, Case{1280, 726}, Case{300, 0}}) {
        const TvqStatusPaneWidths w = StatusPaneWidths(c.width);
        EXPECT_EQ(w.Message, c.message) << c.width;
        // The fixed panes are 30 + 170 + 110 + 100 + 120 = 530, and 24 more makes 554. Changing
        // one pane's width also shifts the message figures above.
        EXPECT_EQ(w.Resource + w.Clock + w.Version + w.Progress + w.User + 24, 554);
    }
    Facts facts;
    QWidget owner;
    TvqStatusBar bar(&owner);
    bar.resize(600, 24);
    // Qt holds back the resize event of a widget that is not shown, so the test delivers it by
    // hand to make the bar lay out its panes.
    QResizeEvent resize(QSize(600, 24), QSize(0, 0));
    QCoreApplication::sendEvent(&bar, &resize);
    EXPECT_EQ(bar.RzStatusPane->maximumWidth(), 46);
    EXPECT_EQ(bar.RzClockStatus->width(), 170);
    EXPECT_EQ(bar.RzResourceStatus->width(), 30);
    EXPECT_EQ(bar.RzVersionInfoStatus->width(), 110);
    EXPECT_EQ(bar.RzProgressStatus->width(), 100);
    EXPECT_EQ(bar.RzStatusPaneAuthor->width(), 120);
    // SetAuthor is never called here; the name comes from AuthorName in the facts.
    EXPECT_EQ(bar.RzStatusPaneAuthor->text(), QStringLiteral("Ann O'Neil"));
}

TEST(StatusBar, AuthorProgressAndVersion)
{
    QWidget owner;
    TvqStatusBar bar(&owner);
    bar.SetAuthor(QStringLiteral("Ann"));
    // The second name replaces the first on the pane, while the tooltip keeps both in the order
    // they were set.
    bar.SetAuthor(QStringLiteral("Bob"));
    EXPECT_EQ(bar.Author(), QStringLiteral("Bob"));
    EXPECT_EQ(bar.RzStatusPaneAuthor->text(), QStringLiteral("Bob"));
    EXPECT_EQ(bar.RzStatusPaneAuthor->toolTip(),
              QStringLiteral("Name of user currently logged on\n\rAnn\n\rBob"));
    bar.Progress(30);
    // Progress adds to the value: 30 + 90 = 120, which stops at 100. Setting it instead would show
    // 90.
    bar.Progress(90);
    EXPECT_EQ(bar.RzProgressStatus->value(), 100);
    bar.ResetProgress();
    EXPECT_EQ(bar.RzProgressStatus->value(), 0);
    EXPECT_EQ(bar.RzVersionInfoStatus->text(), ProgramVersionText());
    EXPECT_EQ(ProgramVersionText().count(u'.'), 3);
}

TEST(StatusBar, VersionMenuIsFilledOnceAndItsItemsTellTheDetails)
{
    Facts facts;
    QWidget owner;
    TvqStatusBar bar(&owner);
    bar.VersionMenuPopup();
    // The second opening must leave the eight entries as they are; filling again would give
    // sixteen.
    bar.VersionMenuPopup();
    const QStringList captions = Captions(bar.VersionMenu);
    ASSERT_EQ(captions.size(), 8);
    EXPECT_EQ(captions[0], QStringLiteral("DBName: DATA"));
    EXPECT_EQ(captions[1], QStringLiteral("VERSION INFO"));
    EXPECT_EQ(captions[3],
              QStringLiteral("Version Number: ") + ProgramVersionText() + QStringLiteral(" (64bit)"));
    EXPECT_EQ(captions[4], QStringLiteral("DB Engine Number: 10.11"));
    EXPECT_EQ(captions[6], QStringLiteral("Author: Brevan"));
    EXPECT_EQ(captions[7], QStringLiteral("Remote: 127.0.0.1:12010"));
    EXPECT_EQ(TvqPopupMenu::ImageIndex(bar.VersionMenu->actions()[7]), 204);

    TvqScriptedResponder responder;
    // Declared after the responder so that it is destroyed first and never outlasts the object it
    // refers to.
    TvqScopedResponder scope(responder);
    bar.VersionMenu->actions()[1]->trigger();
    bar.VersionMenu->actions()[0]->trigger(); // the database line has no click
    ASSERT_EQ(responder.Asked.size(), 1);
    const QString text = responder.Asked[0].Text;
    // The mixed "\n\r" and "\r\n" breaks are part of the expected text, so tidying them in the
    // message breaks this check.
    EXPECT_TRUE(text.startsWith(QStringLiteral("CURRENT LOCAL SYSTEM VERSION INFO  \n\rDBName: DATA\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("IP Address: 127.0.0.1 Port: 12010\n\r"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("Config Folder: /tmp/config"))) << text.toStdString();
}

TEST(StatusBar, ResourceMenuReadsTheMemoryAtEachOpening)
{
    QWidget owner;
    TvqStatusBar bar(&owner);
    bar.ResourceMenuPopup();
    // Still four entries after two openings, so the old lines are replaced and not added to.
    bar.ResourceMenuPopup();
    const QStringList captions = Captions(bar.ResourceMenu);
    ASSERT_EQ(captions.size(), 4);
    EXPECT_EQ(captions[0], QStringLiteral("CURRENT SYSTEM RESOURCES"));
    // The figures are those of the machine running the test, so only the fixed words around them
    // are compared.
    EXPECT_TRUE(captions[2].startsWith(QStringLiteral("Current resource usage: ")))
        << captions[2].toStdString();
    EXPECT_TRUE(captions[3].endsWith(QStringLiteral("mb free"))) << captions[3].toStdString();
    const TvqMemoryStatus now = MemoryStatus();
    EXPECT_GT(now.TotalKB, 0);
    EXPECT_GE(now.LoadPercent, 0);
    EXPECT_LE(now.LoadPercent, 100);
}

TEST(StatusBar, MemoryFiguresFromTheKernelsText)
{
    struct Case
    {
        const char *name;
        const char *text;
        qint64 total, available;
        int load;
    };
    // With MemAvailable given, MemFree is ignored: (1000 - 250) / 1000 is a load of 75. Without
    // it, free, buffers and cached are summed: 100 + 50 + 350 = 500, a load of 50. Empty text has
    // a total of 0 and must give load 0 without dividing by it. Available above the total is cut
    // to the total, so the load is 0 and not negative.
    const Case cases[] = {
        {"available given", "MemTotal:  1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\n", 1000, 250, 75},
        {"older kernel", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 350 kB\n", 1000, 500,
         50},
        {"empty", "", 0, 0, 0},
        {"available above total", "MemTotal: 10 kB\nMemAvailable: 20 kB\n", 10, 10, 0},
    };
    for (const Case &c : cases) {
        const TvqMemoryStatus s = ParseMemInfo(QString::fromLatin1(c.text));
        EXPECT_EQ(s.TotalKB, c.total) << c.name;
        EXPECT_EQ(s.AvailableKB, c.available) << c.name;
        EXPECT_EQ(s.LoadPercent, c.load) << c.name;
    }
}
