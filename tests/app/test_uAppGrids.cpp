// The firm's grid windows against the real server: the accounting file and the distributor file
// byte for byte against committed files (and read back by Python's csv module, every text as the
// database gave it: other programs read them), marking invoices and purchases entered, the
// distributor export's status moves and e-mail, and the receipt grid.
#include "tests/app/app_fixture.h"

#include "app/uAppGrids.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "forms/uBOGrids.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Csv.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "testmain/TestPaths.h"
#include "tests/support/CsvReadBack.h"
#include "tests/support/ServerFixture.h"

#include <QDir>
#include <QFile>

namespace {

// The rows are written with fixed IDs, so Clean() can delete the orders, purchases and products by
// number and the tests can name them without looking them up. Each kind has its own hundred:
// customers from 7300101, products from 7300201, orders from 7300301, purchases from 7300401.
const int CustComma = 7300101, CustBreak = 7300102, CustCJK = 7300103, CustFormula = 7300104;
const int ProdStd = 7300201, ProdLow = 7300202, ProdZero = 7300203;
const int Inv1 = 7300301, Inv2 = 7300302, Credit = 7300303, Inv3 = 7300304;
const int Ord1 = 7300311, Ord2 = 7300312, OrdEmpty = 7300313, Ord3 = 7300314;
// A name and an account code a spreadsheet would run as formulas.
const char *const FormulaName = "=HYPERLINK(\"http://x.example\",\"Pay\")";
const int Purch1 = 7300401, Purch2 = 7300402;
const int Supplier = 7300501;
// Stands in an order's SourceID to make it one for the distributor, and owns the e-mail address
// that SetUp stores for the export's message.
const int Distributor = 13207;

// The golden files lie beside this source file, so the path does not depend on the folder the
// tests are run from.
QString Golden(const QString &aName)
{
    return TestSourceFolder(__FILE__) + QStringLiteral("/golden/") + aName;
}

// A file that cannot be opened reads as empty, the same as an empty one; a test that must tell
// them apart has to check for emptiness first.
QByteArray Bytes(const QString &aFileName)
{
    QFile f(aFileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A missing golden file is written from the output, to be looked at and committed.
QByteArray GoldenBytes(const QString &aName, const QByteArray &aActual)
{
    // The run that writes the file fails on purpose: the comparison after it would match, since it
    // reads back the very bytes just written, and a golden file nobody has looked at would pass
    // unnoticed.
    if (!QFile::exists(Golden(aName))) {
        // Opening a file for writing does not create its folder, so the folder is made first.
        QDir().mkpath(QFileInfo(Golden(aName)).absolutePath());
        QFile f(Golden(aName));
        if (f.open(QIODevice::WriteOnly))
            f.write(aActual);
        ADD_FAILURE() << "golden file written: " << aName.toStdString();
    }
    return Bytes(Golden(aName));
}

// SetUp stores customers, products and the distributor's address; a test adds orders or purchases
// with Order, Purchase and Line, ticks rows of a grid window with Tick, presses its button and
// reads back through Row, History and Messages. The windows' own dialogs are answered from
// Responder, where the answers have to be queued before the button is pressed.
class GridsTest : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        TAppDBTest::SetUp();
        // Cleaning comes before the rows are put in, not after the test, so the leftovers of a run
        // that broke off cannot collide with the fixed IDs.
        Clean();
        // The four names hold what a CSV writer can get wrong: a comma with quotes, a line break,
        // text outside Latin-1 and a leading equals sign.
        PutCustomer(CustComma, QStringLiteral("Smith, Jones & \"Co\""));
        PutCustomer(CustBreak, QStringLiteral("Line\nBreak Ltd"));
        PutCustomer(CustCJK, QStringLiteral("東京商事 Café"));
        PutCustomer(CustFormula, QString::fromLatin1(FormulaName));
        // Codes go into the files as well, so two of them are awkward on purpose: one has a comma
        // inside and one begins with a minus.
        for (const auto &[id, code] : {std::pair{CustComma, "SMITH01"}, std::pair{CustBreak, "LINE,01"},
                                       std::pair{CustCJK, "TOKYO01"}, std::pair{CustFormula, "-FORM01"}})
            Side().Exec(QStringLiteral("UPDATE \"Organisations\" SET \"OrgCode\" = :C WHERE \"ID\" = :ID"),
                        {{QStringLiteral("ID"), id}, {QStringLiteral("C"), QString::fromLatin1(code)}});
        // The three VAT rates differ so that each line's tax can be told apart. ProdLow has a null
        // Supply, which leaves it with no supply details at all; the receipt grid's test relies on
        // that for its fallback price.
        const struct
        {
            int ID;
            const char *Name, *Code;
            const char *Rate, *Supply;
        } products[] = {{ProdStd, "Oat \"Crunch\", 500g", "OAT-1", "20", "1.25"},
                        {ProdLow, "Rice\ncakes", "RICE-2", "5", nullptr},
                        {ProdZero, "茶 Green tea", "TEA-3", "0", "2"}};
        for (const auto &p : products) {
            Side().Exec(
                QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\", \"ProdCode\", \"StatusID\") "
                               "VALUES (:ID, :N, :C, 10451)"),
                {{QStringLiteral("ID"), p.ID},
                 {QStringLiteral("N"), QString::fromUtf8(p.Name)},
                 {QStringLiteral("C"), QString::fromLatin1(p.Code)}});
            // As with customers and organisations, the details row carries the product's own ID.
            Side().Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"VATRate\") VALUES (:ID, :R)"),
                        {{QStringLiteral("ID"), p.ID}, {QStringLiteral("R"), QString::fromLatin1(p.Rate)}});
            if (p.Supply)
                Side().Exec(
                    QStringLiteral(
                        "INSERT INTO \"SupplyDetails\" (\"ID\", \"PurchasePrice\") VALUES (:ID, :P)"),
                    {{QStringLiteral("ID"), p.ID}, {QStringLiteral("P"), QString::fromLatin1(p.Supply)}});
        }
        // Clean() does not delete the supplier, so from the second test on the row may already be
        // there; IGNORE lets the insert pass over it.
        Side().Exec(QStringLiteral(
                        "INSERT IGNORE INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Supplier')"),
                    {{QStringLiteral("ID"), Supplier}});
        PutEmail(7300601, Distributor, QStringLiteral("orders@distributor.example"));
        // The session's config folder is pointed at the test's own folder, because the distributor
        // export writes to Stores/Exports below it. The old path is kept to be put back in
        // TearDown.
        OldConfig = DBObject()->Sess->LocalConfigPath;
        DBObject()->Sess->LocalConfigPath = Dir.path();
    }
    void TearDown() override
    {
        // The session is reached through DBObject() and not owned by the test, so its path is
        // restored before the base class tears down.
        DBObject()->Sess->LocalConfigPath = OldConfig;
        TAppDBTest::TearDown();
    }
    // Deletes what the tests wrote, rows that refer to others first: communications, addresses and
    // history, then invoice lines before invoices, purchase lines before purchases, and details
    // before products. Organisations are left in place.
    void Clean()
    {
        const QString orders = QStringLiteral("%1, %2, %3, %4, %5, %6, %7, %8")
                                   .arg(Inv1)
                                   .arg(Inv2)
                                   .arg(Credit)
                                   .arg(Ord1)
                                   .arg(Ord2)
                                   .arg(OrdEmpty)
                                   .arg(Inv3)
                                   .arg(Ord3);
        const QString purchases = QStringLiteral("%1, %2").arg(Purch1).arg(Purch2);
        const QString products = QStringLiteral("%1, %2, %3").arg(ProdStd).arg(ProdLow).arg(ProdZero);
        // The distributor's message is linked to no order, so it cannot be found by LinkID; the
        // title pattern catches it. That also lets a later test count such messages from zero.
        for (const QString &sql :
             {QStringLiteral(
                  "DELETE FROM \"Communications\" WHERE \"Title\" LIKE '% Orders %' OR \"LinkID\" IN (%1)")
                  .arg(orders),
              QStringLiteral(
                  "DELETE FROM \"Addresses\" WHERE \"LinkTable\" IN ('SalesInvoices', 'Organisations') AND "
                  "\"LinkID\" IN (%1, %2, %3, %4, %5)")
                  .arg(orders)
                  .arg(CustComma)
                  .arg(CustBreak)
                  .arg(CustCJK)
                  .arg(CustFormula),
              QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkID\" IN (%1, %2)")
                  .arg(orders, purchases),
              QStringLiteral("DELETE FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" IN (%1)")
                  .arg(orders),
              QStringLiteral("DELETE FROM \"SalesInvoices\" WHERE \"ID\" IN (%1)").arg(orders),
              QStringLiteral("DELETE FROM \"StockPurchaseItems\" WHERE \"StockPurchasesID\" IN (%1)")
                  .arg(purchases),
              QStringLiteral("DELETE FROM \"StockPurchases\" WHERE \"ID\" IN (%1)").arg(purchases),
              QStringLiteral("DELETE FROM \"SupplyDetails\" WHERE \"ID\" IN (%1)").arg(products),
              QStringLiteral("DELETE FROM \"SalesDetails\" WHERE \"ID\" IN (%1)").arg(products),
              QStringLiteral("DELETE FROM \"Products\" WHERE \"ID\" IN (%1)").arg(products)})
            Side().Exec(sql);
    }
    // Stores one order with aNumber as both its OID and its FMID and aDate as its sent, created
    // and wanted date. The despatch reference holds a comma and quotes to test the quoting. An
    // aSource of 0 is stored as null, so an ordinary order has no source.
    void Order(int aID, int aCustomer, int aStatus, int aNumber, const QString &aDate, bool aVATFree = false,
               int aSource = 0)
    {
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"OID\", \"FMID\", \"CustomersID\", "
                           "\"StatusID\", \"DateSent\", \"DateCreated\", \"DateWanted\", \"VATFree\", "
                           "\"SourceID\", \"SourceRef\", \"DespatchRef\") VALUES (:ID, :N, :N2, :C, :S, "
                           ":D, :D2, :D3, :V, :Src, 'buyer@shop.example', 'DR,\"7\"')"),
            {{QStringLiteral("ID"), aID},
             {QStringLiteral("N"), aNumber},
             {QStringLiteral("N2"), aNumber},
             {QStringLiteral("C"), aCustomer},
             {QStringLiteral("S"), aStatus},
             {QStringLiteral("D"), aDate},
             {QStringLiteral("D2"), aDate},
             {QStringLiteral("D3"), aDate},
             {QStringLiteral("V"), aVATFree},
             {QStringLiteral("Src"), aSource > 0 ? QVariant(aSource) : QVariant()}});
    }
    // A purchase from the supplier numbered by its ID; with no aStatus the table's default.
    void Purchase(int aID, int aStatus = 0)
    {
        // The column list and the value list grow together; a column added to one needs its
        // parameter in the other and in params.
        QString columns = QStringLiteral("\"ID\", \"OID\", \"FMID\", \"SourceID\"");
        QString values = QStringLiteral(":ID, :ID2, :ID3, :S");
        TEngineParams params{{QStringLiteral("ID"), aID},
                             {QStringLiteral("ID2"), aID},
                             {QStringLiteral("ID3"), aID},
                             {QStringLiteral("S"), Supplier}};
        // Leaving the column out altogether is what brings in the table's default; a 0 or null
        // given here would be stored or refused instead.
        if (aStatus > 0) {
            columns += QStringLiteral(", \"StatusID\"");
            values += QStringLiteral(", :St");
            params.insert(QStringLiteral("St"), aStatus);
        }
        Side().Exec(QStringLiteral("INSERT INTO \"StockPurchases\" (%1) VALUES (%2)").arg(columns, values),
                    params);
    }
    // The one quantity is stored as both ordered and sent, and a negative one makes a returned or
    // charged-back line. Amounts are passed as text, so 12.345 or 0.995 does not go through a
    // binary double on its way to the server.
    void Line(int aOrder, int aProduct, const QString &aQty, const QString &aPrice,
              const QString &aDiscount = QStringLiteral("0"))
    {
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                           "\"QtyOrdered\", \"QtySent\", \"SalePrice\", \"DiscountPercent\") VALUES (:O, :P, "
                           ":Q, :Q2, :Pr, :D)"),
            {{QStringLiteral("O"), aOrder},
             {QStringLiteral("P"), aProduct},
             {QStringLiteral("Q"), aQty},
             {QStringLiteral("Q2"), aQty},
             {QStringLiteral("Pr"), aPrice},
             {QStringLiteral("D"), aDiscount}});
    }
    // Four invoices: two VAT rates with rounding, a zero-rated line, a VAT-free order, a credit note
    // with a line charged back, an invoice with a returned line.
    void Invoices()
    {
        // Before rounding, the lines come to 3 x 12.345 less 5% = 35.18325, 1.5 x 12.345 =
        // 18.5175, 7 x 0.995 = 6.965 and 2 x 3.10 = 6.20. The third lies exactly on half a penny,
        // where the way of rounding shows.
        Order(Inv1, CustComma, 10783, 9300001, QStringLiteral("2026-01-15"));
        Line(Inv1, ProdStd, QStringLiteral("3"), QStringLiteral("12.345"), QStringLiteral("5"));
        Line(Inv1, ProdStd, QStringLiteral("1.5"), QStringLiteral("12.345"));
        Line(Inv1, ProdLow, QStringLiteral("7"), QStringLiteral("0.995"));
        Line(Inv1, ProdZero, QStringLiteral("2"), QStringLiteral("3.10"));
        // This order is VAT-free although its product has a rate of 20, so the order's flag and
        // the product's rate disagree.
        Order(Inv2, CustBreak, 10786, 9300002, QStringLiteral("2026-01-16"), true);
        Line(Inv2, ProdStd, QStringLiteral("1"), QStringLiteral("10"));
        // The lines have opposite signs, -2 x 4.125 = -8.25 and 1 x 2 = 2.00, so the document's
        // total is -6.25.
        Order(Credit, CustCJK, 10789, 9300003, QStringLiteral("2026-01-17"));
        Line(Credit, ProdStd, QStringLiteral("-2"), QStringLiteral("4.125"));
        Line(Credit, ProdLow, QStringLiteral("1"), QStringLiteral("2"));
        // The mirror case: 2 x 10 = 20.00 with -19.49 returned leaves 0.51, still an invoice as a
        // whole but with one negative line.
        Order(Inv3, CustFormula, 10783, 9300004, QStringLiteral("2026-01-18"));
        Line(Inv3, ProdStd, QStringLiteral("2"), QStringLiteral("10"));
        Line(Inv3, ProdZero, QStringLiteral("-1"), QStringLiteral("19.49"));
    }
    // Ticks the rows in the grid's client data set as a person would, each with its own Edit and
    // Post, and goes back to the first row. An ID the grid does not show is passed over silently,
    // so a missing row is noticed only by the checks that follow.
    void Tick(TvqCDSGrid &aGrid, const QString &aField, const QList<int> &aIDs)
    {
        TClientDataSet *cds = aGrid.CDS;
        for (cds->First(); !cds->Eof(); cds->Next())
            if (aIDs.contains(cds->FieldByName(QStringLiteral("ID"))->AsInteger())) {
                cds->Edit();
                cds->FieldByName(aField)->SetAsBoolean(true);
                cds->Post();
            }
        cds->First();
    }
    // Gives the first row of a query that takes :ID. With no row, value(0) yields an empty list,
    // so a comparison fails in plain sight instead of reading out of range.
    QVariantList Row(const QString &aSQL, int aID)
    {
        const QVector<QVariant> r = Side().Query(aSQL, {{QStringLiteral("ID"), aID}}).Rows.value(0);
        return QVariantList(r.begin(), r.end());
    }
    // Counts the history entries of one type for a record; tests expect an exact count, so an
    // entry written twice fails as well as one left out.
    int History(int aID, const QString &aType)
    {
        return Value(
                   QStringLiteral(
                       "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkID\" = :ID AND \"ChangeType\" = :T"),
                   {{QStringLiteral("ID"), aID}, {QStringLiteral("T"), aType}})
            .toInt();
    }
    // Keeps only the messages out of all that was asked, in the order shown, so questions and file
    // dialogs cannot be mistaken for them.
    QStringList Messages() const
    {
        QStringList texts;
        for (const TvqDialogRequest &r : Responder.Asked)
            if (r.Kind == TvqDialogKind::Message || r.Kind == TvqDialogKind::TimedMessage)
                texts << r.Text;
        return texts;
    }
    QString OldConfig;
};

} // namespace

TEST_F(GridsTest, AccountingFileMatchesItsGoldenFileAndTheDatabase)
{
    Invoices();
    TInvoiceNotInSageGrid grid(nullptr);
    Tick(*grid.Grid, QStringLiteral("EnteredInSage"), {Inv1, Inv2, Credit, Inv3});
    // Given without an extension; the program adds .csv, which is why the file is read back under
    // the longer name.
    const QString name = Dir.filePath(QStringLiteral("sage"));
    // The window's button, twice: the same file each time.
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Responder.Answer(true).AnswerFor(TvqDialogKind::SaveFile, name);
        grid.tbExportCSV->click();
        const QByteArray written = Bytes(name + QStringLiteral(".csv"));
        // Stops on an empty result before GoldenBytes is called, so that a failed export can never
        // be written out as the golden file.
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(written, GoldenBytes(QStringLiteral("sage.csv"), written));
        EXPECT_TRUE(Messages().contains(QStringLiteral("Action complete ...")));
    }

    // Each record as the database gives it, the same count of fields on every row.
    const QString ids = QStringLiteral("%1, %2, %3, %4").arg(Inv1).arg(Inv2).arg(Credit).arg(Inv3);
    // The expected rows come from the query the program itself keeps in Resources, with the four
    // IDs put into its place marker, so the file is compared with the database's own values and
    // not with a second copy of the rules.
    const TEngineResult db = Side().Query(Format(
        Value(QStringLiteral("SELECT \"SQLStr\" FROM \"Resources\" WHERE \"Name\" = 'Sage CSV Export'"))
            .toString(),
        {ids}));
    const QList<QStringList> read = PythonCsv(name + QStringLiteral(".csv"));
    // The counts are equal, so the accounting file has no heading row; the distributor's file
    // below has one.
    ASSERT_EQ(read.size(), db.Rows.size());
    for (int r = 0; r < read.size(); ++r) {
        // Checked before the fields are compared, as an unquoted comma or line break would change
        // the number of fields and the loop would index past the end.
        ASSERT_EQ(read[r].size(), db.Columns.size()) << r;
        for (int c = 0; c < read[r].size(); ++c)
            EXPECT_EQ(read[r][c], db.Rows[r][c].toString()) << r << "," << c;
    }

    // No amount has a sign; the type carries it, so a document's rows add up to its signed total.
    QMap<QString, double> booked;
    // Adds each row's amount to its document, found by the reference in row[5], taking SC rows
    // off. For Inv3 that is 20.00 - 19.49 = 0.51, and for Credit 2.00 - 8.25 = -6.25.
    for (const QStringList &row : read) {
        ASSERT_TRUE(row[0] == QLatin1String("SI") || row[0] == QLatin1String("SC")) << row[0].toStdString();
        EXPECT_FALSE(row[7].startsWith(u'-') || row[9].startsWith(u'-')) << row.join(u',').toStdString();
        booked[row[5]] += (row[0] == QLatin1String("SC") ? -1 : 1) * row[7].toDouble();
    }
    // The totals are summed from the stored lines, and the reference is built the same way as in
    // the file, so each total finds its entry in booked.
    const TEngineResult totals = Side().Query(
        QStringLiteral(
            "SELECT CONCAT('SI-', S.\"FMID\"), SUM(I.\"LineValue\") FROM \"SalesInvoices\" S "
            "JOIN \"SalesInvoiceItems\" I ON I.\"SalesInvoicesID\" = S.\"ID\" WHERE S.\"ID\" IN (%1) "
            "GROUP BY S.\"ID\"")
            .arg(ids));
    ASSERT_EQ(totals.Rows.size(), 4);
    // The tolerance covers the small errors of adding doubles but not a penny. A document absent
    // from the file counts as 0 in booked and so fails against its total.
    for (const auto &total : totals.Rows)
        EXPECT_NEAR(booked.value(total[0].toString()), total[1].toDouble(), 0.001)
            << total[0].toString().toStdString();
    // The returned line of an invoice is a credit of its own; the charged-back line of a credit note an
    // invoice.
    EXPECT_TRUE(read.contains(
        QStringList{QStringLiteral("SC"), QStringLiteral("-FORM01"), QStringLiteral("4000"),
                    QStringLiteral("0"), QStringLiteral("18/01/2026"), QStringLiteral("SI-9300004"),
                    QStringLiteral("Order 9300004 ") + QString::fromLatin1(FormulaName),
                    QStringLiteral("19.49"), QStringLiteral("T0"), QStringLiteral("0.00")}));
    // The credit note's positive line: 1 x 2 = 2.00, and at ProdLow's rate of 5 the tax is 0.10.
    EXPECT_TRUE(
        read.contains(QStringList{QStringLiteral("SI"), QStringLiteral("TOKYO01"), QStringLiteral("4000"),
                                  QStringLiteral("0"), QStringLiteral("17/01/2026"),
                                  QStringLiteral("SI-9300003"), QStringLiteral("Order 9300003 東京商事 Café"),
                                  QStringLiteral("2.00"), QStringLiteral("T5"), QStringLiteral("0.10")}));
}

TEST_F(GridsTest, DistributorFileMatchesItsGoldenFileAndTheDatabase)
{
    // The first order mixes a whole quantity, a fraction and a zero. A line of quantity 0 gives no
    // record by itself, as the test of an export without lines shows.
    Order(Ord1, CustComma, 10779, 9300011, QStringLiteral("2026-02-02"), false, Distributor);
    Line(Ord1, ProdStd, QStringLiteral("3"), QStringLiteral("1"));
    Line(Ord1, ProdLow, QStringLiteral("1.5"), QStringLiteral("1"));
    Line(Ord1, ProdZero, QStringLiteral("0"), QStringLiteral("1"));
    Order(Ord2, CustCJK, 10779, 9300012, QStringLiteral("2026-02-03"), false, Distributor);
    // A negative quantity has to reach the file with its sign.
    Line(Ord2, ProdZero, QStringLiteral("-2"), QStringLiteral("1"));
    Order(Ord3, CustFormula, 10779, 9300013, QStringLiteral("2026-02-04"), false, Distributor);
    Line(Ord3, ProdStd, QStringLiteral("1"), QStringLiteral("1"));
    // The street has quotes, a comma and a line break of two characters, all in one field.
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"Addresses\" (\"LinkTable\", \"LinkID\", \"StreetDetails\", \"TownCity\", "
                    "\"PostCode\") VALUES ('SalesInvoices', :ID, '1 \"Quay\", Dock Rd\r\nUnit 4', "
                    "'Bristol', 'BS1 4DJ')"),
                {{QStringLiteral("ID"), Ord1}});
    // The second order has no address of its own; only its customer has one, in characters outside
    // Latin-1.
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"Addresses\" (\"LinkTable\", \"LinkID\", \"StreetDetails\", \"TownCity\", "
                    "\"PostCode\") VALUES ('Organisations', :ID, '丸の内 1-1', '東京', '100-0005')"),
                {{QStringLiteral("ID"), CustCJK}});
    // Each part of this address begins with a sign that a spreadsheet may take for the start of a
    // formula.
    Side().Exec(
        QStringLiteral("INSERT INTO \"Addresses\" (\"LinkTable\", \"LinkID\", \"StreetDetails\", "
                       "\"TownCity\", \"PostCode\") VALUES ('SalesInvoices', :ID, '=Dock 4', '+Quay', "
                       "'-1')"),
        {{QStringLiteral("ID"), Ord3}});
    TOrdersForDrennickGrid grid(nullptr);
    Tick(*grid.Grid, QStringLiteral("SendCSVToDrennickNow"), {Ord1, Ord2, Ord3});
    grid.tbExportCSV->click();
    // The program chooses the file's name, so the folder is listed instead. Exactly one file must
    // be there; the messages are shown on failure because they say why none was written.
    const QStringList files = QDir(Dir.filePath(QStringLiteral("Stores/Exports"))).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << Messages().join(u'|').toStdString();
    const QString path = Dir.filePath(QStringLiteral("Stores/Exports/") + files.first());
    const QByteArray written = Bytes(path);
    EXPECT_EQ(written, GoldenBytes(QStringLiteral("distributor.csv"), written));
    // Each exported order moves from 10779 to 10780 and gets exactly one history entry.
    for (int id : {Ord1, Ord2, Ord3}) {
        EXPECT_EQ(
            Row(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"), id).value(0),
            10780);
        EXPECT_EQ(History(id, QStringLiteral("NIS")), 1);
    }
    // Queued to the distributor's contact, linked to no order, titled with the firm and the day.
    const QString title = SystemCompanyName() + QStringLiteral(" Orders ") + DateToStr(QDate::currentDate());
    // The newest message whose title ends with the expected text is taken. COALESCE turns a null
    // link into 0, so the check below accepts a message linked to nothing.
    const QVector<QVariant> mail =
        Side()
            .Query(
                QStringLiteral("SELECT COALESCE(\"LinkID\", 0), \"WhoToList\" FROM \"Communications\" WHERE "
                               "\"Title\" LIKE :T ORDER BY \"ID\" DESC LIMIT 1"),
                {{QStringLiteral("T"), QStringLiteral("%") + title}})
            .Rows.value(0);
    ASSERT_FALSE(mail.isEmpty()) << Messages().join(u'|').toStdString();
    EXPECT_EQ(mail.value(0).toInt(), 0);
    EXPECT_TRUE(mail.value(1).toString().contains(QStringLiteral("orders@distributor.example")));

    // The procedure is run once more to get the rows to compare with. By now the orders stand at
    // 10780, so the comparison also needs it to give the same rows for them as before.
    TvqStoredProc proc(nullptr);
    proc.StoredProcName = QStringLiteral("DrennickExport");
    proc.Params.insert(QStringLiteral("aUserIDs"),
                       QStringLiteral("%1, %2, %3").arg(Ord1).arg(Ord2).arg(Ord3));
    proc.ExecProc();
    const TEngineResult &db = proc.Results.first();
    const QList<QStringList> read = PythonCsv(path);
    // One more record than the procedure's rows: the first holds the column names, so row r of the
    // result is record r + 1 of the file.
    ASSERT_EQ(read.size(), db.Rows.size() + 1);
    for (int c = 0; c < db.Columns.size(); ++c)
        EXPECT_EQ(read[0].value(c), db.Columns[c].Name);
    for (int r = 0; r < db.Rows.size(); ++r) {
        ASSERT_EQ(read[r + 1].size(), db.Columns.size()) << r;
        for (int c = 0; c < db.Columns.size(); ++c)
            EXPECT_EQ(read[r + 1][c], db.Rows[r][c].toString()) << r << "," << c;
    }
}

TEST_F(GridsTest, DistributorProcedureTakesOnlyAListOfIDs)
{
    Order(Ord1, CustComma, 10779, 9300011, QStringLiteral("2026-02-02"), false, Distributor);
    Line(Ord1, ProdStd, QStringLiteral("3"), QStringLiteral("1"));
    QStringList many;
    // 1999 made-up IDs with the real order last make a list of 2000, about 18,000 characters long.
    // Exactly one row comes back only if the list is read to its end.
    for (int i = 0; i < 1999; ++i)
        many << QString::number(8000000 + i);
    many << QString::number(Ord1);
    // Text that is not purely a list of IDs must give nothing. The third case begins with the ID
    // of a real order, so a procedure that took the leading number and dropped the rest would
    // return a row and fail.
    const struct
    {
        QString List;
        int Rows;
    } cases[] = {{QStringLiteral("1); DROP TABLE x; --"), 0},
                 {QStringLiteral("1]"), 0},
                 {QString::number(Ord1) + QStringLiteral("]"), 0},
                 {many.join(QStringLiteral(", ")), 1}};
    for (const auto &c : cases) {
        TvqStoredProc proc(nullptr);
        proc.StoredProcName = QStringLiteral("DrennickExport");
        proc.Params.insert(QStringLiteral("aUserIDs"), c.List);
        proc.ExecProc();
        // value(0) gives an empty result when the procedure returned none at all, which counts as
        // 0 rows. The message shows just the start of the list, as the last one is very long.
        EXPECT_EQ(proc.Results.value(0).Rows.size(), c.Rows) << c.List.left(40).toStdString();
        // The procedure hands its file name back through Params, and the name must be empty
        // exactly when there are no rows.
        EXPECT_EQ(proc.Params.value(QStringLiteral("aFileName")).toString().isEmpty(), c.Rows == 0);
    }
}

TEST(DrennickExportPath, RefusesNamesThatLeaveTheFolder)
{
    // A refused name gives an empty path. Backslash and colon are refused along with the slash,
    // although only Windows treats them as parts of a path, so the result does not depend on the
    // platform. The empty name is refused too, as it would give the folder itself.
    const struct
    {
        const char *Name;
        bool Kept;
    } cases[] = {{"Orders_20260101_101010.csv", true},
                 {"../Orders.csv", false},
                 {"..", false},
                 {"a/b.csv", false},
                 {"a\\b.csv", false},
                 {"/etc/passwd", false},
                 {"", false},
                 {"C:x.csv", false}};
    for (const auto &c : cases) {
        const QString path = DrennickExportPath(QStringLiteral("/cfg"), QString::fromLatin1(c.Name));
        // Compares both ways at once: a kept name must give a path and a refused one must not.
        EXPECT_EQ(!path.isEmpty(), c.Kept) << c.Name;
        if (c.Kept) {
            EXPECT_EQ(path, QStringLiteral("/cfg/Stores/Exports/") + QString::fromLatin1(c.Name));
        }
    }
}

TEST_F(GridsTest, DistributorExportWithoutLinesLeavesOrdersPickingAndSendsNothing)
{
    Order(OrdEmpty, CustComma, 10779, 9300013, QStringLiteral("2026-02-04"), false, Distributor);
    // The order's only line has quantity 0, so the order can be ticked but gives the export no
    // record.
    Line(OrdEmpty, ProdStd, QStringLiteral("0"), QStringLiteral("1"));
    TOrdersForDrennickGrid grid(nullptr);
    grid.tbExportCSVClick(); // nothing ticked
    // With nothing ticked the click must leave the order at 10779.
    EXPECT_EQ(Row(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"), OrdEmpty)
                  .value(0),
              10779);
    Tick(*grid.Grid, QStringLiteral("SendCSVToDrennickNow"), {OrdEmpty});
    grid.tbExportCSVClick();
    // Ticking is enough to move the order to 10780, even when the procedure finds no record for
    // it; what is left out is the file and the message.
    EXPECT_EQ(Row(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"), OrdEmpty)
                  .value(0),
              10780);
    // A folder that was never created lists as empty too, so this holds whether or not the export
    // made it.
    EXPECT_TRUE(QDir(Dir.filePath(QStringLiteral("Stores/Exports"))).entryList(QDir::Files).isEmpty());
    // The count covers the whole table. It can expect 0 because Clean() removed earlier messages
    // of this title in SetUp.
    EXPECT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\" WHERE \"Title\" LIKE '% Orders %'"))
            .toInt(),
        0);
    EXPECT_TRUE(Messages().contains(
        QStringLiteral("\"Drennick Export\" database procedure did not generate any records")));
}

TEST_F(GridsTest, InvoiceWindowMarksOnlyWhatIsTicked)
{
    Invoices();
    const QString stored =
        QStringLiteral("SELECT \"EnteredInSage\", \"Complete\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID");
    {
        // Nothing is ticked, so neither the export nor the print button may mark or print
        // anything. The block ends this window's life before the next one reads the invoices.
        TInvoiceNotInSageGrid grid(nullptr);
        grid.tbExportCSVClick();
        grid.tbPrintClick();
        EXPECT_EQ(Row(stored, Inv1), (QVariantList{0, 0}));
        EXPECT_TRUE(Printed.isEmpty());
    }
    {
        // Declining the file still marks, completes and reports both.
        TInvoiceNotInSageGrid grid(nullptr);
        Tick(*grid.Grid, QStringLiteral("EnteredInSage"), {Inv1, Credit});
        // The ticked IDs come as one text parted by a comma and a space, the form in which an IN
        // list takes them.
        EXPECT_EQ(grid.TickedIDs(), QStringLiteral("%1, %2").arg(Inv1).arg(Credit));
        Responder.Answer(false);
        grid.tbExportCSVClick();
        for (int id : {Inv1, Credit}) {
            EXPECT_EQ(Row(stored, id), (QVariantList{1, 1}));
            EXPECT_EQ(History(id, QStringLiteral("NIS")), 1);
        }
        // Inv2 was not ticked, so it must stay unmarked while the two ticked invoices around it
        // are marked.
        EXPECT_EQ(Row(stored, Inv2), (QVariantList{0, 0}));
        // The list must hold this one entry alone: one print serves both invoices, not one for
        // each.
        EXPECT_EQ(Printed, QStringList{QStringLiteral("Entered In Sage -1")});
        EXPECT_TRUE(Messages().contains(QStringLiteral("Action complete ...")));
    }
}

TEST_F(GridsTest, AccountingFileNameAndWriteFailure)
{
    Invoices();
    // An extension already typed is kept in either case of letters, and added only when it is
    // missing. An empty Written stands for a file that cannot be made, here because its folder
    // does not exist.
    const struct
    {
        QString Typed, Written;
        bool Complete;
    } cases[] = {{Dir.filePath(QStringLiteral("once.csv")), Dir.filePath(QStringLiteral("once.csv")), true},
                 {Dir.filePath(QStringLiteral("upper.CSV")), Dir.filePath(QStringLiteral("upper.CSV")), true},
                 {Dir.filePath(QStringLiteral("bare")), Dir.filePath(QStringLiteral("bare.csv")), true},
                 {Dir.filePath(QStringLiteral("no/such/folder/x")), QString(), false}};
    for (const auto &c : cases) {
        // The pass before has marked the invoice as entered and complete. Both marks are taken off
        // so that each pass starts from the same state and the window can offer the invoice again.
        Side().Exec(
            QStringLiteral(
                "UPDATE \"SalesInvoices\" SET \"EnteredInSage\" = 0, \"Complete\" = 0 WHERE \"ID\" = :ID"),
            {{QStringLiteral("ID"), Inv1}});
        // Forgets the dialogs of earlier passes; otherwise an old "Action complete ..." would
        // still be found in the pass that must fail.
        Responder.Asked.clear();
        TInvoiceNotInSageGrid grid(nullptr);
        Tick(*grid.Grid, QStringLiteral("EnteredInSage"), {Inv1});
        Responder.Answer(true).AnswerFor(TvqDialogKind::SaveFile, c.Typed);
        grid.tbExportCSVClick();
        if (!c.Written.isEmpty()) {
            EXPECT_TRUE(QFile::exists(c.Written));
            EXPECT_FALSE(QFile::exists(c.Written + QStringLiteral(".csv"))) << "the extension added twice";
            // Where it went is said, with its folder offered.
            const QList<TvqDialogRequest> asked = Responder.AskedOf(TvqDialogKind::Check);
            EXPECT_TRUE(!asked.isEmpty() && asked.last().Text.contains(c.Written) &&
                        asked.last().Text.contains(QStringLiteral("Open its folder?")))
                << (asked.isEmpty() ? std::string() : asked.last().Text.toStdString());
        }
        // Compared with c.Complete, so the message must be missing after a failed write just as
        // surely as it is present after a good one.
        EXPECT_EQ(Messages().contains(QStringLiteral("Action complete ...")), c.Complete)
            << c.Typed.toStdString();
        if (!c.Complete) {
            EXPECT_TRUE(Messages().last().startsWith(QStringLiteral("The Sage file")))
                << Messages().last().toStdString();
        }
    }
}

TEST_F(GridsTest, PurchaseWindowStoresAnEmptyPaidDateAsNull)
{
    for (int id : {Purch1, Purch2})
        Purchase(id, 10910);
    TStockPurchasesNotInSageGrid grid(nullptr);
    TClientDataSet *cds = grid.Grid->CDS;
    Tick(*grid.Grid, QStringLiteral("EnteredInSage"), {Purch1, Purch2});
    // Only the second purchase gets a paid date; the first keeps an empty field, so one post
    // covers both cases.
    for (cds->First(); !cds->Eof(); cds->Next())
        if (cds->FieldByName(QStringLiteral("ID"))->AsInteger() == Purch2) {
            cds->Edit();
            // Qt takes midnight for the invalid QTime() because the date is valid, so a plain date
            // is stored.
            cds->FieldByName(QStringLiteral("DatePaid"))
                ->SetAsDateTime(QDateTime(QDate(2026, 3, 4), QTime()));
            cds->Post();
        }
    Responder.Answer(true);
    grid.tbPostClick(nullptr);
    const QString stored = QStringLiteral(
        "SELECT \"EnteredInSage\", \"Complete\", \"DatePaid\" FROM \"StockPurchases\" WHERE \"ID\" = :ID");
    const QVariantList first = Row(stored, Purch1);
    EXPECT_EQ(first.value(0).toInt(), 1);
    EXPECT_EQ(first.value(1).toInt(), 1);
    // An empty date must arrive as null and not as some zero date that would read as paid.
    EXPECT_TRUE(first.value(2).isNull());
    EXPECT_EQ(Row(stored, Purch2).value(2).toDate(), QDate(2026, 3, 4));
    EXPECT_EQ(History(Purch1, QStringLiteral("RAP")), 1);
    EXPECT_EQ(Printed, QStringList{QStringLiteral("Purchases Entered In Sage -1")});
}

TEST_F(GridsTest, ReceiptGridWritesEveryRowWithTheSupplyPriceOrKeepsTheLines)
{
    Purchase(Purch1);
    // The two lines differ in where their price comes from: ProdStd has a supply price of 1.25
    // beside the 9 given here, ProdLow has no supply details and only its 7.5.
    for (const auto &[product, price] : {std::pair{ProdStd, "9"}, std::pair{ProdLow, "7.5"}})
        Side().Exec(
            QStringLiteral(
                "INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", \"QtyOrdered\", "
                "\"PurchasePrice\", \"BBDateReceived\") VALUES (:O, :P, 10, :Pr, '2027-01-01')"),
            {{QStringLiteral("O"), Purch1},
             {QStringLiteral("P"), product},
             {QStringLiteral("Pr"), QString::fromLatin1(price)}});
    TStockPurchaseQtySentGrid grid(nullptr);
    // The window shows the lines of one purchase, so it needs the purchase's ID before its data
    // set can be edited.
    grid.Grid->SetParamID(Purch1);
    TClientDataSet *cds = grid.Grid->CDS;
    cds->First();
    // Just the first line is edited, with a quantity set and its date cleared. The second stays as
    // loaded, to show what posting does to a line nobody touched.
    cds->Edit();
    cds->FieldByName(QStringLiteral("QtyReceived"))->SetAsFloat(8);
    cds->FieldByName(QStringLiteral("BBDateReceived"))->Clear();
    cds->Post();
    Responder.Answer(true);
    grid.tbPostClick(nullptr);
    // Ordered by ID, the rows come back as they were inserted: ProdStd first, then ProdLow.
    const TEngineResult r = Side().Query(
        QStringLiteral(
            "SELECT \"QtyReceived\", \"BBDateReceived\", \"PurchasePrice\" FROM \"StockPurchaseItems\" WHERE "
            "\"StockPurchasesID\" = :ID ORDER BY \"ID\""),
        {{QStringLiteral("ID"), Purch1}});
    ASSERT_EQ(r.Rows.size(), 2);
    EXPECT_EQ(r.Rows[0][0].toDouble(), 8);
    EXPECT_TRUE(r.Rows[0][1].isNull());
    EXPECT_EQ(r.Rows[0][2].toDouble(), 1.25); // from the supply details
    EXPECT_EQ(r.Rows[1][0].toDouble(), 0);
    EXPECT_EQ(r.Rows[1][1].toDate(), QDate(2027, 1, 1));
    EXPECT_EQ(r.Rows[1][2].toDouble(), 7.5); // no supply details: the line's own price
    // Two entries for two lines: the line that was not edited is written and recorded as well.
    EXPECT_EQ(Value(QStringLiteral(
                        "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'StockPurchaseItems' AND "
                        "\"ChangeType\" = 'RAP' AND \"LinkID\" IN (SELECT \"ID\" FROM \"StockPurchaseItems\" "
                        "WHERE \"StockPurchasesID\" = :ID)"),
                    {{QStringLiteral("ID"), Purch1}})
                  .toInt(),
              2);
}

TEST_F(GridsTest, ProductionAndStockUsedGridsWriteTheirRows)
{
    Purchase(Purch1);
    // Two lines of 6 ordered, one with 4 received and one with none, so that the grid is given a
    // row it should store and one it should not.
    for (const char *sent : {"4", "0"})
        Side().Exec(
            QStringLiteral(
                "INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", \"QtyOrdered\", "
                "\"QtyReceived\") VALUES (:O, :P, 6, :S)"),
            {{QStringLiteral("O"), Purch1},
             {QStringLiteral("P"), ProdStd},
             {QStringLiteral("S"), QString::fromLatin1(sent)}});
    const int production =
        Value(QStringLiteral("INSERT INTO \"Production\" (\"Name\") VALUES ('Batch') RETURNING \"ID\""))
            .toInt();
    {
        TStockProductionItemsGrid grid(nullptr);
        // The window gets a query of its own that builds the wanted columns from the two purchase
        // lines: the batch's ID as ID, the quantity ordered as required and the quantity received
        // as sent, hence 6 and 4 for the first row.
        grid.Grid->SetSQLStr(
            QStringLiteral("SELECT %1 AS ID, L.ID AS StockPurchaseItemsID, L.ProductsID AS IngredientsID, "
                           "L.ID AS IngredientPurchaseID, L.QtyOrdered AS QtyRqd, L.QtyReceived AS QtySent "
                           "FROM StockPurchaseItems L WHERE L.StockPurchasesID = %2 ORDER BY L.ID")
                .arg(production)
                .arg(Purch1));
        Responder.Answer(true);
        grid.tbPostClick(nullptr);
        EXPECT_EQ(
            Value(QStringLiteral(
                      "SELECT COUNT(*) FROM \"StockProductionItems\" WHERE \"StockProductionID\" = :ID AND "
                      "\"QtySent\" = 4 AND \"QtyRqd\" = 6"),
                  {{QStringLiteral("ID"), production}})
                .toInt(),
            1);
        // Counts again without the quantities. Together with the count above it shows that the row
        // with nothing sent was not stored in any form.
        EXPECT_EQ(
            Value(QStringLiteral(
                      "SELECT COUNT(*) FROM \"StockProductionItems\" WHERE \"StockProductionID\" = :ID"),
                  {{QStringLiteral("ID"), production}})
                .toInt(),
            1);
        EXPECT_EQ(History(production, QStringLiteral("RAP-Insert")), 1);
    }
    // The lower of the two IDs is the line inserted first; it serves below as the lot the used
    // stock came from.
    const int lot =
        Value(
            QStringLiteral("SELECT MIN(\"ID\") FROM \"StockPurchaseItems\" WHERE \"StockPurchasesID\" = :ID"),
            {{QStringLiteral("ID"), Purch1}})
            .toInt();
    const int used =
        Value(QStringLiteral(
                  "INSERT INTO \"StockUsed\" (\"ProductsID\", \"QtyUsed\") VALUES (:P, 1) RETURNING \"ID\""),
              {{QStringLiteral("P"), ProdLow}})
            .toInt();
    {
        TAddStockUsedGrid grid(nullptr);
        // Both markers get the same ID, so the grid starts with the one stored row, and a new row
        // has to be appended to it.
        grid.Grid->SetSQLStr(
            QStringLiteral("SELECT U.ID, U.ProductsID, U.QtyUsed, U.SourceStockPurchaseItemsID, "
                           "U.ReplacesIngredientID, K.Ticked AS InDB FROM StockUsed U CROSS JOIN Ticks K "
                           "WHERE U.ID IN (%1, %2) ORDER BY U.ID")
                .arg(used)
                .arg(used));
        TClientDataSet *cds = grid.Grid->CDS;
        cds->First();
        // The row that is already stored gets a new quantity and a source lot; posting must change
        // it in place under its own ID.
        cds->Edit();
        cds->FieldByName(QStringLiteral("QtyUsed"))->SetAsFloat(2.5);
        cds->FieldByName(QStringLiteral("SourceStockPurchaseItemsID"))->SetAsInteger(lot);
        cds->Post();
        // The appended row has no ID, and its InDB is false; posting must insert it. Its source
        // lot of 0 is there to be turned into null.
        cds->Append();
        cds->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(ProdZero);
        cds->FieldByName(QStringLiteral("QtyUsed"))->SetAsFloat(0.75);
        cds->FieldByName(QStringLiteral("SourceStockPurchaseItemsID"))->SetAsInteger(0);
        cds->FieldByName(QStringLiteral("InDB"))->SetAsBoolean(false);
        cds->Post();
        Responder.Answer(true);
        grid.tbPostClick(nullptr);
    }
    EXPECT_EQ(
        Row(QStringLiteral(
                "SELECT \"QtyUsed\", \"SourceStockPurchaseItemsID\" FROM \"StockUsed\" WHERE \"ID\" = :ID"),
            used),
        (QVariantList{2.5, lot}));
    // The new row's ID is not known to the test, so the latest row of its product is read; the
    // edited row belongs to another product and cannot be taken for it.
    const QVariantList inserted = Row(QStringLiteral("SELECT \"QtyUsed\", \"SourceStockPurchaseItemsID\", "
                                                     "\"ReplacesIngredientID\" FROM \"StockUsed\" WHERE "
                                                     "\"ProductsID\" = :ID ORDER BY \"ID\" DESC LIMIT 1"),
                                      ProdZero);
    EXPECT_EQ(inserted.value(0).toDouble(), 0.75);
    // A source of 0 names no purchase line, so null must be stored. The replaced ingredient was
    // never set and has to be null as well.
    EXPECT_TRUE(inserted.value(1).isNull());
    EXPECT_TRUE(inserted.value(2).isNull());
    // Clean() does not cover these three tables, so the test removes its own rows, the
    // production's items before the production. The checks above are all EXPECT, which lets the
    // test run on to this point even when one fails.
    Side().Exec(QStringLiteral("DELETE FROM \"StockUsed\" WHERE \"ProductsID\" IN (:A, :B)"),
                {{QStringLiteral("A"), ProdLow}, {QStringLiteral("B"), ProdZero}});
    Side().Exec(QStringLiteral("DELETE FROM \"StockProductionItems\" WHERE \"StockProductionID\" = :ID"),
                {{QStringLiteral("ID"), production}});
    Side().Exec(QStringLiteral("DELETE FROM \"Production\" WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), production}});
}
