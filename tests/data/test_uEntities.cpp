// Business objects against the real server: what the registry loads for each security level and
// in which order, how extensions and children are linked, which classes a table gets, the record
// methods offered as actions, the gates and messages of opening a record, posting over an ID that
// is taken, deleting, child-grid SQL and the searches.
#include "entities_fixture.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uRecentList.h"
#include "tests/support/ServerFixture.h"

#include <QWidget>

namespace {

// The fixture's dataset classes: the base declares a record method of its own, which the
// derived class must not offer.
class TTstBaseQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TvqLiveQuery::TvqLiveQuery;
    // Its name has the shape of a record action, so the one thing that keeps it off the list is
    // being declared in the base class. BaseCalls shows whether it was run after all.
    Q_INVOKABLE void Base_Action() { ++BaseCalls; }
    int BaseCalls = 0;
};

// Two methods, Print_Label and Mark_Paid, are meant to be offered. Each of the others misses one
// condition: no underscore in the name, an argument, being a slot, or being private. A change to
// the rules for record actions should come with a method here that tells the difference.
class TTstNormalQ : public TTstBaseQ
{
    Q_OBJECT
  public:
    using TTstBaseQ::TTstBaseQ;
    Q_INVOKABLE void Print_Label() { Called << QStringLiteral("Print_Label"); }
    Q_INVOKABLE void NoUnderscore() {}
    Q_INVOKABLE void Mark_Paid() { Called << QStringLiteral("Mark_Paid"); }
    Q_INVOKABLE void With_Param(int aCount) { Q_UNUSED(aCount); }
    // For a default argument Qt's meta-object also lists a second form that takes none. A check on
    // the number of parameters alone would let that form through as an action.
    Q_INVOKABLE void With_Default(int aCount = 1) { Q_UNUSED(aCount); }
  public slots:
    void Slot_Action() {}

  public:
    // Keeps the calls in order, so a test can see which method a caption really reached.
    QStringList Called;

  private:
    // Q_INVOKABLE puts private methods into the meta-object too, so the access has to be checked
    // separately.
    Q_INVOKABLE void Hidden_Action() {}
};

// A form for the same table as TTstNormalQ. Send_Reminder gives it one action of its own, which
// shows that record actions are gathered from the form as well as from the dataset. The counter
// tells whether the action arrived.
class TTstNormalFF : public QWidget, public IvqBusObjEditForm
{
    Q_OBJECT
  public:
    // The object passed in is kept so that a test can check the form was built for the business
    // object that holds it.
    explicit TTstNormalFF(TvqBusinessObject *aBusinessObject) : BusinessObject(aBusinessObject) {}
    Q_INVOKABLE void Send_Reminder() { ++Reminders; }
    void BindDataSet(TvqLiveQuery *aDataSet) override { Bound = aDataSet; }
    TvqBusinessObject *BusinessObject;
    TvqLiveQuery *Bound = nullptr;
    int Reminders = 0;
};

} // namespace

// For a known letter the kind before differs from the kind after, so the change proves that the
// letter was read. For the others the old kind must stay: "n" on a child would give botNormal if
// case were ignored, and "MN" on a hidden object would give botMaster if the first letter were
// enough.
TEST(TBusinessObjectKinds, LettersAreExactAndOthersKeepTheKind)
{
    const struct
    {
        const char *Letter;
        TBusinessObjectType Before, After;
    } cases[] = {
        {"M", botHidden, botMaster}, {"N", botMaster, botNormal},  {"E", botMaster, botExtension},
        {"C", botMaster, botChild},  {"H", botMaster, botHidden},  {"", botMaster, botMaster},
        {" ", botNormal, botNormal}, {"m", botMaster, botMaster},  {"n", botChild, botChild},
        {"X", botChild, botChild},   {"MN", botHidden, botHidden},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BusinessObjectTypeOfLetter(QString::fromLatin1(c.Letter), c.Before), c.After)
            << "letter \"" << c.Letter << "\"";
}

// ---- loading ---------------------------------------------------------------------------------

struct TLevelCase
{
    // Becomes the last part of the test's name, so it keeps to letters, digits and underscores.
    const char *Name;
    int Level;
    // Whether "TstSecret" is loaded at this level. The check on the missing-master message expects
    // the opposite.
    bool SeesSecret;
};

class TEntitiesLoadTest : public TEntitiesTest, public ::testing::WithParamInterface<TLevelCase>
{
};

// Loads the whole registry once for each level and then checks it in steps: which objects exist,
// their classes and kinds, their order, the links between masters, extensions and children, and
// the actions built from those links.
TEST_P(TEntitiesLoadTest, OrderKindsLinksAndWhatTheLevelSees)
{
    // The level has to be set before the loading, because it decides which objects are made.
    SetUser(12, GetParam().Level);
    TvqBusinessObjectList *list = BusinessObjectList();
    list->CreateBOsFromDB();
    ASSERT_TRUE(list->BOsAdded);

    for (const char *base : {"Comments", "FileNotes", "EditHistory", "Links"})
        EXPECT_TRUE(qobject_cast<TvqHiddenBO *>(BusinessObjectByName(QString::fromLatin1(base)))) << base;
    // Of the three levels, 100 alone reaches 99, so "Types" is there in one run and missing in
    // two. "Status" must load in all three.
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("Types")) != nullptr, GetParam().Level >= 99);
    EXPECT_TRUE(BusinessObjectByName(QStringLiteral("Status")));
    EXPECT_EQ(BusinessObjectByName(QStringLiteral("TstSecret")) != nullptr, GetParam().SeesSecret);
    // Lower-case and blank kinds are no kind the loading knows.
    EXPECT_FALSE(BusinessObjectByName(QStringLiteral("TstLower")));
    EXPECT_FALSE(BusinessObjectByName(QStringLiteral("TstBlank")));
    // Names are matched with their case: "TstNormal" is loaded, yet this spelling finds nothing.
    EXPECT_FALSE(BusinessObjectByName(QStringLiteral("tstnormal")));

    auto *hidden = qobject_cast<TvqHiddenBO *>(BusinessObjectByName(QStringLiteral("TstHidden")));
    auto *master = qobject_cast<TvqMasterBO *>(BusinessObjectByName(QStringLiteral("TstMaster")));
    auto *ext = qobject_cast<TvqExtensionBO *>(BusinessObjectByName(QStringLiteral("TstMasterExt")));
    TvqBusinessObject *normal = BusinessObjectByName(QStringLiteral("TstNormal"));
    auto *child = qobject_cast<TvqChildBO *>(BusinessObjectByName(QStringLiteral("TstLine")));
    // Each cast gives null when the object is missing or of another class. The test stops here
    // because the lines below use all five pointers.
    ASSERT_TRUE(hidden && master && ext && normal && child);
    // A cast to TvqBusinessObject would also succeed for the derived classes. Comparing the class
    // name shows that a normal object is of the plain class itself.
    EXPECT_STREQ(normal->metaObject()->className(), "TvqBusinessObject");
    EXPECT_EQ(master->BusinessObjectType, botMaster);
    EXPECT_EQ(ext->BusinessObjectType, botExtension);
    EXPECT_EQ(normal->BusinessObjectType, botNormal);
    EXPECT_EQ(child->BusinessObjectType, botChild);
    EXPECT_EQ(hidden->BusinessObjectType, botHidden);

    // Base, hidden, masters, extensions, normal, children.
    const QList<TvqBusinessObject *> order = list->Objects();
    const QList<TvqBusinessObject *> expected = {
        BusinessObjectByName(QStringLiteral("Comments")), hidden, master, ext, normal, child};
    // Neighbours are compared in pairs, so other objects may stand between them. It is the order
    // of the groups that is fixed, not the exact positions.
    for (int i = 1; i < expected.size(); ++i)
        EXPECT_LT(order.indexOf(expected[i - 1]), order.indexOf(expected[i]))
            << expected[i]->TableName().toStdString();

    EXPECT_EQ(ext->MasterTableName(), QStringLiteral("TstMaster"));
    // Both extensions have to hang on the master, in this order, since TableNames() below lists
    // the master first and then its extensions in the same sequence.
    EXPECT_EQ(master->ExtensionBOList.NamesList(),
              (QStringList{QStringLiteral("TstMasterExt"), QStringLiteral("TstMasterExt2")}));
    EXPECT_EQ(master->TableNames(), QStringLiteral("TstMaster, TstMasterExt, TstMasterExt2"));
    EXPECT_EQ(child->ParentTableName(), QStringLiteral("TstMaster"));
    // The child's linking column is the parent's table name followed by "ID". Child-grid
    // conditions and copied child rows depend on it.
    EXPECT_EQ(child->ConstraintFieldName, QStringLiteral("TstMasterID"));
    EXPECT_EQ(master->ChildBOList.NamesList(), QStringList{QStringLiteral("TstLine")});
    // Linking a child gives the master two actions, one to list the child's rows and one to add a
    // row.
    EXPECT_TRUE(master->ActionsList->ActionByCaption(QStringLiteral("TstLine linked to this record")));
    EXPECT_TRUE(master->ActionsList->ActionByCaption(QStringLiteral("Add new TstLine")));

    // An extension belongs to "TstSecret". When the user's level hides that master, the extension
    // has nothing to be linked to and the message appears; at level 100 the master is there and
    // holds that one extension.
    const QString notAMaster = QStringLiteral("\"TstSecret\" is not set-up as a \"Master\" BusinessObject");
    const QStringList messages = Messages();
    // The start of the text is compared because the message goes on after it, and other messages
    // may stand before it in the list.
    const bool told = std::any_of(messages.begin(), messages.end(),
                                  [&](const QString &m) { return m.startsWith(notAMaster); });
    EXPECT_EQ(told, !GetParam().SeesSecret);
    if (GetParam().SeesSecret) {
        EXPECT_EQ(qobject_cast<TvqMasterBO *>(BusinessObjectByName(QStringLiteral("TstSecret")))
                      ->ExtensionBOList.Count(),
                  1);
    }
    // A saved search is captioned with its name and its description, the two cut to 25 together.
    EXPECT_EQ(normal->ActionsList->CaptionsByTargetType(atEntity, atSearch),
              QStringLiteral("Added lately: a search whose descript, "));
    // With true as the second argument a missing name throws. The calls above leave it out and get
    // null instead, which is why they can test for absence.
    EXPECT_THROW(list->BusinessObjectByName(QStringLiteral("NoSuchTable"), true), Exception);

    // The view texts of the address-type link tables run on the server.
    TvqBusinessObject *people = BusinessObjectByName(QStringLiteral("People"));
    ASSERT_TRUE(people);
    for (const QString &table :
         {QStringLiteral("Phones"), QStringLiteral("Addresses"), QStringLiteral("EmailAddresses")}) {
        // The captions are built as "View " and the table name, so the lookup relies on these
        // tables keeping their names as captions.
        const TvqAction *view = people->ActionsList->ActionByCaption(QStringLiteral("View ") + table);
        ASSERT_TRUE(view) << table.toStdString();
        // The placeholder in the stored text is filled with an ID and the result sent to the
        // server. This proves that the statement is valid SQL; how many rows come back does not
        // matter.
        EXPECT_ENGINE(SideConnection()->Query(FormatSQL(view->SQLStr, {11004})));
    }
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

// The levels stand on both sides of the 99 that "Types" asks for, with the lowest level, 0, as one
// end.
INSTANTIATE_TEST_SUITE_P(Levels, TEntitiesLoadTest,
                         ::testing::Values(TLevelCase{"level_0_user", 0, false},
                                           TLevelCase{"level_50_user", 50, false},
                                           TLevelCase{"level_100_user", 100, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Loading the whole registry leaves these two out, but asking for one by name still gives an
// object. A new object starts as a master, and an unknown letter keeps the kind it finds, so a
// master it remains.
TEST_F(TEntitiesTest, UnknownKindLettersLeaveANewObjectAMaster)
{
    for (const QString &name : {QStringLiteral("TstLower"), QStringLiteral("TstBlank")}) {
        TvqBusinessObject *bo = Load(name);
        ASSERT_TRUE(bo) << name.toStdString();
        EXPECT_EQ(bo->BusinessObjectType, botMaster) << name.toStdString();
    }
}

// ---- classes -------------------------------------------------------------------------------

TEST_F(TEntitiesTest, GenericClassesWithoutRegistrationsAndTheRegisteredOnesWithThem)
{
    // First without any registered classes, to fix what a table gets by default. "TstLinks"
    // already has a special dataset class at this point.
    TvqBusinessObject *normal = Load(QStringLiteral("TstNormal"));
    TvqBusinessObject *links = Load(QStringLiteral("TstLinks"));
    ASSERT_TRUE(normal && links);
    EXPECT_STREQ(normal->Dataset()->metaObject()->className(), "TvqLiveQuery");
    EXPECT_STREQ(links->Dataset()->metaObject()->className(), "TvqLinkTableQ");
    EXPECT_EQ(normal->HolderForm(), nullptr);
    // Objects keep the classes they were made with, so they are freed before the registration and
    // loaded anew. Until they are assigned again below, normal and links point at freed objects.
    BusinessObjectList()->FreeBOs();

    // Only the class and a unit name are given here, with no table. The tie to "TstNormal" is the
    // class name: a "T", the table name, then "Q" for the dataset or "FF" for the form.
    RegisteredClasses().RegisterDataSetClass<TTstNormalQ>(QStringLiteral("test_uEntities"));
    RegisteredClasses().RegisterEditFormClass<TTstNormalFF>(QStringLiteral("test_uEntities"));
    EXPECT_EQ(RegisteredClasses().FindClass(QStringLiteral("TTstNormalQ"))->UnitName,
              QStringLiteral("test_uEntities"));
    normal = Load(QStringLiteral("TstNormal"));
    links = Load(QStringLiteral("TstLinks"));
    auto *q = qobject_cast<TTstNormalQ *>(normal->Dataset());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->TableName(), QStringLiteral("TstNormal"));
    auto *form = dynamic_cast<TTstNormalFF *>(normal->HolderForm());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->BusinessObject, normal);
    // StateForm is held as another pointer type, so the form is cast to QObject before comparing.
    // Both must be the same form, not a second one made for the dataset.
    EXPECT_EQ(q->StateForm.data(), static_cast<QObject *>(form));
    // A class registered for one table is not another table's.
    EXPECT_STREQ(links->Dataset()->metaObject()->className(), "TvqLinkTableQ");
    EXPECT_EQ(links->HolderForm(), nullptr);
}

// Checks the choice of methods first on a bare dataset and then the whole path: registered
// classes, loaded object, actions made from the methods, and a trigger that ends in the right
// method.
TEST_F(TEntitiesTest, RecordActionsAreTheClassesOwnMethodsCalledByName)
{
    // No object means no methods: null gives an empty list, so a table without a form needs no
    // special case.
    EXPECT_EQ(TvqActionList::RecordActionMethods(nullptr), QStringList());
    // The probe is built directly, without registry or business object, because the choice rests
    // on the class alone. The names come in the order of their declaration.
    TTstNormalQ probe(nullptr, QStringLiteral("TstNormal"));
    EXPECT_EQ(TvqActionList::RecordActionMethods(&probe),
              (QStringList{QStringLiteral("Print_Label"), QStringLiteral("Mark_Paid")}));

    RegisteredClasses().RegisterDataSetClass<TTstNormalQ>(QStringLiteral("test_uEntities"));
    RegisteredClasses().RegisterEditFormClass<TTstNormalFF>(QStringLiteral("test_uEntities"));
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    ASSERT_TRUE(bo);
    // Print_Label and Mark_Paid come from the dataset and Send_Reminder from the form, which makes
    // three.
    EXPECT_EQ(bo->AddRecordActions(), 3);
    // The caption is the method's name with the underscore turned into a space: Mark_Paid becomes
    // "Mark Paid".
    TvqAction *paid = bo->ActionsList->ActionByCaption(QStringLiteral("Mark Paid"));
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->ActionType, atAction);
    EXPECT_EQ(paid->ActionTarget, atRecord);
    EXPECT_EQ(paid->ImageIndex, 50);
    EXPECT_EQ(paid->LinkTable, QStringLiteral("TstNormal"));
    EXPECT_FALSE(bo->ActionsList->ActionByCaption(QStringLiteral("Base Action")));
    // One action from each source is triggered. Print_Label is left alone, so the list checked
    // below would show a call that went to the wrong method.
    paid->trigger();
    bo->ActionsList->ActionByCaption(QStringLiteral("Send Reminder"))->trigger();
    auto *q = qobject_cast<TTstNormalQ *>(bo->Dataset());
    EXPECT_EQ(q->Called, QStringList{QStringLiteral("Mark_Paid")});
    EXPECT_EQ(q->BaseCalls, 0);
    EXPECT_EQ(dynamic_cast<TTstNormalFF *>(bo->HolderForm())->Reminders, 1);
}

// ---- opening a record ----------------------------------------------------------------------

TEST_F(TEntitiesTest, SetIDGatesOnTheObjectAndOpenLevels)
{
    // One row serves all the cases, so a refusal can come only from the levels and not from a
    // missing record.
    const int id = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Gate"}});
    const struct
    {
        const char *Name;
        // The user's level is 50 here, so 60 lies above it. A level equal to the user's still
        // opens the record: refusal begins above it.
        int ObjectLevel, OpenLevel;
        bool Opens;
    } cases[] = {
        {"object level above the user's", 60, 0, false},
        {"open level above the user's", 0, 60, false},
        {"open level equal to the user's", 0, 50, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh object for each case, so that neither the levels set by the case before nor its
        // opened record carry over.
        BusinessObjectList()->FreeBOs();
        Responder.Asked.clear();
        TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
        bo->SecurityLevel = c.ObjectLevel;
        bo->SecurityLevelOpen = c.OpenLevel;
        bo->SetID(id);
        // A refused record must not become the current one, and the message must appear in exactly
        // those cases.
        EXPECT_EQ(bo->ID() == id, c.Opens);
        EXPECT_EQ(
            Messages().contains(QStringLiteral("sorry you do not have adequate security to view this item")),
            !c.Opens);
    }
}

// Three ways to call SetID on one object, in an order that matters: the recent lists have to be
// empty after the first two, so that the third can be seen to add exactly one entry to each.
TEST_F(TEntitiesTest, SetIDOfAMissingRecordOfRecordOneAndOfARecord)
{
    const int id = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Opened once"}});
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    TvqActionList *global = BusinessObjectList()->RecentlyOpenedRecordsList;

    // The entry is put in by hand for an ID that has no row. Opening it must both tell the user
    // and take the dead entry out of the list.
    bo->RecentList->Add(QStringLiteral("Gone"), 99999991, false);
    bo->SetID(99999991);
    EXPECT_EQ(Timed(),
              QStringList{QStringLiteral("No record to display, this item must have been deleted ... ")});
    EXPECT_FALSE(bo->RecentList->Exists(99999991));

    Responder.Asked.clear();
    // ID 1 completes the set-up without a message and without an entry in either recent list. The
    // search tests use it for that reason to move off a record.
    bo->SetID(1);
    EXPECT_TRUE(Timed().isEmpty());
    EXPECT_TRUE(bo->DataSetupComplete());
    EXPECT_EQ(bo->RecentList->Count(), 0);
    EXPECT_EQ(global->Count(), 0);

    // A real record enters two lists: the object's own, and the one shared by all objects. The
    // shared one also has to keep the table, since an ID alone would not say where it belongs.
    bo->SetID(id);
    EXPECT_EQ(bo->ID(), id);
    EXPECT_EQ(bo->FullName(), QStringLiteral("Opened once"));
    ASSERT_EQ(bo->RecentList->Count(), 1);
    EXPECT_EQ(bo->RecentList->GetName(0), QStringLiteral("Opened once"));
    ASSERT_EQ(global->Count(), 1);
    EXPECT_EQ(global->Actions(0)->ResourceID, id);
    EXPECT_EQ(global->Actions(0)->LinkTable, QStringLiteral("TstNormal"));
}

// ---- record operations ---------------------------------------------------------------------

TEST_F(TEntitiesTest, PostOverATakenIDTakesANewOneAndKeepsOtherDuplicatesAnError)
{
    // This row holds both values that will collide: its ID, and the code "C-1" in another unique
    // column.
    const int taken = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Owner of the ID"}, {"Code", "C-1"}});
    // The second row's ID is not known yet, so the clean-up finds that row by its name.
    Cleanup << QStringLiteral("DELETE FROM \"TstNormal\" WHERE ID = %1 OR \"Name\" = 'Newcomer'").arg(taken);
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    bo->Insert();
    TvqLiveQuery *ds = bo->Dataset();
    ASSERT_EQ(ds->State(), dsInsert);
    // Setting an ID that is in use makes the insert fail on the primary key, as when another user
    // has taken the number in the meantime.
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(taken);
    ds->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Newcomer"));
    // The collision on the ID must be settled inside Post(), so that no error reaches the caller.
    ASSERT_ENGINE(bo->Post());
    const int newID = bo->ID();
    EXPECT_GT(newID, 0);
    EXPECT_NE(newID, taken);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Name\" FROM \"TstNormal\" WHERE ID = :ID"), {{"ID", newID}})
                  .toString(),
              QStringLiteral("Newcomer"));
    // The history entry is filed under the ID that was taken, not under the new one.
    EXPECT_EQ(
        CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' AND "
                               "\"LinkID\" = :ID AND \"ChangeType\" = 'DUP-KEY'"),
                {{"ID", taken}}),
        1);

    // A value taken in another unique column is the user's to correct: no new ID.
    bo->Insert();
    // Remembered because the ID must stay the same after the failure. A changed ID would mean that
    // the collision on "Code" had been treated like one on the ID.
    const int attempted = ds->ID();
    ds->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("C-1"));
    EXPECT_ENGINE_ERROR(TEngineErrorClass::DuplicateKey, bo->Post());
    // The record stays open for insertion with its values, so that the user can correct the code
    // and post again. Cancel() then gives it up.
    EXPECT_EQ(ds->State(), dsInsert);
    EXPECT_EQ(ds->ID(), attempted);
    bo->Cancel();
    EXPECT_EQ(
        CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"ChangeType\" = 'DUP-KEY' AND "
                               "\"LinkID\" = :ID"),
                {{"ID", attempted}}),
        0);
}

// One complete record and one open record are taken through three attempts: refused outright,
// declined by the user, and carried out. The recent lists are checked after the second and third.
TEST_F(TEntitiesTest, DeleteRefusesCompleteRecordsAsksOnceAndMarksTheRecentLists)
{
    const int done = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Done"}, {"Complete", 1}});
    const int open = InsertRow(QStringLiteral("TstNormal"), {{"Name", "To delete"}});
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    TvqActionList *global = BusinessObjectList()->RecentlyOpenedRecordsList;

    bo->SetID(done);
    EXPECT_FALSE(bo->Delete());
    EXPECT_TRUE(Messages().contains(QStringLiteral("Record is marked \"Complete\" cannot delete.")));

    bo->SetID(open);
    // The answer is set before the call because Delete() asks while it runs.
    Responder.Answer(false);
    EXPECT_FALSE(bo->Delete());
    // Exactly one question so far, so the attempt on the complete record was turned down without
    // asking. After a "no", both recent lists must be as before.
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral("Delete TstNormal Record, are you sure?")});
    EXPECT_EQ(bo->RecentList->GetName(bo->RecentList->Count() - 1), QStringLiteral("To delete"));
    EXPECT_TRUE(global->Exists(open));

    Responder.Answer(true);
    EXPECT_TRUE(bo->Delete());
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"TstNormal\" WHERE ID = :ID"), {{"ID", open}}),
              0);
    // The two lists treat a deleted record differently: the object's own list keeps the entry and
    // marks it, while the shared list drops it.
    EXPECT_EQ(bo->RecentList->GetName(bo->RecentList->Count() - 1), QStringLiteral("[DELETED] To delete"));
    EXPECT_FALSE(global->Exists(open));
}

// Two copies are made: a master with child rows, where the user is asked about the children, and a
// record with a unique column, whose value cannot be copied.
TEST_F(TEntitiesTest, DuplicateCopiesTheRecordAndOnAskingItsChildRows)
{
    const int source = InsertRow(QStringLiteral("TstMaster"), {{"Name", "Order 7"}});
    // The original, its copy and the rows that point at them, those first.
    const QString orders = QStringLiteral("SELECT ID FROM \"TstMaster\" WHERE \"Name\" LIKE 'Order 7%'");
    // The inner query finds the IDs through the names in "TstMaster" and gives nothing once those
    // rows are gone. The rows that depend on them therefore have to be deleted before the masters.
    Cleanup << QStringLiteral("DELETE FROM \"TstLine\" WHERE \"TstMasterID\" IN (%1)").arg(orders)
            << QStringLiteral("DELETE FROM \"TstMasterExt\" WHERE ID IN (%1)").arg(orders)
            << QStringLiteral("DELETE FROM \"TstMasterExt2\" WHERE ID IN (%1)").arg(orders)
            << QStringLiteral("DELETE FROM \"TstMaster\" WHERE \"Name\" LIKE 'Order 7%'")
            << QStringLiteral("DELETE FROM \"TstNormal\" WHERE \"Name\" LIKE 'Coded%'");
    for (const char *line : {"First line", "Second line"})
        InsertRow(QStringLiteral("TstLine"), {{"Name", line}, {"TstMasterID", source}});
    TvqBusinessObject *master = Load(QStringLiteral("TstMaster"));
    // Loading single objects by name is followed here by linking them by hand. The master has to
    // know its child before it can offer to copy the child's rows.
    master->AddChildBO(Load(QStringLiteral("TstLine")));
    master->SetID(source);
    // Says yes to the question about the child rows, which DuplicateRecord() asks before it copies
    // them.
    Responder.Answer(true);
    master->DuplicateRecord();
    const int copy = master->ID();
    ASSERT_NE(copy, source);
    // After the copy the object stands on the new record, and PriorID still leads back to the
    // original.
    EXPECT_EQ(master->PriorID, source);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT \"Name\" FROM \"TstMaster\" WHERE ID = :ID"), {{"ID", copy}}).toString(),
        QStringLiteral("Order 7 - copy"));
    // Both lines must exist again under the new master, named "First line - copy" and "Second line
    // - copy". The originals keep the old "TstMasterID" and are not counted.
    EXPECT_EQ(CountOf(QStringLiteral(
                          "SELECT COUNT(*) FROM \"TstLine\" WHERE \"TstMasterID\" = :ID AND \"Name\" LIKE "
                          "'% line - copy'"),
                      {{"ID", copy}}),
              2);
    EXPECT_EQ(Told(TvqDialogKind::Check),
              QStringList{QStringLiteral(
                  "Duplicate 2 \"Child\" records in the \"TstLine\" table for the new record?")});
    EXPECT_EQ(Timed().last(), QStringLiteral("Opening duplicate record ... "));

    // A column under a unique index is left blank, and the user is told.
    const int coded = InsertRow(QStringLiteral("TstNormal"), {{"Name", "Coded"}, {"Code", "U-1"}});
    TvqBusinessObject *normal = Load(QStringLiteral("TstNormal"));
    normal->SetID(coded);
    // Cleared so that the first message read below belongs to this copy and not to the one before.
    Responder.Asked.clear();
    normal->DuplicateRecord();
    ASSERT_NE(normal->ID(), coded);
    // The column must be NULL, not "U-1" again and not "U-1 - copy". A unique index accepts
    // several NULLs, so a second copy would not collide either.
    EXPECT_TRUE(
        Value(QStringLiteral("SELECT \"Code\" FROM \"TstNormal\" WHERE ID = :ID"), {{"ID", normal->ID()}})
            .isNull());
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(Messages().first().contains(QStringLiteral("The Column \"Code\" must have a unique value.")));
    EXPECT_FALSE(
        Timed().contains(QStringLiteral("Done: Record Duplicated ... checking for \"child\" records")));
}

// The view script holds "%s" where the condition on the parent goes, and the condition brings a
// "%d" that stays open for the parent's ID. Without a WHERE the condition opens with WHERE; the
// script with <> '' shows the form with AND.
TEST_F(TEntitiesTest, ChildGridSQLTakesTheWhereOrTheAndForm)
{
    TvqBusinessObject *parent = Load(QStringLiteral("TstMaster"));
    TvqBusinessObject *child = Load(QStringLiteral("TstLine"));
    const struct
    {
        const char *Name;
        const char *View;
        // Compared character by character, spaces included. The inserted condition has a space at
        // each end, which together with those around "%s" gives the double spaces: "L %s " becomes
        // "L  WHERE ... = %d  ".
        const char *SQL; // empty: no action
    } cases[] = {
        {"no WHERE", " SELECT L.* FROM \"TstLine\" L %s ",
         " SELECT L.* FROM \"TstLine\" L  WHERE \"TstMasterID\" = %d  "},
        {"WHERE after FROM and the last =", " SELECT L.* FROM \"TstLine\" L WHERE L.Name <> '' %s ",
         " SELECT L.* FROM \"TstLine\" L WHERE L.Name <> ''  AND \"TstMasterID\" = %d  "},
        {"an = after the WHERE", " SELECT L.* FROM \"TstLine\" L WHERE L.ID = 1 %s ",
         " SELECT L.* FROM \"TstLine\" L WHERE L.ID = 1  WHERE \"TstMasterID\" = %d  "},
        {"no FROM", " SELECT 1 %s ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case produces the same caption, so an action left from the case before would be
        // found in place of the new one.
        parent->ActionsList->Clear();
        Responder.Asked.clear();
        // The script is set on the child, but the action appears on the parent: AddChildGridItem
        // looks up the child by its name and builds the SQL from the child's script.
        child->SetViewScript(QString::fromUtf8(c.View));
        parent->AddChildGridItem(QStringLiteral("TstLine"), QString());
        TvqAction *a = parent->ActionsList->ActionByCaption(QStringLiteral("TstLine linked to this record"));
        // A script without FROM gives no action and one message ending in a code. Going on to the
        // next case also keeps the null action from being used below.
        if (!*c.SQL) {
            EXPECT_FALSE(a);
            ASSERT_EQ(Messages().size(), 1);
            EXPECT_TRUE(Messages().first().endsWith(QStringLiteral("ERR2426")));
            continue;
        }
        ASSERT_TRUE(a);
        EXPECT_EQ(a->SQLStr, QString::fromUtf8(c.SQL));
        EXPECT_EQ(a->ActionType, atChildGrid);
        EXPECT_EQ(a->LinkTable, QStringLiteral("TstLine"));
    }
}

// ---- searches ------------------------------------------------------------------------------

TEST_F(TEntitiesTest, SearchesBindTheTextWithQuotesUnicodeAndWildcards)
{
    // Maps each name to its new ID, so that a case can state the record it expects by name.
    std::map<QString, int> ids;
    for (const QString &name :
         {QStringLiteral("O'Brien & Sons"), QStringLiteral("Zoë Ünal"), QStringLiteral("100% cotton"),
          QStringLiteral("1000 items"), QStringLiteral("Back\\slash")}) {
        // "1000 items" is there as a decoy: if the "%" in the search text "100%" acted as a
        // wildcard, that row would match as well as "100% cotton".
        ids[name] = InsertRow(QStringLiteral("TstNormal"), {{"Name", name}});
        Cleanup << QStringLiteral("DELETE FROM \"TstNormal\" WHERE ID = %1").arg(ids[name]);
    }
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const struct
    {
        const char *Text;
        // The finds show that case does not matter, even for "ZOË", and that a quote, a percent
        // sign and a backslash are looked for as plain characters. The last text must match
        // nothing and be reported as an ordinary empty search.
        const char *Opens; // empty: no record
    } cases[] = {
        {"o'brien", "O'Brien & Sons"},
        {"ZOË", "Zoë Ünal"},
        {"100%", "100% cotton"},
        {"k\\s", "Back\\slash"},
        {"x'; DROP TABLE \"TstNormal\"; --", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        Responder.Asked.clear();
        // Moves off the record found by the case before. Otherwise a search that did nothing could
        // still appear to stand on the right one.
        bo->SetID(1);
        bo->TextSearch(QString::fromUtf8(c.Text));
        if (*c.Opens) {
            EXPECT_EQ(bo->ID(), ids[QString::fromUtf8(c.Opens)]);
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'\n').toStdString();
        } else {
            EXPECT_EQ(Messages(), QStringList{QStringLiteral("Search returned no records ...")});
        }
    }
    // At least the five rows inserted above are still there after the text with the DROP. The
    // table may hold others, so no exact number is asked for.
    EXPECT_GE(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"TstNormal\"")), 5);
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();

    // The quick search of a small table filters the list.
    bo->SetID(1);
    bo->ExecuteIntelligentSearch(QStringLiteral("Ünal"));
    EXPECT_EQ(bo->ID(), ids[QStringLiteral("Zoë Ünal")]);
}

// Each business object that comes with the database has its own table and columns to search, so a
// search is run on every one. The text matches no record, which leaves the validity of the SQL as
// the thing tested.
TEST_F(TEntitiesTest, TextSearchRunsOnEverySeededBusinessObject)
{
    const TEngineResult seeded = SideConnection()->Query(QStringLiteral(
        "SELECT \"Name\" FROM \"BusinessObjects\" WHERE \"Name\" NOT LIKE 'Tst%' ORDER BY \"Name\""));
    ASSERT_FALSE(seeded.Rows.isEmpty());
    // A level well above the 100 used in the loading test, so that no object is held back by its
    // security level.
    SetUser(12, 200);
    for (const auto &row : seeded.Rows) {
        const QString name = row.value(0).toString();
        SCOPED_TRACE(name.toStdString());
        TvqBusinessObject *bo = Load(name);
        ASSERT_NE(bo, nullptr);
        Responder.Asked.clear();
        LoggedErrors.clear();
        // The quote and the trailing backslash would break a statement that had the text pasted
        // into it, and the error would then show in LoggedErrors.
        bo->TextSearch(QStringLiteral("no such text, surely 'x\\'"));
        EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
        // Exactly one message, the one for an empty search. An object that could not search at all
        // would show something else or nothing.
        EXPECT_EQ(Messages(), QStringList{QStringLiteral("Search returned no records ...")});
    }
    // The opposite check, so that finding nothing is not all a search can do. The name stands in
    // "LastName", so the search has to cover the person's own name columns.
    const int anna = InsertRow(QStringLiteral("People"), {{"FirstName", "Anna"}, {"LastName", "Zyx-Search"}});
    Cleanup << QStringLiteral("DELETE FROM \"People\" WHERE ID = %1").arg(anna);
    TvqBusinessObject *people = Load(QStringLiteral("People"));
    // Part of the name in lower case is enough: "zyx-sea" finds "Zyx-Search", and as the single
    // match it is opened at once.
    people->TextSearch(QStringLiteral("zyx-sea"));
    EXPECT_EQ(people->ID(), anna);
}

#include "test_uEntities.moc"
