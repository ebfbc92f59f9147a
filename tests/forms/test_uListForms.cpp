// The list forms against the real server: picking one and several entries, typing to search,
// cancelling, the comments and types pickers with texts that hold quotes, and the settings name.
#include "controls/uPickLists.h"
#include "forms/uListForms.h"
#include "forms_fixture.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uGUISubClasses.h"
#include "tests/support/ServerFixture.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Opens the pickers on real rows and checks both the result handed back and the tables afterwards.
// SetUp first deletes what an earlier run may have left and then inserts three comments for Stock
// and one for O'Brien, so the counts in the tests are exact. Functions queued in Drivers act on a
// window when a picker opens it, and Responder answers the questions asked on the way. Side()
// serves to read and write the tables apart from the forms under test.
class ListForms : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        Side().Exec(QStringLiteral("DELETE FROM \"Comments\" WHERE \"LinkTable\" IN ('Stock', 'O''Brien')"));
        Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"LinkTable\" = 'O''Brien'"));
        // The texts hold an ampersand and double quotes, and one table name holds a single quote,
        // doubled here for SQL, so that wrongly quoted or altered texts show up.
        Side().Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"Name\", \"Memo\") VALUES "
                                   "('Stock', 'a', 'Apples & pears'), ('Stock', 'b', 'Bananas'), "
                                   "('Stock', 'c', 'Cherries \"red\"'), ('O''Brien', 'd', 'Dates')"));
    }
    static TvqListPickRequest Request(const QString &aSettings, const QString &aSQL, bool aMulti = false)
    {
        TvqListPickRequest r;
        r.SettingsName = aSettings;
        r.Caption = QStringLiteral("Pick");
        r.SQLStr = aSQL;
        r.MultiSelect = aMulti;
        return r;
    }
    // The first column is the text listed and the second the ID returned. Sorting by Memo fixes
    // the order: Apples, Bananas, Cherries.
    const QString CommentsSQL = QStringLiteral(
        "SELECT \"Memo\", \"ID\" FROM \"Comments\" WHERE \"LinkTable\" = 'Stock' ORDER BY \"Memo\"");
};

TEST_F(ListForms, CheckListPicksSeveralAndCancelGivesNothing)
{
    // Queued before the picker is called, because the window opens and closes within that call.
    Drivers << [](QDialog &d) {
        auto &form = dynamic_cast<TvqSearchableCheckListForm &>(d);
        EXPECT_EQ(form.ItemsCount(), 4); // the blank no-choice entry first
        form.CheckItems({QStringLiteral("Apples & pears"), QStringLiteral("Cherries \"red\"")});
        return int(QDialog::Accepted);
    };
    const TvqListPickResult r =
        ListFormsPicker(Request(QStringLiteral("SearchableCheckListForm"), CommentsSQL, true));
    EXPECT_TRUE(r.Picked);
    EXPECT_EQ(r.SelectedItems, QStringLiteral("Apples & pears, Cherries \"red\""));
    // The IDs are given out by the server, so only their number is checked: two ticks, two IDs.
    EXPECT_EQ(r.SelectedIDs.split(QStringLiteral(", ")).size(), 2);

    // An entry is ticked before the window is rejected, to show that the tick does not leak into
    // the result.
    Drivers << [](QDialog &d) {
        dynamic_cast<TvqSearchableCheckListForm &>(d).CheckAnItem(QStringLiteral("Bananas"));
        return int(QDialog::Rejected);
    };
    const TvqListPickResult cancelled =
        ListFormsPicker(Request(QStringLiteral("SearchableCheckListForm"), CommentsSQL, true));
    EXPECT_FALSE(cancelled.Picked);
    EXPECT_TRUE(cancelled.SelectedItems.isEmpty());
}

TEST_F(ListForms, ControlsCheckListPicksComeHereWithTheirIDsTicked)
{
    const TEngineResult ids = Side().Query(QStringLiteral(
        "SELECT \"ID\" FROM \"Comments\" WHERE \"Memo\" IN ('Apples & pears', 'Bananas') ORDER BY \"Memo\""));
    ASSERT_EQ(ids.Rows.size(), 2);
    TvqCheckListPick pick;
    pick.Request = Request(QStringLiteral("SearchableCheckListForm"), CommentsSQL, true);
    // Joined with a comma and a blank, the same form in which SelectedIDs comes back.
    pick.SelectedIDs = ids.Rows[0][0].toString() + QStringLiteral(", ") + ids.Rows[1][0].toString();
    Drivers << [](QDialog &d) {
        auto &form = dynamic_cast<TvqSearchableCheckListForm &>(d);
        // The two entries are ticked before this function touches anything, so the IDs passed in
        // were matched to their texts.
        EXPECT_EQ(form.SelectedItems(), QStringLiteral("Apples & pears, Bananas"));
        form.CheckAnItem(QStringLiteral("Cherries \"red\""));
        return int(QDialog::Accepted);
    };
    Scope.reset(); // no scripted answer: the pick goes to the window
    const TvqListPickResult r = PickFromCheckList(pick);
    // The responder is put back in charge, so that later dialogs get scripted answers again.
    Scope = std::make_unique<TvqScopedResponder>(Responder);
    EXPECT_TRUE(r.Picked);
    EXPECT_EQ(r.SelectedItems, QStringLiteral("Apples & pears, Bananas, Cherries \"red\""));
    EXPECT_EQ(r.SelectedIDs.split(QStringLiteral(", ")).size(), 3);
}

TEST_F(ListForms, SearchableListTypesToSearchAndPicksOne)
{
    const int bananas =
        Side()
            .Query(QStringLiteral("SELECT \"ID\" FROM \"Comments\" WHERE \"Memo\" = 'Bananas'"))
            .Rows[0][0]
            .toInt();
    Drivers << [](QDialog &d) {
        auto &form = dynamic_cast<TvqSearchableListForm &>(d);
        EXPECT_EQ(form.Count(), 4);
        d.show();
        form.SearchableList->setFocus();
        QTest::keyClicks(form.SearchableList, QStringLiteral("an"));
        QTest::qWait(400); // the list refills 150 ms after the last key
        // The typed text is found anywhere in an entry, not just at its start: an leaves Bananas
        // alone, and the blank entry goes too.
        EXPECT_EQ(form.Count(), 1);
        QTest::keyClick(form.SearchableList, Qt::Key_Return);
        // Returns the window's own result instead of a fixed Accepted, so the test fails if Enter
        // does not close the window with a pick.
        return d.result();
    };
    const TvqListPickResult r = ListFormsPicker(Request(QStringLiteral("LUIDList"), CommentsSQL));
    EXPECT_TRUE(r.Picked);
    EXPECT_EQ(r.ID, bananas);
    EXPECT_EQ(r.SelectedItems, QStringLiteral("Bananas"));
}

TEST_F(ListForms, SearchTextLeavingOneRecordSelectsIt)
{
    TvqSearchableListForm form(nullptr, QStringLiteral("LUIDList"));
    form.SetSQLStr(CommentsSQL);
    // Capitals find Cherries, so case does not matter. With one record left, row 0 becomes current
    // without a click.
    form.SetSearchText(QStringLiteral("CHERR"));
    EXPECT_EQ(form.Count(), 1);
    EXPECT_EQ(form.SearchableList->currentRow(), 0);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Search found single record ...")));
}

TEST_F(ListForms, BlankSettingsNameIsQuickSearchForm)
{
    TvqSearchableCheckListForm form(nullptr, QString());
    EXPECT_EQ(form.IniName, QStringLiteral("QuickSearchForm"));
    // No SQL was set, so refreshing tells a message instead of running a query.
    form.RefreshClick();
    EXPECT_EQ(Told(TvqDialogKind::Message).value(0),
              QStringLiteral("Search List SQL definition is missing, cannot refresh (ERR: uListForms 1056)"));
}

TEST_F(ListForms, CommentsPickerWithQuotesAddsEditsAndDeletes)
{
    TvqAddTextFromCommentsForm picker;
    Drivers << [](QDialog &d) {
        auto &form = dynamic_cast<TvqAddTextFromCommentsForm &>(d);
        form.RefreshClick();
        EXPECT_EQ(form.ItemsCount(), 2); // the table name is a literal, not SQL
        // Row 0 is the blank entry, so row 1 is Dates, the only comment of O'Brien.
        form.SearchableCheckList->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    // Execute also leaves the table name in the picker; the adding and deleting below work on
    // O'Brien because of it.
    EXPECT_EQ(picker.Execute(QStringLiteral("O'Brien")), QStringLiteral("Dates"));

    // Single quote, double quotes and a tag must all reach the table as typed. The answer is
    // queued before AddComment asks for the text.
    Responder.Answer(QStringLiteral("It's \"new\" <b>"));
    picker.AddComment();
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"Comments\" WHERE \"LinkTable\" = 'O''Brien' AND "
                                  "\"Memo\" = 'It''s \"new\" <b>' AND \"Name\" = 'Linked Comment'"))
            .Rows[0][0]
            .toInt(),
        1);
    EXPECT_EQ(picker.ItemsCount(), 2); // adding does not refresh
    picker.RefreshClick();
    // The blank entry, Dates and the new comment make three.
    ASSERT_EQ(picker.ItemsCount(), 3);
    picker.SearchableCheckList->SetSelectedItems(QStringLiteral("Dates"));
    // Deleting asks first, and this is the yes. Only the ticked Dates goes, so one comment stays
    // in the table.
    Responder.Answer(true);
    picker.DeleteComments();
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT COUNT(*) FROM \"Comments\" WHERE \"LinkTable\" = 'O''Brien'"))
                  .Rows[0][0]
                  .toInt(),
              1);
    EXPECT_EQ(picker.ItemsCount(), 2); // deleting does
}

TEST_F(ListForms, TypesPickerShowsDescriptionsAndAddsWithQuotes)
{
    // One type has a description with quotes in it and the other has NULL, to cover both ways of
    // listing a type.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Types\" (\"LinkTable\", \"LinkField\", \"Name\", \"Description\") VALUES "
        "('O''Brien', 'KindID', 'Big', 'very ''big'''), ('O''Brien', 'KindID', 'Small', NULL)"));
    TvqAddTextFromTypesForm picker;
    Drivers << [](QDialog &d) {
        auto &form = dynamic_cast<TvqAddTextFromTypesForm &>(d);
        form.RefreshClick();
        // A type is listed as name, colon and description, or as the bare name when the
        // description is NULL. The five blanks at the front are the no-choice entry.
        EXPECT_EQ(form.CommaText(), QStringLiteral("     , Big: very 'big', Small"));
        form.SearchableCheckList->setCurrentRow(2); // a single pick is the current item
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(picker.Execute(QStringLiteral("O'Brien"), QStringLiteral("KindID")), QStringLiteral("Small"));
    Responder.Answer(QStringLiteral("Med'ium"));
    picker.AddType();
    EXPECT_EQ(Side()
                  .Query(QStringLiteral(
                      "SELECT COUNT(*) FROM \"Types\" WHERE \"LinkTable\" = 'O''Brien' AND \"Name\" = "
                      "'Med''ium' AND \"LinkField\" = 'KindID'"))
                  .Rows[0][0]
                  .toInt(),
              1);

    // Edit starts from the stored name, not the listed name with its description.
    picker.SearchableCheckList->setCurrentRow(1);
    Responder.Answer(QStringLiteral("Huge"));
    picker.EditType();
    QString offered;
    // Adding a type asked for a text as well, so the loop runs to the end and keeps the last such
    // request, the one from EditType.
    for (const TvqDialogRequest &r : Responder.Asked)
        if (r.Kind == TvqDialogKind::StringInput)
            offered = r.Text;
    EXPECT_EQ(offered, QStringLiteral("Big"));
    // The pattern would also find a name with the description stuck to it, such as Huge: very
    // 'big'. Exactly one row with the plain name shows that the rename left the description in its
    // own column.
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT \"Name\", \"Description\" FROM \"Types\" WHERE "
                                        "\"LinkTable\" = 'O''Brien' AND \"Name\" LIKE 'Huge%'"))
                  .Rows,
              (QVector<QVector<QVariant>>{{QStringLiteral("Huge"), QStringLiteral("very 'big'")}}));
}

} // namespace
