// The program's open windows follow what was just done: an export to the distributor takes the
// exported orders off its grid and the order's own window shows its new status, in words that
// count the orders.
#include "tests/app/program_fixture.h"

#include "app/uAppGrids.h"
#include "app/uMainForm.h"
#include "data/uEntities.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGrids.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Each test inserts for itself the rows it needs under these IDs, so none counts on rows left by
// another test. Exported and Waiting are the two invoices of the export test; the later tests use
// Waiting alone.
const int Customer = 8400100, Product = 8400001, Exported = 8400200, Waiting = 8400201;

// The row of a grid's view showing the record aID, -1 when none does.
int ViewRowOf(TvqDataGrid *aGrid, int aID)
{
    // The row found is a position in the view's own model, so it fits index() on that model and
    // goes stale once the grid's rows change. Callers look it up afresh after each action.
    QAbstractItemModel *model = aGrid->GridView()->model();
    const int idColumn = aGrid->ColumnIndex(QStringLiteral("ID"));
    // A grid with no ID column gives -1 just as a missing record does. A test that expects a row
    // to be gone must therefore first have seen it present in the same grid.
    if (idColumn < 0)
        return -1;
    // The match is on the displayed text, so the ID column has to show plain digits: 8400200 is
    // found as "8400200" but would not be as "8,400,200".
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, idColumn).data(Qt::DisplayRole).toString() == QString::number(aID))
            return row;
    return -1;
}

// TickRow reports failure through its result because GoogleTest's ASSERT macros work only in
// functions returning void. The calling test wraps it in ASSERT_TRUE, so a box that could not be
// reached stops the test there.
class ProgramFollow : public TProgramTest
{
  protected:
    // Ticks a row's box as a person does: the cell chosen, its editor opened from the keyboard, ticked.
    static bool TickRow(TvqDataGrid *aGrid, int aID, const QString &aTickField)
    {
        const int row = ViewRowOf(aGrid, aID);
        const int column = aGrid->ColumnIndex(aTickField);
        if (row < 0 || column < 0)
            return false;
        QTableView *view = aGrid->GridView();
        const QModelIndex cell = view->model()->index(row, column);
        // The window is made active so that the click can give the view keyboard focus.
        QApplication::setActiveWindow(view->window());
        // Scrolling comes before visualRect() is asked for: the rectangle of a cell out of sight
        // lies outside the viewport, and a click at its centre would miss the cell.
        view->scrollTo(cell);
        // The click goes to the viewport because visualRect() is in viewport coordinates; the key
        // after it goes to the view, which handles editing keys.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        Settle(20);
        QWidget *editor = nullptr;
        // findChildren() also returns the inner parts of an editor, such as a combo box's line
        // edit. Requiring the viewport as direct parent keeps the editor itself; if several were
        // visible, the last would be taken.
        for (QWidget *w : view->viewport()->findChildren<QWidget *>())
            if (w->isVisible() && w->parentWidget() == view->viewport())
                editor = w;
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // findText() matches the whole text and its case by default, so a list offering "true"
            // or "Yes" gives -1 and the tick fails rather than choosing something else.
            const int yes = combo->findText(QStringLiteral("True"));
            if (yes < 0)
                return false;
            combo->setCurrentIndex(yes);
            // Choosing the index only changes the editor; Return is what finishes the edit, as it
            // does for the check box below.
            QTest::keyClick(combo, Qt::Key_Return);
        } else if (auto *box = qobject_cast<QCheckBox *>(editor)) {
            // A click toggles, so a box already ticked is left alone; clicking it would clear it.
            if (!box->isChecked())
                QTest::mouseClick(box, Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_Return);
        } else if (editor && editor != view && editor != view->viewport()) {
            Type(editor, QStringLiteral("True"));
        } else {
            // No editor opened, for instance because the cell is read-only.
            return false;
        }
        Settle(20);
        // True means the keystrokes were carried out, not that the value was stored; the export's
        // outcome shows that.
        return true;
    }
};

} // namespace

// One of two new distributor orders is exported while its window is open: the grid keeps only the
// other, the order's window shows it picking, and the message counts one invoice.
TEST_F(ProgramFollow, AnExportedOrderLeavesTheGridAndItsWindowShowsItsStatus)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:P, 'Follow oats')"),
                {{QStringLiteral("P"), Product}});
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:C, 'Follow deli')"),
                {{QStringLiteral("C"), Customer}});
    // A customer is two rows under one ID: the organisation, which has the name, and this one.
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:C)"),
                {{QStringLiteral("C"), Customer}});
    // The distributor's file goes by mail: an order moves on only once that mail is queued.
    Side().Exec(
        QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\", \"Current\") "
                       "VALUES ('Organisations', 13207, 'orders@drennick.example', 1)"));
    // The two orders differ in nothing but their ID, both at status 10779 with source 13207, so
    // only the tick can explain a different outcome.
    for (int order : {Exported, Waiting}) {
        Side().Exec(QStringLiteral(
                        "INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\", \"StatusID\", \"SourceID\") "
                        "VALUES (:ID, :C, 10779, 13207)"),
                    {{QStringLiteral("ID"), order}, {QStringLiteral("C"), Customer}});
        Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                                   "\"QtyOrdered\") VALUES (:ID, :P, 3)"),
                    {{QStringLiteral("ID"), order}, {QStringLiteral("P"), Product}});
    }
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoices);
    // The object is moved to the order before its window is asked for, so the status read below is
    // that of Exported.
    invoices->SetID(Exported);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(form);
    QWidget *statusEditor = Editor(form, QStringLiteral("StatusID"));
    ASSERT_TRUE(statusEditor);
    // The status editor may be the combo box itself or a widget holding one; both are accepted.
    auto *status = qobject_cast<QComboBox *>(statusEditor);
    if (!status)
        status = statusEditor->findChild<QComboBox *>();
    ASSERT_TRUE(status);
    // The text is read before the export, and the same widget is read again afterwards without
    // reopening the window, so a change has to come from the window following the export.
    const QString before = status->currentText();

    TriggerTileItem(QStringLiteral("SalesInvoices"), QStringLiteral("Actions"),
                    {QStringLiteral("Generate Drennick CSV Files")});
    TOrdersForDrennickGrid *orders = Main->OrdersForDrennickGrid;
    ASSERT_TRUE(orders && orders->isVisible());
    // Both orders must be listed beforehand, or the absence of one after the export would prove
    // nothing.
    ASSERT_GE(ViewRowOf(orders->Grid, Exported), 0);
    ASSERT_GE(ViewRowOf(orders->Grid, Waiting), 0);
    ASSERT_TRUE(TickRow(orders->Grid, Exported, QStringLiteral("SendCSVToDrennickNow")));
    ClickButton(QStringLiteral("Export CSV"), orders);
    Screenshot(QStringLiteral("distributor-orders-after-export"), orders);

    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), Exported}})
                  .toInt(),
              10780);
    // ViewRowOf gives -1 for a row no longer in the grid.
    EXPECT_LT(ViewRowOf(orders->Grid, Exported), 0) << "the exported order is still offered";
    EXPECT_GE(ViewRowOf(orders->Grid, Waiting), 0) << "the order not exported went too";
    EXPECT_NE(status->currentText(), before);
    // The expected words come from the Status table, so renaming the status does not break the
    // test. Both sides are trimmed so that padding does not count.
    EXPECT_EQ(
        status->currentText().trimmed(),
        Value(QStringLiteral("SELECT \"Name\" FROM \"Status\" WHERE \"ID\" = 10780")).toString().trimmed());
    // Had the unticked order been counted too, the message would not say 1.
    EXPECT_TRUE(Said().contains(QStringLiteral("Status updated to \"Picking\" for 1 invoice.")))
        << Said().join(u'\n').toStdString();
}

// A price kept to four places shows its four places in the invoice's lines grid, not rounded to
// the penny.
TEST_F(ProgramFollow, AFourPlacePriceShowsItsPlacesInTheLinesGrid)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:P, 'Follow oats')"),
                {{QStringLiteral("P"), Product}});
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:C, 'Follow deli')"),
                {{QStringLiteral("C"), Customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:C)"),
                {{QStringLiteral("C"), Customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\") VALUES (:ID, :C)"),
                {{QStringLiteral("ID"), Waiting}, {QStringLiteral("C"), Customer}});
    // The line gets a fixed ID so that its row can be found in the grid. Its price, 2.375, tells
    // the formats apart: four places give 2.3750, two would give 2.38.
    Side().Exec(
        QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\", \"ProductsID\", "
                       "\"QtyOrdered\", \"SalePrice\") VALUES (8400300, :ID, :P, 3, 2.375)"),
        {{QStringLiteral("ID"), Waiting}, {QStringLiteral("P"), Product}});
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoices);
    invoices->SetID(Waiting);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(form);
    TriggerOpened({QStringLiteral("Grid Items"), QStringLiteral("SalesInvoiceItems linked to this record")},
                  form);
    Settle();
    QStringList shown;
    // The search starts from the top-level window, so a grid placed outside the form widget itself
    // is still found.
    for (TvqDataGrid *grid : form->window()->findChildren<TvqDataGrid *>()) {
        if (!grid->isVisible())
            continue;
        const int price = grid->ColumnIndex(QStringLiteral("SalePrice"));
        const int row = ViewRowOf(grid, 8400300);
        // Grids lacking the price column or this line are passed over, so other visible grids do
        // no harm.
        if (price >= 0 && row >= 0)
            shown << grid->GridView()->model()->index(row, price).data(Qt::DisplayRole).toString();
    }
    // With an empty list the loop below would check nothing and the test would pass, so this must
    // come first.
    ASSERT_FALSE(shown.isEmpty()) << "the invoice's window shows no grid of its lines";
    for (const QString &text : shown)
        EXPECT_EQ(text, QStringLiteral("2.3750"));
}

// A line added from the invoice's "New Items" and posted in its own window appears in the
// invoice's lines grid at once.
TEST_F(ProgramFollow, ALinePostedInItsWindowAppearsInTheInvoicesLinesGrid)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:P, 'Follow oats')"),
                {{QStringLiteral("P"), Product}});
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:C, 'Follow deli')"),
                {{QStringLiteral("C"), Customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:C)"),
                {{QStringLiteral("C"), Customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\") VALUES (:ID, :C)"),
                {{QStringLiteral("ID"), Waiting}, {QStringLiteral("C"), Customer}});
    // One line exists from the start, so the grid has a known count of 1 that must become 2.
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                               "\"QtyOrdered\") VALUES (:ID, :P, 3)"),
                {{QStringLiteral("ID"), Waiting}, {QStringLiteral("P"), Product}});
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoices);
    invoices->SetID(Waiting);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(form);
    TriggerOpened({QStringLiteral("Grid Items"), QStringLiteral("SalesInvoiceItems linked to this record")},
                  form);
    Settle();
    TvqDataGrid *lines = nullptr;
    // The lines grid is recognised by its QtyOrdered column; the pointer is kept so that the same
    // open grid is counted before and after the post.
    for (TvqDataGrid *grid : form->window()->findChildren<TvqDataGrid *>())
        if (grid->isVisible() && grid->ColumnIndex(QStringLiteral("QtyOrdered")) >= 0)
            lines = grid;
    ASSERT_TRUE(lines) << "the invoice's window shows no grid of its lines";
    ASSERT_EQ(lines->GridView()->model()->rowCount(), 1);

    TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, form);
    TvqBusObjForm *line = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(line);
    Pick(Editor(line, QStringLiteral("ProductsID")), QStringLiteral("Follow oats"));
    Type(Editor(line, QStringLiteral("QtyOrdered")), QStringLiteral("5"));
    ClickButton(QStringLiteral("Post"), line);
    // The database is checked first and stops the test on failure, so the grid is blamed only when
    // the second line really was stored.
    ASSERT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = :ID"),
              {{QStringLiteral("ID"), Waiting}})
            .toInt(),
        2);
    // The grid is counted with no reopening or refresh by the test.
    EXPECT_EQ(lines->GridView()->model()->rowCount(), 2)
        << "the posted line is not in the invoice's lines grid";
}

// The picking list of a new order moves the order to picking in its window, and the user's Post
// stores the move.
TEST_F(ProgramFollow, ThePickingListsStatusMoveIsStoredByTheUsersPost)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:C, 'Follow deli')"),
                {{QStringLiteral("C"), Customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:C)"),
                {{QStringLiteral("C"), Customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\", \"StatusID\") "
                               "VALUES (:ID, :C, 10779)"),
                {{QStringLiteral("ID"), Waiting}, {QStringLiteral("C"), Customer}});
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoices);
    invoices->SetID(Waiting);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(form);
    // Reads the status from the database on each call, not from the window, which may already show
    // a move that is not yet stored.
    const auto stored = [this] {
        return Value(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                     {{QStringLiteral("ID"), Waiting}})
            .toInt();
    };
    TriggerOpened({QStringLiteral("Print / Export"), QStringLiteral("Picking List")}, form);
    // The picking list alone must leave 10779 stored; only the Post below may turn it into 10780.
    EXPECT_EQ(stored(), 10779) << "stored before the user's post";
    QToolButton *post = ToolButton(QStringLiteral("Post"), form);
    ASSERT_TRUE(post);
    // An enabled Post shows that the window holds a change the user can store.
    EXPECT_TRUE(post->isEnabled());
    ClickButton(QStringLiteral("Post"), form);
    EXPECT_EQ(stored(), 10780);
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}
