// The views layer's seam: what its units need of the layers above them (the HTML converter of
// the communications layer, the dashboards), and the views' start-up function.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The HTML converter's pages and pictures; filled by StartComms().
struct TvqHTMLPages
{
    // Unset: the viewer stays empty.
    std::function<QString(const QString &aSQLStr, const QString &aTitle)> DatasetToHTMLWithLinks;
    std::function<QString(const QString &aSQLStr, const QString &aTitle)> DatasetToHTMLWithLinksLinePerField;
    // A record's links (the rows of a business object's links list). Unset: the viewer stays empty.
    std::function<QString(const QString &aSQLStr, const QString &aTitle)> LinksSQLToHTML;
    // Unset: pictures of the Images table stay empty.
    std::function<QByteArray(int aID, const QString &aFieldName, const QString &aTableName)> ReturnImageData;
    // Unset: the shared image list is read directly.
    std::function<QByteArray(int aID)> ReturnIconData;
};

struct TvqViewsSeam
{
    TvqHTMLPages HTMLPages;
    // Runs the dashboard of that name for a table's record (the dashboards unit). Unset: the trace.
    std::function<void(const QString &aName, const QString &aLinkTable, int aVariableID)> RunDashboard;
};
TvqViewsSeam &ViewsSeam();

// Fills the lower layers' seams with the views' services: the message log, the data-viewer
// resources. The program entry calls it after StartForms().
void StartViews();
