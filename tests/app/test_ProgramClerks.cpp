// Clerks posting invoice lines in the running program while other sessions of the same database
// work beside them: record IDs are handed out once each without one session holding up the others,
// a post that fails inside fails whole (nothing of it stored, the record still open, the clerk
// told), one refused by a lock is tried again, and the administrator hears when IDs run short.
#include "tests/app/program_fixture.h"

#include "controls/uComboBoxes.h"
#include "controls/uDBLogOnForm.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "forms/uFrameworkForms.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ServerFixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QToolButton>

#include <atomic>
#include <thread>

namespace {

const int Customer = 8200001;
const int Product = 8200101;
const int Invoice = 8200201;
const int FirstLine = 8200301;

// The log-on window answered as a person answers it: the name picked, the password typed.
TFormDriver LogOnAs(const QString &aName, const QString &aPassword)
{
    return [aName, aPassword](QDialog &aDialog) {
        auto *form = qobject_cast<TvqDBLogOnForm *>(&aDialog);
        if (!form) {
            ADD_FAILURE() << "Expected the log-on window, got " << aDialog.metaObject()->className();
            return int(QDialog::Rejected);
        }
        form->AuthorCombo->setCurrentIndex(form->AuthorCombo->findText(aName));
        form->edtPassword->insert(aPassword);
        form->btnOKClick();
        return form->result();
    };
}

} // namespace

class ProgramClerksTest : public TProgramTest
{
  protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Side().Exec(
            QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'Clerks deli')"),
            {{QStringLiteral("ID"), Customer}});
        Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"SalesDiscount\") VALUES (:ID, 5)"),
                    {{QStringLiteral("ID"), Customer}});
        Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, 'Clerks oats')"),
                    {{QStringLiteral("ID"), Product}});
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\") VALUES (:ID, :C)"),
            {{QStringLiteral("ID"), Invoice}, {QStringLiteral("C"), Customer}});
        // The invoice's first line, opened as its window opens it.
        Side().Exec(
            QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\", \"ProductsID\", "
                           "\"QtyOrdered\") VALUES (:ID, :I, :P, 1)"),
            {{QStringLiteral("ID"), FirstLine},
             {QStringLiteral("I"), Invoice},
             {QStringLiteral("P"), Product}});
        Items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
        ASSERT_TRUE(Items);
        Items->SetID(FirstLine);
        Settle();
        Lines = Items->Dataset();
        ASSERT_TRUE(Lines);
        // A lock that is not let go fails a statement in a second here, not the server's fifty.
        DBObject()->Connection()->Exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
    }

    // A new line started as the line's window starts one: it has its ID at once.
    int StartLine(double aQty)
    {
        Lines->Append();
        Lines->FieldByName(QStringLiteral("SalesInvoicesID"))->SetAsInteger(Invoice);
        Lines->FieldByName(QStringLiteral("ProductsID"))->SetAsInteger(Product);
        Lines->FieldByName(QStringLiteral("QtyOrdered"))->SetAsFloat(aQty);
        return Lines->FieldByName(QStringLiteral("ID"))->AsInteger();
    }

    // Milliseconds the post of one new line took.
    qint64 PostLine(double aQty)
    {
        StartLine(aQty);
        QElapsedTimer t;
        t.start();
        Lines->Post();
        return t.elapsed();
    }

    int Stored(int aLine)
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM \"SalesInvoiceItems\" WHERE \"ID\" = :ID"),
                     {{QStringLiteral("ID"), aLine}})
            .toInt();
    }

    QStringList History(int aLine)
    {
        QStringList kinds;
        for (const QVector<QVariant> &row :
             Side()
                 .Query(QStringLiteral("SELECT \"ChangeType\" FROM \"EditHistory\" WHERE \"LinkTable\" = "
                                       "'SalesInvoiceItems' AND \"LinkID\" = :ID ORDER BY \"ID\""),
                        {{QStringLiteral("ID"), aLine}})
                 .Rows)
            kinds << row.value(0).toString();
        return kinds;
    }

    TvqBusinessObject *Items = nullptr;
    TvqLiveQuery *Lines = nullptr;
};

// Another session that took an ID and keeps its transaction open (as a clerk's program does
// between the statements of a post) holds up no line of this clerk's, however many IDs they take.
TEST_F(ProgramClerksTest, AnIDHeldOpenElsewhereHoldsUpNoPost)
{
    const auto other = TestConnection(Database);
    other->Query(QStringLiteral("SELECT \"UIDReserve\"(8)"));
    other->Begin();
    const int held = other->Query(QStringLiteral("SELECT UID()")).Rows.value(0).value(0).toInt();
    ASSERT_GT(held, 0);
    QSet<int> ids;
    for (int i = 0; i < 40; ++i) {
        const qint64 ms = PostLine(i + 1);
        EXPECT_LT(ms, 1000) << "line " << i;
        ids << Lines->FieldByName(QStringLiteral("ID"))->AsInteger();
    }
    other->Rollback();
    EXPECT_EQ(ids.size(), 40);
    EXPECT_FALSE(ids.contains(held));
}

// Sessions taking IDs every way at once beside the clerk: no ID is handed out twice, every one lies
// in the active range below what the generator's row shows as its next, and the row is the one
// the UID dashboard shows.
TEST_F(ProgramClerksTest, IDsTakenAtOnceAreEachHandedOutOnce)
{
    // The active range: a million IDs up to its NextMaxUID.
    const int start =
        Value(QStringLiteral("SELECT \"NextMaxUID\" - 1000000 FROM \"SystemDB\".\"UIDGenerator\" "
                             "ORDER BY \"ID\" DESC LIMIT 1"))
            .toInt();
    enum TWay { Autocommit, ReservedThenTransaction, TransactionAlone };
    const TWay ways[] = {Autocommit, ReservedThenTransaction, TransactionAlone};
    std::atomic<bool> failed = false;
    QVector<QVector<int>> taken(std::size(ways));
    std::vector<std::thread> sessions;
    for (size_t w = 0; w < std::size(ways); ++w)
        sessions.emplace_back([&, w] {
            try {
                const auto c = TestConnection(Database);
                for (int i = 0; i < 150; ++i) {
                    if (ways[w] == ReservedThenTransaction)
                        c->Query(QStringLiteral("SELECT \"UIDReserve\"(8)"));
                    if (ways[w] != Autocommit)
                        c->Begin();
                    taken[w] << c->Query(QStringLiteral("SELECT UID()")).Rows.value(0).value(0).toInt();
                    taken[w] << c->Query(QStringLiteral("SELECT UID()")).Rows.value(0).value(0).toInt();
                    if (ways[w] != Autocommit)
                        c->Commit();
                }
            } catch (const std::exception &e) {
                ADD_FAILURE() << "way " << w << ": " << e.what();
                failed = true;
            }
        });
    QVector<int> lines;
    try {
        for (int i = 0; i < 30; ++i) {
            PostLine(i + 1);
            lines << Lines->FieldByName(QStringLiteral("ID"))->AsInteger();
        }
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    for (std::thread &t : sessions)
        t.join();
    ASSERT_FALSE(failed);
    const int next =
        Value(
            QStringLiteral("SELECT \"UID\" FROM \"SystemDB\".\"UIDGenerator\" ORDER BY \"ID\" DESC LIMIT 1"))
            .toInt();
    QVector<int> all = lines;
    for (const QVector<int> &t : taken)
        all += t;
    for (const QVector<QVariant> &row :
         Side()
             .Query(QStringLiteral(
                 "SELECT \"ID\" FROM \"EditHistory\" WHERE \"LinkTable\" = 'SalesInvoiceItems'"))
             .Rows)
        all << row.value(0).toInt();
    QSet<int> once;
    for (int id : std::as_const(all)) {
        EXPECT_FALSE(once.contains(id)) << "ID " << id << " handed out twice";
        once << id;
        EXPECT_GE(id, start);
        EXPECT_LT(id, next);
    }
    EXPECT_EQ(once.size(), all.size());
    for (int line : std::as_const(lines)) {
        EXPECT_EQ(Stored(line), 1);
        EXPECT_EQ(History(line), QStringList({"Ins", "Edt"}));
    }
}

struct TFaultCase
{
    const char *Name;
    const char *Fault;   // run by another session before the post; '|' between statements
    const char *Cleared; // puts it right
    const char *Said;    // part of what the clerk is told
};

// A post that fails inside, from the line's own window: nothing of it is stored, no transaction
// stays open, the line stays in edit and the clerk is told; once the fault is gone the same line is
// posted from the same window, stored once with its history.
TEST_F(ProgramClerksTest, AFailureInsideAPostFailsItWhole)
{
    const TFaultCase cases[] = {
        {"history refused",
         "CREATE TRIGGER \"ClerksRefuseHistory\" BEFORE INSERT ON \"EditHistory\" FOR EACH ROW FOLLOWS "
         "\"EditHistory_UID\" BEGIN IF NEW.\"ChangeType\" = 'Edt' AND NEW.\"LinkTable\" = "
         "'SalesInvoiceItems' "
         "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'history refused'; END IF; END",
         "DROP TRIGGER \"ClerksRefuseHistory\"", "history refused"},
        {"invoice held by another session",
         "START TRANSACTION|SELECT \"ID\" FROM \"SalesInvoices\" WHERE \"ID\" = 8200201 FOR UPDATE",
         "ROLLBACK", "trying again did not help"},
    };
    for (const TFaultCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto other = TestConnection(Database);
        const int line = StartLine(3);
        ASSERT_GT(line, 0);
        Settle();
        TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoiceItems"));
        ASSERT_TRUE(form);
        QToolButton *post = ToolButton(QStringLiteral("Post"), form);
        ASSERT_TRUE(post);
        for (const QString &statement : QString::fromLatin1(c.Fault).split(u'|'))
            other->Query(statement);
        QString said;
        try {
            post->click();
        } catch (const std::exception &e) {
            said = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.Said))) << said.toStdString();
        EXPECT_EQ(Lines->State(), dsInsert);
        EXPECT_FALSE(DBObject()->Connection()->InTransaction());
        EXPECT_EQ(Stored(line), 0);
        EXPECT_EQ(History(line), QStringList({"Ins"}));

        other->Query(QString::fromLatin1(c.Cleared));
        ClickButton(QStringLiteral("Post"), form);
        EXPECT_EQ(Lines->State(), dsBrowse);
        EXPECT_EQ(Stored(line), 1);
        EXPECT_EQ(History(line), QStringList({"Ins", "Edt"}));
    }
}

// When this database's generator gives no ID, a new line is not started at all (rather than
// started without an ID), and the clerk is told why; nothing is left in insert.
TEST_F(ProgramClerksTest, ANewLineWithoutAnIDIsNotStarted)
{
    Side().Exec(QStringLiteral("DROP FUNCTION \"UID\""));
    Side().Exec(QStringLiteral(
        "CREATE FUNCTION \"UID\"() RETURNS INT NOT DETERMINISTIC MODIFIES SQL DATA "
        "BEGIN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'the generator is down'; RETURN 0; END"));
    QString said;
    try {
        StartLine(1);
    } catch (const std::exception &e) {
        said = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(said.contains(QStringLiteral("A new record could not be started")) &&
                said.contains(QStringLiteral("the generator is down")))
        << said.toStdString();
    EXPECT_EQ(Lines->State(), dsBrowse);
    EXPECT_FALSE(DBObject()->Connection()->InTransaction());
}

// A post whose invoice another session holds for a while, longer than one lock wait, is tried
// again and stored once, with its history once.
TEST_F(ProgramClerksTest, APostRefusedByALockIsTriedAgain)
{
    const int line = StartLine(4);
    const auto other = TestConnection(Database);
    other->Begin();
    other->Query(QStringLiteral("SELECT \"ID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID FOR UPDATE"),
                 {{QStringLiteral("ID"), Invoice}});
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        other->Rollback();
    });
    try {
        Lines->Post();
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    release.join();
    EXPECT_EQ(Lines->State(), dsBrowse);
    EXPECT_EQ(Stored(line), 1);
    EXPECT_EQ(History(line), QStringList({"Ins", "Edt"}));
}

// With under a tenth of the active range left, the administrator is told at log-on how to add the
// next range; with more left, nothing is said. The generator serves the whole server, so the test's
// ranges lie far above every other and go when it ends.
TEST_F(ProgramClerksTest, TheAdministratorIsWarnedWhenIDsRunShort)
{
    const struct
    {
        int Left;
        bool Warned;
    } cases[] = {{150000, false}, {99000, true}};
    const int top = 2100000000;
    const auto forget = qScopeGuard([this, top] {
        Side().Exec(QStringLiteral("DELETE FROM \"SystemDB\".\"UIDGenerator\" WHERE \"NextMaxUID\" >= :T"),
                    {{QStringLiteral("T"), top}});
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.Left);
        const int max = top + int(i) * 1000000;
        Side().Exec(QStringLiteral("INSERT INTO \"SystemDB\".\"UIDGenerator\" (\"UID\", \"NextMaxUID\") "
                                   "VALUES (:U, :M)"),
                    {{QStringLiteral("U"), max - c.Left}, {QStringLiteral("M"), max}});
        const int saidBefore = int(Said().size());
        Responder.Answer(true);
        Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
        Drivers << LogOnAs(AdminName, AdminPassword);
        Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
        ASSERT_EQ(DBObject()->FSecurityLevel, HighestSecurityLevel);
        bool warned = false;
        for (const QString &s : Said().mid(saidBefore))
            warned = warned || (s.contains(QStringLiteral("Record IDs are running out")) &&
                                s.contains(QStringLiteral("UID Management")));
        EXPECT_EQ(warned, c.Warned);
    }
}

struct TLockCase
{
    const char *Name;
    int ExpiresInSeconds; // of the other holder's lock
    bool Taken;
};

// A record in edit is held by a row of the lock table (which a cluster replicates) under the name
// of the person editing it, and let go with the edit; another person's lock refuses the edit and
// names them, unless it was not renewed in time, when it is nobody's.
TEST_F(ProgramClerksTest, ARecordsLockIsARowThatNamesItsHolderAndExpires)
{
    const QString lockName =
        DBObject()->Connection()->RowLockName(Database, QStringLiteral("SalesInvoiceItems"), FirstLine);
    const auto holder = [&] {
        return Value(QStringLiteral(
                         "SELECT \"Holder\" FROM \"SystemDB\".\"RecordLocks\" WHERE \"LockName\" = :N"),
                     {{QStringLiteral("N"), lockName}})
            .toString();
    };
    const QString me = Value(QStringLiteral("SELECT \"FullName\" FROM \"People\" WHERE \"ID\" = :ID"),
                             {{QStringLiteral("ID"), DBObject()->FAuthorID}})
                           .toString();
    ASSERT_FALSE(me.isEmpty());
    Items->SetID(FirstLine);
    Lines->Edit();
    EXPECT_EQ(holder(), me);
    Lines->Cancel();
    EXPECT_EQ(holder(), QString());

    const TLockCase cases[] = {{"held elsewhere", 60, false}, {"not renewed", -1, true}};
    for (const TLockCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Side().Exec(
            QStringLiteral(
                "REPLACE INTO \"SystemDB\".\"RecordLocks\" (\"LockName\", \"Session\", \"Holder\", "
                "\"Expires\") VALUES (:N, 'other-node:3306#7', 'Beth Jones', NOW(3) + INTERVAL :E SECOND)"),
            {{QStringLiteral("N"), lockName}, {QStringLiteral("E"), c.ExpiresInSeconds}});
        const int saidBefore = int(Said().size());
        try {
            Lines->Edit();
        } catch (const std::exception &) {
        }
        EXPECT_EQ(Lines->State() == dsEdit, c.Taken);
        EXPECT_EQ(holder(), c.Taken ? me : QStringLiteral("Beth Jones"));
        bool named = false;
        for (const QString &s : Said().mid(saidBefore))
            named = named || (s.contains(QStringLiteral("CANNOT EDIT RECORD")) &&
                              s.contains(QStringLiteral("Beth Jones")));
        EXPECT_EQ(named, !c.Taken);
        if (Lines->State() == dsEdit)
            Lines->Cancel();
    }
}
