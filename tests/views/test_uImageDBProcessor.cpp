// The image store against the real server: the three stored sizes of pictures of every shape (a
// small PNG coded as JPEG too), rows linked to the user without a record, imported files named
// after themselves with their tags, four quarter turns restoring every copy, the empty clipboard
// and the insert without a connection.
#include "views_fixture.h"

#include "data/uDB.h"
#include "tests/support/ServerFixture.h"
#include "views/uImageDBProcessor.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

namespace {

bool IsJpeg(const QByteArray &aBytes)
{
    // A JPEG stream starts with these three bytes. None of them is zero, so the plain C string is
    // compared in full.
    return aBytes.startsWith("\xFF\xD8\xFF");
}

// Bytes that are empty or cannot be decoded leave a null image of size 0x0, so a missing copy
// shows up as a wrong size instead of a crash.
QSize SizeOf(const QByteArray &aBytes)
{
    QImage picture;
    picture.loadFromData(aBytes);
    return picture.size();
}

// Red on the left half, blue on the right: a turn shows where the left side went.
QImage TwoColours(int aWidth, int aHeight)
{
    QImage picture(aWidth, aHeight, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QPainter p(&picture);
    // The half is whole-number division: at a width of 301, 150 columns are red and 151 blue.
    p.fillRect(0, 0, aWidth / 2, aHeight, Qt::red);
    return picture;
}

class ImageDBProcessorTest : public TViewsTest
{
  protected:
    void SetUp() override
    {
        TViewsTest::SetUp();
        // Rows outlast a test on the real server. 'People' is cleared too, since pictures without
        // a record are stored under that table.
        Side().Exec(QStringLiteral("DELETE FROM \"Images\" WHERE \"LinkTable\" IN ('ImgStore', 'People')"));
        // These act as the logged-in user that the tests expect to find in the rows. The
        // apostrophe in the name shows that it reaches the database intact.
        DBObject()->FAuthorID = 42;
        DBObject()->FAuthorName = QStringLiteral("Kay O'Tester");
    }
    void TearDown() override
    {
        DBObject()->FAuthorName.clear();
        TViewsTest::TearDown();
    }
    // Reads the row back by column name. An unknown ID gives an empty map, whose values then
    // convert to 0, empty or false.
    QVariantMap Row(int aID)
    {
        const QList<TEngineResult> r = Side().Execute(
            QStringLiteral("SELECT * FROM \"Images\" WHERE \"ID\" = :ID"), {{QStringLiteral("ID"), aID}});
        QVariantMap row;
        if (!r.isEmpty() && !r.front().Rows.isEmpty())
            for (int i = 0; i < r.front().Columns.size(); ++i)
                row.insert(r.front().Columns[i].Name, r.front().Rows[0][i]);
        return row;
    }
    // Gives 0 both for a count of none and for no row at all, so a lookup of an ID that finds
    // nothing also ends in 0.
    int Scalar(const QString &aSQL)
    {
        const QList<TEngineResult> r = Side().Execute(aSQL);
        return r.isEmpty() || r.front().Rows.isEmpty() ? 0 : r.front().Rows[0][0].toInt();
    }
    // Gives one entry per stored copy, such as "600x400", with " not JPEG" added when the bytes
    // have another format. One comparison thus checks both size and coding.
    QStringList StoredSizes(int aID)
    {
        const QVariantMap row = Row(aID);
        QStringList out;
        for (const char *column : {"Image", "MediumImage", "ThumbImage"}) {
            const QByteArray bytes = row.value(QLatin1String(column)).toByteArray();
            const QSize s = SizeOf(bytes);
            out << QStringLiteral("%1x%2%3")
                       .arg(s.width())
                       .arg(s.height())
                       .arg(IsJpeg(bytes) ? "" : " not JPEG");
        }
        return out;
    }
};

TEST_F(ImageDBProcessorTest, PicturesAreStoredInThreeSizesAlwaysAsJpeg)
{
    struct TCase
    {
        QSize Picture;
        QStringList Stored; // full, medium, thumbnail
    };
    // The copies are at most 1800, 600 and 200 wide and are never enlarged. 3000x2000 becomes
    // 1800x1200, 600x400 and 200x133, the last from 2000 * 200 / 3000 = 133.33. For 301x3 the
    // thumbnail's height is 3 * 200 / 301 = 1.99, rounded to 2.
    const QList<TCase> cases = {
        {{3000, 2000}, {"1800x1200", "600x400", "200x133"}},
        {{500, 300}, {"500x300", "500x300", "200x120"}},
        {{150, 100}, {"150x100", "150x100", "150x100"}},
        {{301, 3}, {"301x3", "301x3", "200x2"}},
        // Too tall but not too wide: scaled by width, so kept at its own size.
        {{1000, 3000}, {"1000x3000", "600x1800", "200x600"}},
    };
    TvqImageDBProcessor p;
    p.LinkTable = QStringLiteral("ImgStore");
    p.LinkID = 5;
    for (const TCase &c : cases) {
        const int id = p.InsertImage(TwoColours(c.Picture.width(), c.Picture.height()),
                                     QStringLiteral("Case"), QString(), false);
        ASSERT_GT(id, 0);
        EXPECT_EQ(StoredSizes(id), c.Stored) << c.Picture.width() << "x" << c.Picture.height();
    }

    // A small PNG with transparency is coded as JPEG, not stored as loaded.
    const QString png = QDir(Dir.path()).filePath(QStringLiteral("clear.png"));
    QImage clear(120, 80, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(clear.save(png));
    const int id = p.InsertImage(png, QStringLiteral("Clear"), QString(), false);
    EXPECT_EQ(StoredSizes(id), (QStringList{"120x80", "120x80", "120x80"}));
    QImage stored;
    stored.loadFromData(Row(id).value(QStringLiteral("Image")).toByteArray());
    // JPEG has no transparency, so the clear parts need a background. The limit is 240 and not 255
    // because the coding is lossy.
    EXPECT_GT(qRed(stored.pixel(60, 40)), 240) << "transparent parts lie on white";
}

TEST_F(ImageDBProcessorTest, APictureWithoutARecordBelongsToTheUser)
{
    // LinkTable and LinkID stay unset on purpose: the row must then go to "People" under the
    // user's own ID, 42. DateTaken is unset as well and becomes today.
    TvqImageDBProcessor p;
    const int id =
        p.InsertImage(TwoColours(40, 20), QStringLiteral("Mine"), QStringLiteral("a \"quoted\" note"), true);
    const QVariantMap row = Row(id);
    EXPECT_EQ(row.value("LinkTable").toString(), "People");
    EXPECT_EQ(row.value("LinkID").toInt(), 42);
    EXPECT_EQ(row.value("AuthorID").toInt(), 42);
    EXPECT_EQ(row.value("ContributedBy").toString(), "Kay O'Tester");
    EXPECT_EQ(row.value("Description").toString(), "a \"quoted\" note");
    EXPECT_TRUE(row.value("Preferred").toBool());
    EXPECT_EQ(row.value("DateTaken").toDate(), QDate::currentDate());
}

TEST_F(ImageDBProcessorTest, ImportedFilesAreNamedAfterThemselvesAndCarryTheirTags)
{
    const QString dog = QDir(Dir.path()).filePath(QStringLiteral("My Dog (1).jpg"));
    ASSERT_TRUE(TwoColours(64, 48).save(dog, "JPG"));
    QFile original(dog);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Kept from before the import, to compare with the stored copy byte by byte.
    const QByteArray bytes = original.readAll();
    TvqImageDBProcessor p;
    p.LinkTable = QStringLiteral("ImgStore");
    // No other test here uses this LinkID, so the query below finds the one imported row. The
    // import's own result is not used, hence the lookup.
    p.LinkID = 9;
    p.ContributedBy = QStringLiteral("Ann Other");
    p.DateTaken = QDate(2024, 5, 6);
    p.InsertMultipleImages({dog}, QStringLiteral("Walkies"));
    const int id = Scalar(
        QStringLiteral("SELECT \"ID\" FROM \"Images\" WHERE \"LinkTable\" = 'ImgStore' AND \"LinkID\" = 9"));
    const QVariantMap row = Row(id);
    // The name comes from "My Dog (1).jpg" without its extension, blanks and brackets.
    EXPECT_EQ(row.value("Name").toString(), "MyDog1");
    EXPECT_EQ(row.value("Description").toString(), "Walkies");
    EXPECT_EQ(row.value("ContributedBy").toString(), "Ann Other");
    EXPECT_EQ(row.value("DateTaken").toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(row.value("AuthorID").toInt(), 42);
    // A JPEG within the sizes is stored as it came.
    EXPECT_EQ(row.value("Image").toByteArray(), bytes);
}

TEST_F(ImageDBProcessorTest, FourQuarterTurnsRestoreEveryCopy)
{
    TvqImageDBProcessor p;
    p.LinkTable = QStringLiteral("ImgStore");
    p.LinkID = 5;
    const int id = p.InsertImage(TwoColours(900, 300), QStringLiteral("Turn"), QString(), false);
    // Puts the date in the past, so that today's date at the end can only come from the turning.
    Side().Exec(
        QStringLiteral("UPDATE \"Images\" SET \"DateTaken\" = '2020-01-01' WHERE \"ID\" = %1").arg(id));
    const QStringList first = StoredSizes(id);
    p.RotateImagesInTable(id, 90);
    // Each copy is turned by itself, not made anew from the large one. The thumbnail goes from
    // 200x67 to 67x200; scaled again from 300x900 it would be 200x600.
    EXPECT_EQ(StoredSizes(id), (QStringList{"300x900", "200x600", "67x200"}));
    for (int i = 0; i < 3; ++i)
        p.RotateImagesInTable(id, 90);
    EXPECT_EQ(StoredSizes(id), first);
    const QVariantMap row = Row(id);
    for (const char *column : {"Image", "MediumImage", "ThumbImage"}) {
        QImage picture;
        picture.loadFromData(row.value(QLatin1String(column)).toByteArray());
        // Samples lie a few pixels inside the edge at half height, and the limit of 200 leaves
        // room for what repeated JPEG coding loses.
        EXPECT_GT(qRed(picture.pixel(2, picture.height() / 2)), 200)
            << column << ": red is on the left again";
        EXPECT_GT(qBlue(picture.pixel(picture.width() - 3, picture.height() / 2)), 200) << column;
    }
    EXPECT_EQ(row.value("DateTaken").toDate(), QDate::currentDate());
    EXPECT_TRUE(row.value("DateEdited").toDateTime().isValid());
}

TEST_F(ImageDBProcessorTest, AnEmptyClipboardIsToldAndWritesNothing)
{
    QGuiApplication::clipboard()->clear();
    TvqImageDBProcessor p;
    p.LinkTable = QStringLiteral("ImgStore");
    p.LinkID = 5;
    // With nothing to paste the call returns 1, which is not the ID of a new row. A real paste is
    // therefore checked below as greater than 1.
    EXPECT_EQ(p.PasteImageFromClipboard(), 1);
    EXPECT_EQ(Messages(), QStringList{"No image data in the clipboard, cannot continue"});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"Images\" WHERE \"LinkTable\" = 'ImgStore'")), 0);

    QGuiApplication::clipboard()->setImage(TwoColours(30, 20));
    const int id = p.PasteImageFromClipboard();
    EXPECT_GT(id, 1);
    EXPECT_EQ(Row(id).value("Name").toString(), "Clipboard Image");
    EXPECT_TRUE(Row(id).value("Preferred").toBool());
    // The clipboard is shared beyond this test, so the picture is not left in it.
    QGuiApplication::clipboard()->clear();
}

TEST_F(ImageDBProcessorTest, WithoutAConnectionAPictureOfNoRecordIsRefused)
{
    // Saves the flag when it is created and puts it back however the test ends, so it must stand
    // above the line that changes the flag. Otherwise later tests would run as if disconnected.
    struct TRestore
    {
        bool Was = DBConnected;
        ~TRestore() { DBConnected = Was; }
    } restore;
    DBConnected = false;
    TvqImageDBProcessor p;
    // Caught by hand because the text of the message is checked too. Reaching the line after the
    // call means that nothing was thrown.
    try {
        p.InsertImage(TwoColours(10, 10), QStringLiteral("Lost"), QString(), false);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("ERR: ImageDBProc 545"), -1) << e.what();
    }
}

// 0.5 and 2.5 go down to 0 and 2 while 1.5 goes up to 2; rounding halves up would give 1 and 3 for
// the first two. 133.333 and 1.993 are the thumbnail heights worked out in the size test.
TEST(ImageRounding, HalvesGoToTheEvenNeighbour)
{
    const QList<std::pair<double, int>> cases = {{133.333, 133}, {0.5, 0},  {1.5, 2},  {2.5, 2},
                                                 {1.993, 2},     {-0.5, 0}, {-1.5, -2}};
    for (const auto &[value, rounded] : cases)
        EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

} // namespace
