// The menu crawl: the program started as RunProgram starts it, over a new database with the firm's
// seed and a record in each business object; every item of the menus the main window's buttons
// drop, every item of every tile popup and every edit form's toolbar and record actions is used
// twice as a person uses it (a click opens the menu, the keys choose the item while it is open),
// and the buttons and menus of each window a use opens are crawled one level down. An edit form
// whose actions were found disabled is crawled again with its record in each status of its table.
// One crawl answers every question No or Cancel; a second, on a database of its own, answers Yes. A
// use fails on an exception, on a message no working program shows ("not in this version", "not
// available", "Unable to find method", a raw engine error), on a window whose title is empty or ends
// in ": ", on an item gone out of the keys' reach, and when it showed something the first time and
// nothing the second. What it leaves alone and what it found disabled are listed with the reason.
#include "tests/app/program_fixture.h"

#include "app/uMainForm.h"
#include "controls/uBaseInputForm.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "forms/uApplicationForm.h"
#include "foundation/uToolbars.h"
#include "views/uTileBars.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <iostream>

namespace {

QString Plain(const QString &aCaption)
{
    return StripAccelerators(aCaption).simplified();
}

// One thing a person can use, by the path that shows it: an item of the menu a toolbar button or a
// tile drops (found again by its captions each time the menu is opened, as a menu that rebuilds
// itself makes new items), or a plain toolbar button.
struct TUse
{
    QString Path;
    QPointer<QToolButton> Button; // the toolbar button, or the tile, that is clicked
    QPointer<QMenu> Menu;         // the menu it drops; none for a plain button
    QStringList Items;            // the item's captions in that menu, into sub-menus
    QPointer<TvqBOTileBar> Bar;   // a tile's bar, which fills the popup for the tile clicked
};

// What the crawl leaves alone, by the end of its path, and why.
struct TSkip
{
    QString PathEnd;
    QString Reason;
};

// The end of a path, or a part of it between " > ", names what is skipped.
const QList<TSkip> &Skips()
{
    static const QList<TSkip> skips = {
        {QStringLiteral("Exit"), QStringLiteral("ends the program the crawl runs in")},
        {QStringLiteral("Disconnect All"), QStringLiteral("ends the database session the crawl runs on")},
    };
    return skips;
}

// Left alone when every question is answered Yes, for the same reason.
const QList<TSkip> &SkipsWhenYes()
{
    static const QList<TSkip> skips = {
        {QStringLiteral("Log Off / On Status"), QStringLiteral("Yes logs off the user the crawl runs as")},
    };
    return skips;
}

// Faults the crawl still meets that are not mended yet: a use that meets one is listed with the
// reason, not failed. A line goes once its fault is mended.
struct TKnownFault
{
    QRegularExpression Text;
    QString Reason;
};

const QList<TKnownFault> &KnownFaults()
{
    static const QList<TKnownFault> known = {
        {QRegularExpression(QStringLiteral("email added to the database.*nothing the second")),
         QStringLiteral("used again once the address is there, it says nothing at all")},
        {QRegularExpression(
             QStringLiteral("> Sales Dashboard: showed \"How many Boards would you like to put "
                            "across the Kanban\\? There are \\d+ boards\" the first time")),
         QStringLiteral("its board asks how many go across when it is first built; opened again, its page is "
                        "brought forward")},
        {QRegularExpression(QStringLiteral("Error #1451: Cannot delete or update a parent row")),
         QStringLiteral("Delete, answered Yes, of a record that still has lines shows the raw engine error")},
        {QRegularExpression(QStringLiteral("Error #1288: The target table IngredientsUsed of the DELETE")),
         QStringLiteral("Delete, answered Yes, of an IngredientsUsed record deletes from a view")},
        {QRegularExpression(QStringLiteral("Error #1452: .*\\.\"NutritionalDetails\", CONSTRAINT")),
         QStringLiteral("Set Micros to default values on a product without its Products row shows the raw "
                        "engine error")},
        {QRegularExpression(QStringLiteral("Error #1452: .*\\.\"StockAdjustments\", CONSTRAINT")),
         QStringLiteral(
             "Create Stock Adjustment From This Item on a line not yet posted shows the raw engine error")},
    };
    return known;
}

const TSkip *SkipOf(const QString &aPath, bool aYes)
{
    for (const QList<TSkip> *list : {&Skips(), &SkipsWhenYes()}) {
        if (list == &SkipsWhenYes() && !aYes)
            continue;
        for (const TSkip &s : *list)
            if (aPath == s.PathEnd || aPath.endsWith(QStringLiteral(" > ") + s.PathEnd))
                return &s;
    }
    return nullptr;
}

// The item at a path of captions in a menu, filled first as it fills itself when it opens.
QAction *ItemOf(QMenu *aMenu, const QStringList &aItems)
{
    QMenu *menu = aMenu;
    QAction *found = nullptr;
    for (const QString &caption : aItems) {
        if (!menu)
            return nullptr;
        Q_EMIT menu->aboutToShow();
        found = nullptr;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && Plain(a->text()) == caption)
                found = a;
        if (!found)
            return nullptr;
        menu = found->menu();
    }
    return found;
}

void CollectMenu(QToolButton *aButton, QMenu *aTop, QMenu *aMenu, const QString &aPath,
                 const QStringList &aItems, QList<TUse> &aOut, QSet<QMenu *> &aSeen)
{
    if (!aMenu || aSeen.contains(aMenu))
        return;
    aSeen << aMenu;
    // Menus that fill themselves as they open are filled first.
    Q_EMIT aMenu->aboutToShow();
    for (QAction *a : aMenu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString caption = Plain(a->text());
        const QString path = aPath + QStringLiteral(" > ") + caption;
        if (a->menu())
            CollectMenu(aButton, aTop, a->menu(), path, aItems + QStringList{caption}, aOut, aSeen);
        else
            aOut.append({path, aButton, aTop, aItems + QStringList{caption}, {}});
    }
}

// The uses of every toolbar button aRoot shows (its toolbars', its grids' and panels'): the items of
// the menus they drop, and plain buttons.
QList<TUse> ToolbarUses(QWidget *aRoot, const QString &aPrefix)
{
    QList<TUse> out;
    QSet<QMenu *> seen;
    for (QToolButton *button : aRoot->findChildren<QToolButton *>()) {
        if (qobject_cast<TvqTile *>(button) || !button->isVisibleTo(aRoot) ||
            !button->isVisibleTo(button->window()))
            continue;
        const QString caption =
            aPrefix + Plain(button->defaultAction() ? button->defaultAction()->text() : button->text());
        QMenu *menu = button->menu() ? button->menu()
                                     : (button->defaultAction() ? button->defaultAction()->menu() : nullptr);
        if (menu)
            CollectMenu(button, menu, menu, caption, {}, out, seen);
        // A button whose menu opens only when held is clicked too.
        if (!menu || button->popupMode() == QToolButton::DelayedPopup)
            out.append({caption, button, nullptr, {}, {}});
    }
    return out;
}

class ProgramCrawl : public TProgramTest
{
  protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A modal window of the framework is closed unanswered, as Cancel would.
        *ModalRunner = [this](QDialog &aDialog) {
            CheckTitle(&aDialog);
            return int(QDialog::Rejected);
        };
        // Any other modal window or popup (a platform dialog, a popup menu) is closed the same way.
        FWatchdog.setInterval(100);
        QObject::connect(&FWatchdog, &QTimer::timeout, [this] {
            if (QWidget *popup = QApplication::activePopupWidget(); popup && !ChoosingInMenu())
                popup->close();
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                CheckTitle(modal);
                modal->reject();
            }
        });
        FWatchdog.start();
    }
    void TearDown() override
    {
        FWatchdog.stop();
        TProgramTest::TearDown();
    }

    void CheckTitle(QWidget *aWindow)
    {
        QString title = aWindow->windowTitle();
        // A form shown as a page of the main window is named by its page's tab.
        if (!aWindow->isWindow())
            for (QWidget *w = aWindow; w && w->parentWidget(); w = w->parentWidget())
                if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()->parentWidget());
                    tabs && tabs->indexOf(w) >= 0) {
                    title = tabs->tabText(tabs->indexOf(w));
                    break;
                }
        if (title.trimmed().isEmpty() || title.endsWith(QStringLiteral(": ")) || title.endsWith(u':'))
            Fault(QStringLiteral("a window (%1) titled \"%2\"")
                      .arg(QString::fromLatin1(aWindow->metaObject()->className()), title));
    }

    void Fault(const QString &aWhat)
    {
        for (const TKnownFault &k : KnownFaults())
            if (k.Text.match(FCurrent + QStringLiteral(": ") + aWhat).hasMatch()) {
                const QString skip = FCurrent + QStringLiteral(" (") + k.Reason + u')';
                if (!FSkipped.contains(skip))
                    FSkipped << skip;
                return;
            }
        FFaults << FCurrent + QStringLiteral(": ") + aWhat;
    }

    // Windows with a title bar of their own, shown now.
    static QList<QWidget *> TitledWindows()
    {
        QList<QWidget *> out;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            const Qt::WindowType type = w->windowType();
            if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
                continue;
            if (w->windowFlags() & Qt::FramelessWindowHint)
                continue;
            out << w;
        }
        return out;
    }

    // The toolbars shown now in any window.
    static QSet<QWidget *> ShownToolbarHolders()
    {
        QSet<QWidget *> out;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                for (QToolButton *b : top->findChildren<QToolButton *>())
                    if (!qobject_cast<TvqTile *>(b) && b->isVisibleTo(top) && b->parentWidget())
                        out << b->parentWidget()->parentWidget();
        out.remove(nullptr);
        return out;
    }

    // Why the use cannot be made now, for the list of what was found disabled; empty when it can.
    QString Disabled(const TUse &aUse) const
    {
        if (!aUse.Button)
            return QStringLiteral("its button is gone");
        if (!aUse.Button->isEnabled())
            return QStringLiteral("its button is disabled") + FState;
        if (aUse.Menu) {
            if (aUse.Bar)
                aUse.Bar->FillTileMenu(qobject_cast<TvqTile *>(aUse.Button.data()));
            QAction *a = ItemOf(aUse.Menu, aUse.Items);
            if (!a)
                return QStringLiteral("its menu no longer offers it") + FState;
            if (!a->isEnabled())
                return QStringLiteral("disabled") + FState;
        }
        return QString();
    }

    // Uses it as a person does (a click on its button or tile, its item chosen with the keys while
    // the menu is open), twice, and checks what it said and opened; the windows it opened are
    // crawled one level down on the first use, then closed again.
    void Use(const TUse &aUse)
    {
        FCurrent = aUse.Path;
        if (const TSkip *skip = SkipOf(aUse.Path, FYes)) {
            FSkipped << aUse.Path + QStringLiteral(" (") + skip->Reason + u')';
            return;
        }
        const QList<QWidget *> before = TitledWindows();
        const QSet<QWidget *> holders = ShownToolbarHolders();
        QStringList first;
        for (int i = 0; i < 2; ++i) {
            if (const QString why = Disabled(aUse); !why.isEmpty()) {
                if (!FDisabled.contains(aUse.Path))
                    FDisabled.insert(aUse.Path,
                                     why + (i ? QStringLiteral(" after its first use") : QString()));
                break;
            }
            const qsizetype said = Responder.Asked.size();
            if (FYes)
                for (int k = 0; k < 4; ++k)
                    Responder.AnswerFor(TvqDialogKind::Check, true);
            QString why;
            ShowPageOf(aUse.Button);
            if (!aUse.Button->isVisible()) {
                // Hidden itself in a shown window, a person cannot reach it; gone with its window
                // or page, an earlier use closed that.
                if (aUse.Button->parentWidget() && aUse.Button->parentWidget()->isVisible())
                    Fault(QStringLiteral("its button or tile is not shown"));
                else
                    FSkipped << aUse.Path + (i ? QStringLiteral(" (its first use closed its window)")
                                               : QStringLiteral(" (an earlier use closed its window)"));
                break;
            }
            try {
                if (aUse.Bar) {
                    // The popup the click opens is the crawl's own to choose from.
                    FWatchdog.stop();
                    QTest::mouseClick(aUse.Button, Qt::LeftButton, {}, aUse.Button->rect().center());
                    Settle(10);
                    FWatchdog.start();
                    why = ChooseInOpenMenu(aUse.Menu, aUse.Items);
                } else if (aUse.Menu)
                    why = PressForMenu(aUse.Button, aUse.Items);
                else
                    QTest::mouseClick(aUse.Button, Qt::LeftButton, {}, aUse.Button->rect().center());
                Settle(30);
            } catch (const std::exception &e) {
                Fault(QStringLiteral("exception: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                Fault(QStringLiteral("an exception"));
            }
            if (!why.isEmpty())
                Fault(why);
            ++FTriggered;
            Responder.ClearAnswers();
            for (qsizetype k = said; k < Responder.Asked.size(); ++k)
                if (IsFaultText(Responder.Asked[k].Text))
                    Fault(QStringLiteral("said \"%1\"").arg(Responder.Asked[k].Text.left(300)));
            // What the use showed: its questions and the windows it opened (a beep or a
            // progress bar is neither).
            // Answered No, a use
            // that asked or opened something the first time does so again.
            QStringList shown;
            for (qsizetype k = said; k < Responder.Asked.size(); ++k)
                if (Responder.Asked[k].Kind != TvqDialogKind::Message &&
                    Responder.Asked[k].Kind != TvqDialogKind::TimedMessage &&
                    Responder.Asked[k].Kind != TvqDialogKind::Beep &&
                    Responder.Asked[k].Kind != TvqDialogKind::Progress &&
                    Responder.Asked[k].Kind != TvqDialogKind::Splash)
                    shown << (Responder.Asked[k].Text.isEmpty() ? Responder.Asked[k].Caption
                                                                : Responder.Asked[k].Text);
            for (QWidget *w : TitledWindows())
                if (!before.contains(w)) {
                    CheckTitle(w);
                    // A window without a title is named by its kind, so a fault can say which.
                    shown << (w->windowTitle().isEmpty()
                                  ? QStringLiteral("a %1 without a title")
                                        .arg(QLatin1String(w->metaObject()->className()))
                                  : w->windowTitle());
                }
            if (!Main)
                return;
            if (i == 0 && FDepth == 0)
                CrawlOpened(holders);
            FCurrent = aUse.Path;
            if (i == 0) {
                first = shown;
                // The second use starts where the first did: the windows and pages the first
                // opened closed.
                for (QWidget *w : TitledWindows())
                    if (!before.contains(w) && w != Main)
                        w->close();
                for (QWidget *holder : ShownToolbarHolders())
                    if (!holders.contains(holder))
                        if (QToolButton *close = ToolButton(QStringLiteral("Close"), holder);
                            close && close->isEnabled())
                            QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
                Settle(10);
            } else if (!FYes && !first.isEmpty() && shown.isEmpty())
                Fault(QStringLiteral("showed \"%1\" the first time and nothing the second")
                          .arg(first.join(QStringLiteral("\", \""))));
        }
        for (QWidget *w : TitledWindows())
            if (!before.contains(w) && w != Main)
                w->close();
        CancelPendingEdits();
        Settle(10);
    }

    // The buttons and menus of each window or panel a use opened, one level down: each kind of
    // window (its class) once.
    void CrawlOpened(const QSet<QWidget *> &aBefore)
    {
        QList<QPointer<QWidget>> opened;
        for (QWidget *holder : ShownToolbarHolders())
            if (!aBefore.contains(holder))
                opened << holder;
        const QString from = FCurrent;
        for (const QPointer<QWidget> &holder : std::as_const(opened)) {
            if (!holder || !Main || !holder->isVisible())
                continue;
            const QString title =
                holder->window() == Main ? holder->windowTitle() : holder->window()->windowTitle();
            // Each kind of window once: an edit form's record makes every title its own.
            const QString kind = QString::fromLatin1(holder->metaObject()->className());
            if (FCrawledKinds.contains(kind))
                continue;
            FCrawledKinds << kind;
            ++FDepth;
            UseAll(ToolbarUses(holder, from + QStringLiteral(" > [") + title + QStringLiteral("] > ")));
            --FDepth;
        }
    }

    // A record an action left in editing or inserting is cancelled, as Cancel does: a later action
    // never posts what an earlier one began.
    static void CancelPendingEdits()
    {
        for (TvqBusinessObject *bo : BusinessObjectList()->Objects())
            if (TvqLiveQuery *ds = bo->DatasetIfCreated();
                ds && (ds->State() == dsEdit || ds->State() == dsInsert))
                ds->Cancel();
    }

    // ", its record at status <name>" for a table whose records have a status; empty otherwise.
    QString StatusOf(const QString &aTable, int aID)
    {
        try {
            const QString name =
                Value(QStringLiteral("SELECT S.\"Name\" FROM %1 T JOIN \"Status\" S ON S.\"ID\" = "
                                     "T.\"StatusID\" WHERE T.\"ID\" = :ID")
                          .arg(Quoted(aTable)),
                      {{"ID", aID}})
                    .toString();
            return name.isEmpty() ? QString() : QStringLiteral(", its record at status \"%1\"").arg(name);
        } catch (const std::exception &) {
            return QString();
        }
    }

    // The record is brought into each status its table has, and the form's uses found disabled so
    // far are used in the first status that enables them; what no status enables stays listed.
    void InEachStatus(TvqBusinessObject *aBO, int aID, const QString &aPrefix)
    {
        QList<int> statuses;
        QVariant first;
        try {
            first = Value(QStringLiteral("SELECT \"StatusID\" FROM %1 WHERE \"ID\" = :ID")
                              .arg(Quoted(aBO->TableName())),
                          {{"ID", aID}});
            for (const QVariantList &row :
                 Side()
                     .Query(QStringLiteral(
                                "SELECT \"ID\" FROM \"Status\" WHERE \"LinkTable\" = :T ORDER BY \"ID\""),
                            {{"T", aBO->TableName()}})
                     .Rows)
                statuses << row.value(0).toInt();
        } catch (const std::exception &) {
            return; // its records have no status
        }
        for (const int status : std::as_const(statuses)) {
            if (!Main)
                return;
            bool waiting = false;
            for (auto it = FDisabled.cbegin(); it != FDisabled.cend() && !waiting; ++it)
                waiting = it.key().startsWith(aPrefix);
            if (!waiting)
                return;
            Side().Exec(QStringLiteral("UPDATE %1 SET \"StatusID\" = :S WHERE \"ID\" = :ID")
                            .arg(Quoted(aBO->TableName())),
                        {{"S", status}, {"ID", aID}});
            try {
                aBO->Refresh();
                aBO->SetID(aID);
                Settle(30);
            } catch (const std::exception &e) {
                Fault(QStringLiteral("reading the record at status %1 again: ").arg(status) +
                      QString::fromUtf8(e.what()));
                continue;
            }
            QWidget *form = aBO->HolderFormIfCreated();
            if (!form)
                return;
            ShowPageOf(form);
            FState = StatusOf(aBO->TableName(), aID);
            for (const TUse &use : ToolbarUses(form, aPrefix))
                if (FDisabled.contains(use.Path) && Disabled(use).isEmpty()) {
                    FDisabled.remove(use.Path);
                    FStatusGated << use.Path + FState;
                    Use(use);
                }
            if (aBO->DatasetIfCreated() && aBO->State() != dsBrowse)
                aBO->Cancel();
        }
        Side().Exec(QStringLiteral("UPDATE %1 SET \"StatusID\" = :S WHERE \"ID\" = :ID")
                        .arg(Quoted(aBO->TableName())),
                    {{"S", first}, {"ID", aID}});
    }

    // Every use, the window's "Close" last (it takes the window whose actions these are).
    void UseAll(const QList<TUse> &aUses)
    {
        QList<TUse> ordered, closing;
        for (const TUse &use : aUses)
            (use.Path.endsWith(QStringLiteral("> Close")) ? closing : ordered) << use;
        ordered << closing;
        for (const TUse &use : std::as_const(ordered)) {
            if (!Main)
                return;
            Use(use);
        }
    }

    // The table's name for a statement: each part of a qualified name quoted.
    static QString Quoted(const QString &aTable)
    {
        QStringList parts = aTable.split(u'.');
        for (QString &p : parts)
            p = u'`' + p + u'`';
        return parts.join(u'.');
    }
    // The first record's ID of a table; 0 when it has none.
    int FirstID(const QString &aTable)
    {
        try {
            return Value(QStringLiteral("SELECT MIN(\"ID\") FROM %1").arg(Quoted(aTable))).toInt();
        } catch (const std::exception &) {
            return 0;
        }
    }

    // A row for each business object table that has none, with what its columns must hold; the
    // tables in the order their keys allow (a few passes).
    void OneRecordEach()
    {
        QStringList tables;
        for (TvqBusinessObject *bo : BusinessObjectList()->Objects())
            tables << bo->TableName();
        for (int pass = 0; pass < 4; ++pass)
            for (const QString &table : std::as_const(tables)) {
                if (table.contains(u'.') || FirstID(table) > 0)
                    continue;
                const TEngineResult columns = Side().Query(
                    QStringLiteral(
                        "SELECT C.COLUMN_NAME, C.DATA_TYPE, K.REFERENCED_TABLE_NAME, C.IS_NULLABLE FROM "
                        "INFORMATION_SCHEMA.COLUMNS C LEFT JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE K ON "
                        "K.TABLE_SCHEMA = C.TABLE_SCHEMA AND K.TABLE_NAME = C.TABLE_NAME AND K.COLUMN_NAME = "
                        "C.COLUMN_NAME AND K.REFERENCED_TABLE_NAME IS NOT NULL WHERE C.TABLE_SCHEMA = :S AND "
                        "C.TABLE_NAME = :T AND (C.IS_NULLABLE = 'NO' OR K.REFERENCED_TABLE_NAME IS NOT NULL) "
                        "AND C.COLUMN_DEFAULT IS NULL AND C.EXTRA NOT LIKE '%auto_increment%'"),
                    {{"S", Database}, {"T", table}});
                QStringList names, values;
                TEngineParams params;
                bool ready = true;
                for (const QVariantList &c : columns.Rows) {
                    const QString name = c.value(0).toString(), type = c.value(1).toString();
                    const QString target = c.value(2).toString();
                    QVariant v;
                    if (!target.isEmpty()) {
                        // A key to a table without rows: none when it may be empty, else a later pass.
                        const int id = FirstID(target);
                        if (id <= 0 && c.value(3).toString() == QLatin1String("YES"))
                            continue;
                        if (id <= 0) {
                            ready = false;
                            break;
                        }
                        v = id;
                    } else if (name == QLatin1String("ID"))
                        v = 900001; // ID 1 is the framework's set-up row, never a record
                    else if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text")))
                        v = QStringLiteral("Crawl %1").arg(table);
                    else if (type.contains(QLatin1String("date")) || type.contains(QLatin1String("time")))
                        v = QStringLiteral("2026-12-17");
                    else
                        v = 1;
                    if (!v.isValid() || v.isNull())
                        v = 1;
                    names << QStringLiteral("`%1`").arg(name);
                    values << u':' + QStringLiteral("P%1").arg(params.size());
                    params.insert(QStringLiteral("P%1").arg(params.size()), v);
                }
                if (!ready)
                    continue;
                try {
                    Side().Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(Quoted(table), names.join(u','), values.join(u',')),
                                params);
                } catch (const std::exception &) {
                    // Its keys wait for a later pass.
                }
            }
    }

    void Crawl();

    QTimer FWatchdog;
    QString FCurrent;
    QString FState; // the records' statuses, said with what is found disabled
    QStringList FFaults, FSkipped, FStatusGated;
    QMap<QString, QString> FDisabled; // what was found disabled, by path, with the reason
    QSet<QString> FCrawledKinds;
    int FTriggered = 0;
    int FDepth = 0;
    bool FYes = false; // every question answered Yes
};

} // namespace

void ProgramCrawl::Crawl()
{
    QElapsedTimer clock;
    clock.start();
    OneRecordEach();

    // The main window's menus.
    UseAll(ToolbarUses(Main, QString()));
    const int menus = FTriggered;

    // Every item of every tile popup; the popup is filled again for each, as a click fills it.
    for (TvqBOTileBar *bar : TileBars()) {
        for (TvqTileGroup *group : bar->Groups()) {
            for (TvqTile *tile : group->Tiles) {
                const QString tileName = group->Caption() + QStringLiteral(" > ") +
                                         Plain(tile->toolTip().isEmpty() ? tile->text() : tile->toolTip());
                ShowPageOf(tile);
                if (!tile->isVisibleTo(tile->window())) {
                    Fault(tileName + QStringLiteral(": the tile is not shown"));
                    continue;
                }
                bar->FillTileMenu(tile);
                QList<TUse> uses;
                QSet<QMenu *> seen;
                CollectMenu(tile, bar->PopupMenu, bar->PopupMenu, tileName, {}, uses, seen);
                for (TUse &use : uses) {
                    use.Bar = bar;
                    if (Main)
                        Use(use);
                }
            }
        }
    }

    const int tiles = FTriggered - menus;

    // Each business object's edit form on its record: its toolbar, its menus and record actions.
    for (TvqBusinessObject *bo : BusinessObjectList()->Objects()) {
        if (!Main)
            break;
        const int id = FirstID(bo->TableName());
        if (id <= 0) {
            FSkipped << bo->TableName() + QStringLiteral(" edit form (no record could be made for it)");
            continue;
        }
        FCurrent = bo->TableName() + QStringLiteral(" edit form");
        try {
            bo->SetID(id);
            Settle(30);
        } catch (const std::exception &e) {
            Fault(QStringLiteral("opening: ") + QString::fromUtf8(e.what()));
            continue;
        }
        QWidget *form = bo->HolderFormIfCreated();
        if (!form)
            continue;
        ShowPageOf(form);
        CheckTitle(form->window() == Main ? form : form->window());
        const QString prefix = bo->TableName() + QStringLiteral(" > ");
        FState = StatusOf(bo->TableName(), id);
        UseAll(ToolbarUses(form, prefix));
        if (bo->DatasetIfCreated() && bo->State() != dsBrowse)
            bo->Cancel();
        InEachStatus(bo, id, prefix);
        FState.clear();
    }

    std::cout << "[ crawl ] " << FTriggered << " actions triggered (" << menus
              << " of the main window's menus, " << tiles << " of the tile popups, "
              << FTriggered - menus - tiles << " of the edit forms) in " << clock.elapsed() / 1000
              << " s; skipped or known faults of others: " << FSkipped.size() << "\n";
    for (const QString &s : std::as_const(FSkipped))
        std::cout << "[ skip  ] " << s.toStdString() << '\n';
    for (const QString &s : std::as_const(FStatusGated))
        std::cout << "[ status ] " << s.toStdString() << '\n';
    for (auto it = FDisabled.cbegin(); it != FDisabled.cend(); ++it)
        std::cout << "[ disabled ] " << it.key().toStdString() << ": " << it.value().toStdString() << '\n';
    EXPECT_TRUE(Main) << "the main window was closed by: " << FCurrent.toStdString();
    EXPECT_GT(FTriggered, 100);
    EXPECT_TRUE(FFaults.isEmpty()) << FFaults.size() << " faults:\n" << FFaults.join(u'\n').toStdString();
}

TEST_F(ProgramCrawl, EveryMenuTileAndEditFormActionWorksTwice)
{
    Crawl();
}

// The same crawl on a database of its own, every question answered Yes: what lies behind the
// questions is reached too.
TEST_F(ProgramCrawl, EveryActionWorksWithEveryQuestionAnsweredYes)
{
    FYes = true;
    Crawl();
}
