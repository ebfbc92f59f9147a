// Sessions on the shared private test server: parameters, typed results, errors, procedures, locks.
#include "platform/engine/EngineMode.h"
#include "tests/support/ServerFixture.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <functional>

namespace {

// Each test gets a session of its own in C, while the database named by Db is shared by the suite.
// Rows written to "Vals" and "Keys" therefore outlive a test: tests look rows up by their new ID,
// use key numbers of their own, or empty the table first. The parameterized suites below derive
// from this class and use the same set-up.
class EngineConnection : public ::testing::Test
{
  protected:
    // Googletest runs this once for each suite, so also for the suites derived from this class; Db
    // then names the database created for the suite that is running.
    static void SetUpTestSuite()
    {
        ASSERT_ENGINE(Db = CreateTestDatabase(QStringLiteral("conn")));
        const auto c = TestConnection(Db);
        // "Vals" has a column for each kind of value the result tests check, with "Twice" computed
        // by the server. "Keys" has a unique name beside its primary key, for duplicate errors.
        // "Echo" gives two result sets plus an OUT and an INOUT parameter, and "Plain" is a body
        // of one statement. The semicolons inside BEGIN and END belong to the procedure and must
        // not split it.
        ASSERT_ENGINE(c->ExecuteScript(R"(
            CREATE TABLE "Vals" (
              "ID" INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
              "Name" VARCHAR(100), "Code" CHAR(3), "Memo" LONGTEXT, "Small" SMALLINT, "Num" INT NOT NULL DEFAULT 0,
              "Big" BIGINT, "Flt" DOUBLE, "Money" DECIMAL(19,4), "Flag" TINYINT(1), "Tiny" TINYINT,
              "Day" DATE, "Clock" TIME, "Stamp" DATETIME(3), "Pic" LONGBLOB, "Raw" VARBINARY(16),
              "Twice" INT AS ("Num" * 2) PERSISTENT);
            CREATE TABLE "Keys" ("ID" INT NOT NULL PRIMARY KEY, "Name" VARCHAR(40) NOT NULL, UNIQUE KEY ("Name"));
            CREATE PROCEDURE "Echo" (IN a INT, OUT b VARCHAR(50), INOUT c DECIMAL(10,2))
            BEGIN
              SELECT a AS "A";
              SELECT 'second' AS "S", 2 AS "N";
              SET b = CONCAT('got ', a, ' ü');
              SET c = c * 2;
            END;
            CREATE PROCEDURE "Plain" (IN a VARCHAR(20)) SELECT CONCAT(a, '!') AS "R";
        )"));
    }
    // A new session for each test keeps locks, transactions and session settings from carrying
    // over into the next.
    void SetUp() override { ASSERT_ENGINE(C = TestConnection(Db)); }

    // Static because the suite's set-up has no fixture object to store it in.
    static inline QString Db;
    std::unique_ptr<TEngineConnection> C;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Parameters

struct TBindCase
{
    const char *Name;
    QString Sql;
    // Keys may be written with or without the leading colon, and they match the names in the text
    // regardless of case.
    TEngineParams Params;
    QString Expected;
};

// BindParams only produces text, so these cases compare strings and never run the statements.
TEST_F(EngineConnection, BindingLeavesQuotedTextCommentsAndOperatorsAlone)
{
    // A name is replaced only where it stands as a parameter: not inside quotes, backticks or
    // comments, nor in ":=" or "::", and a name without a value stays as written. A backslash does
    // not escape a quote, so 'a\' is a complete literal and the :A after it is bound. Bytes become
    // hexadecimal, so 0x00 and a quote give X'0027'. Year 987 is padded to four digits, and
    // -9007199254740993 would lose its last digit if it passed through a double.
    const TBindCase cases[] = {
        {"UsedTwice", "SELECT :A + :a", {{"A", 2}}, "SELECT 2 + 2"},
        {"InsideLiteral", "SELECT ':A', :A", {{"A", 1}}, "SELECT ':A', 1"},
        {"InsideLiteralWithDoubledQuote", R"(SELECT 'it''s :A', :A)", {{"A", 1}}, R"(SELECT 'it''s :A', 1)"},
        {"BackslashIsAnOrdinaryCharacter",
         R"(SELECT 'a\', :A, '\:A')",
         {{"A", 1}},
         R"(SELECT 'a\', 1, '\:A')"},
        {"InsideQuotedIdentifier", R"(SELECT "x:A""", `:A`, :A)", {{"A", 1}}, R"(SELECT "x:A""", `:A`, 1)"},
        {"InsideComments",
         "SELECT :A -- :A\n, /* :A */ :A # :A",
         {{"A", 1}},
         "SELECT 1 -- :A\n, /* :A */ 1 # :A"},
        {"DoubleColonAndAssign", "SELECT @v:=1, a::int, :A", {{"A", 1}}, "SELECT @v:=1, a::int, 1"},
        {"UnknownNameKept", "x: LOOP SELECT :B; END LOOP x", {{"A", 1}}, "x: LOOP SELECT :B; END LOOP x"},
        {"NumberedName",
         "UPDATE t SET a = :1 WHERE ID = 7",
         {{"1", "v"}},
         "UPDATE t SET a = 'v' WHERE ID = 7"},
        {"ColonPrefixedKey", "SELECT :Key", {{":Key", 5}}, "SELECT 5"},
        {"Typed",
         "VALUES (:N, :B, :D, :T, :X, :Z)",
         {{"N", QVariant()},
          {"B", true},
          {"D", QDate(2024, 2, 29)},
          {"T", QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))},
          {"X", QByteArray("\x00'", 2)},
          {"Z", 1.5}},
         "VALUES (NULL, 1, '2024-02-29', '2024-01-02 03:04:05.000', X'0027', 1.5)"},
        {"PaddedDateAndTime",
         "VALUES (:D, :T, :L)",
         {{"D", QDate(987, 6, 5)}, {"T", QTime(7, 8, 9, 10)}, {"L", qlonglong(-9007199254740993LL)}},
         "VALUES ('0987-06-05', '07:08:09.010', -9007199254740993)"},
        {"Quote", "SELECT :S", {{"S", "O'Brien \\ \"x\""}}, R"(SELECT 'O''Brien \ "x"')"},
    };
    for (const TBindCase &c : cases)
        EXPECT_EQ(C->BindParams(c.Sql, c.Params), c.Expected) << c.Name;
    // Each name is listed once, in its first spelling and in order of appearance: :a repeats :A,
    // while :B is in a literal, :D in a comment, and the "::" and ":=" are operators.
    EXPECT_EQ(TEngineConnection::ParamNames("SELECT :A, ':B', :c, :a /* :D */, :E::int, @x:=1"),
              QStringList({"A", "c", "E"}));
}

// The same value goes into a VARCHAR and a LONGTEXT through one parameter used twice, and both
// columns must return it unchanged.
TEST_F(EngineConnection, StringParametersRoundTrip)
{
    const struct
    {
        const char *Name;
        QString Value;
    } cases[] = {
        {"SingleQuotes", "O'Brien's ''x''"},
        {"Backslashes", "C:\\path\\n\\'"},
        {"DoubleQuotes", "say \"hi\""},
        {"Unicode", QString::fromUtf8("Grüße – 日本語 😀 ∑")},
        {"ControlChars", QString::fromUtf8("a\nb\tc\rd\x1a")},
        {"Nul", QString("a") + QChar(0) + "b"},
        {"Empty", ""},
        {"LooksLikeParam", ":Name -- /* '"},
    };
    // The value with a NUL is put together from parts, since a plain C string would end at the
    // zero. The last value looks like a parameter and a comment, and must not be scanned again
    // once it has been put into the text.
    for (const auto &c : cases) {
        TEngineResult r;
        ASSERT_ENGINE(C->Exec(R"(INSERT INTO "Vals" ("Name", "Memo") VALUES (:V, :V))", {{"V", c.Value}}));
        const qint64 id = C->LastInsertID();
        // The key is "id" and the text says :ID, so this look-up also depends on names matching
        // without regard to case.
        ASSERT_ENGINE(r = C->Query(R"(SELECT "Name", "Memo" FROM "Vals" WHERE "ID" = :ID)", {{"id", id}}));
        ASSERT_EQ(r.Rows.size(), 1) << c.Name;
        EXPECT_EQ(r.Rows[0][0].toString(), c.Value) << c.Name;
        EXPECT_EQ(r.Rows[0][1].toString(), c.Value) << c.Name;
        // Matters for the empty string, which has to come back empty and not null; comparing the
        // texts alone would not tell the two apart.
        EXPECT_FALSE(r.Rows[0][0].isNull()) << c.Name;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Results

TEST_F(EngineConnection, ColumnsCarryTypesOriginsAndFlags)
{
    const QDateTime stamp(QDate(2023, 12, 31), QTime(23, 59, 58, 123));
    // The picture holds each byte value from 0 to 255 once, so zeros, quotes and backslashes all
    // pass through binding and reading.
    QByteArray pic;
    for (int i = 0; i < 256; ++i)
        pic.append(char(i));
    // "Twice" is missing from the column list because the server computes it: 21 in "Num" must
    // come back as 42.
    ASSERT_ENGINE(
        C->Exec(R"(INSERT INTO "Vals" ("Name", "Code", "Memo", "Small", "Num", "Big", "Flt", "Money", "Flag",
                          "Tiny", "Day", "Clock", "Stamp", "Pic", "Raw")
                          VALUES (:Name, 'AB', 'memo', -3, 21, 9007199254740993, 0.1, '123456789012345.6789', 1,
                          5, :Day, '12:34:56', :Stamp, :Pic, X'00FF'))",
                {{"Name", "n"}, {"Day", QDate(2024, 2, 29)}, {"Stamp", stamp}, {"Pic", pic}}));
    const qint64 id = C->LastInsertID();
    EXPECT_GT(id, 0);
    TEngineResult r;
    // v.* gives the columns in the order of CREATE TABLE, with "Expr" last. The expected list is
    // compared by index, so a column added to the table needs a row at the same place in it.
    ASSERT_ENGINE(
        r = C->Query(R"(SELECT v.*, 1 + 1 AS "Expr" FROM "Vals" v WHERE "ID" = :ID)", {{"ID", id}}));
    ASSERT_EQ(r.Rows.size(), 1);
    const struct
    {
        // Decimals are expected as text so that no digit is lost. TINYINT(1) is read as a Boolean,
        // while TINYINT without that width is a small integer.
        const char *Column;
        TEngineType Type;
        QVariant Value;
    } expected[] = {
        {"ID", TEngineType::AutoInc, qlonglong(id)},
        {"Name", TEngineType::String, "n"},
        {"Code", TEngineType::FixedChar, "AB"},
        {"Memo", TEngineType::Memo, "memo"},
        {"Small", TEngineType::SmallInt, -3},
        {"Num", TEngineType::Integer, 21},
        {"Big", TEngineType::LargeInt, qlonglong(9007199254740993LL)},
        {"Flt", TEngineType::Float, 0.1},
        {"Money", TEngineType::BCD, "123456789012345.6789"},
        {"Flag", TEngineType::Boolean, true},
        {"Tiny", TEngineType::SmallInt, 5},
        {"Day", TEngineType::Date, QDate(2024, 2, 29)},
        {"Clock", TEngineType::Time, QTime(12, 34, 56)},
        {"Stamp", TEngineType::DateTime, stamp},
        {"Pic", TEngineType::Blob, pic},
        {"Raw", TEngineType::Bytes, QByteArray("\x00\xff", 2)},
        {"Twice", TEngineType::Integer, 42},
        {"Expr", TEngineType::Integer, 2},
    };
    // An assertion, because the loop below uses the column index on both lists.
    ASSERT_EQ(r.Columns.size(), int(std::size(expected)));
    for (int i = 0; i < r.Columns.size(); ++i) {
        const TEngineColumn &col = r.Columns[i];
        EXPECT_EQ(col.Name, expected[i].Column);
        EXPECT_EQ(col.Type, expected[i].Type) << expected[i].Column;
        EXPECT_EQ(r.Rows[0][i], expected[i].Value) << expected[i].Column;
        // QVariant compares numbers of different types as equal, so an int in place of a qlonglong
        // would pass the value check; the type is therefore compared separately.
        EXPECT_EQ(r.Rows[0][i].metaType(), expected[i].Value.metaType()) << expected[i].Column;
    }
    const TEngineColumn &idCol = r.Columns[0];
    EXPECT_EQ(idCol.OriginDatabase, Db);
    // The query names the table by its alias v, and the origin must still be the real table.
    EXPECT_EQ(idCol.OriginTable, "Vals"); // case kept, not the alias
    EXPECT_EQ(idCol.OriginColumn, "ID");
    EXPECT_TRUE(idCol.PrimaryKey && idCol.AutoIncrement && idCol.NotNull);
    // Asked for as "num" although the column is "Num": ColumnIndex ignores case.
    EXPECT_TRUE(r.Columns[r.ColumnIndex("num")].NotNull);
    EXPECT_FALSE(r.Columns[r.ColumnIndex("Name")].NotNull);
    EXPECT_EQ(r.Columns[r.ColumnIndex("Name")].Size, 100);
    EXPECT_EQ(r.Columns[r.ColumnIndex("Code")].Size, 3);
    EXPECT_EQ(r.Columns[r.ColumnIndex("Money")].Precision, 19);
    EXPECT_EQ(r.Columns[r.ColumnIndex("Money")].Scale, 4);
    EXPECT_TRUE(r.Columns[r.ColumnIndex("Twice")].Generated);
    EXPECT_FALSE(r.Columns[r.ColumnIndex("Num")].Generated);
    // A computed expression belongs to no table, so its origin is empty, and code that writes back
    // can tell it from a real column.
    EXPECT_TRUE(r.Columns[r.ColumnIndex("Expr")].OriginTable.isEmpty());
}

TEST_F(EngineConnection, NullsKeepTheirColumnType)
{
    TEngineResult r;
    ASSERT_ENGINE(C->Exec(R"(INSERT INTO "Vals" ("Name") VALUES (NULL))"));
    ASSERT_ENGINE(r = C->Query(R"(SELECT "Name", "Money", "Day", "Flag" FROM "Vals" WHERE "ID" = :ID)",
                               {{"ID", C->LastInsertID()}}));
    ASSERT_EQ(r.Rows.size(), 1);
    for (const QVariant &v : r.Rows[0])
        EXPECT_TRUE(v.isNull());
    // A null still carries its column's type, so a reader can tell an empty date from an empty
    // Boolean without going to the column description.
    EXPECT_EQ(r.Rows[0][2].metaType(), QMetaType::fromType<QDate>());
    EXPECT_EQ(r.Rows[0][3].metaType(), QMetaType::fromType<bool>());
}

namespace {

// Sets TZ for the life of the guard (glibc and Qt read it on each conversion).
class TZoneGuard
{
  public:
    // Whether TZ was set is kept apart from its value, because a variable set to an empty text is
    // not the same as one that is absent. Both members are read before the body overwrites the
    // variable.
    explicit TZoneGuard(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has parsed; tzset makes it take in the new value.
        tzset();
    }
    // Puts back the earlier value or removes the variable, then has the C library read it again.
    // It runs on an early return too, so a failed assertion does not leave a foreign zone to later
    // tests.
    ~TZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

  private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

// DATETIME cells are local date-times equal to QDateTime(date, time) on every kind of day: before,
// on and after a zone's transitions, in the skipped and in the repeated hour, in zones whose
// transitions fall at different hours and by half an hour, one session switching between them.
TEST_F(EngineConnection, DateTimesAroundZoneTransitionsAreLocalTimes)
{
    const struct
    {
        const char *Zone;
        // The days on which the clocks go forward and back. Lord Howe lies in the southern
        // hemisphere, so its spring day is in October and its autumn day in April.
        const char *SpringDay, *AutumnDay;
    } zones[] = {
        {"Europe/Berlin", "2024-03-31", "2024-10-27"},
        {"America/New_York", "2024-03-10", "2024-11-03"},
        {"Australia/Lord_Howe", "2024-10-06", "2024-04-07"},
    };
    for (const auto &z : zones) {
        // Lives for one turn of the loop, so the original zone is back before the next one is set.
        const TZoneGuard zone(z.Zone);
        // A plain day shared by all zones shows that the session notices the change of zone.
        for (const char *day : {z.SpringDay, z.AutumnDay, "2024-01-15"}) {
            // Three days around the transition, every ten minutes and seconds.
            TEngineResult r;
            // The series starts at midnight of the day before and takes 432 steps of 601 seconds,
            // the last at 431 * 601 = 259031 seconds, just short of three days. The odd second
            // makes the seconds vary from row to row. The second column is the server's own text
            // for the same moment, which gives an expected value that did not pass through the
            // conversion under test.
            ASSERT_ENGINE(
                r = C->Query("SELECT CAST(d AS DATETIME(3)), DATE_FORMAT(d, '%Y-%m-%d %H:%i:%s.%f') FROM "
                             "(SELECT CAST(:Day AS DATETIME) - INTERVAL 1 DAY + INTERVAL (seq * 601) "
                             "SECOND AS d FROM seq_0_to_431) s",
                             {{"Day", day}}));
            ASSERT_EQ(r.Rows.size(), 432);
            for (const QVector<QVariant> &row : r.Rows) {
                const QString text = row[1].toString();
                // The server prints six decimals; twelve characters from position 11 keep the time
                // up to the milliseconds.
                const QDateTime expected(QDate::fromString(text.left(10), Qt::ISODate),
                                         QTime::fromString(text.mid(11, 12), QStringLiteral("HH:mm:ss.zzz")));
                const QDateTime got = row[0].toDateTime();
                // A day with one offset throughout gives its cells that offset, so reading them
                // needs no zone look-up; a day with a change keeps local time.
                const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
                // A day counts as fixed when midnight, noon and the next midnight share one
                // offset. In Berlin 2024-03-31 starts at 3600 seconds and has 7200 at noon, so it
                // is not fixed, while the day before it is.
                const int offset = QDateTime(date, QTime(0, 0)).offsetFromUtc();
                const bool fixedDay = QDateTime(date, QTime(12, 0)).offsetFromUtc() == offset &&
                                      QDateTime(date.addDays(1), QTime(0, 0)).offsetFromUtc() == offset;
                EXPECT_EQ(got.timeSpec(), fixedDay ? Qt::OffsetFromUTC : Qt::LocalTime)
                    << z.Zone << " " << text.toStdString();
                // Qt holds a wall time in the skipped hour as invalid; so does the cell.
                EXPECT_EQ(got.isValid(), expected.isValid()) << z.Zone << " " << text.toStdString();
                // The parts of an invalid date-time mean nothing, so a time such as 02:30 on
                // Berlin's spring day is compared for validity only.
                if (!expected.isValid())
                    continue;
                EXPECT_EQ(got.date(), expected.date()) << z.Zone << " " << text.toStdString();
                EXPECT_EQ(got.time(), expected.time()) << z.Zone << " " << text.toStdString();
                // In the repeated hour the same date and time occur twice. Only the moment since
                // the epoch shows that the cell means the same one of the two as QDateTime does.
                EXPECT_EQ(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch())
                    << z.Zone << " " << text.toStdString();
            }
        }
    }
}

// Result layouts are kept per session; a column that becomes generated is seen as such at once.
TEST_F(EngineConnection, GeneratedFlagFollowsSchemaChangesOfTheSameLayout)
{
    ASSERT_ENGINE(C->Execute(R"(CREATE TABLE "Gen" ("ID" INT NOT NULL PRIMARY KEY, "A" INT))"));
    // The same text is run before and after the change, so a layout remembered for it would look
    // as if it still fitted.
    const QString select = R"(SELECT "ID", "A" FROM "Gen")";
    TEngineResult r;
    ASSERT_ENGINE(r = C->Query(select));
    EXPECT_FALSE(r.Columns[1].Generated);
    // The new table has the same name, columns and types; only "A" is now computed. A remembered
    // flag would wrongly let "A" be written to.
    ASSERT_ENGINE(C->ExecuteScript(
        R"(DROP TABLE "Gen"; CREATE TABLE "Gen" ("ID" INT NOT NULL PRIMARY KEY, "A" INT AS ("ID" * 2) VIRTUAL))"));
    ASSERT_ENGINE(r = C->Query(select));
    EXPECT_TRUE(r.Columns[1].Generated);
    EXPECT_FALSE(r.Columns[0].Generated);
}

TEST_F(EngineConnection, LargeTextsAndBlobsComeBackWhole)
{
    QString text;
    const QString piece = QString::fromUtf8("Zeile ü 日本 😀 'q' \\ \n");
    // The length counts UTF-16 units; the text also holds characters of two to four bytes in
    // UTF-8, so even more bytes travel to the server.
    while (text.size() < 6 * 1024 * 1024)
        text += piece;
    // Left uninitialized because the loop fills every byte before the blob is used.
    QByteArray blob(5 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < blob.size(); ++i)
        blob[i] = char(QRandomGenerator::global()->bounded(256));
    ASSERT_ENGINE(
        C->Exec(R"(INSERT INTO "Vals" ("Memo", "Pic") VALUES (:M, :P))", {{"M", text}, {"P", blob}}));
    TEngineResult r;
    ASSERT_ENGINE(r = C->Query(R"(SELECT "Memo", "Pic", LENGTH("Pic") FROM "Vals" WHERE "ID" = :ID)",
                               {{"ID", C->LastInsertID()}}));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toString().size(), text.size());
    // Compared as a truth value and not with EXPECT_EQ, so that a failure does not print megabytes
    // of text; the size check before it gives a first hint.
    EXPECT_TRUE(r.Rows[0][0].toString() == text);
    EXPECT_TRUE(r.Rows[0][1].toByteArray() == blob);
    // LENGTH counts bytes on the server, which tells a blob cut short on the way in from one cut
    // short on the way back.
    EXPECT_EQ(r.Rows[0][2].toLongLong(), blob.size());
}

TEST_F(EngineConnection, DecimalsStayExact)
{
    TEngineResult r;
    ASSERT_ENGINE(r = C->Query("SELECT CAST(0.1 AS DECIMAL(30,10)) * 3 AS A, "
                               "CAST('-99999999999999999999999999999.123456789' AS DECIMAL(65,9)) AS B, "
                               "SUM(x) AS C FROM (SELECT CAST(0.10 AS DECIMAL(19,4)) AS x UNION ALL "
                               "SELECT 0.20 UNION ALL SELECT 0.30) s"));
    ASSERT_EQ(r.Rows.size(), 1);
    // Three times 0.1 is exactly 0.3 with the ten decimals of the cast; arithmetic in doubles
    // would give 0.30000000000000004.
    EXPECT_EQ(r.Rows[0][0], QVariant("0.3000000000"));
    // This number has far more digits than a double can hold, so it survives only if it is kept as
    // text from end to end.
    EXPECT_EQ(r.Rows[0][1], QVariant("-99999999999999999999999999999.123456789"));
    // The sum takes the largest scale among its parts, four decimals, so the trailing zeros are
    // part of the expected text.
    EXPECT_EQ(r.Rows[0][2], QVariant("0.6000"));
    EXPECT_EQ(r.Columns[1].Type, TEngineType::BCD);
    EXPECT_EQ(r.Columns[1].Scale, 9);
    // A decimal text goes in as a literal and is stored exactly.
    ASSERT_ENGINE(C->Exec(R"(INSERT INTO "Vals" ("Money") VALUES (:M))", {{"M", "922337203685477.5807"}}));
    ASSERT_ENGINE(
        r = C->Query(R"(SELECT "Money" FROM "Vals" WHERE "ID" = :ID)", {{"ID", C->LastInsertID()}}));
    // The value fills all 19 digits of DECIMAL(19,4), so any detour through a double would show in
    // the last ones.
    EXPECT_EQ(r.Rows[0][0], QVariant("922337203685477.5807"));
}

TEST_F(EngineConnection, RowsAffectedCountsMatchedRowsAndLastInsertID)
{
    // These rows stay in "Keys" for the rest of the suite, which is why other tests there use key
    // numbers from 50 upwards.
    ASSERT_ENGINE(C->Exec(R"(INSERT INTO "Keys" VALUES (1, 'a'), (2, 'b'), (3, 'c'))"));
    // Starts at -1 so that the count of 0 expected further down can only come from the call.
    qint64 n = -1;
    ASSERT_ENGINE(n = C->Exec(R"(UPDATE "Keys" SET "Name" = "Name" WHERE "ID" <= 2)"));
    EXPECT_EQ(n, 2); // unchanged rows still count, so a post can tell "not found" from "no change"
    ASSERT_ENGINE(n = C->Exec(R"(DELETE FROM "Keys" WHERE "ID" > 100)"));
    EXPECT_EQ(n, 0);
    ASSERT_ENGINE(C->Exec(R"(INSERT INTO "Vals" ("Name") VALUES ('li'))"));
    const qint64 id = C->LastInsertID();
    TEngineResult r;
    ASSERT_ENGINE(r = C->Query("SELECT LAST_INSERT_ID()"));
    // The server's own figure and the one kept by the connection must agree, and the SELECT that
    // asks for it must not disturb either.
    EXPECT_EQ(r.Rows[0][0].toLongLong(), id);
    EXPECT_EQ(C->LastInsertID(), id); // a SELECT does not reset it
}

TEST_F(EngineConnection, SeveralStatementsGiveOneResultEach)
{
    QList<TEngineResult> results;
    ASSERT_ENGINE(results = C->ExecuteScript(R"(CREATE TEMPORARY TABLE "Tmp" ("A" INT);
        INSERT INTO "Tmp" VALUES (1), (2), (:X);
        SELECT "A" FROM "Tmp" ORDER BY "A";
        UPDATE "Tmp" SET "A" = "A" + 10;
        SELECT COUNT(*) AS "N", SUM("A") AS "S" FROM "Tmp")",
                                             {{"X", 3}}));
    // Statements without rows take a place in the list too, so the CREATE is result 0 and the
    // first SELECT is result 2.
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results[1].RowsAffected, 3);
    ASSERT_EQ(results[2].Rows.size(), 3);
    EXPECT_EQ(results[2].Rows[2][0].toInt(), 3);
    EXPECT_EQ(results[3].RowsAffected, 3);
    // The values 1, 2 and 3 were each raised by 10, so the sum is 6 + 30 = 36. It is read as text
    // because a SUM of integers is a decimal.
    EXPECT_EQ(results[4].Rows[0][1].toString(), "36");
    TEngineResult first;
    ASSERT_ENGINE(first =
                      C->ExecuteScript(R"(DELETE FROM "Tmp" WHERE "A" = 11; SELECT * FROM "Tmp")").last());
    // Deleting 11 leaves 12 and 13. last() skips the result of the DELETE and takes that of the
    // SELECT.
    EXPECT_EQ(first.Rows.size(), 2);

    // Outside a script a second statement is refused whole: nothing of the text runs.
    EXPECT_ENGINE_ERROR(TEngineErrorClass::Syntax, C->Execute(R"(DELETE FROM "Tmp"; SELECT 1)"));
    EXPECT_ENGINE_ERROR(TEngineErrorClass::Syntax, C->Query(R"(SELECT 1; DROP TABLE "Tmp")"));
    ASSERT_ENGINE(first = C->Query(R"(SELECT COUNT(*) FROM "Tmp")"));
    // Still two rows: had the first half of the refused text run, the table would be empty or the
    // query would fail.
    EXPECT_EQ(first.Rows[0][0].toInt(), 2);

    // A failing statement stops the text; the statements before it ran and the session stays usable.
    EXPECT_ENGINE_ERROR(
        TEngineErrorClass::UnknownObject,
        C->ExecuteScript(
            R"(INSERT INTO "Tmp" VALUES (99); SELECT * FROM "Missing"; INSERT INTO "Tmp" VALUES (100))"));
    ASSERT_ENGINE(first = C->Query(R"(SELECT COUNT(*) FROM "Tmp" WHERE "A" >= 99)"));
    // 99 was inserted before the failure and 100 stands after it, so exactly one row matches. The
    // earlier statement is not undone, as no transaction was open.
    EXPECT_EQ(first.Rows[0][0].toInt(), 1);
}

TEST_F(EngineConnection, TransactionsCommitAndRollBack)
{
    ASSERT_ENGINE(C->Begin());
    EXPECT_TRUE(C->InTransaction());
    // On the server, starting a transaction silently commits the open one. A second Begin must
    // therefore raise an error, or work that could still be rolled back would become permanent.
    EXPECT_ENGINE_ERROR(TEngineErrorClass::Other, C->Begin());
    ASSERT_ENGINE(C->Exec(R"(INSERT INTO "Keys" VALUES (50, 'rolled back'))"));
    ASSERT_ENGINE(C->Rollback());
    EXPECT_FALSE(C->InTransaction());
    ASSERT_ENGINE(C->Begin());
    ASSERT_ENGINE(C->Exec(R"(INSERT INTO "Keys" VALUES (51, 'kept'))"));
    ASSERT_ENGINE(C->Commit());
    TEngineResult r;
    ASSERT_ENGINE(r = C->Query(R"(SELECT "ID" FROM "Keys" WHERE "ID" IN (50, 51))"));
    ASSERT_EQ(r.Rows.size(), 1);
    // Only the committed row is there; row 50 went with the rollback, although both inserts
    // succeeded.
    EXPECT_EQ(r.Rows[0][0].toInt(), 51);
}

// ---------------------------------------------------------------------------------------------------------
// Errors

struct TErrorCase
{
    const char *Name;
    TEngineErrorClass Class;
    int Number; // 0: any number of the class
    // Gets the session under test first and a helper session second, which cases use to hold a
    // lock or to end the first session. It must let the expected error escape.
    std::function<void(TEngineConnection &, TEngineConnection &)> Run;
};

// Googletest finds this by argument-dependent look-up and prints the name of the case in its
// messages; without it the parameter would appear as raw bytes. It has to stay in the namespace of
// TErrorCase.
void PrintTo(const TErrorCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Takes its parameter through WithParamInterface because EngineConnection already derives from
// ::testing::Test, and TestWithParam would bring in a second one.
class EngineErrors : public EngineConnection, public ::testing::WithParamInterface<TErrorCase>
{
};

TEST_P(EngineErrors, AreClassifiedByNumber)
{
    const TErrorCase &c = GetParam();
    std::unique_ptr<TEngineConnection> other;
    ASSERT_ENGINE(other = TestConnection(Db));
    try {
        c.Run(*C, *other);
        // Reached only when Run returns normally, so a case that raises nothing fails instead of
        // passing unnoticed.
        FAIL() << "no error raised";
    } catch (const EEngineError &e) {
        EXPECT_EQ(e.ErrorClass(), c.Class) << e.Message().toStdString();
        // The number is checked only for cases that name one; for the others the class alone
        // decides.
        if (c.Number) {
            EXPECT_EQ(e.Number(), c.Number) << e.Message().toStdString();
        }
        // The number must also be in the message, so that a reported text is enough to identify
        // the error.
        EXPECT_TRUE(e.Message().contains(QString::number(e.Number()))) << e.Message().toStdString();
        EXPECT_FALSE(e.ServerText().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, EngineErrors,
    ::testing::Values(
        TErrorCase{"DuplicateKey", TEngineErrorClass::DuplicateKey, 1062,
                   [](TEngineConnection &c, TEngineConnection &) {
                       c.Exec(R"(INSERT INTO "Keys" VALUES (900, 'dup'))");
                       // The primary key differs and only the name repeats, so the error comes
                       // from the unique key on "Name".
                       c.Exec(R"(INSERT INTO "Keys" VALUES (901, 'dup'))");
                   }},
        TErrorCase{"RowLockedNoWait", TEngineErrorClass::RowLocked, 1205,
                   [](TEngineConnection &c, TEngineConnection &o) {
                       c.Exec(R"(INSERT INTO "Keys" VALUES (910, 'locked'))");
                       // The transaction keeps the row lock alive after the SELECT; with
                       // autocommit the lock would be gone before the other session asks for it.
                       o.Begin();
                       o.Query(R"(SELECT * FROM "Keys" WHERE "ID" = 910 FOR UPDATE)");
                       // NOWAIT makes the server refuse at once, so the case does not sit out the
                       // lock timeout.
                       c.Query(R"(SELECT * FROM "Keys" WHERE "ID" = 910 FOR UPDATE NOWAIT)");
                   }},
        TErrorCase{"LostConnectionWhenKilled", TEngineErrorClass::LostConnection, 0,
                   [](TEngineConnection &c, TEngineConnection &o) {
                       o.Exec(QStringLiteral("KILL CONNECTION %1").arg(c.ConnectionID()));
                       try {
                           c.Query("SELECT 1");
                       } catch (const EEngineError &) {
                           // The connection must already know that it is closed when the error
                           // arrives, so this is checked here before the error is passed on to the
                           // test body.
                           EXPECT_FALSE(c.IsConnected());
                           throw;
                       }
                   }},
        TErrorCase{"AccessDenied", TEngineErrorClass::AccessDenied, 1044,
                   [](TEngineConnection &c, TEngineConnection &) {
                       // The server refuses to create tables in information_schema whatever the
                       // account may do elsewhere, so the case needs no restricted user.
                       c.Exec(R"(CREATE TABLE information_schema."X" ("A" INT))");
                   }},
        TErrorCase{
            "UnknownTable", TEngineErrorClass::UnknownObject, 1146,
            [](TEngineConnection &c, TEngineConnection &) { c.Query(R"(SELECT * FROM "NoSuchTable")"); }},
        TErrorCase{
            "UnknownColumn", TEngineErrorClass::UnknownObject, 1054,
            [](TEngineConnection &c, TEngineConnection &) { c.Query(R"(SELECT "Nope" FROM "Keys")"); }},
        TErrorCase{"UnknownDatabase", TEngineErrorClass::UnknownObject, 1049,
                   [](TEngineConnection &c, TEngineConnection &) { c.SetDatabase("NoSuchDatabase"); }},
        TErrorCase{"UnknownProcedure", TEngineErrorClass::UnknownObject, 1305,
                   [](TEngineConnection &c, TEngineConnection &) {
                       c.CallProcedure("NoSuchProc", QVariantList{1});
                   }},
        TErrorCase{"Syntax", TEngineErrorClass::Syntax, 1064,
                   [](TEngineConnection &c, TEngineConnection &) { c.Query("SELEC 1"); }},
        TErrorCase{"DoubleQuotesAreIdentifiers", TEngineErrorClass::UnknownObject, 1054,
                   [](TEngineConnection &c, TEngineConnection &) { c.Query(R"(SELECT "not a string")"); }},
        TErrorCase{"OtherDataTooLong", TEngineErrorClass::Other, 1406,
                   [](TEngineConnection &c, TEngineConnection &) {
                       // 41 characters against a VARCHAR(40). Strict mode turns what would be a
                       // silent cut into an error.
                       c.Exec(R"(INSERT INTO "Keys" VALUES (920, :N))", {{"N", QString(41, u'x')}});
                   }}),
    [](const ::testing::TestParamInfo<TErrorCase> &info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------------------------
// Procedures

TEST_F(EngineConnection, ProceduresReturnResultSetsAndOutParameters)
{
    QList<TEngineProcParam> params;
    ASSERT_ENGINE(params = C->ProcedureParams("Echo"));
    // The three parameters come in the order of their declaration; the indexes below depend on it.
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[1].Name, "b");
    EXPECT_EQ(params[1].Mode, TEngineParamMode::Out);
    EXPECT_EQ(params[2].Mode, TEngineParamMode::InOut);

    TEngineProcResult r;
    // A positional list gives values for the IN and INOUT parameters only. The OUT parameter b is
    // passed over, so 7 goes to a and "1.25" to c.
    ASSERT_ENGINE(r = C->CallProcedure("Echo", QVariantList{7, "1.25"}));
    ASSERT_EQ(r.Results.size(), 2);
    EXPECT_EQ(r.Results[0].Rows[0][0].toInt(), 7);
    EXPECT_EQ(r.Results[1].Rows[0][0].toString(), "second");
    EXPECT_EQ(r.OutParams.value("b").toString(), QString::fromUtf8("got 7 ü"));
    // c is doubled as DECIMAL(10,2), so 1.25 gives 2.50, returned as text with both decimals.
    EXPECT_EQ(r.OutParams.value("c"), QVariant("2.50"));

    // Named values may come in any order and any case, and the procedure may be qualified with its
    // database. Here -3.10 doubles to -6.20.
    ASSERT_ENGINE(r = C->CallProcedure(Db + ".Echo", TEngineParams{{"C", "-3.10"}, {"A", 1}}));
    EXPECT_EQ(r.OutParams.value("b").toString(), QString::fromUtf8("got 1 ü"));
    EXPECT_EQ(r.OutParams.value("c"), QVariant("-6.20"));

    // The quote in the argument shows that values are quoted for the call just as they are for a
    // statement.
    ASSERT_ENGINE(r = C->CallProcedure("Plain", QVariantList{"it's"}));
    ASSERT_EQ(r.Results.size(), 1);
    EXPECT_EQ(r.Results[0].Rows[0][0].toString(), "it's!");
    EXPECT_TRUE(r.OutParams.isEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// Row locks

TEST_F(EngineConnection, RowLockRefusedForSecondSessionUntilReleased)
{
    std::unique_ptr<TEngineConnection> other;
    ASSERT_ENGINE(other = TestConnection(Db));
    // An empty database name stands for the session's current one. The database is part of the
    // name, so the same row number in another database gives another lock.
    const QString name = C->RowLockName(QString(), "Keys", 42);
    EXPECT_EQ(name, Db + ".Keys.42");
    EXPECT_NE(name, C->RowLockName("OtherDb", "Keys", 42));
    const QString longName = C->RowLockName(QString(100, u'd'), QString(100, u't'), 123456789);
    // The parts alone are over 200 characters, so the name has to be shortened. The two IDs differ
    // in the last digit only, so simply cutting off the end would make different rows share a
    // lock.
    EXPECT_LE(longName.size(), 64);
    EXPECT_NE(longName, C->RowLockName(QString(100, u'd'), QString(100, u't'), 123456788));

    bool taken = false;
    ASSERT_ENGINE(taken = C->GetLock(name));
    EXPECT_TRUE(taken);
    ASSERT_ENGINE(taken = other->GetLock(name));
    // A lock held elsewhere is an ordinary answer of false, not an exception.
    EXPECT_FALSE(taken);
    ASSERT_ENGINE(C->ReleaseLock(name));
    ASSERT_ENGINE(taken = other->GetLock(name));
    EXPECT_TRUE(taken);

    // Closing the session frees its locks.
    ASSERT_ENGINE(taken = C->GetLock(longName));
    EXPECT_TRUE(taken);
    other->Close();
    ASSERT_ENGINE(taken = C->GetLock(name, 5)); // the server ends the closed session a moment later
    EXPECT_TRUE(taken);
    ASSERT_ENGINE(other = TestConnection(Db));
    ASSERT_ENGINE(taken = other->GetLock(longName));
    // Refused to the new session as well, since C still holds it. ReleaseAllLocks then has to give
    // up both names that C took, which the last two calls confirm.
    EXPECT_FALSE(taken);
    ASSERT_ENGINE(C->ReleaseAllLocks());
    EXPECT_TRUE(C->HeldLocks().isEmpty());
    ASSERT_ENGINE(taken = other->GetLock(longName));
    EXPECT_TRUE(taken);
    ASSERT_ENGINE(taken = other->GetLock(name));
    EXPECT_TRUE(taken);
}

// ---------------------------------------------------------------------------------------------------------
// Session

TEST_F(EngineConnection, SessionUsesUtf8AnsiModeAndTracksDatabase)
{
    TEngineResult r;
    ASSERT_ENGINE(
        r = C->Query("SELECT @@character_set_client, @@character_set_results, @@collation_connection, "
                     "@@sql_mode, 'a' || 'b'"));
    EXPECT_EQ(r.Rows[0][0].toString(), "utf8mb4");
    EXPECT_EQ(r.Rows[0][1].toString(), "utf8mb4");
    EXPECT_EQ(r.Rows[0][2].toString(), "utf8mb4_unicode_ci");
    // The tests write identifiers in double quotes, which this mode makes possible; without it
    // "Name" would be a plain string.
    EXPECT_TRUE(r.Rows[0][3].toString().contains("ANSI_QUOTES"));
    EXPECT_TRUE(r.Rows[0][3].toString().contains("STRICT_TRANS_TABLES"));
    // BindParams treats a backslash as an ordinary character, so the server has to read literals
    // the same way.
    EXPECT_TRUE(r.Rows[0][3].toString().contains("NO_BACKSLASH_ESCAPES"));
    // In this mode || joins texts; otherwise it would be a logical OR and give a number.
    EXPECT_EQ(r.Rows[0][4].toString(), "ab");

    EXPECT_EQ(C->Database(), Db);
    ASSERT_ENGINE(C->Exec("USE mysql"));
    // The switch was made by a statement and not by SetDatabase, and the connection must still
    // know its current database.
    EXPECT_EQ(C->Database(), "mysql");
    ASSERT_ENGINE(C->SetDatabase(Db));
    EXPECT_EQ(C->Database(), Db);
    EXPECT_TRUE(C->Ping());
    EXPECT_GT(C->ConnectionID(), 0);

    // A double quote, a space and a non-ASCII letter in one name: quoting must double the quote
    // and leave the rest as it is.
    const QString odd = QStringLiteral("we\"ird ü");
    ASSERT_ENGINE(C->Exec(
        QStringLiteral("CREATE TEMPORARY TABLE %1 (%1 INT)").arg(TEngineConnection::QuoteIdentifier(odd))));
    ASSERT_ENGINE(
        r = C->Query(QStringLiteral("SELECT * FROM %1").arg(TEngineConnection::QuoteIdentifier(odd))));
    EXPECT_EQ(r.Columns[0].Name, odd);
}

TEST_F(EngineConnection, TheSessionKeepsTheProgramsModeAfterTextsThatChangeIt)
{
    // Reads the mode through the session under test. value(0) gives an empty text when there is no
    // row, so a missing answer shows up as a failed comparison and not as an access out of range.
    const auto mode = [this] {
        return C->Query("SELECT @@SESSION.sql_mode").Rows.value(0).value(0).toString();
    };
    const QString programMode = mode();
    // Leaves just the two rows inserted next, so any row that the search returns means its
    // condition was changed.
    ASSERT_ENGINE(C->Exec("DELETE FROM \"Vals\""));
    ASSERT_ENGINE(C->Exec("INSERT INTO \"Vals\" (\"Name\") VALUES ('a'), ('b')"));
    // With backslashes as ordinary characters the quoted form is one literal that matches no row.
    // If they escaped, the backslash would use up one of the doubled quotes, the literal would end
    // early, and OR 1=1 would return both rows.
    const QString typed = QStringLiteral("\\' OR 1=1 -- ");
    const QString search = QStringLiteral("SELECT \"ID\" FROM \"Vals\" WHERE \"Name\" = ");
    const struct
    {
        const char *Name;
        std::function<void()> Run;
    } cases[] = {
        {"a statement", [this] { C->Exec("SET SESSION sql_mode = 'ANSI'"); }},
        {"a script's first line", [this] { C->ExecuteScript("SET sql_mode = 'ANSI'; SELECT 1"); }},
        {"a dump's executable comment", [this] { C->Exec("/*!40101 SET SQL_MODE='' */"); }},
        {"a failing script",
         [this] { EXPECT_ANY_THROW(C->ExecuteScript("SET sql_mode = 'ANSI'; SELEC 1")); }},
        {"a statement that never names the variable",
         [this] {
             // The variable's name is put together on the server, so looking for it in the text
             // finds nothing; the mode must be restored all the same.
             C->Exec("EXECUTE IMMEDIATE CONCAT('SET SESSION sql', '_mode = ''NO_BACKSLASH_ESCAPES''')");
         }},
        {"a prepared statement",
         [this] {
             // Here the name is hidden again, and the change happens in a later statement of the
             // script than the text that contains it.
             C->ExecuteScript("PREPARE s FROM CONCAT('SET SESSION sql', '_mode = ''NO_BACKSLASH_ESCAPES''');"
                              " EXECUTE s; DEALLOCATE PREPARE s");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_ENGINE(c.Run());
        // Checked after each case, so that one case cannot hide the effect of the next.
        EXPECT_EQ(mode(), programMode);
        EXPECT_FALSE(SessionBackslashEscapes(*C));
        TEngineResult r;
        ASSERT_ENGINE(r = C->Query(search + TEngineConnection::QuoteString(typed)));
        EXPECT_TRUE(r.Rows.isEmpty()) << "the typed text stays one literal";
    }

    // A piece of work that holds a mode keeps it until it ends.
    ASSERT_ENGINE(SetSessionMode(*C, QStringLiteral("ANSI_QUOTES")));
    ASSERT_ENGINE(C->Exec("SELECT 1"));
    EXPECT_EQ(mode(), QStringLiteral("ANSI_QUOTES"));
    // The mode now lacks NO_BACKSLASH_ESCAPES, so the server treats backslashes as escapes, and
    // QuoteLiteral, called on the connection, has to quote accordingly.
    EXPECT_TRUE(SessionBackslashEscapes(*C));
    TEngineResult r;
    ASSERT_ENGINE(r = C->Query(search + C->QuoteLiteral(typed)));
    EXPECT_TRUE(r.Rows.isEmpty()) << "literals follow the mode the server reports";
    ASSERT_ENGINE(RestoreProgramMode(*C));
    EXPECT_EQ(mode(), programMode);
}

// ---------------------------------------------------------------------------------------------------------
// The session after text the program did not write

struct TLeftStateCase
{
    const char *Name;
    const char *Text; // run as a script of statements
    bool RolledBack;  // a transaction was left open and is told of
};

// Uses the same database and session set-up, with one row for each kind of state that a text can
// leave behind.
class EngineSessionScope : public EngineConnection, public ::testing::WithParamInterface<TLeftStateCase>
{
};

// Takes a picture of the session, runs the text inside a scope, restores, and compares the
// pictures. A second session then checks what only others can see, such as locks and uncommitted
// rows, and finally the first session does ordinary work, to catch settings that no variable
// shows.
TEST_P(EngineSessionScope, PutsTheSessionBackAsTheProgramLeftIt)
{
    const TLeftStateCase &row = GetParam();
    // Every session variable but those that move with each statement, and the clock and role.
    const QString settings = QStringLiteral(
        "SHOW SESSION VARIABLES WHERE \"Variable_name\" NOT IN ('timestamp', 'rand_seed1', "
        "'rand_seed2', 'last_insert_id', 'identity', 'insert_id', 'warning_count', 'error_count', "
        "'in_transaction', 'last_gtid')");
    // Two things are added to the list of variables. A pinned timestamp changes UNIX_TIMESTAMP()
    // but not SYSDATE(), so the two being less than five seconds apart shows a running clock. The
    // current role is read directly.
    const auto state = [&] {
        QStringList all;
        for (const QVector<QVariant> &r : C->Query(settings).Rows)
            all << r.value(0).toString() + u'=' + r.value(1).toString();
        return all.join(u'\n') + u'\n' +
               C->Query("SELECT CONCAT_WS('|', ABS(UNIX_TIMESTAMP() - UNIX_TIMESTAMP(SYSDATE())) < 5, "
                        "CURRENT_ROLE())")
                   .Rows.value(0)
                   .value(0)
                   .toString();
    };
    QString before;
    ASSERT_ENGINE(before = state());
    // The table starts empty so that the count taken later shows whether the text's insert was
    // undone.
    ASSERT_ENGINE(C->Exec("DELETE FROM \"Vals\""));
    // A lock the program took before the scope. Restoring must free the text's lock and keep this
    // one, so releasing all locks would be wrong.
    ASSERT_TRUE(C->GetLock(QStringLiteral("halden-own-lock")));
    QString told;
    {
        // Must be built before the text runs, because Restore goes back to the session as it stood
        // then.
        TEngineSessionScope scope(*C);
        ASSERT_ENGINE(C->ExecuteScript(QString::fromUtf8(row.Text)));
        // Returns a message if an open transaction was rolled back, and an empty text otherwise.
        ASSERT_ENGINE(told = scope.Restore());
    }
    EXPECT_EQ(state(), before);
    EXPECT_EQ(C->Database(), Db);
    EXPECT_FALSE(C->InTransaction());
    EXPECT_EQ(!told.isEmpty(), row.RolledBack) << told.toStdString();

    // Another session finds the table free and empty, the text's lock free and the program's held.
    const auto other = TestConnection(Db);
    // If the text's table lock were still held, the count below would wait for it; two seconds
    // turn a long wait into a quick failure.
    ASSERT_ENGINE(other->Exec("SET SESSION lock_wait_timeout = 2"));
    TEngineResult rows;
    ASSERT_ENGINE(rows = other->Query("SELECT COUNT(*) FROM \"Vals\""));
    EXPECT_EQ(rows.Rows.value(0).value(0).toLongLong(), 0) << "what the open transaction wrote is gone";
    // IS_FREE_LOCK gives 1 for a free name and 0 for one in use. A name taken twice by one session
    // needs two releases, so one row of the table takes it twice.
    EXPECT_EQ(other->Query("SELECT IS_FREE_LOCK('halden-text-lock')").Rows.value(0).value(0).toLongLong(), 1);
    EXPECT_EQ(other->Query("SELECT IS_FREE_LOCK('halden-own-lock')").Rows.value(0).value(0).toLongLong(), 0);
    // The connection's own list must agree with the server, or a later ReleaseAllLocks would miss
    // the lock.
    EXPECT_TRUE(C->HeldLocks().contains(QStringLiteral("halden-own-lock")));

    // What the program writes next is stored and read as written, and kept.
    const QString text = QStringLiteral("Gr\u00fc\u00dfe \u20ac \U0001F600");
    ASSERT_ENGINE(C->Exec("INSERT INTO \"Vals\" (\"Name\") VALUES (:T)", {{"T", text}}));
    ASSERT_ENGINE(rows = other->Query("SELECT \"Name\" FROM \"Vals\""));
    EXPECT_EQ(rows.Rows.value(0).value(0).toString(), text);
    // A prepared branch outlives its transaction and even its session, so it has to be rolled back
    // by name; XA RECOVER lists those still waiting.
    EXPECT_EQ(other->Query("XA RECOVER").Rows.size(), 0) << "no branch of the text is left prepared";

    // The next transaction reads without locking the rows (no serializable read), writes, and sees
    // every row.
    ASSERT_ENGINE(C->Begin());
    ASSERT_ENGINE(C->Query("SELECT \"Name\" FROM \"Vals\""));
    // Under SERIALIZABLE a plain SELECT inside a transaction locks the rows it reads. The update
    // would then wait, and one second is enough to show it.
    ASSERT_ENGINE(other->Exec("SET SESSION innodb_lock_wait_timeout = 1"));
    EXPECT_NO_THROW(other->Exec("UPDATE \"Vals\" SET \"Name\" = \"Name\"")) << "the read locked the rows";
    // Fails if the session or its next transaction was left read-only.
    ASSERT_ENGINE(C->Exec("INSERT INTO \"Vals\" (\"Name\") VALUES ('second')"));
    ASSERT_ENGINE(rows = C->Query("SELECT \"Name\" FROM \"Vals\""));
    // The stored text and "second" make two rows; a select limit of 1 left behind would show only
    // one.
    EXPECT_EQ(rows.Rows.size(), 2);
    ASSERT_ENGINE(C->Commit());
    C->ReleaseLock(QStringLiteral("halden-own-lock"));
}

// Rows marked true leave an insert uncommitted, so Restore must report a rollback; the others
// change settings or locks only. The rows "WithoutItsName" build the variable's name on the
// server. SET TRANSACTION without SESSION affects just the next transaction and no session
// variable shows it, so it is caught by the transaction at the end of the test. In "Everything"
// the change of database comes last, since the statements before it name "Vals" without its
// database.
INSTANTIATE_TEST_SUITE_P(
    LeftStates, EngineSessionScope,
    ::testing::Values(
        TLeftStateCase{"AutocommitOff", "SET autocommit = 0; INSERT INTO \"Vals\" (\"Name\") VALUES ('x')",
                       true},
        TLeftStateCase{"TransactionOpen", "START TRANSACTION; INSERT INTO \"Vals\" (\"Name\") VALUES ('x')",
                       true},
        TLeftStateCase{"CharacterSet", "SET NAMES latin1", false},
        TLeftStateCase{"Collation", "SET collation_connection = 'utf8mb4_bin'", false},
        TLeftStateCase{"OtherDatabase", "USE information_schema", false},
        TLeftStateCase{"TableLock", "LOCK TABLES \"Vals\" WRITE", false},
        TLeftStateCase{"NamedLock", "SELECT GET_LOCK('halden-text-lock', 0)", false},
        TLeftStateCase{"NamedLockTwice",
                       "SELECT GET_LOCK('halden-text-lock', 0); SELECT GET_LOCK('halden-text-lock', 0)",
                       false},
        TLeftStateCase{"ModeWithoutItsName",
                       "EXECUTE IMMEDIATE CONCAT('SET SESSION sql', '_mode = ''NO_BACKSLASH_ESCAPES''')",
                       false},
        TLeftStateCase{"TimeZone", "SET time_zone = '+05:00'", false},
        TLeftStateCase{"SelectLimit", "SET sql_select_limit = 1", false},
        TLeftStateCase{"SelectLimitWithoutItsName",
                       "EXECUTE IMMEDIATE CONCAT('SET sql_select', '_limit = 1')", false},
        TLeftStateCase{"ReadOnlySession", "SET SESSION TRANSACTION READ ONLY", false},
        TLeftStateCase{"ReadOnlyNextTransaction", "SET TRANSACTION READ ONLY", false},
        TLeftStateCase{"IsolationSession", "SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", false},
        TLeftStateCase{"IsolationNextTransaction", "SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", false},
        TLeftStateCase{"StatementTime", "SET max_statement_time = 0.0001", false},
        TLeftStateCase{"WaitTimeout", "SET wait_timeout = 1", false},
        TLeftStateCase{"Checks", "SET foreign_key_checks = 0, unique_checks = 0, sql_auto_is_null = 1",
                       false},
        TLeftStateCase{"Formats", "SET div_precision_increment = 0, lc_time_names = 'de_DE'", false},
        TLeftStateCase{"PinnedClock", "SET timestamp = 1", false},
        TLeftStateCase{"XaActive", "XA START 'halden-text'; INSERT INTO \"Vals\" (\"Name\") VALUES ('x')",
                       true},
        TLeftStateCase{"XaPrepared",
                       "XA START 'halden-text'; INSERT INTO \"Vals\" (\"Name\") VALUES ('x'); "
                       "XA END 'halden-text'; XA PREPARE 'halden-text'",
                       true},
        TLeftStateCase{
            "Everything",
            "SET NAMES latin1; SET autocommit = 0; LOCK TABLES \"Vals\" WRITE; "
            "INSERT INTO \"Vals\" (\"Name\") VALUES ('x'); SELECT GET_LOCK('halden-text-lock', 0); "
            "USE information_schema",
            true}),
    [](const ::testing::TestParamInfo<TLeftStateCase> &info) { return std::string(info.param.Name); });

TEST_F(EngineConnection, SessionScopesNestAndTheOutermostPutsTheSessionBack)
{
    ASSERT_ENGINE(C->Exec("DELETE FROM \"Vals\""));
    {
        TEngineSessionScope outer(*C);
        // Started after the outer scope was built but before the inner one, so to the inner scope
        // it is part of the state it found.
        ASSERT_ENGINE(C->Exec("START TRANSACTION"));
        {
            TEngineSessionScope inner(*C);
            ASSERT_ENGINE(C->Exec("INSERT INTO \"Vals\" (\"Name\") VALUES ('kept')"));
            // The inner Restore must neither end the transaction nor report one; deciding about it
            // is left to the outermost scope.
            EXPECT_TRUE(inner.Restore().isEmpty());
        }
        EXPECT_TRUE(C->InTransaction()) << "a run of several statements keeps its transaction";
        // The run closes its own transaction, so the outer Restore finds nothing to roll back and
        // the row is kept.
        ASSERT_ENGINE(C->Exec("COMMIT"));
        EXPECT_TRUE(outer.Restore().isEmpty()) << "nothing was left open";
    }
    EXPECT_EQ(C->Query("SELECT COUNT(*) FROM \"Vals\"").Rows.value(0).value(0).toLongLong(), 1);
    // A transaction the program itself holds is its own.
    ASSERT_ENGINE(C->Begin());
    {
        // Begin came before this scope, so the transaction is the program's and Restore has to
        // leave it open, even though a statement inside the scope wrote to it.
        TEngineSessionScope scope(*C);
        ASSERT_ENGINE(C->Exec("INSERT INTO \"Vals\" (\"Name\") VALUES ('mine')"));
        EXPECT_TRUE(scope.Restore().isEmpty());
    }
    EXPECT_TRUE(C->InTransaction());
    ASSERT_ENGINE(C->Rollback());
}

// Stored searches end their lines with CR alone: a line comment ends there, not at the next line
// feed, so the condition after it still counts, and a parameter after it is still bound.
TEST_F(EngineConnection, ACarriageReturnEndsALineComment)
{
    ASSERT_ENGINE(C->Exec("DELETE FROM \"Vals\""));
    // The third name has a carriage return followed by two dashes inside the literal, which must
    // not be taken for the start of a comment.
    ASSERT_ENGINE(C->Exec("INSERT INTO \"Vals\" (\"Name\") VALUES ('a'), ('b'), ('c\r-- d')"));
    TEngineResult r;
    // The text has no line feed at all. A comment running on to the next one would swallow the
    // condition together with :N, and all three rows would come back instead of one.
    ASSERT_ENGINE(
        r = C->Query(QStringLiteral("SELECT \"Name\" FROM \"Vals\" -- the one row\rWHERE \"Name\" = :N"),
                     {{QStringLiteral("N"), QStringLiteral("b")}}));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows.first().first().toString(), QStringLiteral("b"));
    // Here a real comment between two carriage returns stands beside one that is only data: the
    // first must end before WHERE, while the second must reach the server unchanged to match the
    // third row.
    ASSERT_ENGINE(r = C->Query(QStringLiteral(
                      "SELECT \"Name\" FROM \"Vals\"\r-- the last\rWHERE \"Name\" = 'c\r-- d'")));
    ASSERT_EQ(r.Rows.size(), 1) << "a CR inside a literal is part of it";
    EXPECT_EQ(r.Rows.first().first().toString(), QStringLiteral("c\r-- d"));
}
