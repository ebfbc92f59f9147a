// The controls layer's seam (services its editors call that belong to the shell or arrive with
// later units; each member starts with the least working default) and its start-up function,
// which fills the data layer's and the foundation's seams with this layer's dialogs. See
// ARCHITECTURE.md.
#pragma once

#include "foundation/uFrameworkHooks.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>

class QUrl;
class QWidget;
class TDataSet;
class TDataSource;
class TvqPopupMenu;
class TvqQuery;
class TvqRawDataGridWindow;
enum TvqSyntaxType : int;

struct TvqImageViewerRequest
{
    QWidget *Owner = nullptr;
    QString ImageField;
    int ID = 0;
    QString TableName;
    QPixmap Shown; // the picture the control shows now
};

// The HTML panel of the views layer as the controls use it; the panel is a widget owned by its
// parent, and this interface lives as long as it.
class IvqHtmlPanel
{
  public:
    virtual ~IvqHtmlPanel() = default;
    virtual QWidget *PanelWidget() = 0;
    virtual void SetPanelContent(const QString &aHTML) = 0;
    virtual void SetPanelStyleSheet(const QString &aStyleSheet) = 0;
    virtual TvqPopupMenu *PanelMenu() = 0;

  protected:
    IvqHtmlPanel() = default;
    IvqHtmlPanel(const IvqHtmlPanel &) = default;
    IvqHtmlPanel &operator=(const IvqHtmlPanel &) = default;
};

// A check-list pick of the combos and viewers: the request, and the IDs ticked when it opens.
struct TvqCheckListPick
{
    TvqListPickRequest Request;
    QString SelectedIDs; // "12, 15"
};

// The HTML converter of the communications layer.
struct TvqHtmlConverterHooks
{
    // Rows of (name, ID) as a list of links whose addresses are the IDs.
    std::function<QString(TDataSet &aRows)> BOListToHTML;
    // An SQL text's rows as a page of links to their records.
    std::function<QString(const QString &aSQLStr, const QString &aTitle)> DatasetToHTML;
};

// The list-grid window of the forms layer for a statement's rows (controls/uSQLToolButton.h): shows
// (making it on first use, named aName) the window for aSQLStr and answers it.
using TvqRawDataGridHook = std::function<QWidget *(QWidget *aExisting, const QString &aName,
                                                   const QString &aCaption, const QString &aSQLStr)>;

// The windows of higher layers the syntax editors open (controls/uSyntaxEdit.h); unset members use
// the editors' own small windows.
struct TvqSyntaxEditWindows
{
    // The list-grid window of the forms layer (settings name aIniName) over aQuery.
    std::function<TvqRawDataGridWindow *(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery)>
        MakeDataGrid;
    // The data-bound SQL editor window, its editor bound to the same source and field.
    std::function<QWidget *(QWidget *aOwner, TvqSyntaxType aType, TDataSource *aSource,
                            const QString &aField)>
        MakeDBSyntaxMemoForm;
};

struct TvqControlsSeam
{
    // Opens a file or web address with the program the desktop associates with it; false when
    // the desktop could not. StartControls(): the desktop services. Unset: nothing opens.
    std::function<bool(const QUrl &aUrl)> OpenUrl;
    // The image viewer of a record's picture. StartControls(): the shared image viewer. Unset: no
    // viewer.
    std::function<void(const TvqImageViewerRequest &aRequest)> ShowImageViewer;
    // The image processor of the views layer, the writer of the Images table's pictures: a new row
    // linked to aLinkTable/aLinkID (its ID), and the three pictures of a row replaced; errors
    // raise. Unset: the image viewer's own writer, which scales the picture to the three widths.
    std::function<int(const QImage &aPicture, const QString &aName, const QString &aDescription,
                      bool aPreferred, const QString &aLinkTable, int aLinkID)>
        InsertImage;
    std::function<void(int aImageID, const QImage &aPicture)> UpdateImage;
    // The data grid of the forms layer over a query (read-only sub-views of several rows). Unset:
    // a plain table of the query's rows.
    std::function<QWidget *(QWidget *aOwner, TvqQuery *aQuery)> MakeDataGrid;
    // The memo window of the forms layer on one field of a dataset. Unset: the dialog service's
    // multi-line text input, written back to the field.
    std::function<void(TDataSet &aDataSet, const QString &aField, bool aEditable)> ShowMemoForm;
    // The HTML editor of the communications layer bound to a field; none: the stored text is
    // edited as it is. Unset: the same.
    std::function<QWidget *(QWidget *aOwner, TDataSource *aSource, const QString &aField, bool aReadOnly,
                            bool aUseDBImages)>
        MakeHtmlEditor;
    // The HTML panel of the views layer (style sheet, zoom, pictures; links never opened by Qt,
    // each clicked href handed to aOnLink as written). StartViews(). Unset: a plain text browser.
    std::function<IvqHtmlPanel *(QWidget *aOwner, const QString &aSettingsName,
                                 const std::function<void(const QString &aTarget)> &aOnLink)>
        MakeHtmlPanel;
    // The list forms of the forms layer for check-list picks. StartForms(). Unset: the controls'
    // own small pick window.
    std::function<TvqListPickResult(const TvqCheckListPick &aPick)> CheckListPicker;
    // The HTML converter's pages. StartComms(). Unset: the viewers' own plain list and page.
    TvqHtmlConverterHooks HtmlConverter;
    // The SQL button's list-grid window. The forms layer (not yet there). Unset: a plain grid
    // window of the button's unit.
    TvqRawDataGridHook RawDataGrid;
    // The syntax editors' windows (MakeDBSyntaxMemoForm: StartForms()).
    TvqSyntaxEditWindows SyntaxEditWindows;
};
TvqControlsSeam &ControlsSeam();

// Fills the data layer's log-on, first-administrator, database-settings and registry-settings
// windows and its procedure result window, and the foundation's saveable-panel exchange, and keeps
// the wheel for the editor with the focus (KeepWheelForFocusedEditors). The program entry calls it
// after StartData(), before the first connection.
void StartControls();
