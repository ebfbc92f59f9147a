#include "views/uViewsHooks.h"

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uResources.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "views/uDataviewers.h"
#include "views/uMessageLog.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// A data-viewer resource: one viewer per resource, in a window of its own when no parent is given.
QWidget *ShowDataviewerResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    auto *viewer = qobject_cast<TvqDataviewer *>(aResource.Dataviewer.data());
    TvqForm *window = nullptr;
    if (!viewer) {
        QWidget *parent = aRun.Parent;
        if (!parent) {
            window =
                new TvqForm(nullptr, QStringLiteral("Dataviewer") + TvqFrameworkFunctions::GetUniqueName());
            window->setWindowTitle(aResource.Caption());
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                window->resize(screen->availableGeometry().size() * 2 / 3);
            aResource.Own(window);
            parent = window;
        }
        viewer = new TvqDataviewer(parent, aResource.ResName, Qt::Alignment(), ditIcon);
        if (window)
            window->layout()->addWidget(viewer);
        viewer->SetTableName(aResource.TargetTable);
        aResource.Dataviewer = viewer;
    } else {
        window = qobject_cast<TvqForm *>(viewer->window());
    }
    viewer->SaveID = aResource.ID;
    viewer->SQLStr = aRun.SQL.Text();
    if (aResource.ObjectProperties.contains(QLatin1String("<style")) &&
        aResource.ObjectProperties.contains(QLatin1String("</style")))
        viewer->SetStyleSheet(aResource.ObjectProperties);
    viewer->Refresh();
    if (window) {
        window->show();
        window->raise();
    }
    return viewer;
}

IvqHtmlPanel *MakeHtmlPanel(QWidget *aOwner, const QString &aSettingsName,
                            const std::function<void(const QString &aTarget)> &aOnLink)
{
    auto *panel = new TvqBaseHtPanel(aOwner, aSettingsName, Qt::Alignment(), ditIcon);
    if (aOnLink)
        QObject::connect(panel, &TvqBaseHtPanel::LinkClicked, panel, aOnLink);
    return panel;
}

} // namespace

TvqViewsSeam &ViewsSeam()
{
    static TvqViewsSeam seam;
    return seam;
}

void StartViews()
{
    DataSeam().MessageLog.LogMessage = [](const QString &aClass, const QString &aText, const QString &aLink,
                                          const QString &aHidden, bool aAppend, bool aAutoClose) {
        LogMessage(aClass, aText, aLink, aHidden, aAppend, aAutoClose);
    };
    DataSeam().MessageLog.LogSQLError = [](const QString &aSQL, const QString &aError, bool aAppend,
                                           bool aAutoClose) {
        LogSQLError(aSQL, aError, aAppend, aAutoClose);
    };
    DataSeam().MessageLogWindow.Show = [] {
        if (!ApplicationMainForm())
            return;
        TvqMessageLogViewer *viewer = MessageLogViewer();
        // The text kept from the last run shows too, before any new message.
        if (!MessageLogText().isEmpty())
            viewer->ShowLogText();
        viewer->Show();
    };
    DataSeam().MessageLogWindow.Save = [](int aMaxLength) {
        // A log never made this run has nothing new: the stored copy stays as it is.
        if (TvqMessageLogViewer *viewer = MessageLogViewerIfCreated())
            viewer->SaveMessageLog(aMaxLength);
    };
    DataSeam().MessageLogWindow.AddMenuItem = [](const QString &aCaption, int aImageIndex,
                                                 const std::function<void()> &aRun) {
        if (ApplicationMainForm())
            MessageLogViewer()->PopupMenu->AddItem(
                aCaption, [aRun](QObject *) { aRun(); }, QString(), aImageIndex);
    };
    DataSeam().ResourceViews.insert(QStringLiteral("Dataviewer"), ShowDataviewerResource);
    ControlsSeam().MakeHtmlPanel = MakeHtmlPanel;
}
