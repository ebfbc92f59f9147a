// The system settings: the default text and its values, saving with and without a database, the
// style sheets, the layout look and feel, the class names and the settings editor.
#include "systemdb_fixture.h"

#include "data/uDB.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/StringList.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// The cases share one pattern: make a TvqSystemSettings, call LoadSettings, and check its values
// or what saving leaves behind. Offline the values come from the default text; with a connection
// they come from the shared row "Globals"/"SystemSettings", which holds a whole ini text. Saving
// goes to that row, or to a file in the documents folder while offline, and reloading is done with
// a second object so that nothing is answered from memory.
class SystemSettingsTest : public TSystemDBTest
{
};

TEST_F(SystemSettingsTest, OfflineTheDefaultTextGivesTheValues)
{
    TOffline offline;
    TvqSystemSettings settings;
    settings.LoadSettings();
    // The default text goes through a TvqMemIni of its own, so both sides are compared as that
    // class writes them and not as the raw text is laid out.
    EXPECT_EQ(settings.Ini()->AsString(), [] {
        TvqMemIni ini;
        ini.SetAsString(TvqSystemSettings::BuiltInDefaultSettings());
        return ini.AsString();
    }());
    // The built-in text has a space before each of these line ends, yet the values checked below
    // come without it.
    EXPECT_TRUE(TvqSystemSettings::BuiltInDefaultSettings().startsWith(
        "[Globals] \r\nGUICurrencyFormat=#,##0.00 \r\n"));
    EXPECT_TRUE(TvqSystemSettings::BuiltInDefaultSettings().endsWith("ApplicationShowHint=1\r\n \r\n"));
    EXPECT_EQ(settings.GUICurrencyFormat, "#,##0.00");
    EXPECT_EQ(settings.GUIApplicationHelp, "Brevan General User Guide.pdf");
    EXPECT_EQ(settings.GUIFontName, "Segoe UI");
    EXPECT_EQ(settings.GUIFontSize, 10);
    EXPECT_EQ(settings.GUIReportingManual, "FastReportUserManual4.6.pdf");
    EXPECT_EQ(settings.GUINumberFormat, "#,##0.##");
    EXPECT_EQ(settings.GUILargeFontSize, 11);
    EXPECT_EQ(settings.GUIGridFontSize, 9);
    // A TColor holds blue, green and red from high to low, so 0xafddf3 is red f3, green dd and
    // blue af.
    EXPECT_EQ(settings.DialogFormsColor, ColorFromTColor(0xafddf3));
    EXPECT_EQ(settings.ListFormsColor, ColorFromTColor(0xd5dadd));
    EXPECT_EQ(settings.BusinessObjectsColor, ColorFromTColor(0xfddbeb));
    EXPECT_TRUE(settings.ApplicationShowHint);
    EXPECT_EQ(settings.ReadOnlyColor, ColorFromTColor(0xccbbaa));
    EXPECT_EQ(settings.HelpContextClassNames, "TvqFrameworkForm");
    EXPECT_EQ(settings.RootEmailFolder(), QDir::homePath() + "/EmailDownloads/");
}

TEST_F(SystemSettingsTest, ARowLackingKeysFallsBackKeyByKey)
{
    // One key has a value that is no number, one is good and the others are missing.
    SysIni()->WriteString("Globals", "SystemSettings",
                          "[Globals]\r\nGUIFontSize=big\r\nGUIGridFontSize=12\r\n", false);
    TvqSystemSettings settings;
    settings.LoadSettings();
    // The fallback for a missing key differs from the default text, which gives 0xfddbeb for this
    // colour. Changing one does not change the other.
    EXPECT_EQ(settings.BusinessObjectsColor, ColorFromTColor(0xffddee));
    // "big" cannot be read as a number, so the fallback of 10 is used and loading goes on.
    EXPECT_EQ(settings.GUIFontSize, 10);
    EXPECT_EQ(settings.GUIGridFontSize, 12);
    EXPECT_EQ(settings.GUIFontName, "Segoe UI");
}

TEST_F(SystemSettingsTest, SavingOfflineWritesTheDocumentsFileAndNotTheDatabase)
{
    const QString file = TvqSystemSettings::OfflineSettingsFileName();
    EXPECT_EQ(file, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                        .filePath("FrameworkSettings.ini"));
    // A file left by an earlier run would otherwise satisfy the checks below.
    QFile::remove(file);
    {
        TOffline offline;
        TvqSystemSettings settings;
        settings.LoadSettings();
        settings.GUIFontSize = 14;
        settings.SaveSettings();
    }
    // Counted after the block, when the connection is back. The expected 0 relies on the table
    // being empty when the test starts.
    EXPECT_EQ(SettingRowCount(), 0);
    TvqMemIni written;
    written.LoadFromFile(file);
    EXPECT_EQ(written.ReadInteger("Globals", "GUIFontSize", 0), 14);
    // Saving writes the style sheets too, although this test set none.
    EXPECT_FALSE(written.ReadString("Globals", "HTMLStyleSheet", QString()).isEmpty());
}

TEST_F(SystemSettingsTest, SavingAndReloadingKeepsTheValuesAndTheGroupFont)
{
    {
        TvqSystemSettings settings;
        settings.LoadSettings();
        settings.GUIFontName = "Carlito";
        settings.ApplicationShowHint = false;
        settings.ReadOnlyColor = ColorFromTColor(0x123456);
        // A reference to the settings' own layout, so the changes below are what SaveSettings
        // stores.
        TvqLayoutSettings &layout = *settings.GetLayoutSettings();
        layout.GroupFontColor = ColorFromTColor(0x0000ff);
        layout.GroupFont.setPointSize(13);
        layout.GroupFont.setFamily("DejaVu Sans");
        // Only the size is changed. The family must still be Tahoma after reloading, as the group
        // font must still be bold.
        layout.CaptionFont.setPointSize(8);
        settings.SaveSettings();
    }
    // The whole text is one row, however many values changed.
    EXPECT_EQ(SettingRows("Globals", "SystemSettings").size(), 1);
    TvqSystemSettings reloaded;
    reloaded.LoadSettings();
    EXPECT_EQ(reloaded.GUIFontName, "Carlito");
    EXPECT_FALSE(reloaded.ApplicationShowHint);
    EXPECT_EQ(reloaded.ReadOnlyColor, ColorFromTColor(0x123456));
    const TvqLayoutSettings &layout = *reloaded.GetLayoutSettings();
    EXPECT_EQ(layout.GroupFontColor, ColorFromTColor(0x0000ff));
    EXPECT_EQ(layout.GroupFont.pointSize(), 13);
    EXPECT_EQ(layout.GroupFont.family(), "DejaVu Sans");
    EXPECT_EQ(layout.CaptionFont.pointSize(), 8);
    EXPECT_EQ(layout.CaptionFont.family(), "Tahoma");
    EXPECT_TRUE(layout.GroupFont.bold());
}

TEST_F(SystemSettingsTest, StyleSheetsComeFromTheTextOrAreBuiltIn)
{
    TOffline offline;
    TvqSystemSettings settings;
    // Set before LoadSettings, which reads this text while offline.
    settings.SetDefaultSettings(
        "[Globals]\r\nHTMLStyleSheet=\r\nDataviewerStyleSheet=<style>p{}</style>\r\n");
    settings.LoadSettings();
    // A key that is present but empty gives an empty sheet. A key that is absent, such as the dark
    // one, gives the built-in sheet.
    EXPECT_EQ(settings.HTMLStyleSheet(), QString());
    EXPECT_EQ(settings.DataviewerStyleSheet(), "<style>p{}</style>");
    EXPECT_EQ(settings.HTMLStyleSheetDark(), TvqSystemSettings::BuiltInHTMLStyleSheetDark());
    for (const QString &sheet :
         {TvqSystemSettings::BuiltInHTMLStyleSheet(), TvqSystemSettings::BuiltInDataviewerStyleSheet(),
          TvqSystemSettings::BuiltInHTMLStyleSheetDark()}) {
        EXPECT_TRUE(sheet.startsWith("<!--")) << sheet.toStdString();
        EXPECT_TRUE(sheet.endsWith("</style>"));
    }
    EXPECT_TRUE(TvqSystemSettings::BuiltInHTMLStyleSheet().contains("STANDARD THEME"));
    EXPECT_TRUE(TvqSystemSettings::BuiltInHTMLStyleSheetDark().contains("DARK THEME"));
}

TEST_F(SystemSettingsTest, LayoutLookAndFeelByIndex)
{
    TOffline offline;
    TvqSystemSettings settings;
    settings.LoadSettings();
    // The index picks the look: 0 normal, 1 office, 2 web, 3 large.
    TvqLayoutLookAndFeel *normal = settings.LayoutLookAndFeel(0);
    TvqLayoutLookAndFeel *large = settings.LayoutLookAndFeel(3);
    ASSERT_TRUE(normal && large);
    EXPECT_EQ(normal->ItemCaptionFont.pointSize(), 7);
    EXPECT_EQ(normal->ItemCaptionFont.family(), "Tahoma");
    EXPECT_TRUE(normal->ItemCaptionFont.bold());
    EXPECT_EQ(normal->ItemCaptionTextColor, ColorFromTColor(0x225173));
    EXPECT_EQ(normal->GroupColor, ColorFromTColor(0xe0e0e0));
    EXPECT_EQ(normal->ItemOffset, 4);
    // The large look is derived from the same layout settings with 4 points added, so a caption of
    // 7 becomes 11.
    EXPECT_EQ(large->ItemCaptionFont.pointSize(), normal->ItemCaptionFont.pointSize() + 4);
    EXPECT_EQ(large->GroupCaptionFont.pointSize(), normal->GroupCaptionFont.pointSize() + 4);
    EXPECT_EQ(large->ItemPadding, QMargins(10, 10, 10, 10));
    EXPECT_EQ(settings.LayoutLookAndFeel(2)->Kind, lfkWeb);
    EXPECT_EQ(settings.LayoutLookAndFeel(1)->Kind, lfkOffice);
    // An index outside 0 to 3 gives null, so callers have to check the pointer.
    EXPECT_EQ(settings.LayoutLookAndFeel(4), nullptr);
    EXPECT_EQ(settings.LayoutLookAndFeel(-1), nullptr);

    // Changes to the layout settings show on the next call.
    settings.GetLayoutSettings()->ItemOffset = 9;
    EXPECT_EQ(settings.LayoutLookAndFeel(0)->ItemOffset, 9);
}

TEST_F(SystemSettingsTest, FrameworkClassNamesAreSortedAndHelpClassesAppended)
{
    TOffline offline;
    TvqSystemSettings settings;
    TStringList names;
    names.SetCommaText(settings.FrameworkClassNames());
    // The exact count has to be changed together with the list of class names.
    EXPECT_EQ(names.Count(), 174);
    // Starts at 1 so that each name has one before it. Case is ignored, and equal neighbours would
    // pass.
    for (int i = 1; i < names.Count(); ++i)
        EXPECT_LE(QString::compare(names[i - 1], names[i], Qt::CaseInsensitive), 0) << names[i].toStdString();
    EXPECT_EQ(names.IndexOf("TvqSystemIconsDBComboBox") >= 0, true);
    settings.AddHelpClass("TvqDataGrid");
    // The new class goes behind the existing ones after a comma, not into a sorted place.
    EXPECT_EQ(settings.HelpContextClassNames, "TvqFrameworkForm,TvqDataGrid");
}

TEST_F(SystemSettingsTest, EditedSettingsBecomeCurrentAndAreSavedOnYes)
{
    TvqSystemSettings settings;
    settings.LoadSettings();
    QString shown;
    // The hook takes the place of the editor window: it gets a form name and the current text and
    // returns the edited text.
    DataHooks->IniSettingsEditor = [&shown](const QString &name,
                                            const QString &text) -> std::optional<QString> {
        shown = name;
        return text + "[BusObjLayoutSettings]\r\nItemOffset=6\r\n";
    };
    Responder.AnswerFor(TvqDialogKind::Check, false);
    settings.OpenSettingsFormAndSave();
    EXPECT_EQ(shown, "GlobalSystemSettingsForm");
    // The answer was no, so the edited text must not reach the database.
    EXPECT_TRUE(SettingRows("Globals", "SystemSettings").isEmpty());

    DataHooks->IniSettingsEditor = [](const QString &, const QString &) -> std::optional<QString> {
        // This text replaces the whole of the settings, so a key not given here takes its
        // fallback.
        return QString("[Globals]\r\nGUIFontSize=16\r\n[BusObjLayoutSettings]\r\nItemOffset=6\r\n");
    };
    Responder.AnswerFor(TvqDialogKind::Check, true);
    settings.OpenSettingsFormAndSave();
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).last().Text, "Save Changes to System Settings?");
    // The edited values are in force in the same object, without another LoadSettings.
    EXPECT_EQ(settings.GUIFontSize, 16);
    EXPECT_EQ(settings.LayoutLookAndFeel(0)->ItemOffset, 6);
    TvqMemIni stored;
    // Read with false because the settings are one shared row and not a user's own.
    stored.SetAsString(SysIni()->ReadString("Globals", "SystemSettings", QString(), false));
    EXPECT_EQ(stored.ReadInteger("Globals", "GUIFontSize", 0), 16);
}

} // namespace
