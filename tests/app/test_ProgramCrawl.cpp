// The menu crawl: the program started as RunProgram starts it, over a new database with the firm's
// seed and a record in each business object; every action of the main window's menus, every item of
// every tile popup and every edit form's toolbar and record actions is used twice (a second use finds
// what the first changed), every question answered No or Cancel. A use fails on an exception, on a
// message no working program shows ("not in this version", "not available", "Unable to find method",
// a raw engine error), and on a window whose title is empty or ends in ": ". The actions it leaves
// alone are listed with the reason.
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
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <iostream>

namespace {

QString Plain(const QString &aCaption)
{
    return StripAccelerators(aCaption).simplified();
}

// One thing a person can use: a menu item or a plain toolbar button, by the path that shows it.
struct TUse
{
    QString Path;
    QPointer<QAction> Action;
    QPointer<QToolButton> Button;
    QPointer<QMenu> Menu; // opened again before each use, as a person opens it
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
    static const QList<TKnownFault> known = {};
    return known;
}

const TSkip *SkipOf(const QString &aPath)
{
    for (const TSkip &s : Skips())
        if (aPath == s.PathEnd || aPath.endsWith(QStringLiteral(" > ") + s.PathEnd))
            return &s;
    return nullptr;
}

void CollectMenu(QMenu *aMenu, const QString &aPath, QList<TUse> &aOut, QSet<QMenu *> &aSeen)
{
    if (!aMenu || aSeen.contains(aMenu))
        return;
    aSeen << aMenu;
    // Menus that fill themselves as they open are filled first.
    Q_EMIT aMenu->aboutToShow();
    for (QAction *a : aMenu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString path = aPath + QStringLiteral(" > ") + Plain(a->text());
        if (a->menu())
            CollectMenu(a->menu(), path, aOut, aSeen);
        else
            aOut.append({path, a, nullptr, aMenu});
    }
}

// The uses of every toolbar of aRoot: items of the menus its buttons drop, and plain buttons.
QList<TUse> ToolbarUses(QWidget *aRoot, const QString &aPrefix)
{
    QList<TUse> out;
    QSet<QMenu *> seen;
    for (TvqToolbar *bar : aRoot->findChildren<TvqToolbar *>()) {
        for (QWidget *w : bar->Controls()) {
            auto *button = qobject_cast<QToolButton *>(w);
            if (!button || qobject_cast<TvqTile *>(button) || !button->isVisibleTo(aRoot))
                continue;
            const QString caption =
                aPrefix + Plain(button->defaultAction() ? button->defaultAction()->text() : button->text());
            QMenu *menu = button->menu()
                              ? button->menu()
                              : (button->defaultAction() ? button->defaultAction()->menu() : nullptr);
            if (menu)
                CollectMenu(menu, caption, out, seen);
            else if (button->defaultAction())
                out.append({caption, button->defaultAction(), nullptr, nullptr});
            else
                out.append({caption, nullptr, button, nullptr});
        }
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
            if (QWidget *popup = QApplication::activePopupWidget())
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
        const QString title = aWindow->windowTitle();
        if (title.trimmed().isEmpty() || title.endsWith(QStringLiteral(": ")) || title.endsWith(u':'))
            Fault(QStringLiteral("a window (%1) titled \"%2\"")
                      .arg(QString::fromLatin1(aWindow->metaObject()->className()), title));
    }

    void Fault(const QString &aWhat)
    {
        for (const TKnownFault &k : KnownFaults())
            if (k.Text.match(aWhat).hasMatch()) {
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

    // Uses it twice and checks what it said and opened; the windows it opened are closed again.
    void Use(const TUse &aUse)
    {
        FCurrent = aUse.Path;
        if (const TSkip *skip = SkipOf(aUse.Path)) {
            FSkipped << aUse.Path + QStringLiteral(" (") + skip->Reason + u')';
            return;
        }
        const QList<QWidget *> before = TitledWindows();
        for (int i = 0; i < 2; ++i) {
            if (aUse.Action ? !aUse.Action->isEnabled() : (!aUse.Button || !aUse.Button->isEnabled()))
                break;
            const qsizetype said = Responder.Asked.size();
            if (aUse.Menu)
                Q_EMIT aUse.Menu->aboutToShow();
            if (aUse.Action ? !aUse.Action->isEnabled() : (!aUse.Button || !aUse.Button->isEnabled()))
                break;
            try {
                if (aUse.Action)
                    aUse.Action->trigger();
                else if (aUse.Button)
                    aUse.Button->click();
                Settle(30);
            } catch (const std::exception &e) {
                Fault(QStringLiteral("exception: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                Fault(QStringLiteral("an exception"));
            }
            ++FTriggered;
            Responder.ClearAnswers();
            for (qsizetype k = said; k < Responder.Asked.size(); ++k)
                if (IsFaultText(Responder.Asked[k].Text))
                    Fault(QStringLiteral("said \"%1\"").arg(Responder.Asked[k].Text.left(300)));
            for (QWidget *w : TitledWindows())
                if (!before.contains(w))
                    CheckTitle(w);
            if (!Main)
                return;
        }
        for (QWidget *w : TitledWindows())
            if (!before.contains(w) && w != Main)
                w->close();
        CancelPendingEdits();
        Settle(10);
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

    QTimer FWatchdog;
    QString FCurrent;
    QStringList FFaults, FSkipped;
    int FTriggered = 0;
};

} // namespace

TEST_F(ProgramCrawl, EveryMenuTileAndEditFormActionWorksTwice)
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
                const auto items = [&] {
                    bar->FillTileMenu(tile);
                    QList<TUse> uses;
                    QSet<QMenu *> seen;
                    CollectMenu(bar->PopupMenu, tileName, uses, seen);
                    return uses;
                };
                const qsizetype count = items().size();
                for (qsizetype i = 0; i < count && Main; ++i)
                    if (const QList<TUse> uses = items(); i < uses.size())
                        Use(uses[i]);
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
        CheckTitle(form->window() == Main ? form : form->window());
        UseAll(ToolbarUses(form, bo->TableName() + QStringLiteral(" > ")));
        if (bo->DatasetIfCreated() && bo->State() != dsBrowse)
            bo->Cancel();
    }

    std::cout << "[ crawl ] " << FTriggered << " actions triggered (" << menus
              << " of the main window's menus, " << tiles << " of the tile popups, "
              << FTriggered - menus - tiles << " of the edit forms) in " << clock.elapsed() / 1000
              << " s; skipped or known faults of others: " << FSkipped.size() << "\n";
    for (const QString &s : std::as_const(FSkipped))
        std::cout << "[ skip  ] " << s.toStdString() << '\n';
    EXPECT_TRUE(Main) << "the main window was closed by: " << FCurrent.toStdString();
    EXPECT_GT(FTriggered, 100);
    EXPECT_TRUE(FFaults.isEmpty()) << FFaults.size() << " faults:\n" << FFaults.join(u'\n').toStdString();
}
