// The business-object edit form against the real server with the business-object fixture: the
// record buttons after each command (a refused cancel and a failed post included), a complete
// record kept from deletion, extension pages guarded by level, invalid data keeping the form open
// on close, docking and floating, and the record actions its table's classes declare by name.
#include "data/entities_fixture.h"

#include "controls/uControlsHooks.h"
#include "controls/uLayoutControllers.h"
#include "controls/uSQLToolButton.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "data/uResources.h"
#include "forms/uBOGrids.h"
#include "forms/uFormsHooks.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QSet>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dataset class of the application: its own record methods, one without "_", one inherited.
class TTstActionsBaseQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    using TvqLiveQuery::TvqLiveQuery;
    // A caption made from this name would be "Base Action". The action test expects no such
    // caption, so a method with an underscore is still left out when it comes from a base class.
    Q_INVOKABLE void Base_Action() { ++BaseCalls; }
    int BaseCalls = 0;
};

// The class is tied to the table TstNormal by name alone: "T", the table name, then "Q". The edit
// form class below follows the same pattern with "FF" at the end. Renaming either one would break
// the lookup the action tests depend on.
class TTstNormalQ : public TTstActionsBaseQ
{
    Q_OBJECT
  public:
    using TTstActionsBaseQ::TTstActionsBaseQ;
    // The underscore becomes a space in the action's caption, so this method is offered as "Mark
    // Complete".
    Q_INVOKABLE void Mark_Complete()
    {
        // The dataset has to be in edit before the field is written, and Post sends the change.
        // The action test then reads Complete back from the server with its own query, so a change
        // left unposted would fail there.
        Edit();
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
        Post();
    }
    Q_INVOKABLE void Refresh_Totals() { ++Refreshed; }
    // Invokable and declared by the class itself, but without an underscore. It is the
    // counterexample in the action test, where it must not appear among the three expected
    // captions.
    Q_INVOKABLE void NoUnderscore() {}
    int Refreshed = 0;
};

// Stands in for the generic edit form once it is registered. Tests cast HolderForm() to this type,
// so a null cast means the registered class was not picked for the table.
class TTstNormalFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
    // Shows that actions are also gathered from the form and run on it, not just on the dataset.
    // The counter lets a test tell one run from none or from two.
    Q_INVOKABLE void Send_Reminder() { ++Reminders; }
    int Reminders = 0;
};

// The enabled state of the four record buttons as one value, so that one comparison covers them
// together. The order of the fields matters: the constants below and Buttons() fill them by
// position.
struct TButtons
{
    bool New, Delete, Post, Cancel;
    // Declaring the comparison as defaulted gives EXPECT_EQ what it needs and keeps the struct an
    // aggregate, so brace initialisation still works.
    bool operator==(const TButtons &) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints named states instead of raw
// bytes.
std::ostream &operator<<(std::ostream &aOut, const TButtons &aB)
{
    return aOut << "New " << aB.New << " Delete " << aB.Delete << " Post " << aB.Post << " Cancel "
                << aB.Cancel;
}

// No change is pending: New and Delete are offered, Post and Cancel are not.
constexpr TButtons Browsing{true, true, false, false};
// The exact opposite of Browsing. A state that mixes the two, such as the one after a delete, has
// to be written out as its own TButtons value.
constexpr TButtons Editing{false, false, true, true};

// Adds to the entities fixture the start of the controls and forms layers, a cleanup of the unique
// codes, and helpers that open a record's form and read its buttons. Tests usually insert a row,
// open it with Open(), drive the form's click handlers directly, and check the outcome on the
// server with a separate query.
class FrameworkFormTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, then controls, then forms. The UPDATE below needs a server
        // connection, so it also has to come after the base setup.
        TEntitiesTest::SetUp();
        StartControls();
        StartForms();
        // The codes are unique: an earlier run's rows must not hold the ones these tests give.
        SideConnection()->Exec(QStringLiteral("UPDATE \"TstNormal\" SET \"Code\" = NULL WHERE \"Code\" IN "
                                              "('TAKEN', 'USED', 'FREE', 'R1', 'R2')"));
    }
    void TearDown() override
    {
        // The business objects are freed before the base fixture is taken down, so they go while
        // what it set up is still in place.
        BusinessObjectList()->FreeBOs();
        TEntitiesTest::TearDown();
    }

    // The record opened in its edit form (floating, shown offscreen).
    TvqFrameworkForm *Open(TvqBusinessObject *aBO, int aID)
    {
        // The ID is set before the form is asked for, because choosing the record is what brings
        // its edit form up. HolderForm() then returns the form for that record.
        aBO->SetID(aID);
        auto *form = dynamic_cast<TvqFrameworkForm *>(aBO->HolderForm());
        // EXPECT is used because the ASSERT macros return without a value and so cannot be used in
        // a function that returns a pointer. A failed cast therefore still returns null, and
        // callers must check the result with ASSERT_TRUE before using it.
        EXPECT_TRUE(form);
        EXPECT_TRUE(form && form->isVisible());
        return form;
    }
    static TButtons Buttons(const TvqBusObjForm &aForm)
    {
        // Listed in the field order of TButtons; swapping two entries would compile and compare
        // the wrong buttons.
        return {aForm.tbNew->isEnabled(), aForm.tbDelete->isEnabled(), aForm.tbPost->isEnabled(),
                aForm.tbCancel->isEnabled()};
    }
    // Asks the server by query instead of reading the form's dataset, so a value that was typed
    // but never posted cannot pass for a stored one.
    static QString NameOf(int aID)
    {
        return Value(QStringLiteral("SELECT \"Name\" FROM \"TstNormal\" WHERE \"ID\" = :ID"),
                     {{QStringLiteral("ID"), aID}})
            .toString();
    }
};

TEST_F(FrameworkFormTest, TheButtonsFollowTheRecordAfterEveryCommand)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    ASSERT_TRUE(bo);
    const int id =
        InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Before")}});
    // This row owns the code TAKEN. Codes are unique, so giving the same code to another record
    // later makes the server refuse the post.
    InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Other")},
                                            {QStringLiteral("Code"), QStringLiteral("TAKEN")}});
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    // The title carries the Name of the record, here "Before".
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Data for: Before"));
    EXPECT_TRUE(form->PageControl()->PageExists(QStringLiteral("TstNormal data")));
    ASSERT_TRUE(form->DataLayout && form->DataLayout->FindControlByFieldName(QStringLiteral("Name")));
    EXPECT_EQ(Buttons(*form), Browsing);

    // New, then a post of the new record.
    form->tbNewClick(nullptr);
    EXPECT_EQ(Buttons(*form), Editing);
    // Single quote, double quotes and a non-ASCII letter in one value: the text must come back
    // from the server unchanged, so it must not be altered by quoting or encoding on the way.
    bo->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("O'Neil \"new\" \u00e9"));
    form->tbPostClick(nullptr);
    EXPECT_EQ(Buttons(*form), Browsing);
    // After the post the business object stands on the new record, and its ID is the one just
    // stored. The rest of the test works on this record and no longer on the row it opened with.
    const int added = bo->ID();
    EXPECT_GT(added, 0);
    EXPECT_EQ(NameOf(added), QStringLiteral("O'Neil \"new\" \u00e9"));

    // Cancel answered No keeps the record and its buttons in edit; Yes drops the change.
    bo->StartEditing();
    bo->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Changed"));
    EXPECT_EQ(Buttons(*form), Editing);
    // The answer is set before the click because the question is asked and answered inside
    // tbCancelClick. The same order holds for the delete further down.
    Responder.Answer(false);
    form->tbCancelClick(nullptr);
    EXPECT_EQ(bo->State(), dsEdit);
    EXPECT_EQ(Buttons(*form), Editing);
    Responder.Answer(true);
    form->tbCancelClick(nullptr);
    EXPECT_EQ(bo->State(), dsBrowse);
    EXPECT_EQ(Buttons(*form), Browsing);
    // Cancel goes back to the last posted text, so "Changed" is gone and the name given to the new
    // record is back.
    EXPECT_EQ(bo->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("O'Neil \"new\" \u00e9"));

    // A post the server refuses leaves the record in edit with Post and Cancel still offered.
    bo->StartEditing();
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("TAKEN"));
    // The click handler lets the server's error through to its caller. The checks that follow make
    // sure the exception does not leave the record or the buttons halfway.
    EXPECT_ANY_THROW(form->tbPostClick(nullptr));
    EXPECT_TRUE(bo->State() == dsEdit);
    EXPECT_EQ(Buttons(*form), Editing);
    // Drops the refused code, so that the delete below starts from a record in browse.
    Responder.Answer(true);
    form->tbCancelClick(nullptr);

    // Delete: the record goes and only New stays enabled.
    Responder.Answer(true);
    form->tbDeleteClick(nullptr);
    // The count is limited to the added record. The row "Before" still exists, yet the form has no
    // current record after the delete, which is why Delete is off and the form is hidden.
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"TstNormal\" WHERE \"ID\" = :ID"),
                      {{QStringLiteral("ID"), added}}),
              0);
    EXPECT_EQ(Buttons(*form), (TButtons{true, false, false, false}));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FrameworkFormTest, ACompleteRecordIsNotDeleted)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Done")},
                                                           {QStringLiteral("Complete"), 1}});
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    // No answer is prepared here, unlike in the delete of the previous test. The refusal has to
    // come from the Complete flag alone, as a timed message, with Checks() left empty.
    form->tbDeleteClick(nullptr);
    EXPECT_TRUE(Timed().contains(QStringLiteral("Marked complete, cannot delete")));
    EXPECT_TRUE(Checks().isEmpty());
    EXPECT_EQ(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"TstNormal\" WHERE \"ID\" = :ID"),
                      {{QStringLiteral("ID"), id}}),
              1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FrameworkFormTest, InvalidDataOnCloseKeepsTheFormOpenInEdit)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    // Holds the code that the edited record will try to take, so the save attempted on close fails
    // on the unique code.
    InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Code"), QStringLiteral("USED")}});
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Mine")}});
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    bo->StartEditing();
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("USED"));
    // QWidget::close() returns false when the close event is refused. On this path the failed post
    // must not escape as an exception: it is turned into a message and the record stays in edit.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(bo->State(), dsEdit);
    // Stops the test if there is no message, because last() must not be called on an empty list.
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(
        Messages().last().startsWith(QStringLiteral("Unable to close, some data is not correctly entered.")));
    // Valid data is posted and the form closes.
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("FREE"));
    // Closing posts the pending change by itself; the test never calls tbPostClick. The record is
    // still in edit from the refused close, so the corrected code needs no new StartEditing().
    EXPECT_TRUE(form->close());
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Code\" FROM \"TstNormal\" WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), id}})
                  .toString(),
              QStringLiteral("FREE"));
}

TEST_F(FrameworkFormTest, ExtensionPagesShowWithTheirDataAndOpenOnlyAtTheirLevel)
{
    LoadAll();
    TvqBusinessObject *master = BusinessObjectByName(QStringLiteral("TstMaster"));
    TvqBusinessObject *ext = BusinessObjectByName(QStringLiteral("TstMasterExt"));
    ASSERT_TRUE(master && ext);
    const int id = InsertRow(QStringLiteral("TstMaster"), {{QStringLiteral("Name"), QStringLiteral("Head")}});
    // An extension row carries the same ID as its master row. TstMasterExt gets one and
    // TstMasterExt2 does not, which is why the first page's tab is visible below and the second
    // one's is not.
    InsertRow(QStringLiteral("TstMasterExt"),
              {{QStringLiteral("ID"), id}, {QStringLiteral("Note"), QStringLiteral("n")}});
    TvqFrameworkForm *form = Open(master, id);
    ASSERT_TRUE(form);
    TvqPageControl *pages = form->PageControl();
    TvqTabSheet *extPage = pages->PageByCaption(QStringLiteral("TstMasterExt data"));
    TvqTabSheet *ext2Page = pages->PageByCaption(QStringLiteral("TstMasterExt2 data"));
    ASSERT_TRUE(extPage && ext2Page);
    EXPECT_TRUE(extPage->TabVisible);
    EXPECT_FALSE(ext2Page->TabVisible);
    // Both extensions are listed, including the one without data, so an index into this list keeps
    // its meaning. Index 0 is TstMasterExt, which the next line uses to fetch its layout.
    EXPECT_EQ(form->DetailsLayoutList,
              (QStringList{QStringLiteral("TstMasterExt"), QStringLiteral("TstMasterExt2")}));
    EXPECT_TRUE(form->GetDetailsLayout(0)->FindControlByFieldName(QStringLiteral("Note")));

    // One attempt to open a page: which page, at what user level, and whether it must be allowed.
    struct TCase
    {
        const char *Page;
        int UserLevel;
        bool Allowed;
    };
    // Only the extension object gets this level. Level 50 is therefore refused on its page while
    // level 60, equal to the limit, is let in. The master's own page and Details stay open at 50.
    ext->SecurityLevel = 60;
    const TCase cases[] = {{"TstMasterExt data", 50, false},
                           {"TstMasterExt data", 60, true},
                           {"Details", 50, true},
                           {"TstMaster data", 50, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Page);
        SetUser(12, c.UserLevel);
        const int index = pages->indexOf(pages->PageByCaption(QString::fromLatin1(c.Page)));
        // Starts as the opposite of the expected answer, so a handler that never sets the flag
        // fails in each case instead of passing by luck.
        bool allowed = !c.Allowed;
        form->PageChanging(index, allowed);
        EXPECT_EQ(allowed, c.Allowed);
    }
    // The tab row asks the same question before it moves.
    SetUser(12, 50);
    pages->setCurrentIndex(0);
    // A real click on the tab, in contrast to the direct PageChanging calls above. It fails if the
    // tab row moves without asking, even when the handler itself answers correctly.
    QTest::mouseClick(pages->TabBar(), Qt::LeftButton, {},
                      pages->TabBar()->tabRect(pages->indexOf(extPage)).center());
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(FrameworkFormTest, TheFormDocksIntoASplitterAndFloatsAgain)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Dock")}});
    QSplitter holder;
    // Takes the place of the grid that an edit form shares a splitter with. Its index shows on
    // which side the form docks.
    auto *grid = new QWidget(&holder);
    holder.addWidget(grid);
    holder.resize(1000, 600);
    holder.show();
    // The parent is given before the ID, so the form opens docked straight away instead of
    // floating first.
    bo->SetParent(&holder);
    bo->SetID(id);
    auto *form = dynamic_cast<TvqFrameworkForm *>(bo->HolderForm());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isWindow());
    // The form is inserted in front: it takes index 0 and the widget that was there moves to 1.
    EXPECT_EQ(holder.indexOf(form), 0);
    EXPECT_EQ(holder.indexOf(grid), 1);
    EXPECT_TRUE(form->isVisible());
    // The toolbar's pop-out floats it; a second pop-out is refused.
    form->MainToolbar->OnRequestPopOut(nullptr);
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    // QSplitter::indexOf returns -1 for a widget it does not hold, so the form has really left the
    // splitter and is not merely shown as a window.
    EXPECT_EQ(holder.indexOf(form), -1);
    form->MainToolbar->OnRequestPopOut(nullptr);
    EXPECT_TRUE(Messages().contains(QStringLiteral("Window is already floating, cannot pop-out")));
    // Setting the parent alone docks the open form again; no new SetID() is needed.
    bo->SetParent(&holder);
    EXPECT_EQ(holder.indexOf(form), 0);

    // Squeezed to a strip, it keeps no width below its design for the next opening.
    form->MainToolbar->OnRequestPopOut(nullptr);
    ASSERT_TRUE(form->isWindow());
    // The form is saved at a width of 50, widened to 700 and then loaded again. Applying the saved
    // 50 as it stands would fail the checks below, which ask for at least 560 both in the window
    // and in the bounds kept for floating.
    form->resize(50, 400);
    form->SaveSettings();
    form->resize(700, 400);
    form->LoadSettings();
    EXPECT_GE(form->width(), 560);
    EXPECT_GE(form->UnparentedBounds.width(), 560);
}

TEST_F(FrameworkFormTest, RecordActionsAreTheClassesOwnMethodsAndRunByName)
{
    // The classes are registered before the form is made, because actions are gathered for a form
    // once. The first argument is the unit name, which is part of the lookup key in
    // "uObjects.TTstNormalQ".
    RegisteredClasses().RegisterDataSetClass<TTstNormalQ>(QStringLiteral("uObjects"));
    RegisteredClasses().RegisterEditFormClass<TTstNormalFF>(QStringLiteral("uEditForms"));
    EXPECT_TRUE(RecordActionClass(QStringLiteral("uObjects.TTstNormalQ")));
    // The class exists, but not under this unit name. The lookup must match unit and class
    // together, and the form class below is refused under a wrong unit in the same way.
    EXPECT_FALSE(RecordActionClass(QStringLiteral("uDB.TTstNormalQ")));
    EXPECT_FALSE(RecordActionClass(QStringLiteral("uFrameworkForms.TTstNormalFF")));
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Act")}});
    bo->SetID(id);
    auto *form = dynamic_cast<TTstNormalFF *>(bo->HolderForm());
    ASSERT_TRUE(form);

    QStringList captions;
    // Other kinds of action share this list, so it is narrowed to plain actions that target a
    // record.
    for (int i = 0; i < bo->ActionsList->Count(); ++i)
        if (TvqAction *a = bo->ActionsList->Actions(i);
            a->ActionType == atAction && a->ActionTarget == atRecord)
            captions << a->Caption();
    // The dataset's methods come first and the form's method last. Base_Action and NoUnderscore
    // are absent: the one is inherited, the other has no underscore.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Mark Complete"), QStringLiteral("Refresh Totals"),
                                     QStringLiteral("Send Reminder")}));
    TvqAction *mark = bo->ActionsList->ActionByCaption(QStringLiteral("Mark Complete"));
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->ImageIndex, 50);
    EXPECT_EQ(mark->LinkTable, QStringLiteral("TstNormal"));
    EXPECT_EQ(mark->Tag, 0);
    // Discovery runs once per form.
    form->LoadCustomControlsAndRTTIMethods();
    EXPECT_EQ(bo->ActionsList->CountByTargetType(atRecord, atAction), 3);

    // Each runs on the current record's dataset or on the form.
    mark->trigger();
    EXPECT_EQ(Value(QStringLiteral("SELECT \"Complete\" FROM \"TstNormal\" WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), id}})
                  .toInt(),
              1);
    bo->ActionsList->ActionByCaption(QStringLiteral("Send Reminder"))->trigger();
    EXPECT_EQ(form->Reminders, 1);

    // The menu offers them when it opens.
    form->MainToolbar->pmActions->aboutToShow();
    EXPECT_TRUE(form->MainToolbar->pmActions->ItemByCaption(QStringLiteral("Refresh Totals")));
    EXPECT_TRUE(form->MainToolbar->tbActions->isVisibleTo(form));

    // A stale action (its class gone) says so.
    RegisteredClasses().UnRegisterClass(QStringLiteral("TTstNormalQ"));
    bo->ActionsList->ActionByCaption(QStringLiteral("Refresh Totals"))->trigger();
    EXPECT_TRUE(Messages().contains(QStringLiteral("Unable to find method Refresh_Totals")));
}

// The keys of a shown menu: the letter after each item's "&", in order.
QStringList MenuKeys(QMenu *aMenu)
{
    // For an item with the text "&Send" the entry is the full key sequence, "Alt+S". An item
    // without "&" gives an empty string, which the caller has to drop before it counts the keys.
    QStringList keys;
    for (QAction *a : aMenu->actions())
        if (!a->isSeparator())
            keys << QKeySequence::mnemonic(a->text()).toString();
    return keys;
}

// Chosen from its toolbar menu as a person chooses it, a record action runs every time, while the
// shown menu gives each item a key of its own; the actions keep their captions.
TEST_F(FrameworkFormTest, RecordActionRunsEachTimeItIsChosenFromItsMenu)
{
    RegisteredClasses().RegisterDataSetClass<TTstNormalQ>(QStringLiteral("uObjects"));
    RegisteredClasses().RegisterEditFormClass<TTstNormalFF>(QStringLiteral("uEditForms"));
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    bo->SetID(InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Twice")}}));
    auto *form = dynamic_cast<TTstNormalFF *>(bo->HolderForm());
    ASSERT_TRUE(form);
    form->show();
    TvqPopupMenu *menu = form->MainToolbar->pmActions;
    // Two rounds, since running once does not prove that the menu and its action survive being
    // opened, given keys and closed.
    for (int use = 1; use <= 2; ++use) {
        // popup() returns at once, where exec() would block, so the test can go on and click in
        // the open menu.
        menu->popup(form->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(menu->isVisible()) << use;
        QStringList keys = MenuKeys(menu);
        keys.removeAll(QString());
        // One key for each record action: Mark Complete, Refresh Totals and Send Reminder.
        EXPECT_EQ(keys.size(), 3) << use;
        // A set drops duplicates, so two items sharing a letter would make it smaller than the
        // list. With S, S and R it would hold 2 against 3.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size())
            << keys.join(u' ').toStdString();
        // The item is found by its plain caption even though its shown text now contains an "&".
        QAction *send = menu->ItemByCaption(QStringLiteral("Send Reminder"));
        ASSERT_TRUE(send);
        // The click goes to the place where the item is drawn, so it passes through the menu's own
        // mouse handling and not through trigger().
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(send).center());
        EXPECT_FALSE(menu->isVisible());
        // The counter has to equal the round number: a click that does nothing and a click that
        // runs the action twice both fail.
        EXPECT_EQ(form->Reminders, use);
        EXPECT_EQ(qobject_cast<TvqAction *>(send)->Caption(), QStringLiteral("Send Reminder"));
    }
    // The action in the list must not keep the "&" that was shown in the menu. Its text is the
    // name a lookup would start from, so a leftover key mark could stop the method from being
    // found.
    EXPECT_EQ(bo->ActionsList->ActionByCaption(QStringLiteral("Send Reminder"))->text(),
              QStringLiteral("Send Reminder"));
    for (const QString &m : Messages())
        EXPECT_FALSE(m.startsWith(QStringLiteral("Unable to find method"))) << m.toStdString();
}

TEST_F(FrameworkFormTest, ATableWithoutClassesGetsNoRecordActionsAndTheGenericForm)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    bo->SetID(InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Plain")}}));
    // Compares the exact class name. A dynamic_cast to TvqFrameworkForm would also accept a form
    // class derived from it and prove nothing here.
    EXPECT_STREQ(bo->HolderForm()->metaObject()->className(), "TvqFrameworkForm");
    EXPECT_EQ(bo->ActionsList->CountByTargetType(atRecord, atAction), 0);
    // Rows of this table name another table and a record in it. Such a table gets the link form
    // without a class registered by this test, and the title is built from the two values,
    // "TstNormal" and 7.
    TvqBusinessObject *links = Load(QStringLiteral("TstLinks"));
    links->SetID(
        InsertRow(QStringLiteral("TstLinks"), {{QStringLiteral("LinkTable"), QStringLiteral("TstNormal")},
                                               {QStringLiteral("LinkID"), 7}}));
    EXPECT_STREQ(links->HolderForm()->metaObject()->className(), "TvqLinkTableForm");
    EXPECT_EQ(links->HolderForm()->windowTitle(),
              QStringLiteral("TstLinks data for \"TstNormal\" record ID: 7"));
}

TEST_F(FrameworkFormTest, ChildRowsShowOnOnePageOfTheirOwn)
{
    LoadAll();
    TvqBusinessObject *master = BusinessObjectByName(QStringLiteral("TstMaster"));
    ASSERT_TRUE(master);
    const int id =
        InsertRow(QStringLiteral("TstMaster"), {{QStringLiteral("Name"), QStringLiteral("Parent")}});
    const int other =
        InsertRow(QStringLiteral("TstMaster"), {{QStringLiteral("Name"), QStringLiteral("Other")}});
    // Two lines belong to the opened record and one to the other, so a grid that ignored the
    // parent would show 3 rows instead of 2.
    for (int parent : {id, id, other})
        InsertRow(QStringLiteral("TstLine"), {{QStringLiteral("TstMasterID"), parent}});
    TvqFrameworkForm *form = Open(master, id);
    ASSERT_TRUE(form);
    // The %d is where the ID of the form's current record goes.
    const QString sql = QStringLiteral(" SELECT * FROM \"TstLine\" WHERE \"TstMasterID\" = %d ");
    form->ShowChildGrid(QStringLiteral("TstMaster"), QStringLiteral("TstLine"), sql);
    // The same request again must bring back the page already made; the count below would be 2 if
    // a second page were added.
    form->ShowChildGrid(QStringLiteral("TstMaster"), QStringLiteral("TstLine"), sql);
    TvqPageControl *pages = form->PageControl();
    int count = 0;
    for (TvqTabSheet *page : pages->Pages())
        count += page->Caption() == QStringLiteral("TstLine linked to this record");
    EXPECT_EQ(count, 1);
    TvqTabSheet *page = pages->PageByCaption(QStringLiteral("TstLine linked to this record"));
    ASSERT_TRUE(page);
    EXPECT_EQ(pages->ActivePage(), page);
    auto *grid = page->findChild<TvqChildDataGrid *>();
    ASSERT_TRUE(grid && grid->Q());
    EXPECT_EQ(grid->Q()->RecordCount(), 2);
    // The name under which the grid's settings are kept joins parent table, child table and
    // "ChildGrid", so grids for different table pairs do not share settings.
    EXPECT_EQ(grid->IniName(), QStringLiteral("TstMasterTstLineChildGrid"));
}

TEST_F(FrameworkFormTest, TheRoadFromASearchInTheGridToTheRowAndItsHistoryOnTheServer)
{
    // The function returns a reference, so the assignment changes the wait itself. At zero the
    // test is not held up by a grid whose result is empty.
    TvqBOViewGrid::EmptyResultWait() = std::chrono::milliseconds(0);
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Road")},
                                                           {QStringLiteral("Code"), QStringLiteral("R1")}});
    InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Beside")}});
    // The grid on a page of its own, as the application window holds it.
    QWidget page;
    auto *pageLayout = new QVBoxLayout(&page);
    auto *grid = dynamic_cast<TvqBOViewGrid *>(bo->Grid());
    ASSERT_TRUE(grid);
    pageLayout->addWidget(grid);
    page.resize(1200, 800);
    page.show();
    ASSERT_TRUE(bo->ShowGrid(QStringLiteral("Added lately")));
    ASSERT_TRUE(grid->QueryActive());
    EXPECT_GE(grid->Q()->RecordCount(), 2);
    // Moves the grid to the row first; ShowLinkedObject() then opens the edit form for the row the
    // grid stands on.
    grid->SetID(id);
    grid->ShowLinkedObject();
    auto *form = dynamic_cast<TvqFrameworkForm *>(bo->HolderForm());
    ASSERT_TRUE(form && grid->Splitter);
    // In a grid the edit form docks into the grid's own splitter, in front at index 0.
    EXPECT_EQ(grid->Splitter->indexOf(form), 0);
    EXPECT_EQ(bo->ID(), id);

    // Taken before the edit, so the check further down measures what this one post adds, whatever
    // history the row already had.
    const int historyBefore = CountOf(
        QStringLiteral(
            "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' AND \"LinkID\" = :ID"),
        {{QStringLiteral("ID"), id}});
    bo->StartEditing();
    // Double quotes, single quotes, a backslash and a Japanese character must reach the server and
    // return to the grid unchanged.
    bo->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Road \"two\" 'quoted' \\ \u65e5"));
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("R2"));
    form->tbPostClick(nullptr);
    EXPECT_EQ(Buttons(*form), Browsing);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT CONCAT(\"Name\", '|', \"Code\") FROM \"TstNormal\" WHERE \"ID\" = :ID"),
              {{QStringLiteral("ID"), id}})
            .toString(),
        QStringLiteral("Road \"two\" 'quoted' \\ \u65e5|R2"));
    // At least one of the history rows must be marked as an edit. The next check compares totals
    // with the count taken before the post.
    EXPECT_GT(
        CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' AND "
                               "\"LinkID\" = :ID AND \"ChangeType\" = 'Edt'"),
                {{QStringLiteral("ID"), id}}),
        0);
    EXPECT_GT(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' "
                                     "AND \"LinkID\" = :ID"),
                      {{QStringLiteral("ID"), id}}),
              historyBefore);

    // The grid follows its edit panel: the stored text, a new row, a deleted row, and the count.
    const auto shownName = [grid] { return grid->Q()->FieldByName(QStringLiteral("Name"))->AsString(); };
    const auto shownID = [grid] { return grid->Q()->FieldByName(QStringLiteral("ID"))->AsInteger(); };
    // The leading ". " is part of the match on purpose: without it a count of 1 would also be
    // found inside ". 11 records.".
    const auto titleCounts = [grid](int aCount) {
        return grid->Toolbar()->Title().contains(QStringLiteral(". %1 records.").arg(aCount));
    };
    EXPECT_EQ(shownID(), id);
    EXPECT_EQ(shownName(), QStringLiteral("Road \"two\" 'quoted' \\ \u65e5"));
    // The base for the counts below: one more after the new row is posted, and back to this number
    // after it is deleted.
    const int listed = grid->Q()->RecordCount();
    EXPECT_TRUE(titleCounts(listed)) << grid->Toolbar()->Title().toStdString();
    form->tbNewClick(nullptr);
    bo->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Road added"));
    form->tbPostClick(nullptr);
    const int added = bo->ID();
    EXPECT_EQ(grid->Q()->RecordCount(), listed + 1);
    // The grid not only gains the row but also moves to it, keeping in step with the edit form.
    EXPECT_EQ(shownID(), added);
    EXPECT_TRUE(titleCounts(listed + 1)) << grid->Toolbar()->Title().toStdString();
    Responder.Answer(true);
    form->tbDeleteClick(nullptr);
    EXPECT_EQ(grid->Q()->RecordCount(), listed);
    // The row count alone could be right with the wrong row removed; Locate confirms that the
    // added ID itself is gone.
    EXPECT_FALSE(grid->Q()->Locate(QStringLiteral("ID"), added));
    EXPECT_TRUE(titleCounts(listed)) << grid->Toolbar()->Title().toStdString();
}

// ---------------------------------------------------------------------------------------------
// The system tables' own forms, picked by class name for their tables.

struct TSystemFormCase
{
    // One system table with the form it must get: the row to insert, the buttons the form leaves
    // visible, and optional checks on size, title and a locked editor. A null pointer or an empty
    // size turns the matching check off.
    const char *Table;
    const char *ClassName;
    QVariantMap Row;
    bool NewShown, DeleteShown;
    QSize Size;                       // empty: whatever the layout asks
    const char *Caption;              // null: not fixed by the form
    const char *FixedField = nullptr; // an editor the user cannot change
};

// GoogleTest uses this to print the parameter, so a failing case is identified by its table.
std::ostream &operator<<(std::ostream &aOut, const TSystemFormCase &aCase)
{
    return aOut << aCase.Table;
}

// Runs the form tests with the system tables' classes registered and a user whose level is high
// enough to open them. Tests that need this setting but no case table can use it through TEST_F,
// as long as they do not call GetParam().
class SystemTableFormTest : public FrameworkFormTest, public ::testing::WithParamInterface<TSystemFormCase>
{
  protected:
    void SetUp() override
    {
        FrameworkFormTest::SetUp();
        // Links and Types are above the ordinary user's level.
        SetUser(12, 100);
        // The classes must be known before a form is opened; otherwise the table would not get the
        // form named in its case.
        RegisterSystemEditFormClasses();
    }
    // Present and not hidden on purpose (buttons made while the form shows are not shown yet).
    static bool Shown(const QWidget *aButton)
    {
        // isHidden() is also true for a child that was simply never shown. The second flag is set
        // by an explicit show or hide call, so only the two together mean the form hid the button.
        // A null button counts as not shown.
        return aButton && !(aButton->isHidden() && aButton->testAttribute(Qt::WA_WState_ExplicitShowHide));
    }
};

// An empty {} in the size column gives a default QSize, whose isEmpty() is true, so the size check
// is skipped for that table.
const TSystemFormCase SystemFormCases[] = {
    {"EditHistory",
     "TEditHistoryFF",
     {{"LinkTable", "TstNormal"}, {"LinkID", 5}, {"ChangeType", "Edt"}},
     false,
     false,
     {},
     nullptr,
     "StatusID"},
    {"Status",
     "TStatusFF",
     {{"Name", "Waiting"}, {"LinkTable", "TstNormal"}},
     true,
     false,
     {280, 280},
     "Editing StatusID in the  table."},
    {"Types", "TTypesFF", {{"Name", "Large"}, {"LinkTable", "TstNormal"}}, true, true, {280, 280}, nullptr},
    {"Regions", "TRegionsFF", {{"Name", "North"}}, true, true, {350, 450}, nullptr},
    {"Images",
     "TImagesFF",
     {{"LinkTable", "TstNormal"}, {"LinkID", 7}, {"Name", "Front"}},
     true,
     true,
     {},
     "Image data for the TstNormal table. Record ID: 7. Table includes large images, not shown here."},
    {"Links",
     "TLinksFF",
     {{"StartTable", "TstNormal"}, {"StartID", 1}, {"EndTable", "TstLinked"}, {"EndID", 2}},
     true,
     true,
     {},
     "Data linking TstNormal and TstLinked tables."},
};

TEST_P(SystemTableFormTest, TheTablesFormShowsWhatItsTableNeeds)
{
    const TSystemFormCase &c = GetParam();
    TvqBusinessObject *bo = Load(QString::fromLatin1(c.Table));
    ASSERT_TRUE(bo);
    const int id = InsertRow(QString::fromLatin1(c.Table), c.Row);
    // Without a stored row there is no record to open, so the case stops here.
    ASSERT_GT(id, 0);
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    EXPECT_EQ(QString::fromLatin1(form->metaObject()->className()), QString::fromLatin1(c.ClassName));
    EXPECT_EQ(Shown(form->tbNew), c.NewShown);
    EXPECT_EQ(Shown(form->tbDelete), c.DeleteShown);
    // Its own size at least; a window grows where its layout needs more to show every field.
    if (!c.Size.isEmpty()) {
        EXPECT_GE(form->width(), c.Size.width());
        EXPECT_GE(form->height(), c.Size.height());
    }
    if (c.Caption) {
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.Caption));
    }
    if (c.FixedField) {
        const QWidget *editor = form->DataLayout->FindControlByFieldName(QString::fromLatin1(c.FixedField));
        ASSERT_TRUE(editor);
        // The editor must exist in the layout and be disabled: the user can see the value but not
        // change it.
        EXPECT_FALSE(editor->isEnabled());
    }
}

// Names each case after its table. Such names must be unique and may hold only letters, digits and
// underscores, which a new table added to the list has to respect.
INSTANTIATE_TEST_SUITE_P(SystemTables, SystemTableFormTest, ::testing::ValuesIn(SystemFormCases),
                         [](const auto &info) { return std::string(info.param.Table); });

TEST_F(FrameworkFormTest, ARegionMadeItsOwnParentIsRefusedAndStaysInEdit)
{
    RegisterSystemEditFormClasses();
    TvqBusinessObject *bo = Load(QStringLiteral("Regions"));
    ASSERT_TRUE(bo);
    const int id = InsertRow(QStringLiteral("Regions"), {{QStringLiteral("Name"), QStringLiteral("South")}});
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    bo->StartEditing();
    // Makes the region its own parent, which the form must refuse.
    bo->FieldByName(QStringLiteral("ParentID"))->SetAsInteger(id);
    try {
        form->tbPostClick(nullptr);
        // Reached only if no exception was thrown. The try block is used instead of EXPECT_THROW
        // because the text of the error is checked as well.
        ADD_FAILURE() << "the post went through";
    } catch (const std::exception &e) {
        EXPECT_EQ(ExceptionMessage(e),
                  QStringLiteral("ParentID field and ID field must not be the same, change cancelled"));
    }
    EXPECT_EQ(Buttons(*form), Editing);
    // The parent was never stored, so the server's value converts to 0.
    EXPECT_EQ(Value(QStringLiteral("SELECT \"ParentID\" FROM \"Regions\" WHERE \"ID\" = :ID"),
                    {{QStringLiteral("ID"), id}})
                  .toInt(),
              0);
    // Another parent goes through.
    bo->FieldByName(QStringLiteral("ParentID"))->SetAsInteger(1);
    form->tbPostClick(nullptr);
    EXPECT_EQ(Buttons(*form), Browsing);
}

TEST_F(FrameworkFormTest, ATypesLinkFieldsAreItsTablesConstraintsOnTypesAndTheFieldsInUse)
{
    {
        // The braces around this part close the side connection as soon as the table is there. IF
        // NOT EXISTS lets the test run again on a database that already has it.
        std::unique_ptr<TEngineConnection> c = SideConnection();
        c->Exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"TstTyped\" (\"ID\" INT NOT NULL, \"KindID\" INT NULL, PRIMARY KEY "
            "(\"ID\"), CONSTRAINT \"FK_TstTyped_KindID\" FOREIGN KEY (\"KindID\") REFERENCES \"Types\" "
            "(\"ID\"))"));
    }
    // Five rows, each with its purpose: a repeated pair that must be listed once, a table name in
    // another letter case, a name with a quote in it, and a field of another table that must stay
    // out.
    for (const auto &[table, field] : {std::pair{"TstTyped", "Shade"},
                                       {"tsttyped", "Alpha"},
                                       {"TstTyped", "Shade"},
                                       {"O'Brien", "Quoted"},
                                       {"TstNormal", "Other"}})
        InsertRow(QStringLiteral("Types"), {{QStringLiteral("Name"), QStringLiteral("T")},
                                            {QStringLiteral("LinkTable"), QString::fromLatin1(table)},
                                            {QStringLiteral("LinkField"), QString::fromLatin1(field)}});
    // Asked in capitals, the lookup must still match "TstTyped" and "tsttyped".
    const QStringList typed = TTypesFF::LinkFieldList(QStringLiteral("TSTTYPED"));
    // Alpha and Shade come from the rows and KindID from the foreign key to Types. The two sources
    // are merged, sorted and free of duplicates.
    EXPECT_EQ(typed,
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("KindID"), QStringLiteral("Shade")}));
    // The quote in the table name must not break the query built from it.
    EXPECT_EQ(TTypesFF::LinkFieldList(QStringLiteral("O'Brien")), QStringList{QStringLiteral("Quoted")});
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

TEST_F(SystemTableFormTest, TheBusinessObjectsFormsChildGridsRunOnTheServer)
{
    LoadAll();
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("BusinessObjects"));
    ASSERT_TRUE(bo);
    // Looks up the BusinessObjects record that describes TstNormal, so the linked rows below are
    // the ones that belong to that table.
    const int id =
        Value(QStringLiteral("SELECT \"ID\" FROM \"BusinessObjects\" WHERE \"Name\" = 'TstNormal'")).toInt();
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    EXPECT_EQ(QString::fromLatin1(form->metaObject()->className()), QStringLiteral("TBusinessObjectsFF"));
    for (const char *table : {"Searches", "Resources", "Status", "Types"}) {
        const QString linked = QString::fromLatin1(table);
        // Captions come in two shapes: "Searches linked to this BusinessObject" and "Status
        // Records linked to this BusinessObject".
        const QString caption = (linked == QLatin1String("Searches") || linked == QLatin1String("Resources")
                                     ? linked + QStringLiteral(" linked")
                                     : linked + QStringLiteral(" Records linked")) +
                                QStringLiteral(" to this BusinessObject");
        EXPECT_TRUE(bo->ActionsList->CaptionsByTargetType(atRecord, atChildGrid).contains(caption))
            << caption.toStdString();
        // The SQL is run against the server instead of being compared as text, so a wrong column
        // or table name shows up as a failure.
        const std::unique_ptr<TMemDataSet> rows = ExecQRows(TBusinessObjectsFF::LinkedRowsSQL(linked, id));
        ASSERT_TRUE(rows && rows->Active()) << table;
        // Only Searches must have rows, and each one has to point to TstNormal. For the other
        // tables an empty but valid result is enough.
        if (linked == QLatin1String("Searches")) {
            ASSERT_GT(rows->RecordCount(), 0);
            for (rows->First(); !rows->Eof(); rows->Next())
                EXPECT_EQ(rows->FieldByName(QStringLiteral("LinkTable"))->AsString(),
                          QStringLiteral("TstNormal"));
        }
    }
    EXPECT_TRUE(LoggedErrors.isEmpty()) << LoggedErrors.join(u'\n').toStdString();
}

TEST_F(FrameworkFormTest, TheResourcesSQLMenuShowsOrTestsAndReverseEngineersForLevel100)
{
    RegisterSystemEditFormClasses();
    struct TCase
    {
        const char *Component;
        int Level;
        const char *RunCaption;
        int RunImage;
        bool ReverseEngineer;
    };
    // The two cases differ in component and in level. A Grid at level 100 can be shown and reverse
    // engineered; a script action at 99, one below, can be tested but must not offer reverse
    // engineering.
    const TCase cases[] = {
        {"Grid", 100, "Show Grid", 30, true},
        {"Pascal Script Action", 99, "Test Pascal Script Action", 195, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Component);
        SetUser(12, c.Level);
        // The type row is inserted first because the resource refers to it through ComponentID.
        // Its name is what decides the caption and image of the run item.
        const int type =
            InsertRow(QStringLiteral("Types"), {{QStringLiteral("Name"), QString::fromLatin1(c.Component)},
                                                {QStringLiteral("LinkTable"), QStringLiteral("Resources")}});
        const int id =
            InsertRow(QStringLiteral("Resources"), {{QStringLiteral("Name"), QStringLiteral("Tst resource")},
                                                    {QStringLiteral("ComponentID"), type},
                                                    {QStringLiteral("SQLStr"), QStringLiteral("SELECT 1")}});
        TvqBusinessObject *bo = Load(QStringLiteral("Resources"));
        ASSERT_TRUE(bo);
        auto *form = qobject_cast<TResourcesFF *>(Open(bo, id));
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->SQLToolbutton && form->miExecuteReportDashboard);
        auto *menu = qobject_cast<TvqPopupMenu *>(form->SQLToolbutton->menu());
        ASSERT_TRUE(menu);
        // Called directly to bring the menu up to date for the current record and user, without
        // opening it on screen.
        form->SQLMenuPopup();
        EXPECT_EQ(form->miExecuteReportDashboard->text(), QString::fromLatin1(c.RunCaption));
        EXPECT_EQ(TvqPopupMenu::ImageIndex(form->miExecuteReportDashboard), c.RunImage);
        EXPECT_TRUE(menu->ItemByCaption(QStringLiteral("Refresh Database Resources")));
        EXPECT_EQ(menu->ItemByCaption(QStringLiteral("Reverse Engineer this record to SQL")) != nullptr,
                  c.ReverseEngineer);
        // Frees the objects after each round, so the next case loads its own object and form under
        // the new user level.
        BusinessObjectList()->FreeBOs();
    }
}

// Ctrl+S typed in an editor of the form posts what was typed, each time; F1 opens the help window.
TEST_F(FrameworkFormTest, CtrlSPostsAndF1OpensTheHelpOfTheForm)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Keys")}});
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form && form->DataLayout);
    QList<int> helpShown;
    // The hook keeps a reference to the local list, so it may only be called while this test is
    // running.
    DataHooks->HelpWindow = [&helpShown](int aContextID) { helpShown << aContextID; };
    form->activateWindow();
    // Keyboard input and shortcuts depend on the active window, so the test waits until the form
    // really is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    auto *name = qobject_cast<QLineEdit *>(form->DataLayout->FindControlByFieldName(QStringLiteral("Name")));
    ASSERT_TRUE(name);
    // Two rounds show that the shortcut still works after a post has put the record back to
    // browse.
    for (const QString &typed : {QStringLiteral("Saved by keys"), QStringLiteral("And again")}) {
        name->setFocus();
        // Selecting the old text makes the typed text replace it instead of being added to it.
        name->selectAll();
        QTest::keyClicks(name, typed);
        // Typing alone must put the record in edit; nothing here calls StartEditing().
        EXPECT_EQ(Buttons(*form), Editing);
        // The focus never leaves the editor, so the typed text has to be taken over into the
        // record as part of the post. If it were only taken over on leaving the field, the old
        // name would be stored.
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(Buttons(*form), Browsing) << typed.toStdString();
        EXPECT_EQ(NameOf(id), typed);
    }
    QTest::keyClick(name, Qt::Key_F1);
    // One key press must open the help once, not once for each widget the key passes through.
    EXPECT_EQ(helpShown.size(), 1);
}

} // namespace

#include "test_uFrameworkForms.moc"
