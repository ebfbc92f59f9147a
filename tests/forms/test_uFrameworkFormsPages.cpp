// The edit form's further pages against the real server with the business-object fixture: the
// extension menus enabled by whether the extension's row exists (and the unsaved master's
// message), a summary bound to the record through a lower-case bracket, the three link choices
// and links of other tables with equal IDs, a cancelled new target leaving no link, and the audit
// trail and the comments and file notes with memos that hold markup, quotes and line breaks.
#include "data/entities_fixture.h"

#include "controls/uControlsHooks.h"
#include "controls/uLayoutControllers.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uFormsHooks.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/DataSet.h"

#include <QAction>
#include <QTextBrowser>

namespace {

// Each test starts with an empty "Links" table and with "TstNormal" able to take links, so menus
// and link counts depend on nothing written earlier. A test loads the business objects, inserts
// its rows directly, opens a record through Open and then drives the form's menus, buttons or HTML
// methods. Results are checked in three places: the form, the state of the business object and the
// rows on the server.
class FrameworkFormPagesTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        TEntitiesTest::SetUp();
        StartControls();
        StartForms();
        // Two tables take links, so one can link to the other's open record (written before any form
        // of this program reads the list).
        std::unique_ptr<TEngineConnection> c = SideConnection();
        c->Exec(QStringLiteral(
            "UPDATE \"BusinessObjects\" SET \"AcceptsLinks\" = 1 WHERE \"Name\" = 'TstNormal'"));
        // LinkCount counts the whole table, so links left by another test would shift every count
        // here.
        c->Exec(QStringLiteral("DELETE FROM \"Links\""));
    }
    void TearDown() override
    {
        // The objects are freed ahead of the base tear-down, while what the base fixture set up
        // still stands.
        BusinessObjectList()->FreeBOs();
        TEntitiesTest::TearDown();
    }
    // Moves the business object to the record first and then asks for its form, so the form comes
    // up on that record. The result is null when there is no form or one of another class, which
    // is why callers assert it.
    TvqFrameworkForm *Open(TvqBusinessObject *aBO, int aID)
    {
        aBO->SetID(aID);
        return dynamic_cast<TvqFrameworkForm *>(aBO->HolderForm());
    }
    // Compares captions after taking out the ampersands that mark hot keys, so aCaption has to be
    // given without any. A missing item adds a failure that lists the captions the menu does have,
    // and gives null.
    static QAction *Item(QMenu *aMenu, const QString &aCaption)
    {
        // The menus give their items hot keys of their own.
        for (QAction *a : aMenu->actions())
            if (QString(a->text()).remove(u'&') == aCaption)
                return a;
        QStringList have;
        for (QAction *a : aMenu->actions())
            have << a->text();
        ADD_FAILURE() << "no item " << aCaption.toStdString() << " in " << have.join(u'|').toStdString();
        return nullptr;
    }
    static int LinkCount() { return CountOf(QStringLiteral("SELECT COUNT(*) FROM \"Links\"")); }
};

// The master has a row in TstMasterExt and none in TstMasterExt2, so in each menu one item is on
// and the other off, in opposite ways: a missing row can be added, an existing one deleted.
TEST_F(FrameworkFormPagesTest, ExtensionItemsFollowWhetherTheExtensionHoldsARow)
{
    LoadAll();
    TvqBusinessObject *master = BusinessObjectByName(QStringLiteral("TstMaster"));
    ASSERT_TRUE(master);
    const int id = InsertRow(QStringLiteral("TstMaster"), {{QStringLiteral("Name"), QStringLiteral("Head")}});
    // The extension row carries the master's own ID, which is what ties the two together.
    InsertRow(QStringLiteral("TstMasterExt"),
              {{QStringLiteral("ID"), id}, {QStringLiteral("Note"), QStringLiteral("n")}});
    TvqFrameworkForm *form = Open(master, id);
    ASSERT_TRUE(form && form->pmDetailLayouts && form->pmDelete);
    EXPECT_EQ(form->tbDelete->menu(), form->pmDelete);
    EXPECT_TRUE(form->MainToolbar->ButtonByCaptionExists(QStringLiteral("Detail data")));

    // The items are brought up to date when a menu is about to show. Emitting the signal does that
    // without putting the menu on the screen.
    form->pmDetailLayouts->aboutToShow();
    form->pmDelete->aboutToShow();
    EXPECT_FALSE(Item(form->pmDetailLayouts, QStringLiteral("Add data for: TstMasterExt"))->isEnabled());
    EXPECT_TRUE(Item(form->pmDetailLayouts, QStringLiteral("Add data for: TstMasterExt2"))->isEnabled());
    EXPECT_TRUE(Item(form->pmDelete, QStringLiteral("Delete: TstMasterExt"))->isEnabled());
    EXPECT_FALSE(Item(form->pmDelete, QStringLiteral("Delete: TstMasterExt2"))->isEnabled());

    // Adding the missing row shows its page; the items turn round.
    Item(form->pmDetailLayouts, QStringLiteral("Add data for: TstMasterExt2"))->trigger();
    // The row is on the server as soon as the item is triggered, before the master is posted
    // below.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"TstMasterExt2\" WHERE \"ID\" = :ID"),
                      {{QStringLiteral("ID"), id}}),
              1);
    EXPECT_TRUE(form->PageControl()->PageByCaption(QStringLiteral("TstMasterExt2 data"))->TabVisible);
    master->Post();
    form->pmDetailLayouts->aboutToShow();
    EXPECT_FALSE(Item(form->pmDetailLayouts, QStringLiteral("Add data for: TstMasterExt2"))->isEnabled());
    const QString unsaved = QStringLiteral("please post master record before you try to add child-records");
    // The master was a saved record up to here. With no such message so far, the two counted
    // further down can only come from the menus shown after the close.
    EXPECT_FALSE(Messages().contains(unsaved));

    // A master never saved has nothing to extend: told, and every item off.
    ASSERT_TRUE(master->Dataset());
    // A closed dataset stands for a master without a saved record. Each of the two menus tells the
    // user once, hence two messages.
    master->Dataset()->Close();
    form->pmDetailLayouts->aboutToShow();
    form->pmDelete->aboutToShow();
    EXPECT_EQ(Messages().count(unsaved), 2);
    for (QMenu *menu : {static_cast<QMenu *>(form->pmDetailLayouts), static_cast<QMenu *>(form->pmDelete)})
        for (QAction *a : menu->actions())
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(FrameworkFormPagesTest, ASummaryNamingItsTableInLowerCaseShowsTheRecord)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    ASSERT_TRUE(bo);
    // Set before the form is opened, so the summary is built with this script. It finds a row only
    // when the name in the bracket is matched regardless of case and gives way to the object's ID.
    bo->SetSummaryScript(
        QStringLiteral(" SELECT \"Name\" AS \"Summary\" FROM \"TstNormal\" WHERE \"ID\" = [BO tstnormal] "));
    const int first =
        InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("First O'Row")}});
    const int second =
        InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Second")}});
    TvqFrameworkForm *form = Open(bo, first);
    ASSERT_TRUE(form);
    // The summary layout is found by its object name, the table's name followed by "RO".
    auto *summary = form->findChild<TvqReadOnlyDBLayout *>(QStringLiteral("TstNormalRO"));
    ASSERT_TRUE(summary);
    ASSERT_TRUE(summary->Dataset->Active());
    EXPECT_EQ(summary->Dataset->FieldByName(QStringLiteral("Summary"))->AsString(), "First O'Row");
    // Only the ID changes; nothing reopens the form or the summary by hand, so the new name shows
    // that the summary follows the object.
    bo->SetID(second);
    EXPECT_EQ(summary->Dataset->FieldByName(QStringLiteral("Summary"))->AsString(), "Second");
}

// Goes through three stages: the item is off until a TstNormal record is open, the first click
// starts a link without a question, and once a link exists a click asks and each answer is tried.
TEST_F(FrameworkFormPagesTest, ALinkToTheOpenRecordOffersTheThreeChoicesOnlyForARealLink)
{
    LoadAll();
    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    TvqBusinessObject *normal = BusinessObjectByName(QStringLiteral("TstNormal"));
    TvqBusinessObject *links = BusinessObjectByName(QStringLiteral("Links"));
    ASSERT_TRUE(linked && normal && links);
    // Links are a system table: only a user of its level may start one.
    SetUser(12, 100);
    const int a = InsertRow(QStringLiteral("TstLinked"), {{QStringLiteral("Name"), QStringLiteral("A")}});
    const int n = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("N")}});
    TvqFrameworkForm *form = Open(linked, a);
    ASSERT_TRUE(form && form->pmLinks);
    const QString toOpen = QStringLiteral("Add link to currently open \"TstNormal\" record");
    form->pmLinks->aboutToShow();
    EXPECT_FALSE(Item(form->pmLinks, toOpen)->isEnabled()) << "no TstNormal record open yet";
    EXPECT_TRUE(Item(form->pmLinks, QStringLiteral("Add new \"TstLinked\" record with link to this item")));
    EXPECT_TRUE(Item(form->pmLinks, QStringLiteral("View Linked Records")));
    // Moving the business object to a saved record is enough to count as open; no TstNormal form
    // is asked for.
    normal->SetID(n);
    form->pmLinks->aboutToShow();
    ASSERT_TRUE(Item(form->pmLinks, toOpen)->isEnabled());

    // Two other tables' rows with the same IDs are no link of these two.
    std::unique_ptr<TEngineConnection> c = SideConnection();
    // The row holds the very IDs a and n, so a search by ID alone would take it for an existing
    // link and ask the question. It still counts in LinkCount.
    c->Exec(
        QStringLiteral("INSERT INTO \"Links\" (\"StartTable\", \"StartID\", \"EndTable\", \"EndID\") VALUES "
                       "('Elsewhere', %1, 'Nowhere', %2)")
            .arg(a)
            .arg(n));
    form->AddLinkToOpenRecordClick(toOpen);
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::PickOne).isEmpty());
    // The click leaves an unsaved link with both ends filled in; the row is written by the Post
    // below.
    ASSERT_EQ(links->State(), dsInsert);
    EXPECT_EQ(links->FieldByName(QStringLiteral("StartTable"))->AsString(), "TstLinked");
    EXPECT_EQ(links->FieldByName(QStringLiteral("StartID"))->AsInteger(), a);
    EXPECT_EQ(links->FieldByName(QStringLiteral("EndTable"))->AsString(), "TstNormal");
    EXPECT_EQ(links->FieldByName(QStringLiteral("EndID"))->AsInteger(), n);
    links->Post();
    // CountOf serves here to read a single number, the ID of the link just saved. The condition on
    // "StartTable" leaves out the 'Elsewhere' row.
    const int link =
        CountOf(QStringLiteral("SELECT MAX(\"ID\") FROM \"Links\" WHERE \"StartTable\" = 'TstLinked'"));
    ASSERT_EQ(LinkCount(), 2);

    struct TCase
    {
        int Choice;
        TDataSetState Links;
        int Count;
    };
    // Choice is the index of the item picked: 0 shows the link, 1 starts another, 2 does nothing.
    // The new link comes last because saving it raises the count from 2 to 3, which would upset
    // the counts of the other two.
    const TCase cases[] = {{2, dsBrowse, 2}, {0, dsBrowse, 2}, {1, dsInsert, 3}};
    for (const TCase &choice : cases) {
        SCOPED_TRACE(choice.Choice);
        // Requests of the earlier passes would otherwise add to the one question expected in each
        // pass.
        Responder.Asked.clear();
        Responder.Answer(choice.Choice);
        form->AddLinkToOpenRecordClick(toOpen);
        const QList<TvqDialogRequest> asked = Responder.AskedOf(TvqDialogKind::PickOne);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].Caption, "There is already a link between this TstLinked and a TstNormal");
        EXPECT_EQ(asked[0].Items,
                  (QStringList{"Show the existing link?", "Add a NEW link?", "Exit with no action ... "}));
        EXPECT_EQ(links->State(), choice.Links);
        if (choice.Choice == 0) {
            EXPECT_EQ(links->ID(), link);
        }
        // Choice 1 leaves an insert open; saving it gives the third row that its case expects.
        if (links->State() == dsInsert)
            links->Post();
        EXPECT_EQ(LinkCount(), choice.Count);
    }
}

// The same click is made twice. The first new record is cancelled and must leave nothing, the
// second is saved and must leave exactly one link.
TEST_F(FrameworkFormPagesTest, ANewLinkedRecordIsLinkedOnlyWhenItIsSaved)
{
    LoadAll();
    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    TvqBusinessObject *normal = BusinessObjectByName(QStringLiteral("TstNormal"));
    ASSERT_TRUE(linked && normal);
    const int a = InsertRow(QStringLiteral("TstLinked"), {{QStringLiteral("Name"), QStringLiteral("A")}});
    TvqFrameworkForm *form = Open(linked, a);
    ASSERT_TRUE(form);
    const QString caption = QStringLiteral("Add new \"TstNormal\" record with link to this item");

    form->AddNewLinkedRecordClick(caption);
    ASSERT_EQ(normal->State(), dsInsert);
    // The cancel has to drop the waiting link too. One kept from this round would be written with
    // the next saved record and make the last count 2.
    normal->Cancel();
    EXPECT_EQ(LinkCount(), 0);

    form->AddNewLinkedRecordClick(caption);
    ASSERT_EQ(normal->State(), dsInsert);
    normal->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Target"));
    normal->Post();
    const int target = normal->ID();
    ASSERT_GT(target, 0);
    // Both ends are checked with their tables, so a link written the wrong way round would count
    // 0.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"Links\" WHERE \"StartTable\" = 'TstLinked' AND "
                                     "\"StartID\" = :A AND \"EndTable\" = 'TstNormal' AND \"EndID\" = :T"),
                      {{QStringLiteral("A"), a}, {QStringLiteral("T"), target}}),
              1);
    // Later posts of the same record write no further link.
    normal->StartEditing();
    normal->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Target again"));
    normal->Post();
    EXPECT_EQ(LinkCount(), 1);
}

// "EditHistory" and "Comments" also get a row of 'Elsewhere' under the same LinkID, which has to
// stay off the page: a match on the ID alone is not enough.
TEST_F(FrameworkFormPagesTest, TheDetailsPageEscapesEveryStoredText)
{
    LoadAll();
    TvqBusinessObject *linked = BusinessObjectByName(QStringLiteral("TstLinked"));
    ASSERT_TRUE(linked);
    const int a = InsertRow(QStringLiteral("TstLinked"), {{QStringLiteral("Name"), QStringLiteral("A")}});
    std::unique_ptr<TEngineConnection> c = SideConnection();
    c->Exec(QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkID\" = %1").arg(a));
    c->Exec(QStringLiteral("DELETE FROM \"Comments\" WHERE \"LinkID\" = %1").arg(a));
    c->Exec(QStringLiteral("DELETE FROM \"FileNotes\" WHERE \"LinkID\" = %1").arg(a));
    // arg replaces each %1, so one call gives both rows the same LinkID.
    c->Exec(QStringLiteral(
                "INSERT INTO \"EditHistory\" (\"LinkID\", \"LinkTable\", \"AuthorID\", \"ChangeType\") "
                "VALUES (%1, 'TstLinked', 12, 'Edt<i>'), (%1, 'Elsewhere', 12, 'NotMine')")
                .arg(a));
    // The memo is bound and not written into the SQL, so its quotes and line break reach the table
    // as they stand.
    const TEngineParams memo{
        {QStringLiteral("M"), QStringLiteral("<script>alert('x')</script>\r\nsaid \"hi\"")},
        {QStringLiteral("ID"), a}};
    c->Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"LinkID\", \"Name\", \"Memo\") VALUES "
                           "('TstLinked', :ID, NULL, :M), ('TstLinked', :ID, '', NULL), ('Elsewhere', :ID, "
                           "'Not mine', 'x')"),
            memo);
    c->Exec(QStringLiteral("INSERT INTO \"FileNotes\" (\"LinkTable\", \"LinkID\", \"FileName\", \"Memo\", "
                           "\"AuthorID\") VALUES ('TstLinked', :ID, '/tmp/my file.txt', :M, 12)"),
            memo);
    TvqFrameworkForm *form = Open(linked, a);
    ASSERT_TRUE(form);

    // The title is passed in and not stored, yet it has to be escaped like the rest.
    const QString audit = form->AuditTrailHTML(QStringLiteral("Audit <title>"));
    EXPECT_NE(audit.indexOf(QStringLiteral("<h1>Audit &lt;title&gt;</h1>")), -1) << audit.toStdString();
    EXPECT_NE(audit.indexOf(QStringLiteral("ID-%1 from <b>TstLinked</b> was edited by: <b>").arg(a)), -1);
    EXPECT_NE(audit.indexOf(QStringLiteral("Edt&lt;i&gt;")), -1);
    EXPECT_EQ(audit.indexOf(QStringLiteral("NotMine")), -1);

    const QString notes = form->CommentsFileNotesHTML(QStringLiteral("Notes"));
    EXPECT_EQ(notes.indexOf(QStringLiteral("<script>")), -1) << notes.toStdString();
    // The carriage return and line feed together become a single line-break tag, and both kinds of
    // quote marks come out as entities.
    EXPECT_NE(notes.indexOf(
                  QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;<br>said &quot;hi&quot;")),
              -1)
        << notes.toStdString();
    EXPECT_NE(notes.indexOf(QStringLiteral("-Empty Comment-")), -1);
    // Inside the link the space of the file name becomes the character 0x14. The literal is split
    // after it because a hex escape takes in every hex digit that follows, and the f of "file" is
    // one.
    EXPECT_NE(notes.indexOf(QStringLiteral("href=\"FileName=/tmp/my\x14"
                                           "file.txt\"")),
              -1);
    EXPECT_NE(notes.indexOf(QStringLiteral("FileNote ID:")), -1);
    EXPECT_EQ(notes.indexOf(QStringLiteral("Not mine")), -1);

    // The audit trail goes to the "Details" page, shown again when it was closed.
    TvqPageControl *pages = form->PageControl();
    pages->SetTabVisibleOf(pages->PageByCaption(QStringLiteral("Details")), false);
    form->tbAuditTrail->click();
    EXPECT_TRUE(pages->PageByCaption(QStringLiteral("Details"))->TabVisible);
    ASSERT_TRUE(pages->ActivePage());
    EXPECT_EQ(pages->ActivePage()->Caption(), "Details");
    // The first page must keep its tab when "Details" is brought forward.
    EXPECT_TRUE(pages->widget(0) && static_cast<TvqTabSheet *>(pages->widget(0))->TabVisible);
}

} // namespace
