/*
 * Plays one working day of a small firm through the program's own windows, checking what was
 * stored, shown, printed, exported and e-mailed. RunDay calls twelve steps in a fixed order, and
 * they pass data on through members such as CustomerID, ProductIDs and InvoiceID and through edit
 * forms left open, so moving or dropping a step upsets later ones. Helpers such as NewRecord,
 * OpenFromGrid and TickRow do the clicking and typing, while the expected money is worked out here
 * from RoadProducts, apart from the program. After a step RunDay compares the row counts of the
 * database with StepRows. IdleNs and TestWorkNs gather waiting and the test's own work, so that
 * the day's reported time is the program's.
 */
#include "road_fixture.h"

#include "app/uAppGrids.h"
#include "app/uMainForm.h"
#include "controls/uChangePasswordForm.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uInputDialogs.h"
#include "controls/uInputForms.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uPasswordHash.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "forms/uForms.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/DateFormats.h"
#include "tests/support/CsvReadBack.h"
#include "tests/support/MailPeers.h"
#include "views/uCharts.h"
#include "views/uCubes.h"
#include "views/uDashboards.h"
#include "views/uKanbanBoards.h"

#include <QAbstractBarSeries>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QXYSeries>
#include <cmath>
#include <cstdio>

namespace {

// The firm's three products of the day: name, code, sale price, VAT rate (percent).
struct TRoadProduct
{
    const char *Name;
    const char *Code;
    // Pounds as typed into the form. Sums go through Pence first, so that the binary fraction of a
    // price such as 2.15 does not reach the rounding.
    double Price;
    // Also the key of the maps that group net amounts by rate. Equal rates must be written as the
    // same number to fall into one group.
    double VAT;
};
// The order is relied on: ProductIDs is filled in parallel with it, invoice lines take entry i %
// 3, the purchase and the stock counts take entries 0 and 1, and the distributor's order takes 0
// and 2. No name may begin with or contain another, because Pick matches the beginning of a name
// and the PDF check searches for it in the text. The two different rates are what make the
// accounting file two lines long.
constexpr TRoadProduct RoadProducts[] = {
    {"Oat Biscuits 200g", "OB200", 1.25, 20},
    {"Rapeseed Oil 1L", "RO1000", 3.40, 0},
    {"Sea Salt Flakes 250g", "SS250", 2.15, 20},
};
// Must stay a whole number of percent, since LineValue and RoadNetByRate round it to one before
// multiplying. A rate of 2.5 would be reckoned as 3.
constexpr double RoadDiscount = 5; // the customer's sales discount, percent
// Products repeat every 3 lines and quantities every 7, so no pair of product and quantity comes
// twice within 21 lines. StepRows uses this number for the item rows, but the EditHistory figure
// beside it is written by hand and has to be changed with it.
constexpr int RoadLines = 20;

// Pounds to pence, as the price was typed.
qint64 Pence(double aPounds)
{
    // Rounded rather than cut, because a product such as 1.15 * 100 can land just below 115 in
    // binary and a plain cast would lose a penny.
    return std::llround(aPounds * 100);
}

// A line's value by hand: quantity times price, less the discount, to the penny with halves
// rounded up, worked in whole numbers so no binary fraction tips a half.
double LineValue(int aQty, double aPrice, double aDiscount)
{
    // Quantity times pence times percent gives hundredths of a penny, which are ten-thousandths of
    // a pound. Six at 2.15 less 5 percent is 6 * 215 * 95 = 122550, that is 12.255 pounds exactly.
    const qint64 tenThousandths = aQty * Pence(aPrice) * (100 - std::llround(aDiscount));
    // Adding 50 before the whole division lifts a half to the next penny: 122550 becomes 122600
    // and gives 1226, so 12.26. One at 1.25 gives 11875, then 11925, then 119, so 1.19. This holds
    // for amounts of zero or more, as whole division cuts towards zero.
    const qint64 pence = (tenThousandths + 50) / 100; // whole pence, halves up
    return double(pence) / 100;
}

// A sum of money to the penny, halves up.
double Money(double aValue)
{
    // Rounding first to four decimals removes the binary noise that would tip a half the wrong
    // way: 1.005 becomes 10050, then 10100, then 101 pence. VAT of 20 percent on 76.16 is 15.232,
    // which becomes 152320, then 152370, then 1523 pence. Like LineValue it suits sums of zero or
    // more.
    const qint64 pence = (std::llround(aValue * 10000) + 50) / 100; // whole pence, halves up
    return double(pence) / 100;
}

// A date as typed into a date editor's sections: the digits of the user's short format, each
// section moving on to the next once it is full.
// A date as typed into a date editor: the user's short format, its day and month without a
// leading zero (a zero alone is no month yet).
QString DateKeys(const QDate &aDate)
{
    // Taken from the default locale on each call, so the typed text follows whatever date order
    // and separators that locale has.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    format.replace(QStringLiteral("dd"), QStringLiteral("d"))
        .replace(QStringLiteral("MM"), QStringLiteral("M"));
    // With a short format of dd/MM/yyyy, 5 March 2026 comes out as 5/3/2026. The separators are
    // part of the text and are typed as keys too.
    return QLocale().toString(aDate, format);
}

} // namespace

namespace {

// Notes the table of each edit form as it is first shown.
class TShownForms : public QObject
{
  public:
    // Keeps a reference to the caller's set, not a copy, so the set has to outlive this object.
    // The fixture owns both and destroys the filter in TearDown.
    explicit TShownForms(QSet<QString> &aTables) : FTables(aTables) {}

  protected:
    // Installed on the application object, so it sees the events of the widgets before they do. It
    // runs for every event there, which is why the cheap test of the type comes before the cast.
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override
    {
        // A form shown before it has a business object has no table to note and is passed over.
        // Showing a form again changes nothing, since the set holds a table once.
        if (aEvent->type() == QEvent::Show)
            if (auto *form = qobject_cast<TvqBusObjForm *>(aWatched); form && form->BusinessObject)
                FTables.insert(form->BusinessObject->TableName());
        // False lets the event go on to its widget. Returning true would swallow it, and the form
        // would miss its own show event.
        return false;
    }

  private:
    QSet<QString> &FTables;
};

} // namespace

void TRoadDayTest::SetUp()
{
    // Installed before the program starts, so a form it shows itself is seen too.
    FShownForms = std::make_unique<TShownForms>(FShownTables);
    // Qt drops an event filter by itself when the filter object is destroyed, so there is no
    // matching removal in TearDown.
    QCoreApplication::instance()->installEventFilter(FShownForms.get());
    TProgramTest::SetUp();
}

void TRoadDayTest::TearDown()
{
    // The base goes first so that the filter and the set it writes to still exist while the
    // program's windows are taken down.
    TProgramTest::TearDown();
    FShownForms.reset();
}

// OpenInGrid asks this to tell a first opening of a table's form from a later one, and
// FirstAdministrator asks it to be sure that no person's record was shown before. Tables are added
// by the filter as forms appear; they are not taken out again.
const QSet<QString> &TRoadDayTest::ShownTables() const
{
    return FShownTables;
}

// Looks the editor up through Editor and reports a missing one by table and field name. The
// failure is of the non-fatal kind, because a gtest ASSERT cannot be used in a function that
// returns a value, so the caller gets the null pointer and carries on.
QWidget *TRoadDayTest::Field(TvqBusObjForm *aForm, const QString &aFieldName)
{
    QWidget *w = Editor(aForm, aFieldName);
    if (!w)
        ADD_FAILURE() << "The edit form of "
                      << (aForm && aForm->BusinessObject ? aForm->BusinessObject->TableName().toStdString()
                                                         : std::string("?"))
                      << " has no editor for " << aFieldName.toStdString();
    return w;
}

// Opens the table's grid from its tile as a person would and hands over to NewRecordIn for the new
// record. Null means that a failure has already been recorded, so callers need only stop.
TvqBusObjForm *TRoadDayTest::NewRecord(const QString &aTableName, const QString &aTileCaption)
{
    TriggerTileItem(aTableName, aTileCaption, {QStringLiteral("All Records")});
    // When several visible grids show the same table, the last one found is taken.
    TvqBOViewGrid *grid = nullptr;
    for (TvqBOViewGrid *g : Main->findChildren<TvqBOViewGrid *>())
        if (g->isVisible() && g->GetTableName() == aTableName)
            grid = g;
    if (!grid) {
        ADD_FAILURE() << "\"All Records\" of " << aTileCaption.toStdString() << " showed no grid";
        return nullptr;
    }
    return NewRecordIn(grid);
}

// Starts a record from a grid that is already open, which the dashboard step needs because its
// Resources grid comes from the System menu and not from a tile. The grid's own add button is used
// where it is shown, otherwise the same command from the Options menu.
TvqBusObjForm *TRoadDayTest::NewRecordIn(TvqBOViewGrid *aGrid)
{
    TvqBOViewGrid *grid = aGrid;
    // Read before the click, so that looking up the form and wording the failure do not depend on
    // the grid afterwards.
    const QString aTableName = grid->GetTableName();
    // The one question of a new record; nothing is written until the post.
    Responder.Answer(true);
    if (grid->AddDataButton && grid->AddDataButton->isVisible())
        QTest::mouseClick(grid->AddDataButton, Qt::LeftButton);
    else
        TriggerOpened({QStringLiteral("Options"), QStringLiteral("Add data-record to this grid")}, grid);
    Settle();
    // Drops an answer that was not asked for. Left in the queue, it would answer some later,
    // unrelated question with yes.
    Responder.ClearAnswers();
    TvqBusObjForm *form = EditForm(aTableName);
    if (!form)
        ADD_FAILURE() << "\"Add data-record to this grid\" of " << aTableName.toStdString()
                      << " showed no edit form";
    return form;
}

// Runs the event loop until aDone holds or the time is up, and returns which of the two happened.
// The condition is tested before the deadline, so it is tried at least once even with a timeout of
// zero, and once more after the last pass. The deadline is looked at between passes only, so a
// slow event handler can overrun it.
bool TRoadDayTest::Until(const std::function<bool()> &aDone, int aTimeoutMs)
{
    const QDeadlineTimer deadline(aTimeoutMs);
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    while (!aDone()) {
        if (deadline.hasExpired())
            return false;
        QElapsedTimer pass;
        pass.start();
        // Qt keeps deferred deletes back until control returns to the loop they were posted from.
        // A test that spins the loop itself never returns there, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A pass that found no event to handle is waiting, and its time goes to IdleNs for
        // ProgramMs to take off. Passes that handled something count as the program's time, and so
        // does the time spent in aDone.
        if (!events->processEvents(QEventLoop::AllEvents))
            IdleNs() += pass.nsecsElapsed();
    }
    return true;
}

// Takes the idle time gathered since the start off the elapsed time. If 900 ms have passed and
// IdleNs grew by 250 ms meanwhile, the result is 650. The caller must read IdleNs at the moment it
// starts the timer, or idle time from before would be taken off as well.
qint64 TRoadDayTest::ProgramMs(const QElapsedTimer &aSince, qint64 aIdleAtStart)
{
    return (aSince.nsecsElapsed() - (IdleNs() - aIdleAtStart)) / 1000000;
}

// Closes a step with a picture and a check of what the program said. FaultsSaid covers everything
// said up to now, so a fault from an earlier step is reported again by the later ones; the first
// step named is where it arose.
void TRoadDayTest::EndStep(const QString &aShot)
{
    Screenshot(aShot);
    EXPECT_TRUE(FaultsSaid().isEmpty())
        << aShot.toStdString() << ": " << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// Only notes the step and the reason; the step itself has to return. RunDay sees the list grow,
// forgives that step its row counts, and marks the whole test as skipped at the end.
void TRoadDayTest::SkipStep(const QString &aStep, const QString &aWhy)
{
    SkippedSteps << aStep + QStringLiteral(" (") + aWhy + u')';
}

// An unset variable reads as empty text and means no. Case does not matter, but values other than
// these three, such as "on", also mean no.
bool TRoadDayTest::UnderCI()
{
    const QByteArray ci = qgetenv("CI").toLower();
    return ci == "1" || ci == "true" || ci == "yes";
}

QString TRoadDayTest::PdfText(const QString &aFile)
{
    QElapsedTimer reading;
    reading.start();
    QProcess text;
    // The layout option keeps the figures of a printed row on one text line, which the line checks
    // of InvoicePDF rely on. The final dash sends the text to standard output instead of a file.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aFile, QStringLiteral("-")});
    // Blocks without running the event loop, so the program under test does nothing meanwhile. If
    // the tool is not installed the wait returns false, which fails the test, and the text given
    // back is empty.
    const bool done = text.waitForFinished(20000);
    EXPECT_TRUE(done && text.exitCode() == 0) << "pdftotext could not read " << aFile.toStdString();
    // Reading the file back is the test's work, not the program's, so RunDay takes this time off
    // the day.
    TestWorkNs += reading.nsecsElapsed();
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Stands in front of the base method so that the pictures taken in the steps are timed into
// TestWorkNs and do not count as the program's time.
QString TRoadDayTest::Screenshot(const QString &aName, QWidget *aWidget)
{
    QElapsedTimer taking;
    taking.start();
    QString file = TProgramTest::Screenshot(aName, aWidget);
    TestWorkNs += taking.nsecsElapsed();
    return file;
}

// Counts the rows of each base table of the current database, in two queries: one for the table
// names and one that joins all the counts with UNION ALL. Real counts are needed here, because the
// row figures in information_schema are only estimates for some storage engines.
QMap<QString, qint64> TRoadDayTest::RowCounts()
{
    QElapsedTimer counting;
    counting.start();
    const TEngineResult tables = Side().Query(
        QStringLiteral("SELECT \"TABLE_NAME\" FROM information_schema.\"TABLES\" WHERE \"TABLE_SCHEMA\" = "
                       "DATABASE() AND \"TABLE_TYPE\" = 'BASE TABLE' ORDER BY \"TABLE_NAME\""));
    QStringList counts;
    // Each table gives one branch holding its name as a text and its count. The name is therefore
    // quoted twice, once as a string and once as an identifier.
    for (const QVariantList &t : tables.Rows)
        counts << QStringLiteral("SELECT %1, COUNT(*) FROM %2")
                      .arg(TEngineConnection::QuoteString(t.value(0).toString()),
                           TEngineConnection::QuoteIdentifier(t.value(0).toString()));
    QMap<QString, qint64> out;
    // With no tables there would be an empty statement to run, so the result stays an empty map.
    if (!counts.isEmpty())
        for (const QVariantList &r : Side().Query(counts.join(QStringLiteral(" UNION ALL "))).Rows)
            out.insert(r.value(0).toString(), r.value(1).toLongLong());
    TestWorkNs += counting.nsecsElapsed();
    return out;
}

// The change in row counts that each step must cause. A table not listed must not change, and a
// step not listed, such as first_administrator, must change none. The keys have to match the names
// in RunDay letter for letter, because an unknown name gives an empty map without complaint. Only
// the difference counts, so a row added and removed within one step does not show.
const QHash<QString, QMap<QString, qint64>> &TRoadDayTest::StepRows()
{
    // EditHistory is the program's own record of each change; OIDCounters numbers a new order.
    static const QHash<QString, QMap<QString, qint64>> rows = {
        {QStringLiteral("customer_and_person"),
         {{QStringLiteral("Organisations"), 1},
          {QStringLiteral("Customers"), 1},
          {QStringLiteral("People"), 1},
          {QStringLiteral("EditHistory"), 6}}},
        {QStringLiteral("products"),
         {{QStringLiteral("Products"), 3},
          {QStringLiteral("SalesDetails"), 3},
          {QStringLiteral("EditHistory"), 12}}},
        {QStringLiteral("sales_invoice"),
         {{QStringLiteral("SalesInvoices"), 1},
          {QStringLiteral("SalesInvoiceItems"), RoadLines},
          {QStringLiteral("OIDCounters"), 2},
          {QStringLiteral("EditHistory"), 42}}},
        {QStringLiteral("print_invoice"),
         {{QStringLiteral("FileNotes"), 1}, {QStringLiteral("EditHistory"), 1}}},
        {QStringLiteral("email_invoice"),
         {{QStringLiteral("EmailAddresses"), 1},
          {QStringLiteral("Communications"), 1},
          {QStringLiteral("FileNotes"), 1},
          {QStringLiteral("EditHistory"), 7}}},
        {QStringLiteral("stock_purchase"),
         {{QStringLiteral("Organisations"), 1},
          {QStringLiteral("StockPurchases"), 1},
          {QStringLiteral("StockPurchaseItems"), 2},
          {QStringLiteral("FileNotes"), 1},
          {QStringLiteral("OIDCounters"), 2},
          {QStringLiteral("EditHistory"), 16}}},
        {QStringLiteral("stock_count"),
         {{QStringLiteral("StockCounts"), 2}, {QStringLiteral("EditHistory"), 4}}},
        {QStringLiteral("accounting_and_distributor_files"),
         {{QStringLiteral("SalesInvoices"), 1},
          {QStringLiteral("SalesInvoiceItems"), 2},
          {QStringLiteral("EditHistory"), 10},
          {QStringLiteral("EmailAddresses"), 1},
          {QStringLiteral("Communications"), 1}}},
        {QStringLiteral("diary_and_dashboard"),
         {{QStringLiteral("Events"), 1},
          {QStringLiteral("Resources"), 3},
          {QStringLiteral("EditHistory"), 8}}},
        {QStringLiteral("second_user"),
         {{QStringLiteral("People"), 1}, {QStringLiteral("Staff"), 1}, {QStringLiteral("EditHistory"), 5}}},
        {QStringLiteral("administrator_again"), {{QStringLiteral("EditHistory"), 1}}},
    };
    return rows;
}

void TRoadDayTest::RunDay()
{
    // The order follows the data: the invoice needs the customer and the products, the PDF and the
    // e-mail need the invoice form that step 4 leaves open, and the accounting file needs the
    // invoice to be marked invoiced by the e-mail step. A new step needs its name here and its
    // rows in StepRows.
    const std::pair<const char *, void (TRoadDayTest::*)()> steps[] = {
        {"first_administrator", &TRoadDayTest::FirstAdministrator},
        {"customer_and_person", &TRoadDayTest::CustomerAndPerson},
        {"products", &TRoadDayTest::Products},
        {"sales_invoice", &TRoadDayTest::SalesInvoice},
        {"print_invoice", &TRoadDayTest::InvoicePDF},
        {"email_invoice", &TRoadDayTest::EmailInvoice},
        {"stock_purchase", &TRoadDayTest::StockPurchase},
        {"stock_count", &TRoadDayTest::StockCount},
        {"accounting_and_distributor_files", &TRoadDayTest::AccountingAndDistributorFiles},
        {"diary_and_dashboard", &TRoadDayTest::DiaryAndDashboard},
        {"second_user", &TRoadDayTest::SecondUser},
        {"administrator_again", &TRoadDayTest::AdministratorAgain},
    };
    QElapsedTimer day;
    day.start();
    const qint64 idleAtStart = IdleNs();
    // Read before the first RowCounts, so that the time of this first count is taken off the day
    // too.
    const qint64 testWorkAtStart = TestWorkNs;
    QMap<QString, qint64> rows = RowCounts();
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        const qsizetype skippedBefore = SkippedSteps.size();
        // Marks where the step's history begins, so that a wrong count can be explained by the
        // step's own entries. COALESCE turns the null maximum of an empty table into 0.
        const int historyBefore =
            Value(QStringLiteral("SELECT COALESCE(MAX(\"ID\"), 0) FROM \"EditHistory\"")).toInt();
        QElapsedTimer t;
        t.start();
        // What escaped a step is the program's fault, named with the step; the day goes on.
        try {
            (this->*step)();
        } catch (const std::exception &e) {
            // An ASSERT that fails inside a step leaves just that step, and an exception is turned
            // into a failure here. Either way the row check below still runs and the next step
            // starts.
            ADD_FAILURE() << name << " threw: " << e.what();
        }
        // Plain elapsed time. Unlike the figure for the day, it still contains idle waiting,
        // screenshots and the reading back of files.
        Times.append({QStringLiteral("step_") + QString::fromLatin1(name), t.elapsed()});
        const bool leftOut = SkippedSteps.size() > skippedBefore;
        // Every table the step touched holds exactly the rows it made, and no other changed.
        const QMap<QString, qint64> now = RowCounts();
        // A copy of the shared table's entry, so the adjustment below leaves StepRows as it is.
        QMap<QString, qint64> expected = StepRows().value(QString::fromLatin1(name));
        // The sender typed into the queued e-mail is one more change the program records; a sales
        // address kept in the shared system database (by an earlier program) leaves it out.
        if (QLatin1String(name) == QLatin1String("email_invoice") && SenderTyped)
            ++expected[QStringLiteral("EditHistory")];
        QStringList changed;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            // A table that the step created has no earlier count and is measured from 0. Rows that
            // were removed give a negative figure.
            const qint64 made = it.value() - rows.value(it.key());
            // A table without an entry is expected to change by 0. A surprise reads like "People
            // +2 (expected 1)"; the plus sign is added by hand because a negative number brings
            // its own sign.
            if (made != expected.value(it.key()))
                changed << QStringLiteral("%1 %2%3 (expected %4)")
                               .arg(it.key(), made > 0 ? QStringLiteral("+") : QString())
                               .arg(made)
                               .arg(expected.value(it.key()));
        }
        // The program's record of the step's changes, for the reader of a wrong count.
        if (!changed.isEmpty()) {
            QStringList history;
            for (const QVariantList &h :
                 Side()
                     .Query(QStringLiteral(
                                "SELECT \"LinkTable\", \"ChangeType\", \"StatusID\" FROM \"EditHistory\" "
                                "WHERE \"ID\" > :ID ORDER BY \"ID\""),
                            {{"ID", historyBefore}})
                     .Rows)
                history << h.value(0).toString() + u':' + h.value(1).toString() + u':' +
                               h.value(2).toString();
            changed << QStringLiteral("the step's EditHistory: ") + history.join(u' ');
        }
        // A step left out (outside CI only) made less than a whole one.
        EXPECT_TRUE(changed.isEmpty() || leftOut)
            << "Rows after " << name << ": " << changed.join(QStringLiteral(", ")).toStdString();
        // The next step is measured from what is really there, not from what was expected, so one
        // wrong step does not make all the later ones fail.
        rows = now;
    }
    // Waiting and test work are both taken off: a day of 60 s with 10 s idle and 4 s of test work
    // is reported as 46 s. The plain wall time is kept beside it as day_wall.
    Times.append(
        {QStringLiteral("day"), ProgramMs(day, idleAtStart) - (TestWorkNs - testWorkAtStart) / 1000000});
    Times.append({QStringLiteral("day_wall"), day.elapsed()});
    // What the program said, for the reader of a failed day.
    if (HasFailure())
        for (const QString &text : Said())
            std::printf("said: %s\n", qPrintable(QString(text).replace(u'\r', u' ')));
    // Comes last so that the steps which can run do run. A test that has already failed stays
    // failed, since gtest does not let a skip hide a failure.
    if (!SkippedSteps.isEmpty())
        GTEST_SKIP() << "Steps not run: " << SkippedSteps.join(QStringLiteral("; ")).toStdString();
}

// ---- 1. the first administrator, made by the first log-on's window

void TRoadDayTest::FirstAdministrator()
{
    // The People row with a password is the administrator made at the first log-on. Exactly one is
    // expected, which also shows that the program's own starting rows bring no other account.
    const TEngineResult who = Side().Query(QStringLiteral(
        "SELECT \"ID\", \"SecurityLevelID\", \"FullName\" FROM \"People\" WHERE \"Password\" IS NOT NULL"));
    ASSERT_EQ(who.Rows.size(), 1);
    EXPECT_EQ(who.Rows[0][1].toInt(), HighestSecurityLevel);
    EXPECT_EQ(who.Rows[0][2].toString(), AdminName);
    EXPECT_EQ(DBObject()->FAuthorID, who.Rows[0][0].toInt());
    ASSERT_TRUE(Main->isVisible());
    EXPECT_TRUE(MenuAction({QStringLiteral("System")})) << "The administrator has the System menu";
    // Her own record, from the people's grid: the first record the program opens, its form made new.
    ASSERT_FALSE(ShownTables().contains(QStringLiteral("People"))) << "A person's record was shown already";
    // People must not have been shown before this, so OpenInGrid records the time as a cold
    // opening, with the form still to be made.
    TvqBusObjForm *own =
        OpenFromGrid(QStringLiteral("People"), QStringLiteral("People"), who.Rows[0][0].toInt());
    ASSERT_TRUE(own);
    EXPECT_EQ(Shown(Field(own, QStringLiteral("FirstName"))) + u' ' +
                  Shown(Field(own, QStringLiteral("LastName"))),
              AdminName);
    // Not each form offers Close, so the button is looked for first; ClickButton would fail the
    // test on a missing one.
    if (ToolButton(QStringLiteral("Close"), own))
        ClickButton(QStringLiteral("Close"), own);
    EndStep(QStringLiteral("01-first-administrator"));
}

// ---- 2. a customer with a sales discount, and a person of it

void TRoadDayTest::CustomerAndPerson()
{
    TvqBusObjForm *org = NewRecord(QStringLiteral("Organisations"), QStringLiteral("Organisations"));
    ASSERT_TRUE(org);
    Type(Field(org, QStringLiteral("Name")), QStringLiteral("Harbour Foods"));
    Type(Field(org, QStringLiteral("OrgCode")), QStringLiteral("HARB01"));
    ClickButton(QStringLiteral("Post"), org);
    // Read through the test's own session to the database, so the row found has really been stored
    // by the program and is not just shown in its form. The ID is kept for the person, the invoice
    // and the e-mail steps.
    CustomerID =
        Value(QStringLiteral("SELECT \"ID\" FROM \"Organisations\" WHERE \"Name\" = 'Harbour Foods'"))
            .toInt();
    ASSERT_GT(CustomerID, 0) << "The organisation was not stored";
    // The Customers row is a detail of the organisation and shares its ID, which is why the check
    // below looks it up by CustomerID. The discount typed here is the one each invoice line must
    // later pick up by itself.
    TriggerOpened({QStringLiteral("Detail data"), QStringLiteral("Add data for: Customers")}, org);
    Type(Field(org, QStringLiteral("SalesDiscount")), QString::number(RoadDiscount));
    ClickButton(QStringLiteral("Post"), org);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SalesDiscount\" FROM \"Customers\" WHERE \"ID\" = :ID"),
                    {{"ID", CustomerID}})
                  .toDouble(),
              RoadDiscount);
    Screenshot(QStringLiteral("02-customer"));

    TvqBusObjForm *person = NewRecord(QStringLiteral("People"), QStringLiteral("People"));
    ASSERT_TRUE(person);
    Type(Field(person, QStringLiteral("FirstName")), QStringLiteral("Tom"));
    Type(Field(person, QStringLiteral("LastName")), QStringLiteral("Baker"));
    Pick(Field(person, QStringLiteral("OrganisationsID")), QStringLiteral("Harbour"));
    EXPECT_TRUE(
        Shown(Field(person, QStringLiteral("OrganisationsID"))).startsWith(QStringLiteral("Harbour Foods")));
    ClickButton(QStringLiteral("Post"), person);
    const TEngineResult r = Side().Query(QStringLiteral(
        "SELECT \"ID\", \"OrganisationsID\" FROM \"People\" WHERE \"FullName\" = 'Tom Baker'"));
    ASSERT_EQ(r.Rows.size(), 1) << "The person was not stored once";
    PersonID = r.Rows[0][0].toInt();
    EXPECT_EQ(r.Rows[0][1].toInt(), CustomerID);
    // Nothing half-made is left behind.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"People\" WHERE \"FullName\" = ''")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Organisations\" WHERE \"Name\" = ''")).toInt(), 0);
    Screenshot(QStringLiteral("02-person"));

    // The customer opened again from the organisations' grid, as a person finds a record: the
    // form already made, shown again.
    if (TvqBusObjForm *open = EditForm(QStringLiteral("Organisations"));
        open && ToolButton(QStringLiteral("Close"), open))
        ClickButton(QStringLiteral("Close"), open);
    TvqBusObjForm *again =
        OpenFromGrid(QStringLiteral("Organisations"), QStringLiteral("Organisations"), CustomerID);
    Screenshot(QStringLiteral("02-organisations-grid"));
    ASSERT_TRUE(again) << "A double click on the customer's row opened no edit form";
    EXPECT_EQ(again->BusinessObject->ID(), CustomerID);
    EXPECT_EQ(Shown(Field(again, QStringLiteral("Name"))), QStringLiteral("Harbour Foods"));
    EndStep(QStringLiteral("02-customer-from-grid"));
}

// ---- 3. three products with sale prices and VAT rates

void TRoadDayTest::Products()
{
    // Each product is made in two parts on one form: the Products row first, then its SalesDetails
    // row with price and rate. The first Post is needed because the second row is found under the
    // product's ID.
    for (const TRoadProduct &p : RoadProducts) {
        TvqBusObjForm *form = NewRecord(QStringLiteral("Products"), QStringLiteral("Products"));
        ASSERT_TRUE(form);
        Type(Field(form, QStringLiteral("Name")), QString::fromLatin1(p.Name));
        Type(Field(form, QStringLiteral("ProdCode")), QString::fromLatin1(p.Code));
        // Sold and bought.
        Pick(Field(form, QStringLiteral("StatusID")), QStringLiteral("Active"));
        ClickButton(QStringLiteral("Post"), form);
        const int id = Value(QStringLiteral("SELECT \"ID\" FROM \"Products\" WHERE \"ProdCode\" = :C"),
                             {{"C", QString::fromLatin1(p.Code)}})
                           .toInt();
        ASSERT_GT(id, 0) << p.Name << " was not stored";
        EXPECT_EQ(
            Value(QStringLiteral("SELECT \"StatusID\" FROM \"Products\" WHERE \"ID\" = :ID"), {{"ID", id}})
                .toInt(),
            10451)
            << p.Name << " is not active";
        // Appended in the order of RoadProducts, so that ProductIDs.value(k) belongs to
        // RoadProducts[k] in the later steps.
        ProductIDs << id;
        TriggerOpened({QStringLiteral("Detail data"), QStringLiteral("Add data for: SalesDetails")}, form);
        Type(Field(form, QStringLiteral("SalePrice")), QString::number(p.Price, 'f', 2));
        Type(Field(form, QStringLiteral("VATRate")), QString::number(p.VAT, 'f', 0));
        ClickButton(QStringLiteral("Post"), form);
        const TEngineResult r = Side().Query(
            QStringLiteral("SELECT \"SalePrice\", \"VATRate\" FROM \"SalesDetails\" WHERE \"ID\" = :ID"),
            {{"ID", id}});
        ASSERT_EQ(r.Rows.size(), 1) << p.Name << " has no sales details";
        EXPECT_DOUBLE_EQ(r.Rows[0][0].toDouble(), p.Price) << p.Name;
        EXPECT_DOUBLE_EQ(r.Rows[0][1].toDouble(), p.VAT) << p.Name;
    }
    EndStep(QStringLiteral("03-products"));
}

// ---- 4. a sales invoice of twenty lines, each priced as its product is picked

void TRoadDayTest::SalesInvoice()
{
    TvqBusObjForm *invoice = NewRecord(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"));
    ASSERT_TRUE(invoice);
    Pick(Field(invoice, QStringLiteral("CustomersID")), QStringLiteral("Harbour"));
    ClickButton(QStringLiteral("Post"), invoice);
    // The newest invoice by ID is taken as the one just made, which holds because nobody else
    // writes to this test's database.
    const TEngineResult made = Side().Query(
        QStringLiteral("SELECT \"ID\", \"CustomersID\" FROM \"SalesInvoices\" ORDER BY \"ID\" DESC LIMIT 1"));
    ASSERT_EQ(made.Rows.size(), 1) << "The invoice was not stored";
    InvoiceID = made.Rows[0][0].toInt();
    EXPECT_EQ(made.Rows[0][1].toInt(), CustomerID) << "The invoice was stored without its customer";
    double net = 0;
    QMap<double, double> netByRate;
    // The program's time of the lines, from the first "Add new" to the invoice's post; the checks of
    // what each line shows are not the program's and are left out.
    qint64 linesMs = 0;
    QElapsedTimer entering;
    qint64 idleAtStart = 0;
    // enter and entered bracket the stretches in which the program works, and linesMs adds them
    // up. Screenshots and the reading of shown values have to stay outside such a pair, or they
    // would count as the program's time.
    const auto enter = [&] {
        entering.start();
        idleAtStart = IdleNs();
    };
    const auto entered = [&] { linesMs += ProgramMs(entering, idleAtStart); };
    for (int i = 0; i < RoadLines; ++i) {
        const TRoadProduct &p = RoadProducts[i % 3];
        const int qty = 1 + i % 7;
        enter();
        TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, invoice);
        // Looked up again for each line, because every "Add new" shows a form for a new item and a
        // pointer from the line before may no longer hold.
        TvqBusObjForm *line = EditForm(QStringLiteral("SalesInvoiceItems"));
        ASSERT_TRUE(line) << "Line " << i + 1 << ": \"Add new SalesInvoiceItems\" showed no edit form";
        Pick(Field(line, QStringLiteral("ProductsID")), QString::fromLatin1(p.Name));
        entered();
        if (i == 0)
            Screenshot(QStringLiteral("04-invoice-line"), line->window());
        // What the line will be, shown as soon as the product is chosen.
        EXPECT_DOUBLE_EQ(QLocale().toDouble(Shown(Field(line, QStringLiteral("SalePrice")))
                                                .remove(QRegularExpression(QStringLiteral("[^0-9.,-]")))),
                         p.Price)
            << "Line " << i + 1 << " shows the price \""
            << Shown(Field(line, QStringLiteral("SalePrice"))).toStdString() << "\"";
        EXPECT_DOUBLE_EQ(QLocale().toDouble(Shown(Field(line, QStringLiteral("DiscountPercent")))
                                                .remove(QRegularExpression(QStringLiteral("[^0-9.,-]")))),
                         RoadDiscount)
            << "Line " << i + 1 << " shows the discount \""
            << Shown(Field(line, QStringLiteral("DiscountPercent"))).toStdString() << "\"";
        enter();
        Type(Field(line, QStringLiteral("QtyOrdered")), QString::number(qty));
        ClickButton(QStringLiteral("Post"), line);
        // Each line is rounded to the penny before it is added up, so the total is the sum of
        // rounded lines: 166.60 for the day's twenty lines, 76.16 of it at 20 percent and 90.44 at
        // zero. Rounding only the total would give a different figure.
        const double value = LineValue(qty, p.Price, RoadDiscount);
        net += value;
        netByRate[p.VAT] += value;
        // A form floating in a window of its own is closed, so windows do not pile up over twenty
        // lines. One docked in a page is left to the program.
        if (line->isWindow())
            line->close();
        Settle(20);
        entered();
    }
    // Each posted line stores the invoice with it; what is still pending is posted now.
    enter();
    if (QToolButton *post = ToolButton(QStringLiteral("Post"), invoice); post && post->isEnabled())
        ClickButton(QStringLiteral("Post"), invoice);
    entered();
    Times.append({QStringLiteral("invoice_lines"), linesMs});
    Screenshot(QStringLiteral("04-invoice-form"), invoice->window());
    // Read in order of ID, which is the order of entry, so row i can be worked out again from i
    // alone.
    const TEngineResult lines = Side().Query(
        QStringLiteral(
            "SELECT \"ProductsID\", \"SalePrice\", \"DiscountPercent\", \"QtyOrdered\", \"LineValue\" "
            "FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = :ID ORDER BY \"ID\""),
        {{"ID", InvoiceID}});
    ASSERT_EQ(lines.Rows.size(), RoadLines);
    double stored = 0;
    for (int i = 0; i < RoadLines; ++i) {
        const TRoadProduct &p = RoadProducts[i % 3];
        const int qty = 1 + i % 7;
        const QVariantList &row = lines.Rows[i];
        EXPECT_EQ(row[0].toInt(), ProductIDs.value(i % 3)) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[1].toDouble(), p.Price) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[2].toDouble(), RoadDiscount) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[3].toDouble(), qty) << "line " << i + 1;
        EXPECT_DOUBLE_EQ(row[4].toDouble(), LineValue(qty, p.Price, RoadDiscount)) << "line " << i + 1;
        stored += row[4].toDouble();
    }
    // VAT is worked out once for each rate on that rate's net, not line by line: 20 percent of
    // 76.16 gives 15.23 and the zero rate adds nothing. Doing it by line could differ by pennies.
    double vat = 0;
    for (auto it = netByRate.cbegin(); it != netByRate.cend(); ++it)
        vat += Money(it.value() * it.key() / 100);
    // Both are sums of doubles, so they may differ in the last binary digits; a tenth of a penny
    // is far above that noise and far below a real difference.
    EXPECT_NEAR(stored, net, 0.001);
    // Kept for the PDF check of the next step and for the dashboard's expected figure.
    InvoiceNet = Money(net);
    InvoiceVAT = Money(vat);
    EndStep(QStringLiteral("04-invoice"));
}

// ---- 5. the invoice printed to PDF from its edit form

void TRoadDayTest::InvoicePDF()
{
    TvqBusObjForm *invoice = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoice) << "The invoice's edit form is not shown";
    // The "Actions" menu opened under its button (it fills itself as it opens), its item found;
    // then timed from the click on it until the PDF is noted for the invoice and on disk.
    QToolButton *actions = ToolButton(QStringLiteral("Actions"), invoice);
    ASSERT_TRUE(actions && actions->menu()) << "The invoice's form has no \"Actions\" menu";
    QMenu *menu = actions->menu();
    // Opened in code rather than with the helpers because the item must be found without being
    // chosen. That way the time measured below starts at the item itself and leaves out the way
    // through the menu.
    menu->popup(actions->mapToGlobal(QPoint(0, actions->height())));
    QAction *save = nullptr;
    // The items appear only as the menu opens, so the search is repeated while events run until
    // the entry is there.
    Until([&] {
        for (QAction *a : menu->actions())
            if (StripAccelerators(a->text()) == QLatin1String("Save As PDF"))
                save = a;
        return save != nullptr;
    });
    menu->hide();
    ASSERT_TRUE(save && save->isEnabled()) << "No \"Save As PDF\" in the invoice's \"Actions\"";
    Responder.Answer(QStringLiteral("Sales Invoice"));
    // Asks the database afresh on each call for the newest file noted for this invoice. Before
    // there is one it gives an empty path, for which the existence test is false, so it can be
    // polled.
    const auto noted = [this] {
        return Value(QStringLiteral("SELECT \"FileName\" FROM \"FileNotes\" WHERE \"LinkTable\" = "
                                    "'SalesInvoices' AND \"LinkID\" = :ID ORDER BY \"ID\" DESC"),
                     {{"ID", InvoiceID}})
            .toString();
    };
    QElapsedTimer pdf;
    pdf.start();
    save->trigger();
    // Both halves are waited for: the note in the database and the file on disk. The time is plain
    // elapsed time and includes the polling queries.
    if (Until([&] { return QFileInfo::exists(noted()); }, 20000))
        Times.append({QStringLiteral("invoice_pdf"), pdf.elapsed()});
    Settle();
    InvoicePDFFile = noted();
    ASSERT_TRUE(QFileInfo::exists(InvoicePDFFile))
        << "No PDF file noted for the invoice: \"" << InvoicePDFFile.toStdString() << "\"";
    const QString shown = PdfText(InvoicePDFFile);
    // The twenty lines go round the three products, so the expected counts are (20 + 2) / 3 = 7,
    // (19 + 2) / 3 = 7 and (18 + 2) / 3 = 6 in whole numbers.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(shown.count(QString::fromLatin1(RoadProducts[k].Name)), (RoadLines - k + 2) / 3)
            << RoadProducts[k].Name << " in the PDF:\n"
            << shown.toStdString();
    // Each line as printed, in the order entered: its product, and its value as its last figure.
    QStringList printed;
    // The lines holding a product name are taken as the invoice lines. Runs of spaces from the
    // page layout are reduced to one and the ends trimmed, so the value can be tested as the end
    // of the line.
    for (const QString &line : shown.split(u'\n'))
        for (const TRoadProduct &p : RoadProducts)
            if (line.contains(QString::fromLatin1(p.Name)))
                printed << line.simplified();
    ASSERT_EQ(printed.size(), RoadLines) << shown.toStdString();
    for (int i = 0; i < RoadLines; ++i) {
        const TRoadProduct &p = RoadProducts[i % 3];
        EXPECT_TRUE(printed[i].contains(QString::fromLatin1(p.Name)))
            << "line " << i + 1 << ": " << printed[i].toStdString();
        EXPECT_TRUE(printed[i].endsWith(QString::number(LineValue(1 + i % 7, p.Price, RoadDiscount), 'f', 2)))
            << "line " << i + 1 << " does not end in its value "
            << QString::number(LineValue(1 + i % 7, p.Price, RoadDiscount), 'f', 2).toStdString() << ": "
            << printed[i].toStdString();
    }
    // For the day's lines the figures looked for are 166.60, 15.23 and 181.83, each with two
    // decimals as printed.
    for (const auto &[what, sum] : {std::pair{"net", InvoiceNet}, std::pair{"VAT", InvoiceVAT},
                                    std::pair{"total", Money(InvoiceNet + InvoiceVAT)}}) {
        const QString figure = QString::number(sum, 'f', 2);
        EXPECT_TRUE(shown.contains(figure))
            << "The " << what << " " << figure.toStdString() << " is not in the PDF:\n"
            << shown.toStdString();
    }
    EndStep(QStringLiteral("05-invoice-pdf"));
}

// ---- 6. the invoice e-mailed: queued with its PDF, the settings made, sent, received whole

void TRoadDayTest::EmailInvoice()
{
    const TMailPeers peers = TMailPeers::FromEnvironment();
    if (!peers.Available()) {
        // Under CI the peers are part of the run: their absence is a failure, never a skip.
        if (UnderCI())
            FAIL() << "The mail peers are not running (HALDEN_TEST_SMTP_*, HALDEN_TEST_POP3_*)";
        SkipStep(QStringLiteral("6 e-mail"), QStringLiteral("no mail peers: HALDEN_TEST_SMTP_* unset"));
        return;
    }
    TvqBusObjForm *invoice = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoice);
    // The count before the first try, so that both "nothing queued" now and "one queued" later can
    // be shown against it.
    const int before = Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\"")).toInt();
    // The customer has no address yet: the program says so and offers the customer's record,
    // where the address is added as a new item.
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("Sales Invoice"))
        .AnswerFor(TvqDialogKind::Check, true);
    // This first try is meant to be turned down, which checks that an invoice is not queued to a
    // customer without an address. It still changes the invoice, so the second try below gets
    // other questions in another order.
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Invoice")}, invoice);
    Responder.ClearAnswers();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\"")).toInt(), before)
        << "An e-mail was queued to a customer without an address";
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("No email address has been entered")));
    TvqBusObjForm *customer = EditForm(QStringLiteral("Organisations"));
    ASSERT_TRUE(customer && customer->BusinessObject->ID() == CustomerID)
        << "The customer's record was not opened to add an address";
    TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new EmailAddresses")}, customer);
    TvqBusObjForm *address = EditForm(QStringLiteral("EmailAddresses"));
    ASSERT_TRUE(address) << "\"Add new EmailAddresses\" showed no edit form";
    const QString mailTo = QStringLiteral("accounts@harbourfoods.example");
    Type(Field(address, QStringLiteral("Email")), mailTo);
    Screenshot(QStringLiteral("06-email-address"), address->window());
    ClickButton(QStringLiteral("Post"), address);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"EmailAddresses\" WHERE \"LinkTable\" = "
                                   "'Organisations' AND \"LinkID\" = :ID AND \"Email\" = :E"),
                    {{"ID", CustomerID}, {"E", mailTo}})
                  .toInt(),
              1)
        << "The customer's address was not stored";
    if (address->isWindow())
        address->close();
    Settle(20);

    // Fetched again rather than kept from the top, because the customer's and the address's forms
    // have been opened in between.
    invoice = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoice);
    // The first try marked the invoice invoiced, and so complete: the second asks to open it
    // again (yes) and goes on to queue the e-mail.
    Responder.AnswerFor(TvqDialogKind::Check, true)
        .AnswerFor(TvqDialogKind::PickOne, QStringLiteral("Sales Invoice"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Email Invoice")}, invoice);
    Responder.ClearAnswers();
    const TEngineResult queued = Side().Query(QStringLiteral(
        "SELECT \"ID\", \"FileAttachments\", \"WhoToList\" FROM \"Communications\" ORDER BY \"ID\" DESC "
        "LIMIT 1"));
    ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\"")).toInt(), before + 1)
        << "Email Invoice queued no e-mail";
    // value() on an empty result gives an empty row and an invalid value instead of going out of
    // range, so this check fails in words if nothing was queued.
    EXPECT_TRUE(queued.Rows.value(0).value(2).toString().contains(mailTo));
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("queued to be e-mailed")))
        << "The user was not told the e-mail is queued";
    // A new installation has no sales address to send from: the program says so, and the sender
    // is typed into the e-mail it opened.
    const QString sender = QStringLiteral("sales@marrick.example");
    if (!Value(QStringLiteral("SELECT \"WhoFrom\" FROM \"Communications\" WHERE \"ID\" = :ID"),
               {{"ID", queued.Rows.value(0).value(0)}})
             .toString()
             .contains(u'@')) {
        EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("it has no sender address")))
            << "The user was not told the e-mail has no sender";
        TvqBusObjForm *mail = EditForm(QStringLiteral("Communications"));
        ASSERT_TRUE(mail && mail->BusinessObject->ID() == queued.Rows.value(0).value(0).toInt())
            << "The queued e-mail was not opened";
        Type(Field(mail, QStringLiteral("WhoFrom")), sender);
        ClickButton(QStringLiteral("Post"), mail);
        // Tells RunDay to expect one EditHistory row more for this step, 8 instead of 7. Without
        // it the row check would fail on installations where the sender had to be typed.
        SenderTyped = true;
        EXPECT_EQ(Value(QStringLiteral("SELECT \"WhoFrom\" FROM \"Communications\" WHERE \"ID\" = :ID"),
                        {{"ID", queued.Rows.value(0).value(0)}})
                      .toString(),
                  sender);
    }
    ASSERT_EQ(queued.Rows.size(), 1);
    // The stored list puts its file name in quotes. They are removed because the text is used
    // below as a path, so the step counts on a single attachment.
    const QString attachment = queued.Rows[0][1].toString().remove(u'"').trimmed();
    ASSERT_TRUE(QFileInfo::exists(attachment))
        << "The queued e-mail has no PDF: " << attachment.toStdString();
    Screenshot(QStringLiteral("06-email-queued"));

    // The settings, through their own window.
    Drivers << [&peers](QDialog &aDialog) {
        auto *form = qobject_cast<TvqEmailSettingsForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        form->pcSetup->setCurrentWidget(form->tsSMTP);
        Type(form->edtSMTPServerName, peers.SmtpHost);
        Type(form->edtSMTPServerPort, QString::number(peers.SmtpPlainPort));
        Type(form->edtEmailAddress, peers.User);
        Type(form->edtPWD, peers.Password);
        form->btnOK->click();
        return int(QDialog::Accepted);
    };
    TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                    {QStringLiteral("Show Email Settings")});
    // Sent: the question answered yes, and the user's own e-mail log-in given where the program asks
    // for it.
    Drivers << [&peers](QDialog &aDialog) {
        auto *form = qobject_cast<TvqUserEmailDetailsForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        Type(form->edtEmailAddress, peers.User);
        Type(form->edtPassword, peers.Password);
        form->btnOK->click();
        return int(QDialog::Accepted);
    };
    Responder.AnswerFor(TvqDialogKind::Check, true);
    TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                    {QStringLiteral("Send Emails")});
    Responder.ClearAnswers();
    // The PDF's file name is what tells this message from others the mail peer may hold, and so
    // serves as the search text.
    const QString token = QFileInfo(attachment).fileName();
    QByteArray delivered;
    // Looks up to 100 times with about 50 ms between, some five seconds of waiting in all. Settle
    // keeps the program's events running meanwhile, which a plain sleep would not.
    for (int i = 0; i < 100 && delivered.isEmpty(); ++i) {
        const QList<QByteArray> got = peers.Delivered(token.toUtf8());
        if (!got.isEmpty())
            delivered = got.last();
        else
            Settle(50);
    }
    ASSERT_FALSE(delivered.isEmpty()) << "The peer received no e-mail naming " << token.toStdString();
    QFile pdf(attachment);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray base64 = pdf.readAll().toBase64();
    // Mail wraps base64 into short lines, while toBase64 gives one unbroken text. With the line
    // ends removed from the message, the whole file must be found in it as one piece.
    QByteArray body = delivered;
    body.replace("\r\n", "").replace("\n", "");
    EXPECT_TRUE(body.contains(base64)) << "The attachment is not the PDF byte for byte";
    // The peer may hear the message before the program has marked it sent: the step ends there.
    EXPECT_TRUE(Until([&] {
        return Value(QStringLiteral("SELECT \"Sent\" FROM \"Communications\" WHERE \"ID\" = :ID"),
                     {{"ID", queued.Rows.value(0).value(0)}})
                   .toInt() == 1;
    })) << "The e-mail delivered is not marked sent";
    EndStep(QStringLiteral("06-email-sent"));
}

// ---- 7. a stock purchase of two lines, printed, received with best-before dates

void TRoadDayTest::StockPurchase()
{
    TvqBusObjForm *org = NewRecord(QStringLiteral("Organisations"), QStringLiteral("Organisations"));
    ASSERT_TRUE(org);
    Type(Field(org, QStringLiteral("Name")), QStringLiteral("Fenwick Supplies"));
    ClickButton(QStringLiteral("Post"), org);
    SupplierID =
        Value(QStringLiteral("SELECT \"ID\" FROM \"Organisations\" WHERE \"Name\" = 'Fenwick Supplies'"))
            .toInt();
    ASSERT_GT(SupplierID, 0);
    TvqBusObjForm *purchase = NewRecord(QStringLiteral("StockPurchases"), QStringLiteral("Stock Purchases"));
    ASSERT_TRUE(purchase);
    // The organisations' list was read before the supplier existed: read again, as a person asks.
    RefreshLookup(Field(purchase, QStringLiteral("SourceID")));
    Pick(Field(purchase, QStringLiteral("SourceID")), QStringLiteral("Fenwick"));
    ClickButton(QStringLiteral("Post"), purchase);
    // The supplier was made in this step and has one purchase, so looking it up by supplier finds
    // that purchase without ambiguity.
    PurchaseID = Value(QStringLiteral("SELECT \"ID\" FROM \"StockPurchases\" WHERE \"SourceID\" = :S"),
                       {{"S", SupplierID}})
                     .toInt();
    ASSERT_GT(PurchaseID, 0) << "The purchase was not stored for its supplier";
    for (int i = 0; i < 2; ++i) {
        TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new StockPurchaseItems")}, purchase);
        TvqBusObjForm *line = EditForm(QStringLiteral("StockPurchaseItems"));
        ASSERT_TRUE(line) << "\"Add new StockPurchaseItems\" showed no edit form";
        Pick(Field(line, QStringLiteral("ProductsID")), QString::fromLatin1(RoadProducts[i].Name));
        // Quantities are 10 for the first product and 20 for the second. The receipt, the stock
        // grid and the stock count are all checked against these two numbers.
        Type(Field(line, QStringLiteral("QtyOrdered")), QString::number(10 * (i + 1)));
        ClickButton(QStringLiteral("Post"), line);
        if (line->isWindow())
            line->close();
        Settle(20);
    }
    EXPECT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM \"StockPurchaseItems\" WHERE \"StockPurchasesID\" = :ID"),
              {{"ID", PurchaseID}})
            .toInt(),
        2);
    Screenshot(QStringLiteral("07-purchase"), purchase->window());

    // Printed for the supplier: the order is then sent.
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("UK Purchase Order"));
    // Printing is more than output here: it moves the order on to the status checked below, so it
    // has to come before the goods are received.
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Print Stock Purchase")}, purchase);
    Responder.ClearAnswers();
    Screenshot(QStringLiteral("07-purchase-order-printed"), TopWindow());
    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                    {{"ID", PurchaseID}})
                  .toInt(),
              10909)
        << "The printed order is not marked sent";
    // The same document as a file, read back.
    Responder.AnswerFor(TvqDialogKind::PickOne, QStringLiteral("UK Purchase Order"));
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Save As PDF")}, purchase);
    Responder.ClearAnswers();
    const QString orderPDF =
        Value(QStringLiteral("SELECT \"FileName\" FROM \"FileNotes\" WHERE \"LinkTable\" = "
                             "'StockPurchases' AND \"LinkID\" = :ID ORDER BY \"ID\" DESC"),
              {{"ID", PurchaseID}})
            .toString();
    ASSERT_TRUE(QFileInfo::exists(orderPDF)) << "No PDF noted for the purchase: " << orderPDF.toStdString();
    {
        const QString shown = PdfText(orderPDF);
        EXPECT_TRUE(shown.contains(QStringLiteral("PURCHASE ORDER")) &&
                    shown.contains(QStringLiteral("Fenwick")))
            << shown.toStdString();
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(shown.contains(QString::fromLatin1(RoadProducts[i].Name))) << shown.toStdString();
    }

    // Received: the checks answered, the quantities and best-before dates typed into the receipt
    // grid the program shows, as a person types into a grid's cells.
    const QDate today = QDate::currentDate();
    // Two different dates, so that a value landing in the wrong row is noticed. addMonths gives
    // the last day of the month where the day does not exist, so 31 August plus six months is the
    // end of February.
    const QList<QDate> bestBefore{today.addMonths(6), today.addMonths(9)};
    bool receiptShown = false;
    // Works the receipt grid while "Mark Received" is still running, and is therefore placed in
    // Drivers before that item is chosen. receiptShown proves afterwards that the window really
    // came up, since a driver that is never called reports nothing.
    Drivers << [&](QDialog &aDialog) {
        auto *form = qobject_cast<TvqCDSGridForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        receiptShown = true;
        form->show();
        Settle(50);
        QAbstractItemView *view = form->Grid->GridView();
        const int qtyColumn = form->Grid->ColumnIndex(QStringLiteral("QtyReceived"));
        const int bbColumn = form->Grid->ColumnIndex(QStringLiteral("BBDateReceived"));
        EXPECT_GE(qtyColumn, 0);
        EXPECT_GE(bbColumn, 0);
        EXPECT_EQ(view->model()->rowCount(), 2);
        // The limit of 2 protects bestBefore, which has two entries. A wrong number of rows has
        // already been reported just above.
        for (int row = 0; row < view->model()->rowCount() && row < 2; ++row) {
            for (const auto &[column, text] : {std::pair{qtyColumn, QString::number(10 * (row + 1))},
                                               std::pair{bbColumn, DateKeys(bestBefore[row])}}) {
                const QModelIndex cell = view->model()->index(row, column);
                // Scrolled into view first, because the rectangle of a cell outside the visible
                // part would send the click to the wrong place.
                view->scrollTo(cell);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
                // The first key opens the cell's editor, which takes the rest.
                for (const QChar c : text) {
                    // Keys go to whatever has the focus at that moment: the grid for the first
                    // key, then the editor it opened. The short settling after each key gives the
                    // editor time to appear and take the focus. Sending the text as char suits
                    // digits and date separators, which is all that is typed here.
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view,
                                    char(c.unicode()));
                    Settle(5);
                }
                // Enter closes the editor and puts its value into the cell before the next cell is
                // clicked.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view,
                                Qt::Key_Return);
                Settle(20);
            }
        }
        Screenshot(QStringLiteral("07-receipt-grid"), form);
        // Answers the questions that posting the grid brings up, on top of the answers given for
        // "Mark Received" itself.
        Responder.AnswerFor(TvqDialogKind::Check, true);
        ClickButton(QStringLiteral("Post"), form);
        ClickButton(QStringLiteral("Close"), form);
        return int(QDialog::Accepted);
    };
    // Delivered yesterday: a date other than the one offered, so the one given is seen kept.
    const QDate delivered = today.addDays(-1);
    const QString supplierRef = QStringLiteral("FEN-4471");
    Responder.AnswerFor(TvqDialogKind::Check, true)
        .AnswerFor(TvqDialogKind::Date, QDateTime(delivered, QTime(0, 0)))
        .AnswerFor(TvqDialogKind::StringInput, supplierRef);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Mark Received")}, purchase);
    Responder.ClearAnswers();
    EXPECT_TRUE(receiptShown) << "Mark Received showed no receipt grid";
    const TEngineResult lots = Side().Query(
        QStringLiteral("SELECT \"QtyReceived\", \"BBDateReceived\" FROM \"StockPurchaseItems\" WHERE "
                       "\"StockPurchasesID\" = :ID ORDER BY \"ID\""),
        {{"ID", PurchaseID}});
    ASSERT_EQ(lots.Rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(lots.Rows[i][0].toDouble(), 10 * (i + 1)) << "line " << i + 1;
        // Both dates are compared as ISO text, so a failure shows them in one readable form
        // whatever the locale. A day and month exchanged during typing would show up here.
        EXPECT_EQ(lots.Rows[i][1].toDate().toString(Qt::ISODate), bestBefore[i].toString(Qt::ISODate))
            << "line " << i + 1 << ": \"" << DateKeys(bestBefore[i]).toStdString()
            << "\" typed into the receipt grid's best-before cell";
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
                    {{"ID", PurchaseID}})
                  .toInt(),
              10910)
        << "The purchase is not marked received";
    const TEngineResult receipt = Side().Query(
        QStringLiteral("SELECT \"DateReceived\", \"SupplierRef\" FROM \"StockPurchases\" WHERE \"ID\" = :ID"),
        {{"ID", PurchaseID}});
    ASSERT_EQ(receipt.Rows.size(), 1);
    EXPECT_EQ(receipt.Rows[0][0].toDateTime().date().toString(Qt::ISODate), delivered.toString(Qt::ISODate))
        << "The date received given was not kept";
    EXPECT_EQ(receipt.Rows[0][1].toString(), supplierRef) << "The supplier's reference given was not kept";

    // The supplier's stock as the program shows it.
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("View Source Suppliers Stock Grid")}, purchase);
    TvqCDSGridForm *stock = nullptr;
    // The grid opens as a window of its own, so it is searched for among the top-level windows by
    // class and part of its title.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TvqCDSGridForm *>(w);
            f && f->isVisible() && f->windowTitle().contains(QStringLiteral("Stock Grid")))
            stock = f;
    ASSERT_TRUE(stock) << "No suppliers' stock grid shown";
    QAbstractItemModel *m = stock->Grid->GridView()->model();
    const int product = stock->Grid->ColumnIndex(QStringLiteral("Product"));
    const int remaining = stock->Grid->ColumnIndex(QStringLiteral("QtyRemaining"));
    ASSERT_GE(product, 0);
    ASSERT_GE(remaining, 0);
    QMap<QString, double> shownStock;
    // Rows showing the same product text are added up, so stock split over several lots still
    // gives one figure.
    for (int r = 0; r < m->rowCount(); ++r)
        shownStock[m->index(r, product).data().toString()] +=
            QLocale().toDouble(m->index(r, remaining).data().toString());
    for (int i = 0; i < 2; ++i) {
        QString name;
        // Matched by its beginning, since the grid may show more than the bare name. If no row
        // fits, the name stays empty, value() gives 0, and the check fails.
        for (auto it = shownStock.cbegin(); it != shownStock.cend(); ++it)
            if (it.key().startsWith(QString::fromLatin1(RoadProducts[i].Name)))
                name = it.key();
        EXPECT_DOUBLE_EQ(shownStock.value(name), 10 * (i + 1))
            << RoadProducts[i].Name << " in the stock grid";
    }
    Screenshot(QStringLiteral("07-suppliers-stock"), stock);
    stock->close();
    Settle(20);
    EndStep(QStringLiteral("07-purchase-lines"));
}

// ---- 8. a stock count of those products

void TRoadDayTest::StockCount()
{
    for (int i = 0; i < 2; ++i) {
        TvqBusObjForm *count = NewRecord(QStringLiteral("StockCounts"), QStringLiteral("Stock Counts"));
        ASSERT_TRUE(count);
        ASSERT_TRUE(Field(count, QStringLiteral("ProductsID")) && Field(count, QStringLiteral("QtyCounted")));
        Pick(Field(count, QStringLiteral("ProductsID")), QString::fromLatin1(RoadProducts[i].Name));
        // One less than was received, so 9 and 19. A count equal to the stock could not be told
        // from a figure the program had filled in itself.
        Type(Field(count, QStringLiteral("QtyCounted")), QString::number(10 * (i + 1) - 1));
        ClickButton(QStringLiteral("Post"), count);
        EXPECT_DOUBLE_EQ(
            Value(QStringLiteral("SELECT \"QtyCounted\" FROM \"StockCounts\" WHERE \"ProductsID\" = :P"),
                  {{"P", ProductIDs.value(i)}})
                .toDouble(),
            10 * (i + 1) - 1)
            << RoadProducts[i].Name;
    }
    EndStep(QStringLiteral("08-stock-count"));
}

// ---- 9. the accounting and the distributor files

namespace {

// Keys of rows the program brings with it. The first three are compared with an invoice's
// StatusID: exporting moves the distributor's order from stNewOrder to stPicking, and the
// accounting part needs its invoice at stInvoiced. orDistributor is an organisation, used as the
// order's SourceID and as the owner of the e-mail address added later.
enum : int { stNewOrder = 10779, stPicking = 10780, stInvoiced = 10783, orDistributor = 13207 };

// The net of the day's invoice at each VAT rate, by hand: the lines step 4 enters, each rounded half
// up to the penny in whole numbers (a double rounds 12.255 down).
QMap<double, double> RoadNetByRate()
{
    QMap<double, qint64> pence;
    for (int i = 0; i < RoadLines; ++i) {
        const TRoadProduct &p = RoadProducts[i % 3];
        const qint64 hundredths =
            std::llround(p.Price * 100) * (1 + i % 7) * std::llround(100 - RoadDiscount);
        // Rounded line by line and added as whole pence, so the order of adding cannot change the
        // result.
        pence[p.VAT] += (hundredths + 50) / 100;
    }
    QMap<double, double> net;
    for (auto it = pence.cbegin(); it != pence.cend(); ++it)
        net[it.key()] = double(it.value()) / 100;
    return net;
}

// The row of a grid's view showing the record aID, -1 when none does.
int ViewRowOf(TvqDataGrid *aGrid, int aID)
{
    QAbstractItemModel *model = aGrid->GridView()->model();
    const int idColumn = aGrid->ColumnIndex(QStringLiteral("ID"));
    if (idColumn < 0)
        return -1;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, idColumn).data(Qt::DisplayRole).toString() == QString::number(aID))
            return row;
    return -1;
}

// The newest file of a folder whose name matches aPattern.
QString NewestFile(const QString &aFolder, const QString &aPattern)
{
    // Sorting by time puts the latest file first. An empty text means that no file matched, and
    // the caller compares it with an earlier result to see whether a new file was written.
    const QFileInfoList files = QDir(aFolder).entryInfoList({aPattern}, QDir::Files, QDir::Time);
    return files.isEmpty() ? QString() : files.first().absoluteFilePath();
}

} // namespace

TvqBusObjForm *TRoadDayTest::OpenFromGrid(const QString &aTableName, const QString &aTileCaption, int aID)
{
    TriggerTileItem(aTableName, aTileCaption, {QStringLiteral("All Records")});
    TvqBOViewGrid *grid = ShownGrid(aTableName);
    if (!grid) {
        ADD_FAILURE() << "\"All Records\" of " << aTileCaption.toStdString() << " showed no grid";
        return nullptr;
    }
    return OpenInGrid(grid, aID);
}

TvqBOViewGrid *TRoadDayTest::ShownGrid(const QString &aTableName) const
{
    // The last visible grid of the table wins, as in NewRecord. Null when none is shown; reporting
    // that is left to the caller.
    TvqBOViewGrid *grid = nullptr;
    for (TvqBOViewGrid *g : Main->findChildren<TvqBOViewGrid *>())
        if (g->isVisible() && g->GetTableName() == aTableName)
            grid = g;
    return grid;
}

// Double-clicks the record's row and waits until an edit form really shows that record. The time
// taken goes into Times as cold or warm. On a timeout it records a failure and returns null, even
// if a form with some other record is open.
TvqBusObjForm *TRoadDayTest::OpenInGrid(TvqBOViewGrid *aGrid, int aID)
{
    TvqBOViewGrid *grid = aGrid;
    const QString table = grid->GetTableName();
    const int row = ViewRowOf(grid, aID);
    if (row < 0) {
        ADD_FAILURE() << "The grid of " << table.toStdString() << " shows no row of record " << aID;
        return nullptr;
    }
    QTableView *view = grid->GridView();
    // Any shown cell of the row: the ID's own column may be hidden.
    int column = 0;
    while (column < view->model()->columnCount() && view->isColumnHidden(column))
        ++column;
    const QModelIndex cell = view->model()->index(row, column);
    view->scrollTo(cell);
    // Cold when no record of the table has been shown since the program started.
    const bool cold = !ShownTables().contains(table);
    QElapsedTimer opened;
    opened.start();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    TvqBusObjForm *form = nullptr;
    // The ID is compared as well, since a form of the same table may already be open on another
    // record and would otherwise end the wait at once.
    const bool shown = Until([&] {
        form = EditForm(table);
        return form && form->isVisible() && form->BusinessObject && form->BusinessObject->ID() == aID;
    });
    if (shown)
        Times.append(
            {cold ? QStringLiteral("record_from_grid_cold") : QStringLiteral("record_from_grid_warm"),
             opened.elapsed()});
    else
        form = nullptr;
    if (!form)
        ADD_FAILURE() << "A double click on the row of record " << aID << " in the grid of "
                      << table.toStdString() << " showed no edit form of it";
    Settle();
    return form;
}

// Sets a tick cell to True through the editor the grid offers, whichever kind that is, and returns
// whether the cell then shows it. It records no failure itself; a missing row or column, or an
// editor that would not take the value, gives false, and the callers word the failure.
bool TRoadDayTest::TickRow(TvqDataGrid *aGrid, int aID, const QString &aTickField)
{
    const int row = ViewRowOf(aGrid, aID);
    const int column = aGrid->ColumnIndex(aTickField);
    if (row < 0 || column < 0)
        return false;
    QTableView *view = aGrid->GridView();
    const QModelIndex cell = view->model()->index(row, column);
    // The grid's window is the one a person works in.
    QApplication::setActiveWindow(view->window());
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    // The cell chosen, then its editor opened from the keyboard (a double click opens the row's
    // record).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClick(view, Qt::Key_F2);
    Settle(20);
    QWidget *editor = nullptr;
    // Cell editors are direct children of the viewport. The parent check leaves out widgets inside
    // an editor, such as the line edit of a combo box.
    for (QWidget *w : view->viewport()->findChildren<QWidget *>())
        if (w->isVisible() && w->parentWidget() == view->viewport())
            editor = w;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int yes = combo->findText(QStringLiteral("True"));
        if (yes < 0)
            return false;
        combo->setCurrentIndex(yes);
        QTest::keyClick(combo, Qt::Key_Return);
    } else if (auto *box = qobject_cast<QCheckBox *>(editor)) {
        // A click turns the box over, so one that is ticked already must be left alone or it would
        // be cleared.
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_Return);
    } else if (editor && editor != view && editor != view->viewport()) {
        Type(editor, QStringLiteral("True"));
    }
    Settle(20);
    // Read from the cell after the editor has closed, so this reports what the grid took and not
    // what was chosen in the editor.
    return cell.data(Qt::DisplayRole).toString() == QLatin1String("True");
}

// Makes a second order for the same customer, supplied by the distributor, and returns its ID. It
// gives 0 when the order itself was not stored. If a line fails it still returns the ID with the
// failure recorded, and the file checks then show the missing line.
int TRoadDayTest::DistributorOrder()
{
    // The order is made through the invoice form as step 4 makes the invoice.
    TvqBusObjForm *order = NewRecord(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"));
    if (!order)
        return 0;
    Pick(Field(order, QStringLiteral("CustomersID")), QStringLiteral("Harbour"));
    Pick(Field(order, QStringLiteral("SourceID")), QStringLiteral("Distributor"));
    ClickButton(QStringLiteral("Post"), order);
    // The invoice of step 4 is left out by its ID, so a failed Post here cannot pass that one off
    // as the new order.
    const int id =
        Value(QStringLiteral("SELECT \"ID\" FROM \"SalesInvoices\" WHERE \"SourceID\" = :S AND \"ID\" <> :I "
                             "ORDER BY \"ID\" DESC LIMIT 1"),
              {{"S", int(orDistributor)}, {"I", InvoiceID}})
            .toInt();
    if (id <= 0) {
        ADD_FAILURE() << "The distributor's order was not stored";
        return 0;
    }
    // The first and the third product, with quantities 6 - 0 = 6 and 6 - 2 = 4. The file check
    // below counts on these, and so does the dashboard's total, with 7.13 and 8.17.
    for (int k : {0, 2}) {
        TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new SalesInvoiceItems")}, order);
        TvqBusObjForm *line = EditForm(QStringLiteral("SalesInvoiceItems"));
        if (!line) {
            ADD_FAILURE() << "\"Add new SalesInvoiceItems\" showed no edit form";
            return id;
        }
        Pick(Field(line, QStringLiteral("ProductsID")), QString::fromLatin1(RoadProducts[k].Name));
        Type(Field(line, QStringLiteral("QtyOrdered")), QString::number(6 - k));
        ClickButton(QStringLiteral("Post"), line);
        if (line->isWindow())
            line->close();
        Settle(20);
    }
    return id;
}

void TRoadDayTest::AccountingAndDistributorFiles()
{
    const int invoice = InvoiceID;
    ASSERT_GT(invoice, 0) << "Step 4 made no invoice";
    const int order = DistributorOrder();
    ASSERT_GT(invoice, 0);
    ASSERT_GT(order, 0);

    // The distributor's file: the new orders of its warehouse, the one ticked exported.
    TriggerTileItem(QStringLiteral("SalesInvoices"), QStringLiteral("Actions"),
                    {QStringLiteral("Generate Drennick CSV Files")});
    TOrdersForDrennickGrid *orders = nullptr;
    for (TOrdersForDrennickGrid *g : Main->findChildren<TOrdersForDrennickGrid *>())
        if (g->isVisible())
            orders = g;
    ASSERT_TRUE(orders) << "\"Generate Drennick CSV Files\" showed no window";
    EXPECT_GE(orders->height(), 300) << "The distributor's orders window shows no rows";
    ASSERT_TRUE(TickRow(orders->Grid, order, QStringLiteral("SendCSVToDrennickNow")))
        << "The distributor's order could not be ticked in \"" << orders->windowTitle().toStdString() << "\"";
    Screenshot(QStringLiteral("09-distributor-orders"), orders);
    const QString exports = QDir(DBObject()->ConfigFolder()).filePath(QStringLiteral("Stores/Exports"));
    // Noted before the first export, so an older file with a fitting name cannot be taken for the
    // one written now.
    const QString before = NewestFile(exports, QStringLiteral("Orders_*.csv"));
    ClickButton(QStringLiteral("Export CSV"), orders);
    // The distributor has no address to mail its file to yet: the order stays as it was, and the
    // user is told. The address is added, as the office keeps it, and the order exported again.
    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                    {{"ID", order}})
                  .toInt(),
              int(stNewOrder))
        << "The order moved on although its mail to the distributor could not be queued";
    EXPECT_TRUE(Said().join(u'|').contains(QStringLiteral("the orders' status was not changed")))
        << Said().join(u'|').toStdString();
    // Put straight into the database instead of through a form. It is the one EmailAddresses row
    // that StepRows expects of this step.
    Side().Exec(
        QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\", \"Current\") "
                       "VALUES ('Organisations', :D, 'orders@drennick.example', 1)"),
        {{"D", int(orDistributor)}});
    Responder.AnswerFor(TvqDialogKind::Check, true);
    // Loads the orders window again after the change. The tick has to be set once more afterwards,
    // as the next line does.
    ClickButton(QStringLiteral("Refresh"), orders);
    Responder.ClearAnswers();
    ASSERT_TRUE(TickRow(orders->Grid, order, QStringLiteral("SendCSVToDrennickNow")))
        << "The distributor's order could not be ticked again";
    ClickButton(QStringLiteral("Export CSV"), orders);
    const QString distributorFile = NewestFile(exports, QStringLiteral("Orders_*.csv"));
    ASSERT_FALSE(distributorFile.isEmpty() || distributorFile == before)
        << "No distributor file was written in " << exports.toStdString();
    // The same status that had to stay unchanged after the first try must have moved on now, so
    // the two checks together tie the move to the queued mail.
    EXPECT_EQ(Value(QStringLiteral("SELECT \"StatusID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                    {{"ID", order}})
                  .toInt(),
              int(stPicking))
        << "The exported order is not picking";
    // The database formats the dates as year-month-day text, so they can be compared with the
    // file's columns as they are. A missing wanted date becomes an empty text, like an empty
    // column in the file.
    const TEngineResult made = Side().Query(
        QStringLiteral("SELECT \"OID\", DATE_FORMAT(\"DateCreated\", '%Y-%m-%d'), "
                       "COALESCE(DATE_FORMAT(\"DateWanted\", '%Y-%m-%d'), '') FROM \"SalesInvoices\" "
                       "WHERE \"ID\" = :ID"),
        {{"ID", order}});
    ASSERT_EQ(made.Rows.size(), 1);
    // Read back through PythonCsv, so the quoting and separators are judged by another reader than
    // the code that wrote them.
    const QList<QStringList> sent = PythonCsv(distributorFile);
    ASSERT_EQ(sent.size(), 3) << "The distributor file is not its header and the order's two lines";
    const QStringList header{QStringLiteral("OrderRef"),         QStringLiteral("OrderDate"),
                             QStringLiteral("DateWanted"),       QStringLiteral("CustomerName"),
                             QStringLiteral("DeliveryStreet"),   QStringLiteral("DeliveryTown"),
                             QStringLiteral("DeliveryPostCode"), QStringLiteral("DeliveryCountry"),
                             QStringLiteral("CustomerEmail"),    QStringLiteral("ProductCode"),
                             QStringLiteral("ProductName"),      QStringLiteral("Quantity"),
                             QStringLiteral("Carrier"),          QStringLiteral("ServiceType"),
                             QStringLiteral("DespatchRef")};
    EXPECT_EQ(sent[0], header);
    for (int n = 0; n < 2; ++n) {
        // n * 2 turns the two file lines into products 0 and 2, and 6 - n * 2 gives their
        // quantities 6 and 4, the same values as in DistributorOrder.
        const TRoadProduct &p = RoadProducts[n * 2];
        const QStringList &row = sent.value(n + 1);
        ASSERT_EQ(row.size(), header.size()) << "distributor line " << n + 1;
        EXPECT_EQ(row[0], made.Rows[0][0].toString()) << "its order";
        EXPECT_EQ(row[1], made.Rows[0][1].toString()) << "its date";
        EXPECT_EQ(row[2], made.Rows[0][2].toString()) << "its date wanted";
        EXPECT_EQ(row[3], QStringLiteral("Harbour Foods"));
        for (int c = 4; c <= 8; ++c)
            EXPECT_EQ(row[c], QString()) << "no address or e-mail: " << header[c].toStdString();
        EXPECT_EQ(row[9], QString::fromLatin1(p.Code));
        EXPECT_EQ(row[10], QString::fromLatin1(p.Name));
        EXPECT_EQ(row[11], QString::number(6 - n * 2));
        for (int c = 12; c <= 14; ++c)
            EXPECT_EQ(row[c], QString()) << header[c].toStdString();
    }
    if (orders->isVisible())
        orders->close();
    Settle();

    // The accounting file: the invoices not yet in the accounting package, the one ticked written.
    const TEngineResult inv = Side().Query(
        QStringLiteral("SELECT \"StatusID\", \"FMID\", \"OID\", COALESCE(\"DateSent\", \"DateCreated\") "
                       "FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
        {{"ID", invoice}});
    ASSERT_EQ(inv.Rows.size(), 1);
    // The e-mail of step 6 invoices it; without the mail peers (outside CI only) it never was.
    if (!TMailPeers::FromEnvironment().Available() && !UnderCI()) {
        SkipStep(QStringLiteral("9 accounting file"),
                 QStringLiteral("its invoice is invoiced by step 6's e-mail"));
        return;
    }
    ASSERT_EQ(inv.Rows[0][0].toInt(), int(stInvoiced)) << "The invoice of step 4 was not invoiced by step 6";
    TvqBusObjForm *form =
        OpenFromGrid(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), invoice);
    ASSERT_TRUE(form);
    // Named as a person types it in the save dialog; the window adds the ".csv".
    const QString sageName = Dir.filePath(QStringLiteral("sage-export"));
    bool shown = false;
    // Runs while the menu item's modal window is open. The questions that the export asks come up
    // inside it, so their answers are given here and not beside the menu call.
    Drivers << [&](QDialog &aDialog) {
        auto *grid = qobject_cast<TInvoiceNotInSageGrid *>(&aDialog);
        EXPECT_TRUE(grid) << aDialog.metaObject()->className();
        if (!grid)
            return int(QDialog::Rejected);
        shown = true;
        // On screen, as the modal window it is.
        grid->show();
        Settle();
        EXPECT_TRUE(TickRow(grid->Grid, invoice, QStringLiteral("EnteredInSage")))
            << "The invoice could not be ticked in \"" << grid->windowTitle().toStdString() << "\"";
        Screenshot(QStringLiteral("09-invoices-not-in-sage"), grid);
        // The file's question, then its name as a person picks it.
        Responder.Answer(true).AnswerFor(TvqDialogKind::SaveFile, sageName);
        ClickButton(QStringLiteral("Export CSV"), grid);
        Responder.ClearAnswers();
        return int(QDialog::Accepted);
    };
    Responder.Answer(true);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Show Invoices Not In Sage")}, form);
    Responder.ClearAnswers();
    EXPECT_TRUE(shown) << "\"Show Invoices Not In Sage\" showed no window";
    EXPECT_EQ(Value(QStringLiteral("SELECT \"EnteredInSage\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"),
                    {{"ID", invoice}})
                  .toInt(),
              1)
        << "The exported invoice is not marked entered";
    // The name was given without an ending, so finding the file under this name also shows that
    // the window added it.
    const QString sageFile = sageName + QStringLiteral(".csv");
    ASSERT_TRUE(QFileInfo::exists(sageFile)) << "No accounting file " << sageFile.toStdString();
    const QList<QStringList> sage = PythonCsv(sageFile);
    const QMap<double, double> net = RoadNetByRate();
    // Two lines are expected, one for each rate in the invoice, however many invoice lines there
    // were.
    ASSERT_EQ(sage.size(), net.size()) << "The accounting file is not one line for each VAT rate";
    int n = 0;
    // The map runs from the lowest rate up, so sage[0] must be the zero rate with net 90.44 and
    // VAT 0.00, and sage[1] the 20 percent rate with 76.16 and 15.23. Lines in another order fail
    // here.
    for (auto it = net.cbegin(); it != net.cend(); ++it, ++n) {
        const QStringList &row = sage[n];
        SCOPED_TRACE(it.key());
        ASSERT_EQ(row.size(), 10);
        EXPECT_EQ(row[0], QStringLiteral("SI"));
        EXPECT_EQ(row[1], QStringLiteral("HARB01"));
        EXPECT_EQ(row[2], QStringLiteral("4000"));
        EXPECT_EQ(row[3], QStringLiteral("0"));
        EXPECT_EQ(row[4], inv.Rows[0][3].toDate().toString(QStringLiteral("dd/MM/yyyy")));
        EXPECT_EQ(row[5], QStringLiteral("SI-") + inv.Rows[0][1].toString());
        EXPECT_EQ(row[6],
                  QStringLiteral("Order ") + inv.Rows[0][2].toString() + QStringLiteral(" Harbour Foods"));
        EXPECT_EQ(row[7], QString::number(it.value(), 'f', 2));
        EXPECT_EQ(row[8], it.key() == 0 ? QStringLiteral("T0") : QStringLiteral("T1"));
        EXPECT_EQ(row[9], QString::number(Money(it.value() * it.key() / 100), 'f', 2));
    }
    EndStep(QStringLiteral("09-accounting-and-distributor-files"));
}

// ---- 10. a diary event and a dashboard of a chart, a cube and a kanban board

void TRoadDayTest::DiaryAndDashboard()
{
    TvqBusObjForm *event = NewRecord(QStringLiteral("Events"), QStringLiteral("Events"));
    ASSERT_TRUE(event);
    const QString memo = QStringLiteral("Call Harbour Foods about their invoice");
    Type(Field(event, QStringLiteral("Memo")), memo);
    const QDateTime start(QDate::currentDate().addDays(1), QTime(10, 0));
    // Typed in the user's date format, as the program shows dates.
    Type(Field(event, QStringLiteral("DateStart")), DateToStr(start.date()));
    ClickButton(QStringLiteral("Post"), event);
    // Found by its memo text, which no other event of the day has, so more than one row would mean
    // that the event was stored twice.
    const TEngineResult r = Side().Query(
        QStringLiteral("SELECT \"DateStart\" FROM \"Events\" WHERE \"Memo\" = :M"), {{"M", memo}});
    ASSERT_EQ(r.Rows.size(), 1) << "The diary event was not stored once";
    EXPECT_EQ(r.Rows[0][0].toDateTime().date().toString(Qt::ISODate), start.date().toString(Qt::ISODate))
        << "The date typed into the event's start was not taken";
    Screenshot(QStringLiteral("10-diary-event"));

    // The dashboard, as a developer makes one: three rows of one name in the Resources window, the
    // chart's series typed into its definition, the program's resources refreshed.
    const QString board = QStringLiteral("Invoices Board");
    // Grouped by customer, so the chart gets one row for the day's only customer. The left join
    // keeps the lines of an invoice even if its customer were missing.
    const QString byCustomer = QStringLiteral(
        "SELECT O.Name AS Customer, SUM(I.LineValue) AS Net FROM SalesInvoiceItems I JOIN SalesInvoices S ON "
        "S.ID = I.SalesInvoicesID LEFT JOIN Organisations O ON O.ID = S.CustomersID GROUP BY O.Name ORDER BY "
        "O.Name");
    // One row for each invoice line without grouping, so the cube's record count can be compared
    // with the number of lines entered.
    const QString byStatus = QStringLiteral(
        "SELECT O.Name AS Customer, T.Name AS Status, I.LineValue AS Net FROM SalesInvoiceItems I JOIN "
        "SalesInvoices S ON S.ID = I.SalesInvoicesID LEFT JOIN Organisations O ON O.ID = S.CustomersID LEFT "
        "JOIN Status T ON T.ID = S.StatusID");
    // The field names must match the column aliases Customer and Net of the chart's query, since
    // the series are linked to the data by those names.
    const QString series =
        QStringLiteral("[General]\r\nSeriesCount=1\r\n[Series0]\r\nXAxisFieldName=Customer\r\n"
                       "YAxisFieldName=Net\r\nSeriesType=8\r\nTitle=Net by customer\r\n");
    struct TBoardRow
    {
        QString Component, SQL;
    };
    // All three rows get the same name and differ in their component, and together they form one
    // dashboard. The board has no query of its own, so its SQL field is left untouched.
    const TBoardRow rows[] = {{QStringLiteral("Chart"), byCustomer},
                              {QStringLiteral("Cube"), byStatus},
                              {QStringLiteral("Kanban Board"), QString()}};
    Trigger({QStringLiteral("System"), QStringLiteral("View / Edit System Resources")});
    for (const TBoardRow &row : rows) {
        SCOPED_TRACE(row.Component.toStdString());
        TvqBOViewGrid *grid = nullptr;
        for (TvqBOViewGrid *g : Main->findChildren<TvqBOViewGrid *>())
            if (g->isVisible() && g->GetTableName() == QLatin1String("Resources"))
                grid = g;
        ASSERT_TRUE(grid) << "\"View / Edit System Resources\" showed no grid";
        TvqBusObjForm *res = NewRecordIn(grid);
        ASSERT_TRUE(res);
        Type(Field(res, QStringLiteral("Name")), board);
        Pick(Field(res, QStringLiteral("ComponentID")), row.Component);
        Pick(Field(res, QStringLiteral("LocationID")), QStringLiteral("Entity"));
        Type(Field(res, QStringLiteral("LinkTable")), QStringLiteral("SalesInvoices"));
        Pick(Field(res, QStringLiteral("TargetTable")), QStringLiteral("SalesInvoices"));
        if (!row.SQL.isEmpty())
            Type(Field(res, QStringLiteral("SQLStr")), row.SQL);
        Type(Field(res, QStringLiteral("Description")), row.Component + QStringLiteral(" of the invoices"));
        ClickButton(QStringLiteral("Post"), res);
        // The name alone would fit all three rows, so the component's name is needed to find the
        // one just stored.
        const int id =
            Value(QStringLiteral("SELECT R.\"ID\" FROM \"Resources\" R JOIN \"Types\" C ON C.\"ID\" = "
                                 "R.\"ComponentID\" WHERE R.\"Name\" = :N AND C.\"Name\" = :C"),
                  {{"N", board}, {"C", row.Component}})
                .toInt();
        if (id <= 0) {
            // What was stored in its place, for the reader of the failure.
            QStringList stored;
            for (const QVariantList &r :
                 Side()
                     .Query(QStringLiteral(
                         "SELECT R.\"ID\", R.\"Name\", C.\"Name\", R.\"TargetTable\", "
                         "R.\"Description\" FROM \"Resources\" R LEFT JOIN \"Types\" C ON C.\"ID\" "
                         "= R.\"ComponentID\" ORDER BY R.\"ID\" DESC LIMIT 3"))
                     .Rows) {
                QStringList fields;
                for (const QVariant &v : r)
                    fields << v.toString();
                stored << fields.join(u'/');
            }
            FAIL() << "The " << row.Component.toStdString() << " row was not stored; the newest rows: "
                   << stored.join(QStringLiteral("; ")).toStdString() << "; the form shows component \""
                   << Shown(Field(res, QStringLiteral("ComponentID"))).toStdString() << "\", name \""
                   << Shown(Field(res, QStringLiteral("Name"))).toStdString() << "\"";
        }
        EXPECT_EQ(Value(QStringLiteral("SELECT \"TargetTable\" FROM \"Resources\" WHERE \"ID\" = :ID"),
                        {{"ID", id}})
                      .toString(),
                  QStringLiteral("SalesInvoices"))
            << "The Resources window's \"Target Table\" took no table picked";
        if (row.Component == QLatin1String("Chart")) {
            // Puts the series into the editor window that the menu item opens. The result is
            // whatever the Save click gave the window, so a save that did not close it as accepted
            // is not passed off as one.
            Drivers << [&](QDialog &aDialog) {
                auto *editor = qobject_cast<TvqSyntaxMemoForm *>(&aDialog);
                EXPECT_TRUE(editor) << aDialog.metaObject()->className();
                if (!editor)
                    return int(QDialog::Rejected);
                editor->SyntaxMemo->setText(series);
                ClickButton(QStringLiteral("Save"), &aDialog);
                return aDialog.result();
            };
            TriggerOpened(
                {QStringLiteral("Actions"), QStringLiteral("View ObjectProperties For This Resource")}, res);
            EXPECT_TRUE(
                Value(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = :ID"),
                      {{"ID", id}})
                    .toString()
                    .contains(QLatin1String("XAxisFieldName=Customer")))
                << "The chart's series were not kept";
        }
        Screenshot(QStringLiteral("10-resource-") + row.Component.section(u' ', 0, 0).toLower(),
                   res->window());
        // The last one stays open for the SQL menu's refresh.
        if (row.Component != rows[2].Component && res->isWindow())
            res->close();
        Settle(20);
    }
    // The Kanban row's form, left open on purpose by the loop, because the refresh is reached
    // through the menu of a resource's form. Without the refresh the new rows would not yet be
    // offered under the tile.
    TvqBusObjForm *last = EditForm(QStringLiteral("Resources"));
    ASSERT_TRUE(last);
    Responder.Answer(true);
    TriggerOpened({QStringLiteral("Add SQl"), QStringLiteral("Refresh Database Resources")}, last);
    Responder.ClearAnswers();

    // Opened from the invoices' tile, all three shown with the day's invoices.
    TriggerTileItem(QStringLiteral("SalesInvoices"), QStringLiteral("Reports / Dashboards"), {board});
    TvqDashboard *shown = nullptr;
    for (TvqDashboard *d : Main->findChildren<TvqDashboard *>())
        if (d->DashboardName == board && d->isVisible())
            shown = d;
    ASSERT_TRUE(shown) << "The dashboard was not shown";
    // Longer than the usual settling, to give the panels time to load their data and lay
    // themselves out before positions are compared.
    Settle(200);
    auto *chart = shown->findChild<TvqChartPanel *>();
    auto *cube = shown->findChild<TvqCubePanel *>();
    auto *kanban = shown->findChild<TvqKanbanPanel *>();
    ASSERT_TRUE(chart && cube && kanban)
        << "chart " << bool(chart) << ", cube " << bool(cube) << ", board " << bool(kanban);
    // Each in a place of its own: none laid over another.
    const QList<QWidget *> children{chart, cube, kanban};
    for (QWidget *child : children) {
        EXPECT_TRUE(child->isVisible()) << child->metaObject()->className() << " is not shown";
        // Positions are mapped to the dashboard, because each panel may sit in a different parent
        // and their own coordinates could not be compared.
        const QRect at(child->mapTo(shown, QPoint(0, 0)), child->size());
        for (QWidget *other : children) {
            if (other != child) {
                EXPECT_FALSE(at.intersects(QRect(other->mapTo(shown, QPoint(0, 0)), other->size())))
                    << child->metaObject()->className() << " lies over " << other->metaObject()->className();
            }
        }
    }
    // The day's own figures: the one customer's net, step 4's invoice and step 9's order together.
    const double customerNet = Money(InvoiceNet + LineValue(6, RoadProducts[0].Price, RoadDiscount) +
                                     LineValue(4, RoadProducts[2].Price, RoadDiscount));
    ASSERT_TRUE(chart->Chart->Q->Active());
    QList<double> drawn;
    // The values are collected from whichever kind of series was drawn, bars, points or slices, so
    // the check depends on the figure and not on the look of the chart. One customer must give
    // exactly one value.
    for (QAbstractSeries *series : chart->Chart->chart()->series()) {
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
            for (QBarSet *set : bars->barSets())
                for (int i = 0; i < set->count(); ++i)
                    drawn << set->at(i);
        else if (auto *xy = qobject_cast<QXYSeries *>(series))
            for (const QPointF &p : xy->points())
                drawn << p.y();
        else if (auto *pie = qobject_cast<QPieSeries *>(series))
            for (QPieSlice *slice : pie->slices())
                drawn << slice->value();
    }
    ASSERT_EQ(drawn.size(), 1) << "The chart does not draw the one customer's net once";
    EXPECT_NEAR(drawn[0], customerNet, 0.005) << "The chart's net of Harbour Foods";
    ASSERT_TRUE(cube->Q()->Active());
    // 20 lines of the invoice and 2 of the distributor's order, so 22 records.
    EXPECT_EQ(cube->Q()->RecordCount(), RoadLines + 2) << "The cube holds not the day's invoice lines";
    double cubeNet = 0;
    // Walks the cube's own data set and so leaves it at its end; nothing later in the step reads
    // it again.
    for (cube->Q()->First(); !cube->Q()->Eof(); cube->Q()->Next()) {
        EXPECT_EQ(cube->Q()->FieldByName(QStringLiteral("Customer"))->AsString(),
                  QStringLiteral("Harbour Foods"));
        cubeNet += cube->Q()->FieldByName(QStringLiteral("Net"))->AsFloat();
    }
    EXPECT_NEAR(cubeNet, customerNet, 0.005) << "The cube's net";
    int cards = 0;
    for (TvqKanbanStatusBoard *column : kanban->Columns)
        cards += column->KanbanStatusList->count();
    EXPECT_GE(cards, 1) << "The kanban board shows no invoice";
    EndStep(QStringLiteral("10-dashboard"));
}

// ---- 11. a second user of level 20

namespace {

const QString StaffPassword = QStringLiteral("Kay#Lee2026");
const QString GivePassword = QStringLiteral(
    "Give this staff member a \"Password\" and \"SecurityLevel\" so they can log-on to the system");

} // namespace

// Logs the present user off, logs aName on, and checks that nothing of the user before is left on
// screen. An empty aOwnPassword means that no change of password is expected, and one that comes
// anyway fails the test. An ASSERT in here ends only this method, so callers check for themselves
// who is logged on.
void TRoadDayTest::LogOnAs(const QString &aName, const QString &aPassword, const QString &aOwnPassword)
{
    // Off: the question, yes.
    Responder.Answer(true);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    Responder.ClearAnswers();
    // The same menu item does both halves, so this has to hold before it is chosen again;
    // otherwise the second call would log off instead of on.
    ASSERT_EQ(DBObject()->FAuthorID, 0) << "Not logged off";
    Screenshot(QStringLiteral("11-logged-off"));
    // On: the log-on window, worked as a person works it.
    bool shown = false;
    Drivers << [&](QDialog &aDialog) {
        auto *form = qobject_cast<TvqDBLogOnForm *>(&aDialog);
        EXPECT_TRUE(form) << aDialog.metaObject()->className();
        if (!form)
            return int(QDialog::Rejected);
        shown = true;
        // Found by name, because the place in the list changes as people are given passwords. A
        // missing name gives -1, which is reported before the choice is made.
        const int at = form->AuthorCombo->findText(aName);
        EXPECT_GE(at, 0) << aName.toStdString() << " is not offered at log-on";
        form->AuthorCombo->setCurrentIndex(at);
        Type(form->edtPassword, aPassword);
        Screenshot(QStringLiteral("11-log-on-") + aName.section(u' ', 0, 0).toLower(), form);
        form->btnOKClick();
        return form->result();
    };
    // A password given by the administrator gets her only as far as choosing her own.
    bool changed = false;
    // Added after the log-on driver because its window comes second. The given password is typed
    // as the current one and the new one twice, as the window asks.
    if (!aOwnPassword.isEmpty())
        Drivers << [&](QDialog &aDialog) {
            auto *form = qobject_cast<TvqChangePasswordForm *>(&aDialog);
            EXPECT_TRUE(form) << "Expected the change-password window, got "
                              << aDialog.metaObject()->className();
            if (!form)
                return int(QDialog::Rejected);
            changed = true;
            Type(form->lbCurrPassWord, aPassword);
            Type(form->lbNewPassWord1, aOwnPassword);
            Type(form->lbNewPassWord2, aOwnPassword);
            form->btnChangePword->click();
            form->btnOK->click();
            return form->result();
        };
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    // Both flags are set from inside the windows. A window that never came would leave no other
    // trace, as its driver would just not have run.
    EXPECT_TRUE(shown) << "No log-on window";
    EXPECT_EQ(changed, !aOwnPassword.isEmpty()) << "The change-password window did not come as expected";
    Settle(100);
    // Nothing of the one before is left open or shown: no window but the main one, no record or
    // grid in a tab, the status bar naming the new user only.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != Main && w->isVisible() && !qobject_cast<QMenu *>(w))
            ADD_FAILURE() << "After the log-on of " << aName.toStdString() << " a window stays open: \""
                          << w->windowTitle().toStdString() << "\" (" << w->metaObject()->className() << ")";
    for (TvqBusObjForm *f : EditForms())
        EXPECT_FALSE(f->isVisible()) << "The record of " << f->BusinessObject->TableName().toStdString()
                                     << " stays shown after the log-on of " << aName.toStdString();
    for (TvqBOViewGrid *g : Main->findChildren<TvqBOViewGrid *>())
        EXPECT_FALSE(g->isVisible()) << "The grid of " << g->GetTableName().toStdString()
                                     << " stays shown after the log-on of " << aName.toStdString();
    QStringList status;
    for (QLabel *l : App()->MainStatusBar->findChildren<QLabel *>())
        if (l->isVisible())
            status << l->text();
    const QString bar = status.join(u'|');
    EXPECT_TRUE(bar.contains(aName)) << "The status bar does not name " << aName.toStdString() << ": "
                                     << bar.toStdString();
    // Checks both known users, so the same code serves the change to the staff member and the
    // change back to the administrator.
    for (const QString &other : {AdminName, QStringLiteral("Kay Lee")}) {
        if (other != aName) {
            EXPECT_FALSE(bar.contains(other)) << "The status bar still names " << other.toStdString();
        }
    }
}

void TRoadDayTest::SecondUser()
{
    // The staff member: a person, made staff, given a password and level 20.
    TvqBusObjForm *person = NewRecord(QStringLiteral("People"), QStringLiteral("People"));
    ASSERT_TRUE(person);
    Type(Field(person, QStringLiteral("FirstName")), QStringLiteral("Kay"));
    Type(Field(person, QStringLiteral("LastName")), QStringLiteral("Lee"));
    // A record the form has already stored offers no Post.
    if (QToolButton *post = ToolButton(QStringLiteral("Post"), person); post && post->isEnabled())
        ClickButton(QStringLiteral("Post"), person);
    StaffID = Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"FullName\" = 'Kay Lee'")).toInt();
    ASSERT_GT(StaffID, 0);
    TriggerOpened({QStringLiteral("Detail data"), QStringLiteral("Add data for: Staff")}, person);
    // The staff row may be stored as it is added; a pending one is posted.
    if (QToolButton *post = ToolButton(QStringLiteral("Post"), person); post && post->isEnabled())
        ClickButton(QStringLiteral("Post"), person);
    ASSERT_TRUE(
        Value(QStringLiteral("SELECT 1 FROM \"Staff\" WHERE \"ID\" = :ID"), {{"ID", StaffID}}).isValid())
        << "Kay Lee was not made staff";
    // No default password on this installation: the administrator gives one, twice, then the level.
    Responder.Answer(true).Answer(StaffPassword).Answer(StaffPassword).Answer(20);
    TriggerOpened({QStringLiteral("Actions"), GivePassword}, person);
    Responder.ClearAnswers();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = :ID"),
                    {{"ID", StaffID}})
                  .toInt(),
              20);
    // A hash cannot be compared as text with an expected value, so it is verified against the
    // password instead.
    EXPECT_TRUE(VerifyPasswordHash(
        StaffPassword,
        Value(QStringLiteral("SELECT \"Password\" FROM \"People\" WHERE \"ID\" = :ID"), {{"ID", StaffID}})
            .toString()))
        << "The password given is not kept as its hash";
    // Goes through everything the dialog service was asked up to now, so a password repeated in a
    // message would be found.
    for (const TvqDialogRequest &r : Responder.Asked)
        EXPECT_FALSE(r.Text.contains(StaffPassword)) << "The password was shown";
    Screenshot(QStringLiteral("11-staff-member"));

    LogOnAs(QStringLiteral("Kay Lee"), StaffPassword, QStringLiteral("Kay#Own2026"));
    // LogOnAs cannot stop this step when it fails, and all the checks below make sense only for
    // this user.
    ASSERT_EQ(DBObject()->FAuthorID, StaffID) << "Kay Lee could not log on";
    EXPECT_EQ(DBObject()->FSecurityLevel, 20);
    EXPECT_FALSE(ToolButton(QStringLiteral("System"))) << "A user of level 20 has the System menu";
    bool adminHelp = false;
    // The actions include those inside menus that are not open, so the item is searched for
    // everywhere it could be offered and not only where it can be seen now.
    for (QAction *a : ToolbarActions())
        adminHelp = adminHelp || StripAccelerators(a->text()) ==
                                     QLatin1String("Show System Testing Form (Admin use only)");
    EXPECT_FALSE(adminHelp) << "A user of level 20 has the administrator's help item";
    // Her own level: the editor is read-only and a typed level is refused.
    // Her recent list is her own and still empty: she finds her record in the People grid.
    TvqBusObjForm *own = OpenFromGrid(QStringLiteral("People"), QStringLiteral("People"), StaffID);
    ASSERT_TRUE(own) << "The People grid did not open her own record";
    QWidget *level = Field(own, QStringLiteral("SecurityLevelID"));
    ASSERT_TRUE(level);
    // A higher level than her own is tried on purpose. The stored value is read from the database
    // afterwards, so it makes no difference whether the editor, the form or the post refused it.
    Type(level, QStringLiteral("200"));
    // A refused change leaves nothing to post; where Post is offered, it must not store it.
    if (QToolButton *post = ToolButton(QStringLiteral("Post"), own); post && post->isEnabled())
        ClickButton(QStringLiteral("Post"), own);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"SecurityLevelID\" FROM \"People\" WHERE \"ID\" = :ID"),
                    {{"ID", StaffID}})
                  .toInt(),
              20)
        << "She changed her own level";
    Screenshot(QStringLiteral("11-level-20"));
    // What she was refused is said in the program's words, never as an engine error.
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// ---- 12. the administrator again

void TRoadDayTest::AdministratorAgain()
{
    // No new password is passed, so LogOnAs also checks that the administrator is not asked to
    // change hers. Her old one must still work after the staff member's was changed.
    LogOnAs(AdminName, AdminPassword);
    ASSERT_EQ(DBObject()->FSecurityLevel, HighestSecurityLevel);
    EXPECT_TRUE(ToolButton(QStringLiteral("System"))) << "The administrator's System menu is not back";
    // The menu item is looked up through its whole path, which shows that the menu is back with
    // its contents and not just its button.
    EXPECT_TRUE(MenuAction({QStringLiteral("System"), QStringLiteral("View / Edit System BusinessObjects")}));
    EndStep(QStringLiteral("12-administrator-again"));
}
