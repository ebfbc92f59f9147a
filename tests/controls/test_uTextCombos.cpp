// The text combos against the real server: picks and typed text written to the field, several
// checked items joined by ", ", the distinct list's presence test on whole values, the batch
// change under the table's rules in one transaction with its history row, and a memo refused.
#include "controls/uTextCombos.h"

#include "controls/uLookups.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "editors_fixture.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"

#include <QLineEdit>
#include <QTest>

namespace {

// Extends the editors fixture with a small Tags table and the stored lookup statements that the
// combos name. Tests add a sample, bind a combo to Source, open the sample through Q, then check
// both the combo's text and the stored row.
class TextCombos : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        // Several tests depend on key presses and on focus moving between widgets, which Qt
        // delivers properly only in an active window.
        ASSERT_TRUE(ActivateWindow());
        // The table outlives a single test, so it is created once per run; a second CREATE TABLE
        // would fail. The flag is set before the statements, so a failure here is not repeated by
        // every later test. Tests share these rows and should leave them as they are.
        static bool rows = false;
        if (!rows) {
            rows = true;
            Side().Exec(QStringLiteral("CREATE TABLE \"Tags\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100), "
                                       "\"CustomerID\" INT, PRIMARY KEY (\"ID\"))"));
            Side().Exec(QStringLiteral("INSERT INTO \"Tags\" VALUES (1, 'Chilled', 1), (2, 'Frozen', 1), "
                                       "(3, 'Dry goods', 57)"));
            // The %d takes the master's ID: for customer 1 TagsOfCustomer yields Chilled and
            // Frozen, for customer 57 only Dry goods.
            Side().Exec(
                QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"SecurityLevel\") VALUES "
                               "('TagsOfCustomer', 'SELECT \"Name\", \"ID\" FROM \"Tags\" WHERE "
                               "\"CustomerID\" = %d ORDER BY \"Name\"', 0), ('SampleCustomer', 'SELECT "
                               "\"Name\", \"ID\" FROM \"Customers\" WHERE \"ID\" = %d', 0), "
                               "('SampleCustomerList', 'SELECT \"Name\", \"ID\" FROM \"Customers\" ORDER BY "
                               "\"Name\"', 0)"));
        }
    }
    // A failed ASSERT in here leaves only this helper, so the calling test still runs on to its
    // own checks.
    void Post() { ASSERT_NO_THROW(Q->Post()); }
    // Blank rows are left out, so expectations name only the real entries. The texts themselves
    // come back untrimmed.
    static QStringList Items(const QListWidget *aList)
    {
        QStringList texts;
        for (int i = 0; i < aList->count(); ++i)
            if (!aList->item(i)->text().trimmed().isEmpty())
                texts << aList->item(i)->text();
        return texts;
    }
    // Matches the whole text exactly and gives nullptr when no item has it, so check the result
    // before making it the current item.
    static QListWidgetItem *ItemOf(const QListWidget *aList, const QString &aText)
    {
        for (int i = 0; i < aList->count(); ++i)
            if (aList->item(i)->text() == aText)
                return aList->item(i);
        return nullptr;
    }
    // The table may already hold rows from other tests, so callers take this count before and
    // after an action and compare the two.
    int HistoryRows(const QString &aChange)
    {
        return Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'Samples' AND "
                                  "\"ChangeType\" = %1")
                       .arg(Side().QuoteLiteral(aChange)))
            .Rows.value(0)
            .value(0)
            .toInt();
    }
    TvqDBDistinctCombo *NameCombo()
    {
        auto *combo = new TvqDBDistinctCombo(Window.get(), Source.get(), QStringLiteral("Name"),
                                             QStringLiteral("Samples"), dtAllRecords);
        combo->show();
        combo->RefreshData(); // the shared store may hold another test's rows
        return combo;
    }
};

TEST_F(TextCombos, TwoCheckedItemsOfAMultiSelectComboAreWrittenJoined)
{
    // Owner 1 makes the master lookup stand on customer 1, and that decides which tags the
    // dependent combo offers.
    const int id = AddSample({{QStringLiteral("OwnerID"), 1}});
    TvqDBLookup *master =
        TvqDBLookup::GetDBLookup(Window.get(), QStringLiteral("SampleCustomer"), QStringLiteral("Customers"),
                                 QStringLiteral("OwnerID"), Source.get());
    auto *combo = new TvqDBDependentTextCombo(Window.get(), QStringLiteral("TagsOfCustomer"), master, true);
    combo->SetDataField(QStringLiteral("Name"));
    combo->SetDataSource(Source.get());
    combo->show();
    OpenSample(id);
    combo->DropDown();
    ASSERT_TRUE(combo->DroppedDown());
    EXPECT_EQ(Items(combo->SearchableList),
              QStringList({QStringLiteral("Chilled"), QStringLiteral("Frozen")}));
    for (const QString &tag : {QStringLiteral("Chilled"), QStringLiteral("Frozen")}) {
        QListWidgetItem *item = ItemOf(combo->SearchableList, tag);
        ASSERT_NE(item, nullptr);
        combo->SearchableList->setCurrentItem(item);
        // Space checks the current item and leaves the list open, so the second tag can be checked
        // too. Return then accepts both and closes the list.
        QTest::keyClick(combo->SearchableList, Qt::Key_Space);
    }
    QTest::keyClick(combo->SearchableList, Qt::Key_Return);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(combo->Text(), QStringLiteral("Chilled, Frozen"));
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Name")).toString(), QStringLiteral("Chilled, Frozen"));

    // Another master: the list is fetched for it on the next drop-down.
    Q->Edit();
    // The owner is changed through the field, not in the lookup, so the combo has to notice the
    // new master by itself. Going from 1 to 57 must replace both earlier tags with Dry goods.
    Q->FieldByName(QStringLiteral("OwnerID"))->SetAsInteger(57);
    combo->DropDown();
    EXPECT_EQ(Items(combo->SearchableList), QStringList({QStringLiteral("Dry goods")}));
    EXPECT_EQ(combo->MasterID, 57);
    combo->CloseUpPopup(true);
    // The new owner was needed only for the list, so the edit is dropped and the stored row keeps
    // owner 1.
    Q->Cancel();
}

TEST_F(TextCombos, TypedFreeTextReachesTheFieldWhenTheComboIsLeft)
{
    const int id = AddSample({{QStringLiteral("Name"), QStringLiteral("Chilled")}});
    auto *combo = new TvqDBSearchableTextCheckCombo(
        Window.get(), QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Tags\" ORDER BY \"Name\""), true);
    combo->SetDataField(QStringLiteral("Name"));
    combo->SetDataSource(Source.get());
    auto *other = new QLineEdit(Window.get());
    other->move(0, 40);
    combo->show();
    other->show();
    OpenSample(id);
    EXPECT_EQ(combo->Text(), QStringLiteral("Chilled"));
    combo->Edit()->setFocus();
    // With the old text selected, the typed letters replace Chilled instead of being added to it.
    combo->Edit()->selectAll();
    QTest::keyClicks(combo->Edit(), QStringLiteral("WARM"), Qt::ShiftModifier);
    EXPECT_FALSE(combo->DroppedDown()) << "Shift types into the text";
    // Leaving the combo is what hands the typed text to the field, so focus must move before the
    // field is read or posted. The extra line edit exists only to take that focus.
    other->setFocus();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("WARM"));
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Name")).toString(), QStringLiteral("WARM"));

    // A drop-down opened and closed untouched keeps the text.
    combo->DropDown();
    // WARM is not among the tags, so no list item stands for it. Text rebuilt from the checked
    // items on closing would lose it.
    combo->CloseUpPopup();
    EXPECT_EQ(combo->Text(), QStringLiteral("WARM"));
}

TEST_F(TextCombos, ADistinctValueHoldingBlanksIsFoundWhole)
{
    // The three names overlap on purpose: Box is a word of "Big Box" and also the part before the
    // comma in "Box, large". A presence test that split values at blanks or commas would confuse
    // them.
    AddSample({{QStringLiteral("Name"), QStringLiteral("Big Box")}});
    AddSample({{QStringLiteral("Name"), QStringLiteral("Box")}});
    OpenSample(AddSample({{QStringLiteral("Name"), QStringLiteral("Box, large")}}));
    TvqDBDistinctCombo *combo = NameCombo();
    // The comparison is exact, so the double blank before ORDER BY and the blank at the end count.
    EXPECT_EQ(combo->SQLStr, QStringLiteral("SELECT DISTINCT \"Name\" FROM \"Samples\"  ORDER BY \"Name\" "));
    for (const QString &present :
         {QStringLiteral("Big Box"), QStringLiteral("Box"), QStringLiteral("Box, large")}) {
        // The answer is queued first because AddNewValue asks for the text while it runs.
        Responder.Answer(present);
        combo->AddNewValue();
    }
    EXPECT_EQ(Messages(),
              QStringList({QStringLiteral("Text \"Big Box\" already present in DB, no need to add"),
                           QStringLiteral("Text \"Box\" already present in DB, no need to add"),
                           QStringLiteral("Text \"Box, large\" already present in DB, no need to add")}));
    // No row is named just Big, though "Big Box" contains it, so this time the value is accepted
    // and becomes the combo's text.
    Responder.Answer(QStringLiteral("Big"));
    combo->AddNewValue();
    EXPECT_EQ(combo->Text(), QStringLiteral("Big")) << "a part of a present value is a new value";
    Post();
}

TEST_F(TextCombos, ChoosingFromTheListWindowPutsTheValueInTheCombo)
{
    const int id = AddSample({{QStringLiteral("Name"), QStringLiteral("Crate")}});
    AddSample({{QStringLiteral("Name"), QStringLiteral("Pallet")}});
    OpenSample(id);
    TvqDBDistinctCombo *combo = NameCombo();
    // The picked value differs from the open sample's Crate, so the text checked below can only
    // have come from the list window.
    Responder.Answer(QStringList({QStringLiteral("Pallet")}));
    EXPECT_TRUE(combo->ChooseValueFromList());
    // Asserted, not just expected, because first() on an empty list is not valid.
    ASSERT_EQ(Responder.AskedOf(TvqDialogKind::PickItems).size(), 1);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::PickItems).first().Caption,
              QStringLiteral("Batch Changes Form"));
    EXPECT_EQ(combo->Text(), QStringLiteral("Pallet"));
    Responder.Cancel();
    EXPECT_FALSE(combo->ChooseValueFromList());
    EXPECT_EQ(combo->Text(), QStringLiteral("Pallet")) << "a window closed without a choice changes nothing";
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Name")).toString(), QStringLiteral("Pallet"));
}

TEST_F(TextCombos, ABatchChangeIsRefusedBelowTheEditLevel)
{
    const int id = AddSample({{QStringLiteral("Name"), QStringLiteral("O'Brien")}});
    AddBusinessObject(QStringLiteral("Samples"), QString());
    BusinessObjectByName(QStringLiteral("Samples"))->SecurityLevelEdit = 50;
    // The user's level 40 is below the table's edit level 50, which is what makes the batch change
    // refuse.
    DBObject()->FSecurityLevel = 40;
    OpenSample(id);
    TvqDBDistinctCombo *combo = NameCombo();
    const int history = HistoryRows(QStringLiteral("Batch Name"));
    // A yes is waiting for any confirmation, so the refusal cannot be put down to a declined
    // question.
    Responder.Answer(true);
    combo->RunBatchChange();
    EXPECT_EQ(
        Messages(),
        QStringList({QStringLiteral("You do not have adequate security rights to edit this database")}));
    EXPECT_EQ(Stored(id, QStringLiteral("Name")).toString(), QStringLiteral("O'Brien"));
    EXPECT_EQ(HistoryRows(QStringLiteral("Batch Name")), history);
}

TEST_F(TextCombos, ABatchChangeChangesExactlyTheMatchingRowsWithOneHistoryRow)
{
    // Both values carry quote characters, and the old one a backslash as well. If they reached the
    // statement without proper quoting, it would break or match other rows than the two meant.
    const QString from = QStringLiteral("O'Brien's \\ \"Shed\"");
    const QString to = QStringLiteral("Smith ' OR '1'='1");
    const int a = AddSample({{QStringLiteral("Name"), from}});
    const int b = AddSample({{QStringLiteral("Name"), from}});
    // This name is the beginning of the value being changed, so a match on part of the text would
    // wrongly alter it.
    const int near = AddSample({{QStringLiteral("Name"), QStringLiteral("O'Brien's")}});
    const int other = AddSample({{QStringLiteral("Name"), QStringLiteral("Pallet")}});
    AddBusinessObject(QStringLiteral("Samples"), QString());
    BusinessObjectByName(QStringLiteral("Samples"))->SecurityLevelEdit = 50;
    // The open sample is one that must not change, which shows that the batch goes by the value
    // picked and not by the current record.
    OpenSample(other);
    TvqDBDistinctCombo *combo = NameCombo();
    const int history = HistoryRows(QStringLiteral("Batch Name"));
    // The answers are used in the order the batch change asks: yes to the first check, the value
    // to replace, the new value, then yes to the last check.
    Responder.Answer(true).Answer(QStringList({from})).Answer(to).Answer(true);
    combo->RunBatchChange();
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
    EXPECT_EQ(Stored(a, QStringLiteral("Name")).toString(), to);
    EXPECT_EQ(Stored(b, QStringLiteral("Name")).toString(), to);
    EXPECT_EQ(Stored(near, QStringLiteral("Name")).toString(), QStringLiteral("O'Brien's"));
    EXPECT_EQ(Stored(other, QStringLiteral("Name")).toString(), QStringLiteral("Pallet"));
    // Two samples were changed, yet the history grows by one row, so it records the batch and not
    // each sample.
    EXPECT_EQ(HistoryRows(QStringLiteral("Batch Name")), history + 1);
    const QList<TvqDialogRequest> checks = Responder.AskedOf(TvqDialogKind::Check);
    ASSERT_EQ(checks.size(), 2);
    // The last check must quote the old value unaltered, so the user sees exactly what is about to
    // be replaced.
    EXPECT_TRUE(checks.last().Text.contains(QStringLiteral("with the value ") + from));
    // NameCombo() loaded the list before the change, when neither sample held the new name.
    EXPECT_TRUE(combo->SearchableList->CommaText().contains(QStringLiteral("Smith")))
        << "the list is fetched anew";
}

TEST_F(TextCombos, AMemoColumnTakesNoDistinctList)
{
    OpenSample(AddSample({{QStringLiteral("Memo"), QStringLiteral("long text")}}));
    // Built here because NameCombo() is tied to the Name column.
    auto *combo = new TvqDBDistinctCombo(Window.get(), Source.get(), QStringLiteral("Memo"),
                                         QStringLiteral("Samples"), dtAllRecords);
    combo->show();
    EXPECT_TRUE(combo->IsMemoColumn());
    combo->DropDown();
    EXPECT_FALSE(combo->DroppedDown());
    // No answer is queued, since the memo column has to be refused before any question is asked.
    combo->RunBatchChange();
    // One message comes from the drop-down and one from the batch change.
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Messages().first().contains(QStringLiteral("memo")));
    EXPECT_TRUE(LoggedErrors.isEmpty()) << "no statement reached the server";
}

TEST_F(TextCombos, TheSearchableTextComboTakesThePickedText)
{
    // The sample starts without a name, so the text seen later must come from the pick.
    const int id = AddSample({});
    auto *combo = new TvqDBSearchableTextCombo(
        Window.get(), QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Tags\" ORDER BY \"Name\""), true);
    combo->SetDataField(QStringLiteral("Name"));
    combo->SetDataSource(Source.get());
    combo->show();
    OpenSample(id);
    combo->Edit()->setFocus();
    // Unlike a letter typed with Shift, a plain letter opens the list and searches it.
    QTest::keyClick(combo->Edit(), Qt::Key_F);
    ASSERT_TRUE(combo->DroppedDown());
    // Calling the timer's handler directly applies the search at once, without waiting for the
    // delay. Of Chilled, Dry goods and Frozen, only Frozen matches the typed f, and the lower-case
    // letter finds the capital one.
    combo->SearchableList->ListTimerTimer();
    EXPECT_EQ(Items(combo->SearchableList), QStringList({QStringLiteral("Frozen")}));
    // Nothing was clicked or selected, so Return has to take the one row the search left.
    QTest::keyClick(combo->SearchableList, Qt::Key_Return);
    EXPECT_EQ(combo->Text(), QStringLiteral("Frozen"));
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Name")).toString(), QStringLiteral("Frozen"));
}

} // namespace
