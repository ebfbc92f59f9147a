// The controls layer's seam (services its editors call that belong to the shell or arrive with
// later units; each member starts with the least working default) and its start-up function,
// which fills the data layer's and the foundation's seams with this layer's dialogs. See
// ARCHITECTURE.md.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <functional>

class QUrl;
class QWidget;
class TDataSet;
class TDataSource;
class TvqQuery;

struct TvqImageViewerRequest
{
    QWidget *Owner = nullptr;
    QString ImageField;
    int ID = 0;
    QString TableName;
    QPixmap Shown; // the picture the control shows now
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
    // The HTML panel of the views layer for unbound content (its "Content" property holds the
    // HTML). Unset: a text browser.
    std::function<QWidget *(QWidget *aOwner, const QString &aSettingsName)> MakeHtmlViewer;
};
TvqControlsSeam &ControlsSeam();

// Fills the data layer's log-on, first-administrator, database-settings and registry-settings
// windows and its procedure result window, and the foundation's saveable-panel exchange. The
// program entry calls it after StartData(), before the first connection.
void StartControls();
