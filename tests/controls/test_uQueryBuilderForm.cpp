// The query builder dialog on a database of the tests: tables from the catalog, "*" first among a
// table's columns, the SELECT of two tables joined by their foreign key shown, editable and run.
#include "controls/uQueryBuilderForm.h"
#include "data/uDB.h"
#include "editors_fixture.h"
#include "platform/engine/Engine.h"
#include "support/ServerFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

class QueryBuilderFormTest : public TEditorsTest
{
};

TEST_F(QueryBuilderFormTest, TwoTablesJoinedByTheirKeyGiveASelectThatRuns)
{
    TfqbEDBEngine engine;
    engine.SetDatabase(DBObject()->DatabaseName());
    TvqQueryBuilderForm form(engine);
    EXPECT_FALSE(form.TablesList->findItems(QStringLiteral("Comments"), Qt::MatchExactly).isEmpty());

    form.AddTable(QStringLiteral("Comments"));
    ASSERT_GT(form.ColumnsList->count(), 1);
    EXPECT_EQ(form.ColumnsList->item(0)->text(), QStringLiteral("*"));
    EXPECT_EQ(form.ColumnsList->item(0)->checkState(), Qt::Checked);
    form.SetColumnChecked(QStringLiteral("*"), false);
    form.SetColumnChecked(QStringLiteral("Name"), true);
    form.SetColumnChecked(QStringLiteral("ID"), true);
    form.AddTable(QStringLiteral("Status"));
    form.SetColumnChecked(QStringLiteral("*"), false);
    form.SetColumnChecked(QStringLiteral("FullName"), true);
    EXPECT_EQ(form.SQL(),
              QStringLiteral("SELECT \"Co\".\"ID\", \"Co\".\"Name\", \"St\".\"FullName\"\n FROM \"Comments\" "
                             "\"Co\"\n LEFT JOIN \"Status\" \"St\" ON \"St\".\"ID\" = \"Co\".\"StatusID\""));
    form.TestSQL();
    EXPECT_TRUE(form.lbResult->text().endsWith(QStringLiteral(" rows")))
        << form.lbResult->text().toStdString();

    // The text stays editable; what the user typed is what the builder gives back.
    form.SQLEdit->setPlainText(form.SQL() + QStringLiteral("\n WHERE \"Co\".\"ID\" > 0"));
    QTimer::singleShot(0, &form, &QDialog::accept);
    const std::optional<QString> sql = form.Execute();
    ASSERT_TRUE(sql.has_value());
    EXPECT_TRUE(sql->endsWith(QStringLiteral("WHERE \"Co\".\"ID\" > 0")));
}

TEST_F(QueryBuilderFormTest, ATableThatCannotBeOpenedIsNotAdded)
{
    TfqbEDBEngine engine;
    TvqQueryBuilderForm form(engine);
    form.AddTable(QStringLiteral("NoSuchTable"));
    EXPECT_EQ(form.ChosenList->count(), 0);
    EXPECT_EQ(Messages().size(), 1);
    QTimer::singleShot(0, &form, &QDialog::reject);
    EXPECT_FALSE(form.Execute().has_value());
}

// A tested text may take a named lock: the test lets it go, so no other session waits on it.
TEST_F(QueryBuilderFormTest, TestingATextLeavesNoLockItTookHeld)
{
    TfqbEDBEngine engine;
    engine.SetDatabase(DBObject()->DatabaseName());
    TvqQueryBuilderForm form(engine);
    const auto other = TestConnection(DBObject()->DatabaseName());
    for (const char *text : {"SELECT GET_LOCK('halden-tested', 0) AS \"L\"",
                             "SELECT GET_LOCK('halden-tested', 0) + GET_LOCK('halden-tested', 0) AS \"L\""}) {
        SCOPED_TRACE(text);
        form.SQLEdit->setPlainText(QString::fromUtf8(text));
        form.btnTest->click();
        EXPECT_EQ(form.lbResult->text(), QStringLiteral("1 rows"));
        EXPECT_EQ(other->Query(QStringLiteral("SELECT IS_FREE_LOCK('halden-tested')"))
                      .Rows.value(0)
                      .value(0)
                      .toInt(),
                  1);
    }
}
