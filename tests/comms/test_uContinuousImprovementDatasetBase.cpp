// The CI dataset against the server with the scripted responder: the state flow as a table of
// steps, the refused post without an initial memo, a CI raised for a record and an earlier one
// amended, the reminder of the person made responsible, and the CI kept as a PDF.
#include "comms/uContinuousImprovementDatasetBase.h"

#include "comms/uCommsHooks.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uReports.h"
#include "views/uViewsHooks.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Values of "StatusID" in "CIS", written into rows and compared after a step. They have to match
// the states in the test database.
constexpr int Investigate = 1111, Complete = 1112, InProcess = 1121;
// IDs in "People". SetUp gives person 8 an entry in "EmailAddresses" and person 9 none, and the
// reminder test depends on that difference.
constexpr int WithAddress = 8, WithoutAddress = 9;

// The fixture inserts CI rows with SQL, changes them through the dataset CI, which belongs to the
// "CIS" business object, and reads the result back with SQL. A check therefore sees what was
// really posted and not what the dataset still has in its buffer. Questions the dataset asks on
// the way are answered by Responder, in the order the answers were queued.
class CIDataset : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartViews();
        StartComms();
        DBObject()->FAuthorEmailAddress = QStringLiteral("ase@firm.example");
        Side().Exec(QStringLiteral("DELETE FROM \"Communications\""));
        Side().Exec(QStringLiteral("DELETE FROM \"CIS\""));
        Side().Exec(QStringLiteral("DELETE FROM \"EmailAddresses\""));
        // "People" is not emptied here, so persons 8 and 9 may be there from an earlier test and
        // IGNORE lets the insert pass. "EmailAddresses" was emptied just above and needs no such
        // care.
        Side().Exec(
            QStringLiteral("INSERT IGNORE INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") VALUES "
                           "(8, 'Bo', 'Responsible'), (9, 'Cy', 'Nomail')"));
        Side().Exec(
            QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\") VALUES "
                           "('People', 8, 'bo@firm.example')"));
        if (!BusinessObjectByName(QStringLiteral("CIS")))
            BusinessObjectList()->CreateNormalBO(QStringLiteral("CIS"));
        CI = qobject_cast<TBaseCISQ *>(BusinessObjectByName(QStringLiteral("CIS"))->Dataset());
        // A fatal failure in SetUp keeps gtest from running the test body, which would otherwise
        // use a null CI.
        ASSERT_NE(CI, nullptr);
    }

    // Inserts a CI directly on the server and returns the ID it was given. The dataset takes no
    // part, so whatever it does on a first post is still to come when a test edits the row. A
    // failed insert returns no row and gives 0.
    int AddCIRow(const QVariantMap &aValues)
    {
        // These defaults make a CI that can be posted: it has an initial memo, a record it belongs
        // to and the state Investigate. Values passed in replace defaults of the same name, so a
        // case names just what it varies. No response and no responsible person are set.
        QVariantMap v{{QStringLiteral("LinkTable"), QStringLiteral("Samples")},
                      {QStringLiteral("LinkID"), 55},
                      {QStringLiteral("Name"), QStringLiteral("Leaking drum")},
                      {QStringLiteral("InitialMemo"), QStringLiteral("Found wet")},
                      {QStringLiteral("StatusID"), Investigate}};
        for (auto it = aValues.begin(); it != aValues.end(); ++it)
            v[it.key()] = it.value();
        QStringList columns, values;
        for (auto it = v.begin(); it != v.end(); ++it) {
            columns << TEngineConnection::QuoteIdentifier(it.key());
            values << Side().QuoteLiteral(it.value());
        }
        const TEngineResult r =
            Side().Query(QStringLiteral("INSERT INTO \"CIS\" (%1) VALUES (%2) RETURNING \"ID\"")
                             .arg(columns.join(u','), values.join(u',')));
        return r.Rows.value(0).value(0).toInt();
    }
    // Reads one column of one CI from the server. Without such a row it gives an invalid QVariant,
    // which turns into 0, false or an empty string in the checks.
    QVariant Stored(int aID, const QString &aColumn)
    {
        return Side()
            .Query(QStringLiteral("SELECT %1 FROM \"CIS\" WHERE \"ID\" = %2")
                       .arg(TEngineConnection::QuoteIdentifier(aColumn))
                       .arg(aID))
            .Rows.value(0)
            .value(0);
    }
    // Goes to the row, starts editing, makes the change and posts it. The ASSERT leaves this
    // helper alone, not the test that called it.
    void Edit(int aID, const std::function<void()> &aChange)
    {
        CI->SetID(aID);
        ASSERT_EQ(CI->ID(), aID);
        CI->StartEditing();
        aChange();
        // A change such as Mark_Complete() may leave the edit state by itself, so the post is made
        // just when the dataset is still editing.
        if (CI->State() == dsEdit)
            CI->StopEditing();
    }
    TField *F(const QString &aName) { return CI->FieldByName(aName); }
    int Queued()
    {
        return Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"Communications\""))
            .Rows.value(0)
            .value(0)
            .toInt();
    }

    TBaseCISQ *CI = nullptr;
};

TEST_F(CIDataset, StepsMoveTheStateAsTheTableSays)
{
    // Three days back, so a completion date that was wrongly replaced by today's would be noticed.
    const QDate earlier = QDate::currentDate().addDays(-3);
    struct TCase
    {
        const char *Name;
        QVariantMap Row;
        QList<QVariant> Answers; // the questions' answers, in order
        std::function<void(TBaseCISQ &)> Step;
        int Status;
        bool IsComplete;
        QVariant DateComplete; // a date, or null
        QString Told;          // part of a message shown, empty for none
    };
    const QDate today = QDate::currentDate();
    // Rows start as Investigate. The first case ends as InProcess, so the post itself moved it;
    // with a response memo already there the state stays. Completing needs a responsible person,
    // otherwise the tick is refused with a message. A missing response memo brings up one
    // question: answered True the CI is completed, answered False it is saved as InProcess like
    // the first case. With the memo present nothing is asked, hence the empty answer lists.
    const QList<TCase> cases{
        {"first post without a response",
         {},
         {},
         [](TBaseCISQ &q) { q.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x")); },
         InProcess,
         false,
         QVariant(),
         {}},
        {"first post with a response",
         {{QStringLiteral("ResponseMemo"), QStringLiteral("Resealed")}},
         {},
         [](TBaseCISQ &q) { q.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("x")); },
         Investigate,
         false,
         QVariant(),
         {}},
        {"marked complete with a responsible person",
         {{QStringLiteral("ResponseMemo"), QStringLiteral("Resealed")},
          {QStringLiteral("StaffResponsibleID"), WithAddress}},
         {},
         [](TBaseCISQ &q) { q.Mark_Complete(); },
         Complete,
         true,
         today,
         {}},
        {"an existing completion date kept",
         {{QStringLiteral("ResponseMemo"), QStringLiteral("Resealed")},
          {QStringLiteral("StaffResponsibleID"), WithAddress},
          {QStringLiteral("DateComplete"), earlier}},
         {},
         [](TBaseCISQ &q) { q.Mark_Complete(); },
         Complete,
         true,
         earlier,
         {}},
        {"ticking Complete with a responsible person",
         {{QStringLiteral("StaffResponsibleID"), WithAddress}},
         {true},
         [](TBaseCISQ &q) { q.FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true); },
         Complete,
         true,
         today,
         {}},
        {"setting the status CI Complete",
         {{QStringLiteral("StaffResponsibleID"), WithAddress},
          {QStringLiteral("ResponseMemo"), QStringLiteral("r")}},
         {},
         [](TBaseCISQ &q) { q.FieldByName(QStringLiteral("StatusID"))->SetAsInteger(Complete); },
         Complete,
         true,
         today,
         {}},
        {"ticking Complete without a responsible person",
         {{QStringLiteral("ResponseMemo"), QStringLiteral("r")}},
         {},
         [](TBaseCISQ &q) { q.FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true); },
         Investigate,
         false,
         QVariant(),
         QStringLiteral("No \"Staff Responsible\" has yet been selected")},
        {"no response memo and No to going on",
         {{QStringLiteral("StaffResponsibleID"), WithAddress}},
         {false},
         [](TBaseCISQ &q) { q.Mark_Complete(); },
         InProcess,
         false,
         QVariant(),
         {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new responder drops answers left over and messages shown in the case before. The last
        // case expects no message although the one before it shows one.
        Responder = TvqScriptedResponder();
        for (const QVariant &a : c.Answers)
            Responder.Answer(a);
        const int id = AddCIRow(c.Row);
        Edit(id, [&] { c.Step(*CI); });
        EXPECT_EQ(Stored(id, QStringLiteral("StatusID")).toInt(), c.Status);
        EXPECT_EQ(Stored(id, QStringLiteral("Complete")).toBool(), c.IsComplete);
        // A case without a completion date holds a null QVariant. Both sides then turn into an
        // invalid QDate, and two invalid dates compare equal, so null is checked by the same line.
        EXPECT_EQ(Stored(id, QStringLiteral("DateComplete")).toDate(), c.DateComplete.toDate());
        const QStringList told = Messages();
        if (c.Told.isEmpty())
            EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        else
            EXPECT_TRUE(told.value(0).contains(c.Told)) << told.join(u'|').toStdString();
        // An answer still pending would mean that a question the case counts on was not asked.
        EXPECT_EQ(Responder.Pending(), 0);
    }
    // A later tick once a responsible person is chosen completes the CI.
    Responder = TvqScriptedResponder();
    // The first edit ticks Complete with nobody responsible and is refused, as in the table. The
    // second sets the person before the tick; the order matters because the tick looks at the
    // person at that moment.
    const int later = AddCIRow({{QStringLiteral("ResponseMemo"), QStringLiteral("r")}});
    Edit(later, [&] { F(QStringLiteral("Complete"))->SetAsBoolean(true); });
    Edit(later, [&] {
        F(QStringLiteral("StaffResponsibleID"))->SetAsInteger(WithAddress);
        F(QStringLiteral("Complete"))->SetAsBoolean(true);
    });
    EXPECT_EQ(Stored(later, QStringLiteral("StatusID")).toInt(), Complete);
}

TEST_F(CIDataset, ACIWithoutAnInitialMemoIsNotPosted)
{
    const int id = AddCIRow({});
    CI->SetID(id);
    CI->StartEditing();
    // Two blanks stand for a memo that only looks filled in: the check has to treat it like an
    // empty one.
    F(QStringLiteral("InitialMemo"))->SetAsString(QStringLiteral("  "));
    try {
        CI->Post();
        // Reached when Post() returns normally; the test passes only through the exception and its
        // text.
        ADD_FAILURE() << "posted";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(
            QStringLiteral("Cannot post, please complete the \"Initial Memo\"")));
    }
    // The refused post leaves the edit open. It is cancelled so that the dataset is at rest before
    // the stored memo is compared with the default from AddCIRow().
    CI->Cancel();
    EXPECT_EQ(Stored(id, QStringLiteral("InitialMemo")).toString(), QStringLiteral("Found wet"));
}

// AddCI() is called three times for record 77: with no earlier CI it inserts one, then it amends
// that one after the choice 0, and after the choice 2 it gives up. The table is empty at the
// start, so one row at the end shows that just the first call inserted.
TEST_F(CIDataset, ACIIsRaisedForARecordOrTheEarlierOneAmended)
{
    CI->AddCI(QStringLiteral("Samples"), 77, QStringLiteral("Broken seal"), QStringLiteral("Seen at intake"),
              0);
    // AddCI() leaves the ID of the row it inserted in PriorCISID, and the checks that follow read
    // the row by it.
    const int raised = CI->PriorCISID;
    ASSERT_GT(raised, 0);
    EXPECT_EQ(Stored(raised, QStringLiteral("Name")).toString(), QStringLiteral("Broken seal"));
    EXPECT_EQ(Stored(raised, QStringLiteral("InitialMemo")).toString(), QStringLiteral("Seen at intake"));
    EXPECT_EQ(Stored(raised, QStringLiteral("StaffNotifyingID")).toInt(), Author);
    EXPECT_EQ(Stored(raised, QStringLiteral("StaffResponsibleID")).toInt(), Author);
    // The state is compared by name through a join with "Status", because the texts are what the
    // two paths, statement and form, are meant to agree on.
    const auto statusOf = [this](int aID) {
        return Side()
            .Query(QStringLiteral("SELECT S.\"Name\" FROM \"CIS\" C JOIN \"Status\" S ON S.\"ID\" = "
                                  "C.\"StatusID\" WHERE C.\"ID\" = %1")
                       .arg(aID))
            .Rows.value(0)
            .value(0)
            .toString();
    };
    // Raised by statement, it starts where a CI made in the form starts.
    EXPECT_EQ(statusOf(raised), QStringLiteral("Investigate"));
    // A row inserted by statement still has to leave its trace: one entry of the type 'Ins' for
    // this ID, not none and not two.
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'CIS' AND "
                                  "\"ChangeType\" = 'Ins' AND \"LinkID\" = %1")
                       .arg(raised))
            .Rows.value(0)
            .value(0)
            .toInt(),
        1);
    // With no CI for the record there is nothing to amend, so the choice must not have been
    // offered.
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::PickOne).isEmpty());

    // The table name's case does not matter; the one earlier CI is offered and amended.
    Responder.Answer(0);
    // The queued 0 picks the first entry, to amend. The title and memo are those of a new CI, but
    // the memo ends up in the earlier one.
    CI->AddCI(QStringLiteral("SAMPLES"), 77, QStringLiteral("Broken seal"), QStringLiteral("Seal replaced"),
              0);
    ASSERT_EQ(CI->CountPriorCISLinkedToSameRecord, 1);
    const auto asked = Responder.AskedOf(TvqDialogKind::PickOne);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(
        asked[0].Items.value(0),
        QStringLiteral("One or more CIs already exist for this \"SAMPLES\" record, AMEND one of them?"));
    // AddCI() has moved the dataset to the earlier CI and left it in editing. Nothing is on the
    // server until StopEditing() posts it, which is why the state and memo are read after that.
    EXPECT_EQ(CI->ID(), raised);
    CI->StopEditing();
    EXPECT_EQ(statusOf(raised), QStringLiteral("In Process"));
    // The old memo stays in front. A line with the author's name and today's date follows, then
    // the new text, with single carriage returns between them.
    EXPECT_EQ(Stored(raised, QStringLiteral("InitialMemo")).toString(),
              QStringLiteral("Seen at intake\rAMENDED /EDITED by ") + AuthorName() + QStringLiteral(". ") +
                  DateToStr(QDate::currentDate()) + QStringLiteral("\rSeal replaced"));

    Responder.Answer(2);
    // The choice 2 is the way out of the dialog. "x" and "y" must turn up nowhere, which the row
    // count below confirms for a new CI.
    CI->AddCI(QStringLiteral("Samples"), 77, QStringLiteral("x"), QStringLiteral("y"), 0);
    EXPECT_EQ(TimedMessages().last(), QStringLiteral("Cancelled ..."));
    EXPECT_EQ(Side().Query(QStringLiteral("SELECT COUNT(*) FROM \"CIS\"")).Rows.value(0).value(0).toInt(), 1);
}

// Four changes to one CI follow each other: a first person, another with an address, another
// without, and one that leaves the person alone. Each builds on the row the last one stored, so
// their order is part of the test.
TEST_F(CIDataset, ThePersonMadeResponsibleIsRemindedOnAChange)
{
    const int id = AddCIRow({{QStringLiteral("ResponseMemo"), QStringLiteral("r")}});
    // The first person chosen: no question.
    Edit(id, [&] { F(QStringLiteral("StaffResponsibleID"))->SetAsInteger(Author); });
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());

    // Another person with an address: asked, and a mail queued for them.
    Responder.Answer(true);
    Edit(id, [&] { F(QStringLiteral("StaffResponsibleID"))->SetAsInteger(WithAddress); });
    ASSERT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 1);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check)[0].Text,
              QStringLiteral("Email Bo Responsible to remind them about this CI?"));
    const TEngineResult mail =
        Side().Query(QStringLiteral("SELECT \"Title\", \"WhoToList\", \"LinkTable\", \"LinkID\", "
                                    "\"PlainContent\" FROM \"Communications\""));
    ASSERT_EQ(mail.Rows.size(), 1);
    // The CI's number is given by the server and is not the row ID, so it is read back before the
    // expected title is put together.
    const int number = Stored(id, QStringLiteral("FMID")).toInt();
    EXPECT_EQ(mail.Rows[0].value(0).toString(),
              Format(QStringLiteral("AUTO-EMAIL CI email %d. Leaking drum"), {number}));
    EXPECT_EQ(mail.Rows[0].value(1).toString(), QStringLiteral("bo@firm.example"));
    EXPECT_EQ(mail.Rows[0].value(2).toString(), QStringLiteral("CIS"));
    EXPECT_EQ(mail.Rows[0].value(3).toInt(), id);
    EXPECT_TRUE(mail.Rows[0].value(4).toString().startsWith(QStringLiteral("Dear Bo Responsible, \r\n")));
    EXPECT_EQ(TimedMessages().last(), QStringLiteral("Done: Email will be sent shortly"));

    // A person without an address: named in the message, nothing queued.
    Responder = TvqScriptedResponder();
    // The reminder is agreed to here as well; it is the lookup of the address that stops it, and
    // the message then gives the name.
    Responder.Answer(true);
    Edit(id, [&] { F(QStringLiteral("StaffResponsibleID"))->SetAsInteger(WithoutAddress); });
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(
        Messages()[0].startsWith(QStringLiteral("Trying to send email to \"Cy Nomail\" to inform them")));
    // Still the one mail queued for person 8.
    EXPECT_EQ(Queued(), 1);

    // A later post that changes no one sends nothing.
    Responder = TvqScriptedResponder();
    // The person responsible is set but unchanged in this edit, so no question may come up.
    Edit(id, [&] { F(QStringLiteral("Name"))->SetAsString(QStringLiteral("Leaking drum, bay 2")); });
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());
}

TEST_F(CIDataset, SaveAsPDFWritesTheCINumberAndName)
{
    QTemporaryDir out;
    // A list made by an earlier test would keep its own path and previews, so it is dropped and
    // ReportsList() builds a new one. Deleting a null pointer does nothing, which covers the case
    // that none exists yet.
    delete ReportsListIfCreated();
    ReportsList()->SetReportPath(out.path() + u'/');
    ReportsList()->AddReportPreview(QStringLiteral("Report Preview"));
    const int id = AddCIRow({{QStringLiteral("Name"), QStringLiteral("Leaking drum Åse")}});
    CI->SetID(id);
    Responder.Answer(true);
    CI->Save_As_PDF();
    QStringList pdfs;
    // The search goes through subfolders too, because the test fixes neither the file's name nor
    // its place below the report path.
    for (QDirIterator it(out.path(), {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        pdfs << it.next();
    // The list goes before the assertions. A failing ASSERT leaves the test at once, and a list
    // pointing into the temporary folder would then be left to the tests after it.
    delete ReportsListIfCreated();
    ASSERT_EQ(pdfs.size(), 1);
    QProcess p;
    // With "-" as its target pdftotext writes the text to standard output. The program has to be
    // installed; if it cannot be started, waitForFinished() returns false and the test fails
    // there.
    p.start(QStringLiteral("pdftotext"), {pdfs[0], QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The Å in the name also shows that a letter outside ASCII can be read out of the PDF again.
    EXPECT_TRUE(text.contains(
        Format(QStringLiteral("CI %d: Leaking drum Åse"), {Stored(id, QStringLiteral("FMID")).toInt()})))
        << text.toStdString();
}

} // namespace
