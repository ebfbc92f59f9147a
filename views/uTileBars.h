// The "System Entities" page: a dashboard holding one tile bar for the large business objects and
// one for the small, each with a tile group per business object the user may use (its grid,
// searches and recent records, actions, reports and dashboards, and its children one click away)
// and a search strip; the order and visibility of the groups are kept per user.
#pragma once

#include "views/uDashboards.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QToolButton>

class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class TvqBusinessObject;
class TvqSaveablePanel;

// What the tile bars read of the business objects: which bar a business object's group goes in.
enum class TvqTileBarKind { None, Large, Small };
// Masters and normal objects with at least 2 children are large, other normal objects small; an
// object above the user's level, an extension, a child or a hidden object has no group.
TvqTileBarKind TileBarKindOf(const TvqBusinessObject &aBO, int aUserLevel);
// The "Show / Hide: " caption of a group: the first 30 characters, then "..." when longer.
QString ShowHideCaption(const QString &aGroupCaption);

class TvqSearchBar : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqSearchBar(QWidget *aOwner);

    QString BOTableName() const { return FBOTableName; }
    // Takes the business object's picture and hint, and clears the text.
    void SetBOTableName(const QString &aTableName);
    void Focus();
    void Search();

    QLineEdit *SearchEdit = nullptr;
    QToolButton *BusObjBtn = nullptr;
    QToolButton *CloseBtn = nullptr;

  protected:
    void resizeEvent(QResizeEvent *aEvent) override;

  private:
    QString FBOTableName;
};

// One tile: a gradient button with its picture above its caption; Tag indexes the bar's BOList.
class TvqTile : public QToolButton
{
    Q_OBJECT
  public:
    TvqTile(QWidget *aParent, int aTag);
    int Tag;
    QColor Colour;
    // The picture of that entry of the shared lists, drawn at the tile's size when it is first
    // wanted: a tile out of sight on the page never loads its picture.
    void SetPicture(bool aToolbarImages, int aImageIndex);
    QIcon Picture();

  protected:
    void paintEvent(QPaintEvent *aEvent) override;

  private:
    QIcon FPicture;
    bool FToolbarImages = false;
    int FImageIndex = -1;
};

// One group of tiles with its caption, which underlines under the mouse.
class TvqTileGroup : public QFrame
{
    Q_OBJECT
  public:
    TvqTileGroup(QWidget *aParent, int aTag, const QString &aCaption);
    QString Caption() const;
    int Tag;
    QLabel *CaptionLabel = nullptr;
    QList<TvqTile *> Tiles;
    QGridLayout *TileLayout = nullptr;

  signals:
    void CaptionClicked(TvqTileGroup *aGroup);

  protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
};

class TvqBOTileBar : public QFrame, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    explicit TvqBOTileBar(QWidget *aOwner);
    ~TvqBOTileBar() override;

    void AddBO(TvqBusinessObject *aBO);
    TvqTile *AddItem(const QString &aCaption, int aImageIndex, int aColour, bool aToolbarImages);

    TvqSaveablePanel *HolderPanel();
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;

    // The groups in their order, hidden ones included.
    QList<TvqTileGroup *> Groups() const { return FGroups; }
    TvqTileGroup *GroupOf(const QString &aTableName) const;
    void SetGroupVisible(TvqTileGroup *aGroup, bool aVisible);
    void MoveGroupFirst(TvqTileGroup *aGroup);
    // A caption click: the group first, in view, and the search bar on it.
    void GroupCaptionClick(TvqTileGroup *aGroup);
    // The business object a tag stands for (none when its name is no longer registered).
    TvqBusinessObject *BOOfTag(int aTag) const;
    // The menu a tile opens (cleared and filled; popped up by a click).
    void FillTileMenu(TvqTile *aTile);
    void TileClick(TvqTile *aTile);
    // The groups made again for the user logged on now: the business objects of this bar's kind at
    // that user's level, in the order and visibility kept for that user.
    void Rebuild();
    // A group's "Actions" and "Reports / Dashboards" tiles as its business object's actions are now.
    void FollowActions(TvqTileGroup *aGroup);

    QStringList BOList;
    // The business objects whose groups this bar holds (set by the page).
    TvqTileBarKind Kind = TvqTileBarKind::None;
    QPointer<TvqTileGroup> HitGroup;
    TvqSearchBar *SearchBar = nullptr;
    TvqPopupMenu *PopupMenu = nullptr;
    int MaxGroupColumns = 5;
    QColor GradientBegin, GradientEnd;

  protected:
    void paintEvent(QPaintEvent *aEvent) override;
    void resizeEvent(QResizeEvent *aEvent) override;

  private:
    enum class TMenuKind { Grid, Search, Actions, Reports };
    void FillGridMenu(TvqBusinessObject *aBO, bool aWithExtensions);
    void FillSearchMenu(TvqBusinessObject *aBO);
    void FillActionsMenu(TvqBusinessObject *aBO);
    void FillReportsMenu(TvqBusinessObject *aBO);
    void AddReOpenItem(TvqBusinessObject *aBO);
    void AddRecordSearchItem(TvqBusinessObject *aBO);
    void Reflow();
    TvqTile *NewTile(TvqTileGroup *aGroup, int aTag, const QString &aCaption, int aImageIndex, int aColour,
                     bool aToolbarImages);
    // The tile of that kind at aIndex of the group when wanted, none when not.
    void KeepTile(TvqTileGroup *aGroup, TMenuKind aKind, bool aWanted, int aIndex, const QString &aCaption,
                  int aImageIndex, int aColour);
    void LayTiles(TvqTileGroup *aGroup);

    QScrollArea *FScroll = nullptr;
    QWidget *FContent = nullptr;
    QGridLayout *FGroupsLayout = nullptr;
    QList<TvqTileGroup *> FGroups;
    TvqTileGroup *FCurrentGroup = nullptr;
    QPointer<TvqSaveablePanel> FHolderPanel;
    std::unique_ptr<TvqMemIni> FIni;
    QHash<TvqTile *, TMenuKind> FTileKinds;
    // A caption fitted to a tile (by font, lines and caption): its text and the font's size.
    QHash<QString, std::pair<QString, int>> FFittedCaptions;
    int FColumnsShown = 0;
};

class TvqViewEntitiesDashboard : public TvqBaseDashboard
{
    Q_OBJECT
  public:
    TvqViewEntitiesDashboard(QWidget *aOwner, const QString &aName);
    ~TvqViewEntitiesDashboard() override;

    // Puts a control on the page: tile bars on the left, viewers beside them.
    void Add(QWidget *aControl);
    void AddBOTileBars();
    void ControlsLoadSettings() override;
    void ControlsSaveSettings() override;
    // The "Show / Hide" items of a bar's submenu, rebuilt as the page's menu opens.
    void FillShowHideMenu(QMenu *aMenu, TvqBOTileBar *aBar);
    // The tile bars made again for the user logged on now (a log-on).
    void RebuildForUser();

    QList<std::pair<QString, QPointer<QWidget>>> FList;
    QAction *miShowMessageLog = nullptr;
    int PanelCount = 0;
    QPointer<TvqBOTileBar> LargeEntitiesTB, SmallEntitiesTB;

  private:
    TvqBOTileBar *AddBar(TvqTileBarKind aKind, const QString &aName, const QString &aMenuCaption,
                         int aColumns);
    TvqLayoutGroup *FTilesGroup = nullptr;
};
