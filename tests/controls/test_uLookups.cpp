// The ID combos and lookups against the real server: the shown text fetched once per ID, picks
// held until the record is written, dependent lists filled once per master value, the "View"
// button by level, and the bold preference kept in the layout's INI text.
#include "controls/uLookups.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uTableRules.h"
#include "editors_fixture.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the ID combos and their lookup wrappers through real widgets and a real database session.
// SetUp creates the contact rows and the named statements once per process and registers the
// "Contacts" object before each test. A typical bound test stores a sample record, opens it
// through the fixture's query, lets a lookup on Source show it, then acts by key, pick or
// drop-down. Results are read in three places: the widget, the state of Q, and the stored row.
// Cache behaviour is judged by differences between two calls of Selects, so a baseline has to be
// taken right before the step it measures.
class Lookups : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        ASSERT_TRUE(ActivateWindow());
        // Static, so it spans all tests of the process: the tables stay on the server when a
        // fixture object goes, and a second CREATE TABLE of the same name would fail. The flag is
        // set before the statements run, so a failed setup is not tried again.
        static bool tables = false;
        if (!tables) {
            tables = true;
            Side().Exec(
                QStringLiteral("CREATE TABLE \"Contacts\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(100), "
                               "\"CustomerID\" INT, \"Company\" VARCHAR(100), PRIMARY KEY (\"ID\"))"));
            // Each customer has two contacts, 11 and 12 under customer 1, 13 and 14 under 57. The
            // companies cut across that: "O'Neill & Co" has one contact of each customer, and
            // "O'Neill" is a prefix of it, so a comparison on part of the text would give a
            // different list.
            Side().Exec(QStringLiteral("INSERT INTO \"Contacts\" VALUES (11, 'Ann', 1, 'O''Neill & Co'), "
                                       "(12, 'Bob', 1, 'O''Neill'), "
                                       "(13, 'Cy', 57, 'O''Neill & Co'), (14, 'Di', 57, 'Other')"));
            // A third name beginning with "Fi", which lets the typing test narrow three hits to
            // one.
            Side().Exec(
                QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"Name\") VALUES (60, 'Fine Foods')"));
            AddResource(QStringLiteral("SampleCustomer"),
                        QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Customers\" WHERE \"ID\" = %d"));
            AddResource(QStringLiteral("SampleCustomerList"),
                        QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Customers\" ORDER BY \"Name\""));
            AddResource(QStringLiteral("ContactsOfCustomer"),
                        QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Contacts\" WHERE \"CustomerID\" = %d "
                                       "ORDER BY \"Name\""));
            // The placeholder stands inside quotes here, unlike the %d ones: the master's text
            // becomes a string literal, so any quote in it has to be escaped when the statement is
            // formatted.
            AddResource(QStringLiteral("ContactsOfCompany"),
                        QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Contacts\" WHERE \"Company\" = '%s' "
                                       "ORDER BY \"Name\""));
        }
        // Stands outside the once-only block, so the registration happens for each test while the
        // rows are made once.
        AddBusinessObject(QStringLiteral("Contacts"),
                          QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Contacts\" WHERE \"ID\" = %d"));
    }
    void AddResource(const QString &aName, const QString &aSQL)
    {
        // The statements contain quotes of their own, as in '%s', so they go in as quoted
        // literals. The two-argument form of arg() fills both places in one pass and leaves a %d
        // or %s within the stored SQL alone.
        Side().Exec(QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"SecurityLevel\") "
                                   "VALUES (%1, %2, 0)")
                        .arg(Side().QuoteLiteral(aName), Side().QuoteLiteral(aSQL)));
    }
    // The SELECT statements the database object's session has run so far, counted in the server's
    // own units of one query on the shared execution query.
    static int Selects()
    {
        // Measured on the first call: one refresh may raise the server's counter by more than one.
        // If it rises by 2, a later rise of 4 counts as two queries. The lower bound of 1 keeps
        // the division valid, and the measuring query itself is over before the first result is
        // read, so it falls into the caller's baseline.
        static const int unit = [] {
            const int before = RawSelects();
            ExecQ()->RefreshData(QStringLiteral("SELECT 1"));
            ExecQ()->CloseUnprepare();
            return qMax(1, RawSelects() - before);
        }();
        // Whole division is enough because callers compare differences: adding one full unit
        // raises the quotient by exactly one, whatever remainder earlier statements left.
        return RawSelects() / unit;
    }
    static int RawSelects()
    {
        // The counter belongs to one session, so it must be asked on the database object's own
        // connection; Side() would report other statements. SHOW is not counted as a SELECT, so
        // reading the counter does not move it. A missing row gives 0.
        const TEngineResult r =
            DBObject()->Connection()->Query(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_select'"));
        return r.Rows.value(0).value(1).toInt();
    }
    // A fatal assertion leaves only the function it stands in, so after a failed Post the test
    // itself goes on to its next line.
    void Post() { ASSERT_NO_THROW(Q->Post()); }
    // Drops the combo down, puts the list on the item of that ID and closes it as Enter does.
    static void Pick(TvqDBSearchableIDCombo *aCombo, int aID)
    {
        aCombo->DropDown();
        ASSERT_TRUE(aCombo->DroppedDown());
        aCombo->SearchableList->Find(aID);
        ASSERT_EQ(aCombo->SearchableList->ID(), aID);
        // A real key event on the list rather than a call to close it, so the pick takes the same
        // path as a user's.
        QTest::keyClick(aCombo->SearchableList, Qt::Key_Return);
        ASSERT_FALSE(aCombo->DroppedDown());
    }
    static QStringList Items(const TvqSearchableList *aList)
    {
        QStringList texts;
        for (int i = 0; i < aList->count(); ++i)
            texts << aList->item(i)->text().trimmed();
        // Blank entries are empty after trimming and are dropped, so the expected lists need to
        // name just the records.
        texts.removeAll(QString());
        return texts;
    }
    // The first name is the statement that reads the shown text, the second the business object
    // behind the "View" button, and the third the field of the sample record that holds the ID.
    TvqDBLookup *OwnerLookup()
    {
        return TvqDBLookup::GetDBLookup(Window.get(), QStringLiteral("SampleCustomer"),
                                        QStringLiteral("Customers"), QStringLiteral("OwnerID"), Source.get());
    }
};

TEST_F(Lookups, NoDisplayQueryRunsForIDZeroOrMinusOne)
{
    auto *combo = new TvqDBSearchableIDCombo(Window.get(), QStringLiteral("SampleCustomer"));
    ASSERT_FALSE(combo->SQLStr.isEmpty());
    combo->SetID(1); // the first read of a table also reads its columns
    ASSERT_EQ(combo->Text(), QStringLiteral("First Ltd"));
    const int before = Selects();
    // The first 0 follows a shown record, so the old text must be cleared without a query; the
    // second one covers the step back from -1.
    for (int id : {0, -1, 0}) {
        combo->SetID(id);
        EXPECT_EQ(combo->Text(), QString());
    }
    EXPECT_EQ(Selects(), before) << "no statement for 0 or -1";
    combo->SetID(57);
    EXPECT_EQ(combo->Text(), QStringLiteral("Fifty-Seven & Sons"));
    // Setting the same ID again must cost nothing: two calls with 57 add one statement to the
    // count.
    combo->SetID(57);
    EXPECT_EQ(Selects(), before + 1) << "the text is fetched once per new ID";
    EXPECT_FALSE(combo->SearchableList->Filled) << "the list waits for the first drop-down";
}

TEST_F(Lookups, TheIDShownLastShowsItsTextAgainAfterAClearUntilTheDataIsRefreshed)
{
    auto *combo = new TvqDBSearchableIDCombo(Window.get(), QStringLiteral("SampleCustomer"));
    combo->SetID(1);
    combo->SetID(57);
    // Taken after both names were read, so just the reads that follow are counted.
    const int before = Selects();
    combo->SetID(0); // a new line clears it, then names the same record
    combo->SetID(57);
    EXPECT_EQ(combo->Text(), QStringLiteral("Fifty-Seven & Sons"));
    EXPECT_EQ(Selects(), before) << "the text read last is shown again";
    // Showing 1 pushes out the text of 57, so both calls read the server: two statements. A cache
    // of two texts would give none here.
    combo->SetID(1);
    combo->SetID(57);
    EXPECT_EQ(Selects(), before + 2) << "only the last ID's text is kept";
    auto *menu = static_cast<TvqPopupMenu *>(combo->PopupMenu);
    ASSERT_NE(menu->ItemByCaption(QStringLiteral("Refresh Data")), nullptr);
    menu->ItemByCaption(QStringLiteral("Refresh Data"))->trigger();
    // Counted after the menu command, so whatever the refresh itself runs is left out and the one
    // new statement must come from showing 57 again.
    const int refreshed = Selects();
    combo->SetID(0);
    combo->SetID(57);
    EXPECT_EQ(combo->Text(), QStringLiteral("Fifty-Seven & Sons"));
    EXPECT_EQ(Selects(), refreshed + 1) << "Refresh Data reads the text anew";
}

TEST_F(Lookups, AFieldShowsItsRecordAndNullOrZeroShowNothing)
{
    const int withOwner = AddSample({{QStringLiteral("OwnerID"), 1}});
    const int zero = AddSample({{QStringLiteral("OwnerID"), 0}});
    const int none = AddSample({});
    TvqDBLookup *lookup = OwnerLookup();
    OpenSample(withOwner);
    EXPECT_EQ(lookup->ID(), 1);
    EXPECT_EQ(lookup->SearchableCombo->Text(), QStringLiteral("First Ltd"));
    // The record with owner 1 was open just before, so these two also prove that its text does not
    // linger. A stored 0 and a NULL both read back as -1, the value for "no record".
    for (int id : {zero, none}) {
        OpenSample(id);
        EXPECT_EQ(lookup->ID(), -1);
        EXPECT_EQ(lookup->SearchableCombo->Text(), QString());
    }
}

TEST_F(Lookups, APickIsWrittenWithTheRecordAndRepickingKeepsTheDependent)
{
    // "Progress" serves as the dependent's ID field in this test: 11 is the contact Ann, who
    // belongs to customer 1, so master and dependent agree at the start.
    const int id = AddSample({{QStringLiteral("OwnerID"), 1}, {QStringLiteral("Progress"), 11}});
    TvqDBLookup *master = OwnerLookup();
    auto *dependent =
        new TvqDBDependentLookup(Window.get(), QStringLiteral("Contacts"),
                                 QStringLiteral("ContactsOfCustomer"), QStringLiteral("OwnerID"));
    dependent->SetDataField(QStringLiteral("Progress"));
    dependent->SetDataSource(Source.get());
    // This link is what lets a pick in the master clear the dependent.
    master->SearchableCombo->SetDependentControl(dependent);
    OpenSample(id);
    ASSERT_EQ(dependent->SearchableCombo->Text(), QStringLiteral("Ann"));

    // The clearing has to depend on a changed ID, not on the mere act of picking; otherwise
    // opening the list and pressing Enter would wipe the contact and put the record into edit.
    Pick(master->SearchableCombo, 1); // the same customer again
    EXPECT_EQ(dependent->ID(), 11) << "re-picking the same master keeps the dependent choice";
    EXPECT_EQ(Q->State(), dsBrowse) << "and changes nothing";

    Pick(master->SearchableCombo, 57);
    EXPECT_EQ(master->SearchableCombo->Text(), QStringLiteral("Fifty-Seven & Sons"));
    EXPECT_EQ(dependent->ID(), -1) << "another master clears the dependent choice";
    EXPECT_EQ(dependent->SearchableCombo->Text(), QString());
    // Stored reads the row on the server, while the combo already shows the new customer from the
    // record being edited.
    EXPECT_EQ(Stored(id, QStringLiteral("OwnerID")).toInt(), 1) << "held until the record is written";
    // One Post writes both fields, so the new owner and the cleared contact reach the row
    // together.
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("OwnerID")).toInt(), 57);
    EXPECT_TRUE(Stored(id, QStringLiteral("Progress")).isNull()) << "the stale child choice does not survive";
}

TEST_F(Lookups, TypingALetterOpensTheListFilteredByIt)
{
    OpenSample(AddSample({}));
    TvqDBLookup *lookup = OwnerLookup();
    QLineEdit *edit = lookup->SearchableCombo->Edit();
    edit->setFocus();
    // A capital typed with Shift searches as any other key: product codes are capitals.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_F, QStringLiteral("F"), Qt::ShiftModifier);
    ASSERT_TRUE(lookup->SearchableCombo->DroppedDown());
    TvqSearchableList *list = lookup->SearchableCombo->SearchableList;
    EXPECT_EQ(list->SearchText, QStringLiteral("F"));
    // Runs the timer's handler directly, so the filter is applied now and the test does not have
    // to wait for it.
    list->ListTimerTimer();
    EXPECT_EQ(Items(list), QStringList({QStringLiteral("Fifty-Seven & Sons"), QStringLiteral("Fine Foods"),
                                        QStringLiteral("First Ltd")}));
    // The letters add to the "F" already taken, giving "FIN". That matches "Fine Foods" in spite
    // of the different case, and neither "Fifty-Seven" nor "First Ltd".
    QTest::keyClicks(list, QStringLiteral("IN"));
    list->ListTimerTimer();
    EXPECT_EQ(Items(list), QStringList({QStringLiteral("Fine Foods")}));
    QTest::keyClick(list, Qt::Key_Escape); // clears the search first
    EXPECT_TRUE(lookup->SearchableCombo->DroppedDown());
    QTest::keyClick(list, Qt::Key_Escape); // then closes without taking anything
    EXPECT_FALSE(lookup->SearchableCombo->DroppedDown());
    // Neither the search nor the two Escapes may touch the record: the owner is still unset and
    // the query is not in edit.
    EXPECT_EQ(lookup->ID(), -1);
    EXPECT_EQ(Q->State(), dsBrowse);
}

TEST_F(Lookups, ARefusedWriteIsToldAndKeptWithTheFocus)
{
    const int id = AddSample({{QStringLiteral("OwnerID"), 1}});
    OpenSample(id);
    TvqDBLookup *lookup = OwnerLookup();
    auto *other = new QLineEdit(Window.get());
    // Moved down and shown along with the lookup, because a widget has to be visible to receive
    // the focus; without that the later focus checks would prove nothing.
    other->move(0, 40);
    lookup->show();
    other->show();
    // Refuses the value while the field is being set, well before Post. The control has to catch
    // the exception and turn it into a message.
    Q->FieldByName(QStringLiteral("OwnerID"))->OnValidate = [](TField &aField) {
        if (aField.AsInteger() == 57)
            throw EvqDBError(QStringLiteral("Customer 57 is on stop"));
    };
    lookup->SearchableCombo->Edit()->setFocus();
    Pick(lookup->SearchableCombo, 57);
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Customer 57 is on stop")}))
        << "the pick is written at once";
    // Leaving the editor is the second occasion on which the refused value could be reported. The
    // list still holds one message, and the focus returns to the editor.
    other->setFocus();
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Customer 57 is on stop")})) << "and told once";
    EXPECT_TRUE(lookup->SearchableCombo->Edit()->hasFocus()) << "the editor keeps the focus";
    EXPECT_EQ(lookup->ID(), 57) << "and the value";
    // The modified mark shows that the value is still waiting to be written, which the Post below
    // relies on.
    EXPECT_TRUE(lookup->SearchableCombo->DataLink().IsModified());
    // With the validator gone, the same pending value is accepted on Post without being picked
    // again.
    Q->FieldByName(QStringLiteral("OwnerID"))->OnValidate = nullptr;
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("OwnerID")).toInt(), 57) << "nothing was lost";
}

TEST_F(Lookups, TheViewButtonFollowsTheUsersLevel)
{
    BusinessObjectByName(QStringLiteral("Contacts"))->SecurityLevel = 50;
    struct Case
    {
        const char *Name;
        int Level;
        bool Button;
    };
    for (const Case &c : {Case{"below the object's level", 40, false}, Case{"at its level", 50, true},
                          Case{"above it", 100, true}}) {
        // Set before the lookup is made, and a new lookup is made for each case, since this test
        // looks at whether the button exists right after construction. Against the object's 50, a
        // level of 40 gives no button while 50 and 100 do, so an equal level is enough.
        DBObject()->FSecurityLevel = c.Level;
        auto *lookup =
            TvqDBLookup::GetDBLookup(Window.get(), QStringLiteral("ContactsOfCustomer"),
                                     QStringLiteral("Contacts"), QStringLiteral("AuthorID"), Source.get());
        EXPECT_EQ(lookup->ViewButton() != nullptr, c.Button) << c.Name;
    }
    DBObject()->FSecurityLevel = 100;
    OpenSample(AddSample({}));
    auto *lookup =
        TvqDBLookup::GetDBLookup(Window.get(), QStringLiteral("ContactsOfCustomer"),
                                 QStringLiteral("Contacts"), QStringLiteral("AuthorID"), Source.get());
    ASSERT_NE(lookup->ViewButton(), nullptr);
    EXPECT_EQ(lookup->ViewButton()->text(), QStringLiteral("View"));
    // Without a focus policy, a click on the button does not take the focus away from the editor.
    EXPECT_EQ(lookup->ViewButton()->focusPolicy(), Qt::NoFocus);
    // The new sample has no AuthorID, so there is nothing to open and the click answers with a
    // message that names the field.
    lookup->ViewButton()->click();
    EXPECT_EQ(Messages(),
              QStringList({QStringLiteral(
                  "No record chosen for data-field: \"AuthorID\", (or value may not have been \"posted\" "
                  "to the database) cannot show edit-window.")}));
}

TEST_F(Lookups, ADependentListRunsOneQueryPerMasterValue)
{
    const int one = AddSample({{QStringLiteral("OwnerID"), 1}});
    const int other = AddSample({{QStringLiteral("OwnerID"), 57}});
    auto *dependent =
        new TvqDBDependentLookup(Window.get(), QStringLiteral("Contacts"),
                                 QStringLiteral("ContactsOfCustomer"), QStringLiteral("OwnerID"));
    dependent->SetDataField(QStringLiteral("AuthorID"));
    dependent->SetDataSource(Source.get());
    TvqDBSearchableIDCombo *combo = dependent->SearchableCombo;
    dependent->resize(320, 26);
    OpenSample(one);
    // Opens the list, copies its items and closes it again. The check inside is an EXPECT because
    // a fatal assertion cannot be used in a function that returns a value.
    auto open = [&] {
        combo->DropDown();
        EXPECT_TRUE(combo->DroppedDown());
        QStringList items = Items(combo->SearchableList);
        combo->CloseUpPopup(true);
        return items;
    };
    EXPECT_EQ(open(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
    // Taken after the first opening, which may have had to read the list; from here on the same
    // master must cost nothing.
    const int start = Selects();
    EXPECT_EQ(open(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(Selects(), start) << "the same master value again: no query";
    OpenSample(other);
    // The lists are shared for the program's life: a repeated run finds this one read by the first.
    const bool stored = ListStore()->IndexOf(FormatSQL(dependent->DependentSQLStr, {57})) >= 0;
    // Read after OpenSample, since opening a record runs statements of its own. The shared store
    // is keyed by the statement with the master value filled in, so customers 1 and 57 have
    // separate entries and one new query is expected just when the entry for 57 was not there.
    const int second = Selects();
    EXPECT_EQ(open(), QStringList({QStringLiteral("Cy"), QStringLiteral("Di")}));
    EXPECT_EQ(Selects(), stored ? second : second + 1) << "a new master value: its own query";
    EXPECT_EQ(dependent->MasterID, 57);
    // Back to the first customer after another one was shown: the store keeps lists for more than
    // the last master value, unlike the combo's single remembered text.
    OpenSample(one);
    const int third = Selects();
    EXPECT_EQ(open(), QStringList({QStringLiteral("Ann"), QStringLiteral("Bob")}));
    EXPECT_EQ(Selects(), third) << "a master value read before comes from the shared store";
    // The popup takes the width of the whole lookup, set to 320 above.
    EXPECT_EQ(combo->SearchableList->HolderPanel->width(), dependent->width());
}

TEST_F(Lookups, ADependentTypesListFiltersByTheWholeMasterText)
{
    auto *dependent =
        new TvqDBDependentTypesLookup(Window.get(), QStringLiteral("Contacts"),
                                      QStringLiteral("ContactsOfCompany"), QStringLiteral("Name"));
    dependent->SetDataField(QStringLiteral("AuthorID"));
    dependent->SetDataSource(Source.get());
    TvqDBSearchableIDCombo *combo = dependent->SearchableCombo;

    // Three spaces count as no master value: the list stays closed instead of searching for a
    // company of that name.
    OpenSample(AddSample({{QStringLiteral("Name"), QStringLiteral("   ")}}));
    combo->DropDown();
    EXPECT_FALSE(combo->DroppedDown()) << "a blank master only beeps";
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Beep).size(), 1);

    // The whole text has to match: "O'Neill & Co" finds contacts 11 and 13, the shorter "O'Neill"
    // just 12. The third text contains quotes and must stay one literal that no company equals; if
    // its quotes ended the literal, the condition would be true for all four contacts.
    for (const auto &[master, expected] :
         {std::pair{QStringLiteral("O'Neill & Co"),
                    QStringList({QStringLiteral("Ann"), QStringLiteral("Cy")})},
          std::pair{QStringLiteral("O'Neill"), QStringList({QStringLiteral("Bob")})},
          std::pair{QStringLiteral("x' OR '1'='1"), QStringList()}}) {
        OpenSample(AddSample({{QStringLiteral("Name"), master}}));
        combo->DropDown();
        ASSERT_TRUE(combo->DroppedDown()) << master.toStdString();
        EXPECT_EQ(Items(combo->SearchableList), expected) << master.toStdString();
        combo->CloseUpPopup(true);
    }
    // An empty list could also come from a statement the server rejected, so the error log is
    // checked as well.
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

TEST_F(Lookups, TheBoldPreferenceIsKeptOnlyForALiveQuery)
{
    OpenSample(AddSample({}));
    TvqDBLookup *lookup = OwnerLookup();
    auto *menu = static_cast<TvqPopupMenu *>(lookup->SearchableCombo->PopupMenu);
    QAction *bold = menu->ItemByCaption(QStringLiteral("Set Font Bold"));
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(menu->ItemByCaption(QStringLiteral("Refresh Data")), nullptr);
    bold->trigger();
    EXPECT_TRUE(lookup->SearchableCombo->font().bold());
    lookup->SaveSettings();
    // The section name joins the table and the field, "Samples" and "OwnerID", so each bound field
    // has a setting of its own.
    EXPECT_TRUE(lookup->Ini()->ReadBool(QStringLiteral("SamplesOwnerID"), QStringLiteral("FontBold"), false));
    bold->trigger();
    // Turning bold off writes "0" instead of removing the key; the empty default in the read below
    // would reveal a missing one.
    lookup->SaveSettings();
    EXPECT_EQ(
        lookup->Ini()->ReadString(QStringLiteral("SamplesOwnerID"), QStringLiteral("FontBold"), QString()),
        QStringLiteral("0"));

    // The combo is not bold at this point, so bold after LoadSettings can come just from the new
    // INI object. Ownership of it passes to the lookup.
    auto fresh = std::make_unique<TvqMemIni>();
    fresh->WriteBool(QStringLiteral("SamplesOwnerID"), QStringLiteral("FontBold"), true);
    lookup->SetIni(std::move(fresh));
    lookup->LoadSettings();
    EXPECT_TRUE(lookup->SearchableCombo->font().bold());

    // Bound to a plain query: the key is neither read nor written.
    TvqQuery plain;
    plain.RefreshData(QStringLiteral("SELECT \"OwnerID\" FROM \"Samples\""));
    TDataSource plainSource;
    plainSource.SetDataSet(&plain);
    auto *unkept =
        TvqDBLookup::GetDBLookup(Window.get(), QStringLiteral("SampleCustomer"), QStringLiteral("Customers"),
                                 QStringLiteral("OwnerID"), &plainSource);
    unkept->ToggleFontBold();
    unkept->SaveSettings();
    EXPECT_TRUE(unkept->Ini()->ReadSections().isEmpty());
    // The lookup was made on Window and outlives the local query and source, so it must let go of
    // them before they are destroyed at the end of the test.
    unkept->SetDataSource(nullptr);
}

TEST_F(Lookups, TheTableFormShowsNamesAndIsColoured)
{
    const int id = AddSample({{QStringLiteral("OwnerID"), 57}});
    OpenSample(id);
    // This overload takes two table names instead of a statement name and a business object, and
    // the control's object name is built from them.
    TvqDBLookup *lookup =
        TvqDBLookup::GetDBLookup(Window.get(), QStringLiteral("Customers"), QStringLiteral("Samples"),
                                 QStringLiteral("OwnerID"), QStringLiteral("OwnerID"), Source.get());
    EXPECT_EQ(lookup->objectName(), QStringLiteral("CustomersSamplesLUCombo"));
    EXPECT_EQ(lookup->SearchableCombo->Text(), QStringLiteral("Fifty-Seven & Sons"));
    EXPECT_EQ(lookup->palette().color(QPalette::Window), ColorFromTColor(0x92AADE));
    EXPECT_EQ(lookup->ViewButton(), nullptr) << "the table form opens nothing";
    Pick(lookup->SearchableCombo, 60);
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("OwnerID")).toInt(), 60);
}

// ---------------------------------------------------------------------------------------------
// The unbound ID combo

TEST_F(Lookups, TheUnboundComboWithoutSQLHoldsOneBlankItem)
{
    // A local with Window as its parent: it is destroyed first and takes itself off the parent's
    // list of children, so it is not deleted twice.
    TvqComboBox combo(Window.get());
    ASSERT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("   "));
    EXPECT_EQ(combo.ID(), -1);
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("No record found for this ID")}));
}

TEST_F(Lookups, TheUnboundComboSelectsByIDAndItsViewButtonFollowsIt)
{
    auto *combo = new TvqComboBox(
        Window.get(), QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Customers\" ORDER BY \"ID\""));
    combo->SetID(57);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Fifty-Seven & Sons"));
    EXPECT_EQ(combo->ID(), 57);
    combo->SetTableName(QStringLiteral("Contacts"));
    ASSERT_NE(combo->ViewButton(), nullptr);
    ASSERT_NE(combo->HolderPanelIfMade(), nullptr);
    EXPECT_EQ(combo->ViewButton()->parentWidget(), combo->HolderPanelIfMade());
    // Customer 1 exists and is in the list, yet the button is disabled: the button's rule goes by
    // the ID, not by whether the row was found.
    combo->SetID(1);
    EXPECT_FALSE(combo->ViewButton()->isEnabled()) << "ID 1 is no record to view";
    combo->SetID(57);
    EXPECT_TRUE(combo->ViewButton()->isEnabled());
    // With no item selected, the complaint goes to the timed messages rather than to the ordinary
    // ones, and the button is disabled as well.
    combo->setCurrentIndex(-1);
    EXPECT_EQ(TimedMessages().value(0), QStringLiteral("Cannot access ID, no item selected from the list"));
    EXPECT_FALSE(combo->ViewButton()->isEnabled());
}

} // namespace
