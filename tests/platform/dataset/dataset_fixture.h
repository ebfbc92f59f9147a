// Shared pieces of the dataset tests: a fresh database with a small table on the private test
// server, and recorders of dataset events and data-link notifications.
#pragma once

#include "platform/dataset/DataSource.h"
#include "platform/dataset/EngineQuery.h"
#include "tests/support/ServerFixture.h"

#include <QStringList>

// Readable failures of text comparisons.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Five rows: Anna, Bjorn, Cecilie, Dag, Eva (IDs 1..5).
extern const char *const PeopleSchema;

// Logs what the query does between the events: "lock", "write", "release", "delete".
class TRecordingQuery : public TEngineQuery
{
  public:
    explicit TRecordingQuery(QStringList &log, QObject *parent = nullptr) : TEngineQuery(parent), m_log(log)
    {
    }

  protected:
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;

  private:
    QStringList &m_log;
};

// Every event of the dataset appends its name to log.
void RecordEvents(TDataSet &dataSet, QStringList &log);

class TRecordingLink : public TDataLink
{
  public:
    QStringList Log;
    std::function<void()> WriteBack; // what UpdateData does

  protected:
    void ActiveChanged() override { Log << QStringLiteral("ActiveChanged"); }
    void DataSetChanged() override { Log << QStringLiteral("DataSetChanged"); }
    void DataSetScrolled(int distance) override
    {
        Log << QStringLiteral("DataSetScrolled(%1)").arg(distance);
    }
    void LayoutChanged() override { Log << QStringLiteral("LayoutChanged"); }
    void RecordChanged(TField *field) override
    {
        Log << QStringLiteral("RecordChanged(%1)").arg(field ? field->FieldName() : QStringLiteral("*"));
    }
    void UpdateData() override
    {
        Log << QStringLiteral("UpdateData");
        if (WriteBack)
            WriteBack();
    }
    void EditingChanged() override { Log << QStringLiteral("EditingChanged"); }
};

class DataSetDb : public ::testing::Test
{
  protected:
    void SetUp() override;
    // An open query on the main connection.
    std::unique_ptr<TEngineQuery> Open(const QString &sql);
    // A second session on the same database.
    std::unique_ptr<TEngineConnection> Other();
    QVariant Scalar(const QString &sql);

    QString Db;
    std::unique_ptr<TEngineConnection> Conn;
};
