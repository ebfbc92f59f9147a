/*
 * Builds the panels that show one table or view, the routines, or the stores and jobs of a
 * database, and runs the actions offered on them. A caller sets DBConnected, and IsView for a
 * table panel, before it passes in the database name and then the object name, because those
 * setters start the loading. The base class holds the names and the read-only definition memo, and
 * its helpers open a TvqDatabaseScope on FDatabaseName around a query, so the catalog answers for
 * that database. Create and alter actions put a script into the latest management window's editor;
 * executing, dropping, and deleting, copying or renaming files ask first and then act at once.
 * Both dependency grids share one switch, which a failed query turns off for the two of them.
 */
#include "tools/uDBDetailsLayouts.h"

#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uFileStores.h"
#include "data/uQuery.h"
#include "forms/uDataEntryForm.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/catalog/Catalog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "tools/frmDBManagementUtility.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Turns a value into a quoted SQL literal. RunGrid takes a finished statement without parameters,
// and scripts for the editor have none either, so values in those texts go through here;
// FirstValue binds its values instead.
QString Lit(const QString &aText)
{
    return QuotedSQLString(aText);
}

// Quotes a table, routine, store or job name as an identifier. A name in that position cannot be a
// bound parameter, so it has to be written into the statement text.
QString Name(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// May be null, so callers test the result before they use it.
TvqGlobalDialogs *Dialogs()
{
    return GlobalDialogs();
}

// Without a dialogs object the answer is no, so an action guarded by this question does not run
// when nobody can be asked.
bool Ask(const QString &aQuestion)
{
    TvqGlobalDialogs *d = Dialogs();
    return d && d->SimpleCheck(aQuestion);
}

// Without a dialogs object the message is dropped; callers get no sign of it and go on as if it
// had been shown.
void Tell(const QString &aText)
{
    if (TvqGlobalDialogs *d = Dialogs())
        d->ShowMessage(aText);
}

// Appends to the editor of the latest management window and runs nothing itself. With no such
// window the script is dropped without a message.
void AddToUtilitySQL(const QString &aSQL)
{
    if (TfrmDBManagementUtility *u = LatestDBManagementUtility())
        u->AddToSQLEdit(aSQL);
}

// A name a user typed for a store: the store table's limit and the file names' characters.
bool PlainStoreName(const QString &aName)
{
    // The length counts UTF-16 units: a name of 60 passes and one of 61 is refused before its
    // characters are looked at.
    return aName.size() <= 60 && TvqFileStores::ValidFileName(aName);
}

// Shows the data-entry dialog without its close test (nothing is written); false when cancelled.
bool RunEntryForm(TvqDataEntryForm &aForm)
{
    // Has to be set before ShowModal, because the closing it affects happens inside that call;
    // DataDone is read after it.
    aForm.NoTestOnClose = true;
    aForm.ShowModal();
    return aForm.DataDone;
}

// An item's text; the form's "-1" for a blank item is blank here.
QString Entered(const TvqDataEntryForm &aForm, const QString &aName)
{
    // The comparison comes before the trim and cannot tell a typed -1 from a blank item. A Port of
    // -1 is therefore read as an empty text, which then fails the number test in CreateStoreClick.
    const QString value = aForm.ItemValue(aName);
    return value == QLatin1String("-1") ? QString() : value.trimmed();
}

} // namespace

// Hands out a reference to one static flag, so callers read it and also assign to it. It starts
// off, and it is shared by the table panel and the routines panel: a change made through one
// applies to the other.
bool &DBUtilDependenciesSwitch()
{
    static bool on = false;
    return on;
}

// ---------------------------------------------------------------------------------------------
// TDBDetailsLayout

TDBDetailsLayout::TDBDetailsLayout(QWidget *aOwner, const QString &aIniName) : TvqBaseLayout(aOwner, aIniName)
{
    // While this constructor runs, the object is not yet of its derived class, and the virtual
    // metaObject() answers accordingly. The names built from cls are thus the same for the three
    // derived panels, so search for these widgets below one panel, not by name across panels.
    const QString cls = QString::fromLatin1(metaObject()->className());
    TitlePanel = new QLabel(this);
    TitlePanel->setObjectName(cls + QStringLiteral("TitlePanel"));
    QFont font = TitlePanel->font();
    font.setBold(true);
    font.setPointSize(12);
    TitlePanel->setFont(font);
    TitlePanel->setStyleSheet(QStringLiteral("color: #735122; padding: 4px;"));
    TitlePanel->setFixedHeight(24 + 8);
    TvqLayoutItem *title = AddItem(Root(), QStringLiteral("ItemTitlePanel"), TitlePanel, QString(), false);
    title->AlignTop = true;
    DBObjectNameEdit = new QLineEdit(this);
    DBObjectNameEdit->setObjectName(cls + QStringLiteral("DBObjectNameEdit"));
    DBObjectNameEdit->setReadOnly(true);
    QFont bold = DBObjectNameEdit->font();
    bold.setBold(true);
    DBObjectNameEdit->setFont(bold);
    DBObjectNameEdit->setFixedWidth(200);
    TvqLayoutItem *name = AddItem(Root(), QStringLiteral("ItemDBObjectNameEdit"), DBObjectNameEdit,
                                  QStringLiteral("Item Name: "), true);
    name->FillWidth = false;
    name->AlignTop = true;
    // The memo is created here but not placed. A derived constructor decides where it goes by
    // calling AddDefinitionGroup, after its own groups and splitter.
    SQLDefMemo = new TvqSyntaxEdit(this, stSQL);
    SQLDefMemo->setObjectName(cls + QStringLiteral("SQLDefinition"));
    SQLDefMemo->setReadOnly(true);
    SQLDefMemo->setContextMenuPolicy(Qt::NoContextMenu);
}

// Places the memo made by the base constructor, so a panel calls it once. The group is appended to
// aParent, which makes the moment of the call decide its position among the neighbours.
void TDBDetailsLayout::AddDefinitionGroup(TvqLayoutGroup *aParent)
{
    SQLDefGroup = AddGroup(aParent, QStringLiteral("GroupSQLDefinition"), QStringLiteral("SQL Definition"));
    SQLDefGroup->FillHeight = true;
    TvqLayoutItem *item =
        AddItem(SQLDefGroup, QStringLiteral("ItemSQLDefinition"), SQLDefMemo, QString(), false);
    item->FillHeight = true;
}

// Makes a group without caption and border that serves as a container for a row or column. With
// aHorizontal false the direction stays as AddGroup set it.
TvqLayoutGroup *TDBDetailsLayout::AddPlainGroup(TvqLayoutGroup *aParent, const QString &aName,
                                                bool aHorizontal)
{
    TvqLayoutGroup *g = AddGroup(aParent, aName, QString());
    if (aHorizontal)
        g->SetDirection(TvqLayoutDirection::Horizontal);
    g->SetShowCaption(false);
    g->SetShowBorder(false);
    g->FillHeight = true;
    return g;
}

// Makes a group whose child groups appear as tabs. That is why AddTab wraps a control in a group
// of its own instead of adding it here directly.
TvqLayoutGroup *TDBDetailsLayout::AddTabs(TvqLayoutGroup *aParent, const QString &aName)
{
    TvqLayoutGroup *tabs = AddGroup(aParent, aName, QString());
    tabs->SetTabbed(true);
    tabs->SetShowCaption(false);
    tabs->FillHeight = true;
    return tabs;
}

void TDBDetailsLayout::AddTab(TvqLayoutGroup *aTabs, QWidget *aControl, const QString &aCaption)
{
    // The caption without blanks becomes the element name: "Local Stores" gives GroupLocalStores
    // and ItemLocalStores. TTableDetailsLayout finds its tabs again by such names, so a changed
    // caption there needs the same change in the lookup.
    const QString key = QString(aCaption).remove(u' ');
    TvqLayoutGroup *g = AddGroup(aTabs, QStringLiteral("Group") + key, aCaption);
    g->FillHeight = true;
    AddItem(g, QStringLiteral("Item") + key, aControl, aCaption, false)->FillHeight = true;
}

// Stores the name and loads nothing. The derived overrides call this first and then load, since
// their queries open a scope on FDatabaseName.
void TDBDetailsLayout::SetDatabaseName(const QString &aName)
{
    FDatabaseName = aName;
}

// The base version stores and shows the name; TTableDetailsLayout extends it to load the details
// too. TFunctionsLayout calls it for the display and sets the definition text itself.
void TDBDetailsLayout::SetDBObjectName(const QString &aName)
{
    FDBObjectName = aName;
    DBObjectNameEdit->setText(aName);
}

void TDBDetailsLayout::SetTitle(const QString &aTitle)
{
    FTitle = aTitle;
    TitlePanel->setText(aTitle);
}

// FSQLDefinition keeps the text as it came, while the memo gets line feeds in place of carriage
// returns. The statements and descriptions here join their lines with CHAR(13) or \r, so without
// the replacement they would not reach the memo with line feeds.
void TDBDetailsLayout::SetSQLDefinition(const QString &aText)
{
    FSQLDefinition = aText;
    SQLDefMemo->setReadOnly(false);
    SQLDefMemo->setText(QString(aText).replace(u'\r', u'\n'));
    SQLDefMemo->setReadOnly(true);
}

// Returns the first column of the first row as text. No row, a NULL and an empty text all come
// back as an empty string, so a caller that must tell them apart needs another query.
QString TDBDetailsLayout::FirstValue(const QString &aSQL, const TEngineParams &aParams) const
{
    TvqDatabaseScope scope(FDatabaseName, QString());
    const TEngineResult r = scope.Connection().Query(aSQL, aParams);
    return r.Rows.isEmpty() ? QString() : r.Rows.first().value(0).toString();
}

// Collects the first column in the order of the rows, so sorting is up to the statement. A NULL
// gives an empty entry and is not skipped.
QStringList TDBDetailsLayout::FirstColumn(const QString &aSQL) const
{
    TvqDatabaseScope scope(FDatabaseName, QString());
    QStringList out;
    for (const QVariantList &row : scope.Connection().Query(aSQL).Rows)
        out << row.value(0).toString();
    return out;
}

// The grid is a child of this panel and is deleted with it. The group panel may be absent, hence
// the test before it is hidden.
TvqDataGrid *TDBDetailsLayout::MakeGrid(const QString &aName)
{
    auto *grid = new TvqDataGrid(this);
    grid->setObjectName(QString::fromLatin1(metaObject()->className()) + aName);
    if (grid->GroupPanel())
        grid->GroupPanel()->hide();
    return grid;
}

// The statement is passed as finished text, so a value inside it must already have been through
// Lit. The scope covers this call and ends on return.
void TDBDetailsLayout::RunGrid(TvqDataGrid *aGrid, const QString &aSQL) const
{
    // The catalog views answer for the session's current database.
    TvqDatabaseScope scope(FDatabaseName, QString());
    aGrid->SetSQLStr(aSQL);
}

// ---------------------------------------------------------------------------------------------
// TTableDetailsLayout

TTableDetailsLayout::TTableDetailsLayout(QWidget *aOwner)
    : TDBDetailsLayout(aOwner, QStringLiteral("TableDetailsLayout"))
{
    // The whole tree is built between BeginUpdate and EndUpdate. Groups are added in the order
    // they appear: tabs, splitter, definition.
    BeginUpdate();
    TvqLayoutGroup *side = AddPlainGroup(Root(), QStringLiteral("GroupDetailsSide"), true);
    TvqLayoutGroup *tabs = AddTabs(side, QStringLiteral("GroupTableTabs"));
    // Takes the grid pointer by reference because it fills the member itself. One caption yields
    // both names: "Columns" gives the grid suffix ColumnsGrid and the tab group GroupColumns.
    const auto tab = [this, tabs](TvqDataGrid *&aGrid, const QString &aCaption) {
        aGrid = MakeGrid(aCaption + QStringLiteral("Grid"));
        AddTab(tabs, aGrid, aCaption);
    };
    tab(ColumnsGrid, QStringLiteral("Columns"));
    tab(IndexesGrid, QStringLiteral("Indexes"));
    tab(ConstraintsGrid, QStringLiteral("Constraints"));
    tab(TriggersGrid, QStringLiteral("Triggers"));
    tab(DependenciesGrid, QStringLiteral("Dependencies"));
    TvqLayoutControl::AddSplitter(side, QStringLiteral("SplitterTableDetails"), false);
    AddDefinitionGroup(side);
    EndUpdate();
    // Called last, when the groups, tabs and splitters all exist under their names.
    LoadSettings();
}

// The entry point that loads this panel. IsView must already be right, because it chooses the
// catalog views and the tabs. With a blank name or no connection the new name is shown and no
// query runs.
void TTableDetailsLayout::SetDBObjectName(const QString &aName)
{
    TDBDetailsLayout::SetDBObjectName(aName);
    if (aName.trimmed().isEmpty() || !DBConnected)
        return;
    // The literal is for the grid statements; the two FirstValue calls below bind the raw aName,
    // since quoting it as well would make the quotes part of the value.
    const QString n = Lit(aName);
    // A view has no statements for these three grids further down, so their tabs are hidden for it
    // and shown again for the next table. The tabs are found by the group names AddTab made, and
    // one that is not found is passed over.
    for (const auto &[grid, caption] :
         {std::pair{ConstraintsGrid, "Constraints"}, std::pair{TriggersGrid, "Triggers"},
          std::pair{IndexesGrid, "Indexes"}})
        if (TvqLayoutElement *e = FindElement(QStringLiteral("Group") + QLatin1String(caption)))
            e->SetCodeHidden(IsView);
    // One arg call fills all three %1 marks. The brackets around the OR tests matter, because the
    // AND tests that follow, including the ParentType one added for a table, must apply to each of
    // them. The text is run further down, and just when the switch is on.
    const QString dependencies =
        QStringLiteral(
            " SELECT CONCAT(\"ParentName\", ' controls ', \"DependentParentName\") AS \"Dependency\", "
            "\"DependentName\", \"Type\" FROM Information.Dependencies WHERE (\"ParentName\" = %1 OR "
            "\"DependentName\" = %1 OR \"DependentParentName\" = %1) AND \"Type\" <> 'Column'")
            .arg(n);
    // A view takes its columns from ViewColumns, which are read with their Origin, and its
    // definition is the stored CreateSQL without a publish note.
    if (IsView) {
        RunGrid(ColumnsGrid,
                QStringLiteral(" SELECT \"Name\", \"Origin\", \"Type\", \"Length\" FROM "
                               "Information.ViewColumns WHERE \"ViewName\" = %1 ORDER BY \"OrdinalPos\" ")
                    .arg(n));
        SetSQLDefinition(
            FirstValue(QStringLiteral(" SELECT \"CreateSQL\" FROM Information.Views WHERE \"Name\" = :Name "),
                       {{QStringLiteral("Name"), aName}}));
    } else {
        // The inner COALESCE counts on CONCAT being NULL when one of its parts is. An index of
        // Type 'Unique' owned by constraint 'PK' shows "Unique (PK)"; one without an owner shows
        // just "Unique".
        RunGrid(IndexesGrid,
                QStringLiteral(" SELECT \"Name\", CONCAT(COALESCE(\"Type\", ''), COALESCE(CONCAT(' (', "
                               "\"OwnerConstraint\", ')'), '')) AS \"ConstraintType\", \"CreateSQL\" FROM "
                               "Information.Indexes WHERE \"TableName\" = %1 ORDER BY \"Name\" ")
                    .arg(n));
        RunGrid(TriggersGrid,
                QStringLiteral(" SELECT \"Name\", \"ActionTime\", \"ActionType\", \"Enabled\", "
                               "\"Definition\" FROM Information.Triggers WHERE \"TableName\" = %1 "
                               "ORDER BY \"Name\" ")
                    .arg(n));
        RunGrid(ConstraintsGrid,
                QStringLiteral(" SELECT \"EnforcingIndex\", \"TargetTable\", \"UpdateAction\", "
                               "\"DeleteAction\" FROM Information.Constraints WHERE \"TableName\" = "
                               "%1 ORDER BY \"EnforcingIndex\" ")
                    .arg(n));
        // Three expressions share the last column, each with a label when it is present: a column
        // with the default 0 and nothing else shows "DEFAULT: 0". The COALESCE around each part
        // keeps a missing one from turning the whole text NULL.
        RunGrid(ColumnsGrid,
                QStringLiteral(
                    " SELECT \"OrdinalPos\", \"Name\", \"Description\", \"Type\", \"Length\", "
                    "\"Nullable\", CONCAT(COALESCE(CONCAT('Generated: ', \"GenerateExpr\"), ''), "
                    "COALESCE(CONCAT('COMPUTED: ', \"ComputeExpr\"), ''), COALESCE(CONCAT('DEFAULT: ', "
                    "\"DefaultExpr\"), '')) AS \"GenerComptDefault\" FROM Information.TableColumns WHERE "
                    "\"TableName\" = %1 ORDER BY \"OrdinalPos\" ")
                    .arg(n));
        // Adds a publish note below the table's script. If PublishedOn or PublishID is NULL, the
        // joined note is NULL and "Not Published" takes its place. The CHAR(13) marks become line
        // breaks in SetSQLDefinition.
        SetSQLDefinition(FirstValue(
            QStringLiteral(
                " SELECT CONCAT(\"CreateSQL\", CHAR(13), COALESCE(CONCAT('Published: ', "
                "CAST(\"PublishedOn\" AS CHAR(20)), CHAR(13), 'PublishID: \"', CAST(\"PublishID\" AS "
                "CHAR(50)), '\"'), 'Not Published')) AS \"CreateSQL\" FROM Information.Tables WHERE "
                "\"Name\" = :Name "),
            {{QStringLiteral("Name"), aName}}));
    }
    // Comes last and has its own handler, so a failure here leaves the columns, indexes and
    // definition on show. The switch is then turned off, which spares later selections the same
    // failing query, in the routines panel as well.
    if (DBUtilDependenciesSwitch()) {
        try {
            RunGrid(DependenciesGrid,
                    IsView ? dependencies : dependencies + QStringLiteral(" AND \"ParentType\" = 'Table'"));
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Dependencies not shown from now on: ") + ExceptionMessage(e));
            DBUtilDependenciesSwitch() = false;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// TFunctionsLayout

TFunctionsLayout::TFunctionsLayout(QWidget *aOwner)
    : TDBDetailsLayout(aOwner, QStringLiteral("FunctionsLayout"))
{
    BeginUpdate();
    lbFunctions = new QListWidget(this);
    lbFunctions->setObjectName(QStringLiteral("lbFunctions"));
    lbProcedures = new QListWidget(this);
    lbProcedures->setObjectName(QStringLiteral("lbProcedures"));
    // The frame has no layout of its own: RebuildParameters places the labels and editors in it by
    // coordinates and sets its minimum height.
    pnlParameters = new QFrame(this);
    pnlParameters->setObjectName(QStringLiteral("pnlParameters"));
    // The cast is needed because setFrameShape belongs to QFrame and the member is declared with a
    // more general type.
    static_cast<QFrame *>(pnlParameters)->setFrameShape(QFrame::StyledPanel);
    pnlParameters->setMinimumWidth(200);
    // The button shares its parent with the parameter editors, so the clearing in
    // RebuildParameters has to pass it over.
    btnExecute = new QPushButton(QStringLiteral("Execute"), pnlParameters);
    btnExecute->setObjectName(QStringLiteral("btnExecute"));
    // Differs from the tags of the parameter editors, which count from 1 upwards.
    btnExecute->setProperty("tag", -2);
    connect(btnExecute, &QPushButton::clicked, this, &TFunctionsLayout::ExecuteClick);
    FuncDependenciesGrid = MakeGrid(QStringLiteral("DependenciesGrid"));

    TvqLayoutGroup *side = AddPlainGroup(Root(), QStringLiteral("GroupFunctionsSide"), true);
    TvqLayoutGroup *column = AddPlainGroup(side, QStringLiteral("GroupFunctionsColumn"), false);
    TvqLayoutGroup *tabs = AddTabs(column, QStringLiteral("GroupFunctionTabs"));
    AddTab(tabs, lbFunctions, QStringLiteral("Functions"));
    AddTab(tabs, lbProcedures, QStringLiteral("Procedures"));
    AddItem(column, QStringLiteral("ItemParameters"), pnlParameters, QStringLiteral("Parameters: "), true);
    TvqLayoutControl::AddSplitter(column, QStringLiteral("SplitterParameters"), true);
    TvqLayoutGroup *deps =
        AddGroup(column, QStringLiteral("GroupDependencies"), QStringLiteral("Dependencies"));
    deps->FillHeight = true;
    AddItem(deps, QStringLiteral("ItemDependencies"), FuncDependenciesGrid, QString(), false)->FillHeight =
        true;
    TvqLayoutControl::AddSplitter(side, QStringLiteral("SplitterFunctions"), false);
    AddDefinitionGroup(side);
    EndUpdate();

    // Builds the same menu for either list. aFunction is captured by value in the actions, because
    // they run long after this lambda has returned.
    const auto menu = [this](QListWidget *aList, bool aFunction) {
        auto *m = new TvqPopupMenu(aList);
        const QString kind = aFunction ? QStringLiteral("Function") : QStringLiteral("Procedure");
        m->AddItem(
            QStringLiteral("Create ") + kind,
            [this, aFunction](QObject *) { aFunction ? CreateFunctionClick() : CreateProcedureClick(); },
            QString(), 4);
        m->AddItem(
            QStringLiteral("Alter ") + kind, [this, aFunction](QObject *) { AlterClick(aFunction); },
            QString(), 16);
        m->AddItem(
            QStringLiteral("Drop ") + kind, [this, aFunction](QObject *) { DropClick(aFunction); }, QString(),
            220);
        m->AddSpacer();
        QAction *run = m->AddItem(
            QStringLiteral("Execute ") + kind, [this](QObject *) { ExecuteClick(); }, QString(), 30);
        // Checked each time the menu opens, since the choice changes in between. The entry is for
        // a chosen routine with an empty FParams, which also counts a function's Result row; a
        // routine with values to fill in is run with the button beside them.
        connect(m, &QMenu::aboutToShow, this,
                [this, run] { run->setEnabled(!SelectedProcedure.isEmpty() && FParams.isEmpty()); });
        aList->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is the context object of the connection, so the connection ends when the menu
        // is deleted. The position arrives in viewport coordinates and has to be mapped to the
        // screen for popup.
        connect(aList, &QWidget::customContextMenuRequested, m,
                [m, aList](const QPoint &aPos) { m->popup(aList->viewport()->mapToGlobal(aPos)); });
        return m;
    };
    pmFunctions = menu(lbFunctions, true);
    pmProcedures = menu(lbProcedures, false);
    for (QListWidget *list : {lbFunctions, lbProcedures}) {
        connect(list, &QListWidget::itemClicked, this, [this, list] { ItemChosen(list); });
        // Follows the arrow keys. The focus test is there because filling a list also changes its
        // current row; FillLists calls ItemChosen itself, and without the test the same details
        // could be loaded twice.
        connect(list, &QListWidget::currentRowChanged, this, [this, list](int) {
            if (list->hasFocus())
                ItemChosen(list);
        });
    }
    LoadSettings();
}

// The base call must come first, because FillLists queries the database named in FDatabaseName.
void TFunctionsLayout::SetDatabaseName(const QString &aName)
{
    TDBDetailsLayout::SetDatabaseName(aName);
    FillLists();
}

// Clears before it tests the connection, so a disconnected panel shows empty lists and not the
// routines of the former database. The first function is chosen at once; with no functions nothing
// is chosen here and the procedures wait for a click.
void TFunctionsLayout::FillLists()
{
    lbFunctions->clear();
    lbProcedures->clear();
    if (!DBConnected)
        return;
    lbFunctions->addItems(
        FirstColumn(QStringLiteral(" SELECT \"Name\" FROM Information.Functions ORDER BY \"Name\" ")));
    lbProcedures->addItems(
        FirstColumn(QStringLiteral(" SELECT \"Name\" FROM Information.Procedures ORDER BY \"Name\" ")));
    if (lbFunctions->count() > 0) {
        lbFunctions->setCurrentRow(0);
        ItemChosen(lbFunctions);
    }
}

// The one place where a routine is chosen. It sets SelectedList and SelectedProcedure, which
// CatalogParams and ExecuteClick read, then loads the definition and dependencies and finally
// rebuilds the editors. Other code should come through here, so that the shown parameters belong
// to the selected routine.
void TFunctionsLayout::ItemChosen(QListWidget *aList)
{
    // The value does double duty: it is compared to tell functions from procedures, and it is the
    // name of the catalog view queried below. Its two spellings must therefore stay as they are.
    SelectedList = aList == lbFunctions ? QStringLiteral("Functions") : QStringLiteral("Procedures");
    if (aList->count() == 0)
        return;
    // A list with entries but no current row falls back to the first one, so currentItem() below
    // is not null.
    if (aList->currentRow() < 0)
        aList->setCurrentRow(0);
    SelectedProcedure = aList->currentItem()->text();
    SetDBObjectName(SelectedProcedure);
    // The view name is an identifier and goes into the text; the routine name is bound. NULLIF
    // turns an empty description into NULL, which makes the joined block NULL and leaves the
    // DESCRIPTION heading out. The four quotes in a row are SQL for a single quote character.
    SetSQLDefinition(FirstValue(
        QStringLiteral(
            " SELECT CONCAT(COALESCE(\"Definition\", ''), COALESCE(CONCAT(CHAR(13), CHAR(13), "
            "'DESCRIPTION', CHAR(13), '''', NULLIF(\"Description\", ''), ''''), '')) FROM Information.%1 "
            "WHERE \"Name\" = :Name ")
            .arg(Name(SelectedList)),
        {{QStringLiteral("Name"), SelectedProcedure}}));
    // Cuts the plural: "Functions" gives "Function" and "Procedures" gives "Procedure". The result
    // filters the dependencies, with both sides in upper case so that letter case does not matter,
    // and completes the button's caption.
    const QString kind = SelectedList.left(SelectedList.size() - 1);
    // The handler sits here so that a failed query does not keep the button's caption and the
    // parameter editors below from being set for the new routine.
    if (DBUtilDependenciesSwitch()) {
        try {
            RunGrid(
                FuncDependenciesGrid,
                QStringLiteral(" SELECT \"DependentParentName\" AS \"Controls\", \"DependentName\" AS "
                               "\"Dependency\", CONCAT(COALESCE(\"DependentParentType\", ''), ' ', "
                               "\"DependentType\") AS \"DependentType\" FROM Information.Dependencies WHERE "
                               "\"Name\" = %1 AND UPPER(\"Type\") = UPPER(%2) ")
                    .arg(Lit(SelectedProcedure), Lit(kind)));
        } catch (const std::exception &e) {
            DebugLog(QStringLiteral("Dependencies not shown from now on: ") + ExceptionMessage(e));
            DBUtilDependenciesSwitch() = false;
        }
    }
    // The parameters are rebuilt after SelectedList and SelectedProcedure are set, because the
    // catalog lookup depends on both.
    btnExecute->setText(QStringLiteral("Execute ") + kind);
    RebuildParameters();
}

// Chooses the editor for a type name, whatever its letter case. A width of -1 is a mark, not a
// size: RebuildParameters replaces it with the space left in the panel. A new kind needs a branch
// there, and in the reading and writing chains of ExecuteClick.
TFunctionsLayout::TParamEditor TFunctionsLayout::EditorFor(const QString &aCatalogType)
{
    const QString t = aCatalogType.toLower();
    if (t == QLatin1String("char") || t == QLatin1String("varchar"))
        return {QStringLiteral("Text"), -1, 0, 0};
    if (t == QLatin1String("smallint") || t == QLatin1String("integer") || t == QLatin1String("bigint"))
        return {QStringLiteral("Spin"), 100, 0, 0};
    if (t == QLatin1String("boolean"))
        return {QStringLiteral("Check"), 50, 0, 6};
    if (t == QLatin1String("float") || t == QLatin1String("decimal"))
        return {QStringLiteral("Calc"), 100, 0, 0};
    if (t == QLatin1String("date") || t == QLatin1String("timestamp"))
        return {QStringLiteral("Date"), 120, 0, 0};
    if (t == QLatin1String("clob"))
        return {QStringLiteral("Memo"), -1, 30, 0};
    // An unlisted type, such as time, gets an empty Kind. RebuildParameters then makes no editor
    // and tells the user.
    return {};
}

// Lists the parameters in catalog order, since the arguments of a function call are later passed
// by position. A function gets one more row at the end for its return value.
QList<TFunctionsLayout::TParamRow> TFunctionsLayout::CatalogParams() const
{
    QList<TParamRow> out;
    TvqDatabaseScope scope(FDatabaseName, QString());
    TCatalog catalog(scope.Connection());
    const std::optional<TCatalogRoutine> routine = SelectedList == QLatin1String("Functions")
                                                       ? catalog.Function(SelectedProcedure)
                                                       : catalog.Procedure(SelectedProcedure);
    // A routine the catalog does not find gives an empty list, which the panel shows as a routine
    // without parameters.
    if (!routine)
        return out;
    for (const TCatalogParam &p : routine->Params)
        out.append({p.Name, p.Type,
                    p.Mode == TCatalogParamMode::In    ? QStringLiteral("IN")
                    : p.Mode == TCatalogParamMode::Out ? QStringLiteral("OUT")
                                                       : QStringLiteral("INOUT")});
    // The row is named "Result" because ExecuteClick stores a function's value under that key and
    // looks it up by row name. Its RESULT mode keeps it out of the arguments.
    if (routine->IsFunction) {
        // TypeName gets the bare type and the full declaration. From "DECIMAL(19,4)" the part
        // before the bracket gives "decimal"; a type without a bracket is taken whole.
        const QString declared = routine->ReturnType;
        out.append({QStringLiteral("Result"),
                    TCatalog::TypeName(declared.section(u'(', 0, 0).trimmed().toLower(), declared),
                    QStringLiteral("RESULT")});
    }
    return out;
}

// Replaces the editors with a set for the selected routine. FParams and the editors are made
// together here, and ExecuteClick relies on the two matching by index.
void TFunctionsLayout::RebuildParameters()
{
    // ExecuteClick disables the button after it has shown a procedure's rows; choosing a routine
    // makes it usable again.
    btnExecute->setEnabled(true);
    // Measured from the right edge: a panel 600 wide puts the button at 392. At the minimum width
    // of 200 the result would be -8, so it is held at 0.
    btnExecute->setGeometry(qMax(0, pnlParameters->width() - 208), 8, 150, 25);
    // Just direct children are listed, because deleting an editor also deletes the widgets inside
    // it, and those would be dangling pointers in a deeper list. They are deleted at once and not
    // later, since the new editors reuse the names Param1, Param2 and so on. This must therefore
    // not be called from a signal of one of these editors.
    for (QWidget *w : pnlParameters->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != btnExecute)
            delete w;
    FParams = SelectedProcedure.isEmpty() ? QList<TParamRow>() : CatalogParams();
    if (!FParams.isEmpty()) {
        auto *header = new QLabel(QStringLiteral("Parameters:"), pnlParameters);
        header->setGeometry(10, 4, 180, 16);
        header->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *values = new QLabel(QStringLiteral("Values:"), pnlParameters);
        values->move(200, 4);
        auto *bevel = new QFrame(pnlParameters);
        bevel->setFrameShape(QFrame::HLine);
        bevel->setGeometry(110, 22, 140, 2);
    }
    int top = 38;
    int extra = 0;
    // The lower limit keeps stretched editors usable: 460 less the 260 taken off below leaves 200.
    // A panel 600 wide gives them 340.
    const int panelWidth = qMax(460, pnlParameters->width());
    for (int i = 0; i < FParams.size(); ++i) {
        const TParamRow &p = FParams.at(i);
        auto *label = new QLabel(p.Name + u':', pnlParameters);
        label->setGeometry(10, top + 4, 180, 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const TParamEditor kind = EditorFor(p.Type);
        // INOUT is not counted as output: its editor stays open for a value, and the same editor
        // receives the result afterwards.
        const bool output = p.Mode == QLatin1String("OUT") || p.Mode == QLatin1String("RESULT");
        QWidget *editor = nullptr;
        if (kind.Kind == QLatin1String("Text"))
            editor = new QLineEdit(pnlParameters);
        else if (kind.Kind == QLatin1String("Spin")) {
            auto *spin = new QSpinBox(pnlParameters);
            // A new QSpinBox accepts 0 to 99, which would cut down both the values typed and the
            // results written back.
            spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            editor = spin;
        } else if (kind.Kind == QLatin1String("Check"))
            editor = new QCheckBox(pnlParameters);
        else if (kind.Kind == QLatin1String("Calc")) {
            auto *calc = new QDoubleSpinBox(pnlParameters);
            // QDoubleSpinBox starts with a range up to 99.99 and two decimals. With four decimals
            // a result of 1.23456 is shown as 1.2346.
            calc->setRange(-1e15, 1e15);
            calc->setDecimals(4);
            editor = calc;
        } else if (kind.Kind == QLatin1String("Date")) {
            auto *date = new QDateEdit(QDate::currentDate(), pnlParameters);
            date->setCalendarPopup(true);
            editor = date;
        } else if (kind.Kind == QLatin1String("Memo"))
            editor = new QPlainTextEdit(pnlParameters);
        // The label and the row's height stay, so the other rows keep their places, but no widget
        // gets this index. ExecuteClick then finds none and passes an empty QVariant if the
        // parameter is an input.
        if (!editor) {
            Tell(Format(QStringLiteral("Parameter passed which cannot be processed: \"%s\""), {p.Name}));
            top += 32;
            continue;
        }
        // The name links an editor to its row in FParams: row 0 is Param1, row 1 is Param2.
        // ExecuteClick searches by this name both to read the arguments and to write the results.
        editor->setObjectName(QStringLiteral("Param") + QString::number(i + 1));
        editor->setProperty("tag", i + 1);
        const int width = kind.Width < 0 ? panelWidth - 260 : kind.Width;
        const int height = kind.Kind == QLatin1String("Memo") ? 50 : 21;
        editor->setGeometry(200, top + kind.TopOffset, width, height);
        // A check box has no read-only state, so it is disabled. The other editors have a readOnly
        // property, which still lets the user select and copy the value.
        if (output) {
            if (auto *check = qobject_cast<QCheckBox *>(editor))
                check->setEnabled(false);
            else {
                editor->setProperty("readOnly", true);
                editor->setStyleSheet(QStringLiteral("background-color: silver;"));
            }
        }
        editor->show();
        label->show();
        top += 32 + kind.ExtraHeight;
        extra += kind.ExtraHeight;
    }
    // Three rows with no extra height need 3 * 32 + 0 + 50 = 146, which covers the last row's end
    // at 38 + 96 = 134.
    pnlParameters->setMinimumHeight(int(FParams.size()) * 32 + extra + 50);
    // Children added to a parent that is already visible stay hidden until they are shown. This
    // also reaches the headings, the line and the labels of rows without an editor.
    for (QWidget *w : pnlParameters->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->show();
}

// Reads the editors, asks, runs the routine in its database and writes the results into the same
// editors. A function runs as a SELECT of its value; a procedure is called and may also return
// rows, which go to the management window.
void TFunctionsLayout::ExecuteClick()
{
    if (SelectedProcedure.isEmpty())
        return;
    // Override cursors form a stack, so each set needs its own restore. The pointer is restored
    // before the question and set again after it, and each way out, the handler included, takes
    // one level off.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The inputs are gathered in two forms: by position for the SELECT of a function, by name
        // for the procedure call.
        QVariantList inArgs;
        TEngineParams named;
        for (int i = 0; i < FParams.size(); ++i) {
            const TParamRow &p = FParams.at(i);
            // OUT and RESULT rows have nothing to pass. They are skipped here but keep their
            // index, so the editor names still fit.
            if (p.Mode != QLatin1String("IN") && p.Mode != QLatin1String("INOUT"))
                continue;
            // Stays an invalid QVariant when the row has no editor, because the casts of a null
            // pointer below all fail. The argument is still added, which keeps the later ones in
            // their positions.
            QVariant value;
            QWidget *w =
                pnlParameters->findChild<QWidget *>(QStringLiteral("Param") + QString::number(i + 1));
            if (auto *e = qobject_cast<QLineEdit *>(w))
                value = e->text();
            else if (auto *s = qobject_cast<QSpinBox *>(w))
                value = s->value();
            else if (auto *c = qobject_cast<QCheckBox *>(w))
                value = c->isChecked();
            else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
                value = d->value();
            else if (auto *de = qobject_cast<QDateEdit *>(w))
                value = de->date();
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                value = m->toPlainText();
            inArgs << value;
            named.insert(p.Name, value);
        }
        QApplication::restoreOverrideCursor();
        // The number shown is the count of rows, outputs included: a function with two inputs is
        // announced with 3, because its Result row counts.
        const bool go =
            Ask(Format(QStringLiteral("Function / Procedure Prepared. \r(%d parameters)\rAre you sure "
                                      "you want to continue?"),
                       {int(FParams.size())}));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (!go) {
            QApplication::restoreOverrideCursor();
            return;
        }
        // Taken after the question has been answered, so the duration does not include the time
        // the user spent on it.
        const QDateTime started = QDateTime::currentDateTime();
        QVariantMap outputs;
        QList<TEngineResult> results;
        {
            TvqDatabaseScope scope(FDatabaseName, QString());
            // The placeholders are numbered, so they do not depend on how the parameters are
            // named. Two inputs give SELECT name(:p0,:p1) AS "Result", and none gives an empty
            // pair of brackets.
            if (SelectedList == QLatin1String("Functions")) {
                QStringList marks;
                TEngineParams args;
                for (int i = 0; i < inArgs.size(); ++i) {
                    marks << QStringLiteral(":p%1").arg(i);
                    args.insert(QStringLiteral("p%1").arg(i), inArgs.at(i));
                }
                const TEngineResult r =
                    scope.Connection().Query(QStringLiteral("SELECT %1(%2) AS \"Result\"")
                                                 .arg(Name(SelectedProcedure), marks.join(u',')),
                                             args);
                // Both value(0) calls accept an index out of range, so an answer without rows
                // leaves an empty value instead of failing.
                outputs.insert(QStringLiteral("Result"), r.Rows.value(0).value(0));
            } else {
                // The outputs are looked up by parameter name below, so the keys of OutParams have
                // to match the names that CatalogParams read.
                const TEngineProcResult r = scope.Connection().CallProcedure(SelectedProcedure, named);
                outputs = r.OutParams;
                results = r.Results;
            }
        }
        for (int i = 0; i < FParams.size(); ++i) {
            const TParamRow &p = FParams.at(i);
            if (p.Mode == QLatin1String("IN"))
                continue;
            // A name missing from the outputs gives an empty value: a blank text, 0 or an unticked
            // box. For a check box, "1" and "true" in any letter case tick it, and other texts
            // clear it.
            const QVariant v = outputs.value(p.Name);
            QWidget *w =
                pnlParameters->findChild<QWidget *>(QStringLiteral("Param") + QString::number(i + 1));
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setText(v.toString());
            else if (auto *s = qobject_cast<QSpinBox *>(w))
                s->setValue(v.toInt());
            else if (auto *c = qobject_cast<QCheckBox *>(w))
                c->setChecked(v.toString() == QLatin1String("1") ||
                              v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
            else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
                d->setValue(v.toDouble());
            else if (auto *de = qobject_cast<QDateEdit *>(w))
                de->setDate(v.toDate());
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                m->setPlainText(v.toString());
        }
        ShowTimedMessage(
            Format(QStringLiteral("Completed in %s"),
                   {TvqFrameworkFunctions::DurationIntervalMessage(started, QDateTime::currentDateTime())}));
        QApplication::restoreOverrideCursor();
        // Points into results, which must therefore live until ShowResultRows has returned.
        const TEngineResult *rows = nullptr;
        // Takes the first result that is a row set. HasRows says that there is such a set, not
        // that it holds records; an empty one is found here and reported below.
        for (const TEngineResult &r : results)
            if (r.HasRows()) {
                rows = &r;
                break;
            }
        if (SelectedList == QLatin1String("Procedures") && rows) {
            if (rows->Rows.isEmpty()) {
                Tell(QStringLiteral("Procedure did not return any records"));
            } else if (TfrmDBManagementUtility *u = LatestDBManagementUtility()) {
                // Stays disabled until a routine is chosen again, when RebuildParameters enables
                // it.
                btnExecute->setEnabled(false);
                u->ShowResultRows(QStringLiteral("Stored Procedure: \"") + SelectedProcedure + u'"', *rows);
            }
        }
    } catch (const std::exception &e) {
        // Takes off the wait cursor before the message is shown, so the user does not answer it
        // under a busy pointer.
        QApplication::restoreOverrideCursor();
        Tell(Format(QStringLiteral("Sorry %s \"%s\" failed ...\rERROR: \r%s"),
                    {SelectedList, SelectedProcedure, ExceptionMessage(e)}));
    }
}

// Collects a name and a result type and writes a skeleton into the editor. The parameters and the
// body are left as marks for the developer, so the text cannot be run as it stands.
void TFunctionsLayout::CreateFunctionClick()
{
    TvqDataEntryForm form(this, QString(), QString());
    form.AddItem(QStringLiteral("FunctionName"), QString(), detString);
    form.AddListItem(QStringLiteral("ResultDataType"),
                     QStringLiteral("BOOLEAN, CLOB, DATE, \"DECIMAL(19, 4)\", \"FLOAT(7,2)\", INTEGER, TIME, "
                                    "TIMESTAMP, VARCHAR(20), VARCHAR(100), VARCHAR(500), "));
    if (!RunEntryForm(form))
        return;
    const QString name = Entered(form, QStringLiteral("FunctionName"));
    const QString picked = Entered(form, QStringLiteral("ResultDataType"));
    // A blank name or type ends the action without a message, the same as a cancelled form.
    if (name.isEmpty() || picked.isEmpty())
        return;
    // The server's name for a long text.
    const QString type = picked == QLatin1String("CLOB") ? QStringLiteral("LONGTEXT") : picked;
    // Both values go into one arg call, so a %2 inside the typed name is not taken for a mark. The
    // type fills two places: RETURNS and the DECLARE of Result.
    AddToUtilitySQL(
        QStringLiteral("-- Create Function auto-generated script\rCREATE FUNCTION %1(<ParamDefinitions>) "
                       "\r  RETURNS %2 \rBEGIN\r  DECLARE Result %2; \r--TODO: Add body of function code "
                       "here: \r--SET Result = ; \rRETURN Result; \rEND ")
            .arg(Name(name), type));
}

void TFunctionsLayout::CreateProcedureClick()
{
    TvqGlobalDialogs *d = Dialogs();
    if (!d)
        return;
    const std::optional<QString> name =
        d->GetStringInputOrCancel(QString(), QStringLiteral("Please enter procedure name"));
    // A cancelled input is an empty optional and a confirmed blank is an empty text; both end
    // here. The name is trimmed again when it is used, so outer blanks never reach the script.
    if (!name || name->trimmed().isEmpty())
        return;
    AddToUtilitySQL(
        QStringLiteral("CREATE PROCEDURE %1(<ParamDefinitions>) \rBEGIN\r--TODO: Add body of function "
                       "code here: \rEND ")
            .arg(Name(name->trimmed())));
}

// Works on the current row of the list whose menu was used, not on SelectedProcedure, so it fits
// the clicked list even when the last choice was made in the other one.
void TFunctionsLayout::AlterClick(bool aFunction)
{
    QListWidget *list = aFunction ? lbFunctions : lbProcedures;
    if (list->count() == 0 || !list->currentItem()) {
        Tell(aFunction ? QStringLiteral("No function has been selected, cannot proceed.")
                       : QStringLiteral("No procedure has been selected, cannot proceed."));
        return;
    }
    // The server changes a routine's body only by replacing it.
    QString create =
        FirstValue(QStringLiteral(" SELECT \"CreateSQL\" FROM Information.%1 WHERE \"Name\" = :Name ")
                       .arg(aFunction ? QStringLiteral("Functions") : QStringLiteral("Procedures")),
                   {{QStringLiteral("Name"), list->currentItem()->text()}});
    // "CREATE " has seven characters, so the insertion turns CREATE FUNCTION f into CREATE OR
    // REPLACE FUNCTION f. A text that starts in another way is passed on unchanged.
    if (create.startsWith(QLatin1String("CREATE ")))
        create.insert(7, QStringLiteral("OR REPLACE "));
    AddToUtilitySQL(create);
}

// Drops the current routine of the given list at once, after a question. The entry leaves the list
// just when the statement has succeeded, so the list keeps matching the database.
void TFunctionsLayout::DropClick(bool aFunction)
{
    QListWidget *list = aFunction ? lbFunctions : lbProcedures;
    if (!list->currentItem())
        return;
    const QString name = list->currentItem()->text();
    if (!Ask(Format(aFunction
                        ? QStringLiteral(
                              "DROP Function \"%s\". Are You Sure?\rOperation cannot be reversed. If "
                              "the table has any dependencies the deletion will fail with an error message")
                        : QStringLiteral(
                              "DROP Procedure \"%s\". Are You Sure?\rOperation cannot be reversed. If "
                              "the table has any dependencies the deletion will fail with an error message"),
                    {name})))
        return;
    const QString sql =
        (aFunction ? QStringLiteral("DROP FUNCTION %1 ") : QStringLiteral("DROP PROCEDURE %1 "))
            .arg(Name(name));
    // Declared outside the block so that the outcome outlives the scope, which closes before the
    // message and the list change.
    bool done = false;
    {
        TvqDatabaseScope scope(FDatabaseName, QString());
        done = ExecSQLChecked(sql);
    }
    if (!done)
        return;
    ShowTimedMessage(QStringLiteral("Operation complete"));
    // takeItem hands the entry over to the caller, and without the delete it would leak.
    delete list->takeItem(list->currentRow());
}

// ---------------------------------------------------------------------------------------------
// TDatabaseLayout

TDatabaseLayout::TDatabaseLayout(QWidget *aOwner) : TDBDetailsLayout(aOwner, QStringLiteral("DatabaseLayout"))
{
    SetTitle(QStringLiteral("System Management"));
    BeginUpdate();
    lbLocalStores = new QListWidget(this);
    lbLocalStores->setObjectName(QStringLiteral("lbLocalStores"));
    lbLocalStores->setProperty("tag", 0);
    lbRemoteStores = new QListWidget(this);
    lbRemoteStores->setObjectName(QStringLiteral("lbRemoteStores"));
    lbRemoteStores->setProperty("tag", 1);
    FilesGrid = MakeGrid(QStringLiteral("FilesGrid"));
    // The file actions work on one file, the current record of the grid's query, so selecting
    // several rows would promise more than they do.
    FilesGrid->GridView()->setSelectionMode(QAbstractItemView::SingleSelection);
    JobsGrid = MakeGrid(QStringLiteral("JobsGrid"));

    TvqLayoutGroup *side = AddPlainGroup(Root(), QStringLiteral("GroupStoresSide"), true);
    TvqLayoutGroup *tabs = AddTabs(side, QStringLiteral("GroupStoreTabs"));
    AddTab(tabs, lbLocalStores, QStringLiteral("Local Stores"));
    AddTab(tabs, lbRemoteStores, QStringLiteral("Remote Stores"));
    TvqLayoutControl::AddSplitter(side, QStringLiteral("SplitterStores"), false);
    TvqLayoutGroup *files =
        AddGroup(side, QStringLiteral("GroupFilesInStore"), QStringLiteral("Files in Store"));
    files->FillHeight = true;
    AddItem(files, QStringLiteral("ItemFilesInStore"), FilesGrid, QString(), false)->FillHeight = true;
    TvqLayoutControl::AddSplitter(side, QStringLiteral("SplitterFiles"), false);
    AddDefinitionGroup(side);
    TvqLayoutControl::AddSplitter(Root(), QStringLiteral("SplitterJobs"), true);
    TvqLayoutGroup *jobs = AddGroup(Root(), QStringLiteral("GroupJobs"), QStringLiteral("Jobs"));
    jobs->FillHeight = true;
    AddItem(jobs, QStringLiteral("ItemJobs"), JobsGrid, QString(), false)->FillHeight = true;
    EndUpdate();

    // One menu serves both store lists, so its actions cannot tell from the menu which list was
    // clicked; SelectedList tells them.
    pmStoreList = new TvqPopupMenu(this);
    pmStoreList->AddItem(
        QStringLiteral("Refresh Stores Lists"),
        [this](QObject *) {
            FillStoreLists();
            ShowTimedMessage(QStringLiteral("Lists refreshed"));
        },
        QString(), 48);
    pmStoreList->AddItem(
        QStringLiteral("Empty Store"), [this](QObject *) { EmptyStoreClick(); }, QString(), 105);
    pmStoreList->AddItem(QStringLiteral("Delete \"OLD\" files in store"),
                         [this](QObject *) { DeleteOldFilesClick(); });
    pmStoreList->AddItem(
        QStringLiteral("Create Store"), [this](QObject *) { CreateStoreClick(); }, QString(), 4);
    pmStoreList->AddSpacer();
    pmStoreList->AddItem(
        QStringLiteral("Drop Store"), [this](QObject *) { DropStoreClick(); }, QString(), 177);
    pmFiles = new TvqPopupMenu(this);
    pmFiles->AddItem(
        QStringLiteral("Delete Selected File"), [this](QObject *) { DeleteFileClick(); }, QString(), 220);
    pmFiles->AddSpacer();
    pmFiles->AddItem(
        QStringLiteral("Copy Selected File to a new store"), [this](QObject *) { CopyFileClick(); },
        QString(), 12);
    pmFiles->AddItem(
        QStringLiteral("Copy Name of File to Clipboard"), [this](QObject *) { CopyFileNameClick(); },
        QString(), 12);
    pmFiles->AddItem(
        QStringLiteral("Rename selected File"), [this](QObject *) { RenameFileClick(); }, QString(), 16);
    pmJobs = new TvqPopupMenu(this);
    pmJobs->AddItem(
        QStringLiteral("Create New Job"), [this](QObject *) { CreateJobClick(); }, QString(), 4);
    pmJobs->AddSpacer();
    pmJobs->AddItem(
        QStringLiteral("Drop Selected Job"), [this](QObject *) { DropJobClick(); }, QString(), 177);

    for (QListWidget *list : {lbLocalStores, lbRemoteStores}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &aPos) {
            // Has to be set before the popup: CreateStoreClick chooses between a local and a
            // remote store by it, and DropStoreClick takes the store from it. SelectedStore is not
            // touched; it stays with the store whose files StoreChosen loaded.
            SelectedList = list;
            pmStoreList->popup(list->viewport()->mapToGlobal(aPos));
        });
        connect(list, &QListWidget::itemClicked, this, [this, list] { StoreChosen(list); });
    }
    for (const auto &[grid, menu] : {std::pair{FilesGrid, pmFiles}, std::pair{JobsGrid, pmJobs}}) {
        grid->GridView()->setContextMenuPolicy(Qt::CustomContextMenu);
        // The names of a structured binding cannot be captured by a lambda before C++20, so plain
        // copies of the pointers are made for the one below.
        TvqPopupMenu *m = menu;
        TvqDataGrid *g = grid;
        connect(g->GridView(), &QWidget::customContextMenuRequested, m,
                [m, g](const QPoint &aPos) { m->popup(g->GridView()->viewport()->mapToGlobal(aPos)); });
    }
    connect(JobsGrid->GridView(), &QAbstractItemView::clicked, this, [this] { JobChosen(); });
    LoadSettings();
}

// The lists are cleared before the connection test, so stores of the former database do not stay
// on show when nothing is connected.
void TDatabaseLayout::SetDatabaseName(const QString &aName)
{
    TDBDetailsLayout::SetDatabaseName(aName);
    lbLocalStores->clear();
    lbRemoteStores->clear();
    if (!DBConnected)
        return;
    LoadJobsGrid();
    FillStoreLists();
}

// Details joins the parts of the schedule that are present, each with its own separator. A job
// with Type 'Weekly' and Days 'Mon' and nothing more shows "Weekly. Mon ". DropJobClick runs this
// again to refresh the grid.
void TDatabaseLayout::LoadJobsGrid()
{
    RunGrid(JobsGrid,
            QStringLiteral(
                " SELECT \"Name\", \"Version\", \"StartDate\", \"EndDate\", CONCAT(COALESCE(CONCAT(\"Type\", "
                "'. '), ''), COALESCE(CONCAT(\"Interval\", ' '), ''), COALESCE(CONCAT(\"Days\", ' '), ''), "
                "COALESCE(CONCAT('DayNum: ', \"DayNumber\", ' '), ''), COALESCE(\"Months\", '')) AS "
                "\"Details\", \"StartTime\", \"EndTime\", \"LastRun\", \"NextRun\", \"Enabled\" FROM "
                "Configuration.Jobs ORDER BY \"Name\" "));
}

// Timeout decides the list: NULL means local and a value above 0 means remote, so a store with 0
// appears in neither. The script from CreateStoreClick fits this rule: it writes 180 for a remote
// store and leaves the column out for a local one.
void TDatabaseLayout::FillStoreLists()
{
    lbLocalStores->clear();
    lbRemoteStores->clear();
    if (!DBConnected)
        return;
    lbLocalStores->addItems(FirstColumn(QStringLiteral(
        " SELECT \"Name\" FROM Configuration.Stores WHERE \"Timeout\" IS NULL ORDER BY \"Name\" ")));
    lbRemoteStores->addItems(FirstColumn(QStringLiteral(
        " SELECT \"Name\" FROM Configuration.Stores WHERE \"Timeout\" > 0 ORDER BY \"Name\" ")));
}

// Reads the current record of the grid's query. No query, a closed one and an empty one all give
// an empty name, which the callers treat as nothing chosen.
QString TDatabaseLayout::SelectedJobName() const
{
    TvqQuery *q = JobsGrid->Q();
    return q && q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("Name"))->AsString() : QString();
}

// Shows the script of the clicked job in the memo that also serves the stores; whichever was
// clicked last is shown. With no job the memo keeps its text.
void TDatabaseLayout::JobChosen()
{
    const QString job = SelectedJobName();
    if (!job.isEmpty())
        SetSQLDefinition(FirstValue(
            QStringLiteral(" SELECT \"CreateSQL\" FROM Configuration.Jobs WHERE \"Name\" = :Name "),
            {{QStringLiteral("Name"), job}}));
}

// Makes the clicked store the current one: sets SelectedStore, describes the store in the memo,
// points the session at it and lists its files. SelectedStore and the file grid must change
// together, because the file actions take the store from one and the file from the other.
void TDatabaseLayout::StoreChosen(QListWidget *aList)
{
    if (aList->count() == 0 || !aList->currentItem())
        return;
    SelectedList = aList;
    SelectedStore = aList->currentItem()->text();
    ShowTimedMessage(QStringLiteral("Loading Store Details"));
    TvqDatabaseScope scope(FDatabaseName, QString());
    const TEngineResult r =
        scope.Connection().Query(QStringLiteral("SELECT \"Path\", \"Address\", \"Port\", \"Timeout\" FROM "
                                                "Configuration.Stores WHERE \"Name\" = :Name"),
                                 {{QStringLiteral("Name"), SelectedStore}});
    // If the store's row has gone since the list was filled, this is an empty list. Its values
    // then count as NULL, so the store is described as local with the path "nil".
    const QVariantList row = r.Rows.value(0);
    // Puts a given word in place of a NULL; an empty text that is not NULL is kept as it is.
    const auto or_ = [](const QVariant &v, const QString &aNone) {
        return v.isNull() ? aNone : v.toString();
    };
    // The same rule as in FillStoreLists, so the description agrees with the tab the store is
    // listed on.
    const bool local = row.value(3).isNull();
    const QString source = local ? QStringLiteral("Local Path: ") + or_(row.value(0), QStringLiteral("nil"))
                                 : or_(row.value(1), QStringLiteral("nil")) + QStringLiteral(" Port: ") +
                                       or_(row.value(2), QStringLiteral("nil"));
    // A text for reading, not a script. The source and the timeout come from the row; the host,
    // compression and ping lines are fixed.
    const QString description = QStringLiteral("Source: ") + source +
                                QStringLiteral("\rHost/Service: nil / nil") +
                                QStringLiteral("\rCompression: none.") + QStringLiteral("\rTimeout: ") +
                                or_(row.value(3), QStringLiteral("none.")) + QStringLiteral("\rPing: no.") +
                                QStringLiteral("\rPingInterval: none.");
    SetSQLDefinition(description);
    if (!description.contains(QLatin1String("Local Path")))
        ShowTimedMessage(QStringLiteral("Connecting to remote store ... please be patient"));
    // Must come before RefreshFiles, whose statement names no store and lists the one set here.
    // The later refreshes after a delete or rename depend on this setting too.
    ExecSQLText(QStringLiteral(" SET Files Store TO %1 ").arg(Name(SelectedStore)));
    RefreshFiles();
}

// Lists the files of the store last set by StoreChosen. The actions that change that store call
// this afterwards, since the grid does not follow the changes by itself.
void TDatabaseLayout::RefreshFiles()
{
    RunGrid(FilesGrid,
            QStringLiteral("SELECT \r  \"Name\", \r   Size, \r   CreatedOn, \r   ModifiedOn \r FROM "
                           "Configuration.Files "));
}

QString TDatabaseLayout::SelectedFileName() const
{
    TvqQuery *q = FilesGrid->Q();
    return q && q->Active() && !q->IsEmpty() ? q->FieldByName(QStringLiteral("Name"))->AsString() : QString();
}

// Without a connection no store counts as valid, so a caller stops before it copies anything.
bool TDatabaseLayout::ValidStoreName(const QString &aStore) const
{
    if (!DBObject()->Connection())
        return false;
    return TvqFileStores(*DBObject()->Connection(), SystemDBName).StoreExists(aStore);
}

// Removes the files one by one and keeps the store itself. The files are listed once, before the
// first delete. With no store chosen it ends before the question.
void TDatabaseLayout::EmptyStoreClick()
{
    if (SelectedStore.isEmpty() ||
        !Ask(
            Format(QStringLiteral("Delete all files in the store: \"%s\". Are You Sure?\rOperation cannot be "
                                  "reversed. "),
                   {SelectedStore})))
        return;
    TvqFileStores stores(*DBObject()->Connection(), SystemDBName);
    for (const TvqStoreFile &f : stores.Files(SelectedStore))
        stores.Delete(SelectedStore, f.Name);
    RefreshFiles();
    ShowTimedMessage(QStringLiteral("Done"));
}

void TDatabaseLayout::DeleteOldFilesClick()
{
    if (SelectedStore.isEmpty() ||
        !Ask(Format(
            QStringLiteral("Delete all files with the \".OLD\" extension in the store: \"%s\". Are You "
                           "Sure?\rOperation cannot be reversed. "),
            {SelectedStore})))
        return;
    TvqFileStores stores(*DBObject()->Connection(), SystemDBName);
    // The match is case-sensitive: report.OLD is deleted and report.old stays.
    for (const TvqStoreFile &f : stores.Files(SelectedStore))
        if (f.Name.contains(QLatin1String(".OLD")))
            stores.Delete(SelectedStore, f.Name);
    RefreshFiles();
    ShowTimedMessage(QStringLiteral("Done"));
}

// Writes an INSERT for the stores table into the editor and creates nothing itself. The tab used
// last decides the branch: a local store needs just a name, a remote one a form with address,
// port, user and store.
void TDatabaseLayout::CreateStoreClick()
{
    TvqGlobalDialogs *d = Dialogs();
    if (!d || !Ask(QStringLiteral(
                  "Enter values in the data-entry form. A CREATE script for a new STORE will be added to "
                  "the SQL Editor\rContinue?")))
        return;
    const QString systemDB = Name(SystemDBName);
    // Before a list has been used SelectedList is null, which differs from lbRemoteStores and so
    // leads to the local branch.
    if (SelectedList != lbRemoteStores) {
        const std::optional<QString> name =
            d->GetStringInputOrCancel(QString(), QStringLiteral("Please enter the name of the store"));
        if (!name)
            return;
        // The name becomes a part of the path below, so it is held to the characters of a file
        // name before any script is made.
        if (!PlainStoreName(*name)) {
            Tell(QStringLiteral(
                "A store name may hold letters, digits, blanks, \"_\", \"-\" and \".\" only (at most 60)."));
            return;
        }
        // A store named Docs gets the path Stores/Docs.
        const QString path = QStringLiteral("Stores/") + *name;
        // The path is quoted twice: once inside the CREATE STORE text and again when that whole
        // text becomes the literal for CreateSQL. Leaving out the outer Lit would end the literal
        // at the first inner quote.
        AddToUtilitySQL(
            QStringLiteral("-- Create Store auto-generated script\rINSERT INTO %1.\"Stores\" (\"Name\", "
                           "\"LocalPath\", \"CreateSQL\") \rVALUES (%2, %3, %4) ")
                .arg(systemDB, Lit(*name), Lit(path),
                     Lit(QStringLiteral("CREATE STORE %1 AS LOCAL PATH %2").arg(Name(*name), Lit(path)))));
        return;
    }
    TvqDataEntryForm form(this, QString(), QString());
    form.AddItem(QStringLiteral("StoreName"), QString(), detString);
    form.AddItem(QStringLiteral("RemoteAddress"), QString(), detString);
    form.AddItem(QStringLiteral("Port"), 12010, detInteger);
    form.AddListItem(QStringLiteral("User"), QStringLiteral("Administrator, System"));
    form.AddItem(QStringLiteral("Store"), QString(), detString);
    if (!RunEntryForm(form))
        return;
    const QString name = Entered(form, QStringLiteral("StoreName"));
    // The blank test stands here because a blank form item comes back as an empty text, and an
    // empty store name must not get into the script.
    if (!PlainStoreName(name) || name.isEmpty()) {
        Tell(QStringLiteral(
            "A store name may hold letters, digits, blanks, \"_\", \"-\" and \".\" only (at most 60)."));
        return;
    }
    const QString address = Entered(form, QStringLiteral("RemoteAddress"));
    bool portOK = false;
    // A text that is not a number sets portOK to false. The range test then refuses numbers such
    // as 0 and 65536.
    const int port = Entered(form, QStringLiteral("Port")).toInt(&portOK);
    if (!portOK || port < 1 || port > 65535) {
        Tell(QStringLiteral("The port is a whole number from 1 to 65535."));
        return;
    }
    // Whatever is not "System", a blank included, becomes Administrator, so the script holds one
    // of these two names.
    const QString user = Entered(form, QStringLiteral("User")) == QLatin1String("System")
                             ? QStringLiteral("System")
                             : QStringLiteral("Administrator");
    const QString store = Entered(form, QStringLiteral("Store"));
    // The password and the signature are never written into a script: the developer types them.
    const QString create = QStringLiteral("CREATE STORE %1 AS REMOTE ADDRESS %2 PORT %3 USER %4 PASSWORD "
                                          "'<Password>' STORE %5 SIGNATURE '<Signature>'")
                               .arg(Name(name), Lit(address))
                               .arg(port)
                               .arg(Name(user), Name(store));
    // The 180 goes into Timeout. A value above 0 there is what makes FillStoreLists show the store
    // as remote. The CREATE text is again quoted as a whole for its column.
    AddToUtilitySQL(
        QStringLiteral("-- Create Store auto-generated script, replace \"<Password>\" and \"<Signature>\" "
                       "before it is run.\rINSERT INTO %1.\"Stores\" (\"Name\", \"RemoteAddress\", \"Port\", "
                       "\"Timeout\", \"CreateSQL\") \rVALUES (%2, %3, %4, 180, %5) ")
            .arg(systemDB, Lit(name), Lit(address))
            .arg(port)
            .arg(Lit(create)));
}

// Takes the store from the current row of the list last used, not from SelectedStore, so a store
// can be dropped without first loading its files.
void TDatabaseLayout::DropStoreClick()
{
    if (!SelectedList || !SelectedList->currentItem())
        return;
    const QString store = SelectedList->currentItem()->text();
    if (!Ask(Format(
            QStringLiteral("DROP Store \"%s\", deleting all the files it contains. Are You Sure?\rOperation "
                           "cannot be reversed. "),
            {store})))
        return;
    // Comes before the list change, so a failure that throws leaves the entry in place.
    TvqFileStores(*DBObject()->Connection(), SystemDBName).DropStore(store);
    ShowTimedMessage(QStringLiteral("Operation complete"));
    delete SelectedList->takeItem(SelectedList->currentRow());
}

// The file comes from the grid and the store from SelectedStore; StoreChosen keeps the two
// together. An empty grid gives an empty name and ends before the question.
void TDatabaseLayout::DeleteFileClick()
{
    const QString file = SelectedFileName();
    if (file.isEmpty() ||
        !Ask(Format(QStringLiteral("DELETE FILE \"%s\". Are You Sure?\rOperation cannot be reversed. "),
                    {file})))
        return;
    TvqFileStores(*DBObject()->Connection(), SystemDBName).Delete(SelectedStore, file);
    RefreshFiles();
    ShowTimedMessage(QStringLiteral("Done"));
}

// Copies the selected file under its own name into a store that already exists. The target is
// asked for after the confirmation, and a blank one cancels.
void TDatabaseLayout::CopyFileClick()
{
    const QString file = SelectedFileName();
    TvqGlobalDialogs *d = Dialogs();
    if (file.isEmpty() || !d ||
        !Ask(Format(
            QStringLiteral("COPY FILE \"%s\" in store: \"%s\". Are You Sure?\rOperation may take some time, "
                           "depending on the size of the file. "),
            {file, SelectedStore})))
        return;
    const QString target = d->GetStringInput(QString(), QStringLiteral("Enter Store-name")).trimmed();
    if (target.isEmpty()) {
        ShowTimedMessage(QStringLiteral("Cancelled, no new-store name selected"));
        return;
    }
    // Tested before the file is read, so a mistyped store name costs no transfer and writes
    // nothing.
    if (!ValidStoreName(target)) {
        Tell(Format(QStringLiteral("There is no store named \"%s\", nothing was copied."), {target}));
        return;
    }
    TvqFileStores stores(*DBObject()->Connection(), SystemDBName);
    // The whole content is read first and then handed on, so a large file is held in memory for
    // the time of the copy.
    stores.PutData(target, file, stores.GetData(SelectedStore, file));
    ShowTimedMessage(QStringLiteral("Done"));
}

void TDatabaseLayout::CopyFileNameClick()
{
    // With no file selected the text is empty, and it still replaces what the clipboard held.
    QApplication::clipboard()->setText(SelectedFileName());
}

void TDatabaseLayout::RenameFileClick()
{
    const QString file = SelectedFileName();
    TvqGlobalDialogs *d = Dialogs();
    if (file.isEmpty() || !d ||
        !Ask(Format(QStringLiteral("RENAME FILE \"%s\" in store: \"%s\". Are You Sure?"),
                    {file, SelectedStore})))
        return;
    // The present name is offered as the starting text, so confirming it unchanged leads to the
    // equal-name case below.
    const QString name = d->GetStringInput(file, QStringLiteral("Enter new File name")).trimmed();
    if (name.isEmpty()) {
        ShowTimedMessage(QStringLiteral("Cancelled, no new-store name selected"));
        return;
    }
    if (!TvqFileStores::ValidFileName(name)) {
        Tell(QStringLiteral(
            "A file name may hold letters, digits, blanks, \"_\", \"-\" and \".\" only, must not start "
            "with \".\" nor hold \"..\" (at most 200 characters)."));
        return;
    }
    TvqFileStores stores(*DBObject()->Connection(), SystemDBName);
    // Renaming is a copy followed by a delete. With equal names the delete would remove the very
    // file just written, so nothing is done. The copy comes first, so if it throws the file still
    // exists under its old name.
    if (name != file) {
        stores.PutData(SelectedStore, name, stores.GetData(SelectedStore, file));
        stores.Delete(SelectedStore, file);
    }
    RefreshFiles();
    ShowTimedMessage(QStringLiteral("Done"));
}

// Writes a CREATE EVENT skeleton into the editor. The interval and the body are marks that the
// developer must replace before running it.
void TDatabaseLayout::CreateJobClick()
{
    TvqDataEntryForm form(this, QString(), QString());
    form.AddItem(QStringLiteral("JobName"), QString(), detString);
    form.AddItem(QStringLiteral("RunAs"), QStringLiteral("System"), detString);
    form.AddItem(QStringLiteral("FromDate"), QDate::currentDate(), detDate);
    // Counts days, not a calendar year: when a 29 February lies between, the end falls one day
    // short of the same date next year.
    form.AddItem(QStringLiteral("ToDate"), QDate::currentDate().addDays(365), detDate);
    form.AddItem(QStringLiteral("Category"), QString(), detString);
    if (!RunEntryForm(form))
        return;
    const QString job = Entered(form, QStringLiteral("JobName"));
    if (job.isEmpty())
        return;
    const QString runAs = Entered(form, QStringLiteral("RunAs"));
    const QString from = Entered(form, QStringLiteral("FromDate"));
    const QString to = Entered(form, QStringLiteral("ToDate"));
    const QString category = Entered(form, QStringLiteral("Category"));
    // The RunAs text appears just in a comment line of the script and does not set who runs the
    // job. simplified() folds line breaks into blanks; a line break would otherwise carry the rest
    // of the text out of the comment and into the statement.
    AddToUtilitySQL(
        QStringLiteral(
            "-- Create Job auto-generated script, replace \"<IntervalDefinition>\" with code as described in "
            "Help documentation.\r-- Runs as %1\rCREATE EVENT %2 \rON SCHEDULE EVERY <IntervalDefinition> "
            "\rSTARTS %3 ENDS %4 \rCOMMENT %5 \rDO \rBEGIN \r --Add SQL definition here \r --USE \"Data\"; "
            "\rEND ")
            .arg(runAs.simplified(), Name(job), Lit(from), Lit(to), Lit(category)));
}

// Drops the job in the grid's current record. The grid is reloaded whether or not the statement
// succeeded, so it shows what the database now holds, while "Done" appears on success alone.
void TDatabaseLayout::DropJobClick()
{
    const QString job = SelectedJobName();
    if (job.isEmpty() ||
        !Ask(Format(QStringLiteral("DROP JOB \"%s\". Are You Sure?\rThe operation cannot be reversed. "),
                    {job})))
        return;
    bool done = false;
    {
        TvqDatabaseScope scope(FDatabaseName, QString());
        done = ExecSQLChecked(QStringLiteral(" DROP EVENT %1 ").arg(Name(job)));
    }
    LoadJobsGrid();
    if (done)
        ShowTimedMessage(QStringLiteral("Done"));
}
