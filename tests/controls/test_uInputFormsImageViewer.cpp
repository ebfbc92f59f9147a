// The shared image viewer: its buttons per state, its fit to the screens, and loading, clearing,
// exporting and saving pictures of a table's field and of Images rows on the real server.
#include "controls/uControlsHooks.h"
#include "controls/uInputForms.h"
#include "data/uDB.h"
#include "foundation/uToolbars.h"
#include "logon_fixture.h"
#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>

namespace {

// Encodes a one-colour picture in memory. Tests put the returned bytes in a field or a file and
// later compare them byte for byte, or decode them to check the size.
QByteArray Jpeg(int aWidth, int aHeight, QColor aColour)
{
    QImage picture(aWidth, aHeight, QImage::Format_RGB32);
    picture.fill(aColour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    return bytes;
}

// Decodes the blob rather than trusting a stored number. A null or undecodable blob gives a null
// image of size 0 x 0, so a size check on it fails cleanly.
QSize SizeOf(const QVariant &aBlob)
{
    return QImage::fromData(aBlob.toByteArray()).size();
}

// Finds the button by its visible caption. A caption that is not on the toolbar reads as disabled,
// so the table rows that expect true also prove that the captions exist.
bool Enabled(const TvqImageViewerForm &aForm, const QString &aCaption)
{
    const QWidget *button = aForm.MainToolbar->ControlByCaption(aCaption);
    return button && button->isEnabled();
}

using ImageViewer = TDialogTest;

// Sets the states directly, with no record behind the form. One form runs through the whole table,
// so each SetState must switch buttons off as well as on, whatever the state before left behind:
// saving goes off for ifsCleared and on again for ifsChanged.
TEST_F(ImageViewer, EachStateEnablesItsButtons)
{
    struct TCase
    {
        TImageFormState State;
        bool Clear, Load, Save, Export;
    };
    TvqImageViewerForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Image Edit Form"));
    EXPECT_EQ(form.State(), ifsEmpty);
    // Saving is offered just in the two states that hold an unsaved picture. ifsChanged comes from
    // loading a file after a clear, ifsUpdated from loading one while the record still exists; the
    // buttons are the same, but the save that follows differs.
    for (const TCase &c :
         {TCase{ifsEmpty, false, false, false, false}, TCase{ifsLoaded, true, true, false, true},
          TCase{ifsCleared, false, true, false, false}, TCase{ifsChanged, true, true, true, true},
          TCase{ifsUpdated, true, true, true, true}}) {
        SCOPED_TRACE(int(c.State));
        form.SetState(c.State);
        EXPECT_EQ(Enabled(form, QStringLiteral("Clear Image")), c.Clear);
        EXPECT_EQ(Enabled(form, QStringLiteral("Load Image")), c.Load);
        EXPECT_EQ(Enabled(form, QStringLiteral("Save Image to Database")), c.Save);
        EXPECT_EQ(Enabled(form, QStringLiteral("Export Image")), c.Export);
    }
    EXPECT_TRUE(Enabled(form, QStringLiteral("Close")));
    // ReadOnly is set before the table is named, because naming the table is the step that could
    // otherwise move the form out of ifsEmpty.
    form.ReadOnly = true;
    form.SetState(ifsEmpty);
    form.SetTableName(QStringLiteral("Images"));
    EXPECT_EQ(form.State(), ifsEmpty) << "a read-only viewer stays empty until a picture loads";
}

// FittedGeometry is called without a window or a real monitor: the screens are passed in, so the
// expected numbers hold on any machine. The last argument, 30, is extra height added below the
// picture's own height.
TEST_F(ImageViewer, TheWindowFitsThePictureOnTheLargestScreen)
{
    struct TCase
    {
        const char *Name;
        QSize Picture;
        QList<QRect> Screens;
        QRect Expected; // frame position, client size
    };
    const QRect full(0, 0, 1280, 1024);
    // The margins are 50 across and 100 down. First case: x = (1280 - 50 - 400) / 2 = 415, y =
    // (1024 - 100 - 330) / 2 = 297. Portrait: the height becomes 924, the width 462, and y = (924
    // - 954) / 2 is negative, so it is held at 0. Wide: the width becomes 1230 and the height 800
    // * 1230 / 4000 = 246, plus 30. Second screen: x = 1280 + (1870 - 400) / 2 = 2015. In the last
    // case both screens cover 480000 pixels, so area decides and a tie goes to the first.
    const QList<TCase> cases{
        {"small picture centred", {400, 300}, {full}, {415, 297, 400, 330}},
        {"portrait taller than the screen: height - 100, proportions kept",
         {1000, 2000},
         {full},
         {384, 0, 462, 954}},
        {"wide picture wider than the screen: width - 50, proportions kept",
         {4000, 800},
         {full},
         {0, 324, 1230, 276}},
        {"the larger of two screens, placed on it",
         {400, 300},
         {full, {1280, 0, 1920, 1080}},
         {2015, 325, 400, 330}},
        {"the first of equal screens",
         {400, 300},
         {{0, 0, 800, 600}, {800, 0, 600, 800}},
         {175, 85, 400, 330}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TvqImageViewerForm::FittedGeometry(c.Picture, c.Screens, 30), c.Expected);
    }
    // A default QSize is invalid, so there is nothing to scale. The null rectangle lets a caller
    // tell this from a real position.
    EXPECT_TRUE(TvqImageViewerForm::FittedGeometry({}, {full}, 30).isNull()) << "no picture, no fit";
}

using ImageViewerDB = TLogOnTest;

// A table of its own with a picture field; hostile names, so every statement must quote them.
const QString ProbeTable = QStringLiteral("Pic \"Probe\"");
// The apostrophe would end an SQL string, as the double quote in the table's name would end a
// quoted identifier. That is why the statements written by hand below double the quotes: "Pic
// ""Probe""".
const QString ProbeField = QStringLiteral("Photo's");

// Side() prepares and reads rows without going through the form, so a test compares what the form
// shows with what the database really holds.
class ImageViewerOnRecords : public ImageViewerDB
{
  protected:
    void SetUp() override
    {
        ImageViewerDB::SetUp();
        // A run that stopped before TearDown may have left the table behind, and CREATE TABLE
        // would then fail.
        Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"Pic \"\"Probe\"\"\""));
        // "Small" is a TINYBLOB, which holds at most 255 bytes. A JPEG from Jpeg() is longer than
        // that, which gives the failed-save test a genuine server error.
        Side().Exec(QStringLiteral("CREATE TABLE \"Pic \"\"Probe\"\"\" (\"ID\" INT PRIMARY KEY, \"Name\" "
                                   "VARCHAR(200), \"Photo's\" LONGBLOB, \"Small\" TINYBLOB)"));
        // Tests read Images without a WHERE and expect a single row, so rows from elsewhere must
        // go first.
        Side().Exec(QStringLiteral("DELETE FROM \"Images\""));
        // Each entry is stored as class|text|hidden text. An entry that ends in '|' therefore had
        // no hidden text, which the failed-save test relies on.
        DataHooks->MessageLog.LogMessage = [this](const QString &aClass, const QString &aText,
                                                  const QString &, const QString &aHidden, bool,
                                                  bool) { Logged << aClass + u'|' + aText + u'|' + aHidden; };
    }
    // The table is dropped while the base fixture is still up, the reverse of the order in SetUp.
    void TearDown() override
    {
        Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"Pic \"\"Probe\"\"\""));
        ImageViewerDB::TearDown();
    }

    // A JPEG file with a hostile name in the test's folder.
    QString JpegFile(const QString &aName, const QByteArray &aData)
    {
        QString path = Dir.path() + u'/' + aName;
        // The file is closed, and so flushed, when f goes out of scope on return; the form then
        // reads complete data.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aData);
        return path;
    }
    // Returns the first column of the first row; the statement must contain :ID. A missing row and
    // a NULL field both give a null QVariant.
    QVariant Value(const QString &aSQL, int aID)
    {
        const TEngineResult r = Side().Query(aSQL, {{QStringLiteral("ID"), aID}});
        return r.Rows.isEmpty() ? QVariant() : r.Rows.first().value(0);
    }

    // Filled by the log hook set in SetUp. A test that counts entries over several rounds clears
    // it at the start of each.
    QStringList Logged;
};

// Follows one record through loading, replacing, saving, closing and clearing. The steps build on
// each other: the two pictures differ in size and colour, so each check shows which of them the
// form or the field holds.
TEST_F(ImageViewerOnRecords, ATablesPictureFieldLoadsSavesAndClears)
{
    const QByteArray first = Jpeg(300, 200, Qt::red);
    // The name is a full Windows path, while the window title is expected to show just the part
    // after the last backslash.
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"Pic \"\"Probe\"\"\" (\"ID\", \"Name\", \"Photo's\") VALUES (7, :N, :P)"),
                {{QStringLiteral("N"), QStringLiteral("C:\\pics\\O'Brien \u00e9.jpg")},
                 {QStringLiteral("P"), first}});
    TvqImageViewerForm form;
    form.ShowImage(ProbeField, 7, ProbeTable);
    EXPECT_EQ(form.State(), ifsLoaded);
    EXPECT_EQ(form.Picture().size(), QSize(300, 200));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("O'Brien \u00e9.jpg"));

    struct TName
    {
        const char *File;
        bool Accepted;
    };
    const QByteArray second = Jpeg(120, 90, Qt::blue);
    // Each file holds the same valid JPEG, so the name alone decides. The last extension counts,
    // which refuses a.jpg.png; a dot is needed, which refuses "jpg"; and upper or lower case makes
    // no difference.
    for (const TName &n : {TName{"a.jpg.png", false}, TName{"b.png", false}, TName{"jpg", false},
                           TName{"q'\"\\ \u00e9.JPEG", true}, TName{"c.Jpg", true}}) {
        SCOPED_TRACE(n.File);
        Responder.Asked.clear();
        // An accepted file leaves ifsUpdated behind. Starting each round from ifsLoaded makes a
        // refusal visible as an unchanged state.
        form.SetState(ifsLoaded);
        // The answer has to be ready before the click, because the form asks for the file while
        // the click is handled.
        Responder.Answer(JpegFile(QString::fromUtf8(n.File), second));
        form.LoadImageClick();
        EXPECT_EQ(form.State(), n.Accepted ? ifsUpdated : ifsLoaded);
        EXPECT_EQ(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("File must be a JPG")),
                  !n.Accepted);
    }
    Responder.Cancel();
    form.LoadImageClick();
    EXPECT_EQ(form.State(), ifsUpdated) << "a cancelled choice changes nothing";
    EXPECT_TRUE(form.ImageFileName().endsWith(QStringLiteral("c.Jpg")));

    form.show();
    // Answers No to the question about the unsaved picture, so the window must stay open. It was
    // shown first, or isVisible would prove nothing.
    Responder.Answer(false);
    form.CloseClick();
    EXPECT_TRUE(form.isVisible()) << "an unsaved picture asks first";
    form.SaveImageClick();
    EXPECT_EQ(form.State(), ifsLoaded);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Photo's\" FROM \"Pic \"\"Probe\"\"\" WHERE ID = :ID"), 7)
                  .toByteArray(),
              second)
        << "the file's JPEG as it is";
    // Forgets the earlier question, so that an empty list below proves this close asked nothing
    // after the save.
    Responder.Asked.clear();
    form.CloseClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());

    // Shown again, the same record is read again.
    Side().Exec(QStringLiteral("UPDATE \"Pic \"\"Probe\"\"\" SET \"Photo's\" = :P WHERE ID = 7"),
                {{QStringLiteral("P"), first}});
    // The field was changed behind the form, from the saved 120 x 90 back to 300 x 200. Seeing the
    // larger size shows that the form did not reuse the picture it held for the same ID.
    form.ShowImage(ProbeField, 7, ProbeTable);
    EXPECT_EQ(form.Picture().size(), QSize(300, 200));

    Responder.Answer(false);
    form.ClearImageClick();
    EXPECT_EQ(form.State(), ifsLoaded) << "Cancel keeps the picture";
    Responder.Answer(true);
    form.ClearImageClick();
    EXPECT_EQ(form.State(), ifsCleared);
    EXPECT_TRUE(form.Picture().isNull());
    // Clearing reaches the database at once, with no separate save.
    EXPECT_TRUE(
        Value(QStringLiteral("SELECT \"Photo's\" FROM \"Pic \"\"Probe\"\"\" WHERE ID = :ID"), 7).isNull());

    Responder.Asked.clear();
    // The failed lookup is turned into one message that names both the table and the field; no
    // exception reaches the caller.
    form.ShowImage(ProbeField, 7, QStringLiteral("NoSuchTable"));
    EXPECT_EQ(
        Told(TvqDialogKind::Message),
        QStringList{"Sorry, unable to find \"NoSuchTable\" table, containing a \"Name\" and \"Photo's\" "
                    "field.\rCannot display image"});
}

// Clearing an Images row deletes it, yet the form keeps the link values it read. The next save
// inserts a row with those values, which is the only way the picture stays attached to
// organisation 77.
TEST_F(ImageViewerOnRecords, AClearedImagesRowIsReplacedByANewRowWithItsLinkAndHistory)
{
    Side().Exec(
        QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"LinkTable\", \"LinkID\", \"Preferred\", \"Name\", "
                       "\"Image\") VALUES (9901, 'Organisations', 77, 1, 'old', :P)"),
        {{QStringLiteral("P"), Jpeg(50, 50, Qt::green)}});
    TvqImageViewerForm form;
    form.ShowImage(QStringLiteral("Image"), 9901, QStringLiteral("Images"));
    ASSERT_EQ(form.State(), ifsLoaded);
    Responder.Answer(true);
    form.ClearImageClick();
    EXPECT_EQ(form.State(), ifsCleared);
    EXPECT_FALSE(Value(QStringLiteral("SELECT COUNT(*) FROM Images WHERE ID = :ID"), 9901).toInt());
    EXPECT_EQ(form.LinkTable, QStringLiteral("Organisations"));

    const QString file = JpegFile(QStringLiteral("new.jpeg"), Jpeg(2400, 1600, Qt::yellow));
    Responder.Answer(file);
    form.LoadImageClick();
    // The old row is gone, so this is ifsChanged and the save must insert; with a row still there
    // it would be ifsUpdated.
    EXPECT_EQ(form.State(), ifsChanged);
    form.SaveImageClick();
    EXPECT_EQ(form.State(), ifsLoaded);
    // No WHERE is needed: SetUp emptied the table and the clear removed 9901, so the single row
    // must be the new one.
    const TEngineResult row = Side().Query(QStringLiteral(
        "SELECT ID, LinkTable, LinkID, Preferred, Name, ThumbImage, MediumImage, Image FROM Images"));
    ASSERT_EQ(row.Rows.size(), 1);
    const QVariantList &r = row.Rows.first();
    const int newID = r.value(0).toInt();
    EXPECT_NE(newID, 9901);
    EXPECT_EQ(r.value(1).toString(), QStringLiteral("Organisations"));
    EXPECT_EQ(r.value(2).toInt(), 77);
    EXPECT_TRUE(r.value(3).toBool());
    // The whole path is stored as the name, though a title shows only its last part.
    EXPECT_EQ(r.value(4).toString(), file);
    // The 2400 x 1600 file keeps its 3:2 shape in each size: 200 wide gives 133 high, 600 gives
    // 400, and the full picture is brought down to 1800 x 1200.
    EXPECT_EQ(SizeOf(r.value(5)), QSize(200, 133));
    EXPECT_EQ(SizeOf(r.value(6)), QSize(600, 400));
    EXPECT_EQ(SizeOf(r.value(7)), QSize(1800, 1200));
    const TEngineResult history =
        Side().Query(QStringLiteral("SELECT LinkID, ChangeType FROM EditHistory WHERE LinkTable = 'Images'"));
    ASSERT_EQ(history.Rows.size(), 1);
    EXPECT_EQ(history.Rows.first().value(0).toInt(), newID) << "the new row's ID, not the deleted one's";
    EXPECT_EQ(history.Rows.first().value(1).toString(), QStringLiteral("Ins"));
    // The form must adopt the new ID, or the next save would aim at the deleted row.
    EXPECT_EQ(form.ID(), newID);

    // A later picture replaces the new row's sizes.
    Responder.Answer(JpegFile(QStringLiteral("later.jpg"), Jpeg(300, 300, Qt::black)));
    form.LoadImageClick();
    EXPECT_EQ(form.State(), ifsUpdated);
    form.SaveImageClick();
    // 300 x 300 lies below the size to which the larger picture was reduced, so it is stored
    // without scaling.
    EXPECT_EQ(SizeOf(Value(QStringLiteral("SELECT Image FROM Images WHERE ID = :ID"), newID)),
              QSize(300, 300));
    EXPECT_EQ(
        Value(QStringLiteral("SELECT COUNT(*) FROM EditHistory WHERE ChangeType = 'Upd' AND LinkID = :ID"),
              newID)
            .toInt(),
        1);
}

// Two different causes, one in the server and one in the image hook, must end the same way: a
// general message for the user, the details in the log, and the picture still marked as unsaved.
TEST_F(ImageViewerOnRecords, AFailedSaveKeepsThePictureUnsavedAndSaysWhy)
{
    struct TCase
    {
        const char *Name;
        QString Table, Field;
    };
    Side().Exec(QStringLiteral("INSERT INTO \"Pic \"\"Probe\"\"\" (\"ID\", \"Name\") VALUES (8, 'small')"));
    Side().Exec(QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"Name\") VALUES (9902, 'x')"));
    // Throws for whatever ID or picture it is given, so the Images round fails in the processor.
    // The angle brackets in the text are there because the log is HTML.
    ControlsHooks->UpdateImage = [](int, const QImage &) { throw Exception(QStringLiteral("disk <full>")); };
    for (const TCase &c :
         {TCase{"a field too small for the picture", ProbeTable, QStringLiteral("Small")},
          TCase{"the image processor fails", QStringLiteral("Images"), QStringLiteral("Image")}}) {
        SCOPED_TRACE(c.Name);
        Logged.clear();
        Responder.Asked.clear();
        TvqImageViewerForm form;
        form.ShowImage(c.Field, c.Table == ProbeTable ? 8 : 9902, c.Table);
        Responder.Answer(JpegFile(QStringLiteral("big & <b>.jpg"), Jpeg(400, 400, Qt::red)));
        form.LoadImageClick();
        // Neither row had a picture, but the row itself exists, so loading gives ifsUpdated rather
        // than ifsChanged.
        ASSERT_EQ(form.State(), ifsUpdated);
        form.SaveImageClick();
        EXPECT_EQ(form.State(), ifsUpdated) << "still unsaved";
        EXPECT_TRUE(
            Told(TvqDialogKind::TimedMessage)
                .contains(QStringLiteral("Insertion Failed, problem accessing table, perhaps master record "
                                         "is being edited. \rIf so, post master record & retry.")));
        // Stops the test here if nothing was logged, since first() on an empty list is not
        // allowed.
        ASSERT_EQ(Logged.size(), 1);
        EXPECT_TRUE(Logged.first().startsWith(QStringLiteral("Error|Image Insertion Failed")));
        EXPECT_TRUE(Logged.first().contains(QStringLiteral("big &amp; &lt;b&gt;.jpg"))) << "the log is HTML";
        EXPECT_FALSE(Logged.first().endsWith(u'|')) << "the cause is kept";
        form.show();
        Responder.Answer(false);
        form.CloseClick();
        EXPECT_TRUE(form.isVisible()) << "closing still warns";
    }
}

// Makes three exports in a row, one done, one cancelled and one with no picture, and compares
// their messages at the end as one ordered list.
TEST_F(ImageViewerOnRecords, ExportWritesTheShownPicture)
{
    const QByteArray data = Jpeg(64, 48, Qt::cyan);
    Side().Exec(
        QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"Name\", \"Image\") VALUES (9903, 'pic', :P)"),
        {{QStringLiteral("P"), data}});
    Side().Exec(QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"Name\") VALUES (9904, 'none')"));
    TvqImageViewerForm form;
    form.ShowImage(QStringLiteral("Image"), 9903, QStringLiteral("Images"));
    const QString target = Dir.path() + QStringLiteral("/out \u00e9 'x'.jpg");
    Responder.Answer(target);
    form.ExportImageClick();
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Equal bytes show that the stored JPEG is written as it is, not decoded and compressed again.
    EXPECT_EQ(written.readAll(), data);
    Responder.Cancel();
    form.ExportImageClick();
    form.ShowImage(QStringLiteral("Image"), 9904, QStringLiteral("Images"));
    form.ExportImageClick();
    EXPECT_EQ(Told(TvqDialogKind::TimedMessage),
              (QStringList{QStringLiteral("Done, pictured exported to: \"%1\"").arg(target), "Cancelled",
                           "There is no picture to export"}));
}

// Three entry points in different layers take their arguments in different orders or numbers, yet
// must all lead to the window that Global() returns.
TEST_F(ImageViewerOnRecords, TheCallersReachTheSharedViewer)
{
    Side().Exec(
        QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"Name\", \"Image\") VALUES (9905, 'pic', :P)"),
        {{QStringLiteral("P"), Jpeg(80, 60, Qt::magenta)}});
    const auto viewers = [] {
        int count = 0;
        // The cast gives null for other kinds of window, and hidden viewers are not counted.
        for (QWidget *w : QApplication::topLevelWidgets())
            count += qobject_cast<TvqImageViewerForm *>(w) && w->isVisible() ? 1 : 0;
        return count;
    };
    DataSeam().SystemTables.ImageViewer(QStringLiteral("Images"), QStringLiteral("Image"), 9905);
    TvqImageViewerForm *viewer = TvqImageViewerForm::Global();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->ID(), 9905);
    EXPECT_EQ(viewer->Picture().size(), QSize(80, 60));
    // Hidden again so that the visible window below is the work of the calls that follow.
    viewer->hide();
    FoundationSeam().ShortcutLinkServices.ShowImage(9905);
    ControlsSeam().ShowImageViewer({nullptr, QStringLiteral("Image"), 9905, QStringLiteral("Images"), {}});
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewers(), 1) << "one shared window";
    // The shared window outlives this test, so it is not left open for the next one.
    viewer->hide();
}

} // namespace
