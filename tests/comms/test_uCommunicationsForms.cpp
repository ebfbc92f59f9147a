// The communication's edit form against the server: the send menu follows the record (captions
// and what is offered, as one table), and text typed into the recipients box reaches the server
// when the record is posted from there. The user's mail tree: its roots by the Staff row, old
// mail kept by state, marking read (and a missing state changing nothing), deleting, filtering.
#include "comms/uCommunicationsForms.h"

#include "comms/uCommsHooks.h"
#include "controls/uControlsHooks.h"
#include "controls/uLayoutControllers.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uFormsHooks.h"
#include "tests/controls/editors_fixture.h"
#include "views/uViewsHooks.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Both are values of "StatusID" in "Communications". The tests write them straight into rows with
// SQL and read them back from there, so they have to match the states the test database holds.
constexpr int NewID = 1101, ReadyID = 1102;

// The application's form, as the business object picks it for its table.
class TCommunicationsFF : public TBaseCommunicationsFF
{
    Q_OBJECT
  public:
    using TBaseCommunicationsFF::TBaseCommunicationsFF;
};

// The fixture writes rows into "Communications" with SQL through Side(), opens them through the
// business object BO and checks the form that comes back or what the server then holds. SetUp
// empties the table, so a count or a query in a test sees that test's own rows. BO is looked up in
// BusinessObjectList() at the end of SetUp and must not be used once FreeBOs() has run in
// TearDown.
class CommunicationsForm : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartControls();
        StartForms();
        StartViews();
        StartComms();
        // The registration comes before the business objects are looked up or created, so the
        // class is there by the time Open() asks for a holder form. TearDown takes it off again by
        // the name "TCommunicationsFF"; rename the class and that string has to change with it.
        RegisteredClasses().RegisterEditFormClass<TCommunicationsFF>(QStringLiteral("uEditForms"));
        Side().Exec(QStringLiteral("DELETE FROM \"Communications\""));
        // The whole block of IDs is cleared first, so the insert of 7001 below cannot meet a row
        // left by an earlier test in the same database. The menu cases refer to this organisation
        // by its number.
        Side().Exec(QStringLiteral("DELETE FROM \"Organisations\" WHERE \"ID\" BETWEEN 7000 AND 7999"));
        Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (7001, 'Firm')"));
        // An object of that name may exist already, so one is created just when the lookup finds
        // none. The pointer kept in BO is then fetched by name in either case.
        for (const char *bo : {"Organisations", "Communications"})
            if (!BusinessObjectByName(QLatin1String(bo)))
                BusinessObjectList()->CreateNormalBO(QLatin1String(bo));
        BO = BusinessObjectByName(QStringLiteral("Communications"));
    }
    void TearDown() override
    {
        // The order runs against SetUp: the business objects go while the form class is still
        // registered, then the class, and the base fixture last, since the two steps before it
        // still work on what it set up.
        BusinessObjectList()->FreeBOs();
        RegisteredClasses().UnRegisterClass(QStringLiteral("TCommunicationsFF"));
        TEditorsTest::TearDown();
    }
    // Inserts one row with the given columns and returns its ID. Values are quoted by the
    // connection, so text with quotes or brackets can be passed as it is. Columns not named are
    // left out of the statement and take the server's defaults, which is how a case leaves
    // "Outgoing" or "MessageID" unset.
    int AddMail(const QVariantMap &aValues)
    {
        // The counter is static and raised before use: the first row gets 9501, and the numbers go
        // on from test to test within one process instead of starting over.
        static int next = 9500;
        const int id = ++next;
        QStringList columns{QStringLiteral("\"ID\"")}, values{QString::number(id)};
        for (auto it = aValues.begin(); it != aValues.end(); ++it) {
            columns << TEngineConnection::QuoteIdentifier(it.key());
            values << Side().QuoteLiteral(it.value());
        }
        Side().Exec(QStringLiteral("INSERT INTO \"Communications\" (%1) VALUES (%2)")
                        .arg(columns.join(u','), values.join(u',')));
        return id;
    }
    // Moves BO to the row and asks for its form. A gtest ASSERT cannot be used in a function that
    // returns a value, so a missing or hidden form is recorded with EXPECT and the pointer, null
    // on a failed cast, is handed back. Callers therefore assert on it before they touch the form.
    TBaseCommunicationsFF *Open(int aID)
    {
        BO->SetID(aID);
        auto *form = qobject_cast<TBaseCommunicationsFF *>(BO->HolderForm());
        EXPECT_TRUE(form && form->isVisible());
        return form;
    }

    TvqBusinessObject *BO = nullptr;
};

// Each case is a row on the server plus the menu state expected for it. The rows differ in
// direction, status, mark, organisation, addresses and attachment, so that one condition at a time
// can be seen to switch an item.
TEST_F(CommunicationsForm, TheSendMenuFollowsTheRecord)
{
    struct TCase
    {
        const char *Name;
        QVariantMap Row;
        const char *SendLater;
        bool SendLaterEnabled, AddEmails, SaveAddresses, Invitation;
    };
    // The caption turns on three things. "Sent" gives "Re-Send"; a new row gives "Set ready to
    // send"; a ready row is shown as queued and disabled, unless it carries a "MessageID", in
    // which case the user may set it ready again. Saving addresses needs both an organisation and
    // some address, where a copy address alone is enough ("new"). The invitation item wants an
    // .ics among the attachments: Meeting.ics enables it, a.pdf does not.
    const QList<TCase> cases{
        {"sent",
         {{"Outgoing", 1},
          {"Sent", 1},
          {"StatusID", ReadyID},
          {"OrganisationsID", 7001},
          {"WhoToList", "a@x.example"}},
         "Re-Send",
         true,
         true,
         true,
         false},
        {"new",
         {{"Outgoing", 1},
          {"StatusID", NewID},
          {"OrganisationsID", 7001},
          {"EmailCCList", "c@x.example"},
          {"FileAttachments", "\"/tmp/Meeting.ics\""}},
         "Set ready to send",
         true,
         true,
         true,
         true},
        {"held after a send that may have gone",
         {{"Outgoing", 1},
          {"StatusID", ReadyID},
          {"MessageID", "<held.1@firm.example>"},
          {"WhoToList", "a@x.example"}},
         "Set ready to send",
         true,
         true,
         false,
         false},
        {"queued without a mark",
         {{"Outgoing", 1}, {"StatusID", ReadyID}, {"WhoToList", "a@x.example"}},
         " - Ready to send - ",
         false,
         true,
         false,
         false},
        {"queued incoming without addresses",
         {{"StatusID", ReadyID}, {"OrganisationsID", 7001}, {"FileAttachments", "\"/tmp/a.pdf\""}},
         " - Ready to send - ",
         false,
         false,
         false,
         false},
        {"no organisation",
         {{"Outgoing", 1}, {"StatusID", NewID}, {"WhoToList", "a@x.example"}},
         "Set ready to send",
         true,
         true,
         false,
         false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TBaseCommunicationsFF *form = Open(AddMail(c.Row));
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->tbSendMail);
        ASSERT_EQ(form->tbSendMail->menu(), form->pmSendMail);
        // The handler is called directly, without opening the menu, because a shown popup would
        // wait for the user. It has to run before the checks, as it is what brings captions and
        // enabled states in line with the record.
        form->pmSendMailPopup();
        EXPECT_EQ(form->miSendLater->text(), QString::fromLatin1(c.SendLater));
        EXPECT_EQ(form->miSendLater->isEnabled(), c.SendLaterEnabled);
        EXPECT_EQ(form->miAddEmails->isEnabled(), c.AddEmails);
        // Both items for adding addresses share one column of the table. In these cases they are
        // enabled for the outgoing rows and disabled for the one without "Outgoing".
        EXPECT_EQ(form->miAddFavEmails->isEnabled(), c.AddEmails);
        EXPECT_EQ(form->miSaveEmailAddresses->isEnabled(), c.SaveAddresses);
        EXPECT_EQ(form->miAddCalendarInvitation->isEnabled(), c.Invitation);
    }
}

TEST_F(CommunicationsForm, TextTypedIntoTheRecipientsBoxIsPostedFromThere)
{
    const int id = AddMail({{"Outgoing", 1}, {"StatusID", NewID}, {"Title", "Hello"}});
    TBaseCommunicationsFF *form = Open(id);
    ASSERT_TRUE(form);
    // The editor is found through its field, and the line edit is then searched inside it, because
    // the control bound to "WhoToList" is a compound widget with the text box as a child.
    QWidget *whoTo = form->DataLayout->FindControlByFieldName(QStringLiteral("WhoToList"));
    ASSERT_TRUE(whoTo);
    auto *edit = whoTo->findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    form->activateWindow();
    // Keyboard focus takes effect in an active window only. Without this wait focusWidget() could
    // still be null, and the checks on it below would fail for a reason that has nothing to do
    // with the form.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    edit->setFocus(Qt::OtherFocusReason);
    // Letters typed search the list of addresses; an address is pasted.
    QApplication::clipboard()->setText(QStringLiteral("bo@y.example"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), edit);
    ASSERT_EQ(edit->text(), QStringLiteral("bo@y.example"));
    // Calling the handler moves no focus by itself, unlike a user's click into another control.
    // The text is still in the focused editor at this point, so the form has to make the editor
    // give it up before it posts; the check on focusWidget() after it and the value on the server
    // show both halves.
    form->tbPostClick(nullptr);
    EXPECT_NE(QApplication::focusWidget(), edit);
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT \"WhoToList\" FROM \"Communications\" WHERE \"ID\" = %1").arg(id))
            .Rows.value(0)
            .value(0)
            .toString(),
        QStringLiteral("bo@y.example"));
}

// ---------------------------------------------------------------------------------------------

class CommunicationsTree : public CommunicationsForm
{
  protected:
    // The author is set to Me before the tree is built, and the rows of these tests carry the same
    // number in "StaffID". "Staff" is created if it is not there and starts empty, so a test that
    // wants the direction roots inserts its own row.
    void SetUp() override
    {
        CommunicationsForm::SetUp();
        Side().Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Staff\" (\"ID\" INT NOT NULL PRIMARY KEY)"));
        Side().Exec(QStringLiteral("DELETE FROM \"Staff\""));
        DBObject()->FAuthorID = Me;
        Holder = std::make_unique<QWidget>();
        Tree = new TvqCommunicationsTree(Holder.get());
    }
    void TearDown() override
    {
        // Tree was built with Holder as its parent and goes with it. This happens before the base
        // class frees the business objects, so the widget does not outlive them.
        Holder.reset();
        CommunicationsForm::TearDown();
    }
    // Adds a mail of the user whose tree is shown. The "StaffID" given here overwrites one in
    // aValues; a mail for somebody else has to go through AddMail.
    int Mine(const QVariantMap &aValues)
    {
        QVariantMap values = aValues;
        values.insert(QStringLiteral("StaffID"), Me);
        return AddMail(values);
    }
    // The parent's position ID of the node, '' at the top; none when not in the tree.
    std::optional<QString> ParentOf(const QString &aPositionID) const
    {
        // Three outcomes are kept apart: no such node gives nullopt, a top-level node gives an
        // empty string, and a nested one gives its parent's ID. An expected empty string thus also
        // proves that the node exists.
        const QModelIndex i = Tree->Model()->FindNode(aPositionID);
        if (!i.isValid())
            return std::nullopt;
        const QModelIndex p = i.parent();
        return p.isValid() ? Tree->Model()->Node(p)->PositionID : QString();
    }
    // Selects the rows of the given mails, mapping model indexes to view indexes first, as the
    // selection belongs to the view. The list must not be empty because last() is taken from it.
    // The current index is set with NoUpdate, which moves it to the last mail without changing the
    // rows selected before.
    void Select(const QList<int> &aIDs)
    {
        Tree->selectionModel()->clear();
        for (int id : aIDs)
            Tree->selectionModel()->select(Tree->ViewIndex(Tree->Model()->FindNode(QString::number(id))),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Tree->selectionModel()->setCurrentIndex(
            Tree->ViewIndex(Tree->Model()->FindNode(QString::number(aIDs.last()))),
            QItemSelectionModel::NoUpdate);
    }
    int StatusOf(int aID)
    {
        return Side()
            .Query(QStringLiteral("SELECT \"StatusID\" FROM \"Communications\" WHERE \"ID\" = %1").arg(aID))
            .Rows.value(0)
            .value(0)
            .toInt();
    }

    // ViewedID is the state marked mail ends up in. Me is the author's number set in SetUp and the
    // key put into "Staff" by the tests that need the roots.
    static constexpr int Me = 31, ViewedID = 1103;
    std::unique_ptr<QWidget> Holder;
    TvqCommunicationsTree *Tree = nullptr;
};

// Nodes are addressed by position ID: "1-" is the outgoing root and "2-" the incoming one,
// "1-1101" is a state below a direction, and a mail has its bare row ID. The test checks the same
// mails with and without a row in "Staff"; only the roots may come and go, while mails stay under
// their states.
TEST_F(CommunicationsTree, TheDirectionsAreRootsOnlyForStaff)
{
    const int out = Mine({{"Outgoing", 1}, {"StatusID", NewID}, {"Title", "Out"}});
    const int in = Mine({{"StatusID", ViewedID}, {"Title", "In"}});
    const int other = AddMail({{"StaffID", Me + 1}, {"StatusID", NewID}, {"Title", "Not mine"}});
    // The staff pass has to come first: it inserts into the table SetUp left empty, and the second
    // pass deletes that row again.
    for (const bool staff : {true, false}) {
        SCOPED_TRACE(staff ? "staff" : "no staff");
        Side().Exec(staff ? QStringLiteral("INSERT INTO \"Staff\" VALUES (%1)").arg(Me)
                          : QStringLiteral("DELETE FROM \"Staff\""));
        Tree->Refresh();
        EXPECT_EQ(Tree->Model()->FindNode(QStringLiteral("1-")).isValid(), staff);
        EXPECT_EQ(Tree->Model()->FindNode(QStringLiteral("2-")).isValid(), staff);
        const QString top = staff ? QStringLiteral("1-") : QString();
        EXPECT_EQ(ParentOf(QStringLiteral("1-%1").arg(NewID)), top);
        // No incoming mail of the user is new here, yet the node "2-1101" must be found. The state
        // nodes are thus present even with no mail below them.
        EXPECT_EQ(ParentOf(QStringLiteral("2-%1").arg(NewID)), staff ? QStringLiteral("2-") : QString());
        EXPECT_EQ(ParentOf(QString::number(out)), QStringLiteral("1-%1").arg(NewID));
        EXPECT_EQ(ParentOf(QString::number(in)), QStringLiteral("2-%1").arg(ViewedID));
        EXPECT_FALSE(Tree->Model()->FindNode(QString::number(other)).isValid());
    }
}

TEST_F(CommunicationsTree, OldMailStaysOnlyInTheKeptStates)
{
    const QString old = QStringLiteral("CURRENT_DATE - INTERVAL 4 MONTH");
    const int kept = Mine({{"StatusID", 38}, {"Title", "Kept"}});
    const int gone = Mine({{"StatusID", ViewedID}, {"Title", "Gone"}});
    // There is no WHERE, so both mails are aged alike and the status is the one thing left to tell
    // them apart. The date is worked out by the server, four months before its own current date.
    Side().Exec(QStringLiteral("UPDATE \"Communications\" SET \"DateCreated\" = %1").arg(old));
    Tree->Refresh();
    EXPECT_TRUE(Tree->Model()->FindNode(QString::number(kept)).isValid());
    EXPECT_FALSE(Tree->Model()->FindNode(QString::number(gone)).isValid());
}

// The first click is made while the state is missing and the second with it back in place. Marked
// mail leaves the tree at once, and the next Refresh() brings it back below "2-1103".
TEST_F(CommunicationsTree, MarkedReadLeaveAtOnceAndComeBackUnderTheirNewState)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Staff\" VALUES (%1)").arg(Me));
    const int a = Mine({{"StatusID", NewID}, {"Title", "A"}});
    const int b = Mine({{"StatusID", NewID}, {"Title", "B"}});
    Tree->Refresh();
    Select({a, b});
    Tree->PopupMenuPopup();
    ASSERT_TRUE(Tree->miMarkAsRead->isEnabled());
    {
        // Without the state nothing changes and the user is told.
        Side().Exec(
            QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Read by me' WHERE \"ID\" = %1").arg(ViewedID));
        // The name is put back when the block closes, which is before the second MarkAsReadClick()
        // that depends on finding it.
        const auto restore = qScopeGuard([this] {
            Side().Exec(QStringLiteral("UPDATE \"Status\" SET \"Name\" = 'Email Viewed' WHERE \"ID\" = %1")
                            .arg(ViewedID));
        });
        Tree->MarkAsReadClick();
        EXPECT_EQ(StatusOf(a), NewID);
        EXPECT_EQ(StatusOf(b), NewID);
        EXPECT_TRUE(Tree->Model()->FindNode(QString::number(a)).isValid());
        // Two mails were selected, but the user gets one message for the whole action.
        EXPECT_EQ(Messages().size(), 1);
    }
    Tree->MarkAsReadClick();
    EXPECT_FALSE(Tree->Model()->FindNode(QString::number(a)).isValid());
    EXPECT_FALSE(Tree->Model()->FindNode(QString::number(b)).isValid());
    Tree->Refresh();
    EXPECT_EQ(ParentOf(QString::number(a)), QStringLiteral("2-%1").arg(ViewedID));
    EXPECT_EQ(ParentOf(QString::number(b)), QStringLiteral("2-%1").arg(ViewedID));
}

TEST_F(CommunicationsTree, DeletedMailLeavesTheServerAndTheTree)
{
    const int a = Mine({{"StatusID", NewID}, {"Title", "A"}});
    const int b = Mine({{"StatusID", NewID}, {"Title", "B"}});
    Tree->Refresh();
    Select({a});
    // The answer has to be queued before the click, since DeleteClick() asks its question while it
    // runs.
    Responder.Answer(true); // "Delete Selected?"
    Tree->DeleteClick();
    EXPECT_FALSE(Tree->Model()->FindNode(QString::number(a)).isValid());
    EXPECT_TRUE(Tree->Model()->FindNode(QString::number(b)).isValid());
    // The count covers the whole table, which SetUp emptied: two rows were added, one was deleted,
    // one is left.
    EXPECT_EQ(Side()
                  .Query(QStringLiteral("SELECT COUNT(*) FROM \"Communications\""))
                  .Rows.value(0)
                  .value(0)
                  .toInt(),
              1);
}

TEST_F(CommunicationsTree, FilteringKeepsTheDirectionsAndStates)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Staff\" VALUES (%1)").arg(Me));
    const int a = Mine({{"StatusID", NewID}, {"Title", "Apples"}});
    const int b = Mine({{"StatusID", NewID}, {"Title", "Pears"}});
    Tree->Refresh();
    Tree->FilterTree(QStringLiteral("Apples"));
    // FindNode() searches the model, which still holds filtered mails; a hidden node shows up as
    // an invalid index only after the mapping to the view. That is why the test asks ViewIndex()
    // and not the model alone.
    const auto shown = [this](const QString &aPositionID) {
        return Tree->ViewIndex(Tree->Model()->FindNode(aPositionID)).isValid();
    };
    EXPECT_TRUE(shown(QStringLiteral("1-")));
    EXPECT_TRUE(shown(QStringLiteral("2-")));
    // No mail here has this state, so the node is not kept for the sake of a match below it.
    // Filtering hides mails and leaves the structure above them standing.
    EXPECT_TRUE(shown(QStringLiteral("2-%1").arg(ViewedID)));
    EXPECT_TRUE(shown(QString::number(a)));
    EXPECT_FALSE(shown(QString::number(b)));
}

} // namespace

#include "test_uCommunicationsForms.moc"
