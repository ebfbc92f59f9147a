// The firm's data functions against the real server: date checks, the address picker, PDFs with
// their file notes, and automated e-mails read back as queued Communications rows.
#include "tests/app/app_fixture.h"

#include "app/uHDDataFunctions.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uListForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"
#include "views/uReports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Exercises the data functions through HDDataFunctions() and then reads the database back, so a
// test judges the stored row or file note and not just the returned value. The fixture's SetUp
// puts the organisation and its mail rows into a known state before each test, which is why some
// tests can expect exact row counts. Dialogs are handled by code: Drivers operates a form that
// opens, while Responder records what was asked and Told() filters that record by kind. Returned
// IDs follow one rule throughout: above 0 a row was queued, 0 means nothing was.
const int Org = 7100001;

class HDDataFunctionsTest : public TAppDBTest
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first because the statements below already use what it provides.
        TAppDBTest::SetUp();
        PutCustomer(Org, QStringLiteral("Brackley Foods"));
        // Rows left by an earlier run would upset the counts taken for Org; 11004 is cleared too
        // because internal e-mails are filed under that organisation.
        Side().Exec(QStringLiteral("DELETE FROM \"Communications\" WHERE \"OrganisationsID\" IN (:O, 11004)"),
                    {{QStringLiteral("O"), Org}});
        // Gives the server's sender address a fixed value, which the unlinked e-mail is later
        // expected to carry in WhoFrom.
        Side().Exec(QStringLiteral(
            "UPDATE \"EmailAddresses\" SET \"Email\" = 'server@firm.example' WHERE \"ID\" = 642623"));
    }
    // The queued row as text columns.
    QVariantList Row(int aID)
    {
        // The tests address these columns by position, from r[0] for OrganisationsID to r[12] for
        // StaffID, so a new column belongs at the end of the list.
        const TEngineResult r = Side().Query(
            QStringLiteral(
                "SELECT \"OrganisationsID\", \"Title\", \"WhoToList\", \"WhoFrom\", \"EmailCCList\", "
                "\"StatusID\", \"Outgoing\", \"Sent\", \"LinkID\", \"LinkTable\", \"FileAttachments\", "
                "\"PlainContent\", \"StaffID\" FROM \"Communications\" WHERE \"ID\" = :ID"),
            {{QStringLiteral("ID"), aID}});
        // A missing row gives an empty list, and indexing that is out of range; callers need a
        // valid ID before they read r[0].
        return r.Rows.isEmpty() ? QVariantList() : QVariantList(r.Rows.first().begin(), r.Rows.first().end());
    }
    // A driver that ticks the given entries of the address picker.
    void PickAddresses(const QStringList &aPicked)
    {
        // The list is captured by value because the driver runs later, when the dialog opens,
        // after this method has returned.
        Drivers << [aPicked](QDialog &d) {
            auto *f = qobject_cast<TvqSearchableCheckListForm *>(&d);
            EXPECT_TRUE(f);
            if (f) {
                // Ties the driver to an organisation with exactly three addresses, as the picker
                // test sets up before using it.
                EXPECT_EQ(f->ItemsCount(), 3);
                f->SearchableCheckList->setCurrentRow(0);
                // Clears every tick first, so that the final selection is exactly aPicked whatever
                // the form ticked when it opened.
                f->UncheckAllClick();
                f->CheckItems(aPicked);
            }
            // The dialog is accepted even with nothing ticked, so an empty list tests an empty
            // choice and not a cancelled dialog.
            return int(QDialog::Accepted);
        };
    }
};

} // namespace

TEST_F(HDDataFunctionsTest, DateInRangeWarnsOnlyBeyondAYear)
{
    TMemDataSet d;
    d.AddFieldDef(QStringLiteral("D"), ftDate);
    d.CreateDataSet();
    d.Append();
    TField &f = *d.FieldByName(QStringLiteral("D"));
    const QDate today = QDate::currentDate();
    const struct
    {
        // An invalid variant stands for an empty field, which must pass without a warning.
        QVariant Value;
        // The limit is inclusive in both directions: 365 days before or after today is silent, 366
        // days warns.
        bool Warns;
    } cases[] = {{today.addDays(-366), true},
                 {today.addDays(-365), false},
                 {today.addDays(365), false},
                 {today.addDays(366), true},
                 {QVariant(), false}};
    for (const auto &c : cases) {
        // Each case counts its own messages; without this the warning for -366 days would still be
        // counted for -365.
        Responder.Asked.clear();
        f.SetValue(c.Value.isValid() ? QVariant(c.Value.toDate().startOfDay()) : QVariant());
        HDDataFunctions()->DateInRange(f);
        EXPECT_EQ(Told(TvqDialogKind::Message).size(), c.Warns ? 1 : 0) << c.Value.toString().toStdString();
    }
}

TEST_F(HDDataFunctionsTest, PickedRecipientsKeepOnlyAddresses)
{
    // The same two strings go through every call, so the last pick also shows that old recipients
    // are replaced: by then one address is in to and two are in cc.
    QString to, cc;
    HDDataFunctions()->PickEmailsForOrganisation(Org, to, cc);
    EXPECT_TRUE(to.isEmpty() && cc.isEmpty()) << "no address";

    PutEmail(7100011, Org, QStringLiteral("anna@brackley.example"));
    HDDataFunctions()->PickEmailsForOrganisation(Org, to, cc);
    EXPECT_EQ(to, QStringLiteral("Brackley Foods <anna@brackley.example>")) << "one address needs no picker";
    EXPECT_TRUE(cc.isEmpty());

    PutEmail(7100012, Org, QStringLiteral("ben@brackley.example"));
    PutEmail(7100013, Org, QStringLiteral("cara@brackley.example"));
    PickAddresses({QStringLiteral("Brackley Foods <ben@brackley.example>"),
                   QStringLiteral("Brackley Foods <cara@brackley.example>"),
                   QStringLiteral("Brackley Foods <anna@brackley.example>")});
    HDDataFunctions()->PickEmailsForOrganisation(Org, to, cc);
    EXPECT_TRUE(to.contains(u'@'));
    // Of three picked addresses one goes to to and two to cc, so cc has two @ signs and a single
    // separator between them; a trailing separator would make the count 2.
    EXPECT_EQ(cc.count(QStringLiteral(", ")), 1);
    EXPECT_EQ(cc.count(u'@'), 2);
    EXPECT_FALSE(cc.endsWith(QStringLiteral(", ")));

    // The picker holds the entries given to it; picking none of them leaves nobody.
    PickAddresses({});
    HDDataFunctions()->PickEmailsForOrganisation(Org, to, cc);
    EXPECT_TRUE(to.isEmpty() && cc.isEmpty());
    EXPECT_EQ(HDDataFunctions()->CreateAutomatedEmail(Org, to, cc, QStringLiteral("t"), QString(),
                                                      QStringLiteral("SalesInvoices"), QString(), 5),
              0);
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral(
                        "The email address picked does not appear to be valid, cannot continue")));
}

TEST_F(HDDataFunctionsTest, QueuedRowsReadBackAsTheEngineSendsThem)
{
    THDDataFunctions *hd = HDDataFunctions();
    // Linked: the sales sender, the link, the file in quotes.
    const int linked = hd->CreateAutomatedEmail(
        Org, QStringLiteral("a@b.example"), QStringLiteral("c@d.example"), QStringLiteral("Linked"),
        QStringLiteral("Body"), QStringLiteral("SalesInvoices"), QStringLiteral("/x/y.pdf"), 42);
    // Stops here on a refusal, since there would be no row to index below.
    ASSERT_GT(linked, 0);
    QVariantList r = Row(linked);
    EXPECT_EQ(r[0].toInt(), Org);
    EXPECT_EQ(r[3].toString(), QStringLiteral("sales@firm.example"));
    EXPECT_EQ(r[4].toString(), QStringLiteral("c@d.example"));
    EXPECT_EQ(r[5].toInt(), 1102) << "ready to send";
    EXPECT_TRUE(r[6].toBool());
    EXPECT_FALSE(r[7].toBool());
    EXPECT_EQ(r[8].toInt(), 42);
    EXPECT_EQ(r[9].toString(), QStringLiteral("SalesInvoices"));
    EXPECT_EQ(r[10].toString(), QStringLiteral("\"/x/y.pdf\""));
    EXPECT_EQ(r[12].toInt(), 1);

    // Unlinked: no link, the server's sender, no file, the default body.
    const int unlinked =
        hd->CreateAutomatedEmail(Org, QStringLiteral("a@b.example"), QString(), QStringLiteral("Unlinked"),
                                 QStringLiteral("  "), QStringLiteral("SalesInvoices"), QString(), 0);
    r = Row(unlinked);
    EXPECT_EQ(r[3].toString(), QStringLiteral("server@firm.example"));
    // The call named a table but passed link ID 0, and both link columns must then be null: the ID
    // decides whether there is a link.
    EXPECT_TRUE(r[8].isNull());
    EXPECT_TRUE(r[9].isNull());
    EXPECT_TRUE(r[10].isNull()) << "no file is NULL, not a pair of quotes";
    // The body passed was two spaces, so a blank text counts as no text and brings in the default.
    EXPECT_TRUE(r[11].toString().startsWith(
        QStringLiteral("Dear Sir / Madam,\r\nPlease accept this automated Email")));

    // Internal: to the firm's own organisation, titled as such; the longest title of an internet
    // order confirmation (a 60-character carrier reference) fits.
    const QString longest = QStringLiteral("Confirmation of Marrick Trading Internet Order. Ref: %1, ID%2")
                                .arg(QString(60, u'R'))
                                .arg(2147483647);
    // The title is 53 fixed characters, 60 for the reference, 4 for ", ID" and 10 for the largest
    // 32-bit integer, 127 in all; the "AUTO-EMAIL " prefix adds 11, so the column must hold 138.
    const int internal =
        hd->CreateInternalEmail(longest, QStringLiteral("x"), QString(), QStringLiteral("ops@firm.example"),
                                QStringLiteral("SalesInvoices"), 7);
    r = Row(internal);
    EXPECT_EQ(r[0].toInt(), 11004);
    EXPECT_EQ(r[1].toString(), QStringLiteral("AUTO-EMAIL ") + longest);
    EXPECT_EQ(r[2].toString(), QStringLiteral("ops@firm.example"));
}

TEST_F(HDDataFunctionsTest, HostileTitlesAreStoredAsTypedOrRefusedWhole)
{
    THDDataFunctions *hd = HDDataFunctions();
    // These texts hold quotes, a backslash, format specifiers, SQL and non-Latin letters. Each is
    // used as both title and body and must come back unchanged, which fails if it is pasted into a
    // statement or treated as a format string.
    for (const QString &title :
         {QStringLiteral("O'Brien \\ \"%s\" %d 株式会社"), QStringLiteral("x'); DROP TABLE y; --")}) {
        const int id = hd->CreateAutomatedEmail(Org, QStringLiteral("a@b.example"), QString(), title, title,
                                                QStringLiteral("SalesInvoices"), QString(), 0);
        ASSERT_GT(id, 0);
        EXPECT_EQ(Row(id)[1].toString(), title);
        EXPECT_EQ(Row(id)[11].toString(), title);
    }
    // The loop above has already queued two rows for Org, so the refusal is checked against this
    // count and not against zero.
    const int before =
        Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\" WHERE \"OrganisationsID\" = :O"),
              {{QStringLiteral("O"), Org}})
            .toInt();
    // Leaves only the messages of the next call to be counted.
    Responder.Asked.clear();
    EXPECT_EQ(hd->CreateAutomatedEmail(Org, QStringLiteral("a@b.example"), QString(), QString(100000, u'T'),
                                       QString(), QStringLiteral("SalesInvoices"), QString(), 0),
              0);
    EXPECT_EQ(Told(TvqDialogKind::Message).size(), 1) << "the user is told";
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\" WHERE \"OrganisationsID\" = :O"),
                    {{QStringLiteral("O"), Org}})
                  .toInt(),
              before)
        << "nothing cut and stored";
}

TEST_F(HDDataFunctionsTest, SavedPDFStaysInItsFolderWithAFileNote)
{
    const int order = NewOrder(Org);
    const QString file =
        HDDataFunctions()->SavePDF(QStringLiteral("SalesInvoices"), QStringLiteral("Dispatch Note"),
                                   QStringLiteral("../../evil/name"), order);
    // An empty name means that no file was made, and the path checks below would then say nothing
    // useful.
    ASSERT_FALSE(file.isEmpty());
    const QString folder = ReportsList()->PDFPath(QStringLiteral("SalesInvoices"), true);
    // Both sides are made absolute, so equality shows that the file lies directly in the report
    // folder and that the "../../" in the requested name did not lead out of it.
    EXPECT_EQ(QFileInfo(file).absolutePath() + u'/', QDir(folder).absolutePath() + u'/');
    // Dots and slashes are dropped and the rest is joined: "../../evil/name" becomes "evilname",
    // then the extension is added.
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("evilname.pdf"));
    EXPECT_TRUE(QFileInfo::exists(file));
    // The note is found by table, record and the full path SavePDF returned, so the stored
    // FileName must match that path exactly.
    EXPECT_EQ(
        Value(QStringLiteral("SELECT \"Memo\" FROM \"FileNotes\" WHERE \"LinkTable\" = 'SalesInvoices' AND "
                             "\"LinkID\" = :ID AND \"FileName\" = :F"),
              {{QStringLiteral("ID"), order}, {QStringLiteral("F"), file}})
            .toString(),
        QStringLiteral("Auto generated PDF from report \"Dispatch Note\", linked record-ID %1.").arg(order));

    // A second file of the month lands in the same folder without a word about it.
    Responder.Asked.clear();
    // The name is empty this time, and a file must still result.
    EXPECT_FALSE(
        HDDataFunctions()
            ->SavePDF(QStringLiteral("SalesInvoices"), QStringLiteral("Dispatch Note"), QString(), order)
            .isEmpty());
    // Other messages are allowed; only one that mentions the folder fails the test.
    for (const QString &told : Told(TvqDialogKind::Message))
        EXPECT_FALSE(told.contains(QStringLiteral("folder"))) << told.toStdString();
}

TEST_F(HDDataFunctionsTest, NoFileQueuesNoEmail)
{
    // The report folder is a file: no folder, no PDF, no e-mail saying a file is attached.
    QFile blocker(Dir.path() + QStringLiteral("/blocked"));
    // Opening for writing creates the file, and it stays on disk, empty, after the close.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The trailing slash makes the path read as a folder, but a regular file has that name, so
    // nothing can be created beneath it.
    ReportsList()->SetReportPath(blocker.fileName() + u'/');
    // With a valid recipient in place, the missing PDF is the only reason left for the refusal.
    PutEmail(7100011, Org, QStringLiteral("anna@brackley.example"));
    EXPECT_EQ(HDDataFunctions()->CreateAutomatedEmail(Org, NewOrder(Org), QStringLiteral("SalesInvoices"),
                                                      QStringLiteral("Sales Invoice"), QString(), 0),
              0);
    // SetUp removed all rows of Org, so zero here means that this call queued nothing.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Communications\" WHERE \"OrganisationsID\" = :O"),
                    {{QStringLiteral("O"), Org}})
                  .toInt(),
              0);
    EXPECT_TRUE(Told(TvqDialogKind::Message)
                    .contains(QStringLiteral("No PDF file was made, so no e-mail has been queued.")));
}

TEST_F(HDDataFunctionsTest, ReportEmailTitleCarriesOIDOrIDAndTheTableBody)
{
    // A single address is used without opening the picker, so no driver is needed.
    PutEmail(7100011, Org, QStringLiteral("anna@brackley.example"));
    const int order = NewOrder(Org);
    // With 0 the title falls back to the record's own ID; with 4711 it ends in "ID4711", while
    // LinkID still holds the order in both cases.
    for (int oid : {0, 4711}) {
        const int id = HDDataFunctions()->CreateAutomatedEmail(
            Org, order, QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoice"), QString(), oid);
        ASSERT_GT(id, 0);
        const QVariantList r = Row(id);
        EXPECT_EQ(
            r[1].toString(),
            QStringLiteral("Marrick Trading automated email: Sales Invoice ID%1").arg(oid ? oid : order));
        EXPECT_TRUE(r[11].toString().startsWith(
            QStringLiteral("Dear Sir / Madam,\r\nPlease find attached your invoice")));
        EXPECT_TRUE(r[10].toString().startsWith(u'"'));
        EXPECT_EQ(r[8].toInt(), order);
    }
}
