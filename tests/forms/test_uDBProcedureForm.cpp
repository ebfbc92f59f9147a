// The generated dialogs of procedures: the parameters dialog (inputs by type, none for outputs,
// confirmation only by "&OK"), the stored-procedure dialog with the record it acts on, and the
// properties editor whose change statement runs on the server.
#include "controls/uLayoutControllers.h"
#include "controls/uSyntaxEdit.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uSchemaProperties.h"
#include "forms/uDBProcedureForm.h"
#include "forms/uDBPropertiesForm.h"
#include "forms/uForms.h"
#include "forms_fixture.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Seam.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

// The tests read these entries by position, from params[0] for Customer Name to params[5] for
// Notes, so a new entry belongs at the end. Index 4 is the only output and the only one that gets
// no input in the dialog.
TvqParams SampleParams()
{
    return {{QStringLiteral("Customer Name"), TEngineParamMode::In, ftString, QStringLiteral("Acme")},
            {QStringLiteral("Count"), TEngineParamMode::InOut, ftInteger, 3},
            {QStringLiteral("Urgent"), TEngineParamMode::In, ftBoolean, QVariant()},
            {QStringLiteral("When"), TEngineParamMode::In, ftDate, QVariant()},
            {QStringLiteral("Result"), TEngineParamMode::Out, ftString, QVariant()},
            {QStringLiteral("Notes"), TEngineParamMode::In, ftMemo, QStringLiteral("a\nb")}};
}

// Each pair holds a declared column type and the field type it must give. The length in brackets
// can decide the result: tinyint(1) is a Boolean while int(11) stays an integer, and a blob ends
// as ftUnknown.
TEST(ParamFieldType, ReadsTheServersDeclarations)
{
    const QList<std::pair<const char *, TFieldType>> cases{
        {"int(11)", ftInteger},    {"bigint(20)", ftLargeint}, {"tinyint(1)", ftBoolean},
        {"varchar(50)", ftString}, {"longtext", ftMemo},       {"double", ftFloat},
        {"decimal(10,2)", ftBCD},  {"date", ftDate},           {"datetime", ftDateTime},
        {"blob", ftUnknown}};
    // The declaration is streamed into the failure text, because the two compared enum values
    // alone would not tell which row failed.
    for (const auto &[declared, type] : cases)
        EXPECT_EQ(ParamFieldType(QString::fromLatin1(declared)), type) << declared;
}

class ParamsFormTest : public TFormsTest
{
};

// The driver is queued before Execute, since Execute opens the dialog it works on. It fills the
// inputs and confirms, and the checks after Execute then read the same params list to see what was
// written back.
TEST_F(ParamsFormTest, InputsByTypeNoneForOutputsAndOKReadsThemBack)
{
    TvqParams params = SampleParams();
    Drivers << [](QDialog &aDialog) {
        // A cast to a reference throws if another kind of dialog opens, so no null check is needed
        // after it.
        auto &form = dynamic_cast<TvqParamsForm &>(aDialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Automated Procedure Parameters Form"));
        EXPECT_FALSE(form.findChild<QWidget *>(QStringLiteral("Result")));
        auto *when = form.findChild<QDateEdit *>(QStringLiteral("When"));
        // When was given no value, and its input then starts at today's date.
        EXPECT_TRUE(when && when->date() == QDate::currentDate());
        // The input's object name is the parameter's name without its blank: "Customer Name" is
        // found as "CustomerName".
        auto *name = form.findChild<QLineEdit *>(QStringLiteral("CustomerName"));
        auto *count = form.findChild<QSpinBox *>(QStringLiteral("Count"));
        auto *urgent = form.findChild<QCheckBox *>(QStringLiteral("Urgent"));
        auto *notes = form.findChild<QPlainTextEdit *>(QStringLiteral("Notes"));
        // ASSERT macros return without a value and so cannot stand in a lambda that returns int.
        // The failure is added by hand, and the early return keeps the null pointers below from
        // being used.
        if (!name || !count || !urgent || !notes || !when) {
            ADD_FAILURE() << "an input is missing";
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(name->text(), QStringLiteral("Acme"));
        name->setText(QStringLiteral("O'Brien & Co"));
        count->setValue(7);
        urgent->setChecked(true);
        when->setDate(QDate(2026, 4, 1));
        // This click is the confirmation. The Accepted returned afterwards only ends the driver,
        // as the next test shows that closing without the click makes Execute return false.
        form.tbCloseClick(nullptr);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(TvqParamsForm::Execute(params, QString(), QStringLiteral("Fill these in")));
    EXPECT_EQ(params[0].Value.toString(), QStringLiteral("O'Brien & Co"));
    EXPECT_EQ(params[1].Value.toInt(), 7);
    // A ticked box reads as 1 here whether the value is held as true or as a number.
    EXPECT_EQ(params[2].Value.toInt(), 1);
    EXPECT_EQ(params[3].Value.toDate(), QDate(2026, 4, 1));
    EXPECT_TRUE(params[4].Value.isNull());
    // The driver leaves Notes alone, so this checks that the line break survives the way into the
    // text input and back.
    EXPECT_EQ(params[5].Value.toString(), QStringLiteral("a\nb"));
}

// Two dialogs run one after the other over the same params. The first is confirmed and the second
// only closed, so a confirmation remembered from the first run would make the second Execute
// return true.
TEST_F(ParamsFormTest, ClosingByTheSystemButtonAfterAnEarlierOKIsNotAConfirmation)
{
    TvqParams params = SampleParams();
    Drivers << [](QDialog &aDialog) {
        dynamic_cast<TvqParamsForm &>(aDialog).tbCloseClick(nullptr);
        return int(QDialog::Accepted);
    };
    Drivers << [](QDialog &aDialog) {
        aDialog.close();
        return int(QDialog::Rejected);
    };
    EXPECT_TRUE(TvqParamsForm::Execute(params, QStringLiteral("First"), QString()));
    EXPECT_FALSE(TvqParamsForm::Execute(params, QStringLiteral("Second"), QString()));
}

// Each test gets its own freshly created procedure on the server, with three inputs and one
// output.
class ProcedureFormDB : public TFormsDBTest
{
  protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so Side() is used only between the two.
        TFormsDBTest::SetUp();
        // A procedure left by a run that broke off would make the CREATE below fail.
        Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"TstProcForm\""));
        // The body copies Note into Result, which lets a test see the text that reached the
        // server. The comment carries a Title, which the properties test changes, and a Type,
        // which it expects to keep.
        Side().Exec(QStringLiteral(
            "CREATE PROCEDURE \"TstProcForm\"(IN \"ID\" INT, IN \"Note\" VARCHAR(40), IN \"Day\" DATE, "
            "OUT \"Result\" VARCHAR(40)) COMMENT '[Properties]\nTitle=Old title\nType=System\n' "
            "BEGIN SET \"Result\" = \"Note\"; END"));
    }
    void TearDown() override
    {
        Side().Exec(QStringLiteral("DROP PROCEDURE IF EXISTS \"TstProcForm\""));
        TFormsDBTest::TearDown();
    }
    TScopedSeam<TvqBusinessObjectSeam> BusinessObjects{BusinessObjectSeam()};
};

TEST_F(ProcedureFormDB, ShowsTheRecordsNameAboveTheInputs)
{
    // The hook puts both its arguments into the name, so the label "Customers 5: Hooked Ltd"
    // proves that the table and the ID were passed on.
    BusinessObjects->FullNameFromID = [](const QString &aTable, int aID) {
        return QStringLiteral("%1 %2: Hooked Ltd").arg(aTable).arg(aID);
    };
    TvqStoredProc proc(nullptr);
    proc.StoredProcName = QStringLiteral("TstProcForm");
    proc.Prepare();
    // Only ID is given a value here. Note is filled in by the driver, and Day keeps the date the
    // dialog starts with.
    proc.Params.insert(QStringLiteral("ID"), 5);
    Drivers << [](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqDBProcedureForm &>(aDialog);
        EXPECT_TRUE(form.lblRecord && form.lblRecord->text() == QStringLiteral("Customers 5: Hooked Ltd"));
        EXPECT_TRUE(form.Layout->FindItem(QStringLiteral("RecordName")));
        EXPECT_FALSE(form.findChild<QWidget *>(QStringLiteral("Result")));
        EXPECT_TRUE(form.tbEditProcedure && form.tbEditProcedure->isEnabled());
        if (auto *note = form.findChild<QLineEdit *>(QStringLiteral("Note")))
            note->setText(QStringLiteral("it's done"));
        form.tbCloseClick(nullptr);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(TvqDBProcedureForm::Execute(proc, QStringLiteral("Run it"), QStringLiteral("Customers"), true,
                                            QString()));
    // The inputs are back in proc.Params before the procedure runs, and Result gets its value only
    // from ExecProc below.
    EXPECT_EQ(proc.Params.value(QStringLiteral("Note")).toString(), QStringLiteral("it's done"));
    EXPECT_EQ(proc.Params.value(QStringLiteral("Day")).toDate(), QDate::currentDate());
    proc.ExecProc();
    EXPECT_EQ(proc.Params.value(QStringLiteral("Result")).toString(), QStringLiteral("it's done"));
}

// Delivers one event straight to the widget. sendEvent handles it before returning, so an event on
// the stack is enough. A release becomes a left click's end; any other type is built as a key
// event for the apostrophe.
void Send(QWidget *aTo, QEvent::Type aType)
{
    if (aType == QEvent::MouseButtonRelease) {
        QMouseEvent e(aType, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(aTo, &e);
    } else {
        QKeyEvent e(aType, Qt::Key_Apostrophe, Qt::NoModifier, QStringLiteral("'"));
        QCoreApplication::sendEvent(aTo, &e);
    }
}

// Follows one change from the stored comment through the dialog to a statement, runs that
// statement, and reads the comment back from the server.
TEST_F(ProcedureFormDB, PropertiesClickCountsOKWithYesStaysOpenAndTheStatementRunsWithItsQuoteDoubled)
{
    // A window left by an earlier test would not be made again, and the first answer queued below
    // would then meet the wrong question.
    delete TvqDBPropertiesForm::Instance();
    const QList<QVariantList> rows =
        Side()
            .Query(QStringLiteral("SELECT \"ROUTINE_COMMENT\" FROM information_schema.\"ROUTINES\" WHERE "
                                  "\"ROUTINE_SCHEMA\" = DATABASE() AND \"ROUTINE_NAME\" = 'TstProcForm'"))
            .Rows;
    ASSERT_EQ(rows.size(), 1);
    TvqDBProperties props;
    props.EncodeProcedure(QStringLiteral("TstProcForm"), rows.first().first().toString(),
                          QStringLiteral("PROCEDURE \"TstProcForm\""));
    QString statement;
    Responder.Answer(true); // show a change script: the window is made
    Drivers << [&statement, this](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqDBPropertiesForm &>(aDialog);
        auto *title = form.findChild<QLineEdit *>(QStringLiteral("Title"));
        if (!title) {
            ADD_FAILURE() << "no Title input";
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(title->text(), QStringLiteral("Old title"));
        // The mouse release alone sets ChangesMade, before any text has changed.
        Send(title, QEvent::MouseButtonRelease);
        EXPECT_TRUE(form.ChangesMade);
        // The typed apostrophe is met with the message checked here and with the one beep counted
        // after Execute.
        Send(title, QEvent::KeyPress);
        EXPECT_EQ(Told(TvqDialogKind::Message).value(0),
                  QStringLiteral("Please do not use single-quotation in DB Properties"));
        // setText sends no key press, so this apostrophe gets past the check on typing and the
        // doubling in the statement can be tested.
        title->setText(QStringLiteral("Customer's run"));
        Responder.Answer(true); // generate a change script
        // With changes pending, the click makes the script window and clears ChangesMade but
        // leaves the dialog open, which is why a second click follows.
        form.tbCloseClick(nullptr);
        EXPECT_TRUE(form.SyntaxMemoForm);
        EXPECT_FALSE(form.ChangesMade);
        statement = form.SyntaxMemoForm ? form.SyntaxMemoForm->SyntaxMemo->text() : QString();
        form.tbCloseClick(nullptr); // nothing new: closes without asking
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(TvqDBPropertiesForm::Execute(props, QStringLiteral("Edit")));
    // One question comes when the window is made and one at the first close. A third would mean
    // that the second close had asked again.
    EXPECT_EQ(Told(TvqDialogKind::Check).size(), 2);
    EXPECT_EQ(Told(TvqDialogKind::Beep).size(), 1);
    EXPECT_TRUE(statement.startsWith(QLatin1String("ALTER PROCEDURE \"TstProcForm\"")))
        << statement.toStdString();
    // Inside an SQL string two quotes stand for one, so "Customer's run" is written as
    // "Customer''s run" and is stored with a single quote again.
    EXPECT_TRUE(statement.contains(QLatin1String("Title=Customer''s run"))) << statement.toStdString();
    Side().Exec(statement);
    const QString comment =
        Side()
            .Query(QStringLiteral("SELECT \"ROUTINE_COMMENT\" FROM information_schema.\"ROUTINES\" "
                                  "WHERE \"ROUTINE_SCHEMA\" = DATABASE() AND \"ROUTINE_NAME\" = "
                                  "'TstProcForm'"))
            .Rows.first()
            .first()
            .toString();
    EXPECT_TRUE(comment.contains(QLatin1String("Title=Customer's run"))) << comment.toStdString();
    // ALTER PROCEDURE replaces the whole comment, so the untouched Type has to be written out
    // again with the new Title.
    EXPECT_TRUE(comment.contains(QLatin1String("Type=System"))) << comment.toStdString();
    delete TvqDBPropertiesForm::Instance();
}

} // namespace
