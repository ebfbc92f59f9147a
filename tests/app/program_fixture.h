// Tests of the whole program as a person meets it: the layers start through the program's own
// routine (StartProgramLayers), the start goes on as the program's (OpenProgramMainForm) to a new
// database of the tests' server that the program fills itself with the framework's and the firm's
// tables and rows, the first administrator is made at the first log-on, and the test then works
// the main window's own toolbar menus, tiles and buttons. Nothing is put into a seam or a registry
// by the fixture: what the test reaches is what the program wired.
#pragma once

#include "tests/forms/forms_fixture.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class TMainForm;
class TvqApplicationForm;
class TvqBOTileBar;
class TvqBusObjForm;
class TvqTile;

class TProgramTest : public TFormsTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    // The first administrator the first log-on makes.
    static const QString AdminName;
    static const QString AdminPassword;

    // The database this test's program made, and a session of the test's own to it.
    QString Database;
    TEngineConnection &Side();
    QVariant Value(const QString &aSQL, const TEngineParams &aParams = {});

    QPointer<TMainForm> Main;
    TvqApplicationForm *App() const;

    // Every action a toolbar of aRoot (the main window when none) offers, with its menus and their
    // sub-menus: the toolbar buttons' own actions and the items of the menus they drop down.
    QList<QAction *> ToolbarActions(QWidget *aRoot = nullptr) const;
    // The toolbar button shown in its window whose caption (every "&" removed) is aCaption, in aRoot
    // or the main window; none when a person cannot see it.
    QToolButton *ToolButton(const QString &aCaption, QWidget *aRoot = nullptr) const;
    // The action at a path of captions ("&" removed): a shown toolbar button's caption, then the
    // shown items of the menu it drops down, into sub-menus. Fails the test when the path is not there.
    QAction *MenuAction(const QStringList &aPath, QWidget *aRoot = nullptr) const;
    // The item chosen as a person chooses it: a click on its toolbar button opens the menu, the
    // arrow keys go down to the item (Right into a sub-menu) and Enter takes it while the menu is
    // open; the events it posted are processed. A button not shown or disabled, or an item not
    // shown, disabled or out of the keys' reach, fails the test. A path of one clicks the button.
    void Trigger(const QStringList &aPath, QWidget *aRoot = nullptr);
    // The same as Trigger; kept for the menus that fill themselves as they open.
    void TriggerOpened(const QStringList &aPath, QWidget *aRoot = nullptr);
    // Clicks the toolbar button of that caption with the mouse, as a person does; a button not
    // shown in its window or disabled fails the test. Gives the milliseconds of the click itself,
    // the settling after it left out.
    qint64 ClickButton(const QString &aCaption, QWidget *aRoot = nullptr);

    // The tile bars of the "System Entities" page, and the tile of a business object's group.
    QList<TvqBOTileBar *> TileBars() const;
    TvqTile *Tile(const QString &aTableName, const QString &aTileCaption) const;
    // Clicks the tile with the mouse as a person does and returns the popup it opened (none when it
    // opened none); a tile not shown or disabled fails the test.
    QMenu *ClickTile(const QString &aTableName, const QString &aTileCaption);
    // Clicks the tile, then chooses the item of its popup at aItemPath with the keys (into sub-menus).
    void TriggerTileItem(const QString &aTableName, const QString &aTileCaption,
                         const QStringList &aItemPath);

    // The window on top of the others now: the active modal or popup, else the active window.
    static QWidget *TopWindow();
    // Saves a picture of aWidget (the main window when none) as screenshots/<test>/<aName>.png in
    // the tests' build folder, for a person to look at.
    QString Screenshot(const QString &aName, QWidget *aWidget = nullptr) const;
    // Runs aStep with the dialog service's own windows shown, no responder answering them: each
    // modal window that comes up is handed to aLook, which looks at it as a person does and
    // closes it (one still open afterwards is rejected).
    static void WithWindowsShown(const std::function<void()> &aStep,
                                 const std::function<void(QWidget *aModal)> &aLook);
    // Every text a message, question or timed message of the dialog service showed so far.
    QStringList Said() const;
    // The texts of Said() that no working program shows: "not in this version", "not available",
    // "Unable to find method", raw engine errors.
    QStringList FaultsSaid() const;
    static bool IsFaultText(const QString &aText);
    // Lets the posted events run (timers of zero, deferred deletes) for a while.
    static void Settle(int aMilliseconds = 50);
    // The nanoseconds Settle spent finding nothing to do since the program started: the test's
    // waiting, which a measure of the program's own time leaves out.
    static qint64 &IdleNs();

    // The edit forms open now (docked in a page or floating), and the shown one of a business
    // object's table (the last opened when several are).
    static QList<TvqBusObjForm *> EditForms();
    static TvqBusObjForm *EditForm(const QString &aTableName);
    // The editor a layout of the form made for a field (its own layout, then its extensions').
    static QWidget *Editor(TvqBusObjForm *aForm, const QString &aFieldName);
    // Types aText into an editor as a person does: clicks into it, selects what it shows, types,
    // and leaves it with Tab so the value goes into the record.
    static void Type(QWidget *aEditor, const QString &aText);
    // Picks the entry of a lookup whose text starts with aText: types it into the lookup's search
    // (which opens its list) and takes the first match with Enter; in a plain list box, the list
    // opened and the first such entry clicked (an editable box without one takes the text typed).
    static void Pick(QWidget *aEditor, const QString &aText);
    // A lookup's list read again from the database, as a person asks for it: a right click on the
    // lookup, then its "Refresh Data".
    static void RefreshLookup(QWidget *aEditor);
    // The text an editor shows.
    static QString Shown(QWidget *aEditor);

    // A toolbar button of that caption, shown or not (the shown one first).
    QToolButton *AnyToolButton(const QString &aCaption, QWidget *aRoot = nullptr) const;
    // Presses the button so that its menu opens and chooses aItemPath in it with the keys; gives
    // why that could not be done, empty when the item was chosen.
    static QString PressForMenu(QToolButton *aButton, const QStringList &aItemPath);
    // Chooses aItemPath with the keys in a menu open now (a tile's popup); gives why it could not.
    static QString ChooseInOpenMenu(QMenu *aMenu, const QStringList &aItemPath);
    // True while a menu these helpers opened waits for its item to be chosen: a watch that closes
    // stray popups leaves it open.
    static bool ChoosingInMenu();
    // The pages holding aWidget brought to the front with a click on each one's tab.
    static void ShowPageOf(QWidget *aWidget);

  private:
    std::unique_ptr<TEngineConnection> FSide;
};
