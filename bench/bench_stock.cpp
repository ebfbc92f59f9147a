// What the goods-in and accounting windows cost on the tests' server, each against raw prepared
// statements in one transaction doing the same writes: the receipt grid of a 500-line goods-in
// note posted ("receipt_post_500"), 2,000 invoices marked and written to the accounting file
// ("accounting_export_2000"); goal at most 1.5 each. Also the suppliers' stock grid over 100,000
// lots ("stock_lot_balances_100k_ms").
#include "app/uAppGrids.h"
#include "bench/app_fixture.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "forms/uBOGrids.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Csv.h"
#include "tests/support/ServerFixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The receipt runs post one row per line, so each side of that comparison changes 500 rows.
const int Lines = 500;
const int Invoices = 2000;
const int Lots = 100000;
// These IDs are fixed here and inserted explicitly by main, so later rows can link to the
// supplier, product and customer without reading a generated key back.
const int Supplier = 7400001;
const int Product = 7400101;
const int Customer = 7400201;

// Reads the first column of the first row. The value() calls give a default for a missing row or
// cell, so an empty result comes back as 0 and a caller cannot tell it from a stored 0.
int Scalar(TEngineConnection &aC, const QString &aSQL, const TEngineParams &aParams = {})
{
    return aC.Query(aSQL, aParams).Rows.value(0).value(0).toInt();
}

// RETURNING hands back the generated ID from the insert itself. Each call makes a separate note,
// which keeps the lines of the grid run and of the raw run apart.
int NewPurchase(TEngineConnection &aC)
{
    return Scalar(
        aC, QStringLiteral("INSERT INTO \"StockPurchases\" (\"SourceID\") VALUES (:S) RETURNING \"ID\""),
        {{QStringLiteral("S"), Supplier}});
}

void Lines500(TEngineConnection &aC, int aPurchase)
{
    aC.Exec(
        QStringLiteral(
            "INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", \"QtyOrdered\") "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :N) "
            "SELECT :P, :Prod, i FROM n"),
        {{QStringLiteral("N"), Lines}, {QStringLiteral("P"), aPurchase}, {QStringLiteral("Prod"), Product}});
}

// Adds 2,000 invoices for the bench customer and returns the customer's invoices not yet marked as
// entered. It tells a new batch from an old one by that mark alone, so the earlier batch must be
// marked before the next call; otherwise the old IDs come back too and their invoices get a second
// item.
QList<int> NewInvoices(TEngineConnection &aC)
{
    aC.Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\", \"StatusID\", \"DateSent\") "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :N) "
                           "SELECT :C, 10783, CURRENT_DATE FROM n"),
            {{QStringLiteral("N"), Invoices}, {QStringLiteral("C"), Customer}});
    QList<int> ids;
    for (const QVector<QVariant> &r :
         aC.Query(QStringLiteral("SELECT \"ID\" FROM \"SalesInvoices\" WHERE \"CustomersID\" = :C AND "
                                 "\"EnteredInSage\" = 0 "
                                 "ORDER BY \"ID\""),
                  {{QStringLiteral("C"), Customer}})
             .Rows)
        ids << r.value(0).toInt();
    // One item per unmarked invoice, 2 sent at 3.35, so each is worth 6.70.
    aC.Exec(QStringLiteral(
                "INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", \"QtyOrdered\", "
                "\"QtySent\", \"SalePrice\") SELECT S.\"ID\", :P, 2, 2, 3.35 FROM \"SalesInvoices\" S WHERE "
                "S.\"CustomersID\" = :C AND S.\"EnteredInSage\" = 0"),
            {{QStringLiteral("P"), Product}, {QStringLiteral("C"), Customer}});
    return ids;
}

} // namespace

int main(int argc, char **argv)
{
    TBenchProcess process(argc, argv);
    const QString db = StartAppBench(QStringLiteral("benchstock"), false);
    if (db.isEmpty())
        return 1;
    // Reports are not previewed here.
    DataSeam().ResourceViews[QStringLiteral("Report")] = [](TvqResource &, TvqResourceRun &) -> QWidget * {
        return nullptr;
    };
    // Holds both accounting files, and is deleted with them when main returns.
    QTemporaryDir dir;
    // The fixtures go through this second connection. The timed raw statements use the
    // application's own connection, so neither side gains from a different one.
    const auto side = TestConnection(db);
    // The fixtures are made by recursive row generators.
    side->Exec(QStringLiteral("SET SESSION max_recursive_iterations = 200000"));
    // The customer's name holds a comma and double quotes, the characters a CSV field has to be
    // quoted for.
    side->Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Bench Mills'), "
                              "(:C, 'Bench, \"Foods\"')"),
               {{QStringLiteral("ID"), Supplier}, {QStringLiteral("C"), Customer}});
    side->Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"),
               {{QStringLiteral("ID"), Customer}});
    side->Exec(QStringLiteral(
                   "INSERT INTO \"Products\" (\"ID\", \"Name\", \"StatusID\") VALUES (:ID, 'Oats', 10451)"),
               {{QStringLiteral("ID"), Product}});
    // Keyed by the product's own ID; the raw receipt update joins on it and takes 1.15 as the
    // line's purchase price.
    side->Exec(QStringLiteral("INSERT INTO \"SupplyDetails\" (\"ID\", \"PurchasePrice\") VALUES (:ID, 1.15)"),
               {{QStringLiteral("ID"), Product}});
    side->Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\") VALUES (:ID, 3.35)"),
               {{QStringLiteral("ID"), Product}});
    BusinessObjectList()->CreateBOsFromDB();
    TEngineConnection *c = DBObject()->Connection();
    QElapsedTimer t;

    // The receipt grid: every row edited, then posted.
    const int purchase = NewPurchase(*side);
    Lines500(*side, purchase);
    qint64 receipt = 0;
    {
        // The grid is built, loaded and edited before the clock starts, so only the post is
        // measured. The block destroys it before the raw run begins.
        TStockPurchaseQtySentGrid grid(nullptr);
        grid.Grid->SetParamID(purchase);
        TClientDataSet *cds = grid.Grid->CDS;
        for (cds->First(); !cds->Eof(); cds->Next()) {
            cds->Edit();
            // The same quantity that the raw loop writes, to keep the two runs comparable.
            cds->FieldByName(QStringLiteral("QtyReceived"))->SetAsFloat(4);
            cds->Post();
        }
        // The answer has to be in place before the click, because the click runs to its end
        // without returning here.
        process.Responder.Answer(true);
        t.start();
        grid.tbPostClick(nullptr);
        receipt = t.elapsed();
    }
    // A fresh note, so the raw updates change rows that do not hold the quantity already.
    const int rawPurchase = NewPurchase(*side);
    Lines500(*side, rawPurchase);
    // The line IDs are collected before the clock restarts; the raw figure covers the writes only.
    QList<int> rawLines;
    for (const QVector<QVariant> &r :
         side->Query(QStringLiteral("SELECT \"ID\" FROM \"StockPurchaseItems\" WHERE "
                                    "\"StockPurchasesID\" = :P ORDER BY \"ID\""),
                     {{QStringLiteral("P"), rawPurchase}})
             .Rows)
        rawLines << r.value(0).toInt();
    t.restart();
    // One transaction around 500 updates and 500 history rows, so the cost of committing is paid
    // once and not 1,000 times.
    c->Begin();
    for (int id : rawLines) {
        // The left join keeps a line whose product has no supply details, and COALESCE then leaves
        // its price as it was. Here the join finds 1.15. The empty QVariant writes NULL as the
        // best-before date.
        c->Exec(QStringLiteral("UPDATE \"StockPurchaseItems\" I LEFT JOIN \"SupplyDetails\" D ON D.\"ID\" = "
                               "I.\"ProductsID\" "
                               "SET I.\"QtyReceived\" = :Q, I.\"BBDateReceived\" = :B, I.\"PurchasePrice\" = "
                               "COALESCE(D.\"PurchasePrice\", I.\"PurchasePrice\") WHERE I.\"ID\" = :ID"),
                {{QStringLiteral("ID"), id}, {QStringLiteral("Q"), 4}, {QStringLiteral("B"), QVariant()}});
        c->Exec(QStringLiteral(
                    "INSERT INTO \"EditHistory\" (\"LinkID\", \"AuthorID\", \"StatusID\", \"LinkTable\", "
                    "\"ChangeType\") VALUES (:ID, 1, -1, 'StockPurchaseItems', 'RAP')"),
                {{QStringLiteral("ID"), id}});
    }
    c->Commit();
    // The timer counts whole milliseconds, so a very quick run could read 0; raising it to 1 keeps
    // the ratio's divisor valid.
    const qint64 rawReceipt = std::max<qint64>(1, t.elapsed());

    // The accounting window: every invoice ticked, marked and written to the file.
    NewInvoices(*side);
    qint64 accounting = 0;
    {
        // Made after the invoices are inserted, so that they are there when the grid reads its
        // rows. The IDs returned by NewInvoices are not needed for this run.
        TInvoiceNotInSageGrid grid(nullptr);
        TClientDataSet *cds = grid.Grid->CDS;
        for (cds->First(); !cds->Eof(); cds->Next()) {
            cds->Edit();
            cds->FieldByName(QStringLiteral("EnteredInSage"))->SetAsBoolean(true);
            cds->Post();
        }
        // Two answers are prepared ahead of the click: a yes, and the path for the save dialog.
        process.Responder.Answer(true).AnswerFor(TvqDialogKind::SaveFile,
                                                 dir.filePath(QStringLiteral("grid")));
        t.restart();
        grid.tbExportCSVClick();
        accounting = t.elapsed();
    }
    // The second batch counts as 2,000 only because the grid run has marked the first. Had those
    // stayed unmarked, this list would hold 4,000 IDs and the raw side would do twice the work.
    const QList<int> rawInvoices = NewInvoices(*side);
    QStringList texts;
    for (int id : rawInvoices)
        texts << QString::number(id);
    // Looked up before the clock restarts, so finding the resource is not charged to the raw run.
    const QString sageSQL = ResourceByName(QStringLiteral("Sage CSV Export"))->SQLStr;
    t.restart();
    c->Begin();
    for (int id : rawInvoices) {
        c->Exec(QStringLiteral("UPDATE \"SalesInvoices\" SET \"EnteredInSage\" = true, \"Complete\" = true "
                               "WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), id}});
        c->Exec(QStringLiteral(
                    "INSERT INTO \"EditHistory\" (\"LinkID\", \"AuthorID\", \"StatusID\", \"LinkTable\", "
                    "\"ChangeType\") VALUES (:ID, 1, -1, 'SalesInvoices', 'NIS')"),
                {{QStringLiteral("ID"), id}});
    }
    c->Commit();
    // The stored SQL is a format template, filled in by hand here: doubled percent signs become
    // single ones, then %s becomes the ID list, so IDs 7 and 8 give "7, 8". It runs after the
    // commit and reads the marked invoices.
    const TEngineResult rows = c->Query(QString(sageSQL)
                                            .replace(QStringLiteral("%%"), QStringLiteral("%"))
                                            .replace(QStringLiteral("%s"), texts.join(QStringLiteral(", "))));
    TCsvWriter writer;
    writer.Open(dir.filePath(QStringLiteral("raw.csv")));
    for (const QVector<QVariant> &r : rows.Rows) {
        QStringList cells;
        for (const QVariant &v : r)
            cells << v.toString();
        writer.WriteLine(cells);
    }
    // Closed before the clock is read, so finishing the file counts as part of the raw cost.
    writer.Close();
    const qint64 rawAccounting = std::max<qint64>(1, t.elapsed());

    // The suppliers' stock grid over 100,000 lots.
    const int lotsPurchase = NewPurchase(*side);
    // The best-before dates cycle through 400 days: lot 1 gets tomorrow, lot 400 today and lot 401
    // tomorrow again, which puts 250 lots on each date. The recursion goes 100,000 deep, hence the
    // raised limit on this connection. The supplier also has the 1,000 lines of the two receipt
    // notes.
    side->Exec(
        QStringLiteral(
            "INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", \"QtyOrdered\", "
            "\"QtyReceived\", \"BBDateReceived\") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
            "i + 1 FROM n WHERE i < :N) SELECT :P, :Prod, 5, 5, CURRENT_DATE + INTERVAL (i MOD 400) DAY "
            "FROM n"),
        {{QStringLiteral("N"), Lots},
         {QStringLiteral("P"), lotsPurchase},
         {QStringLiteral("Prod"), Product}});
    qint64 stock = 0;
    {
        TvqCDSGridForm grid(nullptr, QStringLiteral("Suppliers Stock Grid"),
                            QStringLiteral("SuppliersStockGrid"));
        // The resource is named before the clock starts; setting the supplier's ID afterwards is
        // the one step measured.
        grid.Grid->SetResourceName(QStringLiteral("SuppliersStockGrid"));
        t.restart();
        grid.Grid->SetParamID(Supplier);
        stock = t.elapsed();
    }

    std::printf("receipt_post_500_ms %lld\n", static_cast<long long>(receipt));
    std::printf("receipt_post_500_raw_ms %lld\n", static_cast<long long>(rawReceipt));
    // A grid post of 90 ms against 60 ms raw prints 1.50, just within the goal. The goals are only
    // printed: the exit code stays 0 when one is missed.
    std::printf("RATIO receipt_post_500 %.2f\n", double(receipt) / double(rawReceipt));
    std::printf("RATIO receipt_post_500_goal 1.5\n");
    std::printf("accounting_export_2000_ms %lld\n", static_cast<long long>(accounting));
    std::printf("accounting_export_2000_raw_ms %lld\n", static_cast<long long>(rawAccounting));
    std::printf("RATIO accounting_export_2000 %.2f\n", double(accounting) / double(rawAccounting));
    std::printf("RATIO accounting_export_2000_goal 1.5\n");
    std::printf("stock_lot_balances_100k_ms %lld\n", static_cast<long long>(stock));
    // This figure has no raw counterpart, so its goal is a plain time in milliseconds.
    std::printf("stock_lot_balances_100k_goal 5000\n");
    // The business objects made by CreateBOsFromDB are freed before the bench itself is ended.
    BusinessObjectList()->FreeBOs();
    EndBench();
    return 0;
}
