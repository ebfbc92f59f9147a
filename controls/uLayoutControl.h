// The layout widget under every edit layout: a tree of named groups and items (an item holds one
// control and its caption) shown with Qt layouts inside a scroll area. The arrangement the user
// makes (order, groups, visibility, direction, tabs) is kept as INI text beside other keys; loading
// it merges with what code built, and what code hid stays hidden whatever the text says.
#pragma once

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <functional>

class QBoxLayout;
class QLabel;
class QTabWidget;
class QToolButton;
class TMemIniFile;
class TvqLayoutControl;
class TvqLayoutGroup;
struct TvqLayoutLookAndFeel;

enum class TvqLayoutElementKind { Item, Group, Splitter };
enum class TvqLayoutDirection { Vertical, Horizontal };

class TvqLayoutElement : public QObject
{
    Q_OBJECT
  public:
    TvqLayoutElementKind Kind() const { return FKind; }
    QString Name() const { return objectName(); }
    TvqLayoutGroup *Parent() const { return FParent; }
    TvqLayoutControl *Control() const { return FLayout; }
    // The widget that shows the element.
    QWidget *Frame() const { return FFrame; }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &aCaption);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool aShow);
    // The user's choice (kept in the arrangement) and code's (never kept); shown only when both allow.
    bool UserVisible() const { return FUserVisible; }
    void SetUserVisible(bool aVisible);
    bool CodeHidden() const { return FCodeHidden; }
    void SetCodeHidden(bool aHidden);
    bool IsVisible() const { return FUserVisible && !FCodeHidden; }
    // Whether the element stretches across (width) and down (height) in its group.
    bool FillWidth = true;
    bool FillHeight = false;
    int Tag = 0;

  protected:
    TvqLayoutElement(TvqLayoutControl *aLayout, TvqLayoutElementKind aKind, const QString &aName);
    void Changed();

    TvqLayoutControl *FLayout;
    TvqLayoutGroup *FParent = nullptr;
    QPointer<QFrame> FFrame;
    QString FCaption;
    bool FShowCaption = true;
    bool FUserVisible = true;
    bool FCodeHidden = false;

  private:
    TvqLayoutElementKind FKind;
    friend class TvqLayoutControl;
    friend class TvqLayoutGroup;
};

class TvqLayoutItem : public TvqLayoutElement
{
    Q_OBJECT
  public:
    QWidget *ItemControl() const { return FItemControl; }
    // Puts a control into the item (the item's frame becomes its parent); the one held before is
    // taken out and returned, not freed.
    QWidget *SetItemControl(QWidget *aControl);
    QLabel *CaptionLabel() const { return FCaptionLabel; }
    // Aligned to the top of its group rather than spread (headings).
    bool AlignTop = false;

  private:
    TvqLayoutItem(TvqLayoutControl *aLayout, const QString &aName);
    QLabel *FCaptionLabel = nullptr;
    QPointer<QWidget> FItemControl;
    friend class TvqLayoutControl;
};

class TvqLayoutSplitter : public TvqLayoutElement
{
    Q_OBJECT
  public:
    bool Horizontal() const { return FHorizontal; }

  protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    TvqLayoutSplitter(TvqLayoutControl *aLayout, const QString &aName, bool aHorizontal);
    bool FHorizontal;
    QPoint FStart;
    int FStartExtent = 0;
    QPointer<QWidget> FTarget;
    friend class TvqLayoutControl;
};

class TvqLayoutGroup : public TvqLayoutElement
{
    Q_OBJECT
  public:
    const QList<TvqLayoutElement *> &Children() const { return FChildren; }
    int IndexOf(const TvqLayoutElement *aElement) const { return FChildren.indexOf(aElement); }
    TvqLayoutDirection Direction() const { return FDirection; }
    void SetDirection(TvqLayoutDirection aDirection);
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool aShow);
    bool Tabbed() const { return FTabbed; }
    void SetTabbed(bool aTabbed);
    // Made by the user (customise dialog or a stored arrangement) rather than by code.
    bool UserMade = false;

    // The tool buttons shown at the head of the group (made on first use).
    QToolButton *AddButton(const QIcon &aIcon, const QString &aHint, std::function<void()> aOnClick);
    QList<QToolButton *> Buttons() const { return FButtons; }
    int ButtonSize = 24;

    QWidget *Body() const { return FBody; }
    QTabWidget *Tabs() const { return FTabs; }
    QLabel *CaptionLabel() const { return FCaptionLabel; }

  private:
    TvqLayoutGroup(TvqLayoutControl *aLayout, const QString &aName);
    void Insert(TvqLayoutElement *aElement, int aIndex);
    void Take(TvqLayoutElement *aElement);

    QList<TvqLayoutElement *> FChildren;
    TvqLayoutDirection FDirection = TvqLayoutDirection::Vertical;
    bool FShowBorder = true;
    bool FTabbed = false;
    QLabel *FCaptionLabel = nullptr;
    QFrame *FCaptionLine = nullptr;
    QWidget *FButtonBar = nullptr;
    QWidget *FBody = nullptr;
    QBoxLayout *FBodyLayout = nullptr;
    QTabWidget *FTabs = nullptr;
    QList<QToolButton *> FButtons;
    friend class TvqLayoutControl;
};

// Tells every layout showing a look that it changed (colour picked, settings reloaded).
class TvqLookAndFeelNotifier : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;
  signals:
    void Changed(TvqLayoutLookAndFeel *aLook);
};
TvqLookAndFeelNotifier *LookAndFeelNotifier();
void LayoutLookAndFeelChanged(TvqLayoutLookAndFeel *aLook);

class TvqLayoutControl : public QScrollArea
{
    Q_OBJECT
  public:
    explicit TvqLayoutControl(QWidget *aParent = nullptr);
    ~TvqLayoutControl() override;

    TvqLayoutGroup *Root() const { return FRoot; }

    // New elements are appended to the group (the root when none). Names are the keys of the
    // arrangement; a name already used is made unique with a number.
    TvqLayoutItem *AddItem(TvqLayoutGroup *aGroup, const QString &aName, QWidget *aItemControl,
                           const QString &aCaption, bool aShowCaption);
    TvqLayoutGroup *AddGroup(TvqLayoutGroup *aParent, const QString &aName, const QString &aCaption);
    TvqLayoutSplitter *AddSplitter(TvqLayoutGroup *aGroup, const QString &aName, bool aHorizontal);
    // Moves an element (not the root) into a group at an index (-1: the end); refuses a move into itself.
    bool MoveElement(TvqLayoutElement *aElement, TvqLayoutGroup *aGroup, int aIndex = -1);
    // Frees an element; a group's children move to its parent first. The item's control is freed
    // with it unless taken out before.
    void RemoveElement(TvqLayoutElement *aElement);
    // Frees every element but the root, and the controls they hold.
    void Clear();

    // Root first, then each element before its children, in order.
    QList<TvqLayoutElement *> AbsoluteElements() const;
    QList<TvqLayoutItem *> AbsoluteItems() const;
    TvqLayoutElement *FindElement(const QString &aName) const;
    TvqLayoutItem *FindItem(const QString &aName) const;
    TvqLayoutGroup *FindGroup(const QString &aName) const;
    int ElementCount() const { return FByName.size(); }

    // Changes between BeginUpdate and the last EndUpdate arrange the widgets once.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }
    // Arranges the widgets now (otherwise it happens once control returns to the event loop).
    void Arrange();
    void Changed();
    int ArrangeCount() const { return FArrangeCount; }

    // The arrangement in the sections [Layout], [Layout.Root] and [Layout.<group>] of the text;
    // saving replaces those sections and leaves the rest alone.
    void SaveArrangement(TMemIniFile &aIni) const;
    // False (and nothing changed) when the text holds no arrangement.
    bool LoadArrangement(const TMemIniFile &aIni);
    static QString SectionOf(const QString &aGroupName);
    // Groups of code that the user removed: a stored arrangement removes them again.
    QStringList RemovedGroups;

    TvqLayoutLookAndFeel *LookAndFeel() const { return FLookAndFeel; }
    void SetLookAndFeel(TvqLayoutLookAndFeel *aLook);
    // The group colour in use.
    QColor GroupColour() const;

    // Whether the customise window may be opened and what happens on right-click outside a control.
    std::function<void(const QPoint &aGlobalPos)> OnContextMenu;
    std::function<void()> OnClick;

  protected:
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void showEvent(QShowEvent *aEvent) override;
    // Tab and Shift+Tab go through the editors in the layout's order, whatever order the widgets
    // were made or moved in.
    bool focusNextPrevChild(bool aNext) override;

  private:
    QString UniqueName(const QString &aName) const;
    void Register(TvqLayoutElement *aElement, TvqLayoutGroup *aGroup);
    void ArrangeGroup(TvqLayoutGroup *aGroup, bool aInTab);
    bool Expands(const TvqLayoutElement *aElement, bool aVertically) const;
    void ApplyLook(TvqLayoutElement *aElement) const;
    void DropName(TvqLayoutElement *aElement);
    // Frees an element's frame, after taking out the frames of the other elements inside it.
    void FreeFrame(TvqLayoutElement *aElement);
    void ScheduleArrange();
    // The widgets Tab stops at, the shown items' editors in the layout's order.
    QList<QWidget *> TabStops() const;
    void ApplyLookToAll();

    TvqLayoutGroup *FRoot = nullptr;
    QHash<QString, TvqLayoutElement *> FByName;
    TvqLayoutLookAndFeel *FLookAndFeel = nullptr;
    int FUpdateCount = 0;
    int FArrangeCount = 0;
    bool FDirty = false;
    bool FScheduled = false;
    friend class TvqLayoutElement;
    friend class TvqLayoutGroup;
};
