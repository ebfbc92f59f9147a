/*
 * Runs the whole program inside a GoogleTest case and works it through mouse and key events. SetUp
 * creates a database, writes the settings that name it and opens the main form; TearDown undoes
 * this in reverse. An action finds its widget by caption, brings its page to the front, checks
 * that it can be used, sends the input and then lets Settle run the events that follow. Steps that
 * cannot be done are recorded as test failures, and the calls then return. The dialog responder
 * and the flag for a menu being chosen are state shared between these steps.
 */
#include "program_fixture.h"

#include "app/uMainForm.h"
#include "app/uProgramMain.h"
#include "controls/uLayoutControllers.h"
#include "controls/uPopupEdit.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uSecrets.h"
#include "data/uSysRegSettings.h"
#include "forms/uApplicationForm.h"
#include "forms/uForms.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Guard.h"
#include "tests/support/ServerFixture.h"
#include "views/uTileBars.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>

const QString TProgramTest::AdminName = QStringLiteral("Anna Smith");
// The password holds a blank, a non-ASCII letter, both kinds of quote and a backslash, so logging
// on works just when encoding and escaping keep them all. SetUp hands it over as UTF-8.
const QString TProgramTest::AdminPassword = QStringLiteral("Secret#1 \u00e9\"'\\");

namespace {

// The form in which captions are compared: runs of white space shrink to one blank, so "Save   As"
// matches "Save As". Captions passed in by a test are compared as they stand, so they must already
// be written this way.
QString Plain(const QString &aCaption)
{
    return StripAccelerators(aCaption).simplified();
}

QString TestName()
{
    // There is no current test outside a running one, and the plain name "program" stands in then.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = info ? QStringLiteral("%1.%2").arg(QString::fromLatin1(info->test_suite_name()),
                                                      QString::fromLatin1(info->name()))
                        : QStringLiteral("program");
    // The name becomes a folder name. A parameterised test has slashes in its name, so
    // "Suite/Case.Open/0" turns into "Suite_Case.Open_0" and stays a single folder level.
    return name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
}

// The actions of a menu and of its sub-menus, depth first.
void CollectMenu(QMenu *aMenu, QList<QAction *> &aOut, QList<QMenu *> &aSeen)
{
    // The list of menus already seen keeps a menu reachable by two ways from being listed twice,
    // and ends the recursion if menus refer to each other. Actions without a sub-menu arrive here
    // as null.
    if (!aMenu || aSeen.contains(aMenu))
        return;
    aSeen << aMenu;
    for (QAction *a : aMenu->actions()) {
        if (a->isSeparator())
            continue;
        aOut << a;
        CollectMenu(a->menu(), aOut, aSeen);
    }
}

// The item at a path of captions, each one shown in its menu.
QAction *InMenu(QMenu *aMenu, const QStringList &aPath)
{
    if (!aMenu || aPath.isEmpty())
        return nullptr;
    for (QAction *a : aMenu->actions()) {
        if (a->isSeparator() || !a->isVisible() || Plain(a->text()) != aPath.first())
            continue;
        if (aPath.size() == 1)
            return a;
        // The first visible item with the caption decides the rest of the path: if its sub-menu
        // lacks the next step the result is null, and a later item with the same caption is not
        // tried.
        return InMenu(a->menu(), aPath.mid(1));
    }
    return nullptr;
}

// Lists a menu's visible items for a failure message, for example "Open | Print (disabled)".
QString Offered(QMenu *aMenu)
{
    QStringList offered;
    for (QAction *item : aMenu->actions())
        if (!item->isSeparator() && item->isVisible())
            offered << Plain(item->text()) + (item->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    return offered.join(QStringLiteral(" | "));
}

// Why a person could not use the button: hidden in its window or disabled; empty when he could.
QString Unusable(QToolButton *aButton)
{
    // Visibility is asked relative to the window, so a button counts as shown even while its
    // window is not yet on the screen. One on a tab page at the back counts as hidden, which is
    // why callers run ShowPagesOf first.
    if (!aButton->isVisibleTo(aButton->window()))
        return QStringLiteral("is not shown");
    if (!aButton->isEnabled())
        return QStringLiteral("is disabled");
    return QString();
}

// The pages that hold aWidget brought to the front with a click on their tabs, as a person goes
// back to a page: a widget on a page behind another is not shown.
void ShowPagesOf(QWidget *aWidget)
{
    QList<QPair<QTabWidget *, QWidget *>> pages;
    // QTabWidget keeps its pages in an inner stack, so the tab widget is the grandparent of a
    // page, not its parent. Prepending puts the outermost tab widget first: an inner tab bar can
    // be clicked only after the page around it is in front.
    for (QWidget *w = aWidget; w && w->parentWidget(); w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget());
            tabs && tabs->indexOf(w) >= 0)
            pages.prepend({tabs, w});
    for (const auto &[tabs, page] : pages) {
        if (tabs->currentWidget() == page || !tabs->tabBar()->isVisibleTo(tabs->window()))
            continue;
        const QRect tab = tabs->tabBar()->tabRect(tabs->indexOf(page));
        // A hidden tab has no valid rectangle, so there is no point on it to click.
        if (!tab.isValid())
            continue;
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tab.center());
        QCoreApplication::processEvents();
    }
}

void CloseMenus()
{
    // Closing a sub-menu leaves its parent as the active popup, so closing is repeated. The limit
    // of 8 ends the loop even if a popup refuses to close.
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->close();
}

// An action's handler run as the program's application object runs every handler: what escapes
// it is reported (a silent abort says nothing) and the program goes on.
void Guarded(const std::function<void()> &aRun)
{
    try {
        aRun();
    } catch (...) {
        ReportCurrentException();
    }
}

// Set while a menu is being opened and its item chosen, until the item is taken.
bool MenuBeingChosen = false;

// Chooses the item at aPath in the open menu aMenu with the keys, as a person does: the arrows
// down to it, Right into its sub-menu, Enter on the last. Gives why that could not be done, the
// menus closed again; empty when the item was chosen.
QString ChooseWithKeys(QMenu *aMenu, const QStringList &aPath)
{
    // On leaving, the flag gets back the value it had on entry. Called from PressForMenu that
    // value is true, and PressForMenu clears it itself; called for a menu already open it is
    // normally false.
    const QScopedValueRollback choosing(MenuBeingChosen, true);
    QPointer<QMenu> menu = aMenu;
    for (qsizetype step = 0; step < aPath.size(); ++step) {
        const QString where = aPath.mid(0, step + 1).join(QStringLiteral(" > "));
        // Checked anew at each step, since handling events may close or delete the menu. The keys
        // are meant for the innermost open popup, so the menu must be that one; after Right this
        // also proves that the sub-menu opened.
        if (!menu || !menu->isVisible() || QApplication::activePopupWidget() != menu) {
            CloseMenus();
            return QStringLiteral("the menu of %1 is not open").arg(where);
        }
        QAction *target = nullptr;
        // Disabled items are matched too, so that a disabled item gets a message of its own
        // instead of being reported as missing.
        for (QAction *a : menu->actions())
            if (!target && !a->isSeparator() && a->isVisible() && Plain(a->text()) == aPath[step])
                target = a;
        if (!target) {
            const QString offered = Offered(menu);
            CloseMenus();
            return QStringLiteral("no item %1 is shown; the menu offers: %2").arg(where, offered);
        }
        if (!target->isEnabled()) {
            CloseMenus();
            return QStringLiteral("%1 is disabled").arg(where);
        }
        // The arrows pass over what a person cannot choose; a full round without it, it is not there.
        for (qsizetype k = 0; menu->activeAction() != target && k <= menu->actions().size(); ++k)
            QTest::keyClick(menu, Qt::Key_Down);
        // The loop above presses Down at most once more than the menu has actions: 5 presses for 4
        // actions. That is enough for a full round from any starting item.
        if (menu->activeAction() != target) {
            CloseMenus();
            return QStringLiteral("the arrow keys never reach %1").arg(where);
        }
        if (step + 1 < aPath.size()) {
            if (!target->menu()) {
                CloseMenus();
                return QStringLiteral("%1 opens no sub-menu").arg(where);
            }
            // Events are processed after the key so that the sub-menu can open before the next
            // step checks it.
            QTest::keyClick(menu, Qt::Key_Right);
            QCoreApplication::processEvents();
            menu = target->menu();
            continue;
        }
        // The flag is cleared before Enter, not after: the key click returns only when the item's
        // handler is done, and that handler may run a dialog for which no menu is being chosen any
        // more.
        MenuBeingChosen = false;
        Guarded([&menu] { QTest::keyClick(menu, Qt::Key_Return); });
        return QString();
    }
    CloseMenus();
    return QStringLiteral("no item named");
}

} // namespace

void TProgramTest::ShowPageOf(QWidget *aWidget)
{
    ShowPagesOf(aWidget);
}

bool TProgramTest::ChoosingInMenu()
{
    return MenuBeingChosen;
}

QString TProgramTest::ChooseInOpenMenu(QMenu *aMenu, const QStringList &aItemPath)
{
    return ChooseWithKeys(aMenu, aItemPath);
}

QString TProgramTest::PressForMenu(QToolButton *aButton, const QStringList &aItemPath)
{
    // A button's menu may be set on the button itself or come with its default action; the
    // button's own goes first.
    QMenu *menu = aButton->menu() ? aButton->menu()
                                  : (aButton->defaultAction() ? aButton->defaultAction()->menu() : nullptr);
    if (!menu)
        return QStringLiteral("drops no menu");
    MenuBeingChosen = true;
    // The button's menu runs a loop of its own while it is open: the keys are pressed from there.
    QString why = QStringLiteral("its menu never opened");
    bool chosen = false;
    QTimer driver;
    driver.setInterval(5);
    // The press below may not return until the menu is closed, so the choice cannot simply follow
    // it in the code. This timer fires inside the menu's own loop and presses the keys there.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (chosen || QApplication::activePopupWidget() != menu || !menu->isVisible())
            return;
        // Set and stopped before any key is sent. The chosen handler may run a loop of its own, in
        // which a timer still running would start the choice a second time.
        chosen = true;
        driver.stop();
        why = aItemPath.isEmpty() ? (CloseMenus(), QStringLiteral("drops a menu: name its item"))
                                  : ChooseWithKeys(menu, aItemPath);
    });
    driver.start();
    // The chosen item's handler may delete the button, so it is watched and released below only if
    // it still exists.
    QPointer<QToolButton> button = aButton;
    // The arrow of a split button opens its menu; a plain one opens it as it is pressed, or held.
    const QPoint at = aButton->popupMode() == QToolButton::MenuButtonPopup
                          ? QPoint(aButton->width() - 4, aButton->height() / 2)
                          : aButton->rect().center();
    // For a split button of 40 by 24 the press lands at (36, 12), on the arrow; for other buttons
    // it lands in the middle, at (20, 12).
    Guarded([&] { QTest::mousePress(button, Qt::LeftButton, {}, at); });
    // A button that opens its menu only after being held returns from the press at once. Events
    // are then run for up to 3 seconds, with the mouse button still down, until the timer has made
    // its choice.
    const QDeadlineTimer deadline(3000);
    while (!chosen && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    driver.stop();
    MenuBeingChosen = false;
    // The press is always paired with a release while the button exists, so that it is not left
    // held down for the steps that follow.
    if (button)
        Guarded([&] { QTest::mouseRelease(button, Qt::LeftButton, {}, at); });
    if (!chosen)
        CloseMenus();
    return why;
}

void TProgramTest::SetUp()
{
    TFormsTest::SetUp();
    const TTestServer server = TestServer();
    // A skip ends SetUp here, but GoogleTest still calls TearDown. TearDown therefore tests Main
    // and Database before using them, as it also must after a failed assertion further down.
    if (!server.Shared())
        GTEST_SKIP() << "The program reaches the tests' server as a remote one (./test.sh runs it)";
    // The program's own start: every layer, the class registrations.
    StartProgramLayers();
    // A new, empty database of its own, named in the settings as the user's settings window
    // names it; the program gives it its tables after asking.
    Database = CreateTestDatabase(QStringLiteral("prog"));
    {
        TvqRegistry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Brevan\\Halden"), true));
        reg.WriteString(QStringLiteral("DatabasePath"), Dir.path() + QStringLiteral("/Database"));
        reg.WriteString(QStringLiteral("DatabaseName"), Database);
        reg.WriteString(QStringLiteral("RemoteIP"), server.Host);
        reg.WriteInteger(QStringLiteral("Port"), server.Port);
        reg.WriteString(QStringLiteral("DBP"), ProtectSecret(server.Password));
        reg.WriteString(QStringLiteral("Signature"), ProtectSecret(QStringLiteral("test-signature")));
        // Written out before the main form is opened, since the program's start takes its server
        // and database from these settings.
        reg.Flush();
    }
    // The first log-on makes the administrator unattended; a remote database asks first, and the
    // database's missing tables are made after a question too.
    qputenv(AdminNameVariable, AdminName.toUtf8());
    qputenv(AdminPasswordVariable, AdminPassword.toUtf8());
    Responder.AnswerFor(TvqDialogKind::Check, true).AnswerFor(TvqDialogKind::Check, true);
    int exitCode = 0;
    {
        // Held just for the start of the program and released at the end of this block, so the
        // test's own steps run without it.
        const TSharedServerLock lock;
        Main = OpenProgramMainForm(exitCode);
    }
    // Environment variables belong to the whole process; left set, they would still be there for
    // the next start made by another test.
    qunsetenv(AdminNameVariable);
    qunsetenv(AdminPasswordVariable);
    ASSERT_TRUE(Main) << "The program's start ended with exit code " << exitCode << "; it said:\n"
                      << Said().join(QLatin1Char('\n')).toStdString();
    // Questions the start did not ask are not left for the test's own steps.
    Responder.ClearAnswers();
    QApplication::setActiveWindow(Main);
    Settle(200);
}

void TProgramTest::TearDown()
{
    if (Main) {
        // Closed as the program closes at its end: without the question "Exit Halden?".
        WindowsSessionEnding() = true;
        Main->close();
        delete Main.data();
        WindowsSessionEnding() = false;
    }
    // Runs the deletions still pending from the closed form before the business objects are freed
    // and the connection is dropped.
    Settle(20);
    BusinessObjectList()->FreeBOs();
    if (DBObject()->Connected())
        DBObject()->Disconnect();
    // The test's own connection to the database is closed before the database is removed. The drop
    // goes through a new connection opened without naming a database.
    FSide.reset();
    if (!Database.isEmpty()) {
        if (auto c = TestConnection())
            c->Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(Database));
    }
    TFormsTest::TearDown();
}

// Opened on first use and kept until TearDown. It is a connection of the test's own, apart from
// the program's, so it sees what the program has really stored in the database.
TEngineConnection &TProgramTest::Side()
{
    if (!FSide)
        FSide = TestConnection(Database);
    return *FSide;
}

// Gives the first column of the first row. A result without rows gives an invalid QVariant,
// because value() returns a default for an index that does not exist.
QVariant TProgramTest::Value(const QString &aSQL, const TEngineParams &aParams)
{
    return Side().Query(aSQL, aParams).Rows.value(0).value(0);
}

TvqApplicationForm *TProgramTest::App() const
{
    return Main ? Main->MainApp.data() : nullptr;
}

QList<QAction *> TProgramTest::ToolbarActions(QWidget *aRoot) const
{
    QWidget *root = aRoot ? aRoot : static_cast<QWidget *>(Main.data());
    QList<QAction *> out;
    // Shared by all buttons of the walk, so a menu hanging on two buttons, or on a button and its
    // default action, adds its items once.
    QList<QMenu *> seen;
    if (!root)
        return out;
    for (QToolButton *b : root->findChildren<QToolButton *>()) {
        // Tiles are tool buttons by type, but they belong to the tile bars and are looked up by
        // Tile.
        if (qobject_cast<TvqTile *>(b))
            continue;
        if (QAction *a = b->defaultAction(); a && !out.contains(a))
            out << a;
        CollectMenu(b->menu(), out, seen);
        if (QAction *a = b->defaultAction())
            CollectMenu(a->menu(), out, seen);
    }
    return out;
}

QToolButton *TProgramTest::ToolButton(const QString &aCaption, QWidget *aRoot) const
{
    // Narrows AnyToolButton to a button that is shown; a hidden one gives null, just like a
    // missing one.
    QToolButton *button = AnyToolButton(aCaption, aRoot);
    return button && button->isVisibleTo(button->window()) ? button : nullptr;
}

QToolButton *TProgramTest::AnyToolButton(const QString &aCaption, QWidget *aRoot) const
{
    QWidget *root = aRoot ? aRoot : static_cast<QWidget *>(Main.data());
    if (!root)
        return nullptr;
    // The first shown match is returned at once; the first hidden one is kept as a fallback.
    // Callers can so tell "not shown" from "no such button", or bring its page to the front.
    QToolButton *hidden = nullptr;
    for (QToolButton *b : root->findChildren<QToolButton *>()) {
        const QString caption = b->defaultAction() ? b->defaultAction()->text() : b->text();
        if (Plain(caption) != aCaption || qobject_cast<TvqTile *>(b))
            continue;
        if (b->isVisibleTo(b->window()))
            return b;
        hidden = hidden ? hidden : b;
    }
    return hidden;
}

// Looks an action up without pressing anything, so no menu opens and no handler runs. Unlike
// Trigger it does not change pages: a button on a page at the back is a failure here.
QAction *TProgramTest::MenuAction(const QStringList &aPath, QWidget *aRoot) const
{
    QToolButton *button = aPath.isEmpty() ? nullptr : AnyToolButton(aPath.first(), aRoot);
    if (!button) {
        ADD_FAILURE() << "No toolbar button \"" << aPath.value(0).toStdString() << "\"";
        return nullptr;
    }
    if (!button->isVisibleTo(button->window())) {
        ADD_FAILURE() << "The toolbar button \"" << aPath.first().toStdString() << "\" is not shown";
        return nullptr;
    }
    QMenu *menu = button->menu() ? button->menu()
                                 : (button->defaultAction() ? button->defaultAction()->menu() : nullptr);
    // A path of one caption means the button itself: its default action if it has one, otherwise
    // the action that stands for its menu.
    if (aPath.size() == 1) {
        if (button->defaultAction())
            return button->defaultAction();
        if (menu)
            return menu->menuAction();
        ADD_FAILURE() << "The toolbar button \"" << aPath.first().toStdString()
                      << "\" has no action: click it (ClickButton)";
        return nullptr;
    }
    QAction *a = InMenu(menu, aPath.mid(1));
    if (!a)
        ADD_FAILURE() << "No menu item shown at " << aPath.join(QStringLiteral(" > ")).toStdString();
    return a;
}

void TProgramTest::Trigger(const QStringList &aPath, QWidget *aRoot)
{
    // A single caption is a plain click. Longer paths name the button first and then the menu
    // items, so {"File", "Export", "Text"} presses File and chooses Export > Text.
    if (aPath.size() == 1) {
        ClickButton(aPath.first(), aRoot);
        return;
    }
    const std::string where = aPath.join(QStringLiteral(" > ")).toStdString();
    QToolButton *button = aPath.isEmpty() ? nullptr : AnyToolButton(aPath.first(), aRoot);
    if (!button) {
        ADD_FAILURE() << "No toolbar button \"" << aPath.value(0).toStdString() << "\" for " << where;
        return;
    }
    // Must come before the check for use, which would report a button on a page at the back as not
    // shown.
    ShowPagesOf(button);
    if (const QString why = Unusable(button); !why.isEmpty()) {
        ADD_FAILURE() << "The toolbar button \"" << aPath.first().toStdString() << "\" " << why.toStdString()
                      << ": " << where << " cannot be chosen";
        return;
    }
    if (const QString why = PressForMenu(button, aPath.mid(1)); !why.isEmpty())
        ADD_FAILURE() << where << ": " << why.toStdString();
    Settle();
}

void TProgramTest::TriggerOpened(const QStringList &aPath, QWidget *aRoot)
{
    Trigger(aPath, aRoot);
}

// Returns the milliseconds the click itself took, including the handlers it ran. The time is read
// before Settle, so waiting does not count; a click that could not be made gives 0.
qint64 TProgramTest::ClickButton(const QString &aCaption, QWidget *aRoot)
{
    QToolButton *button = AnyToolButton(aCaption, aRoot);
    if (!button) {
        ADD_FAILURE() << "No toolbar button \"" << aCaption.toStdString() << "\"";
        return 0;
    }
    ShowPagesOf(button);
    if (const QString why = Unusable(button); !why.isEmpty()) {
        ADD_FAILURE() << "The toolbar button \"" << aCaption.toStdString() << "\" " << why.toStdString();
        return 0;
    }
    QElapsedTimer clicked;
    clicked.start();
    // Such a button has nothing to click but its menu, so this is a failure. PressForMenu with an
    // empty path opens the menu, closes it again and gives the reason for the message.
    if (button->popupMode() == QToolButton::InstantPopup &&
        (button->menu() || (button->defaultAction() && button->defaultAction()->menu()))) {
        ADD_FAILURE() << "The toolbar button \"" << aCaption.toStdString() << "\" "
                      << PressForMenu(button, {}).toStdString();
        return 0;
    }
    // The click may delete the button. A watched pointer turns null then, instead of pointing at
    // freed memory.
    QPointer<QToolButton> guard = button;
    Guarded([&] { QTest::mouseClick(guard, Qt::LeftButton, {}, guard->rect().center()); });
    const qint64 ms = clicked.elapsed();
    Settle();
    return ms;
}

QList<TvqBOTileBar *> TProgramTest::TileBars() const
{
    return Main ? Main->findChildren<TvqBOTileBar *>() : QList<TvqBOTileBar *>();
}

TvqTile *TProgramTest::Tile(const QString &aTableName, const QString &aTileCaption) const
{
    // Bars are searched in turn and the first tile wins whose tool tip or text equals the caption.
    for (TvqBOTileBar *bar : TileBars())
        if (TvqTileGroup *g = bar->GroupOf(aTableName))
            for (TvqTile *t : g->Tiles)
                if (Plain(t->toolTip()) == aTileCaption || Plain(t->text()) == aTileCaption)
                    return t;
    return nullptr;
}

// Null has two meanings: the tile could not be clicked, which is recorded as a failure here, or
// the click opened no popup, which is left to the caller to judge.
QMenu *TProgramTest::ClickTile(const QString &aTableName, const QString &aTileCaption)
{
    TvqTile *tile = Tile(aTableName, aTileCaption);
    if (!tile) {
        ADD_FAILURE() << "No tile \"" << aTileCaption.toStdString() << "\" in the group of "
                      << aTableName.toStdString();
        return nullptr;
    }
    ShowPagesOf(tile);
    if (const QString why = Unusable(tile); !why.isEmpty()) {
        ADD_FAILURE() << "The tile \"" << aTileCaption.toStdString() << "\" of " << aTableName.toStdString()
                      << " " << why.toStdString();
        return nullptr;
    }
    // The popup belongs to the bar, not to the tile, so the bar that holds the tile has to be
    // found first.
    for (TvqBOTileBar *bar : TileBars())
        if (bar->isAncestorOf(tile)) {
            QPointer<TvqTile> guard = tile;
            Guarded([&] { QTest::mouseClick(guard, Qt::LeftButton, {}, guard->rect().center()); });
            Settle(20);
            return bar->PopupMenu && bar->PopupMenu->isVisible() ? bar->PopupMenu : nullptr;
        }
    return nullptr;
}

void TProgramTest::TriggerTileItem(const QString &aTableName, const QString &aTileCaption,
                                   const QStringList &aItemPath)
{
    QMenu *popup = ClickTile(aTableName, aTileCaption);
    if (!popup) {
        ADD_FAILURE() << "The tile \"" << aTileCaption.toStdString() << "\" of " << aTableName.toStdString()
                      << " opened no popup";
        return;
    }
    // The popup is already open and ClickTile has returned, so the keys can be sent directly,
    // without the timer that PressForMenu needs.
    if (const QString why = ChooseWithKeys(popup, aItemPath); !why.isEmpty())
        ADD_FAILURE() << "In the popup of " << aTableName.toStdString() << " > " << aTileCaption.toStdString()
                      << ": " << why.toStdString();
    Settle();
}

QWidget *TProgramTest::TopWindow()
{
    // Asked in the order in which windows take the input: an open popup before a modal window, and
    // that before the active window.
    if (QWidget *w = QApplication::activePopupWidget())
        return w;
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

QString TProgramTest::Screenshot(const QString &aName, QWidget *aWidget) const
{
    QWidget *w = aWidget ? aWidget : static_cast<QWidget *>(Main.data());
    if (!w)
        return QString();
    // Pictures lie beside the test executable in a folder for each test: "main" taken in
    // Suite.Case becomes screenshots/Suite.Case/main.png. Using a name twice in one test replaces
    // the first picture.
    const QString folder =
        QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") + TestName();
    QDir().mkpath(folder);
    QString file = folder + QLatin1Char('/') + aName + QStringLiteral(".png");
    w->grab().save(file);
    return file;
}

void TProgramTest::WithWindowsShown(const std::function<void()> &aStep,
                                    const std::function<void(QWidget *aModal)> &aLook)
{
    TvqDialogResponder *responder = GlobalDialogs()->Responder();
    // Without a responder the dialogs really open, and aStep stays inside their loops. The timer
    // below fires within those loops, shows each window to aLook and then rejects it so that aStep
    // can go on.
    GlobalDialogs()->SetResponder(nullptr);
    // Watched pointers turn null when a window is deleted, so a later window that gets the same
    // address is not taken for one already seen.
    QList<QPointer<QWidget>> seen;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || seen.contains(modal))
            return;
        // Noted before aLook runs: if aLook handles events, the timer fires again and must not
        // look at the same window twice.
        seen << modal;
        aLook(modal);
        // Only a QDialog can be rejected here; a modal window of another kind has to be closed by
        // aLook or by the program.
        if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
            dialog->reject();
    });
    watch.start();
    // Exceptions are caught inside, so the responder is put back even when the step throws.
    Guarded(aStep);
    watch.stop();
    GlobalDialogs()->SetResponder(responder);
}

// Keeps the texts of messages, checks and warnings in the order they were recorded; other kinds of
// request are left out.
QStringList TProgramTest::Said() const
{
    QStringList texts;
    for (const TvqDialogRequest &r : Responder.Asked)
        switch (r.Kind) {
        case TvqDialogKind::Message:
        case TvqDialogKind::TimedMessage:
        case TvqDialogKind::Check:
        case TvqDialogKind::Warning:
            texts << r.Text;
            break;
        default:
            break;
        }
    return texts;
}

bool TProgramTest::IsFaultText(const QString &aText)
{
    // Matches anywhere in the text, whatever the case. "Error #1064" is a fault through its four
    // digits, while "Error #12" alone is not.
    static const QRegularExpression fault(
        QStringLiteral("not in this version|not in this build|not available|Unable to find method|"
                       "MariaDB Error #|Error #\\d{4}|You have an error in your SQL syntax"),
        QRegularExpression::CaseInsensitiveOption);
    return fault.match(aText).hasMatch();
}

QStringList TProgramTest::FaultsSaid() const
{
    QStringList out;
    for (const QString &t : Said())
        if (IsFaultText(t))
            out << t;
    return out;
}

void TProgramTest::Settle(int aMilliseconds)
{
    // The body runs before the deadline is tested, so even a wait of 0 makes one pass.
    const QDeadlineTimer deadline(aMilliseconds);
    QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance();
    do {
        QElapsedTimer pass;
        pass.start();
        // Objects given to deleteLater are not deleted by processEvents alone when no event loop
        // is running, so their deletion is sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A pass that found nothing to do is the test's own waiting, not the program's time.
        if (events && !events->processEvents(QEventLoop::AllEvents))
            IdleNs() += pass.nsecsElapsed();
        else if (!events)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}

qint64 &TProgramTest::IdleNs()
{
    // One sum for the whole process, handed out by reference. It grows across tests, so a
    // measurement needs the difference between two readings or a reset beforehand.
    static qint64 idle = 0;
    return idle;
}

QList<TvqBusObjForm *> TProgramTest::EditForms()
{
    QList<TvqBusObjForm *> out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *f = qobject_cast<TvqBusObjForm *>(top); f && !out.contains(f))
            out << f;
        // Forms may be windows themselves or sit inside one. A form that is a window with a parent
        // turns up both ways, hence the check against duplicates.
        for (TvqBusObjForm *f : top->findChildren<TvqBusObjForm *>())
            if (!out.contains(f))
                out << f;
    }
    return out;
}

TvqBusObjForm *TProgramTest::EditForm(const QString &aTableName)
{
    TvqBusObjForm *found = nullptr;
    // The loop does not stop at a match, so with several visible forms for the table the last one
    // in the list is returned.
    for (TvqBusObjForm *f : EditForms())
        if (f->BusinessObject && f->BusinessObject->TableName() == aTableName && f->isVisible())
            found = f;
    return found;
}

QWidget *TProgramTest::Editor(TvqBusObjForm *aForm, const QString &aFieldName)
{
    auto *form = qobject_cast<TvqBusObjDBLayoutForm *>(aForm);
    if (!form)
        return nullptr;
    // The main layout is searched before the detail layouts, so a field name found in both gives
    // the main one. Layouts that no longer exist are null and are passed over.
    QList<TvqBusObjDBLayout *> layouts{form->DataLayout};
    for (const QPointer<TvqBusObjDBLayout> &l : form->DetailsLayouts)
        layouts << l.data();
    for (TvqBusObjDBLayout *l : layouts)
        if (l)
            if (QWidget *w = l->FindControlByFieldName(aFieldName))
                return w;
    return nullptr;
}

namespace {

// The widget of an editor that takes the keys.
QWidget *LookupIn(QWidget *aEditor);

QWidget *KeyTaker(QWidget *aEditor)
{
    // aEditor must not be null, as the search for a child further down uses it directly. A combo
    // box without a line edit usually ends up taking the keys itself.
    aEditor = LookupIn(aEditor);
    if (auto *p = qobject_cast<TvqPopupEdit *>(aEditor))
        return p->Edit();
    if (qobject_cast<QLineEdit *>(aEditor) || qobject_cast<QAbstractSpinBox *>(aEditor) ||
        qobject_cast<QPlainTextEdit *>(aEditor) || qobject_cast<QTextEdit *>(aEditor))
        return aEditor;
    if (auto *c = qobject_cast<QComboBox *>(aEditor); c && c->lineEdit())
        return c->lineEdit();
    if (auto *e = aEditor->findChild<QLineEdit *>())
        return e;
    return aEditor;
}

// A lookup made of a frame around its combo: the combo.
QWidget *LookupIn(QWidget *aEditor)
{
    // Controls that take input themselves are returned unchanged; only containers are searched,
    // for a popup edit first and then a combo box. With neither inside, the container comes back,
    // so the callers can try other kinds.
    if (!aEditor || qobject_cast<TvqPopupEdit *>(aEditor) || qobject_cast<QComboBox *>(aEditor) ||
        qobject_cast<QLineEdit *>(aEditor) || qobject_cast<QAbstractSpinBox *>(aEditor))
        return aEditor;
    if (auto *inner = aEditor->findChild<TvqPopupEdit *>())
        return inner;
    if (auto *box = aEditor->findChild<QComboBox *>())
        return box;
    return aEditor;
}

// Keys as typed; a character with no key of its own arrives as its text.
void TypeKeys(QWidget *aWidget, const QString &aText)
{
    // Goes by UTF-16 units: "a" is sent as its key, U+00E9 as an unknown key carrying the text,
    // and a character beyond the basic plane as two events.
    for (const QChar c : aText) {
        if (c.unicode() < 0x7f)
            QTest::keyClick(aWidget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, aWidget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

void TProgramTest::Type(QWidget *aEditor, const QString &aText)
{
    if (!aEditor) {
        ADD_FAILURE() << "No editor to type \"" << aText.toStdString() << "\" into";
        return;
    }
    QWidget *keys = KeyTaker(aEditor);
    // Keyboard focus takes effect only in the active window, so the window is activated before the
    // editor is clicked.
    if (QWidget *w = keys->window()) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
    }
    // Clicks near the left edge: at (8, 10) in an editor of 200 by 20, at (5, 10) in one only 10
    // wide.
    QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(qMin(8, keys->width() / 2), keys->height() / 2));
    keys->setFocus(Qt::MouseFocusReason);
    // Selecting all and deleting makes the typed text replace the old one; an empty aText just
    // clears the editor. The Tab at the end moves the focus away, which is when a line edit
    // reports that editing is finished.
    QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(keys, Qt::Key_Delete);
    TypeKeys(keys, aText);
    QTest::keyClick(keys, Qt::Key_Tab);
    Settle(20);
}

void TProgramTest::Pick(QWidget *aEditor, const QString &aText)
{
    aEditor = LookupIn(aEditor);
    if (auto *box = qobject_cast<QComboBox *>(aEditor)) {
        if (QWidget *w = box->window()) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
        }
        box->setFocus(Qt::MouseFocusReason);
        int at = -1;
        // Takes the first entry that begins with the text, ignoring case and outer blanks: "ann"
        // picks "Anna" if it stands before "Annette".
        for (int i = 0; i < box->count() && at < 0; ++i)
            if (box->itemText(i).trimmed().startsWith(aText, Qt::CaseInsensitive))
                at = i;
        if (at < 0 && box->isEditable() && box->lineEdit()) {
            // A text the list does not hold, typed into the box's own editor.
            QTest::keyClicks(box->lineEdit(), aText);
            QTest::keyClick(box, Qt::Key_Tab);
            Settle(20);
            return;
        }
        if (at < 0) {
            ADD_FAILURE() << "No entry starting \"" << aText.toStdString() << "\" in the list";
            return;
        }
        // The list opened and its entry clicked, as a person picks it: typed keys search only while
        // they come quickly, and a blank among them opens the list.
        box->showPopup();
        Settle(20);
        QAbstractItemView *view = box->view();
        // The position is turned into an index below the box's own root and in its display column.
        // Scrolling comes before visualRect, since the click needs the entry inside the visible
        // part of the view.
        const QModelIndex entry = box->model()->index(at, box->modelColumn(), box->rootModelIndex());
        view->scrollTo(entry);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(entry).center());
        Settle(20);
        QTest::keyClick(box, Qt::Key_Tab);
        Settle(20);
        // Compared by position, not by text, so landing on another entry with the same caption is
        // noticed.
        if (box->currentIndex() != at)
            ADD_FAILURE() << "Picking \"" << aText.toStdString() << "\" left the list showing \""
                          << box->currentText().toStdString() << "\"";
        return;
    }
    auto *combo = qobject_cast<TvqPopupEdit *>(aEditor);
    if (!combo) {
        ADD_FAILURE() << "No lookup to pick \"" << aText.toStdString()
                      << "\" in: " << (aEditor ? aEditor->metaObject()->className() : "no editor");
        return;
    }
    if (QWidget *w = combo->window()) {
        w->activateWindow();
        QApplication::setActiveWindow(w);
    }
    combo->Edit()->setFocus(Qt::MouseFocusReason);
    // Each key goes where the focus is, as a person's does: the first opens the list, which takes
    // the focus and the rest of the search.
    for (const QChar c : aText) {
        // The focus is asked for again at each character, because the key before may have moved it
        // from the edit to the list.
        QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : combo->Edit();
        TypeKeys(keys, QString(c));
    }
    Settle(20);
    QWidget *list = QApplication::focusWidget();
    if (!combo->DroppedDown() || !list) {
        ADD_FAILURE() << "Typing \"" << aText.toStdString() << "\" into the lookup opened no list";
        return;
    }
    // Enter goes to the list that now has the focus and takes the entry the search stopped at. The
    // check below needs the typed text to appear somewhere in the result, ignoring case.
    QTest::keyClick(list, Qt::Key_Return);
    Settle(20);
    if (!combo->Text().contains(aText, Qt::CaseInsensitive))
        ADD_FAILURE() << "Picking \"" << aText.toStdString() << "\" left the lookup showing \""
                      << combo->Text().toStdString() << "\"";
}

void TProgramTest::RefreshLookup(QWidget *aEditor)
{
    auto *combo = qobject_cast<TvqPopupEdit *>(LookupIn(aEditor));
    if (!combo) {
        ADD_FAILURE() << "No lookup to refresh";
        return;
    }
    QLineEdit *edit = combo->Edit();
    const QPoint at(qMin(8, edit->width() / 2), edit->height() / 2);
    // A simulated right click does not produce a context menu event by itself, so the event is
    // sent directly, with its position both in the edit and on the screen.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &click);
    Settle(20);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // Found while the menu is open but triggered after it is hidden, so the refresh does not run
    // under an open popup. No events are handled in between, so a menu that deletes itself later
    // still has its action here.
    QAction *refresh = menu ? InMenu(menu, {QStringLiteral("Refresh Data")}) : nullptr;
    if (menu)
        menu->hide();
    if (!refresh) {
        ADD_FAILURE() << "The lookup's menu offers no \"Refresh Data\"";
        return;
    }
    refresh->trigger();
    Settle(20);
}

QString TProgramTest::Shown(QWidget *aEditor)
{
    if (!aEditor)
        return QString();
    // Reads the text as displayed, not the stored value. The popup edit and the direct input
    // controls are tried before a line edit inside a container. Null and a control with no
    // readable text both give an empty string.
    aEditor = LookupIn(aEditor);
    if (auto *p = qobject_cast<TvqPopupEdit *>(aEditor))
        return p->Text();
    if (auto *e = qobject_cast<QLineEdit *>(aEditor))
        return e->text();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(aEditor))
        return s->text();
    if (auto *c = qobject_cast<QComboBox *>(aEditor))
        return c->currentText();
    if (auto *e = qobject_cast<QPlainTextEdit *>(aEditor))
        return e->toPlainText();
    if (auto *e = aEditor->findChild<QLineEdit *>())
        return e->text();
    return QString();
}
