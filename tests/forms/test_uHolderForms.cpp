// The framework window base and the holder forms: controls built once on first show, windows kept
// on the screen, popped-out tab sheets given back at their old places, a held control given back
// with its old alignment and size, and the layout form's text of its inputs.
#include "controls/uLayoutControl.h"
#include "controls/uLayoutControllers.h"
#include "forms/uForms.h"
#include "forms/uFormsHooks.h"
#include "forms/uHolderForms.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Seam.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Shows, hides and closes real windows and checks where their widgets end up and what state is
// left. The counting form overrides CreateGUI to tell building from showing. In the holder tests a
// sheet or control is moved into another window, and closing that window is what sends it back to
// its former parent. The layout form is tested on its own, by adding inputs and comparing the text
// it makes of them.
class TCountingForm : public TvqForm
{
  public:
    using TvqForm::TvqForm;
    void CreateGUI() override
    {
        TvqForm::CreateGUI();
        ++Built;
    }
    int Built = 0;
};

TEST(FrameworkForm, ControlsBuiltOnceAndKeptOnTheScreen)
{
    TCountingForm form(nullptr, QStringLiteral("My Test, Form."));
    // The settings name is the caption without blanks, comma and full stop, and it serves as the
    // object name too.
    EXPECT_EQ(form.IniName, QStringLiteral("MyTestForm"));
    EXPECT_EQ(form.objectName(), QStringLiteral("MyTestForm"));
    ASSERT_TRUE(form.MainToolbar->tbClose);
    EXPECT_EQ(form.MainToolbar->tbClose->text(), QStringLiteral("&Close"));
    int shown = 0;
    form.OnJustBeforeShow = [&](QObject *) { ++shown; };
    // Both coordinates lie off the screen; after showing, x has become 0 and y 100.
    form.move(-50, 100000);
    form.show();
    QCoreApplication::processEvents();
    form.hide();
    form.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.Built, 1);
    // The hook runs at every show, so two shows count 2 while the controls were built once.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(form.PopupMenu);
    EXPECT_EQ(form.x(), 0);
    EXPECT_EQ(form.y(), 100);
    // Not connected: closing saves nothing and is never refused.
    EXPECT_TRUE(form.close());
}

TEST(HolderForms, PoppedOutSheetsGoBackToTheirOldIndexes)
{
    TScopedSeam<TvqFoundationSeam> seam(FoundationSeam());
    StartForms();
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *pc = new TvqPageControl(&window);
    column->addWidget(pc);
    for (const char *caption : {"Zero", "One", "Two", "Three"})
        pc->NewTab(QLatin1String(caption), -1, true);
    window.show();
    // Both sheets are looked up while they are still in pc, because their pointers are needed
    // after they have moved to the holder.
    TvqTabSheet *one = pc->PageByCaption(QStringLiteral("One"));
    TvqTabSheet *three = pc->PageByCaption(QStringLiteral("Three"));
    pc->SetActivePage(one);
    pc->PopOutClick();
    // PopOutClick takes the active page, so the page must be set first. With One gone, Three now
    // stands at index 2, yet it has to come back at 3, its place among all four.
    pc->SetActivePage(three);
    pc->PopOutClick();
    auto *holder = pc->findChild<TvqTabSheetHolderForm *>(QStringLiteral("PageControlPopOutForm"));
    ASSERT_TRUE(holder);
    // Both sheets landed in the same holder: the second pop-out joins the window of the first.
    EXPECT_EQ(holder->TabsList.size(), 2);
    EXPECT_EQ(holder->PageControl->count(), 2);
    EXPECT_EQ(holder->windowTitle(), QStringLiteral("One Three "));
    EXPECT_EQ(pc->count(), 2);
    EXPECT_EQ(one->OriginalPageControl(), pc);
    holder->close();
    ASSERT_EQ(pc->count(), 4);
    EXPECT_EQ(pc->indexOf(one), 1);
    EXPECT_EQ(pc->indexOf(three), 3);
    EXPECT_TRUE(holder->TabsList.isEmpty());
}

TEST(HolderForms, HeldControlComesBackAlignedAndSized)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *above = new QLabel(QStringLiteral("above"), &window);
    auto *held = new QLabel(QStringLiteral("held"), &window);
    auto *below = new QLabel(QStringLiteral("below"), &window);
    column->addWidget(above);
    // Top alignment and the middle place set this label apart from its neighbours, so a control
    // merely appended again, or added without its alignment, would be noticed.
    column->addWidget(held, 0, Qt::AlignTop);
    column->addWidget(below);
    window.resize(300, 300);
    window.show();
    // The layout has to run before the size is read, or the comparison at the end would start from
    // a size not yet laid out.
    QCoreApplication::processEvents();
    const QSize size = held->size();
    TvqHolderForm holder(nullptr, QStringLiteral("HeldForm"));
    holder.PopOut(held);
    EXPECT_EQ(held->window(), &holder);
    EXPECT_TRUE(holder.isVisible());
    holder.close();
    EXPECT_EQ(held->parentWidget(), &window);
    ASSERT_EQ(column->indexOf(held), 1);
    EXPECT_EQ(column->itemAt(1)->alignment(), Qt::AlignTop);
    EXPECT_EQ(held->size(), size);
}

TEST(LayoutForm, ControlsToStringAndMessage)
{
    TvqLayoutForm form(nullptr, QStringLiteral("Params"));
    EXPECT_EQ(form.Layout->IniName, QStringLiteral("ParamsLayout"));
    EXPECT_EQ(form.MainToolbar->tbClose->text(), QStringLiteral("&OK"));
    // The object name becomes the key in the text, not the caption: the input captioned y has no
    // object name and is left out.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    // The value holds quotes and an equals sign and comes out unescaped, so only the first equals
    // sign of an entry parts key from value.
    auto *edit = new QLineEdit(QStringLiteral("O'Neill = \"x\""));
    auto *check = new QCheckBox;
    check->setChecked(true);
    auto *date = new QDateEdit(QDate(2026, 2, 3));
    // The line break inside the memo stays a bare \n while entries end in \r\n. Counting \r\n
    // therefore gives 5, one for each input written.
    auto *memo = new QPlainTextEdit(QStringLiteral("two\nlines"));
    auto *spin = new QSpinBox;
    spin->setValue(42);
    form.AddControl(named(edit, "Name"), QStringLiteral("Name"));
    form.AddControl(named(check, "Done"), QStringLiteral("Done"));
    form.AddControl(named(date, "From"), QStringLiteral("From"));
    form.AddControl(named(memo, "Memo"), QStringLiteral("Memo"));
    form.AddControl(named(spin, "Count"), QStringLiteral("Count"));
    // The last argument, 0, keeps this input out of the text although it has a name.
    form.AddControl(named(new QLineEdit(QStringLiteral("skip")), "Untagged"), QStringLiteral("x"), 0);
    form.AddControl(new QLineEdit(QStringLiteral("unnamed")), QStringLiteral("y"));
    EXPECT_EQ(form.ControlsToString(),
              QStringLiteral("Name=O'Neill = \"x\"\r\nDone=true\r\nFrom=2026-02-03\r\n"
                             "Memo=two\nlines\r\nCount=42\r\n"));
    EXPECT_TRUE(form.GoodToGo);
    const int h = form.height();
    form.SetUserMessage(QStringLiteral("first"));
    form.SetUserMessage(QStringLiteral("second"));
    EXPECT_EQ(form.findChildren<QLabel *>(QStringLiteral("HelpMessage")).size(), 1);
    EXPECT_EQ(form.lblMessage->text(), QStringLiteral("second"));
    EXPECT_EQ(form.Layout->Root()->Children().first()->Name(), QStringLiteral("HelpMessage")) << "at the top";
    EXPECT_EQ(form.ControlsToString().count(QStringLiteral("\r\n")), 5) << "the message is no input";
    // Two messages were set but the form grew by 140 only once, since the second reuses the label
    // of the first.
    EXPECT_EQ(form.height(), h + 140);
    form.ClearLayout();
    EXPECT_EQ(form.ControlsToString(), QString());
    // Clearing the layout takes the message with it, and the pointer is reset to null along with
    // it.
    EXPECT_EQ(form.lblMessage, nullptr);
}

} // namespace
