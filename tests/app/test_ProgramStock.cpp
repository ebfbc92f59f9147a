// Stock as the clerk meets it in the running program: a short delivery is not taken as complete
// without her word, a line sold from no lot says so, and a count says how it differs from the stock.
#include "tests/app/road_fixture.h"

#include "app/uMainForm.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QTest>

// Drives purchase receipt, stock count and invoice line entry through the real windows, then
// checks both the messages shown and the rows written. SentPurchase puts an order straight into
// the database, and MarkReceived opens it and works the receipt grid as a modal dialog through a
// queued driver. Answers to the program's questions must be queued in Responder before the step
// that asks them. Messages pile up in Said(), so each check notes its size first and reads only
// what came after. Status then reads the result back from the database.
class ProgramStock : public TRoadDayTest
{
  protected:
    int Product(const QString &aName, const QString &aCode)
    {
        return Value(QStringLiteral(
                         "INSERT INTO \"Products\" (\"Name\", \"ProdCode\", \"StatusID\") VALUES (:N, :C, "
                         "10451) RETURNING \"ID\""),
                     {{"N", aName}, {"C", aCode}})
            .toInt();
    }

    // A purchase already sent to its supplier, of two lines: 10 and 5 ordered.
    int SentPurchase()
    {
        // Each call adds a supplier and two products of its own, so repeated calls leave several
        // rows with the same names; only the product codes tell them apart.
        const int supplier =
            Value(QStringLiteral(
                      "INSERT INTO \"Organisations\" (\"Name\") VALUES ('Fenwick Mills') RETURNING \"ID\""))
                .toInt();
        const int purchase =
            Value(QStringLiteral("INSERT INTO \"StockPurchases\" (\"SourceID\", \"StatusID\", "
                                 "\"SupplierRef\") VALUES (:S, 10909, 'FEN-1') RETURNING \"ID\""),
                  {{"S", supplier}})
                .toInt();
        // The order matters: callers give received quantities by position, flour first and oats
        // second. Codes rises before each use, so the first purchase of a test gets RM1 for the
        // flour and RM2 for the oats.
        for (const auto &[name, qty] :
             {std::pair{QStringLiteral("Rye Flour"), 10}, std::pair{QStringLiteral("Oats"), 5}})
            Side().Exec(
                QStringLiteral("INSERT INTO \"StockPurchaseItems\" (\"StockPurchasesID\", \"ProductsID\", "
                               "\"QtyOrdered\") VALUES (:P, :I, :Q)"),
                {{"P", purchase}, {"I", Product(name, QStringLiteral("RM%1").arg(++Codes))}, {"Q", qty}});
        return purchase;
    }

    // Mark Received from the purchase's Actions menu, the quantities typed into the receipt grid's
    // cells; the short-delivery question, when it comes, answered aComplete.
    QStringList MarkReceived(int aPurchase, const QList<int> &aReceived, bool aComplete)
    {
        TvqBusObjForm *form =
            OpenFromGrid(QStringLiteral("StockPurchases"), QStringLiteral("Stock Purchases"), aPurchase);
        if (!form)
            return {};
        // Queued before the menu item is triggered, because the dialog runs inside that call. The
        // lambda holds references to this call's arguments, so it must not outlive the call.
        Drivers << [&](QDialog &aDialog) {
            auto *grid = qobject_cast<TvqCDSGridForm *>(&aDialog);
            EXPECT_TRUE(grid) << aDialog.metaObject()->className();
            if (!grid)
                return int(QDialog::Rejected);
            // The cells need a shown, settled layout before visualRect can give a place to click.
            grid->show();
            Settle(50);
            QAbstractItemView *view = grid->Grid->GridView();
            const int column = grid->Grid->ColumnIndex(QStringLiteral("QtyReceived"));
            // Stops at the shorter of the grid and the list, so surplus rows keep the quantity
            // they came with.
            for (int row = 0; row < view->model()->rowCount() && row < aReceived.size(); ++row) {
                const QModelIndex cell = view->model()->index(row, column);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
                // Keys go to whichever widget has the focus, since the click may have opened an
                // editor in the cell; the view takes them only when nothing has the focus.
                for (const QChar c : QString::number(aReceived[row]))
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view,
                                    char(c.unicode()));
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view,
                                Qt::Key_Return);
                Settle(20);
            }
            // This yes serves the grid's own Post and Close. It is cleared afterwards so that a
            // leftover yes cannot answer the short-delivery question in place of aComplete.
            Responder.AnswerFor(TvqDialogKind::Check, true);
            ClickButton(QStringLiteral("Post"), grid);
            ClickButton(QStringLiteral("Close"), grid);
            // The question that follows the grid: received short, complete all the same?
            Responder.ClearAnswers();
            Responder.AnswerFor(TvqDialogKind::Check, aComplete);
            return int(QDialog::Accepted);
        };
        const qsizetype before = Said().size();
        // These answers are for what is asked before the grid opens: a yes, and today at midnight
        // as the date.
        Responder.AnswerFor(TvqDialogKind::Check, true)
            .AnswerFor(TvqDialogKind::Date, QDateTime(QDate::currentDate(), QTime(0, 0)));
        TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Mark Received")}, form);
        // Drops answers and drivers that were not used, as when a full delivery raises no
        // question, so they cannot reach a later dialog.
        Responder.ClearAnswers();
        Drivers.clear();
        return Said().mid(before);
    }

    int Codes = 0;

    int Status(int aPurchase)
    {
        // Packs two columns into one number so that one comparison covers both: status 10910 with
        // Complete 1 gives 109101, and 10909 with Complete 0 gives 109090.
        return Value(
                   QStringLiteral(
                       "SELECT \"StatusID\" * 10 + \"Complete\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                   {{"ID", aPurchase}})
            .toInt();
    }
};

TEST_F(ProgramStock, AShortDeliveryIsCompleteOnlyOnTheClerksWord)
{
    struct TCase
    {
        QList<int> Received;
        bool Answer;
        bool Asked;
        int Status; // status * 10 + complete
    };
    // A full delivery completes even though the answer is no, because nothing is asked. With 3 of
    // 5 oats, no leaves the purchase at its starting 10909, and yes completes it just as a full
    // delivery would.
    const TCase cases[] = {
        {{10, 5}, false, false, 109101},
        {{10, 3}, false, true, 109090},
        {{10, 3}, true, true, 109101},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("received %1, %2, answered %3")
                         .arg(c.Received[0])
                         .arg(c.Received[1])
                         .arg(c.Answer)
                         .toStdString());
        const int purchase = SentPurchase();
        const QStringList said = MarkReceived(purchase, c.Received, c.Answer);
        // The code is matched only as far as "RM" because its number grows with each case: the
        // oats are RM2, RM4 and RM6.
        const bool asked = std::any_of(said.cbegin(), said.cend(), [](const QString &s) {
            return s.contains(QLatin1String("received short")) &&
                   s.contains(QLatin1String(": 3 received of 5")) && s.contains(QLatin1String("Oats (RM"));
        });
        EXPECT_EQ(asked, c.Asked) << said.join(u'\n').toStdString();
        EXPECT_EQ(Status(purchase), c.Status);
        // The typed quantities are kept whatever the answer: 10 + 3 gives 13 even when the
        // purchase stays open.
        EXPECT_EQ(Value(QStringLiteral("SELECT SUM(\"QtyReceived\") FROM \"StockPurchaseItems\" WHERE "
                                       "\"StockPurchasesID\" = :ID"),
                        {{"ID", purchase}})
                      .toDouble(),
                  c.Received[0] + c.Received[1]);
        // Floating edit windows are closed so the next case starts without them.
        for (TvqBusObjForm *f : EditForms())
            if (f->isWindow())
                f->close();
        Settle();
    }
}

// A counted product is told against the stock its lots hold; a line sold from no lot says so.
TEST_F(ProgramStock, ACountAndALineWithoutALotSayWhatTheyDoToTheStock)
{
    const int purchase = SentPurchase();
    MarkReceived(purchase, {10, 5}, true);
    // The rest relies on this receipt having put 10 of the flour in stock, so the test stops here
    // if it failed.
    ASSERT_EQ(Status(purchase), 109101);

    TvqBusObjForm *count = NewRecord(QStringLiteral("StockCounts"), QStringLiteral("Stock Counts"));
    ASSERT_TRUE(count);
    Pick(Field(count, QStringLiteral("ProductsID")), QStringLiteral("Rye Flour"));
    // 8 counted against the 10 received makes the message's "2 short".
    Type(Field(count, QStringLiteral("QtyCounted")), QStringLiteral("8"));
    qsizetype before = Said().size();
    ClickButton(QStringLiteral("Post"), count);
    EXPECT_TRUE(Said().mid(before).join(u'\n').contains(
        QStringLiteral("Counted 8 of \"Rye Flour (RM1)\" where the stock expects 10: 2 short")))
        << Said().mid(before).join(u'\n').toStdString();
    if (count->isWindow())
        count->close();

    // A line sold from no lot: the stock stays, and the clerk is told what is now sold from no lot.
    const int customer =
        Value(QStringLiteral(
                  "INSERT INTO \"Organisations\" (\"Name\") VALUES ('Harbour Foods') RETURNING \"ID\""))
            .toInt();
    // The customer row takes the organisation's ID as its own, and the invoice refers to that same
    // number.
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"), {{"ID", customer}});
    const int invoice =
        Value(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\") VALUES (:C) RETURNING \"ID\""),
              {{"C", customer}})
            .toInt();
    TvqBusObjForm *form =
        OpenFromGrid(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), invoice);
    ASSERT_TRUE(form);
    TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, form);
    TvqBusObjForm *line = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(line);
    RefreshLookup(Field(line, QStringLiteral("ProductsID")));
    Pick(Field(line, QStringLiteral("ProductsID")), QStringLiteral("Rye Flour"));
    Type(Field(line, QStringLiteral("QtyOrdered")), QStringLiteral("3"));
    // Marked afresh so that the count's messages are not searched for the line's.
    before = Said().size();
    ClickButton(QStringLiteral("Post"), line);
    EXPECT_TRUE(Said().mid(before).join(u'\n').contains(
        QStringLiteral("This line names no lot, so no stock was taken for it. 3 of \"Rye Flour (RM1)\" are "
                       "sold from no lot")))
        << Said().mid(before).join(u'\n').toStdString();
    // Still the 10 received: neither the count of 8 nor the sale of 3 has changed the lot balance,
    // which would otherwise read 8 or 7.
    EXPECT_EQ(
        Value(QStringLiteral(
                  "SELECT SUM(\"QtyRemaining\") FROM \"StockLotBalances\" B JOIN \"Products\" P ON P.ID "
                  "= B.ProductsID WHERE P.Name = 'Rye Flour'"))
            .toDouble(),
        10);
}
