// What the data grid costs over a bare table view: 100,000 rows of 10 typed columns held by a
// dataset, the grid opened on them (columns built) and its first screen painted, against a bare
// QTableView over a plain model holding the same rows, in one run; a result this big shows its footer
// sums just after its first screen, and their time is printed on its own. Also sorting by a text
// and by a number column, grouping by one column, and the memory a row: of the rows held as values,
// what the grid adds, and of the rows a query fetched from the tests' server before any is read and
// once all are read. Last, the peak memory of a grid of 1,000,000 fetched rows sorted and grouped.
// Goals: first paint <= 1.2x the bare view; sorts and grouping each under 1 s; a fetched row at most
// 150 bytes before and after its values are read, at most twice as much after as before; the 1M-row
// grid under 300 MB. Figures are printed as "RATIO <name> <value>"
// lines (a ratio, _ms for milliseconds), each goal beside its figure as "RATIO <name>_goal".
#include "forms/uGrids.h"
#include "platform/dataset/EngineQuery.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int Rows = 100000;
constexpr int Runs = 7;

TEngineColumn Column(const char *aName, TEngineType aType, int aSize = 0)
{
    TEngineColumn c;
    c.Name = QString::fromLatin1(aName);
    c.Type = aType;
    c.Size = aSize;
    return c;
}

TEngineResult MakeRows()
{
    TEngineResult r;
    r.Columns = {Column("ID", TEngineType::Integer),          Column("Name", TEngineType::String, 50),
                 Column("Code", TEngineType::String, 8),      Column("Qty", TEngineType::Integer),
                 Column("Customer", TEngineType::String, 40), Column("Price", TEngineType::BCD),
                 Column("Ratio", TEngineType::Float),         Column("Day", TEngineType::Date),
                 Column("Stamp", TEngineType::DateTime),      Column("Notes", TEngineType::Memo)};
    r.Rows.reserve(Rows);
    const QDate day(2024, 1, 1);
    const QDateTime stamp(day, QTime(8, 0));
    for (int i = 1; i <= Rows; ++i)
        r.Rows.append({i, QStringLiteral("Name number %1").arg(i),
                       QStringLiteral("%1").arg(i % 1000, 8, 10, QChar(u'0')), i % 500,
                       QStringLiteral("Customer %1").arg(i % 97),
                       QString::number((i % 10000) / 100.0, 'f', 2), i / 7.0, day.addDays(i % 365),
                       stamp.addSecs(60LL * i), QStringLiteral("a note for row %1").arg(i)});
    return r;
}

// The bare side: the same rows in a plain model.
class TPlainModel : public QAbstractTableModel
{
  public:
    explicit TPlainModel(const TEngineResult &aRows) : FRows(aRows) {}
    int rowCount(const QModelIndex &p = QModelIndex()) const override
    {
        return p.isValid() ? 0 : int(FRows.Rows.size());
    }
    int columnCount(const QModelIndex &p = QModelIndex()) const override
    {
        return p.isValid() ? 0 : int(FRows.Columns.size());
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return FRows.Rows[i.row()][i.column()].toString();
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return FRows.Columns[s].Name;
        return QVariant();
    }

  private:
    const TEngineResult &FRows;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long ResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.value(1).toLong() * sysconf(_SC_PAGESIZE);
}

// aGoal < 0: a figure without a goal.
void Print(const char *aName, double aValue, double aGoal = -1)
{
    std::printf("RATIO %s %.3f\n", aName, aValue);
    if (aGoal >= 0)
        std::printf("RATIO %s_goal %.3f\n", aName, aGoal);
    std::fflush(stdout);
}

// The process's peak resident size since the last reset, in bytes.
long PeakBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024;
    return 0;
}

void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A table of aRows rows of the grid's columns on the tests' server.
std::unique_ptr<TEngineConnection> RowsTable(int aRows)
{
    const auto admin = PrivateTestConnection();
    const QString db = CreateTestDatabase(*admin, QStringLiteral("benchgrid"));
    auto c = PrivateTestConnection(db);
    c->ExecuteScript(QStringLiteral(R"(
        CREATE TABLE "Rows" ("ID" INT NOT NULL PRIMARY KEY, "Name" VARCHAR(50), "Code" VARCHAR(8),
          "Qty" INT, "Customer" VARCHAR(40), "Price" DECIMAL(12,2), "Ratio" DOUBLE, "Day" DATE,
          "Stamp" DATETIME, "Notes" LONGTEXT);
        INSERT INTO "Rows" SELECT seq, CONCAT('Name number ', seq), LPAD(seq MOD 1000, 8, '0'), seq MOD 500,
          CONCAT('Customer ', seq MOD 97), (seq MOD 10000) / 100, seq / 7, '2024-01-01' + INTERVAL (seq MOD 365) DAY,
          '2024-01-01 08:00:00' + INTERVAL seq MINUTE, CONCAT('a note for row ', seq) FROM seq_1_to_%1;
    )")
                         .arg(aRows));
    return c;
}

// The heap a row of 100,000 fetched from the server holds while nobody has read it, and once every
// value of every row has been read (as a grid that is sorted, grouped and summed reads them).
std::pair<double, double> FetchedBytesPerRow()
{
    const auto c = RowsTable(Rows);
    TEngineQuery q;
    q.SetConnection(c.get());
    q.SetSQL(QStringLiteral("SELECT * FROM \"Rows\""));
    malloc_trim(0);
    const size_t before = HeapInUse();
    q.Open();
    const size_t opened = HeapInUse();
    qsizetype cells = 0;
    for (int i = 0; i < q.RecordCount(); ++i)
        for (const QVariant &v : q.RowValues(i))
            cells += v.isNull() ? 0 : 1;
    const size_t read = HeapInUse();
    const double rows = q.RecordCount() > 0 ? q.RecordCount() : 1;
    if (cells == 0)
        std::printf("no value was read\n");
    return {(double(opened) - double(before)) / rows, (double(read) - double(before)) / rows};
}

// The peak memory of a grid of 1,000,000 rows fetched from the server, opened, sorted by a text,
// then by a number, grouped and expanded, in MB over what the process held before the query.
double MillionRowGridMb()
{
    constexpr int Million = 1000000;
    const auto c = RowsTable(Million);
    malloc_trim(0);
    ResetPeak();
    const long before = PeakBytes();
    TEngineQuery q;
    q.SetConnection(c.get());
    q.SetSQL(QStringLiteral("SELECT * FROM \"Rows\""));
    q.Open();
    TvqDataGrid g(nullptr);
    g.resize(1100, 700);
    g.Model()->SetDataSet(&q);
    g.CreateColumns();
    g.show();
    g.grab();
    g.SortBy(QStringLiteral("Name"), Qt::DescendingOrder);
    g.grab();
    g.SortBy(QStringLiteral("Ratio"), Qt::AscendingOrder);
    g.grab();
    g.GroupBy({QStringLiteral("Customer")});
    g.ExpandCollapseClick();
    g.grab();
    if (q.RecordCount() != Million)
        std::printf("the grid held %d rows\n", q.RecordCount());
    return double(PeakBytes() - before) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does: without TZ, every local date-time shown reads the zone file again.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    const long before = ResidentBytes();
    const TEngineResult rows = MakeRows();
    TMemDataSet data;
    data.LoadFromResult(rows);
    const long loaded = ResidentBytes();

    // Both windows exist and are shown, as a grid tab does; what is timed is a result arriving
    // (the model bound, the columns built) and the first screen painted.
    // The bare view shows as many rows per screen as the grid, so both paint the same first screen.
    const int rowHeight = TvqDataGrid(nullptr).GridView()->verticalHeader()->defaultSectionSize();
    std::vector<double> bare, grid, construct, footer;
    for (int run = 0; run < Runs; ++run) {
        {
            QTableView view;
            view.verticalHeader()->setDefaultSectionSize(rowHeight);
            view.resize(1100, 700);
            view.show();
            view.grab();
            QElapsedTimer t;
            t.start();
            TPlainModel model(rows);
            view.setModel(&model);
            view.grab();
            bare.push_back(t.nsecsElapsed() / 1e6);
            view.setModel(nullptr);
        }
        {
            QElapsedTimer c;
            c.start();
            TvqDataGrid g(nullptr);
            g.resize(1100, 700);
            g.show();
            g.grab();
            construct.push_back(c.nsecsElapsed() / 1e6);
            QElapsedTimer t;
            t.start();
            g.Model()->SetDataSet(&data);
            g.CreateColumns();
            g.grab();
            grid.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            g.ViewModel()->FooterValue(0);
            footer.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    Print("grid_first_paint_vs_bare_view", Median(grid) / Median(bare), 1.2);
    Print("grid_first_paint_ms", Median(grid));
    Print("bare_view_first_paint_ms", Median(bare));
    Print("grid_window_construct_ms", Median(construct));
    Print("grid_footer_sums_after_first_paint_ms", Median(footer));

    TvqDataGrid g(nullptr);
    g.resize(1100, 700);
    g.Model()->SetDataSet(&data);
    g.CreateColumns();
    g.show();
    g.grab();
    const long gridOpen = ResidentBytes();
    std::vector<double> textSort, numberSort, group;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        g.SortBy(QStringLiteral("Name"), run % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        g.grab();
        textSort.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        g.SortBy(QStringLiteral("Ratio"), run % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        g.grab();
        numberSort.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        g.GroupBy({QStringLiteral("Customer")});
        g.ExpandCollapseClick();
        g.grab();
        group.push_back(t.nsecsElapsed() / 1e6);
        g.GroupBy({});
        g.Expanded = false;
    }
    Print("grid_sort_text_100k_ms", Median(textSort), 1000);
    Print("grid_sort_number_100k_ms", Median(numberSort), 1000);
    Print("grid_group_100k_ms", Median(group), 1000);
    Print("value_rows_bytes_per_row", double(loaded - before) / Rows);
    Print("grid_bytes_per_row", double(gridOpen - loaded) / Rows);
    try {
        const auto [unread, read] = FetchedBytesPerRow();
        Print("fetched_bytes_per_row", unread, 150);
        Print("memory_dataset_bytes_per_row", read, 150);
        Print("memory_dataset_read_vs_fetched", read / unread, 2);
        Print("grid_1m_sorted_grouped_mb", MillionRowGridMb(), 300);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the fetched rows could not be measured: %s\n", e.what());
        return 1;
    }
    return 0;
}
