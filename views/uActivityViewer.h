// The activity viewer: an HTML panel on the "System Entities" page listing what the user has used
// most (reports, searches, dashboards, actions), each a link that runs the item again. The page is
// joined from content providers, each turning one query into a fragment, and refreshes itself
// every 30 minutes.
#pragma once

#include "views/uDataviewers.h"

#include <QList>
#include <QPointer>
#include <QString>

class QMenu;
class QTimer;
class TvqQuery;

class TvqBaseContentProvider : public QObject
{
    Q_OBJECT
  public:
    TvqBaseContentProvider(QObject *aOwner, const QString &aTitle);
    ~TvqBaseContentProvider() override;
    // The provider's fragment of the page; '' adds nothing.
    virtual QString Content();
    // Made on first use.
    TvqQuery *LocalQ();

    int iCounter = 0;
    int IconID = 0;
    QString Title;

  private:
    QPointer<TvqQuery> FLocalQ;
};

// Any SQL whose first three columns are an ID, a table name and a caption.
class TvqDBContentProvider : public TvqBaseContentProvider
{
    Q_OBJECT
  public:
    using TvqBaseContentProvider::TvqBaseContentProvider;
    QString Content() override;
    QString SQLStr;
    int MinID = 0;
};

// The favourites of one activity type: icon, type, table, record ID and name per row.
class TvqActivityViewerCP : public TvqDBContentProvider
{
    Q_OBJECT
  public:
    using TvqDBContentProvider::TvqDBContentProvider;
    QString Content() override;
    // Above 0: the favourites of that kind of the user logged on now, none while nobody is.
    int ActivityType = 0;

  private:
    QString FMadeSQL;
};

// The link of one favourite: "<type>,<table>,<record ID>,<name>"; the name is the rest of the text,
// so it may hold commas.
struct TvqActivityLink
{
    int ActivityType = 0;
    QString LinkTable;
    int RecordID = 0;
    QString Name;
};
QString ActivityLinkText(const TvqActivityLink &aLink);
TvqActivityLink ParseActivityLink(const QString &aTarget);

// The favourites query of an activity type for a user.
QString FavouritesSQL(int aAuthorID, int aActivityType);
// The dashboards used, limited to names Resources still holds.
QString FavouriteAnalysisSQL(int aAuthorID);

class TvqBaseActivityViewer : public TvqBaseHtPanel
{
    Q_OBJECT
  public:
    TvqBaseActivityViewer(QWidget *aOwner, const QString &aIniName);
    ~TvqBaseActivityViewer() override;

    virtual void SaveContent();
    virtual void LoadContent();
    void AddContentProvider(TvqBaseContentProvider *aProvider);
    void SetTimerInterval(int aMilliseconds);
    // Flips whether the provider at that position is shown (its "View" item).
    void ToggleContent(int aIndex);

    QList<std::pair<QString, QPointer<TvqBaseContentProvider>>> ContentList;
    QList<bool> SelectedContent;
    int ContentItemsCount = 0;
    QMenu *miSelectedContent = nullptr;
    QTimer *RegularTimer = nullptr;
    bool OverwriteWhenLoading = true;
};

class TvqAppActivityViewer : public TvqBaseActivityViewer
{
    Q_OBJECT
  public:
    explicit TvqAppActivityViewer(QWidget *aOwner);

    virtual void ActivityLinkClick(const QString &aTarget);
    void ClearContentsClick();
    void LoadContent() override;

  protected:
    void HotSpotClick(const QString &aTarget) override;
    void showEvent(QShowEvent *aEvent) override;

  private:
    void LinkLost(const TvqActivityLink &aLink);
    // Reads the log again when this program changed it since the last read and the page shows.
    void ReloadWhenChanged();
    QTimer *FChangeWatch = nullptr;
    quint64 FLoadedChanges = 0;
    int FLoadedAuthor = 0;
};

// The viewer's style sheet.
QString ActivityStyleSheet();
