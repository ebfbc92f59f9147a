/*
 * Turns a picture into three JPEG copies and writes them to one row of the Images table, as a new
 * row or over an old one. The public insert and update methods end up with a QImage, plus the raw
 * file or JPEG bytes where they have them, and meet in Insert or Update, which both take their
 * copies from Sizes. FreeImage does the scaling and turning, Qt the reading and coding. The link
 * and tag fields are set by the caller before an insert and stay set for the next one. The dialog
 * at the end holds tag values and writes nothing itself.
 */
#include "views/uImageDBProcessor.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Exception.h"

#include <FreeImage.h>

#include <QBuffer>
#include <QClipboard>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cfenv>
#include <cmath>
#include <memory>

namespace {

const QString NoConnection =
    QStringLiteral("Attempt to insert data without framework database connection. ERR: ImageDBProc 545");

// JPEG has no transparency: a picture that has some is laid on white first, not on black.
QImage Opaque(const QImage &aPicture)
{
    // RGB32 gives the coder and FreeImage one fixed layout of four bytes a pixel, whatever format
    // the picture came in.
    if (!aPicture.hasAlphaChannel())
        return aPicture.convertToFormat(QImage::Format_RGB32);
    QImage out(aPicture.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill must come before the picture is painted
    // over it.
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, aPicture);
    return out;
}

// Codes a picture as JPEG at quality 90. A null picture gives empty bytes instead of an error, so
// callers that need a picture have to check for themselves.
QByteArray Jpeg(const QImage &aPicture)
{
    QByteArray bytes;
    if (aPicture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Opaque(aPicture).save(&buffer, "JPG", 90);
    return bytes;
}

// Lets unique_ptr free a FreeImage bitmap through the library's own call, since plain delete would
// not match how it was allocated. A null pointer never reaches the deleter.
struct TFreeImageDeleter
{
    void operator()(FIBITMAP *aBitmap) const { FreeImage_Unload(aBitmap); }
};
using TFIBitmap = std::unique_ptr<FIBITMAP, TFreeImageDeleter>;

// Qt's RGB32 lies in memory as FreeImage's 32-bit BGRA on the little-endian machines we run on.
TFIBitmap ToFreeImage(const QImage &aPicture)
{
    // The converted copy lives only in this function. That is enough, because FreeImage copies the
    // raw bits into a bitmap of its own before returning.
    QImage rgb = aPicture.convertToFormat(QImage::Format_RGB32);
    // The last argument says that the first row in memory is the top one. FreeImage keeps its rows
    // bottom up, so without it the picture would arrive upside down; FromFreeImage passes the same
    // flag on the way back.
    return TFIBitmap(FreeImage_ConvertFromRawBits(rgb.bits(), rgb.width(), rgb.height(),
                                                  int(rgb.bytesPerLine()), 32, FI_RGBA_RED_MASK,
                                                  FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE));
}

// The bitmap is only borrowed: the caller keeps owning it and frees it. A null bitmap or a failed
// conversion gives a null QImage, which Jpeg then turns into empty bytes.
QImage FromFreeImage(FIBITMAP *aBitmap)
{
    if (!aBitmap)
        return {};
    // Brings the bitmap to 32 bits first, so that its pixels match the RGB32 buffer filled below.
    TFIBitmap bgra(FreeImage_ConvertTo32Bits(aBitmap));
    if (!bgra)
        return {};
    QImage out(int(FreeImage_GetWidth(bgra.get())), int(FreeImage_GetHeight(bgra.get())),
               QImage::Format_RGB32);
    FreeImage_ConvertToRawBits(out.bits(), bgra.get(), int(out.bytesPerLine()), 32, FI_RGBA_RED_MASK,
                               FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
    return out;
}

// Tests the three bytes FF D8 FF that open a JPEG stream. The casts matter because char may be
// signed: the byte FF would then read as -1 and never equal 0xFF.
bool LooksLikeJpeg(const QByteArray &aData)
{
    return aData.size() > 3 && uchar(aData[0]) == 0xFF && uchar(aData[1]) == 0xD8 && uchar(aData[2]) == 0xFF;
}

// Decodes picture bytes, finding the format from the content. Unreadable data raises, so no later
// step sees a null picture; aWhat ends the message and names the source.
QImage Loaded(const QByteArray &aData, const QString &aWhat)
{
    QImage picture;
    if (!picture.loadFromData(aData))
        throw Exception(QStringLiteral("Unable to read the picture ") + aWhat);
    return picture;
}

// Reads a whole file into memory. The bytes are kept next to the decoded picture because Sizes may
// store them unchanged.
QByteArray FileBytes(const QString &aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Unable to open the picture file \"%1\": %2").arg(aFileName, file.errorString()));
    return file.readAll();
}

// Needs both the global flag and a database object that reports itself connected; a missing object
// counts as not connected.
bool Connected()
{
    const TvqDBObject *db = DBObject();
    return DBConnected && db && db->Connected();
}

} // namespace

int RoundHalfEven(double aValue)
{
    // The default rounding mode of the floating-point unit is to the nearest, ties to even.
    const int saved = std::fegetround();
    // Sets the mode for this one call, since other code in the process may have changed it, and
    // puts the earlier mode back afterwards.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(aValue);
    std::fesetround(saved);
    return int(r);
}

// The query is a child of the processor, so Qt deletes it with its owner and there is no delete
// here.
TvqImageDBProcessor::TvqImageDBProcessor(QObject *aOwner) : QObject(aOwner), LocalQ(new TvqQuery(this))
{
    LocalQ->setObjectName(QStringLiteral("ImageDBProcessorQ"));
}

TvqImageDBProcessor::~TvqImageDBProcessor()
{
    // Runs before the QObject base deletes its children, so the query still exists at this point.
    LocalQ->CloseUnprepare();
}

QByteArray TvqImageDBProcessor::ResizedJpeg(const QImage &aPicture, int aTargetWidth) const
{
    int target = aTargetWidth == 0 ? ThumbNailWidth : aTargetWidth;
    if (aPicture.width() <= 0)
        return {};
    // Never scales up: a picture 150 wide with a target of 200 stays 150 wide.
    if (target > aPicture.width())
        target = aPicture.width();
    // Keeps the proportions and rounds the height. A picture of 1200 by 801 with target 200 gives
    // 133.5, so 134. One of 3000 by 2 gives 0.13, which rounds to 0 and is lifted to 1, because a
    // bitmap needs at least one row.
    const int height = std::max(1, RoundHalfEven(double(target) * aPicture.height() / aPicture.width()));
    // At its own size the picture skips FreeImage and is only coded.
    if (target == aPicture.width() && height == aPicture.height())
        return Jpeg(aPicture);
    // The white ground is laid before the hand-over, because the conversion to RGB32 carries no
    // transparency along.
    const TFIBitmap source = ToFreeImage(Opaque(aPicture));
    const TFIBitmap scaled(source ? FreeImage_Rescale(source.get(), target, height, FILTER_BILINEAR)
                                  : nullptr);
    if (!scaled)
        throw Exception(QStringLiteral("Unable to resize the picture"));
    return Jpeg(FromFreeImage(scaled.get()));
}

// Decodes, turns and codes again, so each turn is a fresh JPEG coding. A quarter turn swaps the
// sides: 200 by 134 becomes 134 by 200. Both unreadable data and a failed turn raise.
QByteArray TvqImageDBProcessor::RotatedJpeg(const QByteArray &aJpeg, int aAngle) const
{
    const QImage picture = Loaded(aJpeg, QStringLiteral("to rotate"));
    const TFIBitmap source = ToFreeImage(picture);
    const TFIBitmap turned(source ? FreeImage_Rotate(source.get(), aAngle, nullptr) : nullptr);
    if (!turned)
        throw Exception(QStringLiteral("Unable to rotate the picture"));
    return Jpeg(FromFreeImage(turned.get()));
}

// Picks the three copies. With the default limits of 1800 and 3 * 200 = 600, a 1500 by 1000
// picture is stored as it is for Large, scaled to 600 by 400 for Medium and to 200 by 133 for
// Thumb. One of 500 by 300 is stored unscaled as both Large and Medium.
TvqImageDBProcessor::TSizes TvqImageDBProcessor::Sizes(const QImage &aPicture, const QByteArray &aJpeg) const
{
    // A picture within a size is stored as it came when that was JPEG, else coded as JPEG: every
    // reader of the table expects JPEG.
    const QByteArray itself = LooksLikeJpeg(aJpeg) ? aJpeg : Jpeg(aPicture);
    // Both sides have to fit, so a narrow but tall picture does not pass on its width alone.
    const auto within = [&aPicture](int aLimit) {
        return aPicture.height() <= aLimit && aPicture.width() <= aLimit;
    };
    TSizes s;
    s.Large = within(MaxImageSize) ? itself : ResizedJpeg(aPicture, MaxImageSize);
    s.Medium = within(3 * ThumbNailWidth) ? itself : ResizedJpeg(aPicture, 3 * ThumbNailWidth);
    // The thumbnail always goes through ResizedJpeg, so it is coded anew even when the picture is
    // already small.
    s.Thumb = ResizedJpeg(aPicture, ThumbNailWidth);
    return s;
}

int TvqImageDBProcessor::Insert(const QImage &aPicture, const QByteArray &aJpeg, const QString &aName,
                                const QString &aDescription, bool aPreferred)
{
    const bool connected = Connected();
    // Without a link the picture is tied to the logged-on user, which needs a connection to know
    // who that is. The ID is written to the field, so later inserts by the same object use it too.
    if (LinkID <= 0) {
        if (!connected)
            throw Exception(NoConnection);
        LinkID = AuthorID();
    }
    if (LinkTable.trimmed().isEmpty())
        LinkTable = QStringLiteral("People");
    // Author 1 and the name "System" stand in when there is no connection. A contributor set by
    // the caller wins over either name, once trimmed and not blank.
    const int authorID = connected ? AuthorID() : 1;
    QString contributor = connected ? AuthorName() : QStringLiteral("System");
    if (!ContributedBy.trimmed().isEmpty())
        contributor = ContributedBy.trimmed();
    // The copies are made before the query is touched, so a picture that cannot be scaled raises
    // with no statement begun.
    const TSizes sizes = Sizes(aPicture, aJpeg);
    // Clears whatever the last statement left behind, including one that ended in an exception
    // before its own closing call.
    LocalQ->CloseUnprepare();
    LocalQ->SetSQL(QStringLiteral(
        " INSERT INTO Images (LinkTable, LinkID, Preferred, AuthorID, ContributedBy, Name, Description, "
        "ThumbImage, MediumImage, Image, DateTaken) VALUES (:LinkTable, :LinkID, :Preferred, :AuthorID, "
        ":ContributedBy, :Name, :Description, :ThumbImage, :MediumImage, :Image, :DateTaken) RETURNING ID "));
    LocalQ->ParamByName(QStringLiteral("LinkTable"))->SetAsString(LinkTable);
    LocalQ->ParamByName(QStringLiteral("LinkID"))->SetAsInteger(LinkID);
    LocalQ->ParamByName(QStringLiteral("Preferred"))->SetAsBoolean(aPreferred);
    LocalQ->ParamByName(QStringLiteral("AuthorID"))->SetAsInteger(authorID);
    LocalQ->ParamByName(QStringLiteral("ContributedBy"))->SetAsString(contributor);
    LocalQ->ParamByName(QStringLiteral("Name"))->SetAsString(aName);
    LocalQ->ParamByName(QStringLiteral("Description"))->SetAsMemo(aDescription);
    LocalQ->ParamByName(QStringLiteral("ThumbImage"))->SetAsBlob(sizes.Thumb);
    LocalQ->ParamByName(QStringLiteral("MediumImage"))->SetAsBlob(sizes.Medium);
    LocalQ->ParamByName(QStringLiteral("Image"))->SetAsBlob(sizes.Large);
    LocalQ->ParamByName(QStringLiteral("DateTaken"))
        ->SetAsDate(DateTaken.isValid() ? DateTaken : QDate::currentDate());
    // Opened rather than executed, because RETURNING hands back a row with the new ID. No row
    // gives 0.
    LocalQ->Open();
    const int id = LocalQ->IsEmpty() ? 0 : LocalQ->Fields()[0]->AsInteger();
    LocalQ->CloseUnprepare();
    return id;
}

int TvqImageDBProcessor::InsertImage(const QImage &aPicture, const QString &aName,
                                     const QString &aDescription, bool aPreferred)
{
    return Insert(aPicture, {}, aName, aDescription, aPreferred);
}

// Passes the file's own bytes along with the decoded picture, so a JPEG file within the limits is
// stored without losing quality to a second coding.
int TvqImageDBProcessor::InsertImage(const QString &aFileName, const QString &aName,
                                     const QString &aDescription, bool aPreferred)
{
    const QByteArray data = FileBytes(aFileName);
    return Insert(Loaded(data, QStringLiteral("\"") + aFileName + u'"'), data, aName, aDescription,
                  aPreferred);
}

int TvqImageDBProcessor::InsertJpegImage(const QByteArray &aJpeg, const QString &aName,
                                         const QString &aDescription, bool aPreferred)
{
    return Insert(Loaded(aJpeg, QStringLiteral("(JPEG)")), aJpeg, aName, aDescription, aPreferred);
}

void TvqImageDBProcessor::InsertMultipleImages(const QStringList &aFileList, const QString &aDescription)
{
    // Inserts one file after another, none of them preferred. An exception from one file ends the
    // loop, and the files after it are not tried.
    for (const QString &file : aFileList) {
        const QString name =
            TvqFrameworkFunctions::RemoveSpacesCommasStops(GlobalDialogs()->ShortFileName(file, true));
        InsertImage(file, name, aDescription, false);
    }
}

// The counterpart of Insert for an existing row: it replaces the three copies and the dates and
// leaves the link, name, description and author alone.
void TvqImageDBProcessor::Update(int aID, const QImage &aPicture, const QByteArray &aJpeg)
{
    ShowTimedMessage(QStringLiteral("Updating Image"));
    const TSizes sizes = Sizes(aPicture, aJpeg);
    LocalQ->CloseUnprepare();
    LocalQ->SetSQL(QStringLiteral(
        " UPDATE Images SET ThumbImage = :ThumbImage, MediumImage = :MediumImage, Image = :Image, "
        "DateTaken = :DateTaken, DateEdited = :DateEdited WHERE ID = :ID "));
    LocalQ->ParamByName(QStringLiteral("ThumbImage"))->SetAsBlob(sizes.Thumb);
    LocalQ->ParamByName(QStringLiteral("MediumImage"))->SetAsBlob(sizes.Medium);
    LocalQ->ParamByName(QStringLiteral("Image"))->SetAsBlob(sizes.Large);
    LocalQ->ParamByName(QStringLiteral("DateTaken"))->SetAsDate(QDate::currentDate());
    LocalQ->ParamByName(QStringLiteral("DateEdited"))->SetAsDateTime(QDateTime::currentDateTime());
    LocalQ->ParamByName(QStringLiteral("ID"))->SetAsInteger(aID);
    LocalQ->ExecSQL();
    LocalQ->CloseUnprepare();
}

void TvqImageDBProcessor::UpdateImage(int aID, const QImage &aPicture)
{
    Update(aID, aPicture, {});
}

void TvqImageDBProcessor::UpdateImage(int aID, const QString &aFileName)
{
    const QByteArray data = FileBytes(aFileName);
    Update(aID, Loaded(data, QStringLiteral("\"") + aFileName + u'"'), data);
}

void TvqImageDBProcessor::UpdateJpegImage(int aID, const QByteArray &aJpeg)
{
    Update(aID, Loaded(aJpeg, QStringLiteral("(JPEG)")), aJpeg);
}

void TvqImageDBProcessor::RotateImagesInTable(int aID, int aAngle)
{
    // The row is read into a data set owned here, so its bytes stay available while another query
    // writes them back.
    const std::unique_ptr<TMemDataSet> row =
        ExecQRows(QStringLiteral(" SELECT ThumbImage, MediumImage, Image FROM Images WHERE ID = :ID "),
                  {{QStringLiteral("ID"), aID}});
    if (!row || !row->Active() || row->IsEmpty())
        return;
    // Turns one stored copy. An empty column stays empty, since RotatedJpeg would raise on data
    // that holds no picture.
    const auto turned = [&](const char *aColumn) {
        const QByteArray stored = row->FieldByName(QLatin1String(aColumn))->AsBytes();
        return stored.isEmpty() ? stored : RotatedJpeg(stored, aAngle);
    };
    TvqQuery *q = ExecQ();
    q->CloseUnprepare();
    q->SetSQL(
        QStringLiteral(" UPDATE Images SET ThumbImage = :ThumbImage, MediumImage = :MediumImage, "
                       "Image = :Image, DateTaken = :DateTaken, DateEdited = :DateEdited WHERE ID = :ID "));
    q->ParamByName(QStringLiteral("ThumbImage"))->SetAsBlob(turned("ThumbImage"));
    q->ParamByName(QStringLiteral("MediumImage"))->SetAsBlob(turned("MediumImage"));
    q->ParamByName(QStringLiteral("Image"))->SetAsBlob(turned("Image"));
    q->ParamByName(QStringLiteral("DateTaken"))->SetAsDate(QDate::currentDate());
    q->ParamByName(QStringLiteral("DateEdited"))->SetAsDateTime(QDateTime::currentDateTime());
    q->ParamByName(QStringLiteral("ID"))->SetAsInteger(aID);
    try {
        // The query comes from ExecQ and is not owned here, so it is closed on failure as well
        // before the exception goes on to the caller.
        q->ExecSQL();
    } catch (...) {
        q->CloseUnprepare();
        throw;
    }
    q->CloseUnprepare();
}

int TvqImageDBProcessor::PasteImageFromClipboard()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QImage picture = clipboard ? clipboard->image() : QImage();
    if (picture.isNull()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("No image data in the clipboard, cannot continue"));
        return 1;
    }
    ShowTimedMessage(QStringLiteral("Inserting image and creating thumb and medium sized versions"));
    // Coded to JPEG first, so Insert gets bytes that Sizes can store directly for the copies
    // within the limits.
    return InsertJpegImage(Jpeg(picture), QStringLiteral("Clipboard Image"), QString(), true);
}

// ---------------------------------------------------------------------------------------------
// TImageDetailsForm

TImageDetailsForm::TImageDetailsForm(QWidget *aOwner) : TvqDialogForm(aOwner)
{
    setWindowTitle(QStringLiteral("Enter \"Tag\" data for attributes of the images"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xEB, 0xED, 0xF3));
    setPalette(p);
    setAutoFillBackground(true);
    QFont f = font();
    f.setPointSize(10);
    f.setBold(false);
    setFont(f);
    SetClientSize(470, 227);
    // Makes a label at a fixed place in the form; the form owns it.
    const auto label = [this](const QString &aText, int aLeft, int aTop, int aWidth, int aHeight) {
        auto *l = new QLabel(aText, this);
        Place(l, aLeft, aTop, aWidth, aHeight);
        return l;
    };
    lblContribute = label(QStringLiteral("Contributed By:"), 15, 17, 110, 16);
    lblLinkTable = label(QStringLiteral("Link Table"), 15, 50, 110, 16);
    lblDateTaken = label(QStringLiteral("Date Taken"), 15, 79, 110, 16);
    lblDescription = label(QStringLiteral("Description"), 15, 108, 110, 16);
    lblHelpText =
        label(QStringLiteral("Enter data to be used \nto \"tag\" the images.\n\nYou can leave any\nof "
                             "these fields\nblank if you wish."),
              345, 45, 122, 150);
    lblHelpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This desktop's fonts are wider than the design's: the text wraps to stay inside the window.
    lblHelpText->setWordWrap(true);
    edtContribute = new QLineEdit(this);
    Place(edtContribute, 150, 14, 185, 24);
    edtLinkTable = new QLineEdit(this);
    Place(edtLinkTable, 150, 49, 185, 24);
    edtDateTaken = new QDateEdit(QDate::currentDate(), this);
    edtDateTaken->setCalendarPopup(true);
    edtDateTaken->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    Place(edtDateTaken, 150, 79, 130, 24);
    auto *today = new QToolButton(this);
    today->setText(QStringLiteral("Today"));
    Place(today, 282, 79, 53, 24);
    // Reads the date at the click, not when the form was built, so it is right in a form left open
    // past midnight.
    connect(today, &QToolButton::clicked, this, [this] { edtDateTaken->setDate(QDate::currentDate()); });
    memoDescription = new QPlainTextEdit(this);
    Place(memoDescription, 150, 107, 185, 89);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    Place(btnOK, 380, 8, 75, 25);
    // As the default button it takes Enter from the single-line fields. In the description, Enter
    // starts a new line.
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    setTabOrder(edtContribute, edtLinkTable);
    setTabOrder(edtLinkTable, memoDescription);
    setTabOrder(memoDescription, btnOK);
}

QString TImageDetailsForm::ContributedBy() const
{
    return edtContribute->text();
}

void TImageDetailsForm::SetContributedBy(const QString &aValue)
{
    edtContribute->setText(aValue);
}

QString TImageDetailsForm::LinkTable() const
{
    return edtLinkTable->text();
}

void TImageDetailsForm::SetLinkTable(const QString &aValue)
{
    edtLinkTable->setText(aValue);
}

QDate TImageDetailsForm::DateTaken() const
{
    return edtDateTaken->date();
}

void TImageDetailsForm::SetDateTaken(const QDate &aValue)
{
    edtDateTaken->setDate(aValue);
}

QString TImageDetailsForm::Description() const
{
    return memoDescription->toPlainText();
}
