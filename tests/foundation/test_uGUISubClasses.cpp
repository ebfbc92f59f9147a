// The saveable panel and the type-to-filter lists: filtering after a pause in typing (the timer
// ticked directly), the status line, selection by ID and by whole entries, check marks over
// refills, and the shared stores left untouched.
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "frameworkprompts_fixture.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Name and ID of the rows each list reads. With the blank entry in front, Red is row 1 and Blue
// row 3. The order isn't alphabetical, so a list that sorted would show, and the last name carries
// quotes, a backslash and an accented letter to try the parsing of entries.
const QList<QVariantList> kColours = {{QStringLiteral("Red"), 3},
                                      {QStringLiteral("Dark Red"), 7},
                                      {QStringLiteral("Blue"), 9},
                                      {QStringLiteral("Green"), 12},
                                      {QStringLiteral("O'Neill \"x\" \\ \u00E9"), 15}};

// Gives each test scripted dialogs and a row source in place of the database. The members depend
// on their order: responder must exist before scope takes it, and seam before the constructor body
// sets RowSource.
class ListsTest : public ::testing::Test
{
  protected:
    ListsTest() : scope(responder)
    {
        // Each read is counted, which lets a test tell a list filled from the cached store from
        // one that went to the database again.
        seam->RowSource = [this](const QString &sql) {
            ++queries;
            return sql.contains(QStringLiteral("Nothing")) ? QList<QVariantList>() : kColours;
        };
    }

    // Sends one key press per character, with the text but no key code. sendEvent delivers at once
    // and no event loop runs, so ListTimer never fires by itself and a test calls ListTimerTimer
    // to end the pause.
    static void Type(QWidget *list, const QString &keys)
    {
        for (QChar c : keys) {
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(list, &key);
        }
    }
    // The counterpart for keys such as arrows, Escape and Return: a key code and no text, so
    // nothing is added to the search.
    static void Press(QWidget *list, int keyCode)
    {
        QKeyEvent key(QEvent::KeyPress, keyCode, Qt::NoModifier);
        QApplication::sendEvent(list, &key);
    }
    static QStringList Texts(const QListWidget &list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        return texts;
    }

    TvqScriptedResponder responder;
    TvqScopedResponder scope;
    TScopedSeam<TvqFoundationSeam> seam{FoundationSeam()};
    int queries = 0;
    QWidget owner;
};

} // namespace

TEST_F(ListsTest, TypingFiltersOnceAfterThePauseAndTheLabelCounts)
{
    // The comment inside the SQL makes the text differ from other tests. Stores are kept per text,
    // so lists with the same text would share one.
    TvqSearchableList list(&owner, QStringLiteral("SELECT Name, ID FROM Colours /*filter*/"));
    EXPECT_EQ(list.count(), 0);
    list.Refresh(true);
    EXPECT_TRUE(list.Filled);
    // Five rows and the blank entry in front. The status line counts that entry too and says 6
    // records.
    ASSERT_EQ(list.count(), 6);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("     "));
    EXPECT_EQ(list.SearchLabel->text(), QStringLiteral("type any key to start search, 6 records."));
    EXPECT_TRUE(list.ListNotSearched());
    EXPECT_EQ(list.ListTimer->interval(), 150);

    Type(&list, QStringLiteral("re"));
    EXPECT_TRUE(list.ListTimer->isActive());
    EXPECT_EQ(list.count(), 6) << "no refill per key";
    list.ListTimerTimer();
    // "re" matches anywhere in a name and in either case, so Green is found as well. Matches keep
    // the order of the store, and the blank entry is left out while a search is on.
    EXPECT_EQ(Texts(list),
              (QStringList{QStringLiteral("Red"), QStringLiteral("Dark Red"), QStringLiteral("Green")}));
    EXPECT_EQ(list.SearchLabel->text(), QStringLiteral("searching on: RE, 3 records."));
    EXPECT_FALSE(list.ListNotSearched());

    // An arrow key within the pause cancels the pending refill.
    Type(&list, QStringLiteral("d"));
    // Only the refill is cancelled. The typed "d" stays in the search text, so the Backspace that
    // follows turns "red" into "re".
    Press(&list, Qt::Key_Down);
    EXPECT_FALSE(list.ListTimer->isActive());

    Press(&list, Qt::Key_Backspace);
    list.ListTimerTimer();
    EXPECT_EQ(list.SearchText, QStringLiteral("re"));
    // A blank is part of the search here, which makes it "re q". No name holds that, and the list
    // is left empty, without even the blank entry.
    Type(&list, QStringLiteral(" q"));
    list.ListTimerTimer();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.SearchLabel->text(), QStringLiteral("searching on: RE Q, 0 records."));

    // Escape empties the search but, like typing, leaves the refill to the timer, so all six
    // entries are back only after the tick.
    Press(&list, Qt::Key_Escape);
    list.ListTimerTimer();
    EXPECT_EQ(list.count(), 6);
    EXPECT_EQ(queries, 1) << "filtering reads the cached store";
}

TEST_F(ListsTest, DroppingDownFillsOnFirstUseAndDropsAnEarlierSearch)
{
    // The stores are shared per text for the program's life: each run reads texts of its own.
    static int run = 0;
    ++run;
    TvqSearchableList list(&owner, QStringLiteral("SELECT Name, ID FROM Colours /*drop %1*/").arg(run));
    list.PrepareDropDown();
    EXPECT_TRUE(list.Filled);
    EXPECT_EQ(list.count(), 6);
    Type(&list, QStringLiteral("re"));
    list.ListTimerTimer();
    ASSERT_EQ(list.count(), 3);
    // Opening again takes effect at once: the search is gone and all rows are back without a timer
    // tick or a second query.
    list.PrepareDropDown();
    EXPECT_TRUE(list.SearchText.isEmpty());
    EXPECT_EQ(list.count(), 6);
    EXPECT_EQ(queries, 1) << "a filled list is not read again";

    // Closed within the typing pause: the pending refill goes with the search.
    Type(&list, QStringLiteral("blu"));
    list.ClearSearch();
    EXPECT_FALSE(list.ListTimer->isActive());
    EXPECT_EQ(list.count(), 6);

    // Another master's list: the search is dropped before the new one is read.
    Type(&list, QStringLiteral("g"));
    list.SQLStr = QStringLiteral("SELECT Name, ID FROM Colours /*other master %1*/").arg(run);
    list.PrepareDropDown(true);
    // The argument true forces a read although the list is already filled. The new SQL text has a
    // store of its own, so this is the second query.
    EXPECT_EQ(queries, 2);
    EXPECT_TRUE(list.SearchText.isEmpty());
    EXPECT_EQ(list.count(), 6);

    // The check list fills through its own refresh.
    TvqSearchableCheckList checks(&owner, QStringLiteral("SELECT Name, ID FROM Colours /*drop checks*/"),
                                  false);
    checks.PrepareDropDown();
    // No query count is checked for this list, so its text can do without the run number.
    EXPECT_TRUE(checks.Filled);
    EXPECT_EQ(checks.count(), 6);
}

TEST_F(ListsTest, WhichCharactersStartASearch)
{
    struct Row
    {
        const char *name;
        QString key;
        // Whether the key should become the search text, in the plain list and in the check list.
        // They differ for the blank, which a check list uses to toggle the current item's mark.
        bool list, checkList;
    } rows[] = {
        {"letter", QStringLiteral("a"), true, true},
        {"digit", QStringLiteral("7"), true, true},
        {"punctuation", QStringLiteral("'"), true, true},
        {"pound sign", QStringLiteral("\u00A3"), true, true},
        {"blank only in the list", QStringLiteral(" "), true, false},
        {"above U+00FF", QStringLiteral("\u20AC"), true, true},
        {"plus sign", QStringLiteral("+"), true, true},
        {"capital", QStringLiteral("S"), true, true},
        {"control character", QStringLiteral("\x07"), false, false},
    };
    for (const Row &row : rows) {
        // New lists for each row, so the search text starts empty and can equal the key only if
        // that key was accepted. They are never refreshed, so their SQL isn't run.
        TvqSearchableList list(&owner, QStringLiteral("SELECT 1"));
        TvqSearchableCheckList checks(&owner, QStringLiteral("SELECT 1"), true);
        Type(&list, row.key);
        Type(&checks, row.key);
        EXPECT_EQ(list.SearchText == row.key, row.list) << row.name;
        EXPECT_EQ(checks.SearchText == row.key, row.checkList) << row.name;
    }
}

TEST_F(ListsTest, ListFindsByIDAndTextAndRefusesSQLWithoutSelect)
{
    TvqSearchableList list(&owner, QStringLiteral("SELECT Name, ID FROM Colours /*find*/"));
    list.Refresh(false);
    list.Find(9);
    EXPECT_EQ(list.Selected(), QStringLiteral("Blue"));
    list.Find(404);
    EXPECT_EQ(list.ID(), 9) << "an unknown ID keeps the selection";
    list.Find(QStringLiteral("dark red"));
    EXPECT_EQ(list.ID(), 9) << "text is compared exactly";
    list.Find(QStringLiteral("Dark Red"));
    EXPECT_EQ(list.ID(), 7);
    // Text of blanks alone selects the blank entry, whose ID is -1, although its length differs
    // from that of the entry's own text.
    list.Find(QStringLiteral("   "));
    EXPECT_EQ(list.ID(), -1);

    int returns = 0;
    list.OnPressReturn = [&](QObject *sender) {
        EXPECT_EQ(sender, &list);
        ++returns;
    };
    Press(&list, Qt::Key_Return);
    EXPECT_EQ(returns, 1);

    // The check for SELECT minds the case, so this text is refused with a message and the list
    // stays empty.
    TvqSearchableList lower(&owner, QStringLiteral("select Name, ID from Colours"));
    lower.Refresh(true);
    EXPECT_EQ(lower.count(), 0);
    ASSERT_EQ(responder.AskedOf(TvqDialogKind::Message).size(), 1);
    EXPECT_TRUE(responder.AskedOf(TvqDialogKind::Message)[0].Text.startsWith(
        QStringLiteral("No valid SQL provided to fetch data from database, cannot refresh list.")));
}

TEST_F(ListsTest, CheckMarksSurviveARefillAndSelectedIDsNeedNoCurrentItem)
{
    TvqSearchableCheckList list(&owner, QStringLiteral("SELECT Name, ID FROM Colours /*checks*/"), true);
    list.Refresh(false);
    EXPECT_EQ(list.ListTimer->interval(), 100);
    // Parts that aren't numbers are skipped, so "x" leaves no mark and causes no error.
    list.SetSelectedIDs(QStringLiteral("3, x, 12"));
    EXPECT_EQ(list.SelectedIDs(), QStringLiteral("3, 12"));

    // Filter to the blues and check one: the earlier marks stay though not shown.
    Type(&list, QStringLiteral("bl"));
    list.ListTimerTimer();
    ASSERT_EQ(Texts(list), QStringList{QStringLiteral("Blue")});
    list.CheckAnItem(QStringLiteral("Blue"));
    // The new mark on 9 comes between 3 and 12, so the IDs don't follow the order of checking. 3
    // and 12 are filtered out at this moment and still count.
    EXPECT_EQ(list.SelectedIDs(), QStringLiteral("3, 9, 12"));
    EXPECT_EQ(list.SelectedCount(), 3);

    Press(&list, Qt::Key_Escape);
    list.ListTimerTimer();
    ASSERT_EQ(list.count(), 6);
    // Row 0 is the blank entry, so rows 1 to 3 are Red, Dark Red and Blue. The marks for 3 and 9
    // are back on the refilled rows, and 7 was never checked.
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list.item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list.item(3)->checkState(), Qt::Checked);

    // -1 leaves the list without a current item. With several selections allowed the answers come
    // from the marks alone, so they stay the same.
    list.Find(-1);
    EXPECT_EQ(list.currentItem(), nullptr);
    EXPECT_EQ(list.SelectedIDs(), QStringLiteral("3, 9, 12"));
    EXPECT_EQ(list.SelectedIDsStringList().size(), 3);

    // A new set replaces the old marks instead of adding to them: 3 and 12 are gone. The blank
    // after the comma is optional on input.
    list.SetSelectedIDs(QStringLiteral("7,9"));
    EXPECT_EQ(list.SelectedIDs(), QStringLiteral("7, 9"));
}

TEST_F(ListsTest, SelectedItemsCompareWholeEntries)
{
    TvqSearchableCheckList list(&owner, QStringLiteral("SELECT Name, ID FROM Colours /*items*/"), true);
    list.Refresh(false);
    // "Red" is part of "Dark Red" but must not be checked for it; the IDs below come out as 7 and
    // 9, without 3.
    list.SetSelectedItems(QStringLiteral("Dark Red,Blue"));
    EXPECT_EQ(list.SelectedItems(), QStringLiteral("Dark Red, Blue"));
    // Feeding the list its own answer must change nothing, so the ", " between entries has to be
    // accepted on the way in.
    list.SetSelectedItems(list.SelectedItems());
    EXPECT_EQ(list.SelectedIDs(), QStringLiteral("7, 9"));
    // The whole text is one entry. Its quotes and backslash must be taken literally, not as
    // quoting or escapes, for it to match ID 15.
    list.SetSelectedItems(QStringLiteral("O'Neill \"x\" \\ \u00E9"));
    EXPECT_EQ(list.SelectedIDs(), QStringLiteral("15"));
    list.SetSelectedItems(QString());
    EXPECT_EQ(list.SelectedCount(), 0);

    // In single selection the current item answers, and checking one unchecks the others.
    TvqSearchableCheckList single(&owner, QStringLiteral("SELECT Name, ID FROM Colours /*items*/"), false);
    single.Refresh(false);
    single.SetID(3);
    single.SetID(12);
    EXPECT_EQ(single.SelectedIDs(), QStringLiteral("12"));
    // Row 3 is Blue, while the check mark is still on Green. SelectedItems follows the current
    // item, and the Space below then moves the mark from 12 to 9.
    single.setCurrentRow(3);
    EXPECT_EQ(single.SelectedItems(), QStringLiteral("Blue"));
    Press(&single, Qt::Key_Space);
    EXPECT_EQ(single.SelectedIDs(), QStringLiteral("9"));
}

TEST_F(ListsTest, CommaTextAndManualRowsLeaveTheSharedStoreAlone)
{
    const QString sql = QStringLiteral("SELECT Name, ID FROM Colours /*shared*/");
    TvqSearchableCheckList first(&owner, sql, true);
    TvqSearchableList second(&owner, sql);
    first.Refresh(false);
    second.Refresh(false);
    // The store both lists were filled from, fetched by the same SQL text. It is read again at the
    // end to see whether their own changes reached it.
    TvqIDStore *shared = ListStore()->ReturnStore(sql, false);
    ASSERT_EQ(shared->Count(), 6);

    second.SetCommaText(QStringLiteral("One,\"Two Three\""));
    // Quotes group "Two Three" on input and aren't written back. Entries set this way replace the
    // database rows and get no blank entry in front.
    EXPECT_EQ(second.CommaText(), QStringLiteral("One, Two Three"));
    second.AddToCommaText(QStringLiteral("Four"));
    EXPECT_EQ(second.count(), 3);
    // The filter works on the list's own three entries: only "Two Three" has a "t", while the
    // shared store would have given other matches or none.
    Type(&second, QStringLiteral("t"));
    second.ListTimerTimer();
    EXPECT_EQ(Texts(second), QStringList{QStringLiteral("Two Three")});

    TMemDataSet rows;
    rows.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    rows.AddFieldDef(QStringLiteral("ID"), ftInteger);
    rows.CreateDataSet();
    for (const auto &[name, id] : {std::pair{"Alpha", 1}, std::pair{"Beta", 2}}) {
        rows.Append();
        rows.FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromLatin1(name));
        rows.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        rows.Post();
    }
    // Leaves the dataset on row 2. AddDataManually has to walk through all rows, so the check of
    // RecNo below shows that it returns to where it began.
    rows.Last();
    first.AddDataManually(rows);
    EXPECT_EQ(first.CommaText(), QStringLiteral("Alpha, Beta"));
    EXPECT_EQ(first.SearchLabel->text(), QStringLiteral("type any key to start search, 2 records."));
    EXPECT_EQ(rows.RecNo(), 2) << "the dataset goes back to its row";
    Type(&first, QStringLiteral("b"));
    first.ListTimerTimer();
    EXPECT_EQ(Texts(first), QStringList{QStringLiteral("Beta")});

    EXPECT_EQ(shared->Count(), 6);
    EXPECT_EQ(shared->Strings(1), QStringLiteral("Red"));
    // A list made later from the same SQL still gets all six entries, so neither the comma text
    // nor the manual rows changed what others see.
    TvqSearchableList third(&owner, sql);
    third.Refresh(false);
    EXPECT_EQ(third.count(), 6);
}

TEST_F(ListsTest, EnterClosesTheHoldingWindowOrTellsTheOwner)
{
    QDialog window;
    TvqSearchableCheckList held(&window, QStringLiteral("SELECT Name, ID FROM Colours /*enter*/"), false);
    EXPECT_EQ(held.HolderForm, &window);
    EXPECT_EQ(held.HolderPanel->parentWidget(), &window);
    // The dialog has to be visible first; otherwise the check that it is hidden after Return would
    // prove nothing.
    window.show();
    Press(&held, Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());

    // A frame in a plain widget is no window to close, so HolderForm stays null and Return goes to
    // OnPressReturn instead. The list is declared after its parents and so is destroyed before
    // them.
    QWidget top;
    auto *panel = new QFrame(&top);
    TvqSearchableCheckList loose(panel, QStringLiteral("SELECT 1"), true);
    int returns = 0;
    loose.OnPressReturn = [&](QObject *) { ++returns; };
    EXPECT_EQ(loose.HolderForm, nullptr);
    Press(&loose, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

TEST_F(ListsTest, EnterWithinTheTypingPauseTakesTheFirstMatchOfWhatWasTyped)
{
    QWidget top;
    TvqSearchableList plain(new QFrame(&top), QStringLiteral("SELECT Name, ID FROM Colours /*fast*/"));
    TvqSearchableCheckList checks(new QFrame(&top), QStringLiteral("SELECT Name, ID FROM Colours /*fast*/"),
                                  false);
    // Both kinds run through the same steps by way of their common base class, and the trace text
    // tells which of them failed.
    for (TvqSearchableListBase *list :
         {static_cast<TvqSearchableListBase *>(&plain), static_cast<TvqSearchableListBase *>(&checks)}) {
        SCOPED_TRACE(list == &plain ? "list" : "check list");
        list->Refresh(false);
        ASSERT_EQ(list->ID(), -1) << "the blank entry heads the list";
        int taken = 0;
        // The ID is read inside the handler, so the match must already be selected when
        // OnPressReturn is called, not just by the time Press returns.
        list->OnPressReturn = [&](QObject *) { taken = list->ID(); };
        Type(list, QStringLiteral("gre"));
        // No timer tick comes before this, so Return itself must carry out the pending refill.
        // "gre" leaves only Green, and its ID 12 is taken; without the refill the blank entry's -1
        // would be.
        Press(list, Qt::Key_Return);
        EXPECT_EQ(taken, 12) << "Green, typed and entered at once";
        EXPECT_FALSE(list->ListTimer->isActive());
        EXPECT_EQ(Texts(*list), QStringList{QStringLiteral("Green")});
    }
}

TEST(SaveablePanelTest, HeldControlsShareOneText)
{
    TScopedSeam<TvqFoundationSeam> seam(FoundationSeam());
    TvqSaveablePanel panel;
    auto *first = new QLabel(QStringLiteral("first"), &panel);
    auto *second = new QLabel(QStringLiteral("second"), &panel);
    new QLabel(QStringLiteral("keeps nothing"), &panel);
    QStringList loadedTexts;
    // Plays the part of the controls. Returning false means the child keeps nothing, as for the
    // third label. On saving, text comes in with what earlier controls wrote and goes out with
    // this one's section added; on loading it is only read.
    seam->SaveableExchange = [&](QObject *child, QString &text, bool save) {
        auto *label = qobject_cast<QLabel *>(child);
        if (!label || (label != first && label != second))
            return false;
        if (!save) {
            loadedTexts << text;
            return true;
        }
        TMemIniFile ini;
        // Starting from the text received keeps the sections already there. With an empty file
        // here, the second label would wipe out what the first had written.
        ini.SetText(text);
        ini.WriteString(label->text(), QStringLiteral("Width"), QStringLiteral("10"));
        text = ini.Text();
        return true;
    };
    panel.SaveSettings();
    EXPECT_TRUE(panel.Ini()->SectionExists(QStringLiteral("first")));
    EXPECT_TRUE(panel.Ini()->SectionExists(QStringLiteral("second")));
    panel.LoadSettings();
    // Two loads for three labels, because the third is refused. Each control is given the whole
    // text, not just its own section, and has to find its part itself.
    ASSERT_EQ(loadedTexts.size(), 2);
    EXPECT_EQ(loadedTexts[0], panel.Ini()->Text());
}
