// The framework's self-test: runs the stored SQL texts of an application, opens its windows and
// checks the links between the framework tables; each finding is a paragraph of the message log.
#pragma once

#include "foundation/uFrameworkFunctions.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TMemDataSet;
class TvqFrameworkTestSelectionForm;
class TvqQuery;

class TvqDBTester : public QObject
{
    Q_OBJECT
  public:
    explicit TvqDBTester(QObject *aOwner = nullptr);
    ~TvqDBTester() override;

    // Adds an entry unless the key is there already (the first text of a key stays).
    void AddInternalSQLForTesting(const QString &aName, const QString &aSQLStr);
    const TvqStringStore &InternalSQLStore() const { return *FInternalSQLStore; }

    // Made on first use; its list holds every business object the run may test, all checked.
    TvqFrameworkTestSelectionForm *TestingSelectionForm();
    void RunSystemTests();

    // Single tests: with aAskFirst the question comes first and No abandons the test.
    void TestAllResources(bool aAskFirst);
    void ShowAllResources(bool aAskFirst);
    void TestAllInternalSQL(bool aAskFirst);
    void TestAllViews(bool aAskFirst);
    void TestSearches(bool aAskFirst);
    // The current searches of one table over a view script (before a changed script is posted).
    void TestSearches(const QString &aTableName, const QString &aViewScript);
    void TestDataLinkages();
    // The number of errors (0 to 3) of a business object's display script.
    int CheckDisplayScript(const QString &aScript);

    // Present only while a system test runs.
    std::unique_ptr<QStringList> slBOsToTest;
    TvqQuery *LocalQ = nullptr;

  private:
    void CreateInternalSQLStore();
    int TestRoutines(bool aFunctions);
    void TestBusinessObjectScripts(const TvqFrameworkTestSelectionForm &aChoices);
    void TestEditForms(const TvqFrameworkTestSelectionForm &aChoices);
    void TestAppGrids();
    void TestToolWindows(const TvqFrameworkTestSelectionForm &aChoices);
    // Tests the searches of the rows, each over the view script that aViewScript gives for its
    // table (none: the table has no business object), and logs the summary; the error count.
    // aTableName, when given, names the rows' table in the log instead of their own link table.
    int TestSearchRows(TMemDataSet &aRows,
                       const std::function<std::optional<QString>(const QString &)> &aViewScript,
                       const QString &aTableName = QString());

    std::unique_ptr<TvqStringStore> FInternalSQLStore;
    QPointer<TvqFrameworkTestSelectionForm> FTestingSelectionForm;
};

// The process-wide tester, made on first use (owned by the application object).
TvqDBTester *DBTester();
