// The page control: tab colours, caption lookups, hidden pages, the tab menu, pop-out and back, the
// change veto; the splitter, dot button and dialog button.
#include "foundation/uGUISubClasses.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QColor NextNice = ColorFromTColor(0x1FFFFFFF); // clNone asks for the next nice colour

// Lists the captions of the visible sheets in page order. Hidden sheets stay in Pages(), so the
// size of that list alone would not show what the user sees.
QStringList Shown(const TvqPageControl &pc)
{
    QStringList captions;
    for (TvqTabSheet *sheet : pc.Pages())
        if (sheet->TabVisible)
            captions << sheet->Caption();
    return captions;
}

} // namespace

TEST(PageControl, TabColoursCycleThroughTheNiceColours)
{
    QWidget owner;
    TvqPageControl pc(&owner);
    // Written as TColor numbers, blue in the high byte. The eleventh entry repeats the first,
    // which proves that the cycle has ten colours and then starts again.
    const qint32 expected[] = {0xDCD2D7, 0xC8E6F5, 0xDCD2EB, 0xC8F5D7, 0xFFC8C8, 0xA8DEDF,
                               0xDCDCC0, 0xF9CCD9, 0xD4D4D4, 0xF0D7C8, 0xDCD2D7};
    for (qint32 colour : expected) {
        TvqTabSheet *sheet = pc.AddTab(QStringLiteral("Tab"), nullptr, -1, NextNice, false);
        EXPECT_EQ(TColorFromColor(sheet->TabColor), colour);
    }
    // A given colour is kept and does not move the cycle on.
    TvqTabSheet *given = pc.AddTab(QStringLiteral("Given"), nullptr, -1, ColorFromTColor(0xC0DCC0), true);
    EXPECT_EQ(TColorFromColor(given->TabColor), 0xC0DCC0);
    // Eleven automatic tabs have used the ten colours and then the first again, so the next is the
    // second, 0xC8E6F5. Had the given colour moved the cycle on, this would be 0xDCD2EB. The
    // sheet's image number 3 plays no part in the colour.
    EXPECT_EQ(TColorFromColor(pc.NewTab(QStringLiteral("New"), 3, false)->TabColor), 0xC8E6F5);

    // The formal style answers white for the same request. Three tabs are added to show that no
    // cycle runs behind it.
    TvqPageControl formal(&owner, Qt::Alignment(), pcsFormal);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(formal.AddTab(QStringLiteral("F"), nullptr, -1, NextNice, false)->TabColor,
                  QColor(Qt::white));
}

TEST(PageControl, PagesAreFoundShownAndHiddenByCaption)
{
    QWidget owner;
    TvqPageControl pc(&owner);
    // Created without a parent because AddTab places it on the new sheet. From then on the sheet
    // owns and deletes it.
    auto *label = new QLabel(QStringLiteral("content"));
    TvqTabSheet *entities = pc.AddTab(QStringLiteral("System Entities"), label, 70, NextNice, false);
    // Two sheets share one caption on purpose: a lookup answers the first of them, while hiding
    // and showing by caption act on both.
    TvqTabSheet *first = pc.NewTab(QStringLiteral("Customers"), -1, true);
    TvqTabSheet *second = pc.NewTab(QStringLiteral("Customers"), -1, true);
    pc.NewTab(QStringLiteral("Products"), -1, true);
    EXPECT_EQ(label->parentWidget(), entities);
    EXPECT_EQ(entities->PageControl(), &pc);
    EXPECT_FALSE(pc.tabIcon(0).isNull());

    EXPECT_EQ(pc.PageByCaption(QStringLiteral("Customers")), first);
    // Captions must match exactly: a different case or a trailing space finds nothing.
    EXPECT_EQ(pc.PageByCaption(QStringLiteral("customers")), nullptr);
    EXPECT_FALSE(pc.PageExists(QStringLiteral("Customers ")));

    // The second "Customers" sheet is made current so that hiding it forces the control to choose
    // another page. The check below expects "System Entities", not "Products".
    pc.setCurrentWidget(second);
    EXPECT_TRUE(pc.HidePage(QStringLiteral("Customers")));
    EXPECT_EQ(Shown(pc), (QStringList{"System Entities", "Products"}));
    EXPECT_EQ(pc.ActivePage(), entities);
    // The index counts visible sheets only. "Products" is fourth in the control but second among
    // the visible ones, so it answers to 1, and 2 is already past the end.
    EXPECT_EQ(pc.GetVisiblePages(1)->Caption(), QStringLiteral("Products"));
    EXPECT_EQ(pc.GetVisiblePages(2), nullptr);
    EXPECT_FALSE(pc.HidePage(QStringLiteral("Nothing")));

    // With false as second argument the sheets reappear but the active page stays as it was. Both
    // "Customers" sheets return, which brings the visible count from 2 back to 4.
    EXPECT_TRUE(pc.ShowPage(QStringLiteral("Customers"), false));
    EXPECT_EQ(pc.ActivePage(), entities);
    EXPECT_EQ(Shown(pc).size(), 4);
    EXPECT_TRUE(pc.SendFocusToPage(QStringLiteral("Customers")));
    // Compared by caption because two sheets carry it; the test does not settle which of them gets
    // the focus.
    EXPECT_EQ(pc.ActivePage()->Caption(), QStringLiteral("Customers"));
    EXPECT_FALSE(pc.SendFocusToPage(QStringLiteral("Nothing")));

    // Going back to the entities page also takes one sheet out of view: four were visible before
    // the call and three are left.
    pc.ReturnToViewEntities(nullptr);
    EXPECT_EQ(pc.ActivePage(), entities);
    EXPECT_EQ(Shown(pc).size(), 3);
}

TEST(PageControl, CloseIsOfferedOnlyOnCloseableSheetsAndHidesThem)
{
    QWidget owner;
    TvqPageControl pc(&owner);
    TvqTabSheet *fixed = pc.NewTab(QStringLiteral("Fixed"), -1, false);
    TvqTabSheet *closeable = pc.NewTab(QStringLiteral("Closeable"), -1, true);
    EXPECT_EQ(pc.PopupMenu->ItemByCaption(QStringLiteral("Pop Out")), pc.miPopOut);
    EXPECT_EQ(TvqPopupMenu::ImageIndex(pc.miPopOut), 327);
    EXPECT_FALSE(pc.miCloseTab->isEnabled());
    pc.SetActivePage(fixed);
    // The menu is not really shown here, so its popup handler is called by hand. That call brings
    // the close item into line with the active page, and therefore has to follow SetActivePage.
    pc.PopupMenuPopup();
    EXPECT_FALSE(pc.miCloseTab->isEnabled());
    pc.SetActivePage(closeable);
    pc.PopupMenuPopup();
    EXPECT_TRUE(pc.miCloseTab->isEnabled());
    pc.miCloseTab->trigger();
    EXPECT_FALSE(closeable->TabVisible);
    EXPECT_EQ(pc.ActivePage(), fixed);
    EXPECT_EQ(pc.Pages().size(), 2); // hidden, not freed
}

TEST(PageControl, APoppedOutSheetComesBackToItsPlace)
{
    QWidget owner;
    TvqPageControl pc(&owner);
    TvqPageControl empty(&owner);
    TvqScriptedResponder responder;
    // While this scope lives, dialogs go to the scripted responder, which records them in Asked
    // instead of waiting for a user.
    TvqScopedResponder scope(responder);
    empty.PopOutClick();
    ASSERT_EQ(responder.Asked.size(), 1);
    EXPECT_EQ(responder.Asked[0].Text, QStringLiteral("No page yet assigned ... cancelling"));
    EXPECT_FALSE(empty.PopOutForm);

    pc.NewTab(QStringLiteral("One"), -1, false);
    TvqTabSheet *two = pc.NewTab(QStringLiteral("Two"), -1, false);
    pc.NewTab(QStringLiteral("Three"), -1, false);
    // The middle sheet is popped out because only there can a return to the old place be told from
    // a return to the front or the end.
    pc.SetActivePage(two);
    pc.PopOutClick();
    ASSERT_TRUE(pc.PopOutForm);
    EXPECT_EQ(pc.PopOutForm->objectName(), QStringLiteral("PageControlPopOutForm"));
    EXPECT_EQ(pc.PopOutForm->parent(), &pc);
    EXPECT_EQ(pc.PopOutForm->Sheet(), two);
    // While it is out, the sheet belongs to no page control but remembers the one it came from,
    // which tells it where to go back.
    EXPECT_EQ(two->OriginalPageControl(), &pc);
    EXPECT_EQ(two->PageControl(), nullptr);
    EXPECT_EQ(Shown(pc), (QStringList{"One", "Three"}));
    EXPECT_EQ(pc.ActivePage()->Caption(), QStringLiteral("One"));
    // Closing the window puts the sheet back at once, between its old neighbours and active again.
    // The form object outlives the close and merely holds no sheet, so it can still be read below.
    pc.PopOutForm->close();
    EXPECT_EQ(Shown(pc), (QStringList{"One", "Two", "Three"}));
    EXPECT_EQ(pc.ActivePage(), two);
    EXPECT_EQ(pc.PopOutForm->Sheet(), nullptr);
}

TEST(PageControl, TheChangeHookCanKeepTheCurrentPage)
{
    TvqPageControl pc(nullptr);
    pc.resize(400, 200);
    TvqTabSheet *editing = pc.NewTab(QStringLiteral("Editing"), -1, false);
    TvqTabSheet *other = pc.NewTab(QStringLiteral("Other"), -1, false);
    pc.show();
    bool allow = false;
    QList<std::pair<TvqTabSheet *, TvqTabSheet *>> asked;
    // The hook's answer decides: false keeps the current page. Both locals are captured by
    // reference, so the test can change allow between clicks and read what was asked.
    pc.OnChanging = [&](TvqTabSheet *current, TvqTabSheet *next) {
        asked.append(std::make_pair(current, next));
        return allow;
    };
    // The rectangle of the second tab, "Other", is read after show(). A real mouse click is needed
    // because the hook is asked about the user's changes.
    const QPoint otherTab = pc.TabBar()->tabRect(1).center();
    QTest::mouseClick(pc.TabBar(), Qt::LeftButton, {}, otherTab);
    EXPECT_EQ(pc.ActivePage(), editing);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], std::make_pair(editing, other));
    allow = true;
    QTest::mouseClick(pc.TabBar(), Qt::LeftButton, {}, otherTab);
    EXPECT_EQ(pc.ActivePage(), other);
    // A change the program makes itself is not asked.
    pc.SetActivePage(editing);
    EXPECT_EQ(asked.size(), 2);
}

TEST(SmallControls, SplitterDotButtonAndDialogButton)
{
    QWidget owner;
    struct Case
    {
        Qt::Alignment align;
        Qt::Orientation orientation;
    };
    // The alignment chooses the orientation: left gives side by side panes, bottom gives stacked
    // ones.
    for (const Case &c : {Case{Qt::AlignLeft, Qt::Horizontal}, Case{Qt::AlignBottom, Qt::Vertical}}) {
        TvqSplitter splitter(&owner, c.align);
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        EXPECT_EQ(splitter.orientation(), c.orientation);
        EXPECT_EQ(splitter.handleWidth(), 6);
        EXPECT_TRUE(splitter.opaqueResize());
    }

    struct Place
    {
        TvqPos pos;
        // True when the parent counts as a form. The button's top edge then starts at 22 instead
        // of 0, and the height passed in is the client height, 180.
        bool form;
        QRect rect;
    };
    // Parent 300 x 200 (a form's client area 296 x 180).
    const Place places[] = {
        {posTopLeft, true, QRect(0, 22, 28, 18)},      {posTopRight, false, QRect(270, 0, 28, 18)},
        {posBottomLeft, false, QRect(0, 180, 28, 18)}, {posBottomRight, true, QRect(266, 160, 28, 18)},
        {posLeft, false, QRect(0, 0, 28, 198)},        {posRight, true, QRect(270, 22, 28, 178)},
        {posBottom, false, QRect(0, 180, 298, 18)},    {posTop, true, QRect(0, 22, 298, 18)},
    };
    // Right and bottom positions keep a gap of 2. Bottom right in a form is 296 - 28 - 2 = 266 and
    // 180 - 18 - 2 = 160, while top right elsewhere is 300 - 28 - 2 = 270. The side positions
    // stretch: left is 200 - 2 = 198 high, and bottom is 300 - 2 = 298 wide.
    for (const Place &p : places)
        EXPECT_EQ(DotButtonGeometry(p.pos, QSize(28, 18), p.form ? 180 : 200, 300, 296, p.form), p.rect)
            << p.pos;

    QWidget form;
    form.resize(300, 200);
    int clicks = 0;
    TvqDotButton dots(
        &form, [&](QObject *) { ++clicks; }, posBottomRight, QStringLiteral("AB_DOTS"));
    EXPECT_EQ(dots.geometry(), QRect(300 - 28 - 2, 200 - 18 - 2, 28, 18));
    form.show();
    form.resize(400, 250);
    // Lets pending show and resize events run before the geometry is read. The button has to
    // follow its parent's corner without being told.
    QCoreApplication::processEvents();
    EXPECT_EQ(dots.geometry(), QRect(400 - 28 - 2, 250 - 18 - 2, 28, 18));
    // Either an icon or a caption is enough; the check fails only when the button would show
    // neither.
    EXPECT_FALSE(dots.icon().isNull() && dots.text().isEmpty());
    dots.click();
    EXPECT_EQ(clicks, 1);

    TvqButton button(&owner);
    EXPECT_EQ(button.height(), 30);
    EXPECT_TRUE(button.font().bold());
    EXPECT_EQ(button.font().family(), InterfaceSettings().GUIFontName);
    EXPECT_EQ(button.text(), QStringLiteral("&OK"));
}
