// The catalog service: facts of the fixture schema, creation texts, and descriptions written back
// without disturbing the definitions they belong to.
#include "catalog_fixture.h"

#include "platform/catalog/Catalog.h"

namespace {

// Flattens a column to one line, so that a single comparison covers its facts and a failure shows
// them together. Collation is left out; tests that care about it compare it separately.
QString Describe(const TCatalogColumn &c)
{
    // The single arguments fill the lowest marker still open: Length takes %4, Precision %5, Scale
    // %6. The last call fills %10 and %11 in one pass, so a percent sign in an expression or a
    // description is not taken for a marker.
    return QStringLiteral("%1|%2|%3|%4|%5,%6|%7|%8|%9|%10|%11")
        .arg(c.Name, c.Type, c.DataType)
        .arg(c.Length)
        .arg(c.Precision)
        .arg(c.Scale)
        .arg(c.Nullable ? QStringLiteral("null") : QStringLiteral("not null"))
        .arg(c.DefaultExpr.isNull() ? QStringLiteral("-") : c.DefaultExpr)
        .arg(c.AutoIncrement ? QStringLiteral("auto")
             : c.Computed    ? (c.Persistent ? QStringLiteral("stored") : QStringLiteral("virtual"))
                             : QStringLiteral("-"))
        .arg(c.ComputeExpr, c.Description);
}

using Catalog = CatalogFixture;

// Pins down how the catalog reports tables and columns, including the server's rewriting of some
// facts: a default of 0 on DECIMAL(19,4) comes back as 0.0000.
TEST_F(Catalog, TablesAndColumns)
{
    TCatalog catalog(*C);
    const QList<TCatalogTable> tables = catalog.Tables();
    // Fatal on purpose, since the next lines index the list directly.
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].Name, QStringLiteral("Orders"));
    EXPECT_EQ(tables[0].Description, QStringLiteral("[Properties]\r\nAddDataExport=1"));
    EXPECT_EQ(tables[1].Name, QStringLiteral("Status"));
    EXPECT_TRUE(catalog.TableExists(QStringLiteral("Orders")));
    EXPECT_FALSE(catalog.TableExists(QStringLiteral("OrderTitles"))) << "a view is not a table";

    QStringList columns;
    for (const TCatalogColumn &c : catalog.Columns(QStringLiteral("Orders")))
        columns.append(Describe(c));
    // Length is filled for the VARCHAR columns only, precision and scale for the DECIMAL only;
    // elsewhere they are 0. A text default stays an SQL literal with its quotes, a column without
    // a default shows "-", and TINYINT(1) counts as Boolean. The rows stand in the order of the
    // table's definition.
    const QStringList expected = {
        "ID|Integer|int(11)|0|0,0|not null|-|auto||",
        "Title|VarChar|varchar(80)|80|0,0|not null|'It''s new'|-||Order title",
        "Amount|Decimal|decimal(19,4)|0|19,4|not null|0.0000|-||",
        "Rate|Float|double|0|0,0|null|-|-||",
        "Done|Boolean|tinyint(1)|0|0,0|not null|0|-||",
        "Memo|CLOB|longtext|0|0,0|null|-|-||",
        "StatusID|Integer|int(11)|0|0,0|null|-|-||",
        "DateCreated|Timestamp|datetime|0|0,0|not null|current_timestamp()|-||",
        "FullName|VarChar|varchar(120)|120|0,0|null|-|stored|concat('Order ',\"Title\")|",
    };
    EXPECT_EQ(columns, expected);
    // Asked for in lower case although the column is "Title": the lookup ignores case.
    const std::optional<TCatalogColumn> title =
        catalog.Column(QStringLiteral("Orders"), QStringLiteral("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->Collation, QStringLiteral("utf8mb4_bin"));
    // An unknown column gives an empty optional, not an exception.
    EXPECT_FALSE(catalog.Column(QStringLiteral("Orders"), QStringLiteral("Nope")));
}

// The type names are worked out for the API and for the SQL views, and both must give the same
// answer for each fixture column.
TEST_F(Catalog, TypeNamesAgreeWithTheCatalogViews)
{
    TCatalog catalog(*C);
    // The sort order matches the loop below, which visits Orders before Status and relies on
    // Columns returning definition order.
    const QStringList viewRows =
        Rows(*C, QStringLiteral("SELECT TableName, Name, Type FROM Information.TableColumns "
                                "ORDER BY TableName, OrdinalPos"));
    QStringList apiRows;
    for (const QString &t : {QStringLiteral("Orders"), QStringLiteral("Status")})
        for (const TCatalogColumn &c : catalog.Columns(t))
            apiRows.append(QStringList{c.TableName, c.Name, c.Type}.join(u'|'));
    EXPECT_EQ(apiRows, viewRows);
}

// Covers the primary key, the foreign key and the indexes of Orders, and how a foreign key is tied
// to the index that supports it.
TEST_F(Catalog, KeysAndIndexes)
{
    TCatalog catalog(*C);
    EXPECT_EQ(catalog.PrimaryKey(QStringLiteral("Orders")), QStringList{QStringLiteral("ID")});

    const QList<TCatalogForeignKey> keys = catalog.ForeignKeys(QStringLiteral("Orders"));
    ASSERT_EQ(keys.size(), 1);
    const TCatalogForeignKey &fk = keys.first();
    // The key goes by its short name StatusID; the name given in the CONSTRAINT clause is kept
    // apart in ConstraintName.
    EXPECT_EQ(fk.Name, QStringLiteral("StatusID"));
    EXPECT_EQ(fk.ConstraintName, QStringLiteral("FK_Orders_StatusID"));
    EXPECT_EQ(fk.Columns, QStringList{QStringLiteral("StatusID")});
    EXPECT_EQ(fk.TargetTable, QStringLiteral("Status"));
    EXPECT_EQ(fk.TargetColumns, QStringList{QStringLiteral("ID")});
    EXPECT_EQ(fk.EnforcingIndex, QStringLiteral("StatusID"));
    // The fixture sets this text as the comment of the index "StatusID", as a FOREIGN KEY clause
    // has no comment of its own. A foreign key's description is thus its index's comment.
    EXPECT_EQ(fk.Description, QStringLiteral("Parent"));
    EXPECT_EQ(fk.UpdateAction, QStringLiteral("NO ACTION"));
    EXPECT_EQ(fk.DeleteAction, QStringLiteral("NO ACTION"));
    EXPECT_EQ(catalog.ForeignKeys().size(), 1) << "every table's keys";

    // Each index becomes "name(columns) flags description". The space before the description stays
    // when that is empty, hence the trailing blanks in the expected texts.
    QStringList indexes;
    for (const TCatalogIndex &i : catalog.Indexes(QStringLiteral("Orders")))
        indexes.append(QStringLiteral("%1(%2)%3%4 %5")
                           .arg(i.Name, i.Columns.join(u','),
                                i.Primary ? QStringLiteral(" primary") : QString(),
                                i.Unique ? QStringLiteral(" unique") : QString(), i.Description));
    // The list is not sorted here, so the order the catalog returns is checked too: the unique
    // indexes come before the others. The extra parentheses keep the macro from splitting the
    // braced list at its commas.
    EXPECT_EQ(indexes, (QStringList{"PRIMARY(ID) primary unique ", "UniqueTitle(Title) unique ",
                                    "siDateCreated(DateCreated) ", "StatusID(StatusID) Parent"}));
}

// Checks the objects that hold code, and the dependencies the catalog finds between them and the
// tables and functions they use.
TEST_F(Catalog, RoutinesViewsTriggersAndDependencies)
{
    TCatalog catalog(*C);
    const std::optional<TCatalogRoutine> count = catalog.Procedure(QStringLiteral("CountOrders"));
    ASSERT_TRUE(count);
    EXPECT_FALSE(count->IsFunction);
    EXPECT_EQ(count->Description, QStringLiteral("Type=System"));
    EXPECT_TRUE(count->Definition.contains(QLatin1String("SELECT COUNT(*) INTO aCount")));
    QStringList params;
    // The mode is printed as its number, so the expected texts fix the enum values: IN is 0, OUT
    // is 1 and INOUT is 2. The server's type comes before the catalog's type name.
    for (const TCatalogParam &p : count->Params)
        params.append(QStringLiteral("%1 %2 %3 %4").arg(p.Name).arg(int(p.Mode)).arg(p.DataType, p.Type));
    EXPECT_EQ(params, (QStringList{"aStatus 0 int(11) Integer", "aCount 1 int(11) Integer",
                                   "aLabel 2 varchar(20) VarChar"}));
    EXPECT_EQ(catalog.Procedures().size(), 1);
    EXPECT_FALSE(catalog.Procedure(QStringLiteral("Twice"))) << "a function is not a procedure";

    const std::optional<TCatalogRoutine> twice = catalog.Function(QStringLiteral("Twice"));
    ASSERT_TRUE(twice);
    EXPECT_TRUE(twice->IsFunction);
    EXPECT_EQ(twice->ReturnType, QStringLiteral("int(11)"));
    EXPECT_EQ(twice->Description, QStringLiteral("Doubles"));
    // The definition is the body alone, without the header, the parameters or the comment.
    EXPECT_EQ(twice->Definition, QStringLiteral("RETURN x * 2"));
    ASSERT_EQ(twice->Params.size(), 1);
    EXPECT_EQ(twice->Params.first().Name, QStringLiteral("x"));

    const QList<TCatalogView> views = catalog.Views();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(views.first().Name, QStringLiteral("OrderTitles"));

    const QList<TCatalogTrigger> triggers = catalog.Triggers(QStringLiteral("Orders"));
    ASSERT_EQ(triggers.size(), 1);
    // The trigger is created as Orders_Stamp; its catalog name drops the table's name and the
    // underscore, while EngineName keeps the full name for the server.
    EXPECT_EQ(triggers.first().Name, QStringLiteral("Stamp"));
    EXPECT_EQ(triggers.first().EngineName, QStringLiteral("Orders_Stamp"));
    EXPECT_EQ(triggers.first().ActionTime + u' ' + triggers.first().ActionType,
              QStringLiteral("BEFORE INSERT"));
    EXPECT_TRUE(catalog.Triggers(QStringLiteral("Status")).isEmpty());

    // Constraints and indexes also appear as dependents; they are skipped here to leave what the
    // code objects use. The parentheses hold the dependent's parent, which is the table for a
    // trigger and empty for a view or procedure.
    QStringList uses;
    for (const TCatalogDependency &d : catalog.Dependencies())
        if (d.DependentType != QLatin1String("Constraint") && d.DependentType != QLatin1String("Index"))
            uses.append(QStringLiteral("%1 %2 <- %3 %4 (%5)")
                            .arg(d.DependentType, d.DependentName, d.Type, d.Name, d.DependentParentName));
    // Sorting makes the comparison independent of the order in which dependencies are found, so
    // the expected list below must itself be in sorted order.
    uses.sort();
    EXPECT_EQ(uses, (QStringList{
                        "Procedure CountOrders <- Table Orders ()",
                        "Trigger Stamp <- Function Twice (Orders)", "Trigger Stamp <- Table Orders (Orders)",
                        "View OrderTitles <- Function Twice ()", "View OrderTitles <- Table Orders ()"}));
}

// One object whose creation text is requested, with fragments that must occur in it. Fragments are
// used because the server adds details of its own around them.
struct TCreateCase
{
    const char *Name;
    TCatalogObjectType Type;
    const char *Object; // "%1" is the fixture database
    QStringList Contains;
};

// The doubled backslashes in the table case stand for a literal \r\n in the text: the server's
// statement spells the line break as an escape. The trigger is asked for by its engine name,
// Orders_Stamp, not by its catalog name Stamp.
const TCreateCase CreateCases[] = {
    {"Table",
     TCatalogObjectType::Table,
     "Orders",
     {"CREATE TABLE \"Orders\"", "KEY \"StatusID\" (\"StatusID\") COMMENT 'Parent'",
      "COMMENT='[Properties]\\r\\n"}},
    {"View", TCatalogObjectType::View, "OrderTitles", {"VIEW \"OrderTitles\" AS"}},
    {"Procedure",
     TCatalogObjectType::Procedure,
     "CountOrders",
     {"PROCEDURE \"CountOrders\"(IN aStatus INT, OUT aCount INT"}},
    {"Function",
     TCatalogObjectType::Function,
     "Twice",
     {"FUNCTION \"Twice\"(x INT) RETURNS int", "RETURN x * 2"}},
    {"Trigger",
     TCatalogObjectType::Trigger,
     "Orders_Stamp",
     {"TRIGGER \"Orders_Stamp\" BEFORE INSERT ON \"Orders\""}},
    {"Event", TCatalogObjectType::Event, "Nightly", {"EVENT \"Nightly\"", "EVERY 1 DAY"}},
    {"Database", TCatalogObjectType::Database, "%1", {"CREATE DATABASE \"%1\""}},
};

// Adds the parameter to the existing fixture. CatalogFixture already derives from ::testing::Test,
// so the class takes WithParamInterface and not TestWithParam, which would bring in a second Test
// base.
class CatalogCreateSql : public CatalogFixture, public ::testing::WithParamInterface<TCreateCase>
{
};

// Besides the text, this checks that CreateSQL leaves the session's sql_mode unchanged, since
// later statements on the same connection are parsed by it.
TEST_P(CatalogCreateSql, IsTheServersOwnText)
{
    TCatalog catalog(*C);
    const QString modeBefore = Rows(*C, QStringLiteral("SELECT @@SESSION.sql_mode")).value(0);
    QString text;
    ASSERT_ENGINE(
        text = catalog.CreateSQL(GetParam().Type,
                                 QString::fromUtf8(GetParam().Object).replace(QLatin1String("%1"), Db)));
    // The replacement works on a copy, because QString::replace changes its object and the
    // parameter is const. Only the database case holds the marker; the other fragments pass
    // through unchanged.
    for (const QString &part : GetParam().Contains)
        EXPECT_TRUE(text.contains(QString(part).replace(QLatin1String("%1"), Db)))
            << part.toStdString() << "\nin\n"
            << text.toStdString();
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT @@SESSION.sql_mode")).value(0), modeBefore)
        << "the session's mode is restored";
}

// GoogleTest builds the test names from these, so each Name must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Catalog, CatalogCreateSql, ::testing::ValuesIn(CreateCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Each writer test works on a database of its own.
class CatalogDescriptions : public CatalogFixture
{
  protected:
    // Replaces the base SetUp without calling it, so C is connected to Own and never to the
    // suite's Db. The database has to exist before the connection to it is opened.
    void SetUp() override
    {
        ASSERT_ENGINE(Own = CreateFixtureDatabase());
        ASSERT_ENGINE(C = TestConnection(Own));
    }
    // Name of this test's own database. Writers change definitions, which would upset other tests
    // if they did so in the shared one.
    QString Own;
};

// The parameter is the name of a column of Orders.
class CatalogColumnDescription : public CatalogDescriptions,
                                 public ::testing::WithParamInterface<const char *>
{
};

// A quote, a backslash, a line break, a non-ASCII letter, and words of the column syntax.
const QString AwkwardText = QStringLiteral("It's C:\\new\r\nNOT NULL DEFAULT 'x' COMMENT CHECK (1) \u00fc");

// A column's comment is part of its definition in this SQL dialect, so a careless write could lose
// a default, a check or a collation. The test writes a difficult text, compares everything else,
// then writes the old text back and expects the identical CREATE TABLE.
TEST_P(CatalogColumnDescription, ChangesOnlyTheComment)
{
    TCatalog catalog(*C);
    const QString column = QString::fromUtf8(GetParam());
    const QString before = catalog.CreateSQL(TCatalogObjectType::Table, QStringLiteral("Orders"));
    // A copy taken before the write, used both for comparing and for restoring the description.
    const TCatalogColumn old = *catalog.Column(QStringLiteral("Orders"), column);

    ASSERT_ENGINE(catalog.SetColumnDescription(QStringLiteral("Orders"), column, AwkwardText));
    TCatalogColumn changed = *catalog.Column(QStringLiteral("Orders"), column);
    EXPECT_EQ(changed.Description, AwkwardText);
    // With the old description put back into the copy, Describe must give the same line as before,
    // so a difference can only come from another fact.
    changed.Description = old.Description;
    EXPECT_EQ(Describe(changed), Describe(old));
    // Compared on its own because Describe does not show it.
    EXPECT_EQ(changed.Collation, old.Collation);
    // Proves that the creation text reflects the comment; without this, the equality at the end
    // could hold even if nothing had been written.
    EXPECT_NE(catalog.CreateSQL(TCatalogObjectType::Table, QStringLiteral("Orders")), before);

    // For columns without a comment, such as Amount, this writes the empty description that was
    // read, and the text must then lose its COMMENT part again.
    ASSERT_ENGINE(catalog.SetColumnDescription(QStringLiteral("Orders"), column, old.Description));
    EXPECT_EQ(catalog.CreateSQL(TCatalogObjectType::Table, QStringLiteral("Orders")), before)
        << "the definition is back to what it was";
}

// Covers each column of Orders, since each puts other parts into its definition: auto-increment, a
// collation, a check, an automatic timestamp, a foreign key or a computed expression.
INSTANTIATE_TEST_SUITE_P(Catalog, CatalogColumnDescription,
                         ::testing::Values("ID", "Title", "Amount", "Rate", "Done", "Memo", "StatusID",
                                           "DateCreated", "FullName"),
                         [](const auto &info) { return std::string(info.param); });

// Here the default ends in a backslash directly before its closing quote. The program's mode reads
// that as plain text, while a mode with backslash escapes would take the quote as part of the
// string.
TEST_F(CatalogDescriptions, BackslashesInADefaultSurviveDescriptionWrites)
{
    ASSERT_ENGINE(
        C->Exec(QStringLiteral("CREATE TABLE \"Paths\" (\"Folder\" VARCHAR(40) NOT NULL DEFAULT 'C:\\x\\' "
                               "CHECK (\"Folder\" <> 'it''s'), \"Other\" INT)")));
    // Reads the default and the check from the server's own tables, so the comparison does not
    // depend on how TCatalog reads them.
    const QString facts = QStringLiteral(
        "SELECT c.COLUMN_DEFAULT, k.CHECK_CLAUSE FROM information_schema.COLUMNS c JOIN "
        "information_schema.CHECK_CONSTRAINTS k ON k.CONSTRAINT_SCHEMA = c.TABLE_SCHEMA AND k.TABLE_NAME = "
        "c.TABLE_NAME WHERE c.TABLE_SCHEMA = DATABASE() AND c.TABLE_NAME = 'Paths' AND c.COLUMN_NAME = "
        "'Folder'");
    const QString modeBefore = Rows(*C, QStringLiteral("SELECT @@SESSION.sql_mode")).value(0);
    const QStringList before = Rows(*C, facts);
    // Two empty results would compare equal, so the query must find the column first.
    ASSERT_FALSE(before.isEmpty());
    TCatalog catalog(*C);
    // Repeated because an error in quoting adds up: a backslash doubled or dropped by one write
    // would be read and changed again by the next.
    for (int i = 0; i < 3; ++i)
        ASSERT_ENGINE(catalog.SetColumnDescription(QStringLiteral("Paths"), QStringLiteral("Folder"),
                                                   QStringLiteral("Folder %1 C:\\new it's").arg(i)));
    EXPECT_EQ(Rows(*C, facts), before) << "the default and the check are as they were";
    // The loop counts 0, 1, 2, so the last text written carries a 2.
    EXPECT_EQ(catalog.Column(QStringLiteral("Paths"), QStringLiteral("Folder"))->Description,
              QStringLiteral("Folder 2 C:\\new it's"));
    ASSERT_ENGINE(C->Exec(QStringLiteral("INSERT INTO \"Paths\" (\"Other\") VALUES (1)")));
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT \"Folder\" FROM \"Paths\"")),
              QStringList{QStringLiteral("C:\\x\\")});
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT @@SESSION.sql_mode")).value(0), modeBefore);
}

// Combines the two difficult cases in one column: a default that ends in a backslash, and a check
// whose text has a backslash right before a doubled quote.
TEST_F(CatalogDescriptions, ABackslashBeforeAQuoteInAColumnCheckSurvivesDescriptionWrites)
{
    // In the program's mode 'a\''s' is the text a\'s, and 'C:\x\' is C:\x\.
    ASSERT_ENGINE(
        C->Exec(QStringLiteral("CREATE TABLE \"Marks\" (\"Mark\" VARCHAR(40) NOT NULL DEFAULT 'C:\\x\\' "
                               "CHECK (\"Mark\" <> 'a\\''s'), \"Other\" INT)")));
    const QString facts = QStringLiteral(
        "SELECT c.COLUMN_DEFAULT, k.CHECK_CLAUSE FROM information_schema.COLUMNS c JOIN "
        "information_schema.CHECK_CONSTRAINTS k ON k.CONSTRAINT_SCHEMA = c.TABLE_SCHEMA AND k.TABLE_NAME = "
        "c.TABLE_NAME WHERE c.TABLE_SCHEMA = DATABASE() AND c.TABLE_NAME = 'Marks' AND c.COLUMN_NAME = "
        "'Mark'");
    const QStringList before = Rows(*C, facts);
    // Guards the later comparison, which would hold trivially for two empty results.
    ASSERT_FALSE(before.isEmpty());
    TCatalog catalog(*C);
    // The descriptions hold the same backslash and quote pair as the check, so the new comment and
    // the old definition both need correct quoting in each of the three writes.
    for (int i = 0; i < 3; ++i)
        ASSERT_ENGINE(catalog.SetColumnDescription(QStringLiteral("Marks"), QStringLiteral("Mark"),
                                                   QStringLiteral("Mark %1 a\\'s").arg(i)));
    EXPECT_EQ(Rows(*C, facts), before) << "the default and the check are as they were";
    EXPECT_EQ(catalog.Column(QStringLiteral("Marks"), QStringLiteral("Mark"))->Description,
              QStringLiteral("Mark 2 a\\'s"));
    // The check still refuses exactly its text, and the default is still whole.
    EXPECT_ANY_THROW(C->Exec(QStringLiteral("INSERT INTO \"Marks\" (\"Mark\") VALUES ('a\\''s')")));
    // The text a's has no backslash, so it differs from the refused a\'s and must pass. A check
    // that had lost its backslash would refuse it.
    ASSERT_ENGINE(C->Exec(QStringLiteral("INSERT INTO \"Marks\" (\"Mark\") VALUES ('a''s')")));
    // Omits "Mark" so that the default is used; the row read below must be C:\x\.
    ASSERT_ENGINE(C->Exec(QStringLiteral("INSERT INTO \"Marks\" (\"Other\") VALUES (1)")));
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT \"Mark\" FROM \"Marks\" ORDER BY \"Mark\"")),
              (QStringList{QStringLiteral("a's"), QStringLiteral("C:\\x\\")}));
}

// Writes a difficult text, then one of exactly the greatest length, then one character more. The
// refused write must leave the previous description in place.
TEST_F(CatalogDescriptions, TableDescriptionRoundTripAndLimit)
{
    TCatalog catalog(*C);
    ASSERT_ENGINE(catalog.SetTableDescription(QStringLiteral("Status"), AwkwardText));
    // Index 1 is Status, as the catalog lists Orders first. value() returns a default object where
    // operator[] would fail on a short list.
    EXPECT_EQ(catalog.Tables().value(1).Description, AwkwardText);

    // Characters count, not bytes: 2048 two-byte letters fit.
    const QString longest(TCatalog::MaxTableDescription, QChar(0xE9));
    ASSERT_ENGINE(catalog.SetTableDescription(QStringLiteral("Status"), longest));
    EXPECT_EQ(catalog.Tables().value(1).Description, longest);
    // Written out as try and catch because the message is examined too, which EXPECT_THROW does
    // not allow.
    try {
        // 2048 characters plus one gives the 2049 that the message must name, next to the table
        // and the limit.
        catalog.SetTableDescription(QStringLiteral("Status"), longest + u'x');
        FAIL() << "an over-long description must be refused";
    } catch (const ECatalogError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("\"Status\"")) &&
                    e.Message().contains(QLatin1String("2049")) &&
                    e.Message().contains(QLatin1String("2048")))
            << e.Message().toStdString();
    }
    EXPECT_EQ(catalog.Tables().value(1).Description, longest) << "nothing was written";
    // Columns have a limit of their own, and one character beyond it is refused in the same way.
    EXPECT_THROW(catalog.SetColumnDescription(QStringLiteral("Status"), QStringLiteral("Name"),
                                              QString(TCatalog::MaxColumnDescription + 1, u'x')),
                 ECatalogError);
    // A column that does not exist is reported as an error and not passed over silently.
    EXPECT_THROW(
        catalog.SetColumnDescription(QStringLiteral("Status"), QStringLiteral("Nope"), QStringLiteral("x")),
        ECatalogError);
}

// Changing a routine's comment must leave its parameters and body alone, so both are read again
// after the writes.
TEST_F(CatalogDescriptions, RoutineDescriptions)
{
    TCatalog catalog(*C);
    ASSERT_ENGINE(catalog.SetProcedureDescription(QStringLiteral("CountOrders"),
                                                  QStringLiteral("[Properties]\r\nType=Record")));
    ASSERT_ENGINE(catalog.SetFunctionDescription(QStringLiteral("Twice"), AwkwardText));
    const TCatalogRoutine count = *catalog.Procedure(QStringLiteral("CountOrders"));
    EXPECT_EQ(count.Description, QStringLiteral("[Properties]\r\nType=Record"));
    EXPECT_EQ(count.Params.size(), 3);
    EXPECT_TRUE(count.Definition.contains(QLatin1String("SET aLabel")));
    EXPECT_EQ(catalog.Function(QStringLiteral("Twice"))->Description, AwkwardText);
    // Calls the function after its comment was changed: 21 * 2 = 42 shows that it still exists and
    // still computes.
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT Twice(21)")), QStringList{QStringLiteral("42")});
}

// The description sits on the index behind the key, so changing it touches what the constraint
// relies on. The test therefore checks both the new text and that the server still enforces the
// key.
TEST_F(CatalogDescriptions, ForeignKeyDescriptionKeepsTheConstraintEnforced)
{
    TCatalog catalog(*C);
    ASSERT_ENGINE(catalog.SetForeignKeyDescription(QStringLiteral("Orders"), QStringLiteral("StatusID"),
                                                   QStringLiteral("Default")));
    // Read through the SQL view rather than the API, so the new text must show there, with the
    // key's name, index and constraint name unchanged.
    EXPECT_EQ(
        Rows(*C, QStringLiteral(
                     "SELECT Name, EnforcingIndex, Description, ConstraintName FROM Information.Constraints "
                     "WHERE TableName = 'Orders' AND Type = 'Foreign Key'")),
        QStringList{QStringLiteral("StatusID|StatusID|Default|FK_Orders_StatusID")});
    // Status holds the IDs 1 and 2 only, so 99 violates the key.
    EXPECT_THROW(C->Exec(QStringLiteral("INSERT INTO \"Orders\" (\"Title\", \"StatusID\") VALUES ('a', 99)")),
                 EEngineError)
        << "the key still refuses a missing status";
    // The counterpart with an existing status must succeed, which shows that the refusal above was
    // due to the value 99.
    ASSERT_ENGINE(
        C->Exec(QStringLiteral("INSERT INTO \"Orders\" (\"Title\", \"StatusID\") VALUES ('b', 2)")));

    // The key can be addressed by its constraint name as well as by its short name; an empty
    // description clears the comment.
    ASSERT_ENGINE(catalog.SetForeignKeyDescription(QStringLiteral("Orders"),
                                                   QStringLiteral("FK_Orders_StatusID"), QString()));
    EXPECT_EQ(catalog.ForeignKeys(QStringLiteral("Orders")).value(0).Description, QString())
        << "found by constraint name";
    // "Title" is a column with a unique index but no foreign key, so there is nothing to describe.
    EXPECT_THROW(catalog.SetForeignKeyDescription(QStringLiteral("Orders"), QStringLiteral("Title"),
                                                  QStringLiteral("x")),
                 ECatalogError);
    EXPECT_THROW(catalog.SetForeignKeyDescription(QStringLiteral("Orders"), QStringLiteral("StatusID"),
                                                  QString(TCatalog::MaxIndexDescription + 1, u'x')),
                 ECatalogError);
}

TEST_F(CatalogDescriptions, ForeignKeyOnThePrimaryKeyGetsAnIndexOfItsOwn)
{
    // An extension table: its ID is both its primary key and the link to its master.
    ASSERT_ENGINE(C->Exec(QStringLiteral(
        "CREATE TABLE \"OrderNotes\" (\"ID\" INT NOT NULL PRIMARY KEY, \"Note\" LONGTEXT, "
        "CONSTRAINT \"FK_OrderNotes_ID\" FOREIGN KEY (\"ID\") REFERENCES \"Orders\" (\"ID\"))")));
    TCatalog catalog(*C);
    // Before the write the key relies on the primary key's index, which the catalog calls
    // PrimaryKey.
    EXPECT_EQ(catalog.ForeignKeys(QStringLiteral("OrderNotes")).value(0).EnforcingIndex,
              QStringLiteral("PrimaryKey"));
    ASSERT_ENGINE(catalog.SetForeignKeyDescription(QStringLiteral("OrderNotes"), QStringLiteral("ID"),
                                                   QStringLiteral("Parent")));
    // Read again after the write: the key now has an index named after its column, and that index
    // carries the description.
    const TCatalogForeignKey fk = catalog.ForeignKeys(QStringLiteral("OrderNotes")).value(0);
    EXPECT_EQ(fk.EnforcingIndex, QStringLiteral("ID"));
    EXPECT_EQ(fk.Description, QStringLiteral("Parent"));
    EXPECT_EQ(Rows(*C, QStringLiteral(
                           "SELECT TargetTable FROM Information.Constraints WHERE Description = 'Parent' "
                           "AND TableName = 'OrderNotes' AND Name = 'ID'")),
              QStringList{QStringLiteral("Orders")});
    // The additional index must not replace the primary key.
    EXPECT_EQ(catalog.PrimaryKey(QStringLiteral("OrderNotes")), QStringList{QStringLiteral("ID")});
}

} // namespace

// The server keeps comments in a three-byte character set: a character beyond it (an emoji) comes
// back as typed all the same, and so does a text that looks like the way it is kept.
TEST_F(CatalogDescriptions, FourByteCharactersComeBackAsTyped)
{
    TCatalog catalog(*C);
    // Mixes a real emoji with texts that resemble character references, complete and cut off. The
    // real one must come back as a character and the typed ones as they were, so the two must stay
    // distinguishable in storage.
    const QString text = QStringLiteral("Smile \U0001F600 and &#x41; as typed, &#x1F600; &#x");
    ASSERT_ENGINE(catalog.SetColumnDescription(QStringLiteral("Orders"), QStringLiteral("Title"), text));
    EXPECT_EQ(catalog.Column(QStringLiteral("Orders"), QStringLiteral("Title"))->Description, text);
    // The views do their own decoding in SQL, so the same text is checked there as well as through
    // TCatalog.
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT Description FROM Information.TableColumns WHERE TableName = "
                                      "'Orders' AND Name = 'Title'")),
              QStringList{text});
    // Repeats the check for a table's comment, which is written and read by other methods than a
    // column's.
    ASSERT_ENGINE(catalog.SetTableDescription(QStringLiteral("Status"), text));
    EXPECT_EQ(catalog.Tables().value(1).Description, text);
    EXPECT_EQ(Rows(*C, QStringLiteral("SELECT Description FROM Information.Tables WHERE Name = 'Status'")),
              QStringList{text});
}
