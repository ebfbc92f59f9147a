// The firm's documents as its customers, suppliers and accountant get them: every report template of
// the firm's seed run through the report's own PDF path over fixed records (one with hostile names,
// one of 70 lines that runs over pages), read back with pdftotext -layout. The facts each document
// must show (its kind, number and party and the column headings on every page, its date, the
// addresses, each line as stored, the VAT by rate, the totals) are checked from the records the test
// wrote; the golden text checks the layout only and is written by scripts/write-document-goldens.sh,
// never by the run that compares it.
#include "tests/app/app_fixture.h"

#include "app/uEditForms.h"
#include "app/uProductSpecification.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "foundation/uToolbars.h"
#include "testmain/TestPaths.h"
#include "views/uReports.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMenu>
#include <QMultiMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cmath>
#include <map>

namespace {

// Writes fixed customers, products, orders, purchases and productions, prints the firm's reports
// over them and checks the text read back from the files. SetUp fills the tables from ShortLines
// and LongLines, and the tests work out the expected figures from the same lists. Run turns a
// report into a PDF and returns its layout text, which goes to CompareWithGolden for the layout
// and to the Expect helpers and NumbersAfter for the facts. The IDs are fixed, so RemoveRecords
// can also clear what a broken run left behind.
const int Customer = 7261001;
const int HostileCustomer = 7261002;
const int Supplier = 7261003;
const int Warehouse = 7261004;
const int FirstProduct = 7261100; // ten products
// Kept clear of the ten products from FirstProduct on: the order test tells the plain products by
// their distance from FirstProduct, 0 to 9.
const int HostileProduct = 7261120;
const int LongNameProduct = 7261121;
// The short records carry the hostile names and three lines, the long ones 70 lines.
const int ShortOrder = 7261201, LongOrder = 7261202;
const int ShortPurchase = 7261301, LongPurchase = 7261302;
const int ShortProduction = 7261401, LongProduction = 7261402;

// Holds characters that mean something to SQL, to markup, to the report's own brackets and to a
// format string; the name must print exactly as written here.
const QString HostileName = QStringLiteral("O'Brien & \"Sons\" <Ltd> [Page] %s");
// The bracketed part is a valid report expression, and &amp; is valid markup. Evaluated or
// decoded, either would print as something else.
const QString HostileProductName =
    QStringLiteral("Crème \"fraîche\" <b>&amp;</b> [SUM(frDB.\"LineValue\")] 100%");
// Written to the database in SetUp and looked for again in the priced documents.
const QString FirmStreet = QStringLiteral("12 Quay Street"), FirmTown = QStringLiteral("Marrick"),
              FirmPostCode = QStringLiteral("MR1 2TT"), FirmVATNumber = QStringLiteral("GB 123 4567 89");
// Long enough to wrap in a product column, which is why the line checks leave the name open.
const QString LongProductName = QStringLiteral(
    "Organic rolled jumbo oats from the northern fields of the Vale, stone-milled, 25 kg sack");

QString Golden(const QString &aName)
{
    return TestSourceFolder(__FILE__) + QStringLiteral("/golden/documents/") + aName;
}

// The layout as blessed. With HALDEN_WRITE_GOLDENS set (scripts/write-document-goldens.sh) the
// output is written instead, to be looked at and committed, and nothing is compared.
void CompareWithGolden(const QString &aName, const QString &aActual)
{
    QFile f(Golden(aName));
    // In writing mode the function returns before the comparison, but the fact checks in the tests
    // still run on the same text.
    if (qEnvironmentVariableIsSet("HALDEN_WRITE_GOLDENS")) {
        QDir().mkpath(QFileInfo(f).path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << aName.toStdString();
        f.write(aActual.toUtf8());
        return;
    }
    // An ASSERT here ends this function only; the calling test goes on to its fact checks.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly))
        << "no golden layout " << aName.toStdString() << "; scripts/write-document-goldens.sh writes them";
    // Compared character for character, blanks included, since the blanks are the layout.
    EXPECT_EQ(aActual.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << aName.toStdString();
}

// The last "-" sends the text to standard output, where it is read as UTF-8.
QString PdfLayoutText(const QString &aFileName)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aFileName, QStringLiteral("-")});
    // A program that cannot be started, takes over a minute or reports an error gives a marker
    // text, so the checks that follow fail and show the marker.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Rounds to two decimals with halves away from zero, so a return rounds as the sale would:
// 34.257375 becomes 34.26.
double Pence(double aValue)
{
    return std::round(aValue * 100) / 100;
}

// The numbers that end a line after a label ("Total   1,234.56"), in order.
QList<double> NumbersAfter(const QString &aText, const QString &aLabel)
{
    // The label must follow a blank or the line's start, and the number must close the line. So
    // "Net value" as a heading gives nothing, nor does a label followed by two numbers. All
    // matches are returned, so a caller comparing with a list of one also notices a total printed
    // twice.
    QList<double> out;
    const QRegularExpression re(QStringLiteral("(?:^|[ \\t])%1[ \\t]+(-?[0-9][0-9,]*(?:\\.[0-9]+)?)[ \\t]*$")
                                    .arg(QRegularExpression::escape(aLabel)),
                                QRegularExpression::MultilineOption);
    // The thousands commas go before the conversion: "1,234.56" gives 1234.56.
    for (auto it = re.globalMatch(aText); it.hasNext();)
        out << it.next().captured(1).remove(u',').toDouble();
    return out;
}

// A number as a document shows one it keeps: at least aLeast and at most aMost decimals, no zeros
// beyond those it holds.
QString Shown(double aValue, int aLeast, int aMost)
{
    // Starts with all aMost decimals and takes zeros off the end. With 2 and 4, 12.345 goes from
    // 12.3450 to 12.345, and 2 goes from 2.0000 to 2.00.
    QString text = QString::number(aValue, 'f', aMost);
    // aMost counts the decimals still in the text, so the loop ends once aLeast of them are left.
    while (aMost-- > aLeast && text.endsWith(u'0'))
        text.chop(1);
    // With aLeast at 0 all the decimals can go, and 3.0000 has become "3." by now.
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// The pages of pdftotext's text, without the empty one after the last form feed.
QStringList Pages(const QString &aText)
{
    QStringList pages = aText.split(u'\f');
    // Blank pieces go from the end only; a blank page in the middle stays and fails the heading
    // checks.
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// One printed line holding the parts in order, blanks between them; an empty part stands for any
// text of the line (a description that wraps where the column ends).
QRegularExpression LineOf(const QStringList &aParts)
{
    // Escaping makes brackets, dots and plus signs in a part stand for themselves. An empty part
    // takes as little text as it can and cannot leave the line.
    QStringList escaped;
    for (const QString &part : aParts)
        escaped << (part.isEmpty() ? QStringLiteral("[^\\n]*?") : QRegularExpression::escape(part));
    // The blank or line edge asked for at both ends keeps a part from matching inside a longer
    // word: "P1" does not match in "P10", nor "12.5" in "12.50".
    return QRegularExpression(QStringLiteral("(?:^|[ \\t])") + escaped.join(QStringLiteral("[ \\t]+")) +
                                  QStringLiteral("(?:[ \\t]|$)"),
                              QRegularExpression::MultilineOption);
}

// What every page of a document shows.
struct THeading
{
    // Number holds the label together with the number, such as "Invoice: SI-990001".
    QString Kind, Number, Party;
    QStringList Columns;
};

void ExpectEveryPageHeaded(const QString &aText, const THeading &aHeading)
{
    const QStringList pages = Pages(aText);
    // Without a page the loop below would check nothing and pass.
    ASSERT_FALSE(pages.isEmpty());
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const QString &page = pages[i];
        EXPECT_TRUE(page.contains(aHeading.Kind)) << page.toStdString();
        EXPECT_TRUE(page.contains(aHeading.Number)) << page.toStdString();
        EXPECT_TRUE(page.contains(aHeading.Party)) << page.toStdString();
        // The total is counted from the text, so the report's own page count has to agree with the
        // pages really printed.
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size())))
            << page.toStdString();
        EXPECT_TRUE(page.contains(LineOf(aHeading.Columns))) << page.toStdString();
    }
}

// Each line's parts on one printed line, the lines in the order written, none lost between pages.
void ExpectLinesInOrder(const QString &aText, const QList<QStringList> &aLines)
{
    // The search goes on from the end of the last match. A line printed out of order is therefore
    // not found, and two equal lines must be printed twice.
    qsizetype from = 0;
    for (int i = 0; i < aLines.size(); ++i) {
        const QRegularExpressionMatch m = LineOf(aLines[i]).match(aText, from);
        // Stops at the first missing line, as the later ones could not be placed after it; the
        // message shows the text where the search began.
        ASSERT_TRUE(m.hasMatch()) << "line " << i + 1 << ": " << aLines[i].join(u' ').toStdString() << "\n"
                                  << aText.mid(from, 400).toStdString();
        from = m.capturedEnd();
    }
}

struct TLine
{
    // One record line for all the document types.
    int Product;
    // Discount and Rate are percentages; a negative Qty is a return. Purchases and productions
    // take the quantity without its sign and leave out the discount and the rate.
    double Qty, Price, Discount, Rate;
};

// Gives each test the same records. TearDown removes the orders, purchases and productions; the
// products stay and are updated in place by the next SetUp.
class Documents : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        TAppDBTest::SetUp();
        // Comes before the organisations are replaced, so no order or purchase of an earlier run
        // still points at them.
        RemoveRecords();
        PutCustomer(Customer, QStringLiteral("Corran Deli"));
        PutCustomer(HostileCustomer, HostileName);
        for (const auto &[id, name] : {std::pair{Supplier, QStringLiteral("Vale Mills & Co")},
                                       std::pair{Warehouse, QStringLiteral("Marrick North Store")}}) {
            Side().Exec(QStringLiteral("DELETE FROM \"Organisations\" WHERE \"ID\" = :ID"), {{"ID", id}});
            Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, :N)"),
                        {{"ID", id}, {"N", name}});
        }
        // Clears older addresses, so that each of the two customers has just the one written next.
        Side().Exec(QStringLiteral("DELETE FROM \"Addresses\" WHERE \"LinkTable\" = 'Organisations' AND "
                                   "\"LinkID\" IN (:A, :B)"),
                    {{"A", Customer}, {"B", HostileCustomer}});
        // The hostile street holds a carriage return: the document must print "1 Mill Lane" and
        // "Upper Floor" as separate lines, with the town and the post code together on the next.
        for (const auto &[id, street, town, code] :
             {std::tuple{Customer, QStringLiteral("4 Market Row"), QStringLiteral("Leeds"),
                         QStringLiteral("LS1 4AB")},
              std::tuple{HostileCustomer, QStringLiteral("1 Mill Lane\rUpper Floor"),
                         QStringLiteral("Kendal <West>"), QStringLiteral("LA9 & 1")}})
            Side().Exec(
                QStringLiteral("INSERT INTO \"Addresses\" (\"LinkTable\", \"LinkID\", \"StreetDetails\", "
                               "\"TownCity\", \"PostCode\") VALUES ('Organisations', :ID, :S, :T, :P)"),
                {{"ID", id}, {"S", street}, {"T", town}, {"P", code}});
        // The firm itself: its address with its organisation, its VAT number in its settings.
        Side().Exec(QStringLiteral("DELETE FROM \"Addresses\" WHERE \"LinkTable\" = 'Organisations' AND "
                                   "\"LinkID\" = 11004"));
        Side().Exec(QStringLiteral("INSERT INTO \"Addresses\" (\"LinkTable\", \"LinkID\", \"StreetDetails\", "
                                   "\"TownCity\", \"PostCode\") VALUES ('Organisations', 11004, :S, :T, :P)"),
                    {{"S", FirmStreet}, {"T", FirmTown}, {"P", FirmPostCode}});
        // TearDown deletes this key again.
        SysIni()->WriteString(QStringLiteral("HDCompany"), QStringLiteral("VATNumber"), FirmVATNumber, false);
        // Every third product from the first, P1, P4, P7 and P10, has a VAT rate of 0 and the
        // others 20. The long lines below follow the same rule and have to: the document's rate
        // comes from the records, the expected one from the line.
        for (int i = 0; i < 10; ++i)
            PutProduct(FirstProduct + i, QStringLiteral("Product %1").arg(i + 1),
                       QStringLiteral("P%1").arg(i + 1), i % 3 == 0 ? 0 : 20);
        PutProduct(HostileProduct, HostileProductName, QStringLiteral("H&<\"1\">"), 20);
        PutProduct(LongNameProduct, LongProductName, QStringLiteral("OATS25"), 0);

        // The hostile order: the 3 x 12.345 less 7.5 % line, a long name of 2.125 kept to the third
        // decimal, a return.
        ShortLines = {{HostileProduct, 3, 12.345, 7.5, 20},
                      {LongNameProduct, 2.125, 2, 0, 0},
                      {FirstProduct + 1, -1, 19.49, 0, 20}};
        // Goes through the ten products seven times with changing quantities, prices and
        // discounts. At i = 4 the line is product 5, quantity 5, price 2.5832, 5 % off and 20 %
        // VAT, worth 12.2702 and so 12.27.
        for (int i = 0; i < 70; ++i) {
            const int p = i % 10;
            LongLines.append({FirstProduct + p, double(1 + i % 7), 1.25 + p * 0.3333,
                              double(i % 4 == 0 ? 5 : 0), p % 3 == 0 ? 0.0 : 20.0});
        }
        // The records come last, since their lines refer to the products and organisations written
        // above.
        PutOrder(ShortOrder, HostileCustomer, 990001, ShortLines);
        PutOrder(LongOrder, Customer, 990002, LongLines);
        PutPurchase(ShortPurchase, 990101, ShortLines);
        PutPurchase(LongPurchase, 990102, LongLines);
        PutProduction(ShortProduction, ShortLines);
        PutProduction(LongProduction, LongLines);
    }
    // Besides the records, the firm's own address and VAT number go, as they belong to the firm
    // and not to these documents.
    void TearDown() override
    {
        RemoveRecords();
        Side().Exec(QStringLiteral("DELETE FROM \"Addresses\" WHERE \"LinkTable\" = 'Organisations' AND "
                                   "\"LinkID\" = 11004"));
        SysIni()->DeleteKey(QStringLiteral("HDCompany"), QStringLiteral("VATNumber"), false);
        TAppDBTest::TearDown();
    }
    // Called before and after each test, so it has to work just as well when nothing is there.
    void RemoveRecords()
    {
        // Lines go before their order, because the server refuses to delete an order that still
        // has lines.
        Side().Exec(QStringLiteral("DELETE FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" IN (:A, :B)"),
                    {{"A", ShortOrder}, {"B", LongOrder}});
        // Also looks for the fixed numbers, so an order with another ID that holds 990001 or
        // 990002 does not stand in the way.
        Side().Exec(QStringLiteral("DELETE FROM \"SalesInvoices\" WHERE \"ID\" IN (:A, :B) OR \"FMID\" IN "
                                   "(990001, 990002) OR \"OID\" IN (990001, 990002)"),
                    {{"A", ShortOrder}, {"B", LongOrder}});
        Side().Exec(
            QStringLiteral("DELETE FROM \"StockProductionItems\" WHERE \"StockProductionID\" IN (:A, :B)"),
            {{"A", ShortProduction}, {"B", LongProduction}});
        Side().Exec(QStringLiteral("DELETE FROM \"Production\" WHERE \"ID\" IN (:A, :B)"),
                    {{"A", ShortProduction}, {"B", LongProduction}});
        Side().Exec(
            QStringLiteral("DELETE FROM \"StockPurchaseItems\" WHERE \"StockPurchasesID\" IN (:A, :B)"),
            {{"A", ShortPurchase}, {"B", LongPurchase}});
        Side().Exec(QStringLiteral("DELETE FROM \"StockPurchases\" WHERE \"ID\" IN (:A, :B) OR \"FMID\" IN "
                                   "(990101, 990102) OR \"OID\" IN (990101, 990102)"),
                    {{"A", ShortPurchase}, {"B", LongPurchase}});
    }
    void PutProduct(int aID, const QString &aName, const QString &aCode, double aRate)
    {
        // Takes the code away from any other product first, so that just this one carries it.
        Side().Exec(QStringLiteral("UPDATE \"Products\" SET \"ProdCode\" = NULL WHERE \"ProdCode\" = :C AND "
                                   "\"ID\" <> :ID"),
                    {{"C", aCode}, {"ID", aID}});
        // Inserts the product or, if an earlier run left it, sets its name and code again.
        Side().Exec(
            QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\", \"ProdCode\", \"StatusID\") VALUES "
                           "(:ID, :N, :C, 10451) ON DUPLICATE KEY UPDATE \"Name\" = :N2, \"ProdCode\" = :C2"),
            {{"ID", aID}, {"N", aName}, {"C", aCode}, {"N2", aName}, {"C2", aCode}});
        // The VAT rate is kept here, under the product's own ID. The price of 1 differs from the
        // lines' prices, so a document that took its price from the product would fail.
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\", \"VATRate\") VALUES "
                           "(:ID, 1, :R) ON DUPLICATE KEY UPDATE \"VATRate\" = :R2, \"IntraStatID\" = NULL"),
            {{"ID", aID}, {"R", aRate}, {"R2", aRate}});
    }
    void PutOrder(int aID, int aCustomer, int aNumber, const QList<TLine> &aLines)
    {
        // The dates differ so that a document shows which one it prints: those with a plain date
        // must show the sent date, 3 March, and the order confirmation the creation date, 27
        // February.
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\", \"SourceID\", "
                           "\"CarriersID\", \"StatusID\", \"DateWanted\", \"DateSent\", \"DespatchRef\", "
                           "\"DateCreated\") VALUES (:ID, :C, :W, :W2, 10783, '2026-03-02', '2026-03-03', "
                           "'CN-22 <7>', '2026-02-27 16:45:00')"),
            {{"ID", aID}, {"C", aCustomer}, {"W", Warehouse}, {"W2", Supplier}});
        // The insert gives the order numbers of its own, which change from run to run. Setting
        // them afterwards makes the printed text the same each time, as the golden files need.
        Side().Exec(
            QStringLiteral("UPDATE \"SalesInvoices\" SET \"OID\" = :N, \"FMID\" = :N2 WHERE \"ID\" = :ID"),
            {{"ID", aID}, {"N", aNumber}, {"N2", aNumber}});
        // Ordered and sent are the same quantity, so the document shows it twice on each line.
        for (const TLine &l : aLines)
            Side().Exec(
                QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                               "\"QtyOrdered\", \"QtySent\", \"SalePrice\", \"DiscountPercent\") VALUES "
                               "(:ID, :P, :Q, :Q2, :S, :D)"),
                {{"ID", aID},
                 {"P", l.Product},
                 {"Q", l.Qty},
                 {"Q2", l.Qty},
                 {"S", l.Price},
                 {"D", l.Discount}});
    }
    void PutPurchase(int aID, int aNumber, const QList<TLine> &aLines)
    {
        // The purchase order prints the creation date, 2 March; the wanted, received and paid
        // dates are all different from it.
        Side().Exec(QStringLiteral(
                        "INSERT INTO \"StockPurchases\" (\"ID\", \"SourceID\", \"DestinationID\", "
                        "\"DateWanted\", \"DateReceived\", \"DatePaid\", \"SupplierRef\", \"DateCreated\") "
                        "VALUES (:ID, :S, :D, '2026-03-09', '2026-03-10', '2026-03-31', 'INV <77> & \"A\"', "
                        "'2026-03-02 09:30:00')"),
                    {{"ID", aID}, {"S", Supplier}, {"D", Warehouse}});
        Side().Exec(
            QStringLiteral("UPDATE \"StockPurchases\" SET \"OID\" = :N, \"FMID\" = :N2 WHERE \"ID\" = :ID"),
            {{"ID", aID}, {"N", aNumber}, {"N2", aNumber}});
        // The sign is dropped, so the return of 1 in the short lines becomes a purchase of 1.
        for (const TLine &l : aLines)
            Side().Exec(
                QStringLiteral("INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", "
                               "\"QtyOrdered\", \"PurchasePrice\", \"BBDateReceived\") VALUES "
                               "(:ID, :P, :Q, :S, '2027-01-31')"),
                {{"ID", aID}, {"P", l.Product}, {"Q", std::abs(l.Qty)}, {"S", l.Price}});
    }
    void PutProduction(int aID, const QList<TLine> &aLines)
    {
        Side().Exec(QStringLiteral("INSERT INTO \"Production\" (\"ID\", \"Name\", \"DateDone\") VALUES "
                                   "(:ID, 'Oat bars', '2026-03-04')"),
                    {{"ID", aID}});
        // One more is required than was sent, so the two columns cannot be mistaken for each
        // other: the line of 2.125 gives 3.125 required and 2.125 sent.
        for (const TLine &l : aLines)
            Side().Exec(
                QStringLiteral("INSERT INTO \"StockProductionItems\" (\"StockProductionID\", "
                               "\"IngredientsID\", \"QtyRqd\", \"QtySent\") VALUES (:ID, :P, :Q, :S)"),
                {{"ID", aID}, {"P", l.Product}, {"Q", std::abs(l.Qty) + 1}, {"S", std::abs(l.Qty)}});
    }
    // The report of the firm's seed written to PDF by its own path; the file's layout text.
    QString Run(const QString &aReport, const QVariant &aArgument, const QString &aFile)
    {
        TvqReport *r = ReportsList()->ReportByName(aReport);
        // An ASSERT cannot be used in a function that returns a value, so the failure is noted
        // here and the function left by hand.
        EXPECT_TRUE(r) << aReport.toStdString();
        if (!r)
            return QString();
        EXPECT_FALSE(r->ObjectProperties().trimmed().isEmpty()) << aReport.toStdString();
        const QString file = Dir.filePath(aFile);
        // A file from an earlier run must not pass for the one written now.
        QFile::remove(file);
        const QString written = r->ExecutePDF({aArgument}, file, false);
        EXPECT_EQ(written, file) << aReport.toStdString();
        // The PDF can be written although an expression in the template failed, so the list of
        // errors is checked as well.
        EXPECT_TRUE(r->Prepared().Errors.isEmpty()) << r->Prepared().Errors.join(u'\n').toStdString();
        // With HALDEN_TEST_SHOTS set to a folder, the documents are kept there to look at.
        if (const QString shots = qEnvironmentVariable("HALDEN_TEST_SHOTS"); !shots.isEmpty()) {
            // QFile::copy does not overwrite, so the older copy has to go first.
            QFile::remove(shots + u'/' + aFile);
            QFile::copy(file, shots + u'/' + aFile);
        }
        return PdfLayoutText(file);
    }
    // Net and tax as the firm's invoice counts them: each line to pence, tax per rate on the rate's sum.
    static std::pair<double, double> Totals(const QList<TLine> &aLines)
    {
        // For the short lines the values are 34.26, 4.25 and -19.49, so the net is 19.02. At 20 %
        // the sum is 14.77 and its tax 2.954, so 2.95; the 4.25 at 0 % adds none.
        double net = 0;
        std::map<double, double> byRate;
        for (const TLine &l : aLines) {
            const double value = Pence(l.Qty * l.Price * (100 - l.Discount) / 100);
            net += value;
            byRate[l.Rate] += value;
        }
        double vat = 0;
        for (const auto &[rate, sum] : byRate)
            vat += Pence(sum * rate / 100);
        // Rounding again removes the tiny errors that adding doubles leaves, so the tests can
        // compare with the printed figures exactly.
        return {Pence(net), Pence(vat)};
    }
    // Filled in SetUp and read by the tests for the expected figures.
    QList<TLine> ShortLines, LongLines;
};

// Prints each kind of order document for both orders. All are checked for heading, address and
// lines, and the priced ones also for the firm, the VAT and the totals.
TEST_F(Documents, EveryOrderDocumentShowsItsFactsOnEveryPageAndKeepsItsLayout)
{
    struct TKind
    {
        QString Report, Kind, Number; // the number line's label
        // Priced documents have price, discount, VAT and value columns and the totals. Dated tells
        // which date a priced one shows; for the others it is not read.
        bool Priced, Dated;
    };
    const QList<TKind> kinds = {
        {"Sales Invoice", "INVOICE", "Invoice: SI-", true, true},
        {"Export Sales Invoice", "INVOICE", "Invoice: SI-", true, true},
        {"Proforma Invoice", "PROFORMA INVOICE", "Proforma invoice: SI-", true, true},
        {"Export Proforma Invoice", "PROFORMA INVOICE", "Proforma invoice: SI-", true, true},
        {"Credit Note", "CREDIT NOTE", "Credit note: SI-", true, true},
        {"Order Confirmation Report", "ORDER CONFIRMATION", "Order confirmation: ", true, false},
        {"Picking List", "PICKING LIST", "Order: ", false, false},
        {"Dispatch Note", "DISPATCH NOTE", "Order: ", false, false},
        {"Export Dispatch Note", "EXPORT DISPATCH NOTE", "Order: ", false, false}};
    for (const TKind &k : kinds) {
        for (const auto &[order, lines, tag] :
             {std::tuple{ShortOrder, ShortLines, QStringLiteral("hostile")},
              std::tuple{LongOrder, LongLines, QStringLiteral("70-lines")}}) {
            SCOPED_TRACE((k.Report + u' ' + tag).toStdString());
            const int number = order == ShortOrder ? 990001 : 990002;
            // Gives names such as Sales-Invoice.hostile, used for both the PDF and its golden
            // text.
            const QString name = QString(k.Report).replace(u' ', u'-') + u'.' + tag;
            const QString text = Run(k.Report, order, name + QStringLiteral(".pdf"));
            CompareWithGolden(name + QStringLiteral(".txt"), text);
            const bool hostile = order == ShortOrder;
            const QStringList columns = k.Priced ? QStringList{"Code",  "Product", "Ordered", "Sent",
                                                               "Price", "Disc %",  "VAT %",   "Net value"}
                                                 : QStringList{"Code", "Product", "Ordered", "Sent"};
            ExpectEveryPageHeaded(text, {k.Kind, k.Number + QString::number(number),
                                         hostile ? HostileName : QStringLiteral("Corran Deli"), columns});
            if (!hostile) {
                // With everything on one page, the checks for each page would not show that
                // headings repeat.
                EXPECT_GE(Pages(text).size(), 2);
            }
            // A document says what it is, never another kind's heading.
            if (!k.Kind.contains(QStringLiteral("INVOICE"))) {
                // The search minds upper and lower case, so it finds a heading and not the word in
                // ordinary text.
                EXPECT_FALSE(text.contains(QStringLiteral("INVOICE"))) << text.toStdString();
            }
            // The customer's invoice address; names arrive as typed, never read as brackets or markup.
            const QStringList address =
                hostile ? QStringList{"1 Mill Lane", "Upper Floor", "Kendal <West> LA9 & 1"}
                        : QStringList{"4 Market Row", "Leeds LS1 4AB"};
            for (const QString &part : address)
                EXPECT_TRUE(text.contains(part)) << part.toStdString();
            if (hostile) {
                // This end of the product name would show a sum if the report took the brackets
                // for an expression.
                EXPECT_TRUE(text.contains(QStringLiteral("[SUM(frDB.\"LineValue\")] 100%")));
            }
            QList<QStringList> printed;
            for (const TLine &l : lines) {
                // Gives 0 to 9 for the ten plain products, 20 for the hostile one and 21 for the
                // long name.
                const int p = l.Product - FirstProduct;
                // Code, name, ordered and sent. The name is left empty for the two special
                // products, because it may wrap and then does not stand whole on the line; both %1
                // in the plain name take the same number.
                QStringList parts{
                    p >= 0 && p < 10 ? QStringLiteral("P%1").arg(p + 1)
                                     : (l.Product == HostileProduct ? QStringLiteral("H&<\"1\">")
                                                                    : QStringLiteral("OATS25")),
                    p >= 0 && p < 10 ? QStringLiteral("Product %1 (P%1)").arg(p + 1) : QString(),
                    Shown(l.Qty, 0, 4), Shown(l.Qty, 0, 4)};
                // The price shows at least two decimals, the discount and the rate just those they
                // need. The first short line ends 12.345, 7.5, 20 and 34.26.
                if (k.Priced)
                    parts << Shown(l.Price, 2, 4) << Shown(l.Discount, 0, 4) << Shown(l.Rate, 0, 2)
                          << QString::number(Pence(l.Qty * l.Price * (100 - l.Discount) / 100), 'f', 2);
                printed << parts;
            }
            ExpectLinesInOrder(text, printed);
            // The documents for the warehouse have no prices, so the rest does not apply to them.
            if (!k.Priced)
                continue;
            // The firm that charges the VAT, and when.
            for (const QString &part :
                 {QStringLiteral("HD Wholesale (UK) Ltd"),
                  FirmStreet + QStringLiteral(", ") + FirmTown + u' ' + FirmPostCode,
                  QStringLiteral("VAT Reg No: ") + FirmVATNumber,
                  k.Dated ? QStringLiteral("Date: 03/03/2026") : QStringLiteral("Order date: 27/02/2026")})
                EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
            // The VAT by rate, each rate's net and tax, then the totals.
            std::map<double, double> byRate;
            // Each line is rounded before it is added, as in Totals; rounding just the sum could
            // differ by a penny.
            for (const TLine &l : lines)
                byRate[l.Rate] += Pence(l.Qty * l.Price * (100 - l.Discount) / 100);
            // For the short order the rows are 0% with 4.25 and 0.00, and 20% with 14.77 and 2.95.
            for (const auto &[rate, net] : byRate)
                EXPECT_TRUE(
                    text.contains(LineOf({Shown(rate, 0, 2) + u'%', QString::number(Pence(net), 'f', 2),
                                          QString::number(Pence(net * rate / 100), 'f', 2)})))
                    << rate << "\n"
                    << text.toStdString();
            const auto [net, vat] = Totals(lines);
            // Comparing with a list of one asks for exactly one such line in the whole document,
            // so a total missing or repeated on each page fails.
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("Net")), QList<double>{net});
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("VAT")), QList<double>{vat});
            // 19.02 and 2.95 make 21.97 for the short order.
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")), QList<double>{Pence(net + vat)});
        }
    }
}

// Purchase orders have neither discount nor VAT columns, so a line is worth its quantity times its
// price and the total is the plain sum of the lines.
TEST_F(Documents, PurchaseOrdersShowTheirFactsOnEveryPageAndKeepTheirLayout)
{
    for (const auto &[report, kind] :
         {std::pair{QStringLiteral("UK Purchase Order"), QStringLiteral("PURCHASE ORDER")},
          std::pair{QStringLiteral("Import Purchase Order"), QStringLiteral("IMPORT PURCHASE ORDER")}}) {
        for (const auto &[purchase, lines, tag] :
             {std::tuple{ShortPurchase, ShortLines, QStringLiteral("hostile")},
              std::tuple{LongPurchase, LongLines, QStringLiteral("70-lines")}}) {
            SCOPED_TRACE((report + u' ' + tag).toStdString());
            const QString name = QString(report).replace(u' ', u'-') + u'.' + tag;
            const QString text = Run(report, purchase, name + QStringLiteral(".pdf"));
            CompareWithGolden(name + QStringLiteral(".txt"), text);
            ExpectEveryPageHeaded(
                text, {kind,
                       QStringLiteral("Order: PO-%1").arg(purchase == ShortPurchase ? 990101 : 990102),
                       QStringLiteral("Vale Mills & Co"),
                       {"Code", "Product", "Quantity", "Price", "Value"}});
            // The creation date, printed day first.
            EXPECT_TRUE(text.contains(QStringLiteral("Date: 02/03/2026")));
            EXPECT_TRUE(text.contains(QStringLiteral("VAT Reg No: ") + FirmVATNumber));
            double total = 0;
            QList<QStringList> printed;
            for (const TLine &l : lines) {
                // Quantities were stored without a sign, so the expected value drops it too; the
                // purchase has no discount.
                const double value = Pence(std::abs(l.Qty) * l.Price);
                total += value;
                // The empty first part stands for the code and the name, which may wrap.
                printed << QStringList{QString(), Shown(std::abs(l.Qty), 0, 4), Shown(l.Price, 2, 4),
                                       QString::number(value, 'f', 2)};
            }
            ExpectLinesInOrder(text, printed);
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")), QList<double>{Pence(total)});
            if (purchase == LongPurchase) {
                EXPECT_GE(Pages(text).size(), 2);
            } else {
                // The whole hostile name, quotes, markup and brackets included, must stand on one
                // line here.
                EXPECT_TRUE(text.contains(HostileProductName)) << text.toStdString();
            }
        }
    }
}

TEST_F(Documents, AccountingListsAndTheIngredientNoteShowTheirFactsAndKeepTheirLayout)
{
    // These reports take a list of IDs as one text, "7261201, 7261202", not a single number.
    const QString orders = QStringLiteral("%1, %2").arg(ShortOrder).arg(LongOrder);
    QString text = Run(QStringLiteral("Entered In Sage"), orders, QStringLiteral("Entered-In-Sage.pdf"));
    CompareWithGolden(QStringLiteral("Entered-In-Sage.txt"), text);
    // The total is the net of both orders, without the tax.
    EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")),
              QList<double>{Pence(Totals(ShortLines).first + Totals(LongLines).first)});
    EXPECT_TRUE(text.contains(QStringLiteral("2 invoices")));
    EXPECT_TRUE(text.contains(HostileName));
    // No step of the flow sets the sent date: the list has no column for it.
    EXPECT_FALSE(text.contains(QStringLiteral("Sent"))) << text.toStdString();

    text = Run(QStringLiteral("Purchases Entered In Sage"),
               QStringLiteral("%1, %2").arg(ShortPurchase).arg(LongPurchase),
               QStringLiteral("Purchases-Entered-In-Sage.pdf"));
    CompareWithGolden(QStringLiteral("Purchases-Entered-In-Sage.txt"), text);
    EXPECT_TRUE(text.contains(QStringLiteral("2 purchases")));
    // The supplier's reference is free text as well and must print as typed.
    EXPECT_TRUE(text.contains(QStringLiteral("INV <77> & \"A\"")));

    // The note is printed for one production at a time, so both the short and the long one are
    // run.
    for (const auto &[production, lines, tag] :
         {std::tuple{ShortProduction, ShortLines, QStringLiteral("hostile")},
          std::tuple{LongProduction, LongLines, QStringLiteral("70-lines")}}) {
        SCOPED_TRACE(tag.toStdString());
        const QString name = QStringLiteral("Ingredient-Dispatch-Note.") + tag;
        text = Run(QStringLiteral("Ingredient Dispatch Note"), production, name + QStringLiteral(".pdf"));
        CompareWithGolden(name + QStringLiteral(".txt"), text);
        double required = 0, sent = 0;
        QList<QStringList> printed;
        for (const TLine &l : lines) {
            // Follows PutProduction: required is one more than sent. The short lines come to 9.125
            // required and 6.125 sent.
            required += std::abs(l.Qty) + 1;
            sent += std::abs(l.Qty);
            printed << QStringList{QString(), Shown(std::abs(l.Qty) + 1, 0, 4), Shown(std::abs(l.Qty), 0, 4)};
        }
        ExpectLinesInOrder(text, printed);
        // The line must hold the count of ingredients and the two sums and nothing else.
        const QRegularExpression sums(
            QStringLiteral("^[ \\t]*%1 ingredients[ \\t]+([0-9,.]+)[ \\t]+([0-9,.]+)[ \\t]*$")
                .arg(lines.size()),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = sums.match(text);
        // The captures below are meaningless without a match, so the test ends here if the line is
        // missing.
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_DOUBLE_EQ(m.captured(1).remove(u',').toDouble(), required);
        EXPECT_DOUBLE_EQ(m.captured(2).remove(u',').toDouble(), sent);
    }
}

// A specification that runs over pages: each names the product; its limits print as kept, without the
// column's trailing zeros.
TEST_F(Documents, ProductSpecificationNamesTheProductOnEveryPageAndItsLimitsAsKept)
{
    const int product = 7261501, firstParameter = 7261600, parameters = 45;
    // Runs before the rows are written, in case an earlier run stopped halfway, and again once the
    // text has been read. The items go before the parameters they refer to.
    const auto clear = [&] {
        Side().Exec(QStringLiteral("DELETE FROM \"PhysicalParameterItems\" WHERE \"ProductsID\" = :P"),
                    {{"P", product}});
        Side().Exec(QStringLiteral("DELETE FROM \"PhysicalParameters\" WHERE \"ID\" BETWEEN :A AND :B"),
                    {{"A", firstParameter}, {"B", firstParameter + parameters}});
        Side().Exec(QStringLiteral("DELETE FROM \"NutritionalDetails\" WHERE \"ID\" = :P"), {{"P", product}});
    };
    clear();
    PutProduct(product, QStringLiteral("Spec Oat Bar"), QStringLiteral("SPEC-1"), 0);
    Side().Exec(QStringLiteral("INSERT INTO \"NutritionalDetails\" (\"ID\", \"NutriFat\") VALUES (:P, 12.5)"),
                {{"P", product}});
    // 45 parameters are enough to fill more than one page. The numbers are padded to two digits,
    // so the names run from Measure 01 to Measure 45 and sort in that order.
    for (int i = 0; i < parameters; ++i) {
        Side().Exec(QStringLiteral("INSERT INTO \"PhysicalParameters\" (\"ID\", \"Name\", \"Units\", "
                                   "\"IsDefault\") VALUES (:ID, :N, 'mm', 0)"),
                    {{"ID", firstParameter + i},
                     {"N", QStringLiteral("Measure ") + QString::number(i + 1).rightJustified(2, u'0')}});
        // The limits need one, three and no decimals, so a fixed number of decimals would show in
        // at least two of them.
        Side().Exec(QStringLiteral("INSERT INTO \"PhysicalParameterItems\" (\"ProductsID\", "
                                   "\"PhysicalParametersID\", \"Target\", \"MinValue\", \"MaxValue\") VALUES "
                                   "(:P, :R, 1900, 1854.5, 1950.125)"),
                    {{"P", product}, {"R", firstParameter + i}});
    }
    TvqBusinessObject *products = BusinessObjectByName(QStringLiteral("Products"));
    ASSERT_TRUE(products);
    // Moves the shared Products object to the test's product; the specification is then taken from
    // that object's dataset.
    products->SetID(product);
    TProductSpecification *spec = TProductSpecification::Of(products->Dataset());
    ASSERT_TRUE(spec);
    // Has to come first: the report used below is checked and printed after this call.
    spec->PrepareSpecificationReport();
    ASSERT_TRUE(spec->Report);
    const QString file = Dir.filePath(QStringLiteral("Full-Product-Specification.pdf"));
    // Printed directly and not through Run, since the report belongs to the specification and is
    // not fetched by name.
    ASSERT_TRUE(spec->Report->GeneratePDF(file));
    EXPECT_TRUE(spec->Report->Prepared().Errors.isEmpty())
        << spec->Report->Prepared().Errors.join(u'\n').toStdString();
    if (const QString shots = qEnvironmentVariable("HALDEN_TEST_SHOTS"); !shots.isEmpty()) {
        QFile::remove(shots + QStringLiteral("/Full-Product-Specification.pdf"));
        QFile::copy(file, shots + QStringLiteral("/Full-Product-Specification.pdf"));
    }
    const QString text = PdfLayoutText(file);
    // The text is already in memory, so the rows can go before a check has the chance to end the
    // test.
    clear();
    const QStringList pages = Pages(text);
    EXPECT_GE(pages.size(), 2) << text.toStdString();
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Spec Oat Bar (SPEC-1)"))) << "page " << i + 1;
    // The last parameter stands for the list having run to its end over the page break.
    EXPECT_TRUE(
        text.contains(LineOf({QStringLiteral("Measure 45"), QStringLiteral("mm"), QStringLiteral("1900"),
                              QStringLiteral("1854.5"), QStringLiteral("1950.125")})))
        << text.toStdString();
    EXPECT_TRUE(text.contains(LineOf({QStringLiteral("Fat"), QStringLiteral("12.5")}))) << text.toStdString();
    // The same figures with the column's padding; none of them may appear anywhere.
    for (const char *padded : {"1854.5000", "1950.1250", "1900.0000", "12.5000"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(padded))) << padded;
}

// The invoice's workbook: its figures are numbers that keep the formats the page shows them in.
TEST_F(Documents, TheInvoicesWorkbookKeepsEachFiguresFormat)
{
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("Sales Invoice"));
    ASSERT_TRUE(r);
    // The report object comes from the shared list, so the two fields set below are put back even
    // if an ASSERT ends the test. The captures take their values now, before the change.
    const auto restore = qScopeGuard([r, id = r->VariableID, table = r->LinkTable] {
        r->VariableID = id;
        r->LinkTable = table;
    });
    // Picks the order for a run that is given no argument.
    r->VariableID = ShortOrder;
    r->LinkTable.clear();
    const QString file = Dir.filePath(QStringLiteral("Sales-Invoice.xlsx"));
    ASSERT_EQ(r->ExecuteExcel(file), file);
    // A workbook is a zip archive; -p writes one part of it to standard output.
    const auto unzip = [&](const char *aPart) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QString::fromLatin1(aPart)});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString styles = unzip("xl/styles.xml"), sheet = unzip("xl/worksheets/sheet1.xml");
    // The cell formats' number formats, by the style index a cell names.
    QHash<int, QString> codes{{0, QStringLiteral("General")}, {4, QStringLiteral("#,##0.00")}};
    // Formats with a number of their own are listed in the styles part. The built-in ones are not,
    // so 0 and 4 are put into the table by hand above.
    static const QRegularExpression numFmt(
        QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\""));
    for (auto it = numFmt.globalMatch(styles); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Quotes inside a format are escaped in the XML and are turned back here.
        codes.insert(m.captured(1).toInt(),
                     m.captured(2).replace(QStringLiteral("&quot;"), QStringLiteral("\"")));
    }
    QStringList formatOfStyle;
    // Starts at cellXfs because other style lists also hold xf entries, and a cell's style number
    // counts within this list alone.
    const QString xfs = styles.mid(styles.indexOf(QStringLiteral("<cellXfs")));
    static const QRegularExpression xf(QStringLiteral("<xf numFmtId=\"(\\d+)\""));
    // The position in the list is the style number. A format number not in the table gives "?",
    // which matches none of the expected formats.
    for (auto it = xf.globalMatch(xfs.left(xfs.indexOf(QStringLiteral("</cellXfs>")))); it.hasNext();)
        formatOfStyle << codes.value(it.next().captured(1).toInt(), QStringLiteral("?"));
    // Each number cell's value and format.
    QMultiMap<QString, QString> formatsOf;
    // Text cells carry a type attribute, which this pattern does not allow, so a figure stored as
    // text is not picked up and its check fails.
    static const QRegularExpression cell(
        QStringLiteral("<c r=\"[A-Z]+[0-9]+\"(?: s=\"(\\d+)\")?><v>([^<]*)</v>"));
    for (auto it = cell.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A cell without a style has an empty capture, which converts to 0, the first style.
        formatsOf.insert(m.captured(2),
                         formatOfStyle.value(m.captured(1).toInt(), QStringLiteral("General")));
    }
    // The figures come from the short order: price, line value, quantity and discount, then the
    // net 19.02 and the total 21.97. Amounts keep two decimals, and the price can show up to four.
    for (const auto &[value, format] :
         {std::pair{"12.345", "#,##0.00##"}, std::pair{"34.26", "#,##0.00"}, std::pair{"2.125", "#,##0.####"},
          std::pair{"7.5", "#,##0.####"}, std::pair{"19.02", "#,##0.00"}, std::pair{"21.97", "#,##0.00"}})
        EXPECT_TRUE(formatsOf.values(QString::fromLatin1(value)).contains(QString::fromLatin1(format)))
            << value << " " << formatsOf.values(QString::fromLatin1(value)).join(u' ').toStdString() << "\n"
            << sheet.left(2000).toStdString();
}

// Goes the way a user does, from the purchase form's menu through the question to the saved file.
TEST_F(Documents, SaveAsPdfFromAPurchasesActionsMenuWritesTheOrderPicked)
{
    TvqBusinessObject *purchases = BusinessObjectByName(QStringLiteral("StockPurchases"));
    ASSERT_TRUE(purchases);
    purchases->SetID(ShortPurchase);
    auto *form = dynamic_cast<TStockPurchasesFF *>(purchases->HolderForm());
    ASSERT_TRUE(form);
    // Called by hand, as no menu is opened on screen; the actions are looked up after it.
    form->pmActionsPopup();
    QAction *save = nullptr;
    for (QAction *a : form->MainToolbar->pmActions->actions())
        if (a->text().remove(u'&') == QStringLiteral("Save As PDF"))
            save = a;
    ASSERT_TRUE(save);
    const QDir folder(ReportsList()->PDFPath(QStringLiteral("StockPurchases"), true));
    // The first number is the answer given to the question, 0 for the UK order and 1 for the
    // import order.
    for (const auto &[pick, kind, title] :
         {std::tuple{0, QStringLiteral("UK"), QStringLiteral("PURCHASE ORDER")},
          std::tuple{1, QStringLiteral("Import"), QStringLiteral("IMPORT PURCHASE ORDER")}}) {
        SCOPED_TRACE(title.toStdString());
        // A fresh responder for each pass, so no answer is left over from the one before.
        Responder = TvqScriptedResponder();
        Responder.Answer(pick);
        save->trigger();
        // Nothing pending means the answer was used, so the question really was asked.
        EXPECT_EQ(Responder.Pending(), 0);
        // The file name must hold the kind and the purchase's ID, as in *UK*7261301*.pdf.
        const QStringList files =
            folder.entryList({QStringLiteral("*%1*%2*.pdf").arg(kind).arg(ShortPurchase)}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << folder.entryList().join(u' ').toStdString();
        const QString text = PdfLayoutText(folder.filePath(files[0]));
        EXPECT_TRUE(text.contains(QStringLiteral("Marrick Trading")));
        EXPECT_TRUE(text.contains(title)) << text.toStdString();
        // 37.04 for 3 x 12.345, 4.25 for 2.125 x 2 and 19.49 for the single item make 60.78.
        EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")), QList<double>{60.78}) << text.toStdString();
    }
}

} // namespace
