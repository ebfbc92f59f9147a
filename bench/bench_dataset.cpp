// What the dataset layer costs over the client library: opening 100,000 rows of 10 columns, and
// posting 10,000 inserts one by one, each timed against raw Connector/C calls in the same run on
// the private test server, in wall time and in the client's CPU time (all its threads; the server
// is another process); each figure the median of five repetitions. Goals: open <= 1.3x the raw fetch
// in wall time and <= 1.3x in CPU time; inserts <= 1.2x the raw inserts that read the stored row back
// (RETURNING, as the dataset posts); an open result that nobody has read yet holds at most 150 bytes
// of heap a row (measured on the rows fetched by an open).
// Both sides are timed alike: a run includes freeing what it read; setting up the table is left out.
// The inserts of one run share a transaction on both sides, so a disk flush per commit does not
// hide what the client side costs.
// Figures are printed as "RATIO <name> <value>" lines (a ratio, or <name>_ms for milliseconds).
#include "platform/dataset/EngineQuery.h"
#include "platform/engine/EngineLocalServer.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <mysql.h>

namespace {

constexpr int FetchRows = 100000;
constexpr int InsertRows = 10000;

const char *const Schema = R"(
    CREATE TABLE "Wide" (
      "ID" INT NOT NULL AUTO_INCREMENT PRIMARY KEY, "Name" VARCHAR(50) NOT NULL, "Code" CHAR(8),
      "Qty" INT NOT NULL DEFAULT 0, "Big" BIGINT, "Price" DECIMAL(12,2), "Ratio" DOUBLE, "Day" DATE,
      "Stamp" DATETIME, "Flag" TINYINT(1) NOT NULL DEFAULT 0);
    INSERT INTO "Wide" ("Name", "Code", "Qty", "Big", "Price", "Ratio", "Day", "Stamp", "Flag")
      SELECT CONCAT('Name number ', seq), LPAD(seq MOD 1000, 8, '0'), seq MOD 500, seq * 1000003,
             (seq MOD 10000) / 100, seq / 7, '2024-01-01' + INTERVAL (seq MOD 365) DAY,
             '2024-01-01 08:00:00' + INTERVAL seq MINUTE, seq MOD 2
      FROM seq_1_to_100000;
    CREATE TABLE "Inserted" LIKE "Wide";
)";

struct TBench
{
    QString Db;
    std::unique_ptr<TEngineConnection> Conn;
    MYSQL *Raw = nullptr;
};

TBench &Bench()
{
    static TBench b = [] {
        TBench t;
        // Both sides on the private server, through its socket.
        const auto admin = PrivateTestConnection();
        t.Db = CreateTestDatabase(*admin, QStringLiteral("bench"));
        t.Conn = PrivateTestConnection(t.Db);
        t.Conn->ExecuteScript(QString::fromUtf8(Schema));
        const TLocalServerOptions options = TestServerOptions();
        const QByteArray socket = TLocalServer::PathsFor(options.DatabaseFolder).Socket.toLocal8Bit();
        const QByteArray password = options.Password.toUtf8(), db = t.Db.toUtf8();
        t.Raw = mysql_init(nullptr);
        mysql_optionsv(t.Raw, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(t.Raw, "localhost", "Administrator", password.constData(), db.constData(), 0,
                                socket.constData(), 0)) {
            std::fprintf(stderr, "raw connect: %s\n", mysql_error(t.Raw));
            std::exit(1);
        }
        return t;
    }();
    return b;
}

void RawQuery(const char *sql, size_t length)
{
    if (mysql_real_query(Bench().Raw, sql, length) != 0) {
        std::fprintf(stderr, "raw query: %s\n", mysql_error(Bench().Raw));
        std::exit(1);
    }
}

void ResetInserted()
{
    Bench().Conn->Exec(QStringLiteral("TRUNCATE TABLE \"Inserted\""));
}

// The raw fetch reads every row and touches every cell's length, as any client must.
void BM_RawFetch(benchmark::State &state)
{
    MYSQL *m = Bench().Raw;
    const char sql[] = "SELECT * FROM Wide";
    for (auto _ : state) {
        RawQuery(sql, sizeof sql - 1);
        MYSQL_RES *res = mysql_use_result(m);
        const unsigned fields = mysql_num_fields(res);
        size_t rows = 0, bytes = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            for (unsigned i = 0; i < fields; ++i)
                bytes += row[i] ? lengths[i] : 0;
            ++rows;
        }
        mysql_free_result(res);
        if (rows != FetchRows)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_DataSetOpen(benchmark::State &state)
{
    TEngineQuery q;
    q.SetConnection(Bench().Conn.get());
    q.SetSQL(QStringLiteral("SELECT * FROM \"Wide\""));
    for (auto _ : state) {
        q.Open();
        if (q.RecordCount() != FetchRows || q.FieldCount() != 10)
            state.SkipWithError("wrong row count");
        q.Close();
    }
}

// readBack: each insert also returns the stored row (RETURNING), as the dataset's do.
void RawInserts(benchmark::State &state, bool readBack)
{
    MYSQL *m = Bench().Raw;
    for (auto _ : state) {
        state.PauseTiming();
        ResetInserted();
        state.ResumeTiming();
        char sql[640], name[64], escaped[132];
        RawQuery("BEGIN", 5);
        for (int i = 1; i <= InsertRows; ++i) {
            const int n = std::snprintf(name, sizeof name, "Inserted name %d", i);
            mysql_real_escape_string(m, escaped, name, static_cast<unsigned long>(n));
            const int len = std::snprintf(
                sql, sizeof sql,
                "INSERT INTO Inserted (Name, Code, Qty, Big, Price, Ratio, Day, Stamp, Flag) VALUES "
                "('%s', '%08d', %d, %lld, '%d.%02d', %.17g, '2024-03-%02d', '2024-03-%02d 10:%02d:00', %d)%s",
                escaped, i % 1000, i % 500, i * 1000003LL, i % 100, i % 100, i / 7.0, 1 + i % 28, 1 + i % 28,
                i % 60, i % 2,
                readBack ? " RETURNING ID, Name, Code, Qty, Big, Price, Ratio, Day, Stamp, Flag" : "");
            RawQuery(sql, size_t(len));
            if (readBack) {
                MYSQL_RES *res = mysql_use_result(m);
                while (mysql_fetch_row(res))
                    benchmark::DoNotOptimize(mysql_fetch_lengths(res));
                mysql_free_result(res);
            }
        }
        RawQuery("COMMIT", 6);
    }
}

void BM_RawInserts(benchmark::State &state)
{
    RawInserts(state, false);
}

void BM_RawInsertsReadBack(benchmark::State &state)
{
    RawInserts(state, true);
}

void BM_DataSetInserts(benchmark::State &state)
{
    TEngineQuery q;
    q.SetConnection(Bench().Conn.get());
    q.SetSQL(QStringLiteral("SELECT * FROM \"Inserted\" WHERE \"ID\" < 0"));
    for (auto _ : state) {
        state.PauseTiming();
        ResetInserted();
        q.Close();
        q.Open();
        TField *name = q.FieldByName(QStringLiteral("Name")), *code = q.FieldByName(QStringLiteral("Code")),
               *qty = q.FieldByName(QStringLiteral("Qty")), *big = q.FieldByName(QStringLiteral("Big")),
               *price = q.FieldByName(QStringLiteral("Price")),
               *ratio = q.FieldByName(QStringLiteral("Ratio")), *day = q.FieldByName(QStringLiteral("Day")),
               *stamp = q.FieldByName(QStringLiteral("Stamp")), *flag = q.FieldByName(QStringLiteral("Flag"));
        state.ResumeTiming();
        Bench().Conn->Begin();
        for (int i = 1; i <= InsertRows; ++i) {
            q.Append();
            name->SetAsString(QStringLiteral("Inserted name %1").arg(i));
            code->SetAsString(QStringLiteral("%1").arg(i % 1000, 8, 10, QLatin1Char('0')));
            qty->SetAsInteger(i % 500);
            big->SetAsLargeInt(i * 1000003LL);
            price->SetValue(QStringLiteral("%1.%2").arg(i % 100).arg(i % 100, 2, 10, QLatin1Char('0')));
            ratio->SetAsFloat(i / 7.0);
            day->SetValue(QDate(2024, 3, 1 + i % 28));
            stamp->SetAsDateTime(QDateTime(QDate(2024, 3, 1 + i % 28), QTime(10, i % 60)));
            flag->SetAsBoolean(i % 2);
            q.Post();
        }
        Bench().Conn->Commit();
        if (q.RecordCount() != InsertRows)
            state.SkipWithError("wrong row count");
    }
}

// Bytes of heap in use (the client library's and Qt's allocations alike).
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap an open result holds a row, before any row is read, and once every row has been read.
std::pair<double, double> BytesPerRow()
{
    TEngineQuery q;
    q.SetConnection(Bench().Conn.get());
    q.SetSQL(QStringLiteral("SELECT * FROM \"Wide\""));
    malloc_trim(0);
    const size_t before = HeapInUse();
    q.Open();
    const size_t opened = HeapInUse();
    for (int i = 0; i < q.RecordCount(); ++i)
        benchmark::DoNotOptimize(q.RowValues(i).size());
    const size_t read = HeapInUse();
    const double rows = q.RecordCount() > 0 ? q.RecordCount() : 1;
    q.Close();
    return {(double(opened) - double(before)) / rows, (double(read) - double(before)) / rows};
}

BENCHMARK(BM_RawFetch)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->MeasureProcessCPUTime();
BENCHMARK(BM_DataSetOpen)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_RawInserts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_RawInsertsReadBack)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_DataSetInserts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->MeasureProcessCPUTime();

// Keeps the median wall and CPU time per iteration of each benchmark's repetitions for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter
{
  public:
    // No colours: their escape codes would run into the RATIO lines.
    TRatioReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    std::map<std::string, std::pair<double, double>> Times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                Times[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Without TZ, glibc reads the zone file again for every local time conversion, and every
    // DATETIME cell becomes a local QDateTime: that alone triples the cost of opening.
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        std::printf("TZ was not set; using :/etc/localtime\n");
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    try {
        Bench();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "set-up failed: %s\n", e.what());
        return 1;
    }
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time = [&](const char *name, bool cpu) {
        const auto it = reporter.Times.find(name);
        return it == reporter.Times.end() ? -1.0 : (cpu ? it->second.second : it->second.first);
    };
    const auto figure = [](const std::string &name, double value) {
        std::printf("RATIO %s %.3f\n", name.c_str(), value);
    };
    for (const auto &[name, bench] :
         std::map<std::string, const char *>{{"raw_fetch", "BM_RawFetch"},
                                             {"dataset_open", "BM_DataSetOpen"},
                                             {"raw_inserts", "BM_RawInserts"},
                                             {"raw_inserts_read_back", "BM_RawInsertsReadBack"},
                                             {"dataset_inserts", "BM_DataSetInserts"}}) {
        if (time(bench, false) >= 0) {
            figure(name + "_wall_ms", time(bench, false));
            figure(name + "_cpu_ms", time(bench, true));
        }
    }
    // goal <= 0: a reference without a goal.
    bool missed = false;
    const auto ratio = [&](const std::string &name, const char *dataset, const char *raw, bool cpu,
                           double goal) {
        const double d = time(dataset, cpu), r = time(raw, cpu);
        if (d < 0 || r <= 0)
            return;
        figure(name, d / r);
        if (goal > 0) {
            figure(name + "_goal", goal);
            if (d / r > goal) {
                missed = true;
                std::printf("goal missed: %s %.2f > %.2f\n", name.c_str(), d / r, goal);
            }
        }
    };
    ratio("open_wall", "BM_DataSetOpen", "BM_RawFetch", false, 1.3);
    ratio("open_cpu", "BM_DataSetOpen", "BM_RawFetch", true, 1.3);
    ratio("inserts_wall", "BM_DataSetInserts", "BM_RawInsertsReadBack", false, 1.2);
    ratio("inserts_cpu", "BM_DataSetInserts", "BM_RawInsertsReadBack", true, 0);
    ratio("inserts_wall_vs_plain", "BM_DataSetInserts", "BM_RawInserts", false, 0);
    ratio("read_back_wall", "BM_RawInsertsReadBack", "BM_RawInserts", false, 0);
    const auto [unread, read] = BytesPerRow();
    figure("open_bytes_per_row", unread);
    figure("open_bytes_per_row_goal", 150);
    if (unread > 150) {
        missed = true;
        std::printf("goal missed: open_bytes_per_row %.0f > 150\n", unread);
    }
    figure("read_bytes_per_row", read);
    std::printf("%s\n", missed ? "Some goals were missed." : "All goals met.");
    mysql_close(Bench().Raw);
    Bench().Conn.reset();
    return 0;
}
