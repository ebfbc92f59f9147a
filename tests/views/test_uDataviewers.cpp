// The HTML panels and data viewers: the link grammar as a table, and against the real server the
// viewer's pages, link clicks opening records, new records, resources, dashboards and files,
// pictures, zoom and the data-viewer window.
#include "comms/uCommsHooks.h"
#include "controls/uBaseInputForm.h"
#include "controls/uControlsHooks.h"
#include "controls/uIDListViewers.h"
#include "data/uEntities.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uDataviewers.h"
#include "views/uViewsHooks.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// One row of the table: Target and ViewerTable go in, the last three fields are what must come
// out. An ID of -1 means that no ID was found, and an empty Table that none is reported. The rows
// are filled by position, so a change in field order changes their meaning.
struct TLinkCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold
    // letters, digits and underscores alone, as GoogleTest demands.
    const char *Name;
    QString Target;
    QString ViewerTable;
    TLinkKind Kind;
    int ID;
    QString Table;
};

class LinkGrammar : public ::testing::TestWithParam<TLinkCase>
{
};

// Takes the place of the lookup of real business objects, so the grammar is tested without a
// server. With just these two names known, "Gadgets" in the table below counts as an unknown
// table.
bool IsBO(const QString &aName)
{
    return aName == QLatin1String("Products") || aName == QLatin1String("Communications");
}

TEST_P(LinkGrammar, Classifies)
{
    const TLinkCase &c = GetParam();
    const TLinkTarget t = ClassifyLinkTarget(c.Target, IsBO, c.ViewerTable);
    // The kinds are compared as int so that a failure prints readable numbers.
    EXPECT_EQ(int(t.Kind), int(c.Kind));
    EXPECT_EQ(t.ID, c.ID);
    EXPECT_EQ(t.TableName, c.Table);
}

// Character 0x14 stands for a blank inside a FileName link; the case below expects it to come back
// as a space.
const QString Blank14 = QString(QChar(0x14));

// The order of the checks matters as much as the forms. Digits in a web address or file name must
// not become an ID, and ResourcesID=7 gives 7 without the viewer's table. "Gadgets,9" names no
// known table, so the 9 is taken as a bare ID of the viewer's table, or as nothing if it has none.
// 99999999999999 is past the 2147483647 that a 32-bit int holds, and so gives no ID rather than a
// cut-off one.
INSTANTIATE_TEST_SUITE_P(
    Targets, LinkGrammar,
    ::testing::Values(
        TLinkCase{"new_record_with_table", "New Record", "Products", TLinkKind::NewRecord, -1, "Products"},
        TLinkCase{"no_records_without_table", "No Records", "", TLinkKind::NewRecord, -1, ""},
        TLinkCase{"https_only_shown", "https://example.com/12", "Products", TLinkKind::WebPage, -1, ""},
        TLinkCase{"www_only_shown", "see www.example.com", "", TLinkKind::WebPage, -1, ""},
        TLinkCase{"filename_blanks_as_0x14", "FileName=/tmp/my" + Blank14 + "file 12.pdf", "Products",
                  TLinkKind::FileName, -1, "/tmp/my file 12.pdf"},
        TLinkCase{"converter_file_link", "File=/tmp/a b.pdf", "Products", TLinkKind::File, -1,
                  "/tmp/a b.pdf"},
        TLinkCase{"resource_id_wins_over_table", "ResourcesID=7", "Products", TLinkKind::ResourceID, 7, ""},
        TLinkCase{"resource_id_zero_is_nothing", "ResourcesID=0", "", TLinkKind::None, -1, ""},
        TLinkCase{"dashboard_by_name", "Resource=Sales Board", "Products", TLinkKind::Resource, -1,
                  "Sales Board"},
        TLinkCase{"id_comma_table", "12, Products", "", TLinkKind::TableAndID, 12, "Products"},
        TLinkCase{"table_comma_id", "Products,12", "", TLinkKind::TableAndID, 12, "Products"},
        TLinkCase{"mail_log_line", "Communications,4567", "Products", TLinkKind::TableAndID, 4567,
                  "Communications"},
        TLinkCase{"bare_id_in_viewer_with_table", "57", "Products", TLinkKind::BareID, 57, "Products"},
        TLinkCase{"bare_id_without_table", "57", "", TLinkKind::None, 57 == 57 ? -1 : 0, ""},
        TLinkCase{"unknown_table_falls_back", "Gadgets,9", "Products", TLinkKind::BareID, 9, "Products"},
        TLinkCase{"unknown_table_no_fallback", "Gadgets,9", "", TLinkKind::None, -1, ""},
        TLinkCase{"digits_do_not_fit", "Products,99999999999999", "", TLinkKind::None, -1, ""},
        TLinkCase{"empty", "", "Products", TLinkKind::None, -1, ""}),
    [](const ::testing::TestParamInfo<TLinkCase> &i) { return std::string(i.param.Name); });

// The two halves of the grammar on their own. An ID is made of the digits wherever they stand, so
// "a1b2c3" gives 123, yet a FileName link gives -1 although it ends in 12. The table name loses
// blanks, control characters, punctuation and digits but keeps letters beyond ASCII; a target with
// 0x14 in it yields no table name.
TEST(LinkGrammarParts, IDAndTableName)
{
    EXPECT_EQ(LinkTargetID(QStringLiteral("a1b2c3")), 123);
    EXPECT_EQ(LinkTargetID(QStringLiteral("FileName=/x/12")), -1);
    EXPECT_EQ(LinkTargetTableName(QStringLiteral(" Pro\tducts:;=,12\r\n")), QStringLiteral("Products"));
    EXPECT_EQ(LinkTargetTableName(QStringLiteral("Åsgård,3")), QStringLiteral("Åsgård"));
    EXPECT_EQ(LinkTargetTableName(QStringLiteral("x") + QChar(0x14)), QString());
}

// ---------------------------------------------------------------------------------------------

class Dataviewers : public TEditorsTest
{
  protected:
    // The base fixture comes first, because the viewer is built on its Window. The viewer starts
    // without a table of its own, which several tests rely on before they call SetTableName.
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartComms();
        AddBusinessObject(QStringLiteral("Customers"), QString());
        Viewer = std::make_unique<TvqDataviewer>(Window.get(), QStringLiteral("Test Viewer"));
        OpenedUrls.clear();
        // Records the path in place of starting a program, and reports success. toLocalFile() is
        // empty for a web address, but the entry is still added, so a test that expects an empty
        // list would notice that too.
        ControlsHooks->OpenUrl = [this](const QUrl &aUrl) {
            OpenedUrls << aUrl.toLocalFile();
            return true;
        };
    }
    // The viewer goes first, while the base fixture it was built on still stands. RunDashboard is
    // cleared because a test sets it to a lambda that refers to a local list, which is gone by
    // now.
    void TearDown() override
    {
        Viewer.reset();
        ViewsSeam().RunDashboard = nullptr;
        TEditorsTest::TearDown();
    }
    std::unique_ptr<TvqDataviewer> Viewer;
    QStringList OpenedUrls;
};

TEST_F(Dataviewers, ShowsRowsAsLinksAndRefusesNonSelect)
{
    Viewer->Execute(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Customers\" ORDER BY \"ID\""));
    // The ID column turns into the link target and the name into its text. The & is escaped in the
    // page and plain again in the text the user reads.
    EXPECT_TRUE(Viewer->HTML().contains(QStringLiteral("<a href=\"57\">Fifty-Seven &amp; Sons</a>")));
    EXPECT_TRUE(Viewer->toPlainText().contains(QStringLiteral("Fifty-Seven & Sons")));
    EXPECT_TRUE(Viewer->SettingsLoaded);
    EXPECT_TRUE(Viewer->PopupMenu->ItemByCaption(QStringLiteral("Refresh data")));
    // A refused statement must leave the old page standing. Its complaint being message 0 also
    // shows that the good query before it raised none.
    const QString before = Viewer->HTML();
    Viewer->Execute(QStringLiteral("select 1"));
    EXPECT_EQ(Viewer->HTML(), before);
    EXPECT_EQ(Messages().value(0), QStringLiteral("SQL Str incorrectly formatted:\rselect 1"));
}

TEST_F(Dataviewers, RecordLinksOpenTheRecordEitherWay)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Customers"));
    ASSERT_TRUE(bo);
    Viewer->URLClick(QStringLiteral("57, Customers"));
    EXPECT_EQ(bo->ID(), 57);
    // Moves to another record so that each step shows: 57, then 1. The ignored bare link below
    // must then leave 1 in place, and the last one must bring 57 back.
    Viewer->URLClick(QStringLiteral("Customers,1"));
    EXPECT_EQ(bo->ID(), 1);
    // A bare ID needs the viewer's own table.
    Viewer->URLClick(QStringLiteral("57"));
    EXPECT_EQ(bo->ID(), 1);
    Viewer->SetTableName(QStringLiteral("Customers"));
    Viewer->URLClick(QStringLiteral("57"));
    EXPECT_EQ(bo->ID(), 57);
    EXPECT_EQ(Viewer->CurrentlyOpenTableName, QStringLiteral("Customers"));
}

TEST_F(Dataviewers, ClickOnTheRenderedLinkGoesThroughOurHandler)
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Customers"));
    // The click needs a laid-out, visible page, so the viewer gets a size and is shown before the
    // text is looked up.
    Viewer->resize(400, 300);
    Viewer->show();
    // The LinkTable column puts the table into the link, giving "57, Customers". This viewer has
    // no table set, so a bare "57" would open nothing.
    Viewer->Execute(QStringLiteral(
        "SELECT \"ID\", \"Name\", 'Customers' AS \"LinkTable\" FROM \"Customers\" WHERE \"ID\" = 57"));
    QStringList clicked;
    // The connection lasts as long as the viewer, which outlives this local list, so no link may
    // be clicked after the test body ends.
    QObject::connect(Viewer.get(), &TvqBaseHtPanel::LinkClicked, [&](const QString &t) { clicked << t; });
    const QTextCursor found = Viewer->document()->find(QStringLiteral("Fifty"));
    ASSERT_FALSE(found.isNull());
    // The found cursor stands at the end of "Fifty", so the centre of its rectangle lies inside
    // the link's text. cursorRect() counts in viewport coordinates, which is why the click goes to
    // the viewport and not to the viewer.
    const QPoint at = Viewer->cursorRect(found).center();
    QTest::mouseClick(Viewer->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicked, QStringList{QStringLiteral("57, Customers")});
    EXPECT_EQ(bo->ID(), 57);
}

TEST_F(Dataviewers, IDListViewerShowsItsListOnTheHtmlPanel)
{
    StartViews();
    // Unlike the one from SetUp, this object has a statement with a %d for the ID of the record to
    // open.
    AddBusinessObject(QStringLiteral("Customers"),
                      QStringLiteral("SELECT \"Name\", \"ID\" FROM \"Customers\" WHERE \"ID\" = %d"));
    // The field holds the linked IDs as text, separated by a comma, with a blank at either end.
    OpenSample(AddSample({{QStringLiteral("Memo"), QStringLiteral(" 57, 1 ")}}));
    auto *viewer = new TvqIDListViewer(Window.get(), Source.get(), QStringLiteral("Customers"),
                                       QStringLiteral("Memo"), QString());
    auto *panel = qobject_cast<TvqBaseHtPanel *>(viewer->Panel());
    ASSERT_TRUE(panel);
    // The panel must carry the viewer's own style sheet and page unchanged, so the two are
    // compared whole before any detail.
    EXPECT_EQ(panel->StyleSheet(), IDListStyleSheet());
    EXPECT_EQ(panel->HTML(), viewer->Html());
    // The converter's page: its own quoted links, the names escaped.
    EXPECT_TRUE(panel->HTML().contains(QStringLiteral("<a HREF = \"57\"> Fifty-Seven &amp; Sons,</a>")))
        << panel->HTML().toStdString();
    EXPECT_TRUE(panel->PopupMenu->ItemByCaption(QStringLiteral("Show / Edit List")));
    // A click on the panel reaches the viewer: "No Records" opens the picker.
    Responder.Answer(QStringList{QStringLiteral("First Ltd")});
    emit panel->LinkClicked(QStringLiteral("No Records"));
    // The picked name is turned back into its ID and replaces the list instead of adding to it: "
    // 57, 1 " becomes " 1 ", still with its outer blanks, and the page is redrawn without record
    // 57.
    EXPECT_EQ(Q->FieldByName(QStringLiteral("Memo"))->AsString(), QStringLiteral(" 1 "));
    EXPECT_FALSE(panel->HTML().contains(QStringLiteral("Fifty")));
}

// The message indexes 0 to 3 run on through the whole test, so a step that is moved, added or
// dropped shifts the ones after it.
TEST_F(Dataviewers, NewRecordWebPageDashboardAndResource)
{
    Viewer->URLClick(QStringLiteral("New Record"));
    EXPECT_TRUE(Messages().isEmpty()); // no table: nothing happens
    Viewer->SetTableName(QStringLiteral("Customers"));
    Viewer->URLClick(QStringLiteral("New Record"));
    EXPECT_EQ(Messages().value(0), QStringLiteral("Insert new record into: \"Customers\""));
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("Customers"))->State(), dsInsert);
    // Leaves insert mode again, so that the later steps do not run with an unsaved record open.
    BusinessObjectByName(QStringLiteral("Customers"))->Cancel();

    // A web link is only told to the user with its address as written, the "<b>" included; nothing
    // is opened.
    Viewer->URLClick(QStringLiteral("https://example.com/?a=<b>"));
    EXPECT_EQ(Messages().value(1), QStringLiteral("Navigate to web-page: \"https://example.com/?a=<b>\""));
    EXPECT_TRUE(OpenedUrls.isEmpty());

    // Rows on the server can outlast a run, so an old one is removed first to leave exactly one of
    // this name.
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" = 'Sales Board'"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SecurityLevel\") VALUES ('Sales Board', 0)"));
    // The query's rows were read before the insert, so it is opened again to see the new one.
    ResourcesQ()->Reopen();
    QStringList dashboards;
    ViewsSeam().RunDashboard = [&](const QString &aName, const QString &aTable, int aID) {
        dashboards << QStringLiteral("%1|%2|%3").arg(aName, aTable).arg(aID);
    };
    Viewer->SetID(57); // no SQL yet: told, but the ID is kept
    EXPECT_EQ(Messages().value(2), QStringLiteral("No SQL Str"));
    Viewer->URLClick(QStringLiteral("Resource=Sales Board"));
    // The dashboard gets the viewer's table and current ID along with its name, which is why
    // SetTableName and SetID had to come first.
    EXPECT_EQ(dashboards, QStringList{QStringLiteral("Sales Board|Customers|57")});
    Viewer->URLClick(QStringLiteral("Resource=Nothing Here"));
    // A name without a resource ends in a message. The list above is not checked again, so the
    // message is the proof here.
    EXPECT_TRUE(Messages().value(3).startsWith(
        QStringLiteral("Request to show dashboard / resource: \"Nothing Here\"")))
        << Messages().value(3).toStdString();
}

TEST_F(Dataviewers, FileLinksOpenTheFileTryingBlanksForUnderscores)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("my report.pdf"));
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement. An empty file is enough, since it is only looked for and passed on.
    QFile(real).open(QIODevice::WriteOnly);
    // Three ways to the same file: blanks written as 0x14, underscores where the file has blanks,
    // and the plain path after "File=". The second name does not exist as written and is found
    // only on the retry with blanks.
    Viewer->URLClick(QStringLiteral("FileName=") + dir.filePath(QStringLiteral("my")) + QChar(0x14) +
                     QStringLiteral("report.pdf"));
    Viewer->URLClick(QStringLiteral("FileName=") + dir.filePath(QStringLiteral("my_report.pdf")));
    Viewer->URLClick(QStringLiteral("File=") + real);
    EXPECT_EQ(OpenedUrls, QStringList({real, real, real}));
    // A missing name with an underscore and one without end in different messages, and an empty
    // name in a third.
    Viewer->URLClick(QStringLiteral("FileName=") + dir.filePath(QStringLiteral("gone_file.pdf")));
    Viewer->URLClick(QStringLiteral("FileName=") + dir.filePath(QStringLiteral("gone.pdf")));
    Viewer->URLClick(QStringLiteral("FileName="));
    // Stops the test here if the count is off, because the lines below index the list directly.
    // Exactly three also means that the links that worked raised no message.
    ASSERT_EQ(Messages().size(), 3);
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("Unable to find file:")));
    EXPECT_TRUE(Messages()[1].startsWith(QStringLiteral("The specified file or link was not found:")));
    EXPECT_EQ(Messages()[2], QStringLiteral("No valid filename included in link:\r\"FileName=\""));
}

// SetID fills the %d for one run and must leave SQLStr as it was. Were 57 written into it, the
// second SetID would show record 57 again. Refresh then runs with the last ID, 1.
TEST_F(Dataviewers, IDWriteKeepsThePlaceholderForTheNextRecord)
{
    Viewer->SQLStr = QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Customers\" WHERE \"ID\" = %d");
    Viewer->SetID(57);
    EXPECT_TRUE(Viewer->toPlainText().contains(QStringLiteral("Fifty-Seven")));
    Viewer->SetID(1);
    EXPECT_TRUE(Viewer->toPlainText().contains(QStringLiteral("First Ltd")));
    EXPECT_FALSE(Viewer->toPlainText().contains(QStringLiteral("Fifty-Seven")));
    Viewer->Refresh();
    EXPECT_TRUE(Viewer->toPlainText().contains(QStringLiteral("First Ltd")));
}

TEST_F(Dataviewers, PicturesFromImagesAndIcons)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray jpg;
    QBuffer buf(&jpg);
    img.save(&buf, "JPG");
    // The row uses a fixed ID, so one left by an earlier run would clash with the insert.
    Side().Exec(QStringLiteral("DELETE FROM \"Images\" WHERE \"ID\" = 902"));
    // The picture goes into the statement as a hex literal, so its raw bytes need no quoting.
    Side().Exec(QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"LinkTable\", \"LinkID\", \"Image\") VALUES "
                               "(902, 'Customers', 57, x'") +
                QString::fromLatin1(jpg.toHex()) + QStringLiteral("')"));
    TvqBaseHtPanel db(Window.get(), QStringLiteral("Pictures"), Qt::Alignment(), ditImagesDB);
    // The stored bytes must come back exactly, whichever case "ID" is written in. A path or an ID
    // of 0 gives empty data.
    EXPECT_EQ(db.PictureData(QStringLiteral("ID=902")), jpg);
    EXPECT_EQ(db.PictureData(QStringLiteral("id=902")), jpg);
    EXPECT_TRUE(db.PictureData(QStringLiteral("/etc/passwd")).isEmpty());
    EXPECT_TRUE(db.PictureData(QStringLiteral("ID=0")).isEmpty());
    // With no name given, the panel makes up its own object name, starting with the class name.
    TvqBaseHtPanel icons(Window.get(), QString(), Qt::Alignment(), ditIcon);
    EXPECT_TRUE(icons.objectName().startsWith(QStringLiteral("TvqBaseHtPanel_")));
    EXPECT_FALSE(icons.PictureData(QStringLiteral("144")).isEmpty());
    // Nothing but pictures is ever loaded, and never from disk.
    icons.SetContent(QStringLiteral(
        "<link rel=\"stylesheet\" href=\"/etc/passwd\"><img src=\"144\"><img src=\"/etc/hosts\">"));
    EXPECT_FALSE(
        icons.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("144"))).isNull());
    QFile hosts(QStringLiteral("/etc/hosts"));
    ASSERT_TRUE(hosts.open(QIODevice::ReadOnly));
    // The answer is compared with the file's real content, so the test holds whatever the panel
    // returns for a picture it does not load. The file must be readable, hence the ASSERT above.
    EXPECT_NE(icons.document()
                  ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("/etc/hosts")))
                  .toByteArray(),
              hosts.readAll());
    EXPECT_TRUE(icons.document()
                    ->resource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("/etc/passwd")))
                    .isNull());
}

TEST_F(Dataviewers, ZoomIsAskedWithinItsLimitsAndKeptPerUser)
{
    Responder.Answer(250);
    Viewer->ZoomClick();
    EXPECT_EQ(Viewer->Zoom(), 250);
    const TvqDialogRequest asked = Responder.AskedOf(TvqDialogKind::Integer).value(0);
    EXPECT_EQ(asked.Caption, QStringLiteral("Enter \"Zoom\" level:"));
    // 900 is cut to the upper limit of 500. This value is set directly, not through the dialog,
    // and the second viewer shows that it was not saved: under the same name it loads 250.
    Viewer->SetZoom(900);
    EXPECT_EQ(Viewer->Zoom(), 500);
    TvqDataviewer again(Window.get(), QStringLiteral("Test Viewer"));
    again.LoadSettings();
    EXPECT_EQ(again.Zoom(), 250);
}

TEST_F(Dataviewers, HostileContentStaysText)
{
    // The characters at the very end show that a text of 100,002 characters is neither cut short
    // nor garbled.
    const QString big = QString(100000, u'x') + QStringLiteral("日本");
    // Closing tag, script, backslash, quotes and a ready-made entity must all be read back as
    // typed. The "&amp;" would turn into a plain & if the text were not escaped.
    const QString evil = QStringLiteral("</a><script>alert(1)</script>\\' \"q\" &amp;");
    AddSample({{QStringLiteral("Name"), evil}, {QStringLiteral("Memo"), big}});
    Viewer->Execute(QStringLiteral("SELECT \"ID\", \"Name\", \"Memo\" FROM \"Samples\""));
    EXPECT_TRUE(Viewer->toPlainText().contains(big));
    EXPECT_TRUE(Viewer->toPlainText().contains(evil));
}

TEST_F(Dataviewers, WindowRunsSelectsAndShowsOtherTextAsHTML)
{
    TvqDataviewerForm form;
    // The name starts with the common word but must have more to it than that.
    EXPECT_TRUE(form.IniName.startsWith(QStringLiteral("Dataviewer")));
    EXPECT_NE(form.IniName, QStringLiteral("Dataviewer"));
    form.Execute(QStringLiteral("SELECT \"ID\", \"Name\" FROM \"Customers\" WHERE \"ID\" = %d"),
                 QVariantList{57});
    EXPECT_TRUE(form.Dataviewer->toPlainText().contains(QStringLiteral("Fifty-Seven")));
    // Both "select" and "from" occur here, but the text starts with a tag, so it must be shown as
    // HTML and not run as a statement.
    form.Execute(QStringLiteral("<b>select</b> the rows from here"));
    EXPECT_EQ(form.Dataviewer->toPlainText(), QStringLiteral("select the rows from here"));
    EXPECT_TRUE(form.isVisible());
    bool modal = false;
    // Replaces the modal loop, which would otherwise wait for a user. It refers to the local flag,
    // so it is cleared straight after the call.
    InputFormModalRunner() = [&](QDialog &aForm) {
        modal = aForm.windowTitle() == QLatin1String("Shown");
        return int(QDialog::Accepted);
    };
    // Two strings choose the overload that takes a title and a page and runs modally; the calls
    // above left the window open without blocking.
    form.Execute(QStringLiteral("Shown"), QStringLiteral("<p>Hi</p>"));
    InputFormModalRunner() = nullptr;
    EXPECT_TRUE(modal);
}

} // namespace
