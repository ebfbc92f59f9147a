// What the product specification costs on the tests' server: the rapid entry's post of 200
// allergen rows (each ticked) against the same deletes, updates and inserts as prepared
// statements in one transaction, printed as "allergens_post_200" (goal at most 1.5); and the
// specification PDF of a product with 50 ingredients and 30 allergen rows, "spec_pdf_ms" (goal
// under 2,000 ms).
#include "app/uProductSpecification.h"
#include "bench/app_fixture.h"
#include "controls/uBaseInputForm.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uBOGrids.h"
#include "forms/uGridForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "tests/support/ServerFixture.h"
#include "views/uReports.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

namespace {

// Three separate ID ranges, so the seeded rows never collide: the product itself, ingredients
// 7400100 to 7400149, and site allergens 7400500 to 7400680.
const int Product = 7400001;
const int FirstIngredient = 7400100;
const int FirstAllergen = 7400500;

class TOpened : public QObject
{
    Q_OBJECT
  public slots:
    void Open(const QUrl &) {}
};

} // namespace

int main(int argc, char **argv)
{
    TBenchProcess process(argc, argv);
    const QString db = StartAppBench(QStringLiteral("benchspec"), true);
    if (db.isEmpty())
        return 1;
    // Holds the reports for this run and is deleted with its contents when main returns.
    QTemporaryDir dir;
    ReportsList()->SetReportPath(dir.path() + QStringLiteral("/Reports/"));
    TOpened opened;
    // Only a pointer to the handler is kept, so "opened" must live until the handler is unset at
    // the end.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    const auto side = TestConnection(db);
    side->Exec(
        QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\", \"ProdCode\") VALUES (:ID, 'Bench Bar', "
                       "'BB-1')"),
        {{QStringLiteral("ID"), Product}});
    // 181 allergens of the site besides the 5 factory and 14 EU rows: 200 grid rows.
    for (int i = 0; i < 181; ++i)
        side->Exec(QStringLiteral(
                       "INSERT INTO \"AllergenRisks\" (\"ID\", \"Type\", \"Name\") VALUES (:ID, '3. Site', "
                       ":N)"),
                   {{QStringLiteral("ID"), FirstAllergen + i},
                    {QStringLiteral("N"), QStringLiteral("Site %1").arg(i)}});
    // Fifty ingredients at 0.02 each add up to 1, the whole of the product.
    for (int i = 0; i < 50; ++i) {
        side->Exec(
            QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\", \"ProdCode\") VALUES (:ID, :N, :C)"),
            {{QStringLiteral("ID"), FirstIngredient + i},
             {QStringLiteral("N"), QStringLiteral("Ingredient %1").arg(i)},
             {QStringLiteral("C"), QStringLiteral("I-%1").arg(i)}});
        side->Exec(QStringLiteral("INSERT INTO \"ProductInputs\" (\"ProductsID\", \"IngredientsID\", "
                                  "\"PercentIngredient\") VALUES (:P, :I, 0.02)"),
                   {{QStringLiteral("P"), Product}, {QStringLiteral("I"), FirstIngredient + i}});
    }
    BusinessObjectList()->CreateBOsFromDB();
    TvqBusinessObject *products = BusinessObjectByName(QStringLiteral("Products"));
    if (!products) {
        std::fprintf(stderr, "no Products business object\n");
        return 1;
    }
    products->SetID(Product);
    TProductSpecification *spec = TProductSpecification::Of(products->Dataset());

    // Both are set inside the runner below, which captures them by reference.
    qint64 framework = 0;
    int rows = 0;
    // Stands in for the modal loop of the rapid entry's form. The work is done in here because the
    // form and its grid are there to be filled at this point.
    InputFormModalRunner() = [&](QDialog &) {
        TDataSet *cds = spec->AllergensForm->Grid->CDS;
        rows = cds->RecordCount();
        // Ticking the rows is preparation and stays outside the timing; each row needs its own
        // Edit and Post to keep the tick in the grid's dataset.
        for (cds->First(); !cds->Eof(); cds->Next()) {
            cds->Edit();
            cds->FieldByName(QStringLiteral("Present in Product"))->SetAsBoolean(true);
            cds->Post();
        }
        process.Responder.Answer(true);
        QElapsedTimer t;
        t.start();
        // The only call inside the framework figure.
        spec->PostAllergens();
        framework = t.elapsed();
        return int(QDialog::Accepted);
    };
    process.Responder.Answer(true);
    // The runner must be in place before this call, which leads into it; the framework time is
    // known once it returns.
    spec->ShowAllergensRapidEntry();

    // The same work as prepared statements in one transaction.
    TEngineConnection *c = DBObject()->Connection();
    // Read before the clock starts, so the raw figure holds only the writes and their transaction.
    const TEngineResult risks = c->Query(QStringLiteral("SELECT \"ID\", \"Type\" FROM \"AllergenRisks\""));
    QElapsedTimer t;
    t.start();
    c->Begin();
    // Clears the product's rows first, so the inserts below don't add to those of an earlier post.
    c->Exec(QStringLiteral("DELETE FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :P"),
            {{QStringLiteral("P"), Product}});
    // Ordered by allergen ID, from 1: ID 3 takes factory[2], the MilkID column.
    const QStringList factory{"GlutenID", "NutsID", "MilkID", "SesameID", "SoybeansID"};
    for (const auto &row : risks.Rows) {
        const int id = row[0].toInt();
        // Factory allergens are columns of the product's NutritionalDetails row, the others rows
        // of their own. The ID range check also keeps the index within the five names.
        if (row[1].toString() == QLatin1String("1. Factory Managed") && id >= 1 && id <= 5)
            c->Exec(QStringLiteral("UPDATE \"NutritionalDetails\" SET \"%1\" = 1463357 WHERE \"ID\" = :P")
                        .arg(factory[id - 1]),
                    {{QStringLiteral("P"), Product}});
        else
            c->Exec(QStringLiteral("INSERT INTO \"AllergenRiskItems\" (\"ProductsID\", \"AllergenRisksID\", "
                                   "\"RiskLevelID\") VALUES (:P, :A, 1463357)"),
                    {{QStringLiteral("P"), Product}, {QStringLiteral("A"), id}});
    }
    c->Commit();
    // At least 1 ms, as elapsed() gives whole milliseconds and this is the divisor of the ratio.
    const qint64 raw = std::max<qint64>(1, t.elapsed());

    // 30 allergen rows for the PDF.
    side->Exec(
        QStringLiteral("DELETE FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :P AND \"AllergenRisksID\" "
                       ">= :F"),
        {{QStringLiteral("P"), Product}, {QStringLiteral("F"), FirstAllergen + 16}});
    // The delete above leaves site IDs up to FirstAllergen + 15, so 16 rows, and the 14 EU rows
    // make 30. The runner is replaced because the first one would tick and post the allergens
    // again and overwrite the framework time.
    InputFormModalRunner() = [](QDialog &) { return int(QDialog::Accepted); };
    t.restart();
    spec->GenerateSpecification();
    const qint64 pdf = t.elapsed();

    // Shows whether the grid really held the 200 rows that the figure is named after.
    std::printf("allergens_post_200_rows %d\n", rows);
    std::printf("allergens_post_200_framework_ms %lld\n", static_cast<long long>(framework));
    std::printf("allergens_post_200_raw_ms %lld\n", static_cast<long long>(raw));
    // For example, 300 ms against 200 ms raw prints 1.50, just at the goal.
    std::printf("RATIO allergens_post_200 %.2f\n", double(framework) / double(raw));
    std::printf("RATIO allergens_post_200_goal 1.5\n");
    std::printf("RATIO spec_pdf_ms %lld\n", static_cast<long long>(pdf));
    std::printf("RATIO spec_pdf_ms_goal 2000\n");
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    BusinessObjectList()->FreeBOs();
    EndBench();
    // Goals are only printed; a missed one doesn't change the exit code.
    return 0;
}

#include "bench_spec.moc"
