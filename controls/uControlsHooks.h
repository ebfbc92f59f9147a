// Seams of the controls layer: services its editors call that belong to the shell or arrive with
// later units. Each member starts with the least working default; tests and later layers replace
// them at start-up.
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

struct TvqControlsHooks
{
    // Opens a file or web address with the program the desktop associates with it; false when
    // the desktop could not. Default: the desktop services.
    std::function<bool(const QUrl &aUrl)> OpenUrl;
    // The image viewer of a record's picture. Default: a plain window showing the picture.
    std::function<void(const TvqImageViewerRequest &aRequest)> ShowImageViewer;
};
TvqControlsHooks &ControlsHooks();
