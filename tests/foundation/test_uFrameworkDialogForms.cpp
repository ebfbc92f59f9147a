// The dialog forms themselves: sizes, texts, colours and behaviour, shown headless. Modal
// windows are answered by a zero-time timer that acts on the window once it is up.
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Seam.h"
#include "platform/rtl/StringList.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs action on the modal window once it is showing; a window still open after five seconds
// is closed so that a failing test cannot hang.
void WhenModal(const std::function<void(QWidget *)> &action)
{
    // Only the pending timer holds the poll; the poll holding itself would never be freed.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [action, self = std::weak_ptr(poll)](int tries) {
        // Runs inside the event loop of the blocking call under test. Once a window is found no
        // further poll is queued, so the action runs once.
        if (QWidget *w = QApplication::activeModalWidget()) {
            action(w);
            return;
        }
        // Five hundred tries 10 ms apart make about five seconds. After that nothing holds the
        // function any more and it is freed.
        if (auto next = self.lock(); next && tries < 500)
            QTimer::singleShot(10, [next, tries] { (*next)(tries + 1); });
    };
    // The timer fires only when an event loop runs, so WhenModal has to come before the call that
    // opens the window; placed after it, it would not be reached until the window had closed. The
    // captured pointer keeps the function alive once this call has returned.
    QTimer::singleShot(0, [poll] { (*poll)(0); });
    // Rejecting the dialog ends its loop, so the blocked call returns and the test can go on to
    // its failing check.
    QTimer::singleShot(5000, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
}

// Routes the dialogs' requests to a responder that answers and records them, so tests can count
// messages and beeps. The responder is declared before the scope built from it and so outlives it.
class FormsTest : public ::testing::Test
{
  protected:
    FormsTest() : scope(responder) {}
    TvqScriptedResponder responder;
    TvqScopedResponder scope;
};

// Real windows without a responder, but with every wait dropped.
class RealWindowsTest : public FormsTest
{
  protected:
    // The base class has already installed the responder when this body runs. Taking it out
    // afterwards makes the dialog calls open their real windows.
    RealWindowsTest() { GlobalDialogs()->SetResponder(nullptr); }
};

} // namespace

TEST_F(FormsTest, BaseDialogHasTheInterfaceFontColourAndNoCaption)
{
    // Held in an optional so that the seam can be ended before the checks. The font must therefore
    // have been taken while the form was built, not looked up when it is asked for.
    std::optional<TScopedSeam<TvqFoundationSeam>> seam(std::in_place, FoundationSeam());
    (*seam)->InterfaceSettings = [] { return TvqInterfaceSettings{QStringLiteral("Carlito"), 12}; };
    TvqDialogForm form;
    seam.reset();
    EXPECT_TRUE(form.windowTitle().isEmpty());
    EXPECT_EQ(form.font().family(), QStringLiteral("Carlito"));
    EXPECT_EQ(form.font().pointSize(), 12);
    EXPECT_EQ(form.minimumSize(), QSize(30, 30));
    EXPECT_EQ(form.palette().color(QPalette::Window), QColor(211, 224, 231));
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST_F(FormsTest, StringInputMultilineSetsTheClientHeight)
{
    TvqStringInputForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Data Entry:"));
    EXPECT_EQ(form.ClientWidth(), 680);
    form.SetMultiline(true);
    EXPECT_EQ(form.ClientHeight(), 300);
    EXPECT_EQ(form.memEnteredText->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Switching back has to restore the height for a single line, so the mode can be changed on a
    // form that is used again.
    form.SetMultiline(false);
    EXPECT_EQ(form.ClientHeight(), 50);
}

TEST_F(RealWindowsTest, StringInputGoAnswersTheTextAndEscapeCancels)
{
    WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TvqStringInputForm *>(w);
        // A failed assertion leaves the lambda, not the test. The window then stays open until the
        // five-second timer rejects it.
        ASSERT_NE(form, nullptr);
        form->memEnteredText->setPlainText(QStringLiteral("Typed"));
        form->sbGo->click();
    });
    EXPECT_EQ(GlobalDialogs()->GetStringInput(QStringLiteral("Start"), QStringLiteral("Name")),
              QStringLiteral("Typed"));
    // The form still exists after its window has closed, so its caption can be read afterwards.
    EXPECT_EQ(GlobalDialogs()->StringInputForm()->windowTitle(), QStringLiteral("Name"));
    WhenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Escape answers an empty text, not the start text. As a user could also enter nothing,
    // LastInputCancelled is what tells the two apart.
    EXPECT_EQ(GlobalDialogs()->GetStringInput(QStringLiteral("Start"), QString()), QString());
    EXPECT_TRUE(GlobalDialogs()->LastInputCancelled());
}

TEST_F(RealWindowsTest, SpinEditAnswersItsValue)
{
    WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TvqSpinEditForm *>(w);
        ASSERT_NE(form, nullptr);
        form->SpinEdit->setValue(9);
        form->btnGo->click();
    });
    EXPECT_EQ(GlobalDialogs()->GetIntegerFromUser(QStringLiteral("Copies"), 2, 10, 1), 9);
}

TEST_F(RealWindowsTest, TimedMessageWindowSizeHistoryAndClose)
{
    const QString message(90, u'm');
    // With the waits dropped the message has come and gone when this returns, but the window
    // object stays and can be examined.
    ShowTimedMessage(message);
    TvqTimedMessage *window = TimedMessageWindow();
    ASSERT_NE(window, nullptr);
    // At least the height its length gives, and what its lines need.
    EXPECT_GE(window->height(), 123);
    EXPECT_LE(window->MessageMemo->document()->size().height(), window->MessageMemo->viewport()->height());
    EXPECT_EQ(window->width(), 440);
    // The history holds the message as it was given, while the memo shows it after an empty line.
    EXPECT_EQ(window->HistoryList->MostRecent, message);
    EXPECT_EQ(window->MessageMemo->toPlainText(), QStringLiteral("\n") + message);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->SemiTransparent());
    EXPECT_EQ(
        window->MessageMemo->toolTip(),
        QStringLiteral("  Click with mouse to keep message visible, [ESC] or click again to close ... "));
    EXPECT_TRUE(
        window->BottomPanel->text().startsWith(QStringLiteral("Click with mouse to keep message visible")));
}

// A message of a few lines opens high enough for all of them; a very long one stays on the screen.
TEST_F(RealWindowsTest, TimedMessageOpensHighEnoughForItsLines)
{
    // The five-line case mixes a lone carriage return, a lone line feed and the pair of both; the
    // pair must count as one break. The last case is 100,000 characters long and is not expected
    // to fit.
    const struct
    {
        const char *Name;
        QString Text;
        bool FitsWhole;
    } cases[] = {
        {"one short line", QStringLiteral("Done"), true},
        {"two lines",
         QStringLiteral("Unable to show UID Dashboard: \rProcedure \"Updates_LatestTiming\" does not "
                        "exist ... exiting"),
         true},
        {"five lines", QStringLiteral("one\rtwo\nthree\r\nfour\rfive"), true},
        {"a long paragraph", QString(QStringLiteral("Many words in a row. ")).repeated(30), true},
        {"100k characters", QString(QStringLiteral("x y ")).repeated(25000), false},
    };
    for (const auto &c : cases) {
        ShowTimedMessage(c.Text);
        TvqTimedMessage *window = TimedMessageWindow();
        ASSERT_NE(window, nullptr);
        // The window must be at least as high as the layout asks for, but no more than two thirds
        // of the screen is demanded, as a very long text would ask for more than there is.
        EXPECT_GE(window->height(), std::min(TimedMessageLayout(c.Text, 0).Height,
                                             window->screen()->availableGeometry().height() * 2 / 3))
            << c.Name;
        if (c.FitsWhole) {
            EXPECT_LE(window->MessageMemo->document()->size().height(),
                      window->MessageMemo->viewport()->height())
                << c.Name;
        }
        EXPECT_LE(window->height(), window->screen()->availableGeometry().height()) << c.Name;
        // Closed so that the next case starts from a hidden window, not from one still showing the
        // last text.
        window->close();
    }
}

TEST_F(RealWindowsTest, EscapeClosesTheTimedMessageAndRestoresItsLook)
{
    ShowTimedMessage(QStringLiteral("first"));
    TvqTimedMessage *window = TimedMessageWindow();
    // The message has already closed by itself, so the window is shown again to have something for
    // the keys to act on.
    window->show();
    // Made opaque first; otherwise the last check would pass even if closing did not restore the
    // look.
    window->SetSemiTransparent(false);
    // A key other than Escape must leave the window open.
    QTest::keyClick(window, Qt::Key_Shift);
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->SemiTransparent());
}

TEST_F(RealWindowsTest, AClickKeepsATimedMessageOpenUntilTheNextClick)
{
    ShowTimedMessage(QStringLiteral("keep me"));
    TvqTimedMessage *window = TimedMessageWindow();
    // Set as for a window about to close by itself, so that the first click has something to
    // cancel.
    window->CloseAfterInterval = true;
    window->show();
    bool opaqueWhileKept = false;
    // Has to be queued before the click below, as that click does not return until the window
    // closes. The captured locals are still there when it runs, for the same reason.
    WhenModal([&](QWidget *w) {
        opaqueWhileKept = w == window && !window->SemiTransparent() && !window->CloseAfterInterval;
        QTest::mouseClick(window->MessageMemo->viewport(), Qt::LeftButton);
    });
    // The first click makes the window opaque, cancels the timed closing and waits. The second,
    // sent from inside that wait, closes the window and lets this call return.
    QTest::mouseClick(window->MessageMemo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(opaqueWhileKept);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->SemiTransparent());
}

TEST_F(RealWindowsTest, WarningContinuesWhenTheTimeRunsOutAndStopsOnCancel)
{
    // No one answers here: with the waits dropped the time runs out at once, which counts as
    // consent.
    EXPECT_TRUE(GlobalDialogs()->GiveUserWarningThenContinue(QStringLiteral("Posting all invoices"), 5));
    // Real waiting is needed for the second part; without it the warning would be over before
    // Cancel could be clicked.
    GlobalDialogs()->SetZeroWait(false);
    WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TvqWarningForm *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->lbCaption->text(), QStringLiteral("Posting all invoices"));
        // Thirty seconds give 30000 ms for the main timer and 300 ms for each progress step, so a
        // hundred steps fill the bar just as the time ends.
        EXPECT_EQ(form->MainTimer->interval(), 30000);
        EXPECT_EQ(form->ProgressTimer->interval(), 300);
        form->btnCancel->click();
    });
    EXPECT_FALSE(GlobalDialogs()->GiveUserWarningThenContinue(QStringLiteral("Posting all invoices"), 30));
}

TEST_F(FormsTest, WarningFormLayout)
{
    TvqWarningForm form;
    EXPECT_EQ(form.lbCaption->text(),
              QStringLiteral("Continue with action?\n\r... will continue unless you press cancel."));
    // The times a form has before a caller sets others; a 30-second warning changes them to 30000
    // and 300.
    EXPECT_EQ(form.MainTimer->interval(), 20000);
    EXPECT_EQ(form.ProgressTimer->interval(), 100);
    EXPECT_EQ(form.width(), 400);
    EXPECT_EQ(form.ProgressBar->maximum(), 100);
}

TEST_F(FormsTest, ProgressAbove100CompletesBeepsAndCloses)
{
    TvqProgressForm form;
    form.Progress(40);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ProgressBar->value(), 40);
    // A value above 100 is cut to the bar's maximum and ends the process: the caption changes, one
    // beep is asked for and the window hides. At 40 it simply stays open.
    form.Progress(150);
    EXPECT_EQ(form.ProgressBar->value(), 100);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("process complete"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Beep).size(), 1);
    EXPECT_EQ(form.ClientWidth(), 300);
    EXPECT_EQ(form.ClientHeight(), 56);
}

TEST_F(FormsTest, SplashWithoutPictureSaysSoAndPulses)
{
    // The constructor itself looks for the picture and reports that it cannot be found, with one
    // message and one beep; the form can still be used afterwards. A bare file name is looked up
    // in the application's folder.
    TvqSplashForm splash(nullptr, QStringLiteral("NoSuchLogo.jpg"));
    const auto messages = responder.AskedOf(TvqDialogKind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text,
              QStringLiteral("Unable to find image File: \r") +
                  QDir(TvqFrameworkFunctions::ApplicationPath()).filePath(QStringLiteral("NoSuchLogo.jpg")));
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Beep).size(), 1);
    EXPECT_EQ(splash.Timer->interval(), 150);
    EXPECT_EQ(splash.Alpha(), 185);
    // The ticks are called by hand, so the test does not depend on the timer. Seven steps of 10
    // take the value from 185 to 255, and the eighth changes the direction without moving it.
    for (int i = 0; i < 8; ++i)
        splash.TimerTick();
    EXPECT_EQ(splash.Alpha(), 255);
    EXPECT_FALSE(splash.GoingUp);
    // Thirteen steps down make 130 and end at 125, the lower limit. The next tick turns round
    // there, and the one after it gives 135.
    for (int i = 0; i < 13; ++i)
        splash.TimerTick();
    EXPECT_EQ(splash.Alpha(), 125);
    splash.TimerTick();
    EXPECT_TRUE(splash.GoingUp);
    splash.TimerTick();
    EXPECT_EQ(splash.Alpha(), 135);
    splash.SetInformation(QStringLiteral("Connecting ..."));
    EXPECT_EQ(splash.TextPanel->text(), QStringLiteral("Connecting ..."));
}

TEST_F(FormsTest, SplashSizesItselfToThePicture)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.jpg"));
    QImage image(300, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(file, "JPG"));
    TvqSplashForm splash(nullptr, file);
    EXPECT_TRUE(splash.ImageLoaded());
    // The picture decides the size: 8 pixels are added to its width of 300, and 82 + 8 to its
    // height of 120, so the form is 308 by 210.
    EXPECT_EQ(splash.size(), QSize(308, 120 + 82 + 8));
    EXPECT_TRUE(responder.AskedOf(TvqDialogKind::Message).isEmpty());
}

TEST_F(RealWindowsTest, ShowSplashShowsAndClosesAndKeepsTheFirstPicture)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("First.jpg"));
    QImage image(50, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(first, "JPG"));
    // Returns with the splash still showing, so the caller has to close it; ShowSplash further
    // down has closed it again by the time it returns.
    GlobalDialogs()->ShowSplashNoClose(QStringLiteral("Starting"), first);
    TvqSplashForm *splash = GlobalDialogs()->SplashForm();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->Information(), QStringLiteral("Starting"));
    GlobalDialogs()->CloseSplash();
    EXPECT_FALSE(splash->isVisible());
    // The second file does not exist and is not asked for: the form made by the first call is used
    // again and keeps its picture, while the text may change.
    GlobalDialogs()->ShowSplash(QStringLiteral("Again"), QStringLiteral("Second.jpg"), 2);
    EXPECT_EQ(GlobalDialogs()->SplashForm(), splash);
    EXPECT_TRUE(splash->ImageFileName().endsWith(QStringLiteral("First.jpg")));
    EXPECT_FALSE(splash->isVisible());
}

TEST_F(FormsTest, RadioGroupSizesAndTheOKButtonFollowsTheChoice)
{
    TvqRadioGroupForm form(
        nullptr, QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    EXPECT_EQ(form.RadioGroup->height(), 100);
    EXPECT_EQ(form.ClientHeight(), 125);
    EXPECT_EQ(form.width(), 650);
    EXPECT_EQ(form.RadioGroup->title(), QStringLiteral("Please select a choice:"));
    // No choice is shown as -1, and the OK button stays disabled for as long as that lasts.
    EXPECT_EQ(form.SelectedItem(), -1);
    EXPECT_FALSE(form.btnOK->isEnabled()) << "nothing chosen yet";
    form.SetSelectedItem(1);
    EXPECT_EQ(form.SelectedString(), QStringLiteral("Two"));
    EXPECT_TRUE(form.btnOK->isEnabled()) << "a preselected choice can be taken as it is";
    // Taking the choice back must disable the button again, not just leave the old choice in
    // place.
    form.SetSelectedItem(-1);
    EXPECT_FALSE(form.btnOK->isEnabled());
    form.show();
    // The buttons are found in the order they were made, which is that of the items, so index 2 is
    // the third one.
    form.RadioGroup->findChildren<QRadioButton *>()[2]->click();
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_EQ(form.SelectedItem(), 2);
    EXPECT_TRUE(responder.AskedOf(TvqDialogKind::Message).isEmpty());
}

TEST_F(FormsTest, NarrowRadioGroupWarnsOfAVeryLongList)
{
    TStringList items;
    for (int i = 0; i < 31; ++i)
        items.Add(QStringLiteral("Item %1").arg(i));
    // The list is accepted in full; its length of 31 leads to one message while the form is built.
    // Made from this list type the form is 350 wide, against 650 from the string list above.
    TvqRadioGroupForm form(nullptr, items);
    EXPECT_EQ(form.width(), 350);
    EXPECT_EQ(form.RadioGroup->width(), 230);
    const auto messages = responder.AskedOf(TvqDialogKind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text,
              QStringLiteral(
                  "The list being used for selection is very long, all the items may not fit on the screen"));
}

TEST_F(FormsTest, HeightWidthKeepsTheReferenceRatio)
{
    TvqHeightWidthForm form;
    // These two calls set the reference of 100 to 200, from which the other side is worked out as
    // the user types.
    form.SetSelectedHeight(100);
    form.SetSelectedWidth(200);
    form.leHeight->clear();
    // Typing sends real key presses, as a user would. After the 5 the width is 10, and after the 0
    // it is 100.
    QTest::keyClicks(form.leHeight, QStringLiteral("50"));
    EXPECT_EQ(form.SelectedWidth(), 100);
    form.leWidth->clear();
    QTest::keyClicks(form.leWidth, QStringLiteral("3"));
    // The exact height would be 3 * 100 / 200 = 1.5; the fraction is dropped, not rounded up.
    EXPECT_EQ(form.SelectedHeight(), 1);
    // An emptied field reads as 0 and leaves the other side alone, so the height still says 1
    // below, where the letter typed is refused.
    form.leWidth->clear();
    EXPECT_EQ(form.SelectedWidth(), 0);
    QTest::keyClicks(form.leHeight, QStringLiteral("x"));
    EXPECT_EQ(form.leHeight->text(), QStringLiteral("1"));
}

TEST_F(FormsTest, FlowPanelAddsColouredPanels)
{
    TvqFlowPanelForm form;
    QFrame *panel = form.AddPanel(QStringLiteral("Overdue"), QColor(0xee, 0x68, 0x7b), 40, 120);
    // AddPanel takes the height before the width, while QSize puts the width first, so 40 and 120
    // change places here.
    EXPECT_EQ(panel->size(), QSize(120, 40));
    EXPECT_EQ(panel->palette().color(QPalette::Window), QColor(0xee, 0x68, 0x7b));
    EXPECT_EQ(qobject_cast<QLabel *>(panel)->text(), QStringLiteral("Overdue"));
    EXPECT_EQ(panel->parentWidget(), form.FlowPanel);
}

TEST_F(FormsTest, DatePickerKeepsEditorAndCalendarTogether)
{
    TvqDatePickerForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Date Picker"));
    EXPECT_EQ(form.ClientHeight(), 245);
    EXPECT_EQ(form.ClientWidth(), 243);
    form.SetDate(QDateTime(QDate(2024, 2, 29), QTime(10, 0)));
    EXPECT_EQ(form.Calendar->selectedDate(), QDate(2024, 2, 29));
    // The time of day is dropped: ten o'clock comes back as midnight of the same day.
    EXPECT_EQ(form.Date(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // Changing the editor must move the calendar as well; the check before it covered the calendar
    // following SetDate.
    form.DateEdit->setDate(QDate(2024, 3, 5));
    EXPECT_EQ(form.Calendar->selectedDate(), QDate(2024, 3, 5));
}

TEST_F(RealWindowsTest, DirectoryCancelledAnswersNothingEvenWithAPathChosen)
{
    QTemporaryDir dir;
    WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TvqDirectorySelector *>(w);
        ASSERT_NE(form, nullptr);
        form->btnCancel->click();
    });
    // The start folder was a valid choice, but a cancelled dialog answers an empty text, so
    // callers can tell it from a confirmed one.
    EXPECT_EQ(GlobalDialogs()->GetDirectory(QStringLiteral("Pick"), dir.path()), QString());
    WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TvqDirectorySelector *>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Pick"));
        form->btnGo->click();
    });
    EXPECT_EQ(GlobalDialogs()->GetDirectory(QStringLiteral("Pick"), dir.path()), dir.path());
}

TEST_F(RealWindowsTest, RadioPickerAnswersTheClickedItem)
{
    WhenModal([](QWidget *w) {
        auto *form = qobject_cast<TvqRadioGroupForm *>(w);
        ASSERT_NE(form, nullptr);
        // The index passed in preselects its item, so the form opens with A chosen.
        EXPECT_EQ(form->SelectedItem(), 0);
        form->RadioGroup->findChildren<QRadioButton *>()[1]->click();
        form->btnOK->click();
    });
    int index = 0;
    EXPECT_EQ(GlobalDialogs()->SelectStringFromList({QStringLiteral("A"), QStringLiteral("B")}, index,
                                                    QStringLiteral("Pick")),
              QStringLiteral("B"));
    // The index goes both ways: it brings in the preselection and carries out the place of the
    // item picked.
    EXPECT_EQ(index, 1);
}

// Screenshots for a person to look at, taken by hand (HALDEN_SHOTS=<folder> under Xvfb, with
// --gtest_also_run_disabled_tests); a run of the suite leaves them out rather than skip them.
TEST(DialogScreenshots, DISABLED_Take)
{
    const QString folder = qEnvironmentVariable("HALDEN_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "set HALDEN_SHOTS to a folder to take screenshots";
    QDir().mkpath(folder);
    // There is no fixture here, so the responder is taken out and the waits are dropped by hand;
    // with a responder in place there would be no windows to picture.
    GlobalDialogs()->SetResponder(nullptr);
    GlobalDialogs()->SetZeroWait(true);
    auto save = [&](QWidget *w, const char *name) {
        // Lets pending layout and paint events run first, so that the picture shows the finished
        // window.
        QCoreApplication::processEvents();
        w->grab().save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    };

    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("SoftwareLogo.jpg"));
    QImage image(520, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 520, 240);
    g.setColorAt(0, QColor(30, 90, 160));
    g.setColorAt(1, QColor(160, 210, 240));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("Carlito"), 40, QFont::Bold));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Halden"));
    // The painter has to finish with the image before the image is saved.
    p.end();
    image.save(logo, "JPG");
    GlobalDialogs()->ShowSplashNoClose(QStringLiteral("Connecting to the database \"Data\" ..."), logo);
    save(GlobalDialogs()->SplashForm(), "splash");
    GlobalDialogs()->CloseSplash();

    const QString message = QStringLiteral("Invoice 1042 posted: 3 lines, total 1,250.00, stock updated.");
    ShowTimedMessage(message);
    // ShowTimedMessage has already closed the window, so the same object is sized, filled and
    // shown again for the two pictures.
    TvqTimedMessage *timed = TimedMessageWindow();
    timed->resize(timed->width(), TimedMessageLayout(message, 0).Height);
    timed->show();
    timed->MessageMemo->setPlainText(QStringLiteral("\n") + message);
    timed->SetSemiTransparent(true);
    save(timed, "timed-message");
    timed->SetSemiTransparent(false);
    save(timed, "timed-message-kept");
    timed->close();

    bool cancel = false;
    // A value below 100 keeps the window open after the call, so it can be pictured without a
    // timer and is closed by hand.
    GlobalDialogs()->ShowProgress(45, cancel, QStringLiteral("Importing rows"));
    save(GlobalDialogs()->ProgressWindow(), "progress");
    GlobalDialogs()->ProgressWindow()->close();

    WhenModal([&](QWidget *w) {
        auto *form = qobject_cast<TvqStringInputForm *>(w);
        form->memEnteredText->setPlainText(QStringLiteral("Brevan Trading Ltd"));
        save(w, "string-input");
        form->sbGo->click();
    });
    GlobalDialogs()->GetStringInput(QString(), QStringLiteral("Company name"));
    WhenModal([&](QWidget *w) {
        auto *form = qobject_cast<TvqStringInputForm *>(w);
        form->memEnteredText->setPlainText(QStringLiteral("First line\nSecond line"));
        save(w, "string-input-multiline");
        form->sbGo->click();
    });
    // The last argument asks for the form with several lines, hence the line break in the text
    // typed above.
    GlobalDialogs()->GetStringInput(QString(), QStringLiteral("Notes"), true);

    WhenModal([&](QWidget *w) {
        save(w, "spin-edit");
        // The windows are pictured from inside their own modal loop; rejecting them ends that
        // loop, and the answer is of no interest here.
        static_cast<QDialog *>(w)->reject();
    });
    GlobalDialogs()->GetIntegerFromUser(QStringLiteral("Number of copies"), 2, 10, 1);
    WhenModal([&](QWidget *w) {
        save(w, "date-picker");
        static_cast<QDialog *>(w)->reject();
    });
    GlobalDialogs()->GetDate(QDateTime(QDate(2024, 3, 14), QTime()), QStringLiteral("Due date"));
    // The warning would run out at once with the waits dropped, leaving no time for a picture, so
    // real waiting is on for this one window.
    GlobalDialogs()->SetZeroWait(false);
    WhenModal([&](QWidget *w) {
        save(w, "warning");
        static_cast<QDialog *>(w)->reject();
    });
    GlobalDialogs()->GiveUserWarningThenContinue(QStringLiteral("All open orders will be closed."), 5);
    GlobalDialogs()->SetZeroWait(true);
    WhenModal([&](QWidget *w) {
        save(w, "radio-group");
        static_cast<QDialog *>(w)->reject();
    });
    GlobalDialogs()->SelectItemFromList(
        {QStringLiteral("Pending"), QStringLiteral("Approved"), QStringLiteral("Rejected")}, 1,
        QStringLiteral("Status"));
    WhenModal([&](QWidget *w) {
        save(w, "directory");
        static_cast<QDialog *>(w)->reject();
    });
    GlobalDialogs()->GetDirectory(QStringLiteral("Export folder"), QDir::tempPath());
    WhenModal([&](QWidget *w) {
        save(w, "pick-list");
        static_cast<QDialog *>(w)->reject();
    });
    // The choices come as one comma-separated text; the quotes keep the item with a space in one
    // piece.
    GlobalDialogs()->SelectStringFromList(QStringLiteral("North,South,East,West,\"Far East\""), QString());

    // These last two forms are shown without blocking, so they are pictured directly and need no
    // WhenModal.
    TvqHeightWidthForm hw;
    hw.SetSelectedHeight(100);
    hw.SetSelectedWidth(200);
    hw.show();
    save(&hw, "height-width");
    TvqFlowPanelForm flow;
    flow.AddPanel(QStringLiteral("Open"), QColor(0xa6, 0xca, 0xf0), 40, 110);
    flow.AddPanel(QStringLiteral("Overdue"), QColor(0x7b, 0x68, 0xee), 40, 110);
    flow.AddPanel(QStringLiteral("Closed"), QColor(0x90, 0xee, 0x90), 40, 110);
    flow.show();
    save(&flow, "flow-panel");
}
