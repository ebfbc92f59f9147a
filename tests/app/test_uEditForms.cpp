// The firm's records as a person makes them: a new record from an empty grid, the child record
// windows of an invoice, the line's price as the product is picked, and the invoice e-mailed.
#include "app_fixture.h"

#include "app/uHDDataFunctions.h"
#include "app/uObjects.h"
#include "controls/uLayoutControllers.h"
#include "controls/uLookups.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "forms/uBOGrids.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

const int Cust = 7300001;
// The setup of the invoice tests writes this row whether or not it is there already, so a database
// left by an earlier run does as well as a fresh one.
const int Product = 7300101;

// Base for the tests that start from a grid. Names beginning "Road test" are its own: both ends of
// a test delete such organisations, so a real record with that prefix would be lost too.
class EditFormsTest : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        TAppDBTest::SetUp();
        // The wait is set through the class, not on one grid, so the zero would outlast this test
        // if TearDown did not set it again.
        TvqBOViewGrid::EmptyResultWait() = 0ms;
        // Rows left by a run that broke off would make the grid non-empty and upset the counts, so
        // they go before the test starts as well as after it.
        Side().Exec(QStringLiteral("DELETE FROM \"Organisations\" WHERE \"Name\" LIKE 'Road test%'"));
        Host = std::make_unique<QWidget>();
        Host->resize(1200, 800);
        // A layout built with a parent widget installs itself there and is owned by it, which is
        // why the pointer is not kept.
        new QVBoxLayout(Host.get());
    }
    void TearDown() override
    {
        // This is a fixed value, not the one SetUp found, so a change to the grid's normal wait
        // has to be made here too.
        TvqBOViewGrid::EmptyResultWait() = 2000ms;
        // Deleting the host deletes the grid that GridOf put in its layout, and that happens
        // before the base fixture is taken down.
        Host.reset();
        TAppDBTest::TearDown();
        // Side() is used here after the base's TearDown, so what it returns has to outlive that
        // call.
        Side().Exec(QStringLiteral("DELETE FROM \"Organisations\" WHERE \"Name\" LIKE 'Road test%'"));
    }
    // Gives the grid of the named business object, or null if the name is unknown or its grid is
    // of another class; callers must assert the result. Adding it to the layout makes it a child
    // of Host.
    TvqBOViewGrid *GridOf(const QString &aTable)
    {
        TvqBusinessObject *bo = BusinessObjectByName(aTable);
        auto *grid = bo ? dynamic_cast<TvqBOViewGrid *>(bo->Grid()) : nullptr;
        if (grid)
            Host->layout()->addWidget(grid);
        // A Qt widget counts as visible only when its parents are shown, so without this the
        // checks on the centre button's visibility would mean nothing.
        Host->show();
        return grid;
    }
    // Finds the first direct item with that caption, or null; submenus are not searched.
    // Ampersands are taken out of the item's text first, so "&Print Invoice" is found as "Print
    // Invoice".
    static QAction *Item(QMenu *aMenu, const QString &aCaption)
    {
        for (QAction *a : aMenu->actions())
            if (a->text().remove(u'&') == aCaption)
                return a;
        return nullptr;
    }
    // The menu as a person opens it: its items made, then the one with that caption.
    static QAction *MenuItem(QMenu *aMenu, const QString &aCaption)
    {
        // A missing menu ends as a null action, which the caller can assert, instead of a crash on
        // the next line.
        if (!aMenu)
            return nullptr;
        // Emitting the signal by hand runs whatever fills the menu without popping it up, so no
        // open popup is left holding the mouse and keyboard.
        emit aMenu->aboutToShow();
        return Item(aMenu, aCaption);
    }
    // Saves a picture of the widget in a "shots" folder beside the test program. A later run
    // writes over the same name, and a failed save does not fail the test.
    static void Shot(QWidget *aWidget, const QString &aName)
    {
        QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/shots"));
        // Pending layout and paint events are handled first, otherwise the picture could show the
        // widget before it settled.
        QApplication::processEvents();
        aWidget->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/shots/") + aName +
                             QStringLiteral(".png"));
    }
    // The record's window shows every editor of its layout and stays within the screen.
    static void ExpectWholeLayoutShown(TvqFrameworkForm *aForm)
    {
        // A failed ASSERT returns from this helper alone, and the calling test carries on with its
        // next line. That is also why the helper returns void.
        ASSERT_TRUE(aForm && aForm->DataLayout);
        QApplication::processEvents();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(aForm->height(), screen.height());
        EXPECT_LE(aForm->width(), screen.width());
        const QWidget *content = aForm->DataLayout->widget();
        ASSERT_TRUE(content);
        // The check applies where the layout has 200 pixels to spare. On a screen 1000 high, a
        // layout of 700 must be wholly in view, while one of 800 or more is let off and may
        // scroll.
        if (content->sizeHint().height() + 200 < screen.height()) {
            EXPECT_GE(aForm->DataLayout->viewport()->height(), content->sizeHint().height())
                << "the layout's editors all in view: " << aForm->width() << "x" << aForm->height();
        }
    }
    QStringList Checks() const { return Told(TvqDialogKind::Check); }
    // Counts the whole table, other people's rows included, so tests compare it with a count taken
    // at their start and not with a fixed number.
    int Organisations() { return Value(QStringLiteral("SELECT COUNT(*) FROM \"Organisations\"")).toInt(); }
    std::unique_ptr<QWidget> Host;
};

// A new record of an empty grid, from its Options item and from its centre button alike: one
// question, nothing written until the post, a refused post naming the field in words, and the
// centre button gone once the grid has rows.
TEST_F(EditFormsTest, ANewRecordOfAnEmptyGridIsWrittenOnlyByItsPost)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Organisations"));
    TvqBOViewGrid *grid = GridOf(QStringLiteral("Organisations"));
    ASSERT_TRUE(bo && grid);
    // The filter uses the same pattern as the cleanup. The grid therefore starts empty however
    // full the table is, and the records posted below, "Road test 0" and "Road test 1", fall
    // inside it.
    grid->LoadGrid(QStringLiteral("Road"), QStringLiteral(" WHERE \"Name\" LIKE 'Road test%' "), QString(),
                   0);
    ASSERT_TRUE(grid->QueryActive());
    ASSERT_EQ(grid->Q()->RecordCount(), 0);
    EXPECT_TRUE(grid->AddDataButton->isVisible());
    const int before = Organisations();
    // The second round depends on the first: round 0 posts a row, so round 1 begins with a grid of
    // one row. The table goes from before to before + 1, then to before + 2.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Cleared in both rounds, because the check below compares the full list of questions and
        // would also see those of the round before.
        Responder.Asked.clear();
        Responder.Answer(true);
        // The centre button of the empty grid, then the Options item of a grid with a row.
        if (round == 0)
            grid->AddDataButton->click();
        else
            Item(grid->OptionsMenu(), QStringLiteral("Add data-record to this grid"))->trigger();
        EXPECT_EQ(Checks(), QStringList{QStringLiteral("Add data record to \"Organisations\"?")});
        EXPECT_TRUE(Responder.Unanswered.isEmpty());
        EXPECT_EQ(bo->State(), dsInsert);
        // The expected count includes the row posted by the previous round, so it is before in
        // round 0 and before + 1 in round 1.
        EXPECT_EQ(Organisations(), before + round) << "nothing written by starting the record";
        auto *form = dynamic_cast<TvqFrameworkForm *>(bo->HolderForm());
        ASSERT_TRUE(form && form->isVisible());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Data for: NEW RECORD: Organisations"));
        ExpectWholeLayoutShown(form);
        Shot(form, QStringLiteral("new_organisation_%1").arg(round));

        // Posted without its name: refused in the program's words, still nothing written.
        try {
            // The handler is called directly so that its exception reaches the catch below. Sent
            // through click() it would have to pass through Qt's signal delivery, which does not
            // support exceptions.
            form->tbPostClick(form->tbPost);
            ADD_FAILURE() << "a record without its name was posted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Please fill in \"Name\": this record cannot be saved without it."));
        }
        // The refusal must leave the record in insert state, since the same window is filled in
        // and posted again below.
        EXPECT_EQ(bo->State(), dsInsert);
        EXPECT_EQ(Organisations(), before + round);

        auto *name =
            qobject_cast<QLineEdit *>(form->DataLayout->FindControlByFieldName(QStringLiteral("Name")));
        ASSERT_TRUE(name);
        name->setFocus();
        // Typing sends real key events, and with them the edit signals that setText() would not
        // give, so the control passes its value on as it does for a person.
        QTest::keyClicks(name, QStringLiteral("Road test %1").arg(round));
        form->tbPost->click();
        EXPECT_EQ(bo->State(), dsBrowse);
        EXPECT_EQ(Organisations(), before + round + 1);
        // The full name is matched, so the answer is 1 in both rounds; a record written twice by
        // one post would give 2.
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Organisations\" WHERE \"Name\" = :N"),
                        {{QStringLiteral("N"), QStringLiteral("Road test %1").arg(round)}})
                      .toInt(),
                  1);
        // The test does not reload the grid after the post, so the new row has to get there by the
        // grid's own doing: 1 row, then 2.
        EXPECT_EQ(grid->Q()->RecordCount(), round + 1) << "the grid follows the posted record";
        EXPECT_FALSE(grid->AddDataButton->isVisible()) << "no centre button over the rows";
        // Asked again after the post, because the check on the questions above was made before the
        // record was filled in and saved.
        EXPECT_FALSE(Checks().contains(QStringLiteral("No record selected, insert new record?")));
        Shot(Host.get(), QStringLiteral("organisations_grid_%1").arg(round));
    }
}

// Opening an empty grid's "row" is the same road: no question about an empty record, nothing written.
TEST_F(EditFormsTest, OpeningTheNoRowOfAnEmptyGridStartsTheSameNewRecord)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Organisations"));
    TvqBOViewGrid *grid = GridOf(QStringLiteral("Organisations"));
    ASSERT_TRUE(bo && grid);
    grid->LoadGrid(QStringLiteral("Road"), QStringLiteral(" WHERE \"Name\" LIKE 'Road test%' "), QString(),
                   0);
    const int before = Organisations();
    // The refusal must come first. Accepting leaves the object in insert state, and a refusal
    // tried after that would find dsInsert and fail.
    for (const bool yes : {false, true}) {
        Responder.Asked.clear();
        Responder.Answer(yes);
        grid->GridView()->setFocus();
        QTest::keyClick(grid->GridView(), Qt::Key_Return);
        EXPECT_EQ(Checks(), QStringList{QStringLiteral("Add data record to \"Organisations\"?")});
        EXPECT_FALSE(
            Told(TvqDialogKind::Check).contains(QStringLiteral("No record selected, insert new record?")));
        // Holds for both answers: a yes starts the record but does not post it.
        EXPECT_EQ(Organisations(), before);
        EXPECT_EQ(bo->State() == dsInsert, yes);
    }
}

// Adds a customer with a discount of 5 and a product priced at 12.5, the figures that the line
// tests look for on screen and in the table.
class InvoiceFormsTest : public EditFormsTest
{
  protected:
    void SetUp() override
    {
        EditFormsTest::SetUp();
        PutCustomer(Cust, QStringLiteral("Road Deli"), {{QStringLiteral("SalesDiscount"), 5}});
        PutEmail(7300011, Cust, QStringLiteral("accounts@roaddeli.example"));
        Side().Exec(
            QStringLiteral("INSERT IGNORE INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, 'Road Oats')"),
            {{QStringLiteral("ID"), Product}});
        // The insert above leaves an existing product untouched, so the status is set by a
        // statement of its own that covers both a new row and an old one.
        Side().Exec(QStringLiteral("UPDATE \"Products\" SET \"StatusID\" = 10451 WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), Product}});
        // The price row has the product's own ID as its key. If it exists, its price is put back
        // to 12.5 and its IntraStatID cleared, so changes made by earlier runs do not show in the
        // tests.
        Side().Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\") VALUES (:ID, 12.5) "
                                   "ON DUPLICATE KEY UPDATE \"SalePrice\" = 12.5, \"IntraStatID\" = NULL"),
                    {{QStringLiteral("ID"), Product}});
        // The e-mail test expects exactly one communication for this customer, so those of earlier
        // tests have to go.
        Side().Exec(QStringLiteral("DELETE FROM \"Communications\" WHERE \"OrganisationsID\" = :O"),
                    {{QStringLiteral("O"), Cust}});
        Invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
        Lines = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // pointers without checking them.
        ASSERT_TRUE(Invoices && Lines);
    }
    // Setting the ID is what brings up the invoice's window. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value; callers assert the pointer themselves.
    TvqFrameworkForm *OpenInvoice(int aID)
    {
        Invoices->SetID(aID);
        auto *form = dynamic_cast<TvqFrameworkForm *>(Invoices->HolderForm());
        EXPECT_TRUE(form && form->isVisible());
        return form;
    }
    // Picks the product in the line's lookup as a person does: the drop-down, the item, Enter.
    static void Pick(TvqDBLookup *aLookup, int aID)
    {
        TvqDBSearchableIDCombo *combo = aLookup->SearchableCombo;
        combo->Edit()->setFocus();
        QTest::mouseClick(combo->Button(), Qt::LeftButton);
        // On failure this leaves Pick but not the test, which then fails on the values that the
        // pick should have filled in.
        ASSERT_TRUE(combo->DroppedDown());
        // The item is found by ID and not by its text, so another product of the same name cannot
        // be picked by mistake.
        combo->SearchableList->Find(aID);
        ASSERT_EQ(combo->SearchableList->ID(), aID);
        QTest::keyClick(combo->SearchableList, Qt::Key_Return);
        EXPECT_FALSE(combo->DroppedDown());
    }
    // Both are looked up by name in SetUp and are not owned here, so nothing in the fixture
    // deletes them.
    TvqBusinessObject *Invoices = nullptr;
    TvqBusinessObject *Lines = nullptr;
};

// "Add new SalesInvoiceItems" opens the line at a size that shows its layout, titled with what it
// edits; picking the product shows its price and the customer's discount before the line is posted.
TEST_F(InvoiceFormsTest, ANewLineOpensWholeAndShowsItsPriceAsTheProductIsPicked)
{
    const int order = NewOrder(Cust);
    TvqFrameworkForm *invoice = OpenInvoice(order);
    ASSERT_TRUE(invoice);
    // The second round adds another line to the same invoice after the first window was closed, so
    // it shows that the window opens again at full size, with the new-record title and with fresh
    // values.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QAction *add =
            MenuItem(invoice->MainToolbar->pmNewItems, QStringLiteral("Add new SalesInvoiceItems"));
        ASSERT_TRUE(add);
        add->trigger();
        auto *line = dynamic_cast<TvqFrameworkForm *>(Lines->HolderForm());
        ASSERT_TRUE(line && line->isVisible());
        EXPECT_EQ(line->windowTitle(), QStringLiteral("Data for: NEW RECORD: SalesInvoiceItems"));
        ExpectWholeLayoutShown(line);
        auto *product = qobject_cast<TvqDBLookup *>(
            line->DataLayout->FindControlByFieldName(QStringLiteral("ProductsID")));
        auto *price =
            qobject_cast<QLineEdit *>(line->DataLayout->FindControlByFieldName(QStringLiteral("SalePrice")));
        auto *discount = qobject_cast<QLineEdit *>(
            line->DataLayout->FindControlByFieldName(QStringLiteral("DiscountPercent")));
        auto *qty =
            qobject_cast<QLineEdit *>(line->DataLayout->FindControlByFieldName(QStringLiteral("QtyOrdered")));
        // A null here means that the layout has no control for the field, or one of another class
        // than expected.
        ASSERT_TRUE(product && price && discount && qty);
        Pick(product, Product);
        // Read before the quantity is typed or anything is posted, so these texts can come only
        // from the pick: 12.5 shows as "12.50" and the discount of 5 as "5.00".
        EXPECT_EQ(price->text(), QStringLiteral("12.50")) << "the price shows as the product is picked";
        EXPECT_EQ(discount->text(), QStringLiteral("5.00")) << "and the customer's discount";
        Shot(line, QStringLiteral("new_invoice_line_%1").arg(round));
        qty->setFocus();
        QTest::keyClicks(qty, QStringLiteral("3"));
        line->tbPost->click();
        EXPECT_EQ(Lines->State(), dsBrowse);
        // Checks that what was shown is what was stored. The count must go from 1 to 2; a second
        // post that overwrote the first line would leave it at 1.
        EXPECT_EQ(Value(QStringLiteral(
                            "SELECT COUNT(*) FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = :S AND "
                            "\"ProductsID\" = :P AND \"SalePrice\" = 12.5 AND \"DiscountPercent\" = 5 AND "
                            "\"QtyOrdered\" = 3"),
                        {{QStringLiteral("S"), order}, {QStringLiteral("P"), Product}})
                      .toInt(),
                  round + 1);
        EXPECT_NE(line->windowTitle(), QStringLiteral("Data for: NEW RECORD: SalesInvoiceItems"));
        // The title must not lose its record's description altogether, which the check above would
        // let through.
        EXPECT_NE(line->windowTitle(), QStringLiteral("Data for: "));
        // Closed here so that the visibility check of the next round proves a new opening.
        line->close();
    }
}

// Once closed, the line's window stays closed whatever the invoice does next.
TEST_F(InvoiceFormsTest, AClosedLineWindowStaysClosed)
{
    const int order = NewOrder(Cust);
    TvqFrameworkForm *invoice = OpenInvoice(order);
    ASSERT_TRUE(invoice);
    MenuItem(invoice->MainToolbar->pmNewItems, QStringLiteral("Add new SalesInvoiceItems"))->trigger();
    auto *line = dynamic_cast<TvqFrameworkForm *>(Lines->HolderForm());
    ASSERT_TRUE(line);
    Pick(qobject_cast<TvqDBLookup *>(line->DataLayout->FindControlByFieldName(QStringLiteral("ProductsID"))),
         Product);
    line->tbPost->click();
    line->close();
    // The pointer is used to the end of the test, so closing has to hide the window and not delete
    // it.
    ASSERT_FALSE(line->isVisible());
    // A print, a record action and a new communication of the invoice.
    Responder.Answer(0).Answer(0).Answer(0).Answer(true).Answer(true);
    QAction *print = MenuItem(invoice->MainToolbar->pmPrintReports, QStringLiteral("Print Invoice"));
    ASSERT_TRUE(print);
    print->trigger();
    EXPECT_FALSE(line->isVisible()) << "after printing";
    QAction *pdf = MenuItem(invoice->MainToolbar->pmActions, QStringLiteral("Save As PDF"));
    ASSERT_TRUE(pdf);
    pdf->trigger();
    EXPECT_FALSE(line->isVisible()) << "after a record action";
    EXPECT_GT(HDDataFunctions()->CreateAutomatedEmail(Cust, order, QStringLiteral("SalesInvoices"),
                                                      QStringLiteral("Sales Invoice"), QString(), 0),
              0);
    EXPECT_FALSE(line->isVisible()) << "after a new communication";
    // This is the same call that opened the invoice at the start, now made with the ID it already
    // has.
    Invoices->SetID(order);
    EXPECT_FALSE(line->isVisible()) << "after the invoice is opened again";
}

// "Email Invoice" queues the invoice's PDF for the customer and says so; for a customer without an
// address it says that, makes nothing, and offers the customer's record to add one.
// (Each case in a test of its own: a record action's second use is another fault's.)
class EmailInvoiceTest : public InvoiceFormsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(EmailInvoiceTest, QueuesThePdfAndSaysSoOrOffersTheCustomersRecord)
{
    // This customer is given no e-mail row. It is written in both cases but used only when the
    // parameter is false.
    const int NoMail = 7300002;
    PutCustomer(NoMail, QStringLiteral("Road No Mail"));
    {
        const int customer = GetParam() ? Cust : NoMail;
        const int order = NewOrder(customer);
        // The line is written straight to the table before the invoice is opened, so the window
        // finds it there.
        Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                                   "\"SalePrice\", \"QtyOrdered\", \"QtySent\") VALUES (:S, :P, 12.5, 2, 2)"),
                    {{QStringLiteral("S"), order}, {QStringLiteral("P"), Product}});
        TvqFrameworkForm *invoice = OpenInvoice(order);
        ASSERT_TRUE(invoice);
        Responder.Asked.clear();
        Responder.Answer(0).Answer(true);
        QAction *email = MenuItem(invoice->MainToolbar->pmActions, QStringLiteral("Email Invoice"));
        ASSERT_TRUE(email);
        email->trigger();
        // The order of the columns matters: row[0] to row[3] below are read by position.
        const TEngineResult queued = Side().Query(
            QStringLiteral("SELECT \"WhoToList\", \"FileAttachments\", \"LinkTable\", \"LinkID\" FROM "
                           "\"Communications\" WHERE \"OrganisationsID\" = :O"),
            {{QStringLiteral("O"), customer}});
        const QStringList told = Told(TvqDialogKind::Message);
        if (customer == Cust) {
            // Fatal, because first() on an empty list is undefined.
            ASSERT_EQ(queued.Rows.size(), 1);
            const QVector<QVariant> row = queued.Rows.first();
            EXPECT_EQ(row[0].toString(), QStringLiteral("Road Deli <accounts@roaddeli.example>"));
            // The stored value has one extra character at each end of the path, so a text of 12
            // characters yields the 10 in between. It must hold at least two characters for
            // chopped(1) to be valid.
            const QString file = row[1].toString().mid(1).chopped(1);
            // The file must really be on disk; a path in the table alone is not enough.
            EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf")) && QFileInfo::exists(file))
                << file.toStdString();
            EXPECT_EQ(row[2].toString(), QStringLiteral("SalesInvoices"));
            EXPECT_EQ(row[3].toInt(), order);
            EXPECT_TRUE(told.contains(QStringLiteral(
                "The Sales Invoice is queued to be e-mailed to Road Deli <accounts@roaddeli.example> "
                "with its PDF attached.\r\"Send Emails\" sends it.")))
                << told.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(queued.Rows.isEmpty());
            EXPECT_TRUE(told.contains(QStringLiteral("No email address has been entered on the system for "
                                                     "Road No Mail. \r\nPlease add one and try "
                                                     "again.")))
                << told.join(u'|').toStdString();
            EXPECT_TRUE(
                Checks().contains(QStringLiteral("Open \"Road No Mail\" to add an e-mail address now?")));
            TvqBusinessObject *organisations = BusinessObjectByName(QStringLiteral("Organisations"));
            EXPECT_EQ(organisations->ID(), NoMail) << "the customer's record is opened to add one";
            EXPECT_TRUE(organisations->Visible());
            EXPECT_EQ(Value(QStringLiteral(
                                "SELECT COUNT(*) FROM \"FileNotes\" WHERE \"LinkTable\" = 'SalesInvoices' "
                                "AND \"LinkID\" = :ID"),
                            {{QStringLiteral("ID"), order}})
                          .toInt(),
                      0)
                << "no PDF made for an e-mail that cannot go";
        }
    }
}

// Bool() gives false and then true, and both run as separate tests with their own SetUp and
// TearDown.
INSTANTIATE_TEST_SUITE_P(Customer, EmailInvoiceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &aInfo) {
                             // GoogleTest allows just letters, digits and underscores in these
                             // names and wants them unique, so they are written without spaces.
                             return aInfo.param ? std::string("WithAnAddress")
                                                : std::string("WithoutAnAddress");
                         });

} // namespace
