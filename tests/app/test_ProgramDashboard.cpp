// The firm's dashboard on a new database: reached from the invoices' tile on the first page, its
// chart, cube and kanban board show the day's own figures; a resource posted in the Resources
// window is offered at once.
#include "tests/app/road_fixture.h"

#include "app/uMainForm.h"
#include "forms/uBOGrids.h"
#include "forms/uFrameworkForms.h"
#include "views/uCharts.h"
#include "views/uCubes.h"
#include "views/uDashboards.h"
#include "views/uKanbanBoards.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QMenu>

#include <cmath>

// Checks dashboards by storing a small known set of sales through SQL, opening the dashboard from
// the tile as a user would, and reading the figures back out of the live widgets. Both tests call
// StoreInvoices first and then OpenDashboard, so the rows are there before a panel loads. The
// expected numbers in the tests are worked out by hand from the table in StoreInvoices, so a
// change to one of its rows means changing them too. OpenDashboard returns a pointer to a widget
// found under Main, or null, which each test asserts on before looking for panels inside it.
class ProgramDashboard : public TRoadDayTest
{
  protected:
    struct TLine
    {
        // Matches the key of the invoices hash in StoreInvoices: lines with the same name go on
        // one invoice.
        const char *Customer;
        // Only the status on a customer's first line is stored, since the invoice is inserted just
        // once.
        int Status;
        // Value is the net of the whole line, not a unit price; Qty must not be zero because the
        // price is found by dividing by it.
        double Qty, Value;
    };

    // Two customers' invoices, stored behind the program's back: the nets the dashboard must show.
    void StoreInvoices()
    {
        // Gives two invoices with three lines: Harbour Foods nets 10.50 + 2.25 = 12.75, Quay
        // Stores 7.00, together 19.75 for a quantity of 2 + 1 + 4 = 7.
        const TLine lines[] = {{"Harbour Foods", 10779, 2, 10.50},
                               {"Harbour Foods", 10779, 1, 2.25},
                               {"Quay Stores", 10780, 4, 7.00}};
        QHash<QString, int> invoices;
        const int product =
            Value(QStringLiteral("INSERT INTO \"Products\" (\"Name\", \"ProdCode\", \"StatusID\") "
                                 "VALUES ('Oat Biscuits', 'OB200', 10451) RETURNING \"ID\""))
                .toInt();
        // A fatal assertion leaves only this helper; the calling test carries on with no invoices
        // stored.
        ASSERT_GT(product, 0);
        for (const TLine &l : lines) {
            const QString customer = QString::fromLatin1(l.Customer);
            if (!invoices.contains(customer)) {
                const int org = Value(QStringLiteral("INSERT INTO \"Organisations\" (\"Name\") VALUES (:N) "
                                                     "RETURNING \"ID\""),
                                      {{"N", customer}})
                                    .toInt();
                // The customer row takes the organisation's ID as its own, so the organisation has
                // to be inserted first and the invoice, which refers to that ID, last.
                Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"), {{"ID", org}});
                invoices[customer] = Value(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\", "
                                                          "\"StatusID\") VALUES (:C, :S) RETURNING \"ID\""),
                                           {{"C", org}, {"S", l.Status}})
                                         .toInt();
            }
            // Binds :Q to both quantities, so every line counts as fully sent. The price is per
            // unit: 10.50 over 2 is stored as 5.25.
            Side().Exec(
                QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                               "\"QtyOrdered\", \"QtySent\", \"SalePrice\") VALUES (:I, :P, :Q, :Q, :V)"),
                {{"I", invoices[customer]}, {"P", product}, {"Q", l.Qty}, {"V", l.Value / l.Qty}});
        }
    }

    // Returns the visible dashboard of that name, or null when there is none. The visibility test
    // keeps a hidden dashboard with the same name from being taken for the opened one.
    TvqDashboard *OpenDashboard(const QString &aName)
    {
        TriggerTileItem(QStringLiteral("SalesInvoices"), QStringLiteral("Reports / Dashboards"), {aName});
        // Lets the triggered item take effect before the widgets are searched.
        Settle(200);
        for (TvqDashboard *d : Main->findChildren<TvqDashboard *>())
            if (d->DashboardName == aName && d->isVisible())
                return d;
        return nullptr;
    }
};

TEST_F(ProgramDashboard, TheSeededSalesDashboardShowsTheDaysOwnFigures)
{
    StoreInvoices();
    TvqDashboard *shown = OpenDashboard(QStringLiteral("Sales Dashboard"));
    ASSERT_TRUE(shown) << "The invoices' tile offers no \"Sales Dashboard\"";
    auto *chart = shown->findChild<TvqChartPanel *>();
    auto *cube = shown->findChild<TvqCubePanel *>();
    auto *kanban = shown->findChild<TvqKanbanPanel *>();
    ASSERT_TRUE(chart && cube && kanban)
        << "chart " << bool(chart) << ", cube " << bool(cube) << ", board " << bool(kanban);

    // The chart: one bar per customer, each as high as that customer's net.
    QHash<QString, double> bars;
    // Pairs value i of a bar set with category i of the horizontal axis, and adds up the sets, so
    // a customer's figure may be split over several of them. The double bound on i guards against
    // sets and axes of different length.
    for (QAbstractSeries *series : chart->Chart->chart()->series())
        if (auto *b = qobject_cast<QBarSeries *>(series))
            for (QAbstractAxis *axis : chart->Chart->chart()->axes(Qt::Horizontal))
                if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
                    for (QBarSet *set : b->barSets())
                        for (int i = 0; i < set->count() && i < categories->count(); ++i)
                            bars[categories->at(i)] += set->at(i);
    const QHash<QString, double> nets{{QStringLiteral("Harbour Foods"), 12.75},
                                      {QStringLiteral("Quay Stores"), 7.00}};
    // Compares whole hashes, so a missing customer fails and so does an extra one, even with a bar
    // of zero. Exact comparison of doubles works here because 12.75 and 7.00 have exact binary
    // forms.
    EXPECT_EQ(bars, nets);

    // The cube: the day's lines, every net and quantity of them.
    ASSERT_TRUE(cube->Q()->Active());
    double net = 0, qty = 0;
    // An empty cube skips the loop and its month check, but the totals below then stay at 0 and
    // fail.
    for (cube->Q()->First(); !cube->Q()->Eof(); cube->Q()->Next()) {
        net += cube->Q()->FieldByName(QStringLiteral("Net"))->AsFloat();
        qty += cube->Q()->FieldByName(QStringLiteral("Quantity"))->AsFloat();
        EXPECT_EQ(cube->Q()->FieldByName(QStringLiteral("Month"))->AsString(),
                  QDate::currentDate().toString(QStringLiteral("yyyy-MM")));
    }
    EXPECT_DOUBLE_EQ(net, 19.75);
    EXPECT_DOUBLE_EQ(qty, 7);

    // The board: a column per status in the statuses' own order, each invoice in its status's column.
    const TEngineResult statuses =
        Side().Query(QStringLiteral("SELECT \"FullName\" FROM \"Status\" WHERE \"LinkTable\" = "
                                    "'SalesInvoices' ORDER BY \"LogicalOrder\" IS NULL, "
                                    "\"LogicalOrder\", \"FullName\""));
    QStringList expected, titles;
    for (const QVariantList &row : statuses.Rows)
        expected << row[0].toString();
    QHash<int, int> cards;
    for (TvqKanbanStatusBoard *column : kanban->Columns) {
        titles << column->Title();
        cards[column->StatusID] = column->KanbanStatusList->count();
    }
    // Joining the titles checks number, names and order of the columns at once, and a failure
    // prints both lists in full.
    EXPECT_EQ(titles.join(QStringLiteral(" | ")).toStdString(),
              expected.join(QStringLiteral(" | ")).toStdString());
    // A status with no column yields 0 from value(), so a missing column fails here as an empty
    // one does.
    EXPECT_EQ(cards.value(10779), 1);
    EXPECT_EQ(cards.value(10780), 1);
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}

// A kanban board typed into the Resources window and posted is on the invoices' tile at once,
// without "Refresh Database Resources", and its board shows without an SQL text.
TEST_F(ProgramDashboard, APostedResourceIsOfferedAtOnce)
{
    // Without stored invoices the new board would have no cards to count at the end.
    StoreInvoices();
    Trigger({QStringLiteral("System"), QStringLiteral("View / Edit System Resources")});
    TvqBOViewGrid *grid = ShownGrid(QStringLiteral("Resources"));
    ASSERT_TRUE(grid) << "\"View / Edit System Resources\" showed no grid";
    TvqBusObjForm *res = NewRecordIn(grid);
    ASSERT_TRUE(res);
    const QString board = QStringLiteral("Orders Board");
    Type(Field(res, QStringLiteral("Name")), board);
    Pick(Field(res, QStringLiteral("ComponentID")), QStringLiteral("Kanban Board"));
    Pick(Field(res, QStringLiteral("LocationID")), QStringLiteral("Entity"));
    Type(Field(res, QStringLiteral("LinkTable")), QStringLiteral("SalesInvoices"));
    Pick(Field(res, QStringLiteral("TargetTable")), QStringLiteral("SalesInvoices"));
    ClickButton(QStringLiteral("Post"), res);
    // Confirms the row reached the table, so that a failed post is told apart from a tile that
    // does not offer the new board.
    ASSERT_GT(Value(QStringLiteral("SELECT COUNT(*) FROM \"Resources\" WHERE \"Name\" = :N"), {{"N", board}})
                  .toInt(),
              0)
        << "The resource was not stored";
    // The form is closed only if it is a window of its own; one embedded in another widget is left
    // alone.
    if (res->isWindow())
        res->close();
    Settle();
    TvqDashboard *shown = OpenDashboard(board);
    ASSERT_TRUE(shown) << "The invoices' tile does not offer the resource just posted";
    auto *kanban = shown->findChild<TvqKanbanPanel *>();
    ASSERT_TRUE(kanban);
    int cards = 0;
    for (TvqKanbanStatusBoard *column : kanban->Columns)
        cards += column->KanbanStatusList->count();
    // Counts cards over all columns whatever their status: one for each of the two invoices, not
    // one for each of the three lines.
    EXPECT_EQ(cards, 2) << Said().join(u'\n').toStdString();
}
