// The database object's three logs against the real server: edit history rows, activity counts
// per user, and the numbered statement log with its saved page.
#include "db_fixture.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/support/ServerFixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

struct THistoryRow
{
    int AuthorID = 0, StatusID = 0;
    QString ChangeType;
};

// Rows come in the order they were written, and both parts of the link are bound, so an empty
// table name or the ID 0 can be asked for as well.
QList<THistoryRow> HistoryRows(TEngineConnection &c, const QString &aTable, int aLinkID)
{
    const TEngineResult r =
        c.Query(QStringLiteral("SELECT \"AuthorID\", \"StatusID\", \"ChangeType\" FROM \"EditHistory\" "
                               "WHERE \"LinkTable\" = :T AND \"LinkID\" = :L ORDER BY \"ID\""),
                {{QStringLiteral("T"), aTable}, {QStringLiteral("L"), aLinkID}});
    QList<THistoryRow> rows;
    for (const auto &row : r.Rows)
        rows.append({row[0].toInt(), row[1].toInt(), row[2].toString()});
    return rows;
}

// name|table|record|count|icon rows of one user's activity log.
QStringList Activities(TEngineConnection &c, int aAuthorID)
{
    const TEngineResult r =
        c.Query(QStringLiteral("SELECT \"Name\", \"LinkTable\", \"RecordID\", \"EditCount\", \"IconIndex\", "
                               "\"ApplicationActivitiesTypeID\" FROM \"SystemDB\".\"ApplicationActivities\" "
                               "WHERE \"AuthorID\" = %1 ORDER BY \"ID\"")
                    .arg(aAuthorID));
    QStringList out;
    // The sixth part is the activity type. All Records|People|5|3|7|6 is record 5 of People with
    // count 3, icon 7 and type 6. A null number reads as 0.
    for (const auto &row : r.Rows)
        out << QStringList{row[0].toString(),
                           row[1].toString(),
                           QString::number(row[2].toInt()),
                           QString::number(row[3].toInt()),
                           QString::number(row[4].toInt()),
                           QString::number(row[5].toInt())}
                   .join(u'|');
    return out;
}

} // namespace

// Runs each test as user 21 on a connected database object. That object is shared between tests,
// so the switches a test turns on must be turned off again in TearDown.
class TActivityLogTest : public TDBTest
{
  protected:
    void SetUp() override
    {
        TDBTest::SetUp();
        ConnectToTestDatabase();
        DBObject()->FAuthorID = 21;
        DBObject()->FSecurityLevel = 50;
        // Connecting has already shown messages; they are dropped so that a test can expect
        // TimedMessages to be empty.
        Responder.Asked.clear();
    }
    void TearDown() override
    {
        // Both switches go off before the base class tears down, while the objects they belong to
        // are still as the test left them.
        DBObject()->LogApplicationActivities = false;
        TvqDBLog::StopStatementLogging();
        TDBTest::TearDown();
    }
    QStringList TimedMessages() const { return Told(TvqDialogKind::TimedMessage); }
    QStringList Questions() const { return Told(TvqDialogKind::Check); }
};

TEST_F(TActivityLogTest, EditHistoryKeepsTheCutRuleAndSkipsRowsWithoutALink)
{
    // The text is 37 digits followed by Z, 9 and X. It is stored as the 37 digits and an X, 38
    // characters in all, so Z and 9 drop out. The second case, the 37 digits and Z, is exactly 38
    // long and stays whole.
    const QString forty = QStringLiteral("0123456789012345678901234567890123456Z9X");
    ASSERT_EQ(forty.size(), 40);
    const struct
    {
        const char *Case;
        QString ChangeType;
        QString Stored;
    } cases[] = {
        {"forty characters", forty, forty.left(37) + u'X'},
        {"thirty-eight", forty.left(38), forty.left(38)},
        {"short", QStringLiteral("Edt"), QStringLiteral("Edt")},
    };
    std::unique_ptr<TEngineConnection> side = SideConnection();
    // A repeated run must find only its own rows.
    const auto cleanup = qScopeGuard([&side] {
        // The guard runs on every way out, also when an assertion returns early, and side is
        // declared before it so that the session is still open then. The range fits the three
        // cases below, which use the links 9101 to 9103; another case needs a wider range.
        side->Exec(QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkTable\" = 'People' AND \"LinkID\" "
                                  "BETWEEN 9101 AND 9103"));
    });
    int link = 9100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // Every case gets a link ID of its own, so exactly one row is expected for it.
        TvqDBLog::LogEditHistory(QStringLiteral("People"), c.ChangeType, 90, ++link);
        const QList<THistoryRow> rows = HistoryRows(*side, QStringLiteral("People"), link);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].ChangeType, c.Stored);
        EXPECT_EQ(rows[0].AuthorID, 21);
        EXPECT_EQ(rows[0].StatusID, 90);
    }
    // A link needs both a record ID and a table name; with either one missing nothing is stored
    // and, as the last check shows, nothing is told to the user.
    TvqDBLog::LogEditHistory(QStringLiteral("People"), QStringLiteral("Edt"), 0, 0);
    TvqDBLog::LogEditHistory(QString(), QStringLiteral("Edt"), 0, 9200);
    EXPECT_TRUE(HistoryRows(*side, QStringLiteral("People"), 0).isEmpty());
    EXPECT_TRUE(HistoryRows(*side, QString(), 9200).isEmpty());
    EXPECT_TRUE(TimedMessages().isEmpty());
}

TEST_F(TActivityLogTest, ActivityCountsAddUpPerUserAndItem)
{
    std::unique_ptr<TEngineConnection> side = SideConnection();
    // The system database outlives this program's own database on the shared server.
    side->Exec(
        QStringLiteral("DELETE FROM \"SystemDB\".\"ApplicationActivities\" WHERE \"AuthorID\" IN (21, 22)"));
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("All Records"), QStringLiteral("People"), 5, 1);
    EXPECT_TRUE(Activities(*side, 21).isEmpty()); // switched off until the application window is up

    DBObject()->LogApplicationActivities = true;
    // The hook sets the index to 7 even for tables it does not know and returns true for People
    // alone. The Files row is expected with icon 29, which proves that the index is ignored when
    // the hook returns false.
    BusinessObjects->ImageIndex = [](const QString &aTable, int &aIndex) {
        aIndex = 7;
        return aTable == QLatin1String("People");
    };
    // These two calls make one row although the case of name and table differs: the counts 1 and 2
    // add up to 3, and the record ID stays 5 from the first call.
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("All Records"), QStringLiteral("People"), 5, 1);
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("ALL RECORDS"), QStringLiteral("people"), 9, 2);
    // The report name loses its extension and is logged without a table, whereas the action
    // without a table and the blank name below leave no row. Six calls since switching on
    // therefore end as three rows.
    TvqDBLog::LogActivity(aatReports, QStringLiteral("Monthly.fr3"), QString(), 0, 1);
    TvqDBLog::LogActivity(aatRecords, QStringLiteral("O'Brien's file"), QStringLiteral("Files"), 3, 1);
    TvqDBLog::LogActivity(aatActions, QStringLiteral("No table"), QString(), 0, 1);
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("   "), QStringLiteral("People"), 0, 1);
    EXPECT_EQ(Activities(*side, 21), QStringList({"All Records|People|5|3|7|6", "Monthly||0|1|29|5",
                                                  "O'Brien's file|Files|3|1|29|4"}));

    // The same item under another user starts a row of its own with count 1 instead of adding to
    // the 3 of user 21.
    DBObject()->FAuthorID = 22;
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("All Records"), QStringLiteral("People"), 5, 1);
    EXPECT_EQ(Activities(*side, 22), QStringList({"All Records|People|5|1|7|6"}));
    // Names are values: format markers and quotes stay as typed, and an over-long name is logged cut.
    TvqDBLog::LogActivity(aatSearches, QStringLiteral("%1 %2 %3 %4 it's"), QStringLiteral("People"), 5, 1);
    // The name of 100,000 characters is expected as its first 255.
    TvqDBLog::LogActivity(aatSearches, QString(100000, u'x'), QStringLiteral("People"), 6, 1);
    EXPECT_EQ(Activities(*side, 22),
              QStringList({"All Records|People|5|1|7|6", "%1 %2 %3 %4 it's|People|5|1|7|6",
                           QString(255, u'x') + QStringLiteral("|People|6|1|7|6")}));

    DBObject()->FAuthorID = 21;
    // Table and record pick the rows to clear, and the table's case does not matter: FILES with 3
    // removes the O'Brien row and leaves user 21 with two of three.
    TvqDBLog::ClearActivityLog(QStringLiteral("FILES"), 3);
    EXPECT_EQ(Activities(*side, 21).size(), 2);
    EXPECT_EQ(Activities(*side, 22).size(), 3) << "another user's rows stay";
}

TEST_F(TActivityLogTest, StatementLogNumbersEntriesAndSavesOnlyWhatWasWritten)
{
    TvqDBLog::StartStatementLogging();
    // The entry must turn the carriage return into a line break tag and escape the markup
    // characters, because the log is saved as a web page.
    ExecQ()->RefreshData(QStringLiteral("SELECT 1 < 2\rAS \"<One> & 'Two'\""));
    ExecQ()->CloseUnprepare();
    TvqDBLog::SaveToStatementLog(QStringLiteral("Second"));
    // The log belongs to the database object and stopping the logging releases it, so this pointer
    // must not be used after StopStatementLogging.
    TStringList *log = DBObject()->StatementLog.get();
    ASSERT_TRUE(log);
    ASSERT_EQ(log->Count(), 2);
    // Only the start is compared; what follows the last full stop of an entry is left open.
    EXPECT_TRUE(log->Strings(0).startsWith(
        QStringLiteral("<hr><b>1. </b><b>TvqQuery</b><br>SELECT 1 &lt; 2<br>AS &quot;&lt;One&gt; &amp; "
                       "&#39;Two&#39;&quot;<br>. ")))
        << log->Strings(0).toStdString();
    EXPECT_TRUE(log->Strings(1).startsWith(QStringLiteral("<hr><b>2. </b>Second. ")));

    // A cancelled save writes nothing and says nothing was saved; the log stays.
    Responder.AnswerFor(TvqDialogKind::SaveFile, QVariant());
    TvqDBLog::SaveStatementLogToFile();
    for (const QString &m : TimedMessages())
        EXPECT_FALSE(m.startsWith(QStringLiteral("Test Log Saved"))) << m.toStdString();
    EXPECT_FALSE(
        Questions().contains(QStringLiteral("Test-log file saved successfully. Clear Test-log now?")));
    EXPECT_EQ(log->Count(), 2);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("log.html"));
    Responder.AnswerFor(TvqDialogKind::SaveFile, file);
    // Yes to the question whether to clear the log, which is why the count below is 0 after a
    // successful save.
    Responder.Answer(true);
    TvqDBLog::SaveStatementLogToFile();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains(QStringLiteral("<b>2. </b>Second. ")));
    EXPECT_TRUE(TimedMessages().contains(
        QStringLiteral("Test Log Saved to : \"%1\"").arg(TvqFrameworkFunctions::ApplicationPath())));
    EXPECT_EQ(log->Count(), 0);
    TvqDBLog::SaveToStatementLog(QStringLiteral("After clearing"));
    // Numbering starts again at 1 once the log has been cleared, although the logging itself was
    // not restarted.
    EXPECT_TRUE(log->Strings(0).startsWith(QStringLiteral("<hr><b>1. </b>After clearing")));

    Responder.Answer(false);
    TvqDBLog::StopStatementLogging();
    EXPECT_FALSE(DBObject()->StatementLog);
    EXPECT_FALSE(DBObject()->StatementLogging);
    TvqDBLog::StopStatementLogging(); // twice does no harm
    // With the logging off the text is dropped; the call must not create a new log.
    TvqDBLog::SaveToStatementLog(QStringLiteral("Not logged"));
    EXPECT_FALSE(DBObject()->StatementLog);
}

TEST_F(TActivityLogTest, ResourceNamesAreSavedAsAPage)
{
    // The pairs are added in the order PeopleView, ImagesGrid but expected on the page in
    // alphabetical order and without their SQL. The whole page is compared, so the store must hold
    // no other entry.
    TvqDBLog::StringStore().AddStringPair(QStringLiteral("PeopleView"),
                                          QStringLiteral("SELECT * FROM People"));
    TvqDBLog::StringStore().AddStringPair(QStringLiteral("ImagesGrid"),
                                          QStringLiteral("SELECT * FROM Images"));
    const QDir folder(TvqFrameworkFunctions::ApplicationPath());
    // The page's name has a part that varies, so the new file is found by comparing the folder's
    // listing before and after. Pages that were there already are left alone.
    const QStringList before = folder.entryList({QStringLiteral("ResourcesStringStore *.html")});
    // Choice 0 writes the page; choice 2 further down leaves without writing.
    Responder.Answer(0);
    TvqDBLog::SaveStringStoreContents();
    QStringList written = folder.entryList({QStringLiteral("ResourcesStringStore *.html")});
    for (const QString &f : before)
        written.removeAll(f);
    ASSERT_EQ(written.size(), 1);
    QFile page(folder.filePath(written.first()));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(page.readAll()).trimmed().toStdString(),
              "<html><body><h1>Resources used by the system</h1>ImagesGrid,<br>PeopleView</body></html>");
    // The page lands in the program's own folder, not in a temporary one, so the test has to
    // remove it itself.
    page.remove();

    Responder.Answer(2);
    TvqDBLog::SaveStringStoreContents();
    EXPECT_EQ(TimedMessages().last(), QStringLiteral("Exited without Saving"));
}
