// The dialog service, driven through the scripted responder: what each routine asks, what it
// makes of the answers, and the file, CSV, search-text and download routines.
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/Guard.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Seam.h"
#include "platform/rtl/StringList.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test gets a new fixture, so its scripted answers and its record of questions start empty.
// The order of the members matters: the scope is built from the responder, so it must be declared
// after it, and since destruction runs in reverse the scope is gone before the responder is.
class DialogsTest : public ::testing::Test
{
  protected:
    DialogsTest() : scope(responder) {}

    // The service itself is shared and outlives a single test, unlike the responder. Whatever a
    // test leaves behind in it, such as a window still showing, is met by the next one.
    TvqGlobalDialogs &D() { return *GlobalDialogs(); }

    TvqScriptedResponder responder;
    TvqScopedResponder scope;
    TScopedSeam<TvqFoundationSeam> seam{FoundationSeam()};
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Timed messages

TEST(TimedMessageLayoutTest, LinesHeightAndWaitFollowTheLength)
{
    struct Row
    {
        const char *name;
        int length;
        int duration;
        // The rows fit lines = length / 30 rounded down, but at least 1; height = 90 + 11 per
        // line; wait = 800 + 500 per line, at most 4000. So 90 characters give 3 lines, 123 and
        // 2300, and 210 give 7 lines, 167 and 4300, cut to 4000. A duration of 0 asks for the
        // computed wait; an explicit one replaces it but meets the same cap.
        int lines, height, wait;
    } rows[] = {
        {"29 chars", 29, 0, 1, 101, 1300},           {"59 chars still one line", 59, 0, 1, 101, 1300},
        {"60 chars", 60, 0, 2, 112, 1800},           {"90 chars", 90, 0, 3, 123, 2300},
        {"180 chars", 180, 0, 6, 156, 3800},         {"209 chars", 209, 0, 6, 156, 3800},
        {"210 chars capped", 210, 0, 7, 167, 4000},  {"explicit 10000 capped", 10, 10000, 1, 101, 4000},
        {"explicit 700 kept", 10, 700, 1, 101, 700},
    };
    for (const Row &r : rows) {
        // Only the length of the text counts here, so a run of one letter is enough.
        const TvqTimedMessageLayout l = TimedMessageLayout(QString(r.length, u'x'), r.duration);
        EXPECT_EQ(l.Lines, r.lines) << r.name;
        EXPECT_EQ(l.Height, r.height) << r.name;
        EXPECT_EQ(l.DurationMs, r.wait) << r.name;
    }
}

TEST_F(DialogsTest, TimedMessageIsToldToTheResponderAndAnEmptyOneIsNot)
{
    // The empty message leaves no record at all, which is why the count below is one and not two.
    ShowTimedMessage(QString());
    ShowTimedMessageFmt(QStringLiteral("%d rows copied to %s"), {3, QStringLiteral("Sales")});
    ASSERT_EQ(responder.Asked.size(), 1);
    EXPECT_EQ(responder.Asked[0].Kind, TvqDialogKind::TimedMessage);
    EXPECT_EQ(responder.Asked[0].Text, QStringLiteral("3 rows copied to Sales"));
    // The formatted text has 22 characters, so it fits one line and gets the one-line wait of
    // 1300.
    EXPECT_EQ(responder.Asked[0].Value.toInt(), 1300);
    EXPECT_EQ(responder.Pending(), 0);
}

TEST_F(DialogsTest, TheStartUpShowsTheGuardsErrorsThroughTheService)
{
    // The fixture scopes only the foundation seam. StartFoundation is run inside this test and
    // ties the platform's guard to the dialogs, so the platform seam gets a scope of its own here.
    TScopedSeam<TPlatformSeam> platform(PlatformSeam());
    StartFoundation();
    // The guard swallows the exception and answers false; the text of the exception then reaches
    // the user as an ordinary message.
    EXPECT_FALSE(GuardedCall([] { throw Exception(QStringLiteral("Boom")); }));
    ASSERT_EQ(responder.AskedOf(TvqDialogKind::Message).size(), 1);
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Message).first().Text, QStringLiteral("Boom"));
}

// ---------------------------------------------------------------------------------------------
// Questions and inputs

TEST_F(DialogsTest, SimpleCheckAnswersYesNoAndFalseWhenNobodyAnswers)
{
    // Answers are queued and taken in the order of the questions. The third question finds the
    // queue empty: it counts as a no, and is kept in Unanswered as well as in Asked.
    responder.Answer(true).Answer(false);
    EXPECT_TRUE(D().SimpleCheck(QStringLiteral("Delete %d records?"), QVariantList{4}));
    EXPECT_FALSE(D().SimpleCheck(QStringLiteral("Sure?")));
    EXPECT_FALSE(D().SimpleCheck(QStringLiteral("Unscripted?")));
    ASSERT_EQ(responder.Asked.size(), 3);
    EXPECT_EQ(responder.Asked[0].Caption, QStringLiteral("Confirm"));
    EXPECT_EQ(responder.Asked[0].Text, QStringLiteral("Delete 4 records?"));
    ASSERT_EQ(responder.Unanswered.size(), 1);
    EXPECT_EQ(responder.Unanswered[0].Text, QStringLiteral("Unscripted?"));
}

TEST_F(DialogsTest, AnAnswerForAnotherKindIsNotTaken)
{
    // This answer is tied to one kind of question. The check below must pass it over and go
    // unanswered, leaving it in the queue for the string input that follows.
    responder.AnswerFor(TvqDialogKind::StringInput, QStringLiteral("text"));
    EXPECT_FALSE(D().SimpleCheck(QStringLiteral("Sure?")));
    EXPECT_EQ(responder.Unanswered.size(), 1);
    EXPECT_EQ(D().GetStringInput(QString()), QStringLiteral("text"));
}

TEST_F(DialogsTest, GetStringInputTellsACancelApartFromAnEmptyAnswer)
{
    // The queue holds a text, a cancel and an empty text. GetStringInput gives an empty string for
    // a cancel, just as it would for an empty answer, so a caller who cares must ask
    // LastInputCancelled or use the variant that answers an optional.
    responder.Answer(QStringLiteral("Brevan Ltd")).Cancel().Answer(QString());
    // A caption of nothing but spaces counts as missing and is replaced by the default one. The
    // first argument is the text the input starts with.
    EXPECT_EQ(D().GetStringInput(QStringLiteral("Brevan"), QStringLiteral("   ")),
              QStringLiteral("Brevan Ltd"));
    EXPECT_FALSE(D().LastInputCancelled());
    EXPECT_EQ(responder.Asked[0].Caption, QStringLiteral("Please type in a value"));
    EXPECT_EQ(responder.Asked[0].Text, QStringLiteral("Brevan"));

    EXPECT_EQ(D().GetStringInput(QStringLiteral("Brevan"), QStringLiteral("Name")), QString());
    EXPECT_TRUE(D().LastInputCancelled());
    EXPECT_EQ(responder.Asked[1].Caption, QStringLiteral("Name"));

    // Here an empty answer is a value that happens to be empty; a cancel would leave the optional
    // without a value.
    const std::optional<QString> empty = D().GetStringInputOrCancel(QStringLiteral("x"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(DialogsTest, GetStringsInputReplacesTheLinesUnlessCancelled)
{
    TStringList lines;
    lines.Add(QStringLiteral("one"));
    responder.Answer(QStringLiteral("two\nthree")).Cancel();
    EXPECT_EQ(D().GetStringsInput(lines, QStringLiteral("Lines")), QStringLiteral("two\nthree"));
    EXPECT_EQ(responder.Asked[0].Kind, TvqDialogKind::StringsInput);
    // The present lines are offered as one text with a line break after each, the last included.
    EXPECT_EQ(responder.Asked[0].Text, QStringLiteral("one\n"));
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("three"));
    // The cancel answers an empty string but must not empty the caller's list, which keeps the two
    // lines from the first answer.
    EXPECT_EQ(D().GetStringsInput(lines), QString());
    EXPECT_EQ(lines.Count(), 2);
}

TEST_F(DialogsTest, GetIntegerFromUserKeepsTheAnswerInRange)
{
    struct Row
    {
        const char *name;
        // An invalid QVariant stands for a cancel, so the last row expects the starting value 7
        // back with no message.
        QVariant answer;
        int expected;
        const char *message;
    } rows[] = {
        {"in range", 42, 42, nullptr},
        {"above the maximum", 150, 100, "150 exceeds maximum allowed (100), 100 returned ..."},
        {"below the minimum", -3, 1, "-3 below minimum allowed (1), 1 returned ..."},
        {"cancelled keeps the start", QVariant(), 7, nullptr},
    };
    for (const Row &r : rows) {
        // Each row gets its own responder, nested inside the fixture's, so the messages counted
        // below belong to that row alone.
        TvqScriptedResponder one;
        TvqScopedResponder inner(one);
        one.Answer(r.answer);
        // The arguments after the caption are the start, the maximum and the minimum, in that
        // order. An answer outside the range is pulled to the nearer limit and the user is told:
        // 150 becomes 100, and -3 becomes 1.
        EXPECT_EQ(D().GetIntegerFromUser(QStringLiteral("Copies"), 7, 100, 1), r.expected) << r.name;
        const auto messages = one.AskedOf(TvqDialogKind::TimedMessage);
        if (r.message) {
            ASSERT_EQ(messages.size(), 1) << r.name;
            EXPECT_EQ(messages[0].Text, QString::fromLatin1(r.message)) << r.name;
        } else {
            EXPECT_TRUE(messages.isEmpty()) << r.name;
        }
    }
    // The editor window is set up even when a responder answers in its place, so its width and
    // title can be checked without showing it.
    EXPECT_EQ(D().SpinEditForm()->width(), 280);
    EXPECT_EQ(D().SpinEditForm()->windowTitle(), QStringLiteral("Copies"));
}

// The window may show no title: what the number is for stands under the editor, whole, inside it.
TEST_F(DialogsTest, IntegerInputSaysWhatItAsksUnderItsEditor)
{
    responder.Answer(20);
    EXPECT_EQ(D().GetIntegerFromUser(QStringLiteral("SET Security Level for this person"), 5, 100, 0), 20);
    TvqSpinEditForm *form = D().SpinEditForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->lblCaption, nullptr);
    EXPECT_EQ(form->lblCaption->text(), QStringLiteral("SET Security Level for this person"));
    EXPECT_EQ(form->lblCaption->buddy(), form->SpinEdit);
    // The form is hidden at this point, so plain visibility would be false. This asks whether the
    // label would show once the form does.
    EXPECT_TRUE(form->lblCaption->isVisibleTo(form));
    // Laid out as it is when it shows.
    form->show();
    // The form belongs to the shared service, so it is hidden again however this test ends, a
    // failed assertion included.
    const auto hide = qScopeGuard([form] { form->hide(); });
    const QRect label = form->lblCaption->geometry();
    EXPECT_TRUE(form->rect().contains(label))
        << label.x() << "," << label.y() << " " << label.width() << "x" << label.height() << " in "
        << form->width() << "x" << form->height();
    EXPECT_FALSE(label.intersects(form->SpinEdit->geometry()));
    // The label must be at least as wide as its text drawn on one line, otherwise the end of the
    // caption would be cut off.
    EXPECT_GE(label.width(), form->lblCaption->fontMetrics().horizontalAdvance(form->lblCaption->text()));
}

TEST_F(DialogsTest, DateColourAndFontComeBackOrStayAsTheyStartedWhenCancelled)
{
    // The start carries a time of day so that the two outcomes differ: a picked date comes back at
    // midnight, while a cancel returns the start with its 9:30 intact.
    const QDateTime start(QDate(2024, 5, 1), QTime(9, 30));
    // The answers come in pairs, one choice and one cancel for each of the date, the colour and
    // the font. The calls below must keep that order.
    responder.Answer(QDate(2024, 6, 2))
        .Cancel()
        .Answer(QColor(Qt::red))
        .Cancel()
        .Answer(QFont("Carlito", 15))
        .Cancel();
    EXPECT_EQ(D().GetDate(start, QStringLiteral("Due")), QDateTime(QDate(2024, 6, 2), QTime(0, 0)));
    EXPECT_EQ(D().GetDate(start), start);
    EXPECT_EQ(D().GetColour(Qt::blue), QColor(Qt::red));
    EXPECT_EQ(D().GetColour(Qt::blue), QColor(Qt::blue));
    EXPECT_EQ(D().GetFont(QFont("Carlito", 9)).pointSize(), 15);
    EXPECT_EQ(D().GetFont(QFont("Carlito", 9)).pointSize(), 9);
    EXPECT_TRUE(responder.Unanswered.isEmpty());
}

TEST_F(DialogsTest, FileAndFolderNamesAreEmptyWhenCancelled)
{
    // In order: a file is picked, the second file question is cancelled, the folder question is
    // cancelled, and a save name is given.
    responder.Answer(QStringLiteral("/tmp/a.csv")).Cancel().Cancel().Answer(QStringLiteral("/tmp/out.csv"));
    EXPECT_EQ(D().GetFileName(QStringLiteral("CSV files|*.csv")), QStringLiteral("/tmp/a.csv"));
    EXPECT_TRUE(D().FileNameChosen);
    EXPECT_EQ(D().GetFileName(), QString());
    // The flag is set afresh by each call, so the cancel clears the true left by the pick before
    // it.
    EXPECT_FALSE(D().FileNameChosen);
    EXPECT_EQ(D().GetDirectory(QStringLiteral("Reports"), QStringLiteral("/tmp")), QString());
    EXPECT_EQ(D().GetSaveFileName(QStringLiteral("csv"), QStringLiteral("out"), QStringLiteral("CSV|*.csv")),
              QStringLiteral("/tmp/out.csv"));
    // The folder question carries the starting folder as its text, and the save question below
    // carries the extension and the filter as its items.
    EXPECT_EQ(responder.Asked[2].Text, QStringLiteral("/tmp"));
    EXPECT_EQ(responder.Asked[3].Items, (QStringList{QStringLiteral("csv"), QStringLiteral("CSV|*.csv")}));
}

// ---------------------------------------------------------------------------------------------
// Pickers

TEST_F(DialogsTest, RadioPickersAnswerIndexAndTextOrNothingWhenCancelled)
{
    const QStringList items{QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    // A radio picker can be answered by position or by text: 2 means Blue, and Green means
    // position 1.
    responder.Answer(2).Answer(QStringLiteral("Green")).Cancel();
    int index = 0;
    // The index works both ways: its value on entry is the item selected at the start, recorded as
    // 0 below, and on return it holds the choice, or -1 after a cancel.
    EXPECT_EQ(D().SelectStringFromList(items, index, QStringLiteral("Colour")), QStringLiteral("Blue"));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(D().SelectItemFromList(items, 0, QStringLiteral("Colour")), 1);
    EXPECT_EQ(D().SelectStringFromList(items, index, QStringLiteral("Colour")), QString());
    EXPECT_EQ(index, -1);
    EXPECT_EQ(responder.Asked[0].Items, items);
    EXPECT_EQ(responder.Asked[0].Value.toInt(), 0);
}

TEST_F(DialogsTest, CheckListPickerOffersTheCommaItems)
{
    responder.Answer(QStringList{QStringLiteral("Red"), QStringLiteral("Dark Blue")}).Cancel();
    // Quotes keep an item with a space in one piece while the list is split at its commas. The
    // picked items come back joined by a comma and a space, without the quotes. An empty title is
    // replaced by the default caption checked below.
    EXPECT_EQ(D().SelectStringFromList(QStringLiteral("Red,\"Dark Blue\",Green"), QString()),
              QStringLiteral("Red, Dark Blue"));
    EXPECT_EQ(responder.Asked[0].Kind, TvqDialogKind::PickItems);
    EXPECT_EQ(responder.Asked[0].Caption, QStringLiteral("Please pick from the list below ... "));
    EXPECT_EQ(responder.Asked[0].Items,
              (QStringList{QStringLiteral("Red"), QStringLiteral("Dark Blue"), QStringLiteral("Green")}));
    EXPECT_EQ(D().SelectStringFromList(QStringLiteral("a,b"), QStringLiteral("Pick")), QString());
}

TEST_F(DialogsTest, IDPickersReadTheirRowsThroughTheRowSource)
{
    QStringList asked;
    QStringList resources;
    // Each row is the text to show followed by its ID. The picker shows the text and answers the
    // ID.
    seam->RowSource = [&](const QString &sql) -> QList<QVariantList> {
        asked << sql;
        return {{QStringLiteral("North"), 10}, {QStringLiteral("South"), 20}};
    };
    // Only the name Regions has SQL of its own here; other names get an empty string, which lets
    // the test see both outcomes of the lookup.
    seam->ResourceSQL = [&](const QString &name) {
        resources << name;
        return name == QLatin1String("Regions") ? QStringLiteral("SELECT Name, ID FROM Regions") : QString();
    };
    responder.Answer(QStringLiteral("South")).Cancel().Answer(10);
    EXPECT_EQ(
        D().GetIDFromList(QStringLiteral("CIs TO PICK FROM: "), QStringLiteral("SELECT Name, ID FROM x")),
        20);
    EXPECT_EQ(responder.Asked[0].Caption, QStringLiteral("Type to select ... "));
    // A blank item of five spaces stands ahead of the rows that were read.
    EXPECT_EQ(responder.Asked[0].Items,
              (QStringList{QStringLiteral("     "), QStringLiteral("North"), QStringLiteral("South")}));

    // This form answers the ID as text, and a cancel as "-1". The name is looked up exactly as
    // given, apostrophe included. The picker is asked although the lookup gave no SQL, so the
    // cancel is used up here and the 10 is left for the next call.
    EXPECT_EQ(D().GetIDFromList(QStringLiteral("Regions O'Brien")), QStringLiteral("-1"));
    EXPECT_EQ(resources, QStringList{QStringLiteral("Regions O'Brien")});
    // The number 10 is the ID of North, not a position in the list.
    EXPECT_EQ(D().GetIDFromList(QStringLiteral("Regions")), QStringLiteral("10"));
    EXPECT_TRUE(asked.contains(QStringLiteral("SELECT Name, ID FROM Regions")));
}

TEST_F(DialogsTest, AnInstalledListPickerReplacesTheBuiltInWindow)
{
    // With no responder the service takes the path a real user would meet. The picker installed
    // below then stands in for the window, so nothing blocks the test.
    GlobalDialogs()->SetResponder(nullptr);
    TvqListPickRequest seen;
    seam->ListPicker = [&](const TvqListPickRequest &r) {
        seen = r;
        TvqListPickResult result;
        result.Picked = true;
        result.ID = 33;
        return result;
    };
    // No row source is set, since the installed picker gets the whole request and its ID is handed
    // back unchanged. The values below are what a request carries when its caller names none of
    // them.
    EXPECT_EQ(D().GetIDFromList(QString(), QStringLiteral("SELECT Name, ID FROM t")), 33);
    EXPECT_EQ(seen.SettingsName, QStringLiteral("LUIDList"));
    EXPECT_EQ(seen.FontSize, 10);
    EXPECT_EQ(seen.Width, 350);
    EXPECT_EQ(seen.Height, 600);
    EXPECT_FALSE(seen.MultiSelect);
}

TEST_F(DialogsTest, TheBuiltInPickListFiltersAsTheUserTypes)
{
    GlobalDialogs()->SetResponder(nullptr);
    seam->RowSource = [](const QString &) -> QList<QVariantList> {
        return {{QStringLiteral("Apple"), 1}, {QStringLiteral("Banana"), 2}, {QStringLiteral("Cherry"), 3}};
    };
    QString label;
    // The call under test blocks in a modal window, so the typing has to be queued first. The zero
    // timer fires inside that window's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget *window = QApplication::activeModalWidget();
        ASSERT_NE(window, nullptr);
        QListWidget *list = window->findChild<QListWidget *>();
        ASSERT_NE(list, nullptr);
        QKeyEvent an(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent nn(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, QStringLiteral("n"));
        // The keys go straight to the list and add up to "an". Of the three fruits only Banana
        // contains it, so one record is left.
        QApplication::sendEvent(list, &an);
        QApplication::sendEvent(list, &nn);
        // The refill waits for a pause in typing; tick it now.
        auto *searchable = qobject_cast<TvqSearchableCheckList *>(list);
        ASSERT_NE(searchable, nullptr);
        // A running timer shows that the refill is still pending. Calling its handler directly
        // spares the test the real wait.
        EXPECT_TRUE(searchable->ListTimer->isActive());
        searchable->ListTimerTimer();
        // Each label overwrites the one before, so the text of the last label found is what gets
        // compared.
        for (QLabel *l : window->findChildren<QLabel *>())
            label = l->text();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return accepts the one remaining row and closes the window, which lets the blocked call
        // come back with Banana's ID, 2.
        QApplication::sendEvent(list, &enter);
    });
    EXPECT_EQ(D().GetIDFromList(QString(), QStringLiteral("SELECT Name, ID FROM Fruit")), 2);
    EXPECT_EQ(label, QStringLiteral("searching on: AN, 1 records."));
}

TEST_F(DialogsTest, TheBuiltInSaveDialogSaysWhatItIsForAndStartsInTheUsersDocuments)
{
    GlobalDialogs()->SetResponder(nullptr);
    QString title, folder;
    QTimer::singleShot(0, [&] {
        // The cast gives null both when no modal window is up and when it is of another type, so
        // one check covers both.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        folder = dialog->directory().absolutePath();
        // The title and the folder are read first, because rejecting ends the dialog. It also
        // makes the save name come back empty.
        dialog->reject();
    });
    EXPECT_EQ(
        D().GetSaveFileName(QStringLiteral("csv"), QStringLiteral("Rows.csv"), QStringLiteral("CSV|*.csv")),
        QString());
    EXPECT_EQ(title, QStringLiteral("Save As"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // On a machine without a documents folder the dialog starts in the home folder instead, so the
    // expected value follows the same choice.
    EXPECT_EQ(folder, QDir(QDir(documents).exists() ? documents : QDir::homePath()).absolutePath());
    EXPECT_NE(folder, QDir(QCoreApplication::applicationDirPath()).absolutePath());
}

// The shared dialog offers what its caller names, and an empty box to one that names nothing: never
// the name an earlier save typed.
TEST_F(DialogsTest, TheSaveDialogNeverOffersTheNameOfAnEarlierSave)
{
    GlobalDialogs()->SetResponder(nullptr);
    QStringList offered;
    // The unnamed save stands between two named ones, so a name left over from the first would
    // show up in the second.
    for (const QString &name :
         {QStringLiteral("Sales Invoice 12.pdf"), QString(), QStringLiteral("Rows.csv")}) {
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // This is the object name Qt gives the name box in its own file dialog. If there is no
            // such box, a marker is recorded that matches none of the expected names.
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            offered << (edit ? edit->text() : QStringLiteral("(no name box)"));
            dialog->reject();
        });
        D().GetSaveFileName(QStringLiteral("pdf"), name, QStringLiteral("PDF|*.pdf"));
    }
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("Sales Invoice 12.pdf"), QString(), QStringLiteral("Rows.csv")}));
}

// ---------------------------------------------------------------------------------------------
// Splash, warning, progress, beeps, explain-once

TEST_F(DialogsTest, SplashWarningAndExplainOnceGoToTheResponder)
{
    // A list shows one splash for each of its lines, so these two and the single one below make
    // the three counted further down.
    D().ShowSplash(QStringList{QStringLiteral("Loading"), QStringLiteral("Connecting")}, QString(), 3);
    D().ShowSplashNoClose(QStringLiteral("Ready"), QString());
    responder.Answer(false);
    EXPECT_FALSE(D().GiveUserWarningThenContinue(QStringLiteral("Deleting all rows"), 5));
    // Each is explained once a run of the program: each run of the test asks about its own.
    static int run = 0;
    const QString key = QStringLiteral("Grid.Sort%1").arg(++run);
    D().ExplainOnce(key, QStringLiteral("Click a heading to sort"));
    // The same key in lower case counts as already explained, so only one message is expected in
    // all.
    D().ExplainOnce(key.toLower(), QStringLiteral("Click a heading to sort"));
    const auto splashes = responder.AskedOf(TvqDialogKind::Splash);
    ASSERT_EQ(splashes.size(), 3);
    EXPECT_EQ(splashes[1].Text, QStringLiteral("Connecting"));
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Warning)[0].Value.toInt(), 5);
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::TimedMessage).size(), 1);
    // The responder took the splashes, so no real splash window was made.
    EXPECT_EQ(D().SplashForm(), nullptr);
}

TEST_F(DialogsTest, RhythmicBeepsBeepThreeTimesARepetition)
{
    // The count is of repetitions after the first round: 0 gives one round of 3 beeps, and 2 gives
    // three rounds, 9 more, which makes 12 in total.
    D().RhythmicBeeps(0, 200, 400);
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Beep).size(), 3);
    D().RhythmicBeeps(2, 200, 400);
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Beep).size(), 12);
}

TEST_F(DialogsTest, ProgressCancelIsReportedOnceAndClearedForTheNextShowing)
{
    bool cancel = true;
    // A single cancel is scripted. The first call reports it, and the second finds no answer and
    // must write false over the caller's flag.
    responder.AnswerFor(TvqDialogKind::Progress, true);
    D().ShowProgress(10, cancel, QStringLiteral("Copying"));
    EXPECT_TRUE(cancel);
    D().ShowProgress(20, cancel, QStringLiteral("Copying"));
    EXPECT_FALSE(cancel);

    // The real window: a cancel click closes it, the next call hears of it once, the one
    // after shows the window again with the flag cleared.
    GlobalDialogs()->SetResponder(nullptr);
    D().ShowProgress(10, cancel, QStringLiteral("Copying"));
    TvqProgressForm *form = D().ProgressWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(form->isVisible());
    form->btnCancel->click();
    EXPECT_FALSE(form->isVisible());
    D().ShowProgress(20, cancel, QStringLiteral("Copying"));
    EXPECT_TRUE(cancel);
    D().ShowProgress(30, cancel, QStringLiteral("Copying again"));
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->ProgressBar->value(), 30);
    // The last call left the shared window showing, so it is closed before the next test.
    form->close();
}

// ---------------------------------------------------------------------------------------------
// Stopwatch, version, dates, names

TEST_F(DialogsTest, StopwatchPausesAndResets)
{
    // The stopwatch belongs to the shared service and may hold a time from earlier use, so it is
    // reset before zero is expected.
    D().StopTiming();
    EXPECT_EQ(D().ElapsedTime(), 0.0);
    D().StartTiming();
    D().PauseTiming();
    // The paused time may well be 0 on a fast run. What matters is that a second reading gives
    // exactly the same value.
    const double paused = D().ElapsedTime();
    EXPECT_GE(paused, 0.0);
    EXPECT_EQ(D().ElapsedTime(), paused);
    D().StopTiming();
    EXPECT_EQ(D().ElapsedTime(), 0.0);
}

TEST_F(DialogsTest, ApplicationVersionLines)
{
    // The version is held by the whole application, so it is saved here and put back after the
    // rows.
    const QString savedVersion = QCoreApplication::applicationVersion();
    struct Row
    {
        const char *name;
        const char *version;
        bool connected;
        QString expected;
    } rows[] = {
        {"no version information", "0.1.0", true,
         QStringLiteral("Application: \"Halden\" DB version: 10.11.6")},
        {"connected", "2.3.0.567", true,
         QStringLiteral("App: \"Halden\" version: 2.3. build: 567. (engine: 10.11.6 %1bit) DB: \"Data\"")
             .arg(QSysInfo::WordSize)},
        {"not connected", "2.3.0.567", false,
         QStringLiteral("App: \"Halden\" version: 2.3. build: 567 %1bit.").arg(QSysInfo::WordSize)},
    };
    for (const Row &r : rows) {
        QCoreApplication::setApplicationVersion(QString::fromLatin1(r.version));
        seam->DatabaseFacts = [&] {
            return TvqDatabaseFacts{r.connected, QStringLiteral("10.11.6"), QStringLiteral("Data")};
        };
        EXPECT_EQ(D().ApplicationVersion(), r.expected) << r.name;
    }
    QCoreApplication::setApplicationVersion(savedVersion);
}

TEST_F(DialogsTest, NicelyFormattedDateTimeIsInBritishEnglish)
{
    const QString text = D().GetNicelyFormattedDateTime();
    const TFormatSettings uk = FormatSettingsEnGB();
    // The list of month names starts at 0 while QDate counts months from 1, so May, month 5, is
    // entry 4.
    const QString month = uk.LongMonthNames.value(QDate::currentDate().month() - 1);
    EXPECT_TRUE(text.contains(month)) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(QDate::currentDate().year()))) << text.toStdString();
}

TEST_F(DialogsTest, ShortFileName)
{
    struct Row
    {
        const char *name;
        const char *path;
        bool removeExtension;
        // Removing an extension cuts at most 20 characters, beginning with the last dot. In the
        // last row that is the dot and the 19 letters a to s, so t to z stay behind the x.
        const char *expected;
    } rows[] = {
        {"last dot only", "C:\\a\\report.final.pdf", true, "report.final"},
        {"extension kept", "C:\\a\\report.final.pdf", false, "report.final.pdf"},
        {"forward slashes", "/home/staff/notes.txt", true, "notes"},
        {"no dot", "plain", true, "plain"},
        {"at most 20 characters go", "x.abcdefghijklmnopqrstuvwxyz", true, "xtuvwxyz"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(D().ShortFileName(QString::fromLatin1(r.path), r.removeExtension),
                  QString::fromLatin1(r.expected))
            << r.name;
}

TEST_F(DialogsTest, ParseSearchStringQuotesEveryTerm)
{
    // Quotes keep "big box" as one term. The first fragment opens with WHERE and the later ones
    // with AND, so they can be joined in order. The apostrophe in O'Neil is doubled so that it
    // does not end the SQL string.
    const QStringList fragments =
        D().ParseSearchString(QStringLiteral("red,O'Neil,\"big box\""), QStringLiteral("C.Name"));
    EXPECT_EQ(fragments,
              (QStringList{QStringLiteral(R"( WHERE UPPER(C.Name) LIKE UPPER('%red%') ESCAPE '\')"),
                           QStringLiteral(R"( AND UPPER(C.Name) LIKE UPPER('%O''Neil%') ESCAPE '\')"),
                           QStringLiteral(R"( AND UPPER(C.Name) LIKE UPPER('%big box%') ESCAPE '\')")}));
    // Without terms there are no fragments, so a caller adds no WHERE at all.
    EXPECT_TRUE(D().ParseSearchString(QString(), QStringLiteral("Name")).isEmpty());
}

TEST_F(DialogsTest, CloseAnywhereClosesTheWindowOfTheSender)
{
    QWidget window;
    // The button sits two levels down, so closing only its direct parent would leave the window
    // showing.
    auto *inner = new QWidget(&window);
    auto *button = new QPushButton(inner);
    window.show();
    D().CloseAnywhere(button);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(DialogsTest, SetWindowSizeWithTaskBarLeavesRoomForTheTaskBar)
{
    QWidget window;
    D().SetWindowSizeWithTaskBar(&window);
    const QRect desktop = window.screen()->geometry();
    // The size is the full screen less a fixed 26 pixels of height, not the available area the
    // desktop reports.
    EXPECT_EQ(window.size(), QSize(desktop.width(), desktop.height() - 26));
    EXPECT_EQ(window.pos(), desktop.topLeft());
}

// ---------------------------------------------------------------------------------------------
// Text files and CSV

TEST_F(DialogsTest, LoadTextFileKeepsTheWholeUtf8Text)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString text = QStringLiteral("a$b{c}\td~`^&\u00e9\u20ac\r\nline 2");
    // The file starts with a UTF-8 byte order mark and ends with a zero byte and an x. The
    // explicit length of 2 is needed, since the zero would otherwise end the literal at once.
    f.write(QByteArray("\xEF\xBB\xBF") + text.toUtf8() + QByteArray("\0x", 2));
    f.close();
    // The mark and the zero byte are dropped and the rest stays, the line break of two characters
    // included. The variant below drops the mark but keeps the zero.
    EXPECT_EQ(D().LoadTextFile(name), text + QStringLiteral("x"));
    EXPECT_EQ(D().LoadTextFileWithCarrReturns(name), text + QChar(u'\0') + QStringLiteral("x"));
    EXPECT_EQ(D().LoadTextFile(dir.filePath(QStringLiteral("missing.txt"))), QString());
    // A name that is blank or empty makes the routine ask for a file. The first call gets this
    // answer and the second the cancel, which reads as an empty text.
    responder.Answer(name).Cancel();
    EXPECT_EQ(D().LoadTextFile(QStringLiteral("  ")), text + QStringLiteral("x"));
    EXPECT_EQ(D().LoadTextFile(QString()), QString());
}

TEST_F(DialogsTest, SaveStringGridToCSVFileQuotesCellsAndSkipsEmptyRows)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("grid.csv"));
    // Two of the six rows must vanish: the one with empty cells and the one holding nothing but a
    // line break. The others cover a comma, quotes, a break inside a cell, and a formula next to a
    // negative number.
    const QList<QStringList> rows{
        {QStringLiteral("Name"), QStringLiteral("Note")},
        {QString(), QString()},
        {QStringLiteral("Smith, J"), QStringLiteral("said \"hi\"")},
        {QStringLiteral("\r\n"), QString()},
        {QStringLiteral("two\nlines"), QStringLiteral("x")},
        {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("-5")},
    };
    // The first answer agrees to the save and the second names the file.
    responder.Answer(true).Answer(name);
    EXPECT_TRUE(D().SaveStringGridToCSVFile(rows, QStringLiteral("grid")));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Cells with a comma, a quote or a line break are quoted, with inner quotes doubled. The
    // formula gets an apostrophe in front so that a spreadsheet reads it as text, while -5 is left
    // as a number.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("Name,Note\n\"Smith, J\",\"said \"\"hi\"\"\"\n\"two\nlines\",x\n"
                             "\"'=HYPERLINK(\"\"x\"\")\",-5\n"));
    const auto timed = responder.AskedOf(TvqDialogKind::TimedMessage);
    ASSERT_FALSE(timed.isEmpty());
    EXPECT_EQ(timed.last().Text, QStringLiteral("File Saved: \"%1\"").arg(name));
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::SaveFile)[0].Text, QStringLiteral("grid"));

    // A refusal ends the save before a name is asked for. If it did ask, that question would turn
    // up in Unanswered, which must be empty at the end.
    responder.Answer(false);
    EXPECT_FALSE(D().SaveStringGridToCSVFile(rows, QStringLiteral("grid")));
    responder.Answer(true).Cancel();
    EXPECT_FALSE(D().SaveStringGridToCSVFile(rows, QStringLiteral("grid")));
    EXPECT_TRUE(responder.Unanswered.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Download

namespace {

// Answers GET /file.txt with a body and anything else with 404; keeps the last request.
class TinyHttpServer : public QObject
{
  public:
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The server has
    // no thread of its own: it can answer only while the download routine keeps the event loop
    // running.
    TinyHttpServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // A request may arrive in pieces, so each connection gathers its own bytes. The
                // handler shares ownership of the buffer, which therefore lives as long as the
                // connection to the signal.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // The blank line ends the headers, and a GET has no body to wait for.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    lastRequest = *buffer;
                    // The request line reads "GET /file.txt HTTP/1.1", so the path is the second
                    // part. Using value() gives an empty path for a malformed line instead of
                    // reading past the end.
                    const QByteArray path = buffer->split(' ').value(1);
                    const bool found = path == "/file.txt";
                    const QByteArray body = found ? QByteArray("hello download\n") : QByteArray("not here");
                    socket->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                                  QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // This closes only after the bytes still waiting have been written, so the
                    // reply is not cut short.
                    socket->disconnectFromHost();
                });
                // The server owns its sockets until it is destroyed itself; this frees each one as
                // soon as its connection ends.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(server.serverPort())
            .arg(QString::fromLatin1(path));
    }

    QTcpServer server;
    QByteArray lastRequest;
};

} // namespace

TEST_F(DialogsTest, DownloadAnswersTheBodyAndSavesIt)
{
    TinyHttpServer http;
    // A server that failed to listen is reported here, rather than as a puzzling download failure
    // further on.
    ASSERT_TRUE(http.server.isListening());
    const std::optional<QByteArray> body = D().DownloadFileFromURL(http.Url("/file.txt"));
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body, QByteArray("hello download\n"));
    EXPECT_TRUE(http.lastRequest.contains("User-Agent: Data-system file-request"));

    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(D().DownloadFileFromURLAndSave(http.Url("/file.txt"), name));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("hello download\n"));
    // The download itself succeeds, but the target folder does not exist, so the routine must
    // report that nothing was saved.
    EXPECT_FALSE(
        D().DownloadFileFromURLAndSave(http.Url("/file.txt"), dir.filePath(QStringLiteral("no/such/dir/x"))));
}

TEST_F(DialogsTest, AFailedDownloadIsAFailureAndSavesNothing)
{
    TinyHttpServer http;
    QTcpServer closed;
    // Listening and closing at once yields a port that nobody answers on, so a connection to it
    // should be refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 deadPort = closed.serverPort();
    closed.close();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("saved.txt"));
    // The four cases are a 404, a refused connection, a text that is no address, and an empty one.
    // The 404 does carry a body, "not here", which must be neither returned nor written to disk.
    const QString cases[] = {http.Url("/missing"),
                             QStringLiteral("http://127.0.0.1:%1/file.txt").arg(deadPort),
                             QStringLiteral("not an address"), QString()};
    for (const QString &url : cases) {
        EXPECT_FALSE(D().DownloadFileFromURL(url).has_value()) << url.toStdString();
        EXPECT_FALSE(D().DownloadFileFromURLAndSave(url, name)) << url.toStdString();
        // All cases share one target name, so a file wrongly written by one of them is caught at
        // once.
        EXPECT_FALSE(QFile::exists(name)) << url.toStdString();
    }
}
