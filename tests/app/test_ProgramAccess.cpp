// Who can change what, tried through the running program by a clerk of level 20 logged on through
// the log-on window: the firm's definitions (resources, searches, business objects, types, status,
// help, the system database's settings) refuse her whichever window or dataset posts, and take the
// same change from the administrator; she keeps her own name, not the rest of her record and
// nothing of another's who logs on; the first page shows the favourites of the user logged on now,
// none while nobody is, and a favourite above her level does not run.
#include "tests/app/program_fixture.h"

#include "app/uMainForm.h"
#include "controls/uDBLogOnForm.h"
#include "controls/uLayoutControllers.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uPasswordHash.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "views/uActivityViewer.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {

// Has to equal the FullName the database gives for the FirstName 'Ria' and LastName 'Clerk' that
// SetUp inserts: SetUp finds her ID by it and LogOnAs looks it up in the log-on window's list of
// names.
const QString ClerkName = QStringLiteral("Ria Clerk");
const QString ClerkPassword = QStringLiteral("Ria#Desk2026");

// Puts a clerk of level 20 beside the administrator before each test and gives the tests two ways
// to try a change: typed into the edit window, or posted through the business object's dataset.
// Both helpers swallow a refusal, so a test learns the outcome by reading the stored value back
// with Stored, not from the helper.
class ProgramAccess : public TProgramTest
{
  protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        // The base SetUp can skip or fail, and its return leaves just that function. Without this
        // check the statements below would run against a program or database that was never set
        // up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Has to come before HashPassword below, so that the clerk's password is hashed at this
        // cost.
        SetPasswordHashCostForTests(2000);
        // Written by plain SQL, not through the People business object, so the program's own rules
        // on who may add a person play no part in setting up the test. The password column takes
        // the hash, while LogOnAs types the plain text.
        Side().Exec(QStringLiteral("INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"JobDescription\", "
                                   "\"Password\", \"SecurityLevelID\", \"Current\") VALUES ('Ria', 'Clerk', "
                                   "'Sales desk', :P, 20, 1)"),
                    {{QStringLiteral("P"), HashPassword(ClerkPassword)}});
        // The INSERT hands back no ID, so it is looked up by name. A name that is not found
        // converts to 0, which the ASSERT_GT below turns into a fatal failure, and googletest then
        // does not run the test body.
        Clerk = Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"FullName\" = :N"),
                      {{QStringLiteral("N"), ClerkName}})
                    .toInt();
        Admin = Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"FullName\" = :N"),
                      {{QStringLiteral("N"), AdminName}})
                    .toInt();
        ASSERT_GT(Clerk, 0);
        ASSERT_GT(Admin, 0);
    }

    // Off through the Extras menu, then on through the log-on window as a person works it.
    void LogOnAs(const QString &aName, const QString &aPassword)
    {
        // The same menu entry logs off when somebody is logged on and opens the log-on window when
        // nobody is. The answer to the log-off question has to be queued before the trigger, and
        // is cleared afterwards so that it cannot answer some later question.
        if (DBObject()->FAuthorID > 0) {
            Responder.Answer(true);
            Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
            Responder.ClearAnswers();
        }
        // An ASSERT here leaves only this helper and the calling test runs on. That is why the
        // tests check FAuthorID or FSecurityLevel themselves after each LogOnAs.
        ASSERT_EQ(DBObject()->FAuthorID, 0);
        // Queued before the trigger below, because the window is worked while it is open. The name
        // and password are captured by value, so the driver does not depend on the caller's
        // strings.
        Drivers << [aName, aPassword](QDialog &aDialog) {
            auto *form = qobject_cast<TvqDBLogOnForm *>(&aDialog);
            if (!form) {
                ADD_FAILURE() << "Expected the log-on window, got " << aDialog.metaObject()->className();
                return int(QDialog::Rejected);
            }
            // findText gives -1 for a name that is not listed. The check is an EXPECT because an
            // ASSERT returns without a value and would not compile in a lambda that returns int.
            const int at = form->AuthorCombo->findText(aName);
            EXPECT_GE(at, 0) << aName.toStdString() << " is not offered";
            form->AuthorCombo->setCurrentIndex(at);
            form->edtPassword->insert(aPassword);
            form->btnOKClick();
            return form->result();
        };
        Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
        Settle(100);
    }

    // The record opened as a grid's double click opens it, its editor typed into, Post clicked
    // where it is offered; a change the rules refuse is left unposted.
    void TypeAndPost(const QString &aTable, int aID, const QString &aColumn, const QString &aText)
    {
        // The ASSERTs in this helper end the helper alone. A window or editor that cannot be found
        // is thus reported as a failure of its own, while the test goes on to compare the stored
        // value.
        TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(aTable);
        ASSERT_NE(bo, nullptr) << aTable.toStdString();
        bo->SetID(aID);
        Settle();
        TvqBusObjForm *form = EditForm(aTable);
        ASSERT_NE(form, nullptr) << aTable.toStdString() << " shows no edit form";
        QWidget *editor = Editor(form, aColumn);
        ASSERT_NE(editor, nullptr) << aTable.toStdString() << "." << aColumn.toStdString();
        Type(editor, aText);
        // A refusal may show as a Post button that is missing or disabled, or as a post that is
        // turned down after the click. All of these end the same way here: the pending edit is
        // cancelled and the database keeps its old value.
        if (QToolButton *post = ToolButton(QStringLiteral("Post"), form); post && post->isEnabled())
            ClickButton(QStringLiteral("Post"), form);
        CancelPending(bo);
    }

    // What a script does with the same record: the business object's dataset edited and posted.
    static void PostThroughDataset(const QString &aTable, int aID, const QString &aColumn,
                                   const QString &aText)
    {
        TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(aTable);
        ASSERT_NE(bo, nullptr) << aTable.toStdString();
        bo->SetID(aID);
        TvqLiveQuery *rows = bo->Dataset();
        ASSERT_NE(rows, nullptr);
        // Edit, the assignment and Post may each throw when the change is refused, and it does not
        // matter which one does. The exception is dropped because the caller compares the stored
        // value; a post that fails for the administrator shows up there too, as a value that did
        // not change.
        try {
            rows->Edit();
            rows->FieldByName(aColumn)->SetAsString(aText);
            rows->Post();
        } catch (const std::exception &) {
        }
        CancelPending(bo);
    }

    // Drops an edit or insert left open by a refused change, so the next case does not start on a
    // dataset that still holds it. A missing dataset, or one in any other state, is left alone.
    static void CancelPending(TvqBusinessObject *aBO)
    {
        if (TvqLiveQuery *rows = aBO->Dataset();
            rows && (rows->State() == dsEdit || rows->State() == dsInsert))
            rows->Cancel();
    }

    // Reads the column by a query of its own, so a text that sits unposted in an editor or dataset
    // is not mistaken for a saved one. The table and column names are put into the SQL as they are
    // and only the ID is bound, so they have to come from the test itself.
    QString Stored(const QString &aTable, const QString &aColumn, int aID)
    {
        // A dot separates database and table, and each part needs its own quotes. For
        // "SystemDB.ConfigurationSettings" the dot is at 8, which gives
        // "SystemDB"."ConfigurationSettings"; for "People" indexOf gives -1 and the whole name is
        // quoted once.
        const int dot = int(aTable.indexOf(u'.'));
        const QString table =
            dot < 0 ? u'"' + aTable + u'"'
                    : u'"' + aTable.left(dot) + QStringLiteral("\".\"") + aTable.mid(dot + 1) + u'"';
        return Value(QStringLiteral("SELECT \"%1\" FROM %2 WHERE \"ID\" = :ID").arg(aColumn, table),
                     {{QStringLiteral("ID"), aID}})
            .toString();
    }

    // Null when there is no main window or it has no viewer of that name. ShownLinks turns a null
    // into an empty list, so a test that expects no links has to check for the viewer first.
    TvqAppActivityViewer *FirstPageViewer() const
    {
        return Main ? Main->findChild<TvqAppActivityViewer *>(QStringLiteral("ApplicationActivityViewer"))
                    : nullptr;
    }

    // The hrefs of the links the first page's viewer shows now.
    QStringList ShownLinks()
    {
        // Its own watch reads the log again within a second of a change of user.
        Settle(1300);
        QStringList hrefs;
        TvqAppActivityViewer *viewer = FirstPageViewer();
        if (!viewer)
            return hrefs;
        // Links are read from the document's character formats. A link whose text carries more
        // than one format is split into several fragments, so the same href can appear in the list
        // more than once; the tests ask whether a link is there, not how often.
        for (QTextBlock b = viewer->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (const QString href = it.fragment().charFormat().anchorHref(); !href.isEmpty())
                    hrefs << href;
        return hrefs;
    }

    // Clicks the viewer's link as a person does.
    void ClickLink(const QString &aHref)
    {
        TvqAppActivityViewer *viewer = FirstPageViewer();
        ASSERT_NE(viewer, nullptr);
        for (QTextBlock b = viewer->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().anchorHref() == aHref) {
                    QTextCursor at(viewer->document());
                    // One character into the fragment, so the point lies within the link's text
                    // and not on the edge it shares with what stands before it. cursorRect answers
                    // in the viewport's coordinates, which is why the click goes to the viewport
                    // and not to the viewer.
                    at.setPosition(it.fragment().position() + 1);
                    viewer->ensureCursorVisible();
                    const QPoint point = viewer->cursorRect(at).center();
                    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, {}, point);
                    Settle();
                    // Leaves at the first match. That makes one click per call, and the block and
                    // fragment iterators are not used again after a click that may have changed
                    // the document.
                    return;
                }
        ADD_FAILURE() << "No link " << aHref.toStdString();
    }

    // The IDs of the two people, filled by SetUp. The tests use them in place of names because a
    // name can be changed while a test runs.
    int Clerk = 0;
    int Admin = 0;
};

// One change to try: the column of the row that Pick finds is to be given Text. The same list is
// run for the clerk and then for the administrator.
struct TDefinitionCase
{
    QString Table;
    QString Column;
    QString Pick; // the row's ID
    QString Text;
    bool Typed; // in the edit form; else through the dataset
};

} // namespace

// Every table of the firm's definitions refuses the clerk through its window and through its
// dataset, and takes the very same change from the administrator.
TEST_F(ProgramAccess, TheFirmsDefinitionsAreChangedOnlyFromTheDevelopersLevel)
{
    // The system database is every test database's: the probe is named after this one's.
    const TEngineParams probe = {{QStringLiteral("E"), QStringLiteral("Probe ") + Database}};
    // Gives the test a settings row of its own to change, so none of the settings already in the
    // shared database is touched.
    Side().Exec(QStringLiteral("INSERT INTO \"SystemDB\".\"ConfigurationSettings\" (\"SectionName\", "
                               "\"ElementName\", \"Value\") VALUES ('Access', :E, 'kept')"),
                probe);
    // A scope guard: the deleter ignores its argument, and "this" serves only as a pointer that is
    // not null, since unique_ptr does not call its deleter for null. The probe row is thus removed
    // however the test body ends, also when an ASSERT returns early.
    const std::unique_ptr<void, std::function<void(void *)>> removeProbe(this, [this, probe](void *) {
        Side().Exec(
            QStringLiteral("DELETE FROM \"SystemDB\".\"ConfigurationSettings\" WHERE \"ElementName\" = :E"),
            probe);
    });
    // Resources and Searches appear twice, once for each way of posting, on the same row but in
    // different columns. The old value is therefore kept per case and not per row.
    const QList<TDefinitionCase> cases = {
        {QStringLiteral("Resources"), QStringLiteral("SQLStr"),
         QStringLiteral("SELECT MIN(\"ID\") FROM \"Resources\""),
         QStringLiteral("SELECT 1 AS \"X\"; UPDATE \"People\" SET \"SecurityLevelID\" = 200"), false},
        {QStringLiteral("Resources"), QStringLiteral("Name"),
         QStringLiteral("SELECT MIN(\"ID\") FROM \"Resources\""), QStringLiteral("Renamed by the desk"),
         true},
        {QStringLiteral("Searches"), QStringLiteral("SQLStr"),
         QStringLiteral("SELECT MIN(\"ID\") FROM \"Searches\""), QStringLiteral("1=1) OR (1=1"), false},
        {QStringLiteral("Searches"), QStringLiteral("Name"),
         QStringLiteral("SELECT MIN(\"ID\") FROM \"Searches\""), QStringLiteral("Everything"), true},
        {QStringLiteral("BusinessObjects"), QStringLiteral("SecurityLevel"),
         QStringLiteral("SELECT \"ID\" FROM \"BusinessObjects\" WHERE \"Name\" = 'People'"),
         QStringLiteral("7"), true},
        {QStringLiteral("Types"), QStringLiteral("Name"), QStringLiteral("SELECT MIN(\"ID\") FROM \"Types\""),
         QStringLiteral("Desk type"), false},
        {QStringLiteral("Status"), QStringLiteral("Name"),
         QStringLiteral("SELECT MIN(\"ID\") FROM \"Status\""), QStringLiteral("Desk state"), false},
        {QStringLiteral("HelpItems"), QStringLiteral("Content"),
         QStringLiteral("SELECT MIN(\"ID\") FROM \"HelpItems\""), QStringLiteral("<b>desk</b>"), false},
        {QStringLiteral("SystemDB.ConfigurationSettings"), QStringLiteral("Value"),
         QStringLiteral(
             "SELECT \"ID\" FROM \"SystemDB\".\"ConfigurationSettings\" WHERE \"ElementName\" = :E"),
         QStringLiteral("changed"), false},
    };
    QList<int> ids;
    QStringList before;
    for (const TDefinitionCase &c : cases) {
        // Only the query that names :E is given the parameter; it is told from the others by its
        // colon. A new Pick that contains a colon for another reason would be handed the probe as
        // well.
        ids << Value(c.Pick, c.Pick.contains(u':') ? probe : TEngineParams{}).toInt();
        ASSERT_GT(ids.last(), 0) << c.Table.toStdString();
        before << Stored(c.Table, c.Column, ids.last());
        // If the old value already were the new text, a refused and an accepted change would look
        // the same, and neither round below would prove anything.
        ASSERT_NE(before.last(), c.Text);
    }

    LogOnAs(ClerkName, ClerkPassword);
    ASSERT_EQ(DBObject()->FAuthorID, Clerk);
    ASSERT_EQ(DBObject()->FSecurityLevel, 20);
    // The clerk has to go first. The values in "before" were read at the start, and the
    // administrator's round overwrites them.
    for (int i = 0; i < cases.size(); ++i) {
        const TDefinitionCase &c = cases[i];
        if (c.Typed)
            TypeAndPost(c.Table, ids[i], c.Column, c.Text);
        else
            PostThroughDataset(c.Table, ids[i], c.Column, c.Text);
        EXPECT_EQ(Stored(c.Table, c.Column, ids[i]), before[i])
            << "The clerk changed " << c.Table.toStdString() << "." << c.Column.toStdString();
    }
    // The People window's arrangement is everyone's: her "Save This Look" leaves it as it was.
    const QVariant look =
        Value(QStringLiteral("SELECT \"Settings\" FROM \"BusinessObjects\" WHERE \"Name\" = 'People'"));
    BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"))->SetID(Clerk);
    Settle();
    // The cast gives null both when there is no form and when it is of another class, so the one
    // ASSERT below covers both, as well as a form without a DataLayout.
    auto *own = qobject_cast<TvqBusObjDBLayoutForm *>(EditForm(QStringLiteral("People")));
    ASSERT_TRUE(own && own->DataLayout);
    QAction *save = nullptr;
    // Menu texts can carry accelerator marks, so they are stripped before the comparison. The
    // entry has to be found and triggerable by her; what is tested is that running it leaves
    // "Settings" unchanged.
    for (QAction *a : own->DataLayout->PopupMenu()->actions())
        if (StripAccelerators(a->text()) == QLatin1String("Save This Look"))
            save = a;
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Settings\" FROM \"BusinessObjects\" WHERE \"Name\" = 'People'")),
              look);
    // An unchanged value alone could also mean that the menu entry did nothing, so the refusal has
    // to have been said to her in words.
    EXPECT_TRUE(Said().join(u'\n').contains(QStringLiteral("only users of SecurityLevel 99 and above")));
    Screenshot(QStringLiteral("clerk-refused"));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();

    // The administrator's round gives the clerk's round its meaning. A mistyped column or an
    // editor that took no text would also leave the clerk's values unchanged, but would fail here,
    // where the same helpers on the same rows must store the new text.
    LogOnAs(AdminName, AdminPassword);
    ASSERT_EQ(DBObject()->FSecurityLevel, HighestSecurityLevel);
    for (int i = 0; i < cases.size(); ++i) {
        const TDefinitionCase &c = cases[i];
        if (c.Typed)
            TypeAndPost(c.Table, ids[i], c.Column, c.Text);
        else
            PostThroughDataset(c.Table, ids[i], c.Column, c.Text);
        EXPECT_EQ(Stored(c.Table, c.Column, ids[i]), c.Text)
            << "The administrator could not change " << c.Table.toStdString() << "."
            << c.Column.toStdString();
    }
}

// The clerk keeps her own name; her job, another's name and her level stay as the administrator
// set them, typed in the People window or posted through its dataset.
TEST_F(ProgramAccess, APersonKeepsHerOwnNameAndNoOneElsesRecord)
{
    // Own picks the clerk's record or the administrator's, Typed the way the change is posted, and
    // Kept says whether the new text must be found in the database afterwards.
    struct TCase
    {
        bool Own;
        QString Column;
        QString Text;
        bool Typed;
        bool Kept;
    };
    // The first case turns her FirstName from Ria into Maria, so her FullName no longer matches
    // ClerkName. Nothing after it may look her up or log her on by that name; the loop goes by the
    // IDs that SetUp stored.
    const QList<TCase> cases = {
        {true, QStringLiteral("FirstName"), QStringLiteral("Maria"), true, true},
        {true, QStringLiteral("LastName"), QStringLiteral("Desk"), false, true},
        {true, QStringLiteral("JobDescription"), QStringLiteral("Director"), true, false},
        {true, QStringLiteral("SecurityLevelID"), QStringLiteral("200"), false, false},
        {false, QStringLiteral("FirstName"), QStringLiteral("Mallory"), true, false},
        {false, QStringLiteral("LastName"), QStringLiteral("Gone"), false, false},
    };
    LogOnAs(ClerkName, ClerkPassword);
    ASSERT_EQ(DBObject()->FAuthorID, Clerk);
    for (const TCase &c : cases) {
        const int id = c.Own ? Clerk : Admin;
        const QString was = Stored(QStringLiteral("People"), c.Column, id);
        if (c.Typed)
            TypeAndPost(QStringLiteral("People"), id, c.Column, c.Text);
        else
            PostThroughDataset(QStringLiteral("People"), id, c.Column, c.Text);
        // With Kept the new text must be stored, otherwise the value read just before the case.
        // For example her FirstName must read "Maria", while her JobDescription must still read
        // "Sales desk" after "Director" was typed.
        EXPECT_EQ(Stored(QStringLiteral("People"), c.Column, id), c.Kept ? c.Text : was)
            << (c.Own ? "her own " : "the administrator's ") << c.Column.toStdString();
    }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// The administrator's favourites show to him alone: gone while nobody is logged on, not the
// clerk's when she logs on; her own favourite of an action above her level is shown but does not run.
TEST_F(ProgramAccess, TheFirstPageShowsTheFavouritesOfTheUserLoggedOnNow)
{
    // Writes a favourite straight into the activity table for any author, so the clerk can be
    // given one for an action that is above her level. The viewer does not learn of it from the
    // insert, hence the refresh further down.
    const auto favourite = [this](int aAuthor, int aType, const QString &aTable, const QString &aName) {
        Side().Exec(QStringLiteral("INSERT INTO \"SystemDB\".\"ApplicationActivities\" (\"AuthorID\", "
                                   "\"ApplicationActivitiesTypeID\", \"LinkTable\", \"RecordID\", \"Name\", "
                                   "\"EditCount\", \"IconIndex\") VALUES (:A, :T, :L, 0, :N, 3, 31)"),
                    {{QStringLiteral("A"), aAuthor},
                     {QStringLiteral("T"), aType},
                     {QStringLiteral("L"), aTable},
                     {QStringLiteral("N"), aName}});
    };
    // The two favourites are told apart by their LinkTable alone: "BusinessObjects" stands for the
    // administrator's and "Staff" for the clerk's.
    favourite(Admin, aatSearches, QStringLiteral("BusinessObjects"), QStringLiteral("All Records"));
    const QString give = QStringLiteral(
        "Give this staff member a \"Password\" and \"SecurityLevel\" so they can log-on to the system");
    favourite(Clerk, aatActions, QStringLiteral("Staff"), give);
    const auto shows = [](const QStringList &aLinks, const QString &aTable) {
        // False for an empty list. The check that the clerk does not see the administrator's
        // favourite would therefore pass on an empty page, which is why the test also insists that
        // her own one is there.
        return std::any_of(aLinks.begin(), aLinks.end(),
                           [&](const QString &l) { return ParseActivityLink(l).LinkTable == aTable; });
    };

    ASSERT_NE(FirstPageViewer(), nullptr);
    // The rows just written are read as a person asks for them: the viewer's own menu.
    for (QAction *a : FirstPageViewer()->PopupMenu->actions())
        if (a->text() == QLatin1String("Refresh content now"))
            a->trigger();
    EXPECT_TRUE(shows(ShownLinks(), QStringLiteral("BusinessObjects")));

    // Logs off by hand and not through LogOnAs, which would go straight on to log somebody on. The
    // page has to be seen while nobody is.
    Responder.Answer(true);
    Trigger({QStringLiteral("Extras"), QStringLiteral("Log Off / On Status")});
    Responder.ClearAnswers();
    ASSERT_EQ(DBObject()->FAuthorID, 0);
    EXPECT_TRUE(ShownLinks().isEmpty()) << ShownLinks().join(u' ').toStdString();
    Screenshot(QStringLiteral("nobody-logged-on"));

    LogOnAs(ClerkName, ClerkPassword);
    ASSERT_EQ(DBObject()->FAuthorID, Clerk);
    const QStringList links = ShownLinks();
    EXPECT_FALSE(shows(links, QStringLiteral("BusinessObjects"))) << links.join(u' ').toStdString();
    ASSERT_TRUE(shows(links, QStringLiteral("Staff"))) << links.join(u' ').toStdString();
    Screenshot(QStringLiteral("clerk-favourites"));
    // Read before the click, to show afterwards that the action changed nothing on her record.
    const QString level = Stored(QStringLiteral("People"), QStringLiteral("SecurityLevelID"), Clerk);
    // Runs over the list taken earlier, while ClickLink searches the document afresh for each
    // href. A refresh between two clicks therefore does no harm, and a link that has gone is
    // reported as a failure.
    for (const QString &l : links)
        if (ParseActivityLink(l).LinkTable == QLatin1String("Staff"))
            ClickLink(l);
    // Three things together show that the action did not run: its question was not put, the
    // refusal named both levels, 100 and 20, and her level is what it was.
    EXPECT_FALSE(Said().join(u'\n').contains(QStringLiteral("will be given the default log-on password")))
        << "The action above her level asked its questions";
    EXPECT_TRUE(Said().join(u'\n').contains(QStringLiteral("needs SecurityLevel 100, yours is 20")))
        << Said().join(u'\n').toStdString();
    EXPECT_EQ(Stored(QStringLiteral("People"), QStringLiteral("SecurityLevelID"), Clerk), level);
    // A refused favourite is kept: it is hers, only not for her level.
    EXPECT_TRUE(shows(ShownLinks(), QStringLiteral("Staff")));
}

// The main window's "Recent Items" holds the records the user logged on now opened: the
// administrator's go with his log-off, and the clerk finds none of them.
TEST_F(ProgramAccess, TheRecentItemsAreThoseOfTheUserLoggedOnNow)
{
    // Opens the menu and reads what it offers. popup() emits aboutToShow, so entries that are
    // filled in on opening are there to be read, and it returns at once, so the menu has to be
    // hidden again by hand.
    const auto recent = [this] {
        QToolButton *button = ToolButton(QStringLiteral("Recent Items"));
        QStringList items;
        if (!button || !button->menu()) {
            // A missing button has to fail here, because the empty list returned would otherwise
            // satisfy the test's last check, which expects no items.
            ADD_FAILURE() << "No Recent Items button";
            return items;
        }
        button->menu()->popup(QPoint(40, 40));
        Settle();
        // Disabled entries do not count. The test asks whether the list is empty, and an entry
        // that cannot be chosen opens no record.
        for (QAction *a : button->menu()->actions())
            if (a->isEnabled() && !a->isSeparator())
                items << a->text();
        button->menu()->hide();
        return items;
    };
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    people->SetID(Admin);
    Settle();
    // Without an item to begin with, the empty list found for the clerk would prove nothing.
    ASSERT_FALSE(recent().isEmpty()) << "The administrator's record is not among his recent items";

    LogOnAs(ClerkName, ClerkPassword);
    ASSERT_EQ(DBObject()->FAuthorID, Clerk);
    EXPECT_TRUE(recent().isEmpty()) << recent().join(u' ').toStdString();
}

// The addresses, phones and e-mail addresses of a person who logs on are her record: the clerk
// keeps her own, a contact's follow their table, and the administrator's refuse her typed, posted,
// moved, added or deleted; the administrator keeps the clerk's.
TEST_F(ProgramAccess, ThePeopleWhoLogOnKeepTheirAddressesPhonesAndEMail)
{
    // She gets neither a password nor a level, and so stands for the people on file who do not log
    // on.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"People\" (\"FirstName\", \"LastName\", \"Current\") VALUES ('Cora', 'Contact', 1)"));
    const int contact =
        Value(QStringLiteral("SELECT \"ID\" FROM \"People\" WHERE \"FullName\" = 'Cora Contact'")).toInt();
    ASSERT_GT(contact, 0);
    // The enumerators are also the indexes into "owners" and the numbers in the keys of rowOf, so
    // both lists must keep the same order: "Phones 1" is the clerk's phone because oClerk is 1.
    enum TOwner { oAdmin, oClerk, oContact };
    const QList<int> owners = {Admin, Clerk, contact};
    const QList<std::pair<QString, QString>> tables = {
        {QStringLiteral("Addresses"), QStringLiteral("TownCity")},
        {QStringLiteral("Phones"), QStringLiteral("PhoneNumber")},
        {QStringLiteral("EmailAddresses"), QStringLiteral("Email")}};
    QHash<QString, int> rowOf; // "<table> <owner>"
    for (const auto &[table, column] : tables)
        for (int o = 0; o < owners.size(); ++o) {
            // A text that differs for each table and owner, such as "Phones 1" followed by the
            // database's name. It fills the column under test and then serves to find the new
            // row's ID.
            const QString mark = table + u' ' + QString::number(o) + u' ' + Database;
            // These tables point to their owner by a pair, the table's name in LinkTable and the
            // row's ID in LinkID. The three rows of a table thus differ only in LinkID and the
            // mark.
            Side().Exec(QStringLiteral("INSERT INTO \"%1\" (\"LinkTable\", \"LinkID\", \"%2\", \"Current\") "
                                       "VALUES ('People', :L, :M, 0)")
                            .arg(table, column),
                        {{QStringLiteral("L"), owners[o]}, {QStringLiteral("M"), mark}});
            rowOf[table + u' ' + QString::number(o)] =
                Value(QStringLiteral("SELECT \"ID\" FROM \"%1\" WHERE \"%2\" = :M").arg(table, column),
                      {{QStringLiteral("M"), mark}})
                    .toInt();
            ASSERT_GT(rowOf[table + u' ' + QString::number(o)], 0) << table.toStdString();
        }
    struct TCase
    {
        QString Table;
        QString Column;
        TOwner Owner;
        QString Text;
        bool Typed;
        bool Kept;
    };
    const QString toAdmin = QString::number(Admin);
    const QList<TCase> cases = {
        {QStringLiteral("Addresses"), QStringLiteral("TownCity"), oAdmin, QStringLiteral("Deskton"), true,
         false},
        {QStringLiteral("Phones"), QStringLiteral("PhoneNumber"), oAdmin, QStringLiteral("0100 200"), false,
         false},
        {QStringLiteral("EmailAddresses"), QStringLiteral("Email"), oAdmin,
         QStringLiteral("ria@desk.example"), false, false},
        {QStringLiteral("EmailAddresses"), QStringLiteral("Email"), oClerk,
         QStringLiteral("ria@halden.example"), true, true},
        {QStringLiteral("Phones"), QStringLiteral("PhoneNumber"), oClerk, QStringLiteral("0100 300"), false,
         true},
        {QStringLiteral("Addresses"), QStringLiteral("TownCity"), oContact, QStringLiteral("Coraville"),
         false, true},
        // Her own row moved onto the administrator's record.
        {QStringLiteral("Addresses"), QStringLiteral("LinkID"), oClerk, toAdmin, false, false},
    };
    LogOnAs(ClerkName, ClerkPassword);
    ASSERT_EQ(DBObject()->FAuthorID, Clerk);
    for (const TCase &c : cases) {
        const int id = rowOf[c.Table + u' ' + QString::number(c.Owner)];
        const QString was = Stored(c.Table, c.Column, id);
        if (c.Typed)
            TypeAndPost(c.Table, id, c.Column, c.Text);
        else
            PostThroughDataset(c.Table, id, c.Column, c.Text);
        // For the row that is to be moved, the column compared is LinkID: it must still hold the
        // clerk's ID and not the administrator's.
        EXPECT_EQ(Stored(c.Table, c.Column, id), c.Kept ? c.Text : was)
            << c.Table.toStdString() << "." << c.Column.toStdString() << " of owner " << int(c.Owner);
    }
    // Deleted through the window's dataset, and a new one added to his record.
    for (const auto &[table, column] : tables) {
        // The key ending in 0 is the administrator's row, as oAdmin is 0.
        const int id = rowOf[table + QStringLiteral(" 0")];
        TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(table);
        ASSERT_NE(bo, nullptr);
        bo->SetID(id);
        try {
            bo->Dataset()->Delete();
        } catch (const std::exception &) {
        }
        CancelPending(bo);
        // A row that had been deleted could not give back its own ID.
        EXPECT_EQ(Stored(table, QStringLiteral("ID"), id), QString::number(id)) << table.toStdString();
        // LinkTable and LinkID make the new row one of the administrator's record, which is what
        // should be refused. A refused Post leaves the dataset inserting, so CancelPending has to
        // follow before the next table.
        try {
            bo->Dataset()->Insert();
            bo->Dataset()->FieldByName(QStringLiteral("LinkTable"))->SetAsString(QStringLiteral("People"));
            bo->Dataset()->FieldByName(QStringLiteral("LinkID"))->SetAsInteger(Admin);
            bo->Dataset()->FieldByName(column)->SetAsString(QStringLiteral("Added by the desk"));
            bo->Dataset()->Post();
        } catch (const std::exception &) {
        }
        CancelPending(bo);
        // Counted by a text that nothing else in the test writes, so the rows inserted at the
        // start do not disturb the result.
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" = 'Added by the desk'")
                            .arg(table, column))
                      .toInt(),
                  0)
            << table.toStdString();
    }
    EXPECT_TRUE(Said().join(u'\n').contains(QStringLiteral("Only an administrator can change the record")));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();

    LogOnAs(AdminName, AdminPassword);
    ASSERT_EQ(DBObject()->FSecurityLevel, HighestSecurityLevel);
    // The clerk has already set this number to "0100 300". The administrator types "0100 400", so
    // finding that text shows that his own change was stored.
    const int clerksPhone = rowOf[QStringLiteral("Phones 1")];
    TypeAndPost(QStringLiteral("Phones"), clerksPhone, QStringLiteral("PhoneNumber"),
                QStringLiteral("0100 400"));
    EXPECT_EQ(Stored(QStringLiteral("Phones"), QStringLiteral("PhoneNumber"), clerksPhone),
              QStringLiteral("0100 400"));
}

// EditHistory and ChangeLog are the program's record of what happened: no one, the administrator
// neither, changes, adds or deletes their rows through their windows or datasets, while the
// program's own log-on still writes its history row.
TEST_F(ProgramAccess, TheProgramsRecordOfWhatHappenedIsWrittenOnlyByTheProgram)
{
    // Makes sure ChangeLog has a row to try the changes on. The database's name in its text lets
    // the next query find this very row.
    Side().Exec(
        QStringLiteral("INSERT INTO \"ChangeLog\" (\"LinkID\", \"LinkTable\", \"ObjectProperties\", "
                       "\"AuthorID\") VALUES (1, 'Resources', :P, :A)"),
        {{QStringLiteral("P"), QStringLiteral("prior of ") + Database}, {QStringLiteral("A"), Admin}});
    const int prior =
        Value(QStringLiteral("SELECT \"ID\" FROM \"ChangeLog\" WHERE \"ObjectProperties\" = :P"),
              {{QStringLiteral("P"), QStringLiteral("prior of ") + Database}})
            .toInt();
    // MAX over an empty table is NULL and converts to 0, so the ASSERT_GT below also catches a
    // history without any rows.
    const int history = Value(QStringLiteral("SELECT MAX(\"ID\") FROM \"EditHistory\"")).toInt();
    ASSERT_GT(prior, 0);
    ASSERT_GT(history, 0);
    struct TCase
    {
        QString Table;
        QString Column;
        int ID;
    };
    const QList<TCase> cases = {{QStringLiteral("EditHistory"), QStringLiteral("ChangeType"), history},
                                {QStringLiteral("ChangeLog"), QStringLiteral("ObjectProperties"), prior}};
    for (const auto &[name, password] :
         {std::pair{ClerkName, ClerkPassword}, std::pair{AdminName, AdminPassword}}) {
        LogOnAs(name, password);
        ASSERT_GT(DBObject()->FAuthorID, 0);
        // Counts the log-on rows of whoever is logged on now. The same table refuses both users
        // below, so this shows that the program's own writing is not refused along with theirs.
        const int logOns =
            Value(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = "
                                 "'People' AND \"LinkID\" = :A AND \"ChangeType\" LIKE 'Log On%'"),
                  {{QStringLiteral("A"), DBObject()->FAuthorID}})
                .toInt();
        EXPECT_GT(logOns, 0) << "the program wrote no history of " << name.toStdString() << "'s log-on";
        for (const TCase &c : cases) {
            // Read once, ahead of both attempts. The typed and the posted text differ from each
            // other, so a failure's output tells which way the change got in.
            const QString was = Stored(c.Table, c.Column, c.ID);
            const int rows = Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(c.Table)).toInt();
            TypeAndPost(c.Table, c.ID, c.Column, QStringLiteral("Typed"));
            PostThroughDataset(c.Table, c.ID, c.Column, QStringLiteral("Posted"));
            EXPECT_EQ(Stored(c.Table, c.Column, c.ID), was)
                << name.toStdString() << " changed " << c.Table.toStdString();
            TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(c.Table);
            ASSERT_NE(bo, nullptr);
            // Selects the row again after the two attempts above, so that Delete is tried on this
            // row.
            bo->SetID(c.ID);
            try {
                bo->Dataset()->Delete();
            } catch (const std::exception &) {
            }
            CancelPending(bo);
            EXPECT_EQ(Stored(c.Table, QStringLiteral("ID"), c.ID), QString::number(c.ID))
                << name.toStdString() << " deleted from " << c.Table.toStdString();
            try {
                bo->Dataset()->Insert();
                bo->Dataset()
                    ->FieldByName(QStringLiteral("LinkTable"))
                    ->SetAsString(QStringLiteral("People"));
                bo->Dataset()->FieldByName(QStringLiteral("LinkID"))->SetAsInteger(Admin);
                bo->Dataset()->FieldByName(c.Column)->SetAsString(QStringLiteral("Added"));
                bo->Dataset()->Post();
            } catch (const std::exception &) {
            }
            CancelPending(bo);
            // The total number of rows would not do here, since the program may add rows of its
            // own meanwhile; the text "Added" marks the one this test tried to insert.
            EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" = 'Added'")
                                .arg(c.Table, c.Column))
                          .toInt(),
                      0)
                << name.toStdString() << " added to " << c.Table.toStdString();
            // The rows the program itself writes meanwhile are its own; none is lost.
            EXPECT_GE(Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(c.Table)).toInt(), rows);
        }
    }
    EXPECT_TRUE(Said().join(u'\n').contains(QStringLiteral("the program's own record of what happened")));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(QLatin1Char('\n')).toStdString();
}

// Each business object's recent records, on its edit window's "Recent Items" and its group's
// "Search / Recent" tile, are
// those of the user logged on now: the administrator's go with his log-off and come back with
// his next log-on.
TEST_F(ProgramAccess, EachObjectsRecentRecordsAreThoseOfTheUserLoggedOnNow)
{
    // Disabled entries are kept, since the test looks for a person's name in the list and not for
    // an empty one. The accelerator marks are stripped because the names are compared whole.
    const auto fromForm = [this] {
        QStringList items;
        TvqBusObjForm *form = EditForm(QStringLiteral("People"));
        QToolButton *button = form ? ToolButton(QStringLiteral("Recent Items"), form) : nullptr;
        if (!button || !button->menu()) {
            ADD_FAILURE() << "The People window has no Recent Items";
            return items;
        }
        button->menu()->popup(QPoint(40, 40));
        Settle();
        for (QAction *a : button->menu()->actions())
            if (!a->isSeparator())
                items << StripAccelerators(a->text());
        button->menu()->hide();
        return items;
    };
    const auto fromTile = [this] {
        QStringList items;
        QMenu *popup = ClickTile(QStringLiteral("People"), QStringLiteral("Search / Recent"));
        if (!popup) {
            ADD_FAILURE() << "The People group's Search / Recent tile opened no popup";
            return items;
        }
        // The popup mixes other entries with the recent records, and only those after the "RECENT
        // RECORDS:" heading count. The flag is set on the heading and the else keeps the heading
        // itself out of the list. If there is no heading, the list stays empty.
        bool recent = false;
        for (QAction *a : popup->actions()) {
            if (StripAccelerators(a->text()) == QLatin1String("RECENT RECORDS:"))
                recent = true;
            else if (recent && !a->isSeparator())
                items << StripAccelerators(a->text());
        }
        popup->hide();
        return items;
    };
    // Both places are read through the same signature, so each step below checks them alike, and a
    // failure names the place.
    const QList<std::pair<const char *, std::function<QStringList()>>> places = {
        {"edit window", fromForm}, {"Search / Recent tile", fromTile}};
    TvqBusinessObject *people = BusinessObjectList()->BusinessObjectByName(QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    people->SetID(Admin);
    Settle();
    for (const auto &[place, items] : places)
        EXPECT_TRUE(items().contains(AdminName)) << place << ": " << items().join(u' ').toStdString();

    LogOnAs(ClerkName, ClerkPassword);
    ASSERT_EQ(DBObject()->FAuthorID, Clerk);
    // The clerk opens her own record so that her lists have something to show. Finding her name
    // proves that the lists work, and that the administrator's name is absent for another reason
    // than an empty list.
    people->SetID(Clerk);
    Settle();
    for (const auto &[place, items] : places) {
        // Read once for both checks, since each call opens and closes the menu or the tile's
        // popup.
        const QStringList shown = items();
        EXPECT_FALSE(shown.contains(AdminName)) << place << ": " << shown.join(u' ').toStdString();
        EXPECT_TRUE(shown.contains(ClerkName)) << place << ": " << shown.join(u' ').toStdString();
    }

    LogOnAs(AdminName, AdminPassword);
    ASSERT_EQ(DBObject()->FAuthorID, Admin);
    // He opens the clerk's record and not his own. His name in the lists must therefore come from
    // what he opened before his log-off, not from a record this test opened after he logged on
    // again.
    people->SetID(Clerk);
    Settle();
    for (const auto &[place, items] : places)
        EXPECT_TRUE(items().contains(AdminName)) << place << ": " << items().join(u' ').toStdString();
}
