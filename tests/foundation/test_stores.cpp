/*
 * Checks the lookup stores, the history list, the string stores, the once-only explanations, the
 * hint router and the dropped-file reader. A lookup store built with an SQL text reads its rows at
 * once, so the row source has to be in the foundation seam before the store is made. Messages are
 * read back from the prompts fixture and compared as whole lists, which also shows that nothing
 * else was reported. The list store is shared between tests, so those that go through it use
 * numbered SQL texts and start from a store not yet read.
 */
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "frameworkprompts_fixture.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Answers scripted rows per SQL text and counts what ran.
struct FakeRows
{
    // Keyed by the exact SQL text, case included. A text without an entry answers an empty list,
    // which a store sees as a query that found no rows.
    QHash<QString, QList<QVariantList>> Answers;
    QStringList Ran;

    FakeRows() : m_seam(FoundationSeam())
    {
        // The function holds this, so it works on the object at the address where it was built; a
        // copy or a move would leave it writing to the old one.
        m_seam->RowSource = [this](const QString &sql) {
            Ran << sql;
            return Answers.value(sql);
        };
    }

  private:
    // Declared last so that it is destroyed first, while Answers and Ran, which the installed
    // function uses, still exist.
    TScopedSeam<TvqFoundationSeam> m_seam;
};

// The blank entry a filled store puts before its rows, with -1 as its ID.
const QString NoChoice = QStringLiteral("     ");

// The list store lives as long as the program: each run asks with a text of its own.
QString FreshText(const char *aStart)
{
    // One counter serves all callers and is not reset, so a test repeated in the same process also
    // gets a new text.
    static int run = 0;
    return QStringLiteral("%1%2").arg(QLatin1String(aStart)).arg(++run);
}

} // namespace

// Three rows make four entries because the blank choice takes index 0. Brevan, the second row, is
// therefore at index 2 with ID 9.
TEST(IDStore, TwoColumnsGiveTextsWithIDs)
{
    FakeRows rows;
    const QString sql = "SELECT Name, ID FROM Customers";
    rows.Answers[sql] = {{"Acme", 7}, {"Brevan", 9}, {"Cole", 12}};
    TvqIDStore store(sql);
    ASSERT_EQ(store.Count(), 4);
    EXPECT_EQ(store[0], NoChoice);
    EXPECT_EQ(store.GetID(0), -1);
    EXPECT_EQ(store[2], "Brevan");
    EXPECT_EQ(store.GetID(2), 9);
    EXPECT_EQ(store.ReturnID("cole"), 12) << "ignoring case";
    EXPECT_EQ(store.ReturnID("Nobody"), -1);
    EXPECT_EQ(store.NameByID(7), "Acme");
    // An unknown ID gives an empty text, not the five blanks of the first entry.
    EXPECT_EQ(store.NameByID(8), "");
    store.AddPair("Dale", 15);
    EXPECT_EQ(store.NameByID(15), "Dale");
}

// The number of columns decides how an answer is taken: one gives texts without IDs, two give
// texts with IDs, and three are refused with a message. The single message expected at the end
// belongs to the three-column case, so the other two stores must stay silent.
TEST(IDStore, OtherShapesOfAnswer)
{
    ScriptedPrompts prompts;
    FakeRows rows;
    rows.Answers["SELECT Name FROM Towns"] = {{"Leeds"}, {"York"}};
    rows.Answers["SELECT a, b, c FROM T"] = {{1, 2, 3}};

    TvqIDStore oneColumn("SELECT Name FROM Towns");
    EXPECT_EQ(oneColumn.ToStringList(), QStringList({NoChoice, "Leeds", "York"}));
    EXPECT_EQ(oneColumn.StringObject(1), nullptr);
    EXPECT_EQ(oneColumn.GetID(1), -1) << "a text-only entry has no ID";

    // No rows are scripted for this text. The query still counts as answered, so the store keeps
    // its blank choice, unlike a refused one, which has no entries at all.
    TvqIDStore empty("SELECT Name, ID FROM Nothing");
    EXPECT_EQ(empty.ToStringList(), QStringList({NoChoice}));
    EXPECT_EQ(empty.GetID(0), -1);

    TvqIDStore threeColumns("SELECT a, b, c FROM T");
    EXPECT_EQ(threeColumns.Count(), 0);
    EXPECT_EQ(
        prompts.TimedMessages,
        QStringList(
            {"No SQL to create lookup list, or error in SQL formatting. ERR uFrameworkFunctions 817."}));
}

TEST(IDStore, AStatementTheServerRefusesGivesAnEmptyStoreAndTheMessage)
{
    ScriptedPrompts prompts;
    TvqIDStore *store = nullptr;
    {
        TScopedSeam<TvqFoundationSeam> seam(FoundationSeam());
        seam->RowSource = [](const QString &) -> QList<QVariantList> {
            // The store catches the engine's error itself: the caller gets a usable pointer to a
            // store with no entries, and the user sees the same message as for a wrong number of
            // columns.
            throw EEngineError(1146, QStringLiteral("Table 'x.Missing' doesn't exist"));
        };
        EXPECT_NO_THROW(store = ListStore()->ReturnStore(FreshText("SELECT Name, ID FROM Missing"), false));
    }
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Count(), 0);
    EXPECT_EQ(
        prompts.TimedMessages,
        QStringList(
            {"No SQL to create lookup list, or error in SQL formatting. ERR uFrameworkFunctions 817."}));
}

TEST(IDStore, TextWithoutUpperCaseSelectLeavesTheStore)
{
    ScriptedPrompts prompts;
    FakeRows rows;
    TvqIDStore store;
    store.AddPair("kept", 3);
    // Setting the text reads nothing by itself; RefreshList does. Its test for SELECT is
    // case-sensitive, so this text is turned away before a query runs and the entry added by hand
    // survives.
    store.FSQLStr = "select Name, ID from T";
    store.RefreshList();
    EXPECT_EQ(store.ToStringList(), QStringList({"kept"}));
    EXPECT_TRUE(rows.Ran.isEmpty());
    EXPECT_EQ(prompts.Messages, QStringList({"No SQL supplied to fill list ..."}));
}

TEST(IDStore, WithoutDatabaseRaises)
{
    TScopedSeam<TvqFoundationSeam> seam(FoundationSeam());
    // A null source stands for having no database. Here the exception leaves the constructor,
    // whereas an error raised by a running query becomes a message.
    seam->RowSource = nullptr;
    try {
        TvqIDStore store("SELECT Name, ID FROM T");
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Cannot access \"Execution Query\" Object as the database is not connected");
    }
}

TEST(ListStore, SharesOneStorePerSQLText)
{
    FakeRows rows;
    const QString sql = FreshText("SELECT Name, ID FROM ListStoreTest");
    rows.Answers[sql] = {{"A", 1}};
    ASSERT_EQ(ListStore(), ListStore());
    TvqIDStore *first = ListStore()->ReturnStore(sql, false);
    // Everything but SELECT is in lower case now. That word is put back in upper case because a
    // store does not accept a text without it.
    TvqIDStore *again = ListStore()->ReturnStore(sql.toLower().replace("select", "SELECT"), false);
    EXPECT_EQ(first, again) << "texts compared ignoring case";
    EXPECT_EQ(rows.Ran.size(), 1);
    EXPECT_EQ(first->Count(), 2);

    // The rows change behind the store's back: without a refresh it still counts 2, the blank
    // choice and A, and with one it counts 3.
    rows.Answers[sql] = {{"A", 1}, {"B", 2}};
    EXPECT_EQ(ListStore()->ReturnStore(sql, false)->Count(), 2) << "cached";
    EXPECT_EQ(ListStore()->ReturnStore(sql, true), first);
    EXPECT_EQ(first->Count(), 3) << "new data refills the same store";
    EXPECT_EQ(rows.Ran.size(), 2);
}

TEST(ListStore, StaleStoresAreReadAgainOnceAtTheirNextUse)
{
    FakeRows rows;
    const QString sql = FreshText("SELECT Name, ID FROM ListStoreStale");
    rows.Answers[sql] = {{"Kelp Wafers", 1}};
    TvqIDStore *store = ListStore()->ReturnStore(sql, false);
    ASSERT_EQ(store->NameByID(1), "Kelp Wafers");

    // Another log-on: another database's rows under the same text.
    rows.Answers[sql] = {{"Oat Biscuits", 1}};
    ListStore()->MarkStale();
    // The call passes false, yet the rows are read again because the store was marked stale.
    // Reading clears the mark, so the later call adds no third query.
    EXPECT_EQ(ListStore()->ReturnStore(sql, false), store)
        << "the same store, so lists holding it stay valid";
    EXPECT_EQ(store->NameByID(1), "Oat Biscuits");
    ListStore()->ReturnStore(sql, false);
    EXPECT_EQ(rows.Ran.size(), 2) << "read again once, then cached";
}

TEST(HistoryList, BoundAndRepeats)
{
    TvqHistoryList history(3);
    for (const char *text : {"A", "B", "B", "C", "D"})
        history.AddToHistory(text);
    // The second B repeats the newest entry and is skipped. D is then the fourth text in a list
    // bounded to three, so A, the oldest, drops out.
    EXPECT_EQ(history.ToStringList(), QStringList({"B", "C", "D"}));
    EXPECT_EQ(history.MostRecent, "D");
    // After an addition the index stands one past the newest entry, equal to the count, and the
    // position is back at 0.
    EXPECT_EQ(history.HistoryIndex, 3);
    EXPECT_EQ(history.IndexPosition, 0);
    history.AddToHistory("d");
    EXPECT_EQ(history.Count(), 3) << "case-sensitive repeat test";
    EXPECT_EQ(history[2], "d");
}

TEST(HistoryList, StepsBackAndForward)
{
    TvqHistoryList empty(5);
    EXPECT_EQ(empty.BackStr(), "");
    EXPECT_EQ(empty.ForwardStr(), "");
    EXPECT_FALSE(empty.BackEnabled());

    TvqHistoryList history(10);
    for (const char *text : {"A", "B", "C"})
        history.AddToHistory(text);
    // Expected state after each step. The rows run in order on one list, so each depends on those
    // before it. From index 3 the first step back lands on 2 and gives B, the entry before it, and
    // the next lands on 1 and gives A.
    const struct
    {
        const char *returned;
        int historyIndex;
        int indexPosition;
        int count;
        bool back;
    } steps[] = {
        {"B", 2, -1, 4, true}, // the text stepped to is appended again
        {"A", 1, -2, 5, true},
        {"A", 0, -2, 5, true}, // at the start: the first entry, index reset
        {"A", 1, -1, 6, false},
    };
    EXPECT_TRUE(history.BackEnabled());
    EXPECT_FALSE(history.ForwardEnabled());
    for (const auto &s : steps) {
        EXPECT_EQ(s.back ? history.BackStr() : history.ForwardStr(), s.returned);
        EXPECT_EQ(history.HistoryIndex, s.historyIndex) << s.returned;
        EXPECT_EQ(history.IndexPosition, s.indexPosition) << s.returned;
        EXPECT_EQ(history.Count(), s.count) << s.returned;
    }
    EXPECT_TRUE(history.ForwardEnabled());
    history.HistoryIndex = history.Count();
    EXPECT_EQ(history.ForwardStr(), "A") << "at the end: the newest entry";
    EXPECT_EQ(history.HistoryIndex, history.Count());
}

TEST(HistoryList, AsHTMLStringNewestFirst)
{
    TvqHistoryList history(5);
    history.AddToHistory("first");
    history.AddToHistory("two\rlines");
    history.AddToHistory("<img src=x> & <b>");
    // Entries are numbered from the oldest, so the newest comes first with the highest number.
    // Markup inside a text is escaped while the break made from its carriage return is not, so the
    // escaping has to come first.
    EXPECT_EQ(history.AsHTMLString(), "<p> <b>Recent Messages (most recent first)</b> </p>"
                                      "<hr><p><b>3. </b>&lt;img src=x&gt; &amp; &lt;b&gt;</p> "
                                      "<hr><p><b>2. </b>two<br>lines</p> "
                                      "<hr><p><b>1. </b>first</p> ");
}

TEST(StringStore, FirstTextOfAKeyStays)
{
    TvqStringStore store;
    store.AddStringPair("Customers", "SELECT *\rFROM Customers");
    // Keys are compared ignoring case, so this is the first key again: its text is dropped and the
    // count stays at 2 after Towns is added.
    store.AddStringPair("CUSTOMERS", "other");
    store.AddStringPair("Towns", "Name");
    ASSERT_EQ(store.Count(), 2);
    EXPECT_EQ(store.ReturnContent("customers"), "SELECT *\rFROM Customers");
    EXPECT_EQ(store.ReturnContent("absent"), "");
    EXPECT_EQ(store.GetContent(1), "Name");
    EXPECT_EQ(store.AllResources(), "<html><body>"
                                    " <b> Customers</b><br> SQL: SELECT *<br>FROM Customers<hr></p>"
                                    " <b> Towns</b><br> SQL: Name<hr></p>"
                                    "</body></html>");
}

TEST(IDTableNameResStrStore, DuplicateTablesAreSeparateEntries)
{
    TvqIDTableNameResStrStore store;
    store.AddIDTableNameContent(4, "Sales", "Series A");
    // The same table name gives a second entry here, unlike a repeated key in the string store.
    // Added without content, it answers an empty text.
    store.AddPair("Sales", 5);
    ASSERT_EQ(store.Count(), 2);
    EXPECT_EQ(store.GetTableName(1), "Sales");
    EXPECT_EQ(store.GetID(0), 4);
    EXPECT_EQ(store.GetContent(0), "Series A");
    EXPECT_EQ(store.GetID(1), 5);
    EXPECT_EQ(store.GetContent(1), "");
}

TEST(ExplainOnce, ShowsEachReferenceOnce)
{
    ScriptedPrompts prompts;
    TvqExplainOnce explained;
    explained.Check("GridFilter", "Type in the top row to filter.");
    explained.Check("gridfilter", "Type in the top row to filter.");
    EXPECT_EQ(prompts.TimedMessages, QStringList({"Type in the top row to filter."}));
}

TEST(HintManager, RoutesHintsToTheLabel)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(&window);
    auto *save = new QPushButton("Save", &window);
    auto *plain = new QPushButton("Plain", &window);
    layout->addWidget(label);
    layout->addWidget(save);
    layout->addWidget(plain);
    // Sends the enter event straight to the control, so the test needs neither a shown window nor
    // a real pointer, and the label has its new text when the call returns.
    const auto enter = [](QWidget *w) {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(w, &event);
    };

    auto *first = new TvqHintManager(&window, label, "Hover over a control");
    EXPECT_TRUE(label->wordWrap());
    first->AddHintLink(save, "Save the settings");
    first->AddHintLink({plain}, "");
    EXPECT_EQ(plain->toolTip(), "") << "an empty hint leaves the control's own";
    enter(save);
    EXPECT_EQ(label->text(), "") << "inactive";

    first->SetActive(true);
    enter(save);
    EXPECT_EQ(label->text(), "Save the settings");
    enter(plain);
    EXPECT_EQ(label->text(), "Hover over a control");

    QLabel other;
    TvqHintManager second(nullptr, &other, "second");
    second.SetActive(true);
    // The second router remembers the one it replaced and puts it back when it is switched off,
    // without first being activated again.
    EXPECT_EQ(second.DummyShowHint, first);
    enter(save);
    EXPECT_EQ(other.text(), "Save the settings");
    EXPECT_EQ(label->text(), "Hover over a control") << "only the installed router acts";
    second.SetActive(false);
    enter(save);
    EXPECT_EQ(label->text(), "Save the settings") << "the replaced router is back";

    first->SetActive(false);
    label->clear();
    enter(save);
    EXPECT_EQ(label->text(), "");
}

TEST(FileCatcher, ReadsTheDroppedFiles)
{
    QMimeData data;
    // The web address is left out, so three URLs give two files and index 1 is the third URL. The
    // event keeps just a pointer to the data, which must outlive it.
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.com/x"),
                  QUrl::fromLocalFile("/tmp/b c.txt")});
    const QDropEvent drop(QPointF(5, 7), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    const TvqFileCatcher files(&drop);
    ASSERT_EQ(files.FileCount(), 2);
    EXPECT_EQ(files.GetFile(1), "/tmp/b c.txt");
    EXPECT_EQ(files.DropPoint(), QPoint(5, 7));
    EXPECT_THROW(files.GetFile(2), Exception);
}
