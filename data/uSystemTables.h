// The developer's datasets of the framework's own tables (BusinessObjects, Searches, Images,
// Resources, EditHistory, ConfigurationSettings, Addresses, Types, Status, HelpItems): the windows
// of later layers they open, and their registration under their class names.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class TvqResource;

// A (text, ID) item of an orderable list.
struct TvqOrderItem
{
    QString Text;
    int ID = 0;
};

// Windows and services of later layers (the data layer's seam holds them as SystemTables); each
// unset member has the least working stand-in named.
struct TvqSystemTablesWindows
{
    // An unbound SQL viewer showing a generated script. Unset: the dialog service's message.
    std::function<void(const QString &aCaption, const QString &aSQL)> ScriptViewer;
    // The Status or Types editor ("Status" or "Types") for a table. Unset: a message that the
    // editor is not available.
    std::function<void(const QString &aSystemTable, const QString &aTableName)> TableEditor;
    // A read-only HTML viewer. Unset: the dialog service's message with the HTML as it stands.
    std::function<void(const QString &aCaption, const QString &aHtml)> DataViewer;
    // The framework tester: the searches of a table over a view script. Unset: each current search
    // of the table is tested over the view script and logged.
    std::function<void(const QString &aTableName, const QString &aViewScript)> TestSearches;
    // The framework tester over every business object's searches, and over every resource. Unset:
    // a message that the tester is not available.
    std::function<void()> TestAllSearches;
    std::function<void()> TestAllResources;
    // The image processor: replaces the three pictures of an Images row. Unset: Qt scales the picture
    // to 200, 600 and 1800 pixels wide (never wider than it is) and stores them as JPEG.
    std::function<bool(int aImageID, const QImage &aImage)> UpdateImage;
    // The image viewer of one picture field of a row. Unset: a message that it is not available.
    std::function<void(const QString &aTableName, const QString &aFieldName, int aID)> ImageViewer;
    // The static-tree editor: the edited INI text, none when cancelled. Unset: the dialog
    // service's multi-line input.
    std::function<std::optional<QString>(const QString &aIniText)> StaticTreeEditor;
    // The data-bound SQL editor of a resource's ObjectProperties: the edited text, none when
    // closed without saving. Unset: the dialog service's multi-line input.
    std::function<std::optional<QString>(const QString &aCaption, const QString &aText)>
        ObjectPropertiesEditor;
    // The script editor of a script resource (run modally): the script text afterwards, none when
    // cancelled. Unset: the dialog service's multi-line input.
    std::function<std::optional<QString>(TvqResource &aResource)> ScriptEditor;
    // The reports list: a report of that ID takes the new SQL. Unset: nothing (no reports list).
    std::function<void(int aID, const QString &aSQLStr)> ReportSQLChanged;
    // After a Resources row new to the program was posted: the open resources trees read their
    // rows again. Unset: they show it at their next refresh.
    std::function<void()> ResourcesChanged;
    // The orderable list form: the IDs in the order the user left them, none when nothing is to be
    // saved. Unset: a message that it is not available.
    std::function<std::optional<QList<int>>(const QString &aCaption, const QList<TvqOrderItem> &aItems)>
        OrderList;
    // Opens a web address. Unset: the desktop services.
    std::function<bool(const QUrl &aUrl)> OpenUrl;
};

// Registers the dataset classes of the system tables in the class registry by their class names
// (TConfigurationSettingsQ also under the name its qualified table gives).
void RegisterSystemDataSetClasses();
