// The saved-searches drop-down: listing, choosing (one ticked at a time), the inputs it builds for
// the chosen search's placeholders, the WHERE text it hands on, and what it leaves to the search form.
#include "data/db_fixture.h"
#include "tests/support/ServerFixture.h"

#include "data/uDBLogOn.h"
#include "forms/uGridsSearches.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Adds searches to the drop-down's panel by hand, chooses rows and clicks as a user would, then
// compares what comes out. SetUp connects to the test database and hooks OnSearchDone, so each
// finished search adds one row of four texts to Done: name, WHERE text, settings and ID. Messages
// shown to the user are read back through Told. The hook has to be in place before a search is
// clicked, or nothing is recorded.
class SearchesTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        ConnectToTestDatabase();
        SetAuthorID(7);
        // Counted after connecting, so that timed messages from the set-up itself can be skipped
        // later with mid(TimedBefore).
        TimedBefore = int(Told(TvqDialogKind::TimedMessage).size());
        Panel = Edit.SearchesPanel();
        Panel->OnSearchDone = [this](const QString &aName, const QString &aWhere, const QString &aSettings,
                                     int aID) {
            Done << QStringList{aName, aWhere, aSettings, QString::number(aID)};
        };
    }

    TvqGridSearchPopupEdit Edit;
    TvqGridSearchesPanel *Panel = nullptr;
    QList<QStringList> Done;
    int TimedBefore = 0;
};

TEST_F(SearchesTest, AnEmptyListIsSmallAndSearchesForEverything)
{
    EXPECT_EQ(Edit.text(), QStringLiteral("Basic Search"));
    // The height is 20 for each listed search plus 108 and 55, so an empty list gives 0 + 108 + 55
    // = 163 and the two searches of the next test give 203.
    EXPECT_EQ(Panel->PanelHeight(), 163);
    Panel->SearchClick();
    ASSERT_EQ(Done.size(), 1);
    EXPECT_EQ(Done[0], (QStringList{QString(), QString(), QString(), QStringLiteral("0")}));
}

TEST_F(SearchesTest, TheChosenSearchGetsItsInputsAndItsFilledText)
{
    // Customer Name stands twice in the text but gets a single input, found under its key with the
    // blank removed. That input adds 40 to the 108 of ControlsHeight.
    Panel->AddSearch(
        11, QStringLiteral("By customer"),
        QStringLiteral("\"Customer\" = [STR Customer Name] OR \"Alias\" LIKE '%[STR Customer Name]%' "
                       "AND \"Paid\" = [BOOL Paid]"),
        QStringLiteral("one customer"));
    Panel->AddSearch(12, QStringLiteral("Large"), QStringLiteral("\"Amount\" > [NUM Least]"), QString());
    EXPECT_EQ(Panel->PanelHeight(), 2 * 20 + 108 + 55);
    EXPECT_EQ(Panel->CurrentSearchStr().left(12), QStringLiteral("\"Customer\" ="))
        << "the first when none is ticked";
    EXPECT_EQ(Panel->CurrentID(), -1);

    Panel->ChooseRow(0);
    EXPECT_EQ(Panel->CurrentID(), 11);
    EXPECT_EQ(Panel->SelectedSearchName(), QStringLiteral("By customer"));
    auto *edit = qobject_cast<QLineEdit *>(Panel->InputByKey(QStringLiteral("CustomerName")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Panel->InputByKey(QStringLiteral("Paid")), nullptr) << "True/False is left to the search form";
    EXPECT_EQ(Panel->ControlsHeight, 108 + 40);
    edit->setText(QStringLiteral("O'Brien"));
    Panel->SearchClick();
    ASSERT_EQ(Done.size(), 1);
    EXPECT_EQ(Done[0][0], QStringLiteral("By customer"));
    // A placeholder standing alone becomes a quoted literal with a blank on each side, while one
    // inside an existing literal gets only its quote doubled, as in '%O''Brien%'. The BOOL
    // placeholder passes through unfilled.
    EXPECT_EQ(Done[0][1],
              QStringLiteral("\"Customer\" =  'O''Brien'  OR \"Alias\" LIKE '%O''Brien%' AND \"Paid\" = "
                             "[BOOL Paid]   "));

    Panel->ChooseRow(1);
    EXPECT_EQ(Panel->CurrentID(), 12) << "one ticked at a time";
    // 12a is no number, so SearchClick tells one message and never reaches OnSearchDone; Done
    // stays at the one row from before.
    qobject_cast<QLineEdit *>(Panel->InputByKey(QStringLiteral("Least")))->setText(QStringLiteral("12a"));
    Panel->SearchClick();
    EXPECT_EQ(Done.size(), 1) << "a number that is none is refused";
    EXPECT_EQ(Told(TvqDialogKind::Message).size(), 1);
    Panel->ChooseRow(1);
    EXPECT_EQ(Panel->CurrentID(), -1) << "a second click unticks";

    Panel->ClearSearchClick();
    ASSERT_EQ(Done.size(), 2);
    EXPECT_EQ(Done[1][1], QString());
}

TEST_F(SearchesTest, DescriptionsStartInOneColumnThatALongNameCannotPushAway)
{
    const QFontMetrics fm(Panel->SearchCheckList->font());
    Panel->AddSearch(1, QStringLiteral("X"), QStringLiteral("1=1"), QStringLiteral("short"));
    Panel->AddSearch(2, QStringLiteral("Open orders"), QStringLiteral("1=1"),
                     QStringLiteral("not delivered"));
    // The argument is the row width to share out: with 300, the name column may take at most 150,
    // however long a name is.
    const int names = Panel->NameColumnWidth(300);
    EXPECT_GT(names, fm.horizontalAdvance(QStringLiteral("Open orders"))) << "past the longest name";
    EXPECT_LT(names, fm.horizontalAdvance(QStringLiteral("Open orders")) + 30) << "and not far past it";
    Panel->AddSearch(3, QString(300, u'W'), QStringLiteral("1=1"), QStringLiteral("long"));
    EXPECT_LE(Panel->NameColumnWidth(300), 150) << "descriptions keep half the row";
    Panel->ChooseRow(2);
    EXPECT_EQ(Panel->SelectedSearchName(), QString(300, u'W')) << "the item keeps name and description";
}

TEST_F(SearchesTest, MissingListsAreReportedAndBuildNothing)
{
    // Each of the three placeholders fails in its own way: the types one with a plain message, the
    // other two with a timed message each, in the order they stand in the text. No input is built,
    // so the height stays at 108.
    Panel->AddSearch(
        13, QStringLiteral("Kinds"),
        QStringLiteral("\"Kind\" = [LUTypes Kind] AND \"P\" = [LU NoSuchResource] AND [EO NoSuchTable]"),
        QString());
    Panel->ChooseRow(0);
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{TypesFormatMessage});
    const QStringList timed = Told(TvqDialogKind::TimedMessage).mid(TimedBefore);
    ASSERT_EQ(timed.size(), 2);
    EXPECT_TRUE(
        timed[0].startsWith(QStringLiteral("No Database Resource has been created for NoSuchResource")));
    EXPECT_TRUE(timed[1].endsWith(QStringLiteral("ERR: uGrids 608")));
    EXPECT_EQ(Panel->ControlsHeight, 108);
}

TEST_F(SearchesTest, EnterInTheEditLoadsEverythingAsBasicSearch)
{
    Edit.show();
    QTest::keyClick(&Edit, Qt::Key_Return);
    ASSERT_EQ(Done.size(), 1);
    // Enter reports the name Basic Search, whereas SearchClick on an empty list reports an empty
    // name. Both hand on an empty WHERE text.
    EXPECT_EQ(Done[0][0], QStringLiteral("Basic Search"));
    EXPECT_EQ(Done[0][1], QString());
}

TEST_F(SearchesTest, EditingOrResettingWithoutAChosenSearchSaysSo)
{
    Edit.EditSearchClick();
    Edit.ResetSettingsClick();
    EXPECT_EQ(Told(TvqDialogKind::Message), (QStringList{QStringLiteral("No search yet selected"),
                                                         QStringLiteral("No search yet selected")}));
}

} // namespace
