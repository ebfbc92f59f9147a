// The SQL editors: statement rules, popup rules, templates, completion lists, runs against the real
// server (what ran and what was reported), the plan, the prepare-only test, the named database, and
// the save question before clearing.
#include "controls/uBaseSyntaxEdit.h"
#include "controls/uSQLParser.h"
#include "controls/uSynAutoComplete.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uActions.h"
#include "foundation/uFrameworkFunctions.h"
#include "logon_fixture.h"
#include "platform/dataset/DataSource.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Editors without a database.
class SyntaxEditTest : public TDialogTest
{
  protected:
    void SetUp() override
    {
        TDialogTest::SetUp();
        // Entries are written as "class:text", so a message logged with an empty class starts with
        // a colon.
        DataHooks->MessageLog.LogMessage = [this](const QString &aClass, const QString &aText,
                                                  const QString &, const QString &, bool,
                                                  bool) { Logged << aClass + u':' + aText; };
        // The same hook carries successes: with an empty error the first argument is logged after
        // "SQL:", otherwise only the error after "Error:". Tests search the list by these
        // prefixes.
        DataHooks->MessageLog.LogSQLError = [this](const QString &aSQL, const QString &aError, bool, bool) {
            Logged << (aError.isEmpty() ? QStringLiteral("SQL:") + aSQL : QStringLiteral("Error:") + aError);
        };
    }
    // Covers the ordinary messages only; timed ones are a kind of their own and are asked for
    // separately.
    QStringList Messages() const { return Told(TvqDialogKind::Message); }

    // Parent of the editors made by NewEditor, which are deleted with it. Editors that a test puts
    // on the stack with this parent are gone before it is.
    QWidget Owner;
    QStringList Logged;
};

// Editors on the real server, each test in a database of its own tables.
class SyntaxEditDBTest : public SyntaxEditTest
{
  protected:
    void SetUp() override
    {
        SyntaxEditTest::SetUp();
        ConnectDBObjectToTestServer(Database(), QStringLiteral("Administrator"),
                                    QStringLiteral("test-signature"));
        ASSERT_TRUE(DBObject()->Connected());
        // A second connection, apart from the one the program uses. Checks made through it see
        // what really reached the server, not what is pending in the program's session.
        Side = TestConnection(Database());
        // The database is shared by the tests of this class, so the table is made anew for each of
        // them and starts empty.
        Side->Exec(QStringLiteral("DROP TABLE IF EXISTS Scratch"));
        Side->Exec(QStringLiteral("CREATE TABLE Scratch (ID INT NOT NULL PRIMARY KEY, Note VARCHAR(50))"));
        // Assigning a fresh value keeps the same responder object in place but drops whatever was
        // asked or answered while connecting, so tests count only their own dialogs.
        Responder = TvqScriptedResponder();
    }
    void TearDown() override
    {
        // SetUp can stop at its assertion before a connection exists, and this still runs then.
        if (DBConnected)
            DBObject()->Disconnect();
        Side.reset();
        SyntaxEditTest::TearDown();
    }
    static QString Database()
    {
        // Created at the first call and kept for the rest of the program, so each later test
        // connects to the same database.
        static const QString name = CreateTestDatabase(QStringLiteral("syntax"));
        return name;
    }
    // Sorted by ID, so tests can compare the result with a plain list whatever the order of
    // insertion.
    QList<int> ScratchIDs()
    {
        QList<int> ids;
        for (const auto &row : Side->Query(QStringLiteral("SELECT ID FROM Scratch ORDER BY ID")).Rows)
            ids << row.first().toInt();
        return ids;
    }

    // Empty until SetUp has connected, and closed before the base class is torn down.
    std::unique_ptr<TEngineConnection> Side;
};

// The returned pointer is owned by aOwner. AddExecuteAndSave is needed because the run, clear and
// save commands are not there after construction alone, and FindItem returns null for a missing
// one.
TvqSyntaxEdit *NewEditor(QWidget &aOwner, TvqSyntaxType aType = stSQL)
{
    auto *editor = new TvqSyntaxEdit(&aOwner, aType);
    editor->AddExecuteAndSave();
    return editor;
}

// ---------------------------------------------------------------------------------------------
// Statements and the text a run works on

// Comments stay (a routine's body keeps them), with line ends the server reads; a part of only
// comments or blanks is no statement.
TEST_F(SyntaxEditTest, StatementsSplitOutsideLiteralsKeepingComments)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(
        QStringLiteral("INSERT INTO T VALUES ('a!b -- c')! -- note!\rUPDATE T SET x = '/*'!\r-- only\r!"));
    // The second part keeps its leading comment, with the carriage return turned into a line feed.
    // The third holds nothing but a comment and becomes an empty entry; it is not dropped from the
    // list.
    EXPECT_EQ(e->Statements(), QStringList({QStringLiteral("INSERT INTO T VALUES ('a!b -- c')"),
                                            QStringLiteral(" -- note!\nUPDATE T SET x = '/*'"), QString()}));
    // Blanks without any separator give no entry at all.
    e->setText(QStringLiteral("  \r "));
    EXPECT_TRUE(e->Statements().isEmpty());
}

TEST_F(SyntaxEditTest, SelectionOfMoreThanTenCharactersRunsAloneAndIsExplainedOnce)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("0123456789ABCDEF"));
    // Ten selected characters are still too few and the whole text is run; with eleven, only
    // "0123456789A" is.
    e->setSelection(0, 0, 0, 10);
    EXPECT_EQ(e->SQLToRun(), e->text());
    e->setSelection(0, 0, 0, 11);
    EXPECT_EQ(e->SQLToRun(), QStringLiteral("0123456789A"));
    // Asked again with the same selection, the answer is the same but the explanation must not
    // come back.
    EXPECT_EQ(e->SQLToRun(), QStringLiteral("0123456789A"));
    int explained = 0;
    for (const auto &r : Responder.Asked)
        explained += r.Text.startsWith(QLatin1String("Only part of the text")) ? 1 : 0;
    // Explained once a run of the program: a repeated run finds it explained by the first.
    static bool explainedBefore = false;
    EXPECT_EQ(explained, explainedBefore ? 0 : 1);
    explainedBefore = true;
}

// ---------------------------------------------------------------------------------------------
// Popup rules

struct TPopupCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters and digits.
    const char *Name;
    QString Text;
    // The expected state of the parser form, the clear command and the execute command; Grid
    // stands for three commands that are enabled together.
    bool Parser, Clear, Execute, Grid;
};

class PopupRules : public SyntaxEditTest, public ::testing::WithParamInterface<TPopupCase>
{
};

TEST_P(PopupRules, Enabling)
{
    const TPopupCase &c = GetParam();
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(c.Text);
    // Works out the states for the present text, as opening the popup would; setting the text
    // alone is not relied on.
    e->PopupMenuPopup();
    EXPECT_EQ(e->FindItem(QStringLiteral("Show SQL Parser Form"))->isEnabled(), c.Parser);
    EXPECT_EQ(e->FindItem(QStringLiteral("Clear SQL"))->isEnabled(), c.Clear);
    EXPECT_EQ(e->FindItem(QStringLiteral("Execute SQL Statement(s)"))->isEnabled(), c.Execute);
    for (const char *caption : {"Show raw data in Grid", "Show SQL Plan / Optimization", "Test SQL"})
        EXPECT_EQ(e->FindItem(QString::fromLatin1(caption))->isEnabled(), c.Grid) << caption;
}

// A lone select belongs to the grid and not to Execute, while a separator allows both. The word
// must begin within the first eight characters: seven blanks put it at the eighth, eight blanks at
// the ninth. In a comment neither the word nor the separator counts. "DROP" is too short even to
// be cleared, and a separator as the very first character does not open the parser form.
INSTANTIATE_TEST_SUITE_P(
    Texts, PopupRules,
    ::testing::Values(
        TPopupCase{"SingleSelect", QStringLiteral("SELECT * FROM People"), false, true, false, true},
        TPopupCase{"SelectWithSeparator", QStringLiteral("SELECT 1!SELECT 2!"), true, true, true, true},
        TPopupCase{"SelectAtNinthIsNotASelect", QStringLiteral("        SELECT 1 FROM T"), false, true, true,
                   false},
        TPopupCase{"SelectAtEighth", QStringLiteral("       SELECT 1 FROM T"), false, true, false, true},
        TPopupCase{"CommentsStrippedFirst", QStringLiteral("/* SELECT ! */ UPDATE T SET a = 1"), false, true,
                   true, false},
        TPopupCase{"ShortText", QStringLiteral("DROP"), false, false, false, false},
        TPopupCase{"SeparatorFirst", QStringLiteral("!UPDATE T SET a = 1"), false, true, true, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SyntaxEditTest, BaseEditorHasNoGridItemsAndCommandsComeWithAddExecuteAndSave)
{
    // Made directly and not through NewEditor, so that the popup can be looked at before
    // AddExecuteAndSave has added its commands.
    TvqBaseSyntaxEdit base(&Owner, stSQL);
    EXPECT_EQ(base.FindItem(QStringLiteral("Clear SQL")), nullptr);
    EXPECT_NE(base.FindItem(QStringLiteral("&Search / Find")), nullptr);
    EXPECT_NE(base.FindItem(QStringLiteral("Search / Find")), nullptr);
    base.AddExecuteAndSave();
    base.setText(QStringLiteral("SELECT 1 FROM T"));
    base.PopupMenuPopup();
    EXPECT_EQ(base.FindItem(QStringLiteral("Show raw data in Grid")), nullptr);
    // As in the other editor, a lone select is not executed, although this one has no grid command
    // to offer instead.
    EXPECT_FALSE(base.FindItem(QStringLiteral("Execute SQL Statement(s)"))->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// Templates

TEST_F(SyntaxEditTest, TemplateGoesInAtTheCaretAndTheCaretWhereTheMarkStood)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    // Does what a click in the template menu does: the action carries the template's index in the
    // default list. The assertion stops the test's template from drifting away from that list, but
    // leaves only this lambda when it fails.
    auto insert = [&](const QString &aTemplate) {
        const int index = TvqAddTextTemplatesMenu::DefaultSQLStatements.indexOf(aTemplate);
        ASSERT_GE(index, 0);
        QAction item;
        item.setData(index);
        e->TemplateItemClick(&item);
    };
    e->setText(QStringLiteral("0123456789 rest"));
    e->SetCaretOffset(10);
    insert(QStringLiteral("GROUP BY ?\r"));
    EXPECT_EQ(e->text(), QStringLiteral("0123456789GROUP BY \r rest"));
    // The caret stood at 10 and "GROUP BY " is nine characters long, so the mark was at 19. The
    // mark itself is not inserted.
    EXPECT_EQ(e->CaretOffset(), 19);

    // Characters beyond one byte before the caret count as one each.
    e->setText(QStringLiteral("ÄÖ∑ "));
    // The four characters take eight bytes in UTF-8. Counted as characters the caret ends at 4 + 9
    // = 13, after "COALESCE("; counted as bytes it would end at 17.
    e->SetCaretOffset(4);
    insert(QStringLiteral("COALESCE(? , 0) AS \"\",  \r"));
    EXPECT_EQ(e->CaretOffset(), 13);

    // A selection is not replaced: the template goes in at its start.
    e->setText(QStringLiteral("abc def"));
    e->setSelection(0, 4, 0, 7);
    insert(QStringLiteral("HAVING ?\r"));
    EXPECT_EQ(e->text(), QStringLiteral("abc HAVING \rdef"));
    // The selection starts at 4 and "HAVING " adds seven, while "def" stays behind the inserted
    // text.
    EXPECT_EQ(e->CaretOffset(), 11);

    // Without a mark the caret goes to the end of what went in.
    e->setText(QStringLiteral("x"));
    e->SetCaretOffset(1);
    insert(QStringLiteral("   DECLARE Crsr CURSOR FOR Stmt;"));
    // The template is 32 characters long and went in at 1.
    EXPECT_EQ(e->CaretOffset(), 33);
}

TEST_F(SyntaxEditTest, TemplateMenuCaptionsSeparatorsAndRefresh)
{
    EXPECT_EQ(TvqAddTextTemplatesMenu::Caption(QStringLiteral("HAVING ?\r")),
              QStringLiteral("HAVING \r ..."));
    // The mark is taken out and the text cut: 29 characters are left, or 30 counted with the mark,
    // followed by " ...".
    EXPECT_EQ(TvqAddTextTemplatesMenu::Caption(QStringLiteral("WHERE ?ID = 12345678901234567890123")),
              QStringLiteral("WHERE ID = 123456789012345678 ..."));

    TvqAddTextTemplatesMenu menu(nullptr);
    int clicked = -1;
    menu.SetOnTemplateItemClick(
        [&](QObject *aSender) { clicked = qobject_cast<QAction *>(aSender)->data().toInt(); });
    menu.Add(QStringLiteral("A?"));
    menu.Add(QStringLiteral("-"));
    menu.Add(QStringLiteral("B"));
    // Add only collects the texts. The menu stays empty until RefreshMenu builds it, so a caller
    // has to refresh after adding.
    EXPECT_TRUE(menu.TemplateMenuItem->actions().isEmpty());
    menu.RefreshMenu();
    const QList<QAction *> items = menu.TemplateMenuItem->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[1]->isSeparator());
    // A divider must not reach the handler, although it takes up a place in the list.
    items[1]->trigger();
    EXPECT_EQ(clicked, -1);
    items[2]->trigger();
    // The number handed on is the index in the list with the divider counted, so "B" is 2 and not
    // 1.
    EXPECT_EQ(clicked, 2);
    EXPECT_EQ(menu.TemplateMenuItem->title(), QStringLiteral("Add From Template"));

    // The editors' default lists, each in its editor's popup.
    TvqSyntaxEdit *sql = NewEditor(Owner);
    EXPECT_EQ(sql->TemplatesList->Count(), TvqAddTextTemplatesMenu::DefaultSQLStatements.size());
    TvqBaseSyntaxEdit html(&Owner, stHTML);
    EXPECT_EQ(html.TemplatesList->Count(), 15);
    EXPECT_NE(html.FindItem(QStringLiteral("Split \"><\" tags")), nullptr);
    TvqDBSyntaxEdit dbHtml(&Owner, stHTML);
    // The data-aware HTML editor has no template list at all. The pointer is null, so code shared
    // by the editors has to check it first.
    EXPECT_EQ(dbHtml.TemplatesList, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Completion

TEST_F(SyntaxEditTest, CompletionListsWithoutADatabaseHoldOnlyTheFixedWords)
{
    // With a connection the lists would also hold table and column names, and the exact counts
    // below would fail.
    ASSERT_FALSE(DBConnected);
    EXPECT_EQ(TvqSynAutoComplete::DmlList.size(), 32);
    EXPECT_EQ(TvqSynAutoComplete::DdlList.size(), 101);
    TvqSyntaxEdit *sql = NewEditor(Owner);
    // The order matters to the comparison: the 32 words of the first list come before the 101 of
    // the second, 133 together.
    EXPECT_EQ(sql->AutoComplete->AutoCompleteList, TvqSynAutoComplete::DmlList + TvqSynAutoComplete::DdlList);
    // Setting the database name refills the list instead of adding to it.
    sql->SetDatabaseName(QString());
    EXPECT_EQ(sql->AutoComplete->AutoCompleteList.size(), 133);
    TvqDBSyntaxEdit db(&Owner, stSQL);
    // The data-aware editor offers only the first of the two lists.
    EXPECT_EQ(db.AutoComplete->AutoCompleteList, TvqSynAutoComplete::DmlList);
    TvqBaseSyntaxEdit script(&Owner, stPascal);
    // A script editor has a completion object with nothing in it, whereas the XML editor below has
    // none, so its pointer is null.
    EXPECT_TRUE(script.AutoComplete->AutoCompleteList.isEmpty());
    TvqBaseSyntaxEdit xml(&Owner, stXML);
    EXPECT_EQ(xml.AutoComplete, nullptr);
}

TEST_F(SyntaxEditTest, CompletionReplacesTheWordBeforeTheCaret)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("x.SEL"));
    e->SetCaretOffset(5);
    // The dot ends the word, so only the three letters after it are looked up and later replaced,
    // and "x." stays.
    EXPECT_EQ(e->AutoComplete->CurrentWord(), QStringLiteral("SEL"));
    // The entry brings its own trailing blank, so typing can go on right after it.
    EXPECT_EQ(e->AutoComplete->Matches(QStringLiteral("SEL")), QStringList({QStringLiteral("SELECT ")}));
    EXPECT_TRUE(e->AutoComplete->Matches(QStringLiteral("sel")).isEmpty()); // case-sensitive
    e->AutoComplete->Complete(QStringLiteral("SELECT "));
    EXPECT_EQ(e->text(), QStringLiteral("x.SELECT "));
    e->AutoComplete->Execute();
    EXPECT_TRUE(e->isListActive());
}

// ---------------------------------------------------------------------------------------------
// Find and replace

TEST_F(SyntaxEditTest, SearchForwardBackwardAndReplaceWithConfirmation)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("one Two two two"));
    // Without an earlier search there is nothing to repeat, so the action is off and a direct call
    // returns false.
    EXPECT_FALSE(e->actSearchNext->isEnabled());
    EXPECT_FALSE(e->SearchNext(false)); // nothing searched yet

    TvqSearchRequest find;
    find.SearchText = QStringLiteral("two");
    find.CaseSensitive = true;
    EXPECT_TRUE(e->DoSearchReplace(find));
    // "Two" at offset 4 is passed over because case counts here; the two matches lie at 8 and 12.
    EXPECT_EQ(e->SelectionStartOffset(), 8);
    EXPECT_TRUE(e->actSearchNext->isEnabled());
    EXPECT_TRUE(e->SearchNext(false));
    EXPECT_EQ(e->SelectionStartOffset(), 12);
    EXPECT_FALSE(e->SearchNext(false)); // the end: a beep, the caret after the last match
    EXPECT_EQ(Told(TvqDialogKind::Beep).size(), 1);
    // The failed search left the caret behind the last match, so searching backwards finds the one
    // at 12 once more before the one at 8.
    EXPECT_TRUE(e->SearchNext(true));
    EXPECT_EQ(e->SelectionStartOffset(), 12);
    EXPECT_TRUE(e->SearchNext(true));
    EXPECT_EQ(e->SelectionStartOffset(), 8);

    // Replace: No, then Yes to all for the rest (the confirmation's buttons: Yes, No, Cancel, Yes to all).
    e->SetCaretOffset(0);
    TvqSearchRequest replace;
    replace.SearchText = QStringLiteral("two");
    replace.ReplaceText = QStringLiteral("2");
    replace.Replace = true;
    // The numbers are button positions from 0. Case is ignored in this request, so No falls on
    // "Two" at 4 and Yes to all takes the two that follow. Had case counted, No would have spared
    // the first "two".
    Responder.Answer(1).Answer(3);
    EXPECT_TRUE(e->DoSearchReplace(replace));

    EXPECT_EQ(e->text(), QStringLiteral("one Two 2 2"));

    // The find dialog: its text is preset from the selection; its answer searches.
    e->setText(QStringLiteral("alpha beta alpha"));
    e->setSelection(0, 0, 0, 5);
    Responder.Answer(QStringLiteral("beta"));
    e->actSearch->trigger();
    EXPECT_EQ(Responder.Asked.last().Text, QStringLiteral("alpha"));
    EXPECT_EQ(e->selectedText(), QStringLiteral("beta"));
    // The system's search actions reach the editor too, once the start-up has described it.
    bool readOnly = true, hasText = false;
    // Both variables start with the opposite of what is expected, so the test passes only if
    // Describe really writes them.
    ASSERT_TRUE(FoundationSeam().SearchTargets.Describe(e, readOnly, hasText));
    EXPECT_FALSE(readOnly);
    EXPECT_TRUE(hasText);
    EXPECT_TRUE(IsSearchTarget(e, true));
    TvqSearchOptions options;
    options.SearchText = QStringLiteral("ALPHA");
    EXPECT_TRUE(FindInTarget(e, options));
    // The selection was on "beta", so the search goes on from there to the second "alpha", at 11,
    // with case ignored by default.
    EXPECT_EQ(e->SelectionStartOffset(), 11);
    options.ReplaceText = QStringLiteral("gamma");
    e->SetCaretOffset(0);
    // The result is the number of replacements. By default only the next match is replaced, so the
    // "alpha" at the end stays.
    EXPECT_EQ(ReplaceInTarget(e, options), 1);
    EXPECT_EQ(e->text(), QStringLiteral("gamma beta alpha"));
    e->setReadOnly(true);
    // A read-only editor does not count as a target when the second argument is true.
    EXPECT_FALSE(IsSearchTarget(e, true));
}

// ---------------------------------------------------------------------------------------------
// Clear, save and load

TEST_F(SyntaxEditTest, ClearKeepsTheTextWhenTheSaveWasCancelled)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("SELECT 1"));
    // Set by hand, because this flag is what makes the clear command ask about saving first.
    e->Modified = true;
    Responder.Answer(true).Cancel(); // save first: yes; the save dialog: cancelled
    e->ClearSQLClick();
    EXPECT_EQ(e->text(), QStringLiteral("SELECT 1"));
    // The flag must stay set too, otherwise the next clear would throw the text away without
    // asking.
    EXPECT_TRUE(e->Modified);

    Responder.Answer(false); // do not save
    e->ClearSQLClick();
    EXPECT_TRUE(e->text().isEmpty());
    EXPECT_FALSE(e->Modified);
}

TEST_F(SyntaxEditTest, SaveAsAndSilentSaveThenClearAfterASave)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/script.sql");
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("SELECT 'ä' FROM T"));
    e->Modified = true;
    Responder.Answer(file);
    // The menu item is passed as the sender and tells the method to ask for a name, which the
    // queued answer supplies.
    e->SaveSQLFromEdit(e->FindItem(QStringLiteral("Save As")));
    EXPECT_EQ(e->SaveFileName, file);
    EXPECT_FALSE(e->Modified);

    e->setText(QStringLiteral("SELECT 2"));
    // No answer is queued, so this has to save without a dialog, to the name remembered from Save
    // As.
    QTest::keyClick(e, Qt::Key_S, Qt::ControlModifier); // silent save to the known name
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Trimmed, so that a line end written after the text makes no difference.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("SELECT 2"));
    EXPECT_FALSE(e->Modified);

    e->Modified = true;
    // Yes to saving, then the name for the save dialog. Only after a finished save is the text
    // removed.
    Responder.Answer(true).Answer(file);
    e->ClearSQLClick();
    EXPECT_TRUE(e->text().isEmpty());
}

TEST_F(SyntaxEditTest, LoadPutsTheFileInAndAsksBeforeReplacing)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/in.sql");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("UPDATE T SET a = 1");
    f.close();
    TvqSyntaxEdit *e = NewEditor(Owner);
    Responder.Answer(file);
    e->LoadSQLToEdit(e);
    // The first load asks no question about replacing and puts two line breaks before the file's
    // text. On the second load the extra answer agrees to replace, and the text stands alone.
    EXPECT_EQ(e->text(), QStringLiteral("\r\rUPDATE T SET a = 1"));
    Responder.Answer(file).Answer(true);
    e->LoadSQLToEdit(e);
    EXPECT_EQ(e->text(), QStringLiteral("UPDATE T SET a = 1"));
    Responder.Cancel();
    e->LoadSQLToEdit(e);
    // Loading does not set the name for saving, so a silent save cannot go to the loaded file by
    // itself.
    EXPECT_TRUE(e->SaveFileName.isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("No Valid File Selected")));
}

TEST_F(SyntaxEditTest, ParserFormShowsTheSameWindowWithTheCurrentText)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("CREATE TABLE A (ID INT)!"));
    // Answers the form being shown, which would otherwise wait for a user.
    Responder.Answer(true);
    e->ShowParserFormClick();
    QWidget *form = e->ParserForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(e->ParserTree()->SQLStatementCount(), 1);
    e->setText(QStringLiteral("DROP TABLE A!DROP TABLE B!"));
    Responder.Answer(true);
    e->ShowParserFormClick();
    // The window is made once and kept; on the second call only its tree is filled again, now with
    // two statements instead of one.
    EXPECT_EQ(e->ParserForm(), form);
    EXPECT_EQ(e->ParserTree()->SQLStatementCount(), 2);
}

TEST_F(SyntaxEditTest, ExecSQLWithoutTextOrDatabase)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    // Blank input is turned away before a connection is looked for, which is why it gives a
    // different text from the real statement below.
    for (const QString &t : {QString(), QStringLiteral(" "), QStringLiteral("\r")})
        EXPECT_EQ(e->ExecSQL(t), QStringLiteral("No SQL Passed in"));
    // There is no connection in this test. The failure comes back as the returned text, so callers
    // must examine the result and cannot rely on an exception.
    EXPECT_TRUE(e->ExecSQL(QStringLiteral("SELECT 1"))
                    .startsWith(QLatin1String("ExecSQL execution raised an error: ")));
}

// ---------------------------------------------------------------------------------------------
// Against the server

TEST_F(SyntaxEditDBTest, MultiStatementRunReportsTheErrorAndRunsShortStatements)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    // Four statements and one deliberate error among them. The line break after the last separator
    // is counted as a fifth part in the question but is not run: the log shows three successes and
    // one failure.
    e->setText(QStringLiteral("INSERT INTO Scratch VALUES (1, 'a!b')!\r"
                              "INSERT INTO NoSuchTable VALUES (2)!\r"
                              "COMMIT!\r"
                              "INSERT INTO Scratch VALUES (3, '--x') -- three\r!\r"));
    Responder.Answer(true).Answer(true); // run them; continue after the error
    e->ExecSQLStatementsClick();
    EXPECT_EQ(Responder.Asked.first().Text, QStringLiteral("Execute 5 SQL Statements. Are you sure?"));
    // The rows on both sides of the failed statement are there, so an error does not undo what ran
    // before it.
    EXPECT_EQ(ScratchIDs(), QList<int>({1, 3}));
    EXPECT_EQ(
        Side->Query(QStringLiteral("SELECT Note FROM Scratch WHERE ID = 3")).Rows.first().first().toString(),
        QStringLiteral("--x"));
    // Results reach the log through the hook's first argument with no error given, hence the
    // "SQL:" prefix for the failure on the next lines as well.
    EXPECT_EQ(Logged.filter(QStringLiteral("SQL:SQL Executed OK")).size(), 3)
        << Logged.join(u'\n').toStdString();
    EXPECT_EQ(Logged.filter(QStringLiteral("SQL:ExecSQL execution raised an error")).size(), 1);
    EXPECT_EQ(Messages(),
              QStringList({QStringLiteral("Completed running SQL Statements, 1 of them raised an error")}));

    // Stopping after the error leaves the rest unrun.
    Side->Exec(QStringLiteral("DELETE FROM Scratch"));
    // A new responder also forgets the messages of the first run, so the list compared below holds
    // only those of the second.
    Responder = TvqScriptedResponder();
    Responder.Answer(true).Answer(false);
    e->ExecSQLStatementsClick();
    // The first insert had already run and stays; COMMIT and the last insert were never reached.
    EXPECT_EQ(ScratchIDs(), QList<int>({1}));
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Stopped running SQL Statements after an error")}));
}

TEST_F(SyntaxEditDBTest, SingleStatementErrorIsReportedNotCompleted)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
    // One answer is enough: with a single statement there is nothing to continue with, so no
    // second question follows the error.
    Responder.Answer(true);
    e->ExecSQLStatementsClick();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().contains(QLatin1String("raised an error")))
        << Messages().first().toStdString();

    // The doubled quote stands for one quote inside the value and must not end it.
    e->setText(QStringLiteral("INSERT INTO Scratch VALUES (7, 'it''s')"));
    Responder = TvqScriptedResponder();
    Responder.Answer(true);
    e->ExecSQLStatementsClick();
    EXPECT_EQ(Messages(), QStringList({QStringLiteral("Completed running SQL Statements")}));
    EXPECT_EQ(ScratchIDs(), QList<int>({7}));
    // This compares a whole entry, not a part of one: the class is empty, which is why it begins
    // with a colon.
    EXPECT_TRUE(
        Logged.contains(QStringLiteral(":SQL Executed OK, 1 rows affected.<br> Running SQL Statement:")));

    Responder = TvqScriptedResponder();
    // Declining the question must leave the table alone and give a timed message, not an ordinary
    // one.
    Responder.Answer(false);
    e->ExecSQLStatementsClick();
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Cancelled")));
}

TEST_F(SyntaxEditDBTest, ExecSQLRunsOnTheDatabaseAndSessionTheEditorNames)
{
    const QString other = CreateTestDatabase(QStringLiteral("syntaxother"));
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->SetDatabaseName(other);
    EXPECT_EQ(e->ExecSQL(QStringLiteral("CREATE TABLE OnlyThere (ID INT)")),
              QStringLiteral("SQL Executed OK"));
    // Asked over the side connection, with the other database's name as a parameter, so the check
    // does not depend on where either connection currently stands.
    EXPECT_EQ(
        Side->Query(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = :S "
                                   "AND TABLE_NAME = 'OnlyThere'"),
                    {{QStringLiteral("S"), other}})
            .Rows.first()
            .first()
            .toInt(),
        1);
    // The database object stays on its data database.
    EXPECT_EQ(DBObject()->Connection()->Database(), Database());
    // Scratch exists only in the test's own database, so the error proves that plain table names
    // are looked up in the database the editor names.
    EXPECT_TRUE(
        e->ExecSQL(QStringLiteral("SELECT * FROM Scratch")).contains(QLatin1String("raised an error")));

    // An empty name goes back to the program's own database, so that only the unknown session can
    // make the next statement fail.
    e->SetDatabaseName(QString());
    e->SetSessionName(QStringLiteral("NoSuchSession"));
    EXPECT_EQ(
        e->ExecSQL(QStringLiteral("DELETE FROM Scratch")),
        QStringLiteral("ExecSQL execution raised an error: No session named \"NoSuchSession\" is open"));
    e->SetSessionName(DBObject()->SessionName());
    // A statement that changes rows has their number in its result; the ones that create a table
    // or set a value return the bare text.
    EXPECT_EQ(e->ExecSQL(QStringLiteral("INSERT INTO Scratch VALUES (1, NULL), (2, NULL)")),
              QStringLiteral("SQL Executed OK, 2 rows affected."));

    // A USE or a mode set in the editor lasts for that run only.
    EXPECT_EQ(e->ExecSQL(QStringLiteral("USE ") + TEngineConnection::QuoteIdentifier(other)),
              QStringLiteral("SQL Executed OK"));
    EXPECT_EQ(DBObject()->Connection()->Database(), Database());
    // The server is asked as well, because the name held by the connection object would not show a
    // USE that had slipped through to the session.
    EXPECT_EQ(DBObject()
                  ->Connection()
                  ->Query(QStringLiteral("SELECT DATABASE()"))
                  .Rows.value(0)
                  .value(0)
                  .toString(),
              Database());
    // Reads the mode from the program's own session each time it is called, so the value before
    // the run can be compared with the one after it.
    const auto mode = [] {
        return DBObject()
            ->Connection()
            ->Query(QStringLiteral("SELECT @@SESSION.sql_mode"))
            .Rows.value(0)
            .value(0)
            .toString();
    };
    const QString programMode = mode();
    EXPECT_EQ(e->ExecSQL(QStringLiteral("SET SESSION sql_mode = ''")), QStringLiteral("SQL Executed OK"));
    EXPECT_EQ(mode(), programMode);
}

TEST_F(SyntaxEditDBTest, CompletionAndHighlighterWordsFromTheDatabase)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    const QStringList &list = e->AutoComplete->AutoCompleteList;
    // Entries carry what usually follows them: a blank after a table name, a comma and a blank
    // after a column.
    EXPECT_TRUE(list.contains(QStringLiteral("Scratch "))) << list.join(u'|').toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("Note, ")));
    EXPECT_EQ(list.count(QStringLiteral("Scratch ")), 1);
    e->SetDatabaseName(Database());
    // Naming the database it already uses must refill the list; a second "Scratch " would mean
    // that the words had been added to the old ones.
    EXPECT_EQ(e->AutoComplete->AutoCompleteList.count(QStringLiteral("Scratch ")), 1);
    // The cast is not checked at run time. It relies on the editor having been made for SQL, as
    // NewEditor does by default.
    auto *lexer = static_cast<TvqSQLLexer *>(e->SQLLexer());
    EXPECT_TRUE(lexer->TableNames().contains(QStringLiteral("Scratch")));
    EXPECT_TRUE(lexer->FunctionNames().contains(QStringLiteral("[LUSTR")));
    // The keyword set holds the table name in lower case, while TableNames keeps it as it was
    // created.
    EXPECT_NE(QByteArray(lexer->keywords(5)).indexOf("scratch"), -1);
    // An empty name refills the completion list and leaves the highlighter's words alone.
    Side->Exec(QStringLiteral("CREATE TABLE Later (ID INT)"));
    e->SetDatabaseName(QString());
    EXPECT_TRUE(e->AutoComplete->AutoCompleteList.contains(QStringLiteral("Later ")));
    EXPECT_FALSE(lexer->TableNames().contains(QStringLiteral("Later")));
    // SetUp makes only Scratch anew, so a table added by a test has to be dropped by it, or it
    // would turn up in the word lists of later ones.
    Side->Exec(QStringLiteral("DROP TABLE Later"));

    // The data-aware editor takes its words from the program's database at construction, without
    // being given a name.
    TvqDBSyntaxEdit db(&Owner, stSQL);
    EXPECT_TRUE(static_cast<TvqSQLLexer *>(db.SQLLexer())->TableNames().contains(QStringLiteral("Scratch")));
    EXPECT_TRUE(db.AutoComplete->AutoCompleteList.contains(QStringLiteral("Scratch ")));
}

TEST_F(SyntaxEditDBTest, TestSQLPreparesWithoutRunningAndPlanShowsTheServersPlan)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    e->setText(QStringLiteral("INSERT INTO Scratch VALUES (9, 'x')!\rSELECT * FROM NoSuchTable!\r"));
    e->TestSQLClick();
    // The insert is a valid statement for this table, so a row 9 would be here if testing had run
    // it.
    EXPECT_TRUE(ScratchIDs().isEmpty());
    EXPECT_EQ(Logged.filter(QStringLiteral("Success:Tested OK")).size(), 1)
        << Logged.join(u'\n').toStdString();
    // Both parts were tested, each with its own entry: the good one does not hide the bad one.
    EXPECT_EQ(Logged.filter(QStringLiteral("Error:")).size(), 1);

    // Emptied so that the first entry afterwards is the plan and nothing from the test run above.
    Logged.clear();
    e->setText(QStringLiteral("SELECT * FROM Scratch WHERE ID = 1"));
    e->ShowPlanClick();
    ASSERT_FALSE(Logged.isEmpty());
    // This key is part of the server's plan in JSON form, so finding it shows that the plan came
    // from the server.
    EXPECT_TRUE(Logged.first().contains(QLatin1String("query_block"))) << Logged.first().toStdString();
}

TEST_F(SyntaxEditDBTest, RawDataGridShowsTheRowsAndDocksOnce)
{
    Side->Exec(QStringLiteral("INSERT INTO Scratch VALUES (1, 'one'), (2, 'two')"));
    // A window of its own, because docking the grid rearranges the editor's parent.
    QWidget holder;
    auto *e = new TvqSyntaxEdit(&holder, stSQL);
    e->AddExecuteAndSave();
    // Asks for the grid beside the editor in the same parent, which is what brings the splitter
    // into being.
    e->ShowGridInParent = true;
    e->setText(QStringLiteral("SELECT * FROM Scratch ORDER BY ID"));
    e->ShowDataGridClick();
    ASSERT_NE(e->DataGridForm(), nullptr);
    EXPECT_EQ(e->LocalQ->RecordCount(), 2);
    QSplitter *splitter = e->Splitter();
    ASSERT_NE(splitter, nullptr);
    e->ShowDataGridClick();
    EXPECT_EQ(e->Splitter(), splitter);
    // The editor and one grid. A third pane would mean that the second run had docked another grid
    // and not reused the first.
    EXPECT_EQ(splitter->count(), 2);
}

TEST_F(SyntaxEditDBTest, DataAwareEditorReadsAndWritesItsField)
{
    Side->Exec(QStringLiteral("INSERT INTO Scratch VALUES (1, 'SELECT 1')"));
    TvqQuery q;
    // Asks for a result that can be edited; the editor is expected to be writable because of it.
    q.SetRequestSensitive(true);
    q.SetSQL(QStringLiteral("SELECT ID, Note FROM Scratch"));
    q.Open();
    TDataSource source;
    source.SetDataSet(&q);
    TvqDBSyntaxEdit e(&Owner, stSQL);
    e.SetDataSource(&source);
    // The text appears once both the source and the field are set, with no further call.
    e.SetDataField(QStringLiteral("Note"));
    EXPECT_EQ(e.text(), QStringLiteral("SELECT 1"));
    EXPECT_FALSE(e.isReadOnly());
    e.setFocus();
    // Offset 8 is the end of "SELECT 1", so typing one 0 gives "SELECT 10".
    e.SetCaretOffset(8);
    QTest::keyClicks(&e, QStringLiteral("0"));
    // The first key typed must put the dataset into edit state, or the Post that follows would
    // have nothing to write.
    EXPECT_EQ(q.State(), dsEdit);
    q.Post();
    EXPECT_EQ(
        Side->Query(QStringLiteral("SELECT Note FROM Scratch WHERE ID = 1")).Rows.first().first().toString(),
        QStringLiteral("SELECT 10"));
    EXPECT_EQ(e.TextAsHTML(), QStringLiteral("<font face=\"Consolas\" color=\"Green\">SELECT 10</font>"));
    TvqDBSyntaxEdit marked(&Owner, stSQL);
    // Each character that means something in markup appears here, together with a line break,
    // which becomes a br tag.
    marked.setText(QStringLiteral("SELECT 1 < 2\r& \"<b>\""));
    EXPECT_EQ(marked.TextAsHTML(), QStringLiteral("<font face=\"Consolas\" color=\"Green\">SELECT 1 &lt; "
                                                  "2<br/>&amp; &quot;&lt;b&gt;&quot;</font>"))
        << "the text is text, not markup";

    // The larger window edits the same field; "Show data in Grid" runs the whole text.
    e.EditorDblClick();
    ASSERT_NE(e.ScriptMemoEditor(), nullptr);
    // The larger window holds an editor of the same class, bound to the same field, so it shows
    // the value just posted.
    auto *larger = e.ScriptMemoEditor()->findChild<TvqDBSyntaxEdit *>();
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger->text(), QStringLiteral("SELECT 10"));
    e.EditorDblClick();
    // A second double click must find the window already made; another editor in it would mean
    // that it had been built twice.
    EXPECT_EQ(e.ScriptMemoEditor()->findChildren<TvqDBSyntaxEdit *>().size(), 1);
    e.setSelection(0, 0, 0, 3);
    e.ShowDataInGridClick();
    EXPECT_EQ(e.LocalQ->RecordCount(), 1);
    EXPECT_EQ(e.LocalQ->Fields()[0]->AsString(), QStringLiteral("10"));
}

} // namespace

// A routine run from the editor keeps the comment lines of its body, and what a run leaves open on
// the program's session is undone when the run ends, and said.
TEST_F(SyntaxEditDBTest, RoutinesKeepTheirCommentsAndARunLeavesNothingOpen)
{
    TvqSyntaxEdit *e = NewEditor(Owner);
    // The old routine is dropped first, so that one left by a broken run does no harm. The
    // semicolons in the body do not split it, since only "!" separates statements.
    e->setText(
        QStringLiteral("DROP PROCEDURE IF EXISTS EditorKept!\r"
                       "CREATE PROCEDURE EditorKept()\rBEGIN\r  -- why it is kept\r  SELECT 1;\rEND!\r"));
    Responder.Answer(true);
    e->ExecSQLStatementsClick();
    // Read from the server's own catalogue, because it shows what was stored and not what the
    // editor sent.
    const QString body =
        Side->Query(QStringLiteral("SELECT ROUTINE_DEFINITION FROM information_schema.ROUTINES "
                                   "WHERE ROUTINE_SCHEMA = DATABASE() AND ROUTINE_NAME = 'EditorKept'"))
            .Rows.value(0)
            .value(0)
            .toString();
    EXPECT_TRUE(body.contains(QLatin1String("-- why it is kept"))) << body.toStdString();

    // The first text leaves four things behind: autocommit off, an uncommitted row, another
    // character set and a named lock. The second leaves just an open transaction.
    for (const QString &text :
         {QStringLiteral("SET autocommit = 0!\rINSERT INTO Scratch VALUES (5, 'lost')!\r"
                         "SET NAMES latin1!\rSELECT GET_LOCK('editor-left', 0)!"),
          QStringLiteral("START TRANSACTION")}) {
        SCOPED_TRACE(text.toStdString());
        Side->Exec(QStringLiteral("DELETE FROM Scratch"));
        Responder = TvqScriptedResponder();
        Responder.Answer(true);
        e->setText(text);
        e->ExecSQLStatementsClick();
        ASSERT_FALSE(Messages().isEmpty());
        // The message about undoing comes last, after any report on the statements themselves.
        EXPECT_TRUE(Messages().last().contains(QLatin1String("rolled back")))
            << Messages().last().toStdString();
        TEngineConnection &c = *DBObject()->Connection();
        EXPECT_FALSE(c.InTransaction());
        // One value checks two settings: adding 0 makes autocommit a number, so 1 followed by
        // utf8mb4 means that both are back as the program needs them.
        EXPECT_EQ(c.Query(QStringLiteral("SELECT CONCAT(@@autocommit + 0, @@character_set_client)"))
                      .Rows.value(0)
                      .value(0)
                      .toString(),
                  QStringLiteral("1utf8mb4"));
        // A named lock belongs to the session that took it, so it is asked about from another one;
        // 1 means that nobody holds it.
        EXPECT_EQ(
            Side->Query(QStringLiteral("SELECT IS_FREE_LOCK('editor-left')")).Rows.value(0).value(0).toInt(),
            1);
        // The next edit of the program is kept.
        c.Exec(QStringLiteral("INSERT INTO Scratch VALUES (6, :N)"),
               {{QStringLiteral("N"), QStringLiteral("Gr\u00fc\u00dfe \u20ac")}});
        // Row 5 would come first if it had survived, so this also proves the rollback. The umlauts
        // and the euro sign would come back garbled from a session still set to latin1.
        EXPECT_EQ(Side->Query(QStringLiteral("SELECT Note FROM Scratch")).Rows.value(0).value(0).toString(),
                  QStringLiteral("Gr\u00fc\u00dfe \u20ac"));
    }
    // Dropped here because SetUp renews only the Scratch table, and the database outlives this
    // test.
    Side->Exec(QStringLiteral("DROP PROCEDURE IF EXISTS EditorKept"));
}
