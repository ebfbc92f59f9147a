// What a generated edit layout costs: a business-object edit layout for a table of 40 columns of
// mixed types with 6 foreign keys, made over its loaded record and shown, against the same for 160
// columns with 24 foreign keys, best of five on the tests' server. Goals: 40 columns under 150 ms,
// and the cost linear in the columns (160 columns about 4 times 40). Printed as
// "RATIO layout_40_ms", "RATIO layout_160_ms" and "RATIO layout_160_over_40" with their goals.
#include "controls/uLayoutControllers.h"
#include "data/uDB.h"
#include "data/uLiveQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "tests/data/frameworkdb_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// A table of aColumns columns: every sixth a foreign key to one of the reference tables, the rest
// a round of text, whole number, money, date, date-time, flag and memo.
QString CreateTable(const QString &aTable, int aColumns, int aKeys)
{
    QStringList columns{QStringLiteral("\"ID\" INT NOT NULL"), QStringLiteral("\"Name\" VARCHAR(100) NULL")};
    QStringList keys;
    const QStringList kinds{QStringLiteral("VARCHAR(60)"),   QStringLiteral("INT"),
                            QStringLiteral("DECIMAL(14,4)"), QStringLiteral("DATE"),
                            QStringLiteral("DATETIME"),      QStringLiteral("TINYINT(1)"),
                            QStringLiteral("DOUBLE"),        QStringLiteral("LONGTEXT")};
    int made = 0;
    for (int i = 2; i < aColumns; ++i) {
        if (made < aKeys && i % 6 == 0) {
            const QString name = QStringLiteral("Ref%1ID").arg(made + 1);
            columns << QStringLiteral("\"%1\" INT NULL").arg(name);
            keys << QStringLiteral("CONSTRAINT \"%1_%2\" FOREIGN KEY (\"%2\") REFERENCES \"Ref%3\" (\"ID\")")
                        .arg(aTable, name)
                        .arg(made % 6 + 1);
            ++made;
        } else {
            columns << QStringLiteral("\"Col%1\" %2 NULL").arg(i).arg(kinds[i % kinds.size()]);
        }
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2, PRIMARY KEY (\"ID\")%3)")
        .arg(aTable, columns.join(QStringLiteral(", ")), keys.isEmpty() ? QString() : u',' + keys.join(u','));
}

qint64 Time(const QString &aTable)
{
    TvqLiveQuery q(nullptr, aTable);
    qint64 best = -1;
    for (int run = 0; run < 5; ++run) {
        QWidget holder;
        holder.resize(600, 900);
        QElapsedTimer t;
        t.start();
        q.SetID(1);
        auto *layout = new TvqBusObjDBLayout(&holder, QString());
        layout->SetDataset(&q);
        layout->LoadSettings();
        holder.show();
        layout->Arrange();
        QCoreApplication::processEvents();
        const qint64 ms = t.elapsed();
        best = best < 0 ? ms : std::min(best, ms);
        delete layout;
        q.Close();
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString db = CreateTestDatabase(QStringLiteral("benchlayout"));
    ConnectDBObjectToTestServer(db, QStringLiteral("Administrator"), QStringLiteral("bench-signature"));
    if (!DBObject()->Connected()) {
        std::fprintf(stderr, "not connected\n");
        return 1;
    }
    DBObject()->FSecurityLevel = 100;
    // Nothing may wait on a window here.
    TvqScriptedResponder responder;
    TvqScopedResponder scope(responder);
    const auto side = TestConnection(db);
    for (int r = 1; r <= 6; ++r) {
        side->Exec(
            QStringLiteral(
                "CREATE TABLE \"Ref%1\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(60), PRIMARY KEY (\"ID\"))")
                .arg(r));
        side->Exec(
            QStringLiteral("INSERT INTO \"Ref%1\" SELECT seq, CONCAT('Ref ', seq) FROM seq_1_to_200").arg(r));
    }
    // Each key's lookup over its own resource pair, as a configured database has them.
    for (int k = 1; k <= 24; ++k)
        side->Exec(
            QStringLiteral("INSERT INTO \"Resources\" (\"Name\", \"SQLStr\", \"SecurityLevel\") VALUES "
                           "('Ref%1LU', 'SELECT \"Name\", \"ID\" FROM \"Ref%2\" WHERE \"ID\" = %d', 0), "
                           "('Ref%1LUList', 'SELECT \"Name\", \"ID\" FROM \"Ref%2\" ORDER BY \"Name\"', 0)")
                .arg(k)
                .arg((k - 1) % 6 + 1));
    side->Exec(CreateTable(QStringLiteral("Wide40"), 40, 6));
    side->Exec(CreateTable(QStringLiteral("Wide160"), 160, 24));
    for (const char *table : {"Wide40", "Wide160"})
        side->Exec(
            QStringLiteral(
                "INSERT INTO \"%1\" (\"ID\", \"Name\", \"Ref1ID\", \"Ref2ID\") VALUES (1, 'First', 5, 7)")
                .arg(QLatin1String(table)));
    Time(QStringLiteral("Wide40")); // the first layout pays for the catalog and the caches
    const qint64 ms40 = Time(QStringLiteral("Wide40"));
    const qint64 ms160 = Time(QStringLiteral("Wide160"));
    std::printf("RATIO layout_40_ms %lld\n", static_cast<long long>(ms40));
    std::printf("RATIO layout_40_ms_goal 150\n");
    std::printf("RATIO layout_160_ms %lld\n", static_cast<long long>(ms160));
    std::printf("RATIO layout_160_over_40 %.2f\n", ms40 > 0 ? double(ms160) / double(ms40) : 0.0);
    std::printf("RATIO layout_160_over_40_goal 4\n");
    AppExiting = true;
    DBObject()->Disconnect();
    return 0;
}
