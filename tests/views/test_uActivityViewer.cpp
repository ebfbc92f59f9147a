// The activity viewer against the real server, with rows made by the activity log: the placeholder
// page, providers shown and unticked, links that run their item whatever their names hold, lost
// links, and a failing provider beside working ones.
#include "views_fixture.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uGUISubClasses.h"
#include "platform/rtl/Html.h"
#include "views/uActivityViewer.h"
#include "views/uDashboards.h"
#include "views/uViewsHooks.h"

#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// A link text and the four parts it should split into. Type 0 marks a text that cannot be split.
struct TLinkCase
{
    const char *Name;
    QString Text;
    int Type;
    QString Table;
    int RecordID;
    QString LinkName;
};

class ActivityLinks : public ::testing::TestWithParam<TLinkCase>
{
};

TEST_P(ActivityLinks, SplitIntoTheirFourParts)
{
    const TLinkCase &c = GetParam();
    const TvqActivityLink link = ParseActivityLink(c.Text);
    EXPECT_EQ(link.ActivityType, c.Type);
    EXPECT_EQ(link.LinkTable, c.Table);
    EXPECT_EQ(link.RecordID, c.RecordID);
    EXPECT_EQ(link.Name, c.LinkName);
    // A text that does not parse leaves nothing to rebuild it from, so the way back to text is
    // checked only for links with a type.
    if (c.Type) {
        EXPECT_EQ(ActivityLinkText(link), c.Text);
    }
}

// Only the first three commas separate parts: "1,VwMaster,0,Pay, then ship" gives 1, VwMaster and
// 0, and the rest, with its comma, is the name. The table may be empty, but a text with only two
// parts yields an empty link.
INSTANTIATE_TEST_SUITE_P(
    Texts, ActivityLinks,
    ::testing::Values(TLinkCase{"plain", "6,VwMaster,0,All Masters", 6, "VwMaster", 0, "All Masters"},
                      TLinkCase{"comma_in_name_keeps_the_rest", "1,VwMaster,0,Pay, then ship", 1, "VwMaster",
                                0, "Pay, then ship"},
                      TLinkCase{"no_table", "5,,0,Monthly", 5, "", 0, "Monthly"},
                      TLinkCase{"record_dashboard", "2,VwMaster,501,Vw Sales Board", 2, "VwMaster", 501,
                                "Vw Sales Board"},
                      TLinkCase{"too_short", "2,VwMaster", 0, "", 0, ""}),
    [](const ::testing::TestParamInfo<TLinkCase> &i) { return std::string(i.param.Name); });

class ActivityViewer : public TViewsTest
{
  protected:
    void SetUp() override
    {
        TViewsTest::SetUp();
        StartViews();
        LoadEntities();
        Pages = std::make_unique<TvqPageControl>(Window.get());
    }
    // Both objects are built with Window as their parent but owned by these pointers, so they must
    // go before the base class tears down. If the parent were deleted first it would delete them
    // too, and the pointers would dangle.
    void TearDown() override
    {
        Viewer.reset();
        Pages.reset();
        TViewsTest::TearDown();
    }
    // Builds the page from the log as it stands, so a test logs its activities before calling
    // this. A second call destroys the earlier viewer and any reference to it.
    TvqAppActivityViewer &NewViewer()
    {
        Viewer = std::make_unique<TvqAppActivityViewer>(Window.get());
        Viewer->LoadContent();
        return *Viewer;
    }
    // The links of the page as the panel's document holds them.
    QStringList Links() const
    {
        QStringList hrefs;
        for (QTextBlock b = Viewer->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                // Formatting can split one link over several fragments with the same href. Repeats
                // are dropped, so the size of the list is the number of different links.
                const QString href = it.fragment().charFormat().anchorHref();
                if (!href.isEmpty() && !hrefs.contains(href))
                    hrefs << href;
            }
        return hrefs;
    }
    std::unique_ptr<TvqAppActivityViewer> Viewer;
    std::unique_ptr<TvqPageControl> Pages;
};

} // namespace

TEST_F(ActivityViewer, WithoutActivityThePlaceholderShows)
{
    TvqAppActivityViewer &v = NewViewer();
    EXPECT_TRUE(v.HTML().contains(QStringLiteral("Currently blank, don't worry, it will fill")));
    EXPECT_EQ(v.ContentItemsCount, 4);
    // 1800000 milliseconds is 30 minutes.
    EXPECT_EQ(v.RegularTimer->interval(), 1800000);
    EXPECT_TRUE(v.RegularTimer->isActive());
}

TEST_F(ActivityViewer, ProvidersShowNewestAddedFirstAndAnUntickedOneGoes)
{
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("All Masters"), QStringLiteral("VwMaster"), 0, 1);
    TvqDBLog::LogActivity(aatActions, QStringLiteral("Recount"), QStringLiteral("VwMaster"), 0, 1);
    TvqAppActivityViewer &v = NewViewer();
    const QString html = v.HTML();
    const qsizetype actions = html.indexOf(QLatin1String("Favourite Actions"));
    const qsizetype searches = html.indexOf(QLatin1String("Favourite Searches"));
    // indexOf gives -1 for a missing heading, and -1 would pass the comparison below as "first",
    // so both headings must be found before their order is checked.
    ASSERT_GE(actions, 0);
    ASSERT_GE(searches, 0);
    EXPECT_LT(actions, searches);
    EXPECT_TRUE(html.contains(QStringLiteral("VwMaster: All Masters")));

    // The log rows stay as they are, so the Searches section can vanish only because its provider
    // was unticked.
    v.ToggleContent(1); // "View Favourite Searches"
    v.LoadContent();
    EXPECT_FALSE(v.HTML().contains(QStringLiteral("Favourite Searches")));
    EXPECT_TRUE(v.HTML().contains(QStringLiteral("Favourite Actions")));
}

TEST_F(ActivityViewer, LinksRunTheirItemWhateverTheNameHolds)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("VwMaster"));
    ASSERT_NE(bo, nullptr);
    // The comma also separates the parts of a link, and the other marks have a meaning in HTML.
    // The link must still lead back to exactly this name.
    const QString name = QStringLiteral("Mark <Paid>, 'quick' & \"now\"");
    int ran = 0;
    bo->AddAction(
        name, [&ran](TvqAction *) { ++ran; }, atAction, atEntity, 0, 30);
    TvqDBLog::LogActivity(aatActions, name, QStringLiteral("VwMaster"), 0, 1);
    TvqAppActivityViewer &v = NewViewer();
    EXPECT_TRUE(v.HTML().contains(HtmlEscape(name)));
    // Taken from the parsed document and not from the HTML text, so the href is already unescaped,
    // as it would be when a user clicks it.
    const QStringList links = Links();
    ASSERT_EQ(links.size(), 1);
    v.ActivityLinkClick(links[0]);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
}

TEST_F(ActivityViewer, AMenuCaptionsAmpersandsShowAsTheMenuShowsThem)
{
    // In a menu caption a single ampersand marks the shortcut letter and is not shown, while a
    // double one shows as one. The page should read "Open & Paid", written with &amp; in the HTML.
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("&Open && Paid"), QStringLiteral("VwMaster"), -1, 1);
    TvqAppActivityViewer &v = NewViewer();
    EXPECT_TRUE(v.HTML().contains(QStringLiteral(">VwMaster: Open &amp; Paid</a>")))
        << v.HTML().toStdString();
    const QStringList links = Links();
    ASSERT_EQ(links.size(), 1);
    // The link keeps the caption as logged, with its ampersands, although the page shows the
    // cleaned one.
    EXPECT_TRUE(links[0].contains(QStringLiteral("&Open && Paid"))) << links[0].toStdString();
}

TEST_F(ActivityViewer, DeletedRecordsDashboardIsALostLinkAndOnlyItsOwnRowsGo)
{
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\" FROM \"VwMaster\" WHERE \"ID\" = %d"));
    // The first row points at a record that does not exist, the second at a dashboard that is not
    // in Resources, and the third shares the first one's name but is a search.
    TvqDBLog::LogActivity(aatAnalysis, QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 999, 1);
    TvqDBLog::LogActivity(aatAnalysis, QStringLiteral("Gone Board"), QStringLiteral("VwMaster"), 0, 1);
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0, 1);
    TvqAppActivityViewer &v = NewViewer();
    // A dashboard no longer in Resources is not listed.
    EXPECT_FALSE(v.HTML().contains(QStringLiteral("Gone Board")));
    const QString link = QStringLiteral("2,VwMaster,999,Vw Sales Board");
    ASSERT_TRUE(Links().contains(link));
    v.ActivityLinkClick(link);
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().last(),
              QStringLiteral("The Link to this action has been lost, or was not set correctly, "
                             "sorry, cannot retrieve."));
    // Only the row behind the clicked link is deleted. Gone Board stays in the log though it is
    // not listed, and the search stays though it has the same name and table.
    EXPECT_EQ(Activities(), (QStringList{QStringLiteral("2|VwMaster|0|Gone Board"),
                                         QStringLiteral("6|VwMaster|0|Vw Sales Board")}));
    // The page is built again from the log, so the deleted row's link must be gone.
    v.LoadContent();
    EXPECT_FALSE(Links().contains(link));
}

TEST_F(ActivityViewer, ExistingRecordsDashboardRuns)
{
    AddResource(QStringLiteral("Vw Sales Board"), QStringLiteral("Grid"), QStringLiteral("VwMaster"),
                QStringLiteral("SELECT \"ID\" FROM \"VwMaster\" WHERE \"ID\" = %d"));
    TvqAppActivityViewer &v = NewViewer();
    // Runs the dashboard with record 0 first, so the 501 read at the end comes from the clicked
    // link.
    RunDashboardByName(QStringLiteral("Vw Sales Board"), QStringLiteral("VwMaster"), 0, Pages.get());
    v.ActivityLinkClick(QStringLiteral("2,VwMaster,501,Vw Sales Board"));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(DashboardList()->DashboardByName(QStringLiteral("Vw Sales Board"))->VariableID, 501);
}

TEST_F(ActivityViewer, FailingProviderShowsItsLineWhileTheOthersShow)
{
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("All Masters"), QStringLiteral("VwMaster"), 0, 1);
    TvqAppActivityViewer &v = NewViewer();
    auto *reports = qobject_cast<TvqActivityViewerCP *>(v.ContentList[0].second.data());
    ASSERT_NE(reports, nullptr);
    // The viewer has already loaded once with working queries. Breaking one provider's SQL now
    // makes just that one fail on the next load, and its section must show a failure line instead
    // of stopping the page.
    reports->SQLStr = QStringLiteral("SELECT NoSuchColumn FROM \"SystemDB\".ApplicationActivities");
    v.LoadContent();
    EXPECT_TRUE(v.HTML().contains(QStringLiteral("Content Stream for \"Favourite Reports\" Failed")));
    EXPECT_TRUE(v.HTML().contains(QStringLiteral("VwMaster: All Masters")));
}

TEST_F(ActivityViewer, ClearContentsEmptiesTheUsersLogAfterAsking)
{
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("All Masters"), QStringLiteral("VwMaster"), 0, 1);
    TvqAppActivityViewer &v = NewViewer();
    // The answer is queued first because the question is asked inside the click.
    Responder.Answer(true);
    v.ClearContentsClick();
    EXPECT_TRUE(Activities().isEmpty());
    EXPECT_TRUE(TimedMessages().contains(QStringLiteral("Done: Activities Cleared")));
    // The test does not load the content again, so the clearing itself must have redrawn the page.
    EXPECT_TRUE(v.HTML().contains(QStringLiteral("Currently blank")));
}
