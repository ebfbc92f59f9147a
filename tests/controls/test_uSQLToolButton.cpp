// The SQL tool button over a field of a dataset: its commands enabled by the field's text, undo,
// and the statement handed to the grid window exactly as written.
#include "controls/uSQLToolButton.h"

#include "controls/uControlsHooks.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Seam.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The window is declared after the dataset, so it is destroyed first and takes its toolbar with it
// while the rows still exist. The responder likewise stands before the scope built on it.
class SQLButtonTest : public ::testing::Test
{
  protected:
    SQLButtonTest() : scope(responder)
    {
        rows.AddFieldDef(QStringLiteral("Name"), ftString, 40);
        rows.AddFieldDef(QStringLiteral("SQLStr"), ftMemo);
        rows.CreateDataSet();
        // Only the name is filled in, so the statement field starts out empty, and this one record
        // stays the current one.
        rows.Append();
        rows.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Dog owners"));
        rows.Post();
        bar = new TvqToolbar(&window);
        button = new TSQLToolButton(&rows, bar, QStringLiteral("SQLStr"));
    }
    void SetSQL(const QString &sql)
    {
        rows.Edit();
        rows.FieldByName(QStringLiteral("SQLStr"))->SetAsString(sql);
        rows.Post();
    }

    TvqScriptedResponder responder;
    TvqScopedResponder scope;
    TMemDataSet rows;
    QWidget window;
    TvqToolbar *bar = nullptr;
    TSQLToolButton *button = nullptr;
};

} // namespace

TEST_F(SQLButtonTest, CommandsFollowTheStatement)
{
    EXPECT_EQ(bar->ControlByCaption(QStringLiteral("Add SQl")), button);
    EXPECT_EQ(button->ImageIndex, 32);
    struct Row
    {
        const char *name;
        QString sql;
        bool test, show;
    } cases[] = {
        {"empty", QString(), false, false},
        {"lower case", QStringLiteral("select * from t"), false, false},
        {"select", QStringLiteral("SELECT * FROM t"), true, true},
        {"update", QStringLiteral("UPDATE t SET a = 1"), true, false},
        {"alter", QStringLiteral("ALTER TABLE t ADD b INT"), true, false},
    };
    for (const Row &row : cases) {
        SetSQL(row.sql);
        // The commands are refreshed when the menu is about to show, so the signal stands in for
        // opening it. The lower-case select shows that the keyword is matched by case, and the
        // update that a statement without rows can be tested but not shown.
        emit button->menu()->aboutToShow();
        EXPECT_EQ(button->miTestSQL->isEnabled(), row.test) << row.name;
        EXPECT_EQ(button->miShowDataInGrid->isEnabled(), row.show) << row.name;
        EXPECT_FALSE(button->miUndo->isEnabled()) << row.name;
    }

    SetSQL(QStringLiteral("SELECT 1"));
    // The trailing space would be lost if undo trimmed the text it puts back.
    button->OldSQL = QStringLiteral("SELECT 0 ");
    button->UpdateItems();
    EXPECT_TRUE(button->miUndo->isEnabled());
    // Queued beforehand, because the undo asks before it overwrites the field.
    responder.Answer(true);
    button->UndoClick();
    EXPECT_EQ(rows.FieldByName(QStringLiteral("SQLStr"))->AsString(), QStringLiteral("SELECT 0 "));
    EXPECT_TRUE(button->OldSQL.isEmpty());
    EXPECT_FALSE(button->miUndo->isEnabled());
}

TEST_F(SQLButtonTest, TheGridRunsTheStatementAsWritten)
{
    // The quotes, percent signs and bracketed name would be changed by a formatting or
    // tag-replacing step on the way.
    const QString sql =
        QStringLiteral("SELECT \"Name\" FROM \"People\" WHERE \"Name\" LIKE '%dog%' AND \"ID\" > [Min ID] "
                       "AND \"Code\" LIKE '%s%'");
    SetSQL(sql);
    QString given, caption, name;
    QWidget grid;
    // Declared after the variables its lambda captures by reference, so the hook is gone before
    // they are.
    TScopedSeam<TvqControlsSeam> seam(ControlsSeam());
    seam->RawDataGrid = [&](QWidget *existing, const QString &aName, const QString &aCaption,
                            const QString &aSQL) {
        // On the first click nothing has been given yet; on the second the button must pass back
        // the window returned by the first.
        EXPECT_TRUE(given.isEmpty() || existing == &grid) << "the window is reused";
        given = aSQL;
        caption = aCaption;
        name = aName;
        if (!existing)
            grid.setObjectName(aName);
        return &grid;
    };
    button->ShowDataInGridClick();
    button->ShowDataInGridClick();
    EXPECT_EQ(given, sql);
    EXPECT_EQ(caption, QStringLiteral("Dog owners"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("ModellerRawDataGrid")));
}
