// The business-object edit form against the real server with the business-object fixture: the
// record buttons after each command (a refused cancel and a failed post included), a complete
// record kept from deletion, extension pages guarded by level, invalid data keeping the form open
// on close, docking and floating, and the record actions its table's classes declare by name.
#include "data/entities_fixture.h"

#include "controls/uControlsHooks.h"
#include "controls/uLayoutControllers.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uBOGrids.h"
#include "forms/uFormsHooks.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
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
    Q_INVOKABLE void Base_Action() { ++BaseCalls; }
    int BaseCalls = 0;
};

class TTstNormalQ : public TTstActionsBaseQ
{
    Q_OBJECT
  public:
    using TTstActionsBaseQ::TTstActionsBaseQ;
    Q_INVOKABLE void Mark_Complete()
    {
        Edit();
        FieldByName(QStringLiteral("Complete"))->SetAsBoolean(true);
        Post();
    }
    Q_INVOKABLE void Refresh_Totals() { ++Refreshed; }
    Q_INVOKABLE void NoUnderscore() {}
    int Refreshed = 0;
};

class TTstNormalFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
    Q_INVOKABLE void Send_Reminder() { ++Reminders; }
    int Reminders = 0;
};

struct TButtons
{
    bool New, Delete, Post, Cancel;
    bool operator==(const TButtons &) const = default;
};

std::ostream &operator<<(std::ostream &aOut, const TButtons &aB)
{
    return aOut << "New " << aB.New << " Delete " << aB.Delete << " Post " << aB.Post << " Cancel "
                << aB.Cancel;
}

constexpr TButtons Browsing{true, true, false, false};
constexpr TButtons Editing{false, false, true, true};

class FrameworkFormTest : public TEntitiesTest
{
  protected:
    void SetUp() override
    {
        TEntitiesTest::SetUp();
        StartControls();
        StartForms();
    }
    void TearDown() override
    {
        BusinessObjectList()->FreeBOs();
        TEntitiesTest::TearDown();
    }

    // The record opened in its edit form (floating, shown offscreen).
    TvqFrameworkForm *Open(TvqBusinessObject *aBO, int aID)
    {
        aBO->SetID(aID);
        auto *form = dynamic_cast<TvqFrameworkForm *>(aBO->HolderForm());
        EXPECT_TRUE(form);
        EXPECT_TRUE(form && form->isVisible());
        return form;
    }
    static TButtons Buttons(const TvqBusObjForm &aForm)
    {
        return {aForm.tbNew->isEnabled(), aForm.tbDelete->isEnabled(), aForm.tbPost->isEnabled(),
                aForm.tbCancel->isEnabled()};
    }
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
    InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Other")},
                                            {QStringLiteral("Code"), QStringLiteral("TAKEN")}});
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Data for: Before"));
    EXPECT_TRUE(form->PageControl()->PageExists(QStringLiteral("TstNormal data")));
    ASSERT_TRUE(form->DataLayout && form->DataLayout->FindControlByFieldName(QStringLiteral("Name")));
    EXPECT_EQ(Buttons(*form), Browsing);

    // New, then a post of the new record.
    form->tbNewClick(nullptr);
    EXPECT_EQ(Buttons(*form), Editing);
    bo->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("O'Neil \"new\" \u00e9"));
    form->tbPostClick(nullptr);
    EXPECT_EQ(Buttons(*form), Browsing);
    const int added = bo->ID();
    EXPECT_GT(added, 0);
    EXPECT_EQ(NameOf(added), QStringLiteral("O'Neil \"new\" \u00e9"));

    // Cancel answered No keeps the record and its buttons in edit; Yes drops the change.
    bo->StartEditing();
    bo->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Changed"));
    EXPECT_EQ(Buttons(*form), Editing);
    Responder.Answer(false);
    form->tbCancelClick(nullptr);
    EXPECT_EQ(bo->State(), dsEdit);
    EXPECT_EQ(Buttons(*form), Editing);
    Responder.Answer(true);
    form->tbCancelClick(nullptr);
    EXPECT_EQ(bo->State(), dsBrowse);
    EXPECT_EQ(Buttons(*form), Browsing);
    EXPECT_EQ(bo->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("O'Neil \"new\" \u00e9"));

    // A post the server refuses leaves the record in edit with Post and Cancel still offered.
    bo->StartEditing();
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("TAKEN"));
    EXPECT_ANY_THROW(form->tbPostClick(nullptr));
    EXPECT_TRUE(bo->State() == dsEdit);
    EXPECT_EQ(Buttons(*form), Editing);
    Responder.Answer(true);
    form->tbCancelClick(nullptr);

    // Delete: the record goes and only New stays enabled.
    Responder.Answer(true);
    form->tbDeleteClick(nullptr);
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
    InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Code"), QStringLiteral("USED")}});
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Mine")}});
    TvqFrameworkForm *form = Open(bo, id);
    ASSERT_TRUE(form);
    bo->StartEditing();
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("USED"));
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(bo->State(), dsEdit);
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_TRUE(
        Messages().last().startsWith(QStringLiteral("Unable to close, some data is not correctly entered.")));
    // Valid data is posted and the form closes.
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("FREE"));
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
    EXPECT_EQ(form->DetailsLayoutList,
              (QStringList{QStringLiteral("TstMasterExt"), QStringLiteral("TstMasterExt2")}));
    EXPECT_TRUE(form->GetDetailsLayout(0)->FindControlByFieldName(QStringLiteral("Note")));

    struct TCase
    {
        const char *Page;
        int UserLevel;
        bool Allowed;
    };
    ext->SecurityLevel = 60;
    const TCase cases[] = {{"TstMasterExt data", 50, false},
                           {"TstMasterExt data", 60, true},
                           {"Details", 50, true},
                           {"TstMaster data", 50, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Page);
        SetUser(12, c.UserLevel);
        const int index = pages->indexOf(pages->PageByCaption(QString::fromLatin1(c.Page)));
        bool allowed = !c.Allowed;
        form->PageChanging(index, allowed);
        EXPECT_EQ(allowed, c.Allowed);
    }
    // The tab row asks the same question before it moves.
    SetUser(12, 50);
    pages->setCurrentIndex(0);
    QTest::mouseClick(pages->TabBar(), Qt::LeftButton, {},
                      pages->TabBar()->tabRect(pages->indexOf(extPage)).center());
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(FrameworkFormTest, TheFormDocksIntoASplitterAndFloatsAgain)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Dock")}});
    QSplitter holder;
    auto *grid = new QWidget(&holder);
    holder.addWidget(grid);
    holder.resize(1000, 600);
    holder.show();
    bo->SetParent(&holder);
    bo->SetID(id);
    auto *form = dynamic_cast<TvqFrameworkForm *>(bo->HolderForm());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isWindow());
    EXPECT_EQ(holder.indexOf(form), 0);
    EXPECT_EQ(holder.indexOf(grid), 1);
    EXPECT_TRUE(form->isVisible());
    // The toolbar's pop-out floats it; a second pop-out is refused.
    form->MainToolbar->OnRequestPopOut(nullptr);
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(holder.indexOf(form), -1);
    form->MainToolbar->OnRequestPopOut(nullptr);
    EXPECT_TRUE(Messages().contains(QStringLiteral("Window is already floating, cannot pop-out")));
    bo->SetParent(&holder);
    EXPECT_EQ(holder.indexOf(form), 0);
}

TEST_F(FrameworkFormTest, RecordActionsAreTheClassesOwnMethodsAndRunByName)
{
    RegisteredClasses().RegisterDataSetClass<TTstNormalQ>(QStringLiteral("uObjects"));
    RegisteredClasses().RegisterEditFormClass<TTstNormalFF>(QStringLiteral("uEditForms"));
    EXPECT_TRUE(RecordActionClass(QStringLiteral("uObjects.TTstNormalQ")));
    EXPECT_FALSE(RecordActionClass(QStringLiteral("uDB.TTstNormalQ")));
    EXPECT_FALSE(RecordActionClass(QStringLiteral("uFrameworkForms.TTstNormalFF")));
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    const int id = InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Act")}});
    bo->SetID(id);
    auto *form = dynamic_cast<TTstNormalFF *>(bo->HolderForm());
    ASSERT_TRUE(form);

    QStringList captions;
    for (int i = 0; i < bo->ActionsList->Count(); ++i)
        if (TvqAction *a = bo->ActionsList->Actions(i);
            a->ActionType == atAction && a->ActionTarget == atRecord)
            captions << a->Caption();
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

TEST_F(FrameworkFormTest, ATableWithoutClassesGetsNoRecordActionsAndTheGenericForm)
{
    TvqBusinessObject *bo = Load(QStringLiteral("TstNormal"));
    bo->SetID(InsertRow(QStringLiteral("TstNormal"), {{QStringLiteral("Name"), QStringLiteral("Plain")}}));
    EXPECT_STREQ(bo->HolderForm()->metaObject()->className(), "TvqFrameworkForm");
    EXPECT_EQ(bo->ActionsList->CountByTargetType(atRecord, atAction), 0);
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
    for (int parent : {id, id, other})
        InsertRow(QStringLiteral("TstLine"), {{QStringLiteral("TstMasterID"), parent}});
    TvqFrameworkForm *form = Open(master, id);
    ASSERT_TRUE(form);
    const QString sql = QStringLiteral(" SELECT * FROM \"TstLine\" WHERE \"TstMasterID\" = %d ");
    form->ShowChildGrid(QStringLiteral("TstMaster"), QStringLiteral("TstLine"), sql);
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
    EXPECT_EQ(grid->IniName(), QStringLiteral("TstMasterTstLineChildGrid"));
}

TEST_F(FrameworkFormTest, TheRoadFromASearchInTheGridToTheRowAndItsHistoryOnTheServer)
{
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
    grid->SetID(id);
    grid->ShowLinkedObject();
    auto *form = dynamic_cast<TvqFrameworkForm *>(bo->HolderForm());
    ASSERT_TRUE(form && grid->Splitter);
    EXPECT_EQ(grid->Splitter->indexOf(form), 0);
    EXPECT_EQ(bo->ID(), id);

    const int historyBefore = CountOf(
        QStringLiteral(
            "SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' AND \"LinkID\" = :ID"),
        {{QStringLiteral("ID"), id}});
    bo->StartEditing();
    bo->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Road \"two\" 'quoted' \\ \u65e5"));
    bo->FieldByName(QStringLiteral("Code"))->SetAsString(QStringLiteral("R2"));
    form->tbPostClick(nullptr);
    EXPECT_EQ(Buttons(*form), Browsing);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT CONCAT(\"Name\", '|', \"Code\") FROM \"TstNormal\" WHERE \"ID\" = :ID"),
              {{QStringLiteral("ID"), id}})
            .toString(),
        QStringLiteral("Road \"two\" 'quoted' \\ \u65e5|R2"));
    EXPECT_GT(
        CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' AND "
                               "\"LinkID\" = :ID AND \"ChangeType\" = 'Edt'"),
                {{QStringLiteral("ID"), id}}),
        0);
    EXPECT_GT(CountOf(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" = 'TstNormal' "
                                     "AND \"LinkID\" = :ID"),
                      {{QStringLiteral("ID"), id}}),
              historyBefore);
}

} // namespace

#include "test_uFrameworkForms.moc"
