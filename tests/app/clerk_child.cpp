// One clerk of the cluster test: the program's layers and its own session to one node, posting
// 20-line invoices through the invoices' and lines' business objects until its time is up. Reports
// on stdout, one line each: "READY" once connected (then waits for a line on stdin), "POSTED
// <invoice> <line> <line value>" for every line the program said was posted, "FAILED <text>" for a
// post that was refused, "LOST" when the node went away (the clerk then stops), "DONE".
// Arguments: host, port, database, seconds, seed invoice, seed line, customer, product; the
// engine user's password comes in HALDEN_CLERK_PASSWORD.
#include "app/uEditForms.h"
#include "app/uObjects.h"
#include "app/uProgramMain.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/Field.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

void Report(const QString &aLine)
{
    std::printf("%s\n", aLine.toUtf8().constData());
    std::fflush(stdout);
}

bool Lost(const std::exception &aError)
{
    const auto *e = dynamic_cast<const EEngineError *>(&aError);
    return (e && e->ErrorClass() == TEngineErrorClass::LostConnection) || !DBObject()->Connected() ||
           !DBObject()->Connection() || !DBObject()->Connection()->Ping();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halden"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 9)
        return 2;
    TvqScriptedResponder responder;
    TvqScopedResponder scope(responder);
    StartProgramLayers();
    RegisterObjectsClasses();
    RegisterEditFormsClasses();
    const QString &database = args.at(3);
    DBObject()->Connect(args.at(1), database, database, qEnvironmentVariable("HALDEN_CLERK_PASSWORD"),
                        QString(), args.at(2).toInt(), QStringLiteral("Administrator"),
                        QStringLiteral("clerk"));
    if (!DBObject()->Connected())
        return 3;
    DBObject()->FAuthorID = 1;
    DBObject()->FSecurityLevel = 100;
    BusinessObjectList()->CreateBOsFromDB();
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    if (!invoices || !items)
        return 4;
    invoices->SetID(args.at(5).toInt());
    items->SetID(args.at(6).toInt());
    const int customer = args.at(7).toInt(), product = args.at(8).toInt();
    Report(QStringLiteral("READY"));
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        return 5;
    QElapsedTimer run;
    run.start();
    const qint64 until = args.at(4).toLongLong() * 1000;
    while (run.elapsed() < until) {
        try {
            TvqLiveQuery *head = invoices->Dataset();
            if (head->State() != dsInsert) {
                head->Append();
                head->FieldByName(QStringLiteral("CustomersID"))->SetAsInteger(customer);
            }
            head->Post();
            const int order = head->FieldByName(QStringLiteral("ID"))->AsInteger();
            invoices->SetID(order);
            TvqLiveQuery *q = items->Dataset();
            for (int i = 0; i < 20 && run.elapsed() < until; ++i) {
                if (q->State() != dsInsert) {
                    q->Append();
                    q->FieldByName(QStringLiteral("SalesInvoicesID"))->SetAsInteger(order);
                    q->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(product);
                    q->FieldByName(QStringLiteral("QtyOrdered"))->SetAsFloat(i + 1);
                    q->FieldByName(QStringLiteral("SalePrice"))->SetAsFloat(2.5);
                }
                const int line = q->FieldByName(QStringLiteral("ID"))->AsInteger();
                q->Post();
                Report(QStringLiteral("POSTED %1 %2 %3")
                           .arg(order)
                           .arg(line)
                           .arg(q->FieldByName(QStringLiteral("LineValue"))->AsFloat(), 0, 'f', 2));
            }
        } catch (const std::exception &e) {
            if (Lost(e)) {
                Report(QStringLiteral("LOST ") + QString::fromUtf8(e.what()).simplified());
                break;
            }
            Report(QStringLiteral("FAILED ") + QString::fromUtf8(e.what()).simplified());
            // What was not posted is given up; the next invoice starts afresh.
            for (TvqBusinessObject *bo : {items, invoices})
                try {
                    if (bo->Dataset()->State() == dsInsert)
                        bo->Dataset()->Cancel();
                } catch (const std::exception &) {
                }
        }
    }
    Report(QStringLiteral("DONE"));
    AppExiting = true;
    DBObject()->Disconnect();
    return 0;
}
