// Event order of every dataset operation, refusals from before-handlers, and the error events'
// answers, on an editable query over the private test server.
#include "dataset_fixture.h"

#include <functional>

namespace {

using TStep = std::function<void(TEngineQuery &)>;

const QString PeopleSql = QStringLiteral("SELECT * FROM \"People\" ORDER BY \"ID\"");
const QString NoPeopleSql = QStringLiteral("SELECT * FROM \"People\" WHERE \"ID\" < 0");

// Logs "UpdateData" into the same list as the events.
class TWriteBackLink : public TDataLink
{
  public:
    explicit TWriteBackLink(QStringList &log) : m_log(log) {}

  protected:
    void UpdateData() override { m_log << QStringLiteral("UpdateData"); }

  private:
    QStringList &m_log;
};

struct TOrderCase
{
    const char *Name;
    QString Sql;
    TStep Prepare; // reaches the starting state; not logged
    TStep Action;
    QStringList Expected;
};

void SetName(TEngineQuery &q, const QString &name)
{
    q.FieldByName(QStringLiteral("Name"))->SetAsString(name);
}

const QStringList InsertEvents{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"};

const TOrderCase OrderCases[] = {
    {"Open",
     PeopleSql,
     nullptr,
     [](TEngineQuery &q) { q.Open(); },
     {"BeforeOpen", "AfterOpen", "AfterScroll"}},
    {"OpenEmptyResult", NoPeopleSql, nullptr, [](TEngineQuery &q) { q.Open(); }, {"BeforeOpen", "AfterOpen"}},
    {"Close",
     PeopleSql,
     [](TEngineQuery &q) { q.Open(); },
     [](TEngineQuery &q) { q.Close(); },
     {"BeforeClose", "AfterClose"}},
    {"CloseWhileEditing",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Edit();
     },
     [](TEngineQuery &q) { q.Close(); },
     {"BeforeClose", "release", "AfterClose"}},
    {"Insert", PeopleSql, [](TEngineQuery &q) { q.Open(); }, [](TEngineQuery &q) { q.Insert(); },
     InsertEvents},
    {"Append", PeopleSql, [](TEngineQuery &q) { q.Open(); }, [](TEngineQuery &q) { q.Append(); },
     InsertEvents},
    {"EditOnEmptyResultInserts", NoPeopleSql, [](TEngineQuery &q) { q.Open(); },
     [](TEngineQuery &q) { q.Edit(); }, InsertEvents},
    {"Edit",
     PeopleSql,
     [](TEngineQuery &q) { q.Open(); },
     [](TEngineQuery &q) { q.Edit(); },
     {"BeforeEdit", "lock", "AfterEdit"}},
    {"PostEdit",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Edit();
         SetName(q, QStringLiteral("Changed"));
     },
     [](TEngineQuery &q) { q.Post(); },
     {"UpdateData", "BeforePost", "write", "AfterPost"}},
    {"PostInsert",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Append();
         SetName(q, QStringLiteral("New"));
     },
     [](TEngineQuery &q) { q.Post(); },
     {"UpdateData", "BeforePost", "write", "AfterPost"}},
    {"CancelEdit",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Edit();
     },
     [](TEngineQuery &q) { q.Cancel(); },
     {"BeforeCancel", "release", "AfterCancel"}},
    {"CancelInsert",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Insert();
     },
     [](TEngineQuery &q) { q.Cancel(); },
     {"BeforeCancel", "release", "AfterCancel"}},
    {"DeleteWhileInsertingCancels",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Insert();
     },
     [](TEngineQuery &q) { q.Delete(); },
     {"BeforeCancel", "release", "AfterCancel"}},
    {"Delete",
     PeopleSql,
     [](TEngineQuery &q) { q.Open(); },
     [](TEngineQuery &q) { q.Delete(); },
     {"BeforeDelete", "BeforeScroll", "delete", "AfterDelete", "AfterScroll"}},
    {"Next",
     PeopleSql,
     [](TEngineQuery &q) { q.Open(); },
     [](TEngineQuery &q) { q.Next(); },
     {"BeforeScroll", "AfterScroll"}},
    {"NextPastTheEnd",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Last();
     },
     [](TEngineQuery &q) { q.Next(); },
     {"BeforeScroll"}},
    {"ScrollPostsChangedRecord",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Edit();
         SetName(q, QStringLiteral("Changed"));
     },
     [](TEngineQuery &q) { q.Next(); },
     {"UpdateData", "BeforePost", "write", "AfterPost", "BeforeScroll", "AfterScroll"}},
    {"ScrollCancelsUnchangedEdit",
     PeopleSql,
     [](TEngineQuery &q) {
         q.Open();
         q.Edit();
     },
     [](TEngineQuery &q) { q.Next(); },
     {"UpdateData", "BeforeCancel", "release", "AfterCancel", "BeforeScroll", "AfterScroll"}},
    {"Locate",
     PeopleSql,
     [](TEngineQuery &q) { q.Open(); },
     [](TEngineQuery &q) { q.Locate(QStringLiteral("Name"), QStringLiteral("Dag")); },
     {"BeforeScroll", "AfterScroll"}},
    {"Refresh",
     PeopleSql,
     [](TEngineQuery &q) { q.Open(); },
     [](TEngineQuery &q) { q.Refresh(); },
     {"BeforeRefresh", "AfterRefresh"}},
};

class EventOrder : public DataSetDb, public ::testing::WithParamInterface<TOrderCase>
{
};

TEST_P(EventOrder, FollowsTheOriginalLayer)
{
    const TOrderCase &c = GetParam();
    QStringList log;
    TRecordingQuery q(log);
    q.SetConnection(Conn.get());
    q.SetSQL(c.Sql);
    TDataSource source;
    source.SetDataSet(&q);
    TWriteBackLink link(log);
    link.SetDataSource(&source);
    ASSERT_ENGINE(if (c.Prepare) c.Prepare(q));
    log.clear();
    RecordEvents(q, log);
    ASSERT_ENGINE(c.Action(q));
    EXPECT_EQ(log, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Operations, EventOrder, ::testing::ValuesIn(OrderCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- refusals from before-handlers ----------------------------------------------------------

using TEventMember = TDataSet::TDataSetNotifyEvent TDataSet::*;
using TCheck = std::function<void(TEngineQuery &)>;

struct TRefusalCase
{
    const char *Name;
    TEventMember Event;
    TStep Prepare;
    TStep Action;
    TCheck Check; // the dataset and the table are as before the action
};

QVariant NameOf(int id, TEngineConnection &c)
{
    const TEngineResult r =
        c.Query(QStringLiteral("SELECT \"Name\" FROM \"People\" WHERE \"ID\" = %1").arg(id));
    return r.Rows.isEmpty() ? QVariant() : r.Rows.first().first();
}

qint64 PeopleCount(TEngineConnection &c)
{
    return c.Query(QStringLiteral("SELECT COUNT(*) FROM \"People\"")).Rows.first().first().toLongLong();
}

const TRefusalCase RefusalCases[] = {
    {"BeforeOpen", &TDataSet::BeforeOpen, [](TEngineQuery &q) { q.Close(); },
     [](TEngineQuery &q) { q.Open(); }, [](TEngineQuery &q) { EXPECT_FALSE(q.Active()); }},
    {"BeforeClose", &TDataSet::BeforeClose, nullptr, [](TEngineQuery &q) { q.Close(); },
     [](TEngineQuery &q) { EXPECT_EQ(q.State(), dsBrowse); }},
    {"BeforeEdit", &TDataSet::BeforeEdit, nullptr, [](TEngineQuery &q) { q.Edit(); },
     [](TEngineQuery &q) {
         EXPECT_EQ(q.State(), dsBrowse);
         EXPECT_TRUE(q.HeldRowLock().isEmpty());
     }},
    {"BeforeInsert", &TDataSet::BeforeInsert, nullptr, [](TEngineQuery &q) { q.Append(); },
     [](TEngineQuery &q) {
         EXPECT_EQ(q.State(), dsBrowse);
         EXPECT_EQ(q.RecordCount(), 5);
     }},
    {"BeforePostOfEdit", &TDataSet::BeforePost,
     [](TEngineQuery &q) {
         q.Edit();
         SetName(q, QStringLiteral("Changed"));
     },
     [](TEngineQuery &q) { q.Post(); },
     [](TEngineQuery &q) {
         EXPECT_EQ(q.State(), dsEdit);
         EXPECT_EQ(q.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Changed"));
         EXPECT_EQ(NameOf(1, *q.Connection()).toString(), QStringLiteral("Anna"));
     }},
    {"BeforePostOfInsert", &TDataSet::BeforePost,
     [](TEngineQuery &q) {
         q.Append();
         SetName(q, QStringLiteral("New"));
     },
     [](TEngineQuery &q) { q.Post(); },
     [](TEngineQuery &q) {
         EXPECT_EQ(q.State(), dsInsert);
         EXPECT_EQ(PeopleCount(*q.Connection()), 5);
     }},
    {"BeforeCancel", &TDataSet::BeforeCancel,
     [](TEngineQuery &q) {
         q.Edit();
         SetName(q, QStringLiteral("Changed"));
     },
     [](TEngineQuery &q) { q.Cancel(); },
     [](TEngineQuery &q) {
         EXPECT_EQ(q.State(), dsEdit);
         EXPECT_EQ(q.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Changed"));
     }},
    {"BeforeDelete", &TDataSet::BeforeDelete, nullptr, [](TEngineQuery &q) { q.Delete(); },
     [](TEngineQuery &q) {
         EXPECT_EQ(q.RecordCount(), 5);
         EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
         EXPECT_EQ(PeopleCount(*q.Connection()), 5);
     }},
    {"BeforeScroll", &TDataSet::BeforeScroll, nullptr, [](TEngineQuery &q) { q.Next(); },
     [](TEngineQuery &q) { EXPECT_EQ(q.RecNo(), 1); }},
    {"BeforeRefresh", &TDataSet::BeforeRefresh,
     [](TEngineQuery &q) {
         q.Connection()->Exec(QStringLiteral("INSERT INTO \"People\" (\"Name\") VALUES ('Late')"));
     },
     [](TEngineQuery &q) { q.Refresh(); }, [](TEngineQuery &q) { EXPECT_EQ(q.RecordCount(), 5); }},
};

class Refusal : public DataSetDb, public ::testing::WithParamInterface<std::tuple<TRefusalCase, bool>>
{
};

TEST_P(Refusal, LeavesThePreviousState)
{
    const auto &[c, silent] = GetParam();
    TEngineQuery q;
    q.SetConnection(Conn.get());
    q.SetSQL(PeopleSql);
    ASSERT_ENGINE(q.Open());
    ASSERT_ENGINE(if (c.Prepare) c.Prepare(q));
    q.*(c.Event) = [silent = silent](TDataSet &) {
        if (silent)
            Abort();
        throw Exception(QStringLiteral("refused"));
    };
    if (silent)
        EXPECT_THROW(c.Action(q), EAbort);
    else
        EXPECT_THROW(c.Action(q), Exception);
    c.Check(q);
}

INSTANTIATE_TEST_SUITE_P(BeforeHandlers, Refusal,
                         ::testing::Combine(::testing::ValuesIn(RefusalCases), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_Abort" : "_Error");
                         });

TEST_F(DataSetDb, BeforePostMayCancelAndAbortSoNothingIsWritten)
{
    auto q = Open(PeopleSql);
    q->Edit();
    SetName(*q, QStringLiteral("Changed"));
    q->BeforePost = [](TDataSet &ds) {
        ds.Cancel();
        Abort();
    };
    EXPECT_THROW(q->Post(), EAbort);
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Anna"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT \"Name\" FROM \"People\" WHERE \"ID\" = 1")).toString(),
              QStringLiteral("Anna"));
    EXPECT_TRUE(q->HeldRowLock().isEmpty());
}

// ---- error events -------------------------------------------------------------------------

struct TEditErrorCase
{
    const char *Name;
    TDataAction Answer;
    TDataSetState StateAfter;
};

class EditError : public DataSetDb, public ::testing::WithParamInterface<TEditErrorCase>
{
};

TEST_P(EditError, AnswerDecides)
{
    const TEditErrorCase &c = GetParam();
    auto holderConn = Other();
    TEngineQuery holder;
    holder.SetConnection(holderConn.get());
    holder.SetSQL(PeopleSql);
    ASSERT_ENGINE(holder.Open());
    ASSERT_ENGINE(holder.Edit());

    auto q = Open(PeopleSql);
    int calls = 0;
    TEngineErrorClass seen = TEngineErrorClass::None;
    q->OnEditError = [&](TDataSet &, const Exception &e, TDataAction &action) {
        ++calls;
        if (auto *engine = dynamic_cast<const EEngineError *>(&e))
            seen = engine->ErrorClass();
        action = c.Answer;
        if (c.Answer == daRetry)
            holder.Cancel(); // the other user lets go, so the retry succeeds
    };
    switch (c.Answer) {
    case daFail:
        EXPECT_ENGINE_ERROR(TEngineErrorClass::RowLocked, q->Edit());
        break;
    case daAbort:
        EXPECT_THROW(q->Edit(), EAbort);
        break;
    case daRetry:
        ASSERT_ENGINE(q->Edit());
        break;
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, TEngineErrorClass::RowLocked);
    EXPECT_EQ(q->State(), c.StateAfter);
}

const TEditErrorCase EditErrorCases[] = {
    {"FailPassesTheError", daFail, dsBrowse},
    {"AbortIsSilent", daAbort, dsBrowse},
    {"RetryTriesAgain", daRetry, dsEdit},
};

INSTANTIATE_TEST_SUITE_P(Answers, EditError, ::testing::ValuesIn(EditErrorCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(DataSetDb, PostErrorRetryAfterTheHandlerMendsTheRecord)
{
    auto q = Open(PeopleSql);
    q->Append(); // "Name" is NOT NULL and gets no value: the server refuses
    QString error;
    q->OnPostError = [&](TDataSet &ds, const Exception &e, TDataAction &action) {
        error = e.Message();
        ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Mended"));
        action = daRetry;
    };
    q->FieldByName(QStringLiteral("Name"))->Clear();
    ASSERT_ENGINE(q->Post());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"People\" WHERE \"Name\" = 'Mended'")).toInt(), 1);
}

TEST_F(DataSetDb, PostErrorAbortKeepsTheInsert)
{
    auto q = Open(PeopleSql);
    q->Append();
    q->FieldByName(QStringLiteral("Name"))->Clear();
    q->OnPostError = [](TDataSet &, const Exception &, TDataAction &action) { action = daAbort; };
    EXPECT_THROW(q->Post(), EAbort);
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"People\"")).toInt(), 5);
}

} // namespace
