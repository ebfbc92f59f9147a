// What the order lines' rules cost: 500 lines posted one by one through the lines' dataset (the
// validators, the price and discount lookups, the edit history and the order read again after
// each line), against the statements a line must run written by hand, one transaction a line as a
// posted line must be stored: its new ID, its history rows, the price and discount lookup, its
// insert and the order read again. Prints "sales_post_500_lines" as the ratio of the two times
// (goal at most 1.5). Beside it: the same statements with the new ID committed on its own first, as
// the dataset takes it when the line is started, and the rows inserted in one transaction for all;
// the statements each side sends a line, the processor time each spends in the program, and the
// time of one bare statement, the least a statement costs here.
#include "bench/app_fixture.h"
#include "bench/bench_cpu.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"
#include "tests/support/ServerFixture.h"

#include <QElapsedTimer>
#include <cstdio>

namespace {

const int Lines = 500;
const int BlockLines = 50; // lines a side posts before the next takes its turn
const int WarmLines = 20;
const int Customer = 7300001;
const int Product = 7300101;

int NewOrder(TEngineConnection &aSide)
{
    return aSide
        .Query(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\") VALUES (:C) RETURNING \"ID\""),
               {{QStringLiteral("C"), Customer}})
        .Rows.value(0)
        .value(0)
        .toInt();
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchProcess process(argc, argv);
    const QString db = StartAppBench(QStringLiteral("benchsales"), false);
    if (db.isEmpty())
        return 1;
    const auto side = TestConnection(db);
    side->Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Bench Foods')"),
               {{QStringLiteral("ID"), Customer}});
    side->Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"SalesDiscount\") VALUES (:ID, 5)"),
               {{QStringLiteral("ID"), Customer}});
    side->Exec(QStringLiteral(
                   "INSERT INTO \"Products\" (\"ID\", \"Name\", \"StatusID\") VALUES (:ID, 'Oats', 10451)"),
               {{QStringLiteral("ID"), Product}});
    side->Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\") VALUES (:ID, 2.75)"),
               {{QStringLiteral("ID"), Product}});
    BusinessObjectList()->CreateBOsFromDB();
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    if (!invoices || !items) {
        std::fprintf(stderr, "no business objects\n");
        return 1;
    }

    // Through the dataset, the order open in its business object as on the order's form.
    const int order = NewOrder(*side);
    invoices->SetID(order);
    const int first =
        side->Query(QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\") VALUES (:ID) "
                                   "RETURNING \"ID\""),
                    {{QStringLiteral("ID"), order}})
            .Rows.value(0)
            .value(0)
            .toInt();
    items->SetID(first);
    TvqLiveQuery *q = items->Dataset();
    const qint64 historyBefore =
        side->Query(QStringLiteral(
                        "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'SalesInvoiceItems'"))
            .Rows.value(0)
            .value(0)
            .toLongLong();
    const auto postFrameworkLine = [&](int aLine) {
        q->Append();
        q->FieldByName(QStringLiteral("SalesInvoicesID"))->SetAsInteger(order);
        q->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(Product);
        q->FieldByName(QStringLiteral("QtyOrdered"))->SetAsFloat(aLine + 1);
        q->Post();
    };
    // A few lines first, untimed: how many history rows a line writes, for the reference.
    for (int i = 0; i < WarmLines; ++i)
        postFrameworkLine(i);
    const qint64 historyRows =
        side->Query(QStringLiteral(
                        "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'SalesInvoiceItems'"))
            .Rows.value(0)
            .value(0)
            .toLongLong() -
        historyBefore;
    const int perLine = int((historyRows + WarmLines - 1) / WarmLines);

    // The statements a line must run, one transaction a line; aIDApart: the new ID and its insert
    // history committed first, as a line started on a form must (the ID generator's row stays
    // locked until the commit), the row and its post history in a second transaction.
    TEngineConnection *c = DBObject()->Connection();
    const QString history =
        QStringLiteral("INSERT INTO \"EditHistory\" (\"LinkID\", \"AuthorID\", \"StatusID\", \"LinkTable\", "
                       "\"ChangeType\") VALUES (:ID, 1, 0, 'SalesInvoiceItems', :T)");
    const auto postLine = [&](int aOrder, int aLine, bool aIDApart) {
        c->Begin();
        const int id = c->Query(QStringLiteral("SELECT UID()")).Rows.value(0).value(0).toInt();
        for (int h = 0; h < perLine / 2; ++h)
            c->Exec(history, {{QStringLiteral("ID"), id}, {QStringLiteral("T"), QStringLiteral("Ins")}});
        if (aIDApart)
            c->Commit();
        const QVector<QVariant> price =
            c->Query(
                 QStringLiteral(
                     "SELECT P.\"StatusID\", S.\"StatusID\", D.\"SalePrice\", (SELECT MIN(CP.\"ID\") FROM "
                     "\"CustomerProducts\" CP WHERE CP.\"CustomersID\" = S.\"CustomersID\" AND "
                     "CP.\"ProductsID\" = :P AND CP.\"DiscountTypeID\" = 463629 AND CP.\"Current\" = true), "
                     "C.\"SalesDiscount\" FROM \"SalesInvoices\" S LEFT JOIN \"Products\" P ON P.\"ID\" = "
                     ":P2 "
                     "LEFT JOIN \"SalesDetails\" D ON D.\"ID\" = :P3 LEFT JOIN \"Customers\" C ON C.\"ID\" = "
                     "S.\"CustomersID\" WHERE S.\"ID\" = :O"),
                 {{QStringLiteral("P"), Product},
                  {QStringLiteral("P2"), Product},
                  {QStringLiteral("P3"), Product},
                  {QStringLiteral("O"), aOrder}})
                .Rows.value(0);
        if (aIDApart)
            c->Begin();
        c->Query(QStringLiteral(
                     "INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\", \"ProductsID\", "
                     "\"SalePrice\", \"DiscountPercent\", \"QtyOrdered\", \"QtySent\") VALUES (:ID, :O, "
                     ":P, :Price, :D, :Q, :Q2) RETURNING \"ID\", \"SalesInvoicesID\", \"ProductsID\", "
                     "\"SalePrice\", \"DiscountsID\", \"DiscountPercent\", \"QtyOrdered\", \"QtySent\", "
                     "\"StockPurchaseItemsID\", \"DateCreated\", \"LineValue\""),
                 {{QStringLiteral("ID"), id},
                  {QStringLiteral("O"), aOrder},
                  {QStringLiteral("P"), Product},
                  {QStringLiteral("Price"), price.value(2)},
                  {QStringLiteral("D"), price.value(4)},
                  {QStringLiteral("Q"), aLine + 1},
                  {QStringLiteral("Q2"), aLine + 1}});
        for (int h = perLine / 2; h < perLine; ++h)
            c->Exec(history, {{QStringLiteral("ID"), id}, {QStringLiteral("T"), QStringLiteral("Edt")}});
        c->Query(QStringLiteral("SELECT * FROM \"SalesInvoices\" WHERE \"ID\" = :O"),
                 {{QStringLiteral("O"), aOrder}});
        c->Commit();
    };
    // The three take turns in blocks, so each sees the disk's flushes as the others do.
    const int refOrder = NewOrder(*side);
    const int apartOrder = NewOrder(*side);
    qint64 frameworkNs = 0, referenceNs = 0, apartNs = 0;
    double frameworkCpuMs = 0, referenceCpuMs = 0; // this thread's own, the server's not in it
    QElapsedTimer t;
    for (int block = 0; block < Lines / BlockLines; ++block) {
        const int from = block * BlockLines;
        t.start();
        double cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        for (int i = from; i < from + BlockLines; ++i)
            postFrameworkLine(WarmLines + i);
        frameworkCpuMs += CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu;
        frameworkNs += t.nsecsElapsed();
        t.start();
        cpu = CpuMs(CLOCK_THREAD_CPUTIME_ID);
        for (int i = from; i < from + BlockLines; ++i)
            postLine(refOrder, i, false);
        referenceCpuMs += CpuMs(CLOCK_THREAD_CPUTIME_ID) - cpu;
        referenceNs += t.nsecsElapsed();
        t.start();
        for (int i = from; i < from + BlockLines; ++i)
            postLine(apartOrder, i, true);
        apartNs += t.nsecsElapsed();
    }
    const double framework = double(frameworkNs) / 1e6;
    const double reference = std::max(1e-3, double(referenceNs) / 1e6);
    const double apart = std::max(1e-3, double(apartNs) / 1e6);

    // The same rows as prepared statements in one transaction for all of them.
    const int rawOrder = NewOrder(*side);
    t.start();
    c->Begin();
    for (int i = 0; i < Lines; ++i) {
        const int id =
            c->Query(QStringLiteral(
                         "INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                         "\"SalePrice\", \"DiscountPercent\", \"QtyOrdered\", \"QtySent\") VALUES (:O, :P, "
                         "2.75, 5, :Q, :Q2) RETURNING \"ID\""),
                     {{QStringLiteral("O"), rawOrder},
                      {QStringLiteral("P"), Product},
                      {QStringLiteral("Q"), i + 1},
                      {QStringLiteral("Q2"), i + 1}})
                .Rows.value(0)
                .value(0)
                .toInt();
        for (int h = 0; h < perLine; ++h)
            c->Exec(history, {{QStringLiteral("ID"), id}, {QStringLiteral("T"), QStringLiteral("Edt")}});
    }
    c->Commit();
    const double raw = std::max(1e-3, double(t.nsecsElapsed()) / 1e6);

    // What a line costs at the least on this machine: the statements it sends, each a wait for the
    // server, counted by the server for a few more lines of each side.
    const auto questions = [c] {
        return c->Query(QStringLiteral("SHOW SESSION STATUS LIKE 'Questions'"))
            .Rows.value(0)
            .value(1)
            .toLongLong();
    };
    const int Counted = 10;
    qint64 before = questions();
    for (int i = 0; i < Counted; ++i)
        postFrameworkLine(WarmLines + Lines + i);
    const double frameworkTrips = double(questions() - before - 1) / Counted;
    before = questions();
    for (int i = 0; i < Counted; ++i)
        postLine(refOrder, Lines + i, false);
    const double referenceTrips = double(questions() - before - 1) / Counted;
    const int Trips = 1000;
    t.start();
    for (int i = 0; i < Trips; ++i)
        c->Exec(QStringLiteral("DO 1"));
    const double tripMs = double(t.nsecsElapsed()) / 1e6 / Trips;

    std::printf("sales_post_500_lines_framework_ms %.0f\n", framework);
    std::printf("sales_post_500_lines_reference_ms %.0f\n", reference);
    std::printf("sales_post_500_lines_one_transaction_ms %.0f\n", raw);
    std::printf("sales_post_500_lines_history_rows_per_line %d\n", perLine);
    std::printf("RATIO sales_post_500_lines %.2f\n", framework / reference);
    std::printf("RATIO sales_post_500_lines_goal 1.5\n");
    std::printf("sales_post_500_lines_id_apart_ms %.0f\n", apart);
    std::printf("RATIO sales_post_500_lines_vs_id_apart %.2f\n", framework / apart);
    std::printf("RATIO sales_post_500_lines_vs_one_transaction %.2f\n", framework / raw);
    std::printf("sales_post_line_statements %.1f reference %.1f\n", frameworkTrips, referenceTrips);
    std::printf("sales_round_trip_ms %.3f\n", tripMs);
    std::printf("RATIO sales_post_line_ms %.2f\n", framework / Lines);
    std::printf("sales_post_line_reference_ms %.2f\n", reference / Lines);
    std::printf("sales_post_line_cpu_ms %.2f reference %.2f\n", frameworkCpuMs / Lines,
                referenceCpuMs / Lines);
    std::printf("RATIO sales_post_line_ms_goal 2\n");
    BusinessObjectList()->FreeBOs();
    EndBench();
    return 0;
}
