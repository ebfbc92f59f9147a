// The CSV import utility on files of a store: the grid shows and saves every character, hostile
// files and imports are refused with their line, and an import then export gives the file back.
#include "tools_fixture.h"

#include "data/uDB.h"
#include "data/uFileStores.h"
#include "data/uSystemDB.h"
#include "tools/frmCSVImportUtility.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QUuid>

namespace {

// Gives each test its own store and an empty target table. The window is built at the first Open
// and kept by later ones, so a test can open one file after another in the same grid.
class TCSVImportUtilityTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        // Twelve hex digits of a new UUID keep the name apart from stores of programs running
        // beside this one on the same server.
        Store = QStringLiteral("CsvUtil") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Files().CreateStore(Store);
        // ID has a default, so a row can be loaded without naming it; Qty and Day may be NULL,
        // which an empty CSV field needs. Replacing the table also clears the rows of the test
        // before.
        Side().Exec(
            QStringLiteral("CREATE OR REPLACE TABLE \"CsvUtilTarget\" (\"ID\" INT NOT NULL DEFAULT 0, "
                           "\"Name\" VARCHAR(20) NOT NULL, \"Qty\" INT NULL, \"Day\" DATE NULL)"));
    }
    void TearDown() override
    {
        // The window goes first, while the store it has open and what the base fixture set up
        // still stand.
        Utility.reset();
        Files().DropStore(Store);
        TToolsDBTest::TearDown();
    }
    // The tests put and read back raw bytes with this, without passing through the window.
    TvqFileStores Files() { return TvqFileStores(Side(), SystemDBName); }
    // The utility with the store and file chosen as a user would.
    void Open(const QString &aFile)
    {
        if (!Utility) {
            Utility = std::make_unique<TfrmCSVImportUtility>(nullptr);
            // Runs Qt's own consistency checks on the grid's model whenever the model signals a
            // change.
            Tester = std::make_unique<QAbstractItemModelTester>(Utility->CSVFile);
        }
        const QList<QListWidgetItem *> found = Utility->StoreList->findItems(Store, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        Utility->StoreList->setCurrentItem(found.first());
        Utility->edtSource->setText(aFile);
    }
    // One string for each record, its cells joined by a bar. Rows run to the grid's full width, so
    // in a grid of four columns a record of three fields ends with an extra bar.
    QStringList Cells()
    {
        QStringList rows;
        for (int r = 0; r < Utility->CSVFile->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < Utility->CSVFile->columnCount(); ++c)
                cells << Utility->CSVFile->Cell(c, r);
            rows << cells.join(u'|');
        }
        return rows;
    }
    QString LastMessage() const
    {
        const QStringList told = Told(TvqDialogKind::Message);
        return told.isEmpty() ? QString() : told.last();
    }
    QString Store;
    std::unique_ptr<TfrmCSVImportUtility> Utility;
    std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(TCSVImportUtilityTest, GridShowsEveryCharacterAndSavesTheEditExactly)
{
    // The byte order mark must not reach the first cell, while the quoted comma, the doubled
    // quotes and the line break stay inside theirs. The last record has four fields and makes the
    // grid four wide, so the first reads "name|b,c|note|".
    Files().PutData(
        Store, QStringLiteral("grid.csv"),
        "\xEF\xBB\xBFname,\"b,c\",note\n\xC3\xA9$&,\"say \"\"hi\"\"\",\"two\nlines\"\nx\ty,,\"\"\n1,2,3,4");
    Open(QStringLiteral("grid.csv"));
    Responder.Answer(false); // no auto-size
    Utility->OpenCSVFileClick();
    EXPECT_EQ(Cells(), (QStringList{"name|b,c|note|", "é$&|say \"hi\"|two\nlines|", "x\ty|||", "1|2|3|4"}));
    EXPECT_EQ(Utility->PageControl->tabText(1), QStringLiteral("CSVFile: \"grid.csv\""));
    EXPECT_FALSE(Utility->CSVFileChanged());
    // Column 1 of record 2, both counted from 0. The comma, quotes and line break in the new text
    // come back only if the save quotes the field.
    Utility->CSVFile->SetCell(1, 2, QStringLiteral("new, \"quoted\"\r\nvalue"));
    EXPECT_TRUE(Utility->CSVFileChanged());
    Responder.Answer(true);
    ASSERT_TRUE(Utility->SaveCSVFileClick());
    EXPECT_FALSE(Utility->CSVFileChanged());
    EXPECT_EQ(LastMessage(), QStringLiteral("File Saved: \"grid.csv\""));
    // Taken after the save, so the reopened file is compared with what the grid held when it was
    // written.
    const QStringList edited = Cells();
    Responder.Answer(false);
    Utility->OpenCSVFileClick();
    EXPECT_EQ(Cells(), edited);
    // Cells() cannot tell a quoted empty field from a bare one, as both read as empty text, so the
    // flag is checked by itself.
    EXPECT_EQ(Utility->CSVFile->Record(2)[2].Quoted, true) << "\"\" stays an empty text, not nothing";
}

TEST_F(TCSVImportUtilityTest, AHostileFileIsRefusedAndTheGridKeepsWhatItShowed)
{
    Files().PutData(Store, QStringLiteral("good.csv"), "a,b\n");
    // The byte E9 starts a longer sequence in UTF-8, but a comma follows it, so the field is
    // refused. The message counts lines and fields from 1.
    Files().PutData(Store, QStringLiteral("latin1.csv"), "a,b\ncaf\xE9,x\n");
    Open(QStringLiteral("good.csv"));
    Responder.Answer(false);
    Utility->OpenCSVFileClick();
    Open(QStringLiteral("latin1.csv"));
    Utility->OpenCSVFileClick();
    EXPECT_EQ(
        LastMessage(),
        QStringLiteral("The file \"latin1.csv\" cannot be read: line 2, field 1: bytes that are not UTF-8"));
    // Still the one record of good.csv: a refused file must not clear or half fill the grid.
    EXPECT_EQ(Cells(), QStringList{"a|b"});
    Open(QStringLiteral("elsewhere.csv"));
    Utility->OpenCSVFileClick();
    EXPECT_EQ(LastMessage(), QStringLiteral("Unable to find file in store: \"elsewhere.csv\" ... exiting"));
}

TEST_F(TCSVImportUtilityTest, ARefusedImportLeavesTheTableAndAGoodOneExportsTheSameFile)
{
    // Written just as the export writes it, with CRLF ends and quotes only where needed, so the
    // bytes can be compared at the end.
    const QByteArray good = "Ann,1,2026-12-16\r\n\"B, \"\"Bo\"\"\",,2000-02-29\r\n";
    Files().PutData(Store, QStringLiteral("good.csv"), good);
    Files().PutData(Store, QStringLiteral("bad.csv"), "Ann,1,2026-12-16\r\nBen,two,2026-12-17\r\n");
    Open(QStringLiteral("bad.csv"));
    Utility->edtTarget->setText(QStringLiteral("CsvUtilTarget"));
    // A field list naming ID is refused by a message; a bad value in the file is reported in the
    // activity log instead.
    Utility->edtFields->setPlainText(QStringLiteral("\"Name\", \"Qty\", \"ID\""));
    Utility->ImportNowClick();
    EXPECT_EQ(
        LastMessage(),
        QStringLiteral("Field List must not include \"ID\" Field. Please remove this before you continue"));
    Utility->edtFields->setPlainText(QStringLiteral("\"Name\", \"Qty\", \"Day\""));
    Responder.Answer(true);
    Utility->ImportNowClick();
    EXPECT_TRUE(Utility->memoActivityLog->toPlainText().contains(QStringLiteral(
        "ERROR: Line 2, field 2 (\"Qty\"): \"two\" is not a whole number that fits the column (int(11))")))
        << Utility->memoActivityLog->toPlainText().toStdString();
    EXPECT_EQ(Side().Query(QStringLiteral("SELECT COUNT(*) FROM \"CsvUtilTarget\"")).Rows[0][0].toInt(), 0);

    // Open sets the store and source alone; the target table and field list stay as they were for
    // the refused import.
    Open(QStringLiteral("good.csv"));
    Responder.Answer(true);
    Utility->ImportNowClick();
    EXPECT_EQ(Side().Query(QStringLiteral("SELECT COUNT(*) FROM \"CsvUtilTarget\"")).Rows[0][0].toInt(), 2);
    Utility->edtSource->setText(QStringLiteral("back.csv"));
    Responder.Answer(true);
    Utility->ExportNowClick();
    // The empty Qty must come back as nothing between two commas, not as 0.
    EXPECT_EQ(Files().GetData(Store, QStringLiteral("back.csv")), good);
}

// A file of several pieces shows its first records at once and the rest as they are read; bytes
// refused in a later piece take back what was shown and say where they are.
TEST_F(TCSVImportUtilityTest, ALargeFileShowsItsFirstRecordsAtOnceAndTheRestAsTheyAreRead)
{
    QByteArray file;
    int lines = 0;
    // Grows past two whole pieces, so the end of the file lies in a third. Each record covers two
    // text lines: the variable counts records, and the file has twice as many lines.
    while (file.size() < 2 * TvqFileStores::PieceSize + 1000)
        file += "row " + QByteArray::number(++lines) + ",\"two\nlines\"\n";
    Files().PutData(Store, QStringLiteral("large.csv"), file);
    Files().PutData(Store, QStringLiteral("bad.csv"), file + "caf\xE9,x\n");
    Open(QStringLiteral("large.csv"));
    Responder.Answer(false);
    Utility->OpenCSVFileClick();
    const int first = Utility->CSVFile->rowCount();
    EXPECT_GT(first, 1);
    EXPECT_LT(first, lines) << "only the first piece is read before the grid shows";
    // A piece can end in the middle of a record; the last one shown must be whole.
    EXPECT_EQ(Utility->CSVFile->Cell(1, first - 1), QStringLiteral("two\nlines"));
    // The bound of 100 rounds lets a reader that stalls fail the next check instead of hanging the
    // program.
    for (int i = 0; i < 100 && Utility->CSVFile->rowCount() < lines; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Utility->CSVFile->rowCount(), lines) << "the rest is read between the user's events";
    EXPECT_EQ(Utility->CSVFile->Cell(0, lines - 1), QStringLiteral("row %1").arg(lines));

    Open(QStringLiteral("bad.csv"));
    Utility->OpenCSVFileClick();
    EXPECT_LT(Utility->CSVFile->rowCount(), lines);
    // No events run between the open and this click, so the rest of the file is still unread.
    // Saving then must not write the first piece over the whole file; the stored bytes are
    // compared at the end.
    EXPECT_TRUE(Utility->SaveCSVFileClick()) << "nothing to save";
    EXPECT_EQ(
        LastMessage(),
        QStringLiteral("The file \"bad.csv\" cannot be read: line %1, field 1: bytes that are not UTF-8")
            .arg(2 * lines + 1));
    // Taking the records back leaves one row without text, so the list holds one empty string and
    // is not itself empty.
    EXPECT_EQ(Cells(), QStringList{QString()});
    EXPECT_EQ(Files().GetData(Store, QStringLiteral("bad.csv")), file + "caf\xE9,x\n");
}

TEST_F(TCSVImportUtilityTest, FindAndReplaceTakeTheCaseAsTyped)
{
    Files().PutData(Store, QStringLiteral("case.csv"), "Abc,abc,xabcx\n");
    Open(QStringLiteral("case.csv"));
    Responder.Answer(false);
    Utility->OpenCSVFileClick();
    // Answers in the order they are asked for: the text to find, its replacement, then yes. "Abc"
    // differs in case and stays, while "xabcx" shows that part of a cell is replaced too.
    Responder.Answer(QStringLiteral("abc")).Answer(QStringLiteral("Q")).Answer(true);
    Utility->FindReplaceClick();
    EXPECT_EQ(Cells(), QStringList{"Abc|Q|xQx"});
    EXPECT_TRUE(Utility->CSVFileChanged());
}

// The longest text counts, at 8 pixels a character and held between 6 and 50 characters: 3
// characters give 6 * 8 = 48, 120 give 50 * 8 = 400, and 10 give 80.
TEST(CSVImportUtilityAutoSize, SixToFiftyCharactersOfEightPixels)
{
    EXPECT_EQ(TfrmCSVImportUtility::AutoSizeWidth({QStringLiteral("abc")}), 48);
    EXPECT_EQ(TfrmCSVImportUtility::AutoSizeWidth({QStringLiteral("abc"), QString(120, u'x')}), 400);
    EXPECT_EQ(TfrmCSVImportUtility::AutoSizeWidth({QString(10, u'x')}), 80);
}

} // namespace
