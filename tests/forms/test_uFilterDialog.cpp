// The filter dialog over an in-memory dataset: the text each kind of field gives and the rows it
// leaves, conditions added on a change of field, cancel and an unchanged apply, and the dialog
// reached through the database object.
#include "data/uDB.h"
#include "forms/uFilterDialog.h"
#include "forms_fixture.h"
#include "platform/dataset/MemDataSet.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>

namespace {

// As typing does: the text and its edit signal.
void TypeInto(QLineEdit *aEdit, const QString &aText)
{
    // setText emits textChanged but not textEdited, so the signal that marks a change by the user
    // is sent by hand.
    aEdit->setText(aText);
    Q_EMIT aEdit->textEdited(aText);
}

class FilterDialogTest : public TFormsTest
{
  protected:
    void SetUp() override
    {
        TFormsTest::SetUp();
        Rows.AddFieldDef(QStringLiteral("ID"), ftInteger);
        Rows.AddFieldDef(QStringLiteral("Name"), ftString, 40);
        Rows.AddFieldDef(QStringLiteral("First Name"), ftString, 40);
        Rows.AddFieldDef(QStringLiteral("Active"), ftBoolean);
        Rows.AddFieldDef(QStringLiteral("Born"), ftDate);
        Rows.AddFieldDef(QStringLiteral("Rank"), ftSmallint);
        Rows.CreateDataSet();
        // The rows are picked to tell the matches apart: O'Brien and obrien differ in quote and
        // case, Anne and Annabel share their beginning, and Bob has an o only in the middle.
        const QList<QVariantList> rows{{1, "O'Brien", "Anne", true, QDate(1980, 5, 1), 1},
                                       {2, "obrien", "Bob", false, QDate(1991, 2, 3), 2},
                                       {3, "Smith", "Annabel", true, QDate(2001, 7, 9), 3}};
        for (const QVariantList &r : rows) {
            Rows.Append();
            // Values are assigned by index, so each row must follow the order of the field
            // definitions above.
            for (int i = 0; i < r.size(); ++i)
                Rows.Fields()[i]->SetValue(r[i]);
            Rows.Post();
        }
        // The dialog gets the dataset once its fields and rows exist, and it then opens on ID
        // without a call to Pick.
        Dialog.SetDataset(&Rows);
    }
    // Setting the current item does not count as a click, so the handler is called by hand. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void Pick(const QString &aField)
    {
        const QList<QListWidgetItem *> found = Dialog.lbFields->findItems(aField, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << aField.toStdString();
        Dialog.lbFields->setCurrentItem(found.first());
        Dialog.lbFieldsClick();
    }
    // Walks the dataset from the first row to the end, so it sees just the rows the filter leaves,
    // and it moves the current record.
    QList<int> VisibleIDs()
    {
        QList<int> ids;
        for (Rows.First(); !Rows.Eof(); Rows.Next())
            ids << Rows.FieldByName(QStringLiteral("ID"))->AsInteger();
        return ids;
    }

    // The dataset is declared before the dialog that points to it, so it is destroyed after it.
    TMemDataSet Rows;
    TvqFilterDialogForm Dialog;
};

// One case: the field to pick, the input to give, the exact filter text expected, and the IDs of
// the rows that must remain.
struct TFilterCase
{
    const char *Name;
    const char *Field;
    std::function<void(TvqFilterDialogForm &)> Set;
    const char *Text;
    QList<int> IDs;
};

class FilterDialogCases : public FilterDialogTest, public ::testing::WithParamInterface<TFilterCase>
{
};

// Result is read before the apply, and the dataset must then hold that same text. Applying also
// leaves the script box empty. Filtered is expected to be true even in the case whose text is
// empty.
TEST_P(FilterDialogCases, GiveTheirTextAndLeaveTheirRows)
{
    const TFilterCase &c = GetParam();
    Pick(QString::fromUtf8(c.Field));
    c.Set(Dialog);
    const QString text = Dialog.Result();
    EXPECT_EQ(text, QString::fromUtf8(c.Text));
    Dialog.btnApplyClick();
    EXPECT_EQ(Rows.Filter(), text);
    EXPECT_TRUE(Rows.Filtered());
    EXPECT_EQ(VisibleIDs(), c.IDs);
    EXPECT_TRUE(Dialog.memSearchScript->toPlainText().isEmpty());
}

// The texts are compared character by character, so the blanks at both ends and the double blanks
// around the operators count.
const TFilterCase FilterCases[] = {
    {"NumberRange",
     "ID",
     [](TvqFilterDialogForm &d) {
         TypeInto(d.EdtMinValue, QStringLiteral("2"));
         TypeInto(d.edtMaxValue, QStringLiteral("3"));
     },
     " \"ID\" BETWEEN 2 AND 3 ",
     {2, 3}},
    {"ClearedRangeIsZeroToZero",
     "ID",
     [](TvqFilterDialogForm &d) {
         // The 5 is typed first so that there is something to clear. Both ends then read as 0, and
         // since the IDs start at 1 no row is left.
         TypeInto(d.EdtMinValue, QStringLiteral("5"));
         d.btnMaxValueClearClick();
         d.btnMinValueClearClick();
         d.rgMatchTypeClick(); // some change is pending
     },
     " \"ID\" BETWEEN 0 AND 0 ",
     {}},
    {"DateRange",
     "Born",
     [](TvqFilterDialogForm &d) {
         // The start is set first because an end before the start is refused. Both ends are
         // included: row 2 was born on 1991-02-03 itself and stays.
         d.dtStart->setDate(QDate(1980, 1, 1));
         d.dtEnd->setDate(QDate(1991, 2, 3));
     },
     " \"Born\" BETWEEN CAST('1980-01-01' AS DATE) AND CAST('1991-02-03' AS DATE) ",
     {1, 2}},
    {"ExactWithAQuoteIgnoresCase",
     "Name",
     [](TvqFilterDialogForm &d) { TypeInto(d.edtSearchText, QStringLiteral("o'brien")); },
     " UPPER(\"Name\")  =  UPPER('o''brien') ",
     {1}},
    {"BeginningOfANameWithABlank",
     "First Name",
     [](TvqFilterDialogForm &d) {
         // Both sides go through UPPER, so "ann" finds Anne and Annabel. The percent sign stands
         // only at the end, as the match is on the beginning.
         TypeInto(d.edtSearchText, QStringLiteral("ann"));
         d.rbBeginning->click();
     },
     " UPPER(\"First Name\")  LIKE  UPPER('ann%') ",
     {1, 3}},
    {"NonMatchingAnywhere",
     "First Name",
     [](TvqFilterDialogForm &d) {
         // NOT turns the match round: Bob contains an O once in capitals and drops out, while Anne
         // and Annabel remain.
         TypeInto(d.edtSearchText, QStringLiteral("O"));
         d.rbAnywhere->click();
         d.cbNonMatching->click();
     },
     " NOT  UPPER(\"First Name\")  LIKE  UPPER('%O%') ",
     {1, 3}},
    {"CaseSensitiveExact",
     "Name",
     [](TvqFilterDialogForm &d) {
         TypeInto(d.edtSearchText, QStringLiteral("obrien"));
         d.cbCaseSensitive->click();
     },
     " BINARY \"Name\" = 'obrien' ",
     {2}},
    {"CaseSensitivePartialMissesOtherCase",
     "Name",
     [](TvqFilterDialogForm &d) {
         // BINARY compares the case as well, so "o%" takes obrien but not O'Brien, which begins
         // with a capital.
         TypeInto(d.edtSearchText, QStringLiteral("o"));
         d.rbBeginning->click();
         d.cbCaseSensitive->click();
     },
     " BINARY \"Name\" LIKE 'o%' ",
     {2}},
    {"YesNoTrue", "Active", [](TvqFilterDialogForm &d) { d.rbTrue->click(); }, " \"Active\" = true ", {1, 3}},
    {"YesNoUnchosenAddsNothing",
     "Active",
     [](TvqFilterDialogForm &d) { d.rgMatchTypeClick(); },
     "",
     {1, 2, 3}},
};

// The Name field becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Filter, FilterDialogCases, ::testing::ValuesIn(FilterCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Rank is a ftSmallint and is missing from the offered list, although the integer ID is there.
TEST_F(FilterDialogTest, OffersOnlyTheKindsItCanFilterAndOpensOnTheFirst)
{
    QStringList offered;
    for (int i = 0; i < Dialog.lbFields->count(); ++i)
        offered << Dialog.lbFields->item(i)->text();
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("First Name"),
                           QStringLiteral("Active"), QStringLiteral("Born")}));
    EXPECT_EQ(Dialog.CurrentFieldName, QStringLiteral("ID"));
    EXPECT_EQ(Dialog.pcConditions->currentWidget(), Dialog.tsRanges);
    Pick(QStringLiteral("Active"));
    EXPECT_FALSE(Dialog.pcConditions->isTabEnabled(Dialog.pcConditions->indexOf(Dialog.tsValue)));
    // Neither answer is chosen at first, which is why an untouched yes/no field adds no condition.
    EXPECT_FALSE(Dialog.rbTrue->isChecked() || Dialog.rbFalse->isChecked());
}

// A condition is kept by leaving its field. The first one is written without AND and the next on a
// line of its own with it. Nothing is typed for First Name, so the apply adds no third one, and ID
// 1 to 2 together with "obrien" leaves row 2.
TEST_F(FilterDialogTest, ChangingFieldAddsThePendingConditionAndTheNextJoinsWithAnd)
{
    TypeInto(Dialog.EdtMinValue, QStringLiteral("1"));
    TypeInto(Dialog.edtMaxValue, QStringLiteral("2"));
    Pick(QStringLiteral("Name"));
    EXPECT_EQ(Dialog.memSearchScript->toPlainText(), QStringLiteral(" \"ID\" BETWEEN 1 AND 2 "));
    TypeInto(Dialog.edtSearchText, QStringLiteral("obrien"));
    Pick(QStringLiteral("First Name"));
    const QStringList lines = Dialog.memSearchScript->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QLatin1String(" AND ")));
    Dialog.btnApplyClick();
    EXPECT_EQ(VisibleIDs(), QList<int>{2});
}

// Cancel clears the filter and switches filtering off, dropping the 3 just typed. An apply with
// nothing entered also empties the filter text but leaves filtering on, which then shows all three
// rows.
TEST_F(FilterDialogTest, CancelRemovesTheFilterAndAnUnchangedApplyShowsEveryRow)
{
    Rows.SetFilter(QStringLiteral("ID = 1"));
    Rows.SetFiltered(true);
    TypeInto(Dialog.EdtMinValue, QStringLiteral("3"));
    Dialog.btnCancelClick();
    EXPECT_TRUE(Rows.Filter().isEmpty());
    EXPECT_FALSE(Rows.Filtered());
    EXPECT_TRUE(Dialog.memSearchScript->toPlainText().isEmpty());

    Rows.SetFilter(QStringLiteral("ID = 1"));
    Rows.SetFiltered(true);
    Pick(QStringLiteral("Name"));
    Dialog.btnApplyClick();
    EXPECT_TRUE(Rows.Filter().isEmpty());
    EXPECT_TRUE(Rows.Filtered());
    EXPECT_EQ(VisibleIDs(), (QList<int>{1, 2, 3}));
}

// The refused end date falls back to the start date. Comparing the whole list of messages also
// proves that the message came only once.
TEST_F(FilterDialogTest, AnEndDateBeforeTheStartIsRefused)
{
    Pick(QStringLiteral("Born"));
    Dialog.dtStart->setDate(QDate(2000, 1, 1));
    Dialog.dtEnd->setDate(QDate(1999, 1, 1));
    EXPECT_EQ(Dialog.dtEnd->date(), QDate(2000, 1, 1));
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{QStringLiteral("Cannot set \"Date End\" before \"Date Start\"")});
}

// FilterData opens a dialog of its own, so the driver works on the one it is handed and not on the
// fixture's Dialog.
TEST_F(FilterDialogTest, TheDatabaseObjectOpensItOverTheDataset)
{
    Drivers << [](QDialog &aDialog) {
        auto *d = qobject_cast<TvqFilterDialogForm *>(&aDialog);
        if (!d)
            return int(QDialog::Rejected);
        // Row 0 is the ID field. The range 3 to 9 leaves only row 3, and the filter must still be
        // on the dataset after the dialog has ended.
        d->lbFields->setCurrentRow(0);
        d->lbFieldsClick();
        TypeInto(d->EdtMinValue, QStringLiteral("3"));
        TypeInto(d->edtMaxValue, QStringLiteral("9"));
        d->btnApplyClick();
        return int(QDialog::Accepted);
    };
    DBObject()->FilterData(&Rows, QString());
    EXPECT_EQ(VisibleIDs(), QList<int>{3});
}

} // namespace
