// The framework toolbar: buttons found by caption and name, duplicates refused, moves, the close
// and exit button, the title, the standard business-object buttons, wrapping rows, the customise
// dialog writing the layout file, the window-height command and the text-edit buttons.
#include "foundation/uActions.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uToolbars.h"
#include "frameworkprompts_fixture.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Builds a toolbar on a bare window and checks how its buttons are named, found, refused, ordered,
// wrapped and written to a layout file. Tests add buttons through the bar's own calls and then
// read Controls() back, often as the object names that Names collects, because moves and the
// layout file both follow that order. Questions the toolbar asks go to responder: a test loads an
// answer before the click that asks, and looks at what was asked afterwards. ToolbarButtonNames
// runs the same fixture once for each caption in its table.
class ToolbarTest : public ::testing::Test
{
  protected:
    // The bar gets window as its parent, and a Qt parent deletes its children, so the fixture has
    // no delete of its own.
    ToolbarTest() : scope(responder) { bar = new TvqToolbar(&window); }

    // Hidden controls are listed too, since Controls() keeps them; the customising test relies on
    // this.
    static QStringList Names(const TvqToolbar &toolbar)
    {
        QStringList names;
        for (QWidget *w : toolbar.Controls())
            names << w->objectName();
        return names;
    }

    // Keep this above scope: members are built in declaration order and destroyed in reverse, so
    // scope always refers to a live responder.
    TvqScriptedResponder responder;
    TvqScopedResponder scope;
    QWidget window;
    TvqToolbar *bar = nullptr;
};

} // namespace

TEST_F(ToolbarTest, ButtonsByCaptionAndNameAndDuplicatesRefused)
{
    EXPECT_TRUE(bar->objectName().startsWith(QStringLiteral("vqToolbar_")));
    EXPECT_EQ(bar->TotalWidth(), 20);
    int clicks = 0;
    TvqToolButton *save = bar->AddButton(
        QStringLiteral("Save"), 60, [&](QObject *) { ++clicks; }, QStringLiteral("Save it"));
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->objectName(), QStringLiteral("Save"));
    // The disabled picture is the one after the normal picture: 60 gives 61.
    EXPECT_EQ(save->DisabledIndex, 61);
    save->click();
    EXPECT_EQ(clicks, 1);
    auto *label = new QLabel(QStringLiteral("&Total"));
    // The name differs from the caption "&Total", so the checks below can tell a match by name
    // from a match by caption.
    label->setObjectName(QStringLiteral("TotalLabel"));
    bar->AddControl(label);

    struct Row
    {
        const char *name;
        QString caption;
        bool added;
    } rows[] = {
        {"same caption with an accelerator", QStringLiteral("&Save"), false},
        {"a caption that names a label exactly", QStringLiteral("&Total"), false},
        {"the label's caption without its '&' is free", QStringLiteral("Total"), true},
        {"a component name", QStringLiteral("TotalLabel"), false},
        {"name would start with a digit", QStringLiteral("1st Item"), true},
        {"the same name from other punctuation", QStringLiteral("To-tal"), true},
        {"a new caption", QStringLiteral("&New Items"), true},
    };
    // The rows share one bar, so their order matters. "Total" is added in the third row and takes
    // that object name; "To-tal" would reduce to the same name and is still added, because its
    // caption is new.
    for (const Row &row : rows)
        EXPECT_EQ(bar->AddButton(row.caption, 1) != nullptr, row.added) << row.name;

    EXPECT_EQ(bar->ControlByCaption(QStringLiteral("SAVE")), nullptr) << "captions compare exactly";
    // Save is control 0 and the label control 1, so the button Total is control 2. The '&' alone
    // decides whether the button or the label is found.
    EXPECT_EQ(bar->ControlByCaption(QStringLiteral("Total")), bar->Controls()[2]);
    EXPECT_EQ(bar->ControlByCaption(QStringLiteral("&Total")), label);
    // No control shows "NewItems"; it is the object name of the button captioned "&New Items",
    // which was added last.
    EXPECT_EQ(bar->ControlByCaption(QStringLiteral("NewItems")), bar->Controls().last());
    // The accelerator sits on another letter than in "&New Items", and the button still counts as
    // the same caption.
    EXPECT_TRUE(bar->ButtonByCaptionExists(QStringLiteral("New &Items")));
    EXPECT_TRUE(bar->ButtonByCaptionExists(QStringLiteral("&Total"))) << "the button Total";
    EXPECT_FALSE(bar->ButtonByCaptionExists(QStringLiteral("TotalLabel"))) << "labels are no buttons";
    EXPECT_EQ(bar->IndexByCaption(QStringLiteral("Nothing")), -1);
}

// Every caption makes its button, named so no two children of the toolbar share a name.
struct ButtonNameCase
{
    const char *Label;
    QString Caption;
    // Blanks and punctuation drop out of a name, and a leading digit gets an underscore: "1st
    // Item" gives _1stItem. A caption with nothing else left uses the character's hex code, so '+'
    // gives _002b. An accented letter is coded in place, as in D_00e9lai. A name already taken
    // gets a number, as in Total2.
    QString Name;
};

// Each parameter gets a new fixture object and so a new bar, which keeps one caption's button from
// taking the name another case expects.
class ToolbarButtonNames : public ToolbarTest, public ::testing::WithParamInterface<ButtonNameCase>
{
};

TEST_P(ToolbarButtonNames, EveryCaptionMakesItsButton)
{
    // Takes the name Total beforehand, which is what makes the "To-tal" case end up as Total2. The
    // other cases are not affected by it.
    ASSERT_NE(bar->AddButton(QStringLiteral("Total"), 1), nullptr);
    int clicks = 0;
    TvqToolButton *button = bar->AddButton(GetParam().Caption, 80, [&](QObject *) { ++clicks; });
    ASSERT_NE(button, nullptr) << GetParam().Label;
    EXPECT_EQ(button->objectName(), GetParam().Name);
    EXPECT_EQ(button->text(), GetParam().Caption);
    EXPECT_EQ(bar->ControlByCaption(GetParam().Caption), button);
    button->click();
    button->click();
    EXPECT_EQ(clicks, 2);
    // A fresh name could be found for a second button, but the caption decides, and a refusal is a
    // null result and not an exception.
    EXPECT_EQ(bar->AddButton(GetParam().Caption, 80), nullptr) << "the caption shows already";
}

// The closing lambda names each run after Label, because gtest accepts only letters, digits and
// underscores there and captions such as "&+" would be rejected.
INSTANTIATE_TEST_SUITE_P(
    Captions, ToolbarButtonNames,
    ::testing::Values(ButtonNameCase{"ZoomIn", QStringLiteral("&+"), QStringLiteral("_002b")},
                      ButtonNameCase{"ZoomOut", QStringLiteral("&-"), QStringLiteral("_002d")},
                      ButtonNameCase{"LeadingDigit", QStringLiteral("1st Item"), QStringLiteral("_1stItem")},
                      ButtonNameCase{"NameTaken", QStringLiteral("To-tal"), QStringLiteral("Total2")},
                      ButtonNameCase{"Accented", QStringLiteral("D\u00e9lai"), QStringLiteral("D_00e9lai")},
                      ButtonNameCase{"Plain", QStringLiteral("&Print"), QStringLiteral("Print")}),
    [](const ::testing::TestParamInfo<ButtonNameCase> &aInfo) { return std::string(aInfo.param.Label); });

TEST_F(ToolbarTest, ABlankCaptionIsAnError)
{
    // A lone '&' is only an accelerator mark, so it counts as blank just like the null string.
    // Unlike a duplicate, which returns null, a blank caption throws.
    EXPECT_THROW(bar->AddButton(QStringLiteral("&"), 1), Exception);
    EXPECT_THROW(bar->AddButton(QString(), 1), Exception);
    // The exception must leave no half-made button in the list.
    EXPECT_TRUE(bar->Controls().isEmpty());
}

TEST_F(ToolbarTest, MovesWorkOnTheControlList)
{
    for (const char *caption : {"One", "Two", "Three", "Four"})
        bar->AddButton(QString::fromLatin1(caption), -1);
    // With an empty caption MoveToStart takes the last control, Four, to the front, and MoveToEnd
    // sends the first, again Four, to the back. The two calls cancel out.
    bar->MoveToStart(QString());
    EXPECT_EQ(Names(*bar), (QStringList{"Four", "One", "Two", "Three"}));
    bar->MoveToEnd(QString());
    EXPECT_EQ(Names(*bar), (QStringList{"One", "Two", "Three", "Four"}));
    // Three goes to the front, giving Three, One, Two, Four; then One goes to the end, giving
    // Three, Two, Four, One. An unknown caption changes nothing.
    bar->MoveTo(QStringLiteral("Three"), 0);
    bar->MoveToEnd(QStringLiteral("One"));
    bar->MoveTo(QStringLiteral("Missing"), 0);
    EXPECT_EQ(Names(*bar), (QStringList{"Three", "Two", "Four", "One"}));
    EXPECT_EQ(bar->IndexByCaption(QStringLiteral("Four")), 2);

    // The title stays last; its line breaks become blanks.
    bar->SetTitle(QStringLiteral("Orders\r\nfor May"));
    // Added between two SetTitle calls to cover a button that arrives when the title already
    // exists.
    bar->AddButton(QStringLiteral("Later"), -1);
    bar->SetTitle(QStringLiteral("Orders\r\nfor May"));
    EXPECT_EQ(bar->Controls().last(), bar->TitleLabel);
    // The pair "\r\n" becomes a single blank, and two blanks pad the title on each side.
    EXPECT_EQ(bar->TitleLabel->text(), QStringLiteral("  Orders for May  "));
    EXPECT_LT(bar->IndexByCaption(QStringLiteral("Later")), bar->Controls().indexOf(bar->TitleLabel));
}

TEST_F(ToolbarTest, CloseAndExitShareOneButtonAtTheStart)
{
    // Gives the close button something to get in front of; on an empty bar, being first would
    // prove nothing.
    bar->AddButton(QStringLiteral("First"), -1);
    int closed = 0;
    bar->AddClose([&](QObject *) { ++closed; }, 9, QStringLiteral("&Close"));
    EXPECT_EQ(bar->Controls().first(), bar->tbClose);
    bar->tbClose->click();
    EXPECT_EQ(closed, 1);

    QMainWindow main;
    // Shown so that the visibility check at the end can fail. The fixture's own window is a plain
    // QWidget, so this is the only QMainWindow the test makes.
    main.show();
    // Reuses the close button: name, caption and picture change, and the bar still has two
    // controls.
    bar->AddExit();
    EXPECT_EQ(bar->tbClose->objectName(), QStringLiteral("Exit"));
    EXPECT_EQ(bar->tbClose->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(bar->tbClose->ImageIndex, 10);
    EXPECT_EQ(bar->Controls().first(), bar->tbClose);
    EXPECT_EQ(bar->Controls().size(), 2);
    bar->tbClose->click();
    // The count stays at 1, so the handler given to AddClose no longer runs once the button has
    // become Exit.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(main.isVisible()) << "exit with no handler closes the main window";
}

TEST_F(ToolbarTest, TheStandardBusinessObjectButtons)
{
    bar->CreateBusObjItems();
    // Must run before rows is filled, since the table copies the button and menu pointers as they
    // are at that moment.
    struct Row
    {
        TvqToolButton *button;
        TvqPopupMenu *menu;
        const char *caption;
        int image;
        bool visible;
    } rows[] = {
        {bar->tbRecent, bar->pmRecent, "Recent &Items", 206, true},
        {bar->tbNewItems, bar->pmNewItems, "&New Items", 105, false},
        {bar->tbGridItems, bar->pmGridItems, "&Grid Items", 36, false},
        {bar->tbLinkTableItems, bar->pmLinkTableItems, "Data &Lists", 71, false},
        {bar->tbActions, bar->pmActions, "Act&ions", 30, false},
        {bar->tbPrintReports, bar->pmPrintReports, "P&rint / Export", 26, false},
        {bar->tbDashboards, bar->pmDashboards, "&Dashboards", 219, false},
    };
    ASSERT_EQ(bar->Controls().size(), 7);
    for (int i = 0; i < 7; ++i) {
        const Row &row = rows[i];
        ASSERT_NE(row.button, nullptr) << row.caption;
        EXPECT_EQ(bar->Controls()[i], row.button) << row.caption;
        EXPECT_EQ(row.button->text(), QString::fromLatin1(row.caption));
        EXPECT_EQ(row.button->ImageIndex, row.image) << row.caption;
        // isHidden tells whether the button itself was hidden. isVisible would be false for all
        // seven, because the window is never shown. Only Recent Items starts out visible; the
        // others start hidden.
        EXPECT_EQ(!row.button->isHidden(), row.visible) << row.caption;
        EXPECT_EQ(row.button->menu(), row.menu) << row.caption;
        EXPECT_EQ(row.button->popupMode(), QToolButton::InstantPopup);
        EXPECT_EQ(row.menu->Images(), ImageResources()->FrameworkImageList) << row.caption;
    }

    int runs = 0;
    bar->AddAction(
        QStringLiteral("Post &Invoice"), [&](QObject *) { ++runs; }, QStringLiteral("hint"), 7, 12);
    // The same caption again is ignored: the menu keeps one item, and its data stays 7 from the
    // first call and not 0. Adding the item is also what brings the hidden Actions button into
    // view.
    bar->AddAction(QStringLiteral("Post &Invoice"), {}, QString(), 0, 0);
    EXPECT_FALSE(bar->tbActions->isHidden());
    ASSERT_EQ(bar->pmActions->actions().size(), 1);
    QAction *item = bar->pmActions->actions().first();
    // The item is named "mi" plus the caption without its '&' and blank.
    EXPECT_EQ(item->objectName(), QStringLiteral("miPostInvoice"));
    EXPECT_EQ(item->data().toInt(), 7);
    item->trigger();
    EXPECT_EQ(runs, 1);

    bar->AddCommentsFileNotesROMenuItem({});
    // A second call must not add a second entry, and the first is enough to show the Data Lists
    // button.
    bar->AddCommentsFileNotesROMenuItem({});
    EXPECT_FALSE(bar->tbLinkTableItems->isHidden());
    EXPECT_EQ(bar->pmLinkTableItems->actions().size(), 1);
    EXPECT_NE(qobject_cast<TROMenuItem *>(bar->pmLinkTableItems->actions().first()), nullptr);
}

TEST_F(ToolbarTest, RowsWrapAsTheWindowNarrows)
{
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(bar);
    // The stretch takes the spare height of the window, so the bar's height follows its rows.
    layout->addStretch();
    for (int i = 0; i < 12; ++i)
        bar->AddButton(QStringLiteral("Button %1").arg(i), 20);
    window.resize(1200, 300);
    window.show();
    // Lets pending layout and resize events run before the height is read; the second call does
    // the same after the window narrows.
    QApplication::processEvents();
    const int wide = bar->height();
    window.resize(300, 300);
    QApplication::processEvents();
    EXPECT_GT(bar->height(), wide * 2);
    // Wrapping must also keep each button inside the bar, so that none is cut off at the right
    // edge.
    for (QWidget *w : bar->Controls())
        EXPECT_LE(w->geometry().right(), bar->width()) << w->objectName().toStdString();
}

TEST_F(ToolbarTest, CustomisingWritesTheLayoutFile)
{
    QTemporaryDir dir;
    // Set before the first customising, so the layout is written to the temporary folder, which
    // goes away with dir.
    bar->IniFileName = dir.path() + QStringLiteral("/Halden-Toolbars.ini");
    for (const char *caption : {"Alpha", "Beta", "Gamma"})
        bar->AddButton(QString::fromLatin1(caption), -1);
    // With a single entry, first() below is sure to be the customise command.
    ASSERT_EQ(bar->ToolbarMenu->actions().size(), 1) << "not on a framework form";

    // The answer holds the chosen captions in their new order. Beta is left out, so it moves
    // behind the chosen ones and is hidden, but stays in the list.
    responder.Answer(QStringList{QStringLiteral("Gamma"), QStringLiteral("Alpha")});
    bar->ToolbarMenu->actions().first()->trigger();
    ASSERT_EQ(responder.AskedOf(TvqDialogKind::PickItems).size(), 1);
    EXPECT_EQ(Names(*bar), (QStringList{"Gamma", "Alpha", "Beta"}));
    EXPECT_TRUE(bar->Controls()[2]->isHidden());

    QFile file(bar->IniFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TMemIniFile ini;
    ini.SetText(QString::fromUtf8(file.readAll()));
    const QString section = bar->objectName();
    // The default of -1 keeps a missing key from passing as a stored value.
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("TextOptions"), -1), 2);
    EXPECT_EQ(ini.ReadInteger(section, QStringLiteral("Count"), -1), 3);
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Control0"), QString()), QStringLiteral("Gamma"));
    // "##" before the name marks a hidden control. Count includes it, so three entries are written
    // although two buttons show.
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Control2"), QString()), QStringLiteral("##Beta"));

    // A second toolbar adds its own section; closing without a choice still writes the layout.
    TvqToolbar other(&window);
    other.IniFileName = bar->IniFileName;
    other.AddButton(QStringLiteral("Delta"), -1);
    responder.Cancel();
    other.CustomizeToolbar();
    // Closing and opening again starts the read at the top of the file as the second toolbar left
    // it. The first toolbar's section must still be there.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ini.SetText(QString::fromUtf8(file.readAll()));
    EXPECT_TRUE(ini.SectionExists(section));
    EXPECT_EQ(ini.ReadString(other.objectName(), QStringLiteral("Control0"), QString()),
              QStringLiteral("Delta"));
}

TEST_F(ToolbarTest, WindowHeightOnFrameworkFormsOnly)
{
    TScopedSeam<TvqFoundationSeam> seam(FoundationSeam());
    // Any top-level widget now counts as a framework form: form does, while a child such as panel
    // does not. It is set before the toolbars are built because the menu is read straight after.
    seam->Toolbar.IsFrameworkForm = [](const QWidget *w) { return w && w->isWindow(); };
    QWidget form;
    form.resize(400, 300);
    TvqToolbar formBar(&form);
    QStringList items;
    for (QAction *a : formBar.ToolbarMenu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, (QStringList{"&Customize Toolbar", "-", "&Set Window Height", "&Pop out"}));

    responder.Answer(10);
    formBar.SetWindowHeight();
    // The answer of 10 is not taken as given; the form ends at 50, down from 300.
    EXPECT_EQ(form.height(), 50);
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Integer)[0].Caption,
              QStringLiteral("Pick a height for the current window"));

    QObject *poppedBy = nullptr;
    formBar.OnRequestPopOut = [&](QObject *sender) { poppedBy = sender; };
    formBar.ToolbarMenu->actions().last()->trigger();
    // The handler receives the menu action that was triggered, not the toolbar.
    EXPECT_EQ(poppedBy, formBar.ToolbarMenu->actions().last());

    // As a child of form this is not a window, so asking for a height ends in a message with the
    // error mark.
    QFrame panel(&form);
    TvqToolbar panelBar(&panel);
    panelBar.SetWindowHeight();
    EXPECT_TRUE(responder.AskedOf(TvqDialogKind::Message)
                    .last()
                    .Text.contains(QStringLiteral("[ERR: uToolbars 900]")));
}

TEST_F(ToolbarTest, TextControlsOpenWholeFilesAndSaveAsText)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/in.txt");
    // Covers what a careless read could spoil: Windows line ends, quotes, a backslash, a final
    // line break and an é stored as two UTF-8 bytes.
    const QByteArray content("line one\r\nline \"two\" \\ \xC3\xA9\r\n");
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(content);
    // Closing flushes the bytes to disk before the toolbar opens the same path.
    in.close();

    QPlainTextEdit memo(QStringLiteral("kept"), &window);
    bar->AddTextControls(&memo);
    EXPECT_EQ(Names(*bar), (QStringList{"Font", "Open", "Save", "FindReplace"}));
    EXPECT_EQ(bar->SearchMenu->actions().size(), 3);
    EXPECT_EQ(memo.contextMenuPolicy(), Qt::CustomContextMenu) << "the memo gets the search menu";

    responder.Cancel();
    qobject_cast<QToolButton *>(bar->ControlByCaption(QStringLiteral("&Open")))->click();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("kept")) << "a cancelled choice keeps the text";
    responder.Answer(path);
    qobject_cast<QToolButton *>(bar->ControlByCaption(QStringLiteral("&Open")))->click();
    // The memo hands its text back with plain "\n" breaks, so the expected text is brought to that
    // form before comparing.
    EXPECT_EQ(memo.toPlainText(),
              QString::fromUtf8(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // Created only now, because the two Open clicks above need their answers from responder.
    ScriptedPrompts prompts;
    // The chosen name has no extension, and the file must appear as out.txt.
    prompts.SaveAnswer = dir.path() + QStringLiteral("/out");
    qobject_cast<QToolButton *>(bar->ControlByCaption(QStringLiteral("&Save")))->click();
    ASSERT_EQ(prompts.SaveFilters.size(), 1);
    EXPECT_EQ(prompts.SaveFilters[0], QStringLiteral("TXT files|*.txt| All files (*.*)|*.*"));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/out.txt")));

    bar->tbAddTextClick(); // told to the prompts, which answer the dialog service while they live
    // Stops the test here if nothing was told, since last() may not be called on an empty list.
    ASSERT_FALSE(prompts.TimedMessages.isEmpty());
    EXPECT_EQ(prompts.TimedMessages.last(), QStringLiteral("No Tablename, cannot add from template"));
}
