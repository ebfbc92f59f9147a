// The settings store against the real system database: owners, case, typed values, large texts,
// images, offline behaviour, write errors, procedures and the teardown at log-off.
#include "frameworkdb_fixture.h"
#include "systemdb_fixture.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ServerFixture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QWidget>
#include <functional>

namespace {

// The cases write through the store and then check it two ways: by reading back through the store,
// and by looking at the raw rows with SettingRows, which lists each row as owner=value. The last
// bool of most calls picks the owner: true means the current user, here 7, and false means the
// shared owner 0. Some cases take the connection away with TOffline or KILL, so the order of going
// offline, building the store and tearing it down matters in them.
class SystemDB : public TSystemDBTest
{
  protected:
    // Asks SysIni() again on each call instead of keeping a reference, because SettingsTeardown
    // destroys the object. SysIni() raises when it has to build the store while offline.
    TvqSysIni &Ini() { return *SysIni(); }
};

TEST_F(SystemDB, PerUserAndSharedRowsOfOneKeyAndCaseInsensitiveLookup)
{
    // The first two writes differ only in case and owner 7 is the same, so the second replaces 10
    // by 20. The third goes to owner 0 and leaves the user's row alone, which makes two rows from
    // three writes.
    Ini().WriteInteger("Grid", "Width", 10, true);
    Ini().WriteInteger("GRID", "WIDTH", 20, true);
    Ini().WriteInteger("Grid", "Width", 30, false);

    EXPECT_EQ(SettingRows("Grid", "Width"), QStringList({"0=30", "7=20"}));
    EXPECT_EQ(Ini().ReadInteger("grid", "width", -1, true), 20);
    // With false the shared row is read, even though the user has a row of the same key.
    EXPECT_EQ(Ini().ReadInteger("grid", "width", -1, false), 30);
    EXPECT_EQ(Ini().ReadInteger("Grid", "Height", -1, true), -1);
    EXPECT_TRUE(Ini().ElementExists("GRID", "width", true));
}

TEST_F(SystemDB, BooleansAreTrueOnlyForOne)
{
    // The stored text is taken as a number and compared with 1, so 2 and -1 are false and the
    // spaces around 1 do not matter.
    const struct
    {
        const char *Stored;
        bool Expected;
    } cases[] = {{"1", true}, {"0", false}, {"2", false}, {"-1", false}, {" 1 ", true}};
    for (const auto &c : cases) {
        Ini().WriteString("Flags", "Flag", c.Stored, false);
        // The default passed is the opposite of the expected answer, so a read that fell back to
        // the default would fail here.
        EXPECT_EQ(Ini().ReadBool("Flags", "Flag", !c.Expected, false), c.Expected) << c.Stored;
    }
    Ini().WriteBool("Flags", "Written", true, false);
    EXPECT_EQ(SettingRows("Flags", "Written"), QStringList({"0=1"}));
    Ini().WriteString("Flags", "Flag", "yes", false);
    // Text that is no number raises an error; the default is for an absent key.
    EXPECT_THROW(Ini().ReadBool("Flags", "Flag", false, false), EConvertError);
}

TEST_F(SystemDB, ValuesOfAnyLength)
{
    // Quotes, backslashes, line ends and a non-ASCII letter would come back changed if the value
    // were quoted or encoded wrongly on its way to the server.
    QString text;
    for (int i = 0; text.size() < 300000; ++i)
        text += QStringLiteral("Line %1 with 'quotes', \"doubles\", \\ and ü\r\n").arg(i);
    Ini().WriteString("Long", "Text", text, true);
    EXPECT_EQ(Ini().ReadString("Long", "Text", QString(), true), text);

    // A number with more than twenty characters of padding is still read whole.
    Ini().WriteString("Long", "Number", QString(30, u' ') + QStringLiteral("42"), true);
    EXPECT_EQ(Ini().ReadInteger("Long", "Number", 0, true), 42);
}

TEST_F(SystemDB, LargeTextsRoundTrip)
{
    // The loop counts bytes, not characters: ü and ß take two bytes each in UTF-8. It stops at the
    // first line that takes the body to 2097152 bytes or more.
    QByteArray body;
    for (int i = 0; body.size() < 2 * 1024 * 1024; ++i)
        body += QStringLiteral("Zeile %1: Grüße\n").arg(i).toUtf8();
    QBuffer in(&body);
    in.open(QIODevice::ReadOnly);
    in.seek(100); // written from its start whatever the position
    Ini().WriteCLOB("Clob", "Body", in, true);
    // The second write starts with the stream wherever the first one left it, and must replace the
    // row instead of adding another.
    Ini().WriteCLOB("Clob", "Body", in, true);
    EXPECT_EQ(SettingRows("Clob", "Body").size(), 1);

    std::unique_ptr<QBuffer> out = Ini().ReadCLOB("Clob", "Body", true);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->data(), body);

    // This overload writes at the target's current position and reports success, so the five bytes
    // already there stay in front of the stored text.
    QBuffer appended;
    appended.open(QIODevice::ReadWrite);
    appended.write("head:");
    ASSERT_TRUE(Ini().ReadCLOB("Clob", "Body", appended, true));
    EXPECT_EQ(appended.data(), "head:" + body);

    std::unique_ptr<QBuffer> absent = Ini().ReadCLOB("Clob", "Absent", true);
    // An absent key gives an empty buffer, not a null pointer. Null is the answer while offline,
    // as the offline test shows.
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->data().isEmpty());
}

TEST_F(SystemDB, ImagesAndStreamsRoundTrip)
{
    // One flat colour makes the check independent of position. The tolerance of 8 for each channel
    // leaves room for a lossy encoding in storage.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    Ini().WriteImage("Logo", "Main", false, image);
    Ini().WriteImage("Logo", "Main", false, image);
    const QImage read = Ini().ReadImage("Logo", "Main", QImage(), false);
    ASSERT_EQ(read.size(), image.size());
    const QColor centre = read.pixelColor(32, 24);
    EXPECT_NEAR(centre.red(), 200, 8);
    EXPECT_NEAR(centre.green(), 40, 8);
    EXPECT_NEAR(centre.blue(), 90, 8);
    // The row's name is the section and the key joined, "Logo" and "Main" giving "LogoMain". Two
    // writes must leave one row.
    EXPECT_EQ(
        Connection().Query("SELECT COUNT(*) FROM \"Images\" WHERE \"Name\" = 'LogoMain'").Rows[0][0].toInt(),
        1);

    // The pixels are left uninitialised, so nothing but the size may be compared.
    const QImage fallback(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(Ini().ReadImage("Logo", "Absent", fallback, false).size(), fallback.size());

    // The length is given because the text holds zero bytes: without it the array would end at the
    // first byte and be empty.
    const QByteArray bytes("\x00\x01\xff raw \x00 bytes", 15);
    Ini().WriteMemoryStream("Raw", "Bytes", false, bytes);
    EXPECT_EQ(Ini().ReadMemoryStream("Raw", "Bytes", QByteArray(), false), bytes);
    EXPECT_EQ(Ini().ReadMemoryStream("Raw", "Absent", "none", false), QByteArray("none"));
}

TEST_F(SystemDB, OfflineReadsGiveDefaultsAndTouchNothing)
{
    // Besides storing a row, this call makes sure the store exists before the connection goes, as
    // building it offline raises an error.
    Ini().WriteString("Off", "Key", "stored", true);
    // Statements are logged from here on, so that one sent while offline would show in the count
    // below.
    TvqDBLog::StartStatementLogging();
    const int rows = SettingRowCount();
    {
        // The offline state ends with this block, and the read at the end of the test finds the
        // stored value again.
        TOffline offline;
        EXPECT_EQ(Ini().ReadString("Off", "Key", "default", true), "default");
        EXPECT_EQ(Ini().ReadInteger("Off", "Key", 5, true), 5);
        EXPECT_TRUE(Ini().ReadBool("Off", "Key", true, true));
        EXPECT_FALSE(Ini().ReadCLOB("Off", "Key", true));
        EXPECT_FALSE(Ini().SectionExists("Off", true));
        Ini().WriteString("Off", "Other", "x", true);
        // Had these two calls reached the server, they would have removed the row written above.
        Ini().EraseSection("Off", false);
        Ini().DeleteKey("Off", "Key");
    }
    EXPECT_EQ(DBObject()->StatementLog->Count(), 0);
    Responder.AnswerFor(TvqDialogKind::Check, false);
    TvqDBLog::StopStatementLogging();
    EXPECT_EQ(SettingRowCount(), rows);
    EXPECT_EQ(Ini().ReadString("Off", "Key", "default", true), "stored");
}

TEST_F(SystemDB, DeleteKeyDeletesTheKey)
{
    Ini().WriteString("Recent", "First", "one", true);
    Ini().WriteString("Recent", "Second", "First", true); // a value equal to the other key's name
    Ini().WriteString("Recent", "First", "shared", false);
    // DeleteKey takes no owner: it removes the current user's row and leaves the shared one.
    // Matching on the value as well as the name would also have lost "Second".
    Ini().DeleteKey("Recent", "First");
    EXPECT_TRUE(SettingRows("Recent", "First") == QStringList({"0=shared"}));
    EXPECT_EQ(SettingRows("Recent", "Second"), QStringList({"7=First"}));
}

TEST_F(SystemDB, EraseSectionPerUserOrForEveryone)
{
    Ini().WriteString("Layout", "A", "mine", true);
    Ini().WriteString("Layout", "A", "shared", false);
    // The store's flag chooses between the current user and owner 0, so a row of a third owner has
    // to go in by SQL.
    Connection().Exec("INSERT INTO \"SystemDB\".\"ConfigurationSettings\" (\"SectionName\", \"ElementName\", "
                      "\"Value\", \"StaffID\") VALUES ('Layout', 'A', 'other user', 99)");
    EXPECT_TRUE(Ini().SectionExists("layout", true));
    EXPECT_FALSE(Ini().SectionExists("Empty", true));

    Ini().EraseSection("Layout", true);
    EXPECT_EQ(SettingRows("Layout", "A"), QStringList({"0=shared", "99=other user"}));
    // For erasing, false means the rows of all owners, here 0 and 99, and not just the shared row
    // as it does for reading.
    Ini().EraseSection("Layout", false);
    EXPECT_TRUE(SettingRows("Layout", "A").isEmpty());
}

TEST_F(SystemDB, NamesDifferingInAccentsOrLettersStayApartAndDeletionsAreExact)
{
    Ini().WriteString("Café", "Straße", "accented", true);
    Ini().WriteString("Cafe", "Strasse", "plain", true);
    // Lookup ignores case but not accents, and ß is not taken for ss: "straße" finds "Straße",
    // while "STRASSE" finds "Strasse".
    EXPECT_EQ(Ini().ReadString("CAFÉ", "straße", "none", true), "accented");
    EXPECT_EQ(Ini().ReadString("cafe", "STRASSE", "none", true), "plain");
    EXPECT_TRUE(Ini().SectionExists("café", true));

    Ini().EraseSection("cafe", true); // another case: no such section to delete
    EXPECT_EQ(Ini().ReadString("Cafe", "Strasse", "none", true), "plain");
    // Deletion compares the key's name exactly, unlike reading, so "STRASSE" leaves "Strasse" in
    // place.
    Ini().DeleteKey("Cafe", "STRASSE");
    EXPECT_EQ(Ini().ReadString("Cafe", "Strasse", "none", true), "plain");
    Ini().EraseSection("Cafe", true);
    EXPECT_EQ(Ini().ReadString("Cafe", "Strasse", "none", true), "none");
    EXPECT_EQ(Ini().ReadString("Café", "Straße", "none", true), "accented");

    Ini().WriteMemoryStream("Pic", "Café", false, QByteArray("accented"));
    Ini().WriteMemoryStream("Pic", "Cafe", false, QByteArray("plain"));
    EXPECT_EQ(Ini().ReadMemoryStream("Pic", "Café", QByteArray(), false), QByteArray("accented"));
    EXPECT_EQ(Ini().ReadMemoryStream("Pic", "Cafe", QByteArray(), false), QByteArray("plain"));
    // Names of stored streams are case-sensitive, unlike those of text settings, so "CAFE" gives
    // the default.
    EXPECT_EQ(Ini().ReadMemoryStream("Pic", "CAFE", QByteArray("none"), false), QByteArray("none"));
}

TEST_F(SystemDB, WriteErrorIsLoggedAndTheProgramGoesOn)
{
    const QString tooLong(300, u'S'); // wider than the section column
    EXPECT_NO_THROW(Ini().WriteString(tooLong, "Key", "value", false));
    // An assertion, because the next check indexes the first entry.
    ASSERT_EQ(MessageLog.size(), 1);
    EXPECT_TRUE(MessageLog[0].startsWith("Error: The setting \"" + tooLong + ".Key\" could not be saved"))
        << MessageLog[0].left(400).toStdString();
    // A statement the server rejects must not count as a lost connection, and the next write has
    // to work as usual.
    EXPECT_TRUE(DBConnected);
    Ini().WriteString("After", "Key", "value", false);
    EXPECT_EQ(Ini().ReadString("After", "Key", QString(), false), "value");
}

TEST_F(SystemDB, FloatsWrittenInvariantAndTheLocalesFormRead)
{
    // Holds the default locale of the moment. It is put back by hand in the last line, so nothing
    // in between may leave the test early.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Ini().WriteFloat("Num", "Scale", 1234.5, false);
    // The decimal point is stored whatever the locale; German formatting would have put a comma
    // there.
    EXPECT_EQ(SettingRows("Num", "Scale"), QStringList({"0=1234.5"}));
    EXPECT_DOUBLE_EQ(Ini().ReadFloat("Num", "Scale", 0, false), 1234.5);
    Ini().WriteString("Num", "Local", "2,75", false);
    // The reader takes both forms: "1234.5" as written by the store and "2,75" with the German
    // decimal comma.
    EXPECT_DOUBLE_EQ(Ini().ReadFloat("Num", "Local", 0, false), 2.75);
    EXPECT_DOUBLE_EQ(Ini().ReadFloat("Num", "Absent", 0.125, false), 0.125);
    Ini().WriteString("Num", "Bad", "abc", false);
    EXPECT_THROW(Ini().ReadFloat("Num", "Bad", 0, false), EConvertError);
    QLocale::setDefault(previous);
}

TEST_F(SystemDB, DatesRoundTrip)
{
    // A leap day, with no milliseconds, so that the equality below depends on whole seconds alone.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
    Ini().WriteDateTime("When", "Stamp", when, true);
    Ini().WriteDate("When", "Day", when.date(), true);
    EXPECT_EQ(SettingRows("When", "Day"), QStringList({"7=2024-02-29"}));
    EXPECT_EQ(Ini().ReadDateTime("When", "Stamp", QDateTime(), true), when);
    EXPECT_EQ(Ini().ReadDate("When", "Day", QDate(), true), when.date());
    EXPECT_EQ(Ini().ReadDate("When", "Absent", QDate(2000, 1, 1), true), QDate(2000, 1, 1));
}

TEST_F(SystemDB, GeneralQueryResolvesNamesInTheSystemDatabase)
{
    Ini().WriteString("Q", "K", "v", false);
    TvqSystemDB &db = *SystemDatabase();
    // No query has been run yet, so there is no field to find.
    EXPECT_THROW(db.FieldByName("N"), Exception);
    // The argument replaces %s as it stands, so the caller supplies the quotes of the SQL text.
    // The table is named without its schema.
    db.RefreshData("SELECT COUNT(*) AS N FROM ConfigurationSettings WHERE \"SectionName\" = %s", {"'Q'"});
    EXPECT_EQ(db.FieldByName("n")->AsInteger(), 1);
    EXPECT_EQ(db.RecordCount(), 1);
    try {
        db.FieldByName("Missing");
        ADD_FAILURE() << "no error for a missing field";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "SystemDB LocalQ does not include the field: Missing");
    }
    // Finding the unqualified table must not leave the connection on another database.
    EXPECT_EQ(Connection().Database(), SystemTestDatabase());
    db.CloseQuery();
    // After closing, the count is -1, which tells "no query" from a query with no rows.
    EXPECT_EQ(db.RecordCount(), -1);
}

TEST_F(SystemDB, ProcedureReportsItsOutputsAndShowsItsRowsOnTheScreen)
{
    Connection().Exec("DROP PROCEDURE IF EXISTS \"SystemDB\".\"TestSummary\"");
    Connection().Exec(
        "CREATE PROCEDURE \"SystemDB\".\"TestSummary\"(OUT \"Result\" VARCHAR(20), OUT \"Other\" INT, "
        "OUT \"UserMessage\" VARCHAR(40)) BEGIN SET \"Result\" = 'ok'; SET \"Other\" = 3; "
        "SET \"UserMessage\" = 'all done'; SELECT 1 AS \"A\", 'x' AS \"B\" UNION SELECT 2, 'y'; END");
    // A stand-in for the controls' window: the title, the rows and what closing it does.
    int shownRows = -1;
    std::function<void()> closeWindow;
    // The hook holds references to this test's locals, so it must not be called once the test has
    // returned.
    DataHooks->ProcedureResultWindow = [&](QWidget *aExisting, const QString &aTitle,
                                           const TEngineResult &aResult,
                                           std::function<void()> aOnClose) -> QWidget * {
        QWidget *window = aExisting ? aExisting : new QWidget;
        // The close callback is taken when the window is made. A later call with an existing
        // window reuses it and keeps the first callback.
        if (!aExisting)
            closeWindow = std::move(aOnClose);
        window->setWindowTitle(aTitle);
        shownRows = int(aResult.Rows.size());
        return window;
    };
    const QString result = SystemDatabase()->ExecuteProcByName("TestSummary", "Summary", false, QString());
    // Each reported output is its name in capitals and its value, both ended by a carriage return.
    // "Other", with its 3, is not reported.
    EXPECT_EQ(result, "RESULT\rok\rUSERMESSAGE\rall done\r");
    const QList<TvqDialogRequest> messages = Responder.AskedOf(TvqDialogKind::Message);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().Text.startsWith("Procedure \"TestSummary\" Completed: "));
    EXPECT_TRUE(messages.last().Text.endsWith(".\r" + result));

    QWidget *grid = SystemDatabase()->ProcGridWindow();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->windowTitle(), "Summary");
    EXPECT_EQ(shownRows, 2);
    ASSERT_TRUE(closeWindow);
    // Closing the result window has to release the prepared procedure.
    closeWindow();
    EXPECT_FALSE(SystemDatabase()->StoredProc()->Prepared());
}

TEST_F(SystemDB, ProcedureNotConfirmedOrCancelledRunsNothing)
{
    // The procedure's one effect is a row in this table, which shows whether it ran.
    Connection().Exec("CREATE TABLE IF NOT EXISTS \"SystemDB\".\"TestRuns\" (\"N\" INT)");
    Connection().Exec("DELETE FROM \"SystemDB\".\"TestRuns\"");
    Connection().Exec("DROP PROCEDURE IF EXISTS \"SystemDB\".\"TestInsert\"");
    Connection().Exec("CREATE PROCEDURE \"SystemDB\".\"TestInsert\"(IN \"N\" INT) "
                      "INSERT INTO \"SystemDB\".\"TestRuns\" VALUES (\"N\")");
    Responder.AnswerFor(TvqDialogKind::Check, false);
    EXPECT_EQ(SystemDatabase()->ExecuteProcByName("TestInsert", QString(), true, QString()), QString());
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).value(0).Text, "Execute Procedure: \"TestInsert\"?");

    Responder.Cancel(); // the parameter's value is not given
    SystemDatabase()->ExecuteProcByName("TestInsert", QString(), false, QString());
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::TimedMessage).last().Text, "Procedure cancelled");

    Responder.Answer("5");
    SystemDatabase()->ExecuteProcByName("TestInsert", QString(), false, QString());
    // An absent row would give an invalid value and so 0, which fails the comparison without an
    // index error.
    EXPECT_EQ(
        Connection().Query("SELECT \"N\" FROM \"SystemDB\".\"TestRuns\"").Rows.value(0).value(0).toInt(), 5);
}

TEST_F(SystemDB, LostSessionDuringAWriteDisconnectsWithoutRaising)
{
    Ini().WriteString("Lost", "Key", "before", false);
    // The server ends the store's session from outside, so the next write finds it gone.
    TestConnection()->Exec(QStringLiteral("KILL %1").arg(Connection().ConnectionID()));
    EXPECT_NO_THROW(Ini().WriteString("Lost", "Key", "after", false));
    EXPECT_FALSE(DBConnected);
    EXPECT_TRUE(MessageLog.contains("MajorError: SERVER SESSION HAS BEEN LOST. Cannot retrieve data"));
    const QList<TvqDialogRequest> told = Responder.AskedOf(TvqDialogKind::TimedMessage);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().Text.startsWith("SERVER SESSION HAS BEEN LOST. Cannot retrieve data\r"));
    // After the loss the store behaves as if offline: it gives the default although "before" was
    // stored.
    EXPECT_EQ(Ini().ReadString("Lost", "Key", "offline", false), "offline");
}

TEST_F(SystemDB, TeardownAtLogOffBuildsTheStoreAfreshForTheNextUser)
{
    Ini().WriteString("Who", "Me", "first user", true);
    // A QPointer becomes null when its object is destroyed, so these two show that the teardown
    // really deletes both objects.
    QPointer<TvqSystemDB> before = SystemDatabase();
    QPointer<TvqSysIni> ini = SysIni();
    SettingsTeardown();
    EXPECT_TRUE(before.isNull());
    EXPECT_TRUE(ini.isNull());

    // The user changes before the store is built again. User 8 must not see the row that user 7
    // wrote.
    DBObject()->FAuthorID = 8;
    EXPECT_EQ(SysIni()->ReadString("Who", "Me", "none", true), "none");
    EXPECT_NE(SystemDatabase(), nullptr);

    // Created while offline the store refuses; callers test the connection first.
    SettingsTeardown();
    // Offline lasts to the end of the test. The teardown has to come before it, because a store
    // that already exists would simply go on giving defaults.
    TOffline offline;
    try {
        SysIni();
        ADD_FAILURE() << "no error while offline";
    } catch (const Exception &e) {
        EXPECT_TRUE(
            e.Message().startsWith("Ini-file storage system created, but the database is not connected."));
    }
}

} // namespace
