/*
 * Completes, copies, prints and e-mails the specification data of the product that is current in
 * the Products dataset. One object hangs on each such dataset and reads the product number from it
 * at every step. Writes to the allergen, nutritional and physical parameter tables go through
 * Transact, which opens a transaction or joins the one already running, so larger copies are built
 * from smaller ones and succeed or fail as a whole. The report path runs from the completion check
 * through four queries to a PDF, whose name SpecificationFileName carries on to the e-mail step.
 */
#include "app/uProductSpecification.h"

#include "app/uHDDataFunctions.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uDataHooks.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "forms/uApplicationForm.h"
#include "forms/uBOGrids.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/Field.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Format.h"
#include "views/uReports.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QShowEvent>

namespace {

// These five texts are column names of the allergen grid as well as wording on the screen. They
// must match the columns of the AllergensRapidEntryForm query: a name that is not found counts as
// unticked and raises no error.
const QString Present = QStringLiteral("Present in Product");
const QString SameLine = QStringLiteral("Handled on Same Production Line");
const QString AdjacentLine = QStringLiteral("Handled on Adjacent Production Line");
const QString SameWarehouse = QStringLiteral("Stored In Same Warehouse");
const QString DoesNotContain = QStringLiteral("Does Not Contain");
const QString SpecificationReport = QStringLiteral("Full Product Specification");
const QString PreviewTitle = QStringLiteral("Product Specification");

// The factory-managed allergens 1 to 5 live in these columns of NutritionalDetails.
const QStringList FactoryColumns{QStringLiteral("GlutenID"), QStringLiteral("NutsID"),
                                 QStringLiteral("MilkID"), QStringLiteral("SesameID"),
                                 QStringLiteral("SoybeansID")};

// The order is fixed: entry i fills the query named frDB(i + 1), and the first one is the dataset
// the report is bound to. Moving an entry would feed a report section from the wrong query.
const QStringList ReportQueryNames{QStringLiteral("Product Specification 1 Products Data"),
                                   QStringLiteral("Product Specification 2 Recipe"),
                                   QStringLiteral("Product Specification 3 Allergens"),
                                   QStringLiteral("Product Specification 4 Physical Parameters")};

void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->ShowMessage(aMessage);
}

// Without a dialogs object the answer is no, so an overwriting action that asks first does not go
// ahead unconfirmed.
bool Ask(const QString &aQuestion)
{
    TvqGlobalDialogs *d = GlobalDialogs();
    return d && d->SimpleCheck(aQuestion);
}

void Pause(int aMilliseconds)
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        d->Wait(aMilliseconds);
}

// A missing column and a NULL both count as unticked, so callers need no checks of their own.
bool Ticked(const TDataSet &aRow, const QString &aColumn)
{
    const TField *f = aRow.FindField(aColumn);
    return f && !f->IsNull() && f->AsBoolean();
}

// No level is NULL: 0 names no Types row.
QVariant LevelValue(int aLevel)
{
    return aLevel > 0 ? QVariant(aLevel) : QVariant(QMetaType(QMetaType::Int));
}

// The rapid-entry window: its Post writes the rows through the specification.
class TAllergensRapidEntryForm : public TvqCDSGridForm
{
  public:
    using TvqCDSGridForm::TvqCDSGridForm;
    // Takes the place of the grid form's own posting: the click runs OnPost and nothing else, and
    // does nothing while OnPost is unset.
    void tbPostClick(QObject *) override
    {
        if (OnPost)
            OnPost();
    }
    std::function<void()> OnPost;

  protected:
    // The rows are written whether or not a tick was changed.
    void showEvent(QShowEvent *aEvent) override
    {
        // The base class goes first, so that whatever it does to the button on showing is
        // overruled by the next line.
        TvqCDSGridForm::showEvent(aEvent);
        tbPost->setEnabled(true);
    }
};

} // namespace

TProductSpecification::TProductSpecification(TvqLiveQuery *aProducts)
    : QObject(aProducts), FProducts(aProducts)
{
    setObjectName(QStringLiteral("ProductSpecification"));
}

TProductSpecification::~TProductSpecification()
{
    // The report stays in the reports list; the queries it read go with this object.
    if (Report)
        Report->ClearDataSets();
    // Unbinds only when the bound dataset is one of this object's queries; a report that has since
    // been bound to something else keeps its binding.
    if (Report && ReportQueries.contains(qobject_cast<TvqQuery *>(Report->Bound())))
        Report->Bind(nullptr);
    // Both windows are created without a parent, so nothing else deletes them. Their buttons call
    // back into this object and must not outlive it. The preview is deleted only if no parent owns
    // it.
    delete CompletionGrid.data();
    delete AllergensForm.data();
    if (Preview && !Preview->parent())
        delete Preview.data();
}

TProductSpecification *TProductSpecification::Of(TvqLiveQuery *aProducts)
{
    if (!aProducts)
        return nullptr;
    // Looks among direct children only, so each dataset gets one object of its own and repeated
    // calls return the same one. The dataset owns it as its parent, and callers must not delete
    // it.
    if (auto *own = aProducts->findChild<TProductSpecification *>(QString(), Qt::FindDirectChildrenOnly))
        return own;
    return new TProductSpecification(aProducts);
}

int TProductSpecification::ProductID() const
{
    // Gives -1 when there is no open dataset. Callers that write should read the number once into
    // a local, as the methods below do, so that every statement concerns the same product.
    return FProducts && FProducts->Active() ? FProducts->GetID() : -1;
}

QString TProductSpecification::ProductText(const QString &aFieldName) const
{
    const TField *f = FProducts && FProducts->Active() ? FProducts->FindField(aFieldName) : nullptr;
    return f ? f->AsString() : QString();
}

bool TProductSpecification::Transact(const std::function<void(TEngineConnection &)> &aWork)
{
    TEngineConnection *c = DBObject()->Connection();
    if (!c)
        return false;
    // Only the call that began the transaction commits it or rolls it back. A nested call finds
    // one running, does its work inside it and leaves the ending to the outer call.
    const bool own = !c->InTransaction();
    try {
        if (own)
            c->Begin();
        aWork(*c);
        if (own)
            c->Commit();
        return true;
    } catch (const std::exception &e) {
        // A failed rollback is swallowed so that the user is told of the first error, the one that
        // stopped the work.
        if (own && c->InTransaction()) {
            try {
                c->Rollback();
            } catch (const std::exception &) {
            }
        }
        // A nested failure is thrown on, not reported here. Returning false would let the outer
        // work carry on and commit half of the changes; thrown on, it reaches the outermost
        // Transact, which undoes everything and tells the user once.
        if (!own)
            throw;
        Tell(QStringLiteral("Nothing was changed: ") + ExceptionMessage(e));
        return false;
    }
}

bool TProductSpecification::HasRows(const QString &aTable)
{
    // The table name cannot be a bound parameter, so it is quoted as an identifier, while the
    // product number is bound. LIMIT 1 is enough, as only the presence of a row matters.
    const TEngineResult r =
        DBObject()->Connection()->Query(QStringLiteral("SELECT 1 FROM %1 WHERE \"ProductsID\" = :ID LIMIT 1")
                                            .arg(TEngineConnection::QuoteIdentifier(aTable)),
                                        {{QStringLiteral("ID"), ProductID()}});
    return !r.Rows.isEmpty();
}

bool TProductSpecification::LevelAllowsEditing()
{
    // Level 50 itself is enough: 50 passes, 49 gets the message. The user is told here, so callers
    // just return.
    if (DBObject()->FSecurityLevel >= 50)
        return true;
    Tell(QStringLiteral("You do not have adequate security to edit Nutritionals"));
    return false;
}

void TProductSpecification::ReloadProduct()
{
    // Setting the dataset to the number it already has makes it show what the SQL statements wrote
    // behind its back. Without a valid number nothing is done.
    const int id = ProductID();
    if (id > 0)
        FProducts->SetID(id);
}

// ---------------------------------------------------------------------------------------------
// Completion

void TProductSpecification::CheckCompletion()
{
    const QString name = ProductText(QStringLiteral("Name"));
    ShowTimedMessage(Format(
        QStringLiteral("Checking all items that should be added to \"%s\" to ensure it is complete ..."),
        {name}));
    Pause(1000);
    // The window is built once and kept, with its two buttons added only then; adding them on each
    // call would double them. The SQL and the title are set every time, because the current
    // product may have changed.
    if (!CompletionGrid) {
        CompletionGrid = new TvqListGridForm(nullptr, QStringLiteral("ProductCompletionGrid"));
        CompletionGrid->resize(800, 600);
        if (TvqToolbar *bar = CompletionGrid->Grid->Toolbar())
            bar->hide();
        CompletionGrid->Grid->AutoWidthClick();
        CompletionGrid->MainToolbar->AddAction(
            QStringLiteral("Add Default Physical Parameters"),
            [this](QObject *) { AddDefaultPhysicalParameters(); }, QString(), 0, -1);
        CompletionGrid->MainToolbar->AddAction(
            QStringLiteral("Add Default Allergens"), [this](QObject *) { AddDefaultAllergens(); }, QString(),
            0, -1);
    }
    CompletionGrid->SetSQLStr(
        FormatSQL(ResourceSQLByName(QStringLiteral("ProductCompletionForm")), {ProductID()}));
    if (TvqQuery *q = CompletionGrid->Grid->Q())
        q->SetReadOnly(false);
    CompletionGrid->setWindowTitle(Format(
        QStringLiteral("Product Completion Details for: \"%s\", please check all aspects are correct prior "
                       "to generating Product Specification"),
        {name}));
    CompletionGrid->ShowModal();
}

void TProductSpecification::AddDefaultRows(const QString &aTable, const QString &aResource,
                                           const QString &aRefusal, const QString &aDone)
{
    // Defaults are only for a product with no rows in the table: existing entries are refused, not
    // merged or replaced. ReplaceItems is the counterpart that deletes first.
    if (HasRows(aTable)) {
        Tell(aRefusal);
        return;
    }
    const int id = ProductID();
    if (!Transact([id, &aResource](TEngineConnection &c) {
            c.Exec(FormatSQL(ResourceSQLByName(aResource), {id}));
        }))
        return;
    ShowTimedMessage(aDone);
    // These methods can run without the completion window ever having been opened, so the grid is
    // refreshed only if it exists.
    if (CompletionGrid)
        CompletionGrid->Grid->Execute();
}

void TProductSpecification::AddDefaultAllergens()
{
    AddDefaultRows(QStringLiteral("AllergenRiskItems"), QStringLiteral("InsertAllergenRisks"),
                   QStringLiteral("Allergens already entered for this product ... cannot overwrite"),
                   QStringLiteral("Done: Only allergins marked as \"Present in Product\" in ingredients have "
                                  "been added, you may need to add other items yourself manually."));
}

void TProductSpecification::AddDefaultPhysicalParameters()
{
    AddDefaultRows(QStringLiteral("PhysicalParameterItems"), QStringLiteral("InsertPhysParams"),
                   QStringLiteral("Physical Params already entered for this product ... cannot overwrite"),
                   QStringLiteral("Done"));
}

// ---------------------------------------------------------------------------------------------
// Allergens

int TProductSpecification::RiskLevel(const TDataSet &aRow)
{
    // The list is searched from the top and the first ticked column wins, so its order decides.
    // With "Handled on Same Production Line" and "Stored In Same Warehouse" both ticked, the
    // result is rlSameProductionLine. No tick at all gives 0, which LevelValue turns into NULL.
    static const QList<QPair<QString, int>> bySeverity{{Present, rlPresentInProduct},
                                                       {SameLine, rlSameProductionLine},
                                                       {AdjacentLine, rlAdjacentProductionLine},
                                                       {SameWarehouse, rlSameWarehouse},
                                                       {DoesNotContain, rlDoesNotContain}};
    for (const auto &column : bySeverity)
        if (Ticked(aRow, column.first))
            return column.second;
    return 0;
}

void TProductSpecification::AllergenRowChanged()
{
    if (!AllergensForm)
        return;
    TDataSet *cds = AllergensForm->Grid->CDS;
    if (!cds || !cds->Active() || cds->IsEmpty())
        return;
    // "Does Not Contain" contradicts the four risk columns, and the risk wins: it is unticked as
    // soon as any of them is ticked in the same row.
    const bool risk = Ticked(*cds, Present) || Ticked(*cds, SameLine) || Ticked(*cds, AdjacentLine) ||
                      Ticked(*cds, SameWarehouse);
    if (!risk || !Ticked(*cds, DoesNotContain))
        return;
    // A field can be set only while the row is being edited. Should the change below call this
    // method again, "Does Not Contain" is already unticked and the test above returns at once.
    if (cds->State() != dsEdit && cds->State() != dsInsert)
        cds->Edit();
    if (TField *f = cds->FindField(DoesNotContain))
        f->SetAsBoolean(false);
}

void TProductSpecification::ShowAllergensRapidEntry()
{
    if (!Ask(QStringLiteral(
            "Insert / Update Allergen Risks for this product?\r\nCAUTION: Previously entered data "
            "will be overwritten.")))
        return;
    if (!AllergensForm) {
        auto *form = new TAllergensRapidEntryForm(nullptr, QStringLiteral("Allergens Rapid Entry"),
                                                  QStringLiteral("AllergensRapidEntryForm"));
        AllergensForm = form;
        form->resize(800, 1000);
        if (TvqToolbar *bar = form->Grid->Toolbar())
            bar->show();
        FAllergenSource = new TDataSource(this);
        FAllergenSource->SetDataSet(form->Grid->CDS);
        FAllergenSource->OnDataChange = [this](TDataSource &, TField *aField) {
            // A notice without a field names no changed column, so there is no tick to settle.
            if (aField)
                AllergenRowChanged();
        };
        form->OnPost = [this] { PostAllergens(); };
        form->Grid->SetTableName(QStringLiteral("AllergenRisks"));
    }
    AllergensForm->Grid->SetSQLStr(ResourceSQLByName(QStringLiteral("AllergensRapidEntryForm")));
    AllergensForm->Grid->RefreshData();
    // PostAllergens disables the button after a successful write, and the form is reused, so it
    // has to be enabled again for the next round.
    AllergensForm->tbPost->setEnabled(true);
    AllergensForm->ShowModal();
}

void TProductSpecification::EnsureNutritionalDetails()
{
    // Inserts a row holding just the product number unless one exists, so a repeated call changes
    // nothing. The UPDATE statements elsewhere need that row: without it they would match nothing
    // and raise no error. Inside another Transact the insert belongs to that transaction.
    const int id = ProductID();
    Transact([id](TEngineConnection &c) {
        c.Exec(QStringLiteral(
                   "INSERT INTO \"NutritionalDetails\" (\"ID\") SELECT :ID FROM DUAL WHERE NOT EXISTS "
                   "(SELECT 1 FROM \"NutritionalDetails\" WHERE \"ID\" = :ID)"),
               {{QStringLiteral("ID"), id}});
    });
}

bool TProductSpecification::PostAllergens()
{
    if (!AllergensForm)
        return false;
    if (!Ask(QStringLiteral("Allergen data \"ticked\" as appropriate?\r\nAuto-insert data into \"Allergens\" "
                            "data-tables ...")))
        return false;
    TDataSet *rows = AllergensForm->Grid->CDS;
    if (!rows || !rows->Active())
        return false;
    // Posts the row still being edited, so that its last ticks are part of the data read below.
    if (rows->State() == dsEdit || rows->State() == dsInsert)
        rows->Post();
    const int id = ProductID();
    int written = 0;
    // The old rows go only when every new one is in.
    const bool done = Transact([&](TEngineConnection &c) {
        EnsureNutritionalDetails();
        c.Exec(QStringLiteral("DELETE FROM \"AllergenRiskItems\" WHERE \"ProductsID\" = :P"),
               {{QStringLiteral("P"), id}});
        const QString insert = QStringLiteral("INSERT INTO \"AllergenRiskItems\" (\"ProductsID\", "
                                              "\"AllergenRisksID\", \"RiskLevelID\") VALUES (:P, :A, :L)");
        const TField *idField = rows->FindField(QStringLiteral("ID"));
        const TField *typeField = rows->FindField(QStringLiteral("Type"));
        if (!idField || !typeField)
            throw Exception(QStringLiteral("The allergen grid has no \"ID\" or \"Type\" column"));
        // A missing column must throw, not return: the delete has already run, and only an
        // exception makes Transact bring the old rows back.
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const int allergen = idField->AsInteger();
            const QString type = typeField->AsString();
            const int level = RiskLevel(*rows);
            // Factory-managed allergens 1 to 5 are columns, not rows: allergen 3 goes to
            // FactoryColumns[2], MilkID. Any other number fails this test and falls to the next
            // one, which also keeps the list index within its five entries. These updates are not
            // counted in the number reported.
            if (type == QLatin1String("1. Factory Managed") && allergen >= 1 && allergen <= 5) {
                c.Exec(QStringLiteral("UPDATE \"NutritionalDetails\" SET %1 = :L WHERE \"ID\" = :P")
                           .arg(TEngineConnection::QuoteIdentifier(FactoryColumns[allergen - 1])),
                       {{QStringLiteral("L"), LevelValue(level)}, {QStringLiteral("P"), id}});
            } else if (type == QLatin1String("2. EU Designated") ||
                       (!Ticked(*rows, DoesNotContain) && level > 1)) {
                // An EU designated allergen gets a row whatever is ticked, with a NULL level when
                // nothing is. Any other allergen gets one only if "Does Not Contain" is unticked
                // and its level is above 1, so an untouched row with level 0 leaves nothing in the
                // table.
                c.Exec(insert, {{QStringLiteral("P"), id},
                                {QStringLiteral("A"), allergen},
                                {QStringLiteral("L"), LevelValue(level)}});
                ++written;
            }
        }
    });
    // The button stays enabled after a failure, so the user can post the same ticks again. The
    // comment, too, is added only once the rows are stored.
    if (!done)
        return false;
    ShowTimedMessage(Format(QStringLiteral("Done: %d records inserted"), {written}));
    FProducts->AddComment(
        QStringLiteral("AllergenUpdate"),
        Format(QStringLiteral("Allergens auto-updated by %s. %d records inserted"), {AuthorName(), written}));
    AllergensForm->tbPost->setEnabled(false);
    ReloadProduct();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Copying from another product

bool TProductSpecification::ConfirmAndPostProduct(const QString &aQuestion)
{
    if (!Ask(aQuestion))
        return false;
    // Unsaved changes to the product are written before the SQL statements run and before the
    // dataset is read again. A no to the question leaves the edit open.
    if (FProducts->State() == dsEdit || FProducts->State() == dsInsert)
        FProducts->Post();
    return true;
}

QString TProductSpecification::PickSourceProduct()
{
    const TvqSearchFormHook &form = DataSeam().SearchForm;
    if (!form)
        return QString();
    const TvqSearchFormResult r = form(QStringLiteral(" WHERE ID = [BO NutritionalDetails] "),
                                       QStringLiteral("PICK PRODUCT TO COPY FROM"));
    if (r.Cancelled)
        return QString();
    // Only the picked number goes into the copy statements, whatever else the text holds.
    int id = 0;
    // A parameter takes precedence over the text. Otherwise the whole text must be one comparison:
    // " WHERE ID = 42 " gives 42, while "WHERE ID = 42 OR ID = 43" does not match and gives 0.
    // Text that is no number, or one too large for an int, also becomes 0, and the result is then
    // empty, which callers take as cancelled.
    if (!r.Params.isEmpty())
        id = r.Params.cbegin().value().toInt();
    else if (const QRegularExpressionMatch m =
                 QRegularExpression(QStringLiteral("^\\s*WHERE\\s+ID\\s*=\\s*(\\d+)\\s*$"),
                                    QRegularExpression::CaseInsensitiveOption)
                     .match(r.SQLStr);
             m.hasMatch())
        id = m.captured(1).toInt();
    return id > 0 ? QStringLiteral(" WHERE ID = %1 ").arg(id) : QString();
}

void TProductSpecification::CopyNutritionals(const QString &aWhere)
{
    const int id = ProductID();
    if (!Transact([&](TEngineConnection &c) {
            // The arguments fill the resource's placeholders by position: here the WHERE text
            // comes first and the product number second, in ReplaceItems the other way round. Each
            // order has to fit its own resource.
            c.Exec(FormatSQL(ResourceSQLByName(QStringLiteral("CopyNutritionals")), {aWhere, id}));
        }))
        return;
    ShowTimedMessage(QStringLiteral("Done: Nutritional details added / updated ... "));
    Pause(500);
}

void TProductSpecification::ReplaceItems(const QString &aTable, const QString &aResource,
                                         const QString &aWhere, const QString &aDone)
{
    const int id = ProductID();
    if (!Transact([&](TEngineConnection &c) {
            // Delete and insert share one transaction, so a failing copy leaves the product with
            // the items it had.
            c.Exec(QStringLiteral("DELETE FROM %1 WHERE \"ProductsID\" = :P")
                       .arg(TEngineConnection::QuoteIdentifier(aTable)),
                   {{QStringLiteral("P"), id}});
            c.Exec(FormatSQL(ResourceSQLByName(aResource), {id, aWhere}));
        }))
        return;
    ShowTimedMessage(aDone);
    Pause(500);
}

void TProductSpecification::CopyAllergenRisks(const QString &aWhere)
{
    ReplaceItems(QStringLiteral("AllergenRiskItems"), QStringLiteral("CopyAllergens"), aWhere,
                 QStringLiteral("Done: Allergen Risk Items added / updated ... "));
}

void TProductSpecification::CopyPhysicalParameterItems(const QString &aWhere)
{
    ReplaceItems(QStringLiteral("PhysicalParameterItems"), QStringLiteral("InsertPhysicalParamItems"), aWhere,
                 QStringLiteral("Done: Physical Params added / updated ... "));
}

void TProductSpecification::CopyAllFromProduct()
{
    if (!ConfirmAndPostProduct(
            QStringLiteral("Reset ALL Nutritional, Allegen Risks, Physical Params, Chemical and Micro fields "
                           "for this product  using settings from another product?")))
        return;
    const QString where = PickSourceProduct();
    if (where.isEmpty())
        return;
    // The outer Transact makes one unit of the four steps. Each step's own Transact joins it, and
    // an error in the last undoes the first three as well.
    Transact([&](TEngineConnection &) {
        EnsureNutritionalDetails();
        CopyNutritionals(where);
        CopyPhysicalParameterItems(where);
        CopyAllergenRisks(where);
    });
    ReloadProduct();
}

void TProductSpecification::CopyNutritionalsAndAllergens()
{
    if (!LevelAllowsEditing() ||
        !ConfirmAndPostProduct(
            QStringLiteral("Reset Allegen, Chemical and Micro fields for this product  using settings from "
                           "another product?\r\n(\"Nutri\" fields will be unaffected.)")))
        return;
    const QString where = PickSourceProduct();
    if (where.isEmpty())
        return;
    const int id = ProductID();
    const bool done = Transact([&](TEngineConnection &c) {
        EnsureNutritionalDetails();
        // The copy statement sets the Nutri fields too: the product's own are put back.
        const TEngineResult own =
            c.Query(QStringLiteral("SELECT * FROM \"NutritionalDetails\" WHERE \"ID\" = :P"),
                    {{QStringLiteral("P"), id}});
        CopyNutritionals(where);
        QStringList sets;
        TEngineParams params{{QStringLiteral("P"), id}};
        for (int i = 0; i < own.Columns.size() && !own.Rows.isEmpty(); ++i)
            if (own.Columns[i].Name.startsWith(QLatin1String("Nutri"), Qt::CaseInsensitive)) {
                // Parameters are named after the column's position, not its name: a Nutri column
                // at index 4 is set from :V4. The names stay valid and distinct whatever
                // characters the columns hold, and none collides with :P.
                const QString name = QStringLiteral("V%1").arg(i);
                sets << TEngineConnection::QuoteIdentifier(own.Columns[i].Name) + QStringLiteral(" = :") +
                            name;
                params.insert(name, own.Rows.first()[i]);
            }
        if (!sets.isEmpty())
            c.Exec(QStringLiteral("UPDATE \"NutritionalDetails\" SET ") + sets.join(QStringLiteral(", ")) +
                       QStringLiteral(" WHERE \"ID\" = :P"),
                   params);
        CopyAllergenRisks(where);
    });
    if (done) {
        ShowTimedMessage(QStringLiteral("Done: Allergen Risks added / updated ... "));
        Pause(500);
    }
    ReloadProduct();
}

void TProductSpecification::CopyPhysicalParameters()
{
    if (!LevelAllowsEditing() ||
        !ConfirmAndPostProduct(
            QStringLiteral("Reset Allegen, Chemical and Micro fields for this product  using settings from "
                           "another product?\r\n(\"Nutri\" fields will be unaffected.)")))
        return;
    const QString where = PickSourceProduct();
    if (where.isEmpty())
        return;
    CopyPhysicalParameterItems(where);
    ShowTimedMessage(QStringLiteral("Done: Physical Params added / updated ... "));
    Pause(500);
}

void TProductSpecification::SetMicrosToDefaults()
{
    if (!LevelAllowsEditing() ||
        !ConfirmAndPostProduct(QStringLiteral(
            "Set Micro fields for this product using default settings?\r\nIf NutritionalDetails "
            "are already present they will be over-written.\r\nOtherwise a new NutritionalDetails "
            "record will be added.")))
        return;
    const int id = ProductID();
    const bool done = Transact([id](TEngineConnection &c) {
        // Chooses the statement by whether the product has a row. EnsureNutritionalDetails must
        // not be called before this, since it would add the row and the second statement would
        // never be chosen.
        const bool present =
            !c.Query(QStringLiteral("SELECT 1 FROM \"NutritionalDetails\" WHERE \"ID\" = :P"),
                     {{QStringLiteral("P"), id}})
                 .Rows.isEmpty();
        c.Exec(FormatSQL(ResourceSQLByName(present ? QStringLiteral("UpdateNutritionalDetails")
                                                   : QStringLiteral("UpdateNutritionalDetailsDefault")),
                         {id}));
    });
    if (done)
        ShowTimedMessage(QStringLiteral(
            "Done: Micros updated ... results may not show instantly, but will be visible after an update."));
    ReloadProduct();
    Pause(500);
}

// ---------------------------------------------------------------------------------------------
// The specification report

void TProductSpecification::SetUpSpecificationReport()
{
    // Set up once, and again only if the report object has gone. In that case the preview and the
    // queries that still exist are used again, not created twice.
    if (ReportSetUp && Report)
        return;
    TvqReportsList *list = ReportsList();
    Report = list->ReportByName(SpecificationReport);
    Report->ClearDataSets();
    if (!Preview) {
        // A page of its own; the shared preview stays the shared one.
        const QPointer<TvqReportPreview> shared = list->ReportPreview;
        Preview = list->AddReportPreview(PreviewTitle);
        if (shared)
            list->ReportPreview = shared;
    }
    Report->Preview = Preview;
    if (ReportQueries.isEmpty())
        for (int i = 0; i < ReportQueryNames.size(); ++i) {
            auto *q = new TvqQuery(this);
            q->setObjectName(QStringLiteral("frDB%1").arg(i + 1));
            ReportQueries << q;
        }
    // The first query becomes the report's main dataset; the others are added under the names
    // frDB2 to frDB4, the same as their object names.
    Report->Bind(ReportQueries[0]);
    for (int i = 1; i < ReportQueries.size(); ++i)
        Report->AddDataSet(QStringLiteral("frDB%1").arg(i + 1), ReportQueries[i]);
    if (TvqResource *r = ResourceByName(SpecificationReport))
        Report->SetObjectProperties(r->ObjectProperties);
    ReportSetUp = true;
}

void TProductSpecification::PrepareSpecificationReport()
{
    SetUpSpecificationReport();
    const int id = ProductID();
    for (int i = 0; i < ReportQueries.size(); ++i) {
        // Each query is closed before it is loaded for the current product, as the four are kept
        // from one run to the next. All must hold the new data before Prepare builds the pages.
        ReportQueries[i]->CloseUnprepare();
        ReportQueries[i]->RefreshData(ResourceSQLByName(ReportQueryNames[i]), {id});
    }
    Report->Bind(ReportQueries[0]);
    Report->Prepare();
    if (Preview)
        Preview->ShowReport(Report);
}

bool TProductSpecification::ProdCodeNamesAFolder(const QString &aProdCode)
{
    // The code becomes a single folder below the products' PDF folder. A separator or ".." would
    // lead to another place and a null character could cut the path short. An empty code passes,
    // and the file then goes into the products' folder itself.
    return !aProdCode.contains(u'/') && !aProdCode.contains(u'\\') &&
           !aProdCode.contains(QLatin1String("..")) && !aProdCode.contains(QChar(0));
}

QString TProductSpecification::FileNamePart(const QString &aFullName)
{
    QString out;
    for (const QChar ch : TvqFrameworkFunctions::RemoveSpacesCommasStops(aFullName))
        if (ch.category() != QChar::Other_Control && !QStringLiteral("/\\:*?\"<>|").contains(ch))
            out += ch;
    // The date and extension follow; most file systems allow 255 bytes a name.
    while (out.toUtf8().size() > 180)
        out.chop(out.size() > 200 ? out.size() - 180 : 1);
    // Cutting by single units can split a surrogate pair; the half left at the end is no character
    // and is dropped.
    if (out.size() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

void TProductSpecification::GenerateSpecification()
{
    CheckCompletion();
    if (Generating)
        return;
    Generating = true;
    // Clears the flag on every way out, early returns and exceptions included. If it stayed set,
    // each later call would stop at the test above.
    const auto done = qScopeGuard([this] { Generating = false; });
    const QString code = ProductText(QStringLiteral("ProdCode"));
    if (!ProdCodeNamesAFolder(code)) {
        Tell(Format(QStringLiteral("The product code \"%s\" cannot name a folder (it holds \"/\", \"\\\" or "
                                   "\"..\"), please change it and try again"),
                    {code}));
        return;
    }
    // For code AB12 the folder is the products' path followed by AB12/. With no code nothing is
    // added, which avoids a doubled slash.
    const QString folder = ReportsList()->PDFPath(QStringLiteral("Products"), false) + code +
                           (code.isEmpty() ? QString() : QStringLiteral("/"));
    // An existing folder counts as success, so only a real failure to create it ends here.
    if (!QDir().mkpath(folder)) {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->Beep();
        Tell(Format(
            QStringLiteral("Unable to create folder / directory \"%s\" to store Product Specification PDF, "
                           "please create this folder manually and try again"),
            {folder}));
        return;
    }
    try {
        PrepareSpecificationReport();
        ShowTimedMessage(QStringLiteral("Saving Specification PDF to server folder"));
        // A file of its own each time: the day's earlier one may be attached to a mail still queued.
        SpecificationFileName = TvqFrameworkFunctions::EnsureFileNameUnique(
            folder + FileNamePart(ProductText(QStringLiteral("FullName"))) +
                QStringLiteral(" Specification ") + QDate::currentDate().toString(Qt::ISODate),
            QStringLiteral(".pdf"));
        // The comment and the history entry are made only for a PDF that was written. A missing
        // StatusID column is logged as -1.
        if (Report->GeneratePDF(SpecificationFileName)) {
            FProducts->AddComment(
                QStringLiteral("Product Spec printed."),
                Format(QStringLiteral("Product Specification Generated and PDF stored in \"%s\" "),
                       {folder}) +
                    QStringLiteral("\r\non: ") + QDateTime::currentDateTime().toString(Qt::TextDate));
            const TField *status = FProducts->FindField(QStringLiteral("StatusID"));
            TvqDBLog::LogEditHistory(QStringLiteral("Products"), QStringLiteral("Product Specification"),
                                     status ? status->AsInteger() : -1, ProductID());
            ShowTimedMessage(QStringLiteral("Done"));
        }
    } catch (const std::exception &e) {
        Tell(QStringLiteral("PDF File-creation failed: ") + ExceptionMessage(e));
    }
    // Outside the try block, so the preview is brought up after a failed save too, as long as it
    // and the report exist.
    if (Preview && Report)
        Preview->ShowReport(Report);
    if (MainApplicationForm && MainApplicationForm->PageControl)
        MainApplicationForm->PageControl->SendFocusToPage(PreviewTitle);
    if (QFileInfo::exists(SpecificationFileName))
        TvqFrameworkFunctions::OpenFile(SpecificationFileName);
}

void TProductSpecification::EmailSpecification()
{
    if (!Ask(QStringLiteral("Create Specification PDF and email it to an Organisation you choose?")))
        return;
    // Cleared first, so that when GenerateSpecification returns early the name of an earlier run's
    // file cannot be sent in its place.
    SpecificationFileName.clear();
    GenerateSpecification();
    // Without the file there is nothing to send; its failure was told.
    if (SpecificationFileName.isEmpty() || !QFileInfo::exists(SpecificationFileName))
        return;
    TvqBusinessObject *organisations =
        BusinessObjectList()->BusinessObjectByName(QStringLiteral("Organisations"));
    const int organisation = organisations ? organisations->PickID() : -1;
    // No organisation picked means no e-mail, but the PDF already written stays in its folder.
    if (organisation < 1)
        return;
    HDDataFunctions()->CreateAutomatedEmailWithFileName(
        organisation, QStringLiteral("Product Specification \"") + ProductText(QStringLiteral("Name")) + u'"',
        SpecificationFileName, QStringLiteral("Products"), ProductID(),
        QStringLiteral(
            "Dear Sir / Madam,\r\nPlease accept this automated Email from Stannet Works data system,  a "
            "file has been added as an attachment for your attention.\r\n") +
            Format(QStringLiteral("This action was generated by: %s"), {AuthorName()}));
}
