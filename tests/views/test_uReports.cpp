// Reports against the real server: default output names, record placeholders, the list's cache,
// the zero-row question, saving templates, the table print, the preview, the print selector, and
// the "Save PDF" resource and a record report reached through the lower layers' seams.
#include "controls/uControlsHooks.h"
#include "data/uDBLogOn.h"
#include "data/uLiveQuery.h"
#include "data/uResources.h"
#include "forms/uApplicationForm.h"
#include "forms/uGridForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Exception.h"
#include "tests/controls/editors_fixture.h"
#include "views/uReports.h"
#include "views/uViewsHooks.h"

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPdfDocument>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The tests cut exact pieces out of this text, such as "Customers list" and the X bracket. Reword
// one here and QString::replace finds nothing, so the test runs on the unchanged template. The
// widget element is of a kind the report does not know: saving must hand it back untouched, and in
// the plain text it shows as the bare word "widget".
const QString Template = QStringLiteral(
    "<?xml version=\"1.0\"?>\n<report><page><band type=\"title\" height=\"8\"><text width=\"190\" "
    "height=\"7\">"
    "Customers list</text></band><band type=\"data\" height=\"6\"><text width=\"60\" height=\"6\">"
    "[frDB.\"Name\"]</text><text left=\"60\" width=\"40\" height=\"6\">[frDB.\"X\"]</text></band>"
    "<widget kind=\"kept\"/></page></report>\n");

// With HALDEN_TEST_SHOTS set to a folder, the windows are kept there as pictures to look at.
void Shot(QWidget *aWidget, const QString &aName)
{
    const QString folder = qEnvironmentVariable("HALDEN_TEST_SHOTS");
    if (folder.isEmpty() || !aWidget)
        return;
    // Each side grows to the minimum and is not cut down: a window of 400 by 800 is pictured at
    // 900 by 800.
    aWidget->resize(aWidget->size().expandedTo(QSize(900, 700)));
    aWidget->grab().save(folder + u'/' + aName + QStringLiteral(".png"));
}

// Reads a PDF back through the pdftotext program, where "-" sends the text to standard output. If
// the program is not installed or fails, the result is an empty string, so the caller's contains()
// check is what fails.
QString PdfText(const QString &aFileName)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {aFileName, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Reports : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up before the views start, and TearDown goes the other way
        // round.
        TEditorsTest::SetUp();
        StartViews();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no report is written to
        // a folder that was not made.
        ASSERT_TRUE(Output.isValid());
        // Rows are cleared before a test and not after it, so a finished test's rows can still be
        // looked at. This works by name: a report added under a name that does not start with
        // RepTest would stay in the database.
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" LIKE 'RepTest%'"));
        // The record report test counts these rows exactly, so runs left over from an earlier
        // session must go first.
        Side().Exec(
            QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"ChangeType\" LIKE 'RunReport RepTest%'"));
        delete ReportsListIfCreated(); // each test starts with an empty list
        // The list was just deleted, so this call makes a new one. The path is given with its
        // closing slash, and the expected names are built on that same form.
        ReportsList()->SetReportPath(Output.path() + u'/');
    }
    void TearDown() override
    {
        // The list goes while the base fixture is still up, the reverse of the order in SetUp.
        delete ReportsListIfCreated();
        TEditorsTest::TearDown();
    }
    // Inserts a Resources row and returns its new ID. The values are bound as parameters, so
    // quotes in the SQL and the XML need no escaping. Without a target the column is null. If the
    // insert returns no row the ID is 0, because value(0) falls back to a default instead of
    // failing.
    int AddReport(const QString &aName, const QString &aSQL, const QString &aXml = Template,
                  const QString &aComponent = QStringLiteral("Report"), const QVariant &aTarget = QVariant())
    {
        const int id =
            Side()
                .Query(QStringLiteral(
                           "INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"ObjectProperties\", "
                           "\"SecurityLevel\", \"LocationID\", \"ComponentID\", \"TargetTable\") "
                           "VALUES (:N, :S, :O, 0, TypeID('Record'), TypeID(:C), :T) RETURNING \"ID\""),
                       {{"N", aName}, {"S", aSQL}, {"O", aXml}, {"C", aComponent}, {"T", aTarget}})
                .Rows.value(0)
                .value(0)
                .toInt();
        // The row was written through Side(), so the resources query is opened again before a test
        // looks the report up by name or ID.
        ResourcesQ()->Reopen();
        return id;
    }
    // Reads a column straight from the table, past anything the program holds in memory. The
    // column name is put into the SQL text, as an identifier cannot be bound, so pass plain column
    // names. A missing row gives an empty string.
    QString Stored(int aID, const QString &aColumn)
    {
        return Side()
            .Query(QStringLiteral("SELECT \"%1\" FROM \"Resources\" WHERE \"ID\" = :ID").arg(aColumn),
                   {{"ID", aID}})
            .Rows.value(0)
            .value(0)
            .toString();
    }
    // A preview of its own for the tests that show reports.
    TvqReportPreview *Preview()
    {
        // Made on first use and the same one after that, so a test may call this to set the
        // preview up before a run and again later to inspect it.
        if (!ReportsList()->ReportPreview)
            ReportsList()->AddReportPreview(QStringLiteral("Report Preview"));
        return ReportsList()->ReportPreview;
    }
    // GoogleTest builds a new fixture object for each test, so each test gets its own folder,
    // removed when the object goes.
    QTemporaryDir Output;
};

TEST_F(Reports, DefaultNamesAsOneTable)
{
    const QString month = TvqFrameworkFunctions::YearMonth();
    const QString root = Output.path() + u'/';
    const struct
    {
        const char *Name;
        // A blank LinkTable, whether empty or just spaces, puts the file straight into the PDFs
        // folder. Otherwise the table gives a subfolder, then the month, and also starts the file
        // name.
        QString Report, LinkTable;
        // Added at the end of the name, except that 0 means no record and leaves no suffix.
        int VariableID;
        int Existing; // files of that name already there (0, 1: base, 99: base to -098)
        // Spaces, separators and control characters each become one underscore, and a pair of dots
        // becomes one as well. So "a/../../b" turns into "a", five underscores and "b": three
        // slashes and two pairs of dots. "../x/y" gives "__x_y" in the same way.
        QString Expected;
    } cases[] = {
        {"blank_link_table_in_the_pdfs_folder", "RepTest Stock List", "  ", 5, 0,
         "PDFs/RepTest_Stock_List_5.pdf"},
        {"blank_link_table_made_unique", "RepTest Stock List", "", 5, 1, "PDFs/RepTest_Stock_List_5-001.pdf"},
        {"record_of_a_table", "RepTest Sales Invoice", "SalesInvoices", 1234, 0,
         "PDFs/SalesInvoices/" + month + "/SalesInvoices_RepTest_Sales_Invoice_1234.pdf"},
        {"second_of_the_month", "RepTest Sales Invoice", "SalesInvoices", 1234, 1,
         "PDFs/SalesInvoices/" + month + "/SalesInvoices_RepTest_Sales_Invoice_1234-001.pdf"},
        {"after_099_comes_100", "RepTest Sales Invoice", "SalesInvoices", 1234, 100,
         "PDFs/SalesInvoices/" + month + "/SalesInvoices_RepTest_Sales_Invoice_1234-100.pdf"},
        {"no_record_no_suffix", "RepTest Sales Invoice", "SalesInvoices", 0, 0,
         "PDFs/SalesInvoices/" + month + "/SalesInvoices_RepTest_Sales_Invoice.pdf"},
        {"separators_and_dots_stay_in_the_folder", "RepTest a/../../b\\c", "../x/y", 3, 0,
         "PDFs/__x_y/" + month + "/__x_y_RepTest_a_____b_c_3.pdf"},
        {"control_characters", QString::fromUtf8("RepTest ta\tb\x01"), "", 2, 0, "PDFs/RepTest_ta_b__2.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Several cases use the same report name, and the lookup hands back the report already
        // listed. That is why LinkTable and VariableID are set again in each case.
        AddReport(c.Report, QStringLiteral("SELECT 1"));
        TvqReport *r = ReportsList()->ReportByName(c.Report);
        r->LinkTable = c.LinkTable;
        r->VariableID = c.VariableID;
        QString expected = c.Expected;
        if (c.Existing > 0) {
            // The folder holds no files yet, so this is the name without a counter. Asking for it
            // also makes the folder, which the files opened below need.
            const QString first = r->DefaultPDFFileName();
            // Drops the four characters of ".pdf" so that the counter can go before the extension.
            const QString stem = first.chopped(4);
            // With 100 files the loop makes the base name and then -001 to -099, so the next free
            // name is -100. With 1 it makes just the base name, and the next is -001.
            for (int i = 0; i < c.Existing; ++i) {
                // The counter is padded to three digits with zeros, so 7 becomes 007.
                const QString name =
                    i == 0 ? first : stem + QStringLiteral("-%1.pdf").arg(i, 3, 10, QChar(u'0'));
                QFile f(name);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
            }
        }
        const QString name = r->DefaultPDFFileName();
        EXPECT_EQ(name, root + expected);
        // Checked apart from the exact name: whatever the report or table is called, the file must
        // stay under the report path.
        EXPECT_TRUE(QFileInfo(name).absoluteFilePath().startsWith(QFileInfo(root).absoluteFilePath()));
        EXPECT_TRUE(QFileInfo(name).dir().exists()); // the whole path is made
        const QString xl = r->DefaultXLFileName();
        EXPECT_TRUE(xl.startsWith(root + QStringLiteral("XLs/"))) << xl.toStdString();
        EXPECT_TRUE(xl.endsWith(QStringLiteral(".xlsx")));
        // The next case counts on finding no files there. Without this, the files of one sales
        // invoice case would push up the counter of the next.
        QDir(root + QStringLiteral("PDFs")).removeRecursively();
    }
}

TEST_F(Reports, UnwritableFolderGivesTheFailureTextNotAFile)
{
    AddReport(QStringLiteral("RepTest Folder"),
              QStringLiteral("SELECT \"Name\", 1 AS \"X\" FROM \"Customers\""));
    // An ordinary file stands where the report folder should be, so no folder can be made beneath
    // it. This fails on any platform without changing access rights.
    QFile blocker(Output.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ReportsList()->SetReportPath(blocker.fileName() + u'/');
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Folder"));
    r->LinkTable = QStringLiteral("Customers");
    // A failed run returns this text in the place of the file name, so callers must not take a
    // non-empty result for a file that exists.
    EXPECT_EQ(r->ExecutePDF(QString(), false), QStringLiteral("-some failure in PDF generation-"));
    EXPECT_EQ(r->ExecuteExcel(QString()), QStringLiteral("-some failure in Excel File generation-"));
    EXPECT_TRUE(Messages().value(0).startsWith(QStringLiteral("Unable to create folder / directory \"")));
    // Two runs, one to PDF and one to Excel, leave two messages.
    EXPECT_EQ(Messages().size(), 2); // told once a run
    // The failed runs must leave the report type as it was before them, or the next plain run
    // would take the wrong route.
    EXPECT_EQ(r->ReportType, rtReport);
}

TEST_F(Reports, ABracketItCannotReadIsToldInTheDesignerAndNoDocumentIsMade)
{
    QString broken = Template;
    // The plus sign now has no value on its right, which the expression reader must refuse.
    broken.replace(QStringLiteral("[frDB.\"X\"]"), QStringLiteral("[frDB.\"X\" +]"));
    AddReport(QStringLiteral("RepTest Broken"),
              QStringLiteral("SELECT \"Name\", \"ID\" AS \"X\" FROM \"Customers\" WHERE \"ID\" = %d"),
              broken);
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Broken"));
    r->LinkTable = QStringLiteral("Customers");
    r->VariableID = 57;
    const QString file = Output.filePath(QStringLiteral("broken.pdf"));
    EXPECT_EQ(r->ExecutePDF(file, false), QStringLiteral("-some failure in PDF generation-"));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("cannot read [frDB.\"X\" +]: a value is missing")))
        << Messages()[0].toStdString();
    // The unread expression must not show up in the pages as if it were data.
    EXPECT_FALSE(r->Prepared().PlainText().contains(QStringLiteral("frDB")));
    // The preview shows the pages but neither prints nor exports them.
    Preview();
    ASSERT_TRUE(r->Execute(rotPreview));
    // The PDF run told it once and the preview run tells it a second time.
    EXPECT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Preview()->MessageText().contains(QStringLiteral("cannot read")))
        << Preview()->MessageText().toStdString();
    EXPECT_FALSE(Preview()->ExportTo(QStringLiteral("pdf"), file));
    EXPECT_FALSE(QFile::exists(file));
    // The designer says what it cannot read, and says no more once it is mended.
    Drivers << [](QDialog &aDialog) {
        auto *designer = qobject_cast<TvqReportDesigner *>(&aDialog);
        EXPECT_TRUE(designer);
        if (designer) {
            EXPECT_TRUE(designer->Status->text().contains(QStringLiteral("cannot read [frDB.\"X\" +]")))
                << designer->Status->text().toStdString();
            // The replacement gives the plus sign its missing value. The status line follows the
            // new text at once, with no other call in between.
            designer->SetText(designer->Text().replace(QStringLiteral("[frDB.\"X\" +]"),
                                                       QStringLiteral("[frDB.\"X\" + 1]")));
            EXPECT_EQ(designer->Status->text(), QStringLiteral("1 page(s)"));
        }
        return int(QDialog::Rejected);
    };
    // Level 20 is enough to open the designer; the preview test below shows that 19 is refused.
    DBObject()->FSecurityLevel = 20;
    // Design reports success although the dialog was closed with Rejected: the result says the
    // designer could be opened, not that a change was accepted.
    EXPECT_TRUE(ReportsList()->Design(r));
}

TEST_F(Reports, RecordPlaceholderAndTheCacheByNameAndID)
{
    // The placeholder sits inside an SQL string, so column X shows what the query text held when
    // it ran. With record 17 it reads "17"; with 0 there is no record and the placeholder stays as
    // written.
    const int id = AddReport(QStringLiteral("RepTest Customer"),
                             QStringLiteral("SELECT 'First' AS \"Name\", '[BO Customers]' AS \"X\""));
    TvqReport *byName = ReportsList()->ReportByName(QStringLiteral("RepTest Customer"));
    EXPECT_EQ(ReportsList()->ReportByName(QStringLiteral("reptest CUSTOMER")), byName);
    EXPECT_EQ(ReportsList()->ReportByID(id), byName);
    EXPECT_TRUE(ReportsList()->IsReportPresent(id));
    EXPECT_TRUE(ReportsList()->IsReportPresent(QStringLiteral("REPTEST customer")));
    // Lookups by name in two spellings and by ID must all end at one loaded report, not at a copy
    // for each.
    EXPECT_EQ(ReportsList()->Reports().size(), 1);

    byName->LinkTable = QStringLiteral("Customers");
    for (const auto &[variable, expected] : {std::pair{17, "17"}, std::pair{0, "[BO Customers]"}}) {
        byName->VariableID = variable;
        byName->RefreshData();
        EXPECT_EQ(byName->ReportDataset()->FieldByName(QStringLiteral("X"))->AsString(),
                  QString::fromUtf8(expected));
    }
    // A failed lookup throws instead of returning null, so callers need not test the pointer.
    EXPECT_THROW(ReportsList()->ReportByName(QStringLiteral("RepTest nobody")), Exception);
    EXPECT_THROW(ReportsList()->ReportByName(QStringLiteral("  ")), Exception);
    EXPECT_THROW(ReportsList()->ReportByID(999999), Exception);
}

TEST_F(Reports, GridWindowPrintMenuRunsTheReportOverTheGridsRows)
{
    // The report's own SQL and the grid's SQL return different names, so the printed text shows
    // which of the two was used.
    const int id =
        AddReport(QStringLiteral("RepTest Grid"), QStringLiteral("SELECT 'own query' AS \"Name\""));
    TvqGridForm form(nullptr, QStringLiteral("RepTestGrid"));
    form.Grid->SetSQLStr(QStringLiteral("SELECT 7 AS \"ID\", 'Grid row' AS \"Name\""));
    form.AddReport(id);
    ASSERT_TRUE(form.MainToolbar->pmPrintReports);
    QAction *item = nullptr;
    // The menu may hold other items, so the report is found by its caption. The item carries the
    // Resources ID as its data, and not a pointer to the report.
    for (QAction *a : form.MainToolbar->pmPrintReports->actions())
        if (a->text() == QStringLiteral("RepTest Grid"))
            item = a;
    ASSERT_TRUE(item);
    EXPECT_EQ(item->data().toInt(), id);

    Preview();
    item->trigger();
    TvqReport *r = ReportsList()->ReportByID(id);
    // The record number was taken from the ID column of the grid's row.
    EXPECT_EQ(r->VariableID, 7);
    EXPECT_TRUE(r->Prepared().PlainText().contains(QStringLiteral("Grid row")));
    EXPECT_FALSE(r->Prepared().PlainText().contains(QStringLiteral("own query")));

    // A Resources ID the list cannot load is refused, as without a reports list.
    EXPECT_THROW(form.AddReport(999999), Exception);
}

TEST_F(Reports, ZeroRowsAskAndTheCallersDatasetIsCounted)
{
    AddReport(QStringLiteral("RepTest Empty"),
              QStringLiteral("SELECT \"Name\", 1 AS \"X\" FROM \"Customers\" WHERE 1 = 0"));
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Empty"));
    // Answers No to the question whether to go on without data, which makes the run fail and
    // leaves no file.
    Responder.AnswerFor(TvqDialogKind::Check, false);
    EXPECT_EQ(r->ExecutePDF(Output.filePath(QStringLiteral("e.pdf")), false),
              QStringLiteral("-some failure in PDF generation-"));
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral("Report does not seem to contain any database data, continue?")});
    EXPECT_FALSE(QFile::exists(Output.filePath(QStringLiteral("e.pdf"))));

    // A caller's dataset with rows asks nothing, whatever the own query holds.
    TMemDataSet rows;
    // The caller's dataset has no X field although the template names one, and the run must still
    // succeed.
    rows.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    rows.CreateDataSet();
    rows.Append();
    rows.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Caller's row"));
    rows.Post();
    Preview();
    EXPECT_TRUE(r->Execute(&rows, rotPreview));
    // Still the one question from the first run: the second was decided by the caller's single
    // row, not by the report's own query, which returns none.
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 1);
    EXPECT_TRUE(r->Prepared().PlainText().contains(QStringLiteral("Caller's row")));
}

TEST_F(Reports, PdfAndWorkbookFilesOfARecordReport)
{
    AddReport(QStringLiteral("RepTest Record"),
              QStringLiteral("SELECT \"Name\", \"ID\" AS \"X\" FROM \"Customers\" WHERE \"ID\" = %d"));
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Record"));
    r->LinkTable = QStringLiteral("Customers");
    r->VariableID = 57;
    // With no file name given, the report makes its default one under the output folder and
    // returns it. The record number fills the %d in the SQL and also ends the name.
    const QString pdf = r->ExecutePDF(QString(), false);
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    EXPECT_TRUE(pdf.endsWith(QStringLiteral("/Customers_RepTest_Record_57.pdf")));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Fifty-Seven & Sons"))) << PdfText(pdf).toStdString();
    EXPECT_TRUE(Messages().contains(QStringLiteral("PDF Created and saved: \"%1\"").arg(pdf)));
    // The PDF run must put the report type back, so that the Excel run below starts from the same
    // state.
    EXPECT_EQ(r->ReportType, rtReport);
    const QString xl = r->ExecuteExcel(QString());
    ASSERT_TRUE(QFile::exists(xl)) << xl.toStdString();
    // One history row for the PDF and one for the workbook, both with the record number as
    // StatusID. The count is exact because SetUp removed the rows of earlier runs.
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"ChangeType\" = "
                                        "'RunReport RepTest Record' AND \"StatusID\" = 57"))
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              2);
}

TEST_F(Reports, AFileRunThatOpensTheDesignerInsteadFails)
{
    AddReport(QStringLiteral("RepTest New"), QStringLiteral("SELECT \"Name\" FROM \"Customers\""), QString());
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest New"));
    // Told when the report is loaded, before anything is run.
    EXPECT_EQ(Messages().value(0),
              QStringLiteral("No \"ObjectProperties\" report template has yet been assigned to "
                             "this report, it will not display correctly."));
    // Yes to the question lets the designer open, and the driver closes it at once. No workbook
    // comes of that, so the caller must get the failure text and not a file name.
    Responder.AnswerFor(TvqDialogKind::Check, true);
    Drivers << [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_EQ(r->ExecuteExcel(Output.filePath(QStringLiteral("n.xlsx"))),
              QStringLiteral("-some failure in Excel File generation-"));
    EXPECT_EQ(Opened, QStringList{QStringLiteral("TvqReportDesigner")});
}

TEST_F(Reports, SaveWritesTheRowHistoryAndChangeLog)
{
    // Follows one template through the places it is kept: the Resources row, the resource held in
    // memory, the edit history and, for Save(true), the change log.
    const int id = AddReport(QStringLiteral("RepTest Save"), QStringLiteral("SELECT 1 AS \"X\""));
    TvqReport *r = ReportsList()->ReportByID(id);
    const QString changed =
        QString(Template).replace(QStringLiteral("Customers list"), QStringLiteral("Saved list"));
    r->SetObjectProperties(changed);
    EXPECT_TRUE(r->Save(false));
    EXPECT_EQ(Stored(id, QStringLiteral("ObjectProperties")), changed);
    // The resource in memory must carry the new text too, without the query being opened again.
    // Otherwise a later run could bring back the old template.
    EXPECT_EQ(ResourceByID(id)->ObjectProperties, changed);
    EXPECT_EQ(Side()
                  .Query(QStringLiteral(
                             "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'Resources' AND "
                             "\"ChangeType\" = 'Resource Template Changed' AND \"LinkID\" = :ID"),
                         {{"ID", id}})
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              1);
    // Unknown elements go back as they came.
    EXPECT_TRUE(
        Stored(id, QStringLiteral("ObjectProperties")).contains(QStringLiteral("<widget kind=\"kept\"/>")));

    // Save(true) asks first, and this is the Yes it needs. It then also writes a ChangeLog row
    // holding the template followed by the report's SQL in an SQLStr element, with CRLF line ends.
    Responder.AnswerFor(TvqDialogKind::Check, true);
    EXPECT_TRUE(r->Save(true));
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"ChangeLog\" WHERE \"LinkTable\" = "
                                  "'Resources' AND \"LinkID\" = :ID ORDER BY \"ID\" DESC"),
                   {{"ID", id}})
            .Rows.value(0)
            .value(0)
            .toString(),
        changed + QStringLiteral("<SQLStr>\r\nSELECT 1 AS \"X\"\r\n</SQLStr>\r\n"));

    // Malformed text keeps the template that works.
    r->SetObjectProperties(QStringLiteral("<report><page>"));
    EXPECT_EQ(r->ObjectProperties(), changed);
    EXPECT_TRUE(Messages().last().startsWith(QStringLiteral("The report template is not well-formed XML")));

    // A row gone behind the report's back is not saved.
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = %1").arg(id));
    EXPECT_FALSE(r->Save(false));
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("not saved")));

    // A report not loaded from Resources cannot be saved.
    TvqReport loose;
    loose.SetObjectProperties(Template);
    EXPECT_FALSE(loose.Save(true));
    EXPECT_TRUE(
        Messages().last().startsWith(QStringLiteral("The Report template is saved within the database")));
}

TEST_F(Reports, TablePrintOfThreeFieldsAndTwoRecords)
{
    // Without a dataset there is nothing to print, and that is an exception and not an empty
    // report.
    EXPECT_THROW(ReportsList()->TablePrintDataset(nullptr), Exception);
    TMemDataSet data;
    for (const char *f : {"Code", "Name", "Qty"})
        data.AddFieldDef(QString::fromLatin1(f), ftString, 20);
    data.CreateDataSet();
    // The heading shows the display label where one is set, and the field name otherwise: Qty
    // becomes Quantity while Code and Name stay.
    data.FieldByName(QStringLiteral("Qty"))->SetDisplayLabel(QStringLiteral("Quantity"));
    for (const auto &row : {QStringList{"A1", "Apples", "3"}, QStringList{"B2", "Pears", "5"}}) {
        data.Append();
        for (int i = 0; i < 3; ++i)
            data.Fields().Fields(i)->SetAsString(row[i]);
        data.Post();
    }
    // Leaves the cursor on the last record. Both rows are expected all the same, so the print must
    // start from the first record and not from where the dataset stands.
    data.Last();
    Preview();
    ReportsList()->TablePrintDataset(&data);
    const TPreparedReport &r = ReportsList()->TablePrinter->Prepared();
    // Rebuilds the table from the drawing commands. Cells with the same top belong to one line,
    // and a QMap keeps its keys sorted, so values() gives the lines from the top of the page down.
    // The headings are drawn in the data band as well, which is why they come out as the first
    // line.
    QMap<double, QStringList> rows;
    // value(0) gives an empty page if nothing was prepared, so the comparison fails cleanly
    // instead of reading past the end.
    for (const TReportCommand &c : r.Pages.value(0).Commands)
        if (c.Band == TReportBandKind::Data)
            rows[c.Rect.top()] << c.Text;
    EXPECT_EQ(rows.values(), (QList<QStringList>{
                                 {"Code", "Name", "Quantity"}, {"A1", "Apples", "3"}, {"B2", "Pears", "5"}}));
    EXPECT_TRUE(r.PlainText().startsWith(QStringLiteral("Automated Table Print ")));
    EXPECT_EQ(Preview()->Report(), ReportsList()->TablePrinter.data());
}

TEST_F(Reports, TablePrintRepeatsItsHeadingsOnEveryPageAndBreaksALineAtALoneCR)
{
    TMemDataSet data;
    data.AddFieldDef(QStringLiteral("Code"), ftString, 20);
    data.AddFieldDef(QStringLiteral("Memo"), ftMemo);
    data.CreateDataSet();
    // 120 records with a memo of three lines each are enough to fill at least three pages.
    for (int i = 1; i <= 120; ++i) {
        data.Append();
        data.FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("CI-%1").arg(i));
        // The lines are parted by a carriage return alone, with no line feed. The single arg(i)
        // fills both places marked %1.
        data.FieldByName(QStringLiteral("Memo"))
            ->SetAsString(QStringLiteral("Issue %1\rAMENDED /EDITED by Ann\rIssue %1 again").arg(i));
        data.Post();
    }
    Preview();
    ReportsList()->TablePrintDataset(&data);
    const TPreparedReport &r = ReportsList()->TablePrinter->Prepared();
    ASSERT_GE(r.PageCount(), 3);
    for (int p = 0; p < r.PageCount(); ++p) {
        QStringList texts;
        for (const TReportCommand &c : r.Pages[p].Commands)
            texts << c.Text;
        // "Memo" occurs in no record, so finding it on a page means the heading was drawn there.
        EXPECT_TRUE(texts.contains(QStringLiteral("Memo"))) << "page " << p + 1;
    }
    const QString text = r.PlainText();
    // The line breaks around the text tie the match to record 7: "Issue 7" followed by a line
    // break cannot match in "Issue 77".
    EXPECT_TRUE(text.contains(QStringLiteral("\nIssue 7\nAMENDED /EDITED by Ann\nIssue 7 again\n")))
        << text.left(600).toStdString();
}

// A "Report" resource run for one record: the preview's Refresh shows that record again, though the
// report's own SQL was put back after the run.
TEST_F(Reports, ResourceReportForARecordKeepsItsRecordOnRefresh)
{
    AddReport(QStringLiteral("RepTest Customer Card"),
              QStringLiteral("SELECT \"Name\", '' AS \"X\" FROM \"Customers\" WHERE \"ID\" = %d"), Template,
              QStringLiteral("Report"), QStringLiteral("Customers"));
    TvqReportPreview *p = Preview();
    // The run goes through the resource, as a menu would start it, and not through the report. The
    // resource takes the record number and hands it on.
    TvqResource *res = ResourceByName(QStringLiteral("RepTest Customer Card"));
    ASSERT_TRUE(res && res->ID > 0);
    res->SetVariableID(57);
    res->Execute();
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Customer Card"));
    ASSERT_EQ(p->Report(), r);
    ASSERT_EQ(r->ReportDataset()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Fifty-Seven & Sons"));
    // Refreshes twice, because a first refresh might show the right record and still leave the
    // report in a state that spoils the next one.
    for (int refresh = 0; refresh < 2; ++refresh) {
        p->RefreshClick();
        EXPECT_TRUE(p->MessageText().isEmpty()) << p->MessageText().toStdString();
        ASSERT_TRUE(r->ReportDataset()->Active());
        // One row means the record number was filled into the SQL again; the name below shows it
        // was the right one.
        EXPECT_EQ(r->ReportDataset()->RecordCount(), 1);
        EXPECT_EQ(r->ReportDataset()->FieldByName(QStringLiteral("Name"))->AsString(),
                  QStringLiteral("Fifty-Seven & Sons"));
    }
    // The report itself keeps its own SQL for the next run.
    EXPECT_TRUE(r->SQLStr.contains(QLatin1String("%d")));
}

TEST_F(Reports, PreviewZoomDesignLevelsAndRefresh)
{
    // NOW(6) has microseconds, so column X differs from run to run and shows whether the SQL was
    // really run again.
    AddReport(QStringLiteral("RepTest Stock List"),
              QStringLiteral(
                  "SELECT \"Name\", CAST(NOW(6) AS CHAR) AS \"X\" FROM \"Customers\" WHERE \"ID\" = %d"));
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Stock List"));
    TvqReportPreview *p = Preview();
    // The report was loaded before the preview was made, and must still be joined to it.
    EXPECT_EQ(r->Preview, p);
    r->LinkTable = QStringLiteral("Customers");
    r->VariableID = 57;
    ASSERT_TRUE(r->Execute(rotPreview));
    EXPECT_EQ(p->ReportTitle(), QStringLiteral("Previewing Report: \"RepTest Stock List\"  "));
    EXPECT_EQ(p->Report(), r);
    for (int i = 0; i < 3; ++i)
        p->ZoomIn();
    EXPECT_DOUBLE_EQ(p->Zoom(), 1.6);
    p->ShowThumbnails(true);
    Shot(p->HolderPanel, QStringLiteral("preview"));
    // The search ignores case: the data has "Fifty-Seven".
    EXPECT_TRUE(p->Find(QStringLiteral("fifty-seven")));
    EXPECT_FALSE(p->Find(QStringLiteral("nowhere")));
    EXPECT_EQ(p->MessageText(), QStringLiteral("\"nowhere\" was not found"));

    // Refresh runs the SQL again for the same record.
    const QString before = r->ReportDataset()->FieldByName(QStringLiteral("X"))->AsString();
    // Lets the clock move on, so that the second run cannot bring back the same time.
    QTest::qWait(5);
    p->RefreshClick();
    EXPECT_EQ(r->VariableID, 57);
    EXPECT_EQ(r->ReportDataset()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("Fifty-Seven & Sons"));
    EXPECT_NE(r->ReportDataset()->FieldByName(QStringLiteral("X"))->AsString(), before);

    // One level below the limit: the preview gives a message and opens no dialog.
    DBObject()->FSecurityLevel = 19;
    p->DesignClick();
    EXPECT_EQ(p->MessageText(), QStringLiteral("Sorry you do not have security clearance to design reports"));
    EXPECT_TRUE(Opened.isEmpty());
    DBObject()->FSecurityLevel = 20;
    Drivers << [](QDialog &aDialog) {
        auto *designer = qobject_cast<TvqReportDesigner *>(&aDialog);
        EXPECT_TRUE(designer);
        if (designer) {
            // One entry for each column of the report's query, Name and X.
            EXPECT_EQ(designer->FieldList->count(), 2);
            // Replaces the text with a template made from the fields. The page number line checked
            // at the end is not in the template the report came with, so it shows that this text
            // was saved.
            designer->StartingTemplateClick();
            Shot(designer, QStringLiteral("designer"));
            EXPECT_TRUE(designer->Text().contains(QStringLiteral("[frDB.\"Name\"]")));
            // The design is the firm's report: it is kept only from the developer's level.
            EXPECT_FALSE(designer->SaveClick(false));
            // Level 20 may open the designer but not save. The level is raised while the dialog is
            // open, so it has to be read at the time of saving.
            DBObject()->FSecurityLevel = DeveloperSecurityLevel;
            EXPECT_TRUE(designer->SaveClick(false));
        }
        return int(QDialog::Accepted);
    };
    p->DesignClick();
    EXPECT_EQ(Opened, QStringList{QStringLiteral("TvqReportDesigner")});
    EXPECT_TRUE(r->ObjectProperties().contains(QStringLiteral("Page [Page] of [TotalPages]")));
}

TEST_F(Reports, ThePreviewsZoomButtonsAreThere)
{
    AddReport(QStringLiteral("RepTest Zoom"),
              QStringLiteral("SELECT \"Name\", '' AS \"X\" FROM \"Customers\""));
    TvqReportPreview *p = Preview();
    ASSERT_TRUE(ReportsList()->ReportByName(QStringLiteral("RepTest Zoom"))->Execute(rotPreview));
    // Buttons are looked up by their whole caption, including the ampersand of the shortcut key.
    auto *in = qobject_cast<QToolButton *>(p->ToolBar->ControlByCaption(QStringLiteral("&+")));
    auto *out = qobject_cast<QToolButton *>(p->ToolBar->ControlByCaption(QStringLiteral("&-")));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(in->toolTip(), QStringLiteral("Zoom in on the report"));
    // Compares zoom levels with each other and not with fixed numbers, so the test holds if the
    // starting zoom or the step changes.
    const double start = p->Zoom();
    in->click();
    in->click();
    const double zoomed = p->Zoom();
    EXPECT_GT(zoomed, start);
    out->click();
    EXPECT_LT(p->Zoom(), zoomed);
}

TEST_F(Reports, EditDataInThisReportChangesTheTextThatIsPrinted)
{
    AddReport(QStringLiteral("RepTest Edit"),
              QStringLiteral("SELECT \"Name\", '' AS \"X\" FROM \"Customers\" WHERE \"ID\" = %d"));
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Edit"));
    TvqReportPreview *p = Preview();
    r->LinkTable = QStringLiteral("Customers");
    r->VariableID = 57;
    ASSERT_TRUE(r->Execute(rotPreview));
    // A hit gives the page and the index of the drawing command on it. From that command the test
    // gets the place to click.
    const QList<TReportHit> hits = r->Prepared().Find(QStringLiteral("fifty-seven"));
    ASSERT_FALSE(hits.isEmpty());
    ASSERT_EQ(hits[0].Page, 0);
    const QRectF mm = r->Prepared().Pages[0].Commands[hits[0].Command].Rect;
    // The rectangle is in millimetres and the click in pixels. At zoom 1 an inch is 96 pixels or
    // 25.4 mm, so a point 50.8 mm from the edge lies at pixel 192, and at zoom 1.5 at 288.
    const QPoint at = (mm.center() * (96.0 * p->Zoom() / 25.4)).toPoint();
    auto *page = p->findChild<QLabel *>(QStringLiteral("PreviewPage"));
    ASSERT_NE(page, nullptr);
    QAction *edit = p->pmEdit->ItemByCaption(QStringLiteral("Edit data in this Report"));
    ASSERT_NE(edit, nullptr);

    // The menu item is a switch: this turns editing on, and the second trigger further down turns
    // it off.
    edit->trigger();
    ASSERT_TRUE(p->Editing());
    // The answer must be waiting before the click, since the click itself asks for the new text.
    Responder.Answer(QStringLiteral("Fifty-eight \"corrected\""));
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    EXPECT_FALSE(r->Prepared().Find(QStringLiteral("Fifty-eight \"corrected\"")).isEmpty());
    EXPECT_TRUE(r->Prepared().Find(QStringLiteral("fifty-seven")).isEmpty());
    const QString html = Output.path() + QStringLiteral("/edited.html");
    ASSERT_TRUE(p->ExportTo(QStringLiteral("html"), html));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    // The two words are looked for apart because the quotation marks between them may be written
    // as entities in HTML.
    EXPECT_TRUE(written.contains(QStringLiteral("Fifty-eight")) &&
                written.contains(QStringLiteral("corrected")))
        << "the edited text is what is exported";

    // Off again: a click asks nothing.
    edit->trigger();
    EXPECT_FALSE(p->Editing());
    // The same spot is clicked again with editing off. An unchanged number of questions shows that
    // the click no longer edits.
    const qsizetype asked = Responder.Asked.size();
    QTest::mouseClick(page, Qt::LeftButton, {}, at);
    EXPECT_EQ(Responder.Asked.size(), asked);
    EXPECT_FALSE(p->MessageText().contains(QStringLiteral("version")));
}

TEST_F(Reports, PrintKeepsThePageSetUpTheUserChose)
{
    AddReport(QStringLiteral("RepTest Margins"),
              QStringLiteral("SELECT \"Name\", '' AS \"X\" FROM \"Customers\" WHERE \"ID\" = %d"));
    TvqReport *r = ReportsList()->ReportByName(QStringLiteral("RepTest Margins"));
    TvqReportPreview *p = Preview();
    r->LinkTable = QStringLiteral("Customers");
    r->VariableID = 57;
    ASSERT_TRUE(r->Execute(rotPreview));
    const QString pdf = Output.path() + QStringLiteral("/printed.pdf");
    // The printer belongs to the list and is held here by reference, so what is set on it applies
    // to the prints below. PDF output to a file means no real printer is needed.
    QPrinter &printer = ReportsList()->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The user picks A4 landscape with wide margins in "Page Setup", then prints twice.
    const QPageLayout chosen(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(40, 30, 40, 30),
                             QPageLayout::Millimeter);
    // Sets the layout on the dialog's printer, as the user's choice would. The lambda holds a
    // reference to the chosen layout, which is valid because the dialog opens while this test is
    // still running.
    Drivers << [&chosen](QDialog &aDialog) {
        auto *setup = qobject_cast<QPageSetupDialog *>(&aDialog);
        EXPECT_NE(setup, nullptr);
        if (setup)
            setup->printer()->setPageLayout(chosen);
        return int(QDialog::Accepted);
    };
    // Two more drivers, one for the dialog of each print. They are queued after the page setup one
    // because the dialogs open in that order.
    for (int i = 0; i < 2; ++i)
        Drivers << [](QDialog &) { return int(QDialog::Accepted); };
    auto *setupButton =
        qobject_cast<QToolButton *>(p->ToolBar->ControlByCaption(QStringLiteral("Page &Setup")));
    auto *printButton = qobject_cast<QToolButton *>(p->ToolBar->ControlByCaption(QStringLiteral("&Print")));
    ASSERT_NE(setupButton, nullptr);
    ASSERT_NE(printButton, nullptr);
    setupButton->click();
    EXPECT_TRUE(ReportsList()->PageLayoutChosen());
    // The second print shows that the first did not put the printer back to the report's own
    // layout.
    for (int i = 0; i < 2; ++i) {
        printButton->click();
        const QPageLayout used = printer.pageLayout();
        EXPECT_EQ(used.orientation(), QPageLayout::Landscape) << "print " << i;
        EXPECT_EQ(used.margins(QPageLayout::Millimeter).toMargins(), QMargins(40, 30, 40, 30))
            << "print " << i;
    }
    QPdfDocument document;
    ASSERT_EQ(document.load(pdf), QPdfDocument::Error::None);
    ASSERT_GE(document.pageCount(), 1);
    const QSizeF points = document.pagePointSize(0);
    EXPECT_GT(points.width(), points.height()) << "the sheet is landscape";
    // Nothing is drawn inside the left margin of 40 mm.
    const QImage page = document.render(0, (points * 2).toSize());
    // The long side of A4 is 297 mm, which gives about 5.67 pixels to the millimetre.
    const double pxPerMm = page.width() / 297.0;
    // Starts at the page width, meaning nothing found. Each row is searched just as far as the
    // leftmost dark pixel so far, so the value can only go down. Transparent pixels are passed
    // over, as their colour value may read as black on an empty background.
    int leftmost = page.width();
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < leftmost; ++x)
            if (const QRgb px = page.pixel(x, y); qAlpha(px) > 0 && qGray(px) < 200) {
                leftmost = x;
                break;
            }
    ASSERT_LT(leftmost, page.width()) << "something was printed";
    // One millimetre is allowed for rounding and soft edges: 39 mm is about pixel 221.
    EXPECT_GE(leftmost, int(39 * pxPerMm));
}

TEST_F(Reports, PrintSelectorChoices)
{
    Drivers << [](QDialog &aDialog) {
        auto *s = qobject_cast<TvqPrintSelector *>(&aDialog);
        EXPECT_TRUE(s);
        if (s) {
            EXPECT_EQ(s->windowTitle(), QStringLiteral("Print Selector"));
            // Without the variable the path points to a folder that should not exist, so the save
            // returns false and the test goes on.
            s->grab().save(qEnvironmentVariable("HALDEN_TEST_SHOTS", QStringLiteral("/nonexistent")) +
                           QStringLiteral("/selector.png"));
            EXPECT_EQ(s->PrintChoice(), pcPreview);
            EXPECT_EQ(s->Buttons->buttons().size(), 7);
            // The buttons are numbered by the print choice they stand for, so the choice itself
            // serves as the button's ID.
            s->Buttons->button(int(pcExportPDF))->click();
        }
        return int(QDialog::Accepted);
    };
    // The accepted dialog hands back the button clicked in the driver, not the preview choice it
    // opened with.
    EXPECT_EQ(ReportsList()->PrintChoice(), pcExportPDF);
    // The selector is kept with its last choice.
    Drivers << [](QDialog &) { return int(QDialog::Accepted); };
    EXPECT_EQ(ReportsList()->PrintChoice(), pcExportPDF);
    // An exclusive group does not let its checked button be unchecked. Lifting that first is the
    // way to reach a selector with nothing chosen, which must throw.
    ReportsList()->PrintSelector->Buttons->setExclusive(false);
    ReportsList()->PrintSelector->Buttons->checkedButton()->setChecked(false);
    EXPECT_THROW(ReportsList()->PrintSelector->PrintChoice(), Exception);
}

TEST_F(Reports, SavePdfResourceAndARecordReportThroughTheSeams)
{
    const int id = AddReport(QStringLiteral("RepTest Save PDF"),
                             QStringLiteral("SELECT \"Name\", \"ID\" AS \"X\" FROM "
                                            "\"Customers\" ORDER BY \"ID\""),
                             Template, QStringLiteral("Save PDF"));
    TvqResource *res = ResourceByID(id);
    ASSERT_EQ(res->Component, QStringLiteral("Save PDF"));
    // Given without an extension, to show that the resource adds ".pdf" itself.
    const QString file = Output.filePath(QStringLiteral("resource"));
    // Two answers for two dialogs: the file to save to, then No to opening it, so that no viewer
    // is started.
    Responder.AnswerFor(TvqDialogKind::SaveFile, file).AnswerFor(TvqDialogKind::Check, false);
    res->Execute();
    EXPECT_TRUE(PdfText(file + QStringLiteral(".pdf")).contains(QStringLiteral("First Ltd")));
    EXPECT_EQ(Told(TvqDialogKind::Check).value(0), QStringLiteral("Open \"%1.pdf\" Now?").arg(file));

    // An edit form's record report goes through the live query's seam into the preview.
    AddReport(
        QStringLiteral("RepTest Customer Card"),
        QStringLiteral("SELECT \"Name\", \"ID\" AS \"X\" FROM \"Customers\" WHERE \"ID\" = [BO Customers]"));
    Preview();
    TvqLiveQuery customers(nullptr, QStringLiteral("Customers"));
    // The live query passes on its table and the record number. The placeholder names that same
    // table, so the SQL ends in "ID" = 57.
    customers.Print(QStringLiteral("RepTest Customer Card"), 57);
    TvqReport *card = ReportsList()->ReportByName(QStringLiteral("RepTest Customer Card"));
    EXPECT_EQ(Preview()->Report(), card);
    // The unknown widget is printed as its kind of element and comes before the data lines, though
    // it follows the data band in the template. A form feed closes the page.
    EXPECT_EQ(card->Prepared().PlainText(),
              QStringLiteral("Customers list\nwidget\nFifty-Seven & Sons\n57\n\f"));

    // A changed SQL text reaches the listed report.
    DataSeam().SystemTables.ReportSQLChanged(card->ReportID(), QStringLiteral("SELECT 2"));
    EXPECT_EQ(card->SQLStr, QStringLiteral("SELECT 2"));
}

} // namespace
