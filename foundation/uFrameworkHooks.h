// The foundation's seam: what the foundation needs from the layers above it (the database, the
// settings, the forms layer's windows), and the foundation's own start-up function. See
// ARCHITECTURE.md for who fills each member and when.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QMenu;
class QObject;
class QWidget;
class TChart;
class TvqChartDefinition;
class TvqPageControl;
class TvqTabSheet;

class QObject;

// The global interface settings the dialogs read.
struct TvqInterfaceSettings
{
    QString GUIFontName = QStringLiteral("Segoe UI");
    int GUIFontSize = 10;
};

// The database facts the version line shows.
struct TvqDatabaseFacts
{
    bool Connected = false;
    QString EngineVersion;
    QString DatabaseName;
};

// What the status bar shows of the connection and the logged-on user.
struct TvqConnectionFacts
{
    QString DatabaseName;
    QString EngineVersion;
    QString ConnectionDetails;
    QString AuthorName;
    QString RemoteAddress;
    int RemotePort = 0;
    QString ConfigFolder;
};

// The searchable pick-list windows. The foundation has small windows of its own; the list forms
// of a later layer replace them.
struct TvqListPickRequest
{
    QString SettingsName; // "LUIDList" or "SearchableCheckListForm"
    QString Caption;
    QString SQLStr; // rows of (text, ID); when empty the items come from CommaText
    QString CommaText;
    bool MultiSelect = false;
    int FontSize = 0; // 0: the window's own
    int Width = 0;
    int Height = 0;
};
struct TvqListPickResult
{
    bool Picked = false;   // false: closed without a choice
    int ID = -1;           // the current item's ID
    QString SelectedItems; // checked texts joined by ", " (the current one in single selection)
    QString SelectedIDs;
};

// Runs a SELECT and answers every row as a list of values; raises the data layer's exception on
// failure.
using TvqRowSource = std::function<QList<QVariantList>(const QString &sql)>;
using TvqInterfaceSettingsSource = std::function<TvqInterfaceSettings()>;
using TvqDatabaseFactsSource = std::function<TvqDatabaseFacts()>;
using TvqConnectionFactsSource = std::function<TvqConnectionFacts()>;
// The SQL text of the resource of a name; '' when there is none.
using TvqResourceSQLSource = std::function<QString(const QString &resourceName)>;
using TvqListPicker = std::function<TvqListPickResult(const TvqListPickRequest &)>;
// Hands a control held by a saveable panel the panel's INI text and, after a save, gives back the
// control's text; answers false for a control that keeps no settings.
using TvqSaveableExchange = std::function<bool(QObject *child, QString &iniText, bool save)>;

// What the toolbar needs of later layers (FoundationSeam().Toolbar); each unset member means "not
// there yet".
struct TvqToolbarServices
{
    // Whether a window is a framework form (its toolbar then offers the window-height and pop-out commands).
    std::function<bool(const QWidget *aWindow)> IsFrameworkForm;
    // The right-click menu of a field editor that searches its own text and tags (the large-text
    // editor); none for any other memo.
    std::function<QMenu *(QWidget *aMemo)> TagSearchMenu;
    // The table whose record the memo edits; '' when none.
    std::function<QString(QWidget *aMemo)> MemoTableName;
    // A text picked from the comments linked to a table; '' when none was picked.
    std::function<QString(const QString &aTableName)> PickCommentsLinkedToTable;
};

// The search actions' options (foundation/uActions.h).
struct TvqSearchOptions
{
    QString SearchText;
    QString ReplaceText;
    bool CaseSensitive = false;
    bool SearchBackwards = false;
    bool RegularExpression = false;
    bool ReplaceAll = false;
    bool PromptOnReplace = false;
};

// Text editors of later layers (the syntax editor) that the search actions serve.
struct TvqSearchTargets
{
    // True when the control is such an editor; then tells whether it is read-only and holds text.
    std::function<bool(const QWidget *control, bool &readOnly, bool &hasText)> Describe;
    // Selects the next match from the editor's cursor; false when there is none.
    std::function<bool(QWidget *control, const TvqSearchOptions &options)> FindNext;
    // Puts the text in place of the selected match.
    std::function<void(QWidget *control, const QString &text)> ReplaceSelection;
};

// Finds the saved definition of a chart (foundation/uToolbars.h); none for a chart that is not a
// framework chart.
using TvqChartDefinitionLookup = std::function<TvqChartDefinition *(TChart *aChart)>;

// What a shortcut link button does beyond the foundation: the business objects and the image
// viewer; unset members make a click do nothing.
struct TvqShortcutLinkServices
{
    // Whether a business object of that name is loaded.
    std::function<bool(const QString &aBusinessObject)> Exists;
    // Whether its edit window is visible and shows the record of that ID.
    std::function<bool(const QString &aBusinessObject, int aID)> Showing;
    std::function<void(const QString &aBusinessObject)> Close;
    // Moves to the record and undocks the edit window into a window of its own.
    std::function<void(const QString &aBusinessObject, int aID)> OpenUndocked;
    // Shows the picture of an Images record in the shared image viewer, sized to the picture.
    std::function<void(int aImageID)> ShowImage;
};

// The forms layer's holder form of popped-out sheets: takes the sheet that stood at that index and
// shows itself; false when it did not take it.
using TvqSheetPopOut = std::function<bool(TvqPageControl *aFrom, TvqTabSheet *aSheet, int aPageIndex)>;

struct TvqFoundationSeam
{
    // The database object. Unset: no rows (pick lists are empty, stores stay unloaded).
    TvqRowSource RowSource;
    // The system settings. Unset: the defaults of TvqInterfaceSettings.
    TvqInterfaceSettingsSource InterfaceSettings;
    // The database object. Unset: not connected.
    TvqDatabaseFactsSource DatabaseFacts;
    // The database object. Unset: the name and engine version of DatabaseFacts.
    TvqConnectionFactsSource ConnectionFacts;
    // The resources the user may see. Unset: no resource has SQL.
    TvqResourceSQLSource ResourceSQL;
    // The list forms of the forms layer. Unset: the dialog service's own pick list.
    TvqListPicker ListPicker;
    // The application hint (the status bar's message pane) of the application window. Unset:
    // the trace.
    std::function<void(const QString &hint)> ApplicationHint;
    // The settings interface of the controls layer. Unset: a saveable panel passes nothing on.
    TvqSaveableExchange SaveableExchange;
    // The toolbar's services.
    TvqToolbarServices Toolbar;
    // The syntax editors of the controls layer. StartControls(). Unset: the search actions serve
    // only line edits and plain and rich text editors.
    TvqSearchTargets SearchTargets;
    // The saved chart definitions of the views layer. Unset: every chart is a plain one.
    TvqChartDefinitionLookup ChartDefinitionLookup;
    // The shortcut links bar's services (ShowImage: StartControls(), the shared image viewer; the
    // others: StartData(), the business objects).
    TvqShortcutLinkServices ShortcutLinkServices;
    // The forms layer's tab-sheet holder form. StartForms(). Unset: the page control's plain holder.
    TvqSheetPopOut SheetPopOut;
};
TvqFoundationSeam &FoundationSeam();

// Fills the platform's seam with the foundation's services (errors shown by the dialog service).
// The program entry calls it first, right after the application object exists.
void StartFoundation();
