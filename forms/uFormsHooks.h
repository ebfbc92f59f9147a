// The forms layer's start-up: fills the seams of the layers below with this layer's windows. The
// program entry calls it after StartControls(). Also the forms layer's own seam: what the
// application window needs of the views layer.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// A record's image grid on the edit form's "Images" page, made by the views layer; its members
// stay with the grid (they do nothing once it is gone).
struct TvqImagesPage
{
    QWidget *Grid = nullptr;
    // Shows the pictures of that record.
    std::function<void(int aID)> Execute;
    // Closes the grid's data (its page is hidden).
    std::function<void()> CloseData;
    // The grid's import of pictures from disk.
    std::function<void()> ImportFromDisk;
};

// What the edit form's "Details" page shows: rows of a statement (through the HTML converter), a
// record's links, or a page of HTML made by the caller.
struct TvqDetailsContent
{
    QString Title;
    QString TableName;     // the viewer's table ('' keeps none)
    QString LinkTableName; // the parent record of link-table rows
    int LinkID = -1;
    QString SQLStr;   // rows as linked paragraphs
    QString LinksSQL; // a record's links
    QString HTML;     // shown as it stands
};

// The "System Entities" page of the views layer (FormsSeam()), filled by StartViews().
struct TvqFormsSeam
{
    // The page named "ViewEntities" with its tile bars. Unset: an empty page.
    std::function<QWidget *(QWidget *aParent)> MakeViewEntitiesPage;
    // Puts a control on that page beside the tiles. Unset: into the page's own layout.
    std::function<void(QWidget *aPage, QWidget *aControl)> AddToViewEntities;
    // The activity viewer, made on the page and filled once. Unset: none.
    std::function<QWidget *(QWidget *aPage)> AddActivityViewer;
    // The page's stored layout and colour. Unset: nothing is read.
    std::function<void(QWidget *aPage)> LoadViewEntitiesSettings;
    // The page's tile bars made again for the user logged on now. Unset: the page stays as it is.
    std::function<void(QWidget *aPage)> RebuildViewEntities;
    // The diary page's widget of the communications layer, owned by aParent (an ISaveable: its
    // ticks are saved on close); raises when it cannot be made. StartComms(). Unset: no diary page.
    std::function<QWidget *(QWidget *aParent)> MakeScheduler;
    // Moves the dated work surface aSurface to the day the diary aScheduler selects, whenever it
    // changes (both made by the makers of the layers above). StartComms(). Unset: it stays on its day.
    std::function<void(QWidget *aScheduler, QWidget *aSurface)> FollowSchedulerDay;
    // The diary's colour legend. StartComms(). Unset: nothing opens.
    std::function<void()> ShowSchedulerColors;
    // The image grid of a record's "Images" page for the table; aOnHide runs when its hide button
    // hid it. StartViews(). Unset: no images page.
    std::function<TvqImagesPage(QWidget *aOwner, const QString &aLinkTable,
                                const std::function<void()> &aOnHide)>
        MakeImagesViewGrid;
    // The clipboard's picture as a new image of the record: its ID, 1 when the clipboard held no
    // picture (the user was told). StartViews(). Unset: 1.
    std::function<int(const QString &aLinkTable, int aLinkID)> PasteImageFromClipboard;
    // The all-images grid on a page of aParent, searched for aSearchText; aOnClose runs on its close
    // button. StartViews(). Unset: no grid.
    std::function<QWidget *(QWidget *aParent, const QString &aSearchText,
                            const std::function<void()> &aOnClose)>
        MakeAllImagesGrid;
    // The identifier dashboard, owned by aParent; it tells itself why it cannot be built.
    // StartViews(). Unset: nothing opens.
    std::function<QWidget *(QWidget *aParent)> MakeUIDDashboard;
    // The "Details" page's data viewer, and what it shows. StartViews(). Unset: a plain text
    // browser that shows only HTML.
    std::function<QWidget *(QWidget *aOwner)> MakeDetailsViewer;
    std::function<void(QWidget *aViewer, const TvqDetailsContent &aContent)> ShowDetails;
    // The about and data update window, owned by aOwner. StartTools(). Unset: nothing opens.
    std::function<QWidget *(QWidget *aOwner)> MakeDataUpdateForm;
    // The database modeller, a page owned by aParent. StartTools(). Unset: nothing opens.
    std::function<QWidget *(QWidget *aParent)> MakeDBModeller;
    // The CSV import utility, a page owned by aParent. StartTools(). Unset: nothing opens.
    std::function<QWidget *(QWidget *aParent)> MakeCSVImportUtility;
    // The database management utility, a page owned by aParent, and its SQL editor: the text, and
    // the text put in with the "SQL Editor" page brought forward. StartTools(). Unset: nothing
    // opens.
    std::function<QWidget *(QWidget *aParent)> MakeDBManagementUtility;
    std::function<QString(QWidget *aUtility)> UtilitySQLText;
    std::function<void(QWidget *aUtility, const QString &aText)> ShowUtilitySQL;
    // The window that shows a page of HTML under a title, owned by aOwner, and the showing.
    // StartViews(). Unset: nothing opens.
    std::function<QWidget *(QWidget *aOwner)> MakeMessagesForm;
    std::function<void(QWidget *aForm, const QString &aTitle, const QString &aHTML)> ShowInMessagesForm;
    // The communications tree, a page owned by aParent, made the e-mail engine's tree and
    // refreshed. StartComms(). Unset: nothing opens.
    std::function<QWidget *(QWidget *aParent)> MakeCommunicationsTree;
    // The help window (the help contents beside the chosen page) under that settings name, owned
    // by aOwner and hidden. StartComms(). Unset: nothing opens.
    std::function<QWidget *(QWidget *aOwner, const QString &aIniName)> MakeHelpSystemForm;
};
TvqFormsSeam &FormsSeam();

void StartForms();
