// Product specifications against the real server: the allergen risk level of each tick
// combination, the rapid entry written in one piece, defaults refused over existing rows, copies
// from a picked product with the security levels, the default micros, and the PDF in the
// product's folder; the products' specification button and the CI form's category lookup.
#include "tests/app/app_fixture.h"

#include "app/uEditForms.h"
#include "app/uProductSpecification.h"
#include "controls/uComboBoxes.h"
#include "controls/uLookups.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "forms/uBOGrids.h"
#include "forms/uGridForms.h"
#include "forms/uListForms.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QTest>
#include <QUrl>

namespace {

// The five texts are the names of the tick columns in the rapid entry's dataset and in the
// hand-made rows below, so their spelling has to match the columns the code looks up. The PDF test
// expects several of them again as printed words.
const QString Present = QStringLiteral("Present in Product");
const QString SameLine = QStringLiteral("Handled on Same Production Line");
const QString Adjacent = QStringLiteral("Handled on Adjacent Production Line");
const QString Warehouse = QStringLiteral("Stored In Same Warehouse");
const QString None = QStringLiteral("Does Not Contain");

// One row of the risk table: the columns ticked and the level that must come out. Name is only
// printed when the case fails.
struct TLevelCase
{
    const char *Name;
    QStringList Ticked;
    // An rl constant, or 0 when no column is ticked. The rapid entry test shows that 0 is stored
    // as NULL.
    int Level;
};

// The pairs pin down the order of severity: present beats same line, same line beats adjacent
// line, adjacent line beats warehouse, and warehouse beats "Does Not Contain". For example,
// Present with None gives rlPresentInProduct, so None counts only when it stands alone.
TEST(ProductSpecification, RiskLevelIsTheMostSevereTickedColumn)
{
    const QList<TLevelCase> cases{
        {"nothing ticked", {}, 0},
        {"does not contain", {None}, rlDoesNotContain},
        {"present and same warehouse", {Present, Warehouse}, rlPresentInProduct},
        {"present and does not contain", {Present, None}, rlPresentInProduct},
        {"same line and adjacent line", {SameLine, Adjacent}, rlSameProductionLine},
        {"adjacent line and warehouse", {Adjacent, Warehouse}, rlAdjacentProductionLine},
        {"warehouse alone", {Warehouse}, rlSameWarehouse},
        {"warehouse and does not contain", {Warehouse, None}, rlSameWarehouse},
        {"every column", {Present, SameLine, Adjacent, Warehouse, None}, rlPresentInProduct},
    };
    // The second pass declares the columns in upper case while the lookups keep the mixed-case
    // names, so both FieldByName and RiskLevel have to find a column whatever its case.
    for (const bool upper : {false, true}) {
        TMemDataSet row;
        for (const QString &c : {Present, SameLine, Adjacent, Warehouse, None})
            row.AddFieldDef(upper ? c.toUpper() : c, ftBoolean);
        row.CreateDataSet();
        row.Append();
        for (const TLevelCase &c : cases) {
            // All five columns are written for each case, false as well as true, because the cases
            // share one row and a tick left from the case before would raise the level.
            for (const QString &column : {Present, SameLine, Adjacent, Warehouse, None})
                row.FieldByName(column)->SetAsBoolean(c.Ticked.contains(column));
            EXPECT_EQ(TProductSpecification::RiskLevel(row), c.Level)
                << c.Name << (upper ? " (upper case)" : "");
        }
        // An unset tick is no tick.
        for (const QString &column : {Present, SameLine, Adjacent, Warehouse, None})
            row.FieldByName(column)->SetAsBoolean(false);
        // Clear makes the field NULL, which is not the same as false. With Present and None NULL
        // and Warehouse true the answer must be rlSameWarehouse; if NULL counted as a tick,
        // Present would win.
        row.FieldByName(Present)->Clear();
        row.FieldByName(None)->Clear();
        row.FieldByName(Warehouse)->SetAsBoolean(true);
        EXPECT_EQ(TProductSpecification::RiskLevel(row), rlSameWarehouse);
    }
}

// The product code becomes a folder name and the product name part of a file name, and the two are
// handled differently: a code with a separator or a parent step is refused whole, while a name is
// stripped of the characters it cannot keep.
TEST(ProductSpecification, HostileCodesAndNamesCannotLeaveTheFolder)
{
    for (const char *code : {"../x", "..", "a/b", "a\\b", "x/../../etc"})
        EXPECT_FALSE(TProductSpecification::ProdCodeNamesAFolder(QString::fromUtf8(code))) << code;
    // Spaces, apostrophes and non-Latin letters are allowed in a code, so the check must not be
    // narrowed to plain ASCII letters and digits.
    for (const char *code : {"OC-1", "AB 12", "漢字-7", "O'Neil"})
        EXPECT_TRUE(TProductSpecification::ProdCodeNamesAFolder(QString::fromUtf8(code))) << code;
    // Unwanted characters are dropped, not replaced, and spaces go with them: "Oat Bar (OB/1)"
    // becomes "OatBarOB1". Letters of other scripts stay.
    const QList<std::pair<QString, QString>> names{
        {QStringLiteral("Oat Bar (OB/1)"), QStringLiteral("OatBarOB1")},
        {QStringLiteral("a\\b:c*d?\"e<f>g|h"), QStringLiteral("abcdefgh")},
        {QStringLiteral("O'Neil's \"best\""), QStringLiteral("ONeilsbest")},
        {QStringLiteral("燕麦 バー"), QStringLiteral("燕麦バー")}};
    for (const auto &[name, part] : names)
        EXPECT_EQ(TProductSpecification::FileNamePart(name), part) << name.toStdString();
    // The limit counts UTF-8 bytes, not characters. This character takes three bytes, so the input
    // is 300000 bytes long and at most 60 characters of it fit into 180.
    const QString huge = TProductSpecification::FileNamePart(QString(100000, QChar(0x71D5)));
    EXPECT_GT(huge.size(), 0);
    EXPECT_LE(huge.toUtf8().size(), 180);
}

// Fixed ids let SetUp find and remove whatever an earlier run left under them.
const int Prod = 7300001;   // the product worked on
const int Source = 7300002; // the product copied from
const int Oats = 7300003, Honey = 7300004;
// These allergen risks lie in the range 7300901 to 7300909 that SetUp deletes; a new one must stay
// inside it. The SQL texts below repeat the numbers as literals.
const int OtherRisk = 7300901, OtherQuiet = 7300902, OtherNone = 7300903;

// Prepares four products and drives the Products business object, while rows are set up and
// checked with plain SQL. Dialogs are answered from queues, so a test queues its answers in
// Responder and its dialog handlers in Drivers before it calls the method that opens them.
class SpecTest : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        TAppDBTest::SetUp();
        for (const int id : {Prod, Source, Oats, Honey})
            Clear(id);
        // The items go before the risks they refer to, and by risk id, so that rows of other
        // products pointing at these risks are removed too.
        Side().Exec(
            QStringLiteral("DELETE FROM \"AllergenRiskItems\" WHERE \"AllergenRisksID\" BETWEEN 7300901 AND "
                           "7300909"));
        Side().Exec(QStringLiteral("DELETE FROM \"AllergenRisks\" WHERE \"ID\" BETWEEN 7300901 AND 7300909"));
        PutProduct(Prod, QStringLiteral("Oat Crunch"), QStringLiteral("OC-1"));
        PutProduct(Source, QStringLiteral("Model Bar"), QStringLiteral("MB-1"));
        PutProduct(Oats, QStringLiteral("Rolled Oats"), QStringLiteral("RO-1"));
        PutProduct(Honey, QStringLiteral("Heather Honey"), QStringLiteral("HH-1"));
        Products = BusinessObjectByName(QStringLiteral("Products"));
        ASSERT_TRUE(Products);
        // Takes the place of the search form: it notes the title and returns the query with the
        // placeholder replaced by Source's id, as if the user had picked that product.
        DataHooks->SearchForm = [this](const QString &aSQL, const QString &aTitle) {
            Picks << aTitle;
            TvqSearchFormResult r;
            r.SQLStr =
                QString(aSQL).replace(QStringLiteral("[BO NutritionalDetails]"), QString::number(Source));
            return r;
        };
    }
    void TearDown() override
    {
        // The trigger is dropped here and not at the end of the test that creates it, so that it
        // goes even when that test stops early; otherwise it would refuse inserts in later tests.
        Side().Exec(QStringLiteral("DROP TRIGGER IF EXISTS \"AllergenRiskItems_TestRefusal\""));
        TAppDBTest::TearDown();
    }
    // Deletes what hangs on a product but leaves the row in Products itself, which PutProduct then
    // resets. ProductInputs is cleared in both directions, as the product made and as the
    // ingredient used.
    void Clear(int aID)
    {
        const TEngineParams id{{QStringLiteral("ID"), aID}};
        for (const char *sql :
             {"DELETE FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :ID",
              "DELETE FROM \"PhysicalParameterItems\" WHERE \"ProductsID\" = :ID",
              "DELETE FROM \"ProductInputs\" WHERE \"ProductsID\" = :ID OR \"IngredientsID\" = :ID",
              "DELETE FROM \"NutritionalDetails\" WHERE \"ID\" = :ID",
              "DELETE FROM \"Comments\" WHERE \"LinkTable\" = 'Products' AND \"LinkID\" = :ID",
              "DELETE FROM \"EditHistory\" WHERE \"LinkTable\" = 'Products' AND \"LinkID\" = :ID"})
            Side().Exec(QString::fromUtf8(sql), id);
    }
    // The insert does nothing when the id already exists, and the update then sets name, code and
    // status in either case, so a product renamed by an earlier test starts afresh.
    void PutProduct(int aID, const QString &aName, const QString &aCode)
    {
        const TEngineParams p{
            {QStringLiteral("ID"), aID}, {QStringLiteral("N"), aName}, {QStringLiteral("C"), aCode}};
        Side().Exec(QStringLiteral("INSERT IGNORE INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, :N)"), p);
        Side().Exec(
            QStringLiteral("UPDATE \"Products\" SET \"Name\" = :N, \"ProdCode\" = :C, \"StatusID\" = 10451 "
                           "WHERE \"ID\" = :ID"),
            p);
    }
    // The business object has to stand on the record first, because the specification is looked up
    // from its dataset. Opening another product moves the same business object.
    TProductSpecification *Open(int aID)
    {
        Products->SetID(aID);
        return TProductSpecification::Of(Products->Dataset());
    }
    // The query must contain :ID, which is bound to the product worked on unless another id is
    // given.
    int Count(const QString &aSQL, int aID = Prod)
    {
        return Value(aSQL, {{QStringLiteral("ID"), aID}}).toInt();
    }
    // Reads the stored level for the product worked on. The tests tell a missing row by an invalid
    // QVariant, so check isValid() where the row itself is in question: toInt() gives 0 for a
    // missing row and for a NULL level alike.
    QVariant Level(int aAllergen)
    {
        return Value(
            QStringLiteral("SELECT \"RiskLevelID\" FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :P AND "
                           "\"AllergenRisksID\" = :A"),
            {{QStringLiteral("P"), Prod}, {QStringLiteral("A"), aAllergen}});
    }
    // The column name is put into the text because SQL cannot bind an identifier as a parameter;
    // only the id is bound.
    QVariant Nutritional(const char *aColumn, int aID = Prod)
    {
        return Value(QStringLiteral("SELECT \"%1\" FROM \"NutritionalDetails\" WHERE \"ID\" = :ID")
                         .arg(QLatin1String(aColumn)),
                     {{QStringLiteral("ID"), aID}});
    }
    // Opens the rapid entry, ticks each allergen's columns, and posts.
    void RapidEntry(TProductSpecification *aSpec, const QList<std::pair<int, QStringList>> &aTicks)
    {
        // Two answers are queued before the form opens, for the questions asked on the way.
        Responder.Answer(true).Answer(true);
        // The handler runs inside ShowAllergensRapidEntry below, while the dialog is up, so the
        // form's pointer is read here and not before the call. The ticks are captured by value.
        Drivers << [this, aSpec, aTicks](QDialog &) {
            TDataSet *cds = aSpec->AllergensForm->Grid->CDS;
            for (const auto &[allergen, columns] : aTicks) {
                // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not
                // compile in a handler that returns int.
                EXPECT_TRUE(cds->Locate(QStringLiteral("ID"), allergen)) << allergen;
                cds->Edit();
                // The columns are ticked in the order given. {None, Present} therefore ticks "Does
                // Not Contain" first and then the risk that must take it away.
                for (const QString &c : columns)
                    cds->FieldByName(c)->SetAsBoolean(true);
                cds->Post();
                if (columns.contains(None) && columns.size() > 1) {
                    EXPECT_FALSE(cds->FieldByName(None)->AsBoolean())
                        << "a risk ticked unticks \"Does Not Contain\"";
                }
            }
            // The form's own Post button does the writing; Accepted only ends the dialog.
            aSpec->AllergensForm->tbPost->click();
            return int(QDialog::Accepted);
        };
        aSpec->ShowAllergensRapidEntry();
    }
    // Owned by the list of business objects. After FreeBOs it must be fetched again, as the button
    // test does.
    TvqBusinessObject *Products = nullptr;
    // Titles of the search forms asked for. Empty means that the method stopped before it let the
    // user pick.
    QStringList Picks;
};

// Rows of the EU list are written with or without a level, other risks only when a real risk is
// ticked. The allergens with ids 1 and 3 show up as the GlutenID and MilkID columns of
// NutritionalDetails.
TEST_F(SpecTest, RapidEntryWritesEveryEURowAndRiskyOthersAndARepeatReplaces)
{
    // Three risks outside the EU list: one gets a risk tick, one only "Does Not Contain", and one
    // no tick at all.
    Side().Exec(QStringLiteral("INSERT INTO \"AllergenRisks\" (\"ID\", \"Type\", \"Name\") VALUES (7300901, "
                               "'3. Site', 'Cocoa dust'), (7300902, '3. Site', 'Lupin flour'), (7300903, "
                               "'3. Site', 'Mustard seed')"));
    TProductSpecification *spec = Open(Prod);
    ASSERT_TRUE(spec);
    // The product starts without a NutritionalDetails row, so the entry has to create it before it
    // can set the columns.
    ASSERT_EQ(Nutritional("ID"), QVariant());
    RapidEntry(spec, {{1, {None, Present}},
                      {3, {None}},
                      {2500501, {Present, Warehouse}},
                      {OtherRisk, {Adjacent}},
                      {OtherQuiet, {None}}});
    EXPECT_EQ(Nutritional("ID").toInt(), Prod) << "made before its columns are set";
    EXPECT_EQ(Nutritional("GlutenID").toInt(), rlPresentInProduct);
    EXPECT_EQ(Nutritional("MilkID").toInt(), rlDoesNotContain);
    EXPECT_TRUE(Nutritional("NutsID").isNull()) << "no level is NULL, never 0";
    EXPECT_EQ(Level(2500501).toInt(), rlPresentInProduct);
    EXPECT_EQ(Level(OtherRisk).toInt(), rlAdjacentProductionLine);
    // Neither "Does Not Contain" alone nor an unticked row earns a record for a risk outside the
    // EU list.
    EXPECT_FALSE(Level(OtherQuiet).isValid());
    EXPECT_FALSE(Level(OtherNone).isValid());
    // 14 EU rows and the one site risk with a real level make 15. Two of them, 2500501 and
    // OtherRisk, carry a level, which leaves 13 with NULL.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :ID")),
              15);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :ID AND "
                             "\"RiskLevelID\" IS NULL")),
        13);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Done: 15 records inserted")));
    const QString memo =
        Value(QStringLiteral("SELECT \"Memo\" FROM \"Comments\" WHERE \"LinkTable\" = "
                             "'Products' AND \"LinkID\" = :ID AND \"Name\" = 'AllergenUpdate'"),
              {{QStringLiteral("ID"), Prod}})
            .toString();
    EXPECT_TRUE(memo.endsWith(QStringLiteral(". 15 records inserted"))) << memo.toStdString();
    // The form object outlives its dialog, so its button can still be read here; it is disabled
    // after a successful post.
    EXPECT_FALSE(spec->AllergensForm->tbPost->isEnabled());

    // Only the EU rows this time: the earlier rows go, none is doubled.
    Responder.Asked.clear();
    RapidEntry(spec, {});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :ID")),
              14);
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).contains(QStringLiteral("Done: 14 records inserted")));
    // The columns are replaced like the rows: without a tick this time, the level of the first
    // entry goes back to NULL.
    EXPECT_TRUE(Nutritional("GlutenID").isNull());
}

// The first entry succeeds, then a trigger refuses one row of the second. Removing the old rows,
// inserting the new ones and setting the nutritional columns must all be undone together.
TEST_F(SpecTest, ARefusedRowLeavesTheProductsAllergensAsTheyWere)
{
    Side().Exec(QStringLiteral("INSERT INTO \"AllergenRisks\" (\"ID\", \"Type\", \"Name\") VALUES (7300901, "
                               "'3. Site', 'Cocoa dust')"));
    TProductSpecification *spec = Open(Prod);
    RapidEntry(spec, {{2500502, {SameLine}}});
    ASSERT_EQ(Level(2500502).toInt(), rlSameProductionLine);
    // Only the row for risk 7300901 is refused, so the other rows of the same entry would go in by
    // themselves. SQLSTATE 45000 is the general state for errors raised by user code, and its text
    // must reach the user's message.
    Side().Exec(
        QStringLiteral("CREATE TRIGGER \"AllergenRiskItems_TestRefusal\" BEFORE INSERT ON "
                       "\"AllergenRiskItems\" FOR EACH ROW BEGIN IF NEW.\"AllergenRisksID\" = 7300901 THEN "
                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused for the test'; END IF; END"));
    // Forgets the messages of the first entry; its "records inserted" would otherwise fail the
    // last check of this test.
    Responder.Asked.clear();
    RapidEntry(spec, {{1, {Present}}, {OtherRisk, {Present}}});
    // The second entry has no tick for this allergen, so its level can only come from the row kept
    // from the first.
    EXPECT_EQ(Level(2500502).toInt(), rlSameProductionLine) << "the product's rows are kept";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :ID")),
              14);
    // Allergen 1 was ticked in the refused entry, so a level here would mean that the columns were
    // saved without the rows.
    EXPECT_TRUE(Nutritional("GlutenID").isNull());
    EXPECT_FALSE(Told(TvqDialogKind::Message).filter(QStringLiteral("refused for the test")).isEmpty());
    EXPECT_TRUE(Told(TvqDialogKind::TimedMessage).filter(QStringLiteral("records inserted")).isEmpty());
}

// Each default action is triggered twice from the completion grid: the first call fills the empty
// table, the second must meet the existing rows and only report.
TEST_F(SpecTest, CompletionGridAndDefaultsThatNeverOverwrite)
{
    // The oats hold the allergen as present. The product has no allergen row of its own, so its
    // default level has to come through the ingredient.
    Side().Exec(QStringLiteral("INSERT INTO \"AllergenRiskItems\" (\"ProductsID\", \"AllergenRisksID\", "
                               "\"RiskLevelID\") VALUES (:I, 2500503, 1463357)"),
                {{QStringLiteral("I"), Oats}});
    Side().Exec(QStringLiteral("INSERT INTO \"ProductInputs\" (\"ProductsID\", \"IngredientsID\", "
                               "\"PercentIngredient\") VALUES (:P, :I, 1)"),
                {{QStringLiteral("P"), Prod}, {QStringLiteral("I"), Oats}});
    TProductSpecification *spec = Open(Prod);
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"ProductsID\" = :ID");
    // Capturing by reference is sound because the handler runs inside CheckCompletion below, while
    // the locals are still alive.
    Drivers << [&](QDialog &) {
        TvqQuery *q = spec->CompletionGrid->Grid->Q();
        EXPECT_EQ(q->RecordCount(), 5);
        EXPECT_TRUE(spec->CompletionGrid->windowTitle().contains(QStringLiteral("\"Oat Crunch\"")));
        TvqPopupMenu *actions = spec->CompletionGrid->MainToolbar->pmActions;
        for (int twice = 0; twice < 2; ++twice) {
            actions->ItemByCaption(QStringLiteral("Add Default Allergens"))->trigger();
            actions->ItemByCaption(QStringLiteral("Add Default Physical Parameters"))->trigger();
        }
        return int(QDialog::Accepted);
    };
    spec->CheckCompletion();
    EXPECT_EQ(Level(2500503).toInt(), rlPresentInProduct) << "present in an ingredient";
    // One row after two calls shows that the second call neither doubled nor replaced the first;
    // the three physical parameters show the same.
    EXPECT_EQ(Count(rows.arg(QStringLiteral("AllergenRiskItems"))), 1);
    EXPECT_EQ(Count(rows.arg(QStringLiteral("PhysicalParameterItems"))), 3);
    const QStringList told = Told(TvqDialogKind::Message);
    EXPECT_TRUE(
        told.contains(QStringLiteral("Allergens already entered for this product ... cannot overwrite")));
    EXPECT_TRUE(told.contains(
        QStringLiteral("Physical Params already entered for this product ... cannot overwrite")));
}

// Goes through the copies at level 49, where the partial ones are refused, then at level 50, and
// ends with the full copy, done and cancelled. Later steps build on the values left by earlier
// ones, so the order matters.
TEST_F(SpecTest, CopiesFromThePickedProductUnderTheSecurityLevels)
{
    // The two products differ in every column set here, so each later check shows which product a
    // value came from.
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"NutritionalDetails\" (\"ID\", \"NutriFat\", \"ChemPH\", \"MicroTVC\", "
                    "\"GlutenID\") VALUES (:S, 5, 4.5, 'from the model', 1463355), (:P, 9, 7, NULL, NULL)"),
                {{QStringLiteral("S"), Source}, {QStringLiteral("P"), Prod}});
    // Different allergens on each side tell a replacement from an addition: after the copy 2500502
    // must be there and 2500505 gone.
    Side().Exec(QStringLiteral("INSERT INTO \"AllergenRiskItems\" (\"ProductsID\", \"AllergenRisksID\", "
                               "\"RiskLevelID\") VALUES (:S, 2500502, 725064), (:P, 2500505, 1463357)"),
                {{QStringLiteral("S"), Source}, {QStringLiteral("P"), Prod}});
    Side().Exec(
        QStringLiteral("INSERT INTO \"PhysicalParameterItems\" (\"ProductsID\", \"PhysicalParametersID\", "
                       "\"Target\") VALUES (:S, 2500601, 10), (:P, 2500602, 3)"),
        {{QStringLiteral("S"), Source}, {QStringLiteral("P"), Prod}});
    TProductSpecification *spec = Open(Prod);
    // Joins the ids into one string, so a single comparison shows both that the new row came and
    // that the old one went.
    const QString physical = QStringLiteral("SELECT GROUP_CONCAT(\"PhysicalParametersID\") FROM "
                                            "\"PhysicalParameterItems\" WHERE \"ProductsID\" = :ID");

    // One below the level needed. Each of the three methods must refuse with the message, which
    // makes the count 3, and before the search form opens, which leaves Picks empty.
    DBObject()->FSecurityLevel = 49;
    spec->CopyNutritionalsAndAllergens();
    spec->CopyPhysicalParameters();
    spec->SetMicrosToDefaults();
    EXPECT_EQ(Told(TvqDialogKind::Message)
                  .count(QStringLiteral("You do not have adequate security to edit "
                                        "Nutritionals")),
              3);
    EXPECT_TRUE(Picks.isEmpty());
    EXPECT_EQ(Level(2500505).toInt(), rlPresentInProduct);

    DBObject()->FSecurityLevel = 50;
    Responder.Answer(true);
    spec->CopyNutritionalsAndAllergens();
    EXPECT_EQ(Picks, QStringList{QStringLiteral("PICK PRODUCT TO COPY FROM")});
    // This copy takes the chemical, micro and allergen columns but not NutriFat, so 9 stays
    // although the source has 5.
    EXPECT_EQ(Nutritional("NutriFat").toDouble(), 9.0) << "the Nutri fields stay";
    EXPECT_EQ(Nutritional("ChemPH").toDouble(), 4.5);
    EXPECT_EQ(Nutritional("MicroTVC").toString(), QStringLiteral("from the model"));
    EXPECT_EQ(Nutritional("GlutenID").toInt(), rlSameProductionLine);
    EXPECT_EQ(Level(2500502).toInt(), rlAdjacentProductionLine);
    EXPECT_FALSE(Level(2500505).isValid());
    // Physical parameters are a copy of their own; the one before must leave 2500602 in place.
    EXPECT_EQ(Value(physical, {{QStringLiteral("ID"), Prod}}).toString(), QStringLiteral("2500602"));

    Responder.Answer(true);
    spec->CopyPhysicalParameters();
    EXPECT_EQ(Value(physical, {{QStringLiteral("ID"), Prod}}).toString(), QStringLiteral("2500601"));

    // The full copy asks no level of its own, and takes the Nutri fields too.
    DBObject()->FSecurityLevel = 49;
    Responder.Answer(true);
    spec->CopyAllFromProduct();
    // The source's 5 replaces the 9 that the narrower copy had left.
    EXPECT_EQ(Nutritional("NutriFat").toDouble(), 5.0);

    // Cancelled in the search form: nothing is copied.
    DataHooks->SearchForm = [](const QString &, const QString &) {
        TvqSearchFormResult r;
        r.Cancelled = true;
        return r;
    };
    // After the full copy both products hold 5, and another copy would not show. With 8 set first,
    // a copy made despite the cancel would bring back 5.
    Side().Exec(QStringLiteral("UPDATE \"NutritionalDetails\" SET \"NutriFat\" = 8 WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), Prod}});
    Responder.Answer(true);
    spec->CopyAllFromProduct();
    EXPECT_EQ(Nutritional("NutriFat").toDouble(), 8.0);
}

// Prod has no NutritionalDetails row and Source has one, so the loop covers both creating the row
// and updating it.
TEST_F(SpecTest, DefaultMicrosWithAndWithoutNutritionalDetails)
{
    DBObject()->FSecurityLevel = 50;
    for (const int id : {Prod, Source}) {
        if (id == Source)
            Side().Exec(
                QStringLiteral("INSERT INTO \"NutritionalDetails\" (\"ID\", \"MicroTVC\", \"NutriFat\") "
                               "VALUES (:ID, 'old', 6)"),
                {{QStringLiteral("ID"), id}});
        TProductSpecification *spec = Open(id);
        Responder.Answer(true);
        spec->SetMicrosToDefaults();
        EXPECT_EQ(Nutritional("MicroTVC", id).toString(), QStringLiteral("<100000 cfu/g")) << id;
        EXPECT_EQ(Nutritional("MicroListeria", id).toString(), QStringLiteral("Absent in 25 g")) << id;
    }
    // The existing row is updated in place: its micro value changes and its fat value stays.
    EXPECT_EQ(Nutritional("NutriFat", Source).toDouble(), 6.0);
}

// Catches the file addresses the program asks the desktop to open, so that no viewer starts during
// the test. QDesktopServices calls the slot by its name as text, hence the Q_OBJECT macro and the
// moc include at the end of the file.
class TOpened : public QObject
{
    Q_OBJECT
  public:
    QList<QUrl> Urls;
  public slots:
    void Open(const QUrl &aUrl) { Urls << aUrl; }
};

// The dash makes pdftotext write to standard output. The tool has to be installed: when it cannot
// start, the text is empty and the caller's checks for words fail.
QString PdfText(const QString &aFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {aFile, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs the generation twice, first with the folder blocked and then free, so that the failed run
// is shown to leave nothing that hinders the next.
TEST_F(SpecTest, SpecificationPdfInTheProductsFolderWithEveryAllergenLevel)
{
    Side().Exec(QStringLiteral("INSERT INTO \"ProductInputs\" (\"ProductsID\", \"IngredientsID\", "
                               "\"PercentIngredient\") VALUES (:P, :O, 0.75), (:P, :H, 0.25)"),
                {{QStringLiteral("P"), Prod}, {QStringLiteral("O"), Oats}, {QStringLiteral("H"), Honey}});
    Side().Exec(
        QStringLiteral("INSERT INTO \"NutritionalDetails\" (\"ID\", \"GlutenID\", \"MilkID\") VALUES (:P, "
                       "1463357, 1467246)"),
        {{QStringLiteral("P"), Prod}});
    // The third row has a NULL level on purpose; it must be printed as "No level" and not left
    // out.
    Side().Exec(QStringLiteral("INSERT INTO \"AllergenRiskItems\" (\"ProductsID\", \"AllergenRisksID\", "
                               "\"RiskLevelID\") VALUES (:P, 2500501, 1463355), (:P, 2500503, 1466409), "
                               "(:P, 2500504, NULL)"),
                {{QStringLiteral("P"), Prod}});
    // The folder is named after the product code, here OC-1, below the test's own directory.
    const QString folder = Dir.path() + QStringLiteral("/Reports/PDFs/Products/OC-1");
    // A file where the folder should be: the first run cannot make it.
    QDir().mkpath(Dir.path() + QStringLiteral("/Reports/PDFs/Products"));
    // An empty file under the folder's name makes creating the directory fail.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TProductSpecification *spec = Open(Prod);
    TOpened opened;
    // Set before the failing run as well, so that the empty list of addresses proves nothing was
    // opened then.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    const auto accept = [](QDialog &) { return int(QDialog::Accepted); };
    Drivers << accept;
    spec->GenerateSpecification();
    // The flag must be cleared after a failure just as after a success.
    EXPECT_FALSE(spec->Generating);
    EXPECT_FALSE(Told(TvqDialogKind::Message).filter(QStringLiteral("Unable to create folder")).isEmpty());
    EXPECT_TRUE(opened.Urls.isEmpty());
    ASSERT_TRUE(QFile::remove(folder));

    Drivers << accept;
    spec->GenerateSpecification();
    // The handler is taken off while its receiver, a local object, still exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_FALSE(spec->Generating);
    const QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")});
    // Exactly one file: the failed run could leave none, as its folder did not exist.
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(QFileInfo(spec->SpecificationFileName).absolutePath(), QFileInfo(folder).absoluteFilePath());
    ASSERT_EQ(opened.Urls.size(), 1);
    EXPECT_EQ(opened.Urls[0].toLocalFile(), spec->SpecificationFileName);
    const QString text = PdfText(folder + u'/' + pdfs[0]);
    // The ingredient shares are stored as fractions, 0.75 and 0.25, and printed as percentages,
    // hence "75" and "25". Upper and lower case are ignored in the comparison.
    for (const char *expected :
         {"Oat Crunch (OC-1)", "Rolled Oats (RO-1)", "Heather Honey (HH-1)", "75", "25",
          "Cereals containing gluten", "Handled on Same Production Line", "Stored In Same Warehouse",
          "No level", "Gluten", "Present in Product", "Milk", "Does Not Contain"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected), Qt::CaseInsensitive)) << expected;
    // One entry after two runs: the run that failed must not be logged as printed.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"Comments\" WHERE \"LinkTable\" = 'Products' AND "
                                   "\"LinkID\" = :ID AND \"Name\" = 'Product Spec printed.'")),
              1);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'Products' AND "
                             "\"LinkID\" = :ID AND \"ChangeType\" = 'Product Specification'")),
        1);
}

// Goes the user's whole way: the menu entry is clicked, the PDF is made, an organisation is picked
// from the list, and the mail is read back from Communications.
TEST_F(SpecTest, TheEmailedSpecificationIsQueuedWithItsFileForThePickedOrganisation)
{
    const int buyer = 7300801;
    PutCustomer(buyer, QStringLiteral("Oat Buyers Ltd"));
    PutEmail(7300811, buyer, QStringLiteral("qa@oatbuyers.example"));
    // Clear does not touch Communications, so mails of earlier runs are removed here; the test
    // expects exactly one.
    Side().Exec(QStringLiteral(
                    "DELETE FROM \"Communications\" WHERE \"LinkTable\" = 'Products' AND \"LinkID\" = :ID"),
                {{QStringLiteral("ID"), Prod}});
    TProductSpecification *spec = Open(Prod);
    TOpened opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    Responder.Answer(true);
    // The handlers are used in the order queued: this one accepts the first dialog, the next one
    // works the organisations' list.
    Drivers << [](QDialog &) { return int(QDialog::Accepted); };
    // The organisations' list: the person types part of the name and takes the one left with Enter.
    Drivers << [](QDialog &aDialog) {
        auto *list = qobject_cast<TvqSearchableListForm *>(&aDialog);
        if (!list) {
            ADD_FAILURE() << "Expected the organisations' list, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        // The list has to be visible before it can take the focus and the typed keys.
        aDialog.show();
        list->SearchableList->setFocus();
        QTest::keyClicks(list->SearchableList, QStringLiteral("oat buyers"));
        QTest::qWait(400); // the list refills 150 ms after the last key
        EXPECT_EQ(list->Count(), 1);
        QTest::keyClick(list->SearchableList, Qt::Key_Return);
        // Enter must close the list by itself. The dialog's own result is returned, not a fixed
        // Accepted, so a list that did not accept is not hidden.
        EXPECT_FALSE(aDialog.isVisible());
        return aDialog.result();
    };
    auto *form = dynamic_cast<TProductsFF *>(Products->HolderForm());
    ASSERT_TRUE(form);
    form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->pmSpecifications);
    // popup() returns at once, unlike exec(), so the test can go on and click in the open menu.
    form->pmSpecifications->popup(form->mapToGlobal(QPoint(10, 10)));
    QAction *email = form->pmSpecifications->ItemByCaption(QStringLiteral("Email Product Specification PDF"));
    ASSERT_TRUE(email);
    // Clicks the entry where it is drawn instead of triggering the action, so the menu's own
    // handling is tested too. Both queued dialogs run within this call.
    QTest::mouseClick(form->pmSpecifications, Qt::LeftButton, {},
                      form->pmSpecifications->actionGeometry(email).center());
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::PickID).isEmpty()) << "picked in the window, not asked";
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const TEngineResult mail = Side().Query(
        QStringLiteral("SELECT \"Title\", \"FileAttachments\", \"WhoToList\", \"OrganisationsID\", "
                       "\"PlainContent\" FROM \"Communications\" WHERE \"LinkTable\" = 'Products' AND "
                       "\"LinkID\" = :ID"),
        {{QStringLiteral("ID"), Prod}});
    ASSERT_EQ(mail.Rows.size(), 1);
    EXPECT_EQ(mail.Rows[0][0].toString(), QStringLiteral("Product Specification \"Oat Crunch\""));
    // The attachment's path is stored within double quotes.
    EXPECT_EQ(mail.Rows[0][1].toString(), u'"' + spec->SpecificationFileName + u'"');
    EXPECT_TRUE(QFileInfo::exists(spec->SpecificationFileName));
    EXPECT_TRUE(mail.Rows[0][2].toString().contains(QStringLiteral("qa@oatbuyers.example")));
    EXPECT_EQ(mail.Rows[0][3].toInt(), buyer);
    EXPECT_TRUE(mail.Rows[0][4].toString().startsWith(QStringLiteral("Dear Sir / Madam,")));
}

// The code "../x" would lead from the Products folder up to PDFs/x. The run must end with a
// message, without that folder and without an entry in Comments.
TEST_F(SpecTest, ACodeThatLeavesTheFolderIsRefused)
{
    PutProduct(Prod, QStringLiteral("Oat / Crunch \"漢字\""), QStringLiteral("../x"));
    TProductSpecification *spec = Open(Prod);
    Drivers << [](QDialog &) { return int(QDialog::Accepted); };
    spec->GenerateSpecification();
    EXPECT_FALSE(spec->Generating);
    EXPECT_FALSE(Told(TvqDialogKind::Message).filter(QStringLiteral("cannot name a folder")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + QStringLiteral("/Reports/PDFs/x")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM \"Comments\" WHERE \"LinkTable\" = 'Products' AND "
                                   "\"LinkID\" = :ID")),
              0);
    // Clear leaves the Products row in place, so the ordinary name and code are put back.
    PutProduct(Prod, QStringLiteral("Oat Crunch"), QStringLiteral("OC-1"));
}

TEST_F(SpecTest, TheSpecificationsButtonFromLevel51)
{
    // The two levels on either side of the limit.
    for (const int level : {50, 51}) {
        DBObject()->FSecurityLevel = level;
        // The business objects are built anew after the level changes, so that the form is made
        // under it. This frees the object fetched in SetUp, and the pointer must be renewed before
        // use.
        BusinessObjectList()->FreeBOs();
        BusinessObjectList()->CreateBOsFromDB();
        Products = BusinessObjectByName(QStringLiteral("Products"));
        Products->SetID(Prod);
        auto *form = dynamic_cast<TProductsFF *>(Products->HolderForm());
        ASSERT_TRUE(form) << level;
        form->show();
        QCoreApplication::processEvents();
        form->LoadCustomControlsAndRTTIMethods();
        EXPECT_EQ(form->MainToolbar->ButtonByCaptionExists(QStringLiteral("&Specifications")), level == 51)
            << level;
        EXPECT_TRUE(form->ContinuousImprovementAdded);
        if (level == 51) {
            QStringList captions;
            // Separators are noted as "-", so the comparison covers the grouping and the order of
            // the menu as well as its texts.
            for (QAction *a : form->pmSpecifications->actions())
                captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            EXPECT_EQ(captions,
                      (QStringList{"Generate Product Specification PDF", "Email Product Specification PDF",
                                   "-", "Show Allergens Rapid Entry Form",
                                   "Copy Nutritional, Allergen, Phys Param Settings from a Product You Pick",
                                   "Copy Nutritionals and Allergens from a Product",
                                   "Copy Physical Parameters from a Product", "Set Micros to default values",
                                   "-", "Check Product Completion"}));
        }
    }
}

// The record is linked to SalesInvoices, and the lookup must offer just the categories for that
// table.
TEST_F(SpecTest, CIFormListsTheCategoriesOfItsTable)
{
    const int ci = Value(QStringLiteral("INSERT INTO \"CIS\" (\"LinkTable\", \"LinkID\", \"Name\") VALUES "
                                        "('SalesInvoices', 1, 'Late van') RETURNING \"ID\""))
                       .toInt();
    TvqBusinessObject *cis = BusinessObjectByName(QStringLiteral("CIS"));
    ASSERT_TRUE(cis);
    cis->SetID(ci);
    auto *form = dynamic_cast<TCISFF *>(cis->HolderForm());
    ASSERT_TRUE(form);
    form->show();
    QCoreApplication::processEvents();
    form->LoadCustomControlsAndRTTIMethods();
    ASSERT_TRUE(form->CategoryLookup);
    TvqDBSearchableIDCombo *combo = form->CategoryLookup->SearchableCombo;
    // The list is read while dropped down; blank entries are skipped in the loop, so only real
    // categories are compared.
    combo->DropDown();
    QStringList items;
    for (int i = 0; i < combo->SearchableList->count(); ++i)
        if (!combo->SearchableList->item(i)->text().trimmed().isEmpty())
            items << combo->SearchableList->item(i)->text().trimmed();
    combo->CloseUpPopup(true);
    EXPECT_EQ(items, (QStringList{"Delivery Problem", "Paperwork Error", "Product Quality"}));
    // The people it names are picked from the staff, by name.
    for (const char *field : {"StaffNotifyingID", "StaffResponsibleID"})
        EXPECT_TRUE(form->findChild<TvqDBLookup *>(QStringLiteral("People%1BOLU").arg(QLatin1String(field))))
            << field;
    Side().Exec(QStringLiteral("DELETE FROM \"CIS\" WHERE \"ID\" = :ID"), {{QStringLiteral("ID"), ci}});
}

// The action has to be a report on the current record, and running it must print for exactly the
// record the form stands on.
TEST_F(SpecTest, CommunicationsFormPrintsTheLetterOfItsRecord)
{
    const int mail = Value(QStringLiteral("INSERT INTO \"Communications\" (\"Title\", \"Outgoing\") VALUES "
                                          "('Letter to a buyer', 1) RETURNING \"ID\""))
                         .toInt();
    TvqBusinessObject *comms = BusinessObjectByName(QStringLiteral("Communications"));
    ASSERT_TRUE(comms);
    comms->SetID(mail);
    auto *form = dynamic_cast<TCommunicationsFF *>(comms->HolderForm());
    ASSERT_TRUE(form);
    form->show();
    QCoreApplication::processEvents();
    form->LoadCustomControlsAndRTTIMethods();
    TvqAction *letter = comms->ActionsList->ActionByCaption(QStringLiteral("Print Letter"));
    ASSERT_TRUE(letter);
    EXPECT_EQ(letter->ActionType, atReport);
    EXPECT_EQ(letter->ActionTarget, atRecord);
    // The handler is called directly with the action as its sender. Printed then holds the
    // report's caption followed by the record's id.
    letter->OnExecute(letter);
    EXPECT_EQ(Printed, QStringList{QStringLiteral("Print Letter %1").arg(mail)});
    TvqLiveQuery *q = comms->Dataset();
    // An edit still open is cancelled before the row is deleted underneath it with plain SQL.
    if (q->State() == dsEdit)
        q->Cancel();
    Side().Exec(QStringLiteral("DELETE FROM \"Communications\" WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), mail}});
}

} // namespace

#include "test_uProductSpecification.moc"
