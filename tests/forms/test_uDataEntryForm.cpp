// The data-entry dialog: item values, the UPDATE it shows and the one it runs with bound values
// against a real table, numbers checked, memos written, and Enter cancelling.
#include "data/uDB.h"
#include "forms/uDataEntryForm.h"
#include "forms_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Gives the line edit of the first item with that field name, or null when no item has the name or
// its editor is another kind of widget.
QLineEdit *EditOf(TvqDataEntryForm &aForm, const QString &aName)
{
    for (TvqDataEdit *item : aForm.Items)
        if (item->FieldName == aName)
            return qobject_cast<QLineEdit *>(item->FCustomEdit);
    return nullptr;
}

class DataEntryTest : public TFormsTest
{
};

// Both items are null, so there is nothing to set and the statement is empty. OK still counts as
// done and accepts the dialog.
TEST_F(DataEntryTest, EmptyItemsRunNothingButOKSetsDataDone)
{
    TvqDataEntryForm form(nullptr, QStringLiteral("WHERE \"ID\" = 1"), QStringLiteral("Nowhere"));
    form.AddItem(QStringLiteral("Name"), QVariant(), detString);
    form.AddItem(QStringLiteral("Qty"), QVariant(), detInteger);
    form.NoTestOnClose = true;
    EXPECT_TRUE(form.ResultSQLStr().isEmpty());
    form.btnOKClick(); // not connected: any statement would fail
    EXPECT_TRUE(form.DataDone);
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

// Three different cases give "-1": an item without a value, a list with nothing chosen, and a name
// that was never added. A caller cannot tell them apart by the result.
TEST_F(DataEntryTest, ItemValuesAndMinusOneForUnknownOrEmpty)
{
    TvqDataEntryForm form(nullptr, QString(), QString());
    form.AddItem(QStringLiteral("Store"), QStringLiteral("Main"), detString);
    form.AddItem(QStringLiteral("Empty"), QVariant(), detString);
    form.AddItem(QStringLiteral("Due"), QDate(2026, 3, 4), detDate);
    // The choices come as one comma-separated string, and none of them is chosen yet.
    form.AddListItem(QStringLiteral("Kind"), QStringLiteral("Job, Store"));
    EXPECT_EQ(form.ItemValue(QStringLiteral("Store")), QStringLiteral("Main"));
    EXPECT_EQ(form.ItemValue(QStringLiteral("Due")), QStringLiteral("2026-03-04"));
    EXPECT_EQ(form.ItemValue(QStringLiteral("Empty")), QStringLiteral("-1"));
    EXPECT_EQ(form.ItemValue(QStringLiteral("Kind")), QStringLiteral("-1"));
    EXPECT_EQ(form.ItemValue(QStringLiteral("NoSuchItem")), QStringLiteral("-1"));
    // Asking for an unknown name adds no item, so the count stays at the four added above.
    EXPECT_EQ(form.DEPanel->ItemCount, 4);
}

// The form is shown first so that the check on isVisible can tell that Return closed it. Return in
// an edit rejects the dialog and leaves DataDone false.
TEST_F(DataEntryTest, EnterCancels)
{
    TvqDataEntryForm form(nullptr, QString(), QString());
    form.AddItem(QStringLiteral("Name"), QStringLiteral("x"), detString);
    form.show();
    QLineEdit *edit = EditOf(form, QStringLiteral("Name"));
    ASSERT_TRUE(edit);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), int(QDialog::Rejected));
    EXPECT_FALSE(form.DataDone);
}

// The table has a blank in its name, so each statement on it depends on proper quoting. It stays
// in the database between tests, and SetUp therefore empties it and inserts the same two rows
// again.
class DataEntryDB : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        Side().Exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"Tst Entry\" (\"ID\" INT PRIMARY KEY, \"Name\" "
                           "VARCHAR(60), \"Qty\" INT, \"Price\" DOUBLE, \"Due\" DATE, \"Notes\" TEXT)"));
        Side().Exec(QStringLiteral("DELETE FROM \"Tst Entry\""));
        // Old history rows are removed so that the count of 1 expected later can come only from
        // the test's own update.
        Side().Exec(QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkTable\" = 'Tst Entry'"));
        Side().Exec(
            QStringLiteral("INSERT INTO \"Tst Entry\" VALUES (1, 'one', 1, 1.5, '2026-01-01', 'old'), "
                           "(2, 'two', 2, 2.5, '2026-01-02', 'old')"));
    }
    // The values come in the order of the SELECT: 0 Name, 1 Qty, 2 Price, 3 Due, 4 Notes. An ID
    // that is not there gives an empty list.
    QVariantList Row(int aID)
    {
        return Side()
            .Query(QStringLiteral(
                       "SELECT \"Name\", \"Qty\", \"Price\", \"Due\", \"Notes\" FROM \"Tst Entry\" WHERE "
                       "\"ID\" = %1")
                       .arg(aID))
            .Rows.value(0);
    }
};

// The items are made from the columns of DataSQLStr. Execute(2) supplies the ID for the %d, so
// record 2 is both the one loaded and the one updated.
TEST_F(DataEntryDB, ItemsFromAQueryWriteQuotesPercentAndMemoBoundToTheRecord)
{
    TvqDataEntryForm form(nullptr, QStringLiteral("WHERE \"ID\" = %d"), QStringLiteral("Tst Entry"));
    form.DataSQLStr = QStringLiteral(
        "SELECT \"Name\", \"Qty\", \"Price\", \"Due\", \"Notes\" FROM \"Tst Entry\" WHERE \"ID\" = %d");
    form.Execute(2);
    ASSERT_EQ(form.Items.size(), 5);
    EXPECT_EQ(form.ItemValue(QStringLiteral("Name")), QStringLiteral("two"));
    // The text has a quote, a percent sign and a single backslash. The percent sign matters
    // because the WHERE clause carries a %d, and the text must not be read as a placeholder.
    EditOf(form, QStringLiteral("Name"))->setText(QStringLiteral("O'Hara 100% \\ sure"));
    EditOf(form, QStringLiteral("Qty"))->setText(QStringLiteral("7"));
    EditOf(form, QStringLiteral("Notes"))->setText(QStringLiteral("new note"));
    // The shown statement doubles the quote, leaves numbers bare and keeps the %d unfilled. Price
    // and Due were not edited but are set all the same, with the values that were loaded.
    EXPECT_EQ(
        form.ResultSQLStr(),
        QStringLiteral("UPDATE \"Tst Entry\" SET \"Name\" = 'O''Hara 100% \\ sure', \"Qty\" = 7, \"Price\" = "
                       "2.5, \"Due\" = '2026-01-02', \"Notes\" = 'new note' WHERE \"ID\" = %d"));
    Responder.Answer(true); // Change selected records ...?
    form.btnOKClick();
    EXPECT_TRUE(form.DataDone);
    // The stored text has one quote and one backslash again, so neither the doubling nor an escape
    // ended up in the data.
    const QVariantList row = Row(2);
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("O'Hara 100% \\ sure"));
    EXPECT_EQ(row.value(1).toInt(), 7);
    EXPECT_EQ(row.value(4).toString(), QStringLiteral("new note"));
    // Row 1 keeps its name, which shows that the update was limited to record 2.
    EXPECT_EQ(Row(1).value(0).toString(), QStringLiteral("one"));
    EXPECT_EQ(Side()
                  .Query(QStringLiteral(
                      "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'Tst Entry' AND "
                      "\"ChangeType\" = 'DataEntry' AND \"LinkID\" = 2"))
                  .Rows.first()
                  .first()
                  .toInt(),
              1);
}

// The WHERE clause names both rows, so after the correction one click on OK changes the two of
// them from 1 and 2 to 12.
TEST_F(DataEntryDB, ANumberThatIsNotOneIsRefusedAndNothingChanges)
{
    TvqDataEntryForm form(nullptr, QStringLiteral("WHERE \"ID\" IN (1, 2)"), QStringLiteral("Tst Entry"));
    form.AddItem(QStringLiteral("Qty"), QStringLiteral("12a"), detInteger);
    form.NoTestOnClose = true;
    form.btnOKClick();
    EXPECT_FALSE(form.DataDone);
    EXPECT_EQ(Told(TvqDialogKind::Message).value(0),
              QStringLiteral("\"12a\" is not a number, please correct \"Qty\""));
    // Read before the correction, to show that the refused "12a" did not reach the table, not even
    // as 12.
    EXPECT_EQ(Row(1).value(1).toInt(), 1);
    // The same form is corrected and confirmed again, so a refusal must leave it usable.
    EditOf(form, QStringLiteral("Qty"))->setText(QStringLiteral("12"));
    form.btnOKClick();
    EXPECT_TRUE(form.DataDone);
    EXPECT_EQ(Row(1).value(1).toInt(), 12);
    EXPECT_EQ(Row(2).value(1).toInt(), 12);
}

// The item itself is valid and it is the server that rejects the unknown column. The message's
// wording is not checked, only that there was one.
TEST_F(DataEntryDB, AFailingUpdateKeepsTheFormOpenAndDataDoneFalse)
{
    TvqDataEntryForm form(nullptr, QStringLiteral("WHERE \"NoSuchColumn\" = 1"), QStringLiteral("Tst Entry"));
    form.AddItem(QStringLiteral("Qty"), 3, detInteger);
    form.NoTestOnClose = true;
    form.btnOKClick();
    EXPECT_FALSE(form.DataDone);
    EXPECT_FALSE(Told(TvqDialogKind::Message).isEmpty());
}

} // namespace
