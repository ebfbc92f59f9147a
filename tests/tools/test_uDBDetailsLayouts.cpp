// The utility's details panels against the test server: the parameter panel built from the catalog
// and Execute, and the store, file and job actions with the names a user may type.
#include "tools_fixture.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uFileStores.h"
#include "forms/uGrids.h"
#include "foundation/uGUISubClasses.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uDBDetailsLayouts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

class TLayoutsTest : public TToolsDBTest
{
  protected:
    void SetUp() override
    {
        TToolsDBTest::SetUp();
        Utility = std::make_unique<TfrmDBManagementUtility>(nullptr);
        Utility->FillTree();
    }
    void TearDown() override
    {
        Utility.reset();
        TToolsDBTest::TearDown();
    }
    void ChooseRoutine(QListWidget *aList, const QString &aName)
    {
        TFunctionsLayout *f = Utility->FunctionsLayout;
        f->SetDatabaseName(TestDatabase());
        const QList<QListWidgetItem *> found = aList->findItems(aName, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << aName.toStdString();
        aList->setCurrentItem(found.first());
        f->ItemChosen(aList);
    }
    QWidget *Param(int aTag) const
    {
        return Utility->FunctionsLayout->pnlParameters->findChild<QWidget *>(QStringLiteral("Param") +
                                                                             QString::number(aTag));
    }
    QString LastMessage() const
    {
        const QStringList told = Told(TvqDialogKind::Message);
        return told.isEmpty() ? QString() : told.last();
    }
    std::unique_ptr<TfrmDBManagementUtility> Utility;
};

} // namespace

TEST_F(TLayoutsTest, ParameterPanelHasAnEditorForEachTypeAndRunsTheProcedure)
{
    Side().Exec(QStringLiteral("CREATE OR REPLACE PROCEDURE \"UtilProc\"(IN aName VARCHAR(40), IN aCount "
                               "INT, IN aFlag TINYINT(1), IN "
                               "aAmount DECIMAL(10,2), IN aDay DATE, IN aNotes TEXT, OUT aTotal "
                               "INT)\nBEGIN\n  SET aTotal = aCount * 2;\n  "
                               "SELECT aName AS \"Name\", aNotes AS \"Notes\";\nEND"));
    ChooseRoutine(Utility->FunctionsLayout->lbProcedures, QStringLiteral("UtilProc"));
    TFunctionsLayout *f = Utility->FunctionsLayout;
    EXPECT_EQ(f->btnExecute->text(), QStringLiteral("Execute Procedure"));
    const int wide = qMax(460, f->pnlParameters->width()) - 260;
    const struct
    {
        const char *Class;
        int Width, Top, Height;
        bool Output;
    } rows[] = {
        {"QLineEdit", wide, 38, 21, false}, {"QSpinBox", 100, 70, 21, false},
        {"QCheckBox", 50, 108, 21, false},  {"QDoubleSpinBox", 100, 134, 21, false},
        {"QDateEdit", 120, 166, 21, false}, {"QPlainTextEdit", wide, 198, 50, false},
        {"QSpinBox", 100, 260, 21, true},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 1);
        QWidget *w = Param(i + 1);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), rows[i].Class);
        EXPECT_EQ(w->geometry(), QRect(200, rows[i].Top, rows[i].Width, rows[i].Height));
        EXPECT_EQ(w->property("readOnly").toBool(), rows[i].Output);
    }
    EXPECT_EQ(f->pnlParameters->minimumHeight(), 7 * 32 + 30 + 50);

    qobject_cast<QLineEdit *>(Param(1))->setText(QStringLiteral("O'Brien \"x\" \\"));
    qobject_cast<QSpinBox *>(Param(2))->setValue(21);
    qobject_cast<QPlainTextEdit *>(Param(6))->setPlainText(
        QStringLiteral("-- not a comment; DROP TABLE People"));
    Responder.Answer(true);
    f->ExecuteClick();
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty())
        << Told(TvqDialogKind::Message).join(u'|').toStdString();
    EXPECT_EQ(qobject_cast<QSpinBox *>(Param(7))->value(), 42);
    TvqTabSheet *page = Utility->PageControl->PageByCaption(QStringLiteral("Stored Procedure: \"UtilProc\""));
    ASSERT_NE(page, nullptr);
    auto *table = page->findChild<QTableWidget *>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("O'Brien \"x\" \\"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("-- not a comment; DROP TABLE People"));
    EXPECT_FALSE(f->btnExecute->isEnabled());
    Side().Exec(QStringLiteral("DROP PROCEDURE \"UtilProc\""));
}

TEST_F(TLayoutsTest, FunctionResultAndTheTypeWithoutAnEditor)
{
    Side().Exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"UtilTwice\"(a INT) RETURNS INT RETURN a * 2"));
    Side().Exec(QStringLiteral("CREATE OR REPLACE PROCEDURE \"UtilAt\"(IN aAt TIME, IN aN INT) BEGIN END"));
    ChooseRoutine(Utility->FunctionsLayout->lbFunctions, QStringLiteral("UtilTwice"));
    TFunctionsLayout *f = Utility->FunctionsLayout;
    ASSERT_NE(qobject_cast<QSpinBox *>(Param(1)), nullptr);
    auto *result = qobject_cast<QSpinBox *>(Param(2));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isReadOnly());
    qobject_cast<QSpinBox *>(Param(1))->setValue(21);
    Responder.Answer(true);
    f->ExecuteClick();
    EXPECT_EQ(result->value(), 42);

    ChooseRoutine(f->lbProcedures, QStringLiteral("UtilAt"));
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{QStringLiteral("Parameter passed which cannot be processed: \"aAt\"")});
    EXPECT_EQ(Param(1), nullptr);
    EXPECT_NE(qobject_cast<QSpinBox *>(Param(2)), nullptr) << "the other parameter keeps its editor";
    Side().Exec(QStringLiteral("DROP FUNCTION \"UtilTwice\""));
    Side().Exec(QStringLiteral("DROP PROCEDURE \"UtilAt\""));
}

TEST_F(TLayoutsTest, FileActionsRefuseNamesThatAreNotPlainFileNames)
{
    TvqFileStores stores(*DBObject()->Connection(), SystemDBName);
    const QString store = QStringLiteral("UtilStore");
    stores.CreateStore(store);
    stores.PutData(store, QStringLiteral("a.txt"), QByteArrayLiteral("A"));
    TDatabaseLayout *d = Utility->DatabaseLayout;
    d->SetDatabaseName(TestDatabase());
    const QList<QListWidgetItem *> found = d->lbLocalStores->findItems(store, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    d->lbLocalStores->setCurrentItem(found.first());
    d->StoreChosen(d->lbLocalStores);
    ASSERT_EQ(d->SelectedFileName(), QStringLiteral("a.txt"));
    for (const QString &hostile : {QStringLiteral("../x"), QStringLiteral("it's"), QString(300, u'a'),
                                   QStringLiteral("a\";DROP TABLE People;--")}) {
        SCOPED_TRACE(hostile.left(20).toStdString());
        Responder.Answer(true).Answer(hostile);
        const int before = int(Told(TvqDialogKind::Message).size());
        d->RenameFileClick();
        EXPECT_EQ(int(Told(TvqDialogKind::Message).size()), before + 1) << "refused with a message";
        EXPECT_TRUE(stores.File(store, QStringLiteral("a.txt")).has_value());
        Responder.Answer(true).Answer(hostile);
        d->CopyFileClick();
        EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("There is no store named")));
    }
    Responder.Answer(true).Answer(QStringLiteral("b.txt"));
    d->RenameFileClick();
    EXPECT_FALSE(stores.File(store, QStringLiteral("a.txt")).has_value());
    EXPECT_EQ(stores.GetData(store, QStringLiteral("b.txt")), QByteArrayLiteral("A"));
    EXPECT_EQ(d->SelectedFileName(), QStringLiteral("b.txt"));
    stores.DropStore(store);
}

TEST_F(TLayoutsTest, CreateScriptsQuoteWhatWasTypedAndKeepPasswordsOut)
{
    TDatabaseLayout *d = Utility->DatabaseLayout;
    d->SetDatabaseName(TestDatabase());
    Responder.Answer(true).Answer(QStringLiteral("../evil"));
    d->CreateStoreClick();
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("A store name may hold")));
    EXPECT_TRUE(Utility->SQLEdit->text().isEmpty());

    d->SelectedList = d->lbRemoteStores;
    Responder.Answer(true)
        .Answer(QStringLiteral("Far Store"))
        .Answer(QStringLiteral("10.0.0.9'; --"))
        .Answer(12011)
        .Answer(0)
        .Answer(QStringLiteral("Uploads"));
    d->CreateStoreClick();
    const QString script = Utility->SQLEdit->text();
    EXPECT_TRUE(script.contains(QStringLiteral("VALUES ('Far Store', '10.0.0.9''; --', 12011, 180,")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("PASSWORD ''<Password>''")));
    EXPECT_FALSE(script.contains(DBObject()->Sess->RemoteSignature.isEmpty()
                                     ? QStringLiteral("\x01")
                                     : DBObject()->Sess->RemoteSignature));

    Utility->SQLEdit->clear();
    Responder.Answer(QStringLiteral("Nightly \"run\""))
        .Answer(QStringLiteral("System"))
        .Answer(QDateTime(QDate(2027, 1, 2), QTime()))
        .Answer(QDateTime(QDate(2028, 1, 2), QTime()))
        .Answer(QStringLiteral("it's"));
    d->CreateJobClick();
    const QString job = Utility->SQLEdit->text();
    EXPECT_TRUE(job.contains(QStringLiteral("CREATE EVENT \"Nightly \"\"run\"\"\" ")));
    EXPECT_TRUE(job.contains(QStringLiteral("STARTS '2027-01-02' ENDS '2028-01-02'")));
    EXPECT_TRUE(job.contains(QStringLiteral("COMMENT 'it''s'")));
}

TEST_F(TLayoutsTest, JobsGridListsEventsAndDropQuotesTheName)
{
    Side().Exec(
        QStringLiteral("CREATE OR REPLACE EVENT \"Util 'Job\" ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 "
                       "03:00:00' ENDS '2031-01-01 04:00:00' DISABLE DO SELECT 1"));
    TDatabaseLayout *d = Utility->DatabaseLayout;
    d->SetDatabaseName(TestDatabase());
    TvqQuery *q = d->JobsGrid->Q();
    ASSERT_TRUE(q->Active());
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(d->SelectedJobName(), QStringLiteral("Util 'Job"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("EndTime"))->AsString().left(8), QStringLiteral("04:00:00"));
    EXPECT_NE(q->FindField(QStringLiteral("LastRun")), nullptr);
    d->JobChosen();
    EXPECT_TRUE(d->SQLDefinition().startsWith(QStringLiteral("CREATE EVENT \"Util 'Job\"")));
    Responder.Answer(true);
    d->DropJobClick();
    EXPECT_TRUE(
        Side()
            .Query(QStringLiteral("SELECT 1 FROM information_schema.EVENTS WHERE EVENT_SCHEMA = DATABASE()"))
            .Rows.isEmpty());
}
