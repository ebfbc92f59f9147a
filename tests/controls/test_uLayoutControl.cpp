// The layout widget on its own: the arrangement text round trip and its merge with what code
// built, code-hidden items, hostile names, one arrangement per batch, the customise window and
// looks shared between layouts.
#include "controls/uLayoutControl.h"

#include "controls/uLayoutCustomize.h"
#include "data/uMemIni.h"
#include "data/uSystemSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A layout as code builds it: the items named, the memo in a group of its own.
std::unique_ptr<TvqLayoutControl> Build(const QStringList &aItems, bool aWithGroup = true)
{
    auto layout = std::make_unique<TvqLayoutControl>();
    // The additions are batched so that they cause one arrangement. The names matter more than the
    // captions here: a saved text finds its elements by name.
    layout->BeginUpdate();
    for (const QString &name : aItems)
        layout->AddItem(nullptr, name, new QLineEdit, name, true);
    if (aWithGroup) {
        // A null parent means the root, so the group follows the items there. The resulting order
        // is the items as given, then GroupNotes with ItemNotes inside it.
        TvqLayoutGroup *g = layout->AddGroup(nullptr, QStringLiteral("GroupNotes"), QStringLiteral("Notes"));
        layout->AddItem(g, QStringLiteral("ItemNotes"), new QLineEdit, QStringLiteral("Notes"), false);
    }
    layout->EndUpdate();
    return layout;
}

// Writes each element as Parent/Name, a parent before its children, and the root without a prefix.
// Comparing two such lists therefore checks order and nesting together.
QStringList Order(const TvqLayoutControl &aLayout)
{
    QStringList names;
    for (TvqLayoutElement *e : aLayout.AbsoluteElements())
        names << (e->Parent() ? e->Parent()->Name() + u'/' : QString()) + e->Name();
    return names;
}

// Changes one of each thing a text must carry: place, parent, direction, tabs, caption and
// visibility. It then loads the text into a second layout that code built in the default way, so
// whatever matches can only have come from the text.
TEST(LayoutControl, SavedArrangementLoadsIntoTheSameCode)
{
    auto layout = Build({QStringLiteral("ItemA"), QStringLiteral("ItemB"), QStringLiteral("ItemC")});
    TvqLayoutGroup *notes = layout->FindGroup(QStringLiteral("GroupNotes"));
    ASSERT_TRUE(notes);
    // Index 0 puts ItemC before ItemNotes, and the next move puts the group first in the root. The
    // order becomes GroupNotes with ItemC and ItemNotes, then ItemA, then ItemB.
    layout->MoveElement(layout->FindElement(QStringLiteral("ItemC")), notes, 0);
    layout->MoveElement(notes, layout->Root(), 0);
    notes->SetDirection(TvqLayoutDirection::Horizontal);
    notes->SetTabbed(true);
    // An ini text holds one value per line, so the line break in the caption has to be escaped on
    // saving and restored on loading.
    notes->SetCaption(QStringLiteral("Notes & more\r\nsecond line"));
    layout->FindElement(QStringLiteral("ItemB"))->SetUserVisible(false);
    TvqMemIni ini;
    // A section that does not belong to the layout, written first so that saving has a chance to
    // wipe it.
    ini.WriteString(QStringLiteral("SamplesName"), QStringLiteral("Bold"), QStringLiteral("1"));
    layout->SaveArrangement(ini);
    EXPECT_EQ(ini.ReadString(QStringLiteral("SamplesName"), QStringLiteral("Bold"), QString()),
              QStringLiteral("1"))
        << "the controls' keys stay beside the arrangement";

    auto again = Build({QStringLiteral("ItemA"), QStringLiteral("ItemB"), QStringLiteral("ItemC")});
    TvqMemIni read;
    // Goes through the text form instead of handing over the same object, so quoting and escaping
    // are tested too.
    read.SetAsString(ini.AsString());
    ASSERT_TRUE(again->LoadArrangement(read));
    EXPECT_EQ(Order(*again), Order(*layout));
    TvqLayoutGroup *g = again->FindGroup(QStringLiteral("GroupNotes"));
    EXPECT_EQ(g->Direction(), TvqLayoutDirection::Horizontal);
    EXPECT_TRUE(g->Tabbed());
    EXPECT_EQ(g->Caption(), QStringLiteral("Notes & more\r\nsecond line"));
    EXPECT_FALSE(again->FindElement(QStringLiteral("ItemB"))->UserVisible());
    EXPECT_TRUE(again->FindElement(QStringLiteral("ItemA"))->UserVisible());
}

// A stored text can be older than the code that loads it. Names the text knows follow its order,
// names that are gone are skipped, and new ones must still appear somewhere sensible.
TEST(LayoutControl, LoadingMergesWithWhatCodeBuilt)
{
    auto layout = Build({QStringLiteral("ItemA"), QStringLiteral("ItemB"), QStringLiteral("ItemC")});
    // Without an index the element goes to the end, so the saved root reads ItemB, ItemC,
    // GroupNotes, ItemA.
    layout->MoveElement(layout->FindElement(QStringLiteral("ItemA")), layout->Root()); // A to the end
    TvqMemIni ini;
    layout->SaveArrangement(ini);

    // Code now drops B and adds D between A and C.
    auto changed = Build({QStringLiteral("ItemA"), QStringLiteral("ItemD"), QStringLiteral("ItemC")});
    ASSERT_TRUE(changed->LoadArrangement(ini));
    // ItemB drops out, leaving ItemC, GroupNotes, ItemA. ItemD was second in code and is put
    // second again, which gives ItemC, ItemD, GroupNotes, ItemA.
    EXPECT_EQ(Order(*changed),
              (QStringList{QStringLiteral("Root"), QStringLiteral("Root/ItemC"), QStringLiteral("Root/ItemD"),
                           QStringLiteral("Root/GroupNotes"), QStringLiteral("GroupNotes/ItemNotes"),
                           QStringLiteral("Root/ItemA")}))
        << "the stored order holds for what it names, D keeps its place in code, B is ignored";
}

TEST(LayoutControl, UnreadableTextsLeaveTheCodesArrangement)
{
    // An empty text, a text without sections, a text that says nothing about the root's members,
    // and a broken list that names nothing this layout has.
    const QString texts[] = {QString(), QStringLiteral("not an ini text at all"),
                             QStringLiteral("[Layout]\r\nHidden=ItemA\r\n"),
                             QStringLiteral("[Layout.Root]\r\nItems=\"unclosed, ItemZ\r\n")};
    for (const QString &text : texts) {
        // A new layout for each text, so that one bad text cannot affect the result of the next.
        auto layout = Build({QStringLiteral("ItemA"), QStringLiteral("ItemB")});
        const QStringList before = Order(*layout);
        TvqMemIni ini;
        ini.SetAsString(text);
        layout->LoadArrangement(ini);
        EXPECT_EQ(Order(*layout), before) << text.toStdString();
    }
}

// The text describes a loop: GroupOuter holds GroupNotes and Root, while GroupNotes holds
// GroupOuter. Followed blindly, this would never end or would cut the groups off from the root.
TEST(LayoutControl, TextsThatNestAGroupInItselfEndWithAWholeTree)
{
    auto layout = Build({QStringLiteral("ItemA")});
    layout->AddGroup(nullptr, QStringLiteral("GroupOuter"), QStringLiteral("Outer"));
    TvqMemIni ini;
    ini.SetAsString(
        QStringLiteral("[Layout.Root]\r\nItems=GroupOuter\r\n[Layout.GroupOuter]\r\nItems=GroupNotes,Root\r\n"
                       "[Layout.GroupNotes]\r\nItems=GroupOuter,ItemNotes,ItemA,ItemA\r\n"));
    ASSERT_TRUE(layout->LoadArrangement(ini));
    const QList<TvqLayoutElement *> all = layout->AbsoluteElements();
    // The five are Root, GroupOuter, GroupNotes, ItemNotes and ItemA. ItemA is listed twice in the
    // text but may have just one place.
    EXPECT_EQ(all.size(), 5) << "each element once";
    EXPECT_EQ(layout->FindElement(QStringLiteral("ItemA"))->Parent()->Name(), QStringLiteral("GroupNotes"));
}

// Visibility has two separate sources, the user's choice and the code's. An element shows only
// when both allow it, and a stored arrangement may change just the first.
TEST(LayoutControl, WhatCodeHidStaysHiddenAndIsNeverSaved)
{
    auto layout = Build({QStringLiteral("ItemA"), QStringLiteral("ItemSecret")});
    TvqMemIni ini;
    layout->SaveArrangement(ini); // the secret was visible then
    layout->FindElement(QStringLiteral("ItemSecret"))->SetCodeHidden(true);
    ASSERT_TRUE(layout->LoadArrangement(ini));
    TvqLayoutElement *secret = layout->FindElement(QStringLiteral("ItemSecret"));
    EXPECT_TRUE(secret->UserVisible());
    EXPECT_FALSE(secret->IsVisible()) << "a stored \"visible\" does not show what code hid";
    layout->Arrange();
    // The layout is never shown here, so isVisible would be false for every frame. isVisibleTo
    // asks whether the frame would show if the layout did.
    EXPECT_FALSE(secret->Frame()->isVisibleTo(layout.get()));
    TvqMemIni saved;
    layout->SaveArrangement(saved);
    // The default "?" separates a missing key from an empty one: the key must be there and must
    // not name the secret item.
    EXPECT_EQ(saved.ReadString(QStringLiteral("Layout"), QStringLiteral("Hidden"), QStringLiteral("?")),
              QString());
}

// Names are used as list entries and in section headings, so each character with a meaning in the
// text must come back unchanged: quotes, commas, brackets, equals signs, backslashes and line
// breaks. The last name tests length instead.
TEST(LayoutControl, HostileNamesSurviveTheText)
{
    const QString names[] = {QStringLiteral("Item\"quoted\""),
                             QStringLiteral("Item, comma"),
                             QStringLiteral("Item]bracket[=x"),
                             QStringLiteral("Item\\back\\"),
                             QStringLiteral("ItemÆrø ✓ 名前"),
                             QStringLiteral("Item line\r\nbreak"),
                             QStringLiteral("Item") + QString(100000, u'x')};
    auto layout = std::make_unique<TvqLayoutControl>();
    // A group's name becomes part of a section heading such as [Layout.Root], so a closing bracket
    // inside it must not end the heading early.
    TvqLayoutGroup *group =
        layout->AddGroup(nullptr, QStringLiteral("Group]; [x"), QStringLiteral("Caption"));
    for (const QString &name : names)
        layout->AddItem(group, name, new QLineEdit, name, true);
    layout->MoveElement(layout->FindElement(names[0]), group); // first to last
    // Hides the longest name, so that it passes through the list of hidden elements as well as the
    // list of members.
    layout->FindElement(names[6])->SetUserVisible(false);
    TvqMemIni ini;
    layout->SaveArrangement(ini);

    auto again = std::make_unique<TvqLayoutControl>();
    TvqLayoutGroup *g2 = again->AddGroup(nullptr, QStringLiteral("Group]; [x"), QStringLiteral("Caption"));
    for (const QString &name : names)
        again->AddItem(g2, name, new QLineEdit, name, true);
    TvqMemIni read;
    read.SetAsString(ini.AsString());
    ASSERT_TRUE(again->LoadArrangement(read));
    EXPECT_EQ(Order(*again), Order(*layout));
    EXPECT_FALSE(again->FindElement(names[6])->UserVisible());
}

// Counts arrangements around a batch of fifty additions. Without batching, each addition could
// cause its own arrangement and large forms would open slowly.
TEST(LayoutControl, ABatchArrangesOnce)
{
    TvqLayoutControl layout;
    layout.show();
    // Lets the arrangement caused by showing the layout finish first, or it would be counted with
    // the batch.
    QApplication::processEvents();
    const int before = layout.ArrangeCount();
    layout.BeginUpdate();
    for (int i = 0; i < 50; ++i)
        layout.AddItem(nullptr, QStringLiteral("Item%1").arg(i), new QLineEdit, QString::number(i), true);
    layout.EndUpdate();
    QApplication::processEvents();
    EXPECT_EQ(layout.ArrangeCount(), before + 1);
    // A second pass through the event loop would reveal an arrangement that keeps requesting
    // another.
    QApplication::processEvents();
    EXPECT_EQ(layout.ArrangeCount(), before + 1) << "nothing left to arrange";
}

// The pages follow the group's members in order and take their captions as titles. GroupNotes is
// moved in before GroupOther is added, so it is page 0.
TEST(LayoutControl, TabbedGroupsShowTheirMembersAsPages)
{
    auto layout = Build({QStringLiteral("ItemA")});
    TvqLayoutGroup *tabs = layout->AddGroup(nullptr, QStringLiteral("GroupTabs"), QStringLiteral("Tabs"));
    layout->MoveElement(layout->FindElement(QStringLiteral("GroupNotes")), tabs);
    TvqLayoutGroup *other = layout->AddGroup(tabs, QStringLiteral("GroupOther"), QStringLiteral("Other"));
    layout->AddItem(other, QStringLiteral("ItemB"), new QLineEdit, QStringLiteral("B"), true);
    tabs->SetTabbed(true);
    layout->Arrange();
    ASSERT_EQ(tabs->Tabs()->count(), 2);
    EXPECT_EQ(tabs->Tabs()->tabText(0), QStringLiteral("Notes"));
    EXPECT_EQ(tabs->Tabs()->tabText(1), QStringLiteral("Other"));
    other->SetUserVisible(false);
    // The change of visibility is applied to the pages at once instead of waiting for the event
    // loop.
    layout->Arrange();
    EXPECT_EQ(tabs->Tabs()->count(), 1) << "a hidden member has no page";
}

// Edits are made in the window's own tree and reach the layout through Apply. The second half
// removes a group that code builds, then checks that the removal survives a save and a load.
TEST(LayoutControl, TheCustomiseWindowRearrangesTheLayout)
{
    auto layout = Build({QStringLiteral("ItemA"), QStringLiteral("ItemB"), QStringLiteral("ItemC")});
    layout->FindElement(QStringLiteral("ItemC"))->SetCodeHidden(true);
    TvqLayoutCustomizeForm form(layout.get());
    EXPECT_FALSE(form.Node(QStringLiteral("ItemC"))) << "what code hid is not offered";
    // The new group is made with the root as the current item, so the selection has to be set
    // first.
    form.Tree->setCurrentItem(form.Node(QStringLiteral("Root")));
    const QString made = form.NewGroup(QStringLiteral("Side by side"));
    // Each move adds at the end of the group, so ItemB, moved first, becomes its first child.
    ASSERT_TRUE(form.MoveNode(QStringLiteral("ItemB"), made));
    ASSERT_TRUE(form.MoveNode(QStringLiteral("ItemA"), made));
    EXPECT_FALSE(form.MoveNode(made, made)) << "a group cannot hold itself";
    // The direction box works on the current item, so the group is selected before index 1,
    // horizontal, is chosen.
    form.Tree->setCurrentItem(form.Node(made));
    form.cbDirection->setCurrentIndex(1);
    form.Node(QStringLiteral("ItemNotes"))->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(form.RenameGroup(QStringLiteral("GroupNotes"), QStringLiteral("Remarks")));
    form.Apply();

    TvqLayoutGroup *group = layout->FindGroup(made);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->UserMade);
    EXPECT_EQ(group->Caption(), QStringLiteral("Side by side"));
    EXPECT_EQ(group->Direction(), TvqLayoutDirection::Horizontal);
    ASSERT_EQ(group->Children().size(), 2);
    EXPECT_EQ(group->Children()[0]->Name(), QStringLiteral("ItemB"));
    EXPECT_FALSE(layout->FindElement(QStringLiteral("ItemNotes"))->UserVisible());
    EXPECT_EQ(layout->FindGroup(QStringLiteral("GroupNotes"))->Caption(), QStringLiteral("Remarks"));
    // ItemC was not in the tree, and applying the tree must not clear the mark that code set on
    // it.
    EXPECT_TRUE(layout->FindElement(QStringLiteral("ItemC"))->CodeHidden());

    // Removing a group keeps its members, in its place; the removal holds in a saved text.
    form.Reload();
    ASSERT_TRUE(form.RemoveGroup(QStringLiteral("GroupNotes")));
    form.Apply();
    EXPECT_FALSE(layout->FindGroup(QStringLiteral("GroupNotes")));
    EXPECT_EQ(layout->FindElement(QStringLiteral("ItemNotes"))->Parent(), layout->Root());
    TvqMemIni saved;
    layout->SaveArrangement(saved);
    // Code builds GroupNotes here once more and knows nothing of the user's group. Loading must
    // therefore take the first away and create the second.
    auto fresh = Build({QStringLiteral("ItemA"), QStringLiteral("ItemB"), QStringLiteral("ItemC")});
    ASSERT_TRUE(fresh->LoadArrangement(saved));
    EXPECT_FALSE(fresh->FindGroup(QStringLiteral("GroupNotes")));
    EXPECT_TRUE(fresh->FindGroup(made));
}

// Layouts keep a pointer to a look, not a copy of it. The looks are declared before the layouts
// and so are destroyed after them.
TEST(LayoutControl, LayoutsShowingOneLookFollowItsChanges)
{
    TvqLayoutLookAndFeel look;
    look.GroupColor = QColor(Qt::white);
    // Starts with the same colour as the first look, so the result shows that layouts are matched
    // by the look object and not by its values.
    TvqLayoutLookAndFeel other;
    other.GroupColor = QColor(Qt::white);
    auto a = Build({QStringLiteral("ItemA")});
    auto b = Build({QStringLiteral("ItemA")});
    auto c = Build({QStringLiteral("ItemA")});
    a->SetLookAndFeel(&look);
    b->SetLookAndFeel(&look);
    c->SetLookAndFeel(&other);
    look.GroupColor = QColor(0x11, 0x22, 0x33);
    // Assigning the colour is a plain write that notifies nobody; this call makes the layouts
    // using the look take up the new value.
    LayoutLookAndFeelChanged(&look);
    // Reads the colour from the palette of the group's frame, which is what gets painted, rather
    // than from the look.
    const auto groupColour = [](TvqLayoutControl &l) {
        return l.FindGroup(QStringLiteral("GroupNotes"))->Frame()->palette().color(QPalette::Window);
    };
    EXPECT_EQ(groupColour(*a), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(groupColour(*b), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(groupColour(*c), QColor(Qt::white));
}

} // namespace
