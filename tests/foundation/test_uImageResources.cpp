// The shared image lists: sizes and counts, every index drawing a real picture, the cached copies
// and the out-of-range answers.
#include "foundation/uImageResources.h"

#include <QImage>
#include <QLoggingCategory>
#include <gtest/gtest.h>

namespace {

// A Qt message handler is a plain function and cannot capture anything, so the messages are
// collected in this shared list.
QStringList gTrace;
void CaptureTrace(QtMsgType, const QMessageLogContext &, const QString &message)
{
    gTrace << message;
}

// Collects log messages for as long as it lives. The destructor also runs when an ASSERT leaves
// the test early, so the earlier handler comes back in that case too.
struct TraceCapture
{
    TraceCapture() : previous(qInstallMessageHandler(CaptureTrace))
    {
        // Drops what an earlier capture left behind, so that a test can count its own messages.
        gTrace.clear();
        // Turns on the info messages of the trace category, so that they are passed to the
        // handler.
        QLoggingCategory::setFilterRules(QStringLiteral("halden.trace.info=true"));
    }
    ~TraceCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous);
    }
    QtMessageHandler previous;
};

// Some pixel is not transparent: the theme drew something.
bool HasPicture(const QPixmap &pixmap)
{
    // One known format with a separate alpha channel makes the pixel test the same for every
    // pixmap. A null pixmap gives an image of height 0, skips the loops and answers false.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST(ImageResources, EveryIndexOfEachListDrawsAPictureOfTheListsSize)
{
    TImageResourcesForm *form = ImageResources();
    ASSERT_NE(form, nullptr);
    // Repeated calls must give the same form, since callers share its lists and its cached copies.
    EXPECT_EQ(form, ImageResources());
    struct Case
    {
        TvqImageList *list;
        int count;
        QSize size;
    };
    // Valid indexes run from 0 to the count less one, so the large list ends at 37.
    const Case cases[] = {{form->ImageCollection, 38, QSize(64, 64)},
                          {form->FrameworkImageList, 187, QSize(16, 16)},
                          {form->ToolbarImages, 367, QSize(16, 16)}};
    for (const Case &c : cases) {
        const QString name = c.list->objectName();
        EXPECT_EQ(c.list->Count(), c.count) << name.toStdString();
        EXPECT_EQ(c.list->Size(), c.size) << name.toStdString();
        for (int i = 0; i < c.list->Count(); ++i) {
            // The theme itself has the name: a misspelt one would fall back to the neutral picture.
            EXPECT_TRUE(QIcon::hasThemeIcon(c.list->Entry(i).IconName))
                << name.toStdString() << ' ' << i << ' ' << c.list->Entry(i).IconName.toStdString();
            const QPixmap pixmap = c.list->Pixmap(i);
            // Stops the test here, because the size and pixel checks below mean nothing for a null
            // pixmap.
            ASSERT_FALSE(pixmap.isNull())
                << name.toStdString() << ' ' << i << ' ' << c.list->Entry(i).IconName.toStdString();
            EXPECT_EQ(pixmap.size(), c.size) << name.toStdString() << ' ' << i;
            EXPECT_TRUE(HasPicture(pixmap))
                << name.toStdString() << ' ' << i << ' ' << c.list->Entry(i).IconName.toStdString();
        }
        // One index below the range and one just past its end: both give an empty result.
        EXPECT_TRUE(c.list->Icon(-1).isNull());
        EXPECT_TRUE(c.list->Pixmap(c.count).isNull());
    }
}

TEST(ImageResources, TheDisabledSlotAfterAButtonIsItsPictureDrawnDisabled)
{
    TvqImageList *list = ImageResources()->ToolbarImages;
    // Slot 10 holds the normal button picture and slot 11 its disabled twin. Both name the same
    // icon, and only the flag makes them draw differently.
    ASSERT_TRUE(list->Entry(11).DisabledLook);
    EXPECT_EQ(list->Entry(11).IconName, list->Entry(10).IconName);
    const QImage disabled = list->Pixmap(11).toImage();
    EXPECT_NE(disabled, list->Pixmap(10).toImage());
    // Both sides are brought to one format first, because images in different formats do not
    // compare as equal even when they look the same.
    EXPECT_EQ(disabled.convertToFormat(QImage::Format_ARGB32),
              list->Pixmap(10, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST(ImageResources, CopiesAreMadeOnceAndTheJPEGReusesTheCachedBitmap)
{
    // A form of its own: the shared one keeps the copies an earlier run made.
    TImageResourcesForm own;
    TImageResourcesForm *form = &own;
    const QPixmap *first = form->FrameworkImageBMP(5);
    ASSERT_NE(first, nullptr);
    // Comparing pointers proves the caching: a second copy would have another address.
    EXPECT_EQ(form->FrameworkImageBMP(5), first);
    // Taken after the bitmap was made, so its key is already in the list. The JPEG may then add
    // "FJ5" and nothing else, which shows that it was built from the cached bitmap.
    const QStringList before = form->ResourceKeys();
    const TJPEGImage *jpeg = form->FrameworkImageJPG(5);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(form->FrameworkImageJPG(5), jpeg);
    QStringList expected = before;
    expected << QStringLiteral("FJ5");
    // The form answers its keys in sorted order, so the expected list has to be sorted as well.
    expected.sort();
    EXPECT_EQ(form->ResourceKeys(), expected);
    EXPECT_EQ(jpeg->Image().size(), QSize(16, 16));
    // Every JPEG stream begins with these two bytes, the start of image marker.
    EXPECT_TRUE(jpeg->Data().startsWith("\xFF\xD8"));

    // A JPEG of the large list asked first caches its bitmap for the bitmap getter.
    const TJPEGImage *largeJpeg = form->ImageCollectionJPG(3);
    ASSERT_NE(largeJpeg, nullptr);
    EXPECT_TRUE(form->ResourceCached(QStringLiteral("IB3")));
    // The count must stay the same across the next call: the bitmap getter has to find "IB3", not
    // make another entry.
    const int count = int(form->ResourceKeys().size());
    const QPixmap *largeBmp = form->ImageCollectionBMP(3);
    ASSERT_NE(largeBmp, nullptr);
    EXPECT_EQ(int(form->ResourceKeys().size()), count);
    EXPECT_EQ(largeBmp->size(), QSize(64, 64));
    EXPECT_EQ(largeJpeg->Image().size(), QSize(64, 64));

    // A toolbar JPEG of a transparent icon stands on white, not black.
    const QImage flat = form->ToolbarImagesJPG(10)->Image();
    // The corner is transparent in the icon. It is tested as light and not as exactly 255 because
    // JPEG compression may shift a pixel slightly, while a black ground would come out near 0.
    EXPECT_GT(qGray(flat.pixel(0, 0)), 200);
}

TEST(ImageResources, LargePictureOutsideTheListIsTracedAndAnsweredWithNone)
{
    TImageResourcesForm *form = ImageResources();
    // 38 is the first index past the end, -1 lies below the range and 1000 far above it.
    for (int index : {38, -1, 1000}) {
        // Made anew for each index, so exactly one message must belong to that one request.
        TraceCapture trace;
        EXPECT_EQ(form->ImageCollectionBMP(index), nullptr) << index;
        ASSERT_EQ(gTrace.size(), 1) << index;
        EXPECT_TRUE(gTrace.first().contains(
            QStringLiteral("Attempted to assign ImageID out of range of Image Collection ID: %1").arg(index)))
            << gTrace.first().toStdString();
    }
    // A refused index must leave no entry in the cache.
    EXPECT_FALSE(form->ResourceCached(QStringLiteral("IB38")));
    const QPixmap *last = form->ImageCollectionBMP(37);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->size(), QSize(64, 64));
    // The small lists answer an empty picture outside their range.
    const QPixmap *outside = form->ToolbarImagesBMP(367);
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->isNull());
}

TEST(ImageResources, TableRowsFillTheirSlotsAndGapsGetTheNeutralPicture)
{
    // Each row holds a list name, a slot, an icon name and a role, separated by tabs. Four rows
    // are unusable: slot 9 is past the end, "x" is no number, "Unknown" is no list and one has no
    // icon name.
    const QString text = QStringLiteral("# comment\n"
                                        "Toolbar\t0\twindow-close\tclose\n"
                                        "Toolbar\t1\twindow-close\tdisabled: close\n"
                                        "Toolbar\t9\tedit-undo\tout of range\n"
                                        "Toolbar\tx\tedit-undo\tnot a number\n"
                                        "Unknown\t0\tedit-undo\tno such list\n"
                                        "Framework\t1\t\tno name\n"
                                        "Collection\t0\thelp-about\n");
    // The three numbers are the sizes of the toolbar, framework and collection lists. Each list
    // comes back with exactly that many entries, whatever rows the text has.
    const TvqImageTable table = ParseImageTable(text, 3, 2, 1);
    ASSERT_EQ(table.Toolbar.size(), 3);
    EXPECT_EQ(table.Toolbar[0].IconName, QStringLiteral("window-close"));
    EXPECT_FALSE(table.Toolbar[0].DisabledLook);
    // The role's "disabled:" prefix is what sets the flag; the icon name is the same as in slot 0.
    EXPECT_TRUE(table.Toolbar[1].DisabledLook);
    // No row fills toolbar slot 2, so it gets the neutral picture with the role "none". Framework
    // slot 1, whose row lacks a name, must end up with the same picture.
    EXPECT_EQ(table.Toolbar[2].Role, QStringLiteral("none"));
    ASSERT_EQ(table.Framework.size(), 2);
    EXPECT_EQ(table.Framework[1].IconName, table.Toolbar[2].IconName);
    ASSERT_EQ(table.Collection.size(), 1);
    EXPECT_EQ(table.Collection[0].IconName, QStringLiteral("help-about"));
    // The role column may be missing: the row still counts and its role is empty.
    EXPECT_TRUE(table.Collection[0].Role.isEmpty());
}
