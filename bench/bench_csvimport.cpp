// The CSV import of a store file of 1,000,000 rows x 8 columns (numbers, decimals, dates, times,
// texts with quotes, commas, line breaks and Unicode) into an empty table, against the server's own
// LOAD DATA LOCAL INFILE of the same file into an identical table on the same server, and both
// tables compared. "RATIO csv_import_vs_load_data" has the goal 2; the peak memory of the import is
// printed against twice the file's size, and the time from opening the file in the utility to its grid
// painted (goal 1 s; the rest of the file is read while the grid is looked at).
#include "bench/bench_fixture.h"
#include "data/uDB.h"
#include "data/uFileStores.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/EngineLocalServer.h"
#include "platform/rtl/Csv.h"
#include "tests/support/ServerFixture.h"
#include "tools/frmCSVImportUtility.h"
#include "tools/uToolsHooks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <mysql.h>

namespace {

const int Rows = qEnvironmentVariableIsSet("HALDEN_BENCH_CSV_ROWS")
                     ? qEnvironmentVariableIntValue("HALDEN_BENCH_CSV_ROWS")
                     : 1000000;

const char *const TableSQL = "CREATE TABLE %1 (ID INT NOT NULL PRIMARY KEY, Num BIGINT NOT NULL, Amount "
                             "DECIMAL(14,2) NOT NULL, OnDay DATE NOT NULL, Stamp DATETIME NOT NULL, Txt "
                             "VARCHAR(200) NOT NULL, Memo TEXT NOT NULL, Flag TINYINT(1) NOT NULL)";

// Peak resident memory in bytes since the last reset.
qint64 PeakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void WriteFile(const QString &aFileName)
{
    TCsvWriter writer;
    writer.Open(aFileName);
    const QStringList words{QStringLiteral("plain"), QStringLiteral("with, comma"),
                            QStringLiteral("say \"hi\""), QStringLiteral("Grüße 日本 ✓"),
                            QStringLiteral("café & $ ~")};
    const QDate start(2000, 1, 1);
    for (int i = 1; i <= Rows; ++i) {
        const QDate day = start.addDays(i % 9000);
        writer.WriteLine(
            {QString::number(i), QString::number(qint64(i) * 7919 - 5000000),
             QString::number(i % 100000) + u'.' + QString::number(i % 100).rightJustified(2, u'0'),
             day.toString(Qt::ISODate),
             day.toString(Qt::ISODate) + QStringLiteral(" %1:%2:%3")
                                             .arg(i % 24, 2, 10, QChar(u'0'))
                                             .arg(i % 60, 2, 10, QChar(u'0'))
                                             .arg((i / 60) % 60, 2, 10, QChar(u'0')),
             words[i % words.size()] + QString::number(i),
             i % 3 == 0 ? QStringLiteral("line one\nline two, \"quoted\" ") + QString::number(i)
                        : QStringLiteral("memo ") + QString::number(i),
             QString::number(i % 2)});
    }
    writer.Close();
}

// A session of the C client of its own, with LOCAL INFILE allowed (the program's sessions never allow it).
MYSQL *LoadDataSession(const QString &aDatabase)
{
    MYSQL *m = mysql_init(nullptr);
    unsigned int on = 1;
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &on);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const TTestServer s = TestServer();
    const QByteArray host = s.Host.toUtf8(), user = s.User.toUtf8(), password = s.Password.toUtf8(),
                     db = aDatabase.toUtf8(),
                     socket = s.Shared() ? QByteArray() : TLocalServer::PathsFor(s.Folder).Socket.toUtf8();
    if (!mysql_real_connect(m, s.Shared() ? host.constData() : nullptr, user.constData(),
                            password.constData(), db.constData(), s.Shared() ? unsigned(s.Port) : 0,
                            s.Shared() ? nullptr : socket.constData(), 0)) {
        std::fprintf(stderr, "LOAD DATA session: %s\n", mysql_error(m));
        mysql_close(m);
        return nullptr;
    }
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    TBenchProcess process(argc, argv);
    const QString database = StartBench(QStringLiteral("benchcsv"), {StartTools}, 0);
    if (database.isEmpty())
        return 1;
    TEngineConnection &c = *DBObject()->Connection();
    c.Exec(QString::fromLatin1(TableSQL).arg(QStringLiteral("BenchImport")));
    c.Exec(QString::fromLatin1(TableSQL).arg(QStringLiteral("BenchLoad")));
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("bench.csv"));
    WriteFile(local);
    const qint64 fileSize = QFileInfo(local).size();
    const QString store = QStringLiteral("BenchCsv") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    TvqFileStores stores(c, SystemDBName);
    stores.CreateStore(store);
    stores.PutFile(store, QStringLiteral("bench.csv"), local);

    ResetPeakMemory();
    const qint64 before = PeakMemory();
    QElapsedTimer t;
    t.start();
    const QString result =
        DBObject()->ImportToTableFromCSV(QStringLiteral("BenchImport"), QStringLiteral("bench.csv"), store,
                                         QStringLiteral("ID, Num, Amount, OnDay, Stamp, Txt, Memo, Flag"),
                                         QStringLiteral("YYYY-MM-DD"), false);
    const double importMs = double(t.nsecsElapsed()) / 1e6;
    const qint64 peak = PeakMemory();
    if (result.contains(QStringLiteral("ERROR"))) {
        std::fprintf(stderr, "%s\n", qPrintable(result));
        return 1;
    }

    MYSQL *m = LoadDataSession(database);
    if (!m)
        return 1;
    // The server's mode without NO_BACKSLASH_ESCAPES, so the statement's '\r\n' is a line end.
    mysql_query(m, "SET SESSION sql_mode = 'STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'");
    // The file's path quoted by the client library for this session's mode.
    const QByteArray path = local.toUtf8();
    QByteArray quotedPath(path.size() * 2 + 1, '\0');
    quotedPath.resize((qsizetype)mysql_real_escape_string(m, quotedPath.data(), path.constData(),
                                                          (unsigned long)path.size()));
    const QByteArray load =
        "LOAD DATA LOCAL INFILE '" + quotedPath +
        "' INTO TABLE BenchLoad CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' "
        "ESCAPED BY '' LINES TERMINATED BY '\\r\\n' (ID, Num, Amount, OnDay, Stamp, Txt, Memo, Flag)";
    t.restart();
    if (mysql_real_query(m, load.constData(), (unsigned long)load.size()) != 0) {
        std::fprintf(stderr, "LOAD DATA: %s\n", mysql_error(m));
        mysql_close(m);
        return 1;
    }
    const double loadMs = double(t.nsecsElapsed()) / 1e6;
    mysql_close(m);

    const TEngineResult sums = c.Query(QStringLiteral("CHECKSUM TABLE BenchImport, BenchLoad"));
    const bool equal = sums.Rows.size() == 2 && sums.Rows[0].value(1) == sums.Rows[1].value(1) &&
                       c.Query(QStringLiteral("SELECT COUNT(*) FROM BenchImport")).Rows[0][0].toInt() == Rows;

    if (!equal) {
        // Where the two tables part.
        const TEngineResult differ =
            c.Query(QStringLiteral("SELECT (SELECT COUNT(*) FROM BenchImport), (SELECT COUNT(*) FROM "
                                   "BenchLoad), MIN(a.ID) FROM BenchImport a "
                                   "LEFT JOIN BenchLoad b ON b.ID = a.ID AND b.Num = a.Num AND b.Amount = "
                                   "a.Amount AND b.OnDay = a.OnDay AND "
                                   "b.Stamp = a.Stamp AND b.Txt = a.Txt AND b.Memo = a.Memo AND b.Flag = "
                                   "a.Flag WHERE b.ID IS NULL"));
        std::fprintf(stderr, "rows imported %s, loaded %s, first differing ID %s\n",
                     qPrintable(differ.Rows.value(0).value(0).toString()),
                     qPrintable(differ.Rows.value(0).value(1).toString()),
                     qPrintable(differ.Rows.value(0).value(2).toString()));
        const QString id = differ.Rows.value(0).value(2).toString();
        if (!id.isEmpty())
            for (const char *t : {"BenchImport", "BenchLoad"}) {
                const TEngineResult row =
                    c.Query(QStringLiteral("SELECT * FROM %1 WHERE ID = %2").arg(QLatin1String(t), id));
                QStringList cells;
                for (const QVariant &v : row.Rows.value(0))
                    cells << v.toString();
                std::fprintf(stderr, "%s: %s\n", t, qPrintable(cells.join(u'|')));
            }
    }

    // What a person waits for: from the click on "Open CSV File" to the grid's first rows painted.
    TfrmCSVImportUtility utility;
    utility.resize(1200, 800);
    utility.show();
    QCoreApplication::processEvents();
    const QList<QListWidgetItem *> found = utility.StoreList->findItems(store, Qt::MatchExactly);
    if (!found.isEmpty())
        utility.StoreList->setCurrentItem(found.first());
    utility.edtSource->setText(QStringLiteral("bench.csv"));
    process.Responder.Answer(false); // no auto-size
    t.restart();
    utility.OpenCSVFileClick();
    QCoreApplication::processEvents(); // the page shown and laid out
    utility.sgCSVFile->viewport()->grab();
    const double gridMs = double(t.nsecsElapsed()) / 1e6;
    // The rest of the file, read while the grid is looked at.
    utility.FinishLoading();
    const double gridWholeMs = double(t.nsecsElapsed()) / 1e6;
    const bool opened = utility.CSVFile->rowCount() == Rows &&
                        utility.CSVFile->Cell(0, Rows - 1) == QString::number(Rows) &&
                        utility.PageControl->currentWidget() == utility.tsCSVFile;

    std::printf("csv_rows %d\n", Rows);
    std::printf("csv_file_bytes %lld\n", fileSize);
    std::printf("csv_import_ms %.0f\n", importMs);
    std::printf("csv_load_data_ms %.0f\n", loadMs);
    std::printf("RATIO csv_import_vs_load_data %.2f\n", importMs / loadMs);
    std::printf("RATIO csv_import_vs_load_data_goal 2\n");
    std::printf("csv_import_peak_memory_bytes %lld\n", peak);
    std::printf("csv_import_peak_memory_before_bytes %lld\n", before);
    std::printf("csv_import_peak_memory_goal_bytes %lld\n", 2 * fileSize);
    std::printf("csv_tables_equal %d\n", equal ? 1 : 0);
    std::printf("RATIO csv_import_grid_open_ms %.0f\n", gridMs);
    std::printf("RATIO csv_import_grid_open_ms_goal 1000\n");
    std::printf("csv_grid_whole_file_ms %.0f\n", gridWholeMs);
    std::printf("csv_grid_opened %d\n", opened ? 1 : 0);
    stores.DropStore(store);
    EndBench();
    return equal && opened ? 0 : 1;
}
