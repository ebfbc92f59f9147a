// The database modeller: its arithmetic as tables, and against a small schema on the test server the
// blocks, notes and lines it loads, what a block's save writes, the link script it draws and the
// script pane's run decisions.
#include "tools_fixture.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uSystemDB.h"
#include "forms/uFormsHooks.h"
#include "forms/uGridForms.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "tests/support/ServerFixture.h"
#include "tools/uDBModeller.h"
#include "tools/uDBModellerBlocks.h"

#include <QCoreApplication>
#include <QWidget>

// Works in two layers. The TModellerArithmetic cases feed fixed inputs to free functions and small
// types and need none of the schema. The TModellerDBTest cases share a fixture that rebuilds
// ModelSchema through Side() before each test and only then points a modeller at the database, so
// its blocks reflect exactly those tables. Where an action opens a dialog, the answer is queued on
// Responder before the call, and the result is then read back from the server, the settings or the
// modeller's own blocks and lines.
TEST(TModellerArithmetic, RowPlacementStartsANewRowBelowTheTallestBlock)
{
    TvqRowPlacement p;
    p.Start(130); // right of a functions block 110 wide
    EXPECT_EQ(p.Place(QSizeF(100, 50), 400), QPointF(130, 10));
    // Blocks in a row stand 10 apart: 130 + 100 + 10 = 240. This one is 80 high, the tallest of
    // the row, so the next row's y becomes 10 + 80 + 10 = 100.
    EXPECT_EQ(p.Place(QSizeF(100, 80), 400), QPointF(240, 10));
    // The next block at 350 would cross 400 with this block's width: the next row starts 10 below the
    // tallest block of this one.
    EXPECT_EQ(p.Place(QSizeF(100, 30), 400), QPointF(130, 100));
    // Here 240 + 100 = 340 stays within 400, so the block joins the second row instead of starting
    // a third.
    EXPECT_EQ(p.Place(QSizeF(100, 30), 400), QPointF(240, 100));
}

TEST(TModellerArithmetic, LinkPointsRunByFourAndWrapToOne)
{
    // The counter is the only state, advanced by each call, so the sequence depends on one
    // variable being passed through the whole loop.
    int counter = 0;
    QList<int> reads;
    for (int i = 0; i < 27; ++i)
        reads << NextLinkPoint(counter);
    EXPECT_EQ(reads.mid(0, 3), (QList<int>{4, 8, 12}));
    // The 25th read is 25 * 4 = 100. The next gives 1 rather than 104, and counting by four goes
    // on from there with 5, so the second round falls on other points than the first.
    EXPECT_EQ(reads[24], 100);
    EXPECT_EQ(reads[25], 1);
    EXPECT_EQ(reads[26], 5);
}

TEST(TModellerArithmetic, ColumnNotesFromRowNineteenSitAtTheBottom)
{
    EXPECT_DOUBLE_EQ(ColumnNoteLinkY(0), 8);
    // Up to row 18 the link follows its row, 4.7 * 18 + 8 = 92.6. Row 19 would give 97.3 by the
    // same sum but is fixed at 100, as is row 24, where the sum would have passed 100.
    EXPECT_DOUBLE_EQ(ColumnNoteLinkY(18), 4.7 * 18 + 8);
    EXPECT_DOUBLE_EQ(ColumnNoteLinkY(19), 100);
    EXPECT_DOUBLE_EQ(ColumnNoteLinkY(24), 100);
}

TEST(TModellerArithmetic, TypeLettersGiveColoursAndTexts)
{
    // The last row stands for a block with no type yet: an empty letter must give its own text and
    // an invalid QColor, which is not equal to the white of "U".
    const struct
    {
        const char *Letter, *Text;
        QColor Colour;
    } rows[] = {{"N", "NORMAL", QColor(255, 215, 0)},  {"H", "HIDDEN", QColor(119, 136, 153)},
                {"M", "MASTER", QColor(46, 139, 87)},  {"E", "EXTENSION", QColor(32, 178, 170)},
                {"C", "CHILD", QColor(135, 206, 250)}, {"U", "-unused-", QColor(255, 255, 255)},
                {"", "Not yet picked", QColor()}};
    for (const auto &r : rows) {
        EXPECT_EQ(BusObjTypeText(QString::fromUtf8(r.Letter)), QString::fromUtf8(r.Text)) << r.Letter;
        EXPECT_EQ(BusObjTypeColor(QString::fromUtf8(r.Letter)), r.Colour) << r.Letter;
    }
}

TEST(TModellerArithmetic, ColumnTypeTextsAndScriptMarkers)
{
    // A length given as text is written straight after the type, as in VarChar<40>. The default is
    // copied with its quotes, and the description comes last in brackets.
    EXPECT_EQ(ColumnTypeText(QStringLiteral("VarChar"), QStringLiteral("40"), 0, 0, false, false, false,
                             QStringLiteral("'x'"), QStringLiteral("Name")),
              QStringLiteral("VarChar<40> [NN] DEFAULT 'x' [Name]"));
    // Without a length text the precision and scale are used, after a space. An empty default and
    // an empty description leave nothing behind.
    EXPECT_EQ(
        ColumnTypeText(QStringLiteral("Decimal"), QString(), 19, 4, true, false, true, QString(), QString()),
        QStringLiteral("Decimal <19, 4> [Computed]"));
    // A scale of 0 is dropped, giving <10> and not <10, 0>.
    EXPECT_EQ(
        ColumnTypeText(QStringLiteral("Decimal"), QString(), 10, 0, true, true, false, QString(), QString()),
        QStringLiteral("Decimal <10> [Generated]"));
    EXPECT_EQ(ScriptCompletionText(true, true, true, true, true, true), QStringLiteral("<<V.D.L.Di.Su>> N"));
    // The D marker carries its own dot, so alone it reads "D.". The space after the closing
    // brackets stays even when no N follows it.
    EXPECT_EQ(ScriptCompletionText(false, true, false, false, false, false), QStringLiteral("<<D.>> "));
}

TEST(TModellerArithmetic, LinePensFollowTheirPrecedence)
{
    // The rows pit rules against each other: People with PeopleID fits the same naming pattern as
    // Products with ProductsID, yet expects a dashed pen in its own colour, so the special targets
    // have to win over the general pattern.
    const struct
    {
        const char *Target, *Name;
        int Width;
        Qt::PenStyle Style;
        int PenWidth, SelectedWidth;
        QColor Colour;
    } rows[] = {{"Types", "TypeID", 1, Qt::DashDotLine, 1, 3, Qt::black},
                {"Status", "StatusID", 1, Qt::DashDotLine, 1, 3, QColor(128, 128, 128)},
                {"Orders", "OrdersID", 2, Qt::DotLine, 2, 5, QColor(198, 131, 128)},
                {"People", "PeopleID", 1, Qt::DashLine, 2, 4, QColor(112, 194, 107)},
                {"Customers", "ID", 1, Qt::SolidLine, 2, 4, QColor(166, 202, 240)},
                {"Products", "ProductsID", 1, Qt::DotLine, 2, 4, QColor(198, 131, 128)}};
    for (const auto &r : rows) {
        TvqConstraintLine line;
        line.TargetTable = QString::fromUtf8(r.Target);
        line.ConstraintName = QString::fromUtf8(r.Name);
        // The width passed in is not simply the pen's width. Products with 1 and Orders with 2
        // both draw 2 wide and differ only when selected, 4 against 5, while Types with 1 stays at
        // 1 and 3.
        line.SetPens(r.Width);
        EXPECT_EQ(line.Pen.style(), r.Style) << r.Target;
        EXPECT_EQ(line.Pen.width(), r.PenWidth) << r.Target;
        EXPECT_EQ(line.SelectedPen.width(), r.SelectedWidth) << r.Target;
        EXPECT_EQ(line.Pen.color(), r.Colour) << r.Target;
    }
    // ToString() works from the names alone, without SetPens() or any blocks. The description adds
    // a line of its own only once it is set.
    TvqConstraintLine line;
    line.TableName = QStringLiteral("Orders");
    line.TargetTable = QStringLiteral("People");
    line.ConstraintName = QStringLiteral("PeopleID");
    EXPECT_EQ(line.ToString(), QStringLiteral("Orders linked to People\ron PeopleID"));
    line.Description = QStringLiteral("Parent");
    EXPECT_EQ(line.ToString(), QStringLiteral("Orders linked to People\ron PeopleID\rDescription: Parent"));
}

TEST(TModellerArithmetic, StatementsThatReturnRows)
{
    // Leading blanks and lower case must not hide a SELECT, and a WITH query counts as one too.
    // SELECT ... INTO a variable starts like a query but yields no rows, so it has to be told
    // apart.
    EXPECT_TRUE(StatementReturnsRows(QStringLiteral(" select * from x")));
    EXPECT_TRUE(StatementReturnsRows(QStringLiteral("WITH a AS (SELECT 1) SELECT * FROM a")));
    EXPECT_FALSE(StatementReturnsRows(QStringLiteral("SELECT 1 INTO @a")));
    EXPECT_FALSE(StatementReturnsRows(QStringLiteral("ALTER TABLE x ADD y INT")));
    // The picked text is itself a name that contains a comma. The whole text must be matched
    // before it is taken for a list, or the answer would be B or C.
    EXPECT_EQ(PickedName(QStringLiteral("B, C"),
                         {QStringLiteral("B"), QStringLiteral("B, C"), QStringLiteral("C")}),
              QStringLiteral("B, C"));
}

namespace {

// Runs in order: MdlA comes before MdlAB and MdlX before the quoted table, because a foreign key
// needs its target to exist. MdlA also refers to Status, which is not created here and must
// already be in the test database. MdlX gets no BusinessObjects row on purpose, so that the tests
// have a linked table without a block. The Parent comment sits on the index of MdlAB's link only,
// while the link to MdlX has none.
const char *const ModelSchema[] = {
    "CREATE TABLE \"MdlA\" (\"ID\" INT NOT NULL DEFAULT 0 PRIMARY KEY, \"Name\" VARCHAR(40) NOT NULL COMMENT "
    "'the name', "
    "\"Twice\" INT AS (\"ID\" * 2) PERSISTENT, \"StatusID\" INT NULL, KEY \"StatusID\" (\"StatusID\"), "
    "CONSTRAINT "
    "\"FK_MdlA_StatusID\" FOREIGN KEY (\"StatusID\") REFERENCES \"Status\" (\"ID\")) COMMENT 'Table A'",
    "CREATE TABLE \"MdlAB\" (\"ID\" INT NOT NULL PRIMARY KEY, \"MdlAID\" INT NULL, KEY \"MdlAID\" "
    "(\"MdlAID\") COMMENT "
    "'Parent', CONSTRAINT \"FK_MdlAB_MdlAID\" FOREIGN KEY (\"MdlAID\") REFERENCES \"MdlA\" (\"ID\"))",
    "CREATE TABLE \"MdlX\" (\"ID\" INT NOT NULL PRIMARY KEY)",
    "CREATE TABLE \"Mdl'Q\"\"\" (\"ID\" INT NOT NULL PRIMARY KEY, \"MdlXID\" INT NULL, \"Ünï\\ID\" INT NULL, "
    "KEY \"MdlXID\" "
    "(\"MdlXID\"), CONSTRAINT \"FK_MdlQ_MdlXID\" FOREIGN KEY (\"MdlXID\") REFERENCES \"MdlX\" (\"ID\"))",
    "CREATE VIEW \"VMdlAB\" AS SELECT \"ID\" FROM \"MdlAB\"",
    "CREATE TRIGGER \"MdlA_Stamp\" BEFORE INSERT ON \"MdlA\" FOR EACH ROW SET NEW.\"Name\" = "
    "TRIM(NEW.\"Name\")",
    "INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\", \"Color\", \"ViewScript\", \"AddNewButton\") "
    "VALUES "
    "('MdlA', 'M', 255, 'SELECT 1', 1), ('MdlAB', 'C', NULL, NULL, 0), ('Mdl''Q\"', 'N', NULL, NULL, 0)",
};

// The name holds both kinds of quote: the apostrophe would end a string literal and the double
// quote an identifier, so SQL built from it works only if each is escaped for its place. In the
// schema above the same table is written with the double quote doubled.
const QString Hostile = QStringLiteral("Mdl'Q\"");

// Each test gets a fresh schema and a fresh modeller. Modeller is a plain pointer to a widget
// built on Page; it is never deleted by itself and must not be used once Page is reset.
class TModellerDBTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        // Clears what an interrupted run may have left, since the plain CREATE statements would
        // fail on existing tables.
        Drop();
        for (const char *sql : ModelSchema)
            Side().Exec(QString::fromUtf8(sql));
        Page = std::make_unique<QWidget>();
        Page->resize(1200, 800);
        Modeller = new TvqDBModeller(Page.get());
        // Comes after the schema because this call loads the model: the tests look up blocks
        // without loading anything themselves. Tables created later need another LoadModel().
        Modeller->SetDatabase(DBObject()->DatabaseName(), DBObject()->SessionName());
    }
    void TearDown() override
    {
        // The page and its modeller go first, while their tables still exist. The base class is
        // torn down last because Drop() still needs Side().
        Page.reset();
        Drop();
        TToolsDBTest::TearDown();
    }
    // Called both before the schema exists and after it, hence IF EXISTS throughout.
    void Drop()
    {
        Side().Exec(QStringLiteral("DROP VIEW IF EXISTS \"VMdlAB\""));
        // Referencing tables come before the ones they refer to, MdlAB before MdlA and the quoted
        // table before MdlX, since the server refuses to drop a table that a foreign key still
        // points at. The names go into the statement as they are, so the double quote is already
        // doubled here.
        for (const char *t : {"MdlAB", "Mdl'Q\"\"", "MdlA", "MdlX"})
            Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(QString::fromUtf8(t)));
        for (const QString &t : LaidOut)
            Side().Exec(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(t));
        // Matches by prefix, so it also removes rows that a block's Save() or the layout test
        // added.
        Side().Exec(QStringLiteral("DELETE FROM \"BusinessObjects\" WHERE \"Name\" LIKE 'Mdl%'"));
    }
    // Finds lines by the table that holds the foreign key, not by the one it points to. Diagram
    // lines of other kinds are skipped by the cast.
    QList<TvqConstraintLine *> LinesFrom(const QString &aTable) const
    {
        QList<TvqConstraintLine *> out;
        for (TvqDiagramLine *l : Modeller->Lines())
            if (auto *c = qobject_cast<TvqConstraintLine *>(l); c && c->TableName == aTable)
                out << c;
        return out;
    }
    // Asks the catalog rather than the modeller's blocks, so it shows what a script really did to
    // the table. The name is bound as a parameter and needs no quoting.
    QStringList Columns(const QString &aTable) const
    {
        QStringList out;
        for (const QVariantList &row :
             DBObject()
                 ->Connection()
                 ->Query(QStringLiteral("SELECT \"Name\" FROM Information.TableColumns WHERE \"TableName\" = "
                                        ":T ORDER BY \"OrdinalPos\""),
                         {{QStringLiteral("T"), aTable}})
                 .Rows)
            out << row.value(0).toString();
        return out;
    }
    std::unique_ptr<QWidget> Page;
    TvqDBModeller *Modeller = nullptr;
    // The layout test's own tables: names that sort together, so a wide page can put them in one row.
    const QStringList LaidOut{QStringLiteral("MdlLay1"), QStringLiteral("MdlLay2"),
                              QStringLiteral("MdlLay3"), QStringLiteral("MdlLay4"),
                              QStringLiteral("MdlLay5"), QStringLiteral("MdlLay6")};
};

} // namespace

TEST_F(TModellerDBTest, LoadsBlocksNotesAndHiddenLinesAsTheCatalogSays)
{
    TvqTableBlock *a = Modeller->TableBlock(QStringLiteral("MdlA"));
    TvqTableBlock *ab = Modeller->TableBlock(QStringLiteral("MdlAB"));
    TvqTableBlock *q = Modeller->TableBlock(Hostile);
    ASSERT_TRUE(a && ab && q);
    EXPECT_FALSE(Modeller->TableBlock(QStringLiteral("MdlX"))) << "not a business object";
    QStringList names;
    for (const TvqBlockAttribute &attr : a->Attributes)
        names << attr.Name;
    EXPECT_EQ(names, (QStringList{"ID", "Name", "Twice", "StatusID"}));
    // The column is NOT NULL with a comment, so the marker and the comment close the text in that
    // order.
    EXPECT_TRUE(a->Attributes[1].Type.endsWith(QStringLiteral(" [NN] [the name]")))
        << a->Attributes[1].Type.toStdString();
    EXPECT_TRUE(a->Attributes[2].Type.contains(QStringLiteral("[Computed]")));
    EXPECT_TRUE(a->HasStatusConstraints);
    // The colour stored in the row is expected here, not the green that type M would give.
    EXPECT_EQ(a->Color, ColorFromTColor(255));
    // Of the script fields only ViewScript is filled, which leaves the single V marker; the N
    // comes from AddNewButton being 1.
    EXPECT_EQ(a->Text(), QStringLiteral("[M] MdlA <<V.>> N"));
    EXPECT_TRUE(a->Description().endsWith(QStringLiteral("\r\rDESCRIPTION:\rTable A")));

    // Notes: the computed column, the trigger and the indexes on MdlA; the view only on MdlAB, though
    // its text names a table whose name begins with "MdlA".
    auto texts = [](TvqTableBlock *b) {
        QStringList out;
        for (const auto &n : b->Notes)
            out << n->SQLStr();
        return out;
    };
    const QStringList notesA = texts(a);
    EXPECT_EQ(notesA.size(), 3) << notesA.join(u'|').toStdString();
    // Either form will do: the trigger's note may carry its name or just its body, which is where
    // TRIM occurs.
    EXPECT_TRUE(notesA.filter(QStringLiteral("MdlA_Stamp")).size() == 1 ||
                notesA.filter(QStringLiteral("TRIM")).size() == 1);
    EXPECT_TRUE(notesA.filter(QStringLiteral("VMdlAB")).isEmpty());
    EXPECT_EQ(texts(ab).filter(QStringLiteral("VMdlAB")).size(), 1);
    for (const auto &n : a->Notes)
        EXPECT_FALSE(n->isVisible()) << "notes start closed";

    const QList<TvqConstraintLine *> fromAB = LinesFrom(QStringLiteral("MdlAB"));
    ASSERT_EQ(fromAB.size(), 1);
    EXPECT_EQ(fromAB[0]->TargetTable, QStringLiteral("MdlA"));
    EXPECT_EQ(fromAB[0]->Pen.width(), 2) << "a parent link is drawn wider";
    EXPECT_FALSE(fromAB[0]->isVisible());
    EXPECT_TRUE(LinesFrom(Hostile).isEmpty()) << "no line to a table without a block";
    // Acts on the lines already loaded, so the pointer fetched before the call is still the one to
    // look at.
    Modeller->SetConstraintsVisible(true);
    EXPECT_TRUE(fromAB[0]->isVisible());
    // Neither loading nor showing the lines may count as an edit, or untouched blocks would look
    // as if they needed saving.
    for (TvqTableBlock *b : Modeller->TableBlocks())
        EXPECT_FALSE(b->Modified());
    ASSERT_TRUE(Modeller->pmJump);
    EXPECT_TRUE(Modeller->pmJump->ItemByCaption(QStringLiteral("MdlAB")));
}

// Judged on this test's own tables only: the shared database's other tables may stand where a person
// (or another test) saved them, on the routine blocks too.
TEST_F(TModellerDBTest, TablesAreLaidOutAtThePagesWidthBesideTheRoutineBlocks)
{
    const QString wide = QStringLiteral("MdlProcedureWithANameLongEnoughToWidenItsBlockBeyondOthers");
    // Drop() does not cover procedures, so this test removes its own, once before creating it and
    // once at the end.
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"%1\"").arg(wide));
    Side().Exec(QStringLiteral("CREATE PROCEDURE \"%1\"() BEGIN END").arg(wide));
    for (const QString &table : LaidOut) {
        Side().Exec(
            QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INT NOT NULL PRIMARY KEY, \"Name\" VARCHAR(40) NULL)")
                .arg(table));
        // Without this row the table would get no block, as with MdlX.
        Side().Exec(
            QStringLiteral("INSERT INTO \"BusinessObjects\" (\"Name\", \"BusObjType\") VALUES (:N, 'N')"),
            {{QStringLiteral("N"), table}});
    }
    // The model loaded in SetUp() predates these tables and the procedure, so it has to be read
    // again.
    Modeller->LoadModel();
    QList<TvqTableBlock *> own;
    for (const QString &table : LaidOut) {
        own << Modeller->TableBlock(table);
        ASSERT_TRUE(own.last()) << table.toStdString();
    }
    const auto rect = [](const TvqDiagramBlock *b) {
        return QRectF(b->x(), b->y(), b->Width(), b->Height());
    };
    // The rows the tables take at a page width.
    const auto rowsAt = [&](int aPageWidth) {
        // Names the page width in every failure below, as the same checks run for several widths.
        SCOPED_TRACE(aPageWidth);
        Page->resize(aPageWidth, 800);
        // The resize reaches the viewport and the layout only once the page is shown and its
        // events are handled; measuring earlier would read the old positions.
        Page->show();
        QCoreApplication::processEvents();
        const double width = Modeller->LayoutWidth();
        // The layout works in scene units, with the zoom as a percentage: a viewport of 800 at
        // zoom 50 offers a width of 1600.
        EXPECT_NEAR(width, Modeller->viewport()->width() * 100.0 / Modeller->Zoom(), 1.0);
        // The tables start to the right of whichever routine block reaches further; the long
        // procedure name makes that edge matter.
        const double left =
            std::max(rect(Modeller->FunctionsBlock).right(), rect(Modeller->ProceduresBlock).right());
        // Rows are counted by their first blocks. Such a block stands within 15 of the routine
        // blocks' edge, while a second one is pushed on by its neighbour's width as well.
        int rows = 0;
        for (TvqTableBlock *b : own) {
            EXPECT_FALSE(rect(b).intersects(rect(Modeller->ProceduresBlock))) << b->Text().toStdString();
            EXPECT_FALSE(rect(b).intersects(rect(Modeller->FunctionsBlock))) << b->Text().toStdString();
            EXPECT_GT(b->x(), left);
            // Only the first block of a row may pass the page's edge.
            if (b->x() - left > 15)
                EXPECT_LE(rect(b).right(), width) << b->Text().toStdString();
            else
                ++rows;
        }
        return rows;
    };
    const int blocks = int(own.size());
    const int wideRows = rowsAt(2400);
    // With six tables this demands two rows at the most.
    EXPECT_LT(wideRows, blocks / 2) << "a wide page takes several tables a row";
    // At 300 there is no room for a second table beside the first, so each of the six starts its
    // own row.
    EXPECT_EQ(rowsAt(300), blocks) << "a narrow page one below the other";
    EXPECT_EQ(rowsAt(2400), wideRows) << "laid out again as the page widens";
    Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"%1\"").arg(wide));
}

TEST_F(TModellerDBTest, SaveUpdatesTheRowOrInsertsAMissingOne)
{
    TvqTableBlock *q = Modeller->TableBlock(Hostile);
    ASSERT_TRUE(q);
    // Changing the type also changes the colour: the row had none, and the saved value checked
    // below is the one belonging to H.
    q->SetBusObjType(QStringLiteral("H"));
    q->FAddNewButton = true;
    q->setPos(40, 80);
    q->Save();
    TEngineResult row = Side().Query(QStringLiteral("SELECT \"BusObjType\", \"AddNewButton\", \"Color\" FROM "
                                                    "\"BusinessObjects\" WHERE \"Name\" = :N"),
                                     {{QStringLiteral("N"), Hostile}});
    ASSERT_EQ(row.Rows.size(), 1);
    EXPECT_EQ(row.Rows[0][0].toString(), QStringLiteral("H"));
    EXPECT_TRUE(row.Rows[0][1].toBool());
    EXPECT_EQ(row.Rows[0][2].toInt(), TColorFromColor(QColor(119, 136, 153)));
    // The position is kept in the settings under the table's name plus "Left", not in the
    // BusinessObjects row.
    EXPECT_EQ(
        SysIni()->ReadInteger(QStringLiteral("SystemModeller"), Hostile + QStringLiteral("Left"), 0, false),
        40);
    EXPECT_EQ(q->SavingMessage, Hostile + QStringLiteral(" changed saved."));

    // Removes the row behind the block's back. Load() has to notice that and clear DataInBO, so
    // that the next Save() inserts a row instead of updating one that is gone.
    Side().Exec(QStringLiteral("DELETE FROM \"BusinessObjects\" WHERE \"Name\" = :N"),
                {{QStringLiteral("N"), Hostile}});
    q->Load();
    EXPECT_FALSE(q->DataInBO);
    q->Save();
    EXPECT_TRUE(q->DataInBO);
    // Exactly one row shows that the insert took place and did not leave a duplicate.
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT COUNT(*) FROM \"BusinessObjects\" WHERE \"Name\" = :N"),
                         {{QStringLiteral("N"), Hostile}})
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              1);

    // The colour must be queued before the click that asks for it. The click saves by itself: the
    // new value is read from the server with no Save() in between.
    Responder.AnswerFor(TvqDialogKind::Colour, QColor(1, 2, 3));
    q->PickColorClick();
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT \"Color\" FROM \"BusinessObjects\" WHERE \"Name\" = :N"),
                         {{QStringLiteral("N"), Hostile}})
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              TColorFromColor(QColor(1, 2, 3)));
}

TEST_F(TModellerDBTest, DrawnLinkScriptIsExactAndRunningItMakesTheConstraint)
{
    TvqTableBlock *q = Modeller->TableBlock(Hostile);
    TvqTableBlock *a = Modeller->TableBlock(QStringLiteral("MdlA"));
    ASSERT_TRUE(q && a);
    const QString field = QStringLiteral("Ünï\\ID");
    // The answer is the list of columns picked for the link, here one with non-ASCII letters and a
    // backslash, to carry awkward characters through the whole script.
    Responder.Answer(QStringList{field});
    Modeller->DrawLink(q, a);
    const QList<TvqDialogRequest> picks = Responder.AskedOf(TvqDialogKind::PickItems);
    ASSERT_EQ(picks.size(), 1);
    EXPECT_EQ(picks[0].Items, (QStringList{QStringLiteral("ID"), field}))
        << "a column already in a constraint is not offered";
    // Each "!" ends a statement. The UPDATE comes first because the server would refuse the
    // constraint while rows hold values with no match in MdlA. The double quote in the table's
    // name is doubled wherever it stands inside an identifier, also within the constraint's name,
    // while the apostrophe stays single there.
    const QString expected =
        QStringLiteral("UPDATE \"Mdl'Q\"\"\" \r\nSET \"Ünï\\ID\" = NULL \r\nWHERE NOT \"Ünï\\ID\" IN \r\n"
                       "(SELECT \"ID\" FROM \"MdlA\")!\r\nALTER TABLE \"Mdl'Q\"\"\" \r\n"
                       "ADD INDEX IF NOT EXISTS \"Ünï\\ID\" (\"Ünï\\ID\"), \r\n"
                       "ADD CONSTRAINT \"FK_Mdl'Q\"\"_Ünï\\ID\" \r\nFOREIGN KEY (\"Ünï\\ID\")  \r\n"
                       "REFERENCES \"MdlA\" (\"ID\")! \r\n");
    EXPECT_EQ(Modeller->ExecScriptMemo()->text(), expected);
    // The line appears as soon as the link is drawn, before the script has run.
    EXPECT_EQ(LinesFrom(Hostile).size(), 1);

    // One yes is enough for both statements of the script.
    Responder.Answer(true);
    Modeller->RunScript();
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 1);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("done 2 of 2")));
    // The catalog view lists the constraint under its field, not under the FK_ name used in the
    // script, so the field is what to search by.
    const TEngineResult c = Side().Query(
        QStringLiteral(
            "SELECT \"TargetTable\" FROM Information.Constraints WHERE \"TableName\" = :T AND \"Name\" = :F"),
        {{QStringLiteral("T"), Hostile}, {QStringLiteral("F"), field}});
    ASSERT_EQ(c.Rows.size(), 1);
    EXPECT_EQ(c.Rows[0][0].toString(), QStringLiteral("MdlA"));
}

TEST_F(TModellerDBTest, ChildOnALinkAlreadyParentTellsAndStillSetsTheType)
{
    TvqTableBlock *ab = Modeller->TableBlock(QStringLiteral("MdlAB"));
    ASSERT_TRUE(ab);
    // Two dialogs follow each other, first the type and then the parent tables, and the answers
    // must be queued in that order.
    Responder.Answer(QStringLiteral("Child")).Answer(QStringList{QStringLiteral("MdlA")});
    ab->PickBusinessObjectTypeClick();
    EXPECT_TRUE(
        Told(TvqDialogKind::Message).contains(QStringLiteral("This relationship has already been created")));
    // The type is changed on the block only; Modified() shows that it still waits to be saved.
    EXPECT_EQ(ab->BusObjType(), QStringLiteral("C"));
    EXPECT_TRUE(ab->Modified());
    EXPECT_FALSE(Modeller->ExecScriptVisible()) << "nothing is added to the script pane";
}

TEST_F(TModellerDBTest, ParentLinkScriptRunsAndMarksTheLinkParent)
{
    TvqTableBlock *q = Modeller->TableBlock(Hostile);
    ASSERT_TRUE(q);
    // The link to MdlX already exists as a constraint but carries no Parent comment, so this time
    // there is something to script.
    Responder.Answer(QStringLiteral("Child")).Answer(QStringList{QStringLiteral("MdlX")});
    q->PickBusinessObjectTypeClick();
    ASSERT_TRUE(Modeller->ExecScriptVisible());
    Responder.Answer(true);
    Modeller->RunScript();
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("done 3 of 3")));
    // The Parent mark is read back as the link's description, again looked up by field name.
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral(
                       "SELECT \"Description\" FROM Information.Constraints WHERE \"TableName\" = :T AND "
                       "\"Name\" = 'MdlXID'"),
                   {{QStringLiteral("T"), Hostile}})
            .Rows.value(0)
            .value(0)
            .toString(),
        QStringLiteral("Parent"));
    // The new type has reached the table too, although the test never calls Save().
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT \"BusObjType\" FROM \"BusinessObjects\" WHERE \"Name\" = :N"),
                         {{QStringLiteral("N"), Hostile}})
                  .Rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("C"));
}

TEST_F(TModellerDBTest, ScriptRunAsksOnceShowsRowsAndGoesOnAfterErrors)
{
    // Puts a query between two changes, to show that its rows go to the grid and that the run
    // still carries on to the last statement.
    Modeller->AddExecSQL(
        QStringLiteral("ALTER TABLE \"MdlX\" ADD COLUMN \"C1\" INT!\rSELECT * FROM \"MdlX\"!\r"
                       "ALTER TABLE \"MdlX\" ADD COLUMN \"C2\" INT!"),
        true);
    Responder.Answer(true);
    Modeller->RunScript();
    // A yes holds for the rest of the run: three statements, one question.
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 1);
    ASSERT_TRUE(Modeller->DataGrid);
    EXPECT_TRUE(Modeller->DataGrid->SQLStr().contains(QStringLiteral("SELECT * FROM \"MdlX\"")));
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("done 3 of 3")));
    EXPECT_EQ(Columns(QStringLiteral("MdlX")), (QStringList{"ID", "C1", "C2"}));

    Modeller->AddExecSQL(
        QStringLiteral(
            "ALTER TABLE \"MdlX\" ADD COLUMN \"C3\" INT!\rALTER TABLE \"MdlX\" ADD COLUMN \"C4\" INT!"),
        true);
    // A no skips only the statement it was asked about. The question then comes again for the next
    // one, so C3 is missing below and C4 is there.
    Responder.Answer(false).Answer(true);
    Modeller->RunScript();
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Execution cancelled")));
    EXPECT_EQ(Columns(QStringLiteral("MdlX")), (QStringList{"ID", "C1", "C2", "C4"}));

    // MdlNone does not exist, so the first statement fails. The failure is told once, and the
    // second statement must still add its column.
    Modeller->AddExecSQL(
        QStringLiteral(
            "ALTER TABLE \"MdlNone\" ADD COLUMN \"C5\" INT!\rALTER TABLE \"MdlX\" ADD COLUMN \"C5\" INT!"),
        true);
    Responder.Answer(true).Answer(true);
    Modeller->RunScript();
    EXPECT_EQ(Told(TvqDialogKind::Message).filter(QStringLiteral("Script Execution Failed: ")).size(), 1);
    EXPECT_EQ(Columns(QStringLiteral("MdlX")).last(), QStringLiteral("C5"));
}

TEST_F(TModellerDBTest, AlignMovesTheSelectionToTheFirstBlock)
{
    TvqTableBlock *a = Modeller->TableBlock(QStringLiteral("MdlA"));
    TvqTableBlock *ab = Modeller->TableBlock(QStringLiteral("MdlAB"));
    ASSERT_TRUE(a && ab);
    a->setPos(100, 200);
    ab->setPos(400, 40);
    Modeller->Scene()->clearSelection();
    a->setSelected(true);
    ab->setSelected(true);
    // Qt gives selected items in no particular order, so the test takes whichever block comes
    // first as the anchor instead of assuming it is MdlA.
    auto *first = qobject_cast<TvqTableBlock *>(Modeller->Selected().first());
    TvqTableBlock *other = first == a ? ab : a;
    // Taken before any alignment: the anchor must stay where it is, and all three checks measure
    // against this one rectangle.
    const QRectF f = first->BoundsRect();
    Modeller->AlignSelected(TvqDiagram::alBottom);
    // Bottom edges meet, so heights matter: with an anchor at 200 that is 60 high, a block 40 high
    // would go to 200 + 60 - 40 = 220.
    EXPECT_DOUBLE_EQ(other->y(), f.top() + f.height() - other->Height());
    Modeller->AlignSelected(TvqDiagram::alRight);
    EXPECT_DOUBLE_EQ(other->x(), f.left() + f.width() - other->Width());
    Modeller->AlignSelected(TvqDiagram::alTop);
    EXPECT_DOUBLE_EQ(other->y(), f.top());
    // Being moved by an alignment counts as an edit, unlike being placed at load.
    EXPECT_TRUE(other->Modified());
}

TEST_F(TModellerDBTest, TheFormsSeamMakesAPageWithTheModelLoaded)
{
    // The hook has to be installed before it can be called; calling an empty one would end the
    // whole run instead of failing this test.
    ASSERT_TRUE(FormsSeam().MakeDBModeller);
    QWidget parent;
    QWidget *page = FormsSeam().MakeDBModeller(&parent);
    auto *modeller = page->findChild<TvqDBModeller *>();
    ASSERT_TRUE(modeller);
    // The test never names a database or loads a model itself, so a block found here proves that
    // the hook did both.
    EXPECT_TRUE(modeller->TableBlock(QStringLiteral("MdlAB")));
    EXPECT_EQ(modeller->DatabaseName(), DBObject()->DatabaseName());
}
