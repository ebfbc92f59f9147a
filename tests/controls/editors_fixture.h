// Editor tests: the database object connected to a database of their own holding a Samples table
// with a column of every kind the editors show, a People row for the author lookups, and the
// editors bound through a data source to a live query on one Samples row.
#pragma once

#include "logon_fixture.h"

#include "data/uLiveQuery.h"
#include "platform/dataset/DataSource.h"

#include <QVariantMap>
#include <QWidget>
#include <memory>

class TEditorsTest : public TDialogTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    static QString TestDatabase();
    TEngineConnection &Side();
    // A Samples row written behind the editors' back; answers its ID.
    int AddSample(const QVariantMap &aValues);
    QVariant Stored(int aID, const QString &aColumn);
    // Opens the live query on that Samples row (the data source shows it).
    void OpenSample(int aID);
    // Loads a business object of that name (its BusinessObjects row written first).
    void AddBusinessObject(const QString &aName, const QString &aDisplayScript);
    // Brings the window to the front, for tests that type into the editors; false when it never
    // becomes active.
    bool ActivateWindow();

    QStringList TimedMessages() const { return Told(TvqDialogKind::TimedMessage); }
    QStringList Messages() const { return Told(TvqDialogKind::Message); }

    std::unique_ptr<QWidget> Window; // shown, so focus and keys reach the editors
    std::unique_ptr<TvqLiveQuery> Q;
    std::unique_ptr<TDataSource> Source;
    QStringList LoggedErrors; // SQL errors told to the message log, as "error | sql"
    static constexpr int Author = 7;

  private:
    std::unique_ptr<TEngineConnection> FSide;
};
