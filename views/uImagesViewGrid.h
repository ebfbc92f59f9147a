// The image library's grids: the pictures of one record (the edit form's "Images" page) or of the
// whole database (the application window's "Images Grid" page) as thumbnails with names, switchable
// to one large picture that can be cropped; import, export, paste, delete, rotate and filter.
#pragma once

#include "forms/uForms.h"
#include "foundation/uToolbars.h"
#include "platform/engine/Engine.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class TImageDetailsForm;
class TvqImageDBProcessor;
class TvqQuery;

// Thumbnail columns and rows of a grid's client area for cells of aImageSize pixels.
QSize ImageGridCells(QSize aClient, int aImageSize);
// The picture rectangle a crop marked from aStart to aEnd covers, on a picture of aPicture pixels
// shown scaled to fit aControl and centred; kept within the picture.
QRect CropSelection(QSize aPicture, QSize aControl, QPoint aStart, QPoint aEnd);
// "<Name without blanks and punctuation>-<ID>": the stem of a picture's exported files.
QString ImageExportBaseName(const QString &aName, int aID);
// The LIKE pattern of a search text: "%" separates terms, other characters match as typed.
QString ImageSearchPattern(const QString &aSearchText);

// The rows of the grid's query: ID, name and thumbnail of each picture.
class TvqImageThumbModel : public QAbstractListModel
{
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    struct TRow
    {
        int ID = 0;
        int LinkID = 0;
        QString LinkTable;
        QString Name;
        QString Description;
        QPixmap Thumb;
    };
    int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &aIndex, int aRole) const override;
    void SetRows(QList<TRow> aRows);
    const TRow *Row(int aRow) const;
    int RowOfID(int aID) const;

  private:
    QList<TRow> FRows;
};

// The large picture: scaled to fit and centred; while cropping, the marked rectangle is outlined.
class TvqLargeImageView : public QWidget
{
    Q_OBJECT
  public:
    explicit TvqLargeImageView(QWidget *aParent);
    void SetPicture(const QImage &aPicture);
    QImage Picture() const { return FPicture; }
    void SetMarking(QPoint aStart, QPoint aEnd);
    void ClearMarking();
    std::function<void(QMouseEvent *)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void(QKeyEvent *)> OnKeyUp;
    std::function<void()> OnDoubleClick;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

  private:
    QImage FPicture;
    bool FMarked = false;
    QPoint FStart, FEnd;
};

class TvqImagesViewGrid : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqImagesViewGrid(QWidget *aOwner);
    ~TvqImagesViewGrid() override;

    virtual void RefreshImages();
    // The filter clause ("WHERE ..." or '') with its values in aParams.
    virtual QString SearchStr(TEngineParams &aParams) const;
    virtual void Execute(int aID);
    void CloseData();

    // The commands of the toolbar and menus.
    void btnLoadFromDiskClick();
    void btnSaveToDiskClick();
    void ShowImageClick();
    void btnPasteClick();
    void btnFilterClick();
    void DeleteClick();
    void RotateImageClick();
    void miEditSelectedClick();
    void miCropImageClick();
    // The crop of the large view, in the view's coordinates.
    void CropMouseDown(QPoint aPoint);
    void CropMouseMove(QPoint aPoint);
    void CropMouseUp(QPoint aPoint);

    bool LargeViewShown() const;
    // The current row's ID; 0 without one.
    int CurrentID() const;
    void SelectID(int aID);
    int RecordCount() const;
    TvqImageThumbModel *Model() const { return FModel; }

    QString ImagesSQL;
    int LinkID = 0;
    QString LinkTable;
    int FImageSize = 200;
    bool ImageMarking = false;
    bool ImageCropping = false;
    int XStart = 0, YStart = 0;
    QImage InBitmap, OutBitmap;
    QByteArray OutJpeg;
    TvqNotifyEvent OnCloseClick;
    // After the hide button hid the grid (the edit form goes back to its first page).
    std::function<void()> OnHide;

    QLabel *lblSearchText = nullptr;
    QLabel *lblRecordCount = nullptr;
    QLineEdit *edtSearch = nullptr;
    QWidget *RzSpacer1 = nullptr;
    TvqToolButton *btnRefresh = nullptr, *btnImport = nullptr, *btnExport = nullptr, *btnShowLarge = nullptr,
                  *btnHide = nullptr, *btnClose = nullptr, *btnPaste = nullptr, *btnFilter = nullptr;
    QListView *ImageGrid = nullptr;
    TvqLargeImageView *LargeImage = nullptr;
    TvqPopupMenu *pmImage = nullptr;
    TvqPopupMenu *pmLargeImage = nullptr;
    TImageDetailsForm *ImageDetailsForm = nullptr;
    TvqImageDBProcessor *ImageLogger = nullptr;
    TvqQuery *Q = nullptr;
    TvqQuery *QLargeImage = nullptr;

  protected:
    void CreateGUI() override;
    void resizeEvent(QResizeEvent *event) override;
    // Enter in the search box searches, Escape empties it.
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;
    // Runs ImagesSQL with the filter clause and fills the thumbnails.
    void OpenImages();
    // The model from Q's rows (as filtered).
    void LoadModel();
    void HideExtraControls();
    void QScroll();
    void LoadLargeImage();
    TvqImageDBProcessor *Logger();
    void MoveLarge(int aStep);

    QStackedWidget *FStack = nullptr;
    TvqImageThumbModel *FModel = nullptr;
};

class TvqAllImagesViewGrid : public TvqImagesViewGrid
{
    Q_OBJECT
  public:
    explicit TvqAllImagesViewGrid(QWidget *aOwner);

    void RefreshImages() override;
    QString SearchStr(TEngineParams &aParams) const override;
    void SetSearchStr(const QString &aText);
    void Execute(int aID) override;
    void Execute();

  protected:
    void showEvent(QShowEvent *event) override;
};

// The edit form's and the application window's ways to the grids, the image store's writers in the
// lower layers' seams (called by StartViews()).
void FillImageSeams();
