// The framework's own subclasses of a few standard controls: the saveable holder panel, the
// type-to-filter lists (a single-choice list and a check list) that every picker stands on, the
// tabbed page control with its sheets, the splitter, the small glyph button placed on a corner or
// side of its owner, and the dialog button.
#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class QKeyEvent;

class QLabel;
class QTimer;
class TMemIniFile;
class TDataSet;
class TvqIDStore;

// ---------------------------------------------------------------------------------------------
// Saveable panel

// A held control takes part in the panel's INI text through the foundation's seam
// (FoundationSeam().SaveableExchange).

class TvqSaveablePanel : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqSaveablePanel(QWidget *aOwner = nullptr);
    ~TvqSaveablePanel() override;

    TMemIniFile *Ini() const { return FIni.get(); }
    // Takes the INI, freeing the one it held.
    void SetIni(std::unique_ptr<TMemIniFile> aIni);
    // Each held control that keeps settings loads them from the panel's text, in child order.
    virtual void LoadSettings();
    // Each saves into the text the one before it left, so their sections accumulate.
    virtual void SaveSettings();

    QPointer<QWidget> MainControl;

  private:
    std::unique_ptr<TMemIniFile> FIni;
};

// ---------------------------------------------------------------------------------------------
// Searchable lists

// The character a key typed for a search: its printable text, with or without Shift (product codes
// are capitals); '' for a shortcut (Ctrl or Alt alone), a control key or, unless aAcceptsBlank, a
// blank.
QString TypedSearchText(const QKeyEvent *aEvent, bool aAcceptsBlank);
// A text as a search compares it: accents, case and punctuation dropped, blanks run into one, so
// "obr" finds "O'Brien" and "cafe" finds "Café".
QString SearchKey(const QString &aText);
// Whether an entry's text holds what was typed, compared as SearchKey; a search of punctuation
// alone is compared as typed, case aside.
bool SearchMatches(const QString &aEntry, const QString &aTyped);

// What the two lists share: the (text, ID) entries of a store, the search typed so far and the
// refill after a pause in typing.
class TvqSearchableListBase : public QListWidget
{
    Q_OBJECT
  public:
    // Rebuilds the shown items from the store with the current search text.
    void FillItems();
    // Fetches the entries (again from the database with aNewData) and shows them.
    virtual void Refresh(bool aNewData) = 0;
    // Drops the search typed so far and a pending refill: every entry shows again.
    void ClearSearch();
    // Before the list drops down: filled when it never was or aRefill asks (the search dropped
    // first), else a search typed before is dropped.
    void PrepareDropDown(bool aRefill = false);
    // Selects the first item of that ID; -1 clears the selection.
    void Find(int aID);
    // The ID of the current item, -1 when none.
    int ID() const;
    QString CommaText() const;
    void AddToCommaText(const QString &aText);
    // Shows (text, ID) entries the caller fetched (a statement with parameters, which the shared
    // store cannot key); the list keeps its own copy.
    void SetEntries(const QList<std::pair<QString, int>> &aEntries);
    // True when every entry of the store is shown.
    bool ListNotSearched() const;
    // The refill timer's tick.
    void ListTimerTimer();
    // The entry ID an item carries; -1 without one.
    static int ItemID(const QListWidgetItem *item);

    QTimer *ListTimer = nullptr;
    QLabel *SearchLabel = nullptr;
    std::function<void(QObject *Sender)> OnPressReturn;
    // The entries shown: a shared store of the list store, or the list's own copy.
    TvqIDStore *IDStore = nullptr;
    bool Filled = false;
    TvqSaveablePanel *HolderPanel = nullptr;
    QString SearchText;
    QString SQLStr;

  protected:
    TvqSearchableListBase(QWidget *aParent, int aInterval, bool aAcceptsBlank);
    ~TvqSearchableListBase() override;
    void BuildHolder(QWidget *aOwner);
    void RefreshFromStore(bool aNewData);
    // Replaces the entries by a copy of the list's own, so the shared store stays as it is.
    TvqIDStore *OwnStore();
    // An accepted search character, Backspace or Escape: appended and the refill started.
    bool HandleSearchKey(QKeyEvent *event);
    void StartTimer();
    virtual void AddShownItem(const QString &aText, int aID);
    QListWidgetItem *NewItem(const QString &aText, int aID);
    void SetItemsFromCommaText(const QString &aText);

  private:
    std::unique_ptr<TvqIDStore> FOwnStore;
    bool FAcceptsBlank;
};

class TvqSearchableList : public TvqSearchableListBase
{
    Q_OBJECT
  public:
    // aOwner becomes the holder when it is a panel or a window; nothing is fetched yet.
    TvqSearchableList(QWidget *aOwner, const QString &aSQLStr);

    void Refresh(bool aNewData) override;
    using TvqSearchableListBase::Find;
    // A blank text clears the selection; otherwise the first item of exactly that text.
    void Find(const QString &aText);
    void SetID(int aID) { Find(aID); }
    QString Selected() const;
    // Replaces the items (and the list's own copy of the entries) by a comma text.
    void SetCommaText(const QString &aText);
    void ListBoxKeyDown(QKeyEvent *event);

    QPointer<QWidget> HolderControl;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

  private:
    void CloseHolder();
};

class TvqSearchableCheckList : public TvqSearchableListBase
{
    Q_OBJECT
  public:
    TvqSearchableCheckList(QWidget *aOwner, const QString &aSQLStr, bool aMultiSelect);

    void Refresh(bool aNeedsNewData) override;
    bool MultiSelect() const { return FMultiSelect; }
    // Selects and checks the first item of that ID.
    void SetID(int aID);
    // The IDs of every checked entry, shown or filtered out, in list order: "12, 15, 40".
    QString SelectedIDs() const;
    void SetSelectedIDs(const QString &aValue);
    // Checked texts joined by ", "; in single selection the current item's text.
    QString SelectedItems() const;
    // Checks the entries named by a comma text, each compared whole.
    void SetSelectedItems(const QString &aValue);
    int SelectedCount() const;
    QStringList SelectedItemsStringList() const;
    QStringList SelectedIDsStringList() const;
    void CheckAnItem(const QString &aText);
    void Add(const QString &aText, int aID);
    // Fills the list from an open dataset's first two fields.
    void AddDataManually(TDataSet &aDataSet);
    void SetCommaText(const QString &aText);
    void UncheckAll();

    QPointer<QWidget> HolderForm;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void AddShownItem(const QString &aText, int aID) override;

  private:
    using TEntryKey = std::pair<QString, int>;
    struct TEntry
    {
        QString Text;
        int ID;
    };
    // Every entry in list order, the filtered-out ones of the store included.
    QList<TEntry> AllEntries() const;
    void SetChecked(QListWidgetItem *item, bool on);
    void CloseHolderForm();

    bool FMultiSelect;
    // The checked entries, kept over refills.
    QSet<TEntryKey> FChecked;
};

// ---------------------------------------------------------------------------------------------
// Page control and tab sheets

class TvqPageControl;
class TvqPopupMenu;

enum TPageControlStyle { pcsNiceColor, pcsFormal };

class TvqTabSheet : public QWidget
{
    Q_OBJECT
  public:
    explicit TvqTabSheet(QWidget *aParent = nullptr);

    QString Caption() const { return FCaption; }
    // Also renames the sheet's tab while it has one.
    void SetCaption(const QString &aCaption);
    // The page control the sheet came from; cleared when that control goes.
    TvqPageControl *OriginalPageControl() const { return FOriginalPageControl; }
    void SetOriginalPageControl(TvqPageControl *aPageControl);
    // The page control showing the sheet now, none while it is popped out.
    TvqPageControl *PageControl() const;

    bool Closeable = false;
    QColor TabColor; // invalid: the style's own
    int ImageIndex = -1;
    bool TabVisible = true;

  private:
    QString FCaption;
    QPointer<TvqPageControl> FOriginalPageControl;
};

// The window a popped-out sheet lives in until it is closed, which gives the sheet back to its page
// control at its old place. The forms layer installs its own holder form through
// FoundationSeam().PopOutHolderFactory; unset, this plain window serves.
class TvqPopOutHolder : public QWidget
{
    Q_OBJECT
  public:
    TvqPopOutHolder(TvqPageControl *aOwner, const QString &aSettingsName);
    ~TvqPopOutHolder() override;
    // Holds the sheet (giving back one held before) and remembers where it came from.
    virtual void TakeSheet(TvqTabSheet *aSheet, TvqPageControl *aFrom, int aPageIndex);
    virtual void GiveBack();
    TvqTabSheet *Sheet() const { return FSheet; }

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    QPointer<TvqTabSheet> FSheet;
    QPointer<TvqPageControl> FFrom;
    int FPageIndex = 0;
};

// The tab row: each tab in its sheet's colour, the current one in bold.
class TvqTabBar : public QTabBar
{
    Q_OBJECT
  public:
    explicit TvqTabBar(QWidget *aParent = nullptr);
    TPageControlStyle Style = pcsNiceColor;
    // The colour a tab is filled with, invalid for the style's own.
    std::function<QColor(int aIndex)> TabColour;

  protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;
};

class TvqPageControl : public QTabWidget
{
    Q_OBJECT
  public:
    TvqPageControl(QWidget *aOwner, Qt::Alignment aAlign = Qt::Alignment(),
                   TPageControlStyle aStyle = pcsNiceColor);
    ~TvqPageControl() override;

    // The cycle of tab colours, as Windows colour values ($BBGGRR).
    static QColor NiceColour(int aIndex);
    TPageControlStyle PCStyle() const { return FPCStyle; }
    void SetPCStyle(TPageControlStyle aStyle);
    QColor GetNiceColor();

    // A new sheet owned and shown by this control. An invalid colour (clNone, $1FFFFFFF) asks for the
    // next nice colour; a given control moves onto the sheet and fills it.
    TvqTabSheet *AddTab(const QString &aCaption, QWidget *aControl, int aImageIndex, const QColor &aColour,
                        bool aCloseable);
    TvqTabSheet *NewTab(const QString &aCaption, int aImageIndex, bool aCloseable);

    // Every sheet in tab order, hidden ones included (popped-out ones not).
    QList<TvqTabSheet *> Pages() const;
    TvqTabSheet *ActivePage() const;
    void SetActivePage(TvqTabSheet *aSheet);
    TvqTabSheet *PageByCaption(const QString &aCaption) const;
    bool PageExists(const QString &aCaption) const;
    bool SendFocusToPage(const QString &aCaption);
    bool ShowPage(const QString &aCaption, bool aGoTo);
    bool HidePage(const QString &aCaption);
    TvqTabSheet *GetVisiblePages(int aIndex) const;
    void ReturnToViewEntities(QObject *Sender);
    void SetTabVisibleOf(TvqTabSheet *aSheet, bool aVisible);

    // Asked before the current page changes; answering false keeps the current page.
    std::function<bool(TvqTabSheet *aCurrent, TvqTabSheet *aNew)> OnChanging;

    // The tab menu's commands.
    void PopupMenuPopup();
    void CloseTabClick();
    void PopOutClick();

    TvqPopupMenu *PopupMenu = nullptr;
    QAction *miPopOut = nullptr;
    QAction *miCloseTab = nullptr;
    int NiceColorIndex = 0;
    bool NiceColors = true;
    QPointer<TvqPopOutHolder> PopOutForm;
    TvqTabBar *TabBar() const { return FTabBar; }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void CurrentChanged(int aIndex);
    void ApplyTab(int aIndex);
    void ActivateFirstVisible();
    TPageControlStyle FPCStyle = pcsNiceColor;
    TvqTabBar *FTabBar = nullptr;
    QPointer<TvqTabSheet> FCurrent;
    bool FReverting = false;
};

// ---------------------------------------------------------------------------------------------
// Small controls

// A splitter between the panes it holds, its bar 6 pixels across: aligned left or right the panes
// stand side by side, aligned top or bottom one above the other.
class TvqSplitter : public QSplitter
{
    Q_OBJECT
  public:
    TvqSplitter(QWidget *aOwner, Qt::Alignment aAlign);
};

enum TvqPos { posTopLeft, posTopRight, posBottomLeft, posBottomRight, posLeft, posRight, posBottom, posTop };

// Where a dot button of a given size stands on a parent: aHeight is the parent's client height for a
// form, else its height; aWidth its width; aClientWidth its client width (forms only).
QRect DotButtonGeometry(TvqPos aPos, QSize aButton, int aHeight, int aWidth, int aClientWidth,
                        bool aParentIsForm);

class TvqDotButton : public QToolButton
{
    Q_OBJECT
  public:
    TvqDotButton(QWidget *aOwner, std::function<void(QObject *Sender)> aClick, TvqPos aPos,
                 const QString &aGlyphName);
    TvqPos Pos() const { return FPos; }
    // Places the button again for the parent's present size.
    void Place();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    TvqPos FPos;
};

// The framework's dialog button: 30 high, the interface font in bold.
class TvqButton : public QPushButton
{
    Q_OBJECT
  public:
    explicit TvqButton(QWidget *aOwner = nullptr);
};
