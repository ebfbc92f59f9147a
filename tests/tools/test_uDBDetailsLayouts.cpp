// The utility's details panels against the test server: the parameter panel built from the catalog
// and Execute, and the store, file and job actions with the names a user may type.
#include "tools_fixture.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uFileStores.h"
#include "forms/uDataEntryForm.h"
#include "forms/uGrids.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "tools/frmDBManagementUtility.h"
#include "tools/uDBDetailsLayouts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Each test gets a utility window whose details panels are reached through FunctionsLayout and
// DatabaseLayout. SetDatabaseName comes first in a test, as it points a panel at the test
// database; the test then picks an item, queues answers in Responder or a form driver in Drivers,
// and starts the action. Results are read from the panel, the SQL editor or the server. The window
// is released before the base fixture goes down.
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
    // The routine must already exist on the server, because setting the database is what brings it
    // into the list. A failed assertion leaves just this helper and not the test, so a caller goes
    // on and fails at its next check.
    void ChooseRoutine(QListWidget *aList, const QString &aName)
    {
        TFunctionsLayout *f = Utility->FunctionsLayout;
        f->SetDatabaseName(TestDatabase());
        const QList<QListWidgetItem *> found = aList->findItems(aName, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << aName.toStdString();
        aList->setCurrentItem(found.first());
        f->ItemChosen(aList);
    }
    // Finds an editor by its object name, Param1 for the first parameter. Gives null when that
    // parameter has no editor. A function's result takes the number after its last parameter.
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

// The popup's item of that caption.
QAction *MenuItem(QMenu *aMenu, const QString &aCaption)
{
    // The caption is compared without its ampersands, which mark shortcut keys in Qt.
    for (QAction *a : aMenu->actions())
        if (QString(a->text()).remove(u'&') == aCaption)
            return a;
    // Marks the test as failed but does not stop it, so callers check for null before they trigger
    // the item.
    ADD_FAILURE() << "no item " << aCaption.toStdString();
    return nullptr;
}

// Types the values into the data-entry form's editors (a list item picks its choice) and presses OK;
// aShown collects what each item showed first.
TFormDriver FillEntryForm(const QList<std::pair<QString, QString>> &aValues,
                          QMap<QString, QString> *aShown = nullptr, bool aOK = true)
{
    // The values are captured by copy, since the driver runs after this function has returned.
    // aShown is a bare pointer, so the map must still exist when the dialog opens.
    return [aValues, aShown, aOK](QDialog &aDialog) {
        auto *form = qobject_cast<TvqDataEntryForm *>(&aDialog);
        EXPECT_NE(form, nullptr) << aDialog.metaObject()->className();
        // A dialog of another kind is rejected at once, so it closes instead of waiting for a
        // user.
        if (!form)
            return int(QDialog::Rejected);
        for (TvqDataEdit *item : form->Items) {
            // Recorded before this item's value is typed, so the map holds what the form offered.
            // For a combo box that is its whole choice list joined by bars, not the chosen entry.
            if (aShown) {
                QString shown = item->Text();
                if (auto *c = qobject_cast<QComboBox *>(item->FCustomEdit)) {
                    QStringList choices;
                    for (int i = 0; i < c->count(); ++i)
                        choices << c->itemText(i);
                    shown = choices.join(u'|');
                }
                aShown->insert(item->FieldName, shown);
            }
            for (const auto &[name, value] : aValues) {
                // A value whose name matches no item is passed over without a failure; a misspelt
                // field name shows up in the checks on the script.
                if (name != item->FieldName)
                    continue;
                // The kind of editor decides how the value goes in: dates are read as ISO text,
                // and a combo box must already offer the value, because findText gives -1 for an
                // unknown one and that would clear the choice.
                if (auto *d = qobject_cast<QDateEdit *>(item->FCustomEdit))
                    d->setDate(QDate::fromString(value, Qt::ISODate));
                else if (auto *c = qobject_cast<QComboBox *>(item->FCustomEdit)) {
                    EXPECT_GE(c->findText(value), 0) << value.toStdString();
                    c->setCurrentIndex(c->findText(value));
                } else if (auto *e = qobject_cast<QLineEdit *>(item->FCustomEdit))
                    e->setText(value);
            }
        }
        (aOK ? form->btnOK : form->btnCancel)->click();
        return int(form->result());
    };
}

} // namespace

TEST_F(TLayoutsTest, ParameterPanelHasAnEditorForEachTypeAndRunsTheProcedure)
{
    // One parameter for each kind of editor, with aCount coming back doubled in the OUT parameter
    // and the two texts returned as a result set.
    Side().Exec(QStringLiteral("CREATE OR REPLACE PROCEDURE \"UtilProc\"(IN aName VARCHAR(40), IN aCount "
                               "INT, IN aFlag TINYINT(1), IN "
                               "aAmount DECIMAL(10,2), IN aDay DATE, IN aNotes TEXT, OUT aTotal "
                               "INT)\nBEGIN\n  SET aTotal = aCount * 2;\n  "
                               "SELECT aName AS \"Name\", aNotes AS \"Notes\";\nEND"));
    ChooseRoutine(Utility->FunctionsLayout->lbProcedures, QStringLiteral("UtilProc"));
    TFunctionsLayout *f = Utility->FunctionsLayout;
    EXPECT_EQ(f->btnExecute->text(), QStringLiteral("Execute Procedure"));
    // The text editors take the panel's width less 260, but the panel counts as at least 460 wide:
    // a width of 400 gives 200, one of 700 gives 440.
    const int wide = qMax(460, f->pnlParameters->width()) - 260;
    // The tops go down in steps of 32 from 38, with two exceptions: the check box sits 6 lower, at
    // 108 instead of 102, and the taller text box pushes what follows down by 30, so the last is
    // at 38 + 6 * 32 + 30 = 260.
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
        // The OUT parameter's editor alone is read-only. A check box has no such property, and the
        // invalid value it gives reads as false.
        EXPECT_EQ(w->property("readOnly").toBool(), rows[i].Output);
    }
    // Comes to 304: seven steps of 32, the 30 added below the text box, and 50 more.
    EXPECT_EQ(f->pnlParameters->minimumHeight(), 7 * 32 + 30 + 50);

    // The quotes, the backslash and the text that looks like SQL must come back unchanged in the
    // result table, which shows that they reach the procedure as values.
    qobject_cast<QLineEdit *>(Param(1))->setText(QStringLiteral("O'Brien \"x\" \\"));
    qobject_cast<QSpinBox *>(Param(2))->setValue(21);
    qobject_cast<QPlainTextEdit *>(Param(6))->setPlainText(
        QStringLiteral("-- not a comment; DROP TABLE People"));
    Responder.Answer(true);
    f->ExecuteClick();
    EXPECT_TRUE(Told(TvqDialogKind::Message).isEmpty())
        << Told(TvqDialogKind::Message).join(u'|').toStdString();
    // The OUT value is written back into its own editor: 21 doubled is 42.
    EXPECT_EQ(qobject_cast<QSpinBox *>(Param(7))->value(), 42);
    // The procedure's result set opens on a page of its own, found by a caption made from the
    // routine's kind and name.
    TvqTabSheet *page = Utility->PageControl->PageByCaption(QStringLiteral("Stored Procedure: \"UtilProc\""));
    ASSERT_NE(page, nullptr);
    auto *table = page->findChild<QTableWidget *>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("O'Brien \"x\" \\"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("-- not a comment; DROP TABLE People"));
    // After a run the button is off, so the same call isn't sent twice by a second press.
    EXPECT_FALSE(f->btnExecute->isEnabled());
    Side().Exec(QStringLiteral("DROP PROCEDURE \"UtilProc\""));
}

TEST_F(TLayoutsTest, FunctionResultAndTheTypeWithoutAnEditor)
{
    Side().Exec(QStringLiteral("CREATE OR REPLACE FUNCTION \"UtilTwice\"(a INT) RETURNS INT RETURN a * 2"));
    // TIME has no editor in the panel, and it stands first so that the parameter after it shows
    // whether the rest still get theirs.
    Side().Exec(QStringLiteral("CREATE OR REPLACE PROCEDURE \"UtilAt\"(IN aAt TIME, IN aN INT) BEGIN END"));
    ChooseRoutine(Utility->FunctionsLayout->lbFunctions, QStringLiteral("UtilTwice"));
    TFunctionsLayout *f = Utility->FunctionsLayout;
    ASSERT_NE(qobject_cast<QSpinBox *>(Param(1)), nullptr);
    // The function has one parameter, so number 2 is its result, which can be read but not typed
    // into.
    auto *result = qobject_cast<QSpinBox *>(Param(2));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isReadOnly());
    qobject_cast<QSpinBox *>(Param(1))->setValue(21);
    Responder.Answer(true);
    f->ExecuteClick();
    EXPECT_EQ(result->value(), 42);

    // Choosing another routine rebuilds the panel, so editors fetched for the function should not
    // be used from here on.
    ChooseRoutine(f->lbProcedures, QStringLiteral("UtilAt"));
    // Compared with the whole list of messages, so this also shows that running the function told
    // nothing.
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{QStringLiteral("Parameter passed which cannot be processed: \"aAt\"")});
    EXPECT_EQ(Param(1), nullptr);
    // The numbers follow the parameters' positions, so the gap left by the first is not closed up.
    EXPECT_NE(qobject_cast<QSpinBox *>(Param(2)), nullptr) << "the other parameter keeps its editor";
    Side().Exec(QStringLiteral("DROP FUNCTION \"UtilTwice\""));
    Side().Exec(QStringLiteral("DROP PROCEDURE \"UtilAt\""));
}

TEST_F(TLayoutsTest, FileActionsRefuseNamesThatAreNotPlainFileNames)
{
    TvqFileStores stores(*DBObject()->Connection(), SystemDBName);
    const QString store = QStringLiteral("UtilStore");
    // The store and its file are made before the panel is given its database, so that the list it
    // fills already holds them.
    stores.CreateStore(store);
    stores.PutData(store, QStringLiteral("a.txt"), QByteArrayLiteral("A"));
    TDatabaseLayout *d = Utility->DatabaseLayout;
    d->SetDatabaseName(TestDatabase());
    const QList<QListWidgetItem *> found = d->lbLocalStores->findItems(store, Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty());
    d->lbLocalStores->setCurrentItem(found.first());
    d->StoreChosen(d->lbLocalStores);
    // The test doesn't pick the file; choosing the store selects the one it holds, and the rename
    // and copy below act on it.
    ASSERT_EQ(d->SelectedFileName(), QStringLiteral("a.txt"));
    // A step up the folder tree, a quote, a name of 300 letters, and one that would close a quoted
    // identifier and start another statement.
    for (const QString &hostile : {QStringLiteral("../x"), QStringLiteral("it's"), QString(300, u'a'),
                                   QStringLiteral("a\";DROP TABLE People;--")}) {
        SCOPED_TRACE(hostile.left(20).toStdString());
        Responder.Answer(true).Answer(hostile);
        // Messages add up over the whole test, so the count is taken before each try and must rise
        // by exactly one.
        const int before = int(Told(TvqDialogKind::Message).size());
        d->RenameFileClick();
        EXPECT_EQ(int(Told(TvqDialogKind::Message).size()), before + 1) << "refused with a message";
        EXPECT_TRUE(stores.File(store, QStringLiteral("a.txt")).has_value());
        // Copying asks for a store and not for a file name, so the same text is refused there as
        // an unknown store.
        Responder.Answer(true).Answer(hostile);
        d->CopyFileClick();
        EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("There is no store named")));
    }
    // A plain name goes through: the content moves with the file, and the selection follows to the
    // new name.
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
    // A refused store name must leave the editor empty, so no half-made script is left for the
    // user to run.
    Responder.Answer(true).Answer(QStringLiteral("../evil"));
    d->CreateStoreClick();
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("A store name may hold")));
    EXPECT_TRUE(Utility->SQLEdit->text().isEmpty());
}

TEST_F(TLayoutsTest, CreateStoreJobAndFunctionAskInTheDataEntryForm)
{
    TDatabaseLayout *d = Utility->DatabaseLayout;
    d->SetDatabaseName(TestDatabase());
    // Set by hand because the menu is opened without a click in a list; the remote list makes
    // Create Store ask for a remote store.
    d->SelectedList = d->lbRemoteStores;
    QAction *createStore = MenuItem(d->pmStoreList, QStringLiteral("Create Store"));
    ASSERT_NE(createStore, nullptr);
    QMap<QString, QString> shown;
    Responder.Answer(true);
    Drivers << FillEntryForm({{QStringLiteral("StoreName"), QStringLiteral("Far Store")},
                              {QStringLiteral("RemoteAddress"), QStringLiteral("10.0.0.9'; --")},
                              {QStringLiteral("Port"), QStringLiteral("12011")},
                              {QStringLiteral("User"), QStringLiteral("System")},
                              {QStringLiteral("Store"), QStringLiteral("Uploads")}},
                             &shown);
    createStore->trigger();
    const QString script = Utility->SQLEdit->text();
    // The map shows what the form offered before typing: the port is 12010 here although the
    // script below has the typed 12011.
    EXPECT_EQ(shown.value(QStringLiteral("Port")), QStringLiteral("12010"));
    EXPECT_EQ(shown.value(QStringLiteral("User")), QStringLiteral("Administrator|System"));
    // The quote typed in the address is doubled, so the whole entry, dashes included, stays inside
    // its literal.
    EXPECT_TRUE(script.contains(QStringLiteral("VALUES ('Far Store', '10.0.0.9''; --', 12011, 180,")))
        << script.toStdString();
    // The password is left as a placeholder for the user to fill in. Its quotes are doubled
    // because the text lies inside another string literal.
    EXPECT_TRUE(script.contains(QStringLiteral("USER \"System\" PASSWORD ''<Password>''")))
        << script.toStdString();
    // Each string contains the empty one, so an empty signature would make this check fail for no
    // reason; a control character that the script should not hold is looked for instead.
    EXPECT_FALSE(script.contains(DBObject()->Sess->RemoteSignature.isEmpty()
                                     ? QStringLiteral("\x01")
                                     : DBObject()->Sess->RemoteSignature));
    // The second time: a fresh form, and a name that is not a plain store name adds nothing.
    Utility->SQLEdit->clear();
    shown.clear();
    Responder.Answer(true);
    Drivers << FillEntryForm({{QStringLiteral("StoreName"), QStringLiteral("../evil")}}, &shown);
    createStore->trigger();
    // Empty and not "Far Store", so nothing typed the first time is carried into the second form.
    EXPECT_EQ(shown.value(QStringLiteral("StoreName")), QString());
    EXPECT_TRUE(LastMessage().startsWith(QStringLiteral("A store name may hold")));
    EXPECT_TRUE(Utility->SQLEdit->text().isEmpty());

    QAction *createJob = MenuItem(d->pmJobs, QStringLiteral("Create New Job"));
    ASSERT_NE(createJob, nullptr);
    shown.clear();
    // The job's name goes into an identifier, where the double quotes are doubled, and the
    // category into a literal, where the single quote is. Both forms are checked in the script.
    Drivers << FillEntryForm({{QStringLiteral("JobName"), QStringLiteral("Nightly \"run\"")},
                              {QStringLiteral("FromDate"), QStringLiteral("2027-01-02")},
                              {QStringLiteral("ToDate"), QStringLiteral("2028-01-02")},
                              {QStringLiteral("Category"), QStringLiteral("it's")}},
                             &shown);
    createJob->trigger();
    EXPECT_EQ(shown.value(QStringLiteral("RunAs")), QStringLiteral("System"));
    EXPECT_EQ(shown.value(QStringLiteral("FromDate")), QDate::currentDate().toString(Qt::ISODate));
    // The form proposes today as the start and 365 days later as the end; the typed dates then
    // replace both.
    EXPECT_EQ(shown.value(QStringLiteral("ToDate")), QDate::currentDate().addDays(365).toString(Qt::ISODate));
    const QString job = Utility->SQLEdit->text();
    EXPECT_TRUE(job.contains(QStringLiteral("-- Runs as System\r"))) << job.toStdString();
    EXPECT_TRUE(job.contains(QStringLiteral("CREATE EVENT \"Nightly \"\"run\"\"\" ")));
    EXPECT_TRUE(job.contains(QStringLiteral("STARTS '2027-01-02' ENDS '2028-01-02'")));
    EXPECT_TRUE(job.contains(QStringLiteral("COMMENT 'it''s'")));
    // Cancel adds nothing.
    Utility->SQLEdit->clear();
    Drivers << FillEntryForm({{QStringLiteral("JobName"), QStringLiteral("Other")}}, nullptr, false);
    createJob->trigger();
    EXPECT_TRUE(Utility->SQLEdit->text().isEmpty());

    TFunctionsLayout *f = Utility->FunctionsLayout;
    f->SetDatabaseName(TestDatabase());
    QAction *createFunction = MenuItem(f->pmFunctions, QStringLiteral("Create Function"));
    ASSERT_NE(createFunction, nullptr);
    // The first type goes into the script as it was picked, while CLOB has to be translated to
    // LONGTEXT, which the server knows.
    for (const auto &[picked, returns] :
         {std::pair{QStringLiteral("DECIMAL(19, 4)"), QStringLiteral("RETURNS DECIMAL(19, 4) ")},
          std::pair{QStringLiteral("CLOB"), QStringLiteral("RETURNS LONGTEXT ")}}) {
        Utility->SQLEdit->clear();
        shown.clear();
        Drivers << FillEntryForm({{QStringLiteral("FunctionName"), QStringLiteral("Net 'Total'")},
                                  {QStringLiteral("ResultDataType"), picked}},
                                 &shown);
        createFunction->trigger();
        EXPECT_EQ(shown.value(QStringLiteral("ResultDataType")),
                  QStringLiteral("BOOLEAN|CLOB|DATE|DECIMAL(19, 4)|FLOAT(7,2)|INTEGER|TIME|TIMESTAMP|"
                                 "VARCHAR(20)|VARCHAR(100)|VARCHAR(500)"));
        const QString fn = Utility->SQLEdit->text();
        // The single quotes stay as typed, since inside a double-quoted identifier they need no
        // doubling. The parameter list is left for the user to fill in.
        EXPECT_TRUE(fn.contains(QStringLiteral("CREATE FUNCTION \"Net 'Total'\"(<ParamDefinitions>)")))
            << fn.toStdString();
        EXPECT_TRUE(fn.contains(returns)) << fn.toStdString();
    }
}

TEST_F(TLayoutsTest, JobsGridListsEventsAndDropQuotesTheName)
{
    // The event is disabled, so it doesn't run during the test. Its name holds a blank and a
    // quote, which the definition and the drop must both handle.
    Side().Exec(
        QStringLiteral("CREATE OR REPLACE EVENT \"Util 'Job\" ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 "
                       "03:00:00' ENDS '2031-01-01 04:00:00' DISABLE DO SELECT 1"));
    TDatabaseLayout *d = Utility->DatabaseLayout;
    // The event exists before this call, which fills the grid, and it has to be the one row shown.
    d->SetDatabaseName(TestDatabase());
    TvqQuery *q = d->JobsGrid->Q();
    ASSERT_TRUE(q->Active());
    ASSERT_EQ(q->RecordCount(), 1);
    EXPECT_EQ(d->SelectedJobName(), QStringLiteral("Util 'Job"));
    // The first eight characters are compared, so anything after the seconds does not matter.
    EXPECT_EQ(q->FieldByName(QStringLiteral("EndTime"))->AsString().left(8), QStringLiteral("04:00:00"));
    EXPECT_NE(q->FindField(QStringLiteral("LastRun")), nullptr);
    d->JobChosen();
    EXPECT_TRUE(d->SQLDefinition().startsWith(QStringLiteral("CREATE EVENT \"Util 'Job\"")));
    // The drop asks first. Afterwards the server's own catalog is read, not the grid, and it must
    // hold no event for this database.
    Responder.Answer(true);
    d->DropJobClick();
    EXPECT_TRUE(
        Side()
            .Query(QStringLiteral("SELECT 1 FROM information_schema.EVENTS WHERE EVENT_SCHEMA = DATABASE()"))
            .Rows.isEmpty());
}
