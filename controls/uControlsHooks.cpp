#include "controls/uControlsHooks.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace {

void ShowPlainViewer(const TvqImageViewerRequest &aRequest)
{
    auto *view = new QLabel(aRequest.Owner, Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(QStringLiteral("%1 image %2").arg(aRequest.TableName).arg(aRequest.ID));
    view->setAlignment(Qt::AlignCenter);
    if (aRequest.Shown.isNull())
        view->setText(QStringLiteral("no image"));
    else
        view->setPixmap(aRequest.Shown);
    view->resize(aRequest.Shown.isNull() ? QSize(240, 160)
                                         : aRequest.Shown.size().boundedTo(QSize(1024, 768)));
    view->show();
}

} // namespace

TvqControlsHooks &ControlsHooks()
{
    static TvqControlsHooks hooks{[](const QUrl &aUrl) { return QDesktopServices::openUrl(aUrl); },
                                  ShowPlainViewer};
    return hooks;
}
