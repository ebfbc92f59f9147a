// The small modal windows of the dialog service.
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkDialogs_p.h"

#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Csv.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTableWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace FrameworkDialogsDetail;

namespace {

// Later calls pass font().family() back in here, so a form's family carries over while size and
// weight are chosen afresh. Bold defaults to off, which means a weight set earlier is not
// inherited.
QFont NamedFont(const QString &family, int pointSize, bool bold = false)
{
    QFont f(family);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// The role has to match what the widget paints with: Window for plain panels, labels and forms,
// Base for the text editors. Auto fill is switched on as well, because a child widget does not
// otherwise paint its own Window colour and would show its parent's.
void SetBackground(QWidget *w, const QColor &colour, QPalette::ColorRole role = QPalette::Window)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Both roles are set because labels draw with WindowText while text editors draw with Text, so one
// helper serves either kind of widget.
void SetTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

// A small flow layout: items side by side, wrapping to the next row.
class TvqFlowLayout : public QLayout
{
  public:
    explicit TvqFlowLayout(QWidget *parent) : QLayout(parent) { setSpacing(4); }
    // The base QLayout does not delete the items of a subclass, so they are freed here. The loop
    // ends when takeAt(0) answers null on the empty list. Deleting an item frees the layout's
    // wrapper; the widget in it still belongs to its parent.
    ~TvqFlowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    // QList::value gives null for an index outside the list, which is how Qt's own walks over a
    // layout learn that they have reached the end.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    // Hands ownership of the item to the caller. The range test is needed because QList::takeAt
    // does not accept an index outside the list, while Qt expects null there.
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of Arrange: the same wrapping is computed for the given width, but no item is
    // moved.
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // Just large enough for the largest single item plus the margins, since the rest can wrap
    // below it. With items of 40 x 20 and 30 x 50 the result is 40 x 50 before margins. The height
    // for a real width comes from heightForWidth instead.
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem *item : m_items)
            size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }

  private:
    // Walks the items from left to right and returns the total height used, margins included.
    // Measuring and placing share this code so that heightForWidth and setGeometry cannot
    // disagree. In an area 100 wide with spacing 4 and three items of 40 x 20, the x positions are
    // 0 and 44; the third would end at 128, so it wraps to y = 24 and the height is 44.
    int Arrange(const QRect &rect, bool apply) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        int x = area.x();
        int y = area.y();
        int rowHeight = 0;
        for (QLayoutItem *item : m_items) {
            const QSize hint = item->sizeHint();
            // QRect::right() is the last pixel inside the rectangle, hence the + 1. The rowHeight
            // test lets the first item of a row stay even when it is wider than the whole area;
            // without it such an item would leave an empty row above itself.
            if (x + hint.width() > area.right() + 1 && rowHeight > 0) {
                x = area.x();
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            if (apply)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + spacing();
            rowHeight = std::max(rowHeight, hint.height());
        }
        // y is in the coordinates of rect, so its origin is subtracted to get a height. The top
        // margin is already contained in y, through area; only the bottom one still has to be
        // added.
        return y + rowHeight - rect.y() + contentsMargins().bottom();
    }
    QList<QLayoutItem *> m_items;
};

} // namespace

namespace FrameworkDialogsDetail {

// The searchable pick list that stands in for the list forms of a later layer: the searchable
// check list in a window with a Close button.
class TvqPickListWindow : public QDialog
{
  public:
    // Fills the list from one of two sources: the SQL text when there is one, otherwise the comma
    // text. The window is complete when the constructor returns, so the caller only has to run
    // exec and then ask for Result.
    explicit TvqPickListWindow(const TvqListPickRequest &request) : QDialog(nullptr)
    {
        setObjectName(request.SettingsName.isEmpty() ? QStringLiteral("QuickSearchForm")
                                                     : request.SettingsName);
        setWindowTitle(request.Caption);
        setMinimumSize(30, 30);
        // Sizes of zero or less in the request mean "not given": the font falls back to the
        // interface setting here, and the window to 350 x 600 further down.
        QFont f = NamedFont(InterfaceSettings().GUIFontName,
                            request.FontSize > 0 ? request.FontSize : InterfaceSettings().GUIFontSize);
        setFont(f);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(4, 4, 4, 4);
        auto *close = new QPushButton(QStringLiteral("&Close"), this);
        close->setObjectName(QStringLiteral("Close"));
        // Push buttons in a dialog are auto-default, so Enter pressed elsewhere in the window
        // could trigger Close. Turning that off leaves the key to the list and its search.
        close->setAutoDefault(false);
        bar->addWidget(close);
        bar->addStretch();
        layout->addLayout(bar);
        List = new TvqSearchableCheckList(this, request.SQLStr, request.MultiSelect);
        resize(request.Width > 0 ? request.Width : 350, request.Height > 0 ? request.Height : 600);

        if (!request.SQLStr.isEmpty()) {
            // A failing query is reported and the window still opens, with whatever the list
            // holds. An exception leaving the constructor would take the whole pick down with it.
            try {
                List->Refresh(true);
            } catch (const Exception &e) {
                GlobalDialogs()->ShowMessage(e.Message());
            }
        } else {
            List->SetCommaText(request.CommaText);
            List->SearchLabel->setText(
                QStringLiteral("type any key to start search, %1 records.").arg(List->count()));
        }
        // Shown only when the request named no source at all. A query that finds nothing opens an
        // empty list without this message.
        if (request.SQLStr.isEmpty() && request.CommaText.isEmpty() && List->count() == 0)
            GlobalDialogs()->ShowMessage(QStringLiteral("Search List is currently empty, you may need to add "
                                                        "data to other tables to see results here ..."));
        if (List->count() > 0)
            List->setCurrentRow(0);
        // Close accepts, so leaving by this button counts as a pick of the current selection.
        // Escape and the title bar reject the dialog, and Result then reports nothing picked.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        List->setFocus();
    }

    // Must be read while the window still lives, since the values come straight from the list.
    // After a rejection every field but Picked keeps its default, so a caller cannot mistake a
    // highlighted row for a choice. SelectedIDs is filled only for a multi-select list.
    TvqListPickResult Result(bool picked) const
    {
        TvqListPickResult r;
        r.Picked = picked;
        if (!picked)
            return r;
        r.ID = List->ID();
        r.SelectedItems = List->SelectedItems();
        if (List->MultiSelect())
            r.SelectedIDs = List->SelectedIDs();
        return r;
    }

    TvqSearchableCheckList *List = nullptr;
};

// The window lives on the stack for the length of the call. exec blocks in its own event loop, and
// the result is copied out before the window is destroyed.
TvqListPickResult BuiltInPicker(const TvqListPickRequest &request)
{
    TvqPickListWindow window(request);
    const bool picked = window.exec() == QDialog::Accepted;
    return window.Result(picked);
}

} // namespace FrameworkDialogsDetail

// ---------------------------------------------------------------------------------------------
// TvqAnchors

void TvqAnchors::Add(const QWidget *window, QWidget *child, Qt::Edges edges)
{
    const QRect g = child->geometry();
    const TAnchor anchor{child, edges, window->width() - (g.x() + g.width()),
                         window->height() - (g.y() + g.height())};
    for (TAnchor &a : m_anchors)
        if (a.Child == child) {
            a = anchor;
            return;
        }
    m_anchors.append(anchor);
}

// Recomputes each child from the recorded gaps and the present window size, so repeated resizing
// does not add up errors. For a right gap of 20 and a window grown from 400 to 500, a child at x =
// 300 that is anchored left and right becomes 180 wide; anchored right only, it keeps its 80 and
// moves to x = 400. Children without a right or bottom edge stay where they are.
void TvqAnchors::Apply(const QWidget *window) const
{
    const int width = window->width();
    const int height = window->height();
    for (const TAnchor &a : std::as_const(m_anchors)) {
        // An entry whose child is null is passed over; the other entries are still applied.
        if (!a.Child)
            continue;
        QRect g = a.Child->geometry();
        if (a.Edges & Qt::RightEdge) {
            if (a.Edges & Qt::LeftEdge)
                g.setWidth(width - g.x() - a.Right);
            else
                g.moveLeft(width - a.Right - g.width());
        }
        if (a.Edges & Qt::BottomEdge) {
            if (a.Edges & Qt::TopEdge)
                g.setHeight(height - g.y() - a.Bottom);
            else
                g.moveTop(height - a.Bottom - g.height());
        }
        a.Child->setGeometry(g);
    }
}

// ---------------------------------------------------------------------------------------------
// TvqDialogForm

TvqDialogForm::TvqDialogForm(QWidget *aOwner) : QDialog(aOwner)
{
    resize(420, 335);
    const TvqInterfaceSettings settings = InterfaceSettings();
    setFont(NamedFont(settings.GUIFontName, settings.GUIFontSize));
    setMinimumSize(30, 30);
    // CustomizeWindowHint turns off the platform's default decorations, so only those named here
    // appear. A derived form that wants a close button has to set the flags again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString());
    SetBackground(this, BaseColour());
}

// The name was stored by Traced because the derived part of the object is already gone when this
// runs, and the real type can no longer be asked for.
TvqDialogForm::~TvqDialogForm()
{
    DebugLog(m_className + QStringLiteral(" Destructor"));
}

// Called by the derived constructors with their own class name, which also becomes the name the
// destructor logs.
void TvqDialogForm::Traced(const char *className)
{
    m_className = QString::fromLatin1(className);
    DebugLog(m_className + QStringLiteral(" constructor"));
}

// Client sizes exclude the border on each side, so a border of 8 turns a client size of 300 x 56
// into a window of 316 x 72. The border width has to be set first; changing it later does not
// resize the window here.
void TvqDialogForm::SetClientSize(int width, int height)
{
    resize(width + 2 * m_borderWidth, height + 2 * m_borderWidth);
}

void TvqDialogForm::SetClientWidth(int width)
{
    SetClientSize(width, ClientHeight());
}

void TvqDialogForm::SetClientHeight(int height)
{
    SetClientSize(ClientWidth(), height);
}

int TvqDialogForm::ClientWidth() const
{
    return width() - 2 * m_borderWidth;
}

int TvqDialogForm::ClientHeight() const
{
    return height() - 2 * m_borderWidth;
}

// Takes client coordinates and shifts them by the border, matching SetClientSize. Widgets inside
// another container are positioned with setGeometry instead, as the border belongs to the form
// alone.
void TvqDialogForm::Place(QWidget *child, int left, int top, int width, int height)
{
    child->setGeometry(left + m_borderWidth, top + m_borderWidth, width, height);
}

// Captures the gaps of the child as it stands, so it belongs after Place and after the form has
// its designed client size.
void TvqDialogForm::Anchor(QWidget *child, Qt::Edges edges)
{
    m_anchors.Add(this, child, edges);
}

// A null parent means the form itself. The fixed height of 30 wins over any other height given
// later by Place or setGeometry.
QPushButton *TvqDialogForm::MakeButton(const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent ? parent : this);
    const TvqInterfaceSettings settings = InterfaceSettings();
    button->setFont(NamedFont(settings.GUIFontName, settings.GUIFontSize, true));
    button->setFixedHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Does two things that need a real window: ties the form to the active window, and centres it on
// the first show.
void TvqDialogForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QWidget *owner = ActiveWindowWidget(this);
    // Native window handles exist only once a window has been created, which is why this waits for
    // the show event. A form with a parent widget gets its transient parent from Qt; only the
    // parentless ones need it set, so that they stay above the window they serve.
    if (owner && windowHandle() && owner->windowHandle() && !parentWidget())
        windowHandle()->setTransientParent(owner->windowHandle());
    // Runs once per form, so a window the user has moved reopens where it was left. Forms that
    // choose their own position clear m_centreOnMainWindow, otherwise this move would override
    // theirs.
    if (!m_positioned && m_centreOnMainWindow) {
        m_positioned = true;
        // Falls back to the screen when no window is active. A 400 x 200 form over an owner whose
        // centre is at (700, 500) goes to (500, 400). If neither gives an area, the rectangle
        // stays invalid and the window system decides.
        QRect area;
        if (owner)
            area = owner->frameGeometry();
        else if (QScreen *screen = this->screen())
            area = screen->availableGeometry();
        if (area.isValid())
            move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// Anchored children follow every size change from here. Forms that use a layout record no anchors,
// and for them Apply has nothing to do.
void TvqDialogForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_anchors.Apply(this);
}

// ---------------------------------------------------------------------------------------------
// TvqStringInputForm

TvqStringInputForm::TvqStringInputForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqStringInputForm");
    setWindowTitle(QStringLiteral("Data Entry:"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetClientSize(680, 70);
    memEnteredText = new QPlainTextEdit(this);
    memEnteredText->setFrameShape(QFrame::NoFrame);
    memEnteredText->setFont(NamedFont(font().family(), 14));
    memEnteredText->document()->setDocumentMargin(2);
    // 10 pixels below the memo rather than 20, so one line of the 14-point font fits at the
    // single-line height.
    Place(memEnteredText, 10, 10, 570, 50);
    sbGo = MakeButton(QStringLiteral("&Go"));
    Place(sbGo, 570 + 20, 10, 80, 30);
    // Recorded 10 pixels from the client bottom. When the client height drops from 70 to 50 the
    // memo goes from 50 to 30 high, and at 300 it grows to 280.
    Anchor(memEnteredText, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    Anchor(sbGo, Qt::TopEdge | Qt::RightEdge);
    setTabOrder(memEnteredText, sbGo);
    connect(sbGo, &QPushButton::clicked, this, &QDialog::accept);
    // The memo would otherwise take Enter as a line break, so its keys pass through eventFilter
    // first.
    memEnteredText->installEventFilter(this);
    SetMultiline(false);
}

// Blocks until the form closes. An accepted empty text comes back as an empty string, while a
// cancelled entry gives nullopt, so callers can tell the two apart. The suggestion is selected in
// full, so typing replaces it.
std::optional<QString> TvqStringInputForm::Execute(const QString &aCaption, const QString &aSuggestion)
{
    setWindowTitle(aCaption);
    SetEnteredText(aSuggestion);
    memEnteredText->setFocus();
    memEnteredText->selectAll();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return EnteredText();
}

QString TvqStringInputForm::EnteredText() const
{
    return memEnteredText->toPlainText();
}

void TvqStringInputForm::SetEnteredText(const QString &text)
{
    memEnteredText->setPlainText(text);
}

// Switches wrapping, the scroll bar, the height and, through FMultiline, the meaning of Enter. It
// may be called between entries: the text is kept and the anchors refit the memo.
void TvqStringInputForm::SetMultiline(bool on)
{
    FMultiline = on;
    memEnteredText->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memEnteredText->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    SetClientHeight(on ? 300 : 50);
}

// In single-line mode Enter from either the main block or the keypad confirms the form, and
// returning true stops the memo from also inserting a line break. In multi-line mode the key goes
// through untouched and the button confirms.
bool TvqStringInputForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == memEnteredText && event->type() == QEvent::KeyPress && !FMultiline) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return TvqDialogForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TvqSpinEditForm

TvqSpinEditForm::TvqSpinEditForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqSpinEditForm");
    setWindowTitle(QStringLiteral("Pick a whole number"));
    setToolTip(QStringLiteral("Use up & down arrow keys to select & [Enter] to close"));
    // A fixed position is used instead of centring, so the flag must be off or the first show
    // would move the form away from it.
    m_centreOnMainWindow = false;
    move(322, 107);
    SetClientSize(260, 102);
    SpinEdit = new QSpinBox(this);
    SpinEdit->setSingleStep(1);
    // A QSpinBox starts out limited to 0 to 99 and silently clamps values set outside its range.
    // Opening it to the whole int range lets callers set a value before, or without, setting
    // limits.
    SpinEdit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    SpinEdit->setValue(1);
    SpinEdit->setFont(NamedFont(font().family(), 14));
    SpinEdit->setToolTip(toolTip());
    SpinEdit->setAccelerated(true);
    Place(SpinEdit, 4, 6, 110, 29);
    btnGo = MakeButton(QStringLiteral("&OK"));
    btnGo->setDefault(true);
    Place(btnGo, 120, 6, 64, 30);
    btnCancel = MakeButton(QStringLiteral("&Cancel"));
    Place(btnCancel, 190, 6, 66, 30);
    // A window manager may show no title, and the title alone does not say what the number is for.
    lblCaption = new QLabel(this);
    lblCaption->setWordWrap(true);
    lblCaption->setBuddy(SpinEdit);
    Place(lblCaption, 4, 40, 252, 60);
    // The designed client size of 260 x 102 is in force here. On a wider form the number field and
    // the caption stretch, while the two buttons keep their size and move with the right edge.
    Anchor(SpinEdit, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    Anchor(btnGo, Qt::TopEdge | Qt::RightEdge);
    Anchor(btnCancel, Qt::TopEdge | Qt::RightEdge);
    Anchor(lblCaption, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    setTabOrder(SpinEdit, btnGo);
    setTabOrder(btnGo, btnCancel);
    connect(btnGo, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TvqSpinEditForm::IntegerValue() const
{
    return SpinEdit->value();
}

// The spin box clamps to its current range, so limits that should admit the value have to be set
// before it.
void TvqSpinEditForm::SetIntegerValue(int value)
{
    SpinEdit->setValue(value);
}

// Keeps the limit twice: in the spin box, which enforces it while typing and stepping, and in
// FMaxValue, which CheckRange uses for its message. Setting the maximum directly on SpinEdit would
// let the two drift apart. SetMinValue pairs its two values in the same way.
void TvqSpinEditForm::SetMaxValue(int value)
{
    FMaxValue = value;
    SpinEdit->setMaximum(value);
}

void TvqSpinEditForm::SetMinValue(int value)
{
    FMinValue = value;
    SpinEdit->setMinimum(value);
}

// Returns the value itself or the limit it crosses, and tells the user when it had to change it.
// With limits 1 and 10, 15 gives a message and 10, 0 gives a message and 1, and 10 passes
// silently.
int TvqSpinEditForm::CheckRange(int value) const
{
    if (value > FMaxValue) {
        ShowTimedMessageFmt(QStringLiteral("%d exceeds maximum allowed (%d), %d returned ..."),
                            {value, FMaxValue, FMaxValue});
        return FMaxValue;
    }
    if (value < FMinValue) {
        ShowTimedMessageFmt(QStringLiteral("%d below minimum allowed (%d), %d returned ..."),
                            {value, FMinValue, FMinValue});
        return FMinValue;
    }
    return value;
}

// Every accepting path, the OK button and Enter alike, comes through this override. Text still
// being typed is turned into a value first, as otherwise the last committed number would be
// checked and returned.
void TvqSpinEditForm::accept()
{
    SpinEdit->interpretText();
    SetIntegerValue(CheckRange(SpinEdit->value()));
    TvqDialogForm::accept();
}

// ---------------------------------------------------------------------------------------------
// TvqDatePickerForm

TvqDatePickerForm::TvqDatePickerForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqDatePickerForm");
    setWindowTitle(QStringLiteral("Date Picker"));
    setFont(NamedFont(font().family(), InterfaceSettings().GUIFontSize));
    Calendar = new QCalendarWidget(this);
    Calendar->setFont(NamedFont(font().family(), 10));
    Calendar->setToolTip(QStringLiteral("Press [Enter], or [DoubleClick] on a date to close this window"));
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    Place(Calendar, 4, 38, 225, 203);
    DateEdit = new QDateEdit(this);
    DateEdit->setToolTip(QStringLiteral("Type in date & press [ENTER] to return to main program"));
    // The field follows the locale's short date format, so day and month appear in the order the
    // user types them.
    DateEdit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    Place(DateEdit, 4, 4, 189 - 54, 28);
    auto *today = new QToolButton(this);
    today->setText(QStringLiteral("Today"));
    // Without focus the button leaves the cursor in the date field, where Enter still confirms.
    today->setFocusPolicy(Qt::NoFocus);
    Place(today, 4 + 189 - 52, 4, 52, 28);
    sbGo = MakeButton(QStringLiteral("&OK"));
    Place(sbGo, 200, 4, 40, 30);
    SetClientSize(225 + 18, 245);
    setTabOrder(DateEdit, sbGo);
    // A single click only fills in the date, leaving the form open for correction. The activated
    // signal below, sent on a double click or Enter in the calendar, fills in the date and closes.
    connect(Calendar, &QCalendarWidget::clicked, this, [this](QDate d) { DateEdit->setDate(d); });
    connect(Calendar, &QCalendarWidget::activated, this, [this](QDate d) {
        DateEdit->setDate(d);
        accept();
    });
    // The comparison keeps the two widgets from setting each other needlessly. A date just clicked
    // is already selected in the calendar, so the echo from the field stops here.
    connect(DateEdit, &QDateEdit::dateChanged, this, [this](QDate d) {
        if (Calendar->selectedDate() != d)
            Calendar->setSelectedDate(d);
    });
    connect(today, &QToolButton::clicked, this, [this] { DateEdit->setDate(QDate::currentDate()); });
    connect(sbGo, &QPushButton::clicked, this, &QDialog::accept);
    DateEdit->installEventFilter(this);
}

// The time part is fixed at midnight, whatever time was handed to SetDate.
QDateTime TvqDatePickerForm::Date() const
{
    return QDateTime(DateEdit->date(), QTime(0, 0));
}

// Only the date part is taken; the time is dropped. An invalid date is ignored by QDateEdit, so
// the field then keeps what it showed before.
void TvqDatePickerForm::SetDate(const QDateTime &value)
{
    Calendar->setSelectedDate(value.date());
    DateEdit->setDate(value.date());
}

// Enter in the date field closes the form. The text is interpreted first so that a date typed but
// not yet committed is the one returned, and the key is swallowed so that nothing else reacts to
// it.
bool TvqDatePickerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DateEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            DateEdit->interpretText();
            accept();
            return true;
        }
    }
    return TvqDialogForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TvqDirectorySelector

TvqDirectorySelector::TvqDirectorySelector(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqDirectorySelector");
    SetBorderWidth(8);
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Leaves 200 pixels of the screen free but does not go below 200 high. A screen with 1040
    // usable pixels gives 840; with no screen known, 800 is assumed and the form gets 600.
    resize(400, std::max(200, (screen ? screen->availableGeometry().height() : 800) - 200));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    fPanel = new QFrame(this);
    fPanel->setFixedHeight(50);
    fPanel->setFrameShape(QFrame::NoFrame);
    auto *title = new QLabel(QStringLiteral("  Directory Selector "), fPanel);
    title->setFont(NamedFont(QStringLiteral("Trebuchet MS"), 14));
    title->setGeometry(0, 0, 215, 50);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    btnCancel = new QPushButton(QStringLiteral("C&ancel"), fPanel);
    btnCancel->setGeometry(220, 12, 70, 26);
    btnGo = MakeButton(QStringLiteral("&OK"), fPanel);
    btnGo->setGeometry(295, 12, 70, 30);
    btnGo->move(295, 10);
    layout->addWidget(fPanel);

    ShellModel = new QFileSystemModel(this);
    // Only folders and drives are listed. The two dot entries are left out, since they would show
    // up as odd children of each folder.
    ShellModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // A QFileSystemModel reads nothing until it has a root path, so the tree would stay empty
    // without this.
    ShellModel->setRootPath(QDir::rootPath());
    ShellTree = new QTreeView(this);
    ShellTree->setModel(ShellModel);
    // The model brings further columns for such things as size and date; only the name is wanted
    // in a folder tree. Counting from the model avoids a fixed number of columns.
    for (int c = 1; c < ShellModel->columnCount(); ++c)
        ShellTree->hideColumn(c);
    ShellTree->header()->hide();
    ShellTree->setFrameShape(QFrame::NoFrame);
    ShellTree->setIndentation(19);
    ShellTree->setFont(NamedFont(font().family(), 10));
    layout->addWidget(ShellTree, 1);

    fMemo = new QPlainTextEdit(this);
    fMemo->setFixedHeight(46);
    fMemo->setFrameShape(QFrame::NoFrame);
    fMemo->setFont(NamedFont(font().family(), 10));
    SetBackground(fMemo, BaseColour(), QPalette::Base);
    layout->addWidget(fMemo);
    setTabOrder(ShellTree, fMemo);

    // Moving through the tree, by mouse or keys, rewrites the path in the platform's own
    // separators. This replaces anything typed into the field. The connection needs the selection
    // model, which exists only after setModel.
    connect(ShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    fMemo->setPlainText(QDir::toNativeSeparators(ShellModel->filePath(current)));
            });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        OKClicked = false;
        close();
    });
    connect(btnGo, &QPushButton::clicked, this, [this] {
        OKClicked = true;
        accept();
    });
}

// Returns the field's text as it stands. The user may have typed it, so it need not name an
// existing folder.
QString TvqDirectorySelector::SelectedPath() const
{
    return fMemo->toPlainText();
}

// Selecting the index fires currentChanged, which writes the native form of the path into the
// field. The text is therefore set last, so the field shows the path exactly as passed. A path the
// model does not know leaves the tree alone but still appears in the field.
void TvqDirectorySelector::SetSelectedPath(const QString &path)
{
    const QModelIndex index = ShellModel->index(path);
    if (index.isValid()) {
        ShellTree->setCurrentIndex(index);
        ShellTree->scrollTo(index);
    }
    fMemo->setPlainText(path);
}

// ---------------------------------------------------------------------------------------------
// TvqTimedMessage

namespace {
const char *const TimedMessageHint =
    "  Click with mouse to keep message visible, [ESC] or click again to close ... ";
}

// A frameless form that shows a text with a hint line below it. It works in two states: passing
// by, faded and without focus, and kept, when Clicked reopens it solid and modal.
TvqTimedMessage::TvqTimedMessage(QWidget *aOwner) : TvqDialogForm(aOwner), HistoryList(new TvqHistoryList(40))
{
    Traced("TvqTimedMessage");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // A message passing by leaves the keys where the user types; only a kept one takes them.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(width() + 20, height());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(BorderWidth(), BorderWidth(), BorderWidth(), 0);
    layout->setSpacing(0);
    MessageMemo = new QTextEdit(this);
    MessageMemo->setReadOnly(true);
    MessageMemo->setFrameShape(QFrame::Panel);
    MessageMemo->setFrameShadow(QFrame::Sunken);
    // No text interaction and no focus, so the text cannot be selected and keys pressed in a kept
    // message reach the form's own keyPressEvent.
    MessageMemo->setTextInteractionFlags(Qt::NoTextInteraction);
    MessageMemo->setFocusPolicy(Qt::NoFocus);
    MessageMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MessageMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageMemo->setToolTip(QString::fromLatin1(TimedMessageHint));
    layout->addWidget(MessageMemo, 1);
    BottomPanel = new QLabel(QString::fromLatin1(TimedMessageHint), this);
    BottomPanel->setFixedHeight(19);
    BottomPanel->setAlignment(Qt::AlignCenter);
    layout->addWidget(BottomPanel);
    // A text edit receives its mouse events on the viewport, not on the widget itself, so the
    // filter goes there. Presses on the text and on the hint then act like presses on the bare
    // form.
    MessageMemo->viewport()->installEventFilter(this);
    BottomPanel->installEventFilter(this);
    FSemiTransparent = false;
    // Comes last because it restyles both the memo and the hint label, which must exist by now.
    SetSemiTransparent(true);
}

TvqTimedMessage::~TvqTimedMessage() = default;

// Switches the whole look between faded (about 86 percent opaque, grey, normal weight) and solid
// (opaque, black, bold). It may run at any time, also with a text already shown, and every close
// puts the form back to faded.
void TvqTimedMessage::SetSemiTransparent(bool on)
{
    FSemiTransparent = on;
    setWindowOpacity(on ? 220.0 / 255.0 : 1.0);
    const QColor grey(128, 128, 128);
    SetBackground(MessageMemo, on ? QColor(166, 202, 240) : QColor(66, 160, 255), QPalette::Base);
    QFont memoFont = NamedFont(font().family(), 12, !on);
    MessageMemo->setFont(memoFont);
    MessageMemo->document()->setDefaultFont(memoFont);
    SetTextColour(MessageMemo, on ? grey : Qt::black);
    BottomPanel->setFont(NamedFont(font().family(), 8, !on));
    SetTextColour(BottomPanel, on ? grey : Qt::black);
    // The hint's font has just changed weight and with it the width of the text, so the shortening
    // is worked out again.
    FitHint();
    // The text keeps its centring whatever was written into it.
    QTextCursor cursor(MessageMemo->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    // Text already in the document carries its own character format, which the palette and default
    // font do not override. Merging colour and weight over the whole document restyles it while
    // leaving other attributes alone.
    QTextCharFormat colour;
    colour.setForeground(on ? grey : QColor(Qt::black));
    colour.setFontWeight(on ? QFont::Normal : QFont::Bold);
    cursor.mergeCharFormat(colour);
}

// Starts from the full text each time rather than from the label's current one, so a hint
// shortened in a narrow window comes back when it widens. 8 pixels are held back from the width,
// and the result is kept from going negative.
void TvqTimedMessage::FitHint()
{
    // The bold hint is wider than the window in some fonts: cut it short rather than clip it.
    const QString hint = QString::fromLatin1(TimedMessageHint).trimmed();
    BottomPanel->setText(
        BottomPanel->fontMetrics().elidedText(hint, Qt::ElideRight, std::max(0, width() - 8)));
}

void TvqTimedMessage::resizeEvent(QResizeEvent *event)
{
    TvqDialogForm::resizeEvent(event);
    FitHint();
}

// The first click on a passing message clears CloseAfterInterval, closes the window and reopens it
// with exec as a kept one. A second click arrives inside that exec: the flag is now false, so it
// is set back to true, the window closes and the waiting exec returns.
void TvqTimedMessage::Clicked()
{
    const bool wasTimed = CloseAfterInterval;
    CloseAfterInterval = !CloseAfterInterval;
    close();
    if (wasTimed) {
        // Has to follow close, because closing resets the look to faded. The no-activation
        // attribute is lifted just for the exec, so that the kept message gets the keyboard, and
        // is put back for the next passing one.
        SetSemiTransparent(false);
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        exec();
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
}

// Modifier and lock keys are swallowed, so that merely pressing Shift does not count as an answer.
// Enter and Escape close the message outright; any other key acts like a click and so keeps a
// passing message or closes a kept one.
bool TvqTimedMessage::HandleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_AltGr:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        SetSemiTransparent(true);
        close();
        return true;
    default:
        Clicked();
        return true;
    }
}

// By default a press is handled by Clicked. With PassClicksOn set, a press on a passing message
// instead closes it and is delivered to whatever lies underneath, so the message does not cost the
// user a click. A kept message takes its clicks itself.
void TvqTimedMessage::MousePressed(const QMouseEvent &event)
{
    if (!PassClicksOn || !CloseAfterInterval) {
        Clicked();
        return;
    }
    // The position is read before closing, and the window must be closed before widgetAt, or the
    // search would find this message instead of the widget beneath it. Nothing is sent when the
    // point lies over no widget of this application.
    const QPoint global = event.globalPosition().toPoint();
    close();
    QWidget *beneath = QApplication::widgetAt(global);
    if (!beneath || beneath->window() == this)
        return;
    const QPointF at = beneath->mapFromGlobal(QPointF(global));
    QMouseEvent press(QEvent::MouseButtonPress, at, QPointF(global), event.button(), event.buttons(),
                      event.modifiers());
    QApplication::sendEvent(beneath, &press);
    // The press is followed by a matching release so that a button below sees a full click; a lone
    // press would leave it held down. No buttons are reported as held in the release, as Qt does
    // for a real one.
    QMouseEvent release(QEvent::MouseButtonRelease, at, QPointF(global), event.button(), Qt::NoButton,
                        event.modifiers());
    QApplication::sendEvent(beneath, &release);
}

// Consumes the press after handling it. Letting it travel on would bring it to the form's
// mousePressEvent and count one click twice.
bool TvqTimedMessage::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == MessageMemo->viewport() || watched == BottomPanel) &&
        event->type() == QEvent::MouseButtonPress) {
        MousePressed(*static_cast<QMouseEvent *>(event));
        return true;
    }
    return TvqDialogForm::eventFilter(watched, event);
}

void TvqTimedMessage::keyPressEvent(QKeyEvent *event)
{
    HandleKey(event);
}

void TvqTimedMessage::mousePressEvent(QMouseEvent *event)
{
    MousePressed(*event);
}

// Fades the look again on closing, so that the next message starts in the passing style. The
// override of done does the same for paths that end the dialog without a close event.
void TvqTimedMessage::closeEvent(QCloseEvent *event)
{
    SetSemiTransparent(true);
    TvqDialogForm::closeEvent(event);
}

void TvqTimedMessage::done(int result)
{
    SetSemiTransparent(true);
    TvqDialogForm::done(result);
}

// ---------------------------------------------------------------------------------------------
// TvqWarningForm

TvqWarningForm::TvqWarningForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqWarningForm");
    setFont(NamedFont(font().family(), 10));
    lbCaption = new QLabel(this);
    lbCaption->setAlignment(Qt::AlignCenter);
    lbCaption->setWordWrap(true);
    lbCaption->setFont(NamedFont(QStringLiteral("Tahoma"), 12));
    lbCaption->setText(QStringLiteral("Continue with action?\n\r... will continue unless you press cancel."));
    Place(lbCaption, 16, 8, 361, 57);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    Place(ProgressBar, 8, 72, 377, 33);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    Place(btnOK, 222, 112, 75, 25);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    Place(btnCancel, 310, 112, 75, 25);
    setTabOrder(btnOK, btnCancel);
    resize(400, 145);
    setFixedSize(size());
    MainTimer = new QTimer(this);
    MainTimer->setInterval(20000);
    ProgressTimer = new QTimer(this);
    ProgressTimer->setInterval(100);
    connect(btnOK, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Answer(false); });
    // Running out of time counts as consent, as the caption text announces; only Cancel or
    // dismissing the window says no.
    connect(MainTimer, &QTimer::timeout, this, [this] { Answer(true); });
    connect(ProgressTimer, &QTimer::timeout, this,
            [this] { ProgressBar->setValue(std::min(100, ProgressBar->value() + 1)); });
}

// The duration is in seconds. The bar has 100 steps, so each lasts duration * 10 milliseconds: for
// 20 seconds the main timer runs 20000 ms and the bar moves every 200 ms, reaching its end as time
// runs out. Zero or a negative duration gives an interval of 0, and the question answers itself
// with yes as soon as the event loop runs.
bool TvqWarningForm::OK(const QString &aWarning, int aDuration)
{
    lbCaption->setText(aWarning);
    MainTimer->setInterval(std::max(0, aDuration) * 1000);
    ProgressTimer->setInterval(std::max(0, aDuration) * 10);
    exec();
    return OKClicked;
}

// Stores the answer before ending the dialog, since OK reads OKClicked once exec returns. The
// visibility test keeps a late call from finishing a dialog that is already closed.
void TvqWarningForm::Answer(bool value)
{
    OKClicked = value;
    if (isVisible())
        done(value ? QDialog::Accepted : QDialog::Rejected);
}

// Each showing starts afresh with an empty bar and full time. OKClicked is cleared here, so a
// dismissal with Escape, which does not go through Answer, reads as no.
void TvqWarningForm::showEvent(QShowEvent *event)
{
    ProgressBar->setValue(0);
    OKClicked = false;
    MainTimer->start();
    ProgressTimer->start();
    TvqDialogForm::showEvent(event);
}

// Without stopping the timers, MainTimer would go on firing behind a closed window and set
// OKClicked to true.
void TvqWarningForm::hideEvent(QHideEvent *event)
{
    MainTimer->stop();
    ProgressTimer->stop();
    TvqDialogForm::hideEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TvqProgressForm

TvqProgressForm::TvqProgressForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqProgressForm");
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetClientSize(300, 56);
    setFixedSize(size());
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    Place(ProgressBar, 0, 0, 300, 25);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setFont(NamedFont(font().family(), 7));
    Place(btnCancel, 210, 32, 75, 22);
    // Only this button marks the run as cancelled. It stops no work itself: the caller has to look
    // at the flag and end its own loop.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        FFCancel = true;
        close();
    });
    m_centreOnMainWindow = true;
}

// Opens the window on the first call, updates the bar, and closes it at 100 or more. A hidden
// window counts as the start of a new run and clears the cancel flag, so a caller must read the
// flag after a cancel and before its next call. Values outside 0 to 100 are clamped for the bar,
// while the test for completion uses the value as passed.
void TvqProgressForm::Progress(int aProgressPercent)
{
    if (!isVisible()) {
        FFCancel = false;
        show();
        // The desktop's centre, not the main window's.
        if (QScreen *screen = this->screen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    ProgressBar->setValue(std::clamp(aProgressPercent, 0, 100));
    if (aProgressPercent >= 100) {
        if (GlobalDialogs())
            GlobalDialogs()->Beep();
        setWindowTitle(QStringLiteral("process complete"));
        SetApplicationHint(QStringLiteral("process complete"));
        close();
    }
}

// A click on the window itself dismisses it without setting the cancel flag. The next call to
// Progress brings it back.
void TvqProgressForm::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    close();
}

// ---------------------------------------------------------------------------------------------
// TvqSplashForm

TvqSplashForm::TvqSplashForm(QWidget *aOwner, const QString &aSplashImageFileName) : TvqDialogForm(aOwner)
{
    Traced("TvqSplashForm");
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    SetBackground(this, Qt::white);
    setFont(NamedFont(QStringLiteral("Tahoma"), InterfaceSettings().GUIFontSize));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    ImagePanel = new QFrame(this);
    ImagePanel->setFrameShape(QFrame::NoFrame);
    SetBackground(ImagePanel, Qt::white);
    auto *imageLayout = new QVBoxLayout(ImagePanel);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    SplashImage = new QLabel(ImagePanel);
    SplashImage->setAlignment(Qt::AlignCenter);
    SplashImage->setCursor(Qt::PointingHandCursor);
    imageLayout->addWidget(SplashImage);
    layout->addWidget(ImagePanel, 1);
    TextPanel = new QLabel(this);
    TextPanel->setFixedHeight(82);
    TextPanel->setAlignment(Qt::AlignCenter);
    TextPanel->setWordWrap(true);
    SetBackground(TextPanel, Qt::white);
    TextPanel->setFont(NamedFont(QStringLiteral("Calibri"), InterfaceSettings().GUIFontSize, true));
    SetTextColour(TextPanel, Qt::black);
    layout->addWidget(TextPanel);
    SplashImage->installEventFilter(this);

    const QString name =
        aSplashImageFileName.trimmed().isEmpty() ? QStringLiteral("SoftwareLogo.jpg") : aSplashImageFileName;
    m_imageFileName = QDir(TvqFrameworkFunctions::ApplicationPath()).filePath(name);
    QImageReader reader(m_imageFileName);
    // Reading is attempted only for a file that exists. A missing file and one that cannot be
    // decoded both end as a null image and take the fallback branch below.
    const QImage image = QFileInfo::exists(m_imageFileName) ? reader.read() : QImage();
    if (!image.isNull()) {
        m_imageLoaded = true;
        SplashImage->setPixmap(QPixmap::fromImage(image));
        // Image plus the 4-pixel margins on both sides, plus 82 for the text strip: a 600 x 400
        // picture gives a window of 608 x 490. The fallback uses the same sum for a 552 x 311
        // picture, giving 560 x 401.
        resize(image.width() + 8, image.height() + 82 + 8);
    } else {
        resize(552 + 8, 311 + 82 + 8);
        if (GlobalDialogs()) {
            GlobalDialogs()->Beep();
            GlobalDialogs()->ShowMessage(QStringLiteral("Unable to find image File: \r") + m_imageFileName);
        }
    }
    // Centring has to wait until the size is known from the image. The base form's own centring is
    // switched off, because it would use the active window rather than the primary screen.
    m_centreOnMainWindow = false;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    ApplyAlpha();
    Timer = new QTimer(this);
    Timer->setInterval(150);
    connect(Timer, &QTimer::timeout, this, &TvqSplashForm::TimerTick);
    Timer->start();
}

void TvqSplashForm::SetInformation(const QString &text)
{
    FInformation = text;
    TextPanel->setText(text);
}

// One step of the pulse, every 150 ms: opacity moves by 10 between 125 and 255. The clamps land
// exactly on the ends; 250 goes to 255, not 260. At an end the tick only turns the direction, so
// the extreme value is held for one extra tick. From 125 up to 255 takes 13 steps, close to two
// seconds.
void TvqSplashForm::TimerTick()
{
    if (GoingUp) {
        if (m_alpha >= 255)
            GoingUp = false;
        else
            m_alpha = std::min(255, m_alpha + 10);
    } else {
        if (m_alpha <= 125)
            GoingUp = true;
        else
            m_alpha = std::max(125, m_alpha - 10);
    }
    ApplyAlpha();
}

void TvqSplashForm::ApplyAlpha()
{
    setWindowOpacity(m_alpha / 255.0);
}

// A press on the picture closes the splash after a wait of 500. GlobalDialogs may be null, in
// which case it closes at once.
bool TvqSplashForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SplashImage && event->type() == QEvent::MouseButtonPress) {
        if (GlobalDialogs())
            GlobalDialogs()->Wait(500);
        close();
        return true;
    }
    return TvqDialogForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TvqRadioGroupForm

TvqRadioGroupForm::TvqRadioGroupForm(QWidget *aOwner, const QStringList &aRadioList) : TvqDialogForm(aOwner)
{
    Traced("TvqRadioGroupForm");
    Build(aRadioList, 650, 530, 550);
}

TvqRadioGroupForm::TvqRadioGroupForm(QWidget *aOwner, const TStringList &aList) : TvqDialogForm(aOwner)
{
    Traced("TvqRadioGroupForm");
    if (aList.Count() > 30 && GlobalDialogs())
        GlobalDialogs()->ShowMessage(QStringLiteral(
            "The list being used for selection is very long, all the items may not fit on the screen"));
    Build(aList.ToStringList(), 350, 230, 250);
}

// Lays out everything from the number of choices and the widest of them. The three designed widths
// grow together by the same amount, so the gap between group and buttons stays the same.
void TvqRadioGroupForm::Build(const QStringList &items, int windowWidth, int groupWidth, int buttonLeft)
{
    // One row of 25 per choice plus 25 for the frame title. The division below spreads what is
    // left after 20 pixels over the rows: four choices give a group of 125 and rows of 105 / 4 =
    // 26, the last ending at 18 + 104 = 122, still inside. An empty list skips the division, which
    // would otherwise be by zero.
    const int groupHeight = 25 * int(items.size()) + 25;
    RadioGroup = new QGroupBox(QStringLiteral("Please select a choice:"), this);
    RadioGroup->setFont(NamedFont(QStringLiteral("Tahoma"), 10));
    m_group = new QButtonGroup(this);
    const int itemHeight = items.isEmpty() ? 25 : (groupHeight - 20) / int(items.size());
    // The group grows to its longest choice, so that none is cut.
    int width = groupWidth;
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items[i], RadioGroup);
        width = std::max(width, button->sizeHint().width() + 16);
        // The button's id is its index in the list, and m_buttons is filled in the same order.
        // SelectedItem and SelectedString rely on the two matching.
        m_group->addButton(button, i);
        m_buttons.append(button);
    }
    const int wider = width - groupWidth;
    Place(RadioGroup, 8, 8, width, groupHeight);
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(8, 18 + i * itemHeight, width - 16, itemHeight);
    btnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"), this);
    btnOK->setFont(NamedFont(QStringLiteral("Tahoma"), 8, true));
    Place(btnOK, buttonLeft + wider, 11, 80, 40);
    btnOK->setEnabled(false);
    auto *btnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                      QStringLiteral("&Cancel"), this);
    btnCancel->setFont(btnOK->font());
    Place(btnCancel, buttonLeft + wider, 57, 80, 40);
    setTabOrder(RadioGroup, btnOK);
    setTabOrder(btnOK, btnCancel);
    // 89 is the height the two buttons need, from 8 down to 57 + 40 = 97, so a short list does not
    // cut off Cancel. The size is fixed afterwards because nothing here follows a resize.
    resize(windowWidth + wider, std::max(groupHeight, 89) + 25 + 2 * BorderWidth());
    setFixedSize(size());
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // OK is offered whenever a choice is selected, by a click or preselected by the caller.
    connect(m_group, &QButtonGroup::idToggled, this,
            [this] { btnOK->setEnabled(m_group->checkedId() >= 0); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

int TvqRadioGroupForm::SelectedItem() const
{
    return m_group->checkedId();
}

// An index outside the list clears the choice. An exclusive button group refuses to leave all of
// its buttons unchecked, so exclusivity is lifted for the loop and restored after it.
void TvqRadioGroupForm::SetSelectedItem(int index)
{
    if (index >= 0 && index < m_buttons.size()) {
        m_buttons[index]->setChecked(true);
        return;
    }
    m_group->setExclusive(false);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setChecked(false);
    m_group->setExclusive(true);
}

// The group reports -1 when nothing is chosen, and the text is then empty.
QString TvqRadioGroupForm::SelectedString() const
{
    const int index = SelectedItem();
    return index >= 0 ? m_buttons[index]->text() : QString();
}

// ---------------------------------------------------------------------------------------------
// TvqHeightWidthForm

TvqHeightWidthForm::TvqHeightWidthForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqHeightWidthForm");
    // Digits only, and an empty field is allowed so that the user can clear it and retype. One
    // validator serves both fields and belongs to the form.
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    auto makeEdit = [&](const QString &caption, int left, int top) {
        auto *label = new QLabel(caption, this);
        Place(label, left, top - 17, 120, 16);
        auto *edit = new QLineEdit(this);
        edit->setValidator(digits);
        Place(edit, left, top, 120, 21);
        label->setBuddy(edit);
        return edit;
    };
    leHeight = makeEdit(QStringLiteral("Height"), 12, 28);
    leWidth = makeEdit(QStringLiteral("Width"), 13, 74);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    Place(btnOK, 211, 9, 75, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    Place(btnCancel, 211, 40, 75, 25);
    setTabOrder(leHeight, leWidth);
    setTabOrder(leWidth, btnOK);
    setTabOrder(btnOK, btnCancel);
    resize(310, 115);
    setFixedSize(size());
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited is sent for the user's typing only, not for setText. That is what lets each field
    // rewrite the other without the two handlers calling each other in turn.
    connect(leHeight, &QLineEdit::textEdited, this, &TvqHeightWidthForm::HeightEdited);
    connect(leWidth, &QLineEdit::textEdited, this, &TvqHeightWidthForm::WidthEdited);
}

// An empty field, or a number too large for an int, reads as 0. Callers have to be ready for that
// value.
int TvqHeightWidthForm::SelectedHeight() const
{
    return leHeight->text().toInt();
}

// Sets the field and half of the reference ratio. Both setters have to be called with positive
// values before the two fields start to follow each other.
void TvqHeightWidthForm::SetSelectedHeight(int value)
{
    leHeight->setText(QString::number(value));
    RefHeight = value;
}

int TvqHeightWidthForm::SelectedWidth() const
{
    return leWidth->text().toInt();
}

void TvqHeightWidthForm::SetSelectedWidth(int value)
{
    leWidth->setText(QString::number(value));
    RefWidth = value;
}

// Scales the width from the reference size, not from the last value shown, so rounding does not
// build up while typing. With a reference of 600 high and 800 wide, 300 gives 400 and 100 gives
// 133, as the division drops the fraction. The product is formed in 64 bits, where an int could
// overflow. An empty or zero height leaves the width alone.
void TvqHeightWidthForm::HeightEdited()
{
    const qint64 h = leHeight->text().toLongLong();
    if (h > 0 && RefHeight > 0)
        leWidth->setText(QString::number(h * RefWidth / RefHeight));
}

void TvqHeightWidthForm::WidthEdited()
{
    const qint64 w = leWidth->text().toLongLong();
    if (w > 0 && RefWidth > 0)
        leHeight->setText(QString::number(w * RefHeight / RefWidth));
}

// ---------------------------------------------------------------------------------------------
// TvqFlowPanelForm

TvqFlowPanelForm::TvqFlowPanelForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqFlowPanelForm");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(BorderWidth(), BorderWidth(), BorderWidth(), BorderWidth());
    FlowPanel = new QFrame(this);
    FlowPanel->setFrameShape(QFrame::NoFrame);
    SetBackground(FlowPanel, BaseColour());
    // No pointer is kept because a layout built with a parent installs itself there and is freed
    // along with it. AddPanel reaches it through FlowPanel->layout().
    new TvqFlowLayout(FlowPanel);
    layout->addWidget(FlowPanel);
}

// Height comes before width in the parameters, the reverse of setFixedSize. The panel belongs to
// FlowPanel; the returned pointer is for further styling and must not be deleted while the layout
// is using it carelessly.
QFrame *TvqFlowPanelForm::AddPanel(const QString &aCaption, const QColor &aColor, int aHeight, int aWidth)
{
    auto *panel = new QLabel(aCaption, FlowPanel);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFixedSize(aWidth, aHeight);
    SetBackground(panel, aColor);
    FlowPanel->layout()->addWidget(panel);
    return panel;
}

// ---------------------------------------------------------------------------------------------
// Find and replace dialogs

namespace {
QGroupBox *MakeAboutBox(QWidget *parent)
{
    auto *box = new QGroupBox(QStringLiteral("About:"), parent);
    box->setObjectName(QStringLiteral("AboutBox"));
    SetBackground(box, Qt::white);
    return box;
}

// With no image resources available the label simply stays blank, and its place in the design is
// kept.
void SetLargePicture(QLabel *label, int index)
{
    if (TImageResourcesForm *images = ImageResources())
        label->setPixmap(images->ImageCollection->Pixmap(index));
}

QLabel *MakeInformation(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("InformationLabel"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
} // namespace

// Common ground of the find and replace windows: the two buttons, the history lists, the direction
// choice and the confirmation rule. It creates no AboutBox; the derived constructor has to do that
// before it calls BuildDirection or MakeHistoryBox, which both place their widgets in it.
TvqTextFindDialog::TvqTextFindDialog(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    // Disabled until UpdateOk sees a search text. The virtual getter behind it needs the derived
    // class's combo box, so it is not asked from this constructor.
    OkButton->setEnabled(false);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TvqTextFindDialog::BuildDirection(int left, int top, int width, int height)
{
    rgSearchDirection = new QGroupBox(QStringLiteral("Direction"), AboutBox);
    rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
    auto *row = new QHBoxLayout(rgSearchDirection);
    row->setContentsMargins(6, 0, 6, 0);
    // Sharing one parent makes the two buttons exclude each other, so checking one is enough to
    // clear the other. The setters for the direction rely on this.
    rbForward = new QRadioButton(QStringLiteral("&Forward"), rgSearchDirection);
    rbBackward = new QRadioButton(QStringLiteral("&Backward"), rgSearchDirection);
    row->addWidget(rbForward);
    row->addWidget(rbBackward);
    rbForward->setChecked(true);
    rgSearchDirection->setGeometry(left, top, width, height);
}

QComboBox *TvqTextFindDialog::MakeHistoryBox()
{
    auto *box = new QComboBox(AboutBox);
    box->setEditable(true);
    // The combo box must not add entries of its own when Enter is pressed. History is written in
    // one place, done, and only when the dialog is accepted.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setFont(NamedFont(InterfaceSettings().GUIFontName, InterfaceSettings().GUIFontSize));
    return box;
}

void TvqTextFindDialog::UpdateOk()
{
    OkButton->setEnabled(!GetSearchText().isEmpty());
}

// Puts the cursor in the first history box, which is the search text in both derived dialogs, and
// refreshes OK for a text set before showing.
void TvqTextFindDialog::showEvent(QShowEvent *event)
{
    TvqDialogForm::showEvent(event);
    const QList<QComboBox *> boxes = HistoryBoxes();
    if (!boxes.isEmpty())
        boxes.first()->setFocus();
    UpdateOk();
}

// Both exec and the scripted path in Execute end here. Accepting with an empty search text returns
// without calling the base, so the dialog stays open and its result is unchanged. Otherwise each
// box stores its text before the dialog closes.
void TvqTextFindDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        if (GetSearchText().isEmpty())
            return; // never confirmed without a search text
        for (QComboBox *box : HistoryBoxes()) {
            const QString text = box->currentText();
            // A text already in the list, compared with case, is left at its place and not moved
            // to the front. "Foo" and "foo" are two entries.
            if (box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
                continue;
            // Inserting, trimming and reselecting would each send change signals and run the OK
            // check on half-updated lists. The new text goes to the top and the oldest entries
            // fall off the end beyond kHistoryLength.
            const QSignalBlocker block(box);
            box->insertItem(0, text);
            while (box->count() > kHistoryLength)
                box->removeItem(box->count() - 1);
            box->setCurrentIndex(0);
        }
    }
    TvqDialogForm::done(result);
}

// Only keys present in the map are applied, so an answer may name just the fields it wants to
// change. The setters are virtual, and the derived dialogs extend this with their own check boxes.
void TvqTextFindDialog::ApplyAnswer(const QVariantMap &answer)
{
    if (answer.contains(QStringLiteral("SearchText")))
        SetSearchText(answer.value(QStringLiteral("SearchText")).toString());
    if (answer.contains(QStringLiteral("ReplaceText")))
        SetReplaceText(answer.value(QStringLiteral("ReplaceText")).toString());
    if (answer.contains(QStringLiteral("CaseSensitive")))
        SetCaseSensitive(answer.value(QStringLiteral("CaseSensitive")).toBool());
    if (answer.contains(QStringLiteral("SearchBackwards")))
        SetSearchBackwards(answer.value(QStringLiteral("SearchBackwards")).toBool());
}

// With a responder installed the dialog is answered without being shown. An invalid answer means
// cancelled, a map sets several fields, and anything else is taken as the search text.
bool TvqTextFindDialog::Execute()
{
    TvqGlobalDialogs *service = GlobalDialogs();
    if (service && service->Responder()) {
        const QVariant answer = service->Responder()->Respond(
            {TvqDialogKind::StringInput, windowTitle(), GetSearchText(), {}, {}});
        if (!answer.isValid())
            return false;
        if (answer.typeId() == QMetaType::QVariantMap)
            ApplyAnswer(answer.toMap());
        else
            SetSearchText(answer.toString());
        // The result is reset first because done refuses an empty search text and then leaves it
        // untouched. Without the reset, an acceptance from an earlier run would be reported again.
        setResult(QDialog::Rejected);
        done(QDialog::Accepted);
        return result() == QDialog::Accepted;
    }
    return exec() == QDialog::Accepted;
}

// TvqFindDialog

TvqFindDialog::TvqFindDialog(QWidget *aOwner) : TvqTextFindDialog(aOwner)
{
    Traced("TvqFindDialog");
    setWindowTitle(QStringLiteral("Search and find text"));
    SetBorderWidth(0);
    SetClientSize(480, 248);
    AboutBox = MakeAboutBox(this);
    Place(AboutBox, 10, 8, 448, 160);
    FindImage = new QLabel(AboutBox);
    FindImage->setObjectName(QStringLiteral("FindImage"));
    FindImage->setGeometry(4, 4, 64, 64);
    SetLargePicture(FindImage, 5);
    InformationLabel = MakeInformation(
        AboutBox,
        QStringLiteral("Enter the text to search for, the search direction, and whether the search should be "
                       "case-sensitive. Regular expressions can be used in searches."));
    InformationLabel->setGeometry(88, 11, 348, 52);
    TextComboBox = MakeHistoryBox();
    TextComboBox->setObjectName(QStringLiteral("TextComboBox"));
    TextComboBox->setGeometry(105, 82, 325, 26);
    TextToFindLabel = new QLabel(QStringLiteral("&Text to Find"), AboutBox);
    TextToFindLabel->setObjectName(QStringLiteral("TextToFindLabel"));
    TextToFindLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TextToFindLabel->setGeometry(2, 85, 98, 20);
    TextToFindLabel->setBuddy(TextComboBox);
    CaseSensitiveCheckBox = new QCheckBox(QStringLiteral("Case-Sensitive"), AboutBox);
    CaseSensitiveCheckBox->setObjectName(QStringLiteral("CaseSensitiveCheckBox"));
    CaseSensitiveCheckBox->setGeometry(14, 126, 104, 20);
    RegularExpressionCheckBox = new QCheckBox(QStringLiteral("&Regular expression"), AboutBox);
    RegularExpressionCheckBox->setObjectName(QStringLiteral("RegularExpressionCheckBox"));
    RegularExpressionCheckBox->setGeometry(120, 126, 130, 20);
    // The group has to exist before its size hint can be asked for, so it is built at the designed
    // place and moved further down.
    BuildDirection(253, 110, 177, 39);
    // The designed places, widened where the font needs more room than the design's.
    const int caseWidth = std::max(104, CaseSensitiveCheckBox->sizeHint().width());
    CaseSensitiveCheckBox->setGeometry(14, 126, caseWidth, 20);
    const int regexLeft = std::max(120, 14 + caseWidth + 8);
    const int regexWidth = std::max(130, RegularExpressionCheckBox->sizeHint().width());
    RegularExpressionCheckBox->setGeometry(regexLeft, 126, regexWidth, 20);
    const int directionLeft = std::max(253, regexLeft + regexWidth + 8);
    const int directionWidth = std::max(177, rgSearchDirection->sizeHint().width());
    rgSearchDirection->setGeometry(directionLeft, 110, directionWidth,
                                   std::max(39, rgSearchDirection->sizeHint().height()));
    const int extra = std::max(0, directionLeft + directionWidth + 18 - 448);
    SetClientSize(480 + extra, 248);
    Place(AboutBox, 10, 8, 448 + extra, 160);
    TextComboBox->setGeometry(105, 82, 325 + extra, 26);
    Place(OkButton, 280 + extra, 170, 80, 35);
    Place(CancelButton, 378 + extra, 170, 80, 35);
    setTabOrder(CaseSensitiveCheckBox, RegularExpressionCheckBox);
    setTabOrder(RegularExpressionCheckBox, TextComboBox);
    setTabOrder(TextComboBox, rbForward);
    // Two signals are needed: one for typing, one for picking an entry from the history.
    connect(TextComboBox, &QComboBox::editTextChanged, this, &TvqFindDialog::UpdateOk);
    connect(TextComboBox, &QComboBox::currentIndexChanged, this, &TvqFindDialog::UpdateOk);
}

bool TvqFindDialog::GetCaseSensitive() const
{
    return CaseSensitiveCheckBox->isChecked();
}

bool TvqFindDialog::GetSearchBackwards() const
{
    return rbBackward->isChecked();
}

QString TvqFindDialog::GetSearchText() const
{
    return TextComboBox->currentText();
}

void TvqFindDialog::SetCaseSensitive(bool aValue)
{
    CaseSensitiveCheckBox->setChecked(aValue);
}

void TvqFindDialog::SetSearchBackwards(bool aValue)
{
    (aValue ? rbBackward : rbForward)->setChecked(true);
}

// Updates OK directly as well, so the button is right even when the new text equals the old one
// and no signal is sent.
void TvqFindDialog::SetSearchText(const QString &aValue)
{
    TextComboBox->setEditText(aValue);
    UpdateOk();
}

// The order matters: showEvent gives the focus to the first box.
QList<QComboBox *> TvqFindDialog::HistoryBoxes() const
{
    return {TextComboBox};
}

void TvqFindDialog::ApplyAnswer(const QVariantMap &answer)
{
    TvqTextFindDialog::ApplyAnswer(answer);
    if (answer.contains(QStringLiteral("RegularExpression")))
        RegularExpressionCheckBox->setChecked(answer.value(QStringLiteral("RegularExpression")).toBool());
}

// TvqReplaceDialog

TvqReplaceDialog::TvqReplaceDialog(QWidget *aOwner) : TvqTextFindDialog(aOwner)
{
    Traced("TvqReplaceDialog");
    setWindowTitle(QStringLiteral("Find and Replace Text"));
    SetBorderWidth(0);
    SetClientSize(580, 350);
    AboutBox = MakeAboutBox(this);
    Place(AboutBox, 10, 8, 551, 270);
    ReplaceImage = new QLabel(AboutBox);
    ReplaceImage->setObjectName(QStringLiteral("ReplaceImage"));
    ReplaceImage->setGeometry(12, 30, 64, 64);
    SetLargePicture(ReplaceImage, 5);
    InformationLabel = MakeInformation(
        AboutBox,
        QStringLiteral(
            "Enter the text to search and replace, the search direction, and whether the search should be "
            "case-sensitive. Use the other two check boxes to indicate whether all occurrences should be "
            "replaced, or just one, and whether to have the dialog displayed for every replace operation."));
    InformationLabel->setGeometry(88, 26, 450, 80);
    SearchComboBox = MakeHistoryBox();
    SearchComboBox->setObjectName(QStringLiteral("SearchComboBox"));
    SearchComboBox->setGeometry(104, 110, 430, 26);
    ReplaceComboBox = MakeHistoryBox();
    ReplaceComboBox->setObjectName(QStringLiteral("ReplaceComboBox"));
    ReplaceComboBox->setGeometry(104, 152, 430, 26);
    TextToFind = new QLabel(QStringLiteral("Text to &Find"), AboutBox);
    TextToFind->setObjectName(QStringLiteral("TextToFind"));
    TextToFind->setGeometry(22, 113, 80, 20);
    TextToFind->setBuddy(SearchComboBox);
    ReplaceLabel = new QLabel(QStringLiteral("&Replace With"), AboutBox);
    ReplaceLabel->setObjectName(QStringLiteral("ReplaceLabel"));
    ReplaceLabel->setGeometry(17, 156, 85, 20);
    ReplaceLabel->setBuddy(ReplaceComboBox);
    CaseSensitiveCheckBox = new QCheckBox(QStringLiteral("Case-Sensitive"), AboutBox);
    CaseSensitiveCheckBox->setObjectName(QStringLiteral("CaseSensitiveCheckBox"));
    CaseSensitiveCheckBox->setGeometry(200, 210, 120, 20);
    BuildDirection(329, 194, 166, 39);
    // The group was built at its designed size; it is widened here if the font needs more room,
    // keeping its top left corner.
    rgSearchDirection->resize(std::max(166, rgSearchDirection->sizeHint().width()),
                              std::max(39, rgSearchDirection->sizeHint().height()));
    PromptOnReplaceCheckBox = new QCheckBox(QStringLiteral("Prompt On Replace"), AboutBox);
    PromptOnReplaceCheckBox->setObjectName(QStringLiteral("PromptOnReplaceCheckBox"));
    PromptOnReplaceCheckBox->setGeometry(200, 240, 140, 20);
    PromptOnReplaceCheckBox->setChecked(true);
    ReplaceAllCheckBox = new QCheckBox(QStringLiteral("Replace All Occurrences"), AboutBox);
    ReplaceAllCheckBox->setObjectName(QStringLiteral("ReplaceAllCheckBox"));
    ReplaceAllCheckBox->setGeometry(342, 240, 180, 20);
    ReplaceAllCheckBox->setChecked(true);
    // Widens each check box to its text, keeping the designed width as a minimum and the height as
    // it is.
    for (QWidget *w :
         {static_cast<QWidget *>(CaseSensitiveCheckBox), static_cast<QWidget *>(PromptOnReplaceCheckBox),
          static_cast<QWidget *>(ReplaceAllCheckBox)})
        w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
    // Uses the widened box to its left. QRect::right() is the last pixel inside, so a box at 200
    // that is 140 wide ends at 339 and this one starts at 349.
    ReplaceAllCheckBox->move(std::max(342, PromptOnReplaceCheckBox->geometry().right() + 10), 240);
    Place(OkButton, 395, 284, 75, 25);
    Place(CancelButton, 477, 284, 75, 25);
    setTabOrder(SearchComboBox, ReplaceComboBox);
    setTabOrder(ReplaceComboBox, OkButton);
    setTabOrder(OkButton, CancelButton);
    setTabOrder(CancelButton, CaseSensitiveCheckBox);
    connect(SearchComboBox, &QComboBox::editTextChanged, this, &TvqReplaceDialog::UpdateOk);
    connect(SearchComboBox, &QComboBox::currentIndexChanged, this, &TvqReplaceDialog::UpdateOk);
}

bool TvqReplaceDialog::GetCaseSensitive() const
{
    return CaseSensitiveCheckBox->isChecked();
}

QString TvqReplaceDialog::GetReplaceText() const
{
    return ReplaceComboBox->currentText();
}

bool TvqReplaceDialog::GetSearchBackwards() const
{
    return rbBackward->isChecked();
}

QString TvqReplaceDialog::GetSearchText() const
{
    return SearchComboBox->currentText();
}

void TvqReplaceDialog::SetCaseSensitive(bool aValue)
{
    CaseSensitiveCheckBox->setChecked(aValue);
}

void TvqReplaceDialog::SetReplaceText(const QString &aValue)
{
    ReplaceComboBox->setEditText(aValue);
}

void TvqReplaceDialog::SetSearchBackwards(bool aValue)
{
    (aValue ? rbBackward : rbForward)->setChecked(true);
}

void TvqReplaceDialog::SetSearchText(const QString &aValue)
{
    SearchComboBox->setEditText(aValue);
    UpdateOk();
}

// The search text comes first, so it gets the focus. Both boxes keep a history, and an empty
// replacement is stored like any other text.
QList<QComboBox *> TvqReplaceDialog::HistoryBoxes() const
{
    return {SearchComboBox, ReplaceComboBox};
}

void TvqReplaceDialog::ApplyAnswer(const QVariantMap &answer)
{
    TvqTextFindDialog::ApplyAnswer(answer);
    if (answer.contains(QStringLiteral("ReplaceAll")))
        ReplaceAllCheckBox->setChecked(answer.value(QStringLiteral("ReplaceAll")).toBool());
    if (answer.contains(QStringLiteral("PromptOnReplace")))
        PromptOnReplaceCheckBox->setChecked(answer.value(QStringLiteral("PromptOnReplace")).toBool());
}

// TvqConfirmReplaceDialog

TvqConfirmReplaceDialog::TvqConfirmReplaceDialog(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    Traced("TvqConfirmReplaceDialog");
    // PrepareShow places the window beside the text in question; centring on the first show would
    // move it away.
    m_centreOnMainWindow = false;
    setWindowTitle(QStringLiteral("Confirm Replace"));
    SetBorderWidth(0);
    SetClientSize(340, 142);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Place(Image1, 4, 4, 64, 64);
    SetLargePicture(Image1, 5);
    lblConfirmation = new QLabel(QStringLiteral("Confirm Replace"), this);
    lblConfirmation->setObjectName(QStringLiteral("lblConfirmation"));
    lblConfirmation->setWordWrap(true);
    Place(lblConfirmation, 78, 12, 250, 48);
    struct Button
    {
        // Points at the member that receives the button, so one loop can create, place and connect
        // all of them.
        QPushButton **Field;
        const char *Caption;
        int Left;
        TvqConfirmReplace Answer;
    };
    const Button buttons[] = {{&btnReplace, "&Yes", 8, TvqConfirmReplace::Yes},
                              {&btnSkip, "&No", 87, TvqConfirmReplace::No},
                              {&btnCancel, "&Cancel", 166, TvqConfirmReplace::Cancel},
                              {&btnReplaceAll, "Yes to &all", 245, TvqConfirmReplace::YesToAll}};
    for (const Button &b : buttons) {
        *b.Field = new QPushButton(QString::fromLatin1(b.Caption), this);
        Place(*b.Field, b.Left, 78, 75, 23);
        // The offset of 100 keeps the answers apart from QDialog's own results, 0 for rejected and
        // 1 for accepted. Otherwise Escape would look the same as the answer numbered 0.
        const int code = 100 + int(b.Answer);
        connect(*b.Field, &QPushButton::clicked, this, [this, code] { done(code); });
    }
    btnReplace->setDefault(true);
}

// Call before Execute. The window is kept off the text being replaced, which lies between Y1 and
// Y2, and is fitted to the width of the editor. All coordinates must share one system, the
// screen's for a top-level window.
void TvqConfirmReplaceDialog::PrepareShow(const QRect &aEditorRect, int X, int Y1, int Y2,
                                          const QString &aReplaceText)
{
    lblConfirmation->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(aReplaceText));
    const int W = width();
    const int EW = aEditorRect.width();
    // A window wider than the editor is centred over it. Otherwise X is kept unless the window
    // would pass the right edge: with an editor from 0 to 800, a width of 340 and X = 600, the end
    // would be 940, so X becomes 460.
    if (W >= EW)
        X = aEditorRect.left() - (W - EW) / 2;
    else if (X + W > aEditorRect.right() + 1)
        X = aEditorRect.right() + 1 - W;
    const int EH = aEditorRect.height();
    // Normally 4 pixels below the text. When the text ends in the lower third of the editor, the
    // window goes 4 pixels above it: for an editor 600 high at 0, the limit is 400, so Y1 = 430
    // and Y2 = 450 with a height of 142 give a top of 284.
    const int top = Y2 > aEditorRect.top() + qRound(EH * 2.0 / 3.0) ? Y1 - height() - 4 : Y2 + 4;
    move(X, top);
}

// A responder gets the four captions and answers with an index, which is converted straight to the
// enum. The captions must therefore stay in the order of the enum's values. An invalid answer is
// read as 2, the Cancel entry, and an index outside 0 to 3 cancels too.
TvqConfirmReplace TvqConfirmReplaceDialog::Execute()
{
    TvqGlobalDialogs *service = GlobalDialogs();
    if (service && service->Responder()) {
        const QStringList items{QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("&Cancel"),
                                QStringLiteral("Yes to &all")};
        const QVariant answer = service->Responder()->Respond(
            {TvqDialogKind::PickOne, windowTitle(), lblConfirmation->text(), items, 0});
        const int index = answer.isValid() ? answer.toInt() : 2;
        return index >= 0 && index <= 3 ? TvqConfirmReplace(index) : TvqConfirmReplace::Cancel;
    }
    const int code = exec();
    // Any code outside the four answers, such as the 0 from Escape, is taken as Cancel, so
    // dismissing the window does not replace anything.
    return code >= 100 && code <= 103 ? TvqConfirmReplace(code - 100) : TvqConfirmReplace::Cancel;
}
