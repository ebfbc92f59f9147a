// The link-table list against the real server: inserting, editing and deleting with the keys,
// saving in one transaction, hostile names round-tripping, and a switch of link table.
#include "logon_fixture.h"

#include "controls/uLinkTableLinkFieldList.h"
#include "data/uDB.h"
#include "platform/engine/Engine.h"
#include "tests/support/ServerFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Drives the link-table list with real key events and compares what it shows with the rows stored
// in "Types". Tests seed and inspect the table through Side(), so a seeded row appears in the list
// only after Fetch, and a typed name appears in the table only after Save. Each test starts with a
// new list bound to LLProducts, and link table names begin with LL so that SetUp can clear them.
class LinkListTest : public TLogOnTest
{
  protected:
    void SetUp() override
    {
        TLogOnTest::SetUp();
        Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"LinkTable\" LIKE 'LL%'"));
        List = std::make_unique<TvqLinkTableLinkFieldList>(&Window);
        List->TableName = QStringLiteral("Types");
        List->LinkTable = QStringLiteral("LLProducts");
        List->OnModified = [this] { ++ModifiedCalls; };
    }
    void TearDown() override
    {
        // The list goes while the log-on fixture and Window still exist; the base TearDown must
        // come after it.
        List.reset();
        TLogOnTest::TearDown();
    }

    static void Key(QWidget *w, int key)
    {
        // sendEvent delivers the press before it returns, so callers can check the list's state on
        // the next line.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
    void InsertByKeys(const QString &name)
    {
        Key(List.get(), Qt::Key_Insert);
        // A fatal assertion here leaves only this helper, so the calling test carries on after the
        // failure.
        ASSERT_TRUE(List->Inserting);
        List->edtInsert->setText(name);
        Key(List->edtInsert, Qt::Key_Return);
        ASSERT_FALSE(List->Inserting);
    }
    int AddType(const QString &name, const QString &linkTable, const QVariant &linkField = QVariant())
    {
        // An omitted link field is bound as a null of string type, which stores NULL rather than
        // an empty string. RETURNING hands back the new ID for later lookups.
        const TEngineResult r =
            Side().Query(QStringLiteral("INSERT INTO \"Types\" (\"Name\", \"LinkTable\", \"LinkField\") "
                                        "VALUES (:N, :T, :F) RETURNING \"ID\""),
                         {{QStringLiteral("N"), name},
                          {QStringLiteral("T"), linkTable},
                          {QStringLiteral("F"),
                           linkField.isNull() ? QVariant(QMetaType::fromType<QString>()) : linkField}});
        return r.Rows.first().first().toInt();
    }
    QList<QVariantList> Rows(const QString &linkTable)
    {
        // BINARY makes the match exact, so LLProducts and llproducts are told apart here although
        // the list treats them as one link table.
        return Side()
            .Query(QStringLiteral(
                       "SELECT \"ID\", \"Name\", \"LinkField\" FROM \"Types\" WHERE BINARY \"LinkTable\" "
                       "= BINARY :T ORDER BY \"ID\""),
                   {{QStringLiteral("T"), linkTable}})
            .Rows;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (int i = 0; i < List->count(); ++i)
            texts << List->item(i)->text();
        return texts;
    }

    QWidget Window;
    std::unique_ptr<TvqLinkTableLinkFieldList> List;
    int ModifiedCalls = 0;
};

} // namespace

TEST_F(LinkListTest, InsertedNamesAreSavedAndComeBackWithTheirIDs)
{
    // Quotes, a backslash, a non-ASCII letter, a comment mark and a semicolon would each show up a
    // name that was pasted into SQL or wrongly escaped.
    const QString hostile = QStringLiteral("O'Brien \"x\" \\ \u00E9 -- ;");
    InsertByKeys(QStringLiteral("Plain"));
    InsertByKeys(hostile);
    EXPECT_TRUE(List->Modified());
    EXPECT_GT(ModifiedCalls, 0);
    // An item has ID -1 until Save gives it the ID of its row.
    EXPECT_EQ(List->ItemID(List->item(0)), -1);
    ASSERT_ENGINE(List->Save());
    EXPECT_FALSE(List->Modified());

    const QList<QVariantList> rows = Rows(QStringLiteral("LLProducts"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0][2].isNull()) << "no link field without a link field value";
    ASSERT_EQ(List->count(), 2);
    // The name is looked up on both sides, so the test depends neither on the display order nor on
    // the order in which Save inserts.
    const int at = int(Texts().indexOf(hostile));
    ASSERT_GE(at, 0) << "fetched unchanged";
    const int row = rows[0][1].toString() == hostile ? 0 : 1;
    EXPECT_EQ(rows[row][1].toString(), hostile);
    EXPECT_EQ(List->ItemID(List->item(at)), rows[row][0].toInt());
    EXPECT_FALSE(List->ItemModified(List->item(at)));
}

TEST_F(LinkListTest, AnEditUpdatesOnlyItsRow)
{
    const int red = AddType(QStringLiteral("Red"), QStringLiteral("llproducts"));
    const int blue = AddType(QStringLiteral("Blue"), QStringLiteral("LLProducts"));
    AddType(QStringLiteral("Elsewhere"), QStringLiteral("LLOther"));
    List->Fetch();
    // Sorted because only the set of fetched names matters here, not their order.
    QStringList fetched = Texts();
    fetched.sort();
    ASSERT_EQ(fetched, (QStringList{QStringLiteral("Blue"), QStringLiteral("Red")}))
        << "link table compared ignoring case";

    List->SetID(blue);
    Key(List.get(), Qt::Key_F2);
    ASSERT_TRUE(List->Editing);
    List->edtEdit->setText(QStringLiteral("Navy"));
    Key(List->edtEdit, Qt::Key_Tab);
    // The row changes behind the list, which still shows "Red". If Save wrote unedited items too,
    // "Crimson" would be overwritten.
    Side().Exec(QStringLiteral("UPDATE \"Types\" SET \"Name\" = 'Crimson' WHERE \"ID\" = :ID"),
                {{QStringLiteral("ID"), red}});
    ASSERT_ENGINE(List->Save());
    const QList<QVariantList> rows = Rows(QStringLiteral("LLProducts"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Navy"));
    EXPECT_EQ(Rows(QStringLiteral("llproducts"))[0][1].toString(), QStringLiteral("Crimson"))
        << "untouched row kept";
}

TEST_F(LinkListTest, SaveIsAllOrNothing)
{
    InsertByKeys(QStringLiteral("First"));
    // The 100000-character name makes the server refuse the save, so "First" must not be stored
    // either.
    InsertByKeys(QString(100000, u'x'));
    EXPECT_FALSE(EngineSucceeds([&] { List->Save(); }));
    EXPECT_TRUE(Rows(QStringLiteral("LLProducts")).isEmpty());
    EXPECT_TRUE(List->ItemModified(List->item(0)));
    EXPECT_TRUE(List->ItemModified(List->item(1)));
    EXPECT_FALSE(DBObject()->Connection()->InTransaction());

    // The retry passes only if this replaces the overlong name, so it relies on the later insert
    // standing at row 0.
    List->item(0)->setText(QStringLiteral("Second"));
    ASSERT_ENGINE(List->Save());
    EXPECT_EQ(Rows(QStringLiteral("LLProducts")).size(), 2);
}

TEST_F(LinkListTest, DeletingAsksForSavedRowsOnly)
{
    const int saved = AddType(QStringLiteral("Saved"), QStringLiteral("LLProducts"));
    AddType(QStringLiteral("Kept"), QStringLiteral("LLProducts"));
    List->Fetch();
    InsertByKeys(QStringLiteral("Unsaved"));
    ASSERT_EQ(List->count(), 3);
    List->clearSelection();
    // The Select flag adds each row to the selection instead of replacing it, leaving the unsaved
    // item and the "Saved" row selected.
    for (int i = 0; i < List->count(); ++i)
        if (List->ItemID(List->item(i)) == -1 || List->ItemID(List->item(i)) == saved)
            List->setCurrentRow(i, QItemSelectionModel::Select);
    EXPECT_EQ(List->SelCount(), 2);
    EXPECT_EQ(List->SelectedIDs(), QStringLiteral("-1, %1").arg(saved));
    // One answer is for the general question and one for the saved row; the unsaved item goes
    // without a question of its own.
    Responder.Answer(true).Answer(true);
    Key(List.get(), Qt::Key_Delete);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 2)
        << "\"Delete Selected?\" and one per saved row";
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Kept")});
    // No Save is called, so the delete itself must have removed the row from the table.
    EXPECT_EQ(Rows(QStringLiteral("LLProducts")).size(), 1);
}

TEST_F(LinkListTest, ASwitchToAnEmptyLinkTableEmptiesTheList)
{
    AddType(QStringLiteral("Red"), QStringLiteral("LLProducts"), QStringLiteral("Colour"));
    AddType(QStringLiteral("Large"), QStringLiteral("LLProducts"), QStringLiteral("Size"));
    // Lower case on purpose: the filter must still find "Colour" while leaving out "Size".
    List->LinkFieldValue = QStringLiteral("colour");
    List->Fetch();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Red")});
    InsertByKeys(QStringLiteral("Blue"));
    ASSERT_ENGINE(List->Save());
    // The newest row has the highest ID and so comes last. It takes the spelling of
    // LinkFieldValue, not that of the existing row.
    EXPECT_EQ(Rows(QStringLiteral("LLProducts")).last()[2].toString(), QStringLiteral("colour"));

    List->LinkTable = QStringLiteral("LLNothing");
    List->Fetch();
    EXPECT_EQ(List->count(), 0);

    // With no table name, Fetch tells the user through a message.
    List->TableName.clear();
    List->Fetch();
    EXPECT_EQ(Told(TvqDialogKind::Message), QStringList{QStringLiteral("TableName not set, cannot run")});
}
