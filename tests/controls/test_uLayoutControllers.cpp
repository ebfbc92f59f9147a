// The generated edit layouts against the real server: the editors a field set gets, the layout
// tags of the column descriptions, where the arrangement is kept and what is said when it cannot
// be, the read-only sub-view and the unbound value layout, and typing through every editor kind
// into the row on the server.
#include "controls/uLayoutControllers.h"

#include "controls/uConditionalFormats.h"
#include "controls/uDBCombos.h"
#include "controls/uFileList.h"
#include "controls/uIDListViewers.h"
#include "controls/uLookups.h"
#include "controls/uSpecialEditors.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uStatus.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "data/uTypes.h"
#include "editors_fixture.h"
#include "foundation/uToolbars.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

namespace {

// Base of every test here. It builds the tables and resource rows once, empties the rows and the
// saved arrangements before each test, and offers one live query, Items, over Sample Items. A test
// that changes shared state beyond what SetUp resets, such as rows in Tagged Rows, Types or
// Status, has to clear it itself.
class Layouts : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        // Several expectations are texts in this format, such as 1,234.50 for a price, and the
        // tests type decimals with a point. A new default reaches only the QLocale objects made
        // after it, so it is set before the base fixture makes its own objects.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TEditorsTest::SetUp();
        // The tables are made by whichever test runs first and stay for the rest of the process,
        // so any single test can also be run alone. The flag is raised before the statements, so
        // they are attempted only once.
        static bool schema = false;
        if (!schema) {
            schema = true;
            Side().Exec(
                QStringLiteral("CREATE TABLE \"Suppliers\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(60) NULL, "
                               "PRIMARY KEY (\"ID\"))"));
            // The double quotes inside the name show that the lookup text comes through unchanged.
            Side().Exec(QStringLiteral("INSERT INTO \"Suppliers\" VALUES (3, 'Third \"Supplies\"')"));
            // Here the column type, the foreign key or the column's COMMENT decides which editor a
            // layout makes. A comment holds either bare words, such as ColourCombo, or a
            // [Properties] section of key=value lines. Changing a column's type, comment or place
            // changes what the editor, tag, security and tab order tests expect.
            Side().Exec(QStringLiteral(
                "CREATE TABLE \"Sample Items\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(200) NULL, "
                "\"AuthorID\" INT NULL, \"DateCreated\" DATE NULL, \"Notes\" LONGTEXT NULL, "
                "\"Price\" DECIMAL(14,4) NULL, \"Active\" TINYINT(1) NULL, \"Photo\" LONGBLOB NULL, "
                "\"Qty\" INT NULL, \"Amount\" DOUBLE NULL, \"Born\" DATE NULL, \"Stamp\" DATETIME NULL, "
                "\"SQLStr\" LONGTEXT NULL, \"Colour\" INT NULL COMMENT 'ColourCombo', "
                "\"Web\" VARCHAR(255) NULL COMMENT 'URL', \"Doc\" VARCHAR(255) NULL COMMENT 'FileNameCombo', "
                "\"Both\" VARCHAR(255) NULL COMMENT 'filenamecombo, URL', "
                "\"LowUrl\" VARCHAR(255) NULL COMMENT 'url', "
                "\"Secret\" VARCHAR(50) NULL COMMENT '[Properties]\r\nSecurityLevelVisible=90', "
                "\"Locked\" VARCHAR(50) NULL COMMENT '[Properties]\r\nSecurityLevelEdit=60', "
                "\"Pct\" INT NULL COMMENT 'PercentBar', "
                "\"Body\" LONGTEXT NULL COMMENT '[Properties]\r\nContent=Html', "
                "\"Tagged\" LONGTEXT NULL COMMENT 'TagSearching=1', "
                "\"CustomerID\" INT NULL, \"SupplierID\" INT NULL, "
                "PRIMARY KEY (\"ID\"), "
                "CONSTRAINT \"ItemCustomer\" FOREIGN KEY (\"CustomerID\") REFERENCES \"Customers\" (\"ID\"), "
                "CONSTRAINT \"ItemSupplier\" FOREIGN KEY (\"SupplierID\") REFERENCES \"Suppliers\" "
                "(\"ID\"))"));
            // This pair serves the CustomerID lookup: CustomerLU gives the text of one ID, put in
            // at %d, and CustomerLUList gives the rows to choose from. The LU prefix lets a test
            // tell this script from a business object's. Suppliers has no such pair on purpose, so
            // that its lookup has to fall back.
            Side().Exec(
                QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"SecurityLevel\") VALUES "
                               "('CustomerLU', 'SELECT CONCAT(''LU '', \"Name\"), \"ID\" FROM \"Customers\" "
                               "WHERE \"ID\" = %d', 0), ('CustomerLUList', 'SELECT \"Name\", \"ID\" FROM "
                               "\"Customers\" ORDER BY \"Name\"', 0)"));
            // Differs from Sample Items only in the case of the column name, for the test that the
            // SQL editor goes to SQLStr in exactly that spelling.
            Side().Exec(QStringLiteral("CREATE TABLE \"LowerCase\" (\"ID\" INT NOT NULL DEFAULT 0, "
                                       "\"sqlstr\" LONGTEXT NULL, PRIMARY KEY (\"ID\"))"));
            Side().Exec(
                QStringLiteral("CREATE TABLE \"ValueRows\" (\"ID\" INT NOT NULL, \"Settings\" LONGTEXT NULL, "
                               "PRIMARY KEY (\"ID\"))"));
            // The one row that the value layout loads from and saves to. Its Settings column goes
            // back to NULL before each test, so a value found there was written by that test.
            Side().Exec(QStringLiteral("INSERT INTO \"ValueRows\" VALUES (1, NULL)"));
            // The pickers' table: foreign keys to the framework's tables and one tag a column.
            Side().Exec(QStringLiteral(
                "CREATE TABLE \"Tagged Rows\" (\"ID\" INT NOT NULL DEFAULT 0, \"TypeID\" INT NULL, "
                "\"StatusID\" INT NULL, \"BusObjID\" INT NULL, \"LinkTable\" VARCHAR(60) NULL, "
                "\"CategoryID\" INT NULL, "
                "\"ProductID\" INT NULL COMMENT 'Dependent, ProductLU, CategoryID', "
                "\"PartID\" INT NULL COMMENT '[Properties]\r\nDependent=1\r\nResourceName=ProductLU\r\n"
                "TargetField=Buyer\r\nTargetTable=Parts', "
                "\"Spare\" INT NULL COMMENT '[Properties]\r\nDependent=0\r\nResourceName=ProductLU\r\n"
                "TargetField=CategoryID', "
                "\"Kinds\" VARCHAR(255) NULL COMMENT 'IDList', "
                "\"Buyers\" VARCHAR(255) NULL COMMENT 'IDList, Customers, CustomerID', "
                "\"Picks\" VARCHAR(255) NULL COMMENT '[Properties]\r\nIDListTableName=Customers\r\n"
                "IDListWHERESQL=WHERE \"ID\" > 1', "
                "\"Grade\" INT NULL COMMENT 'Types, Grades, GradeKind', "
                "\"Size\" INT NULL COMMENT 'Types, Sizes', "
                "\"Buyer\" INT NULL COMMENT 'Custom, Customers, BuyerList', "
                "\"Tone\" VARCHAR(60) NULL COMMENT 'Distinct', "
                "\"Later\" VARCHAR(60) NULL COMMENT 'IDList, Customers Distinct', "
                "\"Shift\" INT NULL COMMENT 'DayOfWeek', "
                "\"Files\" LONGTEXT NULL, \"Page\" LONGTEXT NULL, \"Icon\" INT NULL, "
                "\"Flavour\" VARCHAR(100) NULL, "
                "PRIMARY KEY (\"ID\"), "
                "CONSTRAINT \"RowType\" FOREIGN KEY (\"TypeID\") REFERENCES \"Types\" (\"ID\"), "
                "CONSTRAINT \"RowStatus\" FOREIGN KEY (\"StatusID\") REFERENCES \"Status\" (\"ID\"), "
                "CONSTRAINT \"RowObject\" FOREIGN KEY (\"BusObjID\") REFERENCES \"BusinessObjects\" "
                "(\"ID\"), "
                "CONSTRAINT \"RowCategory\" FOREIGN KEY (\"CategoryID\") REFERENCES \"Customers\" (\"ID\"), "
                "CONSTRAINT \"RowGrade\" FOREIGN KEY (\"Grade\") REFERENCES \"Types\" (\"ID\"), "
                "CONSTRAINT \"RowSize\" FOREIGN KEY (\"Size\") REFERENCES \"Types\" (\"ID\"), "
                "CONSTRAINT \"RowBuyer\" FOREIGN KEY (\"Buyer\") REFERENCES \"Customers\" (\"ID\"))"));
            // The pickers take these by name. ProductLU and FlavourLU have %d where the master
            // field's ID goes, BuyerList has none because it lists every customer, and RowNotes
            // takes the ID of the row shown.
            Side().Exec(QStringLiteral(
                "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"SecurityLevel\") VALUES "
                "('ProductLU', 'SELECT \"Name\", \"ID\" FROM \"Customers\" WHERE \"ID\" > %d', 0), "
                "('BuyerList', 'SELECT \"Name\", \"ID\" FROM \"Customers\" ORDER BY \"ID\" DESC', 0), "
                "('FlavourLU', 'SELECT \"Name\" FROM \"Customers\" WHERE \"ID\" = %d', 0), "
                "('RowNotes', 'SELECT \"Name\", \"ID\" FROM \"Customers\" WHERE \"ID\" = %d', 0)"));
        }
        // Rows of the previous test go, while the IDs keep counting upwards in AddItemRow, so no
        // test meets an ID that an earlier one used.
        Side().Exec(QStringLiteral("DELETE FROM \"Sample Items\""));
        Side().Exec(QStringLiteral("UPDATE \"ValueRows\" SET \"Settings\" = NULL"));
        // Arrangements are stored under section names such as DataLayoutSampleItems and
        // DataLayoutProbe. One left over from an earlier test would be loaded in place of the
        // default arrangement.
        Side().Exec(
            QStringLiteral("DELETE FROM SystemDB.\"ConfigurationSettings\" WHERE \"SectionName\" LIKE "
                           "'DataLayout%'"));
        // Character set 0 is the one in which SQLStr gets the SQL editor. One test switches to 1,
        // so the value is put back both here and in TearDown.
        DBObject()->SetCharacterSet(0);
        // The query has no record chosen yet; a test picks one with SetID. ItemsSource only points
        // at it, which is why TearDown lets go of the source first.
        Items = std::make_unique<TvqLiveQuery>(nullptr, QStringLiteral("Sample Items"));
        ItemsSource = std::make_unique<TDataSource>();
        ItemsSource->SetDataSet(Items.get());
    }
    void TearDown() override
    {
        Window.reset(); // the layouts before their datasets
        ItemsSource.reset();
        Items.reset();
        DBObject()->SetCharacterSet(0);
        TEditorsTest::TearDown();
        // The default locale belongs to the whole process, so tests of other fixtures in the same
        // program would otherwise run with this one.
        QLocale::setDefault(QLocale::system());
    }

    // Inserts a row through Side(), not through the dataset under test, and returns its ID. Names
    // and values are gathered in two lists in the same order, so the nth value belongs to the nth
    // column. An empty map inserts the ID alone and leaves the other columns NULL.
    int AddItemRow(const QVariantMap &aValues)
    {
        static int next = 500;
        // The counter is raised before use, so the first row gets 501 and ID 0 stays free for the
        // tests that want a query without a record.
        const int id = ++next;
        QStringList columns{QStringLiteral("\"ID\"")}, values{QString::number(id)};
        for (auto it = aValues.begin(); it != aValues.end(); ++it) {
            columns << TEngineConnection::QuoteIdentifier(it.key());
            values << Side().QuoteLiteral(it.value());
        }
        Side().Exec(QStringLiteral("INSERT INTO \"Sample Items\" (%1) VALUES (%2)")
                        .arg(columns.join(u','), values.join(u',')));
        return id;
    }
    // Reads the column back from the server through Side(), so a test compares what was really
    // stored and not what the dataset or an editor still holds.
    QVariant StoredItem(int aID, const QString &aColumn)
    {
        return Side()
            .Query(QStringLiteral("SELECT %1 FROM \"Sample Items\" WHERE \"ID\" = %2")
                       .arg(TEngineConnection::QuoteIdentifier(aColumn))
                       .arg(aID))
            .Rows.value(0)
            .value(0);
    }
    // The same kind of check for the single ValueRows row: a null result means nothing has been
    // saved to it in this test.
    QVariant StoredValue()
    {
        return Side()
            .Query(QStringLiteral("SELECT \"Settings\" FROM \"ValueRows\" WHERE \"ID\" = 1"))
            .Rows.value(0)
            .value(0);
    }
    // A business-object edit layout over the row.
    TvqBusObjDBLayout *BusObjLayout(int aID)
    {
        // The record is chosen before the dataset is handed over, so the editors already show it
        // when the layout is returned. The name x does not last: after SetDataset the layout is
        // called after its table, DataLayoutSampleItems. Window is the parent, so a layout that
        // the test does not delete goes when TearDown resets Window.
        Items->SetID(aID);
        auto *layout = new TvqBusObjDBLayout(Window.get(), QStringLiteral("x"));
        layout->resize(500, 900);
        layout->SetDataset(Items.get());
        return layout;
    }
    // Null both when the field has no control and when its control is of another class, so one
    // check covers presence and kind. The result has to be checked before it is used.
    template <class T> T *Editor(TvqBaseLayout *aLayout, const QString &aField)
    {
        return qobject_cast<T *>(aLayout->FindControlByFieldName(aField));
    }
    // Sends the whole text as one key press, which also carries characters that no single key
    // gives, such as a check mark. In a plain line edit the old text is selected first and so
    // replaced; in other widgets the text goes in at the cursor.
    static void Type(QWidget *aEditor, const QString &aText)
    {
        aEditor->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(aEditor))
            edit->selectAll();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, aText);
        // sendEvent delivers at once, before it returns, so the event may live on the stack.
        QApplication::sendEvent(aEditor, &press);
    }

    std::unique_ptr<TvqLiveQuery> Items;
    std::unique_ptr<TDataSource> ItemsSource;
};

TEST_F(Layouts, TheSampleFieldSetGetsItsEditors)
{
    const int id = AddItemRow({{QStringLiteral("Name"), QStringLiteral("Widget")},
                               {QStringLiteral("AuthorID"), Author},
                               {QStringLiteral("DateCreated"), QDate(2024, 5, 6)},
                               {QStringLiteral("Price"), QStringLiteral("1234.5")},
                               {QStringLiteral("Active"), 1}});
    TvqBusObjDBLayout *layout = BusObjLayout(id);
    // The name is DataLayout followed by the table name without its space. The same text is the
    // section under which the arrangement is stored.
    EXPECT_EQ(layout->objectName(), QStringLiteral("DataLayoutSampleItems"));
    EXPECT_TRUE(qobject_cast<TvqIDLabel *>(layout->FindControlByFieldName(QStringLiteral("ID"))));
    auto *name = Editor<TvqDBTextEdit>(layout, QStringLiteral("Name"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->font().bold());
    EXPECT_EQ(name->text(), QStringLiteral("Widget"));
    // The label shows the author's name, looked up from the ID in the row, and not the number.
    auto *author = Editor<TvqROLULabel>(layout, QStringLiteral("AuthorID"));
    ASSERT_TRUE(author);
    EXPECT_EQ(author->text(), QStringLiteral("Åse O'Neill"));
    auto *created = Editor<TvqDBDateEdit>(layout, QStringLiteral("DateCreated"));
    ASSERT_TRUE(created);
    // Labels spell the column names in words.
    EXPECT_EQ(layout->FindItemByFieldName(QStringLiteral("DateCreated"))->Caption(),
              QStringLiteral("Date Created"));
    EXPECT_EQ(layout->FindItemByFieldName(QStringLiteral("AuthorID"))->Caption(),
              QStringLiteral("Author ID"));
    // DateCreated carries no tag and the layout is not read-only, yet its editor is read-only, in
    // bold brown text and left out of the Tab order. The list in the tab order test leaves it out
    // for the same reason.
    EXPECT_TRUE(created->isReadOnly());
    EXPECT_TRUE(created->font().bold());
    EXPECT_EQ(created->palette().color(QPalette::Text), QColor(0x92, 0x76, 0x5A));
    EXPECT_FALSE(created->focusPolicy() & Qt::TabFocus);
    TvqLayoutGroup *notes = layout->FindGroup(QStringLiteral("GroupNotes"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->Caption(), QStringLiteral("Notes"));
    EXPECT_TRUE(qobject_cast<TvqDBCLOBEditor *>(layout->FindControlByFieldName(QStringLiteral("Notes"))));
    // A memo gets a group of its own, named Group plus the field name, and its item lies inside
    // that group rather than directly under the root.
    EXPECT_EQ(layout->FindItemByFieldName(QStringLiteral("Notes"))->Parent(), notes);
    auto *price = Editor<TvqDBCalculatorEdit>(layout, QStringLiteral("Price"));
    ASSERT_TRUE(price);
    // The row holds 1234.5 in a DECIMAL(14,4) column. The editor shows it with a thousands comma
    // and two decimals, so what is shown and what is stored have different forms.
    EXPECT_EQ(price->text(), QStringLiteral("1,234.50")) << "in the currency format";
    EXPECT_TRUE(Editor<TvqDBCheckBox>(layout, QStringLiteral("Active"))->isChecked());
    auto *photo = Editor<TvqDBImage>(layout, QStringLiteral("Photo"));
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->minimumHeight(), 200);
    EXPECT_TRUE(layout->FindGroup(QStringLiteral("GroupPhoto")));
    EXPECT_TRUE(Editor<TvqDBSpinEdit>(layout, QStringLiteral("Qty")));
    EXPECT_TRUE(Editor<TvqDateTimePicker>(layout, QStringLiteral("Stamp")));
    // The item's Tag holds the index of its field in the dataset, which ties the item back to the
    // column.
    EXPECT_EQ(layout->FindItemByFieldName(QStringLiteral("Qty"))->Tag,
              Items->FieldByName(QStringLiteral("Qty"))->Index());
}

TEST_F(Layouts, ForeignKeysBecomeLookupsOverResourcesOrTheTargetsScripts)
{
    // The BO prefix marks text that came from the business object's script, as LU marks text from
    // the resource. Customers 57 and supplier 3 then show which of the two sources each lookup
    // used.
    AddBusinessObject(
        QStringLiteral("Suppliers"),
        QStringLiteral("SELECT CONCAT('BO ', \"Name\"), \"ID\" FROM \"Suppliers\" WHERE \"ID\" = %d"));
    const int id = AddItemRow({{QStringLiteral("CustomerID"), 57}, {QStringLiteral("SupplierID"), 3}});
    TvqBusObjDBLayout *layout = BusObjLayout(id);
    auto *customer = Editor<TvqDBLookup>(layout, QStringLiteral("CustomerID"));
    ASSERT_TRUE(customer);
    // The name is put together from the target table, the field and a fixed ending: Customers,
    // CustomerID and BOLU.
    EXPECT_EQ(customer->objectName(), QStringLiteral("CustomersCustomerIDBOLU"));
    // Two scripts are at work. The combo's own script turns the current ID into its text, and that
    // of its SearchableList fills the list. The first must come from CustomerLU and the second,
    // the only one with an ORDER BY, from CustomerLUList.
    EXPECT_TRUE(customer->SearchableCombo->SQLStr.contains(QLatin1String("CONCAT('LU '")));
    EXPECT_TRUE(customer->SearchableCombo->SearchableList->SQLStr.contains(QLatin1String("ORDER BY")));
    EXPECT_EQ(customer->SearchableCombo->ID(), 57);
    EXPECT_EQ(customer->SearchableCombo->Edit()->text(), QStringLiteral("LU Fifty-Seven & Sons"));
    auto *supplier = Editor<TvqDBLookup>(layout, QStringLiteral("SupplierID"));
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->SearchableCombo->Edit()->text(), QStringLiteral("BO Third \"Supplies\""))
        << "without resources the target business object's display script";
    EXPECT_EQ(supplier->SearchableCombo->SearchableList->SQLStr,
              BusinessObjectList()->ListScript(QStringLiteral("Suppliers")));
    EXPECT_EQ(supplier->TableName(), QStringLiteral("Suppliers"));

    // The font sizing reaches the lookup's parts.
    layout->SetFontSize(14);
    EXPECT_EQ(customer->SearchableCombo->font().pointSize(), 14);
    EXPECT_EQ(customer->height(), 32);
}

// Both conditions must hold, the exact name SQLStr and character set 0. The three cases meet both,
// then break the character set, then the spelling, and whenever one is broken the plain memo
// editor has to be there instead.
TEST_F(Layouts, TheSQLEditorGoesToSQLStrOnAnAnsiDatabaseOnly)
{
    struct
    {
        const char *Table;
        const char *Field;
        int CharacterSet;
        bool SyntaxEditor;
    } cases[] = {{"Sample Items", "SQLStr", 0, true},
                 {"Sample Items", "SQLStr", 1, false},
                 {"LowerCase", "sqlstr", 0, false}};
    for (const auto &c : cases) {
        DBObject()->SetCharacterSet(c.CharacterSet);
        TvqLiveQuery q(nullptr, QString::fromLatin1(c.Table));
        // No row has ID 0, so the query is empty. That is enough here, because the choice of
        // editor rests on the field and not on its value.
        q.SetID(0);
        auto *layout = new TvqDBLayout(Window.get(), &q, QString());
        layout->CreateDefaultLayoutItems();
        QWidget *editor = layout->FindControlByFieldName(QString::fromLatin1(c.Field));
        EXPECT_EQ(qobject_cast<TvqDBSyntaxEdit *>(editor) != nullptr, c.SyntaxEditor)
            << c.Field << c.CharacterSet;
        EXPECT_EQ(qobject_cast<TvqDBCLOBEditor *>(editor) != nullptr, !c.SyntaxEditor)
            << c.Field << c.CharacterSet;
        // The query is a local of this loop pass. Left to Window, the layout would outlive the
        // dataset its editors are bound to.
        delete layout;
    }
}

TEST_F(Layouts, AReadOnlyQueryGivesTheReadOnlyLookButNotToSpinsAndCheckBoxes)
{
    const int id = AddItemRow({{QStringLiteral("Name"), QStringLiteral("x")}});
    TvqQuery q;
    // Made read-only before the data is fetched and before a layout sees it. The editors take the
    // read-only look from the query, since nothing in this test sets them so one by one.
    q.SetReadOnly(true);
    q.RefreshData(
        QStringLiteral("SELECT \"ID\", \"Name\", \"Qty\", \"Active\", \"Born\" FROM \"Sample Items\" "
                       "WHERE \"ID\" = %d"),
        {id});
    auto *layout = new TvqDBLayout(Window.get(), &q, QStringLiteral("Read Only"));
    layout->LoadSettings();
    // The settings name is the given name without its space: Read Only becomes ReadOnly.
    EXPECT_EQ(layout->IniName, QStringLiteral("ReadOnly"));
    auto *name = Editor<TvqDBTextEdit>(layout, QStringLiteral("Name"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(name->palette().color(QPalette::Text), QColor(0x92, 0x76, 0x5A));
    EXPECT_TRUE(Editor<TvqDBDateEdit>(layout, QStringLiteral("Born"))->isReadOnly());
    // Only the background is compared. Spin and check boxes must not take the grey of read-only
    // editors, though the query beneath them is read-only.
    EXPECT_NE(EditorBackground(Editor<TvqDBSpinEdit>(layout, QStringLiteral("Qty"))),
              EditorColours::ReadOnlyGrey);
    EXPECT_NE(EditorBackground(Editor<TvqDBCheckBox>(layout, QStringLiteral("Active"))),
              EditorColours::ReadOnlyGrey);
    delete layout;
}

// SetDataset has already made the items when the helper returns. The explicit second call has to
// notice that, or each field would appear twice.
TEST_F(Layouts, DefaultItemsAreMadeOnce)
{
    TvqBusObjDBLayout *layout = BusObjLayout(AddItemRow({}));
    const int count = layout->ElementCount();
    layout->CreateDefaultLayoutItems();
    EXPECT_EQ(layout->ElementCount(), count);
}

TEST_F(Layouts, EveryLayoutTagInItsOrder)
{
    TvqBusObjDBLayout *layout = BusObjLayout(AddItemRow({}));
    // This column is a plain INT. Without its ColourCombo comment it would be treated like Qty and
    // get a spin box.
    EXPECT_TRUE(Editor<TvqColourEdit>(layout, QStringLiteral("Colour")));
    EXPECT_TRUE(Editor<TvqDBURLCombo>(layout, QStringLiteral("Web")));
    EXPECT_TRUE(Editor<TvqDBFileNameEdit>(layout, QStringLiteral("Doc"))) << "FileNameCombo in any case";
    // The comment is filenamecombo, URL, so both tags match. The URL tag is dealt with after the
    // file name tag and its editor takes the place of the first.
    EXPECT_TRUE(Editor<TvqDBURLCombo>(layout, QStringLiteral("Both")))
        << "the later tag replaces the earlier";
    EXPECT_TRUE(Editor<TvqDBTextEdit>(layout, QStringLiteral("LowUrl"))) << "url in lower case is no tag";
    EXPECT_TRUE(Editor<TvqDBProgressBar>(layout, QStringLiteral("Pct")));
    auto *tagged = Editor<TvqDBCLOBEditor>(layout, QStringLiteral("Tagged"));
    ASSERT_TRUE(tagged);
    EXPECT_TRUE(tagged->TagSearching());
    EXPECT_FALSE(Editor<TvqDBCLOBEditor>(layout, QStringLiteral("Notes"))->TagSearching());
}

// Covers the choice of picker for each column of Tagged Rows. The small functions below boil each
// picker down to one line of text, so that a single table can compare pickers of very different
// classes and a failure prints what was found.
TEST_F(Layouts, ForeignKeysAndTagsPlaceTheirPickers)
{
    // Product and Parts exist here only as business objects, without tables of their own. The
    // dependent lookups of ProductID and PartID are expected to name them as their targets.
    for (const char *table : {"Types", "Product", "Parts"})
        AddBusinessObject(QString::fromLatin1(table),
                          QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Customers\" WHERE \"ID\" = %d"));
    AddBusinessObject(QStringLiteral("Customers"),
                      QStringLiteral("SELECT CONCAT('C ', \"Name\"), \"ID\" FROM \"Customers\" WHERE "
                                     "\"ID\" = %d"));
    // Tagged Rows is not emptied by SetUp, so a row left by another test would clash with ID 1.
    Side().Exec(QStringLiteral("DELETE FROM \"Tagged Rows\""));
    Side().Exec(QStringLiteral("INSERT INTO \"Tagged Rows\" (\"ID\") VALUES (1)"));
    TvqLiveQuery rows(nullptr, QStringLiteral("Tagged Rows"));
    rows.SetID(1);
    auto *layout = new TvqBusObjDBLayout(Window.get(), QString());
    layout->SetDataset(&rows);

    // The combo a holder panel holds, or the control itself.
    auto placed = [&](const char *aField) {
        QWidget *control = layout->FindControlByFieldName(QString::fromLatin1(aField));
        if (auto *holder = qobject_cast<TvqSaveablePanel *>(control))
            return static_cast<QWidget *>(holder->MainControl.data());
        return control;
    };
    // Gives the table and field by which the list of types is filtered. TypeID has no tag and uses
    // its own table and name, Tagged Rows.TypeID. Grade is tagged Types, Grades, GradeKind and
    // gives Grades.GradeKind. Size is tagged Types, Sizes, without a third part, so the field
    // falls back to the column name and gives Sizes.Size.
    auto types = [&](const char *aField) {
        auto *combo = qobject_cast<TvqTypesCombo *>(placed(aField));
        return combo ? combo->LinkTable() + u'.' + combo->LinkField() : QStringLiteral("no Types combo");
    };
    // Gives the table searched and its filter. Kinds has the bare tag IDList and gets the Types
    // table, limited to rows whose LinkField is Kinds. Buyers names Customers and has no filter.
    // Picks sets both table and filter through its properties.
    auto viewer = [&](const char *aField) {
        auto *v = qobject_cast<TvqIDListViewer *>(placed(aField));
        return v ? v->TableName() + u'|' + v->SearchListWhereSQL() : QStringLiteral("no ID-list viewer");
    };
    // Gives the target table, the master field and the script. ProductID has the short tag
    // Dependent, ProductLU, CategoryID, from which the target becomes Product. PartID sets
    // TargetTable to Parts and TargetField to Buyer through its properties, and Buyer is the
    // master it follows.
    auto dependent = [&](const char *aField) {
        auto *lookup = qobject_cast<TvqDBDependentLookup *>(placed(aField));
        return lookup ? lookup->TableName() + u'|' + lookup->MasterFieldName + u'|' + lookup->DependentSQLStr
                      : QStringLiteral("no dependent lookup");
    };
    // Compares the exact class name, so a subclass would not pass, whereas qobject_cast would let
    // it through. This matters for Spare, whose Dependent=0 has to leave the plain spin box in
    // place.
    auto className = [&](const char *aField) {
        QWidget *control = placed(aField);
        return control ? QString::fromLatin1(control->metaObject()->className()) : QStringLiteral("none");
    };
    // The expected script is read from the loaded resource and not typed again. It still contains
    // %d, since the lookup keeps the pattern and not a finished statement.
    const QString productLU = ResourceByName(QStringLiteral("ProductLU"))->SQLStr;
    // Each Got is worked out while this table is being built, so the layout has to be complete by
    // now. Later is tagged IDList, Customers Distinct, and the Distinct in it decides. Shift keeps
    // its spin box and gains a second control, the weekday combo, which is found under the name
    // DOWComboShift.
    struct
    {
        const char *Field;
        QString Got;
        QString Expected;
    } cases[] = {
        {"TypeID", types("TypeID"), QStringLiteral("Tagged Rows.TypeID")},
        {"Grade", types("Grade"), QStringLiteral("Grades.GradeKind")},
        {"Size", types("Size"), QStringLiteral("Sizes.Size")},
        {"StatusID", className("StatusID"), QStringLiteral("TvqStatusCombo")},
        {"LinkTable", className("LinkTable"), QStringLiteral("TvqDBBusObjCombo")},
        {"BusObjID", className("BusObjID"), QStringLiteral("TvqDBSpinEdit")},
        {"Kinds", viewer("Kinds"), QStringLiteral("Types| WHERE UPPER(LinkField) = UPPER('Kinds') ")},
        {"Buyers", viewer("Buyers"), QStringLiteral("Customers|")},
        {"Picks", viewer("Picks"), QStringLiteral("Customers|WHERE \"ID\" > 1")},
        {"ProductID", dependent("ProductID"), QStringLiteral("Product|CategoryID|") + productLU},
        {"PartID", dependent("PartID"), QStringLiteral("Parts|Buyer|") + productLU},
        {"Spare", className("Spare"), QStringLiteral("TvqDBSpinEdit")},
        {"Tone", className("Tone"), QStringLiteral("TvqDBDistinctCombo")},
        {"Later", className("Later"), QStringLiteral("TvqDBDistinctCombo")},
        {"Shift", className("Shift"), QStringLiteral("TvqDBSpinEdit")},
        {"DOWComboShift", className("DOWComboShift"), QStringLiteral("TvqDOWCombo")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.Got.toStdString(), c.Expected.toStdString()) << c.Field;
    // A tag that names a missing resource or table might be reported to the user and still leave a
    // control behind, so the absence of messages is checked as well.
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(placed("Kinds")->height(), 50) << "the viewer keeps its own height";

    auto *status = qobject_cast<TvqStatusCombo *>(placed("StatusID"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->LinkTable(), QStringLiteral("Tagged Rows"));
    EXPECT_EQ(status->DataField(), QStringLiteral("StatusID"));
    auto *tone = qobject_cast<TvqDBDistinctCombo *>(placed("Tone"));
    EXPECT_EQ(tone->TableName(), QStringLiteral("Tagged Rows"));
    // The combo is found under its own name, DOWComboShift, but writes to the Shift column, the
    // same one as the spin box.
    EXPECT_EQ(qobject_cast<TvqDOWCombo *>(placed("DOWComboShift"))->DataField(), QStringLiteral("Shift"));
    EXPECT_EQ(qobject_cast<TvqDBBusObjCombo *>(placed("LinkTable"))->DataField(),
              QStringLiteral("LinkTable"));
    // Each dependent lookup follows its master's lookup.
    auto *category = qobject_cast<TvqDBLookup *>(placed("CategoryID"));
    ASSERT_TRUE(category);
    // The link runs from master to dependent: the CategoryID lookup knows the ProductID lookup and
    // can pass its new ID on to it. Buyer and PartID are linked in the same way further down.
    EXPECT_EQ(category->SearchableCombo->DependentControl(), placed("ProductID"));
    // "Custom, " gives the lookup the business object's display script and the resource's list.
    auto *buyer = qobject_cast<TvqDBLookup *>(placed("Buyer"));
    ASSERT_TRUE(buyer);
    EXPECT_EQ(buyer->SearchableCombo->SQLStr,
              BusinessObjectList()->DisplayScript(QStringLiteral("Customers")));
    EXPECT_EQ(buyer->SearchableCombo->SearchableList->SQLStr,
              ResourceByName(QStringLiteral("BuyerList"))->SQLStr);
    EXPECT_EQ(buyer->SearchableCombo->DependentControl(), placed("PartID"));
    // The layout has to go before rows, which is destroyed at the end of the test while Window
    // lives on until TearDown.
    delete layout;
}

// Works the pickers as a user would, posts once and compares the server's row. It covers the path
// from the chosen list item through the bound field to the stored ID.
TEST_F(Layouts, ChoosingAndTypingInThePlacedPickersReachesTheRow)
{
    // A type belongs to a column through LinkTable and LinkField together, a status to a table
    // through LinkTable alone. The IDs are given out by the server, so the test looks them up by
    // name later.
    Side().Exec(QStringLiteral("INSERT INTO \"Types\" (\"Name\", \"LinkTable\", \"LinkField\") VALUES "
                               "('Crate', 'Tagged Rows', 'TypeID'), ('Drum', 'Tagged Rows', 'TypeID')"));
    Side().Exec(QStringLiteral("INSERT INTO \"Status\" (\"Name\", \"LinkTable\", \"LogicalOrder\") VALUES "
                               "('Packed', 'Tagged Rows', 1), ('Shipped', 'Tagged Rows', 2)"));
    // A repeated run must find its own rows only; the rows that point at them go first.
    const auto cleanup = qScopeGuard([this] {
        Side().Exec(QStringLiteral("DELETE FROM \"Tagged Rows\""));
        Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"LinkTable\" = 'Tagged Rows'"));
        Side().Exec(QStringLiteral("DELETE FROM \"Status\" WHERE \"LinkTable\" = 'Tagged Rows'"));
    });
    // The new rows were inserted through Side(), behind the back of these shared datasets. Without
    // the refresh the combos would be filled from what was read earlier and Crate could not be
    // found.
    TypesQ()->Refresh();
    StatusQ()->Refresh();
    // Returns 0 when there is no such name, as a null value turns into 0. The name is placed
    // between the quotes as it is, so it must not contain a quote itself.
    auto idOf = [&](const char *aTable, const char *aName) {
        return Side()
            .Query(QStringLiteral("SELECT \"ID\" FROM %1 WHERE \"Name\" = '%2'")
                       .arg(TEngineConnection::QuoteIdentifier(QString::fromLatin1(aTable)),
                            QString::fromLatin1(aName)))
            .Rows.value(0)
            .value(0)
            .toInt();
    };
    Side().Exec(QStringLiteral("DELETE FROM \"Tagged Rows\""));
    // The row starts with Drum, so the later choice of Crate is a real change, and the first
    // expectation shows that an existing ID is turned into its text.
    Side().Exec(QStringLiteral("INSERT INTO \"Tagged Rows\" (\"ID\", \"TypeID\") VALUES (1, %1)")
                    .arg(idOf("Types", "Drum")));
    TvqLiveQuery rows(nullptr, QStringLiteral("Tagged Rows"));
    rows.SetID(1);
    auto *layout = new TvqBusObjDBLayout(Window.get(), QString());
    layout->resize(500, 1200);
    layout->SetDataset(&rows);
    layout->Arrange();
    // Some pickers sit in a holder panel and the layout then returns the panel. The combo box
    // itself is the panel's MainControl, so it is unwrapped first.
    auto combo = [&](const char *aField) {
        QWidget *control = layout->FindControlByFieldName(QString::fromLatin1(aField));
        if (auto *holder = qobject_cast<TvqSaveablePanel *>(control))
            control = holder->MainControl;
        return qobject_cast<QComboBox *>(control);
    };
    // As a person does: open the list, move to the item, Enter.
    auto choose = [&](const char *aField, const QString &aText) {
        // An ASSERT inside this function leaves only the function, not the test. After a failed
        // choice the test therefore runs on, and the comparison of the stored values fails as
        // well.
        QComboBox *box = combo(aField);
        ASSERT_TRUE(box) << aField;
        // The popup has to be open first, because Return goes to its list view and is taken there
        // as the choice of the current item. Setting the index on the box directly would skip that
        // path.
        box->showPopup();
        const int at = box->findText(aText);
        ASSERT_GE(at, 0) << aField;
        box->view()->setCurrentIndex(box->model()->index(at, 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
    };
    EXPECT_EQ(combo("TypeID")->currentText(), QStringLiteral("Drum"));
    choose("TypeID", QStringLiteral("Crate"));
    choose("StatusID", QStringLiteral("Shipped"));
    choose("DOWComboShift", QStringLiteral("Friday"));
    auto *tone = qobject_cast<TvqDBDistinctCombo *>(layout->FindControlByFieldName(QStringLiteral("Tone")));
    ASSERT_TRUE(tone);
    // Quotes, a backslash and a character outside Latin-1 show that the text travels to the server
    // as a value, without being cut short or changed.
    const QString typed = QStringLiteral("Frozen 'q' \\ ✓");
    tone->Edit()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::ShiftModifier, typed); // Shift: no drop-down
    QApplication::sendEvent(tone->Edit(), &press);
    EXPECT_FALSE(tone->DroppedDown());
    // The focus leaves the Tone combo before the post, as it does when a person goes on to another
    // field, so the typed text has been handed over by then.
    combo("TypeID")->setFocus();
    ASSERT_NO_THROW(rows.Post());
    auto stored = [&](const char *aColumn) {
        return Side()
            .Query(QStringLiteral("SELECT %1 FROM \"Tagged Rows\" WHERE \"ID\" = 1")
                       .arg(TEngineConnection::QuoteIdentifier(QString::fromLatin1(aColumn))))
            .Rows.value(0)
            .value(0);
    };
    EXPECT_EQ(stored("TypeID").toInt(), idOf("Types", "Crate"));
    EXPECT_EQ(stored("StatusID").toInt(), idOf("Status", "Shipped"));
    // Friday, chosen by its name, is stored as the number 5.
    EXPECT_EQ(stored("Shift").toInt(), 5);
    EXPECT_EQ(stored("Tone").toString(), typed);
    delete layout;
}

// These pickers have no tag in the column comments; program code asks for them by field name once
// the layout exists. Each call has to put its control in place of the default editor, so that
// looking up the field then finds the new one.
TEST_F(Layouts, TheOperationsCalledInCodePlaceTheirPickers)
{
    AddBusinessObject(QStringLiteral("Customers"), QString());
    Side().Exec(QStringLiteral("DELETE FROM \"Tagged Rows\""));
    // CategoryID 57 gives the dependent text combo a master with a value. The markup in Page holds
    // both an ampersand and double quotes, to show that the memo returns it exactly as stored.
    Side().Exec(QStringLiteral("INSERT INTO \"Tagged Rows\" (\"ID\", \"CategoryID\", \"Page\") VALUES "
                               "(1, 57, '<b>Bold & \"quoted\"</b>')"));
    TvqLiveQuery rows(nullptr, QStringLiteral("Tagged Rows"));
    rows.SetID(1);
    auto *layout = new TvqBusObjDBLayout(Window.get(), QString());
    layout->SetDataset(&rows);
    layout->SubstituteFileList(QStringLiteral("Files"));
    layout->AddIconCombo(QStringLiteral("Icon"));
    layout->AddHtmlDBMemo(QStringLiteral("Page"));
    layout->SubstituteDependentTextCombo(QStringLiteral("Flavour"), QStringLiteral("FlavourLU"),
                                         QStringLiteral("CategoryID"), true);
    // The viewer belongs to no column, so it is registered under its caption without the space,
    // and Rownotes finds it below. Its script gets the ID of the current row, 1, in place of %d.
    QWidget *view = layout->AddROViewer(QStringLiteral("Row notes"), QStringLiteral("RowNotes"),
                                        QStringLiteral("Customers"));

    auto *files = qobject_cast<TvqDBFileList *>(layout->FindControlByFieldName(QStringLiteral("Files")));
    ASSERT_TRUE(files);
    EXPECT_EQ(files->objectName(), QStringLiteral("FileListTagged Rows"));
    EXPECT_EQ(files->minimumHeight(), 180);
    EXPECT_EQ(files->DataField(), QStringLiteral("Files"));
    auto *icon = qobject_cast<TvqDBIconsCombo *>(layout->FindControlByFieldName(QStringLiteral("Icon")));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->DataField(), QStringLiteral("Icon"));
    auto *page = qobject_cast<TvqDBHtMemo *>(layout->FindControlByFieldName(QStringLiteral("Page")));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Html(), QStringLiteral("<b>Bold & \"quoted\"</b>"));
    auto *flavour =
        qobject_cast<TvqDBDependentTextCombo *>(layout->FindControlByFieldName(QStringLiteral("Flavour")));
    ASSERT_TRUE(flavour);
    // The combo must point at the control that really stands in the layout for CategoryID, since
    // that is where the ID for its script comes from.
    EXPECT_EQ(flavour->MasterLU, layout->FindControlByFieldName(QStringLiteral("CategoryID")));
    EXPECT_EQ(flavour->DataField(), QStringLiteral("Flavour"));
    auto *list = qobject_cast<TvqHtListView *>(view);
    ASSERT_TRUE(list);
    EXPECT_EQ(layout->FindControlByFieldName(QStringLiteral("Rownotes")), view);
    EXPECT_EQ(list->TableName(), QStringLiteral("Customers"));
    EXPECT_EQ(list->SQLStr, ResourceByName(QStringLiteral("RowNotes"))->SQLStr);
    EXPECT_TRUE(list->Html().contains(QLatin1String("First Ltd"))) << "the rows of the record's ID";
    delete layout;
}

// The levels sit on either side of the limits in the tags. At 50 the user is below both 90 for
// Secret and 60 for Locked, so one is hidden and the other read-only. At 90 Secret appears, so a
// limit is met by an equal level. Body, marked as Html without a level of its own, is still
// read-only at 90 and can be edited at 100.
TEST_F(Layouts, SecurityTagsFollowTheUsersLevel)
{
    struct
    {
        int Level;
        bool SecretShown;
        bool LockedReadOnly;
        bool HtmlReadOnly;
    } cases[] = {{50, false, true, true}, {90, true, false, true}, {100, true, false, false}};
    for (const auto &c : cases) {
        // The level is set before the layout is made, and each pass makes a new one, so the test
        // covers the state at creation and not a change of level while a layout is open.
        DBObject()->FSecurityLevel = c.Level;
        TvqBusObjDBLayout *layout = BusObjLayout(AddItemRow({}));
        EXPECT_EQ(layout->FindItemByFieldName(QStringLiteral("Secret"))->IsVisible(), c.SecretShown)
            << c.Level;
        EXPECT_EQ(Editor<QLineEdit>(layout, QStringLiteral("Locked"))->isReadOnly(), c.LockedReadOnly)
            << c.Level;
        auto *body = Editor<TvqDBCLOBEditor>(layout, QStringLiteral("Body"));
        ASSERT_TRUE(body);
        EXPECT_EQ(body->ReadOnly(), c.HtmlReadOnly) << c.Level;
        delete layout;
    }
}

// An editor's read-only state is easily lost when its dataset moves to another record or enters
// edit mode, since bound editors are updated at both moments. The test therefore asks three times:
// at first, after the move and while editing.
TEST_F(Layouts, EditorsMadeReadOnlyStaySoOnTheNextRecordAndWhileEditing)
{
    const QVariantMap values{{QStringLiteral("Name"), QStringLiteral("first")},
                             {QStringLiteral("Locked"), QStringLiteral("kept")}};
    const int first = AddItemRow(values);
    const int second = AddItemRow(values);
    // Level 50 is below the 60 that Locked asks for, so this one editor is read-only through its
    // tag. The six fields listed below become so through ChangeControlReadOnly, and both ways have
    // to last.
    DBObject()->FSecurityLevel = 50;
    TvqBusObjDBLayout *layout = BusObjLayout(first);
    Window->resize(600, 1000);
    layout->Arrange();
    const QStringList byCode{QStringLiteral("Name"), QStringLiteral("Qty"),    QStringLiteral("Born"),
                             QStringLiteral("Web"),  QStringLiteral("Active"), QStringLiteral("Doc")};
    for (const QString &field : byCode)
        layout->ChangeControlReadOnly(field);
    // Each kind shows the state differently. A QCheckBox has no read-only property, so here it
    // counts as read-only when it lets mouse events pass through; spin boxes, date edits among
    // them, and line edits have the property. A missing control gives false and so fails the test.
    const auto readOnly = [&](const QString &aField) {
        QWidget *w = layout->FindControlByFieldName(aField);
        if (auto *box = qobject_cast<QCheckBox *>(w))
            return box->testAttribute(Qt::WA_TransparentForMouseEvents);
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            return spin->isReadOnly();
        auto *line = qobject_cast<QLineEdit *>(w);
        return line && line->isReadOnly();
    };
    const auto allReadOnly = [&](const char *aWhen) {
        QStringList fields(byCode);
        fields << QStringLiteral("Locked");
        for (const QString &field : std::as_const(fields))
            EXPECT_TRUE(readOnly(field)) << field.toStdString() << " " << aWhen;
    };
    allReadOnly("on the first record");
    Items->SetID(second);
    allReadOnly("on the next record");
    Items->Edit();
    allReadOnly("while editing");

    // What reaches a read-only editor anyway is not written.
    auto *locked = Editor<QLineEdit>(layout, QStringLiteral("Locked"));
    // setText does not raise textEdited, which stands for input by the user, so the signal is sent
    // by hand. The text must neither reach the row nor stay on the screen after the post.
    locked->setText(QStringLiteral("typed"));
    Q_EMIT locked->textEdited(locked->text());
    ASSERT_NO_THROW(Items->Post());
    EXPECT_EQ(StoredItem(second, QStringLiteral("Locked")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(locked->text(), QStringLiteral("kept"));
    delete layout;
}

// Both tables have a column called Colour with different tags, ColourCombo here and PercentBar
// there. Reading the comments by column name alone would mix them up. The other table's name
// contains an apostrophe and double quotes, so the search for its tags fails unless the name is
// passed as a proper value.
TEST_F(Layouts, TagsApplyToThisTablesColumnsAndTheTableNameIsAValue)
{
    // A second table whose name needs quoting carries a tag on a column of the same name.
    Side().Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"O'Brien \"\"Ltd\"\"\" (\"ID\" INT NOT NULL, "
                               "\"Colour\" INT NULL COMMENT 'PercentBar', PRIMARY KEY (\"ID\"))"));
    TvqBusObjDBLayout *layout = BusObjLayout(AddItemRow({}));
    EXPECT_TRUE(Editor<TvqColourEdit>(layout, QStringLiteral("Colour")));
    TvqLiveQuery q(nullptr, QStringLiteral("O'Brien \"Ltd\""));
    q.SetID(0);
    auto *other = new TvqBusObjDBLayout(Window.get(), QString());
    other->SetDataset(&q);
    // The settings name keeps the letters of the table name and drops the apostrophe, the space
    // and the quotes.
    EXPECT_EQ(other->IniName, QStringLiteral("OBrienLtd"));
    EXPECT_TRUE(Editor<TvqDBProgressBar>(other, QStringLiteral("Colour")));
    // Deleted here because q is a local and would otherwise be gone before the layout.
    delete other;
}

TEST_F(Layouts, AnArrangementSavedAndLoadedAgainWithTheLook)
{
    const int id = AddItemRow({});
    {
        TvqLiveQuery q(nullptr, QStringLiteral("Sample Items"));
        q.SetID(id);
        auto *layout = new TvqDBLayout(Window.get(), &q, QString());
        layout->LoadSettings();
        EXPECT_EQ(layout->LookAndFeel(), SystemSettings()->LayoutLookAndFeel(0))
            << "a new layout shows look 0";
        // Without a position the element goes to the end of the root, which is why the second
        // layout is expected to have ItemName as its last child.
        layout->MoveElement(layout->FindItemByFieldName(QStringLiteral("Name")), layout->Root());
        // Three different things are changed, the order, the visibility and the look number, so
        // that the saved text is shown to carry each of them.
        layout->FindItemByFieldName(QStringLiteral("Qty"))->SetUserVisible(false);
        layout->LookAndFeelCounter = 2;
        layout->SaveSettings();
        delete layout;
    }
    // Read straight from the settings store, to show that the text arrived there and was not
    // merely remembered by the layout.
    const QString stored = SysIni()->ReadString(QStringLiteral("DataLayoutSampleItems"),
                                                QStringLiteral("LayoutSettings"), QString(), false);
    EXPECT_TRUE(stored.contains(QLatin1String("[Layout.Root]")));
    TvqLiveQuery q(nullptr, QStringLiteral("Sample Items"));
    q.SetID(id);
    // A fresh query and a fresh layout share nothing with the first pair, so whatever they show
    // can only have come from the stored text.
    auto *layout = new TvqDBLayout(Window.get(), &q, QString());
    layout->LoadSettings();
    EXPECT_EQ(layout->Root()->Children().last()->Name(), QStringLiteral("ItemName"));
    EXPECT_FALSE(layout->FindItemByFieldName(QStringLiteral("Qty"))->UserVisible());
    EXPECT_EQ(layout->LookAndFeelCounter, 2);
    EXPECT_EQ(layout->LookAndFeel(), SystemSettings()->LayoutLookAndFeel(2));

    // A look number outside 0..3 leaves the layout without a look of its own.
    layout->Ini()->WriteInteger(QStringLiteral("DataLayoutSampleItems"), QStringLiteral("LookAndFeel"), 7);
    // WriteInteger changes only the text held by this layout. The whole text is written back to
    // the store so that the next LoadSettings finds the 7.
    SysIni()->WriteString(QStringLiteral("DataLayoutSampleItems"), QStringLiteral("LayoutSettings"),
                          layout->Ini()->AsString(), false);
    layout->LoadSettings();
    EXPECT_EQ(layout->LookAndFeel(), nullptr);
    delete layout;
}

// When a business object of the table's name exists, its Settings column holds the arrangement
// instead of the settings store. A copy of that text is also kept in memory and has to change with
// every save and reset, or layouts opened later would follow the old one.
TEST_F(Layouts, TheBusinessObjectKeepsItsArrangementAndItsTextInMemoryFollows)
{
    AddBusinessObject(QStringLiteral("Sample Items"), QString());
    const int id = AddItemRow({});
    TvqBusObjDBLayout *first = BusObjLayout(id);
    first->LoadSettings();
    // Position 0 puts the element first, while the store test above appends it, so the two tests
    // cover both ends of the list.
    first->MoveElement(first->FindItemByFieldName(QStringLiteral("Name")), first->Root(), 0);
    first->SaveSettings();
    const QString stored =
        Side()
            .Query(QStringLiteral("SELECT \"Settings\" FROM \"BusinessObjects\" WHERE \"Name\" = "
                                  "'Sample Items'"))
            .Rows.value(0)
            .value(0)
            .toString();
    EXPECT_TRUE(stored.contains(QLatin1String("[Layout.Root]")));
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("Sample Items"))->Settings, stored)
        << "the text in memory is the saved one";
    // Opened while the first layout is still there and without reloading anything, so it can know
    // the new order only from the text in memory or from the row.
    TvqBusObjDBLayout *second = BusObjLayout(id);
    second->LoadSettings();
    EXPECT_EQ(second->Root()->Children().first()->Name(), QStringLiteral("ItemName"))
        << "a layout opened later shows the new arrangement without reloading the business objects";

    // Reset empties the business object's row (not the settings store) and says so.
    Responder.Answer(true);
    second->ResetConfigClick();
    EXPECT_TRUE(Side()
                    .Query(QStringLiteral(
                        "SELECT \"Settings\" FROM \"BusinessObjects\" WHERE \"Name\" = 'Sample Items'"))
                    .Rows.value(0)
                    .value(0)
                    .toString()
                    .isEmpty());
    EXPECT_TRUE(BusinessObjectByName(QStringLiteral("Sample Items"))->Settings.isEmpty());
    EXPECT_TRUE(Messages().contains(QStringLiteral(
        "Done, Fields should restore to default settings the next time the system is opened")));
}

TEST_F(Layouts, TheResetEntryNeedsLevel41AndEmptiesTheSettingsRow)
{
    TvqLiveQuery q(nullptr, QStringLiteral("Sample Items"));
    q.SetID(AddItemRow({}));
    auto *layout = new TvqDBLayout(Window.get(), &q, QString());
    // The limit lies between these two levels: 40 leaves the entry disabled and 41 enables it. The
    // menu follows a change of level only when UpdateMenu runs.
    for (const int level : {40, 41}) {
        DBObject()->FSecurityLevel = level;
        layout->UpdateMenu();
        EXPECT_EQ(layout->miResetConfig->isEnabled(), level > 40) << level;
    }
    // Puts an arrangement in place by hand, so that there is something for the reset to remove.
    SysIni()->WriteString(QStringLiteral("DataLayoutSampleItems"), QStringLiteral("LayoutSettings"),
                          QStringLiteral("[Layout.Root]\r\nItems=ItemName\r\n"), false);
    Responder.Answer(true);
    layout->ResetConfigClick();
    // The question mark is the default for a missing entry. Getting an empty text instead proves
    // that the entry is still there and was emptied, not deleted.
    EXPECT_EQ(SysIni()->ReadString(QStringLiteral("DataLayoutSampleItems"), QStringLiteral("LayoutSettings"),
                                   QStringLiteral("?"), false),
              QString());
    delete layout;
}

TEST_F(Layouts, FrozenAndOfflineLayoutsSaySoWhenSaved)
{
    TvqLiveQuery q(nullptr, QStringLiteral("Sample Items"));
    q.SetID(AddItemRow({}));
    auto *layout = new TvqDBLayout(Window.get(), &q, QString());
    layout->LoadSettings();
    // Frozen after loading. From here on SaveSettings has to refuse with a message instead of
    // writing, and the entry for customizing is disabled once the menu is updated.
    layout->AllowSaveSettings = false;
    layout->UpdateMenu();
    EXPECT_FALSE(layout->miCustomize->isEnabled());
    layout->SaveSettings();
    EXPECT_EQ(TimedMessages().value(0), QStringLiteral("Unable to save, this layout has been frozen."));
    // SetUp removed the whole section, so the default text none comes back only if the refused
    // save wrote nothing.
    EXPECT_EQ(SysIni()->ReadString(QStringLiteral("DataLayoutSampleItems"), QStringLiteral("LayoutSettings"),
                                   QStringLiteral("none"), false),
              QStringLiteral("none"));
    delete layout;

    // Without a database the arrangement goes to a file in the current folder.
    const QString here = QDir::currentPath();
    // The file is written to the current folder, which is therefore moved to the test's own folder
    // and put back afterwards.
    QDir::setCurrent(Dir.path());
    TvqLayout offline(Window.get(), QStringLiteral("Off Line"));
    offline.AddEdit(QStringLiteral("Host"), QStringLiteral("x"));
    offline.AddEdit(QStringLiteral("Port"), QStringLiteral("1"));
    const bool wasConnected = DBConnected;
    // Switched off only once the first layout has been filled, and still off while the second one
    // loads, so that both saving and loading use the file. The flag is global; it is restored
    // before the expectations, so a failing one cannot leave it off for later tests.
    DBConnected = false;
    offline.MoveElement(offline.FindItem(QStringLiteral("ItemHost")), offline.Root());
    offline.SaveSettings();
    TvqLayout again(Window.get(), QStringLiteral("Off Line"));
    again.AddEdit(QStringLiteral("Host"), QString());
    again.AddEdit(QStringLiteral("Port"), QString());
    again.LoadSettings();
    DBConnected = wasConnected;
    QDir::setCurrent(here);
    // Index 1, because the message about the frozen layout is already in the list at index 0.
    EXPECT_EQ(TimedMessages().value(1), QStringLiteral("No database, layout saved to \"ini\" file on-disk"));
    // The file is called after the layout without its space, so Off Line gives OffLine.ini.
    EXPECT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("OffLine.ini"))));
    EXPECT_EQ(again.Root()->Children().last()->Name(), QStringLiteral("ItemHost"));
}

// A control with settings of its own that counts what it is given.
class TSaveableProbe : public QLineEdit, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    using QLineEdit::QLineEdit;
    // Takes over the settings object and destroys the one held before, so a pointer obtained
    // earlier from GetIni is no longer valid after this call.
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override { FIni = std::move(aIni); }
    TvqMemIni *GetIni() override { return FIni.get(); }
    void LoadSettings() override
    {
        // Reads under the control's object name, so the name has to be set before loading or
        // saving. Loaded keeps the result apart from the text of the edit, which lets the test
        // tell an untouched probe from one that found its entry.
        Loaded = FIni->ReadString(objectName(), QStringLiteral("Key"), QString());
    }
    void SaveSettings() override { FIni->WriteString(objectName(), QStringLiteral("Key"), text()); }
    QString Loaded;

  private:
    // Starts with an empty settings object, so loading or saving before any SetIni does not run
    // into a null pointer.
    std::unique_ptr<TvqMemIni> FIni = std::make_unique<TvqMemIni>();
};

// The layout gathers the settings of its saveable controls into its own text, but leaves them out
// once it has many items. With no fillers there are 2 items and the probes get their texts back;
// with 1000 fillers there are 1002 and the probes find nothing, while the arrangement itself is
// saved in both cases.
TEST_F(Layouts, SaveableControlsShareTheTextBelowAThousandItems)
{
    for (const int fillers : {0, 1000}) {
        // Empties what the previous pass saved under the same name, or the large layout could find
        // the probes' texts of the small one.
        SysIni()->WriteString(QStringLiteral("DataLayoutProbe"), QStringLiteral("LayoutSettings"), QString(),
                              false);
        // Both layouts are locals with Window as parent. They are destroyed at the end of each
        // pass and thereby leave Window, so it does not delete them a second time.
        TvqLayout layout(Window.get(), QStringLiteral("Probe"));
        layout.BeginUpdate();
        for (int i = 0; i < fillers; ++i)
            layout.AddEdit(QStringLiteral("F%1").arg(i), QString());
        auto *a = new TSaveableProbe(QStringLiteral("one"));
        a->setObjectName(QStringLiteral("ProbeA"));
        auto *b = new TSaveableProbe(QStringLiteral("two"));
        b->setObjectName(QStringLiteral("ProbeB"));
        layout.AddControl(a, true, false);
        layout.AddControl(b, true, false);
        layout.EndUpdate();
        layout.SaveSettings();
        TvqLayout again(Window.get(), QStringLiteral("Probe"));
        for (int i = 0; i < fillers; ++i)
            again.AddEdit(QStringLiteral("F%1").arg(i), QString());
        // The new probes have no text but carry the same object names, and through these names
        // they are matched with the stored entries.
        auto *a2 = new TSaveableProbe;
        a2->setObjectName(QStringLiteral("ProbeA"));
        auto *b2 = new TSaveableProbe;
        b2->setObjectName(QStringLiteral("ProbeB"));
        again.AddControl(a2, true, false);
        again.AddControl(b2, true, false);
        again.LoadSettings();
        EXPECT_EQ(a2->Loaded, fillers ? QString() : QStringLiteral("one")) << fillers;
        EXPECT_EQ(b2->Loaded, fillers ? QString() : QStringLiteral("two")) << fillers;
        EXPECT_TRUE(again.Ini()->AsString().contains(QLatin1String("[Layout.Root]")))
            << "the arrangement is kept";
    }
}

// A value item has no field behind it and is found by its caption alone. The search accepts the
// caption as written, Unit Price, net, as well as the form with only its letters, Instock for In
// stock?.
TEST_F(Layouts, ValueItemsAreFoundByTheirCaptionAsWrittenOrCleaned)
{
    TvqBaseLayout layout(Window.get(), QStringLiteral("Values"));
    auto *edit = qobject_cast<QLineEdit *>(
        layout.AddEditWithValue(QStringLiteral("a"), QStringLiteral("Unit Price, net"), true, false, false));
    auto *box = qobject_cast<QCheckBox *>(
        layout.AddCheckBoxWithValue(false, QStringLiteral("In stock?"), true, false, false));
    ASSERT_TRUE(edit && box);
    EXPECT_EQ(edit->objectName(), QStringLiteral("UnitPricenetEdit"));
    layout.UpdateControlWithValue(QStringLiteral("b"), QStringLiteral("Unit Price, net"));
    layout.UpdateControlWithValue(true, QStringLiteral("Instock"));
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
    EXPECT_TRUE(box->isChecked());
    ASSERT_TRUE(layout.AddButtonControl(QStringLiteral("Tools"), 1, nullptr, QStringLiteral("one")));
    ASSERT_TRUE(layout.AddButtonControl(QStringLiteral("Tools"), 2, nullptr, QStringLiteral("two")));
    // The second button names the same caption, Tools, and must join the existing ToolsGroup
    // instead of opening another group.
    EXPECT_EQ(layout.FindGroup(QStringLiteral("ToolsGroup"))->Buttons().size(), 2) << "one group for both";
    // No item is called Nothing, so the call has to report failure and not place the control
    // somewhere else.
    EXPECT_FALSE(layout.SubstituteControl(new QLineEdit, QStringLiteral("Nothing")));
}

// The range describes what is normal, and the format holds for what lies outside it. With bounds 1
// and 10 the value 5 stays plain, while 11 and 0.5 are emphasised. If the two bounds were swapped
// on the way, the checks of LowValue and HighValue would show it.
TEST_F(Layouts, TheRangeFormatEmphasisesValuesOutsideItsBoundsInOrder)
{
    const int id = AddItemRow({{QStringLiteral("Amount"), 5}});
    TvqBusObjDBLayout *layout = BusObjLayout(id);
    layout->AddConditionalFormatRange(QStringLiteral("Amount"), 1, 10, Qt::white, Qt::red);
    auto *edit = Editor<QLineEdit>(layout, QStringLiteral("Amount"));
    // The format object is a child of the editor, so it is found there and goes when the editor
    // goes.
    auto *format = edit->findChild<TvqcxConditionalFormat *>();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->LowValue.toDouble(), 1);
    EXPECT_EQ(format->HighValue.toDouble(), 10);
    EXPECT_FALSE(format->Holds(5.0));
    EXPECT_TRUE(format->Holds(11.0));
    EXPECT_TRUE(format->Holds(0.5));
}

TEST_F(Layouts, TheReadOnlySubViewShowsFieldsForOneRowAndAGridForMore)
{
    // Qty serves as the key of the sub-view. No row has 0, one has 1 and two have 2, which gives
    // the cases none, one and many. The master row has 7, so it does not count in any of them.
    const int master = AddItemRow({{QStringLiteral("Qty"), 7}});
    AddItemRow({{QStringLiteral("Qty"), 2}, {QStringLiteral("Name"), QStringLiteral("a")}});
    AddItemRow({{QStringLiteral("Qty"), 2}, {QStringLiteral("Name"), QStringLiteral("b")}});
    AddItemRow({{QStringLiteral("Qty"), 1}, {QStringLiteral("Name"), QStringLiteral("only")}});
    TvqReadOnlyDBLayout sub(Window.get(), QStringLiteral("Sub View"),
                            QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Sample Items\" WHERE \"Qty\" = %d "
                                           "ORDER BY \"Name\""),
                            QStringLiteral("Qty"));
    // isVisible is false for a child whose parent is hidden, so the view has to be shown before
    // the fields and the grid can be told apart.
    sub.show();
    struct
    {
        int Qty;
        bool Fields;
        QString Name;
    } cases[] = {{0, true, QString()}, {1, true, QStringLiteral("only")}, {2, false, QString()}};
    for (const auto &c : cases) {
        // The value takes the place of %d in the script. The number of rows that come back then
        // decides: none or one shows the fields, left blank when there is none, and two show the
        // grid.
        sub.SetID(c.Qty);
        EXPECT_EQ(sub.Layout->isVisible(), c.Fields) << c.Qty;
        EXPECT_EQ(sub.Grid->isVisible(), !c.Fields) << c.Qty;
        if (c.Fields) {
            auto *name =
                qobject_cast<TvqDBTextEdit *>(sub.Layout->FindControlByFieldName(QStringLiteral("Name")));
            ASSERT_TRUE(name) << c.Qty;
            EXPECT_EQ(name->text(), c.Name);
            EXPECT_TRUE(name->isReadOnly());
        } else if (auto *table = qobject_cast<QTableWidget *>(sub.Grid)) {
            EXPECT_EQ(table->rowCount(), 2);
        }
    }
    // Following a master record through its field.
    Items->SetID(master);
    // From now on the view takes its ID from the Qty field of the master's current record instead
    // of from SetID. The record holds 7, so the view's ID becomes 7.
    sub.SetMasterDatasource(ItemsSource.get());
    EXPECT_EQ(sub.ID(), 7);
}

// Follows an unbound layout from its controls to ini text, into a table row and back into a second
// layout. The section is the layout's name without its space and each control gives one line under
// its caption.
TEST_F(Layouts, TheValueLayoutsIniText)
{
    TvqLayout layout(Window.get(), QStringLiteral("Mail Server"));
    layout.AddEdit(QStringLiteral("Host"), QStringLiteral("x"));
    layout.AddEdit(QStringLiteral("Port"), QStringLiteral("1"));
    EXPECT_EQ(layout.AsIniString(), QStringLiteral("[MailServer]\r\nHost=x\r\nPort=1\r\n"));
    layout.AddBoolean(QStringLiteral("Secure"), true);
    layout.AddInteger(QStringLiteral("Retries"), 3);
    layout.AddMemo(QStringLiteral("Script"), QStringLiteral("SELECT 1"), lmtsSQL);
    layout.AddMemo(QStringLiteral("Page"), QStringLiteral("<b>bold</b>"), lmtsHTML);
    EXPECT_EQ(layout.ControlByName(QStringLiteral("Secure"))->AsString(), QStringLiteral("true"));
    EXPECT_TRUE(layout.ControlByName(QStringLiteral("Secure"))->AsBoolean());
    // In this text a true value is written as -1, although the control itself calls it true. The
    // text saved to the table below has 1 instead, and the loading layout must read that as true.
    EXPECT_TRUE(layout.AsIniString().contains(QLatin1String("Secure=-1\r\n")));
    EXPECT_EQ(layout.ControlByName(QStringLiteral("Script"))->AsString(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(layout.ControlByName(QStringLiteral("Page"))->AsString(), QStringLiteral("<b>bold</b>"));

    // No table row has been named yet, so the save must leave the row alone.
    layout.SaveToTable();
    EXPECT_TRUE(StoredValue().isNull()) << "no row to save to yet";

    // Names the row, column and table that a later SaveToTable writes to. The column is still
    // NULL, so the values to be saved are set after this call.
    layout.LoadFromTable(1, QStringLiteral("Settings"), QStringLiteral("ValueRows"));
    layout.UpdateControl(QStringLiteral("Host"), QStringLiteral("mail.example.org 'quoted'"));
    layout.UpdateControl(QStringLiteral("Secure"), QStringLiteral("true"));
    layout.UpdateControl(QStringLiteral("Retries"), 3);
    layout.SetTitle(QStringLiteral("Outgoing"));
    layout.SaveToTable();
    const QString text = StoredValue().toString();
    EXPECT_TRUE(text.contains(QLatin1String("Secure=1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Title=Outgoing")));

    // Starts with other values throughout, so each match below must come from the text. It has no
    // controls for Port, Script or Page, and their entries in the text must not disturb the
    // loading.
    TvqLayout back(Window.get(), QStringLiteral("Mail Server"));
    back.AddEdit(QStringLiteral("Host"), QString());
    back.AddBoolean(QStringLiteral("Secure"), false);
    back.AddInteger(QStringLiteral("Retries"), 0);
    back.LoadFromIniStr(text);
    EXPECT_EQ(back.ControlByName(QStringLiteral("Host"))->AsString(),
              QStringLiteral("mail.example.org 'quoted'"));
    EXPECT_TRUE(back.ControlByName(QStringLiteral("Secure"))->AsBoolean());
    EXPECT_EQ(back.ControlByName(QStringLiteral("Retries"))->AsInteger(), 3);
    EXPECT_EQ(back.Title(), QStringLiteral("Outgoing"));
}

// Fills one editor of each kind on the same record, posts once and reads every column back from
// the server. One post for all of them also shows that no editor undoes what another has put into
// the record.
TEST_F(Layouts, TypingIntoEveryEditorKindReachesTheRow)
{
    const int id = AddItemRow({{QStringLiteral("Name"), QStringLiteral("old")}});
    TvqBusObjDBLayout *layout = BusObjLayout(id);
    Window->resize(600, 1000);
    layout->Arrange();
    const QString hostile = QStringLiteral("Ærø 'q' \"d\" back\\slash ✓");
    Type(layout->FindControlByFieldName(QStringLiteral("Name")), hostile);
    auto *qty = Editor<TvqDBSpinEdit>(layout, QStringLiteral("Qty"));
    qty->setFocus();
    // The spin box is emptied first, so that the keys which follow form the whole number and are
    // not added to an old one.
    qty->ClearValue();
    QTest::keyClicks(qty, QStringLiteral("-42"));
    Type(layout->FindControlByFieldName(QStringLiteral("Amount")), QStringLiteral("1234.125"));
    Type(layout->FindControlByFieldName(QStringLiteral("Price")), QStringLiteral("99.5"));
    auto *born = Editor<TvqDBDateEdit>(layout, QStringLiteral("Born"));
    born->setFocus();
    born->SetValue(QDate(1999, 12, 31));
    auto *stamp = Editor<TvqDateTimePicker>(layout, QStringLiteral("Stamp"));
    // Date and time are two controls for one field. Setting the time after the date must keep the
    // date, a leap day here, and both have to arrive as one value.
    stamp->DatePick->setDate(QDate(2020, 2, 29));
    stamp->TimePick->setTime(QTime(23, 59));
    auto *active = Editor<TvqDBCheckBox>(layout, QStringLiteral("Active"));
    // Clicks six pixels from the left edge, on the box itself, because the widget can be wider
    // than the part that reacts to the mouse. The column was NULL, so one click has to give 1.
    QTest::mouseClick(active, Qt::LeftButton, {}, QPoint(6, active->height() / 2));
    auto *notes = Editor<TvqDBCLOBEditor>(layout, QStringLiteral("Notes"));
    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("line one"));
    auto *sql = Editor<TvqDBSyntaxEdit>(layout, QStringLiteral("SQLStr"));
    ASSERT_TRUE(sql);
    sql->setFocus();
    QTest::keyClicks(sql, QStringLiteral("SELECT 2"));
    auto *web = Editor<TvqDBURLCombo>(layout, QStringLiteral("Web"));
    Type(web, QStringLiteral("example.org/x?a=1&b='2'"));
    auto *doc = Editor<TvqDBFileNameEdit>(layout, QStringLiteral("Doc"));
    Type(doc, QStringLiteral("/tmp/a b.txt"));
    // Takes the focus away from the last editor before the post, as a person does on leaving a
    // field.
    layout->FindControlByFieldName(QStringLiteral("Name"))->setFocus();
    ASSERT_NO_THROW(Items->Post());

    EXPECT_EQ(StoredItem(id, QStringLiteral("Name")).toString(), hostile);
    EXPECT_EQ(StoredItem(id, QStringLiteral("Qty")).toInt(), -42);
    // 1234.125 has an exact binary form, so the comparison is not blurred by rounding in the
    // DOUBLE column.
    EXPECT_DOUBLE_EQ(StoredItem(id, QStringLiteral("Amount")).toDouble(), 1234.125);
    // The column is DECIMAL(14,4), so the server returns the typed 99.5 with four decimals.
    EXPECT_EQ(StoredItem(id, QStringLiteral("Price")).toString(), QStringLiteral("99.5000"));
    EXPECT_EQ(StoredItem(id, QStringLiteral("Born")).toDate(), QDate(1999, 12, 31));
    EXPECT_EQ(StoredItem(id, QStringLiteral("Stamp")).toDateTime(),
              QDateTime(QDate(2020, 2, 29), QTime(23, 59)));
    EXPECT_EQ(StoredItem(id, QStringLiteral("Active")).toInt(), 1);
    EXPECT_EQ(StoredItem(id, QStringLiteral("Notes")).toString(), QStringLiteral("line one"));
    EXPECT_EQ(StoredItem(id, QStringLiteral("SQLStr")).toString(), QStringLiteral("SELECT 2"));
    EXPECT_EQ(StoredItem(id, QStringLiteral("Web")).toString(), QStringLiteral("example.org/x?a=1&b='2'"));
    EXPECT_EQ(StoredItem(id, QStringLiteral("Doc")).toString(), QStringLiteral("/tmp/a b.txt"));
}

// The long text goes once into a bound memo, which must keep all of it, and once into a caption,
// which must be cut. Name gets only the first 200 characters, as many as its column holds.
TEST_F(Layouts, AHundredThousandCharactersInAFieldAndItsCaption)
{
    const QString big = QString(100000, u'W');
    const int id = AddItemRow({{QStringLiteral("Notes"), big}, {QStringLiteral("Name"), big.left(200)}});
    TvqBusObjDBLayout *layout = BusObjLayout(id);
    layout->Arrange();
    EXPECT_EQ(Editor<TvqDBCLOBEditor>(layout, QStringLiteral("Notes"))->toPlainText().size(), 100000);
    TvqBaseLayout values(Window.get(), QStringLiteral("Big"));
    values.AddEditWithValue(big, big, true, false, true);
    values.Arrange();
    EXPECT_LE(values.FindItem(values.AbsoluteItems().first()->Name())->CaptionLabel()->width(), 230)
        << "a long caption is cut, not the layout widened";
}

// Tab and Shift+Tab reach every editor the layout made, lookups included, in the layout's order,
// round and round; a focused lookup shows its text.
TEST_F(Layouts, TabReachesEveryEditorInTheLayoutsOrder)
{
    const int id =
        AddItemRow({{QStringLiteral("Name"), QStringLiteral("old")}, {QStringLiteral("CustomerID"), 57}});
    TvqBusObjDBLayout *layout = BusObjLayout(id);
    Window->resize(600, 1000);
    // The SQL editor keeps Tab for its text, as a code editor does.
    layout->FindItemByFieldName(QStringLiteral("SQLStr"))->SetCodeHidden(true);
    layout->Arrange();
    layout->show();
    // Focus moves only within the active window, so the rest of the test means nothing without it.
    ASSERT_TRUE(ActivateWindow());
    // This is the order of the layout and not that of the columns; Notes, for example, comes
    // second. Stamp stands here twice because its date and its time are separate stops. Fields
    // whose controls take no Tab stop, such as ID, AuthorID, DateCreated, Photo and Pct, are left
    // out.
    const QStringList order{
        QStringLiteral("Name"),       QStringLiteral("Notes"),     QStringLiteral("Price"),
        QStringLiteral("Active"),     QStringLiteral("Qty"),       QStringLiteral("Amount"),
        QStringLiteral("Born"),       QStringLiteral("Stamp"),     QStringLiteral("Stamp"),
        QStringLiteral("Colour"),     QStringLiteral("Web"),       QStringLiteral("Doc"),
        QStringLiteral("Both"),       QStringLiteral("LowUrl"),    QStringLiteral("Secret"),
        QStringLiteral("Locked"),     QStringLiteral("Body"),      QStringLiteral("Tagged"),
        QStringLiteral("CustomerID"), QStringLiteral("SupplierID")};
    // Turns the focused widget into a field name. In a lookup or a date and time picker the focus
    // is on an inner widget, so a control also counts when it is an ancestor of that widget. If
    // nothing matches, the class name in brackets shows in the failure where the focus went.
    const auto focusedField = [&] {
        QWidget *f = QApplication::focusWidget();
        for (const QString &field : order)
            if (QWidget *c = layout->FindControlByFieldName(field); c && f && (c == f || c->isAncestorOf(f)))
                return field;
        return QStringLiteral("(%1)").arg(f ? QString::fromLatin1(f->metaObject()->className()) : QString());
    };
    layout->FindControlByFieldName(QStringLiteral("Name"))->setFocus(Qt::OtherFocusReason);
    QStringList forward{focusedField()};
    // Two full rounds: the starting field and 39 presses of Tab give 40 entries, twice the 20 in
    // the list. The second round shows that the last editor leads back to the first.
    for (int i = 1; i < 2 * order.size(); ++i) {
        // The key goes to whichever widget has the focus at that moment, which is a different one
        // after each press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focusedField();
    }
    EXPECT_EQ(forward, order + order);
    // Goes on from where the forward round ended, at SupplierID. That field and 19 presses of
    // Shift+Tab give 20 entries, which must be the list in reverse.
    QStringList backward{focusedField()};
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        backward << focusedField();
    }
    QStringList reversed(order.crbegin(), order.crend());
    EXPECT_EQ(backward, reversed);

    // The focused lookup paints its text on its own colour, not a dark selection bar.
    auto *customer = Editor<TvqDBLookup>(layout, QStringLiteral("CustomerID"));
    // A QLineEdit that gets the focus through Tab selects all its text, which is the very case in
    // which a dark selection bar could cover the lookup.
    customer->SearchableCombo->Edit()->setFocus(Qt::TabFocusReason);
    layout->ensureWidgetVisible(customer);
    const QImage shot = customer->grab().toImage();
    // For a person to look at, in the build folder.
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/shots"));
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/shots/layout_focused_lookup.png"));
    Window->grab().save(QCoreApplication::applicationDirPath() +
                        QStringLiteral("/shots/layout_tab_order.png"));
    // Counts the pixels with a grey value below 60. The letters alone stay well under a fifth of
    // the area, while a dark bar behind them would exceed it. For a picture of 200 by 25 pixels
    // the count has to be below 1000.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 60)
                ++dark;
    EXPECT_LT(dark, shot.width() * shot.height() / 5) << "a focused lookup is no black bar";
}

} // namespace

#include "test_uLayoutControllers.moc"
