/*
 * Shows the current user's most used reports, searches, analyses and actions as a page of links,
 * and runs the one that is clicked. Each provider turns a query into an HTML fragment, and the
 * viewer joins the fragments into one page. A link's target carries the activity type, table,
 * record and name, which are parsed again on a click to choose what to run. A slow timer refreshes
 * the page, while a fast one watches the log's change counter and the logged-on user, so that a
 * page made for one user is replaced when another logs on.
 */
#include "views/uActivityViewer.h"

#include "data/uActivityLog.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"
#include "views/uDashboards.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

constexpr int ActivityRefreshInterval = 1800000; // 30 minutes

// Names are logged as their menu captions: the link keeps the name, the text shows it as the menu
// does ("&x" as x, "&&" as "&"; a lone "&" stays).
QString ShownName(const QString &aName)
{
    QString out;
    for (qsizetype i = 0; i < aName.size(); ++i) {
        // "Sales && &Stock" comes out as "Sales & Stock": the first of each pair is skipped and
        // the character after it copied. In "A & B" the sign is followed by a space and stays, as
        // does one at the very end.
        if (aName[i] == u'&' && i + 1 < aName.size() && !aName[i + 1].isSpace())
            ++i;
        out += aName[i];
    }
    return out;
}

const QString PlaceholderPage = QStringLiteral(
    "<html><body><center><br><img alt=\"\" src=\"51\"><br><h2>Activity Viewer</h2>Currently blank, don't "
    "worry, it will fill<br> with content as you click items in <br>\"System "
    "Entities\"</center><body></html>");

// Callers test this before asking for the current author. A closing application counts as
// disconnected, so a timer that still fires then sees no author.
bool Connected()
{
    return DBConnected && !AppExiting;
}

} // namespace

QString ActivityStyleSheet()
{
    return QStringLiteral(" <!-- App Activity Style Sheet --> \r\n"
                          "<style type=\"text/css\">\r\n"
                          "@font-face { font-family: Wingdings; }\r\n"
                          "@font-face { font-family: \"Cambria Math\"; }\r\n"
                          "@font-face { font-family: Calibri; }\r\n"
                          "* { font-family: Calibri, sans-serif; background-color: white; line-height: 120%; "
                          "font-size: 15px; margin: 4px; padding-left: 10px; padding-top: 4px; }\r\n"
                          "h1 { font-size: 30px; font-weight: bold; }\r\n"
                          "img { float: left; }\r\n"
                          "li { list-style-type: none; }\r\n"
                          "a, b { margin-left: -2px; margin-right: -2px; }\r\n"
                          "a:hover { font-weight: bold; }\r\n"
                          "</style>\r\n");
}

// TvqActivityViewerCP::Content reads these columns by name, so renaming one here breaks it there.
// Both arguments are integers and need no quoting.
QString FavouritesSQL(int aAuthorID, int aActivityType)
{
    return Format(
        QStringLiteral(" SELECT  IconIndex, ApplicationActivitiesTypeID, LinkTable, RecordID, Name  FROM "
                       "\"SystemDB\".ApplicationActivities AA  WHERE AuthorID = %d  AND "
                       "ApplicationActivitiesTypeID = %d  ORDER BY EditCount DESC LIMIT 13 "),
        {aAuthorID, aActivityType});
}

// The extra condition drops names that have no row in Resources. It applies before the limit, so
// such names do not use up any of the 13 places.
QString FavouriteAnalysisSQL(int aAuthorID)
{
    return Format(
        QStringLiteral(" SELECT  IconIndex, ApplicationActivitiesTypeID, LinkTable, RecordID, Name  FROM "
                       "\"SystemDB\".ApplicationActivities AA  WHERE AuthorID = %d  AND "
                       "ApplicationActivitiesTypeID = 2  AND Name IN (SELECT Name FROM Resources)  ORDER "
                       "BY EditCount DESC LIMIT 13 "),
        {aAuthorID});
}

// Type 3, table Customer, record 15 and the name "Sales, by month" give "3,Customer,15,Sales, by
// month". The name goes last because ParseActivityLink takes everything after the third comma as
// the name; a comma in the table name would shift the parts.
QString ActivityLinkText(const TvqActivityLink &aLink)
{
    return QString::number(aLink.ActivityType) + u',' + aLink.LinkTable + u',' +
           QString::number(aLink.RecordID) + u',' + aLink.Name;
}

TvqActivityLink ParseActivityLink(const QString &aTarget)
{
    TvqActivityLink link;
    const QStringList parts = aTarget.split(u',');
    // Targets with fewer than three commas, such as the "table,id" form written by
    // TvqDBContentProvider, give back a link with its default values.
    if (parts.size() < 4)
        return link;
    // Text that is not a number becomes 0 here and in RecordID. The name below is not trimmed,
    // since it is later matched against stored names.
    link.ActivityType = parts[0].trimmed().toInt();
    link.LinkTable = parts[1].trimmed();
    link.RecordID = parts[2].trimmed().toInt();
    // A name may hold commas of its own: it is the rest of the text.
    link.Name = parts.mid(3).join(u',');
    return link;
}

// ---------------------------------------------------------------------------------------------
// Providers

TvqBaseContentProvider::TvqBaseContentProvider(QObject *aOwner, const QString &aTitle)
    : QObject(aOwner), Title(aTitle)
{
    setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(aTitle));
}

TvqBaseContentProvider::~TvqBaseContentProvider() = default;

// The counter makes the text differ on each call, so a refresh can be seen to have happened.
QString TvqBaseContentProvider::Content()
{
    return Format(QStringLiteral("<b>This is a test. Stream: %s</b> Some content %d<br>"),
                  {Title, ++iCounter});
}

// Created on first use and owned by the provider. The same query serves each load, so the Content
// methods close it before they return.
TvqQuery *TvqBaseContentProvider::LocalQ()
{
    if (!FLocalQ)
        FLocalQ = new TvqQuery(this);
    return FLocalQ;
}

// Relies on column order, not names: the first column is the record's ID, the second its table,
// the third the link text, and further columns follow as plain text. Fewer than three columns give
// no output.
QString TvqDBContentProvider::Content()
{
    if (WindowsSessionEnding())
        return QString();
    if (SQLStr.isEmpty())
        return Format(QStringLiteral("Content not yet set for %s.<br>"), {Title});
    TvqQuery *q = LocalQ();
    QString html;
    try {
        // Decides whether MinID is passed as an argument; SQL without one of these placeholders
        // runs as it stands.
        const bool withID = SQLStr.contains(QLatin1String("%d")) || SQLStr.contains(QLatin1String("%:0d")) ||
                            SQLStr.contains(QLatin1String("%:1d")) || SQLStr.contains(QLatin1String("%:2d"));
        if (withID)
            q->RefreshData(SQLStr, {MinID});
        else
            q->RefreshData(SQLStr);
        if (!q->DataPresent()) {
            q->CloseUnprepare();
            return QString();
        }
        const int columns = q->FieldCount();
        if (columns < 3) {
            q->CloseUnprepare();
            return QString();
        }
        html =
            Format(QStringLiteral("<hr><h3><img alt=\"\" src=\"%d\">  %s</h3>"), {IconID, HtmlEscape(Title)});
        // Kept apart from MinID until the loop has finished. If a row throws, the partial HTML is
        // dropped and MinID is unchanged, so the next load starts from the same place. After a
        // full pass MinID is the last row's ID, which the next run can use to ask for later rows.
        int last = MinID;
        for (q->First(); !q->Eof(); q->Next()) {
            const int id = q->Fields()[0]->AsInteger();
            const QString table = q->Fields()[1]->AsString();
            QString line = Format(QStringLiteral("<p><a HREF=\"%s,%d\">%s</a>"),
                                  {HtmlEscape(table), id, HtmlEscape(q->Fields()[2]->AsString())});
            for (int i = 3; i < columns; ++i)
                line += u' ' + HtmlEscape(q->Fields()[i]->AsString());
            html += line;
            last = id;
        }
        MinID = last;
    } catch (const std::exception &) {
        html.clear();
    }
    q->CloseUnprepare();
    return html;
}

QString TvqActivityViewerCP::Content()
{
    if (WindowsSessionEnding())
        return QString();
    // A text given by hand stays; the one made here follows the user logged on now.
    if (ActivityType > 0 && (SQLStr.isEmpty() || SQLStr == FMadeSQL)) {
        // No author means no favourites: an empty fragment is returned and LoadContent leaves the
        // section out.
        const int author = Connected() ? CurrentAuthorID() : 0;
        if (author <= 0) {
            // Forgets the last user's query. The next load with a user logged on finds the text
            // empty and makes a new one.
            SQLStr.clear();
            return QString();
        }
        SQLStr =
            ActivityType == aatAnalysis ? FavouriteAnalysisSQL(author) : FavouritesSQL(author, ActivityType);
        // This copy is what marks the text as made here. Without it the next load would take the
        // query for one given by hand and keep showing the first user's rows.
        FMadeSQL = SQLStr;
    }
    if (SQLStr.isEmpty())
        return Format(QStringLiteral("Content not yet set for %s.<br>"), {Title});
    TvqQuery *q = LocalQ();
    bool failed = false;
    try {
        q->RefreshData(SQLStr);
        // A query can fail by throwing or by staying closed. Both lead to the message below, so a
        // faulty script shows on the page instead of leaving a gap.
        failed = !q->Active();
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) {
        q->CloseUnprepare();
        return Format(
            QStringLiteral("Content Stream for \"%s\" Failed, \r\nError in Database SQL Script: %s"),
            {HtmlEscape(Title), HtmlEscape(SQLStr)});
    }
    // Returns before the heading is built, so a section without rows does not appear at all.
    if (q->IsEmpty()) {
        q->CloseUnprepare();
        return QString();
    }
    QString html = QStringLiteral("<br/>") +
                   Format(QStringLiteral("<h1><img src=\"%d\">&nbsp;&nbsp;&nbsp;%s</h1><ul>\r"),
                          {IconID, HtmlEscape(Title)});
    for (q->First(); !q->Eof(); q->Next()) {
        TvqActivityLink link;
        link.ActivityType = q->FieldByName(QStringLiteral("ApplicationActivitiesTypeID"))->AsInteger();
        link.LinkTable = q->FieldByName(QStringLiteral("LinkTable"))->AsString();
        link.RecordID = q->FieldByName(QStringLiteral("RecordID"))->AsInteger();
        link.Name = q->FieldByName(QStringLiteral("Name"))->AsString();
        const QString name = ShownName(link.Name);
        const QString caption =
            link.LinkTable.trimmed().isEmpty() ? name : link.LinkTable + QStringLiteral(": ") + name;
        // Names are free text, so the target and the caption are both escaped before they go into
        // the markup.
        html += Format(QStringLiteral("<p><img src=\"%d\">&nbsp;&nbsp;&nbsp;<a HREF=\"%s\">%s</a></p>\r"),
                       {q->FieldByName(QStringLiteral("IconIndex"))->AsInteger(),
                        HtmlEscape(ActivityLinkText(link)), HtmlEscape(caption)});
    }
    html += QStringLiteral("</ul>\r");
    q->CloseUnprepare();
    return html;
}

// ---------------------------------------------------------------------------------------------
// Viewers

TvqBaseActivityViewer::TvqBaseActivityViewer(QWidget *aOwner, const QString &aIniName)
    : TvqBaseHtPanel(aOwner, aIniName, Qt::Alignment(), ditIcon)
{
    setMinimumSize(30, 30);
    // Only prepared here; AddContentProvider starts it, so a viewer without providers does not
    // refresh on a timer.
    RegularTimer = new QTimer(this);
    RegularTimer->setInterval(ActivityRefreshInterval);
    connect(RegularTimer, &QTimer::timeout, this, &TvqBaseActivityViewer::LoadContent);
    PopupMenu->AddSpacer();
    PopupMenu->AddItem(
        QStringLiteral("Refresh content now"), [this](QObject *) { LoadContent(); },
        QStringLiteral("Update the contents of the Activity Viewer based on your recent activities."), 164);
    SetStyleSheet(ActivityStyleSheet());
    OverwriteWhenLoading = true;
}

// Empties the list without deleting the providers, which belong to their QObject owner. The log
// cannot name a derived class here, because that part of the object is already destroyed.
TvqBaseActivityViewer::~TvqBaseActivityViewer()
{
    DebugLog(Format(QStringLiteral("Into %s destructor \"%s\""),
                    {QString::fromLatin1(metaObject()->className()), objectName()}));
    ContentList.clear();
    DebugLog(Format(QStringLiteral("Out of %s destructor \"%s\""),
                    {QString::fromLatin1(metaObject()->className()), objectName()}));
}

void TvqBaseActivityViewer::SetTimerInterval(int aMilliseconds)
{
    RegularTimer->setInterval(aMilliseconds);
}

// A provider's position in ContentList is also its index in SelectedContent and the number stored
// in its menu item. The three must stay in step, so entries are added together and at the same
// position.
void TvqBaseActivityViewer::AddContentProvider(TvqBaseContentProvider *aProvider)
{
    if (!aProvider)
        return;
    // The submenu is created with the first provider, so a viewer without any has no empty menu.
    if (!miSelectedContent) {
        miSelectedContent = new TvqPopupMenu(PopupMenu);
        miSelectedContent->setTitle(QStringLiteral("Selected Content"));
        PopupMenu->addMenu(miSelectedContent);
    }
    const int index = int(ContentList.size());
    ContentList.append({aProvider->Title, aProvider});
    SelectedContent.append(true);
    ++ContentItemsCount;
    auto *item = new QAction(QStringLiteral("View ") + aProvider->Title, miSelectedContent);
    item->setCheckable(true);
    item->setChecked(true);
    item->setData(index);
    connect(item, &QAction::triggered, this, [this, index] { ToggleContent(index); });
    // Inserting at the front lists the newest provider first, the same order in which LoadContent
    // builds the page.
    const QList<QAction *> items = miSelectedContent->actions();
    miSelectedContent->insertAction(items.isEmpty() ? nullptr : items.first(), item);
    // Starting a running timer restarts it, so the interval counts from the last provider added.
    RegularTimer->start();
}

// A click has already flipped the item's tick, so the tick is set again from SelectedContent to
// keep the two equal when code calls this directly. setChecked does not emit triggered, so this
// does not call itself. The page changes at the next load.
void TvqBaseActivityViewer::ToggleContent(int aIndex)
{
    if (aIndex < 0 || aIndex >= SelectedContent.size())
        return;
    SelectedContent[aIndex] = !SelectedContent[aIndex];
    for (QAction *item : miSelectedContent->actions())
        if (item->data().toInt() == aIndex)
            item->setChecked(SelectedContent[aIndex]);
}

void TvqBaseActivityViewer::LoadContent()
{
    QString page;
    for (int i = 0; i < ContentList.size(); ++i) {
        TvqBaseContentProvider *provider = ContentList[i].second;
        if (!provider || !SelectedContent.value(i))
            continue;
        DebugLog(provider->Title + QStringLiteral(" loading content"));
        const QString fragment = provider->Content();
        // Each fragment goes in front of the earlier ones, so the provider added last ends up at
        // the top.
        if (!fragment.isEmpty())
            page = fragment + page;
    }
    if (page.isEmpty())
        page = PlaceholderPage;
    SetContent(page);
}

void TvqBaseActivityViewer::SaveContent()
{
    if (!GlobalDialogs()->SimpleCheck(
            QStringLiteral("Save current content of viewer to a file for later review?")))
        return;
    TvqFrameworkFunctions::SaveTextFile(Content(), QString(), QStringLiteral("Application Activity Content"),
                                        false);
}

TvqAppActivityViewer::TvqAppActivityViewer(QWidget *aOwner)
    : TvqBaseActivityViewer(aOwner, QStringLiteral("AppActivityViewer"))
{
    SetStyleSheet(ActivityStyleSheet());
    PopupMenu->AddItem(
        QStringLiteral("Clear Contents"), [this](QObject *) { ClearContentsClick(); },
        QStringLiteral("Delete all saved data about use of the application from the system database."), 32);
    SetImageManagementType(ditIcon);
    struct TProvider
    {
        const char *Title;
        int Type;
        int Icon;
    };
    const TProvider providers[] = {{"Favourite Reports", aatReports, 29},
                                   {"Favourite Searches", aatSearches, 31},
                                   {"Favourite Analysis", aatAnalysis, 40},
                                   {"Favourite Actions", aatActions, 50}};
    // Added in this order, the sections read from the top as actions, analysis, searches, reports.
    for (const TProvider &p : providers) {
        auto *provider = new TvqActivityViewerCP(this, QString::fromLatin1(p.Title));
        provider->IconID = p.Icon;
        provider->ActivityType = p.Type;
        AddContentProvider(provider);
    }
    // What the user used a moment ago shows without waiting for the half-hourly refresh: a
    // counter is compared each second, and the log is read only when it moved.
    FChangeWatch = new QTimer(this);
    FChangeWatch->setInterval(1000);
    connect(FChangeWatch, &QTimer::timeout, this, &TvqAppActivityViewer::ReloadWhenChanged);
    FChangeWatch->start();
}

void TvqAppActivityViewer::LoadContent()
{
    // The counter and the author are noted before the log is read. An activity logged during the
    // load then leaves the counter different, and the watch loads again; noted afterwards, it
    // would be missed.
    FLoadedChanges = TvqDBLog::ActivityLogChanges();
    FLoadedAuthor = Connected() ? CurrentAuthorID() : 0;
    TvqBaseActivityViewer::LoadContent();
}

void TvqAppActivityViewer::ReloadWhenChanged()
{
    // Another user logged on (or nobody) sees her own favourites, never the last one's.
    const int author = Connected() ? CurrentAuthorID() : 0;
    // A change of user reloads even a hidden viewer, so the old links are gone before it is next
    // seen. A change in the log waits until the viewer is visible, and showEvent calls this to
    // catch up.
    if (author != FLoadedAuthor || (isVisible() && TvqDBLog::ActivityLogChanges() != FLoadedChanges))
        LoadContent();
}

void TvqAppActivityViewer::showEvent(QShowEvent *aEvent)
{
    TvqBaseActivityViewer::showEvent(aEvent);
    ReloadWhenChanged();
}

void TvqAppActivityViewer::HotSpotClick(const QString &aTarget)
{
    TvqBaseActivityViewer::HotSpotClick(aTarget);
    ActivityLinkClick(aTarget);
}

// Tells the user and deletes the stored row, so the dead link does not come back with the next
// load. The name is passed as a parameter because it may contain quotes.
void TvqAppActivityViewer::LinkLost(const TvqActivityLink &aLink)
{
    GlobalDialogs()->ShowMessage(QStringLiteral(
        "The Link to this action has been lost, or was not set correctly, sorry, cannot retrieve."));
    // Only the rows of that kind go: a search and a report may share a name.
    ExecQStatement(
        QStringLiteral(" DELETE FROM \"SystemDB\".ApplicationActivities WHERE AuthorID = :AuthorID "
                       "AND Name = :Name AND ApplicationActivitiesTypeID = :TypeID "),
        {{QStringLiteral("AuthorID"), CurrentAuthorID()},
         {QStringLiteral("Name"), aLink.Name},
         {QStringLiteral("TypeID"), aLink.ActivityType}});
}

void TvqAppActivityViewer::ActivityLinkClick(const QString &aTarget)
{
    // A page still showing the last user's links runs nothing for nobody.
    if (!Connected() || CurrentAuthorID() <= 0)
        return;
    const TvqActivityLink link = ParseActivityLink(aTarget);
    // bo is null when the link has no table or the table has no business object. Each case below
    // decides whether that matters: an analysis without a record runs without one, while an
    // action, search or insert counts as lost.
    TvqBusinessObject *bo = link.LinkTable.isEmpty() ? nullptr : BusinessObjectByName(link.LinkTable);
    switch (link.ActivityType) {
    case aatActions:
    case aatSearches:
        if (!bo || !bo->RunActionByName(link.Name))
            LinkLost(link);
        break;
    case aatAnalysis:
        if (link.RecordID > 0 && !link.LinkTable.isEmpty()) {
            // The record may have been deleted since it was logged, so it is looked up before the
            // business object is moved to it.
            if (!bo || !DBObject()->RecordExists(link.LinkTable, link.RecordID)) {
                LinkLost(link);
                break;
            }
            // Set before the edit form is asked for, so that the object is already on the linked
            // record. The form may be null, and the dashboard then gets no page control.
            bo->SetID(link.RecordID);
            IvqBusObjEditForm *form = bo->EditForm();
            RunDashboardByName(link.Name, link.LinkTable, link.RecordID,
                               form ? form->PageControl() : nullptr);
        } else {
            // Without both a record and a table the dashboard runs unattached, with record 0.
            RunDashboardByName(link.Name, link.LinkTable, 0, nullptr);
        }
        break;
    case aatInsertRecord:
        if (bo)
            bo->Insert();
        else
            LinkLost(link);
        break;
    case aatReports: {
        TvqResource *res = Connected() ? ResourceByName(link.Name) : nullptr;
        // Runs only on an exact match of the name and when there is SQL to run; anything else is
        // treated as a lost link.
        if (res && res->ResName == link.Name && !res->SQLStr.trimmed().isEmpty()) {
            // The table and record are set before Execute, so the report runs for the record it
            // was logged with.
            res->LinkTable = link.LinkTable;
            res->SetVariableID(link.RecordID);
            res->Execute(nullptr);
        } else {
            LinkLost(link);
        }
        break;
    }
    // An unknown type is ignored without calling LinkLost, so no stored row is deleted because of
    // it.
    default:
        break;
    }
}

// Deletes only the current user's rows, after a confirmation; other users keep theirs.
void TvqAppActivityViewer::ClearContentsClick()
{
    if (!GlobalDialogs()->SimpleCheck(
            QStringLiteral("Permanently remove records of Activity from the database?\r\n"
                           "This list will become blank and refill over time with new "
                           "information")))
        return;
    ExecQStatement(
        QStringLiteral(" DELETE FROM \"SystemDB\".ApplicationActivities WHERE AuthorID = :AuthorID "),
        {{QStringLiteral("AuthorID"), CurrentAuthorID()}});
    ShowTimedMessage(QStringLiteral("Done: Activities Cleared"));
    // Reloads at once, so the removed links do not stay clickable until a timer fires.
    LoadContent();
}
