// The image grids: the cells of a client area and the crop's picture rectangle as arithmetic, and
// against the real server the search clause of both grids (hostile text included), the export's
// files and counts, the rotation in the all-images grid, and the import's tags reaching the rows.
#include "views_fixture.h"

#include "controls/uInputDialogs.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uFormsHooks.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uGUISubClasses.h"
#include "tests/support/ServerFixture.h"
#include "views/uImageDBProcessor.h"
#include "views/uImagesViewGrid.h"
#include "views/uViewsHooks.h"

#include <QAction>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The second size is 9 and 5 pixels larger than one 200-pixel cell and still holds none. The
// arithmetic therefore needs more room than the bare cell size: plain division would give 1 by 1
// there, though it agrees on 4 by 3 for the first size.
TEST(ImageGridArithmetic, TheClientAreaHoldsWholeCells)
{
    EXPECT_EQ(ImageGridCells(QSize(830, 620), 200), QSize(4, 3));
    EXPECT_EQ(ImageGridCells(QSize(209, 205), 200), QSize(0, 0));
}

TEST(ImageGridArithmetic, ACropCoversTheSamePictureRectangleFromEitherDirection)
{
    // Marks are in control coordinates and the expected rectangle in picture pixels. The two-point
    // QRect includes its last pixel, so a mark that maps to 600, 300 is expected as 599, 299.
    struct TCase
    {
        QSize Picture, Control;
        QPoint From, To;
        QRect Expected;
    };
    // In the first case 800 x 400 is shown at 400 x 200, starting at y 50. The mark 100,100
    // becomes 200, (100 - 50) * 2 = 100, and 300,200 becomes 600,300. In the last case the picture
    // starts at x 125, so the mark at x 0 is held to 0 and x 200 gives (200 - 125) * 2 = 150.
    const QList<TCase> cases = {
        // Scaled by half, letterboxed by 50 pixels above and below.
        {{800, 400}, {400, 300}, {100, 100}, {300, 200}, QRect(QPoint(200, 100), QPoint(599, 299))},
        {{800, 400}, {400, 300}, {300, 200}, {100, 100}, QRect(QPoint(200, 100), QPoint(599, 299))},
        {{800, 400}, {400, 300}, {300, 100}, {100, 200}, QRect(QPoint(200, 100), QPoint(599, 299))},
        // Pillarboxed: 300 x 600 shown at 150 x 300 in the middle of 400 x 300.
        {{300, 600}, {400, 300}, {125, 0}, {275, 300}, QRect(QPoint(0, 0), QPoint(299, 599))},
        // A mark beyond the picture stops at its edges.
        {{300, 600}, {400, 300}, {0, 0}, {200, 150}, QRect(QPoint(0, 0), QPoint(149, 299))},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CropSelection(c.Picture, c.Control, c.From, c.To), c.Expected)
            << c.From.x() << "," << c.From.y() << " to " << c.To.x() << "," << c.To.y();
}

// Each test starts with an empty image table and a fixed author, so it can compare whole name
// lists, record counts and author values exactly.
class ImagesViewGridTest : public TViewsTest
{
  protected:
    void SetUp() override
    {
        TViewsTest::SetUp();
        Side().Exec(QStringLiteral("DELETE FROM \"Images\""));
        // The import test reads this number back from the stored row and expects the name already
        // filled in on the details form.
        DBObject()->FAuthorID = 42;
        DBObject()->FAuthorName = QStringLiteral("Kay Tester");
    }
    void TearDown() override
    {
        DBObject()->FAuthorName.clear();
        TViewsTest::TearDown();
    }
    // Returns the result of InsertImage, which the tests use as the ID of the new row. The link
    // table and link ID decide which per-record grid can show the picture.
    int AddPicture(const QString &aName, const QString &aLinkTable, int aLinkID, QSize aSize = {300, 100})
    {
        TvqImageDBProcessor p;
        p.LinkTable = aLinkTable;
        p.LinkID = aLinkID;
        QImage picture(aSize, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        return p.InsertImage(picture, aName, QString(), false);
    }
    // Takes the names in model order, so comparing the list checks the sorting as well as the rows
    // found.
    static QStringList Names(const TvqImagesViewGrid &aGrid)
    {
        QStringList names;
        for (int i = 0; i < aGrid.RecordCount(); ++i)
            names << aGrid.Model()->Row(i)->Name;
        return names;
    }
};

TEST_F(ImagesViewGridTest, TheSearchFindsOnlyWhatItShould)
{
    // The rows come in telling pairs. "Red racing car" hangs on record 6, so only the all-images
    // grid may find it, and "a_b" and "axb" differ just where an underscore would act as a LIKE
    // wildcard.
    AddPicture(QStringLiteral("Red sports car"), QStringLiteral("ImgRec"), 5);
    AddPicture(QStringLiteral("Blue van"), QStringLiteral("ImgRec"), 5);
    AddPicture(QStringLiteral("Red racing car"), QStringLiteral("ImgRec"), 6);
    AddPicture(QStringLiteral("O'Brien's cat"), QStringLiteral("ImgRec"), 5);
    AddPicture(QStringLiteral("a_b"), QStringLiteral("ImgRec"), 5);
    AddPicture(QStringLiteral("axb"), QStringLiteral("ImgRec"), 5);
    const int march = AddPicture(QStringLiteral("Spring"), QStringLiteral("Other"), 1);
    // This statement has no condition and dates every row in April, so the March date for one
    // picture has to follow it.
    Side().Exec(QStringLiteral("UPDATE \"Images\" SET \"DateCreated\" = '2023-04-02 10:00:00'"));
    Side().Exec(
        QStringLiteral("UPDATE \"Images\" SET \"DateCreated\" = '2023-03-15 09:30:00' WHERE \"ID\" = %1")
            .arg(march));

    TvqImagesViewGrid grid(nullptr);
    grid.LinkTable = QStringLiteral("ImgRec");
    grid.show();
    struct TCase
    {
        QString Search;
        QStringList Found;
    };
    // A percent sign typed by the user works as a wildcard, while an underscore and an apostrophe
    // are matched as themselves. Letter case is ignored. The empty search lists all five pictures
    // of record 5, sorted by name without regard to case.
    const QList<TCase> perRecord = {
        {QStringLiteral("red%car"), {"Red sports car"}},
        {QStringLiteral("o'brien"), {"O'Brien's cat"}},
        {QStringLiteral("a_b"), {"a_b"}},
        {QString(), {"a_b", "axb", "Blue van", "O'Brien's cat", "Red sports car"}},
    };
    // One grid serves all the cases, so each Execute must replace the rows and the condition of
    // the run before it.
    for (const TCase &c : perRecord) {
        grid.edtSearch->setText(c.Search);
        grid.Execute(5);
        EXPECT_EQ(Names(grid), c.Found) << c.Search.toStdString();
    }

    TvqAllImagesViewGrid all(nullptr);
    // "Spring" does not contain the text 2023-03, so finding it shows that the search also covers
    // the creation date. The hostile text stands last because the record count and the message
    // checked after the loop belong to an empty result.
    const QList<TCase> allImages = {
        {QStringLiteral("2023-03"), {"Spring"}},
        {QStringLiteral("red%car"), {"Red racing car", "Red sports car"}},
        {QStringLiteral("'; DROP TABLE Images; --"), {}},
    };
    for (const TCase &c : allImages) {
        all.SetSearchStr(c.Search);
        all.Execute();
        EXPECT_EQ(Names(all), c.Found) << c.Search.toStdString();
    }
    EXPECT_EQ(all.lblRecordCount->text(), "0 records returned");
    EXPECT_TRUE(TimedMessages().contains("No image records yet added"));
}

TEST_F(ImagesViewGridTest, AGridWithoutALinkTableRefusesToRun)
{
    // LinkTable must be set before Execute; here it is left empty on purpose, and the grid has to
    // raise instead of running without it.
    TvqImagesViewGrid grid(nullptr);
    grid.show();
    EXPECT_THROW(grid.Execute(5), std::exception);
}

TEST_F(ImagesViewGridTest, TheExportWritesEachTickedSizeAndCountsThem)
{
    TvqImageDBProcessor p;
    p.LinkTable = QStringLiteral("ImgRec");
    p.LinkID = 5;
    QImage picture(900, 600, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const int made = p.InsertImage(picture, QStringLiteral("Front Door"), QString(), false);
    // The exported file names contain the ID, so the row gets a known one. This must happen before
    // the grid loads its rows, or the grid would still hold the old number.
    Side().Exec(QStringLiteral("UPDATE \"Images\" SET \"ID\" = 88 WHERE \"ID\" = %1").arg(made));

    TvqImagesViewGrid grid(nullptr);
    grid.LinkTable = QStringLiteral("ImgRec");
    grid.show();
    grid.Execute(5);
    const QString folder = QDir(Dir.path()).filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The replies are lined up before the click, in the order the export asks: first the
    // confirmation, then the folder.
    Responder.Answer(true).Answer(folder);
    *ModalRunner = [](QDialog &aDialog) {
        // The cast relies on the size list being the dialog this click opens. OK is pressed
        // without touching a tick, so all three sizes must be ticked from the start.
        auto &sizes = static_cast<TvqCheckBoxListForm &>(aDialog);
        EXPECT_EQ(sizes.Count, 3);
        sizes.btnOK->click();
        return int(QDialog::Accepted);
    };
    grid.btnSaveToDiskClick();
    // The blank in "Front Door" is dropped from the file names, and the large picture has no size
    // suffix. It sorts last because a hyphen comes before a full stop.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"FrontDoor-88-Medium.jpg", "FrontDoor-88-Thumb.jpg", "FrontDoor-88.jpg"}));
    EXPECT_EQ(Messages().value(0), "1 Thumbnail, 1 Medium and 1 large images saved to: \r" + folder);
    QImage thumb(QDir(folder).filePath(QStringLiteral("FrontDoor-88-Thumb.jpg")));
    // The 900 x 600 picture is scaled to a width of 200, and 600 * 200 / 900 gives 133.
    EXPECT_EQ(thumb.size(), QSize(200, 133));

    // A cancelled size choice writes nothing but still reports.
    Responder.Answer(true).Answer(folder);
    *ModalRunner = [](QDialog &) { return int(QDialog::Rejected); };
    grid.btnSaveToDiskClick();
    // Skips the message of the first export. The files of that run are still in the folder, so the
    // zero counts are what show that the second run saved nothing.
    EXPECT_EQ(Messages().mid(1),
              (QStringList{"User selected cancel",
                           "0 Thumbnail, 0 Medium and 0 large images saved to: \r" + folder}));
}

TEST_F(ImagesViewGridTest, ARotationInTheAllImagesGridShowsNoError)
{
    const int id = AddPicture(QStringLiteral("Tall"), QStringLiteral("ImgRec"), 5, {300, 100});
    // A second row gives the selection somewhere wrong to land when the grid refreshes after the
    // rotation.
    AddPicture(QStringLiteral("Another"), QStringLiteral("ImgRec"), 6);
    TvqAllImagesViewGrid all(nullptr);
    all.Execute();
    all.SelectID(id);
    EXPECT_NO_THROW(all.RotateImageClick());
    EXPECT_EQ(all.CurrentID(), id);
    EXPECT_EQ(all.RecordCount(), 2);
    EXPECT_EQ(all.Model()->Row(all.Model()->RowOfID(id))->Thumb.isNull(), false);
    // Reads the thumbnail from the server and not from the grid, which proves that the turned
    // picture was stored.
    const QByteArray thumb =
        Side()
            .Execute(QStringLiteral("SELECT \"ThumbImage\" FROM \"Images\" WHERE \"ID\" = %1").arg(id))
            .front()
            .Rows[0][0]
            .toByteArray();
    QImage turned;
    turned.loadFromData(thumb);
    // A quarter turn makes 300 x 100 into 100 x 300. Fitted to a height of 200, its width is 100 *
    // 200 / 300, rounded to 67.
    EXPECT_EQ(turned.size(), QSize(67, 200));
}

TEST_F(ImagesViewGridTest, TheTagsOfAnImportReachTheRows)
{
    const QString file = QDir(Dir.path()).filePath(QStringLiteral("Garden Gate.png"));
    QImage picture(50, 40, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(file));
    TvqImagesViewGrid grid(nullptr);
    grid.LinkTable = QStringLiteral("ImgRec");
    grid.show();
    grid.Execute(7);
    // This reply is tied to the kind of dialog, and the file dialog expects a list of paths even
    // for one file.
    Responder.AnswerFor(TvqDialogKind::OpenFile, QStringList{file});
    *ModalRunner = [](QDialog &aDialog) {
        // The form must arrive with the current author and the grid's link table filled in. The
        // values typed after that replace the contributor and must reach the row when OK is
        // clicked.
        auto &tags = static_cast<TImageDetailsForm &>(aDialog);
        EXPECT_EQ(tags.ContributedBy(), "Kay Tester");
        EXPECT_EQ(tags.LinkTable(), "ImgRec");
        tags.edtContribute->setText(QStringLiteral("Ann Other"));
        tags.edtDateTaken->setDate(QDate(2024, 5, 6));
        tags.memoDescription->setPlainText(QStringLiteral("By the <gate>"));
        tags.btnOK->click();
        return int(QDialog::Accepted);
    };
    grid.btnLoadFromDiskClick();
    // The test does not call Execute again, so the import itself has to refresh the grid. The
    // picture's name is the file name without its extension and blank.
    ASSERT_EQ(Names(grid), QStringList{"GardenGate"});
    const QList<TEngineResult> r =
        Side().Execute(QStringLiteral("SELECT \"ContributedBy\", \"DateTaken\", \"Description\", \"LinkID\", "
                                      "\"AuthorID\" FROM \"Images\""));
    ASSERT_EQ(r.front().Rows.size(), 1);
    const QVector<QVariant> &row = r.front().Rows[0];
    EXPECT_EQ(row[0].toString(), "Ann Other");
    EXPECT_EQ(row[1].toDate(), QDate(2024, 5, 6));
    // The angle brackets must come back unchanged, neither read as markup nor escaped.
    EXPECT_EQ(row[2].toString(), "By the <gate>");
    // The link ID is the 7 given to Execute. The author stays 42 although the contributor was
    // changed, since the two are stored separately.
    EXPECT_EQ(row[3].toInt(), 7);
    EXPECT_EQ(row[4].toInt(), 42);
}

TEST_F(ImagesViewGridTest, TheEditFormKeepsOneImagesPageAndOpensAPastedPicture)
{
    // Removes a row left by an earlier run, so that the insert cannot fail on a duplicate ID.
    Side().Exec(QStringLiteral("DELETE FROM \"VwSolo\" WHERE \"ID\" = 801"));
    Side().Exec(QStringLiteral("INSERT INTO \"VwSolo\" (\"ID\", \"Name\") VALUES (801, 'Solo')"));
    StartForms();
    StartViews();
    LoadEntities();
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("VwSolo"));
    ASSERT_TRUE(bo);
    // The image link and the record ID are set before the form is requested, and the form must
    // then have its images menu.
    bo->LinkToImages = true;
    AddPicture(QStringLiteral("Porch"), QStringLiteral("VwSolo"), 801);
    bo->SetID(801);
    auto *form = dynamic_cast<TvqBusObjForm *>(bo->HolderForm());
    ASSERT_TRUE(form && form->pmImages);
    // Looks a menu item up by its caption without the ampersand that marks the shortcut key. It
    // gives null when nothing matches, with a cast so that both returns have the same type.
    const auto item = [form](const QString &aCaption) {
        for (QAction *a : form->pmImages->actions())
            if (QString(a->text()).remove(u'&') == aCaption)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    ASSERT_TRUE(item(QStringLiteral("Show Images Grid")));
    item(QStringLiteral("Show Images Grid"))->trigger();
    // The second trigger must reuse the page made by the first; the loop below counts one for each
    // page captioned "Images".
    item(QStringLiteral("Show Images Grid"))->trigger();
    int pages = 0;
    for (TvqTabSheet *page : form->PageControl()->Pages())
        pages += page->Caption() == QLatin1String("Images");
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(form->PageControl()->ActivePage()->Caption(), "Images");
    auto *grid = qobject_cast<TvqImagesViewGrid *>(form->ImagesViewGrid.data());
    ASSERT_TRUE(grid);
    EXPECT_EQ(Names(*grid), QStringList{"Porch"});
    // Its hide button goes back to the first page.
    grid->btnHide->click();
    // Hiding keeps the page: it can still be found by its caption, and only its tab is out of
    // sight.
    EXPECT_FALSE(form->PageControl()->PageByCaption(QStringLiteral("Images"))->TabVisible);
    EXPECT_EQ(form->PageControl()->currentIndex(), 0);

    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    QGuiApplication::clipboard()->setImage(picture);
    item(QStringLiteral("Paste Current Clipboard-content into a New Image"))->trigger();
    // The clipboard is shared by the whole process, so the picture is removed before another test
    // can meet it.
    QGuiApplication::clipboard()->clear();
    const QList<TEngineResult> r = Side().Execute(QStringLiteral(
        "SELECT \"ID\" FROM \"Images\" WHERE \"LinkTable\" = 'VwSolo' AND \"LinkID\" = 801 AND "
        "\"Name\" = 'Clipboard Image'"));
    ASSERT_EQ(r.front().Rows.size(), 1);
    const int pasted = r.front().Rows[0][0].toInt();
    // The paste must also open the new picture, which shows in the Images business object standing
    // on the pasted row.
    if (TvqBusinessObject *images = BusinessObjectByName(QStringLiteral("Images")))
        EXPECT_EQ(images->ID(), pasted);
    else
        ADD_FAILURE() << "no Images business object";
}

} // namespace
