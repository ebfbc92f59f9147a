/*
 * Offers a drop-down menu that works on one text field of a dataset, looked up by name each time
 * it is read or written. Building a statement with the query builder keeps the old text for a
 * single undo step and writes the new one into the field, leaving the dataset in edit or insert
 * state without posting it. Testing and showing rows read the field's text at the moment of the
 * click. UpdateItems() runs before the menu opens and enables the commands that suit that text.
 */
#include "controls/uSQLToolButton.h"

#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uQuery.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Format.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

QString PickCommentsLinkedToTable(const QString &aTableName)
{
    // Without a database object the result is an empty text, the same as when nothing was picked.
    TvqDBObject *db = DBObject();
    return db ? db->PickCommentsLinkedToTable(aTableName) : QString();
}

namespace {
// A plain window of a statement's rows, for as long as the forms layer has no list grid of its own.
QWidget *PlainGridWindow(QWidget *aParent, QWidget *aExisting, const QString &aName, const QString &aCaption,
                         TvqSensitiveQuery &aQuery, const QString &aSQLStr)
{
    // The window is reused only if it is a dialog that holds a table. A null pointer or any other
    // kind of widget leads to a new window, and aName is used only then.
    auto *window = qobject_cast<QDialog *>(aExisting);
    QTableWidget *grid = window ? window->findChild<QTableWidget *>() : nullptr;
    if (!window || !grid) {
        window = new QDialog(aParent);
        window->setObjectName(aName);
        auto *layout = new QVBoxLayout(window);
        grid = new QTableWidget(window);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        layout->addWidget(grid);
        // The window takes two thirds of the free screen area; with no primary screen the fallback
        // of 1200 by 900 gives 800 by 600.
        const QRect screen = QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->availableGeometry()
                                 : QRect(0, 0, 1200, 900);
        window->resize(screen.width() * 2 / 3, screen.height() * 2 / 3);
    }
    window->setWindowTitle(aCaption);
    aQuery.RefreshData(aSQLStr);
    // clear() removes cells and headers but keeps the table's dimensions, so the rows of the
    // previous statement are dropped separately. If the query did not open, the window still
    // appears, without rows.
    grid->clear();
    grid->setRowCount(0);
    if (aQuery.Active()) {
        const QStringList names = aQuery.FieldNames();
        grid->setColumnCount(int(names.size()));
        grid->setHorizontalHeaderLabels(names);
        for (aQuery.First(); !aQuery.Eof(); aQuery.Next()) {
            const int row = grid->rowCount();
            grid->insertRow(row);
            for (int c = 0; c < names.size(); ++c)
                grid->setItem(row, c, new QTableWidgetItem(aQuery.Fields()[c]->AsString()));
        }
    }
    window->show();
    return window;
}
} // namespace

TSQLToolButton::TSQLToolButton(TDataSet *aDataset, TvqToolbar *aToolbar, const QString &aFieldName)
    : TvqDropToolbutton(aToolbar, QStringLiteral("Add S&Ql"), nullptr, 32), Dataset(aDataset),
      SQLField(aFieldName)
{
    setToolTip(QStringLiteral("Options for creating database scripts"));
    auto *menu = new TvqPopupMenu(this);
    miCreateSQL = menu->AddItem(
        QStringLiteral("Create SQL Script"), [this](QObject *) { CreateSQLScriptClick(); },
        QStringLiteral("Open SQL Model Editor to create a new SQL Script"), 41);
    miUndo = menu->AddItem(
        QStringLiteral("Undo"), [this](QObject *) { UndoClick(); },
        QStringLiteral("Revert to the previous value of SQL Script"), 8);
    menu->AddSpacer();
    miTestSQL = menu->AddItem(
        QStringLiteral("Test SQL"), [this](QObject *) { TestSQLClick(); },
        QStringLiteral("Tries to prepare the SQL Script you have created to test whether it will work."),
        195);
    miShowDataInGrid = menu->AddItem(
        QStringLiteral("Show Data In Grid"), [this](QObject *) { ShowDataInGridClick(); },
        QStringLiteral("Run the selected query and show returned data in a grid-view"), 36);
    LocalQ = new TvqSensitiveQuery(this);
    setMenu(menu);
    // The menu items must exist by now, because UpdateItems() uses their pointers unchecked. The
    // direct call below sets their state before the menu has ever been opened.
    connect(menu, &QMenu::aboutToShow, this, &TSQLToolButton::UpdateItems);
    UpdateItems();
}

QString TSQLToolButton::FieldText() const
{
    TField *field = Dataset ? Dataset->FindField(SQLField) : nullptr;
    return field ? field->AsString() : QString();
}

void TSQLToolButton::WriteField(const QString &aText)
{
    TField *field = Dataset ? Dataset->FindField(SQLField) : nullptr;
    if (!field)
        return;
    // A record already being edited or inserted is written to as it is; otherwise the dataset is
    // put into edit state first.
    if (Dataset->State() != dsEdit && Dataset->State() != dsInsert)
        Dataset->Edit();
    field->SetAsString(aText);
}

void TSQLToolButton::UpdateItems()
{
    const QString text = FieldText();
    miUndo->setEnabled(!OldSQL.isEmpty());
    // The search is case-sensitive and looks anywhere in the text: "SELECT 1" enables the test,
    // "select 1" does not. Showing rows needs the word SELECT itself.
    bool testable = false;
    for (const char *word : {"SELECT", "UPDATE", "CREATE", "ALTER"})
        testable = testable || text.contains(QString::fromLatin1(word));
    miTestSQL->setEnabled(testable);
    miShowDataInGrid->setEnabled(text.contains(QStringLiteral("SELECT")));
}

void TSQLToolButton::CreateSQLScriptClick()
{
    if (!GlobalDialogs()->SimpleCheck(
            Format(QStringLiteral("Create SQL Script to insert into \"%s\"?"), {SQLField})))
        return;
    // The added blank keeps OldSQL non-empty even when the field was empty, and a non-empty OldSQL
    // is what enables Undo.
    OldSQL = FieldText() + u' ';
    const QString sql = DBObject() ? DBObject()->GetSQLScript() : QString();
    if (sql.isEmpty())
        return;
    NewSQL = sql;
    ShowTimedMessage(SQLField + QStringLiteral(" updated ..."));
    WriteField(sql);
}

void TSQLToolButton::UndoClick()
{
    if (OldSQL.isEmpty() || !GlobalDialogs()->SimpleCheck(QStringLiteral("Revert to previous SQL?")))
        return;
    // Undo is one step deep: once the text is written back, OldSQL is emptied and the command
    // stays disabled until the next script is created.
    WriteField(OldSQL);
    OldSQL.clear();
    miUndo->setEnabled(false);
}

void TSQLToolButton::TestSQLClick()
{
    if (TvqDBObject *db = DBObject())
        db->TestPrepareMultipartSQLStatement(FieldText());
}

QString TSQLToolButton::GridStatement() const
{
    // Run as written: a "%d" or "%s" inside the text (a LIKE pattern such as '%dog%') is data, and
    // bracket parameters are filled through the search form when the query opens.
    return FieldText();
}

void TSQLToolButton::ShowDataInGridClick()
{
    // The new name is used only while no grid window exists; an open one is passed on under its
    // own object name so that it can be filled again.
    const QString name = QStringLiteral("ModellerRawDataGrid") + TvqFrameworkFunctions::GetUniqueName();
    TField *nameField = Dataset ? Dataset->FindField(QStringLiteral("Name")) : nullptr;
    const QString caption =
        nameField ? nameField->AsString() : QStringLiteral("Raw Data for the SQLStr ... ");
    // A grid registered in the controls seam takes precedence; the plain window, which runs the
    // statement on LocalQ, is used only when none is set.
    if (ControlsSeam().RawDataGrid)
        RawDataGrid = ControlsSeam().RawDataGrid(RawDataGrid, RawDataGrid ? RawDataGrid->objectName() : name,
                                                 caption, GridStatement());
    else
        RawDataGrid = PlainGridWindow(window(), RawDataGrid, RawDataGrid ? RawDataGrid->objectName() : name,
                                      caption, *LocalQ, GridStatement());
}
