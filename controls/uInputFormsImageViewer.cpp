// The shared image viewer of the input forms: one window over the picture field of a record, with
// the Images table's rows cleared by deletion and new pictures written through the image processor.
#include "controls/uControlsHooks.h"
#include "controls/uInputForms.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Param.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kImages = QStringLiteral("Images");
const QString kCaption = QStringLiteral("Image Edit Form");
// These four captions are more than button texts: SetState finds each button by its caption, so
// the constructor and SetState must go on using the same constants.
const QString kLoad = QStringLiteral("Load Image");
const QString kClear = QStringLiteral("Clear Image");
const QString kExport = QStringLiteral("Export Image");
const QString kSave = QStringLiteral("Save Image to Database");

// Without a dialogs object the message is dropped silently and the caller carries on, so nothing
// may depend on the user having seen it.
void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->ShowMessage(aMessage);
}

// A missing dialogs object counts as "no", so a deletion guarded by this question does not run
// when nobody could be asked.
bool Confirmed(const QString &aQuestion)
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    return dialogs && dialogs->SimpleCheck(aQuestion);
}

// The shared execution query, closed and unprepared on every way out.
class TExecQuery
{
  public:
    // Each instance works on the one query that ExecQ hands out, so two must not be alive at the
    // same time: the second would replace the first one's SQL, and its destructor would close the
    // query under the first. Callers that need two statements put the first in a block of its own.
    // Closing before SetSQL clears away whatever an earlier user left open.
    explicit TExecQuery(const QString &aSQL) : FQ(ExecQ())
    {
        FQ->CloseUnprepare();
        FQ->SetSQL(aSQL);
    }
    ~TExecQuery() { FQ->CloseUnprepare(); }
    // A copy would share the same query, and its destructor would close it while the other copy
    // was still reading.
    TExecQuery(const TExecQuery &) = delete;
    TExecQuery &operator=(const TExecQuery &) = delete;
    TvqQuery *operator->() const { return FQ; }

  private:
    TvqQuery *FQ;
};

QString Quoted(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// The name ends in .jpg or .jpeg, in any case.
bool IsJpegFileName(const QString &aFileName)
{
    // Only the part after the last dot counts: "a.b.JPG" passes, "photo.jpg.png" does not.
    const QString suffix = QFileInfo(aFileName).suffix();
    return suffix.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
}

QByteArray EncodedJpeg(const QImage &aPicture)
{
    QByteArray bytes;
    // A null picture gives an empty array, which callers can tell from real data with isEmpty.
    if (aPicture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    aPicture.save(&buffer, "JPG");
    return bytes;
}

// A JPEG of the picture no wider than aMaxWidth (never enlarged).
QByteArray JpegNoWiderThan(const QImage &aPicture, int aMaxWidth)
{
    // The height follows the width, so proportions are kept. A picture that is already narrow
    // enough is not resized but is still encoded anew, so the result is not the bytes of the
    // original file.
    return EncodedJpeg(aPicture.width() > aMaxWidth
                           ? aPicture.scaledToWidth(aMaxWidth, Qt::SmoothTransformation)
                           : aPicture);
}

// Widths in pixels of the three copies kept in an Images row. A 4000 x 3000 picture is stored as
// 200 x 150, 600 x 450 and 1800 x 1350; one 500 wide gets a thumbnail of 200 and keeps its 500 in
// the other two.
constexpr int ThumbWidth = 200;
constexpr int MediumWidth = 600;
constexpr int LargeWidth = 1800;

// The viewer's own writer of Images rows, for when the image processor is not there.
int InsertImageRow(const QImage &aPicture, const QString &aName, const QString &aDescription, bool aPreferred,
                   const QString &aLinkTable, int aLinkID)
{
    if (!DBConnected)
        throw Exception(QStringLiteral(
            "Attempt to insert data without framework database connection. ERR: ImageDBProc 545"));
    // The ID is fetched before the insert because the caller needs it afterwards, for the edit
    // history and as the window's new FID. The inner block ends the first use of the shared query
    // before the INSERT takes it over.
    int id = 0;
    {
        TExecQuery q(QStringLiteral("SELECT UID()"));
        q->Open();
        id = q->IsEmpty() ? 0 : q->Fields()[0]->AsInteger();
    }
    // An empty result was turned into 0 above, so a missing ID and an invalid one both stop here,
    // before anything is written.
    if (id <= 0)
        throw Exception(QStringLiteral("No new ID for the \"Images\" row"));
    TExecQuery q(QStringLiteral(
        " INSERT INTO \"Images\" (\"ID\", \"LinkTable\", \"LinkID\", \"Preferred\", \"AuthorID\", "
        "\"ContributedBy\", \"Name\", \"Description\", \"ThumbImage\", \"MediumImage\", \"Image\", "
        "\"DateTaken\") VALUES (:ID, :LinkTable, :LinkID, :Preferred, :AuthorID, :ContributedBy, :Name, "
        ":Description, :ThumbImage, :MediumImage, :Image, :DateTaken) "));
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(id);
    // The two halves of the link fall back separately: a blank table becomes "People", and an ID
    // of 0 or less becomes the current author's. With neither set, the picture is linked to the
    // author's own People row.
    q->ParamByName(QStringLiteral("LinkTable"))
        ->SetAsString(aLinkTable.trimmed().isEmpty() ? QStringLiteral("People") : aLinkTable);
    q->ParamByName(QStringLiteral("LinkID"))->SetAsInteger(aLinkID > 0 ? aLinkID : CurrentAuthorID());
    q->ParamByName(QStringLiteral("Preferred"))->SetAsBoolean(aPreferred);
    q->ParamByName(QStringLiteral("AuthorID"))->SetAsInteger(CurrentAuthorID());
    q->ParamByName(QStringLiteral("ContributedBy"))->SetAsString(DBObject()->FAuthorName);
    q->ParamByName(QStringLiteral("Name"))->SetAsString(aName);
    q->ParamByName(QStringLiteral("Description"))->SetAsMemo(aDescription);
    q->ParamByName(QStringLiteral("ThumbImage"))->SetAsBlob(JpegNoWiderThan(aPicture, ThumbWidth));
    q->ParamByName(QStringLiteral("MediumImage"))->SetAsBlob(JpegNoWiderThan(aPicture, MediumWidth));
    q->ParamByName(QStringLiteral("Image"))->SetAsBlob(JpegNoWiderThan(aPicture, LargeWidth));
    q->ParamByName(QStringLiteral("DateTaken"))->SetAsDate(QDate::currentDate());
    q->ExecSQL();
    return id;
}

// Replaces the three sizes and the dates only; the row's link, name, description and preferred
// flag stay as they were stored.
void UpdateImageRow(int aID, const QImage &aPicture)
{
    TExecQuery q(QStringLiteral(
        " UPDATE \"Images\" SET \"ThumbImage\" = :ThumbImage, \"MediumImage\" = :MediumImage, "
        "\"Image\" = :Image, \"DateTaken\" = :DateTaken, \"DateEdited\" = :DateEdited WHERE \"ID\" = :ID "));
    q->ParamByName(QStringLiteral("ThumbImage"))->SetAsBlob(JpegNoWiderThan(aPicture, ThumbWidth));
    q->ParamByName(QStringLiteral("MediumImage"))->SetAsBlob(JpegNoWiderThan(aPicture, MediumWidth));
    q->ParamByName(QStringLiteral("Image"))->SetAsBlob(JpegNoWiderThan(aPicture, LargeWidth));
    q->ParamByName(QStringLiteral("DateTaken"))->SetAsDate(QDate::currentDate());
    q->ParamByName(QStringLiteral("DateEdited"))->SetAsDateTime(QDateTime::currentDateTime());
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(aID);
    q->ExecSQL();
}

// The picture centred, scaled to the window with its proportions kept.
class TPictureView : public QWidget
{
  public:
    explicit TPictureView(QWidget *aParent) : QWidget(aParent)
    {
        // The same 20 pixels are the lower limit in FittedGeometry, so a tiny picture never asks
        // for a window smaller than this widget accepts.
        setMinimumSize(20, 20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    void SetPicture(const QImage &aPicture)
    {
        // The full-size picture is kept and scaled at each paint, so resizing the window back and
        // forth does not wear down its quality.
        FPicture = aPicture;
        update();
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (FPicture.isNull()) {
            // As the record's picture editors say it.
            p.setPen(QColor(0x80, 0x80, 0x80));
            QFont f = font();
            f.setPointSize(10);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("no image"));
            return;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The largest size of the same proportions that fits, which also enlarges small pictures.
        // In a 600 x 600 view a 4000 x 3000 picture becomes 600 x 450 and is drawn at (0, 75); a
        // 100 x 50 one becomes 600 x 300.
        const QSize fitted = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, FPicture);
    }

  private:
    QImage FPicture;
};

} // namespace

TvqImageViewerForm::TvqImageViewerForm(QWidget *aOwner) : TvqBaseInputForm(aOwner)
{
    // With CustomizeWindowHint the window gets just the decorations named here: a title, the
    // system menu and a close box, but no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    SetClientSize(600, 600);
    setWindowTitle(kCaption);
    // A window of its own that never keeps the program running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    SetWidgetColour(this, Qt::white);
    imgBrevanLogo->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainToolbar = new TvqToolbar(this);
    SetWidgetColour(MainToolbar, Qt::white);
    layout->addWidget(MainToolbar);
    MainToolbar->AddClose([this](QObject *) { CloseClick(); }, 9, QStringLiteral("&Close"));
    MainToolbar->AddButton(
        kLoad, 56, [this](QObject *) { LoadImageClick(); },
        QStringLiteral("Choose an image from disk to insert into this record"));
    MainToolbar->AddButton(
        kClear, 105, [this](QObject *) { ClearImageClick(); },
        QStringLiteral("Permanently remove this image from this record in the database"));
    MainToolbar->AddButton(
        kExport, 12, [this](QObject *) { ExportImageClick(); },
        QStringLiteral("Save the image data from this record to a file on disk"));
    MainToolbar->AddButton(kSave, 60, [this](QObject *) { SaveImageClick(); });
    // ShowPicture casts MainImage back to TPictureView without a check, so no other kind of widget
    // may be put in its place.
    MainImage = new TPictureView(this);
    layout->addWidget(MainImage, 1);
    // Comes last because SetState looks the buttons up in the toolbar; called any earlier, it
    // would miss those not yet added.
    SetState(ifsEmpty);
}

TvqImageViewerForm::~TvqImageViewerForm() = default;

TvqImageViewerForm *TvqImageViewerForm::Global()
{
    // QPointer turns null by itself when the window is destroyed, so the next call builds a new
    // viewer instead of returning a dangling pointer.
    static QPointer<TvqImageViewerForm> form;
    if (!form) {
        form = new TvqImageViewerForm();
        // The form is also the context of the connection, so a viewer destroyed earlier takes its
        // handler along and a later one connects its own.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, [] {
            DebugLog(QStringLiteral("uInputForms Finalization"));
            if (form)
                form->deleteLater();
        });
    }
    return form;
}

void TvqImageViewerForm::ShowImage(const QString &aDataField, int aID, const QString &aTableName)
{
    // SetID must come last: it runs the query, built from the field and table names set here.
    SetDataField(aDataField);
    SetTableName(aTableName);
    SetID(aID);
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

QRect TvqImageViewerForm::FittedGeometry(QSize aPicture, const QList<QRect> &aScreens, int aToolbarHeight)
{
    // Also keeps the ratio below from dividing by a zero width. The empty rectangle tells
    // SizeFormToImageSize to leave the window alone.
    if (aPicture.isEmpty() || aScreens.isEmpty())
        return {};
    QRect monitor = aScreens.first();
    // Size here means width plus height, not area, so a 1920 x 1080 screen and the same one turned
    // upright count as equal.
    for (const QRect &s : aScreens)
        if (s.height() + s.width() > monitor.height() + monitor.width())
            monitor = s;
    int h = aPicture.height();
    int w = aPicture.width();
    const double ratio = double(h) / double(w);
    // Height is fitted first, then width, each time carrying the other side along by the ratio.
    // The second step can only shrink the height further, so it does not undo the first. Example:
    // 4000 x 3000 on a 1920 x 1040 work area has ratio 0.75; 1040 < 3050 gives h = 940 and w =
    // 1253, and 1920 is not below 1303, so the width stays.
    if (monitor.height() < h + 50) {
        h = monitor.height() - 100;
        w = int(h / ratio);
    }
    if (monitor.width() < w + 50) {
        w = monitor.width() - 50;
        h = int(w * ratio);
    }
    // The toolbar is added after the fitting, on top of the picture's height. With a 40 pixel
    // toolbar the example above becomes 1253 x 980.
    const int clientHeight = qMax(20, h) + aToolbarHeight;
    const int clientWidth = qMax(20, w);
    int top = monitor.top();
    int left = monitor.left();
    // Centres only where room is left over; otherwise the window starts at the work area's edge.
    // In the example 980 is not below 940, so top stays 0, while 1253 is below 1870, so left
    // becomes (1870 - 1253) / 2 = 308.
    if (clientHeight < monitor.height() - 100)
        top += (monitor.height() - 100 - clientHeight) / 2;
    if (clientWidth < monitor.width() - 50)
        left += (monitor.width() - 50 - clientWidth) / 2;
    return {left, top, clientWidth, clientHeight};
}

void TvqImageViewerForm::SizeFormToImageSize()
{
    if (jpgImage.isNull())
        return;
    QList<QRect> screens;
    for (const QScreen *s : QGuiApplication::screens())
        screens << s->availableGeometry();
    DebugLog(Format(QStringLiteral("Height is %d width is %d. AHeight is %d aWidth is %d, Ratio is %f"),
                    {height(), width(), jpgImage.height(), jpgImage.width(),
                     double(jpgImage.height()) / double(jpgImage.width())}));
    // The toolbar wraps on a narrow window: its height is taken at the width the picture gets.
    QRect fitted = FittedGeometry(jpgImage.size(), screens, MainToolbar->sizeHint().height());
    // The toolbar's height plays no part in the width FittedGeometry returns, so the second pass
    // keeps the very width this height was measured for, and one correction is enough. A result of
    // 0 or less keeps the first fit.
    const int barHeight = MainToolbar->hasHeightForWidth() ? MainToolbar->heightForWidth(fitted.width()) : -1;
    if (barHeight > 0)
        fitted = FittedGeometry(jpgImage.size(), screens, barHeight);
    if (fitted.isEmpty())
        return;
    resize(fitted.size());
    move(fitted.topLeft());
}

void TvqImageViewerForm::SetDataField(const QString &aValue)
{
    FDataField = aValue;
}

void TvqImageViewerForm::SetTableName(const QString &aValue)
{
    FTableName = aValue;
    // This is what enables Load Image for a record without a picture: SetID sets no state when it
    // finds no data, so the state given here stands. A read-only viewer skips it.
    if (!ReadOnly)
        SetState(ifsLoaded);
}

void TvqImageViewerForm::SetID(int aValue)
{
    // With a table name set, the record is read again even for an unchanged ID, so showing the
    // same record twice picks up what the database holds now.
    const bool load = !FTableName.isEmpty() || (aValue != FID && !FDataField.isEmpty());
    if (load) {
        try {
            // Names of fields and tables cannot be bound as parameters, so they are quoted into
            // the text; the ID is bound. Both names go into one arg call, so a "%2" inside the
            // first would not be replaced by the second.
            TExecQuery q(QStringLiteral(" SELECT \"Name\", %1 FROM %2 WHERE \"ID\" = :ID ")
                             .arg(Quoted(FDataField), QuotedTableIdentifier(FTableName)));
            q->ParamByName(QStringLiteral("ID"))->SetAsInteger(aValue);
            q->Open();
            // A missing record, a NULL field and an empty one all end as empty data and take the
            // same branch below.
            const TField *picture = q->IsEmpty() ? nullptr : q->Fields()[1];
            const QByteArray data = picture && !picture->IsNull() ? picture->AsBytes() : QByteArray();
            if (!data.isEmpty()) {
                FImageFileName = q->Fields()[0]->AsString();
                setWindowTitle(TvqFrameworkFunctions::GetFileNameWithoutPath(FImageFileName));
                QImage shown;
                // Data that cannot be decoded leaves the picture null and the view says "no
                // image", but the bytes are still kept, so Export Image can write them out.
                shown.loadFromData(data);
                ShowPicture(shown, data);
                SetState(ifsLoaded);
            } else {
                // Nothing of an earlier record stays on show.
                FImageFileName.clear();
                setWindowTitle(kCaption);
                ShowPicture(QImage(), QByteArray());
            }
        } catch (const std::exception &) {
            Tell(Format(QStringLiteral("Sorry, unable to find \"%s\" table, containing a \"Name\" and \"%s\" "
                                       "field.\rCannot display image"),
                        {FTableName, FDataField}));
        }
    }
    FID = aValue;
}

// ifsEmpty disables all four buttons, and ifsCleared leaves only Load Image. ifsLoaded allows
// Clear, Load and Export, and ifsChanged and ifsUpdated add Save. The Close button is not touched.
void TvqImageViewerForm::SetState(TImageFormState aValue)
{
    FState = aValue;
    const bool loaded = aValue == ifsLoaded;
    const bool changed = aValue == ifsChanged || aValue == ifsUpdated;
    const auto enable = [this](const QString &aCaption, bool aOn) {
        if (QWidget *button = MainToolbar->ControlByCaption(aCaption))
            button->setEnabled(aOn);
    };
    enable(kClear, loaded || changed);
    enable(kLoad, aValue != ifsEmpty);
    enable(kSave, changed);
    enable(kExport, loaded || changed);
}

bool TvqImageViewerForm::IsImagesTable() const
{
    return FTableName.compare(kImages, Qt::CaseInsensitive) == 0;
}

// The one place that sets the decoded picture, its bytes and the view, so the three always change
// together. Passing a null picture with empty bytes clears them.
void TvqImageViewerForm::ShowPicture(const QImage &aPicture, const QByteArray &aJpeg)
{
    jpgImage = aPicture;
    FJpegData = aJpeg;
    static_cast<TPictureView *>(MainImage)->SetPicture(aPicture);
}

// Changes only the window; the database is written when the user saves. A positive ID and a table
// name are needed because the save has to address a row.
void TvqImageViewerForm::LoadImageClick()
{
    if (FID <= 0 || FTableName.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("ReadOnly Data, cannot Insert image, no Image ID supplied."));
        return;
    }
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    const QString fileName = dialogs ? dialogs->GetPictureFileName() : QString();
    // A cancelled choice leaves the picture, its file and its state as they were.
    if (fileName.isEmpty())
        return;
    if (!IsJpegFileName(fileName)) {
        ShowTimedMessage(QStringLiteral("File must be a JPG"));
        return;
    }
    QFile file(fileName);
    QImage picture;
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // A file that cannot be opened gives empty data and so fails here too, with the same message
    // and before any member has changed.
    if (!picture.loadFromData(data, "JPG")) {
        Tell(Format(QStringLiteral("Unable to read the picture \"%s\""), {fileName}));
        return;
    }
    FImageFileName = fileName;
    setWindowTitle(TvqFrameworkFunctions::GetFileNameWithoutPath(fileName));
    ShowPicture(picture, data);
    // The state remembers how to save: ifsChanged, a picture loaded straight after a clear, makes
    // SaveToImages insert a row, while ifsUpdated makes it update row FID. Other tables get an
    // UPDATE either way.
    SetState(FState == ifsCleared ? ifsChanged : ifsUpdated);
}

void TvqImageViewerForm::ClearImageClick()
{
    if (FTableName.trimmed().isEmpty()) {
        Tell(QStringLiteral("ReadOnly Data, cannot clear image"));
        return;
    }
    if (!Confirmed(QStringLiteral("Clear Current Image-Data from the Record, are you sure?\rImage will be "
                                  "permanently deleted.")))
        return;
    const TvqBusyCursor busy;
    // Declared outside the try so that the handler can log the statement that was being run when
    // the error came.
    QString sql;
    try {
        // Unlike loading, clearing writes to the database at once, with no separate save. In an
        // ordinary table only the field is set to NULL and the record stays.
        if (!IsImagesTable()) {
            sql = QStringLiteral(" UPDATE %1 SET %2 = NULL WHERE \"ID\" = :ID ")
                      .arg(QuotedTableIdentifier(FTableName), Quoted(FDataField));
            TExecQuery q(sql);
            q->ParamByName(QStringLiteral("ID"))->SetAsInteger(FID);
            q->ExecSQL();
        } else {
            // The link has to be read before the DELETE; afterwards it exists only in these
            // members, from which SaveToImages gives it to the replacement row.
            sql = QStringLiteral(
                " SELECT \"LinkTable\", \"LinkID\", \"Preferred\" FROM \"Images\" WHERE \"ID\" = :ID ");
            {
                TExecQuery q(sql);
                q->ParamByName(QStringLiteral("ID"))->SetAsInteger(FID);
                q->Open();
                if (!q->IsEmpty()) {
                    LinkTable = q->Fields()[0]->AsString();
                    LinkID = q->Fields()[1]->AsInteger();
                    Preferred = q->Fields()[2]->AsBoolean();
                }
            }
            sql = QStringLiteral(" DELETE FROM \"Images\" WHERE \"ID\" = :ID ");
            TExecQuery q(sql);
            q->ParamByName(QStringLiteral("ID"))->SetAsInteger(FID);
            q->ExecSQL();
        }
    } catch (const std::exception &e) {
        // The picture is still in the database: the window keeps showing it.
        MessageLogSQLError(sql, ExceptionMessage(e));
        Tell(ExceptionMessage(e));
        return;
    }
    ShowPicture(QImage(), QByteArray());
    SetState(ifsCleared);
}

void TvqImageViewerForm::SaveImageClick()
{
    ShowTimedMessage(Format(QStringLiteral("Saving image to the \"%s\" data-table. "), {FTableName}));
    if (FImageFileName.isEmpty()) {
        Tell(QStringLiteral(
            "Image File Name has not been set to allow picture to be saved.Please pick an image "
            "file, using the \"Load Image\" button to continue."));
        return;
    }
    // The name must be that of a file on disk, as LoadImageClick sets it. Only its existence is
    // tested: the data saved were read at loading time, so later changes to the file do not get
    // in.
    if (!QFileInfo::exists(FImageFileName)) {
        Tell(Format(QStringLiteral("Unable to find file \"%s\", cannot continue."), {FImageFileName}));
        return;
    }
    const TvqBusyCursor busy;
    try {
        if (IsImagesTable())
            SaveToImages();
        else
            SaveToTable();
    } catch (const std::exception &e) {
        // Still unsaved: closing keeps warning, and the user can try again.
        ShowTimedMessage(QStringLiteral("Insertion Failed, problem accessing table, perhaps master record is "
                                        "being edited. \rIf so, post master record & retry."));
        // This log text is marked up with <br>, so the names and the error message are escaped to
        // keep their own characters from being read as tags.
        MessageLogEntry(
            QStringLiteral("Error"),
            Format(QStringLiteral("Image Insertion Failed, problem accessing table, perhaps master "
                                  "record is being edited? <br>If so, post master record & "
                                  "retry.<br> Picture File Name: \"%s\"<br>Images TableName: "
                                  "\"%s\"<br>"),
                   {HtmlEscape(FImageFileName), HtmlEscape(FTableName)}),
            QString(), HtmlEscape(ExceptionMessage(e)));
        return;
    }
    // Reached only after a successful write; it turns Save off and stops reject from asking about
    // unsaved data.
    SetState(ifsLoaded);
}

void TvqImageViewerForm::SaveToTable()
{
    TExecQuery q(QStringLiteral(" UPDATE %1 SET %2 = :ImageData WHERE \"ID\" = :ID ")
                     .arg(QuotedTableIdentifier(FTableName), Quoted(FDataField)));
    // The bytes as loaded are preferred, since encoding again would cost quality; the picture is
    // encoded only when there are none.
    q->ParamByName(QStringLiteral("ImageData"))
        ->SetAsBlob(FJpegData.isEmpty() ? EncodedJpeg(jpgImage) : FJpegData);
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(FID);
    q->ExecSQL();
    ShowTimedMessage(Format(QStringLiteral("Image updated in \"%s\" data-table ... "), {FTableName}));
}

void TvqImageViewerForm::SaveToImages()
{
    // Functions set in the seam take precedence; the local InsertImageRow and UpdateImageRow do
    // the work when none is set.
    const TvqControlsSeam &seam = ControlsSeam();
    if (FState == ifsChanged) {
        // A new picture after a clear: a new row with the cleared row's link.
        const int newID =
            seam.InsertImage
                ? seam.InsertImage(jpgImage, FImageFileName, QString(), Preferred, LinkTable, LinkID)
                : InsertImageRow(jpgImage, FImageFileName, QString(), Preferred, LinkTable, LinkID);
        // Logged after the insert, so a failed one, which leaves by an exception, adds nothing to
        // the history.
        TvqDBLog::LogEditHistory(kImages, QStringLiteral("Ins"), 0, newID);
        // The cleared row is gone; the window now stands for the new one.
        FID = newID;
        ShowTimedMessage(QStringLiteral("Image inserted into \"Images\" data-table ... "));
        return;
    }
    if (seam.UpdateImage)
        seam.UpdateImage(FID, jpgImage);
    else
        UpdateImageRow(FID, jpgImage);
    TvqDBLog::LogEditHistory(kImages, QStringLiteral("Upd"), 0, FID);
    ShowTimedMessage(QStringLiteral("Image updated in \"Images\" data-table ... "));
}

void TvqImageViewerForm::ExportImageClick()
{
    // Either form is enough to export: the bytes are written as they are, or the picture is
    // encoded.
    if (jpgImage.isNull() && FJpegData.isEmpty()) {
        ShowTimedMessage(QStringLiteral("There is no picture to export"));
        return;
    }
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    const QString fileName = dialogs ? dialogs->GetSaveFileName(QStringLiteral("jpg"), FImageFileName,
                                                                QStringLiteral("JPEG Image File|*.jpg"))
                                     : QString();
    if (fileName.isEmpty()) {
        ShowTimedMessage(QStringLiteral("Cancelled"));
        return;
    }
    QSaveFile file(fileName);
    const QByteArray data = FJpegData.isEmpty() ? EncodedJpeg(jpgImage) : FJpegData;
    // QSaveFile writes to a temporary file and puts it in place on commit. The tests run in order,
    // so commit is reached only when every byte was accepted, and a failed write leaves an
    // existing file of that name as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        Tell(Format(QStringLiteral("Unable to write the picture to \"%s\""), {fileName}));
        return;
    }
    ShowTimedMessage(Format(QStringLiteral("Done, pictured exported to: \"%s\""), {fileName}));
}

void TvqImageViewerForm::CloseClick()
{
    // Asks nothing itself; the question comes from reject, so the user meets it once.
    close();
}

void TvqImageViewerForm::reject()
{
    // ifsCleared needs no question, because the clearing is already in the database. Returning
    // without calling the base method keeps the window open with its picture.
    if ((FState == ifsChanged || FState == ifsUpdated) &&
        !Confirmed(
            QStringLiteral("New image has been loaded, but not yet saved, closing will lose the data.\rAre "
                           "you sure you want to close?")))
        return;
    TvqBaseInputForm::reject();
}
