// The global interface settings of the installation (fonts, number formats, form colours, the look of
// generated edit layouts, the HTML style sheets), kept as one INI text in the shared settings row
// ("Globals", "SystemSettings"), with a built-in default text when there is no row or no database.
#pragma once

#include "data/uMemIni.h"
#include "foundation/uFrameworkHooks.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The look of the generated edit layouts, read from [BusObjLayoutSettings]. Fonts carry no colour
// here, so each font has its colour beside it.
class TvqLayoutSettings : public QObject
{
    Q_OBJECT
  public:
    explicit TvqLayoutSettings(QObject *aOwner = nullptr);

    QFont CaptionFont;
    QColor CaptionFontColor;
    QColor CaptionTextColor;
    bool CaptionUseDefaultFont = false;
    QFont GroupFont;
    QColor GroupFontColor;
    QColor GroupColor;
    bool GroupUseDefaultFont = false;
    QColor GroupTextColor;
    QColor ControlBorderColor;
    int ItemOffset = 4;
    int RootItemsAreaOffsetHorz = 3;
    int RootItemsAreaOffsetVert = 2;
};

enum TvqLookAndFeelKind { lfkOffice, lfkWeb };

// What a generated layout takes its look from.
struct TvqLayoutLookAndFeel
{
    TvqLookAndFeelKind Kind = lfkOffice;
    QFont ItemCaptionFont;
    QColor ItemCaptionFontColor;
    QColor ItemCaptionTextColor;
    bool ItemCaptionUseDefaultFont = true;
    QColor ControlBorderColor;
    int ItemOffset = 0;
    int RootItemsAreaOffsetHorz = 0;
    int RootItemsAreaOffsetVert = 0;
    QFont GroupCaptionFont;
    QColor GroupCaptionFontColor;
    QColor GroupCaptionTextColor;
    bool GroupCaptionUseDefaultFont = true;
    QColor GroupColor;
    QMargins ItemPadding;
};

class TvqSystemSettings : public QObject, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    explicit TvqSystemSettings(QObject *aOwner = nullptr);
    ~TvqSystemSettings() override;

    // ISaveable
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;

    TvqMemIni *Ini() const { return FIni.get(); }
    void OpenSettingsFormAndSave();

    // The default text, unless an application installed a non-blank text of its own.
    QString DefaultSettings() const;
    void SetDefaultSettings(const QString &aText) { FDefaultSettings = aText; }
    static QString BuiltInDefaultSettings();

    QString HTMLStyleSheet();
    QString DataviewerStyleSheet();
    QString HTMLStyleSheetDark();
    // A style sheet edited in the HTML editor: kept and saved at once.
    void SetHTMLStyleSheet(const QString &aText, bool aDark);
    static QString BuiltInHTMLStyleSheet();
    static QString BuiltInDataviewerStyleSheet();
    static QString BuiltInHTMLStyleSheetDark();

    // Index 0 to 3; none for any other index. Owned by the settings.
    TvqLayoutLookAndFeel *LayoutLookAndFeel(int aIndex);
    TvqLayoutSettings *GetLayoutSettings();

    void AddHelpClass(const QString &aClassName);
    QString FrameworkClassNames();

    QString RootEmailFolder() const;
    void SetRootEmailFolder(const QString &aFolder);

    // Where saving with no database connected writes the settings text.
    static QString OfflineSettingsFileName();

    QColor DialogFormsColor;
    QColor BusinessObjectsColor;
    QColor ListFormsColor;
    QString GUICurrencyFormat;
    QString GUIApplicationHelp;
    QString GUIFontName;
    int GUIFontSize = 10;
    QString GUIReportingManual;
    QString GUINumberFormat;
    int GUILargeFontSize = 11;
    int GUIGridFontSize = 9;
    bool ApplicationShowHint = true;
    QColor ReadOnlyColor;
    QString HelpContextClassNames;

  private:
    void ReadGlobals();
    QString StyleSheet(std::optional<QString> &aCache, const char *aKey, const QString &aBuiltIn);
    void ApplyLayoutSettings(TvqLayoutLookAndFeel &aLookAndFeel, int aExtraPoints) const;

    std::unique_ptr<TvqLayoutSettings> LayoutSettings;
    std::vector<std::unique_ptr<TvqLayoutLookAndFeel>> LookAndFeelList;
    QString FDefaultSettings;
    QString FFrameworkClassNames;
    std::optional<QString> FHTMLStyleSheet;
    std::optional<QString> FDataviewerStyleSheet;
    std::optional<QString> FHTMLStyleSheetDark;
    std::unique_ptr<TvqMemIni> FIni;
};

// The process-wide settings, created and loaded on first use (owner: the application object); none
// once the program is exiting and they have gone.
TvqSystemSettings *SystemSettings();

// The INI editor window of the forms layer (DataSeam().IniSettingsEditor): the edited text, or
// nothing when the user closed it without a change.
using TvqIniSettingsEditor =
    std::function<std::optional<QString>(const QString &aSettingsName, const QString &aText)>;

// The interface values of the system settings once they are loaded; the defaults before (the
// foundation's seam, filled by StartData()).
TvqInterfaceSettings LoadedInterfaceSettings();
