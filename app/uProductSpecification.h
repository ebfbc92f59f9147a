// A product's specification: the completion check, the allergen rapid entry, copying nutritional,
// allergen and physical-parameter data from another product, the default micros, and the
// four-part report written as a PDF into the product's folder and e-mailed.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TDataSet;
class TDataSource;
class TEngineConnection;
class TvqCDSGridForm;
class TvqListGridForm;
class TvqLiveQuery;
class TvqQuery;
class TvqReport;
class TvqReportPreview;

// Risk levels (Types rows), most severe first.
enum : int {
    rlPresentInProduct = 1463357,
    rlSameProductionLine = 1463355,
    rlAdjacentProductionLine = 725064,
    rlSameWarehouse = 1466409,
    rlDoesNotContain = 1467246
};

class TProductSpecification : public QObject
{
    Q_OBJECT
  public:
    // Owned by the Products dataset, which frees it.
    explicit TProductSpecification(TvqLiveQuery *aProducts);
    ~TProductSpecification() override;
    // The dataset's own, made on first use.
    static TProductSpecification *Of(TvqLiveQuery *aProducts);

    // The commands, in menu order.
    void GenerateSpecification();
    void EmailSpecification();
    void ShowAllergensRapidEntry();
    void CopyAllFromProduct();
    void CopyNutritionalsAndAllergens();
    void CopyPhysicalParameters();
    void SetMicrosToDefaults();
    void CheckCompletion();

    void AddDefaultAllergens();
    void AddDefaultPhysicalParameters();
    void AllergenRowChanged();
    // Writes the rapid-entry grid's rows; false when nothing was written.
    bool PostAllergens();
    // The most severe ticked column of the current row; 0 when none is ticked.
    static int RiskLevel(const TDataSet &aRow);
    void EnsureNutritionalDetails();
    void CopyNutritionals(const QString &aWhere);
    void CopyAllergenRisks(const QString &aWhere);
    void CopyPhysicalParameterItems(const QString &aWhere);
    void SetUpSpecificationReport();
    void PrepareSpecificationReport();

    // A product code that names a folder: no separator and no "..".
    static bool ProdCodeNamesAFolder(const QString &aProdCode);
    // The file-name part made of a full name: no blanks, punctuation or separators, and short
    // enough for any file system.
    static QString FileNamePart(const QString &aFullName);

    TvqLiveQuery *Products() const { return FProducts; }
    QPointer<TvqListGridForm> CompletionGrid;
    QPointer<TvqCDSGridForm> AllergensForm;
    QList<TvqQuery *> ReportQueries;
    QPointer<TvqReport> Report;
    QPointer<TvqReportPreview> Preview;
    bool ReportSetUp = false;
    QString SpecificationFileName;
    bool Generating = false;

  private:
    // Fills the product's aTable by the stored statement aResource in one transaction, says aDone and
    // refreshes the completion grid; a table that already has the product's rows is left, aRefusal
    // said.
    void AddDefaultRows(const QString &aTable, const QString &aResource, const QString &aRefusal,
                        const QString &aDone);
    // Replaces the product's rows of aTable with those the stored statement aResource copies from
    // the picked product, in one transaction, then says aDone.
    void ReplaceItems(const QString &aTable, const QString &aResource, const QString &aWhere,
                      const QString &aDone);
    int ProductID() const;
    QString ProductText(const QString &aFieldName) const;
    // Asks aQuestion; on yes the product's pending edit is posted first, so what follows reads it.
    bool ConfirmAndPostProduct(const QString &aQuestion);
    // The source product picked in the search form as " WHERE ID = <id> "; blank when cancelled.
    QString PickSourceProduct();
    // Runs aWork in a transaction of its own unless one is open; false (rolled back, the user told)
    // when it raised.
    bool Transact(const std::function<void(TEngineConnection &)> &aWork);
    bool LevelAllowsEditing();
    void ReloadProduct();
    bool HasRows(const QString &aTable);

    TvqLiveQuery *FProducts = nullptr;
    TDataSource *FAllergenSource = nullptr;
};
