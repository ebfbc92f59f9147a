// The firm on a three-node Galera cluster of its own on loopback: the database made through the
// program's new-database path, eight clerks (each a program of its own) spread over the nodes
// posting invoices at once, one node killed midway. What the program told a clerk was posted is
// stored once on every node left, no ID is handed out twice, each invoice holds exactly the lines
// its clerk was told were posted, and every line has its history.
#include "app/uProgramMain.h"
#include "data/uNewDatabase.h"
#include "platform/engine/Engine.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/testmain/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <vector>

namespace {

// These rows are inserted with fixed IDs, not ones from the generator, and the same numbers go to
// each clerk on its command line.
const int Customer = 8300001;
const int Product = 8300101;
const int SeedInvoice = 8300201;
const int SeedLine = 8300301;
const int Clerks = 8;
// Given to each clerk as an argument. The kill at 9 seconds has to fall well inside this time, so
// that clerks are still posting when the node goes.
const int Seconds = 24;
const int KillAfterSeconds = 9;

// A server as the start script reports it. The place in the vector matters: clerks are dealt out
// by index, node 2 is killed, and nodes 0 and 1 are checked afterwards.
struct TNode
{
    int Port = 0;
    qint64 Pid = 0;
};

// Found from this source file's own folder, so the working directory of the test run does not
// matter.
QString ClusterScript()
{
    return QDir(TestSourceFolder(__FILE__)).filePath(QStringLiteral("../support/galera_cluster.sh"));
}

// The IDs as the inside of an SQL IN list, in no fixed order: 5 and 7 give "5,7" or "7,5". An
// empty set gives "IN ()", which the server rejects, so callers make sure there is at least one.
QString Joined(const QSet<int> &aIDs)
{
    QStringList out;
    for (int id : aIDs)
        out << QString::number(id);
    return out.join(u',');
}

} // namespace

TEST(ProgramCluster, ClerksOnThreeNodesLoseNothingWhenANodeDies)
{
    TvqScriptedResponder responder;
    TvqScopedResponder scope(responder);
    // Short, so each node's socket fits in its folder.
    QByteArray folderName = "/tmp/halden-galera-XXXXXX";
    // mkdtemp writes the name it chose over the six X's, so the path is read from folderName only
    // after this call.
    ASSERT_TRUE(mkdtemp(folderName.data()));
    const QString folder = QString::fromLocal8Bit(folderName);
    const QString password = QStringLiteral("galera-%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    // Set up before the start script runs, so a failed ASSERT at any later point still stops the
    // servers and then removes their folder. The clerk processes are declared later and so are
    // destroyed first, which ends them while the cluster is still up.
    const auto stopCluster = qScopeGuard([&] {
        QProcess stop;
        stop.start(QStringLiteral("bash"), {ClusterScript(), QStringLiteral("stop"), folder});
        stop.waitForFinished(60000);
        QDir(folder).removeRecursively();
    });

    // A machine that cannot start the cluster fails the test: it is never skipped.
    QProcess start;
    start.start(QStringLiteral("bash"), {ClusterScript(), QStringLiteral("start"), folder, password});
    ASSERT_TRUE(start.waitForFinished(300000)) << "the cluster did not start in time";
    std::vector<TNode> nodes;
    // A node is a line of four fields, of which the third is the port and the fourth the process
    // ID: "NODE x 4001 1234" gives port 4001 and process 1234. Other output of the script is
    // passed over.
    for (const QByteArray &line : start.readAllStandardOutput().split('\n'))
        if (const QList<QByteArray> f = line.split(' '); f.size() == 4 && f[0] == "NODE")
            nodes.push_back({f[2].toInt(), f[3].toLongLong()});
    ASSERT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    // Indexes 0 to 2 are used below without another check, so exactly three nodes are required
    // here.
    ASSERT_EQ(nodes.size(), 3u) << start.readAllStandardError().toStdString();

    StartProgramLayers();
    const QString db = QStringLiteral("Firm");
    {
        // No database is named because Firm does not exist yet; it is selected once Create has
        // run. Only node 0 is written to, and the other nodes get the database and its rows by
        // replication.
        const auto c = TEngineConnection::ConnectRemote(QStringLiteral("127.0.0.1"), nodes[0].Port,
                                                        TEngineConnection::EngineUser, password, QString());
        TvqNewDatabase creator(*c, db, QStringLiteral("SystemDB"));
        creator.CreateDatabases();
        creator.Create();
        c->SetDatabase(db);
        // Rows go in before those that refer to them: the customer shares the organisation's ID,
        // the invoice names the customer, and the line names the invoice and the product.
        c->Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (%1, 'Cluster deli')")
                    .arg(Customer));
        c->Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"SalesDiscount\") VALUES (%1, 5)")
                    .arg(Customer));
        c->Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (%1, 'Cluster oats')")
                    .arg(Product));
        c->Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\") VALUES (%1, %2)")
                    .arg(SeedInvoice)
                    .arg(Customer));
        c->Exec(
            QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\", \"ProductsID\", "
                           "\"QtyOrdered\") VALUES (%1, %2, %3, 1)")
                .arg(SeedLine)
                .arg(SeedInvoice)
                .arg(Product));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, not the argument list; the rest of the system
    // environment is kept for the child.
    env.insert(QStringLiteral("HALDEN_CLERK_PASSWORD"), password);
    std::vector<std::unique_ptr<QProcess>> clerks;
    for (int i = 0; i < Clerks; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        // Standard output carries the lines parsed below, so a clerk's errors go straight to the
        // test's own error output and never mix with them.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The remainder deals the clerks out in turn: 0, 3 and 6 on node 0, 1, 4 and 7 on node 1,
        // 2 and 5 on node 2, the one that dies.
        p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/app_clerk_child"),
                 {QStringLiteral("127.0.0.1"), QString::number(nodes[size_t(i) % nodes.size()].Port), db,
                  QString::number(Seconds), QString::number(SeedInvoice), QString::number(SeedLine),
                  QString::number(Customer), QString::number(Product)});
        clerks.push_back(std::move(p));
    }
    // Output is only ever appended, so a line cut in two between reads is whole again by the time
    // it is parsed.
    std::vector<QByteArray> said(clerks.size());
    for (size_t i = 0; i < clerks.size(); ++i) {
        QProcess &p = *clerks[i];
        QElapsedTimer t;
        t.start();
        while (!said[i].contains("READY\n") && p.state() != QProcess::NotRunning && t.elapsed() < 120000) {
            p.waitForReadyRead(1000);
            said[i] += p.readAllStandardOutput();
        }
        ASSERT_TRUE(said[i].contains("READY\n")) << "clerk " << i << " did not start: " << p.exitCode();
    }
    // Written only when every clerk has said READY, so that a slow start of one does not leave the
    // others posting alone.
    for (auto &p : clerks) {
        p->write("go\n");
        p->waitForBytesWritten(10000);
    }
    // Midway, the third node dies as a machine does: no goodbye.
    QElapsedTimer run;
    run.start();
    bool killed = false;
    for (;;) {
        bool running = false;
        // No event loop runs here, so these waits are what fetches output and notices that a clerk
        // has ended. A round over eight clerks takes up to about 400 ms, so the kill can come that
        // much late.
        for (size_t i = 0; i < clerks.size(); ++i) {
            clerks[i]->waitForReadyRead(50);
            said[i] += clerks[i]->readAllStandardOutput();
            running = running || clerks[i]->state() != QProcess::NotRunning;
        }
        if (!killed && run.elapsed() > KillAfterSeconds * 1000) {
            ::kill(pid_t(nodes[2].Pid), SIGKILL);
            killed = true;
        }
        // After 144 seconds the loop gives up without failing; the next loop reports whoever is
        // still running.
        if (!running || run.elapsed() > (Seconds + 120) * 1000)
            break;
    }
    for (size_t i = 0; i < clerks.size(); ++i) {
        if (clerks[i]->state() != QProcess::NotRunning) {
            ADD_FAILURE() << "clerk " << i << " did not end";
            clerks[i]->kill();
            clerks[i]->waitForFinished(10000);
        }
        // Takes what arrived after the last poll. Without it the final POSTED lines could be
        // missed, and their rows would look like lines nobody was told of.
        said[i] += clerks[i]->readAllStandardOutput();
    }

    // What each clerk was told: line by line, with the line's value, per invoice.
    QHash<int, int> lineInvoice;
    QHash<int, double> invoiceTotal;
    // A clerk whose node died may have had one line's commit in flight: stored, but never answered.
    QSet<int> inFlight;
    int failed = 0, lost = 0;
    QHash<QByteArray, int> refusals;
    for (size_t i = 0; i < said.size(); ++i) {
        // Starts again for each clerk, so a LOST is tied to the invoice of that clerk's own last
        // answered post; 0 means it had none.
        int lastInvoice = 0;
        for (const QByteArray &line : said[i].split('\n')) {
            // The fields of a POSTED line are invoice, line ID and line value. Splitting an empty
            // line still gives one empty field, so f[0] always exists.
            const QList<QByteArray> f = line.split(' ');
            if (f[0] == "POSTED" && f.size() == 4) {
                EXPECT_FALSE(lineInvoice.contains(f[2].toInt())) << "line " << f[2].toStdString() << " twice";
                lineInvoice.insert(f[2].toInt(), f[1].toInt());
                invoiceTotal[f[1].toInt()] += f[3].toDouble();
                lastInvoice = f[1].toInt();
            } else if (f[0] == "FAILED") {
                ++failed;
                ++refusals[line.left(120)];
            } else if (f[0] == "LOST") {
                ++lost;
                inFlight << lastInvoice;
            }
        }
    }
    std::printf("cluster: %lld lines posted, %d posts refused, %d clerks lost their node\n",
                static_cast<long long>(lineInvoice.size()), failed, lost);
    for (auto it = refusals.cbegin(); it != refusals.cend(); ++it)
        std::printf("  %d x %s\n", it.value(), it.key().constData());
    // Shows that the run did real work, and also keeps the IN lists built from these lines from
    // being empty.
    ASSERT_GT(lineInvoice.size(), 100);
    // A post the cluster refused at its commit is tried again whole before the clerk is told.
    EXPECT_EQ(failed, 0) << "posts refused";
    EXPECT_GT(lost, 0) << "no clerk was on the node that died";

    const QSet<int> lines(lineInvoice.keyBegin(), lineInvoice.keyEnd());
    for (size_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const auto c = TEngineConnection::ConnectRemote(QStringLiteral("127.0.0.1"), nodes[n].Port,
                                                        TEngineConnection::EngineUser, password, db);
        // Every line the program called posted is there, once, in the invoice it was posted to.
        const TEngineResult stored =
            c->Query(QStringLiteral(
                         "SELECT \"ID\", \"SalesInvoicesID\" FROM \"SalesInvoiceItems\" WHERE \"ID\" IN (%1)")
                         .arg(Joined(lines)));
        // Fewer rows than IDs means a line reported as posted is missing on this node.
        EXPECT_EQ(stored.Rows.size(), lines.size());
        for (const QVector<QVariant> &row : stored.Rows)
            EXPECT_EQ(row.value(1).toInt(), lineInvoice.value(row.value(0).toInt()));
        // No ID twice, across the tables that take theirs from the generator.
        const TEngineResult twice = c->Query(QStringLiteral(
            "SELECT \"ID\", GROUP_CONCAT(t) FROM (SELECT \"ID\", 'line' t FROM \"SalesInvoiceItems\" UNION "
            "ALL "
            "SELECT \"ID\", 'invoice' FROM \"SalesInvoices\" UNION ALL SELECT \"ID\", CONCAT('history ', "
            "\"LinkTable\", ' ', \"LinkID\", ' ', \"ChangeType\") FROM \"EditHistory\") a GROUP BY \"ID\" "
            "HAVING COUNT(*) > 1"));
        // UNION ALL keeps equal rows that a plain UNION would merge, and the label on each row
        // tells which tables share the ID.
        EXPECT_TRUE(twice.Rows.isEmpty()) << twice.Rows.size() << " IDs twice, first "
                                          << twice.Rows.value(0).value(0).toString().toStdString() << ": "
                                          << twice.Rows.value(0).value(1).toString().toStdString();
        // Each invoice holds what its clerk was told, no more: its total is its lines'.
        for (auto it = invoiceTotal.cbegin(); it != invoiceTotal.cend(); ++it) {
            // An invoice with a possible unanswered line is summed over the reported lines only.
            // With 10 and 5 reported and an unanswered 7 stored, the full sum would be 22 against
            // 15. Other invoices are summed whole, so an extra line there fails.
            const QString told = inFlight.contains(it.key())
                                     ? QStringLiteral(" AND \"ID\" IN (%1)").arg(Joined(lines))
                                     : QString();
            const double total =
                c->Query(QStringLiteral("SELECT COALESCE(SUM(\"LineValue\"), 0) FROM "
                                        "\"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" = %1")
                             .arg(it.key()) +
                         told)
                    .Rows.value(0)
                    .value(0)
                    .toDouble();
            // Half a cent allows for rounding in sums of doubles.
            EXPECT_NEAR(total, it.value(), 0.005) << "invoice " << it.key();
        }
        if (!inFlight.isEmpty()) {
            const int unanswered =
                c->Query(
                     QStringLiteral("SELECT COUNT(*) FROM \"SalesInvoiceItems\" WHERE \"SalesInvoicesID\" IN "
                                    "(%1) AND \"ID\" NOT IN (%2)")
                         .arg(Joined(inFlight), Joined(lines)))
                    .Rows.value(0)
                    .value(0)
                    .toInt();
            // The lines left out of the sums above are bounded here, at most one for each invoice
            // in the set.
            EXPECT_LE(unanswered, inFlight.size()) << "lines stored that no clerk was told of";
        }
        // Every line has the history of its start and its post.
        const TEngineResult history = c->Query(
            QStringLiteral(
                "SELECT COUNT(DISTINCT \"LinkID\") FROM \"EditHistory\" WHERE \"LinkTable\" = "
                "'SalesInvoiceItems' AND \"ChangeType\" = 'Edt' AND \"LinkID\" IN (%1) AND \"LinkID\" "
                "IN (SELECT \"LinkID\" FROM \"EditHistory\" WHERE \"LinkTable\" = 'SalesInvoiceItems' "
                "AND \"ChangeType\" = 'Ins')")
                .arg(Joined(lines)));
        // Counts distinct lines that have both an Ins and an Edt row, so a repeated row cannot
        // make up for a missing one.
        EXPECT_EQ(history.Rows.value(0).value(0).toInt(), lines.size());
        if (n == 0) {
            // Names the lines at fault, on the first node only. GROUP_CONCAT has no order here, so
            // both orders are accepted; a missing or repeated entry is not.
            const TEngineResult bare = c->Query(
                QStringLiteral(
                    "SELECT i.\"ID\", (SELECT GROUP_CONCAT(\"ChangeType\") FROM \"EditHistory\" h WHERE "
                    "h.\"LinkTable\" = 'SalesInvoiceItems' AND h.\"LinkID\" = i.\"ID\") FROM "
                    "\"SalesInvoiceItems\" i WHERE i.\"ID\" IN (%1) HAVING 1")
                    .arg(Joined(lines)));
            // Counted last in the condition, so only faulty lines use it up and at most five are
            // printed.
            int shown = 0;
            for (const QVector<QVariant> &row : bare.Rows)
                if (const QString h = row.value(1).toString();
                    h != QLatin1String("Ins,Edt") && h != QLatin1String("Edt,Ins") && shown++ < 5)
                    ADD_FAILURE() << "line " << row.value(0).toInt() << " history " << h.toStdString();
        }
    }
}
