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

class QAction;
class QMenu;
class QToolButton;
class TMainForm;
class TvqApplicationForm;
class TvqBOTileBar;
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
    // The toolbar button whose caption (every "&" removed) is aCaption, in aRoot or the main window.
    QToolButton *ToolButton(const QString &aCaption, QWidget *aRoot = nullptr) const;
    // The action at a path of captions ("&" removed): a toolbar button's caption, then the items of
    // the menu it drops down, into sub-menus. Fails the test when the path is not there.
    QAction *MenuAction(const QStringList &aPath, QWidget *aRoot = nullptr) const;
    // The action triggered, as a click on its menu item does; the events it posted are processed.
    void Trigger(const QStringList &aPath, QWidget *aRoot = nullptr);
    // Clicks the toolbar button of that caption, as a person does.
    void ClickButton(const QString &aCaption, QWidget *aRoot = nullptr);

    // The tile bars of the "System Entities" page, and the tile of a business object's group.
    QList<TvqBOTileBar *> TileBars() const;
    TvqTile *Tile(const QString &aTableName, const QString &aTileCaption) const;
    // Clicks the tile as a person does and returns the popup it opened (none when it opened none).
    QMenu *ClickTile(const QString &aTableName, const QString &aTileCaption);
    // Clicks the tile, then the item of its popup at aItemPath (into sub-menus).
    void TriggerTileItem(const QString &aTableName, const QString &aTileCaption,
                         const QStringList &aItemPath);

    // The window on top of the others now: the active modal or popup, else the active window.
    static QWidget *TopWindow();
    // Saves a picture of aWidget (the main window when none) as screenshots/<test>/<aName>.png in
    // the tests' build folder, for a person to look at.
    QString Screenshot(const QString &aName, QWidget *aWidget = nullptr) const;
    // Every text a message, question or timed message of the dialog service showed so far.
    QStringList Said() const;
    // The texts of Said() that no working program shows: "not in this version", "not available",
    // "Unable to find method", raw engine errors.
    QStringList FaultsSaid() const;
    static bool IsFaultText(const QString &aText);
    // Lets the posted events run (timers of zero, deferred deletes) for a while.
    static void Settle(int aMilliseconds = 50);

  private:
    std::unique_ptr<TEngineConnection> FSide;
};
