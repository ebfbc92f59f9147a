#include "forms/uGrids.h"

#include "controls/uEditControls.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uHelpContext.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Format.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// A grid's columns are fitted to the values of its first rows, as many as these.
constexpr int FitRowsMeasured = 50;

void Trace(const QString &aText)
{
    DebugLog(aText);
}

struct TUnitTrace
{
    TUnitTrace() { Trace(QStringLiteral("uGrids Initialization")); }
    ~TUnitTrace() { Trace(QStringLiteral("uGrids Finalization")); }
};

QFont GridFont()
{
    // The main window's font a size up, once there is a main window; the settings' before.
    if (const QWidget *main = ApplicationMainForm()) {
        QFont f = main->font();
        if (f.pointSize() > 0)
            f.setPointSize(f.pointSize() + 1);
        return f;
    }
    TvqSystemSettings *s = SystemSettings();
    QFont f = QApplication::font();
    if (s && !s->GUIFontName.isEmpty())
        f.setFamily(s->GUIFontName);
    f.setPointSize(s ? s->GUIGridFontSize : 9);
    return f;
}

// Where a group row's arrow and caption start: at its level's indent from the left of the first
// visible column, kept in sight when the rows are scrolled sideways.
int GroupCaptionLeft(const QTableView *aView, int aLevel)
{
    const QHeaderView *h = aView->horizontalHeader();
    int first = -1;
    for (int v = 0; v < h->count() && first < 0; ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            first = h->logicalIndex(v);
    return qMax(0, first >= 0 ? aView->columnViewportPosition(first) : 0) + 4 + aLevel * 16;
}

// ---------------------------------------------------------------------------------------------
// Group rows painted across the row, their summaries in their columns.

class TGridDelegate : public QStyledItemDelegate
{
  public:
    TGridDelegate(TvqDataGrid *aGrid) : QStyledItemDelegate(aGrid), FGrid(aGrid) {}

    void paint(QPainter *aPainter, const QStyleOptionViewItem &aOption,
               const QModelIndex &aIndex) const override
    {
        const int kind = aIndex.data(TvqGridViewModel::RowKindRole).toInt();
        if (kind == TvqGridViewModel::rkData) {
            QStyledItemDelegate::paint(aPainter, aOption, aIndex);
            return;
        }
        const TvqGridStyles *styles = FGrid->GridStyles();
        const bool header = kind == TvqGridViewModel::rkGroupHeader;
        const TvqGridStyle &look = header ? styles->GroupHeader : styles->GroupFooter;
        const bool selected = aOption.state & QStyle::State_Selected;
        aPainter->save();
        aPainter->fillRect(aOption.rect, selected ? styles->Selection.Background : look.Background);
        aPainter->setPen(look.Text);
        aPainter->setClipRect(aOption.rect);
        int captionEnd = -1;
        if (header) {
            // The caption runs across the cells.
            QTableView *view = FGrid->GridView();
            const int x = GroupCaptionLeft(view, aIndex.data(TvqGridViewModel::GroupLevelRole).toInt());
            const bool open = static_cast<TvqGridViewModel *>(view->model())->IsExpanded(aIndex.row());
            QFont bold = look.Font;
            bold.setBold(true);
            aPainter->setFont(bold);
            const QString caption = QString(open ? u'\u25BE' : u'\u25B8') + u' ' +
                                    aIndex.data(TvqGridViewModel::GroupCaptionRole).toString();
            const QRect r(x, aOption.rect.top(), 4000, aOption.rect.height());
            aPainter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, caption);
            captionEnd = x + QFontMetrics(bold).horizontalAdvance(caption) + 8;
        }
        const QString sum = aIndex.data(Qt::DisplayRole).toString();
        if (!sum.isEmpty() && aOption.rect.left() >= captionEnd) {
            aPainter->setFont(look.Font);
            aPainter->drawText(aOption.rect.adjusted(2, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, sum);
        }
        aPainter->restore();
    }

    // A date cell is typed as text in the user's short date format, read as the edit forms'
    // date editors read it: the platform's date editor would start an empty cell at 1/1/2000
    // and swallow the separators typed.
    QWidget *createEditor(QWidget *aParent, const QStyleOptionViewItem &aOption,
                          const QModelIndex &aIndex) const override
    {
        if (!IsDateCell(aIndex)) {
            QWidget *editor = QStyledItemDelegate::createEditor(aParent, aOption, aIndex);
            // A text cell takes no more than its column holds, as the edit forms' editors do.
            if (auto *text = qobject_cast<QLineEdit *>(editor))
                LimitToField(*text, FieldOf(aIndex));
            // A choice picked with the mouse goes into the cell as one taken with Enter does, so
            // a button clicked next (which takes no focus) finds it there.
            if (auto *list = qobject_cast<QComboBox *>(editor)) {
                // The editor is made by a const call; its signals are the delegate's own.
                auto *self = const_cast<TGridDelegate *>(this);
                connect(list, &QComboBox::activated, self, [self, list] {
                    emit self->commitData(list);
                    emit self->closeEditor(list, QAbstractItemDelegate::NoHint);
                });
            }
            return editor;
        }
        auto *edit = new QLineEdit(aParent);
        edit->setFrame(false);
        return edit;
    }

    void setEditorData(QWidget *aEditor, const QModelIndex &aIndex) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(aEditor);
        if (!edit || !IsDateCell(aIndex)) {
            QStyledItemDelegate::setEditorData(aEditor, aIndex);
            return;
        }
        edit->setText(aIndex.data(Qt::DisplayRole).toString());
        edit->selectAll();
    }

    void setModelData(QWidget *aEditor, QAbstractItemModel *aModel, const QModelIndex &aIndex) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(aEditor);
        if (!edit || !IsDateCell(aIndex)) {
            QStyledItemDelegate::setModelData(aEditor, aModel, aIndex);
            return;
        }
        const QString text = edit->text().trimmed();
        QDate date;
        if (text.isEmpty())
            aModel->setData(aIndex, QVariant(), Qt::EditRole);
        else if (TryTextToDate(text, date))
            aModel->setData(aIndex, date, Qt::EditRole);
        // Text that is no date leaves the cell as it was.
    }

  private:
    const TField *FieldOf(const QModelIndex &aIndex) const
    {
        const QVector<TvqGridColumn> &columns = FGrid->Model()->Columns();
        const TDataSet *ds = FGrid->Model()->DataSet();
        if (!ds || aIndex.column() < 0 || aIndex.column() >= columns.size())
            return nullptr;
        return ds->FindField(columns[aIndex.column()].FieldName);
    }

    bool IsDateCell(const QModelIndex &aIndex) const
    {
        const QVector<TvqGridColumn> &columns = FGrid->Model()->Columns();
        return aIndex.column() >= 0 && aIndex.column() < columns.size() &&
               columns[aIndex.column()].Kind == TvqColumnKind::Date;
    }

    TvqDataGrid *FGrid;
};

// The footer strip: one summary per column, kept under its header section.
class TGridFooter : public QWidget
{
  public:
    TGridFooter(TvqDataGrid *aGrid) : QWidget(aGrid), FGrid(aGrid)
    {
        setObjectName(QStringLiteral("FooterStrip"));
        setFixedHeight(QFontMetrics(aGrid->GridStyles()->Footer.Font).height() + 8);
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const TvqGridStyle &look = FGrid->GridStyles()->Footer;
        p.fillRect(rect(), look.Background);
        p.setFont(look.Font);
        p.setPen(look.Text);
        // The sums run over every row: a new result shows its rows first and its sums a moment
        // later, so a big result does not hold up its first screen.
        constexpr int SumAtOnce = 20000; // rows; a smaller result shows its sums with its rows
        if (!FGrid->ViewModel()->FooterReady() && FGrid->ViewModel()->Source()->rowCount() > SumAtOnce) {
            if (!FPending) {
                FPending = true;
                QTimer::singleShot(0, this, [this] {
                    FPending = false;
                    FGrid->ViewModel()->FooterValue(0);
                    update();
                });
            }
            return;
        }
        QTableView *view = FGrid->GridView();
        QHeaderView *h = view->horizontalHeader();
        // The viewport and the strip are both inside the grid.
        const int offset = view->viewport()->mapTo(FGrid, QPoint(0, 0)).x() - x();
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            const QString text = FGrid->ViewModel()->FooterText(c);
            if (text.isEmpty())
                continue;
            const QRect cell(offset + h->sectionViewportPosition(c), 2, h->sectionSize(c), height() - 4);
            p.setPen(QColor(0xB0, 0xB0, 0xB0));
            p.drawRect(cell.adjusted(1, 0, -2, -1));
            p.setPen(look.Text);
            p.drawText(cell.adjusted(2, 0, -5, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }

  private:
    TvqDataGrid *FGrid;
    bool FPending = false;
};

QString LayoutSection(const QString &aIniName)
{
    return (aIniName.isEmpty() ? QStringLiteral("Grid") : aIniName) + QStringLiteral("View");
}

} // namespace

static TUnitTrace UnitTrace;

// ---------------------------------------------------------------------------------------------
// TvqGridStyles

TvqGridStyles::TvqGridStyles(QObject *aOwner) : QObject(aOwner)
{
    FFont = GridFont();
    FontName = FFont.family();
    FontSize = FFont.pointSize();
    Build();
}

void TvqGridStyles::SetFont(const QFont &aFont)
{
    FFont = aFont;
    FontName = aFont.family();
    FontSize = aFont.pointSize();
    Build();
}

void TvqGridStyles::Build()
{
    const auto font = [this](int aDelta, bool aBold = false) {
        QFont f = FFont;
        f.setPointSize(qMax(4, FontSize + aDelta));
        f.setBold(aBold);
        return f;
    };
    Header = {Qt::black, Qt::white, font(-1, true)};
    Footer = {QColor(0xE5, 0xE5, 0xE5), Qt::black, font(0)};
    GridBody = GridOdd = GroupFooter = {Qt::white, Qt::black, font(0)};
    GridEven = {QColor(0xD3, 0xE4, 0xF8), Qt::black, font(0)};
    GroupHeader = {QColor(0xE5, 0xE5, 0xE5), Qt::black, font(0)};
    Selection = {QColor(0xE6, 0xE6, 0xE6), Qt::black, font(0)};
    IDColumn = {QColor(), QColor(0x80, 0x00, 0x00), font(-1)};
    ColorColumn = {Qt::white, Qt::white, font(-1)};
    MemoColumn = {Qt::white, QColor(), font(0)};
    QFont courier(QStringLiteral("Courier New"), FontSize);
    courier.setStyleHint(QFont::Monospace);
    SQLColumn = {Qt::white, QColor(), courier};
    MoneyColumn = {QColor(0xC0, 0xDC, 0xC0), QColor(), font(0)};
    FloatColumn = FloatColumn4Dec = {QColor(0xF0, 0xF0, 0xF0), QColor(), font(0)};
}

TvqCellLook TvqGridStyles::LookFor(TvqColumnKind aKind) const
{
    const TvqGridStyle *s = nullptr;
    switch (aKind) {
    case TvqColumnKind::ID:
        s = &IDColumn;
        break;
    case TvqColumnKind::Colour:
        s = &ColorColumn;
        break;
    case TvqColumnKind::Memo:
        s = &MemoColumn;
        break;
    case TvqColumnKind::SQLMemo:
        s = &SQLColumn;
        break;
    case TvqColumnKind::Money:
        s = &MoneyColumn;
        break;
    case TvqColumnKind::Float:
        s = &FloatColumn;
        break;
    default:
        break;
    }
    TvqCellLook look;
    if (s) {
        look.Background = s->Background;
        look.Text = s->Text;
        look.Font = s->Font;
        look.HasFont = true;
    }
    return look;
}

// ---------------------------------------------------------------------------------------------
// TvqGridFilterPanel

TvqGridFilterPanel::TvqGridFilterPanel(QWidget *aOwner, TDataSet *aDataset)
    : QFrame(aOwner), FDataset(aDataset)
{
    setObjectName(QStringLiteral("GridFilterPanel"));
    setFixedHeight(28);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(p);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setFixedHeight(24);
    SearchEdit->setMinimumWidth(160);
    SearchEdit->setPlaceholderText(QStringLiteral("type to search"));
    QPalette ep = SearchEdit->palette();
    ep.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    SearchEdit->setPalette(ep);
    if (TvqSystemSettings *s = SystemSettings()) {
        QFont f = SearchEdit->font();
        if (!s->GUIFontName.isEmpty())
            f.setFamily(s->GUIFontName);
        f.setPointSize(s->GUIFontSize);
        SearchEdit->setFont(f);
    }
    SearchEdit->setToolTip(QStringLiteral("press enter to run search, escape to clear search"));
    SearchEdit->installEventFilter(this);
    row->addWidget(SearchEdit, 1);
    SearchBtn = new QToolButton(this);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    SearchBtn->setFixedSize(36, 24);
    SearchBtn->setIcon(ToolbarIcon(80));
    SearchBtn->setToolTip(QStringLiteral("run search"));
    SearchBtn->setEnabled(false);
    ClearBtn = new QToolButton(this);
    ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    ClearBtn->setFixedSize(36, 24);
    ClearBtn->setIcon(ToolbarIcon(220));
    ClearBtn->setToolTip(QStringLiteral("clear search"));
    ClearBtn->setEnabled(false);
    row->addWidget(SearchBtn);
    row->addWidget(ClearBtn);
    connect(SearchBtn, &QToolButton::clicked, this, &TvqGridFilterPanel::RunFilter);
    connect(ClearBtn, &QToolButton::clicked, this, &TvqGridFilterPanel::ClearFilter);
    connect(SearchEdit, &QLineEdit::returnPressed, this, &TvqGridFilterPanel::RunFilter);
}

void TvqGridFilterPanel::SetDataset(TDataSet *aDataset)
{
    if (FDataset != aDataset)
        FFilterStr.clear();
    FDataset = aDataset;
}

QString TvqGridFilterPanel::FilterStr()
{
    if (!FDataset || !FDataset->Active())
        return QString();
    if (FFilterStr.isEmpty()) {
        // In the dataset's own filter language (no casts: LIKE reads numbers and dates as text).
        QStringList conditions;
        for (TField *f : FDataset->Fields()) {
            switch (f->DataType()) {
            case ftBlob:
            case ftBytes:
            case ftBoolean:
                continue;
            default:
                break;
            }
            if (f->FieldName().contains(QLatin1String("FullName")) || f->FieldName().contains(u'"'))
                continue;
            // A "%" in a name is a character of the template, not a format marker.
            conditions << u'"' + QString(f->FieldName()).replace(u'%', QLatin1String("%%")) +
                              QStringLiteral("\" LIKE '%%%0:s%%' ESCAPE '='");
        }
        FFilterStr = conditions.join(QStringLiteral(" OR "));
    }
    return FFilterStr;
}

void TvqGridFilterPanel::RunFilter()
{
    if (!FDataset || !FDataset->Active())
        return;
    const QString text = SearchEdit->text();
    try {
        if (text.isEmpty() || FilterStr().isEmpty()) {
            FDataset->SetFiltered(false);
            return;
        }
        // The typed text only ever sits inside the quoted pattern.
        FDataset->SetFilter(Format(FilterStr(), {TvqDBObject::QuickSearchPattern(text)}));
        FDataset->SetFiltered(true);
    } catch (const std::exception &e) {
        ShowTimedMessage(QString::fromUtf8(e.what()));
    }
}

void TvqGridFilterPanel::ClearFilter()
{
    SearchEdit->clear();
    if (FDataset && FDataset->Active()) {
        FDataset->SetFilter(QString());
        FDataset->SetFiltered(false);
    }
    SearchBtn->setEnabled(false);
    ClearBtn->setEnabled(false);
}

bool TvqGridFilterPanel::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == SearchEdit) {
        if (aEvent->type() == QEvent::FocusIn) {
            SearchBtn->setEnabled(true);
            ClearBtn->setEnabled(true);
        } else if (aEvent->type() == QEvent::FocusOut && SearchEdit->text().isEmpty()) {
            SearchBtn->setEnabled(false);
            ClearBtn->setEnabled(false);
        } else if (aEvent->type() == QEvent::KeyPress &&
                   static_cast<QKeyEvent *>(aEvent)->key() == Qt::Key_Escape) {
            ClearFilter();
            return true;
        }
    }
    return QFrame::eventFilter(aWatched, aEvent);
}

// ---------------------------------------------------------------------------------------------
// TvqGridTableView

TvqGridTableView::TvqGridTableView(TvqDataGrid *aGrid) : QTableView(aGrid), FGrid(aGrid)
{
    setMouseTracking(true);
}

void TvqGridTableView::keyPressEvent(QKeyEvent *aEvent)
{
    const QModelIndex current = currentIndex();
    auto *vm = FGrid->ViewModel();
    if (current.isValid() && vm->RowKind(current.row()) == TvqGridViewModel::rkGroupHeader) {
        switch (aEvent->key()) {
        case Qt::Key_Right:
        case Qt::Key_Plus:
            vm->SetExpanded(current.row(), true);
            setCurrentIndex(vm->index(current.row(), current.column()));
            return;
        case Qt::Key_Left:
        case Qt::Key_Minus:
            vm->SetExpanded(current.row(), false);
            setCurrentIndex(vm->index(current.row(), current.column()));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FGrid->ToggleGroupRow(current.row());
            return;
        default:
            break;
        }
    }
    if (aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter) {
        FEnterPressed = true; // opens the record on release
        return;
    }
    if (aEvent->matches(QKeySequence::Copy)) {
        FGrid->CopySelected();
        return;
    }
    QTableView::keyPressEvent(aEvent);
}

void TvqGridTableView::keyReleaseEvent(QKeyEvent *aEvent)
{
    QTableView::keyReleaseEvent(aEvent);
    if ((aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter) && !aEvent->isAutoRepeat()) {
        if (!std::exchange(FEnterPressed, false))
            return;
        const QModelIndex current = currentIndex();
        if (current.isValid() && FGrid->ViewModel()->RowKind(current.row()) != TvqGridViewModel::rkData)
            return;
        if (!FGrid->GetTableName().isEmpty() || FGrid->OnDblClick)
            FGrid->ShowLinkedObject();
    }
}

void TvqGridTableView::focusOutEvent(QFocusEvent *aEvent)
{
    FEnterPressed = false;
    QTableView::focusOutEvent(aEvent);
}

void TvqGridTableView::mouseDoubleClickEvent(QMouseEvent *aEvent)
{
    const QModelIndex at = indexAt(aEvent->position().toPoint());
    if (at.isValid() && FGrid->ViewModel()->RowKind(at.row()) == TvqGridViewModel::rkGroupHeader) {
        FGrid->ToggleGroupRow(at.row());
        return;
    }
    FGrid->MostRecentCellHitTest = at;
    FGrid->DblClick();
}

void TvqGridTableView::mouseMoveEvent(QMouseEvent *aEvent)
{
    FGrid->MostRecentCellHitTest = indexAt(aEvent->position().toPoint());
    QTableView::mouseMoveEvent(aEvent);
}

void TvqGridTableView::mousePressEvent(QMouseEvent *aEvent)
{
    const QModelIndex at = indexAt(aEvent->position().toPoint());
    // A click on a group row's arrow opens or closes it.
    if (at.isValid() && FGrid->ViewModel()->RowKind(at.row()) == TvqGridViewModel::rkGroupHeader) {
        const int x = GroupCaptionLeft(this, at.data(TvqGridViewModel::GroupLevelRole).toInt());
        const int px = int(aEvent->position().x());
        if (px >= x - 4 && px <= x + 14) {
            FGrid->ToggleGroupRow(at.row());
            return;
        }
    }
    QTableView::mousePressEvent(aEvent);
}

// ---------------------------------------------------------------------------------------------
// TvqDataGrid

std::function<void(int, const QString &, int)> &TvqDataGrid::ReportRunner()
{
    static std::function<void(int, const QString &, int)> runner;
    return runner;
}

std::function<void(TDataSet *, const QString &)> &TvqDataGrid::MemoViewer()
{
    static std::function<void(TDataSet *, const QString &)> viewer;
    return viewer;
}

TvqDataGrid::TvqDataGrid(QWidget *aOwner) : QFrame(aOwner), FIni(std::make_unique<TvqMemIni>())
{
    setObjectName(QString::fromLatin1(metaObject()->className()) + TvqFrameworkFunctions::GetUniqueName());
    FStyles = new TvqGridStyles(this);
    FModel = new TvqGridModel(this);
    FViewModel = new TvqGridViewModel(FModel, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FOptions = new TvqPopupMenu(this);
    FToolbar = new TvqToolbar(this);
    FToolbar->setObjectName(QStringLiteral("GridToolbar"));
    QPalette tp = FToolbar->palette();
    tp.setColor(QPalette::Window, QColor(0xC1, 0xA9, 0x93));
    FToolbar->setPalette(tp);
    FToolbar->setAutoFillBackground(true);
    layout->addWidget(FToolbar);
    CreateView();
    CreateMenus();
    SetQ(new TvqQuery(this));
    FQ->setObjectName(QString::fromLatin1(metaObject()->className()) + objectName() +
                      TvqFrameworkFunctions::GetUniqueName());
}

TvqDataGrid::~TvqDataGrid()
{
    // Unbind before the query and the model go, and without rebuilding panels of a grid that is
    // going (its window may be half destroyed already).
    disconnect(FViewModel, nullptr, this, nullptr);
    disconnect(FModel, nullptr, this, nullptr);
    FView->setModel(nullptr);
    FModel->SetDataSet(nullptr);
    // A query that outlives the grid no longer calls it when it opens.
    if (FQ)
        FQ->AfterOpen = nullptr;
}

void TvqDataGrid::CreateView()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    FGroupPanel = new QFrame(this);
    FGroupPanel->setObjectName(QStringLiteral("GroupByPanel"));
    FGroupPanel->setAutoFillBackground(true);
    QPalette gp = FGroupPanel->palette();
    gp.setColor(QPalette::Window, QColor(0xA0, 0xA0, 0xA0));
    FGroupPanel->setPalette(gp);
    FGroupPanelLayout = new QHBoxLayout(FGroupPanel);
    FGroupPanelLayout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(FGroupPanel);

    FView = new TvqGridTableView(this);
    FView->setObjectName(QStringLiteral("GridView"));
    FView->setModel(FViewModel);
    FView->setItemDelegate(new TGridDelegate(this));
    FView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FView->setTabKeyNavigation(true);
    FView->setWordWrap(false);
    FView->setTextElideMode(Qt::ElideRight);
    FView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    FView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    FView->setAlternatingRowColors(false);
    QHeaderView *h = FView->horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setSortIndicatorShown(true);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHeaderView *v = FView->verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setDefaultSectionSize(QFontMetrics(FStyles->GridBody.Font).height() + 6);
    v->setFixedWidth(14); // the row indicator
    v->setHighlightSections(true);
    layout->addWidget(FView, 1);

    FFooter = new TGridFooter(this);
    layout->addWidget(FFooter);

    FNavigator = new QFrame(this);
    FNavigator->setObjectName(QStringLiteral("Navigator"));
    auto *nav = new QHBoxLayout(FNavigator);
    nav->setContentsMargins(2, 1, 2, 1);
    nav->setSpacing(1);
    const auto addNav = [this, nav](QStyle::StandardPixmap aIcon, const QString &aTip,
                                    const std::function<void()> &aDo) {
        auto *b = new QToolButton(FNavigator);
        b->setIcon(style()->standardIcon(aIcon));
        b->setToolTip(aTip);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [aDo] { aDo(); });
        nav->addWidget(b);
    };
    const auto page = [this] {
        return qMax(1, FView->viewport()->height() / FView->verticalHeader()->defaultSectionSize());
    };
    const auto move = [this](int aBy) {
        const QModelIndex c = FView->currentIndex();
        const int row = qBound(0, (c.isValid() ? c.row() : 0) + aBy, FViewModel->rowCount() - 1);
        if (FViewModel->rowCount() > 0)
            FView->setCurrentIndex(FViewModel->index(row, c.isValid() ? c.column() : 0));
    };
    addNav(QStyle::SP_MediaSkipBackward, QStringLiteral("First"), [move] { move(-INT_MAX / 2); });
    addNav(QStyle::SP_MediaSeekBackward, QStringLiteral("Previous Page"), [move, page] { move(-page()); });
    addNav(QStyle::SP_ArrowLeft, QStringLiteral("Previous"), [move] { move(-1); });
    addNav(QStyle::SP_ArrowRight, QStringLiteral("Next"), [move] { move(1); });
    addNav(QStyle::SP_MediaSeekForward, QStringLiteral("Next Page"), [move, page] { move(page()); });
    addNav(QStyle::SP_MediaSkipForward, QStringLiteral("Last"), [move] { move(INT_MAX / 2); });
    FNavigatorInfo = new QLabel(FNavigator);
    FNavigatorInfo->setObjectName(QStringLiteral("NavigatorInfo"));
    FNavigatorInfo->setFixedWidth(200);
    nav->addWidget(FNavigatorInfo);
    nav->addStretch(1);
    FNavigator->setVisible(false);
    layout->addWidget(FNavigator);

    try {
        h->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: black; color: white; "
                                        "font-weight: bold; padding: 2px 4px; border: 0px; "
                                        "border-right: 1px solid #505050; }"));
        h->setFont(FStyles->Header.Font);
        QPalette p = FView->palette();
        p.setColor(QPalette::Highlight, FStyles->Selection.Background);
        p.setColor(QPalette::HighlightedText, FStyles->Selection.Text);
        FView->setPalette(p);
        FView->setFont(FStyles->GridBody.Font);
    } catch (const std::exception &e) {
        DebugLog(
            QStringLiteral("Exception at \"CreateGrid\" LN1822, \"%1\"").arg(QString::fromUtf8(e.what())));
    }

    connect(h, &QHeaderView::sectionResized, FFooter, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::sectionMoved, FFooter, qOverload<>(&QWidget::update));
    connect(FView->horizontalScrollBar(), &QScrollBar::valueChanged, FFooter, qOverload<>(&QWidget::update));
    connect(h, &QHeaderView::sectionClicked, this, &TvqDataGrid::HeaderClicked);
    connect(h, &QHeaderView::customContextMenuRequested, this, &TvqDataGrid::HeaderMenu);
    connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &aCurrent) { SyncDataSetFromCurrent(aCurrent); });
    connect(FModel, &TvqGridModel::CurrentRowMoved, this, &TvqDataGrid::SyncCurrentFromDataSet);
    connect(FViewModel, &QAbstractItemModel::rowsInserted, this, [this] {
        if (FFittedRows < FitRowsMeasured)
            GrowFittedColumns();
    });
    connect(FViewModel, &QAbstractItemModel::modelReset, this, [this] {
        if (FFittedRows < FitRowsMeasured)
            GrowFittedColumns();
        FFooter->update();
        UpdateGroupPanel();
        if (TDataSet *ds = FModel->DataSet(); ds && ds->Active())
            SyncCurrentFromDataSet(ds->RecNo() - 1);
        UpdateNavigator();
    });
    UpdateGroupPanel();
}

void TvqDataGrid::CreateMenus()
{
    TvqPopupMenu *o = FOptions;
    o->AddItem(
        QStringLiteral("Print Grid"), [this](QObject *) { Print(); }, QString(), 26);
    o->AddSpacer();
    o->AddItem(QStringLiteral("Export Grid to Excel"), [this](QObject *) { ExportToExcel(); });
    o->AddItem(
        QStringLiteral("Expand/Collapse"), [this](QObject *) { ExpandCollapseClick(); }, QString(), 142);
    FFootersItem =
        o->AddItem(QStringLiteral("Show/Hide Footers"), [this](QObject *) { ShowHideFootersClick(); });
    FFootersItem->setCheckable(true);
    FFootersItem->setChecked(true);
    FWordWrapItem = o->AddItem(QStringLiteral("Word Wrap"), [this](QObject *) { WordWrapClick(); });
    FWordWrapItem->setCheckable(true);
    FGroupPanelItem =
        o->AddItem(QStringLiteral("Show/Hide Group Panel"), [this](QObject *) { ShowHideGroupPanelClick(); });
    FGroupPanelItem->setCheckable(true);
    FGroupPanelItem->setChecked(true);
    FAutoWidthItem =
        o->AddItem(QStringLiteral("Auto Width Columns"), [this](QObject *) { AutoWidthClick(); });
    FAutoWidthItem->setCheckable(true);
    FNavigatorItem =
        o->AddItem(QStringLiteral("Show/Hide Navigator"), [this](QObject *) { ShowHideNavigatorClick(); });
    FNavigatorItem->setCheckable(true);
    FNavigatorItem->setChecked(true);
    o->AddSpacer();
    miVisibleColumns = o->addMenu(ToolbarIcon(34), QStringLiteral("Visible Columns"));
    connect(miVisibleColumns, &QMenu::aboutToShow, this,
            [this] { RebuildVisibleColumnsMenu(miVisibleColumns); });
    o->AddSpacer();
    o->AddItem(
        QStringLiteral("Pick Font"), [this](QObject *) { PickFont(); }, QString(), 342);
    connect(o, &QMenu::aboutToShow, this, [this] {
        if (!FHelpContext && DBObject() && DBObject()->Connected()) {
            GetHelpContext()->AddHelp(this, FOptions);
            FOptions->AddSpacer();
        }
    });

    pmView = new TvqPopupMenu(this);
    connect(pmView, &QMenu::aboutToShow, this, &TvqDataGrid::RebuildViewMenu);

    auto *print = new TvqPopupMenu(this);
    pmPrint = print;
    print->AddItem(
        QStringLiteral("&Preview Grid Printing"), [this](QObject *) { Print(); },
        QStringLiteral("Show Preview window to Print selected records in the data Grid"), 26);
    print->AddSpacer();
    print->AddItem(
        QStringLiteral("Export to Excel"), [this](QObject *) { ExportToExcel(); },
        QStringLiteral("Export data in the Grid1 to Microsoft Excel for further analysis"), 185);
    print->AddItem(
        QStringLiteral("Export to Webpage"), [this](QObject *) { ExportToHTML(); },
        QStringLiteral("Export selected data in the Grid1 to an HTML / Webpage file on disk"), 183);
    print->AddItem(
        QStringLiteral("Export to Acrobat PDF"), [this](QObject *) { ExportToPDF(); },
        QStringLiteral("Export selected data in the Grid1 to a PDF file on disk"), 154);
    print->AddSpacer();

    FToolbar->AddDropButton(QStringLiteral("Print Grid / Export"), 26, pmPrint,
                            QStringLiteral("Options to print and export this data"));
    FToolbar->AddDropButton(QStringLiteral("&View"), 34, pmView,
                            QStringLiteral("Select visible columns and rows, and group data"));
    FToolbar->AddDropButton(QStringLiteral("&Options"), 54, FOptions,
                            QStringLiteral("Change the view-settings of this window"));
    FToolbar->AddButton(
        QStringLiteral("Re&fresh"), 48, [this](QObject *) { Refresh(); },
        QStringLiteral("Refresh the data in the grid"));
}

void TvqDataGrid::contextMenuEvent(QContextMenuEvent *aEvent)
{
    FOptions->popup(aEvent->globalPos());
}

void TvqDataGrid::RebuildVisibleColumnsMenu(QMenu *aMenu)
{
    aMenu->clear();
    AddColumnItems(aMenu);
}

void TvqDataGrid::AddColumnItems(QMenu *aMenu)
{
    for (int c = 0; c < FModel->columnCount(); ++c) {
        const QString caption = FModel->Columns()[c].FieldName;
        QAction *a = aMenu->addAction(caption);
        a->setCheckable(true);
        a->setChecked(!FView->isColumnHidden(c));
        a->setToolTip(QStringLiteral("Show/hide column: ") + caption);
        connect(a, &QAction::triggered, this,
                [this, caption, a] { ToggleColumnByCaption(caption, !a->isChecked()); });
    }
}

void TvqDataGrid::RebuildViewMenu()
{
    auto *m = static_cast<TvqPopupMenu *>(pmView);
    m->clear();
    m->AddItem(
        QStringLiteral("Copy Selected"), [this](QObject *) { CopySelected(); }, QString(), 12);
    m->AddSpacer();
    m->AddItem(
        QStringLiteral("Expand/Collapse"), [this](QObject *) { ExpandCollapseClick(); }, QString(), 142);
    m->AddItem(
        QStringLiteral("Filter Data"),
        [this](QObject *) {
            if (DBObject())
                DBObject()->FilterData(FQ, QString());
        },
        QString(), 181);
    m->AddItem(QStringLiteral("Cancel Filter"), [this](QObject *) {
        if (FFilterPanel)
            FFilterPanel->ClearFilter();
    });
    m->AddSpacer();
    if (!ColorColumnName.isEmpty()) {
        QAction *a = m->AddItem(
            QStringLiteral("Show / Hide individual coloring of rows in the grid"),
            [this](QObject *) {
                FModel->ColouringOn = !FModel->ColouringOn;
                FView->viewport()->update();
            },
            QString(), 148);
        a->setCheckable(true);
        a->setChecked(FModel->ColouringOn);
        m->AddSpacer();
    }
    AddColumnItems(m);
}

void TvqDataGrid::ToggleColumnByCaption(const QString &aCaption, bool aWasChecked)
{
    const int c = FModel->ColumnByField(aCaption);
    if (c < 0)
        return;
    FView->setColumnHidden(c, aWasChecked);
    FFooter->update();
}

void TvqDataGrid::SetQ(TvqQuery *aQuery)
{
    FQ = aQuery;
    FModel->SetDataSet(aQuery);
    if (!aQuery)
        return;
    aQuery->AfterOpen = [this](TDataSet &) { QueryAfterOpen(); };
    if (!FFilterPanel) {
        FFilterPanel = new TvqGridFilterPanel(FToolbar, aQuery);
        FFilterPanel->setMinimumWidth(260);
        FToolbar->AddControl(FFilterPanel);
    } else {
        FFilterPanel->SetDataset(aQuery);
    }
}

void TvqDataGrid::SetSQLStr(const QString &aSQLStr)
{
    if (!FQ)
        SetQ(new TvqQuery(this));
    if (!(u' ' + aSQLStr).contains(QLatin1String("SELECT"))) {
        FSQLStr.clear();
        if (FQ->Active())
            FQ->CloseUnprepare();
        return;
    }
    if (aSQLStr == FSQLStr && FQ->Active()) {
        FQ->Refresh();
        return;
    }
    SQLChanged = true;
    if (FFilterPanel)
        FFilterPanel->SetDataset(FQ); // a new statement gets a new filter template
    FSQLStr = aSQLStr;
    FQ->RefreshData(FSQLStr);
}

void TvqDataGrid::Execute(int aID)
{
    if (FSQLStr.isEmpty())
        throw Exception(QStringLiteral("No SQLStr or TableName provided for Grid"));
    if (!FSQLStr.contains(QLatin1String("ELECT")))
        return;
    if (aID != 0)
        FQ->RefreshData(FSQLStr, {aID});
    else
        FQ->RefreshData(FSQLStr);
}

void TvqDataGrid::Refresh()
{
    if (FQ && FQ->Active())
        FQ->Refresh();
}

void TvqDataGrid::ClearRows()
{
    // The rows shown may be a copy of the query's (a client dataset): both go.
    if (TDataSet *shown = FModel->DataSet())
        shown->Close();
    if (FQ)
        FQ->Close();
}

void TvqDataGrid::QueryAfterOpen()
{
    // A closed dataset takes its columns with it: the same statement run again needs them back.
    if (!ColumnsCreated || SQLChanged || FModel->columnCount() == 0)
        CreateColumns();
    SQLChanged = false;
    UpdateNavigator();
}

void TvqDataGrid::CreateColumns()
{
    FieldList.clear();
    ColorColumnName.clear();
    setUpdatesEnabled(false);
    TvqSystemSettings *s = SystemSettings();
    FModel->BuildColumns(s ? s->GUINumberFormat : QStringLiteral("#,##0.##"),
                         s ? s->GUICurrencyFormat : QStringLiteral("#,##0.00"));
    QHeaderView *h = FView->horizontalHeader();
    // A new result starts from its own column order.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (logical != v)
            h->moveSection(h->visualIndex(v), v);
    }
    for (int c = 0; c < FModel->columnCount(); ++c) {
        const TvqGridColumn &col = FModel->Columns()[c];
        ColumnsCreated = true;
        FieldList << col.FieldName;
        if (col.Kind == TvqColumnKind::Colour)
            ColorColumnName = col.FieldName;
        FView->setColumnHidden(c, col.Hidden);
    }
    ApplyColumnLooks();
    FitColumnWidths();
    // Each of these rebuilds the rows: only when there is something to undo.
    if (!FViewModel->Sort().isEmpty())
        FViewModel->SetSort({});
    if (!FViewModel->Grouping().isEmpty())
        FViewModel->SetGrouping({});
    h->setSortIndicator(-1, Qt::AscendingOrder);
    if (OnCustomiseColumns)
        OnCustomiseColumns(*this);
    LoadSettings();
    setUpdatesEnabled(true);
    FFooter->update();
}

void TvqDataGrid::FitColumnWidths()
{
    FFittedRows = 0;
    FFittedWidths.fill(-1, FModel->columnCount());
    GrowFittedColumns();
}

void TvqDataGrid::GrowFittedColumns()
{
    // The designed width is the least; a column grows (to a limit) until its caption and the first
    // rows' values show whole in the fonts in use, so IDs, dates and captions are not cut short.
    constexpr int Padding = 14, Widest = 360;
    const int rows = qMin(FModel->rowCount(), FitRowsMeasured);
    if (FFittedWidths.size() != FModel->columnCount() || (FFittedRows > 0 && rows <= FFittedRows))
        return;
    const QFontMetrics body(FView->font());
    const QFontMetrics head(FView->horizontalHeader()->font());
    for (int c = 0; c < FModel->columnCount(); ++c) {
        if (FFittedWidths[c] >= 0 && FView->columnWidth(c) != FFittedWidths[c])
            continue;
        const TvqGridColumn &col = FModel->Columns()[c];
        int need = head.horizontalAdvance(FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                   2 * Padding;
        if (col.Kind != TvqColumnKind::Memo && col.Kind != TvqColumnKind::SQLMemo)
            for (int r = FFittedRows; r < rows; ++r)
                need =
                    qMax(need, body.horizontalAdvance(FModel->index(r, c).data(Qt::DisplayRole).toString()) +
                                   Padding);
        const int width = qMax(qMax(col.Width, FFittedWidths[c]), qMin(need, Widest));
        FView->setColumnWidth(c, width);
        FFittedWidths[c] = width;
    }
    FFittedRows = rows;
}

void TvqDataGrid::ApplyColumnLooks()
{
    for (TvqGridColumn &c : FModel->Columns())
        c.Look = FStyles->LookFor(c.Kind);
    FView->setFont(FStyles->GridBody.Font);
    // Setting the row height walks every row, even to the same height.
    const int rowHeight = QFontMetrics(FStyles->GridBody.Font).height() + 6;
    if (FView->verticalHeader()->defaultSectionSize() != rowHeight)
        FView->verticalHeader()->setDefaultSectionSize(rowHeight);
    FView->viewport()->update();
}

void TvqDataGrid::SyncDataSetFromCurrent(const QModelIndex &aCurrent)
{
    TDataSet *ds = FModel->DataSet();
    if (FSyncing || !aCurrent.isValid() || !ds || !ds->Active())
        return;
    const int source = FViewModel->SourceRow(aCurrent.row());
    if (source < 0)
        return;
    FSyncing = true;
    try {
        ds->SetRecNo(source + 1);
    } catch (const std::exception &e) {
        ShowTimedMessage(QString::fromUtf8(e.what()));
    }
    FSyncing = false;
    UpdateNavigator();
}

void TvqDataGrid::SyncCurrentFromDataSet(int aSourceRow)
{
    if (FSyncing)
        return;
    const int row = FViewModel->RowOfSource(aSourceRow);
    UpdateNavigator();
    if (row < 0)
        return;
    const QModelIndex current = FView->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    FSyncing = true;
    const QModelIndex target = FViewModel->index(row, current.isValid() ? current.column() : 0);
    FView->selectionModel()->setCurrentIndex(target,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(target);
    FSyncing = false;
}

void TvqDataGrid::UpdateNavigator()
{
    RowsChanged();
    if (!FNavigatorInfo)
        return;
    // The rows shown: the grid's query, or a dataset bound from outside.
    const TDataSet *ds = FModel->DataSet();
    const bool open = ds && ds->Active();
    const int count = open ? ds->RecordCount() : 0;
    const int at = open ? ds->RecNo() : 0;
    FNavigatorInfo->setText(QStringLiteral("%1 %2 of %3").arg(FCaption).arg(at).arg(count));
}

void TvqDataGrid::UpdateGroupPanel()
{
    while (QLayoutItem *item = FGroupPanelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<int> grouping = FViewModel->Grouping();
    if (grouping.isEmpty()) {
        auto *hint =
            new QLabel(QStringLiteral("Right-click a column header to group by that column"), FGroupPanel);
        QPalette p = hint->palette();
        p.setColor(QPalette::WindowText, QColor(0x30, 0x30, 0x30));
        hint->setPalette(p);
        FGroupPanelLayout->addWidget(hint);
    }
    for (int c : grouping) {
        if (c < 0 || c >= FModel->columnCount())
            continue;
        auto *chip = new QToolButton(FGroupPanel);
        chip->setText(FModel->Columns()[c].FieldName + QStringLiteral("  \u2715"));
        chip->setToolTip(QStringLiteral("Remove this grouping"));
        chip->setStyleSheet(
            QStringLiteral("QToolButton { background: black; color: white; font-weight: bold; "
                           "padding: 2px 8px; border: 1px solid #303030; }"));
        connect(chip, &QToolButton::clicked, this, [this, c] {
            QList<int> g = FViewModel->Grouping();
            g.removeAll(c);
            FViewModel->SetGrouping(g);
        });
        FGroupPanelLayout->addWidget(chip);
    }
    FGroupPanelLayout->addStretch(1);
}

void TvqDataGrid::HeaderClicked(int aSection)
{
    Qt::SortOrder order = Qt::AscendingOrder;
    const auto sort = FViewModel->Sort();
    if (!sort.isEmpty() && sort.first().first == aSection && sort.first().second == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    FViewModel->SetSort({{aSection, order}});
    FView->horizontalHeader()->setSortIndicator(aSection, order);
}

void TvqDataGrid::HeaderMenu(const QPoint &aPos)
{
    const int c = FView->horizontalHeader()->logicalIndexAt(aPos);
    if (c < 0)
        return;
    TvqPopupMenu menu(this);
    const QString name = FModel->Columns()[c].FieldName;
    menu.AddItem(QStringLiteral("Sort Ascending"), [this, c](QObject *) {
        FViewModel->SetSort({{c, Qt::AscendingOrder}});
        FView->horizontalHeader()->setSortIndicator(c, Qt::AscendingOrder);
    });
    menu.AddItem(QStringLiteral("Sort Descending"), [this, c](QObject *) {
        FViewModel->SetSort({{c, Qt::DescendingOrder}});
        FView->horizontalHeader()->setSortIndicator(c, Qt::DescendingOrder);
    });
    menu.AddItem(QStringLiteral("Clear Sorting"), [this](QObject *) {
        FViewModel->SetSort({});
        FView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    });
    menu.AddSpacer();
    if (!FViewModel->Grouping().contains(c))
        menu.AddItem(QStringLiteral("Group By This Column"), [this, c](QObject *) {
            QList<int> g = FViewModel->Grouping();
            g.append(c);
            FViewModel->SetGrouping(g);
        });
    else
        menu.AddItem(QStringLiteral("Remove Grouping"), [this, c](QObject *) {
            QList<int> g = FViewModel->Grouping();
            g.removeAll(c);
            FViewModel->SetGrouping(g);
        });
    menu.AddItem(QStringLiteral("Hide Column"), [this, c](QObject *) {
        FView->setColumnHidden(c, true);
        FFooter->update();
    });
    menu.AddItem(QStringLiteral("Best Fit"), [this, c](QObject *) { FView->resizeColumnToContents(c); });
    Q_UNUSED(name);
    menu.exec(FView->horizontalHeader()->mapToGlobal(aPos));
}

void TvqDataGrid::ToggleGroupRow(int aRow)
{
    FViewModel->SetExpanded(aRow, !FViewModel->IsExpanded(aRow));
    FView->setCurrentIndex(FViewModel->index(aRow, qMax(0, FView->currentIndex().column())));
}

int TvqDataGrid::ColumnIndex(const QString &aFieldName) const
{
    return FModel->ColumnByField(aFieldName);
}

void TvqDataGrid::SetColumnVisible(const QString &aFieldName, bool aVisible)
{
    const int c = ColumnIndex(aFieldName);
    if (c >= 0)
        FView->setColumnHidden(c, !aVisible);
    FFooter->update();
}

bool TvqDataGrid::ColumnVisible(const QString &aFieldName) const
{
    const int c = ColumnIndex(aFieldName);
    return c >= 0 && !FView->isColumnHidden(c);
}

void TvqDataGrid::SortBy(const QString &aFieldName, Qt::SortOrder aOrder)
{
    const int c = ColumnIndex(aFieldName);
    if (c < 0)
        return;
    FViewModel->SetSort({{c, aOrder}});
    FView->horizontalHeader()->setSortIndicator(c, aOrder);
}

void TvqDataGrid::GroupBy(const QStringList &aFieldNames)
{
    QList<int> g;
    for (const QString &f : aFieldNames)
        if (const int c = ColumnIndex(f); c >= 0)
            g.append(c);
    FViewModel->SetGrouping(g);
}

QStringList TvqDataGrid::GroupedBy() const
{
    QStringList names;
    for (int c : FViewModel->Grouping())
        names << FModel->Columns()[c].FieldName;
    return names;
}

// ---- the current row and its record

QString TvqDataGrid::GetTableName()
{
    if (TDataSet *ds = FModel->DataSet(); ds && ds->Active() && !ds->IsEmpty() && DBObject()) {
        for (const QString &field : {QStringLiteral("TableName"), QStringLiteral("LinkTable")}) {
            if (TField *f = ds->FindField(field)) {
                const QString value = f->AsString();
                if (!value.isEmpty() && DBObject()->TableExists(value))
                    FTableName = value;
            }
        }
    }
    return FTableName;
}

void TvqDataGrid::SetTableName(const QString &aTableName)
{
    if (aTableName != FTableName)
        FTableName = aTableName;
}

int TvqDataGrid::GetID() const
{
    const TDataSet *ds = FModel->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return -1;
    TField *f = ds->FindField(QStringLiteral("ID"));
    return f ? f->AsInteger() : -1;
}

void TvqDataGrid::SetID(int aID)
{
    if (TDataSet *ds = FModel->DataSet(); ds && ds->Active() && ds->FindField(QStringLiteral("ID")))
        ds->Locate(QStringLiteral("ID"), aID);
}

QList<int> TvqDataGrid::DataRowsInOrder(bool aSelectedOnly) const
{
    QList<int> rows;
    if (aSelectedOnly) {
        QModelIndexList selected = FView->selectionModel()->selectedRows();
        std::sort(selected.begin(), selected.end(),
                  [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
        for (const QModelIndex &i : std::as_const(selected))
            if (const int s = FViewModel->SourceRow(i.row()); s >= 0)
                rows << s;
        return rows;
    }
    const int n = FModel->rowCount();
    const QVector<int> &order = FViewModel->Order();
    for (int i = 0; i < n; ++i)
        rows << (order.isEmpty() ? i : order[i]);
    return rows;
}

QString TvqDataGrid::Selected() const
{
    QString text;
    const int columns = FModel->columnCount();
    for (int r : DataRowsInOrder(true)) {
        for (int c = 0; c < columns; ++c) {
            text += FModel->Value(r, c).toString();
            text += c + 1 < columns ? QStringLiteral(", ") : QStringLiteral("\r\n");
        }
    }
    return text;
}

QString TvqDataGrid::IDs() const
{
    QStringList ids;
    if (FModel->columnCount() == 0)
        return QString();
    for (int r : DataRowsInOrder(true))
        ids << FModel->Value(r, 0).toString();
    return ids.join(QStringLiteral(", "));
}

void TvqDataGrid::CopySelected()
{
    QApplication::clipboard()->setText(Selected());
}

void TvqDataGrid::DblClick()
{
    setUpdatesEnabled(false);
    if (OnDblClick) {
        OnDblClick(*this);
        setUpdatesEnabled(true);
        return;
    }
    TDataSet *ds = FModel->DataSet();
    if (MostRecentCellHitTest.isValid() && ds && ds->Active()) {
        const int c = MostRecentCellHitTest.column();
        const QString field =
            c >= 0 && c < FModel->columnCount() ? FModel->Columns()[c].FieldName : QString();
        TField *f = field.isEmpty() ? nullptr : ds->FindField(field);
        if (f && (f->DataType() == ftBlob || f->DataType() == ftMemo)) {
            setUpdatesEnabled(true);
            if (MemoViewer())
                MemoViewer()(ds, field);
            else if (GlobalDialogs())
                GlobalDialogs()->ShowMessage(f->AsString());
            return;
        }
    }
    setUpdatesEnabled(true);
    ShowLinkedObject();
}

void TvqDataGrid::ShowLinkedObject()
{
    if (OnDblClick) {
        OnDblClick(*this);
        return;
    }
    if (TDataSet *ds = FModel->DataSet(); ds && ds->Active() && !ds->IsEmpty()) {
        if (TField *res = ds->FindField(QStringLiteral("ResourceName")); res && !res->AsString().isEmpty()) {
            if (TvqResource *r = ResourceByName(res->AsString())) {
                if (ds->FindField(QStringLiteral("ID")))
                    r->SetVariableID(GetID());
                r->Execute();
                return;
            }
        }
        const QString table = GetTableName();
        if (ds->FindField(QStringLiteral("ID")) && GetID() >= 1 && !table.isEmpty()) {
            if (TvqBusinessObject *bo = BusinessObjectByName(table)) {
                if (bo->Parent())
                    bo->SetParent(nullptr);
                bo->SetID(GetID());
                return;
            }
        }
    }
    ShowTimedMessage(QStringLiteral(
        "Unable to locate a Record-ID and / or Table-Name in this Grid, cannot open an individual record."));
}

// ---- captions, looks, toggles

void TvqDataGrid::SetCaption(const QString &aCaption)
{
    FCaption = aCaption;
    FNavigator->setVisible(true);
    UpdateNavigator();
}

void TvqDataGrid::SetColor(const QColor &aColor)
{
    FColor = aColor;
    QPalette p = FView->palette();
    p.setColor(QPalette::Base, aColor);
    FView->setPalette(p);
}

void TvqDataGrid::SetIniName(const QString &aIniName)
{
    FIniName = aIniName;
    FView->setObjectName(aIniName + QStringLiteral("View"));
}

void TvqDataGrid::SetSaveID(int aSaveID)
{
    FSaveID = aSaveID;
    if (!FSaveSettingsItem) {
        FOptions->AddSpacer();
        FSaveSettingsItem = FOptions->AddItem(
            QStringLiteral("Save Settings"), [this](QObject *) { SaveViewClick(); },
            QStringLiteral("Save the look and feel of the grid as it is at present"), 60);
    }
}

void TvqDataGrid::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = aIni ? std::move(aIni) : std::make_unique<TvqMemIni>();
}

TvqHelpContext *TvqDataGrid::GetHelpContext()
{
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

void TvqDataGrid::ExpandCollapseClick()
{
    FViewModel->SetAllExpanded(!Expanded);
    Expanded = !Expanded;
}

void TvqDataGrid::ShowHideFootersClick()
{
    FFootersVisible = !FFootersVisible;
    FFooter->setVisible(FFootersVisible);
    FViewModel->SetGroupFootersVisible(FFootersVisible);
    FFootersItem->setChecked(FFootersVisible);
}

void TvqDataGrid::ShowHideGroupPanelClick()
{
    FGroupPanel->setVisible(!FGroupPanel->isVisible());
    FGroupPanelItem->setChecked(FGroupPanel->isVisible());
}

void TvqDataGrid::ShowHideNavigatorClick()
{
    FNavigator->setVisible(!FNavigator->isVisible());
    FNavigatorItem->setChecked(FNavigator->isVisible());
}

void TvqDataGrid::WordWrapClick()
{
    FWordWrap = !FWordWrap;
    FView->setWordWrap(FWordWrap);
    FView->verticalHeader()->setSectionResizeMode(FWordWrap ? QHeaderView::ResizeToContents
                                                            : QHeaderView::Fixed);
    FWordWrapItem->setChecked(FWordWrap);
}

void TvqDataGrid::AutoWidthClick()
{
    FAutoWidth = !FAutoWidth;
    FView->horizontalHeader()->setSectionResizeMode(FAutoWidth ? QHeaderView::Stretch
                                                               : QHeaderView::Interactive);
    FAutoWidthItem->setChecked(FAutoWidth);
}

void TvqDataGrid::PickFont()
{
    if (!GlobalDialogs())
        return;
    ApplyFont(GlobalDialogs()->GetFont(FStyles->Font()));
}

void TvqDataGrid::ApplyFont(const QFont &aFont)
{
    setFont(aFont);
    FStyles->SetFont(aFont);
    ApplyColumnLooks();
    FFooter->setFixedHeight(QFontMetrics(FStyles->Footer.Font).height() + 8);
    FFooter->update();
}

void TvqDataGrid::AddReport(const QString &aReportName, int aID)
{
    QAction *item = static_cast<TvqPopupMenu *>(pmPrint)->AddItem(
        aReportName,
        [this, aID](QObject *) {
            const TDataSet *ds = FModel->DataSet();
            const int variable = ds && ds->Active() && ds->FindField(QStringLiteral("ID")) ? GetID() : -1;
            if (ReportRunner())
                ReportRunner()(aID, GetTableName(), variable);
            else
                ShowTimedMessage(QStringLiteral("Reports are not available"));
        },
        QString(), 70);
    item->setData(aID);
}

// ---- the stored layout

QString TvqDataGrid::LayoutText() const
{
    TvqMemIni ini;
    const QString section = LayoutSection(FIniName);
    QHeaderView *h = FView->horizontalHeader();
    ini.WriteInteger(section, QStringLiteral("ColumnCount"), h->count());
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        const QString n = QString::number(v);
        ini.WriteString(section, QStringLiteral("Column") + n, FModel->Columns()[c].FieldName);
        ini.WriteInteger(section, QStringLiteral("Width") + n,
                         h->sectionSize(c) > 0 ? h->sectionSize(c) : FView->columnWidth(c));
        ini.WriteBool(section, QStringLiteral("Visible") + n, !h->isSectionHidden(c));
        ini.WriteString(section, QStringLiteral("Summary") + n,
                        FModel->Columns()[c].Summary == TvqSummaryKind::Sum     ? QStringLiteral("Sum")
                        : FModel->Columns()[c].Summary == TvqSummaryKind::Count ? QStringLiteral("Count")
                                                                                : QStringLiteral("None"));
    }
    const auto sort = FViewModel->Sort();
    ini.WriteInteger(section, QStringLiteral("SortCount"), int(sort.size()));
    for (int i = 0; i < sort.size(); ++i) {
        ini.WriteString(section, QStringLiteral("Sort%1").arg(i), FModel->Columns()[sort[i].first].FieldName);
        ini.WriteString(section, QStringLiteral("SortOrder%1").arg(i),
                        sort[i].second == Qt::DescendingOrder ? QStringLiteral("Descending")
                                                              : QStringLiteral("Ascending"));
    }
    const auto group = FViewModel->Grouping();
    ini.WriteInteger(section, QStringLiteral("GroupCount"), int(group.size()));
    for (int i = 0; i < group.size(); ++i)
        ini.WriteString(section, QStringLiteral("Group%1").arg(i), FModel->Columns()[group[i]].FieldName);
    ini.WriteBool(section, QStringLiteral("Footers"), FFootersVisible);
    QString text = ini.AsString();
    text += u'\r';
    text += QStringLiteral("[FontProperties] \rName=%1\rSize=%2\r\r")
                .arg(FStyles->FontName)
                .arg(FStyles->FontSize);
    return text;
}

void TvqDataGrid::ApplyLayout(const QString &aText)
{
    TvqMemIni ini;
    ini.SetAsString(aText);
    QString section = LayoutSection(FIniName);
    if (!ini.SectionExists(section)) {
        // A grid renamed since: its first layout section.
        section.clear();
        for (const QString &s : ini.ReadSections())
            if (s.endsWith(QLatin1String("View"), Qt::CaseInsensitive)) {
                section = s;
                break;
            }
    }
    if (!section.isEmpty()) {
        QHeaderView *h = FView->horizontalHeader();
        const int count = ini.ReadInteger(section, QStringLiteral("ColumnCount"), 0);
        int place = 0;
        for (int v = 0; v < count; ++v) {
            const QString n = QString::number(v);
            const int c = ColumnIndex(ini.ReadString(section, QStringLiteral("Column") + n, QString()));
            if (c < 0)
                continue; // a column the result no longer has
            h->moveSection(h->visualIndex(c), place++);
            const int width =
                ini.ReadInteger(section, QStringLiteral("Width") + n, FModel->Columns()[c].Width);
            if (width > 0)
                FView->setColumnWidth(c, qMin(width, 4000));
            FView->setColumnHidden(c, !ini.ReadBool(section, QStringLiteral("Visible") + n, true));
            const QString summary = ini.ReadString(section, QStringLiteral("Summary") + n, QString());
            if (summary == QLatin1String("Sum") && FModel->Columns()[c].Kind != TvqColumnKind::Text)
                FModel->Columns()[c].Summary = TvqSummaryKind::Sum;
            else if (summary == QLatin1String("Count"))
                FModel->Columns()[c].Summary = TvqSummaryKind::Count;
            else if (summary == QLatin1String("None"))
                FModel->Columns()[c].Summary = TvqSummaryKind::None;
        }
        FViewModel->SummariesChanged();
        QList<QPair<int, Qt::SortOrder>> sort;
        for (int i = 0; i < ini.ReadInteger(section, QStringLiteral("SortCount"), 0); ++i) {
            const int c = ColumnIndex(ini.ReadString(section, QStringLiteral("Sort%1").arg(i), QString()));
            if (c >= 0)
                sort.append({c, ini.ReadString(section, QStringLiteral("SortOrder%1").arg(i), QString()) ==
                                        QLatin1String("Descending")
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder});
        }
        QList<int> group;
        for (int i = 0; i < ini.ReadInteger(section, QStringLiteral("GroupCount"), 0); ++i)
            if (const int c =
                    ColumnIndex(ini.ReadString(section, QStringLiteral("Group%1").arg(i), QString()));
                c >= 0)
                group.append(c);
        FViewModel->SetSort(sort);
        FViewModel->SetGrouping(group);
        if (!sort.isEmpty())
            h->setSortIndicator(sort.first().first, sort.first().second);
        const bool footers = ini.ReadBool(section, QStringLiteral("Footers"), true);
        if (footers != FFootersVisible)
            ShowHideFootersClick();
    }
    if (ini.SectionExists(QStringLiteral("FontProperties"))) {
        QFont f = FStyles->Font();
        const QString name =
            ini.ReadString(QStringLiteral("FontProperties"), QStringLiteral("Name"), FStyles->FontName);
        const int size =
            ini.ReadInteger(QStringLiteral("FontProperties"), QStringLiteral("Size"), FStyles->FontSize);
        if (!name.trimmed().isEmpty())
            f.setFamily(name.trimmed());
        if (size >= 4 && size <= 72)
            f.setPointSize(size);
        ApplyFont(f);
    }
    FFooter->update();
}

void TvqDataGrid::LoadSettings()
{
    if (FSaveID <= 0)
        return;
    try {
        FIni->LoadFromTable(FSaveID, QStringLiteral("ObjectProperties"), IniTableName);
    } catch (const std::exception &e) {
        // The built defaults stay; the stored layout is left as it is.
        DebugLog(QStringLiteral("Grid layout not read: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (SettingsString.trimmed().isEmpty())
        SettingsString = FIni->AsString();
    if (!SettingsString.isEmpty()) {
        try {
            ApplyLayout(SettingsString);
        } catch (const std::exception &e) {
            // What no longer fits is ignored; the stored text is kept for the user.
            DebugLog(QStringLiteral("Grid layout partly applied: ") + QString::fromUtf8(e.what()));
        }
    }
}

void TvqDataGrid::SaveSettings()
{
    if (FSaveID <= 0)
        return;
    const QString text = LayoutText();
    FIni->SetAsString(text);
    QString failure;
    TvqDBObject *db = DBObject();
    if (!db || !db->Connected() || !db->Connection()) {
        failure = QStringLiteral("the database is not connected");
    } else {
        try {
            const QString table = TEngineConnection::QuoteIdentifier(IniTableName);
            const qint64 matched = db->Connection()->Exec(
                QStringLiteral("UPDATE %1 SET \"ObjectProperties\" = :Text WHERE \"ID\" = :ID").arg(table),
                {{QStringLiteral("Text"), text}, {QStringLiteral("ID"), FSaveID}});
            if (matched < 1)
                failure = QStringLiteral("there is no %1 row %2").arg(IniTableName).arg(FSaveID);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    if (failure.isEmpty()) {
        SettingsString = text;
        ShowTimedMessage(QStringLiteral("Done"));
    } else {
        ShowTimedMessage(QStringLiteral("The grid settings were not saved: ") + failure);
    }
}
