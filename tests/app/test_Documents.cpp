// The firm's documents as its customers, suppliers and accountant get them: every report template of
// the firm's seed run through the report's own PDF path over fixed records (one with hostile names,
// one of 70 lines that runs over a page), read back with pdftotext -layout and compared with its
// golden text; the totals read from the text equal the sums of the lines the test wrote.
#include "tests/app/app_fixture.h"

#include "app/uEditForms.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "foundation/uToolbars.h"
#include "testmain/TestPaths.h"
#include "views/uReports.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <map>

namespace {

const int Customer = 7261001;
const int HostileCustomer = 7261002;
const int Supplier = 7261003;
const int Warehouse = 7261004;
const int FirstProduct = 7261100; // ten products
const int HostileProduct = 7261120;
const int LongNameProduct = 7261121;
const int ShortOrder = 7261201, LongOrder = 7261202;
const int ShortPurchase = 7261301, LongPurchase = 7261302;
const int ShortProduction = 7261401, LongProduction = 7261402;

const QString HostileName = QStringLiteral("O'Brien & \"Sons\" <Ltd> [Page] %s");
const QString HostileProductName =
    QStringLiteral("Crème \"fraîche\" <b>&amp;</b> [SUM(frDB.\"LineValue\")] 100%");
const QString LongProductName = QStringLiteral(
    "Organic rolled jumbo oats from the northern fields of the Vale, stone-milled, 25 kg sack");

QString Golden(const QString &aName)
{
    return TestSourceFolder(__FILE__) + QStringLiteral("/golden/documents/") + aName;
}

// The golden text; a missing one is written from the output (to be looked at and committed).
QString GoldenText(const QString &aName, const QString &aActual)
{
    QFile f(Golden(aName));
    if (!f.exists()) {
        QDir().mkpath(QFileInfo(f).path());
        if (f.open(QIODevice::WriteOnly))
            f.write(aActual.toUtf8());
        ADD_FAILURE() << "golden file written: " << aName.toStdString();
        return aActual;
    }
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString PdfLayoutText(const QString &aFileName)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aFileName, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

double Pence(double aValue)
{
    return std::round(aValue * 100) / 100;
}

// The numbers that end a line after a label ("Total   1,234.56"), in order.
QList<double> NumbersAfter(const QString &aText, const QString &aLabel)
{
    QList<double> out;
    const QRegularExpression re(QStringLiteral("(?:^|[ \\t])%1[ \\t]+(-?[0-9][0-9,]*(?:\\.[0-9]+)?)[ \\t]*$")
                                    .arg(QRegularExpression::escape(aLabel)),
                                QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(aText); it.hasNext();)
        out << it.next().captured(1).remove(u',').toDouble();
    return out;
}

struct TLine
{
    int Product;
    double Qty, Price, Discount, Rate;
};

class Documents : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        TAppDBTest::SetUp();
        RemoveRecords();
        PutCustomer(Customer, QStringLiteral("Corran Deli"));
        PutCustomer(HostileCustomer, HostileName);
        for (const auto &[id, name] : {std::pair{Supplier, QStringLiteral("Vale Mills & Co")},
                                       std::pair{Warehouse, QStringLiteral("Marrick North Store")}}) {
            Side().Exec(QStringLiteral("DELETE FROM \"Organisations\" WHERE \"ID\" = :ID"), {{"ID", id}});
            Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, :N)"),
                        {{"ID", id}, {"N", name}});
        }
        Side().Exec(QStringLiteral("DELETE FROM \"Addresses\" WHERE \"LinkTable\" = 'Organisations' AND "
                                   "\"LinkID\" IN (:A, :B)"),
                    {{"A", Customer}, {"B", HostileCustomer}});
        for (const auto &[id, street, town, code] :
             {std::tuple{Customer, QStringLiteral("4 Market Row"), QStringLiteral("Leeds"),
                         QStringLiteral("LS1 4AB")},
              std::tuple{HostileCustomer, QStringLiteral("1 Mill Lane\rUpper Floor"),
                         QStringLiteral("Kendal <West>"), QStringLiteral("LA9 & 1")}})
            Side().Exec(
                QStringLiteral("INSERT INTO \"Addresses\" (\"LinkTable\", \"LinkID\", \"StreetDetails\", "
                               "\"TownCity\", \"PostCode\") VALUES ('Organisations', :ID, :S, :T, :P)"),
                {{"ID", id}, {"S", street}, {"T", town}, {"P", code}});
        for (int i = 0; i < 10; ++i)
            PutProduct(FirstProduct + i, QStringLiteral("Product %1").arg(i + 1),
                       QStringLiteral("P%1").arg(i + 1), i % 3 == 0 ? 0 : 20);
        PutProduct(HostileProduct, HostileProductName, QStringLiteral("H&<\"1\">"), 20);
        PutProduct(LongNameProduct, LongProductName, QStringLiteral("OATS25"), 0);

        // The hostile order: the 3 x 12.345 less 7.5 % line, a long name, a return.
        ShortLines = {{HostileProduct, 3, 12.345, 7.5, 20},
                      {LongNameProduct, 1.5, 2, 0, 0},
                      {FirstProduct + 1, -1, 19.49, 0, 20}};
        for (int i = 0; i < 70; ++i) {
            const int p = i % 10;
            LongLines.append({FirstProduct + p, double(1 + i % 7), 1.25 + p * 0.3333,
                              double(i % 4 == 0 ? 5 : 0), p % 3 == 0 ? 0.0 : 20.0});
        }
        PutOrder(ShortOrder, HostileCustomer, 990001, ShortLines);
        PutOrder(LongOrder, Customer, 990002, LongLines);
        PutPurchase(ShortPurchase, 990101, ShortLines);
        PutPurchase(LongPurchase, 990102, LongLines);
        PutProduction(ShortProduction, ShortLines);
        PutProduction(LongProduction, LongLines);
    }
    void TearDown() override
    {
        RemoveRecords();
        TAppDBTest::TearDown();
    }
    void RemoveRecords()
    {
        Side().Exec(QStringLiteral("DELETE FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" IN (:A, :B)"),
                    {{"A", ShortOrder}, {"B", LongOrder}});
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
        Side().Exec(QStringLiteral("UPDATE \"Products\" SET \"ProdCode\" = NULL WHERE \"ProdCode\" = :C AND "
                                   "\"ID\" <> :ID"),
                    {{"C", aCode}, {"ID", aID}});
        Side().Exec(
            QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\", \"ProdCode\", \"StatusID\") VALUES "
                           "(:ID, :N, :C, 10451) ON DUPLICATE KEY UPDATE \"Name\" = :N2, \"ProdCode\" = :C2"),
            {{"ID", aID}, {"N", aName}, {"C", aCode}, {"N2", aName}, {"C2", aCode}});
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\", \"VATRate\") VALUES "
                           "(:ID, 1, :R) ON DUPLICATE KEY UPDATE \"VATRate\" = :R2, \"IntraStatID\" = NULL"),
            {{"ID", aID}, {"R", aRate}, {"R2", aRate}});
    }
    void PutOrder(int aID, int aCustomer, int aNumber, const QList<TLine> &aLines)
    {
        Side().Exec(QStringLiteral(
                        "INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\", \"SourceID\", "
                        "\"CarriersID\", \"StatusID\", \"DateWanted\", \"DateSent\", \"DespatchRef\") VALUES "
                        "(:ID, :C, :W, :W2, 10783, '2026-03-02', '2026-03-03', 'CN-22 <7>')"),
                    {{"ID", aID}, {"C", aCustomer}, {"W", Warehouse}, {"W2", Supplier}});
        Side().Exec(
            QStringLiteral("UPDATE \"SalesInvoices\" SET \"OID\" = :N, \"FMID\" = :N2 WHERE \"ID\" = :ID"),
            {{"ID", aID}, {"N", aNumber}, {"N2", aNumber}});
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
        Side().Exec(QStringLiteral(
                        "INSERT INTO \"StockPurchases\" (\"ID\", \"SourceID\", \"DestinationID\", "
                        "\"DateWanted\", \"DateReceived\", \"DatePaid\", \"SupplierRef\", \"DateCreated\") "
                        "VALUES (:ID, :S, :D, '2026-03-09', '2026-03-10', '2026-03-31', 'INV <77> & \"A\"', "
                        "'2026-03-02 09:30:00')"),
                    {{"ID", aID}, {"S", Supplier}, {"D", Warehouse}});
        Side().Exec(
            QStringLiteral("UPDATE \"StockPurchases\" SET \"OID\" = :N, \"FMID\" = :N2 WHERE \"ID\" = :ID"),
            {{"ID", aID}, {"N", aNumber}, {"N2", aNumber}});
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
        EXPECT_TRUE(r) << aReport.toStdString();
        if (!r)
            return QString();
        EXPECT_FALSE(r->ObjectProperties().trimmed().isEmpty()) << aReport.toStdString();
        const QString file = Dir.filePath(aFile);
        QFile::remove(file);
        const QString written = r->ExecutePDF({aArgument}, file, false);
        EXPECT_EQ(written, file) << aReport.toStdString();
        EXPECT_TRUE(r->Prepared().Errors.isEmpty()) << r->Prepared().Errors.join(u'\n').toStdString();
        // With HALDEN_TEST_SHOTS set to a folder, the documents are kept there to look at.
        if (const QString shots = qEnvironmentVariable("HALDEN_TEST_SHOTS"); !shots.isEmpty()) {
            QFile::remove(shots + u'/' + aFile);
            QFile::copy(file, shots + u'/' + aFile);
        }
        return PdfLayoutText(file);
    }
    // Net and tax as the firm's invoice counts them: each line to pence, tax per rate on the rate's sum.
    static std::pair<double, double> Totals(const QList<TLine> &aLines)
    {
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
        return {Pence(net), Pence(vat)};
    }
    QList<TLine> ShortLines, LongLines;
};

TEST_F(Documents, EveryOrderDocumentMatchesItsGoldenTextAndItsTotals)
{
    const QStringList invoices = {"Sales Invoice",           "Proforma Invoice", "Export Sales Invoice",
                                  "Export Proforma Invoice", "Credit Note",      "Order Confirmation Report"};
    const QStringList others = {"Picking List", "Dispatch Note", "Export Dispatch Note"};
    for (const QString &report : invoices + others) {
        for (const auto &[order, lines, tag] :
             {std::tuple{ShortOrder, ShortLines, QStringLiteral("hostile")},
              std::tuple{LongOrder, LongLines, QStringLiteral("70-lines")}}) {
            SCOPED_TRACE((report + u' ' + tag).toStdString());
            const QString name = QString(report).replace(u' ', u'-') + u'.' + tag;
            const QString text = Run(report, order, name + QStringLiteral(".pdf"));
            EXPECT_EQ(text.toStdString(), GoldenText(name + QStringLiteral(".txt"), text).toStdString());
            // Names arrive as they were typed, never read as brackets or markup.
            if (order == ShortOrder) {
                EXPECT_TRUE(text.contains(HostileName)) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("[SUM(frDB.\"LineValue\")] 100%")));
            }
            if (order == LongOrder) {
                EXPECT_TRUE(text.contains(QStringLiteral("Page 2 of 2"))) << text.toStdString();
            }
            if (!invoices.contains(report))
                continue;
            const auto [net, vat] = Totals(lines);
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("Net")), QList<double>{net});
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("VAT")), QList<double>{vat});
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")), QList<double>{Pence(net + vat)});
            if (order == ShortOrder) {
                // The price as it is kept, so the line reconciles: 3 x 12.345 less 7.5 % is 34.26.
                EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("12\\.345\\s+7\\.5\\s+34\\.26"))))
                    << text.toStdString();
            }
        }
    }
}

TEST_F(Documents, PurchaseOrdersMatchTheirGoldenTextAndTotals)
{
    for (const QString &report :
         {QStringLiteral("UK Purchase Order"), QStringLiteral("Import Purchase Order")}) {
        for (const auto &[purchase, lines, tag] :
             {std::tuple{ShortPurchase, ShortLines, QStringLiteral("hostile")},
              std::tuple{LongPurchase, LongLines, QStringLiteral("70-lines")}}) {
            SCOPED_TRACE((report + u' ' + tag).toStdString());
            const QString name = QString(report).replace(u' ', u'-') + u'.' + tag;
            const QString text = Run(report, purchase, name + QStringLiteral(".pdf"));
            EXPECT_EQ(text.toStdString(), GoldenText(name + QStringLiteral(".txt"), text).toStdString());
            double total = 0;
            for (const TLine &l : lines)
                total += Pence(std::abs(l.Qty) * l.Price);
            EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")), QList<double>{Pence(total)});
            EXPECT_TRUE(
                text.contains(QStringLiteral("PO-%1").arg(purchase == ShortPurchase ? 990101 : 990102)));
            if (purchase == LongPurchase) {
                EXPECT_TRUE(text.contains(QStringLiteral("Page 2 of 2"))) << text.toStdString();
            } else {
                EXPECT_TRUE(text.contains(HostileProductName)) << text.toStdString();
            }
        }
    }
}

TEST_F(Documents, AccountingListsAndTheIngredientNoteMatchTheirGoldenTextAndTotals)
{
    const QString orders = QStringLiteral("%1, %2").arg(ShortOrder).arg(LongOrder);
    QString text = Run(QStringLiteral("Entered In Sage"), orders, QStringLiteral("Entered-In-Sage.pdf"));
    EXPECT_EQ(text.toStdString(), GoldenText(QStringLiteral("Entered-In-Sage.txt"), text).toStdString());
    EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")),
              QList<double>{Pence(Totals(ShortLines).first + Totals(LongLines).first)});
    EXPECT_TRUE(text.contains(QStringLiteral("2 invoices")));
    EXPECT_TRUE(text.contains(HostileName));

    text = Run(QStringLiteral("Purchases Entered In Sage"),
               QStringLiteral("%1, %2").arg(ShortPurchase).arg(LongPurchase),
               QStringLiteral("Purchases-Entered-In-Sage.pdf"));
    EXPECT_EQ(text.toStdString(),
              GoldenText(QStringLiteral("Purchases-Entered-In-Sage.txt"), text).toStdString());
    EXPECT_TRUE(text.contains(QStringLiteral("2 purchases")));
    EXPECT_TRUE(text.contains(QStringLiteral("INV <77> & \"A\"")));

    for (const auto &[production, lines, tag] :
         {std::tuple{ShortProduction, ShortLines, QStringLiteral("hostile")},
          std::tuple{LongProduction, LongLines, QStringLiteral("70-lines")}}) {
        SCOPED_TRACE(tag.toStdString());
        const QString name = QStringLiteral("Ingredient-Dispatch-Note.") + tag;
        text = Run(QStringLiteral("Ingredient Dispatch Note"), production, name + QStringLiteral(".pdf"));
        EXPECT_EQ(text.toStdString(), GoldenText(name + QStringLiteral(".txt"), text).toStdString());
        double required = 0, sent = 0;
        for (const TLine &l : lines) {
            required += std::abs(l.Qty) + 1;
            sent += std::abs(l.Qty);
        }
        const QRegularExpression sums(
            QStringLiteral("^[ \\t]*%1 ingredients[ \\t]+([0-9,.]+)[ \\t]+([0-9,.]+)[ \\t]*$")
                .arg(lines.size()),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = sums.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        EXPECT_DOUBLE_EQ(m.captured(1).remove(u',').toDouble(), required);
        EXPECT_DOUBLE_EQ(m.captured(2).remove(u',').toDouble(), sent);
    }
}

TEST_F(Documents, SaveAsPdfFromAPurchasesActionsMenuWritesTheOrderPicked)
{
    TvqBusinessObject *purchases = BusinessObjectByName(QStringLiteral("StockPurchases"));
    ASSERT_TRUE(purchases);
    purchases->SetID(ShortPurchase);
    auto *form = dynamic_cast<TStockPurchasesFF *>(purchases->HolderForm());
    ASSERT_TRUE(form);
    form->pmActionsPopup();
    QAction *save = nullptr;
    for (QAction *a : form->MainToolbar->pmActions->actions())
        if (a->text().remove(u'&') == QStringLiteral("Save As PDF"))
            save = a;
    ASSERT_TRUE(save);
    const QDir folder(ReportsList()->PDFPath(QStringLiteral("StockPurchases"), true));
    for (const auto &[pick, kind, title] :
         {std::tuple{0, QStringLiteral("UK"), QStringLiteral("PURCHASE ORDER")},
          std::tuple{1, QStringLiteral("Import"), QStringLiteral("IMPORT PURCHASE ORDER")}}) {
        SCOPED_TRACE(title.toStdString());
        Responder = TvqScriptedResponder();
        Responder.Answer(pick);
        save->trigger();
        EXPECT_EQ(Responder.Pending(), 0);
        const QStringList files =
            folder.entryList({QStringLiteral("*%1*%2*.pdf").arg(kind).arg(ShortPurchase)}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << folder.entryList().join(u' ').toStdString();
        const QString text = PdfLayoutText(folder.filePath(files[0]));
        EXPECT_TRUE(text.contains(QStringLiteral("Marrick Trading")));
        EXPECT_TRUE(text.contains(title)) << text.toStdString();
        EXPECT_EQ(NumbersAfter(text, QStringLiteral("Total")), QList<double>{59.53}) << text.toStdString();
    }
}

} // namespace
