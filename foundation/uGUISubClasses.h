// The framework's own subclasses of a few standard controls, with the defaults that give every
// window the same look: the tabbed page control with its sheets, the splitter, the small glyph
// button placed on a corner or side of its owner, and the dialog button.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <functional>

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
// PopOutHolderFactory(); unset, this plain window serves.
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
using TvqPopOutHolderFactory =
    std::function<TvqPopOutHolder *(TvqPageControl *aOwner, const QString &aSettingsName)>;
TvqPopOutHolderFactory &PopOutHolderFactory();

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
