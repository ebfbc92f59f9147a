// The firm's tables in a new database: the creation files run twice, the framework's checks and
// the firm's own still pass, and the writes the firm's code relies on behave on the real server.
#include "app/uAppHooks.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uNewDatabase.h"
#include "testmain/TestPaths.h"
#include "tests/support/ServerFixture.h"

#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>

namespace {

// Builds one test database for the suite and checks that the firm's tables, seeded texts and order
// rules hold on the real server. SetUpTestSuite creates it and leaves the static Connection and
// Name for the tests, so what one test changes the later ones can see. The seed tests put older
// texts or an older table layout in place, run the creation again and compare what comes out. The
// tests that insert orders do it between Begin and Rollback, so their rows do not stay.
class AppSchemaTest : public ::testing::Test
{
  protected:
    // One database for the program, made once: creating it is the slow part.
    static void SetUpTestSuite()
    {
        StartApp();
        // release() takes the connection out of its owning pointer, so it outlives this function;
        // TearDownTestSuite deletes it.
        Connection = TestConnection().release();
        Name = CreateTestDatabase(*Connection, QStringLiteral("appschema"));
        // Held to the end of this function, so it covers both creation runs.
        const TSharedServerLock lock;
        TvqNewDatabase creator(*Connection, Name, SystemDBName);
        creator.Create();
        // The second run meets the objects the first one made, so a creation file that cannot be
        // run over its own result shows here, before the first test.
        creator.Create();
        // From here on the table names in the tests, written without a database, mean this one.
        Connection->SetDatabase(Name);
    }
    static void TearDownTestSuite()
    {
        delete Connection;
        Connection = nullptr;
        // The list lives outside the fixture; emptied, it does not carry over to suites run later
        // in the same program.
        DataSeam().ApplicationCreationFiles.clear();
    }

    // Runs one file of checks and expects each result to be OK. The ASSERT inside ends this
    // helper, not the test that called it.
    static void ExpectAllPass(const QString &aFile)
    {
        TvqNewDatabase database(*Connection, Name, SystemDBName);
        QList<TvqSchemaCheck> checks;
        ASSERT_ENGINE(checks = database.RunChecks(aFile));
        // Each check in the file names its result "what", so the aliases in the script give the
        // number of results due. Without this count a check that returned no row would pass
        // unseen: three aliases and two results fail here.
        EXPECT_EQ(checks.size(), TvqNewDatabase::ScriptFile(aFile).count(QLatin1String("AS \"what\"")))
            << aFile.toStdString();
        for (const TvqSchemaCheck &c : checks)
            EXPECT_TRUE(c.OK) << aFile.toStdString() << ": " << c.What.toStdString() << " ("
                              << c.Detail.toStdString() << ")";
    }

    // The rows of the distributor export for a list, and the file name it gives.
    static std::pair<QList<QVariantList>, QString> Export(const QString &aList)
    {
        // The procedure leaves the file name in the session variable @f, so the SELECT below has
        // to go through this same connection.
        const QList<TEngineResult> results = Connection->Execute(
            QStringLiteral("CALL \"DrennickExport\"(:List, @f)"), {{QStringLiteral("List"), aList}});
        QList<QVariantList> rows;
        // A CALL can give several results, some without rows; those are passed over.
        for (const TEngineResult &r : results)
            if (r.HasRows())
                for (const auto &row : r.Rows)
                    rows.append(row);
        // value(0) falls back to an empty value when there is no row, so a missing name comes back
        // as an empty string.
        const QString file = Connection->Query(QStringLiteral("SELECT @f")).Rows.value(0).value(0).toString();
        return {rows, file};
    }

    static inline TEngineConnection *Connection = nullptr;
    static inline QString Name;
};

TEST_F(AppSchemaTest, SecondRunChangesNothingAndEveryCheckPasses)
{
    // The second creation run was made in SetUpTestSuite; what is checked here is the state it
    // left.
    ExpectAllPass(QStringLiteral("checks.sql"));
    ExpectAllPass(QStringLiteral("checks-app.sql"));
    EXPECT_TRUE(TvqNewDatabase(*Connection, Name, SystemDBName).MissingObjects().isEmpty());
}

// A database made by an earlier version: its document templates as first seeded are brought up
// to date by the seed's next run, and one the office has changed since stays as it is.
TEST_F(AppSchemaTest, TheSeedUpdatesTemplatesAsFirstSeededAndKeepsChangedOnes)
{
    QFile old(TestSourceFolder(__FILE__) + QStringLiteral("/data/sales-invoice-as-first-seeded.xml"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // trimmed() drops blank edges such as the file's last newline, so what is stored below is the
    // template alone.
    const QString first = QString::fromUtf8(old.readAll()).trimmed();
    const auto stored = [](const QString &aName) {
        return Connection
            ->Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"Name\" = :N"),
                    {{QStringLiteral("N"), aName}})
            .Rows.value(0)
            .value(0)
            .toString();
    };
    // Taken before anything is overwritten: this is the up-to-date text the seed has to bring
    // back.
    const QString current = stored(QStringLiteral("Sales Invoice"));
    ASSERT_TRUE(current.contains(QStringLiteral("format=\"#,##0.00##\">[frDB.\"SalePrice\"]")));
    // Differs from the first-seeded text in the heading alone, which is enough to make it the
    // office's own.
    QString changed = first;
    changed.replace(QStringLiteral(">INVOICE<"), QStringLiteral(">TAX INVOICE<"));
    const auto put = [](const QString &aName, const QString &aXml) {
        Connection->Exec(
            QStringLiteral("UPDATE \"Resources\" SET \"ObjectProperties\" = :X WHERE \"Name\" = :N"),
            {{QStringLiteral("X"), aXml}, {QStringLiteral("N"), aName}});
    };
    // Three cases for one seed run: a template as first seeded, one changed since, and an empty
    // one. The first and the last must be filled with the current text, the middle one left as it
    // is.
    put(QStringLiteral("Sales Invoice"), first);
    put(QStringLiteral("Proforma Invoice"), changed);
    put(QStringLiteral("UK Purchase Order"), QString());
    // The seed script is run by itself here, statement by statement, not through Create().
    for (const QString &statement : TvqNewDatabase::ScriptStatements(
             TvqNewDatabase::ScriptFile(QStringLiteral("80-app-seed.sql")), Name, SystemDBName))
        ASSERT_ENGINE(Connection->Execute(statement));
    EXPECT_EQ(stored(QStringLiteral("Sales Invoice")), current);
    EXPECT_EQ(stored(QStringLiteral("Proforma Invoice")), changed);
    EXPECT_TRUE(stored(QStringLiteral("UK Purchase Order"))
                    .startsWith(QStringLiteral("<report name=\"UK Purchase Order\">")));
}
// Takes the shared database back in two ways, three columns gone from StockCounts and an older
// accounting query, then runs the creation again and expects both to be made good.
TEST_F(AppSchemaTest, ADatabaseOfAnEarlierVersionIsBroughtUpToDateAndKeepsTheOfficesChanges)
{
    // The sign of the lines' sum decides first: -5 gives SC and 5 gives SI whatever the status;
    // with a sum of zero, status 10789 decides. The line break and the blanks must match the
    // stored query exactly, since the text is searched for and replaced below.
    const QString signedType = QStringLiteral(
        "SELECT CASE WHEN SUM(L.LineValue) < 0 THEN 'SC' WHEN SUM(L.LineValue) > 0 THEN 'SI'\r\n"
        "            WHEN S.StatusID = 10789 THEN 'SC' ELSE 'SI' END AS Type,");
    // The older form looks at the status alone, so the sign of the lines plays no part.
    const QString unsignedType = QStringLiteral("SELECT IF(S.StatusID = 10789, 'SC', 'SI') AS Type,");
    const auto sage = [] {
        return Connection
            ->Query(QStringLiteral("SELECT \"SQLStr\" FROM \"Resources\" WHERE \"Name\" = 'Sage CSV Export'"))
            .Rows.value(0)
            .value(0)
            .toString();
    };
    const auto setSage = [](const QString &aText) {
        Connection->Exec(
            QStringLiteral("UPDATE \"Resources\" SET \"SQLStr\" = :S WHERE \"Name\" = 'Sage CSV Export'"),
            {{QStringLiteral("S"), aText}});
    };
    // The lock is taken for each run and let go when the lambda returns.
    const auto update = [] {
        const TSharedServerLock lock;
        TvqNewDatabase(*Connection, Name, SystemDBName).Create();
    };
    const QString current = sage();
    // If the stored query did not begin this way, the replacement below would change nothing and
    // the test would prove nothing.
    ASSERT_TRUE(current.startsWith(signedType)) << current.toStdString();
    // Whatever fails below, the suite's database is left as the program makes it.
    const auto restore = qScopeGuard([&] {
        // The creation puts the columns back; the query is then written directly, because a
        // creation run leaves a text changed by the office alone.
        update();
        setSage(current);
    });

    // As an earlier version left it: counts without what was counted, the accounting query unsigned.
    Connection->Exec(
        QStringLiteral("ALTER TABLE \"StockCounts\" DROP FOREIGN KEY \"FK_StockCounts_ProductsID\", "
                       "DROP FOREIGN KEY \"FK_StockCounts_StockPurchaseItemsID\""));
    // The foreign keys go in the statement before, as the server does not drop a column that a
    // foreign key still needs.
    Connection->Exec(QStringLiteral("ALTER TABLE \"StockCounts\" DROP COLUMN \"ProductsID\", DROP COLUMN "
                                    "\"StockPurchaseItemsID\", DROP COLUMN \"QtyCounted\""));
    setSage(QString(current).replace(signedType, unsignedType));
    // Missing columns are named database.table.column, and the list must match in this order. The
    // two dropped foreign keys are not in it.
    EXPECT_EQ(TvqNewDatabase(*Connection, Name, SystemDBName).MissingObjects(),
              (QStringList{Name + QStringLiteral(".StockCounts.ProductsID"),
                           Name + QStringLiteral(".StockCounts.StockPurchaseItemsID"),
                           Name + QStringLiteral(".StockCounts.QtyCounted")}));
    update();
    EXPECT_TRUE(TvqNewDatabase(*Connection, Name, SystemDBName).MissingObjects().isEmpty());
    EXPECT_EQ(sage(), current);
    ExpectAllPass(QStringLiteral("checks-app.sql"));

    // A query the office has changed since is its own.
    setSage(current + QStringLiteral("\r\n-- ours"));
    // The added SQL comment does not alter what the query does, yet it makes the text differ from
    // what was seeded, so this run must leave it alone.
    update();
    EXPECT_EQ(sage(), current + QStringLiteral("\r\n-- ours"));
}

// The document queries as first seeded are brought up to date by the seed's next run (the invoice
// date, the firm, the VAT by rate); one the office has changed since stays as it is.
TEST_F(AppSchemaTest, TheSeedUpdatesDocumentQueriesAsFirstSeededAndKeepsChangedOnes)
{
    const auto query = [](const QString &aName) {
        return Connection
            ->Query(QStringLiteral("SELECT \"SQLStr\" FROM \"Resources\" WHERE \"Name\" = :N"),
                    {{QStringLiteral("N"), aName}})
            .Rows.value(0)
            .value(0)
            .toString();
    };
    const auto put = [](const QString &aName, const QString &aText) {
        Connection->Exec(QStringLiteral("UPDATE \"Resources\" SET \"SQLStr\" = :S WHERE \"Name\" = :N"),
                         {{QStringLiteral("S"), aText}, {QStringLiteral("N"), aName}});
    };
    const auto seed = [] {
        const TSharedServerLock lock;
        TvqNewDatabase(*Connection, Name, SystemDBName).Create();
    };
    const struct
    {
        // FirstSeeded names a file in the data folder; the three sales documents began with one
        // query and the two purchase orders with another.
        const char *Report, *FirstSeeded;
    } cases[] = {{"Sales Invoice", "order-documents-query-as-first-seeded.sql"},
                 {"Credit Note", "order-documents-query-as-first-seeded.sql"},
                 {"Dispatch Note", "order-documents-query-as-first-seeded.sql"},
                 {"UK Purchase Order", "purchase-order-query-as-first-seeded.sql"},
                 {"Import Purchase Order", "purchase-order-query-as-first-seeded.sql"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Report);
        const QString name = QString::fromLatin1(c.Report);
        QFile old(TestSourceFolder(__FILE__) + QStringLiteral("/data/") + QString::fromLatin1(c.FirstSeeded));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        // Not trimmed, and the file is opened without text mode, so its line ends reach the table
        // as they are in the file.
        const QString first = QString::fromUtf8(old.readAll());
        const QString current = query(name);
        ASSERT_TRUE(current.contains(QStringLiteral("AS FirmVATNo"))) << current.toStdString();
        // Were the two texts equal, the seed run below could do nothing and still pass.
        ASSERT_NE(first, current);
        // Declared inside the loop, so each report gets its current query back before the next
        // case, also when a check fails.
        const auto restore = qScopeGuard([&] { put(name, current); });
        put(name, first);
        seed();
        EXPECT_EQ(query(name), current);
        // Now the old text with one line added: no longer as first seeded, so the seed must keep
        // it, old as it is.
        put(name, first + QStringLiteral("\r\n-- ours"));
        seed();
        EXPECT_EQ(query(name), first + QStringLiteral("\r\n-- ours"));
    }
}

TEST_F(AppSchemaTest, NewOrdersAndPurchasesGetNumbersAndTheirFirstStatus)
{
    Connection->Begin();
    // RETURNING hands back what the server filled in; value(0) to value(3) below are ID, OID, FMID
    // and StatusID.
    const auto order = [] {
        return Connection
            ->Query(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\") VALUES (540444) "
                                   "RETURNING \"ID\", \"OID\", \"FMID\", \"StatusID\""))
            .Rows.value(0);
    };
    const QVariantList first = order();
    const QVariantList second = order();
    EXPECT_GE(first.value(0).toInt(), 5000000);
    EXPECT_EQ(second.value(1).toInt(), first.value(1).toInt() + 1) << "OID counts on";
    EXPECT_EQ(second.value(2).toInt(), first.value(2).toInt() + 1) << "FMID counts on";
    EXPECT_EQ(first.value(3).toInt(), 10779);
    const QVariantList purchase =
        Connection
            ->Query(QStringLiteral("INSERT INTO \"StockPurchases\" (\"SourceID\") VALUES (13207) "
                                   "RETURNING \"ID\", \"OID\", \"FMID\", \"StatusID\""))
            .Rows.value(0);
    EXPECT_GT(purchase.value(1).toInt(), 0);
    EXPECT_EQ(purchase.value(3).toInt(), 10908);

    // An order with lines cannot be deleted: no cascade removes business history.
    Connection->Exec(
        QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"QtyOrdered\", "
                       "\"QtySent\", \"SalePrice\", \"DiscountPercent\") VALUES (:ID, 3, 3, 12.345, 5)"),
        {{QStringLiteral("ID"), first.value(0)}});
    // The refused DELETE undoes itself alone: the transaction goes on, and the line is still there
    // for the value check below.
    EXPECT_THROW(Connection->Exec(QStringLiteral("DELETE FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                                  {{QStringLiteral("ID"), first.value(0)}}),
                 EEngineError);
    // The line's value is rounded once, exactly: 3 x 12.345 at 5 % off.
    EXPECT_EQ(Connection
                  ->Query(QStringLiteral("SELECT CAST(\"LineValue\" AS CHAR) FROM \"SalesInvoiceItems\" "
                                         "WHERE \"SalesInvoicesID\" = :ID"),
                          {{QStringLiteral("ID"), first.value(0)}})
                  .Rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("35.18"));
    Connection->Rollback();
}

// Lists that are not plain numbers must give no rows and no file name; a proper list of two orders
// must give their lines.
TEST_F(AppSchemaTest, DistributorExportReadsItsListAsData)
{
    // The cases are an attempt to end the statement, a stray bracket, an empty list, an empty
    // place between commas and a quote.
    for (const QString &hostile : {QStringLiteral("1); DROP TABLE x; --"), QStringLiteral("1]"), QString(),
                                   QStringLiteral("12,,15"), QStringLiteral("' OR 1=1 --")}) {
        const auto [rows, file] = Export(hostile);
        EXPECT_TRUE(rows.isEmpty()) << hostile.toStdString();
        EXPECT_EQ(file, QString()) << hostile.toStdString();
    }

    Connection->Begin();
    const auto order = [](const QString &aRef) {
        return Connection
            ->Query(
                QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\", \"SourceID\", \"SourceRef\") "
                               "VALUES (540444, 13207, :Ref) RETURNING \"ID\", \"OID\""),
                {{QStringLiteral("Ref"), aRef}})
            .Rows.value(0);
    };
    const auto line = [](const QVariant &aOrder, const QString &aQty) {
        Connection->Exec(
            QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"QtyOrdered\") "
                           "VALUES (:ID, :Qty)"),
            {{QStringLiteral("ID"), aOrder}, {QStringLiteral("Qty"), aQty}});
    };
    // Order a is made first and so has the lower number, but its lines are written after b's and
    // it is named second in the list. Rows that come out a before b can then be due to the order
    // number alone.
    const QVariantList a = order(QStringLiteral("a@example.com"));
    const QVariantList b = order(QStringLiteral("b@example.com"));
    line(b.value(0), QStringLiteral("1.5"));
    line(a.value(0), QStringLiteral("3"));
    line(a.value(0), QStringLiteral("0"));
    line(a.value(0), QStringLiteral("2.25"));
    // Runs inside the open transaction on the same connection, so it sees the rows just written.
    // The blanks around the comma must be accepted.
    const auto [rows, file] = Export(b.value(0).toString() + QStringLiteral(" , ") + a.value(0).toString());
    // Before the ASSERT below, which would leave the test with the transaction still open.
    Connection->Rollback();

    ASSERT_EQ(rows.size(), 3) << "a line without a quantity is left out";
    EXPECT_EQ(rows[0].value(0).toInt(), a.value(1).toInt()) << "ordered by order number";
    // Quantities come without padding zeros: 3, 2.25 and 1.5.
    EXPECT_EQ(rows[0].value(11).toString(), QStringLiteral("3"));
    EXPECT_EQ(rows[1].value(11).toString(), QStringLiteral("2.25"));
    EXPECT_EQ(rows[2].value(11).toString(), QStringLiteral("1.5"));
    EXPECT_EQ(rows[2].value(8).toString(), QStringLiteral("b@example.com"));
    EXPECT_TRUE(file.startsWith(QLatin1String("Orders_")) && file.endsWith(QLatin1String(".csv")))
        << file.toStdString();
}

} // namespace
