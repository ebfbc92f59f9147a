#include "dataset_fixture.h"

const char *const PeopleSchema = R"(
    CREATE TABLE "People" (
      "ID" INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
      "Name" VARCHAR(50) NOT NULL,
      "City" VARCHAR(40) NOT NULL DEFAULT 'Halden',
      "Amount" DECIMAL(10,2),
      "Active" TINYINT(1) NOT NULL DEFAULT 1,
      "Born" DATE,
      "Qty" INT NOT NULL DEFAULT 0,
      "Twice" INT AS ("Qty" * 2) PERSISTENT,
      "Created" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP);
    INSERT INTO "People" ("Name", "City", "Amount", "Active", "Born", "Qty") VALUES
      ('Anna', 'Oslo', 10.50, 1, '1980-01-02', 1),
      ('Bjorn', 'Bergen', NULL, 0, '1975-06-30', 2),
      ('Cecilie', 'Oslo', 99.99, 1, NULL, 3),
      ('Dag', 'Halden', 0, 1, '2001-12-31', 4),
      ('Eva', 'Tromsø', -5.25, 0, '1990-07-15', 5);
)";

void TRecordingQuery::InternalEdit()
{
    m_log << QStringLiteral("lock");
    TEngineQuery::InternalEdit();
}

void TRecordingQuery::InternalPost()
{
    m_log << QStringLiteral("write");
    TEngineQuery::InternalPost();
}

void TRecordingQuery::InternalCancel()
{
    m_log << QStringLiteral("release");
    TEngineQuery::InternalCancel();
}

void TRecordingQuery::InternalDelete()
{
    m_log << QStringLiteral("delete");
    TEngineQuery::InternalDelete();
}

void RecordEvents(TDataSet &ds, QStringList &log)
{
    auto rec = [&log](const char *name) { return [&log, name](TDataSet &) { log << QLatin1String(name); }; };
    ds.BeforeOpen = rec("BeforeOpen");
    ds.AfterOpen = rec("AfterOpen");
    ds.BeforeClose = rec("BeforeClose");
    ds.AfterClose = rec("AfterClose");
    ds.BeforeInsert = rec("BeforeInsert");
    ds.OnNewRecord = rec("OnNewRecord");
    ds.AfterInsert = rec("AfterInsert");
    ds.BeforeEdit = rec("BeforeEdit");
    ds.AfterEdit = rec("AfterEdit");
    ds.BeforePost = rec("BeforePost");
    ds.AfterPost = rec("AfterPost");
    ds.BeforeCancel = rec("BeforeCancel");
    ds.AfterCancel = rec("AfterCancel");
    ds.BeforeDelete = rec("BeforeDelete");
    ds.AfterDelete = rec("AfterDelete");
    ds.BeforeScroll = rec("BeforeScroll");
    ds.AfterScroll = rec("AfterScroll");
    ds.BeforeRefresh = rec("BeforeRefresh");
    ds.AfterRefresh = rec("AfterRefresh");
}

void DataSetDb::SetUp()
{
    ASSERT_ENGINE(Db = CreateTestDatabase(QStringLiteral("ds")));
    ASSERT_ENGINE(Conn = TestConnection(Db));
    ASSERT_ENGINE(Conn->ExecuteScript(QString::fromUtf8(PeopleSchema)));
}

std::unique_ptr<TEngineQuery> DataSetDb::Open(const QString &sql)
{
    auto q = std::make_unique<TEngineQuery>();
    q->SetConnection(Conn.get());
    q->SetSQL(sql);
    q->Open();
    return q;
}

std::unique_ptr<TEngineConnection> DataSetDb::Other()
{
    return TestConnection(Db);
}

QVariant DataSetDb::Scalar(const QString &sql)
{
    const TEngineResult r = Conn->Query(sql);
    return r.Rows.isEmpty() ? QVariant() : r.Rows.first().first();
}
