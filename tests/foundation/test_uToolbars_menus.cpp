// Popup menus, the chart menu and the shortcut links bar.
#include "foundation/uToolbars.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Seam.h"
#include "platform/ui/Chart.h"
#include "tests/support/ScriptedResponder.h"

#include <QBarSeries>
#include <QBarSet>
#include <QFile>
#include <QLegend>
#include <QPieSlice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives the slice labels in drawing order, so one comparison shows which slices were merged and
// where the merged one stands.
QStringList Labels(const QPieSeries *pie)
{
    QStringList labels;
    for (const QPieSlice *slice : pie->slices())
        labels << slice->label();
    return labels;
}

// Stands in for a saved chart definition: it keeps its series in a list and only notes that saving
// was requested.
struct FakeDefinition : TvqChartDefinition
{
    QList<TvqChartSeriesDefinition> Series;
    bool NeedToSave = false;
    TvqChartSeriesDefinition *GetChartSeries(int aIndex) override
    {
        // Answers null outside the list. The pointer leads into the list itself, so it is good
        // only until a series is added.
        return aIndex >= 0 && aIndex < Series.size() ? &Series[aIndex] : nullptr;
    }
    void SetNeedToSave(bool aNeedToSave) override { NeedToSave = aNeedToSave; }
};

// A chart of the framework's kind: its definition is found through the lookup.
struct FrameworkChart
{
    TChart Chart;
    FakeDefinition Definition;
    // Declared last, so it is destroyed first, before the chart and the definition that the lookup
    // refers to.
    TScopedSeam<TvqFoundationSeam> Seam{FoundationSeam()};
    FrameworkChart()
    {
        // Only this object's own chart has a definition; another chart gets null. The lambda holds
        // this, so the object must stay where it was built.
        Seam->ChartDefinitionLookup = [this](TChart *c) { return c == &Chart ? &Definition : nullptr; };
    }
    TPieSeries *AddPie()
    {
        auto *pie = new TPieSeries;
        // The values add up to 100, so each value is also its percentage. That keeps the merge
        // limits in the tests easy to follow.
        for (auto [label, value] : {std::pair{"North", 50.0}, {"South", 45.0}, {"East", 4.0}, {"West", 1.0}})
            pie->AddValue(QString::fromLatin1(label), value);
        Chart.AddSeries(pie);
        // Every series added to the chart gets an entry here in the same order, because the two
        // are matched by index.
        Definition.Series.append(TvqChartSeriesDefinition());
        return pie;
    }
    void AddBars()
    {
        auto *set = new QBarSet(QStringLiteral("Sales"));
        *set << 3 << 5 << 2;
        auto *bars = new QBarSeries;
        bars->append(set);
        Chart.AddSeries(bars);
        Definition.Series.append(TvqChartSeriesDefinition());
    }
};

} // namespace

TEST(Accelerators, EachItemOfAMenuGetsAKeyOfItsOwn)
{
    struct Case
    {
        const char *name;
        QStringList in;
        QStringList out;
    };
    // Keys are compared without regard to case and given from the first item on. "Open" takes O,
    // "Options" falls back to p, and "Print" then finds P taken and uses r. Keys already marked
    // are reserved before free ones are given out, so "Save" yields S to "&Send" although it
    // stands first.
    const Case cases[] = {
        {"first free letter", {"Open", "Options", "Print"}, {"&Open", "O&ptions", "P&rint"}},
        {"own key kept, others avoid it", {"Save", "&Send"}, {"S&ave", "&Send"}},
        {"later clash of own keys loses its key", {"&Copy", "&Cut"}, {"&Copy", "C&ut"}},
        {"separators untouched", {"Alpha", "-", ""}, {"&Alpha", "-", ""}},
        {"no letter free: none", {"A", "A"}, {"&A", "A"}},
        {"plain ampersand is not a key", {"Fish && Chips"}, {"&Fish && Chips"}},
        {"digits serve as keys", {"1st", "1st"}, {"&1st", "1&st"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AssignAccelerators(c.in), c.out) << c.name;
}

TEST(PopupMenu, ItemsAreFoundByCaptionWithoutTheirAmpersands)
{
    TvqPopupMenu menu;
    int clicks = 0;
    QObject *sender = nullptr;
    // The handler receives the action that was triggered, which lets one handler serve several
    // items.
    QAction *undo = menu.AddItem(QStringLiteral("&Undo"), [&](QObject *s) {
        ++clicks;
        sender = s;
    });
    // An empty handler is allowed. The other arguments are the hint, the image index and the
    // enabled state.
    QAction *redo = menu.AddItem(QStringLiteral("Redo"), {}, QStringLiteral("Do again"), 8, false);
    menu.AddSpacer();
    EXPECT_EQ(menu.ItemByCaption(QStringLiteral("Undo")), undo);
    // The search text is taken literally: an ampersand or another case finds nothing, and a
    // separator cannot be found by its dash.
    EXPECT_EQ(menu.ItemByCaption(QStringLiteral("&Undo")), nullptr);
    EXPECT_EQ(menu.ItemByCaption(QStringLiteral("undo")), nullptr);
    EXPECT_EQ(menu.ItemByCaption(QStringLiteral("-")), nullptr);
    // The automatic keys do not change what the items are found by, and a second pass gives the same.
    menu.RethinkHotkeys();
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo"));
    menu.RethinkHotkeys();
    EXPECT_EQ(redo->text(), QStringLiteral("&Redo"));
    EXPECT_EQ(menu.ItemByCaption(QStringLiteral("Redo")), redo);
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(redo->toolTip(), QStringLiteral("Do again"));
    undo->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, undo);
}

// Keys are given when the menu shows, after its aboutToShow handlers filled it, over the items it
// holds then; a shared action keys differently in each menu and, once the menu hides, has its
// caption back for everyone else.
TEST(PopupMenu, KeysBelongToTheShownMenuOnly)
{
    // Declared before the menus, so it outlives both of them, and owned by neither.
    QAction shared(QStringLiteral("Send Emails"));
    TvqPopupMenu first, second;
    first.AddItem(QStringLiteral("Show Settings"));
    // Fills the menu at the last moment, as real menus do. Removing the action first keeps it last
    // and single on each show; on the first show there is nothing to remove.
    QObject::connect(&first, &QMenu::aboutToShow, &first, [&first, &shared] {
        first.removeAction(&shared);
        first.addAction(&shared);
    });
    second.AddItem(QStringLiteral("Edit"));
    second.addAction(&shared);
    // The second round shows that nothing is left over from the first, neither in the caption nor
    // in the keys.
    for (int round = 1; round <= 2; ++round) {
        first.popup(QPoint(0, 0));
        ASSERT_TRUE(first.isVisible());
        // "Show Settings" has taken S, so the shared action falls back to its second letter.
        EXPECT_EQ(shared.text(), QStringLiteral("S&end Emails")) << round;
        first.hide();
        EXPECT_EQ(shared.text(), QStringLiteral("Send Emails")) << round;
        second.popup(QPoint(0, 0));
        // In this menu "Edit" holds E and S is free, so the same action gets its first letter.
        EXPECT_EQ(shared.text(), QStringLiteral("&Send Emails")) << round;
        EXPECT_EQ(second.actions().first()->text(), QStringLiteral("&Edit"));
        second.hide();
        EXPECT_EQ(shared.text(), QStringLiteral("Send Emails")) << round;
    }
    // A menu with the keys already given when it shows keeps them.
    TvqPopupMenu third;
    QAction *own = third.AddItem(QStringLiteral("&Own Key"));
    third.popup(QPoint(0, 0));
    EXPECT_EQ(own->text(), QStringLiteral("&Own Key"));
    third.hide();
    // Hiding gives back the caption the item had before the show, and that one already contained
    // its ampersand.
    EXPECT_EQ(own->text(), QStringLiteral("&Own Key"));
}

TEST(PopupMenu, ItemsShowThePictureOfTheirIndexInTheMenusList)
{
    TvqPopupMenu menu;
    TImageResourcesForm *images = ImageResources();
    ASSERT_EQ(menu.Images(), images->ToolbarImages);
    QAction *plain = menu.AddItem(QStringLiteral("Plain"));
    QAction *pictured = menu.AddItem(QStringLiteral("Pictured"), {}, {}, 60);
    EXPECT_TRUE(plain->icon().isNull());
    // An item added without an index reports -1 and has no icon.
    EXPECT_EQ(TvqPopupMenu::ImageIndex(plain), -1);
    EXPECT_EQ(pictured->icon().pixmap(16, 16).toImage(), images->ToolbarImages->Pixmap(60).toImage());
    // Items remember their index, not the picture, so changing the list redraws those already in
    // the menu.
    menu.SetImages(images->FrameworkImageList);
    EXPECT_EQ(pictured->icon().pixmap(16, 16).toImage(), images->FrameworkImageList->Pixmap(60).toImage());
    // An action of a given class, owned by the menu.
    auto *action =
        menu.AddActionItem<TLinkTableMenuItem>(QStringLiteral("Linked"), QStringLiteral("hint"), 5);
    // The menu is the parent and so deletes the action. Index and icon are set up as for ordinary
    // items.
    EXPECT_EQ(action->parent(), &menu);
    EXPECT_EQ(TvqPopupMenu::ImageIndex(action), 5);
    EXPECT_FALSE(action->icon().isNull());
}

TEST(ChartMenu, ItemsFollowTheChartsSeries)
{
    struct Case
    {
        const char *name;
        std::function<void(FrameworkChart &)> build;
        bool common; // 3D, axis, title, footer, legend and export
        bool pie;
    };
    // The common commands need at least one series. The pie commands look at the first series
    // only, so a pie that follows bars leaves them disabled.
    const Case cases[] = {
        {"no series", [](FrameworkChart &) {}, false, false},
        {"pie first", [](FrameworkChart &c) { c.AddPie(); }, true, true},
        {"bars first, pie later",
         [](FrameworkChart &c) {
             c.AddBars();
             c.AddPie();
         },
         true, false},
    };
    for (const Case &c : cases) {
        FrameworkChart chart;
        c.build(chart);
        // The chart becomes the menu's parent. The menu must be declared after it, so that it is
        // destroyed first; otherwise the chart would delete an object that lives on the stack.
        TvqChartMenu menu(&chart.Chart);
        EXPECT_EQ(menu.parent(), &chart.Chart) << c.name;
        menu.UpdateItems();
        for (QAction *item : {menu.mi3D, menu.miAxisVisible, menu.miSetTitle, menu.miSetFooterText,
                              menu.miShowHideLegend, menu.miToBMP, menu.miToJPEG})
            EXPECT_EQ(item->isEnabled(), c.common) << c.name << ' ' << item->text().toStdString();
        EXPECT_EQ(menu.miInsignificantLimit->isEnabled(), c.pie) << c.name;
        EXPECT_EQ(menu.miRotatePie->isEnabled(), c.pie) << c.name;
        // The marks command does not depend on the series and stays enabled even for an empty
        // chart.
        EXPECT_TRUE(menu.miShowHideMarks->isEnabled()) << c.name;
    }
    QWidget owner;
    // Without a chart each command must be disabled. Separators are skipped because they are not
    // commands.
    TvqChartMenu orphan(nullptr, &owner);
    orphan.UpdateItems();
    for (QAction *item : orphan.actions()) {
        if (!item->isSeparator()) {
            EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
        }
    }
}

TEST(ChartMenu, EachCommandFlipsTheChartAndItsSavedDefinition)
{
    struct Case
    {
        const char *name;
        // Runs the command directly; the two functions below read the same setting from the chart
        // and from the saved definition.
        std::function<void(TvqChartMenu &)> click;
        std::function<bool(const TChart &)> chartState;
        std::function<bool(const FakeDefinition &)> savedState;
    };
    const Case cases[] = {
        {"axis", [](TvqChartMenu &m) { m.AxisVisibleClick(); },
         [](const TChart &c) { return c.AxisVisible(); },
         [](const FakeDefinition &d) { return d.AxisVisible; }},
        {"legend", [](TvqChartMenu &m) { m.ShowHideLegendClick(); },
         [](const TChart &c) { return c.LegendVisible(); },
         [](const FakeDefinition &d) { return d.LegendVisible; }},
        {"3D", [](TvqChartMenu &m) { m.ThreeDClick(); }, [](const TChart &c) { return c.View3D(); },
         [](const FakeDefinition &d) { return d.View3D; }},
        {"marks", [](TvqChartMenu &m) { m.ShowHideMarksClick(); },
         [](const TChart &c) { return c.MarksVisible(0) && c.MarksVisible(1); },
         [](const FakeDefinition &d) { return d.Series[0].ShowMarks && d.Series[1].ShowMarks; }},
    };
    for (const Case &c : cases) {
        FrameworkChart chart;
        chart.AddBars();
        chart.AddPie();
        // The definition starts level with the chart. Afterwards the two must agree after each
        // click, and a mismatch points to the command.
        chart.Definition.AxisVisible = chart.Chart.AxisVisible();
        chart.Definition.LegendVisible = chart.Chart.LegendVisible();
        TvqChartMenu menu(&chart.Chart);
        const bool before = c.chartState(chart.Chart);
        c.click(menu);
        EXPECT_NE(c.chartState(chart.Chart), before) << c.name;
        EXPECT_EQ(c.savedState(chart.Definition), c.chartState(chart.Chart)) << c.name;
        EXPECT_TRUE(chart.Definition.NeedToSave) << c.name;
        // Cleared so that the second click has to raise it again by itself.
        chart.Definition.NeedToSave = false;
        c.click(menu);
        EXPECT_EQ(c.chartState(chart.Chart), before) << c.name;
        EXPECT_EQ(c.savedState(chart.Definition), before) << c.name;
        EXPECT_TRUE(chart.Definition.NeedToSave) << c.name;
    }
    // A chart that is not a framework chart changes without any definition.
    TChart plain;
    TvqChartMenu menu(&plain);
    const bool legend = plain.LegendVisible();
    menu.ShowHideLegendClick();
    EXPECT_NE(plain.LegendVisible(), legend);
}

TEST(ChartMenu, TitleFooterAndPieCommandsAskAndApply)
{
    FrameworkChart chart;
    TPieSeries *pie = chart.AddPie();
    TvqChartMenu menu(&chart.Chart);
    TvqScriptedResponder responder;
    TvqScopedResponder scope(responder);
    // Answers are used in the order the commands ask: title, footer, limit, degrees and then a
    // second limit, which is cancelled.
    responder.Answer(QStringLiteral("Sales by region\n2026"))
        .Answer(QStringLiteral("Quotes \" and \\ <b>"))
        .Answer(5)
        .Answer(45)
        .Cancel();
    // Hidden first, so the check below proves that entering a title also makes it visible.
    chart.Chart.SetTitleVisible(false);
    menu.SetChartTitleClick();
    // A line break in the answer splits the title into separate lines.
    EXPECT_EQ(chart.Chart.TitleLines(), (QStringList{"Sales by region", "2026"}));
    EXPECT_TRUE(chart.Chart.TitleVisible());
    EXPECT_EQ(chart.Definition.Title, chart.Chart.TitleLines());
    menu.SetFooterTextClick();
    // Quotes, a backslash and markup characters must reach the definition unchanged.
    EXPECT_EQ(chart.Definition.FooterText, QStringList{QStringLiteral("Quotes \" and \\ <b>")});

    EXPECT_EQ(Labels(pie), (QStringList{"North", "South", "East", "West"}));
    menu.InsignificantLimitClick(); // 5 percent: East (4) and West (1) merge
    EXPECT_EQ(Labels(pie), (QStringList{"North", "South", TPieSeries::OtherCaption()}));
    // The merged slice carries the sum of its parts: 4 + 1 = 5.
    EXPECT_DOUBLE_EQ(pie->slices().last()->value(), 5.0);
    menu.RotatePieClick();
    EXPECT_DOUBLE_EQ(pie->pieStartAngle(), 45.0);
    // The end angle moves with the start, 45 + 360 = 405, so the pie stays a full circle.
    EXPECT_DOUBLE_EQ(pie->pieEndAngle(), 405.0);
    // A cancelled number answers the start value: 2 percent merges only West.
    menu.InsignificantLimitClick();
    // "East" is back, so a new limit is applied to the original values and not to the slices
    // merged before. At 2 percent its 4 stays and only the 1 of "West" goes into the other slice.
    EXPECT_EQ(Labels(pie), (QStringList{"North", "South", "East", TPieSeries::OtherCaption()}));
    EXPECT_DOUBLE_EQ(pie->slices().last()->value(), 1.0);

    const QList<TvqDialogRequest> asked = responder.Asked;
    ASSERT_EQ(asked.size(), 5);
    EXPECT_EQ(asked[0].Caption, QStringLiteral("Enter text for the chart title"));
    EXPECT_EQ(asked[1].Caption, QStringLiteral("Enter text for the chart footer"));
    EXPECT_EQ(asked[2].Caption, QStringLiteral("Lower Limit"));
    // The value offered at the start, which is also what a cancelled prompt gives back.
    EXPECT_EQ(asked[2].Value.toInt(), 2);
    EXPECT_EQ(asked[3].Caption, QStringLiteral("Degrees to Rotate"));
    EXPECT_EQ(asked[3].Value.toInt(), 45);
}

TEST(ChartMenu, ExportWritesThePictureOrNothingWhenCancelled)
{
    FrameworkChart chart;
    chart.AddBars();
    // The exported picture takes the size of the chart widget, so a known size is set for the
    // checks below.
    chart.Chart.resize(320, 200);
    TvqChartMenu menu(&chart.Chart);
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("ChartExport.bmp"));
    const QString jpg = dir.filePath(QStringLiteral("ChartExport.jpg"));
    TvqScriptedResponder responder;
    TvqScopedResponder scope(responder);
    // Two file names for the first pair of exports, then two cancels for the second pair.
    responder.Answer(bmp).Answer(jpg).Cancel().Cancel();
    menu.ExportBMPClick();
    menu.ExportJPEGClick();
    // Reading the file back proves that it is a usable picture; a missing or broken file would
    // give an empty size.
    EXPECT_EQ(QImage(bmp).size(), QSize(320, 200));
    EXPECT_EQ(QImage(jpg).size(), QSize(320, 200));
    // Both files are removed first, so a file found after the cancelled exports could only have
    // been written by them.
    QFile::remove(bmp);
    QFile::remove(jpg);
    menu.ExportBMPClick();
    menu.ExportJPEGClick();
    EXPECT_FALSE(QFile::exists(bmp));
    EXPECT_FALSE(QFile::exists(jpg));
    ASSERT_EQ(responder.Asked.size(), 4);
    // The request carries the default extension and the file filter, in that order.
    EXPECT_EQ(responder.Asked[0].Items, (QStringList{"bmp", "Bitmap File|*.bmp"}));
    EXPECT_EQ(responder.Asked[0].Text, QStringLiteral("ChartExport"));
    EXPECT_EQ(responder.Asked[1].Items, (QStringList{"jpg", "JPEG File|*.jpg"}));
}

TEST(ShortcutLinksBar, AButtonOpensItsRecordThenClosesIt)
{
    TScopedSeam<TvqFoundationSeam> seam(FoundationSeam());
    // Set and cleared by the fake services, so a click is judged by what the earlier click left
    // open.
    QString open; // "Table:ID" of the record the fake edit window shows
    QStringList calls;
    TvqShortcutLinkServices &s = seam->ShortcutLinkServices;
    s.Exists = [](const QString &name) { return name == QLatin1String("Customers"); };
    // Both table and ID must match; another record of the same table does not count as showing.
    s.Showing = [&](const QString &name, int id) { return open == name + u':' + QString::number(id); };
    s.Close = [&](const QString &name) {
        calls << QStringLiteral("close ") + name;
        open.clear();
    };
    s.OpenUndocked = [&](const QString &name, int id) {
        calls << QStringLiteral("open %1 %2").arg(name).arg(id);
        open = name + u':' + QString::number(id);
    };
    s.ShowImage = [&](int id) { calls << QStringLiteral("image %1").arg(id); };

    QWidget window;
    TvqShortcutLinksBar bar(&window);
    // The first argument is the record's ID, which ends up in Tag and in the hint; the last one
    // names the table.
    TvqShortcutLinksBarButton *customer = bar.AddLink(42, 3, QStringLiteral("Customers"));
    // "Images" goes to ShowImage with its ID, although the fake Exists does not know such a table.
    TvqShortcutLinksBarButton *image = bar.AddLink(7, 5, QStringLiteral("Images"));
    TvqShortcutLinksBarButton *unknown = bar.AddLink(1, 5, QStringLiteral("NoSuchTable"));
    EXPECT_EQ(customer->toolTip(), QStringLiteral("\"Customers\" record, ID: 42"));
    EXPECT_EQ(customer->Tag, 42);
    EXPECT_FALSE(customer->icon().isNull());
    customer->click();
    // The first click left "Customers:42" open, so this one finds the record showing and closes
    // it.
    customer->click();
    image->click();
    unknown->click();
    // The unknown table adds no call: its button does nothing when clicked.
    EXPECT_EQ(calls, (QStringList{"open Customers 42", "close Customers", "image 7"}));

    EXPECT_EQ(bar.Buttons().size(), 3);
    // Clearing takes away the buttons and also the toolbar actions that hold them, and the bar can
    // be filled again afterwards.
    bar.Clear();
    EXPECT_TRUE(bar.Buttons().isEmpty());
    EXPECT_TRUE(bar.actions().isEmpty());
    bar.AddLink(43, 3, QStringLiteral("Customers"));
    EXPECT_EQ(bar.Buttons().size(), 1);
}
