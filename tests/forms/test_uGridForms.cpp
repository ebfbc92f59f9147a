// The grid windows: forecast series by period and their insert and undo on the server, the
// rapid-entry grid whose post runs its resource's script, and the print menu's reports.
#include "controls/uComboBoxes.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uResources.h"
#include "forms/uGridForms.h"
#include "forms_fixture.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/EngineLocalServer.h"
#include "tests/support/ServerFixture.h"

#include <QDateEdit>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <atomic>
#include <cmath>
#include <signal.h>
#include <thread>

namespace {

// One series to generate and what it must hold. Dates and Values may be shorter than Count, and
// then only that many first rows are compared; an empty list compares none. They must not be
// longer, as they index into the rows. LastValue covers the end of the series even when Values
// stops short.
struct TSeriesCase
{
    const char *Name;
    TDateIncrementPeriod Period;
    int Count;
    QDate Start;
    double ValueStart, ValueEnd;
    QList<QDate> Dates;   // the first dates of the series
    QList<double> Values; // the first values
    double LastValue;
};

class ForecastSeriesTable : public ::testing::TestWithParam<TSeriesCase>
{
};

TEST_P(ForecastSeriesTable, StepsFromStartToEnd)
{
    const TSeriesCase &c = GetParam();
    // Quantity gets twice the start and end of Value, so each row's quantity must be twice its
    // value and a mix-up of the two would show.
    const QList<TvqForecastRow> rows = ForecastSeries(c.Start, c.Period, 0, c.Count, c.ValueStart, c.ValueEnd,
                                                      c.ValueStart * 2, c.ValueEnd * 2);
    // A wrong size ends the test here, since the loops index into the rows and last() needs at
    // least one.
    ASSERT_EQ(rows.size(), c.Count);
    for (int i = 0; i < c.Dates.size(); ++i)
        EXPECT_EQ(rows[i].DateStart, c.Dates[i]) << "row " << i;
    for (int i = 0; i < c.Values.size(); ++i) {
        EXPECT_NEAR(rows[i].Value, c.Values[i], 1e-9) << "row " << i;
        EXPECT_NEAR(rows[i].Quantity, c.Values[i] * 2, 1e-9) << "row " << i;
    }
    EXPECT_NEAR(rows.last().Value, c.LastValue, 1e-9);
    // Reaches the rows beyond the listed values. It matters for a Count of 1, where a step of (end
    // - start) / (Count - 1) would divide by zero.
    for (const TvqForecastRow &r : rows)
        EXPECT_TRUE(std::isfinite(r.Value) && std::isfinite(r.Quantity));
}

// Both ends are rows of the series, so the step is (ValueEnd - ValueStart) / (Count - 1): (50 -
// 100) / 5 = -10 in the first case and 120 / 11 in the second. A single entry keeps the start, 40.
// Month and year steps count from the start date and not from the row before: 31 January gives 29
// February but then 31 March, and the leap day comes back in 2028. An unknown period leaves the
// date alone while the values still step.
const TSeriesCase SeriesCases[] = {
    {"DownByTenOverSix",
     dipWeekly,
     6,
     QDate(2026, 3, 2),
     100,
     50,
     {QDate(2026, 3, 2), QDate(2026, 3, 9), QDate(2026, 3, 16)},
     {100, 90, 80, 70, 60, 50},
     50},
    {"UpOverTwelve", dipMonthly, 12, QDate(2026, 1, 10), 0, 120, {QDate(2026, 1, 10)}, {0, 120.0 / 11}, 120},
    {"OneEntryHoldsTheStart", dipMonthly, 1, QDate(2026, 5, 1), 40, 90, {QDate(2026, 5, 1)}, {40}, 40},
    {"MonthlyFromFifteenthDecember",
     dipMonthly,
     3,
     QDate(2025, 12, 15),
     1,
     1,
     {QDate(2025, 12, 15), QDate(2026, 1, 15), QDate(2026, 2, 15)},
     {1, 1, 1},
     1},
    {"MonthlyFromThirtyFirstJanuary",
     dipMonthly,
     4,
     QDate(2024, 1, 31),
     1,
     1,
     {QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 31), QDate(2024, 4, 30)},
     {},
     1},
    {"AnnualFromLeapDay",
     dipAnnual,
     5,
     QDate(2024, 2, 29),
     1,
     1,
     {QDate(2024, 2, 29), QDate(2025, 2, 28), QDate(2026, 2, 28), QDate(2027, 2, 28), QDate(2028, 2, 29)},
     {},
     1},
    {"UnknownPeriodKeepsTheDate",
     dipUnKnown,
     2,
     QDate(2026, 7, 7),
     1,
     2,
     {QDate(2026, 7, 7), QDate(2026, 7, 7)},
     {1, 2},
     2},
};

// The case's Name becomes part of the test's name, so it may hold letters and digits but no
// spaces, and must not repeat.
INSTANTIATE_TEST_SUITE_P(Forecasts, ForecastSeriesTable, ::testing::ValuesIn(SeriesCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(ForecastComplaints, ListedInOrderEachAfterACarriageReturn)
{
    const QString all =
        ForecastComplaints(QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0"), QString());
    EXPECT_EQ(
        all, QStringLiteral("No Entry added in the \"Name\" field.\r\"Value\" and \"Quantity\" start and end "
                            "values are still zero.\r\"Count Entries\" is zero, it should be a positive, "
                            "whole number.\r\"Period\" has not been set, it should be something like "
                            "\"Monthly\" or \"Weekly\"."));
    // One number other than zero among the four start and end values is enough to silence the
    // complaint about them, here 0.5. The count's complaint keeps its leading carriage return even
    // with nothing before it.
    EXPECT_EQ(ForecastComplaints(QStringLiteral("Sales"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("Monthly")),
              QStringLiteral("\r\"Count Entries\" is zero, it should be a positive, whole number."));
    EXPECT_TRUE(ForecastComplaints(QStringLiteral("Sales"), QStringLiteral("1"), QStringLiteral("0"),
                                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
                                   QStringLiteral("Weekly"))
                    .isEmpty());
}

// The forecast tests share the made-up table name 'TstForecast'. The form writes under it, Stored
// reads by it and the clean-up deletes by it, so other forecasts in the database are left alone.
class GridFormsDB : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        Side().Exec(QStringLiteral("DELETE FROM \"Forecasts\" WHERE \"LinkTable\" = 'TstForecast'"));
    }
    void TearDown() override
    {
        // The test that creates this trigger leaves its removal to the tear-down, which runs even
        // when an assertion ends the test early. Left behind, it would go on refusing values under
        // 75.
        Side().Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"TstForecastsRefuse\""));
        Side().Exec(QStringLiteral("DELETE FROM \"Forecasts\" WHERE \"LinkTable\" = 'TstForecast'"));
        TFormsDBTest::TearDown();
    }
    // A form with a named series of aCount rows of the period.
    std::unique_ptr<TvqForecastsEntryGrid> ForecastForm(const QString &aPeriod, int aCount)
    {
        auto form = std::make_unique<TvqForecastsEntryGrid>(nullptr, QStringLiteral("TstForecast"));
        // The quotes in the name would break an insert that pasted the text into its SQL.
        form->edtName->setText(QStringLiteral("Sales 'plan'"));
        // A start on the 31st makes the first month step meet a shorter month: the second row
        // falls on 28 February.
        form->dtStart->setDate(QDate(2026, 1, 31));
        form->PeriodLookup->NeedsRefresh = true; // the list as the server holds it now
        form->PeriodLookup->RefreshData();
        // findText gives -1 for a period the list does not hold, so the tests depend on the type
        // being on the server before the refresh above.
        form->PeriodLookup->setCurrentIndex(form->PeriodLookup->findText(aPeriod));
        form->edtCountEntries->setText(QString::number(aCount));
        form->edtValueStart->setText(QStringLiteral("100"));
        form->edtValueEnd->setText(QStringLiteral("50"));
        return form;
    }
    // Rows come back in date order, which for these series is the order they were generated in.
    // aColumns goes into the statement as it stands, so callers put the column names in double
    // quotes.
    QList<QVariantList> Stored(const QString &aColumns)
    {
        return Side()
            .Query(QStringLiteral("SELECT %1 FROM \"Forecasts\" WHERE \"LinkTable\" = 'TstForecast' ORDER BY "
                                  "\"DateStart\"")
                       .arg(aColumns))
            .Rows;
    }
};

// A second "Activate" takes the period the list shows then, and "Post" stores the period the
// grid's rows were made for, even when the list was changed after.
TEST_F(GridFormsDB, EachSeriesKeepsThePeriodItWasMadeFor)
{
    auto form = ForecastForm(QStringLiteral("Monthly"), 3);
    form->tbActivate->click();
    EXPECT_EQ(form->DateIncrementPeriod, dipMonthly);
    const int weekly = form->PeriodLookup->findText(QStringLiteral("Weekly"));
    ASSERT_GE(weekly, 0);
    form->PeriodLookup->setCurrentIndex(weekly);
    // Read while "Weekly" is the current entry. The list goes back to "Monthly" before the post,
    // and its ID would then be the wrong one to compare with.
    const int weeklyID = form->PeriodLookup->ID();
    form->tbActivate->click();
    EXPECT_EQ(form->DateIncrementPeriod, dipWeekly);
    form->PeriodLookup->setCurrentIndex(form->PeriodLookup->findText(QStringLiteral("Monthly")));
    // The answer has to be lined up before the click, because the question comes while the click
    // is still being handled.
    Responder.Answer(true); // Insert Forecasts for "TstForecast"
    form->tbPost->click();
    const QList<QVariantList> rows = Stored(QStringLiteral("\"DateStart\", \"PeriodTypeID\""));
    // Three rows and not six: the second "Activate" replaced the rows of the first.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0].toDate().daysTo(rows[1][0].toDate()), 7);
    for (const QVariantList &r : rows)
        EXPECT_EQ(r[1].toInt(), weeklyID);
}

// Follows one series from start to end. "Activate" fills the grid and enables "Post"; the post
// asks, writes the rows, disables itself and enables "Undo"; the undo asks, deletes the rows and
// disables itself.
TEST_F(GridFormsDB, ActivateFillsTheGridAndInsertWritesEveryRowBoundThenUndoRemovesThem)
{
    auto form = ForecastForm(QStringLiteral("Monthly"), 12);
    EXPECT_FALSE(form->tbPost->isEnabled());
    form->ActivateAndInsertIntoGridClick(nullptr);
    ASSERT_EQ(form->Grid->CDS->RecordCount(), 12);
    EXPECT_EQ(form->DateIncrementPeriod, dipMonthly);
    EXPECT_TRUE(form->tbPost->isEnabled());

    Responder.Answer(true); // Insert Forecasts for "TstForecast"
    form->tbPostClick(nullptr);
    EXPECT_EQ(Told(TvqDialogKind::Check).value(0), QStringLiteral("Insert Forecasts for \"TstForecast\""));
    const QList<QVariantList> rows =
        Stored(QStringLiteral("\"ID\", \"Name\", \"DateStart\", \"Value\", \"LinkID\", \"StaffID\""));
    ASSERT_EQ(rows.size(), 12);
    QStringList ids;
    for (const QVariantList &r : rows) {
        ids << r[0].toString();
        EXPECT_EQ(r[1].toString(), QStringLiteral("Sales 'plan'"));
        EXPECT_TRUE(r[4].isNull()) << "a series of the whole table has no LinkID";
        EXPECT_EQ(r[5].toInt(), 1);
    }
    EXPECT_EQ(rows.first()[2].toDate(), QDate(2026, 1, 31));
    EXPECT_EQ(rows[1][2].toDate(), QDate(2026, 2, 28));
    EXPECT_NEAR(rows.last()[3].toDouble(), 50, 1e-9);
    // The text goes unchanged into the IN list of the query below, so the separator matters as
    // much as the IDs.
    EXPECT_EQ(form->InsertedIDs, ids.join(QStringLiteral(", ")));
    // The IDs given by the server are carried back into the grid, whose cursor stands on the first
    // row after the post.
    EXPECT_EQ(form->Grid->CDS->FieldByName(QStringLiteral("ID"))->AsString(), ids.first());
    // Every inserted row needs its own 'INS' entry in the edit history, so twelve rows make twelve
    // entries.
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'Forecasts' "
                                  "AND \"ChangeType\" = 'INS' AND \"LinkID\" IN (%1)")
                       .arg(form->InsertedIDs))
            .Rows.first()
            .first()
            .toInt(),
        12);
    EXPECT_TRUE(form->tbUndo->isEnabled());
    EXPECT_FALSE(form->tbPost->isEnabled());

    // Another series of the table stays when the undo removes this one.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Forecasts\" (\"Name\", \"LinkTable\") VALUES ('other', 'TstForecast')"));
    Responder.Answer(true);
    form->UndoClick(nullptr);
    // value(1) is the second question of the test, after the one the post asked. Were it missing,
    // value would give an empty string and the check would fail without reading past the list.
    EXPECT_EQ(Told(TvqDialogKind::Check).value(1),
              QStringLiteral("Remove Forecast Records with IDs: \r") + ids.join(QStringLiteral(", ")));
    const QList<QVariantList> left = Stored(QStringLiteral("\"Name\""));
    // The undo has to go by the IDs it inserted; a delete by table name would take the 'other' row
    // as well.
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().first().toString(), QStringLiteral("other"));
    EXPECT_FALSE(form->tbUndo->isEnabled());
}

TEST_F(GridFormsDB, ASeriesForARecordWritesItsLinkID)
{
    auto form = ForecastForm(QStringLiteral("Weekly"), 3);
    // The ID is set before the rows are made and posted. It has to reach each row, where a series
    // without one stores NULL.
    form->SetLinkID(4711);
    form->ActivateAndInsertIntoGridClick(nullptr);
    Responder.Answer(true);
    form->tbPostClick(nullptr);
    const QList<QVariantList> rows = Stored(QStringLiteral("\"LinkID\", \"DateStart\""));
    ASSERT_EQ(rows.size(), 3);
    for (const QVariantList &r : rows)
        EXPECT_EQ(r[0].toInt(), 4711);
    // Two weekly steps from 31 January are 14 days, which gives 14 February.
    EXPECT_EQ(rows[2][1].toDate(), QDate(2026, 2, 14));
    EXPECT_TRUE(form->lblTitle->text().startsWith(QLatin1String("Add Forecasts for: ")));
}

TEST_F(GridFormsDB, AFailingInsertLeavesNoPartOfTheSeries)
{
    // Six rows from 100 to 50 step by -10. The values 100, 90 and 80 pass the trigger and 70 is
    // the first refused, so the failure comes in the middle of the series and the rows before it
    // have to go too.
    Side().Exec(QStringLiteral(
        "CREATE TRIGGER \"TstForecastsRefuse\" BEFORE INSERT ON \"Forecasts\" FOR EACH ROW BEGIN "
        "IF NEW.\"LinkTable\" = 'TstForecast' AND NEW.\"Value\" < 75 THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'; END IF; END"));
    auto form = ForecastForm(QStringLiteral("Monthly"), 6);
    form->ActivateAndInsertIntoGridClick(nullptr);
    Responder.Answer(true);
    form->tbPostClick(nullptr);
    EXPECT_TRUE(Stored(QStringLiteral("\"ID\"")).isEmpty());
    EXPECT_TRUE(form->InsertedIDs.isEmpty());
    EXPECT_FALSE(form->tbUndo->isEnabled());
    EXPECT_TRUE(form->tbPost->isEnabled()) << "the rows can be posted again once mended";
    // last() needs a list that is not empty, so this check has to end the test if no message came.
    ASSERT_FALSE(Told(TvqDialogKind::Message).isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::Message).last().contains(QLatin1String("refused by the test")));
}

TEST_F(GridFormsDB, ACustomPeriodWithoutItsDaysUsesThirtyAndSaysSo)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" = 9931"));
    // The "Description" of a custom period should hold its number of days. 'about 29' is no plain
    // number, so the form falls back to 30 and names the bad text in its message.
    Side().Exec(
        QStringLiteral("INSERT INTO \"Types\" (\"ID\", \"Name\", \"LinkTable\", \"LinkField\", "
                       "\"Description\") VALUES (9931, 'Lunar', 'Forecasts', 'PeriodTypeID', 'about 29')"));
    auto form = ForecastForm(QStringLiteral("Lunar"), 3);
    ASSERT_EQ(form->PeriodLookup->currentText(), QStringLiteral("Lunar"));
    form->ActivateAndInsertIntoGridClick(nullptr);
    // The form has made its series by now, so the type can go before the checks; they read the
    // form's own fields and grid.
    Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" = 9931"));
    EXPECT_EQ(form->DateIncrementPeriod, dipCustom);
    EXPECT_EQ(form->DaysIncrement, 30);
    EXPECT_EQ(
        Told(TvqDialogKind::Message).value(0),
        QStringLiteral("Period Type: \"Lunar\" does not have an entry in its \"Description\" field for the "
                       "number of days\rInstead: \"about 29\" is entered there. \rPlease correct this so "
                       "that Forecasts can be added correctly for this PeriodType"));
    TClientDataSet *cds = form->Grid->CDS;
    // The third row lies two steps after the start: 2 x 30 = 60 days.
    cds->Last();
    EXPECT_EQ(cds->FieldByName(QStringLiteral("DateStart"))->AsDateTime().date(),
              QDate(2026, 1, 31).addDays(60));
}

// Two inputs are wrong at once, an empty name and a count of 0, yet they have to arrive in a
// single message. Its end tells that nothing was done, and the grid's dataset is not even opened.
TEST_F(GridFormsDB, BadInputsAreListedAndNothingIsGenerated)
{
    auto form = ForecastForm(QStringLiteral("Monthly"), 0);
    form->edtName->clear();
    form->ActivateAndInsertIntoGridClick(nullptr);
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message).first().startsWith(QLatin1String("No Entry added")));
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .first()
                    .endsWith(QLatin1String("\r... cannot continue, please amend values")));
    EXPECT_FALSE(form->Grid->CDS->Active());
    EXPECT_FALSE(form->tbPost->isEnabled());
}

// A rapid-entry form is made from one row of "Resources": its "SQLStr" fills the grid and its
// "ObjectProperties" holds the script that the form's "Post" runs over the grid's rows. The tests
// write that row, then build the form by the row's ID.
class RapidEntryDB : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        Side().Exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"TstRapid\" (\"ID\" INT PRIMARY KEY, \"Name\" "
                           "VARCHAR(40), \"Qty\" INT)"));
        // The table may be left over with 500 lines from another test, so it is emptied before its
        // two rows go in.
        Side().Exec(QStringLiteral("DELETE FROM \"TstRapid\""));
        Side().Exec(QStringLiteral("INSERT INTO \"TstRapid\" VALUES (1, 'one', 1), (2, 'two', 2)"));
    }
    void TearDown() override
    {
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9501"));
        TFormsDBTest::TearDown();
    }
    // Deletes before it inserts, so the fixed ID can be used again. The script is bound, which
    // lets it hold quotes of both kinds.
    void Resource(const QString &aScript)
    {
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9501"));
        Side().Exec(
            QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"SQLStr\", \"ObjectProperties\", "
                           "\"TargetTable\", \"ComponentID\") VALUES (9501, 'Quick Quantities', "
                           "'SELECT \"ID\", \"Name\", \"Qty\" FROM \"TstRapid\" ORDER BY \"ID\"', :Script, "
                           "'TstRapid', 1026)"),
            {{QStringLiteral("Script"), aScript}});
        // The row was written past the resources query, which would not hold it without being read
        // again.
        ResourcesQ()->Reopen();
    }
};

// Eight characters are too few to count as a script, so "Post" is hidden. The rows load all the
// same, as they come from the resource's SQL.
TEST_F(RapidEntryDB, AShortScriptShowsNoPost)
{
    Resource(QStringLiteral("// 45678"));
    TvqRapidEntryGridForm form(nullptr, 9501);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quick Quantities"));
    EXPECT_TRUE(form.tbPost->isHidden());
    EXPECT_EQ(form.Grid->CDS->RecordCount(), 2);
}

TEST_F(RapidEntryDB, PostRunsTheScriptOverTheEditedRowsAndClosingUnpostedAsks)
{
    // The script walks the grid's rows through Q and writes each "Qty" back. Q has to be the
    // edited rows and not a fresh read of the table, or the 42 typed in below would never reach
    // the server.
    Resource(QStringLiteral(
        "Q.First();\nwhile (!Q.Eof) {\n  RunSQL('UPDATE \"TstRapid\" SET \"Qty\" = ' + "
        "Q.FieldByName('Qty').AsInteger + ' WHERE \"ID\" = ' + Q.FieldByName('ID').AsInteger);\n"
        "  Q.Next();\n}\n"));
    TvqRapidEntryGridForm form(nullptr, 9501);
    EXPECT_FALSE(form.tbPost->isHidden());
    TClientDataSet *cds = form.Grid->CDS;
    ASSERT_TRUE(cds->Locate(QStringLiteral("ID"), 2));
    cds->Edit();
    cds->FieldByName(QStringLiteral("Qty"))->SetAsInteger(42);
    // This Post stores the edit in the grid's client dataset only. The server's row changes when
    // the form's own post runs the script.
    cds->Post();
    EXPECT_TRUE(form.tbPost->isEnabled());

    Responder.Answer(false); // Data not posted, close anyway?
    // The unposted edit makes the close ask. Answering no keeps the dataset open, so the post that
    // follows still has its rows.
    form.tbCloseClick(nullptr);
    EXPECT_EQ(Told(TvqDialogKind::Check), QStringList{QStringLiteral("Data not posted, close anyway?")});
    EXPECT_TRUE(cds->Active());

    form.tbPostClick(nullptr);
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT \"Qty\" FROM \"TstRapid\" WHERE \"ID\" = 2"))
                  .Rows.first()
                  .first()
                  .toInt(),
              42);
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT \"Qty\" FROM \"TstRapid\" WHERE \"ID\" = 1"))
                  .Rows.first()
                  .first()
                  .toInt(),
              1);
    EXPECT_FALSE(form.tbPost->isEnabled());
    form.tbCloseClick(nullptr); // nothing unposted: no question
    // Told still holds the question of the first close; a count of one means the second close
    // added none.
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 1);
}

// The lines of a rapid entry and the script that moves each line's stock.
const QString MovesScript = QStringLiteral(
    "Q.First();\nwhile (!Q.Eof) {\n  RunSQL('INSERT INTO \"TstMoves\" (\"LineID\", \"Qty\") VALUES (' + "
    "Q.FieldByName('ID').AsInteger + ', ' + Q.FieldByName('Qty').AsInteger + ')');\n  Q.Next();\n}\n");

// Prepares 500 lines with a "Qty" of 1, an empty table of moves and resource 9502 with
// MovesScript. The connection is a parameter because one test works in a database of its own.
// Callers reopen ResourcesQ afterwards, before they build the form.
void MakeLines(TEngineConnection &aSide)
{
    aSide.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"TstRapid\" (\"ID\" INT PRIMARY KEY, \"Name\" "
                              "VARCHAR(40), \"Qty\" INT)"));
    // InnoDB is named because the tests depend on a rollback; an engine without transactions would
    // keep the moves made before a failure.
    aSide.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"TstMoves\" (\"LineID\" INT, \"Qty\" INT) ENGINE=InnoDB"));
    aSide.Exec(QStringLiteral("DELETE FROM \"TstRapid\""));
    aSide.Exec(QStringLiteral("DELETE FROM \"TstMoves\""));
    // seq_1_to_500 is a virtual table of MariaDB's sequence engine with one row for each number,
    // which saves 500 separate inserts.
    aSide.Exec(QStringLiteral(
        "INSERT INTO \"TstRapid\" SELECT \"seq\", CONCAT('line ', \"seq\"), 1 FROM seq_1_to_500"));
    aSide.Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9502"));
    aSide.Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"SQLStr\", \"ObjectProperties\", "
                       "\"TargetTable\", \"ComponentID\") VALUES (9502, 'Stock Moves', "
                       "'SELECT \"ID\", \"Name\", \"Qty\" FROM \"TstRapid\" ORDER BY \"ID\"', :Script, "
                       "'TstRapid', 1026)"),
        {{QStringLiteral("Script"), MovesScript}});
}

int Moves(TEngineConnection &aSide)
{
    return aSide.Query(QStringLiteral("SELECT COUNT(*) FROM \"TstMoves\"")).Rows.value(0).value(0).toInt();
}

TEST_F(RapidEntryDB, APostIsAllLinesOrNoneAndTellsTheLineThatFailed)
{
    MakeLines(Side());
    Side().Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"TstMoves_Refuse\""));
    Side().Exec(
        QStringLiteral("CREATE TRIGGER \"TstMoves_Refuse\" BEFORE INSERT ON \"TstMoves\" FOR EACH ROW "
                       "IF NEW.\"LineID\" = 250 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                       "'line refused'; END IF"));
    ResourcesQ()->Reopen();
    TvqRapidEntryGridForm form(nullptr, 9502);
    ASSERT_EQ(form.Grid->CDS->RecordCount(), 500);
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        form.tbPost->click();
        EXPECT_EQ(Moves(Side()), 0) << "nothing of a refused post stays";
        const QStringList told = Told(TvqDialogKind::Message);
        // Told gathers the messages of the whole test, so each press must add exactly one: 1 after
        // the first, 2 after the second.
        ASSERT_EQ(told.size(), press);
        EXPECT_TRUE(told.last().startsWith(
            QStringLiteral("The \"Post\" stopped at line 250 and nothing was written")))
            << told.last().toStdString();
        EXPECT_TRUE(told.last().contains(QStringLiteral("line refused")));
        EXPECT_TRUE(form.tbPost->isEnabled()) << "the lines may be posted again once mended";
    }
    Side().Exec(QStringLiteral("DROP TRIGGER \"TstMoves_Refuse\""));
    form.tbPost->click();
    // "TstMoves" has no key that would turn away a second move of a line, so anything kept from
    // the refused posts would push the count above 500.
    EXPECT_EQ(Moves(Side()), 500);
    EXPECT_FALSE(form.tbPost->isEnabled());
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9502"));
}

// A post script that tries to end the post's transaction at line 250, or goes on past a failure.
struct TScriptEndsCase
{
    const char *Name;
    const char *AtLine250; // script text run after line 250's move
};

// Takes the cases through WithParamInterface, because TestWithParam is itself a Test and would
// give the class a second Test base beside that of RapidEntryDB.
class RapidEntryScriptEnds : public RapidEntryDB, public ::testing::WithParamInterface<TScriptEndsCase>
{
};

TEST_P(RapidEntryScriptEnds, NoLineIsKeptAndTheUserIsToldSo)
{
    MakeLines(Side());
    // Dropped beforehand, so the check at the end can find the table only if this post created it.
    Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"TstPostDdl\""));
    const QString script =
        QStringLiteral(
            "Q.First();\nwhile (!Q.Eof) {\n  RunSQL('INSERT INTO \"TstMoves\" (\"LineID\", \"Qty\") "
            "VALUES (' + Q.FieldByName('ID').AsInteger + ', 1)');\n"
            "  if (Q.FieldByName('ID').AsInteger == 250) {\n%1\n  }\n  Q.Next();\n}\n")
            .arg(QString::fromUtf8(GetParam().AtLine250));
    // Replaces the script that MakeLines stored. It has to come before the Reopen, or the form
    // would run the old one.
    Side().Exec(QStringLiteral("UPDATE \"Resources\" SET \"ObjectProperties\" = :S WHERE \"ID\" = 9502"),
                {{QStringLiteral("S"), script}});
    ResourcesQ()->Reopen();
    TvqRapidEntryGridForm form(nullptr, 9502);
    ASSERT_EQ(form.Grid->CDS->RecordCount(), 500);
    form.tbPost->click();
    EXPECT_EQ(Moves(Side()), 0) << "no line before the statement was kept";
    const QStringList told = Told(TvqDialogKind::Message);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(
        told.last().startsWith(QStringLiteral("The \"Post\" stopped at line 250 and nothing was written")))
        << told.last().toStdString();
    EXPECT_TRUE(form.tbPost->isEnabled());
    // A table creation commits by itself and would outlast a rollback, so the table must not have
    // come into being at all.
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT COUNT(*) FROM information_schema.\"TABLES\" WHERE "
                                        "\"TABLE_NAME\" = 'TstPostDdl'"))
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              0);
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9502"));
}

INSTANTIATE_TEST_SUITE_P(
    Statements, RapidEntryScriptEnds,
    ::testing::Values(TScriptEndsCase{"Commit", "RunSQL('COMMIT');"},
                      TScriptEndsCase{"CommitSpeltAnotherWay", "RunSQL(\"EXECUTE IMMEDIATE 'CO' 'MMIT'\");"},
                      TScriptEndsCase{"Ddl", "RunSQL('CREATE TABLE \"TstPostDdl\" (\"I\" INT)');"},
                      TScriptEndsCase{"NewTransaction", "RunSQL('START TRANSACTION');"},
                      TScriptEndsCase{"Rollback", "RunSQL('ROLLBACK');"},
                      TScriptEndsCase{"CommitAsAScript", "RunScript('COMMIT;');"},
                      TScriptEndsCase{
                          "CaughtFailure",
                          "try { RunSQL('INSERT INTO \"TstNoSuchTable\" VALUES (1)'); } catch (e) {}"}),
    [](const ::testing::TestParamInfo<TScriptEndsCase> &info) { return std::string(info.param.Name); });

// The post against a private server of this program's own, killed by its PID in the middle.
class RapidEntryKilled : public TFormsTest
{
  protected:
    void TearDown() override
    {
        // The test disconnects by itself at its end; this covers a run that an assertion stopped
        // earlier.
        if (DBObject()->Connected())
            DBObject()->Disconnect();
        TFormsTest::TearDown();
    }
};

TEST_F(RapidEntryKilled, TheServerKilledMidPostKeepsNoLineAndTheUserIsTold)
{
    const TLocalServerOptions server = TestServerOptions();
    const QString db = CreateTestDatabase(*PrivateTestConnection(), QStringLiteral("rapidkill"));
    DBObject()->Connect(QString(), db, db, server.Password, server.DatabaseFolder, 0,
                        QStringLiteral("Administrator"), QStringLiteral("test-signature"));
    ASSERT_TRUE(DBObject()->Connected());
    DBObject()->FAuthorID = 1;
    DBObject()->FSecurityLevel = 100;
    {
        const auto side = PrivateTestConnection(db);
        MakeLines(*side);
        side->Exec(
            QStringLiteral("CREATE TRIGGER \"TstMoves_Stall\" BEFORE INSERT ON \"TstMoves\" FOR EACH ROW "
                           "IF NEW.\"LineID\" = 250 THEN DO SLEEP(60); END IF"));
    }
    ResourcesQ()->Reopen();
    TvqRapidEntryGridForm form(nullptr, 9502);
    ASSERT_EQ(form.Grid->CDS->RecordCount(), 500);
    const qint64 pid = TLocalServer::ServerProcessID(server.DatabaseFolder);
    // kill with a PID of 0 would signal the test program's own process group, so the test ends
    // here if no server was found.
    ASSERT_GT(pid, 0);
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        // The form's connection is busy with the post, so the watcher opens another.
        const auto watch = PrivateTestConnection(db);
        // The limit makes sure the thread ends and join returns. If the stall is never seen,
        // killed stays false and the assertion after the join reports it.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            // 'User sleep' is the state the server lists for a running SLEEP, which here means
            // that the trigger has been reached.
            const TEngineResult r = watch->Query(QStringLiteral(
                "SELECT COUNT(*) FROM information_schema.\"PROCESSLIST\" WHERE \"STATE\" = 'User sleep'"));
            if (r.Rows.value(0).value(0).toInt() > 0) {
                // SIGKILL cannot be caught, so the server gets no chance to end the transaction in
                // an orderly way; that is left to its recovery at the next start.
                killed = ::kill(pid_t(pid), SIGKILL) == 0;
                return;
            }
            QThread::msleep(20);
        }
    });
    Responder.AnswerFor(TvqDialogKind::Check, false); // Exit Application now?
    form.tbPost->click();
    // Joined before the next assertion: leaving the test with a thread not yet joined would
    // terminate the whole program.
    killer.join();
    ASSERT_TRUE(killed);
    TLocalServer::WaitStopped(server.DatabaseFolder, 10000);
    const QStringList told = Told(TvqDialogKind::Message);
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("The \"Post\" stopped at line 250 and nothing was written"));
    })) << told.join(u'\n').toStdString();
    // This connection belongs to the killed server and is closed before a new one is opened below.
    DBObject()->Disconnect();
    // The server starts again: the lines before the kill were never kept.
    EXPECT_EQ(Moves(*PrivateTestConnection(db)), 0);
}

TEST(GridFormReports, AnUnknownReportIsRefused)
{
    TvqGridForm form(nullptr, QStringLiteral("ReportsGrid"));
    try {
        form.AddReport(123456);
        // Reached only when AddReport returns without throwing; FAIL then ends the test.
        FAIL() << "accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral(
                      "Unable to find report being added to the Grid-form, exiting. ERR uGridForms 284"));
    }
    // The pointer is still null, so the refused report has not made a print button either.
    EXPECT_FALSE(form.MainToolbar->tbPrintReports);
}

} // namespace
