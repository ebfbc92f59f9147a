/*
 * Builds a SELECT from tables and columns picked in lists, lets the user edit and try it, and
 * hands back the text. Adding or removing a table or checking a column changes FTables, and
 * Rebuild then writes the SQL afresh from FTables and FKeys. FTables, FFields and the rows of
 * ChosenList run in parallel: one index means the same table in all three. FShown is the index
 * whose columns are listed, or -1 for none. The editor's text is what is tested and returned, not
 * the choices behind it. The last function runs a separate dialog for putting items in order.
 */
#include "controls/uQueryBuilderForm.h"

#include "controls/uInputDialogs.h"
#include "data/uDB.h"
#include "foundation/uFrameworkFunctions.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

TvqQueryBuilderForm::TvqQueryBuilderForm(TfqbEDBEngine &aEngine, QWidget *aOwner)
    : QDialog(aOwner), FEngine(aEngine)
{
    setWindowTitle(QStringLiteral("Query Builder"));
    TablesList = new QListWidget(this);
    ChosenList = new QListWidget(this);
    ColumnsList = new QListWidget(this);
    SQLEdit = new QPlainTextEdit(this);
    lbResult = new QLabel(this);
    btnAdd = new QPushButton(QStringLiteral("Add >"), this);
    btnRemove = new QPushButton(QStringLiteral("< Remove"), this);
    btnTest = new QPushButton(QStringLiteral("Test SQL"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnCancel = buttons->button(QDialogButtonBox::Cancel);

    QStringList tables;
    // The table list is read once, here, so the engine must have its database set before the form
    // is made.
    FEngine.ReadTableList(tables);
    TablesList->addItems(tables);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Tables"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Tables of the query"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Columns"), this), 0, 3);
    grid->addWidget(TablesList, 1, 0);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addWidget(btnRemove);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(ChosenList, 1, 2);
    grid->addWidget(ColumnsList, 1, 3);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid, 1);
    main->addWidget(new QLabel(QStringLiteral("SQL"), this));
    main->addWidget(SQLEdit, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnTest);
    bottom->addWidget(lbResult, 1);
    bottom->addWidget(buttons);
    main->addLayout(bottom);
    resize(820, 560);

    connect(btnAdd, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = TablesList->currentItem())
            AddTable(item->text());
    });
    connect(TablesList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *aItem) { AddTable(aItem->text()); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveTable(ChosenList->currentRow()); });
    // The column list follows the current row of ChosenList, whether the user or the code moves
    // it.
    connect(ChosenList, &QListWidget::currentRowChanged, this, [this](int aRow) { ShowColumns(aRow); });
    connect(ColumnsList, &QListWidget::itemChanged, this,
            [this](QListWidgetItem *aItem) { ColumnChanged(aItem); });
    connect(btnTest, &QPushButton::clicked, this, [this] { TestSQL(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<QString> TvqQueryBuilderForm::Execute()
{
    // Blank text counts as cancelled even after OK; otherwise the text is returned untrimmed, as
    // it stands in the editor.
    if (exec() != QDialog::Accepted || SQL().trimmed().isEmpty())
        return std::nullopt;
    return SQL();
}

QString TvqQueryBuilderForm::SQL() const
{
    return SQLEdit->toPlainText();
}

void TvqQueryBuilderForm::AddTable(const QString &aTableName)
{
    QList<TfqbField> fields;
    FEngine.ReadFieldList(aTableName, fields);
    if (fields.isEmpty())
        return; // the engine's message was shown
    // Both lists grow before the row is added and made current below, because the change of row
    // calls ShowColumns, which reads them at that index.
    FTables << TfqbTableChoice{aTableName, {QStringLiteral("*")}};
    FFields << fields;
    for (const TfqbForeignKey &k : FEngine.ReadForeignKeys(aTableName)) {
        // A key that is already held is not added again. Keys count as the same when source table,
        // source column and target table agree; the target column is not compared.
        const bool known = std::any_of(FKeys.begin(), FKeys.end(), [&k](const TfqbForeignKey &o) {
            return o.FromTable == k.FromTable && o.FromColumn == k.FromColumn && o.ToTable == k.ToTable;
        });
        if (!known)
            FKeys << k;
    }
    ChosenList->addItem(aTableName);
    ChosenList->setCurrentRow(int(FTables.size()) - 1);
    Rebuild();
}

void TvqQueryBuilderForm::RemoveTable(int aIndex)
{
    if (aIndex < 0 || aIndex >= FTables.size())
        return;
    // The data goes before the list row, in both lists at the same index, so that they stay
    // parallel. FKeys is left as it is.
    FTables.removeAt(aIndex);
    FFields.removeAt(aIndex);
    // takeItem hands the item over to the caller, hence the delete. It may also report a new
    // current row counted before the removal, so the columns are listed again below from the final
    // row.
    delete ChosenList->takeItem(aIndex);
    FShown = -1;
    ShowColumns(ChosenList->currentRow());
    Rebuild();
}

void TvqQueryBuilderForm::ShowColumns(int aIndex)
{
    // Making and checking the items emits itemChanged. The flag keeps ColumnChanged from taking
    // that for the user's choice and rebuilding the SQL, which would overwrite edited text when a
    // table is merely selected.
    FFilling = true;
    ColumnsList->clear();
    FShown = aIndex >= 0 && aIndex < FTables.size() ? aIndex : -1;
    if (FShown >= 0)
        for (const TfqbField &f : FFields[FShown]) {
            auto *item = new QListWidgetItem(
                f.FieldType.isEmpty() ? f.Name : QStringLiteral("%1  (%2)").arg(f.Name, f.FieldType),
                ColumnsList);
            // The label may carry the type, as in "ID  (INTEGER)", so the bare name is kept apart
            // for lookups.
            item->setData(Qt::UserRole, f.Name);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(FTables[FShown].Columns.contains(f.Name) ? Qt::Checked : Qt::Unchecked);
        }
    FFilling = false;
}

void TvqQueryBuilderForm::SetColumnChecked(const QString &aColumn, bool aChecked)
{
    for (int i = 0; i < ColumnsList->count(); ++i)
        if (ColumnsList->item(i)->data(Qt::UserRole).toString() == aColumn)
            ColumnsList->item(i)->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
}

void TvqQueryBuilderForm::ColumnChanged(QListWidgetItem *aItem)
{
    if (FFilling || FShown < 0)
        return;
    const QString name = aItem->data(Qt::UserRole).toString();
    QStringList &columns = FTables[FShown].Columns;
    // The name is removed first in either case, so a cleared column is done here and a checked one
    // cannot appear twice. With fields A, B, C and A, C chosen, checking B walks the fields and
    // gives A, B, C.
    columns.removeAll(name);
    if (aItem->checkState() == Qt::Checked) {
        // Kept in the table's order of columns.
        QStringList ordered;
        for (const TfqbField &f : FFields[FShown])
            if (f.Name == name || columns.contains(f.Name))
                ordered << f.Name;
        columns = ordered;
    }
    Rebuild();
}

void TvqQueryBuilderForm::Rebuild()
{
    // This replaces whatever the user typed into the editor. The last test result goes too, since
    // it belonged to the former text.
    SQLEdit->setPlainText(TfqbEDBEngine::BuildSQL(FTables, FKeys).replace(u'\r', u'\n'));
    lbResult->clear();
}

void TvqQueryBuilderForm::TestSQL()
{
    // The text is the user's: what it takes or sets on the session (a named lock) is let go after it.
    std::optional<TEngineSessionScope> scope;
    // The scope is opened only on a live connection; without one it stays empty, and the test
    // still runs.
    if (TvqDBObject *db = DBObject(); db && db->Connected() && db->Connection())
        scope.emplace(*db->Connection());
    QString result;
    try {
        FEngine.SetSQL(SQL());
        FEngine.ResultDataSet()->Open();
        result = QStringLiteral("%1 rows").arg(FEngine.ResultDataSet()->RecordCount());
        FEngine.ResultDataSet()->Close();
    } catch (const std::exception &e) {
        result = ExceptionMessage(e);
    }
    // Reached after success and failure alike, so the session is restored in both cases and what
    // that has to tell follows the row count or the error message.
    lbResult->setText(result + RestoreSessionTold(scope));
}

std::optional<QString> ShowQueryBuilder(const QString &aDatabaseName)
{
    // The form keeps a reference to the engine, so the engine is declared first and outlives it.
    TfqbEDBEngine engine;
    engine.SetDatabase(aDatabaseName);
    TvqQueryBuilderForm form(engine);
    return form.Execute();
}

std::optional<QList<int>> ShowOrderList(const QString &aCaption, const QList<TvqOrderItem> &aItems)
{
    TvqOrderableListForm form;
    form.setWindowTitle(aCaption);
    form.resize(750, form.height());
    for (const TvqOrderItem &item : aItems)
        form.Add(item.Text, item.ID);
    // The result stays none unless the form calls the handler while it is shown; the handler then
    // takes the IDs in the order the items have at that moment.
    std::optional<QList<int>> order;
    form.OnNeedToSaveChanges = [&order](QObject *aSender) {
        auto *f = static_cast<TvqOrderableListForm *>(aSender);
        QList<int> ids;
        for (int i = 0; i < f->ItemCount(); ++i)
            ids << f->ItemObject(i).toInt();
        order = ids;
    };
    form.ShowModal();
    return order;
}
