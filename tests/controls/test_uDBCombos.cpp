// The state, type, day-of-week, image and business-object combos against the real server: the
// colours, the shared caches left as they were found, blank days stored as NULL and the first
// image clearing the field.
#include "controls/uDBCombos.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uStatus.h"
#include "data/uTableRules.h"
#include "data/uTypes.h"
#include "editors_fixture.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace {

// Adds Status and Types rows for two link tables to the editor fixture, so that each combo has
// rows it must leave out, and helpers that work a combo through its popup list.
class DBCombos : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        ASSERT_TRUE(ActivateWindow());
        // The rows go in once per run; a second insert would repeat the names by which RowID finds
        // them. The flag is set after the window check, so a test that stops there leaves the
        // seeding to the next one.
        static bool rows = false;
        if (!rows) {
            rows = true;
            Side().Exec(QStringLiteral(
                "INSERT INTO \"Status\" (\"ID\", \"Name\", \"LinkTable\", \"Color\", \"LogicalOrder\") "
                "VALUES "
                "(901, 'Sample open', 'Samples', 255, 1), (902, 'Sample closed', 'Samples', 65280, 2), "
                "(903, 'Order waiting', 'Orders', 16711680, 1)"));
            // Crate shares the link field Progress but belongs to Orders, so a filter on the field
            // alone would let it through. The doubled quotes are SQL escapes: the stored names are
            // O'Hara and Odd'Field.
            Side().Exec(QStringLiteral(
                "INSERT INTO \"Types\" (\"ID\", \"Name\", \"LinkTable\", \"LinkField\") VALUES "
                "(911, 'Pallet', 'Samples', 'Progress'), (912, 'Box', 'Samples', 'Progress'), "
                "(913, 'O''Hara', 'Samples', 'Odd''Field'), (914, 'Crate', 'Orders', 'Progress')"));
        }
    }
    // The ID the server gave a Status or Types row of that name.
    int RowID(const QString &aTable, const QString &aName)
    {
        // value(0) gives a default when nothing was found, so an unknown name answers 0 instead of
        // reading past the end.
        return Side()
            .Query(QStringLiteral("SELECT \"ID\" FROM %1 WHERE \"Name\" = %2")
                       .arg(TEngineConnection::QuoteIdentifier(aTable), Side().QuoteLiteral(aName)))
            .Rows.value(0)
            .value(0)
            .toInt();
    }
    void Post() { ASSERT_NO_THROW(Q->Post()); }
    // Texts are trimmed, so an entry made of blanks compares as an empty string.
    static QStringList Texts(const QComboBox *aCombo)
    {
        QStringList texts;
        for (int i = 0; i < aCombo->count(); ++i)
            texts << aCombo->itemText(i).trimmed();
        return texts;
    }
    // Opens the combo's list and takes the item of that text as a person does (arrows, Enter).
    static void Choose(QComboBox *aCombo, const QString &aText)
    {
        aCombo->showPopup();
        ASSERT_TRUE(aCombo->view()->isVisible());
        const int at = aCombo->findText(aText);
        ASSERT_GE(at, 0) << aText.toStdString();
        // This moves only the highlight in the list. The combo takes the item when Enter reaches
        // the view, so the test passes through the combo's own close-up handling, which a direct
        // setCurrentIndex on the combo would bypass.
        aCombo->view()->setCurrentIndex(aCombo->model()->index(at, 0));
        QTest::keyClick(aCombo->view(), Qt::Key_Return);
        ASSERT_FALSE(aCombo->view()->isVisible());
    }
    static QColor Shown(const QWidget *aWidget) { return aWidget->palette().color(QPalette::Button); }
    // Copies the names and IDs out of the shared list, so that its content before and after can be
    // compared by value.
    static TvqValueList StatusListNow()
    {
        TvqValueList list;
        for (int i = 0; i < StatusQ()->StatusList->Count(); ++i)
            list.append({StatusQ()->StatusList->Strings(i), StatusQ()->StatusList->GetID(i)});
        return list;
    }
};

TEST_F(DBCombos, AStatusComboShowsTheStateInItsColourAndLeavesTheSharedCacheAsItWas)
{
    // The shared query is set to a table this combo does not use, so a filter left behind by the
    // combo would show in the checks below.
    StatusQ()->SetLinkTable(QStringLiteral("Orders"));
    const QString filter = StatusQ()->Filter();
    const TvqValueList before = StatusListNow();
    const int open = RowID(QStringLiteral("Status"), QStringLiteral("Sample open"));
    const int closed = RowID(QStringLiteral("Status"), QStringLiteral("Sample closed"));
    const int id = AddSample({{QStringLiteral("Progress"), open}});
    auto *combo = new TvqStatusCombo(Window.get(), QStringLiteral("Samples"), QStringLiteral("Progress"));
    combo->SetDataSource(Source.get());
    combo->show();
    // Order waiting is absent because it belongs to Orders. Sample closed precedes Sample open
    // although its LogicalOrder is the higher, so that column does not decide the order here.
    EXPECT_EQ(Texts(combo),
              QStringList({QString(), QStringLiteral("Sample closed"), QStringLiteral("Sample open")}));
    EXPECT_EQ(Shown(combo), ColorFromTColor(0xDFDBB5)) << "the status colour until a state is shown";
    OpenSample(id);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Sample open"));
    EXPECT_EQ(Shown(combo), ColorFromTColor(255)) << "the state's own colour";
    EXPECT_EQ(StatusQ()->LinkTable(), QStringLiteral("Orders"));
    EXPECT_EQ(StatusQ()->Filter(), filter);
    EXPECT_EQ(StatusListNow(), before) << "the shared cache is left as it was";

    Choose(combo, QStringLiteral("Sample closed"));
    EXPECT_EQ(combo->ID(), closed);
    EXPECT_EQ(Shown(combo), ColorFromTColor(65280));
    // The field holds the new state as soon as the list closes; the row in the database changes
    // only with the post below.
    EXPECT_EQ(Q->FieldByName(QStringLiteral("Progress"))->AsInteger(), closed) << "written on close-up";
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Progress")).toInt(), closed);
    EXPECT_EQ(StatusQ()->Filter(), filter);
    ASSERT_NE(combo->ViewButton(), nullptr);
    EXPECT_TRUE(combo->ViewButton()->isEnabled());
}

// A validation error raised while the choice is written must reach the user as a message and must
// not undo the choice, which a later post can still store.
TEST_F(DBCombos, ARefusedStateIsToldAndKept)
{
    const int closed = RowID(QStringLiteral("Status"), QStringLiteral("Sample closed"));
    const int id = AddSample(
        {{QStringLiteral("Progress"), RowID(QStringLiteral("Status"), QStringLiteral("Sample open"))}});
    auto *combo = new TvqStatusCombo(Window.get(), QStringLiteral("Samples"), QStringLiteral("Progress"));
    combo->SetDataSource(Source.get());
    combo->show();
    OpenSample(id);
    // Only the closed state is refused, so opening the row with the open state passes.
    Q->FieldByName(QStringLiteral("Progress"))->OnValidate = [closed](TField &aField) {
        if (aField.AsInteger() == closed)
            throw EvqDBError(QStringLiteral("Not closed before it is paid"));
    };
    Choose(combo, QStringLiteral("Sample closed"));
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Not closed before it is paid")}));
    EXPECT_EQ(combo->ID(), closed) << "the choice stays";
    EXPECT_EQ(combo->currentText(), QStringLiteral("Sample closed"));
    EXPECT_TRUE(combo->DataLink().IsModified()) << "and is pending for the post";
    // With the rule removed, the post writes the choice still pending in the data link; the user
    // does not have to pick it again.
    Q->FieldByName(QStringLiteral("Progress"))->OnValidate = nullptr;
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Progress")).toInt(), closed);
}

TEST_F(DBCombos, ATypesComboFiltersByTableAndFieldAndIsColoured)
{
    const int id =
        AddSample({{QStringLiteral("Progress"), RowID(QStringLiteral("Types"), QStringLiteral("Box"))}});
    // The last argument is the shared link field. Left blank, it falls back to the data field, so
    // the list holds the Samples types for Progress: Box and Pallet.
    auto *own =
        new TvqTypesCombo(Window.get(), QStringLiteral("Samples"), QStringLiteral("Progress"), QString());
    EXPECT_EQ(own->LinkField(), QStringLiteral("Progress")) << "a blank shared field: the data field";
    EXPECT_EQ(Texts(own), QStringList({QString(), QStringLiteral("Box"), QStringLiteral("Pallet")}));
    EXPECT_EQ(Shown(own), ColorFromTColor(0xB6DCC5));
    // Here the shared field differs from the data field Colour, and the list follows the shared
    // one. Its quote would break the filter if it were not escaped.
    auto *quoted = new TvqTypesCombo(Window.get(), QStringLiteral("Samples"), QStringLiteral("Colour"),
                                     QStringLiteral("Odd'Field"));
    EXPECT_EQ(Texts(quoted), QStringList({QString(), QStringLiteral("O'Hara")})) << "a name with a quote";
    EXPECT_TRUE(TypesQ()->LinkTable.isEmpty()) << "the shared cache is left as it was";

    // The list was already filled and checked without a data source; the source is needed only to
    // show and store a row's value.
    own->SetDataSource(Source.get());
    own->show();
    OpenSample(id);
    EXPECT_EQ(own->currentText(), QStringLiteral("Box"));
    Choose(own, QStringLiteral("Pallet"));
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Progress")).toInt(),
              RowID(QStringLiteral("Types"), QStringLiteral("Pallet")));
}

// Days are stored as numbers, with 2 as Tuesday, 3 as Wednesday, 5 as Friday and 7 as Sunday.
// Anything that is not a day, such as NULL, -1, 0 or 9, shows as a single space.
TEST_F(DBCombos, ABlankDayIsStoredAsNullAndOldBlanksShowBlank)
{
    struct Case
    {
        const char *Name;
        QVariant Stored;
        QString Shown;
    };
    for (const Case &c :
         {Case{"NULL", QVariant(), QStringLiteral(" ")}, Case{"an old -1", -1, QStringLiteral(" ")},
          Case{"a stored 0", 0, QStringLiteral(" ")}, Case{"Sunday", 7, QStringLiteral("Sunday")},
          Case{"out of range", 9, QStringLiteral(" ")}}) {
        const int id = AddSample({{QStringLiteral("Colour"), c.Stored}});
        auto *combo = new TvqDOWCombo(Window.get());
        combo->SetDataField(QStringLiteral("Colour"));
        combo->SetDataSource(Source.get());
        OpenSample(id);
        EXPECT_EQ(combo->currentText(), c.Shown) << c.Name;
        // Removed in each round, so that only one combo is bound to the source when the next row
        // opens.
        delete combo;
    }
    const int id = AddSample({{QStringLiteral("Colour"), 3}});
    auto *combo = new TvqDOWCombo(Window.get());
    combo->SetDataField(QStringLiteral("Colour"));
    combo->SetDataSource(Source.get());
    combo->show();
    OpenSample(id);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Wednesday"));
    // The blank entry is one space, not an empty text, and findText needs the exact text.
    Choose(combo, QStringLiteral(" "));
    Post();
    EXPECT_TRUE(Stored(id, QStringLiteral("Colour")).isNull()) << "blank is no day: NULL, not -1";
    // Chosen after the blank was posted, which shows that the same open row takes a day again
    // after NULL.
    Choose(combo, QStringLiteral("Friday"));
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Colour")).toInt(), 5);
    // An unknown name answers -1 here, while a blank choice reaches the field as NULL.
    EXPECT_EQ(TvqDOWCombo::DayNumber(QStringLiteral("Funday")), -1);
}

TEST_F(DBCombos, AReadOnlyDayFieldGivesTheReadOnlyLook)
{
    OpenSample(AddSample({{QStringLiteral("Colour"), 2}}));
    // Set before the combo is linked, so the combo has to pick up the read-only state while
    // binding.
    Q->FieldByName(QStringLiteral("Colour"))->SetReadOnly(true);
    TvqDOWCombo combo(Window.get());
    // On the stack despite its parent: it is destroyed when the test body ends, before the
    // fixture's Window, and a destroyed child removes itself from its parent.
    combo.SetDataSource(Source.get());
    combo.SetDataField(QStringLiteral("Colour"));
    EXPECT_FALSE(combo.isEnabled());
    EXPECT_TRUE(combo.font().bold());
    // Read from the disabled colour group, because a disabled widget is drawn with that one.
    EXPECT_EQ(combo.palette().color(QPalette::Disabled, QPalette::Text), ColorFromTColor(0x5A7692));
    EXPECT_EQ(combo.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Tuesday"));
}

TEST_F(DBCombos, TheFirstImageClearsTheIconField)
{
    // The field holds the image's index itself, so 4 selects entry 4.
    const int id = AddSample({{QStringLiteral("Progress"), 4}});
    auto *combo = new TvqDBIconsCombo(Window.get());
    ASSERT_NE(combo->Images(), nullptr) << "the framework image list";
    // Entry 6 is chosen further down, so the list needs at least seven entries.
    ASSERT_GT(combo->count(), 6);
    combo->SetDataField(QStringLiteral("Progress"));
    combo->SetDataSource(Source.get());
    combo->show();
    OpenSample(id);
    EXPECT_EQ(combo->currentIndex(), 4);
    // The entries are picked by index, so the steps of Choose, which searches by text, are
    // repeated here.
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(0, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    Post();
    EXPECT_TRUE(Stored(id, QStringLiteral("Progress")).isNull()) << "image 0 cannot be stored";
    // After the NULL, another image must be stored as its index again.
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(6, 0));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Progress")).toInt(), 6);
}

// The limit is exclusive: level 99 leaves the view button disabled with a hint saying why, and 100
// enables it. A new combo is made after the level changes, so the test does not depend on an
// existing one following it.
TEST_F(DBCombos, TheBusinessObjectComboOpensRecordsOnlyAboveLevel99)
{
    DBObject()->FSecurityLevel = 99;
    auto *low = new TvqDBBusObjCombo(Window.get(), QStringLiteral("Name"));
    ASSERT_NE(low->ViewButton(), nullptr);
    EXPECT_FALSE(low->ViewButton()->isEnabled());
    EXPECT_EQ(low->ViewButton()->toolTip(),
              QStringLiteral("Only users with Security Level above 99 can open Business Object records"));
    DBObject()->FSecurityLevel = 100;
    auto *high = new TvqDBBusObjCombo(Window.get(), QStringLiteral("Name"));
    EXPECT_TRUE(high->ViewButton()->isEnabled());
    EXPECT_EQ(high->HolderPanel()->MainControl, high);
    high->SetDataSource(Source.get());
    // The name holds both kinds of quote, so a lookup that put it unescaped into SQL would fail
    // and appear in LoggedErrors, which is checked after the click.
    OpenSample(AddSample({{QStringLiteral("Name"), QStringLiteral("O'Brien's \"Table\"")}}));
    EXPECT_EQ(high->Text(), QStringLiteral("O'Brien's \"Table\""));
    high->ViewClick(); // no such business object: record 0 is asked for, quietly
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

} // namespace
