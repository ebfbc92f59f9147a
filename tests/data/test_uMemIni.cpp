// The in-memory INI: its text form against the run-time layer's parser, values with line breaks,
// the Saved flag, and each save target (settings store, table row, business object, file).
#include "systemdb_fixture.h"

#include "data/uDB.h"
#include "data/uMemIni.h"
#include "data/uSystemDB.h"
#include "platform/rtl/Exception.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace {

// Name becomes the test's suffix in the suite below, so it must be unique and made of letters,
// digits and underscores. Input and Expected are UTF-8 text.
struct TPrintCase
{
    const char *Name;
    const char *Input;
    const char *Expected;
};

class MemIniPrint : public ::testing::TestWithParam<TPrintCase>
{
};

TEST_P(MemIniPrint, ParsesAndPrintsTheTextForm)
{
    TvqMemIni ini;
    ini.SetAsString(QString::fromUtf8(GetParam().Input));
    EXPECT_EQ(ini.AsString(), QString::fromUtf8(GetParam().Expected));
    // Printing and parsing again changes nothing the run-time layer reads.
    TMemIniFile plain;
    // The second parser reads the printed text, not the input, so the check covers what TvqMemIni
    // writes. Only the sections ini itself lists are compared.
    plain.SetText(ini.AsString());
    for (const QString &section : ini.ReadSections())
        EXPECT_EQ(plain.ReadSectionValues(section), ini.ReadSectionValues(section)) << section.toStdString();
    // Parsing a text is not a change: Saved stays true after SetAsString, and only a later write
    // clears it.
    EXPECT_TRUE(ini.Saved);
}

// Every expected text uses CRLF and ends each section with a blank line, whatever the input had.
// Section names match without regard to case and keep their first spelling: in
// RepeatedSectionJoinsTheFirst the keys of [a] move up under [A], so z=3 prints before [B].
const TPrintCase PrintCases[] = {
    {"SectionsKeepTheirOrder", "[B]\nb=1\n[A]\na=2\n", "[B]\r\nb=1\r\n\r\n[A]\r\na=2\r\n\r\n"},
    {"RepeatedSectionJoinsTheFirst", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n",
     "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n"},
    {"CommentsAndBlankLinesGo", "; note\n[S]\n# also\n\nk=v\n\n", "[S]\r\nk=v\r\n\r\n"},
    {"KeysAndValuesTrimmed", "[ S ] \n  key =  value  \n", "[S]\r\nkey=value\r\n\r\n"},
    {"ValueKeepsEqualSigns", "[S]\nsql=a=b=c\n", "[S]\r\nsql=a=b=c\r\n\r\n"},
    {"FirstOfARepeatedKeyCounts", "[S]\nk=1\nk=2\n", "[S]\r\nk=1\r\n\r\n"},
    {"CrLfInputPrintsTheSame", "[S]\r\nk=1\r\n", "[S]\r\nk=1\r\n\r\n"},
    {"EmptySectionStays", "[Empty]\n[S]\nk=1", "[Empty]\r\n\r\n[S]\r\nk=1\r\n\r\n"},
    {"EmptyText", "", ""},
    {"LinesBeforeTheFirstSectionGo", "loose=1\n[S]\nk=1\n", "[S]\r\nk=1\r\n\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MemIniPrint, ::testing::ValuesIn(PrintCases),
                         [](const ::testing::TestParamInfo<TPrintCase> &info) {
                             return std::string(info.param.Name);
                         });

TEST(MemIni, ValuesWithLineBreaksStayOnOneLine)
{
    // The value ends in a backslash and the letter n as two plain characters, beside real CRLF and
    // LF breaks. The escaping must tell these apart, or the round trip would turn the last two
    // characters into a line break.
    const QString css = QStringLiteral("<style>\r\nbody { x: 1; }\nh1 {}\r\n</style>\\n");
    TvqMemIni ini;
    ini.WriteString("Globals", "Sheet", css);
    // This value already starts with what looks like an escape marker, and it must come back
    // unchanged instead of being decoded.
    ini.WriteString("Globals", "Marked", "{ML}looks escaped");
    ini.WriteString("Globals", "After", "plain");
    // Five line feeds are the section header, three key lines and the closing blank line. A break
    // left raw inside Sheet would raise the count.
    EXPECT_EQ(ini.AsString().count(u'\n'), 5);
    TvqMemIni again;
    again.SetAsString(ini.AsString());
    EXPECT_EQ(again.ReadString("Globals", "Sheet", QString()), css);
    EXPECT_EQ(again.ReadString("Globals", "Marked", QString()), "{ML}looks escaped");
    EXPECT_EQ(again.ReadString("Globals", "After", QString()), "plain");
}

TEST(MemIni, NonIniTextIsKeptAsItIs)
{
    TvqMemIni ini;
    // The storage type is set before the text, because it decides whether SetAsString parses. The
    // XML then keeps its bare line feeds, and its [NotASection] line yields no section, so
    // ReadString falls back to the default.
    ini.DataStorageType = dstXML;
    const QString xml = QStringLiteral("<slice a=\"1\">\n[NotASection]\nk=v\n</slice>");
    ini.SetAsString(xml);
    EXPECT_EQ(ini.AsString(), xml);
    EXPECT_EQ(ini.ReadString("NotASection", "k", "default"), "default");
}

TEST(MemIni, WritesMarkTheTextUnsavedAndTheDestructorSaysSo)
{
    QStringList trace;
    // The handler is a plain function pointer, so its lambda cannot capture anything and reaches
    // the local list through this static pointer.
    static QStringList *sink = nullptr;
    sink = &trace;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) { sink->append(m); });
    // The trace line arrives only while this logging category is enabled for info messages.
    QLoggingCategory::setFilterRules(QStringLiteral("halden.trace.info=true"));
    {
        // The inner block ends the object's life while the handler is still installed, so the
        // destructor's message lands in trace.
        TvqMemIni ini;
        EXPECT_TRUE(ini.Saved);
        ini.SectionName = "GridLayout";
        ini.WriteInteger("S", "Width", 4);
        EXPECT_FALSE(ini.Saved);
    }
    QLoggingCategory::setFilterRules(QString());
    // The old handler returns before sink is cleared, since the lambda uses sink without checking
    // it.
    qInstallMessageHandler(previous);
    sink = nullptr;
    EXPECT_EQ(trace.filter(" *** MemIni Destructor. Data for \"GridLayout\" NOT SAVED.").size(), 1);
}

TEST(MemIni, SaveOnAFreshObjectDoesNothing)
{
    TvqMemIni ini;
    ini.WriteString("S", "k", "v");
    // With no load before it and no target set, Save has nowhere to write. It returns quietly and
    // leaves Saved false, so the caller can still see that the text was not stored.
    EXPECT_NO_THROW(ini.Save());
    EXPECT_FALSE(ini.Saved);
    // Set by hand so that the destructor does not report the text as unsaved.
    ini.Saved = true;
}

TEST(MemIni, FileTargetSavesLoadsAndReportsAFailedSave)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Layout.ini");
    TvqMemIni ini;
    ini.WriteString("S", "k", "v");
    ini.SaveToFile(name);
    EXPECT_TRUE(ini.Saved);
    QFile file(name);
    // Opened without the Text flag, so the CRLF line ends are compared byte for byte.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), ini.AsString());

    TvqMemIni loaded;
    loaded.LoadFromFile(name);
    // Loading also records where the text came from, which lets the plain Save() below write to
    // the same file without being given a name.
    EXPECT_EQ(loaded.FrameworkSaveType, fstFileSystem);
    loaded.WriteString("S", "k", "changed");
    loaded.Save();
    TvqMemIni again;
    again.LoadFromFile(name);
    EXPECT_EQ(again.ReadString("S", "k", QString()), "changed");

    loaded.WriteString("S", "k", "lost");
    // The parent folders do not exist and are not created, so the save raises. Saved must stay
    // false then, or the change would pass for stored.
    EXPECT_THROW(loaded.SaveToFile(dir.filePath("missing/folder/Layout.ini")), Exception);
    EXPECT_FALSE(loaded.Saved);
    loaded.Saved = true;
}

class MemIniTargets : public TSystemDBTest
{
};

TEST_F(MemIniTargets, SettingsStoreKeepsDefaultsForAnAbsentRowAndSavesTheText)
{
    TvqMemIni ini;
    ini.WriteString("Grid", "Columns", "3");
    // No FormX row exists yet. The load then leaves the values written beforehand in place as
    // defaults and still sets Saved, although WriteString had just cleared it. Callers can
    // therefore write defaults first and load over them.
    ini.LoadFromConfigSettings("FormX", "FormSettings", false);
    EXPECT_TRUE(ini.Saved);
    EXPECT_EQ(ini.ReadString("Grid", "Columns", QString()), "3");

    ini.WriteString("Grid", "Columns", "5");
    // Save goes to the form and setting named in the load above, even though that load found no
    // row.
    ini.Save();
    EXPECT_TRUE(ini.Saved);
    TvqMemIni loaded;
    loaded.LoadFromConfigSettings("FormX", "FormSettings", false);
    EXPECT_EQ(loaded.ReadString("Grid", "Columns", QString()), "5");
    EXPECT_EQ(SettingRows("FormX", "FormSettings").size(), 1);
}

TEST_F(MemIniTargets, OfflineTheSettingsStoreIsNotAskedAndNothingRaises)
{
    TOffline offline;
    TvqMemIni ini;
    ini.WriteString("Grid", "Columns", "3");
    EXPECT_NO_THROW(ini.LoadFromConfigSettings("FormX", "FormSettings", true));
    EXPECT_EQ(ini.ReadString("Grid", "Columns", QString()), "3");
    EXPECT_NO_THROW(ini.SaveToConfigSettings("FormX", "FormSettings", true));
    // A try block instead of EXPECT_THROW, because the message text is checked too. Unlike the
    // settings store, a table load without a database is an error.
    try {
        ini.LoadFromTable(1, "ObjectProperties", "Resources");
        ADD_FAILURE() << "no error without a database";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Cannot Load From Table, database is not connected");
    }
    ini.Saved = true;
}

TEST_F(MemIniTargets, ResourceRowIsLoadedAndSaved)
{
    // Removes a row left by an interrupted run, so the SELECT below finds the new one.
    Connection().Exec("DELETE FROM \"Resources\" WHERE \"Name\" = 'MemIniTest'");
    Connection().Exec("INSERT INTO \"Resources\" (\"Name\", \"ObjectProperties\") VALUES ('MemIniTest', "
                      "'[Layout]\r\nWidth=10\r\n')");
    const int id =
        Connection().Query("SELECT ID FROM \"Resources\" WHERE \"Name\" = 'MemIniTest'").Rows[0][0].toInt();

    TvqMemIni ini;
    // Target type and ID together pick the row, and both must be set before Load. Save then uses
    // the same pair.
    ini.FrameworkSaveType = fstResources;
    ini.ID = id;
    ini.Load();
    EXPECT_EQ(ini.ReadInteger("Layout", "Width", 0), 10);
    ini.WriteInteger("Layout", "Width", 20);
    ini.Save();
    EXPECT_TRUE(ini.Saved);
    EXPECT_EQ(Connection()
                  .Query("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE ID = :ID", {{"ID", id}})
                  .Rows[0][0]
                  .toString(),
              "[Layout]\r\nWidth=20\r\n\r\n");

    // An ID far above the new one stands for an absent row. Here the text becomes empty and the
    // Width=20 held before is dropped, whereas the settings store keeps what was there.
    ini.LoadFromTable(id + 100000, "ObjectProperties", "Resources");
    EXPECT_TRUE(ini.AsString().isEmpty());
    Connection().Exec("DELETE FROM \"Resources\" WHERE \"Name\" = 'MemIniTest'");
}

TEST_F(MemIniTargets, BusinessObjectSettingsAreSavedBackToTheirRow)
{
    // The row belongs to the database and not to this test, so its settings are kept as a
    // QVariant, which also preserves a NULL, and put back at the end.
    const QVariant before =
        Connection()
            .Query("SELECT \"Settings\" FROM \"BusinessObjects\" WHERE \"Name\" = 'Comments'")
            .Rows[0][0];
    TvqMemIni ini;
    ini.LoadFromBusinessObjects("Comments");
    EXPECT_EQ(ini.FrameworkSaveType, fstBusinessObjects);
    // The object was loaded by name, but the load also fills in the row's ID.
    EXPECT_GT(ini.ID, 0);
    ini.WriteString("Grid", "Marker", "saved back");
    ini.Save();
    TvqMemIni loaded;
    loaded.LoadFromBusinessObjects("Comments");
    EXPECT_EQ(loaded.ReadString("Grid", "Marker", QString()), "saved back");
    // The checks above are EXPECT and not ASSERT, so a failed one does not skip this restoration.
    Connection().Exec("UPDATE \"BusinessObjects\" SET \"Settings\" = :S WHERE \"Name\" = 'Comments'",
                      {{"S", before}});
}

} // namespace
