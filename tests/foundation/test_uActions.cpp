// The search actions and the find and replace dialogs: which controls they serve, following the
// focus, finding and F3, the 20-entry histories, replacing with and without the confirmation, and
// where the confirmation stands.
#include "foundation/uActions.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkHooks.h"
#include "frameworkprompts_fixture.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Gives a test a shown window with a memo and a line edit, a fresh action list and a responder for
// the dialogs. Answers are queued before an action is triggered, because the trigger returns only
// when its dialog has been dealt with.
class SearchTest : public ::testing::Test
{
  protected:
    SearchTest() : scope(responder)
    {
        auto *layout = new QVBoxLayout(&window);
        memo = new QPlainTextEdit(&window);
        line = new QLineEdit(&window);
        layout->addWidget(memo);
        layout->addWidget(line);
        window.show();
        window.activateWindow();
        // Lets the showing and the activation take effect before a test moves the focus, as a
        // window that is not active has no focus widget to follow.
        QApplication::processEvents();
    }

    void Focus(QWidget *w)
    {
        w->setFocus();
        QApplication::processEvents();
    }
    QString Selected() const { return memo->textCursor().selectedText(); }

    // Declared before scope, which is built from it, so the responder exists first and is
    // destroyed after it.
    TvqScriptedResponder responder;
    TvqScopedResponder scope;
    QWidget window;
    QPlainTextEdit *memo = nullptr;
    QLineEdit *line = nullptr;
    // Built before the constructor's body makes the two controls, so the actions cannot be given
    // them; they find their control through the focus.
    TvqSystemActionList actions;
};

} // namespace

TEST(SearchTargetTest, WhichControlsTheActionsServe)
{
    QLineEdit emptyLine, line(QStringLiteral("text")), readOnlyLine(QStringLiteral("text"));
    readOnlyLine.setReadOnly(true);
    QPlainTextEdit emptyMemo, memo(QStringLiteral("text")), readOnlyMemo(QStringLiteral("text"));
    readOnlyMemo.setReadOnly(true);
    QTextEdit rich(QStringLiteral("<b>text</b>")), readOnlyRich(QStringLiteral("<b>text</b>"));
    readOnlyRich.setReadOnly(true);
    QTextEdit readOnlyPlainMemo(QStringLiteral("text"));
    // The class is the same as that of the rich editor, so this setting alone makes it count as
    // plain text. Read-only plain text is refused even for finding, while read-only rich text may
    // still be searched.
    readOnlyPlainMemo.setAcceptRichText(false);
    readOnlyPlainMemo.setReadOnly(true);
    QLabel label(QStringLiteral("text"));
    QWidget syntaxEditor, readOnlySyntaxEditor;

    TScopedSeam<TvqFoundationSeam> seam(FoundationSeam());
    // Describes editors the search code does not know by their class. Answering false means the
    // control is not one of these; answering true means both flags have been filled in.
    seam->SearchTargets.Describe = [&](const QWidget *w, bool &readOnly, bool &hasText) {
        if (w != &syntaxEditor && w != &readOnlySyntaxEditor)
            return false;
        readOnly = w == &readOnlySyntaxEditor;
        hasText = true;
        return true;
    };
    struct Row
    {
        const char *name;
        QWidget *control;
        bool find, replace;
    } rows[] = {
        {"empty line edit", &emptyLine, false, false},
        {"line edit", &line, true, true},
        {"read-only line edit", &readOnlyLine, false, false},
        {"empty memo", &emptyMemo, false, false},
        {"memo", &memo, true, true},
        {"read-only memo", &readOnlyMemo, false, false},
        {"rich text", &rich, true, true},
        {"read-only rich text: find only", &readOnlyRich, true, false},
        {"read-only plain text edit", &readOnlyPlainMemo, false, false},
        {"label", &label, false, false},
        {"syntax editor through the seam", &syntaxEditor, true, true},
        {"read-only syntax editor", &readOnlySyntaxEditor, false, false},
        {"none", nullptr, false, false},
    };
    for (const Row &row : rows) {
        // The second argument asks about replacing rather than finding. The two answers differ in
        // one row, the read-only rich text.
        EXPECT_EQ(IsSearchTarget(row.control, false), row.find) << row.name;
        EXPECT_EQ(IsSearchTarget(row.control, true), row.replace) << row.name;
    }
}

TEST_F(SearchTest, ActionsFollowTheFocusAndTheText)
{
    EXPECT_EQ(actions.SearchFind->text(), QStringLiteral("&Find"));
    EXPECT_EQ(actions.SearchFind->ImageIndex, 28);
    EXPECT_EQ(actions.SearchFindNext->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(actions.SearchReplace->ImageIndex, 64);

    Focus(memo);
    ASSERT_EQ(QApplication::focusWidget(), memo);
    EXPECT_FALSE(actions.SearchFind->isEnabled()) << "empty memo";
    // The focus does not move here, so the action has to notice the change of text itself in order
    // to become enabled.
    memo->insertPlainText(QStringLiteral("x"));
    EXPECT_TRUE(actions.SearchFind->isEnabled()) << "typing enables find";
    EXPECT_TRUE(actions.SearchReplace->isEnabled());
    memo->setReadOnly(true);
    EXPECT_FALSE(actions.SearchFind->HandlesTarget(line)) << "asks about the focused control";
    EXPECT_FALSE(actions.SearchFind->isEnabled());

    line->setText(QStringLiteral("abc"));
    Focus(line);
    EXPECT_TRUE(actions.SearchFind->isEnabled());
    // The memo is read-only by now, yet the answer is true, because the line edit has the focus
    // and contains text. The argument does not count.
    EXPECT_TRUE(actions.SearchFind->HandlesTarget(memo));
    // Here the argument does count: given the read-only memo, the action is disabled although the
    // line edit still has the focus.
    actions.SearchFind->UpdateTarget(memo);
    EXPECT_FALSE(actions.SearchFind->isEnabled());
}

TEST_F(SearchTest, FindThenF3WithTheSameSettings)
{
    memo->setPlainText(QStringLiteral("alpha beta Alpha gamma alpha"));
    Focus(memo);
    responder.Answer(QStringLiteral("alpha"));
    actions.SearchFind->trigger();
    EXPECT_EQ(memo->textCursor().selectionStart(), 0);
    EXPECT_EQ(responder.Asked[0].Caption, QStringLiteral("Search and find text"));

    // Goes on from the current match with the settings of the last dialog. The matches start at 0,
    // 11 and 23; after the third the search does not wrap round but reports that the text was not
    // found.
    actions.SearchFindNext->trigger();
    EXPECT_EQ(memo->textCursor().selectionStart(), 11) << "not case-sensitive";
    EXPECT_EQ(Selected(), QStringLiteral("Alpha"));
    actions.SearchFindNext->trigger();
    EXPECT_EQ(memo->textCursor().selectionStart(), 23);
    actions.SearchFindNext->trigger();
    ASSERT_EQ(responder.AskedOf(TvqDialogKind::Message).size(), 1);
    EXPECT_EQ(responder.AskedOf(TvqDialogKind::Message)[0].Text,
              QStringLiteral("Search string \"alpha\" not found"));

    // Case-sensitive, backwards, and a regular expression.
    responder.Answer(QVariantMap{{QStringLiteral("SearchText"), QStringLiteral("Alpha")},
                                 {QStringLiteral("CaseSensitive"), true},
                                 {QStringLiteral("SearchBackwards"), true}});
    // Searching backwards from the match at 23 with case respected leaves just the capitalised
    // word at 11.
    actions.SearchFind->trigger();
    EXPECT_EQ(memo->textCursor().selectionStart(), 11);
    // The dialog keeps its settings from one use to the next, so the two switched on before have
    // to be switched off by name.
    responder.Answer(QVariantMap{{QStringLiteral("SearchText"), QStringLiteral("g[a-z]+")},
                                 {QStringLiteral("SearchBackwards"), false},
                                 {QStringLiteral("CaseSensitive"), false},
                                 {QStringLiteral("RegularExpression"), true}});
    actions.SearchFind->trigger();
    EXPECT_EQ(Selected(), QStringLiteral("gamma"));

    // A line edit is searched the same way.
    line->setText(QStringLiteral("O'Brien \\ o'brien"));
    Focus(line);
    // Starts the search past the beginning of the first match at 0, so the one at 10 is found. The
    // escaped backslash in the text counts as one character.
    line->setCursorPosition(1);
    responder.Answer(QVariantMap{{QStringLiteral("SearchText"), QStringLiteral("o'b")},
                                 {QStringLiteral("RegularExpression"), false}});
    actions.SearchFind->trigger();
    EXPECT_EQ(line->selectionStart(), 10);
}

TEST_F(SearchTest, DialogsKeepTwentyTextsAndRefuseAnEmptyOne)
{
    TvqFindDialog &dialog = *actions.FindDialog();
    EXPECT_GE(dialog.width(), 480) << "the design's width, or wider for a wide font";
    dialog.SetSearchText(QString());
    EXPECT_FALSE(dialog.OkButton->isEnabled());
    responder.Answer(QString());
    // An answer with an empty text is not accepted, just as the disabled button would not let a
    // user confirm it.
    EXPECT_FALSE(dialog.Execute()) << "no OK without a search text";

    for (int i = 1; i <= 21; ++i) {
        responder.Answer(QStringLiteral("text %1").arg(i));
        ASSERT_TRUE(dialog.Execute());
    }
    // Twenty-one texts went in, newest first, so the first one has dropped off the end.
    ASSERT_EQ(dialog.TextComboBox->count(), 20);
    EXPECT_EQ(dialog.TextComboBox->itemText(0), QStringLiteral("text 21"));
    EXPECT_EQ(dialog.TextComboBox->itemText(19), QStringLiteral("text 2"));
    responder.Answer(QStringLiteral("text 5"));
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.TextComboBox->count(), 20);
    // Text n stands at index 21 - n, which puts text 5 at 16. Using it again neither moves it to
    // the top nor adds it twice.
    EXPECT_EQ(dialog.TextComboBox->findText(QStringLiteral("text 5")), 16) << "keeps its place";

    TvqReplaceDialog &replace = *actions.ReplaceDialog();
    EXPECT_TRUE(replace.PromptOnReplaceCheckBox->isChecked());
    EXPECT_TRUE(replace.ReplaceAllCheckBox->isChecked());
    responder.Answer(QVariantMap{{QStringLiteral("SearchText"), QStringLiteral("a")},
                                 {QStringLiteral("ReplaceText"), QStringLiteral("b")}});
    ASSERT_TRUE(replace.Execute());
    EXPECT_EQ(replace.ReplaceComboBox->itemText(0), QStringLiteral("b"));
    EXPECT_EQ(replace.SearchText(), QStringLiteral("a"));
}

TEST_F(SearchTest, ReplaceAllOrOneByOneWithTheConfirmation)
{
    memo->setPlainText(QStringLiteral("a-b-a-a"));
    Focus(memo);
    // ReplaceAll is not given, as it is on from the start. The capital A matches the small
    // letters, and the quote in the replacement goes in as it is.
    responder.Answer(QVariantMap{{QStringLiteral("SearchText"), QStringLiteral("A")},
                                 {QStringLiteral("ReplaceText"), QStringLiteral("x'y")},
                                 {QStringLiteral("PromptOnReplace"), false}});
    actions.SearchReplace->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("x'y-b-x'y-x'y"));

    // Prompted: yes, no, then yes to all.
    memo->setPlainText(QStringLiteral("a a a a"));
    memo->moveCursor(QTextCursor::Start);
    responder.Answer(QVariantMap{{QStringLiteral("SearchText"), QStringLiteral("a")},
                                 {QStringLiteral("ReplaceText"), QStringLiteral("bb")},
                                 {QStringLiteral("PromptOnReplace"), true},
                                 {QStringLiteral("ReplaceAll"), true}});
    // The codes are 0 for yes, 1 for no and 3 for yes to all. The first match is replaced, the
    // second kept and the third and fourth replaced on one answer, so four matches need three
    // questions.
    responder.Answer(0).Answer(1).Answer(3);
    actions.SearchReplace->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("bb a bb bb"));
    const auto asked = responder.AskedOf(TvqDialogKind::PickOne);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Replace this occurence of \"bb\"?"));

    // One occurrence only: the skipped one is passed over and the next one replaced.
    memo->setPlainText(QStringLiteral("a a a"));
    memo->moveCursor(QTextCursor::Start);
    // The search text, the replacement and the prompt carry over from the run before. Answering no
    // does not use up the one replacement: the first match is passed over, the second replaced and
    // the third not reached.
    responder.Answer(QVariantMap{{QStringLiteral("ReplaceAll"), false}});
    responder.Answer(1).Answer(0);
    actions.SearchReplace->trigger();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a bb a"));

    // Read-only rich text: find yes, replace never.
    QTextEdit rich;
    rich.setHtml(QStringLiteral("<p>a</p>"));
    rich.setReadOnly(true);
    // Called directly, without an action that could be disabled, so the function has to refuse the
    // read-only target itself and report 0 replacements.
    EXPECT_EQ(
        ReplaceInTarget(&rich, {QStringLiteral("a"), QStringLiteral("b"), false, false, false, true, false}),
        0);
    EXPECT_EQ(rich.toPlainText(), QStringLiteral("a"));
}

// The dialog stands 4 pixels below the match, or 4 above it when the match is low in the editor:
// 136 + 4 = 140 against 400 - 142 - 4 = 254. The horizontal places fit a width of 340: centred in
// the narrow editor 250 - 170 = 80, and held inside the right edge of the wide one 800 - 340 =
// 460.
TEST(ConfirmReplaceTest, StandsBesideTheMatch)
{
    struct Row
    {
        const char *name;
        QRect editor;
        int x, y1, y2;
        QPoint expected;
    } rows[] = {
        {"narrow editor, lower third: centred, above", QRect(100, 100, 300, 400), 150, 400, 416,
         QPoint(80, 400 - 142 - 4)},
        {"narrow editor, upper part: below", QRect(100, 100, 300, 400), 150, 120, 136, QPoint(80, 140)},
        {"wide editor, match near the right", QRect(0, 0, 800, 600), 700, 50, 66, QPoint(460, 70)},
        {"wide editor, match on the left", QRect(0, 0, 800, 600), 30, 50, 66, QPoint(30, 70)},
    };
    // One dialog serves all rows, so each call must work out the place afresh and not lean on the
    // previous one.
    TvqConfirmReplaceDialog dialog;
    EXPECT_EQ(dialog.lblConfirmation->text(), QStringLiteral("Confirm Replace"));
    for (const Row &row : rows) {
        dialog.PrepareShow(row.editor, row.x, row.y1, row.y2, QStringLiteral("new"));
        EXPECT_EQ(dialog.pos(), row.expected) << row.name;
    }
    EXPECT_EQ(dialog.lblConfirmation->text(), QStringLiteral("Replace this occurence of \"new\"?"));
}
