// Live-query tests: the database object connected to the program's test database, which holds a
// small schema whose table and column descriptions carry "[Properties]" texts, and a logged-on
// user set directly on the database object.
#pragma once

#include "db_fixture.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class TLiveQueryTest : public TDBTest
{
  protected:
    void SetUp() override;
    void TearDown() override;

    static constexpr int TestAuthor = 12;
    static constexpr int OtherAuthor = 13;

    using TDBTest::Value;
    static QVariant Value(const QString &aTable, int aID, const QString &aColumn);
    // The EditHistory change types of a record, oldest first.
    static QStringList History(const QString &aTable, int aID);
    QStringList TimedMessages() const { return Told(TvqDialogKind::TimedMessage); }
    QStringList Messages() const { return Told(TvqDialogKind::Message); }
    QStringList Questions() const { return Told(TvqDialogKind::Check); }

  private:
    static void EnsureSchema();
};
