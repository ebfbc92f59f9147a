// The road: the firm's whole day done in the running program through its own windows, over a new
// database the program made (tests/app/road_fixture.h). Screenshots of every step are left in
// screenshots/RoadDay.TheFirmsDay/ beside the test programs.
#include "tests/app/road_fixture.h"

#include "forms/uFrameworkForms.h"

#include <QPointer>
#include <QTest>

using RoadDay = TRoadDayTest;

TEST_F(RoadDay, TheFirmsDay)
{
    RunDay();
}

// A line's window closed after its post stays closed whatever the invoice does next: printed, a
// record action, a new communication.
TEST_F(RoadDay, ClosedInvoiceLineWindowStaysClosed)
{
    const int org = Value(QStringLiteral("INSERT INTO \"Organisations\" (\"Name\", \"OrgCode\") VALUES "
                                         "('Quay Stores', 'QUAY01') RETURNING \"ID\""))
                        .toInt();
    ASSERT_GT(org, 0);
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"), {{"ID", org}});
    const int product =
        Value(QStringLiteral("INSERT INTO \"Products\" (\"Name\", \"ProdCode\", \"StatusID\") "
                             "VALUES ('Rye Crackers', 'RC100', 10451) RETURNING \"ID\""))
            .toInt();
    ASSERT_GT(product, 0);
    Side().Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\", \"VATRate\") VALUES "
                               "(:ID, 2.5, 20)"),
                {{"ID", product}});
    const int invoice = Value(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\") VALUES (:C) "
                                             "RETURNING \"ID\""),
                              {{"C", org}})
                            .toInt();
    ASSERT_GT(invoice, 0);
    TvqBusObjForm *form =
        OpenFromGrid(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), invoice);
    ASSERT_TRUE(form);
    TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, form);
    QPointer<TvqBusObjForm> line = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(line) << "\"Add new SalesInvoiceItems\" showed no edit form";
    // The product was stored after the program read its lists: read again, as a person asks.
    RefreshLookup(Field(line, QStringLiteral("ProductsID")));
    Pick(Field(line, QStringLiteral("ProductsID")), QStringLiteral("Rye"));
    Type(Field(line, QStringLiteral("QtyOrdered")), QStringLiteral("2"));
    ClickButton(QStringLiteral("Post"), line);
    ASSERT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = :ID"),
              {{"ID", invoice}})
            .toInt(),
        1);
    line->close();
    Settle();
    ASSERT_FALSE(line->isVisible());

    Responder.Answer(QStringLiteral("Sales Invoice"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Save As PDF")}, form);
    Responder.ClearAnswers();
    Settle();
    EXPECT_FALSE(line && line->isVisible()) << "The line's window came back after printing";
    if (line)
        line->close();

    Drivers << [](QDialog &) { return int(QDialog::Rejected); };
    Responder.Answer(true);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Show Invoices Not In Sage")}, form);
    Responder.ClearAnswers();
    Settle();
    EXPECT_FALSE(line && line->isVisible()) << "The line's window came back after a record action";
    if (line)
        line->close();
    Screenshot(QStringLiteral("line-window-closed"));
}
