// The HTML editors against the real server: house classes kept through an edit, the style keys,
// find, scale, the data-bound variants posting awkward HTML, PDF output and spelling; and the
// data exporter's SQL.
#include "comms/frmDataExporter.h"
#include "comms/uHTMLEditorForm.h"
#include "comms/uHTMLEditors.h"
#include "controls/uIDListViewers.h"
#include "controls/uInputDialogs.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "tests/controls/editors_fixture.h"
#include "tests/testmain/TestPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextTable>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Each test starts with note 1 holding '<p>first</p>' and note 2 holding NULL. Picture 902 stays
// the same for the whole run and is what "ID=902" in a page refers to.
class HTMLEditors : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        // The table and the picture are made once per run, so they must outlive the single test;
        // the rows of "Notes" are put back below for each one.
        static bool made = false;
        if (!made) {
            made = true;
            Side().Exec(
                QStringLiteral("CREATE TABLE \"Notes\" (\"ID\" INT NOT NULL, \"Content\" LONGTEXT NULL, "
                               "PRIMARY KEY (\"ID\"))"));
            // The size is a mark: 40 x 30 can be told from the 8 x 8, 16 x 16 and 50 x 50 pictures
            // of the loading test, both in the editor and in the PDF listing.
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPEG");
            // The bytes go in as a hex literal, which holds only digits and letters and so needs
            // no escaping inside the statement.
            Side().Exec(
                QStringLiteral("INSERT INTO \"Images\" (\"ID\", \"LinkTable\", \"LinkID\", \"Image\") "
                               "VALUES (902, 'Notes', 1, x'%1')")
                    .arg(QString::fromLatin1(jpeg.toHex())));
        }
        // Tests post into note 1, so the rows are reset outside the run-once block; otherwise the
        // outcome would depend on the order of the tests.
        Side().Exec(QStringLiteral("DELETE FROM \"Notes\""));
        Side().Exec(QStringLiteral("INSERT INTO \"Notes\" VALUES (1, '<p>first</p>'), (2, NULL)"));
    }

    // Reads through Side() and not through an editor, so a test sees what is stored and not what
    // is on the screen. A NULL column and a missing row both come back as an empty string.
    QString NoteContent(int aID)
    {
        const TEngineResult r =
            Side().Query(QStringLiteral("SELECT \"Content\" FROM \"Notes\" WHERE \"ID\" = %1").arg(aID));
        return r.Rows.isEmpty() ? QString() : r.Rows.first().value(0).toString();
    }

    // A file that cannot be opened gives an empty string, so a caller has to check for that before
    // comparing, or two empty texts would match.
    static QString Fixture(const QString &aName)
    {
        QFile f(TestSourceFolder(__FILE__) + QStringLiteral("/data/") + aName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A missing golden file is written and the test fails, so new output cannot pass unseen; the
    // next run compares with it. The ASSERT and FAIL macros return from this helper only, and the
    // calling test continues.
    static void ExpectGolden(const QString &aName, const QString &aText)
    {
        QFile f(TestSourceFolder(__FILE__) + QStringLiteral("/data/") + aName);
        if (!f.exists()) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(aText.toUtf8());
            FAIL() << "golden file written, check it: " << aName.toStdString();
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(aText.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
    }

    // Needs the pdftotext program; "-" sends its text to standard output. If it cannot be started
    // the result is empty, so tests should look for text that must be there, as a check for absent
    // text would pass for the wrong reason.
    static QString PdfText(const QString &aFile)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {aFile, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// Moves the caret to the first occurrence of the text.
void PlaceAt(TvqHtmlEditor &aEditor, const QString &aText)
{
    QTextCursor c = aEditor.document()->find(aText);
    ASSERT_FALSE(c.isNull()) << aText.toStdString();
    // find() returns the match as a selection. Setting the position drops it and leaves the caret
    // in front, so text inserted next goes before the match instead of replacing it.
    c.setPosition(c.selectionStart());
    aEditor.setTextCursor(c);
}

TEST_F(HTMLEditors, HouseClassesSurviveAnEditAndAnUnchangedDocumentStaysAsItWas)
{
    const QString original = Fixture(QStringLiteral("house.html"));
    ASSERT_FALSE(original.isEmpty());
    TvqHtmlEditor editor(Window.get());
    editor.SetUseDBImages(true);
    editor.SetReadOnly(false);
    editor.SetHTML(original);
    // Shown and left alone: the stored text, byte for byte.
    EXPECT_EQ(original, editor.HTML());
    // Changing the look must not count as an edit: the stored text still comes back byte for byte.
    editor.SwitchStyle();
    EXPECT_EQ(original, editor.HTML());

    // A real change forces the HTML to be written anew from the document, which is where the house
    // classes could get lost. The caret stands before the match, so the result reads "Added Tip
    // text".
    PlaceAt(editor, QStringLiteral("Tip text"));
    editor.textCursor().insertText(QStringLiteral("Added "));
    const QString written = editor.HTML();
    for (const char *klass : {"tip", "SQLScript", "ImageCaption", "ImgCaption", "TwoColTable"})
        EXPECT_TRUE(written.contains(QStringLiteral("class=\"%1\"").arg(QLatin1String(klass)))) << klass;
    EXPECT_TRUE(written.contains(QStringLiteral("Added Tip text")));
    ExpectGolden(QStringLiteral("house-edited.html"), written);
    // In the other look the same text is written: no style sheet's bold gets into the text (and the
    // stored choice of look is back as it was).
    editor.SwitchStyle();
    EXPECT_EQ(written.toStdString(), editor.HTML().toStdString());
    // What was written reads back to itself.
    TvqHtmlEditor again(Window.get());
    again.SetHTML(written);
    // Marks the document as changed without changing it. An untouched document gives back the very
    // text it was given, and the comparison would then say nothing about reading and writing.
    again.document()->setModified(true);
    EXPECT_EQ(written.toStdString(), again.HTML().toStdString());
}

TEST_F(HTMLEditors, TypedTextIsEscapedAsTextAndAsAttribute)
{
    TvqHtmlEditor editor(Window.get());
    editor.SetReadOnly(false);
    editor.SetHTML(QStringLiteral("<p>x</p>"));
    // The driver is queued before the call that opens the dialog, fills in its fields and returns
    // the dialog's result. The static_cast is unchecked, so the next dialog to open has to be a
    // TvqWebLinkForm.
    Drivers.append([](QDialog &d) {
        auto &f = static_cast<TvqWebLinkForm &>(d);
        f.SetURL(QStringLiteral("https://e.example/?a=1&b=\"2\"'"));
        f.SetURLLinkDescription(QStringLiteral("<b>not bold</b> & \"quoted\""));
        return int(QDialog::Accepted);
    });
    editor.AddLinkAtCursor();
    const QString html = editor.HTML();
    // Inside the attribute "&", the double quote and the apostrophe must all be entities, or the
    // address would end at its first quote.
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://e.example/?a=1&amp;b=&quot;2&quot;&#39;\"")))
        << html.toStdString();
    // The description is text, not markup: its <b> must show as typed and not turn the words bold.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; &quot;quoted&quot;")))
        << html.toStdString();
}

// One style key and the piece of HTML that proves it worked.
struct TKeyCase
{
    // Added to Qt::Key_0, as the key codes of the digits follow one another: 4 gives Qt::Key_4.
    int Digit;
    const char *Expect; // in the written HTML
};

TEST_F(HTMLEditors, StyleKeysChangeTheBlockButNotATableCell)
{
    // The line starts as <h3>, which is in none of the expected texts, so a key that does nothing
    // fails its case. For 5 and 8 just the opening tag with its class is compared, which leaves
    // the markup inside the paragraph open.
    const TKeyCase cases[] = {{1, "<h1>line</h1>"}, {2, "<h2>line</h2>"},     {4, "<h4>line</h4>"},
                              {0, "<p>line</p>"},   {5, "<p class=\"tip\">"}, {8, "<p class=\"SQLScript\">"}};
    for (const TKeyCase &k : cases) {
        // A new editor for each case, so that no style is left over from the key before.
        TvqHtmlEditor editor(Window.get());
        editor.SetReadOnly(false);
        editor.SetHTML(QStringLiteral("<h3>line</h3><table><tr><td>cell</td></tr></table>"));
        PlaceAt(editor, QStringLiteral("line"));
        QTest::keyClick(&editor, Qt::Key(Qt::Key_0 + k.Digit), Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(editor.HTML().contains(QLatin1String(k.Expect)))
            << k.Digit << editor.HTML().toStdString();
        // Inside a cell the key changes nothing.
        PlaceAt(editor, QStringLiteral("cell"));
        // Taken after the first key press, so the comparison covers the press inside the cell
        // alone. Key 2 is used because it turns an ordinary line into <h2>, as the cases show.
        const QString before = editor.HTML();
        QTest::keyClick(&editor, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(before, editor.HTML()) << k.Digit;
    }
}

TEST_F(HTMLEditors, FindNextScaleAndNotFound)
{
    TvqHtmlEditor editor(Window.get());
    editor.SetHTML(QStringLiteral("<p>Apple one</p><p>apple two</p>"));
    // With the search text already set, F3 searches at once. The capitals check that case is
    // ignored: "APPLE" finds "Apple" at position 0 and then "apple" at the start of the second
    // block.
    editor.SearchEditText = QStringLiteral("APPLE");
    QTest::keyClick(&editor, Qt::Key_F3);
    EXPECT_EQ(0, editor.textCursor().selectionStart());
    QTest::keyClick(&editor, Qt::Key_F3);
    EXPECT_EQ(editor.document()->findBlockByNumber(1).position(), editor.textCursor().selectionStart());
    // There is no third match. The search does not start again from the top: the selection goes
    // and a timed message names the text.
    QTest::keyClick(&editor, Qt::Key_F3);
    EXPECT_FALSE(editor.textCursor().hasSelection());
    EXPECT_TRUE(TimedMessages().contains(QStringLiteral("\"APPLE\" not found")));
    QTest::keyClick(&editor, Qt::Key_F2);
    EXPECT_TRUE(editor.SearchEditText.isEmpty());

    // Outside 25 to 500 the number is not taken as typed.
    for (int refused : {24, 501}) {
        // 24 and 501 are the first numbers outside the range. The answer is queued before AskScale
        // asks for it. The checks leave open which permitted scale results, as long as it is
        // within 25 to 500 and not the number typed.
        Responder.Answer(refused);
        editor.AskScale();
        EXPECT_NE(refused, editor.Scale());
        EXPECT_TRUE(editor.Scale() >= 25 && editor.Scale() <= 500) << refused;
    }
    Responder.Answer(150);
    editor.AskScale();
    EXPECT_EQ(150, editor.Scale());
}

TEST_F(HTMLEditors, DataEditorReadsPostsAndRefuses)
{
    TvqDataHtmlEditor editor(Window.get(), QStringLiteral("Notes"), QStringLiteral("Content"));
    editor.SetPostDirectToDatabase(true);
    // ID 0 means no record: the editor shows an empty page, is read-only, and PostToDatabase
    // returns false with a message instead of writing.
    editor.SetID(0);
    EXPECT_EQ(QStringLiteral("<html></html>"), editor.HTML());
    EXPECT_TRUE(editor.ReadOnly());
    EXPECT_FALSE(editor.PostToDatabase());
    EXPECT_TRUE(Messages().contains(
        QStringLiteral("Table-name, Data-field or \"ID\" to post data has not been set, exiting")));

    editor.SetID(2);
    EXPECT_EQ(QStringLiteral("<html></html>"), editor.HTML()); // NULL column
    editor.SetID(1);
    EXPECT_FALSE(editor.ReadOnly());
    EXPECT_EQ(QStringLiteral("<p>first</p>"), editor.HTML());
    // Quotes, backslashes and Unicode test the way the value is passed to the server, and the
    // 100,000 letters show up any cut at 64 KB.
    const QString hostile = QStringLiteral("<p>O'Brien \"q\" \\ back\\slash Grüße 日本 ") +
                            QString(100000, u'x') + QStringLiteral("</p>");
    editor.SetHTML(hostile);
    EXPECT_EQ(QStringLiteral("<p>first</p>"), NoteContent(1)); // only on post
    ASSERT_TRUE(editor.PostToDatabase());
    EXPECT_EQ(hostile, NoteContent(1));
    // Choosing the record again must show the posted text, so the way back from the database is
    // checked as well as the way in.
    editor.SetID(1);
    EXPECT_EQ(hostile, editor.HTML());
}

// The editor window builds the caller's kind of editor under a toolbar for its state, and offers no
// window of its own.
TEST_F(HTMLEditors, EditorWindowTakesTheEditorKindAndTheToolbarOfItsState)
{
    TvqDataHtmlEditor source(Window.get(), QStringLiteral("Notes"), QStringLiteral("Content"));
    // A copy, so setting ReadOnly here leaves the properties of the source editor as they are. The
    // same copy is changed once more for the second window.
    TvqHtmlEditorFormProperties properties = source.EditorFormProperties;
    properties.ReadOnly = true;
    TvqHTMLEditorForm readOnly(Window.get(), properties, QStringLiteral("HTMLEditor"));
    // The cast gives null unless the window really built the data-bound kind, and the ASSERT then
    // stops the test before the pointer is used.
    auto *data = qobject_cast<TvqDataHtmlEditor *>(readOnly.HtmlEditor);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->TableName, QStringLiteral("Notes"));
    EXPECT_EQ(data->Datafield, QStringLiteral("Content"));
    EXPECT_TRUE(data->PostDirectToDatabase());
    EXPECT_TRUE(data->ReadOnly());
    EXPECT_FALSE(data->miOpenEditorWindow->isVisible());
    // A read-only window gets the TOC box and a Close button, but no styles box and no Actions, as
    // those are for editing.
    EXPECT_NE(readOnly.HtmlEdToolbar->TOCBox, nullptr);
    EXPECT_EQ(readOnly.HtmlEdToolbar->StylesBox, nullptr);
    EXPECT_EQ(readOnly.HtmlEdToolbar->findChild<QToolButton *>(QStringLiteral("Actions")), nullptr);
    EXPECT_NE(readOnly.HtmlEdToolbar->findChild<QToolButton *>(QStringLiteral("Close")), nullptr);
    // The pointer may be null, which is fine here. isVisibleTo is asked because the window is not
    // shown: isVisible would be false whether or not the toolbar had been hidden.
    EXPECT_FALSE(readOnly.MainToolbar && readOnly.MainToolbar->isVisibleTo(&readOnly));

    properties.ReadOnly = false;
    // The same properties with just the flag turned round, so a difference in the toolbar comes
    // from the read-only state.
    TvqHTMLEditorForm editing(Window.get(), properties, QStringLiteral("HTMLEditor"));
    EXPECT_FALSE(editing.HtmlEditor->ReadOnly());
    EXPECT_NE(editing.HtmlEdToolbar->StylesBox, nullptr);
    EXPECT_NE(editing.HtmlEdToolbar->findChild<QToolButton *>(QStringLiteral("Actions")), nullptr);
}

TEST_F(HTMLEditors, FieldEditorShowsTheFieldAndWritesItBack)
{
    const int id = AddSample({{QStringLiteral("Memo"), QStringLiteral("<p>stored</p>")}});
    OpenSample(id);
    // The editor follows the field of its data source: it shows the open record without a SetHTML
    // call.
    TvqDBHtmlEditor editor(Window.get(), false);
    editor.SetDataSource(Source.get());
    editor.SetDataField(QStringLiteral("Memo"));
    EXPECT_EQ(QStringLiteral("<p>stored</p>"), editor.HTML());
    const QString hostile =
        QStringLiteral("<p>It's \\\"x\\\" ünï ") + QString(100000, u'y') + QStringLiteral("</p>");
    Q->Edit();
    Q->FieldByName(QStringLiteral("Memo"))->SetAsString(hostile);
    // Setting the field changes the open record only; the table keeps the old text until Post.
    EXPECT_EQ(QStringLiteral("<p>stored</p>"), Stored(id, QStringLiteral("Memo")).toString());
    Q->Post();
    EXPECT_EQ(hostile, Stored(id, QStringLiteral("Memo")).toString());
    EXPECT_EQ(hostile, editor.HTML());
    // An empty value shows the new-document template.
    const int empty = AddSample({});
    // The editor stays bound while another record is opened. Its Memo was given no value, so the
    // template appears and nothing of the previous record is left.
    OpenSample(empty);
    EXPECT_EQ(editor.NewDocumentTemplate, editor.HTML());
}

TEST_F(HTMLEditors, PdfHoldsTextHeadingsAndThePictureAndBlankWritesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    // "ID=902" is the picture the fixture stored in "Images", so the PDF has to fetch it from the
    // database.
    TvqHtmlEditor::SaveHTMLToPDFFile(
        QStringLiteral("<h1>Heading One</h1><p>Body text here</p><p><img src=\"ID=902\"></p>"), file);
    ASSERT_TRUE(QFile::exists(file));
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Heading One"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Body text here")));
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    images.waitForFinished(20000);
    // The listing starts with two heading lines, so three lines or more mean at least one picture.
    EXPECT_GE(QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size(), 3);

    // Two spaces, not an empty string: a page of white space counts as blank too, and no file may
    // appear.
    const QString blank = dir.filePath(QStringLiteral("blank.pdf"));
    TvqHtmlEditor::SaveHTMLToPDFFile(QStringLiteral("  "), blank);
    EXPECT_FALSE(QFile::exists(blank));
}

TEST_F(HTMLEditors, OnlyTheProgramsOwnPicturesAndDataPicturesAreLoaded)
{
    QTemporaryDir dir;
    // A valid picture that Qt could load, so its absence shows a refusal and not a broken file.
    // Its 50 x 50 size is how it would be recognised in the PDF.
    QImage local(50, 50, QImage::Format_RGB32);
    local.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(local.save(png));
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Anyone who opens the pipe to read it would wait for a writer: this one answers, and tells.
    std::atomic<bool> opened{false};
    std::atomic<bool> stop{false};
    // A non-blocking open for writing fails while nobody has the pipe open for reading, so a
    // success proves that some code opened it as a picture. Closing it again gives that reader an
    // end of file, so the test fails with a message instead of hanging. From here to the join use
    // EXPECT and not ASSERT: an early return would destroy a running thread, which ends the
    // program.
    std::thread writer([&] {
        while (!stop) {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            QThread::msleep(20);
        }
    });
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    const QString dataUrl = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(data.toBase64());
    // The same file as seen from the working directory, for a name that has neither a leading
    // slash nor a scheme.
    const QString relative = QDir(QDir::currentPath()).relativeFilePath(png);
    // The file is named in three ways, as a path, a file URL and a relative path, and the pipe is
    // the fourth. The path is used again as the table's background, since pictures do not come
    // from <img> alone. The last two, the data picture and ID=902, must load.
    const QString html =
        QStringLiteral("<p>Refused pictures</p><p><img src=\"%1\"><img src=\"%2\"><img src=\"%3\">"
                       "<img src=\"%4\"></p><table background=\"%1\"><tr><td>cell</td></tr></table>"
                       "<p><img src=\"%5\"><img src=\"ID=902\"></p>")
            .arg(png, QUrl::fromLocalFile(png).toString(), relative, fifo, dataUrl);
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    TvqHtmlEditor::SaveHTMLToPDFFile(html, file);
    TvqHtmlEditor editor(Window.get());
    editor.SetUseDBImages(true);
    editor.SetHTML(html);
    // QTextEdit's own entry, as the document calls it.
    QTextEdit &base = editor;
    const auto size = [&](const QString &aName) {
        return base.loadResource(QTextDocument::ImageResource, QUrl(aName)).value<QImage>().size();
    };
    for (const QString &name : {png, QUrl::fromLocalFile(png).toString(), relative, fifo})
        EXPECT_EQ(size(name), QSize(16, 16)) << "a missing picture for " << name.toStdString();
    EXPECT_EQ(size(dataUrl), QSize(8, 8));
    EXPECT_EQ(size(QStringLiteral("ID=902")), QSize(40, 30));
    // The loop ends only when this is set, so it has to come before the join. After the join no
    // thread writes to "opened", and its value is final.
    stop = true;
    writer.join();
    EXPECT_FALSE(opened) << "the pipe named as a picture was opened";

    ASSERT_TRUE(QFile::exists(file));
    EXPECT_TRUE(PdfText(file).contains(QStringLiteral("Refused pictures")));
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    images.waitForFinished(20000);
    QStringList sizes;
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Skips the two heading lines. In each other line the fields are page, number, type, width and
    // height, so columns 3 and 4 give a text such as "40x30"; simplified() first reduces the
    // padding to single spaces.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(u' ');
        sizes << cols.value(3) + u'x' + cols.value(4);
    }
    // The data picture and the program's own; no 50 x 50 file from the disk, missing pictures instead.
    EXPECT_TRUE(sizes.contains(QStringLiteral("40x30"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(sizes.contains(QStringLiteral("8x8")));
    EXPECT_FALSE(sizes.contains(QStringLiteral("50x50")));
}

TEST_F(HTMLEditors, SaveAsPdfToAFolderThatCannotBeWrittenSaysSo)
{
    QTemporaryDir dir;
    // An ordinary file stands where the path needs a folder. That makes the save fail for every
    // user, even one who may write anywhere, which a folder without write permission would not.
    QFile notAFolder(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    TvqHtmlEditor editor(Window.get());
    editor.SetHTML(QStringLiteral("<p>to keep</p>"));
    TvqHtmlEdToolbar bar(Window.get(), &editor);
    bar.CreateReadWriteUI();
    QToolButton *save = nullptr;
    // The button is found by its caption, so a change of wording in the toolbar has to be made
    // here too; the ASSERT below catches a miss.
    for (QToolButton *b : bar.findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("Save as PDF"))
            save = b;
    ASSERT_NE(save, nullptr);
    // Pressed twice, because the second failure must be reported like the first: two presses, two
    // messages. Each press uses up one queued file name.
    for (int press = 1; press <= 2; ++press) {
        Responder.Answer(dir.filePath(QStringLiteral("file/out.pdf")));
        save->click();
    }
    const QStringList told = Messages();
    ASSERT_EQ(told.size(), 2) << TimedMessages().join(u'|').toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("could not be saved"))) << told[0].toStdString();
    // The notice of success must not appear next to the error.
    for (const QString &t : TimedMessages())
        EXPECT_FALSE(t.contains(QStringLiteral("saved as"))) << t.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("file/out.pdf"))));
    // A folder that can be written takes the file.
    Responder.Answer(dir.filePath(QStringLiteral("good.pdf")));
    // The same button and editor still work after two failures.
    save->click();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("good.pdf"))));
}

TEST_F(HTMLEditors, SaveAddsHtmlOnlyWhenTheNameLacksIt)
{
    QTemporaryDir dir;
    TvqHtmlEditor editor(Window.get());
    editor.SetHTML(QStringLiteral("<p>saved</p>"));
    // "plain" has no ending and becomes "plain.html".
    Responder.Answer(dir.filePath(QStringLiteral("plain")));
    editor.SaveDocumentToFile();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("plain.html"))));
    TvqHtmlEditor other(Window.get());
    other.SetHTML(QStringLiteral("<p>saved</p>"));
    // ".html" stands inside this name but not at its end. The name is kept as given, and no second
    // ending is added.
    Responder.Answer(dir.filePath(QStringLiteral("my.htmlpage")));
    other.SaveDocumentToFile();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("my.htmlpage"))));
}

TEST(HTMLSpelling, MisspeltWordsAreMarkedAndApostrophesAreWords)
{
    // The dictionary belongs to the machine, so without one the test is skipped and does not fail.
    if (!SpellingAvailable())
        GTEST_SKIP() << "no dictionary";
    EXPECT_FALSE(SpellingWordCorrect(QStringLiteral("recieve")));
    // The apostrophe has to stay part of the word; split there, "doesn" would be looked up by
    // itself.
    EXPECT_TRUE(SpellingWordCorrect(QStringLiteral("doesn't")));
    EXPECT_TRUE(SpellingWordCorrect(QStringLiteral("colour")));
}

TEST_F(HTMLEditors, DataExporterWritesThePickedRecordsAndAsksBeforeReplacingAnEdit)
{
    // The table may already be there from another test, so it is created only if missing and then
    // emptied. The INSERT names no columns and therefore needs exactly these two.
    Side().Exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Products\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(50), "
                       "PRIMARY KEY (\"ID\"))"));
    Side().Exec(QStringLiteral("DELETE FROM \"Products\""));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Products\" VALUES (12, 'Twelve'), (13, 'Thirteen'), (14, 'Other')"));
    // Comes before the window is made, as the window is then expected to offer one tab for this
    // table.
    AddBusinessObject(QStringLiteral("Products"), QString());
    TfrmDataExporter window(Window.get());
    window.SetBusinessObjectTableName(QStringLiteral("Products"));
    // An ASSERT, because the next line asks for the tab at index 1.
    ASSERT_EQ(2, window.pcTableFieldLists->count()); // one table, then the SQL editor
    EXPECT_EQ(QStringLiteral("SQL Editor"), window.pcTableFieldLists->tabText(1));
    EXPECT_FALSE(window.pcTableFieldLists->toolTip().contains(QStringLiteral("multiple tables")));

    auto *fields = window.findChild<QListWidget *>(QStringLiteral("FieldList0"));
    ASSERT_NE(nullptr, fields);
    for (int i = 0; i < fields->count(); ++i)
        fields->item(i)->setCheckState(Qt::Checked);
    // Two of the three records are picked. Record 14 is there to show that the others are left
    // out.
    window.IDListViewer->SetIDs(QStringLiteral("12, 13"));
    window.RefreshSQL();
    const QString sql = window.SQLEdit->text();
    EXPECT_TRUE(sql.contains(QStringLiteral("WHERE P1.ID IN (12, 13)"))) << sql.toStdString();
    // The statement runs on the server and finds the two.
    const TEngineResult r = Side().Query(sql);
    // Two rows prove that the server accepts the statement and that the ID list limits it.
    EXPECT_EQ(2, r.Rows.size());

    // An edit is kept when the user says No, replaced on Yes.
    window.SQLEdit->setText(sql + QStringLiteral(" AND P1.ID = 12"));
    // A change of the text alone sets the flag, and the flag is why showing the tab asks before it
    // replaces the SQL.
    EXPECT_TRUE(window.SQLChanged);
    Responder.Answer(false);
    window.SQLEditorTabShown();
    EXPECT_TRUE(window.SQLEdit->text().endsWith(QStringLiteral("AND P1.ID = 12")));
    // On Yes the statement is built again from the same fields and IDs, so it equals the first
    // one, and the flag is cleared.
    Responder.Answer(true);
    window.SQLEditorTabShown();
    EXPECT_EQ(sql, window.SQLEdit->text());
    EXPECT_FALSE(window.SQLChanged);
}

} // namespace
