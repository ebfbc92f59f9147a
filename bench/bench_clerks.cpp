// Clerks at once on one server: 1, 2, 4, 8, 16 and 32 copies of the program, each its own process
// with its own session, post 20-line invoices through the invoices' and lines' business objects for
// a few seconds. Prints the lines per second of all of them together and the p99 time of one line
// (its start and its post) for each count, then the same for 8 clerks while another session holds
// an ID in a transaction it keeps open (the longest line then shows whether it held anyone up).
// Goals: at least 2,500 lines/s at 8 clerks, no fewer at 32 than at 8, a p99 of at most 15 ms at 32,
// and no line held up by more than a second by the open transaction. Last, 8 clerks spread over a
// three-node Galera cluster of its own on loopback.
// Run by hand against ./test.sh's server (HALDEN_TEST_REMOTE_*), or without it on a private one.
#include "bench/app_fixture.h"
#include "data/uEntities.h"
#include "data/uNewDatabase.h"
#include "platform/dataset/Field.h"
#include "tests/support/ServerFixture.h"
#include "tests/testmain/TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int Customer = 7400001;
const int Product = 7400101;
const int SeedInvoice = 7400201; // opened first, as a window opens a record
const int SeedLine = 7400301;
const int LinesPerInvoice = 20;
const int Seconds = 6;

// One clerk: its own program's layers and session; waits for "go" on stdin, posts invoices for
// aSeconds, then prints "LINE <microseconds>" for each line and "DONE <lines>".
int RunClerk(const QString &aDatabase, int aSeconds)
{
    TTestServer s;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("HALDEN_CLERKS_FOLDER"))) {
        s.Folder = env.value(QStringLiteral("HALDEN_CLERKS_FOLDER"));
        s.Password = env.value(QStringLiteral("HALDEN_CLERKS_PASSWORD"));
        s.User = TEngineConnection::EngineUser;
    } else {
        s = TestServer();
    }
    StartFoundation();
    StartData();
    StartControls();
    StartForms();
    StartAppClasses();
    DBObject()->Connect(s.Host, aDatabase, aDatabase, s.Password, s.Folder, s.Port, s.User,
                        QStringLiteral("bench-signature"));
    if (!DBObject()->Connected())
        return 1;
    DBObject()->FAuthorID = 1;
    DBObject()->FSecurityLevel = 100;
    BusinessObjectList()->CreateBOsFromDB();
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    if (!invoices || !items)
        return 1;
    invoices->SetID(SeedInvoice);
    items->SetID(SeedLine);
    std::printf("READY\n");
    std::fflush(stdout);
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    std::vector<qint64> times;
    QElapsedTimer run, line;
    run.start();
    while (run.elapsed() < aSeconds * 1000) {
        TvqLiveQuery *head = invoices->Dataset();
        head->Append();
        head->FieldByName(QStringLiteral("CustomersID"))->SetAsInteger(Customer);
        head->Post();
        const int order = head->FieldByName(QStringLiteral("ID"))->AsInteger();
        invoices->SetID(order);
        TvqLiveQuery *q = items->Dataset();
        for (int i = 0; i < LinesPerInvoice && run.elapsed() < aSeconds * 1000; ++i) {
            line.start();
            q->Append();
            q->FieldByName(QStringLiteral("SalesInvoicesID"))->SetAsInteger(order);
            q->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(Product);
            q->FieldByName(QStringLiteral("QtyOrdered"))->SetAsFloat(i + 1);
            q->Post();
            times.push_back(line.nsecsElapsed() / 1000);
        }
    }
    for (qint64 t : times)
        std::printf("LINE %lld\n", static_cast<long long>(t));
    std::printf("DONE %zu\n", times.size());
    std::fflush(stdout);
    EndBench();
    return 0;
}

// The customer, product and the invoice with one line every clerk opens first.
void Seed(TEngineConnection &aSide)
{
    aSide.Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Bench Deli')"),
               {{QStringLiteral("ID"), Customer}});
    aSide.Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"SalesDiscount\") VALUES (:ID, 5)"),
               {{QStringLiteral("ID"), Customer}});
    aSide.Exec(QStringLiteral(
                   "INSERT INTO \"Products\" (\"ID\", \"Name\", \"StatusID\") VALUES (:ID, 'Oats', 10451)"),
               {{QStringLiteral("ID"), Product}});
    aSide.Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\") VALUES (:ID, 2.75)"),
               {{QStringLiteral("ID"), Product}});
    aSide.Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\") VALUES (:ID, :C)"),
               {{QStringLiteral("ID"), SeedInvoice}, {QStringLiteral("C"), Customer}});
    aSide.Exec(
        QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\", \"ProductsID\", "
                       "\"QtyOrdered\") VALUES (:ID, :I, :P, 1)"),
        {{QStringLiteral("ID"), SeedLine},
         {QStringLiteral("I"), SeedInvoice},
         {QStringLiteral("P"), Product}});
}

struct TRun
{
    double LinesPerSecond = 0;
    double P99Ms = 0;
    double MaxMs = 0;
    bool Ok = false;
};

// aClerks copies of this program posting at once for Seconds: on the tests' server, or spread
// over the nodes of a cluster at aNodePorts.
TRun RunClerks(const QString &aProgram, const QString &aDatabase, int aClerks,
               const std::vector<int> &aNodePorts = {}, const QString &aPassword = QString())
{
    // A private server is reached through its folder, as this program reaches it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (const TTestServer s = TestServer(); !s.Shared() && aNodePorts.empty()) {
        env.insert(QStringLiteral("HALDEN_CLERKS_FOLDER"), s.Folder);
        env.insert(QStringLiteral("HALDEN_CLERKS_PASSWORD"), s.Password);
    }
    std::vector<std::unique_ptr<QProcess>> clerks;
    for (int i = 0; i < aClerks; ++i) {
        auto p = std::make_unique<QProcess>();
        if (!aNodePorts.empty()) {
            env.insert(QStringLiteral("HALDEN_TEST_REMOTE_HOST"), QStringLiteral("127.0.0.1"));
            env.insert(QStringLiteral("HALDEN_TEST_REMOTE_PORT"),
                       QString::number(aNodePorts[size_t(i) % aNodePorts.size()]));
            env.insert(QStringLiteral("HALDEN_TEST_REMOTE_USER"), TEngineConnection::EngineUser);
            env.insert(QStringLiteral("HALDEN_TEST_REMOTE_PASSWORD"), aPassword);
        }
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(aProgram, {QStringLiteral("--clerk"), aDatabase, QString::number(Seconds)});
        clerks.push_back(std::move(p));
    }
    for (auto &p : clerks) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(60000);
        if (p->readLine().trimmed() != "READY")
            return {};
    }
    for (auto &p : clerks)
        p->write("go\n");
    for (auto &p : clerks)
        p->waitForBytesWritten(10000);
    std::vector<qint64> times;
    for (auto &p : clerks) {
        p->waitForFinished(Seconds * 1000 + 120000);
        for (const QByteArray &l : p->readAllStandardOutput().split('\n'))
            if (l.startsWith("LINE "))
                times.push_back(l.mid(5).toLongLong());
        if (p->exitCode() != 0)
            return {};
    }
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    TRun r;
    r.LinesPerSecond = double(times.size()) / Seconds;
    r.P99Ms = double(times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))]) / 1000.0;
    r.MaxMs = double(times.back()) / 1000.0;
    r.Ok = true;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const TBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--clerk"))
        return RunClerk(args.at(2), args.at(3).toInt());

    const QString db = StartAppBench(QStringLiteral("benchclerks"), false);
    if (db.isEmpty())
        return 1;
    const auto side = TestConnection(db);
    Seed(*side);
    const QString program = QCoreApplication::applicationFilePath();
    double at8 = 0, at32 = 0;
    for (int clerks : {1, 2, 4, 8, 16, 32}) {
        const TRun r = RunClerks(program, db, clerks);
        if (!r.Ok) {
            std::fprintf(stderr, "the run of %d clerks failed\n", clerks);
            return 1;
        }
        std::printf("RATIO clerks_%d_lines_per_s %.0f\n", clerks, r.LinesPerSecond);
        std::printf("RATIO clerks_%d_line_p99_ms %.1f\n", clerks, r.P99Ms);
        if (clerks == 8) {
            at8 = r.LinesPerSecond;
            std::printf("RATIO clerks_8_lines_per_s_goal 2500\n");
        }
        if (clerks == 32) {
            at32 = r.LinesPerSecond;
            std::printf("RATIO clerks_32_line_p99_ms_goal 15\n");
        }
        std::fflush(stdout);
    }
    std::printf("RATIO clerks_32_vs_8_lines_per_s %.2f\n", at32 / std::max(1.0, at8));
    std::printf("RATIO clerks_32_vs_8_lines_per_s_goal 1\n");

    // Another session took an ID, as a post does, and keeps its transaction open throughout.
    const auto holder = TestConnection(db);
    holder->Query(QStringLiteral("SELECT \"UIDReserve\"(8)"));
    holder->Begin();
    holder->Query(QStringLiteral("SELECT UID()"));
    const TRun held = RunClerks(program, db, 8);
    holder->Rollback();
    if (!held.Ok)
        return 1;
    std::printf("RATIO clerks_8_id_held_open_lines_per_s %.0f\n", held.LinesPerSecond);
    std::printf("RATIO clerks_8_id_held_open_longest_line_ms %.0f\n", held.MaxMs);
    std::printf("RATIO clerks_8_id_held_open_longest_line_ms_goal 1000\n");
    std::fflush(stdout);

    // The same 8 clerks spread over a three-node cluster of the bench's own.
    QByteArray folderName = "/tmp/halden-galera-XXXXXX";
    if (!mkdtemp(folderName.data()))
        return 1;
    const QString folder = QString::fromLocal8Bit(folderName);
    const QString script =
        QDir(TestSourceFolder(__FILE__)).filePath(QStringLiteral("../tests/support/galera_cluster.sh"));
    const QString password = QStringLiteral("bench-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    const auto stop = qScopeGuard([&] {
        QProcess p;
        p.start(QStringLiteral("bash"), {script, QStringLiteral("stop"), folder});
        p.waitForFinished(60000);
        QDir(folder).removeRecursively();
    });
    QProcess start;
    start.start(QStringLiteral("bash"), {script, QStringLiteral("start"), folder, password});
    start.waitForFinished(300000);
    std::vector<int> ports;
    for (const QByteArray &line : start.readAllStandardOutput().split('\n'))
        if (const QList<QByteArray> f = line.split(' '); f.size() == 4 && f[0] == "NODE")
            ports.push_back(f[2].toInt());
    if (ports.size() != 3) {
        std::fprintf(stderr, "the cluster did not start: %s\n", start.readAllStandardError().constData());
        return 1;
    }
    const QString firm = QStringLiteral("Firm");
    {
        const auto node = TEngineConnection::ConnectRemote(
            QStringLiteral("127.0.0.1"), ports[0], TEngineConnection::EngineUser, password, QString());
        TvqNewDatabase creator(*node, firm, SystemDBName);
        creator.CreateDatabases();
        creator.Create();
        node->SetDatabase(firm);
        Seed(*node);
    }
    const TRun cluster = RunClerks(program, firm, 8, ports, password);
    if (!cluster.Ok)
        return 1;
    std::printf("RATIO clerks_cluster_8_lines_per_s %.0f\n", cluster.LinesPerSecond);
    std::printf("RATIO clerks_cluster_8_line_p99_ms %.1f\n", cluster.P99Ms);
    EndBench();
    return 0;
}
