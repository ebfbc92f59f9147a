// The message log: paragraphs by class with escaped data, append off, the auto-hide countdown,
// the data core's traces arriving through the seam, the save of a long log cut at a paragraph
// boundary, the SQL-error order, the pop-out, and the refusal before the main window exists.
#include "comms/uCommsHooks.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "forms/uForms.h"
#include "forms/uHolderForms.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uMessageLog.h"
#include "views/uViewsHooks.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A blank class, whether empty or only spaces, becomes Standard. A link puts an anchor around the
// text, and a fourth argument that is not empty follows as a div of class Hidden. Both elements
// end with \r, the boundary the truncation test looks for.
TEST(MessageLogText, ParagraphsByClass)
{
    EXPECT_EQ(MessageLogParagraph(QString(), QStringLiteral("Plain"), QString(), QString()),
              QStringLiteral("<p class=\"Standard\">Plain</p>\r"));
    EXPECT_EQ(MessageLogParagraph(QStringLiteral("  "), QStringLiteral("x"), QString(), QString()),
              QStringLiteral("<p class=\"Standard\">x</p>\r"));
    EXPECT_EQ(MessageLogParagraph(QStringLiteral("Success"), QStringLiteral("Sent"),
                                  QStringLiteral("Communications, 12"), QStringLiteral("details")),
              QStringLiteral("<p class=\"Success\"><a href=\"Communications, 12\">Sent</a></p>\r"
                             "<div class=\"Hidden\">details</div>\r"));
    // A file name always gets its link element, even an empty one.
    EXPECT_EQ(MessageLogParagraph(QStringLiteral("FileName"), QStringLiteral("a.pdf"), QString(), QString()),
              QStringLiteral("<p class=\"FileName\"><a href=\"\">a.pdf</a></p>\r"));
    // The link is a target, not markup.
    EXPECT_EQ(MessageLogParagraph(QStringLiteral("Note"), QStringLiteral("n"), QStringLiteral("\"><script>"),
                                  QString()),
              QStringLiteral("<p class=\"Note\"><a href=\"&quot;&gt;&lt;script&gt;\">n</a></p>\r"));
}

TEST(MessageLogText, TruncationCutsAtAParagraphBoundary)
{
    QString log;
    int n = 0;
    // Every third message also gets a hidden part, so the log holds both kinds of ending a cut may
    // fall on. An entry has about 100 characters at most.
    while (log.size() < 30000) {
        ++n;
        log +=
            MessageLogParagraph(QStringLiteral("Error"), QStringLiteral("Message &amp; number %1 ").arg(n),
                                QString(), n % 3 ? QString() : QStringLiteral("<p class=\"SQL\">inner</p>"));
    }
    const QString note = QStringLiteral("\r\n<i>*** Earlier Messages Deleted ....</i>");
    const QString kept = TruncateMessageLog(log, 20000);
    ASSERT_TRUE(kept.endsWith(note));
    const QString body = kept.left(kept.size() - note.size());
    EXPECT_LE(body.size(), 19999);
    // The cut goes back to the last boundary inside the limit. With entries of about 100
    // characters that must not cost 1000 of them.
    EXPECT_GT(body.size(), 19000);
    EXPECT_TRUE(log.startsWith(body));
    EXPECT_TRUE(body.endsWith(QStringLiteral("</p>\r")) || body.endsWith(QStringLiteral("</div>\r")))
        << body.right(40).toStdString();
    // The paragraph inside a hidden part has no \r after it. A cut taken there would leave a div
    // open, and the two counts would differ.
    EXPECT_EQ(body.count(QStringLiteral("<div")), body.count(QStringLiteral("</div>")));
    EXPECT_EQ(TruncateMessageLog(QStringLiteral("<p>short</p>\r"), 20000), QStringLiteral("<p>short</p>\r"));
    // One huge paragraph: never cut inside a tag or an entity.
    const QString one =
        QStringLiteral("<p class=\"Standard\">") + QString(30000, u'a') + QStringLiteral("&amp;b</p>\r");
    // The opening tag has 20 characters and the run of letters 30000, so the limit of 30020 falls
    // exactly where the entity starts.
    const QString cut = TruncateMessageLog(one, 30020);
    EXPECT_TRUE(cut.startsWith(one.left(30000)));
    EXPECT_FALSE(cut.contains(QStringLiteral("&am\r")));
}

TEST(MessageLogBeforeMainWindow, ViewerRefusedWritersIgnored)
{
    // Without a main window, asking for the viewer throws, while a written message is dropped and
    // creates no viewer.
    SetApplicationMainForm(nullptr);
    try {
        MessageLogViewer();
        // FAIL returns from the test, so the checks after the handler run only when the expected
        // error came.
        FAIL() << "no error";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Attempt to create MessageLogViewer before \"Main Application Window\" "
                               "created, error [ERR: 831]");
    }
    MessageLogText().clear();
    LogMessageText(QStringLiteral("lost"));
    EXPECT_TRUE(MessageLogText().isEmpty());
    EXPECT_EQ(MessageLogViewerIfCreated(), nullptr);
}

// Gives each test a shown main window, an empty log and no log stored by an earlier run.
class MessageLog : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartComms();
        StartViews();
        Main = std::make_unique<QMainWindow>();
        Main->resize(1000, 700);
        Main->setCentralWidget(new QWidget);
        Main->show();
        SetApplicationMainForm(Main.get());
        MessageLogText().clear();
        // A new viewer takes the stored log into its text, so one left by another test would spoil
        // the exact comparisons.
        SysIni()->WriteString(QStringLiteral("General Options"), QStringLiteral("MessageLogViewerText"),
                              QString(), true);
    }
    void TearDown() override
    {
        // Taken back before the window is destroyed, so the application is not left with a pointer
        // to a deleted window.
        SetApplicationMainForm(nullptr);
        Main.reset();
        MessageLogText().clear();
        TEditorsTest::TearDown();
    }
    TvqMessageLogViewer *Viewer() { return MessageLogViewer(); }
    std::unique_ptr<QMainWindow> Main;
};

TEST_F(MessageLog, DockedOnTheRightAndReplacedWithoutAppend)
{
    LogMessage(QStringLiteral("SectionStart"), QStringLiteral("First"));
    ASSERT_TRUE(Viewer()->Splitter);
    EXPECT_EQ(Main->dockWidgetArea(Viewer()->Splitter), Qt::RightDockWidgetArea);
    EXPECT_TRUE(Viewer()->Showing());
    // New messages go on top, so the latest one must be the first line shown.
    LogMessage(QStringLiteral("Success"), QStringLiteral("Second"));
    EXPECT_TRUE(Viewer()->toPlainText().startsWith(QStringLiteral("Second")));
    // With false for append the message replaces the whole log, in the text as well as in the
    // view.
    LogMessageText(QStringLiteral("Only this"), false);
    EXPECT_EQ(MessageLogText(), QStringLiteral("<p class=\"Standard\">Only this</p>\r"));
    EXPECT_EQ(Viewer()->toPlainText().trimmed(), QStringLiteral("Only this"));
    LogMessageFmt(QStringLiteral("%d rows in %s"), {3, QStringLiteral("Stock")});
    EXPECT_TRUE(MessageLogText().startsWith(QStringLiteral("<p class=\"Standard\">3 rows in Stock</p>")));
}

TEST_F(MessageLog, SQLErrorsAreEscapedAndShownErrorFirst)
{
    // The statement breaks its line with \r\n and the error with a lone \r; each becomes one br
    // element. Escaping has to come before that, or the br itself would be escaped.
    LogSQLError(QStringLiteral("SELECT '<b>' FROM \"T\"\r\nWHERE a < 1"),
                QStringLiteral("Bad & <wrong>\rline 2"));
    const QStringList lines = Viewer()->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    // Although new messages go on top, the heading must read first and the statement right under
    // it.
    EXPECT_EQ(lines[0].trimmed(), QStringLiteral("SQL Script Error"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("SELECT '<b>' FROM \"T\""))) << lines[1].toStdString();
    EXPECT_TRUE(MessageLogText().contains(
        QStringLiteral("<p class=\"Error\">Bad &amp; &lt;wrong&gt;<br>line 2</p>")));
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("&quot;T&quot;<br>WHERE a &lt; 1")));
    // A failing statement of the data core arrives the same way.
    MessageLogText().clear();
    TvqQuery q;
    // The failing refresh does not throw here; its error is found in the log instead.
    q.RefreshData(QStringLiteral("SELECT broken FROM \"NoSuchTable\""));
    EXPECT_TRUE(MessageLogText().startsWith(QStringLiteral("<p class=\"Error\">SQL Script Error</p>")));
    EXPECT_TRUE(MessageLogText().contains(QStringLiteral("NoSuchTable")));
}

TEST_F(MessageLog, HidesItselfAfterTheCountdownUnlessTheMouseMoves)
{
    // The last argument switches the countdown off for this message; the next one, logged with the
    // default, starts it.
    LogMessage(QStringLiteral("Note"), QStringLiteral("stay"), QString(), QString(), true, false);
    EXPECT_FALSE(Viewer()->AutoCloseMessLogTimer->isActive());
    Viewer()->AutoCloseMessLogTimer->setInterval(150);
    LogMessage(QStringLiteral("Note"), QStringLiteral("go"));
    EXPECT_TRUE(Viewer()->AutoCloseMessLogTimer->isActive());
    // Four moves 80 ms apart take 320 ms, more than twice the 150 ms interval, while each gap is
    // meant to stay below it. The viewer is still showing only if a move restarts the countdown.
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(80);
        QTest::mouseMove(Viewer()->viewport(), QPoint(20 + i, 20));
        // Sent straight to the viewport as well, so the restart does not depend on how the
        // platform delivers the simulated move.
        QMouseEvent move(QEvent::MouseMove, QPointF(20 + i, 20), QPointF(20 + i, 20), Qt::NoButton,
                         Qt::NoButton, {});
        QCoreApplication::sendEvent(Viewer()->viewport(), &move);
    }
    EXPECT_TRUE(Viewer()->Showing());
    QTRY_VERIFY_WITH_TIMEOUT(!Viewer()->Showing(), 2000);
    EXPECT_FALSE(Viewer()->AutoCloseMessLogTimer->isActive());
    // The viewer's own switch wins over the default of the message: no countdown starts.
    Viewer()->AutoClose = false;
    LogMessage(QStringLiteral("Note"), QStringLiteral("kept"));
    EXPECT_FALSE(Viewer()->AutoCloseMessLogTimer->isActive());
}

TEST_F(MessageLog, HiddenPartShowsOnlyOverItsParagraph)
{
    LogMessage(QStringLiteral("Success"), QStringLiteral("Visible line"), QString(),
               QStringLiteral("<b>secret detail</b>"));
    LogMessage(QStringLiteral("Standard"), QStringLiteral("Another line"));
    EXPECT_FALSE(Viewer()->toPlainText().contains(QStringLiteral("secret")));
    Viewer()->resize(400, 300);
    // The found text gives a position inside each paragraph. A cursor that found nothing is null,
    // and its rectangle would say nothing about the paragraph.
    const QTextCursor over = Viewer()->document()->find(QStringLiteral("Visible"));
    const QTextCursor other = Viewer()->document()->find(QStringLiteral("Another"));
    ASSERT_FALSE(over.isNull());
    // cursorRect is in viewport coordinates, which is what HiddenTextAt is asked with. The hidden
    // part comes back as the markup that was logged.
    EXPECT_EQ(Viewer()->HiddenTextAt(Viewer()->cursorRect(over).center()),
              QStringLiteral("<b>secret detail</b>"));
    EXPECT_EQ(Viewer()->HiddenTextAt(Viewer()->cursorRect(other).center()), QString());
}

TEST_F(MessageLog, SavedAtCloseNewestFirstUnderADatedSeparator)
{
    // Each paragraph has 122 characters (20 for the opening tag, 97 letters, 5 for the end), so
    // the loop stops at 246 of them, 30012 characters, well over the limit of the save.
    while (MessageLogText().size() < 30000)
        MessageLogText() +=
            MessageLogParagraph(QStringLiteral("Standard"), QString(97, u'm'), QString(), QString());
    MessageLogText().prepend(
        MessageLogParagraph(QStringLiteral("Success"), QStringLiteral("newest"), QString(), QString()));
    Viewer()->SaveMessageLog(20000);
    const QString stored = SysIni()->ReadString(QStringLiteral("General Options"),
                                                QStringLiteral("MessageLogViewerText"), QString(), true);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("<hr><h4><i>... older, messages saved \"")));
    EXPECT_TRUE(stored.contains(QStringLiteral("<p class=\"Success\">newest</p>")));
    EXPECT_TRUE(stored.endsWith(QStringLiteral("</p>\r\r\n<i>*** Earlier Messages Deleted ....</i>")));
    // The dated separator and the closing note come on top of the 20000 characters; 120 are
    // allowed for both.
    EXPECT_LT(stored.size(), 20000 + 120);
    // The next run starts from it.
    SetApplicationMainForm(nullptr);
    // Deleting the viewer and emptying the text stands for a restart. The main form is unset
    // meanwhile, so no new viewer can be made before the text is empty.
    delete MessageLogViewerIfCreated();
    MessageLogText().clear();
    SetApplicationMainForm(Main.get());
    LogMessageText(QStringLiteral("new run"));
    EXPECT_TRUE(MessageLogText().startsWith(QStringLiteral("<p class=\"Standard\">new run</p>\r<hr><h4>")));
}

TEST_F(MessageLog, PopsOutAndComesBackToTheDock)
{
    LogMessageText(QStringLiteral("hello"));
    TvqMessageLogViewer *viewer = Viewer();
    // Remembered because closing the pop-out must put the same viewer back into the same parent,
    // not make a new one.
    QWidget *home = viewer->parentWidget();
    viewer->PopOut();
    ASSERT_TRUE(viewer->MessageLogPopOutForm);
    EXPECT_EQ(viewer->window(), viewer->MessageLogPopOutForm.data());
    EXPECT_EQ(viewer->MessageLogPopOutForm->windowTitle(), QStringLiteral("Message Log Viewer"));
    EXPECT_TRUE(viewer->MessageLogPopOutForm->isVisible());
    // A message logged while the viewer is out must leave it in its own window.
    LogMessageText(QStringLiteral("while out"));
    EXPECT_TRUE(viewer->MessageLogPopOutForm->isVisible());
    viewer->MessageLogPopOutForm->close();
    EXPECT_EQ(viewer->parentWidget(), home);
    LogMessageText(QStringLiteral("back"));
    EXPECT_TRUE(viewer->Splitter->isVisible());
}

TEST_F(MessageLog, ConnectedUsersAsAnEscapedTable)
{
    Viewer()->ListConnectedUsers();
    EXPECT_TRUE(MessageLogText().startsWith(
        QStringLiteral("<p class=\"Standard\"><hr><table><tr><td><b>SessionID</b>")))
        << MessageLogText().left(200).toStdString();
    // Clearing empties both the text and the view.
    Viewer()->ClearMessages();
    EXPECT_TRUE(MessageLogText().isEmpty());
    EXPECT_TRUE(Viewer()->toPlainText().trimmed().isEmpty());
}

} // namespace
