// The text windows against the real server: the memo window bound to a record's memo (post,
// cancel, read-only, a template text added from the field's own table), a free text shown
// modally, and the syntax windows (asking once whether to post on close, the double click, the
// background of the unbound editor).
#include "controls/uSpecialEditors.h"
#include "controls/uSyntaxEdit.h"
#include "data/uLiveQuery.h"
#include "data/uSystemSettings.h"
#include "forms/uForms.h"
#include "forms/uListForms.h"
#include "forms_fixture.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <Qsci/qscilexer.h>
#include <gtest/gtest.h>

namespace {

// Each test starts with one record, ID 1 with the memo "First line", and a live query standing on
// it.
class MemoForms : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        TFormsDBTest::SetUp();
        Side().Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"MemoNotes\" (\"ID\" INT NOT NULL DEFAULT 0, "
                                   "\"Memo\" LONGTEXT NULL, PRIMARY KEY (\"ID\"))"));
        Side().Exec(QStringLiteral("DELETE FROM \"MemoNotes\""));
        Side().Exec(QStringLiteral("INSERT INTO \"MemoNotes\" VALUES (1, 'First line')"));
        // Template texts linked to this table are removed, because the template test first expects
        // to find none.
        Side().Exec(QStringLiteral("DELETE FROM \"Comments\" WHERE \"LinkTable\" = 'MemoNotes'"));
        Q = std::make_unique<TvqLiveQuery>(nullptr, QStringLiteral("MemoNotes"));
        Q->SetID(1);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a query that
        // did not open.
        ASSERT_TRUE(Q->Active());
    }
    void TearDown() override
    {
        TvqMemoForm::Global()->close(); // lets go of the dataset
        // The memo window is one shared object that outlives the test, so it has to be closed
        // before the query it shows is destroyed.
        Q.reset();
        TFormsDBTest::TearDown();
    }
    // Reads the memo with a query of its own and not from Q, so an edit that was never posted does
    // not show up here.
    QString Stored()
    {
        return Side()
            .Query(QStringLiteral("SELECT \"Memo\" FROM \"MemoNotes\" WHERE \"ID\" = 1"))
            .Rows[0][0]
            .toString();
    }
    // Right-clicks the memo and clicks the item of that caption in the menu that opens.
    static void ChooseFromMemoMenu(TvqMemoForm *aForm, const QString &aCaption)
    {
        // The text area's viewport is the widget that receives mouse events, so the click is aimed
        // at it and its position is given in its coordinates.
        QWidget *area = aForm->Memo->viewport();
        const QPoint at(10, 10);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
        QCoreApplication::sendEvent(area, &click);
        // The menu is still open when sendEvent returns, so it can be picked up as the active
        // popup.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu opened on the memo";
        QAction *item = nullptr;
        // The ampersand that marks a shortcut letter is taken out before comparing, so callers
        // pass the caption as it is read.
        for (QAction *a : menu->actions())
            if (QString(a->text()).remove(u'&') == aCaption)
                item = a;
        ASSERT_NE(item, nullptr) << aCaption.toStdString();
        // The item is clicked where it is drawn instead of being triggered directly, so a menu
        // that does not react to the mouse fails the test.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        EXPECT_FALSE(menu->isVisible());
    }
    std::unique_ptr<TvqLiveQuery> Q;
};

// Runs one window through three states: an edit that is cancelled, an edit that is posted, and a
// read-only view of the same field.
TEST_F(MemoForms, BoundMemoPostsAndCancels)
{
    TvqMemoForm *form = TvqMemoForm::Global();
    EXPECT_EQ(form, TvqMemoForm::Global());
    EXPECT_EQ(form->IniName, QStringLiteral("MemoFormSingleton"));
    form->ShowMemo(Q.get(), QStringLiteral("Memo"), false);
    // isVisibleTo asks whether the button would show when the form does, so the check does not
    // depend on the form being on screen.
    EXPECT_TRUE(form->tbPost->isVisibleTo(form));
    EXPECT_FALSE(form->tbPost->isEnabled()) << "the record is not being edited yet";
    EXPECT_EQ(form->MemoContent(), QStringLiteral("First line"));

    form->Memo->setFocus();
    form->Memo->moveCursor(QTextCursor::End);
    // Typing is what puts the record into edit, and with that both buttons become enabled.
    QTest::keyClicks(form->Memo, QStringLiteral(" & <more>"));
    EXPECT_TRUE(form->fMemoChanged);
    EXPECT_TRUE(form->tbPost->isEnabled());
    EXPECT_TRUE(form->tbCancel->isEnabled());
    // Cancelling ends the edit and brings back the field's text, so " & <more>" must not turn up
    // in what is posted later.
    form->CancelClick();
    EXPECT_EQ(Q->State(), dsBrowse);
    EXPECT_EQ(form->MemoContent(), QStringLiteral("First line"));
    EXPECT_FALSE(form->tbPost->isEnabled());

    form->Memo->moveCursor(QTextCursor::End);
    // The text mixes a character outside ASCII with both kinds of quotes, and the row is then read
    // back from the server to see that all of it arrived unchanged.
    form->Memo->insertPlainText(QStringLiteral(" ✓ 'O\"Neill'"));
    form->PostClick();
    EXPECT_EQ(Q->State(), dsBrowse);
    EXPECT_EQ(Stored(), QStringLiteral("First line ✓ 'O\"Neill'"));
    EXPECT_FALSE(form->tbPost->isEnabled());

    // A read-only cell (a grid's memo) offers neither button.
    form->ShowMemo(Q.get(), QStringLiteral("Memo"), true);
    EXPECT_FALSE(form->tbPost->isVisibleTo(form));
    EXPECT_FALSE(form->tbCancel->isVisibleTo(form));
    EXPECT_TRUE(form->Memo->isReadOnly());
}

// The same menu item is used twice, first with no text linked to the table and then with two. The
// second time the picked text goes into the field, and only the post button writes it to the
// server.
TEST_F(MemoForms, TemplateTextComesFromTheFieldsTable)
{
    TvqMemoForm *form = TvqMemoForm::Global();
    form->ShowMemo(Q.get(), QStringLiteral("Memo"), false);
    // The name of the field's table decides which rows of Comments are offered.
    EXPECT_EQ(form->TableName, QStringLiteral("MemoNotes"));

    ChooseFromMemoMenu(form, QStringLiteral("Add Text From Template"));
    ASSERT_EQ(Told(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::Message)[0].startsWith(QStringLiteral("No text has been linked")));

    // The greeting begins with a blank, which separates it from "First line" in the joined text.
    // Its quotes, ampersand and angle brackets must come through as plain characters.
    Side().Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"Name\", \"Memo\") VALUES "
                               "('MemoNotes', 'Greeting', ' Dear \"Sir\" & <Madam>'), "
                               "('MemoNotes', 'Closing', 'Yours faithfully')"));
    // The check list of the table's texts: the person clicks the greeting and closes the window.
    QStringList offered;
    Drivers << [&offered](QDialog &aDialog) {
        auto *picker = qobject_cast<TvqAddTextFromCommentsForm *>(&aDialog);
        if (!picker) {
            ADD_FAILURE() << "Expected the template texts' list, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(picker->windowTitle(), QStringLiteral("Select a \"Comment\" for the \"MemoNotes\" table"));
        // The list is shown and its events are handled first, because the click further down needs
        // the place where the item is drawn.
        picker->show();
        QCoreApplication::processEvents();
        QListWidget *list = picker->SearchableCheckList;
        QListWidgetItem *greeting = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            if (!list->item(i)->text().trimmed().isEmpty()) // the blank entry picks nothing
                offered << list->item(i)->text().trimmed();
            if (list->item(i)->text().contains(QStringLiteral("Dear")))
                greeting = list->item(i);
        }
        if (!greeting)
            return int(QDialog::Rejected);
        // One click on the row picks the text, and the toolbar's close button then ends the
        // dialog. The driver passes on the result the dialog itself has set.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(greeting).center());
        QTest::mouseClick(picker->MainToolbar->tbClose, Qt::LeftButton);
        EXPECT_FALSE(picker->isVisible());
        return picker->result();
    };
    // The cursor is moved to the end so that the greeting follows the existing line.
    form->Memo->moveCursor(QTextCursor::End);
    ChooseFromMemoMenu(form, QStringLiteral("Add Text From Template"));
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("Dear \"Sir\" & <Madam>"), QStringLiteral("Yours faithfully")}));
    // The text is in the field but the record is still being edited, so it has not been posted
    // yet.
    EXPECT_EQ(Q->State(), dsEdit);
    EXPECT_EQ(Q->FieldByName(QStringLiteral("Memo"))->AsString(),
              QStringLiteral("First line Dear \"Sir\" & <Madam>"));
    QTest::mouseClick(form->tbPost, Qt::LeftButton);
    EXPECT_EQ(Stored(), QStringLiteral("First line Dear \"Sir\" & <Madam>"));
}

// The window is bound to the record first and closed, so that the free text shown next would
// betray itself in the table if the old binding were still in use.
TEST_F(MemoForms, FreeTextIsShownModallyAndGivenBack)
{
    TvqMemoForm *form = TvqMemoForm::Global();
    form->ShowMemo(Q.get(), QStringLiteral("Memo"), false);
    form->close();
    Drivers << [this, form](QDialog &d) {
        EXPECT_FALSE(form->tbPost->isVisibleTo(form));
        EXPECT_FALSE(form->Memo->isReadOnly());
        // Called while the modal window is open, since that is when the form holds a text without
        // a table.
        form->AddTextFromCommentsClick(); // a free text has no table
        EXPECT_TRUE(
            Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("No Tablename, cannot add from text")));
        form->Memo->moveCursor(QTextCursor::End);
        form->Memo->insertPlainText(QStringLiteral(" and more"));
        return int(QDialog::Accepted);
    };
    // This form of ShowMemo returns the edited text once the window has closed. The tags come back
    // as typed, so the text is not treated as markup.
    EXPECT_EQ(form->ShowMemo(QStringLiteral("Some <b>text</b>"), QStringLiteral("Caption")),
              QStringLiteral("Some <b>text</b> and more"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Caption"));
    EXPECT_EQ(Stored(), QStringLiteral("First line")) << "the record it showed before is left alone";
}

// Asks two different questions in turn: the double click offers the modeller and is answered no,
// and the close after an edit offers to post and is answered yes.
TEST_F(MemoForms, BoundSyntaxWindowAsksOnceWhetherToPost)
{
    // The source is declared before the form so that it is destroyed after the editor that uses
    // it.
    TDataSource source;
    source.SetDataSet(Q.get());
    TvqDBSyntaxMemoForm form(nullptr, stSQL);
    EXPECT_EQ(form.IniName, QStringLiteral("SyntaxEditingForm"));
    EXPECT_EQ(form.width(), 900);
    form.SyntaxMemo->SetDataSource(&source);
    form.SyntaxMemo->SetDataField(QStringLiteral("Memo"));
    form.show();
    EXPECT_FALSE(form.tbPost->isEnabled()) << "loading the field is no change";
    QString postedField, postedText;
    // Keeps what the callback is given, to compare with the row on the server after the post.
    form.OnAfterPost = [&](const QString &aField, const QString &aText) {
        postedField = aField;
        postedText = aText;
    };

    // Here the double click asks for the modeller, never for another window.
    Responder.AnswerFor(TvqDialogKind::Check, false);
    QTest::mouseDClick(form.SyntaxMemo->viewport(), Qt::LeftButton);
    EXPECT_EQ(Told(TvqDialogKind::Check), QStringList{QStringLiteral("Create SQL Script Using Modeller?")});
    EXPECT_FALSE(form.SyntaxMemo->ScriptMemoEditor());

    form.SyntaxMemo->setFocus();
    // The caret is put behind the last character, so the typed " x" makes "First line x".
    form.SyntaxMemo->SetCaretOffset(int(form.SyntaxMemo->text().size()));
    QTest::keyClicks(form.SyntaxMemo, QStringLiteral(" x"));
    EXPECT_TRUE(form.tbPost->isEnabled());
    EXPECT_TRUE(form.SyntaxMemo->Modified);
    Responder.AnswerFor(TvqDialogKind::Check, true);
    // Closing with an edit pending asks the question, and the yes set above posts the text before
    // the callback is called.
    form.close();
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 2);
    EXPECT_EQ(Told(TvqDialogKind::Check).value(1),
              QStringLiteral("Data has been edited, post changes to the database?"));
    EXPECT_EQ(Stored(), QStringLiteral("First line x"));
    EXPECT_EQ(postedField, QStringLiteral("Memo"));
    EXPECT_EQ(postedText, QStringLiteral("First line x"));
    form.show();
    form.close();
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 2) << "nothing edited since the post";
}

// Only the SQL editor has the SQL button, while both kinds have Find/Replace.
TEST_F(MemoForms, UnboundSyntaxWindowTurnsWhiteOnChange)
{
    struct TCase
    {
        TvqSyntaxType Type;
        bool SQLMenu;
    };
    for (const TCase &c : {TCase{stSQL, true}, TCase{stXML, false}}) {
        TvqSyntaxMemoForm form(nullptr, c.Type);
        EXPECT_EQ(form.MainToolbar->ButtonByCaptionExists(QStringLiteral("SQL")), c.SQLMenu);
        EXPECT_TRUE(form.MainToolbar->ButtonByCaptionExists(QStringLiteral("Find/Replace")));
        // The background is the lexer's default paper. It starts in the read-only colour although
        // the editor can be changed, so the colour here means "not changed yet".
        EXPECT_EQ(form.SyntaxMemo->lexer()->defaultPaper(), SystemSettings()->ReadOnlyColor);
        EXPECT_FALSE(form.SyntaxMemo->isReadOnly());
        // Setting the text from code counts as a change too and turns the background white.
        form.SyntaxMemo->setText(QStringLiteral("SELECT 1"));
        EXPECT_EQ(form.SyntaxMemo->lexer()->defaultPaper(), QColor(Qt::white));
    }
}

} // namespace
