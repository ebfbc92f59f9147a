// The changes editor: font steps of one point, the utility's buttons and close step, and the text
// kept between showings.
#include "tools_fixture.h"

#include "controls/uSyntaxEdit.h"
#include "foundation/uToolbars.h"
#include "tools/uDisconnSyntaxEditForm.h"

#include <QToolButton>

TEST_F(TToolsTest, ChangesEditorStepsTheFontOnePointAndKeepsItsText)
{
    TvqDisconnSyntaxEditForm form(nullptr);
    int closes = 0;
    form.SetUpForUtility([&closes] { ++closes; });
    form.show();
    // The zoom is asked of the editor itself, where it is a difference in points from the base
    // font size, and measured from whatever it is at the start.
    const auto zoom = [&form] { return int(form.SyntaxMemo->SendScintilla(QsciScintilla::SCI_GETZOOM)); };
    const int start = zoom();
    // Member pointers with the zoom expected after each step: up to start + 1, up to start + 2,
    // back to start + 1.
    for (const auto &[step, expected] : {std::pair{&TvqDisconnSyntaxEditForm::FontLarger, start + 1},
                                         std::pair{&TvqDisconnSyntaxEditForm::FontLarger, start + 2},
                                         std::pair{&TvqDisconnSyntaxEditForm::FontSmaller, start + 1}}) {
        (form.*step)();
        EXPECT_EQ(zoom(), expected);
    }
    for (const char *caption : {"Load from Disk", "Save to Disk", "Execute SQL Statement(s)", "SQL"})
        EXPECT_NE(form.MainToolbar->ControlByCaption(QString::fromLatin1(caption)), nullptr) << caption;
    ASSERT_NE(form.MainToolbar->tbClose, nullptr);
    EXPECT_EQ(form.MainToolbar->tbClose->text(), QStringLiteral("Close and Reconnect"));
    // The callback given to SetUpForUtility must run exactly once for one click.
    form.MainToolbar->tbClose->click();
    EXPECT_EQ(closes, 1) << "the close button is the utility's step";

    form.SyntaxMemo->setText(QStringLiteral("ALTER TABLE \"X\" ADD COLUMN \"Y\" INT!"));
    // Hiding and showing again must not load or clear the text, or unsaved statements would be
    // lost.
    form.hide();
    form.show();
    EXPECT_EQ(form.SyntaxMemo->text(), QStringLiteral("ALTER TABLE \"X\" ADD COLUMN \"Y\" INT!"));
}
