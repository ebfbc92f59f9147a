/*
 * Keeps the interface settings of the installation as INI text in a TvqMemIni and mirrors that
 * text in typed fields. LoadSettings takes the text from the settings store or the default text,
 * then ReadGlobals copies its [Globals] values into the fields. The layout values and style sheets
 * are parsed on first request and cached. Saving runs the other way: SaveSettings writes fields
 * and caches over the INI, then sends it to the database or, offline, to a file. So after new text
 * is put into the INI, fields and caches must be refreshed before a save, or the old values
 * overwrite it.
 */
#include "data/uSystemSettings.h"

#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/StringList.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// "Globals" serves twice: as a section inside the settings text, and as the section of the store
// under which the whole text is kept as "SystemSettings".
const QString GlobalsSection = QStringLiteral("Globals");
const QString LayoutSection = QStringLiteral("BusObjLayoutSettings");
const QString EmailSection = QStringLiteral("EmailSettings");

// A function-local static is built on first call, so it does not depend on the initialisation
// order of other globals. The application object owns the settings, and the QPointer turns null by
// itself when that owner deletes them.
QPointer<TvqSystemSettings> &Instance()
{
    static QPointer<TvqSystemSettings> instance;
    return instance;
}

// A TColor holds blue in its high byte and red in its low byte, the reverse of the usual RGB
// notation. The default 0x225173 therefore means red 0x73, green 0x51, blue 0x22; read as RGB it
// would be a different colour.
QColor ReadColour(const TvqMemIni &ini, const QString &section, const QString &key, qint32 defaultValue)
{
    return ColorFromTColor(ini.ReadInteger(section, key, defaultValue));
}

void WriteColour(TvqMemIni &ini, const QString &section, const QString &key, const QColor &colour)
{
    ini.WriteInteger(section, key, TColorFromColor(colour));
}

// Qt rejects point sizes of zero or less, so such a value from the INI becomes 1. That also keeps
// pointSize() positive for Enlarged, which adds to it, and for SaveSettings, which stores it. Bold
// is fixed here and is not a setting.
QFont BoldFont(const QString &name, int pointSize)
{
    QFont font(name);
    font.setPointSize(pointSize > 0 ? pointSize : 1);
    font.setBold(true);
    return font;
}

// Takes the font by value, so the enlargement never reaches the font held in the layout settings.
QFont Enlarged(QFont font, int points)
{
    if (points != 0)
        font.setPointSize(font.pointSize() + points);
    return font;
}

// 174 names as the framework knows its own classes; one appears twice.
const char *const FrameworkClassList =
    "TDataUpdateSystemForm,TRepeatedEventsForm,TCreateBusinessObjectForm,TfrmCSVImportUtility,"
    "TDBUtilTreeNode,TfrmDBManagementUtility,TvqFilterDialogForm,TvqHTMLPreviewForm,"
    "TvqHTMLPrintMarginsForm,TvqHTMLPrintStatusForm,TvqAllImagesViewGrid,TvqImagesViewGrid,"
    "TvqDBModeller,TvqDataEntryForm,TvqDataEntryPanel,TvqDBProcedureForm,TvqDBPropertiesForm,"
    "TvqDBSyntaxMemoForm,TvqForm,TvqFrameworkSettingsForm,TvqDataviewerForm,TvqLayoutForm,"
    "TvqParamsForm,TvqSimpleMemoForm,TvqSyntaxMemoForm,TvqSysRegSettingsForm,TvqTabSheetHolderForm,"
    "TvqWHERESQLParsingForm,TvqDashboard,TvqBOTileBar,TvqMoveableTitledPanel,TvqSearchBar,"
    "TvqUIDDashboard,TvqViewEntitiesDashboard,TvqLinkTableForm,TvqLiveForm,TvqTreeForm,"
    "TBusinessObjectsFF,TConfigurationSettingsFF,TBOLayoutForm,TEditHistoryFF,TFileNotesFF,TImagesFF,"
    "TMappingFF,TvqPhotoDescriptionPanel,TPrintTreeForm,TRegionsFF,TResourcesFF,TSearchesFF,"
    "TStatusFF,TTypesFF,TvqCDSGridForm,TvqGridForm,TvqListGridForm,TvqBusObjExportForm,"
    "TvqChangePasswordForm,TvqDBLogOnForm,TvqDBSettingsForm,TvqEmailSettingsForm,"
    "TvqFrameworkTestSelectionForm,TvqImageViewerForm,TvqSignatureCaptureForm,TvqTableAttributesForm,"
    "TvqUserEmailDetailsForm,TvqChart,TvqChartPanel,TvqChartSeries,TvqChartSeriesCreationDialog,"
    "TvqIDUsageChart,TvqCubePanel,TvqDataListForm,TvqLinkTableListForm,TvqListForm,TvqStatusFF,"
    "TvqTypesFF,TAddCommentsFromCommentsForm,TAddCommentsFromTypesForm,TBOSearchForm,"
    "TEmailPickerForm,TListItemForm,TQuickSearchForm,TSimpleListForm,TvqDiagramCalendar,TvqDateCombo,"
    "TvqDateTimePicker,TvqDBImage,TvqDBRichEdit,TvqDBSpinEdit,TvqDBSyntaxEdit,TvqDBTextEdit,"
    "TvqDBURLCombo,TvqFileNameCombo,TvqIDLabel,TvqImagePopup,TvqLinkTableLabel,TvqROLULabel,"
    "TvqSyntaxEdit,TvqComboBox,TvqDBBusinessObjectsCombo,TvqDBDependentLookup,TvqDBDistinctCombo,"
    "TvqDBFileList,TvqDBHtMemo,TvqDBLookup,TvqDBSearchableDependentTextCombo,TvqDBSearchableIDCombo,"
    "TvqDBSearchableTextCombo,TvqDBStatusLookup,TvqDBTypeLookup,TvqDependentCombo,TvqDataListView,"
    "TvqSearchableTextCombo,TvqSystemIconsDBComboBox,TIDListPanel,TvqCDSGrid,TvqChildDataGrid,"
    "TvqDataGrid,TvqGridSearchesPanel,TvqGridSearchPopupEdit,TvqGridStyles,TvqViewGrid,TvqButton,"
    "TvqPageControl,TvqSaveablePanel,TvqSearchableCheckList,TvqSearchableList,TvqSplitter,"
    "TvqTabSheet,TvqBusObjDBLayout,TvqLayout,TvqApplicationActivityViewer,TvqFolderImageController,"
    "TvqImageResImageController,TvqLiveDataViewer,TvqDiaryScheduler,TvqBOScheduler,TvqScheduler,"
    "TSchedulerEventsPickerForm,TvqDropToolbutton,TvqPopupMenu,TvqStatusBar,TvqToolbar,TvqToolButton,"
    "TSQLToolButton,TTextEditToolbar,TvqCommunicationsTree,TvqFrameworkTreeview,TvqTreeToolBar,"
    "TvqVirtualTree,TvqDownLoadGrid,TvqDialogForm,TvqDirectorySelector,TvqRadioGroupForm,"
    "TvqSpinEditForm,TvqSplashForm,TvqStringInputForm,TvqTimedMessage,TvqWarningForm,TvqDataMap,"
    "TvqFieldsMap,TvqMap,TvqMapping,TvqMappingForm,TvqPrintSelector,TvqReportPreview,TvqBaseListForm,"
    "TvqLinkTableListForm,TvqStatusEditForm,TvqTypesEditForm,TvqSearchableCheckListForm,"
    "TvqAddTextFromCommentsForm,TvqAddTextFromTypesForm,TvqEmailAddressesListForm,"
    "TvqSearchableListForm";

} // namespace

// These starting values equal the fallbacks in GetLayoutSettings, so an object created on its own
// looks like one read from an INI without layout keys. Change a default in both places.
TvqLayoutSettings::TvqLayoutSettings(QObject *aOwner)
    : QObject(aOwner), CaptionFont(BoldFont(QStringLiteral("Tahoma"), 7)),
      CaptionFontColor(ColorFromTColor(0x225173)), CaptionTextColor(ColorFromTColor(0x225173)),
      GroupFont(BoldFont(QStringLiteral("Tahoma"), 10)), GroupFontColor(ColorFromTColor(0xffffff)),
      GroupColor(ColorFromTColor(0xe0e0e0)), GroupTextColor(ColorFromTColor(0x17374f)),
      ControlBorderColor(ColorFromTColor(0x225173))
{
}

// ---------------------------------------------------------------------------------------------

TvqSystemSettings::TvqSystemSettings(QObject *aOwner) : QObject(aOwner), FIni(std::make_unique<TvqMemIni>())
{
    // The list starts with one name, which lets AddHelpClass put a comma before each addition
    // without testing for an empty list.
    HelpContextClassNames = QStringLiteral("TvqFrameworkForm");
    ReadGlobals(); // the built-in values until LoadSettings runs
}

TvqSystemSettings::~TvqSystemSettings() = default;

// Takes ownership and destroys the previous INI, so pointers obtained earlier from Ini() or
// GetIni() are no longer valid. The typed fields are not reread here.
void TvqSystemSettings::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = std::move(aIni);
    // FIni is dereferenced without a check throughout the class, so a null argument is replaced by
    // an empty INI.
    if (!FIni)
        FIni = std::make_unique<TvqMemIni>();
}

QString TvqSystemSettings::BuiltInDefaultSettings()
{
    // Holds only part of the [Globals] keys and no other section. What it leaves out, such as
    // ReadOnlyColor or the layout values, comes from the fallback passed with each read.
    return QStringLiteral("[Globals] \r\n"
                          "GUICurrencyFormat=#,##0.00 \r\n"
                          "GUIApplicationHelp=Brevan General User Guide.pdf \r\n"
                          "GUIFontName=Segoe UI \r\n"
                          "GUIFontSize=10 \r\n"
                          "GUIReportingManual=FastReportUserManual4.6.pdf \r\n"
                          "GUINumberFormat=#,##0.## \r\n"
                          "GUILargeFontSize=11 \r\n"
                          "GUIGridFontSize=9 \r\n"
                          "DialogFormsColor=$00AFDDF3\r\n"
                          "ListFormsColor=$00D5DADD\r\n"
                          "BusinessObjectsColor=$00FDDBEB\r\n"
                          "ApplicationShowHint=1\r\n"
                          " \r\n");
}

QString TvqSystemSettings::DefaultSettings() const
{
    // Trimming serves the test only: a text of nothing but white space counts as not installed,
    // while any other text is returned exactly as it was set.
    return FDefaultSettings.trimmed().isEmpty() ? BuiltInDefaultSettings() : FDefaultSettings;
}

// The DBConnected flag is tested before DBObject() is called, so the connection object is not
// touched while the flag is false.
void TvqSystemSettings::LoadSettings()
{
    // Offline the store is not asked at all: the default text applies.
    if (DBConnected && DBObject()->Connected())
        FIni->SetAsString(
            SysIni()->ReadString(GlobalsSection, QStringLiteral("SystemSettings"), DefaultSettings(), false));
    else
        FIni->SetAsString(DefaultSettings());
    // Text that has just been loaded holds no edits, so it is marked as saved whichever source it
    // came from.
    FIni->Saved = true;
    ReadGlobals();
}

// Copies the [Globals] values into the public fields. Layout values and style sheets are left to
// GetLayoutSettings and StyleSheet, which read them when first asked.
void TvqSystemSettings::ReadGlobals()
{
    // This is how the constructor, starting with an empty INI, gets its values; a stored text that
    // turns out empty is replaced by the default in the same way.
    if (FIni->AsString().isEmpty())
        FIni->SetAsString(DefaultSettings());
    const TvqMemIni &ini = *FIni;
    const QString &g = GlobalsSection;
    // Every read carries its own fallback, because a stored or hand-edited text may have only some
    // of the keys.
    GUICurrencyFormat = ini.ReadString(g, QStringLiteral("GUICurrencyFormat"), QStringLiteral("#,##0.00"));
    GUIApplicationHelp = ini.ReadString(g, QStringLiteral("GUIApplicationHelp"),
                                        QStringLiteral("Brevan General User Guide.pdf"));
    GUIFontName = ini.ReadString(g, QStringLiteral("GUIFontName"), QStringLiteral("Segoe UI"));
    GUIFontSize = ini.ReadInteger(g, QStringLiteral("GUIFontSize"), 10);
    GUIReportingManual = ini.ReadString(g, QStringLiteral("GUIReportingManual"),
                                        QStringLiteral("FastReportUserManual4.6.pdf"));
    GUINumberFormat = ini.ReadString(g, QStringLiteral("GUINumberFormat"), QStringLiteral("#,##0.##"));
    GUILargeFontSize = ini.ReadInteger(g, QStringLiteral("GUILargeFontSize"), 11);
    GUIGridFontSize = ini.ReadInteger(g, QStringLiteral("GUIGridFontSize"), 9);
    // The same number as $00AFDDF3 in the built-in text: red 0xF3, green 0xDD, blue 0xAF.
    DialogFormsColor = ReadColour(ini, g, QStringLiteral("DialogFormsColor"), 0xafddf3);
    ListFormsColor = ReadColour(ini, g, QStringLiteral("ListFormsColor"), 0xd5dadd);
    BusinessObjectsColor = ReadColour(ini, g, QStringLiteral("BusinessObjectsColor"), 0xffddee);
    ApplicationShowHint = ini.ReadBool(g, QStringLiteral("ApplicationShowHint"), true);
    ReadOnlyColor = ReadColour(ini, g, QStringLiteral("ReadOnlyColor"), 0xccbbaa);
}

// Writes into the existing INI instead of building a new one, so keys not listed here, such as
// RootEmailFolder, survive a save. For the listed keys the fields win over whatever the INI held.
void TvqSystemSettings::SaveSettings()
{
    TvqMemIni &ini = *FIni;
    const QString &g = GlobalsSection;
    ini.WriteString(g, QStringLiteral("GUICurrencyFormat"), GUICurrencyFormat);
    ini.WriteString(g, QStringLiteral("GUIApplicationHelp"), GUIApplicationHelp);
    ini.WriteString(g, QStringLiteral("GUIFontName"), GUIFontName);
    ini.WriteInteger(g, QStringLiteral("GUIFontSize"), GUIFontSize);
    ini.WriteString(g, QStringLiteral("GUIReportingManual"), GUIReportingManual);
    ini.WriteString(g, QStringLiteral("GUINumberFormat"), GUINumberFormat);
    ini.WriteInteger(g, QStringLiteral("GUILargeFontSize"), GUILargeFontSize);
    ini.WriteInteger(g, QStringLiteral("GUIGridFontSize"), GUIGridFontSize);
    WriteColour(ini, g, QStringLiteral("DialogFormsColor"), DialogFormsColor);
    WriteColour(ini, g, QStringLiteral("ListFormsColor"), ListFormsColor);
    WriteColour(ini, g, QStringLiteral("BusinessObjectsColor"), BusinessObjectsColor);
    ini.WriteBool(g, QStringLiteral("ApplicationShowHint"), ApplicationShowHint);
    WriteColour(ini, g, QStringLiteral("ReadOnlyColor"), ReadOnlyColor);
    // The getters fall back to the built-in sheets, so the first save stores their full text. From
    // then on the keys exist, and a later change to the built-in sheet no longer shows for that
    // installation.
    ini.WriteString(g, QStringLiteral("HTMLStyleSheetDark"), HTMLStyleSheetDark());
    ini.WriteString(g, QStringLiteral("HTMLStyleSheet"), HTMLStyleSheet());

    // Must run before the layout keys are written: if the layout has not been read yet, this call
    // reads it from the same INI, and the writes below then put back what was there.
    const TvqLayoutSettings &ls = *GetLayoutSettings();
    const QString &l = LayoutSection;
    WriteColour(ini, l, QStringLiteral("CaptionFontColor"), ls.CaptionFontColor);
    // A caller that gives this font a pixel size makes pointSize() return -1, which BoldFont turns
    // into 1 at the next read.
    ini.WriteInteger(l, QStringLiteral("CaptionFontSize"), ls.CaptionFont.pointSize());
    // family() gives the requested name, not the font Qt substituted, so saving on a machine
    // without that font does not change the setting.
    ini.WriteString(l, QStringLiteral("CaptionFontName"), ls.CaptionFont.family());
    // The key is CaptionFontTextColor although the field is CaptionTextColor. GetLayoutSettings
    // reads the same key, so the two must change together.
    WriteColour(ini, l, QStringLiteral("CaptionFontTextColor"), ls.CaptionTextColor);
    ini.WriteBool(l, QStringLiteral("CaptionUseDefaultFont"), ls.CaptionUseDefaultFont);
    WriteColour(ini, l, QStringLiteral("ControlBorderColor"), ls.ControlBorderColor);
    ini.WriteInteger(l, QStringLiteral("ItemOffset"), ls.ItemOffset);
    ini.WriteInteger(l, QStringLiteral("RootItemsAreaOffsetHorz"), ls.RootItemsAreaOffsetHorz);
    ini.WriteInteger(l, QStringLiteral("RootItemsAreaOffsetVert"), ls.RootItemsAreaOffsetVert);
    WriteColour(ini, l, QStringLiteral("GroupFontColor"), ls.GroupFontColor);
    ini.WriteInteger(l, QStringLiteral("GroupFontSize"), ls.GroupFont.pointSize());
    ini.WriteString(l, QStringLiteral("GroupFontName"), ls.GroupFont.family());
    WriteColour(ini, l, QStringLiteral("GroupTextColor"), ls.GroupTextColor);
    ini.WriteBool(l, QStringLiteral("GroupUseDefaultFont"), ls.GroupUseDefaultFont);
    WriteColour(ini, l, QStringLiteral("GroupColor"), ls.GroupColor);

    if (DBConnected && DBObject()->Connected())
        ini.SaveToConfigSettings(GlobalsSection, QStringLiteral("SystemSettings"), false);
    else
        ini.SaveToFile(OfflineSettingsFileName());
}

// The Documents location may be unknown to Qt, in which case the home folder is used, and it may
// be reported without existing yet, hence the mkpath before the file name is built.
QString TvqSystemSettings::OfflineSettingsFileName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("FrameworkSettings.ini"));
}

// Lets the user edit the raw INI text, through the installed editor window if there is one and
// otherwise through a plain text dialog. With neither available, edited stays empty and nothing
// happens.
void TvqSystemSettings::OpenSettingsFormAndSave()
{
    const QString before = FIni->AsString();
    std::optional<QString> edited;
    if (const TvqIniSettingsEditor &editor = DataSeam().IniSettingsEditor)
        edited = editor(QStringLiteral("GlobalSystemSettingsForm"), before);
    else if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        edited = dialogs->GetStringInputOrCancel(before, QStringLiteral("System Settings"), true);
    // An empty optional means the user cancelled. Unchanged text ends here too, so no pointless
    // save question appears.
    if (!edited || *edited == before)
        return;
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    // Without a dialog service the question cannot be asked, and the edit is dropped rather than
    // saved unconfirmed.
    if (!dialogs || !dialogs->SimpleCheck(QStringLiteral("Save Changes to System Settings?")))
        return;
    FIni->SetAsString(*edited);
    // The new text's values become current, the layout look and the style sheets included.
    ReadGlobals();
    // The caches have to go before SaveSettings, which writes them back: a style sheet left cached
    // would overwrite the one just edited. Pointers returned earlier by GetLayoutSettings become
    // invalid here, whereas those from LayoutLookAndFeel stay valid because its list is kept.
    LayoutSettings.reset();
    FHTMLStyleSheet.reset();
    FDataviewerStyleSheet.reset();
    FHTMLStyleSheetDark.reset();
    SaveSettings();
}

// ---------------------------------------------------------------------------------------------
// Style sheets

QString TvqSystemSettings::StyleSheet(std::optional<QString> &aCache, const char *aKey,
                                      const QString &aBuiltIn)
{
    // An empty optional means "not looked up yet", which keeps a blank sheet apart from one that
    // has not been read. ValueExists decides on the fallback, so a sheet stored as blank stays
    // blank instead of turning into the built-in one.
    if (!aCache) {
        const QString key = QLatin1String(aKey);
        aCache = FIni->ValueExists(GlobalsSection, key) ? FIni->ReadString(GlobalsSection, key, QString())
                                                        : aBuiltIn;
    }
    return *aCache;
}

QString TvqSystemSettings::HTMLStyleSheet()
{
    return StyleSheet(FHTMLStyleSheet, "HTMLStyleSheet", BuiltInHTMLStyleSheet());
}

QString TvqSystemSettings::DataviewerStyleSheet()
{
    return StyleSheet(FDataviewerStyleSheet, "DataviewerStyleSheet", BuiltInDataviewerStyleSheet());
}

QString TvqSystemSettings::HTMLStyleSheetDark()
{
    return StyleSheet(FHTMLStyleSheetDark, "HTMLStyleSheetDark", BuiltInHTMLStyleSheetDark());
}

// The cache is set as well as the INI, because SaveSettings takes both sheets from the cache; with
// the INI alone changed, a sheet cached earlier would be written back over the new text.
void TvqSystemSettings::SetHTMLStyleSheet(const QString &aText, bool aDark)
{
    (aDark ? FHTMLStyleSheetDark : FHTMLStyleSheet) = aText;
    FIni->WriteString(GlobalsSection,
                      aDark ? QStringLiteral("HTMLStyleSheetDark") : QStringLiteral("HTMLStyleSheet"), aText);
    SaveSettings();
}

// A complete style element, not bare CSS. The adjacent literals join without line breaks, so the
// sheet fits on the single line an INI value has; keep it so when editing. The same holds for the
// two sheets below.
QString TvqSystemSettings::BuiltInHTMLStyleSheet()
{
    return QStringLiteral(
        "<!-- STANDARD THEME --><style type=\"text/css\">"
        "body { font-family: Tahoma, sans-serif; font-size: 12px; line-height: 140%; max-width: 800px; }"
        "h1 { color: white; background-color: #664422; padding: 4px 8px; border-top-right-radius: 12px; }"
        "h2 { color: #664422; }"
        "h3 { color: #553311; }"
        "h4 { color: #553311; border-left: 8px solid #664422; padding-left: 6px; }"
        "ul, ol { background-color: #F1D1B1; border: 1px solid #AA9977; }"
        "tr { background-color: #F1D1B1; border: 1px solid #AA9977; }"
        "td, th { border: 1px solid #AA9977; }"
        ".twoColTable th { color: #F1D1B1; background-color: #664422; }"
        ".tip { color: white; font-weight: bold; background-color: #664422; border-radius: 8px; padding: "
        "6px; }"
        ".imgCaption { font-style: italic; font-size: 11px; }"
        ".SQLScript { font-family: 'Courier New', monospace; background-color: #F1D1B1; }"
        "img { border-radius: 8px; max-width: 760px; }"
        ".TwoColTable img { max-width: 380px; }"
        "</style>");
}

QString TvqSystemSettings::BuiltInDataviewerStyleSheet()
{
    return QStringLiteral(
        "<!-- DATAVIEWER THEME --><style type=\"text/css\">"
        "body { font-family: Calibri, Carlito, sans-serif; font-size: 14px; line-height: 120%; max-width: "
        "900px; }"
        ".SQL { font-family: 'Courier New', monospace; background-color: #F1D1B1; }"
        ".visited { color: #664422; }"
        ".heading, h1 { color: white; font-weight: bold; background-color: #444444; border-radius: 8px; "
        "padding: 4px 8px; }"
        ".subheading, h2 { color: #444444; font-size: 16px; }"
        "h3 { color: #444444; }"
        "h4 { color: #444444; border-left: 8px solid #664422; padding-left: 6px; }"
        "</style>");
}

QString TvqSystemSettings::BuiltInHTMLStyleSheetDark()
{
    return QStringLiteral(
        "<!-- DARK THEME --><style type=\"text/css\">"
        "body { font-family: consolas, monospace; font-size: 13px; color: white; background-color: #442200; }"
        "h1 { color: black; background-color: #F1D1B1; padding: 4px 8px; }"
        "h2, h3, h4 { color: #F1D1B1; }"
        ".tip { color: #442200; background-color: #F1D1B1; padding: 6px; }"
        "ul, ol, .twoColTable { background-color: #664422; }"
        ".button { font-size: 16px; font-weight: bold; padding: 16px 32px; background-color: #442200; "
        "color: #F1D1B1; }"
        ".button:hover { background-color: #664422; }"
        "</style>");
}

// ---------------------------------------------------------------------------------------------
// Layout look and feel

TvqLayoutSettings *TvqSystemSettings::GetLayoutSettings()
{
    // The INI is parsed once and the same object is returned afterwards, so changes a caller makes
    // to it are what SaveSettings stores. The object belongs to these settings and must not be
    // deleted by the caller.
    if (LayoutSettings)
        return LayoutSettings.get();
    LayoutSettings = std::make_unique<TvqLayoutSettings>();
    TvqLayoutSettings &ls = *LayoutSettings;
    const TvqMemIni &ini = *FIni;
    const QString &l = LayoutSection;
    ls.CaptionFontColor = ReadColour(ini, l, QStringLiteral("CaptionFontColor"), 0x225173);
    ls.CaptionFont = BoldFont(ini.ReadString(l, QStringLiteral("CaptionFontName"), QStringLiteral("Tahoma")),
                              ini.ReadInteger(l, QStringLiteral("CaptionFontSize"), 7));
    ls.CaptionTextColor = ReadColour(ini, l, QStringLiteral("CaptionFontTextColor"), 0x225173);
    ls.CaptionUseDefaultFont = ini.ReadBool(l, QStringLiteral("CaptionUseDefaultFont"), false);
    ls.ControlBorderColor = ReadColour(ini, l, QStringLiteral("ControlBorderColor"), 0x225173);
    ls.ItemOffset = ini.ReadInteger(l, QStringLiteral("ItemOffset"), 4);
    ls.RootItemsAreaOffsetHorz = ini.ReadInteger(l, QStringLiteral("RootItemsAreaOffsetHorz"), 3);
    ls.RootItemsAreaOffsetVert = ini.ReadInteger(l, QStringLiteral("RootItemsAreaOffsetVert"), 2);
    ls.GroupFontColor = ReadColour(ini, l, QStringLiteral("GroupFontColor"), 0xffffff);
    ls.GroupFont = BoldFont(ini.ReadString(l, QStringLiteral("GroupFontName"), QStringLiteral("Tahoma")),
                            ini.ReadInteger(l, QStringLiteral("GroupFontSize"), 10));
    ls.GroupTextColor = ReadColour(ini, l, QStringLiteral("GroupTextColor"), 0x17374f);
    ls.GroupUseDefaultFont = ini.ReadBool(l, QStringLiteral("GroupUseDefaultFont"), false);
    ls.GroupColor = ReadColour(ini, l, QStringLiteral("GroupColor"), 0xe0e0e0);
    return LayoutSettings.get();
}

// Requires LayoutSettings to exist, which LayoutLookAndFeel ensures by calling GetLayoutSettings
// first. Kind and ItemPadding are not touched.
void TvqSystemSettings::ApplyLayoutSettings(TvqLayoutLookAndFeel &aLookAndFeel, int aExtraPoints) const
{
    const TvqLayoutSettings &ls = *LayoutSettings;
    aLookAndFeel.ItemCaptionFont = Enlarged(ls.CaptionFont, aExtraPoints);
    aLookAndFeel.ItemCaptionFontColor = ls.CaptionFontColor;
    aLookAndFeel.ItemCaptionTextColor = ls.CaptionTextColor;
    aLookAndFeel.ItemCaptionUseDefaultFont = ls.CaptionUseDefaultFont;
    aLookAndFeel.ControlBorderColor = ls.ControlBorderColor;
    aLookAndFeel.ItemOffset = ls.ItemOffset;
    aLookAndFeel.RootItemsAreaOffsetHorz = ls.RootItemsAreaOffsetHorz;
    aLookAndFeel.RootItemsAreaOffsetVert = ls.RootItemsAreaOffsetVert;
    aLookAndFeel.GroupCaptionFont = Enlarged(ls.GroupFont, aExtraPoints);
    aLookAndFeel.GroupCaptionFontColor = ls.GroupFontColor;
    aLookAndFeel.GroupCaptionTextColor = ls.GroupTextColor;
    aLookAndFeel.GroupCaptionUseDefaultFont = ls.GroupUseDefaultFont;
    aLookAndFeel.GroupColor = ls.GroupColor;
}

TvqLayoutLookAndFeel *TvqSystemSettings::LayoutLookAndFeel(int aIndex)
{
    if (aIndex < 0 || aIndex > 3)
        return nullptr;
    GetLayoutSettings();
    // The four entries are created together, with the kind fixed by position: index 2 is the web
    // one. Each is held by its own pointer, so addresses handed out remain valid for the life of
    // the settings.
    if (LookAndFeelList.empty())
        for (TvqLookAndFeelKind kind : {lfkOffice, lfkOffice, lfkWeb, lfkOffice}) {
            LookAndFeelList.push_back(std::make_unique<TvqLayoutLookAndFeel>());
            LookAndFeelList.back()->Kind = kind;
        }
    TvqLayoutLookAndFeel &lookAndFeel = *LookAndFeelList[size_t(aIndex)];
    // Indexes 0 and 3 are filled again on every call, which brings in changed layout settings but
    // also discards what a caller altered in those fields. Indexes 1 and 2 get nothing but their
    // kind and otherwise start with the struct's initial values.
    if (aIndex == 0)
        ApplyLayoutSettings(lookAndFeel, 0);
    else if (aIndex == 3) {
        // With the default sizes, captions go from 7 to 11 points and group titles from 10 to 14.
        // The sum starts from the layout settings each time, so repeated calls do not keep
        // enlarging the fonts.
        ApplyLayoutSettings(lookAndFeel, 4);
        lookAndFeel.ItemPadding = QMargins(10, 10, 10, 10);
    }
    return &lookAndFeel;
}

// ---------------------------------------------------------------------------------------------

void TvqSystemSettings::AddHelpClass(const QString &aClassName)
{
    // Names are appended without a check, so adding one twice lists it twice.
    HelpContextClassNames += u',' + aClassName;
}

QString TvqSystemSettings::FrameworkClassNames()
{
    // The list is split, sorted and joined on the first call only; an empty string marks it as not
    // built yet.
    if (FFrameworkClassNames.isEmpty()) {
        TStringList list;
        list.SetCommaText(QString::fromLatin1(FrameworkClassList));
        list.Sort();
        FFrameworkClassNames = list.CommaText();
    }
    return FFrameworkClassNames;
}

QString TvqSystemSettings::RootEmailFolder() const
{
    // Read from the INI on each call, with no field to mirror it. The fallback lies under the home
    // folder of the current user and is not written to the INI by reading it.
    return FIni->ReadString(EmailSection, QStringLiteral("RootEmailFolder"),
                            QDir::homePath() + QStringLiteral("/EmailDownloads/"));
}

void TvqSystemSettings::SetRootEmailFolder(const QString &aFolder)
{
    // Changes the INI in memory only; the folder reaches the database or file with the next
    // SaveSettings.
    FIni->WriteString(EmailSection, QStringLiteral("RootEmailFolder"), aFolder);
}

// ---------------------------------------------------------------------------------------------

TvqSystemSettings *SystemSettings()
{
    QPointer<TvqSystemSettings> &instance = Instance();
    if (!instance && !AppExiting && QCoreApplication::instance()) {
        // The instance is stored before loading starts, so a call to SystemSettings() made during
        // the load gets this object instead of creating a second one. Its constructor has already
        // filled the fields with usable values.
        instance = new TvqSystemSettings(QCoreApplication::instance());
        try {
            instance->LoadSettings();
        } catch (const std::exception &e) {
            // A settings row that cannot be read leaves the built-in values in force.
            DebugLog(QStringLiteral("System settings not loaded: ") + QString::fromUtf8(e.what()));
        }
    }
    return instance.data();
}

TvqInterfaceSettings LoadedInterfaceSettings()
{
    TvqInterfaceSettings values;
    // Looks at the instance directly instead of calling SystemSettings(), so asking for a font
    // never creates the settings or starts a load. With no instance, the struct's own defaults are
    // returned.
    if (TvqSystemSettings *settings = Instance().data()) {
        values.GUIFontName = settings->GUIFontName;
        values.GUIFontSize = settings->GUIFontSize;
    }
    return values;
}
