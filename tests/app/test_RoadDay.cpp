// The road: the firm's whole day done in the running program through its own windows, over a new
// database the program made (tests/app/road_fixture.h). Screenshots of every step are left in
// screenshots/RoadDay.TheFirmsDay/ beside the test programs.
#include "tests/app/road_fixture.h"

#include "comms/uSchedulers.h"
#include "comms/uSchedulers_p.h"
#include "controls/uSpecialEditors.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "forms/uForms.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uGUISubClasses.h"
#include "views/uWorkSurfaces.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTableView>
#include <QTest>

// Each test works the program through its forms with the fixture's helpers and then reads the
// database itself through Side() and Value(), so a check rests on what was stored and not only on
// what a window shows. Answers to dialogs are queued in Responder before the action that asks for
// them and cleared after it, so one left over cannot answer a later question. StoredInvoice gives
// a test its own customer, product and invoice, which the test then opens from the grid by the ID
// returned.
class RoadDay : public TRoadDayTest
{
  protected:
    // A customer, a sold product and an invoice of no lines, stored behind the program's back.
    int StoredInvoice(const QString &aCustomer, const QString &aOrgCode, const QString &aProduct,
                      const QString &aProdCode, double aPrice)
    {
        // RETURNING hands back the ID the server chose, so no fixed number can clash with rows
        // made earlier in the day. A statement that returned no row gives 0 here, which the check
        // below reports.
        const int org = Value(QStringLiteral("INSERT INTO \"Organisations\" (\"Name\", \"OrgCode\") VALUES "
                                             "(:N, :C) RETURNING \"ID\""),
                              {{"N", aCustomer}, {"C", aOrgCode}})
                            .toInt();
        EXPECT_GT(org, 0);
        // The customer row takes the organisation's own ID, which is why the invoice below can
        // name org as its customer.
        Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"), {{"ID", org}});
        const int product =
            Value(QStringLiteral("INSERT INTO \"Products\" (\"Name\", \"ProdCode\", \"StatusID\") "
                                 "VALUES (:N, :C, 10451) RETURNING \"ID\""),
                  {{"N", aProduct}, {"C", aProdCode}})
                .toInt();
        EXPECT_GT(product, 0);
        // The sales details share the product's ID as well; without this row the product would
        // have neither price nor VAT rate.
        Side().Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\", \"VATRate\") VALUES "
                                   "(:ID, :P, 20)"),
                    {{"ID", product}, {"P", aPrice}});
        // Only the customer is named, the other columns are left to the table's defaults. A failed
        // insert gives 0, so callers stop on ASSERT_GT before they look for the invoice in a grid.
        return Value(QStringLiteral(
                         "INSERT INTO \"SalesInvoices\" (\"CustomersID\") VALUES (:C) RETURNING \"ID\""),
                     {{"C", org}})
            .toInt();
    }
};

TEST_F(RoadDay, TheFirmsDay)
{
    RunDay();
}

// A line's window closed after its post stays closed whatever the invoice does next: printed, a
// record action, a new communication.
TEST_F(RoadDay, ClosedInvoiceLineWindowStaysClosed)
{
    const int invoice = StoredInvoice(QStringLiteral("Quay Stores"), QStringLiteral("QUAY01"),
                                      QStringLiteral("Rye Crackers"), QStringLiteral("RC100"), 2.5);
    ASSERT_GT(invoice, 0);
    TvqBusObjForm *form =
        OpenFromGrid(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), invoice);
    ASSERT_TRUE(form);
    TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, form);
    // A QPointer turns null if the form is destroyed, so the later checks of "line &&
    // line->isVisible()" count a hidden window and a deleted one alike as closed.
    QPointer<TvqBusObjForm> line = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(line) << "\"Add new SalesInvoiceItems\" showed no edit form";
    // The product was stored after the program read its lists: read again, as a person asks.
    RefreshLookup(Field(line, QStringLiteral("ProductsID")));
    Pick(Field(line, QStringLiteral("ProductsID")), QStringLiteral("Rye"));
    Type(Field(line, QStringLiteral("QtyOrdered")), QStringLiteral("2"));
    ClickButton(QStringLiteral("Post"), line);
    // One stored row proves that Post did its work, so what follows is about a line that was
    // posted and not one still being entered.
    ASSERT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = :ID"),
              {{"ID", invoice}})
            .toInt(),
        1);
    line->close();
    Settle();
    ASSERT_FALSE(line->isVisible());

    // The answer has to wait in Responder before the action is triggered, since the question is
    // asked while the action runs.
    Responder.Answer(QStringLiteral("Sales Invoice"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Save As PDF")}, form);
    Responder.ClearAnswers();
    Settle();
    EXPECT_FALSE(line && line->isVisible()) << "The line's window came back after printing";
    // A window that did come back is closed here, so that the check after the record action fails
    // only for what that action does.
    if (line)
        line->close();

    // A dialog handed to this driver ends as rejected, as if the person had cancelled it; the true
    // answer on the next line is for a question asked through Responder.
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

// A line's window closed before anything was typed writes no line, however often it is opened; one
// closed after typing keeps what was typed, as closing always posted.
TEST_F(RoadDay, NewLineWindowClosedUntouchedWritesNothing)
{
    const int invoice = StoredInvoice(QStringLiteral("Harbour Deli"), QStringLiteral("HARB01"),
                                      QStringLiteral("Kelp Wafers"), QStringLiteral("KW200"), 1.75);
    ASSERT_GT(invoice, 0);
    // Counts in the database afresh on each call, so the same lambda serves before and after each
    // closing.
    const auto lines = [&] {
        return Value(QStringLiteral(
                         "SELECT COUNT(*) FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = :ID"),
                     {{"ID", invoice}})
            .toInt();
    };
    TvqBusObjForm *form =
        OpenFromGrid(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), invoice);
    ASSERT_TRUE(form);
    // The second use shows that an untouched line is dropped on a repeated opening too: the count
    // must be 0 after both, not only after the first.
    for (int use = 1; use <= 2; ++use) {
        TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, form);
        QPointer<TvqBusObjForm> line = EditForm(QStringLiteral("SalesInvoiceItems"));
        ASSERT_TRUE(line && line->isVisible()) << "use " << use << ": no line window";
        line->close();
        Settle();
        EXPECT_FALSE(line && line->isVisible()) << "use " << use;
        EXPECT_EQ(lines(), 0) << "use " << use << ": an untouched line was stored";
    }
    TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, form);
    QPointer<TvqBusObjForm> line = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(line);
    RefreshLookup(Field(line, QStringLiteral("ProductsID")));
    Pick(Field(line, QStringLiteral("ProductsID")), QStringLiteral("Kelp"));
    Type(Field(line, QStringLiteral("QtyOrdered")), QStringLiteral("3"));
    // Closed with no click on Post. The two untouched windows above left the count at 0, so the 1
    // expected below can only be this typed line.
    line->close();
    Settle();
    EXPECT_EQ(lines(), 1) << "a typed line closed without Post was lost";
}

// The "Daily Activity" page of a calendar work surface moves to the day picked in the diary, each
// time a day is picked.
TEST_F(RoadDay, DailyActivityPageFollowsTheDiarysDay)
{
    // The type IDs are looked up by name instead of being written in. If either type is missing,
    // the SELECT gives no row, nothing is inserted and id becomes 0, which stops the test below.
    // LIMIT 1 keeps the join of the two type lists to a single new resource.
    const int id =
        Value(QStringLiteral(
                  "INSERT INTO \"Resources\" (\"Name\", \"TargetTable\", \"LocationID\", \"ComponentID\") "
                  "SELECT 'Daily Activity', 'People', L.\"ID\", C.\"ID\" FROM \"Types\" L, \"Types\" C "
                  "WHERE L.\"Name\" = 'System' AND L.\"LinkField\" = 'LocationID' AND C.\"Name\" = "
                  "'Calendar WorkSurface' AND C.\"LinkField\" = 'ComponentID' LIMIT 1 RETURNING \"ID\""))
            .toInt();
    ASSERT_GT(id, 0);
    // The seed gives no table a diary script: the events get one, as the start looks for one.
    Side().Exec(QStringLiteral("UPDATE \"BusinessObjects\" SET \"DiaryScript\" = 'SELECT ID, ''Events'' AS "
                               "TableName, Memo AS Title, DateStart, false AS ReadOnly FROM Events WHERE "
                               "DateStart BETWEEN ''%s'' AND ''%s''' WHERE \"Name\" = 'Events'"));
    // A failed ASSERT returns from the test at once, so the clean-up sits in a destructor that
    // runs on that path too. Without it the added resource and the diary script would stay in the
    // database for the tests that follow.
    struct TDeleted
    {
        TEngineConnection &Side;
        int ID;
        ~TDeleted()
        {
            Side.Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = :ID"), {{"ID", ID}});
            Side.Exec(QStringLiteral("UPDATE \"BusinessObjects\" SET \"DiaryScript\" = NULL WHERE \"Name\" = "
                                     "'Events'"));
        }
    } deleted{Side(), id};
    // Added since the start: read again from its window, as a developer does.
    Trigger({QStringLiteral("System"), QStringLiteral("View / Edit System Resources")});
    TvqBOViewGrid *grid = ShownGrid(QStringLiteral("Resources"));
    ASSERT_TRUE(grid) << "\"View / Edit System Resources\" showed no grid";
    TvqBusObjForm *resource = OpenInGrid(grid, id);
    ASSERT_TRUE(resource);
    // Agrees to the question the refresh asks. The refresh must come before the daily activity
    // page is added below, because the program read its resources before this one was inserted.
    Responder.Answer(true);
    TriggerOpened({QStringLiteral("Add SQl"), QStringLiteral("Refresh Database Resources")}, resource);
    Responder.ClearAnswers();
    resource->close();
    // The diary is made first, as the test needs its scheduler and its navigator to pick days
    // from.
    App()->AddDiaryScheduler();
    auto *diary = App()->findChild<TvqScheduler *>();
    ASSERT_TRUE(diary) << "The program made no diary page";
    App()->AddDailyActivityWorkSurface();
    Settle();
    ASSERT_TRUE(App()->PageControl->PageExists(QStringLiteral("Daily Activity")))
        << Said().join(QLatin1Char('\n')).toStdString();
    // The cast gives null both when no surface was made and when the page holds another kind of
    // form, and the check below stops on either.
    auto *surface = qobject_cast<TvqBOCalendarWorkSurfaceForm *>(App()->DailyActivityWorkSurface.data());
    ASSERT_TRUE(surface);
    // The surface starts on today, so each day picked further down is a real move and cannot pass
    // by standing still.
    EXPECT_EQ(surface->SelectedDate(), QDate::currentDate());

    TvqSchedulerNavigator *navigator = diary->DateNavigator();
    ASSERT_TRUE(navigator);
    // The diary's tab clicked, as a person goes to it.
    TvqPageControl *pages = App()->PageControl;
    const int tab = pages->indexOf(pages->PageByCaption(QStringLiteral("Scheduler")));
    ASSERT_GE(tab, 0) << "No \"Scheduler\" page";
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(tab).center());
    Settle();
    ASSERT_TRUE(navigator->isVisible());
    // Finds where a day is drawn by asking the navigator itself, every second pixel across and
    // down, and returns the first point that answers with that day. The test thus needs no
    // knowledge of the calendar's layout; (-1, -1) means the day is not shown, which the caller
    // checks through x.
    const auto pointOf = [navigator](const QDate &aDay) {
        for (int y = 0; y < navigator->height(); y += 2)
            for (int x = 0; x < navigator->width(); x += 2)
                if (navigator->DateAt(QPoint(x, y)) == aDay)
                    return QPoint(x, y);
        return QPoint(-1, -1);
    };
    // Tomorrow and then yesterday: the second pick shows that the page goes on following after its
    // first move, and in the other direction.
    for (const QDate &day : {QDate::currentDate().addDays(1), QDate::currentDate().addDays(-1)}) {
        const QPoint at = pointOf(day);
        ASSERT_GE(at.x(), 0) << "The diary's navigator shows no " << day.toString(Qt::ISODate).toStdString()
                             << " (" << navigator->width() << "x" << navigator->height() << ", shown "
                             << navigator->isVisible() << ", " << navigator->First().toString().toStdString()
                             << ")";
        ASSERT_EQ(navigator->DateAt(at), day);
        QTest::mouseClick(navigator, Qt::LeftButton, {}, at);
        Settle();
        EXPECT_EQ(surface->SelectedDate(), day) << day.toString(Qt::ISODate).toStdString();
    }
    Screenshot(QStringLiteral("daily-activity-diary"));
    // The diary's page was clicked to the front before the days were picked, so the surface had
    // followed them from behind; only now is its own page brought forward to be seen.
    const int page = pages->indexOf(pages->PageByCaption(QStringLiteral("Daily Activity")));
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(page).center());
    Settle();
    EXPECT_TRUE(surface->isVisible());
    Screenshot(QStringLiteral("daily-activity"));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// A double click on a memo cell of a grid opens the memo window on that text, read-only (nothing
// to post or cancel), in place of a message box.
TEST_F(RoadDay, AMemoCellOpensTheMemoWindowReadOnly)
{
    const QString memo = QStringLiteral("Deliver to the side door after ten");
    const int id = Value(QStringLiteral("INSERT INTO \"Events\" (\"Memo\", \"DateStart\") VALUES (:M, NOW()) "
                                        "RETURNING \"ID\""),
                         {{"M", memo}})
                       .toInt();
    ASSERT_GT(id, 0);
    TriggerTileItem(QStringLiteral("Events"), QStringLiteral("Events"), {QStringLiteral("All Records")});
    TvqBOViewGrid *grid = ShownGrid(QStringLiteral("Events"));
    ASSERT_TRUE(grid) << "\"All Records\" of the events showed no grid";
    QTableView *view = grid->GridView();
    const int idColumn = grid->ColumnIndex(QStringLiteral("ID"));
    const int memoColumn = grid->ColumnIndex(QStringLiteral("Memo"));
    ASSERT_GE(memoColumn, 0) << "The events' grid shows no memo";
    int row = -1;
    // The event may stand on any row, so it is sought by its ID, compared as the text the model
    // shows. The loop ends at the first match, and row stays -1 if there is none.
    for (int r = 0; r < view->model()->rowCount() && row < 0; ++r)
        if (view->model()->index(r, idColumn).data().toString() == QString::number(id))
            row = r;
    ASSERT_GE(row, 0) << "The grid shows no row of the event";
    const QModelIndex cell = view->model()->index(row, memoColumn);
    // The cell is scrolled into view first, because the clicks below go to its rectangle in the
    // viewport and a cell outside it could not be hit.
    view->scrollTo(cell);
    // Remembers how many messages there were, so that only those shown by the double click are
    // counted against it.
    const qsizetype said = Said().size();
    QTest::mouseMove(view->viewport(), view->visualRect(cell).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    TvqMemoForm *window = nullptr;
    // The window may take a moment to appear, so the top-level widgets are searched again until a
    // visible memo form is among them. Hidden ones do not count, since one could remain from
    // earlier.
    ASSERT_TRUE(Until([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TvqMemoForm *>(w); f && f->isVisible())
                window = f;
        return window != nullptr;
    })) << "No memo window; said: "
        << Said().mid(said).join(u'|').toStdString();
    Screenshot(QStringLiteral("memo-window"), window);
    EXPECT_EQ(Said().size(), said) << "A message was shown: " << Said().mid(said).join(u'|').toStdString();
    // What the window shows, and that nothing typed there changes the text.
    QPlainTextEdit *text = window->Memo;
    EXPECT_EQ(text->toPlainText(), memo);
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("xyz"));
    EXPECT_EQ(text->toPlainText(), memo) << "The memo took what was typed";
    // The button may be absent or merely hidden; either satisfies the check, and the null test
    // keeps isVisible() from being called on nothing.
    EXPECT_FALSE(ToolButton(QStringLiteral("Post"), window) &&
                 ToolButton(QStringLiteral("Post"), window)->isVisible())
        << "A read-only memo offers Post";
    EXPECT_FALSE(ToolButton(QStringLiteral("Cancel"), window) &&
                 ToolButton(QStringLiteral("Cancel"), window)->isVisible())
        << "A read-only memo offers Cancel";
    window->close();
}
