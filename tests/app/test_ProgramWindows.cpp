// The program's windows as a person moves between them: a question or message stays over the window
// it is about and gives the focus back to it, and Exit closes every window the day left open.
#include "tests/app/program_fixture.h"

#include "app/uMainForm.h"
#include "data/uEntities.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uToolbars.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

namespace {

const int ProductID = 8200001;

// What a person saw of the box the program showed: the window it stood over and its words.
struct TBoxSeen
{
    QPointer<QWidget> Over;
    QString Text;
    bool Seen = false;
};

class ProgramWindows : public TProgramTest
{
  protected:
    // Runs aStep with the program's own boxes shown; the first box is looked at and closed with the
    // button captioned aButton, as a person clicks it.
    static TBoxSeen WithTheBoxShown(const std::function<void()> &aStep, const QString &aButton)
    {
        TBoxSeen seen;
        WithWindowsShown(aStep, [&](QWidget *aModal) {
            auto *box = qobject_cast<QMessageBox *>(aModal);
            if (!box || seen.Seen)
                return;
            seen.Seen = true;
            seen.Over = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            seen.Text = box->text();
            for (QAbstractButton *b : box->buttons())
                if (b->text().remove(QLatin1Char('&')) == aButton)
                    b->click();
        });
        return seen;
    }

    // A product's edit window floating as a window of its own, the active one.
    TvqBusObjForm *FloatingProductWindow()
    {
        TvqBusinessObject *products = BusinessObjectByName(QStringLiteral("Products"));
        if (!products)
            return nullptr;
        products->SetID(ProductID);
        Settle();
        TvqBusObjForm *form = EditForm(QStringLiteral("Products"));
        if (!form)
            return nullptr;
        if (form->window() == Main.data())
            products->SetParent(nullptr);
        Settle(200);
        // The user clicks into it.
        form->window()->activateWindow();
        QApplication::setActiveWindow(form->window());
        Settle();
        return form;
    }
};

} // namespace

// A question asked from a floating edit window (its Cancel) and a message told there (its
// Pop out, refused) stand over that window, not over the maximised main window behind it, and the
// window is the active one again once they are closed.
TEST_F(ProgramWindows, ABoxStandsOverTheWindowItIsAboutAndGivesItBackTheFocus)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, 'Windows oats')"),
                {{QStringLiteral("ID"), ProductID}});
    TvqBusObjForm *form = FloatingProductWindow();
    ASSERT_TRUE(form);
    QWidget *window = form->window();
    ASSERT_NE(window, static_cast<QWidget *>(Main.data())) << "the product's window did not float";
    ASSERT_EQ(QApplication::activeWindow(), window);

    QWidget *name = Editor(form, QStringLiteral("Name"));
    ASSERT_TRUE(name);
    Type(name, QStringLiteral("Windows oats, rolled"));
    QApplication::setActiveWindow(window);
    const TBoxSeen question =
        WithTheBoxShown([&] { ClickButton(QStringLiteral("Cancel"), form); }, QStringLiteral("No"));
    ASSERT_TRUE(question.Seen) << "Cancel asked nothing";
    EXPECT_EQ(question.Text, QStringLiteral("Cancel Changes: Are you sure?"));
    EXPECT_EQ(question.Over, window) << "the question stood over "
                                     << (question.Over ? question.Over->windowTitle().toStdString()
                                                       : std::string("no window"));
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_TRUE(form->HasUnsavedChanges()) << "answered No, the changes went";

    // Pop out, from the menu a right click on the window's toolbar opens.
    TvqToolbar *toolbar = form->MainToolbar;
    ASSERT_TRUE(toolbar && toolbar->ToolbarMenu);
    const TBoxSeen message = WithTheBoxShown(
        [&] {
            emit toolbar->customContextMenuRequested(QPoint(4, 4));
            Settle(20);
            QMenu *menu = toolbar->ToolbarMenu;
            ASSERT_TRUE(menu->isVisible());
            QAction *popOut = nullptr;
            for (QAction *a : menu->actions())
                if (a->text().remove(QLatin1Char('&')) == QLatin1String("Pop out"))
                    popOut = a;
            ASSERT_TRUE(popOut);
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(popOut).center());
            Settle();
        },
        QStringLiteral("OK"));
    ASSERT_TRUE(message.Seen) << "Pop out of a floating window said nothing";
    EXPECT_EQ(message.Text, QStringLiteral("Window is already floating, cannot pop-out"));
    EXPECT_EQ(message.Over, window) << "the message stood over "
                                    << (message.Over ? message.Over->metaObject()->className() : "no window");
    EXPECT_EQ(QApplication::activeWindow(), window);
    Screenshot(QStringLiteral("product-window-after-its-boxes"), window);
}

namespace {

struct TExitCase
{
    const char *Name;
    bool Keep;         // the answer to the question about the window's changes
    const char *Saved; // the product's name in the database after the exit
};

void PrintTo(const TExitCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class ProgramExit : public ProgramWindows, public ::testing::WithParamInterface<TExitCase>
{
};

const TExitCase ExitCases[] = {{"changes_kept", true, "Windows oats, rolled"},
                               {"changes_given_up", false, "Windows oats"}};

} // namespace

// Exit, clicked while a floating edit window with typed changes stands behind the main window:
// the program asks about those changes, keeps or drops them as told, closes every window and its
// message loop ends, as the process does.
TEST_P(ProgramExit, ClosesEveryWindowAndEndsTheProgram)
{
    const TExitCase &c = GetParam();
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, 'Windows oats')"),
                {{QStringLiteral("ID"), ProductID}});
    TvqBusObjForm *form = FloatingProductWindow();
    ASSERT_TRUE(form);
    ASSERT_NE(form->window(), static_cast<QWidget *>(Main.data()));
    QWidget *name = Editor(form, QStringLiteral("Name"));
    ASSERT_TRUE(name);
    Type(name, QStringLiteral("Windows oats, rolled"));
    Main->activateWindow();
    QApplication::setActiveWindow(Main);
    Settle();

    Responder.AnswerFor(TvqDialogKind::Check, true).AnswerFor(TvqDialogKind::Check, c.Keep);
    const qsizetype askedBefore = Responder.AskedOf(TvqDialogKind::Check).size();
    bool stillRunning = false;
    QTimer::singleShot(0, Main.data(), [this] { ClickButton(QStringLiteral("Exit")); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&stillRunning] {
        stillRunning = true;
        QCoreApplication::exit(1);
    });
    deadline.start(20000);
    // The program's own message loop, as its start runs it.
    QApplication::exec();
    deadline.stop();
    EXPECT_FALSE(stillRunning) << "the program was still running 20 s after Exit";

    QStringList open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            open << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" ") +
                        w->windowTitle();
    EXPECT_TRUE(open.isEmpty()) << "still open: " << open.join(u'\n').toStdString();
    const QStringList checks = [this, askedBefore] {
        QStringList out;
        for (const TvqDialogRequest &r : Responder.AskedOf(TvqDialogKind::Check))
            out << r.Text;
        return out.mid(askedBefore);
    }();
    ASSERT_EQ(checks.size(), 2) << checks.join(u'\n').toStdString();
    EXPECT_EQ(checks[0], QStringLiteral("Exit Halden?"));
    EXPECT_TRUE(checks[1].startsWith(QStringLiteral("Save the changes to \"Data for: Windows oats")))
        << checks[1].toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Name\" FROM \"Products\" WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), ProductID}})
                  .toString(),
              QString::fromUtf8(c.Saved));
}

INSTANTIATE_TEST_SUITE_P(Exit, ProgramExit, ::testing::ValuesIn(ExitCases),
                         [](const auto &aInfo) { return std::string(aInfo.param.Name); });

// "Download Emails" asks for the mail account's details in a window that stands in the middle of
// the screen, where the user looks, not at its top left corner.
TEST_F(ProgramWindows, TheMailAccountWindowOpensInTheMiddleOfTheScreen)
{
    QRect at, screen;
    bool shown = false;
    Drivers << [&](QDialog &aDialog) {
        shown = QString::fromLatin1(aDialog.metaObject()->className()) ==
                QLatin1String("TvqUserEmailDetailsForm");
        aDialog.show();
        Settle(20);
        at = aDialog.frameGeometry();
        if (aDialog.screen())
            screen = aDialog.screen()->availableGeometry();
        Screenshot(QStringLiteral("mail-account"), &aDialog);
        aDialog.hide();
        return int(QDialog::Rejected);
    };
    // Whatever the download shows once the details were not given is closed too.
    Drivers << [](QDialog &aDialog) {
        aDialog.reject();
        return int(QDialog::Rejected);
    };
    TriggerTileItem(QStringLiteral("Communications"), QStringLiteral("Actions"),
                    {QStringLiteral("Download Emails")});
    Settle();
    ASSERT_TRUE(shown) << "Download Emails asked for no account details";
    ASSERT_TRUE(screen.isValid());
    EXPECT_LE((at.center() - screen.center()).manhattanLength(), 4)
        << "the window stood at " << at.x() << "," << at.y();
}
