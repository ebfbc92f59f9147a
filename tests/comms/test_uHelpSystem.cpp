// The help items against the server: PDF files for a list of IDs, refused lists, a page with and
// without children (joined in their order, into a folder made on first use), and the table of
// contents' rules for hidden, website and index items by the application's title. The help window
// against a help server of its own over TLS: its contents and pages, the links and pictures of
// every HTML view while it shows and after it closed, a server it cannot reach or trust, the
// billing application's own help items, and the help server's password kept out of every text.
#include "comms/uHelpSystem.h"

#include "comms/uCommsHooks.h"
#include "comms/uHTMLConverter.h"
#include "comms/uHTMLEditors.h"
#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uSystemDB.h"
#include "forms/uFormsHooks.h"
#include "tests/controls/editors_fixture.h"
#include "tests/data/settings_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uReports.h"
#include "views/uViewsHooks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// Runs the help items' form and contents tree against the program's own database. Tests pick fixed
// IDs, so the table starts empty each time, and PDF files go into a temporary folder that
// disappears with the fixture.
class HelpItems : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartControls();
        StartForms();
        StartViews();
        StartComms();
        Side().Exec(QStringLiteral("DELETE FROM \"HelpItems\""));
        // The object is created only when the lookup finds none, then looked up again, so BO is
        // set either way. The fixture does not own the pointer; FreeBOs in TearDown ends its life.
        if (!BusinessObjectByName(QStringLiteral("HelpItems")))
            BusinessObjectList()->CreateNormalBO(QStringLiteral("HelpItems"));
        BO = BusinessObjectByName(QStringLiteral("HelpItems"));
        ASSERT_TRUE(Reports.isValid());
        // The report path belongs to a shared list, not to this fixture, so the old value must be
        // read before it is replaced; TearDown puts it back.
        OldPath = ReportsList()->ReportPath();
        // A folder below one that does not exist yet: the whole path is made.
        ReportsList()->SetReportPath(Reports.filePath(QStringLiteral("not/yet/there/")));
    }
    void TearDown() override
    {
        ReportsList()->SetReportPath(OldPath);
        BusinessObjectList()->FreeBOs();
        TEditorsTest::TearDown();
    }
    // The numbers fill %1 to %3 one at a time, but the three texts go in through one arg call.
    // That call replaces %4 to %6 in a single pass, so a percent sign and digit inside a title or
    // content is not taken for a placeholder. An empty title becomes "Page 12" for ID 12.
    void AddItem(int aID, const QString &aContent, int aParentID = 0, int aOrder = 1,
                 const QString &aTitle = {}, const QString &aTags = {})
    {
        Side().Exec(
            QStringLiteral("INSERT INTO \"HelpItems\" (\"ID\", \"ParentID\", \"Order\", \"Title\", "
                           "\"Content\", \"TagsList\") VALUES (%1, %2, %3, %4, %5, %6)")
                .arg(aID)
                .arg(aParentID)
                .arg(aOrder)
                .arg(Side().QuoteLiteral(aTitle.isEmpty() ? QStringLiteral("Page %1").arg(aID) : aTitle),
                     Side().QuoteLiteral(aContent), Side().QuoteLiteral(aTags)));
    }
    // Selects the record by its ID and hands back the form that holds it. The result is null when
    // the form is of another type, and EXPECT does not stop the test, so callers assert the
    // pointer before using it.
    THelpItemsFF *Open(int aID)
    {
        BO->SetID(aID);
        auto *form = qobject_cast<THelpItemsFF *>(BO->HolderForm());
        EXPECT_TRUE(form && form->isVisible());
        return form;
    }
    // Mirrors the folders the form is expected to make below the report path, so ID 12 ends in
    // PDFs/HelpItems/12.pdf.
    QString Pdf(int aID) const
    {
        return Reports.filePath(QStringLiteral("not/yet/there/PDFs/HelpItems/%1.pdf").arg(aID));
    }
    // Needs the pdftotext program on the path; the dash sends its text to standard output. Line
    // breaks and runs of spaces shrink to single spaces, so a phrase that wraps in the PDF still
    // matches. A missing file or program gives an empty text, which fails the callers' contains
    // checks.
    static QString PdfText(const QString &aFile)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {aFile, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    TvqBusinessObject *BO = nullptr;
    QTemporaryDir Reports;
    QString OldPath;
};

TEST_F(HelpItems, EachIDOfTheListGetsItsOwnFile)
{
    AddItem(12, QStringLiteral("<p>Twelve apples</p>"));
    AddItem(15, QStringLiteral("<p>Fifteen pears</p>"));
    THelpItemsFF *form = Open(12);
    ASSERT_TRUE(form);
    // Answers are used in the order given: the first is the ID list, the second goes to the
    // question that follows it. The space after the comma is part of the case.
    Responder.Answer(QStringLiteral("12, 15")).Answer(1);
    form->PDFsForIDListClick();
    EXPECT_TRUE(PdfText(Pdf(12)).contains(QLatin1String("Twelve apples")));
    EXPECT_TRUE(PdfText(Pdf(15)).contains(QLatin1String("Fifteen pears")));
    EXPECT_EQ(Messages().value(0), QStringLiteral("Complete: 2 IDs used to create PDF File(s)"));
}

TEST_F(HelpItems, AListWithLettersIsRefusedAndWritesNothing)
{
    AddItem(12, QStringLiteral("<p>Twelve</p>"));
    THelpItemsFF *form = Open(12);
    ASSERT_TRUE(form);
    // One bad part refuses the whole entry: "12, x" yields no IDs at all, not just 12. The other
    // two cover a wrong separator and SQL in place of a number.
    for (const char *entry : {"12, x", "12; 15", "1 OR 1=1"}) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(THelpItemsFF::IDList(QString::fromLatin1(entry)).isEmpty());
    }
    Responder.Answer(QStringLiteral("12, x"));
    form->PDFsForIDListClick();
    EXPECT_EQ(Messages().value(0),
              QStringLiteral("No records returned for these \"ID\" values, cannot continue"));
    // ID 12 exists and stands first in the refused list, so a file here would mean that the valid
    // part had been used.
    EXPECT_FALSE(QFile::exists(Pdf(12)));
}

TEST_F(HelpItems, APageIsJoinedWithItsChildrenInTheirOrder)
{
    AddItem(20, QStringLiteral("<p>Lonely</p>"));
    AddItem(30, QStringLiteral("<p>Parent</p>"));
    // The child with the lower ID, added first, has the higher Order. Sorting by ID or by
    // insertion would put "Second" before "First", so the comparison below passes only when Order
    // decides.
    AddItem(31, QStringLiteral("<p>Second</p>"), 30, 2);
    AddItem(32, QStringLiteral("<p>First</p>"), 30, 1);
    THelpItemsFF *lonely = Open(20);
    ASSERT_TRUE(lonely);
    lonely->PDFForRecordAndChildrenClick();
    // A page without children is not joined with anything, so this command leaves no file for it.
    EXPECT_FALSE(QFile::exists(Pdf(20)));
    THelpItemsFF *parent = Open(30);
    ASSERT_TRUE(parent);
    parent->PDFForRecordAndChildrenClick();
    const QString text = PdfText(Pdf(30));
    // Checked on its own because indexOf gives -1 for a missing word, and -1 would pass the next
    // comparison as smaller. A missing "First" or "Second" needs no such check, since it stands on
    // the right of a comparison and fails there.
    EXPECT_TRUE(text.contains(QLatin1String("Parent")));
    EXPECT_LT(text.indexOf(QLatin1String("Parent")), text.indexOf(QLatin1String("First")));
    EXPECT_LT(text.indexOf(QLatin1String("First")), text.indexOf(QLatin1String("Second")));
}

TEST_F(HelpItems, TheContentsFollowTheTagRulesOfTheApplication)
{
    AddItem(40, QStringLiteral("<p>x</p>"), 0, 1, QStringLiteral("Plain"));
    // The tags combine "hidden" with an application's title in lower case. The first case below
    // still lists this item under "Halden Test", so the title is matched regardless of case, and
    // an item hidden in general shows where its tags name the running application.
    AddItem(41, QStringLiteral("<p>x</p>"), 0, 2, QStringLiteral("Hidden here"),
            QStringLiteral("hidden, halden test"));
    AddItem(42, QStringLiteral("<p>x</p>"), 0, 3, QStringLiteral("Hidden elsewhere"),
            QStringLiteral("HIDDEN, Other"));
    AddItem(43, QStringLiteral("<p>x</p>"), 0, 4, QStringLiteral("Web"), QStringLiteral("website"));
    AddItem(44, QString(), 0, 5, QStringLiteral("Full Help Index"));
    AddItem(45, QString(), 40, 1, QStringLiteral("Child"));
    // Shown must be in ascending order, because the IDs read from the tree are sorted before they
    // are compared.
    struct TCase
    {
        const char *Title;
        QList<int> Shown;
    };
    // An empty title matches no tag, which leaves the plain page 40 and its child 45. "Halden
    // Test" adds 41 through its tag. The billing title lists all six, including the website page
    // 43 and the index page 44.
    const TCase cases[] = {
        {"Halden Test", {40, 41, 45}},
        {"", {40, 45}},
        {"The BrevanBilling Suite", {40, 41, 42, 43, 44, 45}},
    };
    const QString oldTitle = QCoreApplication::applicationName();
    // The application's name is global to the process, so the guard restores it however the test
    // ends; otherwise later tests would run under the last case's title.
    const auto restore = qScopeGuard([oldTitle] { QCoreApplication::setApplicationName(oldTitle); });
    // Declared before the trees that receive it, so it outlives them.
    QWidget holder;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        QCoreApplication::setApplicationName(QString::fromLatin1(c.Title));
        // A new tree for each title, made after the name is set, so nothing read under the
        // previous title carries over.
        TvqHelpTree tree(&holder);
        tree.Refresh();
        QList<int> shown;
        for (const QModelIndex &i : tree.Model()->AllNodes())
            shown << tree.Model()->Node(i)->BOID;
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.Shown);
    }
    // Pages with content and empty ones look different; children sit under their parent.
    QCoreApplication::setApplicationName(QStringLiteral("Halden Test"));
    TvqHelpTree tree(&holder);
    tree.Refresh();
    // Nodes are found by the letter x followed by the item's ID. Item 40 has content and 45 has
    // none, which accounts for the two different states.
    EXPECT_EQ(tree.Model()->Node(tree.FindNode(QStringLiteral("x40")))->StateID, 46);
    EXPECT_EQ(tree.Model()->Node(tree.FindNode(QStringLiteral("x45")))->StateID, 274);
    EXPECT_EQ(tree.FindNode(QStringLiteral("x45")).parent(), tree.FindNode(QStringLiteral("x40")));
}

// ---------------------------------------------------------------------------------------------
// The help window

const QString NotConnected =
    QStringLiteral("Sorry, it has not been possible to connect to the On-line Help Database for Brevan\r"
                   "Please try again when you have an internet connection");

// The same colour gives the same bytes, so tests can compare a picture read from a database
// directly with a new call of this function.
QByteArray Png(Qt::GlobalColor aColour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(aColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Order is fixed at 1, which is why the titles expected in the window tests begin with "1. ". The
// values are bound as parameters, so content needs no quoting.
void AddHelpItem(TEngineConnection &aDB, int aID, const QString &aTitle, const QString &aContent,
                 int aParentID = 0)
{
    aDB.Exec(
        QStringLiteral("INSERT INTO \"HelpItems\" (\"ID\", \"ParentID\", \"Order\", \"Title\", \"Content\") "
                       "VALUES (:ID, :P, 1, :T, :C)"),
        {{QStringLiteral("ID"), aID},
         {QStringLiteral("P"), aParentID},
         {QStringLiteral("T"), aTitle},
         {QStringLiteral("C"), aContent}});
}

// SetUp empties HelpItems but not Images, so a picture left by an earlier test is deleted first;
// inserting the same ID twice would break the primary key.
void AddPicture(TEngineConnection &aDB, int aID, const QByteArray &aBytes)
{
    aDB.Exec(QStringLiteral("DELETE FROM \"Images\" WHERE \"ID\" = :ID"), {{QStringLiteral("ID"), aID}});
    aDB.Exec(QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"Image\") VALUES (:ID, :B)"),
             {{QStringLiteral("ID"), aID}, {QStringLiteral("B"), aBytes}});
}

// Clicks the first link of the editor's document.
void ClickFirstLink(TvqHtmlEditor &aEditor)
{
    for (QTextBlock b = aEditor.document()->begin(); b.isValid(); b = b.next())
        for (auto f = b.begin(); !f.atEnd(); ++f)
            if (f.fragment().charFormat().isAnchor()) {
                // One position past the fragment's start puts the cursor after the link's first
                // character, within its text and not at its edge. cursorRect is in the viewport's
                // coordinates, so the click goes to the viewport and not to the editor itself.
                QTextCursor at(aEditor.document());
                at.setPosition(f.fragment().position() + 1);
                QTest::mouseClick(aEditor.viewport(), Qt::LeftButton, {}, aEditor.cursorRect(at).center());
                // The click may load another page into this same document, so the block and
                // fragment iterators must not be used after it.
                return;
            }
    ADD_FAILURE() << "no link in the document";
}

// Works with two databases: Help() on the TLS test server and Side(), the program's own. Tests
// store different words under the same ID in both, and picture 7 is red on the help server and
// blue locally, so what appears tells which database was read.
class HelpWindow : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartControls();
        StartForms();
        StartViews();
        StartComms();
        // Collection starts before the help databases are touched, so the lines written while
        // connecting are in Trace for the password test.
        FTrace.Start(Trace);
        // Must come before the settings below: a QSettings made without arguments chooses its
        // storage by the application's name.
        QCoreApplication::setApplicationName(QStringLiteral("Halden Test"));
        ASSERT_NO_FATAL_FAILURE(PrepareHelpDatabase());
        for (TEngineConnection *db : {&Help(), &Side()})
            db->Exec(QStringLiteral("DELETE FROM \"HelpItems\""));
        AddPicture(Help(), 7, Png(Qt::red));
        AddPicture(Side(), 7, Png(Qt::blue));
        // Cleared so that whatever StoredRecentList finds later was written by the running test.
        SysIni()->WriteString(QStringLiteral("HelpSystemTreeview"), QStringLiteral("RecentList"), QString(),
                              true);
        // As an installation leaves them: the password in clear, until the program protects it.
        QSettings settings;
        settings.setValue(QStringLiteral("Help/ServerAddress"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Help/ServerPassword"), TlsTestServer().Options.Password);
        settings.setValue(QStringLiteral("Help/ServerCAFile"), TlsTestServer().CAFile);
    }
    void TearDown() override
    {
        // The form goes first, while the window it was given still exists; the base TearDown comes
        // last.
        Form.reset();
        FTrace.Stop();
        QCoreApplication::setApplicationName(FTitle);
        TEditorsTest::TearDown();
    }
    // Does its work once per process. The flag is set at the very end, so an exception on the way
    // leaves it false and the next test tries again. The first connection names no database, since
    // "Data" may not exist yet.
    static void PrepareHelpDatabase()
    {
        static bool made = false;
        if (made)
            return;
        const std::unique_ptr<TEngineConnection> c = TlsTestConnection();
        c->Exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS \"Data\" CHARACTER SET utf8mb4"));
        c->SetDatabase(QStringLiteral("Data"));
        // FullName is computed by the server from Order and Title: 1 and "Remote page" give "1.
        // Remote page", the form in which the tree's titles are expected.
        c->Exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"HelpItems\" (\"ID\" INT NOT NULL DEFAULT 0, \"ParentID\" INT NULL "
            "DEFAULT 0, \"Order\" INT NULL, \"Title\" VARCHAR(200) NULL, \"FullName\" VARCHAR(220) AS "
            "(CONCAT_WS('. ', \"Order\", \"Title\")) PERSISTENT, \"Content\" LONGTEXT NULL, \"TagsList\" "
            "VARCHAR(500) NULL, \"CodeClassName\" VARCHAR(100) NULL, PRIMARY KEY (\"ID\"))"));
        c->Exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"Images\" (\"ID\" INT NOT NULL, \"Image\" LONGBLOB "
                           "NULL, PRIMARY KEY (\"ID\"))"));
        made = true;
    }
    // Connects on first use and keeps the connection for the rest of the test. It names the
    // database "Data", so PrepareHelpDatabase has to run before the first call.
    TEngineConnection &Help()
    {
        if (!FHelp)
            FHelp = TlsTestConnection(QStringLiteral("Data"));
        return *FHelp;
    }
    // The settings' server on the test server's port.
    static TvqHelpServer Server()
    {
        TvqHelpServer server = TvqHelpServer::FromSettings();
        server.Port = TlsTestServer().Options.LoopbackPort;
        return server;
    }
    // The new form is built before the assignment destroys the previous one, so both exist for a
    // moment. A reference from an earlier call is invalid afterwards.
    TvqHelpSystemForm &Open(const TvqHelpServer &aServer)
    {
        Form = std::make_unique<TvqHelpSystemForm>(Window.get(), QStringLiteral("HelpSystemForm"), aServer);
        return *Form;
    }
    // Sorted by text, so expected lists do not depend on the tree's order: "1. Remote child" comes
    // before "1. Remote page" although it is the child.
    QStringList Titles() const
    {
        QStringList titles;
        for (const QModelIndex &i : Form->HelpTree->Model()->AllNodes())
            titles << Form->HelpTree->Model()->Node(i)->Title;
        titles.sort();
        return titles;
    }
    static QString StoredRecentList()
    {
        return SysIni()->ReadString(QStringLiteral("HelpSystemTreeview"), QStringLiteral("RecentList"),
                                    QString(), true);
    }

    std::unique_ptr<TvqHelpSystemForm> Form;
    QStringList Trace;

  private:
    std::unique_ptr<TEngineConnection> FHelp;
    TTraceCollector FTrace;
    // Read when the fixture is constructed, before SetUp changes the name, so TearDown can restore
    // the original.
    QString FTitle = QCoreApplication::applicationName();
};

TEST_F(HelpWindow, ContentsAndPagesComeFromTheHelpServerAndAPageAskedForShowsTheWindow)
{
    AddHelpItem(Side(), 50, QStringLiteral("Local page"), QStringLiteral("<p>Local words</p>"));
    AddHelpItem(Help(), 50, QStringLiteral("Remote page"), QStringLiteral("<p>Remote words</p>"));
    AddHelpItem(Help(), 51, QStringLiteral("Remote child"), QStringLiteral("<p>Child words</p>"), 50);
    TvqHelpSystemForm &form = Open(Server());
    EXPECT_TRUE(form.AWSConnected);
    EXPECT_TRUE(TimedMessages().contains(
        QStringLiteral("Connecting to the Web-database for Help, help data will be downloaded from the "
                       "internet, may take some time.")));
    EXPECT_EQ(Titles(), (QStringList{QStringLiteral("1. Remote child"), QStringLiteral("1. Remote page")}));
    // Building the form connects and fills the contents but shows nothing; FindNodeID is what
    // brings the window up.
    ASSERT_TRUE(form.isHidden());
    form.FindNodeID(51);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.CurrentID, 51);
    EXPECT_TRUE(form.HtmlEditor->toPlainText().contains(QLatin1String("Child words")));
    EXPECT_TRUE(form.HtmlEditor->ReadOnly());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();
}

TEST_F(HelpWindow, LinksAndPicturesComeFromTheHelpServerOnlyWhileTheWindowShows)
{
    // Page 61 exists in both databases with different words, so the text after following a link
    // shows where it was read.
    AddHelpItem(Side(), 61, QStringLiteral("Linked"), QStringLiteral("<p>Local linked</p>"));
    AddHelpItem(Help(), 60, QStringLiteral("Start"), QStringLiteral("<p>Start</p>"));
    AddHelpItem(Help(), 61, QStringLiteral("Linked"), QStringLiteral("<p>Remote linked</p>"));
    // An HTML view of the program's own beside the help window.
    TvqHtmlEditor view(Window.get());
    // Lets the view treat a link target such as "61" as the ID of a help item.
    view.SetUseHelpItemsLinks(true);
    view.resize(400, 200);
    view.show();
    // The link is set anew on each call, because following it replaces the document that contained
    // it.
    const auto followLink = [&view] {
        view.SetHTML(QStringLiteral("<p><a href=\"61\">Go to the linked page</a></p>"));
        ClickFirstLink(view);
        return view.toPlainText().trimmed();
    };
    // The call names neither a window nor a connection, so its result depends on whether the help
    // window is showing at that moment: red while it shows, blue otherwise.
    const auto picture = [] {
        return TvqHTMLConverter::ReturnImageData(7, QStringLiteral("Image"), QStringLiteral("Images"));
    };
    TvqHelpSystemForm &form = Open(Server());
    ASSERT_TRUE(form.AWSConnected);
    form.FindNodeID(60);
    EXPECT_EQ(picture(), Png(Qt::red));
    EXPECT_EQ(followLink(), QStringLiteral("Remote linked"));
    // The help window's own page follows its links there too, into its recent pages.
    form.HtmlEditor->SetHTML(QStringLiteral("<p><a href=\"61\">Linked</a></p>"));
    ClickFirstLink(*form.HtmlEditor);
    EXPECT_EQ(form.HtmlEditor->toPlainText().trimmed(), QStringLiteral("Remote linked"));

    form.tbCloseClick(nullptr);
    EXPECT_TRUE(form.isHidden());
    EXPECT_EQ(picture(), Png(Qt::blue));
    EXPECT_EQ(followLink(), QStringLiteral("Local linked"));
    // Shown again, it reads the help server again; the recent pages of another database are not kept.
    form.FindNodeID(60);
    EXPECT_EQ(picture(), Png(Qt::red));
    // The window's own close must switch reading back to the local database just as the toolbar's
    // close button did above.
    form.close();
    EXPECT_EQ(picture(), Png(Qt::blue));
    EXPECT_TRUE(StoredRecentList().isEmpty()) << StoredRecentList().toStdString();
}

TEST_F(HelpWindow, AServerItCannotReachOrTrustIsToldAndTheRestWorks)
{
    AddHelpItem(Side(), 50, QStringLiteral("Local page"), QStringLiteral("<p>Local words</p>"));
    AddHelpItem(Help(), 50, QStringLiteral("Remote page"), QStringLiteral("<p>Remote words</p>"));
    // Each case spoils one part of an otherwise working server description, so a failure to
    // connect can be put down to that part alone.
    struct TCase
    {
        const char *What;
        std::function<void(TvqHelpServer &)> Change;
    };
    const TCase cases[] = {
        {"nothing listens", [](TvqHelpServer &s) { s.Port = FreeLoopbackPort(); }},
        {"another authority's certificate", [](TvqHelpServer &s) { s.CAFile = TlsTestServer().OtherCAFile; }},
        {"a wrong password", [](TvqHelpServer &s) { s.Password += u'x'; }},
        {"no address", [](TvqHelpServer &s) { s.Address.clear(); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh responder drops the previous case's messages; the check below expects exactly
        // one message per case.
        Responder = TvqScriptedResponder();
        TvqHelpServer server = Server();
        c.Change(server);
        TvqHelpSystemForm &form = Open(server);
        EXPECT_FALSE(form.AWSConnected);
        EXPECT_EQ(Messages(), QStringList{NotConnected});
        EXPECT_TRUE(Titles().isEmpty());
        // With no contents to search, the window still opens, and the page of the help server must
        // not appear in it.
        form.FindNodeID(50);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.HtmlEditor->toPlainText().contains(QLatin1String("Remote")));
        // The program's own database and its pictures are untouched.
        EXPECT_TRUE(DBObject()->Connected());
        EXPECT_EQ(TvqHTMLConverter::ReturnImageData(7, QStringLiteral("Image"), QStringLiteral("Images")),
                  Png(Qt::blue));
        EXPECT_TRUE(Told(TvqDialogKind::Check).isEmpty());
        form.tbCloseClick(nullptr);
    }
}

TEST_F(HelpWindow, TheBillingApplicationShowsItsOwnItemsAndKeepsItsRecentPages)
{
    AddHelpItem(Side(), 50, QStringLiteral("Local page"), QStringLiteral("<p>Local words</p>"));
    AddHelpItem(Help(), 50, QStringLiteral("Remote page"), QStringLiteral("<p>Remote words</p>"));
    // Replaces the name from SetUp before the form is built, as the form decides by it whether to
    // use the help server. The server passed in is a working one, so the local contents are due to
    // the name and not to a failed connection.
    QCoreApplication::setApplicationName(QStringLiteral("BrevanBilling"));
    TvqHelpSystemForm &form = Open(Server());
    EXPECT_FALSE(form.AWSConnected);
    EXPECT_FALSE(form.HelpSession);
    EXPECT_TRUE(TimedMessages().isEmpty());
    EXPECT_EQ(Titles(), QStringList{QStringLiteral("1. Local page")});
    form.FindNodeID(50);
    EXPECT_TRUE(form.HtmlEditor->toPlainText().contains(QLatin1String("Local words")));
    form.tbCloseClick(nullptr);
    // Checked after closing, when the list has to be stored. An entry is the ID, an equals sign
    // and the full title.
    EXPECT_TRUE(StoredRecentList().contains(QLatin1String("50=1. Local page")))
        << StoredRecentList().toStdString();
}

TEST_F(HelpWindow, TheHelpServersPasswordIsInNoSettingsTextOrTrace)
{
    const QString password = TlsTestServer().Options.Password;
    AddHelpItem(Help(), 50, QStringLiteral("Remote page"), QStringLiteral("<p>Remote words</p>"));
    EXPECT_TRUE(Open(Server()).AWSConnected);
    // Once read, the password is kept protected, and the next window still connects with it.
    QSettings settings;
    // Brings the settings and their file into agreement before the file is read directly. SetUp
    // stored the password in clear, so its absence below shows that it was replaced and not merely
    // joined by a protected copy.
    settings.sync();
    QFile file(settings.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("aes256gcm:")));
    EXPECT_FALSE(text.contains(password));
    // Server() reads the settings again, this time from the protected form, so connecting proves
    // that the password can be recovered.
    EXPECT_TRUE(Open(Server()).AWSConnected);
    // A refused connection is added because error texts could also carry connection details; the
    // loop below then covers lines from both successful and failed attempts.
    TvqHelpServer wrong = Server();
    wrong.CAFile = TlsTestServer().OtherCAFile;
    EXPECT_FALSE(Open(wrong).AWSConnected);
    for (const QStringList &lines : {Trace, Messages(), TimedMessages(), LoggedErrors})
        for (const QString &line : lines)
            EXPECT_FALSE(line.contains(password)) << line.toStdString();
}

} // namespace
