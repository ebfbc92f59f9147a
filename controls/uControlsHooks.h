// The controls layer's seam (services its editors call that belong to the shell or arrive with
// later units; each member starts with the least working default) and its start-up function,
// which fills the data layer's and the foundation's seams with this layer's dialogs. See
// ARCHITECTURE.md.
#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QUrl;
class QWidget;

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
    // The image viewer of a record's picture. StartControls(): a plain window showing the picture.
    // Unset: no viewer.
    std::function<void(const TvqImageViewerRequest &aRequest)> ShowImageViewer;
};
TvqControlsSeam &ControlsSeam();

// Fills the data layer's log-on, first-administrator, database-settings and registry-settings
// windows and its procedure result window, and the foundation's saveable-panel exchange. The
// program entry calls it after StartData(), before the first connection.
void StartControls();
