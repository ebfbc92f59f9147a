/*
 * Shows the rows of the Images table as a grid of thumbnails, with a second page for the current
 * picture at full size. A search builds a WHERE clause and its parameters, Q runs the statement,
 * and LoadModel copies the rows into a list model that the grid displays. A change of the current
 * row runs QScroll, which reloads the large picture and moves an open record form. Writes go
 * through the image processor and are followed by a refresh that reads the rows again. A derived
 * grid searches the whole table, and the last function hooks both grids and the processor into the
 * framework.
 */
#include "views/uImagesViewGrid.h"

#include "controls/uBaseInputForm.h"
#include "controls/uControlsHooks.h"
#include "controls/uInputDialogs.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemTables.h"
#include "forms/uFormsHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "views/uImageDBProcessor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <algorithm>

namespace {

const QString NoImages = QStringLiteral("No image records yet added");

// The grid's rows: "%s" takes the filter clause. Columns are qualified with the table, so the
// clause reads the same against a stored text that joins further tables.
const QString DefaultImagesSQL = QStringLiteral(
    " SELECT Images.ID, COALESCE(Images.Name, '-no name supplied-') AS Name, Images.ThumbImage, "
    "Images.LinkID, Images.LinkTable, Images.Description, Images.DateTaken, People.FullName AS Author, "
    "Images.DateCreated, Images.Preferred FROM Images LEFT JOIN People ON People.ID = Images.AuthorID "
    "%s ORDER BY Name ");

// The opening bracket is left open on purpose: each caller adds its own conditions and then closes
// it. The escape sign "!" matches what ImageSearchPattern writes.
const QString SearchColumns = QStringLiteral(
    "(UPPER(Images.Name) LIKE :Search ESCAPE '!' OR UPPER(Images.Description) LIKE :Search ESCAPE '!' OR "
    "UPPER(Images.ContributedBy) LIKE :Search ESCAPE '!'");

// Runs a statement with whichever of the given parameters it names. A parameter missing from the
// text is skipped, so one set of parameters also serves a stored statement that uses fewer of
// them.
void RunQuery(TvqQuery &aQ, const QString &aSQL, const TEngineParams &aParams)
{
    aQ.CloseUnprepare();
    aQ.SetSQL(aSQL);
    for (auto it = aParams.begin(); it != aParams.end(); ++it)
        if (TParam *p = aQ.Params().FindParam(it.key()))
            p->SetValue(it.value());
    aQ.Open();
}

// Bytes that are empty or unreadable give a null picture instead of an exception, so one bad row
// cannot stop the grid from loading.
QImage PictureOf(const QByteArray &aBytes)
{
    QImage picture;
    picture.loadFromData(aBytes);
    return picture;
}

bool Connected()
{
    const TvqDBObject *db = DBObject();
    return db && db->Connected();
}

// Callers check the result for null before they use it.
TvqBusinessObject *ImagesBO()
{
    return BusinessObjectByName(QStringLiteral("Images"));
}

} // namespace

// How many whole cells fit, after 10 pixels of width and 6 of height are set aside. A client area
// of 810 by 606 with cells of 200 gives 4 by 3. An area smaller than the margins gives 0, and a
// cell size of 0 or less gives an invalid size instead of a division by zero.
QSize ImageGridCells(QSize aClient, int aImageSize)
{
    if (aImageSize <= 0)
        return {};
    return {std::max(0, (aClient.width() - 10) / aImageSize),
            std::max(0, (aClient.height() - 6) / aImageSize)};
}

// Turns two points of the control into a rectangle of picture pixels. A 400 by 200 picture in a
// 200 by 200 control is drawn at scale 0.5 with 50 empty pixels above and below. A drag from (10,
// 60) to (110, 120) then gives x from 20 to 220 and y from 20 to 140, an area of 200 by 120.
QRect CropSelection(QSize aPicture, QSize aControl, QPoint aStart, QPoint aEnd)
{
    const double pw = aPicture.width(), ph = aPicture.height();
    const double cw = aControl.width(), ch = aControl.height();
    if (pw <= 0 || ph <= 0 || cw <= 0 || ch <= 0)
        return {};
    // The smaller of the two scales, so the whole picture fits. A control relatively taller than
    // the picture is limited by its width, otherwise by its height.
    const double s = ch / cw >= ph / pw ? cw / pw : ch / ph;
    const int ox = RoundHalfEven((cw - RoundHalfEven(pw * s)) / 2);
    const int oy = RoundHalfEven((ch - RoundHalfEven(ph * s)) / 2);
    // Sorts the corners, since a drag may run in any direction.
    const int x1 = std::min(aStart.x(), aEnd.x()), x2 = std::max(aStart.x(), aEnd.x());
    const int y1 = std::min(aStart.y(), aEnd.y()), y2 = std::max(aStart.y(), aEnd.y());
    // Takes off the margin, undoes the scale and holds the result inside the picture, so a drag
    // begun in the empty border starts at the picture's edge.
    const auto px = [&](int x) { return std::clamp(RoundHalfEven((x - ox) / s), 0, aPicture.width()); };
    const auto py = [&](int y) { return std::clamp(RoundHalfEven((y - oy) / s), 0, aPicture.height()); };
    // QRect counts both corner points as inside, so the far corner moves back by one to make the
    // width x2 - x1. Two equal points give a width of 0, which the caller takes as no selection.
    return QRect(QPoint(px(x1), py(y1)), QPoint(px(x2), py(y2))).adjusted(0, 0, -1, -1);
}

// The ID at the end keeps the files of two pictures with the same name apart.
QString ImageExportBaseName(const QString &aName, int aID)
{
    return TvqFrameworkFunctions::RemoveSpacesCommasStops(aName) + u'-' + QString::number(aID);
}

// Builds the LIKE pattern in upper case, to match the UPPER in the SQL. "a_b!" becomes "%A!_B!!%".
// A percent sign in the text is left alone, so it works as a wildcard between search terms.
QString ImageSearchPattern(const QString &aSearchText)
{
    QString text = aSearchText.toUpper();
    // Must come first: done after the next line, it would double the "!" that escapes the
    // underscore.
    text.replace(u'!', QStringLiteral("!!"));
    text.replace(u'_', QStringLiteral("!_"));
    return u'%' + text + u'%';
}

// ---------------------------------------------------------------------------------------------
// TvqImageThumbModel

int TvqImageThumbModel::rowCount(const QModelIndex &aParent) const
{
    // A flat list: the rows hang under the invalid root index, and a row has no children of its
    // own.
    return aParent.isValid() ? 0 : int(FRows.size());
}

QVariant TvqImageThumbModel::data(const QModelIndex &aIndex, int aRole) const
{
    // An index outside the list gives a null row and so an empty value.
    const TRow *row = Row(aIndex.row());
    if (!row)
        return {};
    switch (aRole) {
    case Qt::DisplayRole:
        return row->Name;
    case Qt::DecorationRole:
        return row->Thumb;
    case Qt::ToolTipRole:
        return row->Description.isEmpty() ? row->Name : row->Name + u'\n' + row->Description;
    default:
        return {};
    }
}

// Replaces the whole list between the two reset calls, as Qt requires of a model. A reset makes an
// attached view forget its current row, so callers choose one again afterwards.
void TvqImageThumbModel::SetRows(QList<TRow> aRows)
{
    beginResetModel();
    FRows = std::move(aRows);
    endResetModel();
}

// Null for a row outside the list, including the -1 of an invalid index. The pointer goes into the
// list itself, so it must not be kept past the next SetRows.
const TvqImageThumbModel::TRow *TvqImageThumbModel::Row(int aRow) const
{
    return aRow >= 0 && aRow < FRows.size() ? &FRows[aRow] : nullptr;
}

// The first row with that ID, or -1 when the list does not hold it.
int TvqImageThumbModel::RowOfID(int aID) const
{
    for (int i = 0; i < FRows.size(); ++i)
        if (FRows[i].ID == aID)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------------------------
// TvqLargeImageView

TvqLargeImageView::TvqLargeImageView(QWidget *aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("LargeImage"));
    // Without keyboard focus the widget would get no key events, and the arrow keys could not move
    // between images.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(40, 40);
    setToolTip(QStringLiteral("Use arrows to move between images, "));
    // Makes Qt send customContextMenuRequested, which the grid answers with the large picture's
    // menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

// Also drops the marking, because its points were measured against the picture shown before.
void TvqLargeImageView::SetPicture(const QImage &aPicture)
{
    FPicture = aPicture;
    FMarked = false;
    update();
}

// Both points are in widget coordinates and in drag order. They are kept as given, and the
// painting sorts them.
void TvqLargeImageView::SetMarking(QPoint aStart, QPoint aEnd)
{
    FMarked = true;
    FStart = aStart;
    FEnd = aEnd;
    update();
}

void TvqLargeImageView::ClearMarking()
{
    FMarked = false;
    update();
}

// Draws the picture centred, as large as fits with its proportions kept. CropSelection works out
// the same kind of fit to map points back, so a change to the layout here needs one there.
void TvqLargeImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!FPicture.isNull()) {
        const QSize shown = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, FPicture);
    }
    if (FMarked) {
        p.setPen(QPen(Qt::red, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // A drag up or to the left gives a rectangle of negative size; normalized swaps its
        // corners.
        p.drawRect(QRect(FStart, FEnd).normalized());
    }
}

// The widget has no crop logic of its own: it hands left presses to the handler, if one is set,
// and then lets the base class have the event.
void TvqLargeImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnMouseDown)
        OnMouseDown(event);
    QWidget::mousePressEvent(event);
}

// Mouse tracking is not switched on here, so by Qt's default moves arrive only while a button is
// held down.
void TvqLargeImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (OnMouseMove)
        OnMouseMove(event);
    QWidget::mouseMoveEvent(event);
}

void TvqLargeImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnMouseUp)
        OnMouseUp(event);
    QWidget::mouseReleaseEvent(event);
}

void TvqLargeImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (OnDoubleClick)
        OnDoubleClick();
    QWidget::mouseDoubleClickEvent(event);
}

// Acts when the key is released. Which key does what is decided by the handler the grid installs.
void TvqLargeImageView::keyReleaseEvent(QKeyEvent *event)
{
    if (OnKeyUp)
        OnKeyUp(event);
    QWidget::keyReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TvqImagesViewGrid

TvqImagesViewGrid::TvqImagesViewGrid(QWidget *aOwner) : TvqForm(aOwner, QStringLiteral("Images View Grid"))
{
    // A page of the window that owns it, not a dialog of its own.
    if (aOwner)
        setWindowFlags(Qt::Widget);
    // The model has to exist before CreateGUI, which attaches it to the list view.
    FModel = new TvqImageThumbModel(this);
    Q = new TvqQuery(this);
    Q->setObjectName(QStringLiteral("Q"));
    QLargeImage = new TvqQuery(this);
    QLargeImage->setObjectName(QStringLiteral("QLargeImage"));
    // Set here first, so that a derived constructor can put a stored statement in its place.
    ImagesSQL = DefaultImagesSQL;
    CreateGUI();
}

TvqImagesViewGrid::~TvqImagesViewGrid() = default;

void TvqImagesViewGrid::CreateGUI()
{
    // The list view marks a finished build, so a second call adds no second set of controls.
    if (ImageGrid)
        return;
    TvqForm::CreateGUI();
    TvqToolbar *t = MainToolbar;
    t->setToolTip(
        QStringLiteral("Apply a filter to the images to search by date, name or other  search term"));
    lblSearchText = new QLabel(QStringLiteral("Search Text:  "), t);
    t->AddControl(lblSearchText);
    btnRefresh = t->AddButton(
        QStringLiteral("&Refresh"), 164, [this](QObject *) { RefreshImages(); },
        QStringLiteral(
            "Search will check \"Name\" \"Description\" and \"ContributedBy\" fields of the Images "
            "data-table"));
    btnImport = t->AddButton(
        QStringLiteral("&Import"), 58, [this](QObject *) { btnLoadFromDiskClick(); },
        QStringLiteral("Import new images"));
    btnExport = t->AddButton(
        QStringLiteral("&Export"), 168, [this](QObject *) { btnSaveToDiskClick(); },
        QStringLiteral("Export visible images to JPG files on disk"));
    btnShowLarge = t->AddButton(
        QStringLiteral("&Larger"), 56, [this](QObject *) { ShowImageClick(); },
        QStringLiteral("Show larger version of this image"));
    RzSpacer1 = t->AddSpacer(8);
    t->AddSpacer(8);
    // The grid's two close buttons share a caption, which the toolbar's own makers refuse; the
    // window's standard close has no place on a page.
    if (t->tbClose)
        t->tbClose->hide();
    // Hides the grid first and then tells the owner, so OnHide already finds it hidden.
    btnHide = new TvqToolButton(t, QStringLiteral("Close"), 0, [this](QObject *) {
        hide();
        if (OnHide)
            OnHide();
    });
    btnHide->setObjectName(QStringLiteral("btnHide"));
    btnHide->setToolTip(QStringLiteral("Close this window"));
    t->AddSpacer(8);
    lblRecordCount = new QLabel(t);
    t->AddControl(lblRecordCount);
    // Unlike the other close button it changes nothing itself: whoever set OnCloseClick decides
    // what closing means.
    btnClose = new TvqToolButton(t, QStringLiteral("Close"), 0, [this](QObject *aSender) {
        if (OnCloseClick)
            OnCloseClick(aSender);
    });
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnPaste = t->AddButton(
        QStringLiteral("Paste"), 12, [this](QObject *) { btnPasteClick(); },
        QStringLiteral("Paste Image data from the clipboard into a new image"));
    btnFilter = t->AddButton(
        QStringLiteral("Filter"), 177, [this](QObject *) { btnFilterClick(); },
        QStringLiteral("Apply a filter to the images to search by date, name or other  search term"));
    t->AddSpacer(8);
    edtSearch = new QLineEdit(t);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setMinimumWidth(160);
    edtSearch->setToolTip(
        QStringLiteral("SEARCH BOX: Remember you can separate search-terms with a percent-sign "
                       "\"%\" for complicated searches"));
    // Sends the key presses of the search box through eventFilter, where Enter and Escape get
    // their meaning.
    edtSearch->installEventFilter(this);
    t->AddControl(edtSearch);

    // The menu of the thumbnail grid. Its entries work on the current row, apart from saving,
    // which takes the whole search result.
    pmImage = new TvqPopupMenu(this);
    pmImage->AddItem(
        QStringLiteral("Rotate Image"), [this](QObject *) { RotateImageClick(); }, QString(), 102);
    pmImage->AddSpacer();
    pmImage->AddItem(
        QStringLiteral("&Edit attributes of selected image"), [this](QObject *) { miEditSelectedClick(); },
        QString(), 5);
    pmImage->AddItem(
        QStringLiteral("Show full size version of image"), [this](QObject *) { ShowImageClick(); }, QString(),
        56);
    pmImage->AddItem(
        QStringLiteral("Save image to a file on disk"), [this](QObject *) { btnSaveToDiskClick(); },
        QString(), 168);
    pmImage->AddSpacer();
    pmImage->AddItem(
        QStringLiteral("&Delete selected image"), [this](QObject *) { DeleteClick(); }, QString(), 2);

    // The menu of the large picture. Its hide entry calls the same method as the show entry in the
    // grid's menu, since ShowImageClick switches back and forth.
    pmLargeImage = new TvqPopupMenu(this);
    pmLargeImage->AddItem(
        QStringLiteral("Crop Image"), [this](QObject *) { miCropImageClick(); }, QString(), 56);
    pmLargeImage->AddItem(
        QStringLiteral("Rotate Image"), [this](QObject *) { RotateImageClick(); }, QString(), 102);
    pmLargeImage->AddSpacer();
    pmLargeImage->AddItem(
        QStringLiteral("&Edit attributes of selected image"), [this](QObject *) { miEditSelectedClick(); },
        QString(), 5);
    pmLargeImage->AddItem(
        QStringLiteral("Hide full size version of image"), [this](QObject *) { ShowImageClick(); }, QString(),
        56);
    pmLargeImage->AddItem(
        QStringLiteral("Save image to a file on disk"), [this](QObject *) { btnSaveToDiskClick(); },
        QString(), 168);
    pmLargeImage->AddSpacer();
    pmLargeImage->AddItem(
        QStringLiteral("&Delete selected image"), [this](QObject *) { DeleteClick(); }, QString(), 2);

    FStack = new QStackedWidget(this);
    ImageGrid = new QListView(FStack);
    ImageGrid->setObjectName(QStringLiteral("ImageGrid"));
    ImageGrid->setViewMode(QListView::IconMode);
    ImageGrid->setResizeMode(QListView::Adjust);
    ImageGrid->setMovement(QListView::Static);
    ImageGrid->setUniformItemSizes(true);
    // The icon is smaller than its cell by 20 across and 40 down, which leaves room for the
    // caption. A cell of 200 gives icons of 180 by 160; LoadModel scales the thumbnails to the
    // same numbers.
    ImageGrid->setIconSize(QSize(FImageSize - 20, FImageSize - 40));
    ImageGrid->setGridSize(QSize(FImageSize, FImageSize));
    ImageGrid->setWordWrap(true);
    ImageGrid->setModel(FModel);
    ImageGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { pmImage->popup(ImageGrid->viewport()->mapToGlobal(aPos)); });
    connect(ImageGrid, &QListView::doubleClicked, this, [this] { ShowImageClick(); });
    // Connected after setModel, because setting a model gives the view a new selection model, and
    // a connection to the earlier one would be lost.
    connect(ImageGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { QScroll(); });
    LargeImage = new TvqLargeImageView(FStack);
    connect(LargeImage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { pmLargeImage->popup(LargeImage->mapToGlobal(aPos)); });
    LargeImage->OnDoubleClick = [this] { ShowImageClick(); };
    LargeImage->OnMouseDown = [this](QMouseEvent *e) { CropMouseDown(e->position().toPoint()); };
    LargeImage->OnMouseMove = [this](QMouseEvent *e) { CropMouseMove(e->position().toPoint()); };
    LargeImage->OnMouseUp = [this](QMouseEvent *e) { CropMouseUp(e->position().toPoint()); };
    // Steps through the rows while the large picture has the focus. Other keys do nothing here.
    LargeImage->OnKeyUp = [this](QKeyEvent *e) {
        switch (e->key()) {
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Right:
            MoveLarge(1);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_Left:
        case Qt::Key_Down:
            MoveLarge(-1);
            break;
        default:
            break;
        }
    };
    // Added first, the thumbnail grid is the page the stack starts with.
    FStack->addWidget(ImageGrid);
    FStack->addWidget(LargeImage);
    layout()->addWidget(FStack);
    SetWidgetColour(this, Qt::white);
}

// Enter in the search box runs the search and Escape empties the box without searching, so the old
// rows stay until the next refresh. Returning true stops the key there, before the line edit or
// the window can act on it.
bool TvqImagesViewGrid::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aWatched == edtSearch && aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(aEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            RefreshImages();
            return true;
        }
        if (key == Qt::Key_Escape) {
            edtSearch->clear();
            return true;
        }
    }
    return TvqForm::eventFilter(aWatched, aEvent);
}

void TvqImagesViewGrid::resizeEvent(QResizeEvent *event)
{
    TvqForm::resizeEvent(event);
    // A resize can arrive before CreateGUI has built the list view, hence the check.
    if (ImageGrid)
        ImageGrid->setGridSize(QSize(FImageSize, FImageSize));
}

// Builds the WHERE clause and puts the parameters it names into aParams. For link table "People"
// and LinkID 7 without a search text, it asks for both columns. With a LinkID of 0 or less it asks
// for the table alone and so finds the images of all its records.
QString TvqImagesViewGrid::SearchStr(TEngineParams &aParams) const
{
    QString record = QStringLiteral("Images.LinkTable = :LinkTable");
    aParams.insert(QStringLiteral("LinkTable"), LinkTable);
    if (LinkID > 0) {
        record += QStringLiteral(" AND Images.LinkID = :LinkID");
        aParams.insert(QStringLiteral("LinkID"), LinkID);
    }
    // The typed text travels as a parameter and is never pasted into the SQL.
    const QString text = edtSearch ? edtSearch->text() : QString();
    if (text.isEmpty())
        return QStringLiteral(" WHERE ") + record + u' ';
    aParams.insert(QStringLiteral("Search"), ImageSearchPattern(text));
    // Closes the bracket that SearchColumns leaves open. Without it AND would bind before OR, and
    // a matching name would bring in images of other records.
    return QStringLiteral(" WHERE ") + SearchColumns + QStringLiteral(") AND ") + record + u' ';
}

// Runs the search and rebuilds the model. The clause goes into the statement at its "%s", while
// the values go in as parameters.
void TvqImagesViewGrid::OpenImages()
{
    TEngineParams params;
    const QString clause = SearchStr(params);
    RunQuery(*Q, Format(ImagesSQL, {clause}), params);
    LoadModel();
}

// Copies the open rows into the model. A query that is not active gives an empty list, which
// clears the grid.
void TvqImagesViewGrid::LoadModel()
{
    QList<TvqImageThumbModel::TRow> rows;
    if (Q->Active()) {
        // These three columns are optional, because a stored statement may leave them out. ID,
        // Name and ThumbImage are fetched by FieldByName in the loop and have to be there.
        const TField *linkID = Q->FindField(QStringLiteral("LinkID"));
        const TField *linkTable = Q->FindField(QStringLiteral("LinkTable"));
        const TField *description = Q->FindField(QStringLiteral("Description"));
        for (Q->First(); !Q->Eof(); Q->Next()) {
            TvqImageThumbModel::TRow row;
            row.ID = Q->FieldByName(QStringLiteral("ID"))->AsInteger();
            row.Name = Q->FieldByName(QStringLiteral("Name"))->AsString();
            row.LinkID = linkID ? linkID->AsInteger() : 0;
            row.LinkTable = linkTable ? linkTable->AsString() : QString();
            row.Description = description ? description->AsString() : QString();
            const QImage thumb = PictureOf(Q->FieldByName(QStringLiteral("ThumbImage"))->AsBytes());
            // A row without a readable thumbnail still gets its place, with an empty pixmap, so it
            // can be selected, edited or deleted.
            row.Thumb = thumb.isNull()
                            ? QPixmap()
                            : QPixmap::fromImage(thumb.scaled(FImageSize - 20, FImageSize - 40,
                                                              Qt::KeepAspectRatio, Qt::SmoothTransformation));
            rows << row;
        }
        Q->First();
    }
    FModel->SetRows(std::move(rows));
    // Choosing the first row runs QScroll. Code that wants another row has to call SelectID after
    // the reload.
    if (FModel->rowCount() > 0)
        ImageGrid->setCurrentIndex(FModel->index(0));
}

// Shows the images of one record of LinkTable, which must be set beforehand. The ID is stored
// before the early return, so a hidden grid without a parent remembers it and loads it at the next
// refresh.
void TvqImagesViewGrid::Execute(int aID)
{
    LinkID = aID;
    if (isHidden() && !parentWidget())
        return;
    if (LinkTable.trimmed().isEmpty())
        throw Exception(QStringLiteral("No LinkTable set to show Images in Viewer"));
    OpenImages();
    if (RecordCount() == 0)
        ShowTimedMessage(NoImages);
    HideExtraControls();
}

// A grid that belongs to one record needs no search box, and it is closed by hiding it, so the
// button that reports to an owner goes.
void TvqImagesViewGrid::HideExtraControls()
{
    for (QWidget *w : {static_cast<QWidget *>(lblSearchText), static_cast<QWidget *>(edtSearch), RzSpacer1})
        if (w)
            w->setVisible(false);
    btnHide->setVisible(true);
    btnClose->setVisible(false);
}

// Runs the last request again, with whatever the search box now holds.
void TvqImagesViewGrid::RefreshImages()
{
    Execute(LinkID);
}

// Closes both queries and empties the grid but keeps LinkTable and LinkID, so a refresh brings the
// same images back.
void TvqImagesViewGrid::CloseData()
{
    if (Q->Active())
        Q->CloseUnprepare();
    if (QLargeImage->Active())
        QLargeImage->CloseUnprepare();
    FModel->SetRows({});
}

// Counts the rows in the model, so it follows a filter as well as a search.
int TvqImagesViewGrid::RecordCount() const
{
    return FModel->rowCount();
}

// 0 when nothing is selected: the invalid index has row -1, for which the model gives null.
int TvqImagesViewGrid::CurrentID() const
{
    const TvqImageThumbModel::TRow *row = FModel->Row(ImageGrid->currentIndex().row());
    return row ? row->ID : 0;
}

// An ID that is not in the list leaves the current row as it is.
void TvqImagesViewGrid::SelectID(int aID)
{
    const int row = FModel->RowOfID(aID);
    if (row >= 0)
        ImageGrid->setCurrentIndex(FModel->index(row));
}

bool TvqImagesViewGrid::LargeViewShown() const
{
    return FStack->currentWidget() == LargeImage;
}

// Runs at each change of the current row. An empty selection is ignored.
void TvqImagesViewGrid::QScroll()
{
    const int id = CurrentID();
    if (id <= 0)
        return;
    if (LargeViewShown())
        LoadLargeImage();
    // The record follows only while the business object is already visible, so browsing the grid
    // does not bring it up.
    if (TvqBusinessObject *bo = ImagesBO(); bo && bo->Visible())
        bo->SetID(id);
}

// Fetches the full picture of the current row alone, since the grid's own statement carries just
// thumbnails. With no row found, the view gets a null picture and shows plain white.
void TvqImagesViewGrid::LoadLargeImage()
{
    RunQuery(*QLargeImage, QStringLiteral(" SELECT Image FROM Images WHERE ID = :ID "),
             {{QStringLiteral("ID"), CurrentID()}});
    LargeImage->SetPicture(QLargeImage->IsEmpty()
                               ? QImage()
                               : PictureOf(QLargeImage->FieldByName(QStringLiteral("Image"))->AsBytes()));
}

// Switches between the two pages. Going back to the grid also ends a crop that was begun, because
// its points have meaning only on the large picture.
void TvqImagesViewGrid::ShowImageClick()
{
    if (LargeViewShown()) {
        FStack->setCurrentWidget(ImageGrid);
        btnShowLarge->setToolTip(QStringLiteral("Show large version of image"));
        ImageCropping = ImageMarking = false;
        return;
    }
    // The page changes before the picture is loaded, and then takes the focus so that the arrow
    // keys reach it.
    FStack->setCurrentWidget(LargeImage);
    LoadLargeImage();
    LargeImage->setFocus();
    btnShowLarge->setToolTip(QStringLiteral("Hide large version of image"));
}

// Moves the current row and leaves the loading to QScroll, which the change sets off. There is no
// wrap-around: from row 9 of ten rows a step of 1 gives 10, which is ignored.
void TvqImagesViewGrid::MoveLarge(int aStep)
{
    const int row = ImageGrid->currentIndex().row() + aStep;
    if (row >= 0 && row < FModel->rowCount())
        ImageGrid->setCurrentIndex(FModel->index(row));
}

// Made at first use, then kept as a child of the grid. Because the same object serves later calls,
// fields set for one job must be cleared after it.
TvqImageDBProcessor *TvqImagesViewGrid::Logger()
{
    if (!ImageLogger)
        ImageLogger = new TvqImageDBProcessor(this);
    return ImageLogger;
}

// Writes the images found by the current search to a folder, in the sizes the user ticks. The
// search clause is built again for a statement that also fetches the medium and full copies, which
// the grid does not hold.
void TvqImagesViewGrid::btnSaveToDiskClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs->SimpleCheck(QStringLiteral("Save ALL %d images in the Grid to Disk?"),
                              QVariantList{RecordCount()}))
        return;
    const QString folder =
        dialogs->GetDirectory(QStringLiteral("Please select a destination directory"), QString());
    if (folder.isEmpty()) {
        dialogs->ShowMessage(QStringLiteral("User selected cancel"));
        return;
    }
    int counts[3] = {0, 0, 0};
    try {
        ShowTimedMessage(QStringLiteral("Retrieving Required Data"));
        TEngineParams params;
        const QString clause = SearchStr(params);
        // The clause names Images columns alone, so it works here without the join to People that
        // the grid's statement has.
        RunQuery(*QLargeImage,
                 QStringLiteral(
                     " SELECT Images.ID, Images.Name, Images.ThumbImage, Images.MediumImage, Images.Image "
                     "FROM Images ") +
                     clause + QStringLiteral(" ORDER BY Images.Name "),
                 params);
        TvqCheckBoxListForm sizes(this);
        sizes.AddItems(QStringList{QStringLiteral("Save \"Thumb-nail\" Image"),
                                   QStringLiteral("Save \"Medium\" Image"),
                                   QStringLiteral("Save \"Large\" Image")});
        // Starts with every size ticked, so accepting at once saves all three.
        for (int i = 0; i < 3; ++i)
            sizes.SetSelected(i, true);
        if (!sizes.Execute()) {
            dialogs->ShowMessage(QStringLiteral("User selected cancel"));
        } else {
            static const char *const columns[3] = {"ThumbImage", "MediumImage", "Image"};
            // In the same order as columns and counts: index 0 is the thumbnail, 1 the medium copy
            // and 2 the full picture, which has no suffix.
            static const char *const suffixes[3] = {"-Thumb.jpg", "-Medium.jpg", ".jpg"};
            for (QLargeImage->First(); !QLargeImage->Eof(); QLargeImage->Next()) {
                const QString base =
                    ImageExportBaseName(QLargeImage->FieldByName(QStringLiteral("Name"))->AsString(),
                                        QLargeImage->FieldByName(QStringLiteral("ID"))->AsInteger());
                for (int i = 0; i < 3; ++i) {
                    if (!sizes.GetSelected(i))
                        continue;
                    QFile file(QDir(folder).filePath(base + QLatin1String(suffixes[i])));
                    const QByteArray bytes = QLargeImage->FieldByName(QLatin1String(columns[i]))->AsBytes();
                    // Counts a file once its bytes are accepted in full. One that cannot be opened
                    // is passed over and the export goes on; the closing message shows the smaller
                    // number.
                    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                        ++counts[i];
                }
            }
        }
    } catch (...) {
        // The query is shared with the large view, so it is closed whether the export succeeds or
        // raises.
        QLargeImage->CloseUnprepare();
        throw;
    }
    QLargeImage->CloseUnprepare();
    dialogs->ShowMessage(Format(QStringLiteral("%d Thumbnail, %d Medium and %d large images saved to: \r"),
                                {counts[0], counts[1], counts[2]}) +
                         folder);
}

// Imports picture files as new rows for this grid's record. The tag dialog is filled with the
// user, the link table and today, and what it holds afterwards is handed to the processor.
void TvqImagesViewGrid::btnLoadFromDiskClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    dialogs->ShowMessage(QStringLiteral("Pick one or more files from any folder, the images' file-name will "
                                        "be used to name the records in the "
                                        "database. Note that 3 differently sized versions will be saved in "
                                        "\"ThumbImage\", \"MediumImage\" and "
                                        "\"LargeImage\" fields of the Images database-table."));
    const QStringList files =
        dialogs->GetFileNames(QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (files.isEmpty())
        return;
    // Built once and reused for later imports. The grid is its owner.
    if (!ImageDetailsForm)
        ImageDetailsForm = new TImageDetailsForm(this);
    ImageDetailsForm->SetContributedBy(AuthorName());
    ImageDetailsForm->SetLinkTable(LinkTable);
    ImageDetailsForm->SetDateTaken(QDate::currentDate());
    // A registered runner shows the dialog in place of exec, so other code can decide how it is
    // run.
    if (const auto &runner = InputFormModalRunner())
        runner(*ImageDetailsForm);
    else
        ImageDetailsForm->exec();
    TvqImageDBProcessor *logger = Logger();
    // The table comes from the dialog, where the user may change it, while the ID remains that of
    // the grid. An ID of 0 or less makes the processor link to the logged-on user.
    logger->LinkTable = ImageDetailsForm->LinkTable();
    logger->LinkID = LinkID;
    logger->ContributedBy = ImageDetailsForm->ContributedBy();
    logger->DateTaken = ImageDetailsForm->DateTaken();
    ShowTimedMessageFmt(QStringLiteral("This may take some time, inserting %d images."), {int(files.size())});
    try {
        logger->InsertMultipleImages(files, ImageDetailsForm->Description());
    } catch (...) {
        // The same cleaning as after success, because the processor lives on. The refresh shows
        // the rows that went in before the failure, and then the exception goes on.
        logger->ContributedBy.clear();
        logger->DateTaken = QDate();
        RefreshImages();
        throw;
    }
    // The tags belong to this batch only.
    logger->ContributedBy.clear();
    logger->DateTaken = QDate();
    RefreshImages();
}

void TvqImagesViewGrid::DeleteClick()
{
    const int id = CurrentID();
    if (id <= 0 || !GlobalDialogs()->SimpleCheck(
                       QStringLiteral("Delete selected image from the database, permanently! Are you sure?")))
        return;
    // Returns to the thumbnails and closes the queries and the record first, so nothing still
    // shows or holds the row when it is deleted.
    FStack->setCurrentWidget(ImageGrid);
    QLargeImage->CloseUnprepare();
    if (TvqBusinessObject *bo = ImagesBO())
        bo->Close();
    ExecSQLFmt(QStringLiteral(" DELETE FROM Images WHERE ID = %d "), {id});
    ShowTimedMessageFmt(QStringLiteral("Done: Image ID:%d deleted"), {id});
    RefreshImages();
}

// Turns the stored copies a quarter to the left, then reads the rows again. The reload makes the
// first row current, so the turned image is selected anew by its ID.
void TvqImagesViewGrid::RotateImageClick()
{
    const int id = CurrentID();
    if (id <= 0)
        return;
    Logger()->RotateImagesInTable(id, 90);
    // Each grid shows the turned picture through its own search (the all-images grid has no link table).
    RefreshImages();
    SelectID(id);
    if (LargeViewShown())
        LoadLargeImage();
}

// Opens the current image's record for editing. The link data set gets its table and ID first,
// because SetID loads the record straight afterwards.
void TvqImagesViewGrid::miEditSelectedClick()
{
    TvqBusinessObject *bo = ImagesBO();
    const int id = CurrentID();
    if (!bo || id <= 0)
        return;
    if (auto *q = qobject_cast<TvqLinkTableQ *>(bo->Dataset())) {
        const TvqImageThumbModel::TRow *row = FModel->Row(ImageGrid->currentIndex().row());
        // A grid without a link of its own borrows the one stored in the row. An image linked to
        // "People" 12 in the all-images grid is opened under "People" and 12.
        q->SetLinkTable(LinkTable.isEmpty() && row ? row->LinkTable : LinkTable);
        q->LinkID = LinkID > 0 || !row ? LinkID : row->LinkID;
    }
    bo->SetID(id);
}

// Narrows the rows already found by the search. Q stays open through this, and LoadModel rebuilds
// the grid from what the filter leaves.
void TvqImagesViewGrid::btnFilterClick()
{
    FStack->setCurrentWidget(ImageGrid);
    if (!Q->Active())
        return;
    DBObject()->FilterData(Q, QStringLiteral("Name"));
    LoadModel();
    if (RecordCount() == 0)
        GlobalDialogs()->ShowMessage(QStringLiteral(
            "Filtered data returned no records.\rIf you are already searching the images table through the "
            "\"Search Text\" field, perhaps edit the Search Text and try again"));
}

void TvqImagesViewGrid::btnPasteClick()
{
    // A processor of its own, gone at the end of the method, so its link and tags cannot mix with
    // those of an import.
    TvqImageDBProcessor paster;
    paster.LinkTable = LinkTable;
    paster.LinkID = LinkID;
    const int id = paster.PasteImageFromClipboard();
    // 1 is the answer for a clipboard without a picture and 0 means no ID came back; in both cases
    // there is nothing to show.
    if (id <= 1)
        return;
    // The new row is not in the model until the refresh, so selecting it has to come second.
    RefreshImages();
    SelectID(id);
    if (TvqBusinessObject *bo = ImagesBO())
        bo->SetID(id);
}

// Makes the large view ready for a crop, opening it if needed, since the drag is measured there.
// Nothing is cut until the mouse has been pressed, dragged and released.
void TvqImagesViewGrid::miCropImageClick()
{
    if (!LargeViewShown())
        ShowImageClick();
    ImageCropping = true;
}

void TvqImagesViewGrid::CropMouseDown(QPoint aPoint)
{
    if (!ImageCropping)
        return;
    XStart = aPoint.x();
    YStart = aPoint.y();
    // Tells a drag that began after the crop command from a stray move or release, so the next two
    // handlers test both flags.
    ImageMarking = true;
}

// Redraws the dashed rectangle from the fixed start to the pointer. Nothing is kept here, as the
// release brings its own end point.
void TvqImagesViewGrid::CropMouseMove(QPoint aPoint)
{
    if (ImageCropping && ImageMarking)
        LargeImage->SetMarking(QPoint(XStart, YStart), aPoint);
}

// Ends the drag: cuts the marked area, shows it and asks whether to keep it. One crop command
// allows one drag, for the flags are cleared before the area is even looked at.
void TvqImagesViewGrid::CropMouseUp(QPoint aPoint)
{
    if (!(ImageCropping && ImageMarking)) {
        ImageMarking = false;
        return;
    }
    ImageCropping = false;
    ImageMarking = false;
    // Keeps the whole picture, both to cut from and to put back if the user declines.
    InBitmap = LargeImage->Picture();
    const QRect area = CropSelection(InBitmap.size(), LargeImage->size(), QPoint(XStart, YStart), aPoint);
    // A click without a drag, or one wholly in the empty border, marks no pixels: the rectangle is
    // removed and nothing is saved.
    if (area.width() <= 0 || area.height() <= 0) {
        LargeImage->ClearMarking();
        return;
    }
    OutBitmap = InBitmap.copy(area);
    QBuffer buffer(&OutJpeg);
    // The bytes are a member and still hold the last crop, so they are emptied before the buffer
    // writes to them.
    OutJpeg.clear();
    buffer.open(QIODevice::WriteOnly);
    OutBitmap.save(&buffer, "JPG", 90);
    // Shows the result before the question, so the user judges the cut itself. This also removes
    // the dashed rectangle.
    LargeImage->SetPicture(OutBitmap);
    const int id = CurrentID();
    if (GlobalDialogs()->SimpleCheck(QStringLiteral("Save Cropped Image?"))) {
        // The processor makes all three stored copies from the cropped picture, so the thumbnail
        // changes too. The refresh then brings it into the grid.
        Logger()->UpdateJpegImage(id, OutJpeg);
        RefreshImages();
        SelectID(id);
        if (LargeViewShown())
            LoadLargeImage();
    } else {
        LargeImage->SetPicture(InBitmap);
    }
}

// ---------------------------------------------------------------------------------------------
// TvqAllImagesViewGrid

TvqAllImagesViewGrid::TvqAllImagesViewGrid(QWidget *aOwner) : TvqImagesViewGrid(aOwner)
{
    // A stored text without the filter's place would drop every search without a word: only one
    // that holds it replaces the default (its columns are read as "Images.<column>").
    if (const TvqResource *res = Connected() ? ResourceByName(QStringLiteral("ImagesGrid")) : nullptr;
        res && !res->SQLStr.trimmed().isEmpty() && res->SQLStr.contains(QLatin1String("%s")))
        ImagesSQL = res->SQLStr;
}

// Searches every image, whatever it is linked to. With no text the clause is empty and the "%s"
// vanishes from the statement.
QString TvqAllImagesViewGrid::SearchStr(TEngineParams &aParams) const
{
    const QString text = edtSearch ? edtSearch->text() : QString();
    if (text.isEmpty())
        return QString();
    aParams.insert(QStringLiteral("Search"), ImageSearchPattern(text));
    // Adds the first ten characters of the creation date to the searched columns and closes the
    // bracket. Where dates are written year first, "2024-05" finds the images created in that
    // month.
    return QStringLiteral(" WHERE ") + SearchColumns +
           QStringLiteral(" OR LEFT(CAST(Images.DateCreated AS CHAR), 10) LIKE :Search ESCAPE '!') ");
}

// Only fills the box. The search runs at the next Execute.
void TvqAllImagesViewGrid::SetSearchStr(const QString &aText)
{
    edtSearch->setText(aText);
}

// This grid is not tied to a record, so the ID is ignored and the whole search runs.
void TvqAllImagesViewGrid::Execute(int aID)
{
    Q_UNUSED(aID);
    Execute();
}

// Does not use the inherited Execute, which raises when no link table is set. Clearing both link
// fields makes the edit command take the link from each row.
void TvqAllImagesViewGrid::Execute()
{
    LinkID = 0;
    LinkTable.clear();
    show();
    OpenImages();
    lblRecordCount->setText(Format(QStringLiteral("%d records returned"), {RecordCount()}));
    if (RecordCount() == 0)
        ShowTimedMessage(NoImages);
}

void TvqAllImagesViewGrid::RefreshImages()
{
    Execute();
}

// A page of all images is closed by its owner, so the button that would merely hide it is taken
// away each time the grid is shown.
void TvqAllImagesViewGrid::showEvent(QShowEvent *event)
{
    TvqImagesViewGrid::showEvent(event);
    btnHide->setVisible(false);
}

// ---------------------------------------------------------------------------------------------
// Seams

void FillImageSeams()
{
    // A fresh processor for each call, so no link or tag carries over from one caller to the next.
    // Its errors reach the caller as exceptions.
    ControlsSeam().InsertImage = [](const QImage &aPicture, const QString &aName, const QString &aDescription,
                                    bool aPreferred, const QString &aLinkTable, int aLinkID) {
        TvqImageDBProcessor p;
        p.LinkTable = aLinkTable;
        p.LinkID = aLinkID;
        return p.InsertImage(aPicture, aName, aDescription, aPreferred);
    };
    ControlsSeam().UpdateImage = [](int aImageID, const QImage &aPicture) {
        TvqImageDBProcessor p;
        p.UpdateImage(aImageID, aPicture);
    };
    // The same update for the system tables, which expect a result: true means it did not raise.
    DataSeam().SystemTables.UpdateImage = [](int aImageID, const QImage &aPicture) {
        TvqImageDBProcessor p;
        p.UpdateImage(aImageID, aPicture);
        return true;
    };
    TvqFormsSeam &forms = FormsSeam();
    forms.MakeImagesViewGrid = [](QWidget *aOwner, const QString &aLinkTable,
                                  const std::function<void()> &aOnHide) {
        auto *grid = new TvqImagesViewGrid(aOwner);
        grid->LinkTable = aLinkTable;
        grid->OnHide = aOnHide;
        // The grid belongs to its owner, while the page's functions may be kept longer. The
        // guarded pointer turns null when the grid is deleted, and the calls then do nothing.
        QPointer<TvqImagesViewGrid> g(grid);
        TvqImagesPage page;
        page.Grid = grid;
        page.Execute = [g](int aID) {
            if (g)
                g->Execute(aID);
        };
        page.CloseData = [g] {
            if (g)
                g->CloseData();
        };
        page.ImportFromDisk = [g] {
            if (g)
                g->btnLoadFromDiskClick();
        };
        return page;
    };
    forms.PasteImageFromClipboard = [](const QString &aLinkTable, int aLinkID) {
        TvqImageDBProcessor p;
        p.LinkTable = aLinkTable;
        p.LinkID = aLinkID;
        return p.PasteImageFromClipboard();
    };
    forms.MakeAllImagesGrid = [](QWidget *aParent, const QString &aSearchText,
                                 const std::function<void()> &aOnClose) -> QWidget * {
        auto *grid = new TvqAllImagesViewGrid(aParent);
        grid->setObjectName(QStringLiteral("ViewAllImagesGrid"));
        // Wraps the callback, because the button passes its sender and the callback takes no
        // argument. An empty callback is allowed.
        grid->OnCloseClick = [aOnClose](QObject *) {
            if (aOnClose)
                aOnClose();
        };
        // The text goes in before Execute, so the first load is already narrowed by it.
        grid->SetSearchStr(aSearchText);
        grid->Execute();
        return grid;
    };
}
