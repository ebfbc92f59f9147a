// The framework's menus and bars: the popup menu used throughout the program with the shared
// toolbar pictures, menu items that carry data for their handlers, the command menu of charts, the
// strip of buttons for the records linked to the record being edited, and the status bar.
#pragma once

#include "foundation/uFrameworkHooks.h"
#include "platform/ui/Chart.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

#include "foundation/uImageResources.h"

using TvqNotifyEvent = std::function<void(QObject *Sender)>;

// Automatic accelerators for the captions of one menu: a caption keeps its own "&" key while no
// earlier caption took it; every other caption gets the first of its letters or digits that no
// other item uses, or none when all are taken. Separators ("-" or blank) are left alone.
QStringList AssignAccelerators(const QStringList &aCaptions);
// A caption with every "&" removed.
QString StripAccelerators(const QString &aCaption);

// ---------------------------------------------------------------------------------------------
// Popup menu

class TvqPopupMenu : public QMenu
{
    Q_OBJECT
  public:
    explicit TvqPopupMenu(QWidget *aOwner = nullptr);

    // Appends an item; the image index is left unset when -1.
    QAction *AddItem(const QString &aCaption, TvqNotifyEvent aOnClick = {}, const QString &aHint = QString(),
                     int aImageIndex = -1, bool aEnabled = true);
    // An action of the given class owned by the menu, given the caption, hint, image and state.
    template <class TAction>
    TAction *AddActionItem(const QString &aCaption, const QString &aHint = QString(), int aImageIndex = -1,
                           bool aEnabled = true)
    {
        auto *action = new TAction(this);
        Prepare(action, aCaption, aHint, aImageIndex, aEnabled);
        addAction(action);
        return action;
    }
    // Appends an item bound to an existing action (caption, hint, short-cut and state follow it).
    QAction *AddActionItem(QAction *aAction);
    QAction *AddSpacer();
    // The first top-level item whose caption, with every "&" removed, equals aCaption as given.
    QAction *ItemByCaption(const QString &aCaption) const;

    // The pictures the items' image indexes refer to: the shared toolbar list unless set.
    TvqImageList *Images() const { return FImages; }
    void SetImages(TvqImageList *aImages);
    // The image index an item shows, -1 for none.
    static int ImageIndex(const QAction *aItem);
    void SetImageIndex(QAction *aItem, int aImageIndex);

    bool AutoHotkeys = true;
    // Gives the items their automatic accelerators now (the menu does it itself as it shows, after
    // its aboutToShow handlers have filled it).
    void RethinkHotkeys();
    // Gives the items back their captions without the automatic accelerators (done as it hides).
    void ForgetHotkeys();

  protected:
    void showEvent(QShowEvent *event) override;
    void Prepare(QAction *aItem, const QString &aCaption, const QString &aHint, int aImageIndex,
                 bool aEnabled);
    void actionEvent(QActionEvent *event) override;

  private:
    void ApplyImage(QAction *aItem);
    QPointer<TvqImageList> FImages;
};

// A menu item holding the SQL text of a Resources row, for the handler that opens its viewer.
class TROMenuItem : public QAction
{
    Q_OBJECT
  public:
    TROMenuItem(QObject *aOwner, const QString &aResStrName);
    QString SQLStr;
    int ViewerOrientation = 0;
};

// A menu item holding a record: its ID and table.
class TLinkTableMenuItem : public QAction
{
    Q_OBJECT
  public:
    explicit TLinkTableMenuItem(QObject *aOwner = nullptr) : QAction(aOwner) {}
    int ID = 0;
    QString LinkTable;
};

// ---------------------------------------------------------------------------------------------
// Chart menu

// The saved definition of a framework chart (the views layer's chart class): the chart menu writes
// the new state into it after each command and marks the chart as needing to be saved.
struct TvqChartSeriesDefinition
{
    bool ShowMarks = false;
};

class TvqChartDefinition
{
  public:
    virtual ~TvqChartDefinition() = default;
    bool AxisVisible = true;
    bool LegendVisible = true;
    bool View3D = false;
    QStringList Title;
    QStringList FooterText;
    // The saved entry of a series, none when the definition has none at that index.
    virtual TvqChartSeriesDefinition *GetChartSeries(int aIndex) = 0;
    virtual void SetNeedToSave(bool aNeedToSave) = 0;
};

class TvqChartMenu : public TvqPopupMenu
{
    Q_OBJECT
  public:
    // Owned by the chart it serves; with no chart, by aOwner until a chart is given.
    explicit TvqChartMenu(TChart *aChart, QWidget *aOwner = nullptr);

    TChart *Chart() const { return FChart; }
    void SetChart(TChart *aChart);
    // Enables the items for the chart as it is now (done before the menu opens).
    void UpdateItems();

    void AxisVisibleClick();
    void ShowHideLegendClick();
    void ShowHideMarksClick();
    void SetChartTitleClick();
    void SetFooterTextClick();
    void ThreeDClick();
    void InsignificantLimitClick();
    void RotatePieClick();
    void ExportBMPClick();
    void ExportJPEGClick();

    QAction *miAxisVisible = nullptr;
    QAction *miShowHideLegend = nullptr;
    QAction *miShowHideMarks = nullptr;
    QAction *miSetTitle = nullptr;
    QAction *miSetFooterText = nullptr;
    QAction *mi3D = nullptr;
    QAction *miInsignificantLimit = nullptr;
    QAction *miRotatePie = nullptr;
    QAction *miToBMP = nullptr;
    QAction *miToJPEG = nullptr;

  private:
    // After a command: a framework chart takes the new state into its definition.
    void Changed(const std::function<void(TvqChartDefinition &)> &aWrite);
    QPointer<TChart> FChart;
};

// ---------------------------------------------------------------------------------------------
// Shortcut links bar

class TvqShortcutLinksBarButton : public QToolButton
{
    Q_OBJECT
  public:
    TvqShortcutLinksBarButton(QToolBar *aOwner, int aID, int aImageIndex, const QString &aCaption,
                              TvqNotifyEvent aClick);
    int Tag = 0;
    int ImageIndex = -1;
};

class TvqShortcutLinksBar : public QToolBar
{
    Q_OBJECT
  public:
    explicit TvqShortcutLinksBar(QWidget *aOwner);
    virtual void SetUpToolbar();
    TvqShortcutLinksBarButton *AddLink(int aID, int aImageIndex, const QString &aLinkTable);
    void Clear();
    QList<TvqShortcutLinksBarButton *> Buttons() const;
    // What a click on a link button does.
    static void LinkClick(QObject *aSender);
};

// ---------------------------------------------------------------------------------------------
// Status bar

class QLabel;
class QProgressBar;
class QTimer;
class TvqHistoryList;

// What the status bar shows of the connection and the logged-on user (the foundation's seam's
// ConnectionFacts; unset, its DatabaseFacts give the name and engine version).
TvqConnectionFacts ConnectionFacts();

// The machine's memory as /proc/meminfo tells it.
struct TvqMemoryStatus
{
    qint64 TotalKB = 0;
    qint64 AvailableKB = 0;
    int LoadPercent = 0; // how much of the memory is in use
};
TvqMemoryStatus ParseMemInfo(const QString &aText);
TvqMemoryStatus MemoryStatus();

// The panes' widths for a bar of a given width.
struct TvqStatusPaneWidths
{
    int Resource = 30;
    int Clock = 170;
    int Version = 110;
    int Progress = 100;
    int User = 120;
    int Message = 0;
};
TvqStatusPaneWidths StatusPaneWidths(int aBarWidth);

// The program's version and maker, from the build.
QString ProgramVersionText();
QString ProgramAuthor();

class TvqStatusBar : public QStatusBar
{
    Q_OBJECT
  public:
    explicit TvqStatusBar(QWidget *aOwner);
    ~TvqStatusBar() override;

    QString Author() const { return FAuthor; }
    void SetAuthor(const QString &aAuthor);
    QString Comment() const { return FComment; }
    void SetComment(const QString &aComment);
    void Progress(int aProgress);
    void ResetProgress();
    void UpdateVersionInfo();
    // The text of the version details message.
    QString VersionDetails() const;

    // Fill the pane menus as they are filled before they open.
    void ResourceMenuPopup();
    void VersionMenuPopup();
    void HistoryMenuPopup();

    std::unique_ptr<TvqHistoryList> HistoryList;
    QAction *mItemResourcePercent = nullptr;
    QAction *mItemResourceMemory = nullptr;
    QLabel *RzClockStatus = nullptr;
    QProgressBar *RzProgressStatus = nullptr;
    QLabel *RzStatusPane = nullptr;
    QLabel *RzStatusPaneAuthor = nullptr;
    QToolButton *RzVersionInfoStatus = nullptr;
    QProgressBar *RzResourceStatus = nullptr;
    TvqPopupMenu *ResourceMenu = nullptr;
    TvqPopupMenu *VersionMenu = nullptr;
    TvqPopupMenu *HistoryMenu = nullptr;
    TvqPopupMenu *BarMenu = nullptr;
    QTimer *ClockTimer = nullptr;
    QTimer *ResourceTimer = nullptr;

  protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Tick();
    void SampleResources();
    void ShowDetails();
    QString FAuthor;
    QString FComment;
};

// ---------------------------------------------------------------------------------------------
// Toolbar and tool buttons: the toolbar of every framework window. Buttons are found by their
// captions; the controls stand in one ordered list that wraps into rows as the window narrows.

class QLayoutItem;
class QPlainTextEdit;
class TvqToolbar;

class TvqToolButton : public QToolButton
{
    Q_OBJECT
  public:
    // Appends itself to the toolbar's control list.
    TvqToolButton(TvqToolbar *aOwner, const QString &aCaption, int aImageIndex, const TvqNotifyEvent &aClick);
    int ImageIndex = -1;
    int DisabledIndex = -1;

  protected:
    TvqToolButton(QWidget *aParent) : QToolButton(aParent) {}
};

class TvqDropToolbutton : public TvqToolButton
{
    Q_OBJECT
  public:
    TvqDropToolbutton(TvqToolbar *aOwner, const QString &aCaption, QMenu *aMenu, int aImageIndex = -1);
    ~TvqDropToolbutton() override;
};

// The wrapping rows of the toolbar's controls, in the order of its control list.
class TvqToolbarLayout : public QLayout
{
  public:
    explicit TvqToolbarLayout(QWidget *aParent);
    ~TvqToolbarLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void Move(int aFrom, int aTo);
    // The rows the items take at that width: how many.
    int RowCount(int width) const;

  private:
    int Arrange(const QRect &rect, bool apply, int *rows = nullptr) const;
    QList<QLayoutItem *> FItems;
};

class TvqToolbar : public QFrame
{
    Q_OBJECT
  public:
    // aImages: none for the shared toolbar pictures.
    explicit TvqToolbar(QWidget *aOwner, TvqImageList *aImages = nullptr);
    ~TvqToolbar() override;

    virtual void SetUpToolbar();
    virtual void SetTitle(const QString &aValue);
    virtual void AddTextControls(QWidget *aDBMemo);
    QString Title() const { return FTitle; }

    TvqToolButton *AddButton(const QString &aCaption, int aImageIndex, const TvqNotifyEvent &aClick = {},
                             const QString &aHint = QString());
    void AddButton(QToolButton *aButton);
    TvqToolButton *AddButton(QAction *aAction);
    TvqToolButton *AddButtonWithWideCaption(const QString &aCaption, int aImageIndex,
                                            const TvqNotifyEvent &aClick = {},
                                            const QString &aHint = QString());
    TvqToolButton *AddDropButton(const QString &aCaption, int aImageIndex, QMenu *aPopUpMenu,
                                 const QString &aHint = QString());
    void AddControl(QWidget *aControl);
    QWidget *AddSpacer(int aWidth);
    void AddClose(TvqNotifyEvent aClickEvent, int aImageIndex, const QString &aCaption);
    void AddExit(TvqNotifyEvent aNotifyEvent = {});
    void AddAction(const QString &aMenuItemCaption, TvqNotifyEvent aClickEvent, const QString &aHint,
                   int aTag, int aImageIndex);
    // Every action of that category ('' for all): a button bound to it.
    void AddActionList(const QList<QAction *> &aActionList, const QString &aCategory);
    void AddCommentsFileNotesROMenuItem(const TvqNotifyEvent &aClickEvent);
    void AddPrintingToolbutton();
    void CreateRecentListButton();
    void CreateBusObjItems();

    QWidget *ControlByCaption(const QString &aCaption) const;
    bool ButtonByCaptionExists(const QString &aCaption) const;
    int IndexByCaption(const QString &aCaption) const;
    void MoveTo(const QString &aCaption, int aIndex);
    void MoveToStart(const QString &aCaption);
    void MoveToEnd(const QString &aCaption);
    int TotalWidth() const;
    void tbAddTextClick();

    // The ordered control list.
    QList<QWidget *> Controls() const;
    TvqImageList *Images() const { return FImages; }
    void SetImages(TvqImageList *aImages) { FImages = aImages; }
    // 0 no labels, 1 labels shown, 2 selective labels on the right, 3 custom.
    int TextOptions() const { return FTextOptions; }
    void SetTextOptions(int aOptions);
    // The customise dialog; the layout file is written when it closes.
    void CustomizeToolbar();
    void SetWindowHeight();
    void SaveLayout() const;

    TvqPopupMenu *FontMenu = nullptr;
    TvqPopupMenu *SearchMenu = nullptr;
    TvqPopupMenu *ToolbarMenu = nullptr;
    TvqNotifyEvent OnRequestPopOut;
    QString FileType;
    QLabel *TitleLabel = nullptr;
    QPointer<QWidget> DBMemo;
    QString IniFileName;
    TvqPopupMenu *pmActions = nullptr, *pmDashboards = nullptr, *pmGridItems = nullptr,
                 *pmLinkTableItems = nullptr, *pmNewItems = nullptr, *pmPrintReports = nullptr,
                 *pmRecent = nullptr;
    TvqToolButton *tbActions = nullptr, *tbClose = nullptr, *tbDashboards = nullptr, *tbGridItems = nullptr,
                  *tbLinkTableItems = nullptr, *tbNewItems = nullptr, *tbPrintReports = nullptr,
                  *tbRecent = nullptr;

  private:
    friend class TvqToolButton;
    // A button by caption: none when a control already answers to it; a blank caption raises.
    template <class TButton, class... TArgs> TButton *NewButton(const QString &aCaption, TArgs &&...args);
    // The caption as a component name no other child of the toolbar has.
    QString ButtonName(const QString &aCaption) const;
    void Append(QWidget *aControl);
    void ApplyImage(QToolButton *aButton, int aImageIndex) const;
    TvqToolButton *StandardDropButton(TvqPopupMenu *&aMenu, TvqImageList *aImages, const QString &aCaption,
                                      int aImageIndex, const QString &aHint);
    void ApplyTextOption(QToolButton *aButton) const;

    QString FTitle;
    TvqNotifyEvent FCloseClick;
    QPointer<TvqImageList> FImages;
    TvqToolbarLayout *FLayout = nullptr;
    int FTextOptions = 2;
};
