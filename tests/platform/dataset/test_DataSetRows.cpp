// Every value the dataset hands out, through every accessor, over rows of every column type (nulls,
// empty texts, the largest integers, dates at day boundaries), while browsing and after edit, cancel,
// insert, append, delete, filter and refresh: written out as text and compared with the stored
// record in data/rows.txt, so a change in how rows are held cannot change a value unnoticed.
#include "dataset_fixture.h"
#include "tests/testmain/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

const char *const CellsSchema = R"(
    CREATE TABLE "Cells" (
      "ID" INT NOT NULL PRIMARY KEY, "Txt" VARCHAR(40), "Fix" CHAR(4), "Memo" TEXT, "Small" SMALLINT,
      "I" INT, "Big" BIGINT, "UBig" BIGINT UNSIGNED, "UInt" INT UNSIGNED, "Dec" DECIMAL(20,4),
      "Dbl" DOUBLE, "Flag" TINYINT(1), "Tiny" TINYINT, "D" DATE, "T" TIME, "DT" DATETIME(3),
      "Bin" VARBINARY(16), "Blb" BLOB, "Bits" BIT(12), "En" ENUM('a','b'));
    INSERT INTO "Cells" VALUES
      (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
       NULL, NULL, NULL, NULL),
      (2, '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, '2024-01-01', '00:00:00', '2024-01-01 00:00:00.000',
       '', '', b'0', 'a'),
      (3, 'O''Brien \\ "x" -- /*', 'abcd', CONCAT('Tromsø ✓ 😀', CHAR(10), 'line 2'), -32768,
       -2147483648, -9223372036854775808, 18446744073709551615, 4294967295, -9999999999999999.9999,
       2.5, 1, -128, '1000-01-01', '838:59:59', '2024-03-31 23:59:59.999', X'00FF', X'000102',
       b'111111111111', 'b'),
      (4, '42', ' 7 ', 'True', 32767, 2147483647, 9223372036854775807, 9007199254740993, 1, 12.5,
       -2.5, 0, 127, '9999-12-31', '-12:30:00', '2024-03-31 02:30:00.000', X'', X'', b'1', 'a'),
      (5, '2.5', 'x', '', 1, -1, -1, 1, 2, 2.5, 0.5, 1, 1, '2024-02-29', '23:59:59',
       '2024-10-27 02:30:00.500', X'41', X'42', b'10', 'b'),
      (6, ' ', 'y', ' ', 2, 3, 4, 5, 6, -0.5, 3.5, 0, 0, '2024-12-31', '12:00:00',
       '2024-12-31 23:59:59.000', X'7F', NULL, b'0', NULL),
      (7, 'e', NULL, NULL, -1, 1000000, 1099511627776, 0, 0, 0.0001, 1e300, NULL, NULL, '2025-01-01',
       NULL, '1970-01-01 00:00:00.000', NULL, NULL, NULL, NULL);
)";

QString Show(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("invalid");
    const QString type = QString::fromLatin1(v.metaType().name());
    if (v.isNull())
        return type + QStringLiteral(" null");
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
        text = QString::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::QByteArray:
        text = QString::fromLatin1(v.toByteArray().toHex());
        break;
    case QMetaType::QDateTime: {
        // The clock as read and the instant; not the kind of time specification.
        const QDateTime dt = v.toDateTime();
        text = dt.date().toString(Qt::ISODate) + u' ' + dt.time().toString(QStringLiteral("HH:mm:ss.zzz")) +
               QStringLiteral(" @") + QString::number(dt.toMSecsSinceEpoch());
        break;
    }
    default:
        text = v.toString();
    }
    QString shown;
    for (const QChar c : std::as_const(text)) {
        if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return type + QStringLiteral(" [") + shown + u']';
}

template <typename F> QString Try(F &&read)
{
    try {
        return Show(QVariant::fromValue(read()));
    } catch (const EConvertError &) {
        return QStringLiteral("convert error");
    }
}

// One line per accessor of each field of the current record.
void DumpRecord(const TDataSet &ds, QStringList &out)
{
    out << QStringLiteral("record %1 state %2 bof %3 eof %4 count %5")
               .arg(ds.RecNo())
               .arg(int(ds.State()))
               .arg(ds.Bof())
               .arg(ds.Eof())
               .arg(ds.RecordCount());
    for (TField *f : ds.Fields()) {
        const QString n = f->FieldName();
        out << n + QStringLiteral(" Value ") + Show(f->Value()) + QStringLiteral(" Old ") +
                   Show(f->OldValue()) + QStringLiteral(" IsNull ") + QString::number(f->IsNull());
        out << n + QStringLiteral(" AsString ") + Try([f] { return f->AsString(); });
        out << n + QStringLiteral(" AsInteger ") + Try([f] { return f->AsInteger(); }) +
                   QStringLiteral(" AsLargeInt ") + Try([f] { return qlonglong(f->AsLargeInt()); });
        out << n + QStringLiteral(" AsFloat ") + Try([f] { return f->AsFloat(); }) +
                   QStringLiteral(" AsCurrency ") + Try([f] { return f->AsCurrency(); }) +
                   QStringLiteral(" AsBoolean ") + Try([f] { return f->AsBoolean(); });
        out << n + QStringLiteral(" AsDateTime ") + Try([f] { return f->AsDateTime(); }) +
                   QStringLiteral(" AsBytes ") + Try([f] { return f->AsBytes(); });
    }
}

// The visible rows as the painting models read them, then the current record; with everyRecord,
// every record by navigation before.
void DumpAll(TDataSet &ds, const QString &title, QStringList &out, bool everyRecord = false)
{
    out << QStringLiteral("== ") + title;
    const int at = ds.RecNo();
    if (everyRecord) {
        for (ds.First(); !ds.Eof(); ds.Next())
            DumpRecord(ds, out);
        if (at > 0)
            ds.SetRecNo(at);
    }
    for (int i = 0; i < ds.RecordCount(); ++i) {
        QStringList cells;
        for (const QVariant &v : ds.RowValues(i))
            cells << Show(v);
        out << QStringLiteral("row %1: ").arg(i) + cells.join(QStringLiteral(" | "));
    }
    out << QStringLiteral("row out of range: %1").arg(ds.RowValues(ds.RecordCount()).size());
    DumpRecord(ds, out);
}

class DataSetRows : public DataSetDb
{
  protected:
    void SetUp() override
    {
        // Dates and times are read in local time: a zone with summer time, fixed for the run.
        m_tz = qgetenv("TZ");
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Oslo");
        tzset();
        DataSetDb::SetUp();
        ASSERT_ENGINE(Conn->ExecuteScript(QString::fromUtf8(CellsSchema)));
    }
    void TearDown() override
    {
        if (m_hadTz)
            qputenv("TZ", m_tz);
        else
            qunsetenv("TZ");
        tzset();
    }

  private:
    QByteArray m_tz;
    bool m_hadTz = false;
};

TEST_F(DataSetRows, EveryAccessorReadsTheRecordedValues)
{
    QStringList out;
    auto q = Open(QStringLiteral("SELECT * FROM \"Cells\" ORDER BY \"ID\""));
    DumpAll(*q, QStringLiteral("opened"), out, true);

    // An edit shows the new values beside the old ones; a cancel brings the stored ones back.
    q->SetRecNo(3);
    q->Edit();
    q->FieldByName(QStringLiteral("Txt"))->SetAsString(QStringLiteral("changed"));
    q->FieldByName(QStringLiteral("I"))->SetAsInteger(5);
    q->FieldByName(QStringLiteral("Dbl"))->SetAsFloat(-0.5);
    q->FieldByName(QStringLiteral("DT"))->SetValue(QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    q->FieldByName(QStringLiteral("Memo"))->Clear();
    out << QStringLiteral("== editing");
    DumpRecord(*q, out);
    q->Cancel();
    out << QStringLiteral("== cancelled");
    DumpRecord(*q, out);

    // A posted edit is the row as the server stored it.
    q->SetRecNo(2);
    q->Edit();
    q->FieldByName(QStringLiteral("D"))->SetValue(QDate(2000, 2, 29));
    q->FieldByName(QStringLiteral("DT"))->SetAsString(QStringLiteral("2024-10-27 02:59:59"));
    q->FieldByName(QStringLiteral("Txt"))->SetAsString(QString());
    q->FieldByName(QStringLiteral("UBig"))->SetValue(QStringLiteral("9223372036854775807"));
    q->FieldByName(QStringLiteral("Dec"))->SetValue(0.1);
    q->Post();
    DumpAll(*q, QStringLiteral("edited and posted"), out);

    // An insert in the middle, posted; an append, cancelled.
    q->SetRecNo(4);
    q->Insert();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(40);
    q->FieldByName(QStringLiteral("Txt"))->SetAsString(QStringLiteral("inserted"));
    q->FieldByName(QStringLiteral("Big"))->SetAsLargeInt(-1);
    q->FieldByName(QStringLiteral("Flag"))->SetAsBoolean(true);
    q->FieldByName(QStringLiteral("Bin"))->SetAsBytes(QByteArray("\0\1", 2));
    out << QStringLiteral("== inserting");
    DumpRecord(*q, out);
    q->Post();
    DumpAll(*q, QStringLiteral("inserted and posted"), out);

    q->SetRecNo(2);
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(50);
    q->Cancel();
    out << QStringLiteral("== append cancelled");
    DumpRecord(*q, out);

    q->SetRecNo(1);
    q->Delete();
    DumpAll(*q, QStringLiteral("first deleted"), out);

    // Under a filter: appended rows, posted.
    q->SetFilter(QStringLiteral("\"I\" >= 0"));
    q->SetFiltered(true);
    DumpAll(*q, QStringLiteral("filtered"), out);
    q->SetRecNo(1);
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(60);
    q->FieldByName(QStringLiteral("I"))->SetAsInteger(60);
    q->Post();
    out << QStringLiteral("== appended under the filter");
    DumpRecord(*q, out);
    // One the filter hides.
    q->SetRecNo(2);
    q->Append();
    q->FieldByName(QStringLiteral("ID"))->SetAsInteger(61);
    q->FieldByName(QStringLiteral("I"))->SetAsInteger(-61);
    q->Post();
    out << QStringLiteral("== appended a hidden row under the filter");
    DumpRecord(*q, out);
    q->SetFiltered(false);

    EXPECT_TRUE(
        q->Locate(QStringLiteral("Txt"), QStringLiteral("o'brien"), loCaseInsensitive | loPartialKey));
    out << QStringLiteral("== located");
    DumpRecord(*q, out);
    q->Refresh();
    DumpAll(*q, QStringLiteral("refreshed"), out, true);

    QFile file(TestSourceFolder(__FILE__) + QStringLiteral("/data/rows.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (out != expected) {
        // What was read, for a look with diff.
        QFile actual(QDir::temp().filePath(QStringLiteral("halden-rows-actual.txt")));
        if (actual.open(QIODevice::WriteOnly | QIODevice::Truncate))
            actual.write(out.join(u'\n').toUtf8() + '\n');
        ADD_FAILURE() << "the values differ from data/rows.txt; what was read is in "
                      << actual.fileName().toStdString();
    }
    int shown = 0;
    for (int i = 0; i < qMin(out.size(), expected.size()) && shown < 20; ++i)
        if (out[i] != expected[i]) {
            EXPECT_EQ(out[i], expected[i]) << "line " << i + 1;
            ++shown;
        }
    EXPECT_EQ(out.size(), expected.size());
}

// Rows of every size read back whole: cell ends kept in one, two and four bytes, a row larger than
// the chunks rows are kept in, nulls beside them, rows read last first.
TEST_F(DataSetRows, RowsOfEverySizeReadBackWhole)
{
    const int sizes[] = {0, 1, 200, 255, 256, 70000, 300000, 5};
    QStringList parts;
    for (int i = 0; i < 8; ++i)
        parts << QStringLiteral("SELECT %1 AS n, REPEAT(CHAR(97 + %1), %2) AS t, IF(%1 MOD 2, NULL, %1) AS k")
                     .arg(i)
                     .arg(sizes[i]);
    auto q = Open(parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY n"));
    ASSERT_EQ(q->RecordCount(), 8);
    for (int i = 7; i >= 0; --i) {
        const QVector<QVariant> &row = q->RowValues(i);
        ASSERT_EQ(row.size(), 3);
        EXPECT_EQ(row[1].toString(), QString(sizes[i], QChar(u'a' + i))) << i;
        EXPECT_EQ(row[2].isNull(), i % 2 == 1) << i;
    }
}

// Nulls before, between and after cells whose lengths the server sends in one, three and four bytes:
// every cell reads back whole, in a row read whole and in a row only searched.
TEST_F(DataSetRows, NullsBesideCellsOfEveryLengthReadBack)
{
    // Each row's (A, B, C) lengths; -1 is a null. K numbers the rows.
    const int rows[][3] = {{-1, 3, -1},      {-1, -1, 250},  {251, -1, -1},  {0, 65535, -1},
                           {-1, 65536, 2},   {70000, -1, 1}, {-1, -1, -1},   {5, 0, 251},
                           {-1, 250, 65536}, {1, 1, 1},      {65535, -1, 4}, {-1, 252, -1}};
    const int count = int(std::size(rows));
    const auto cell = [&](int row, int column) {
        const int length = rows[row][column];
        return length < 0 ? QVariant() : QVariant(QString(length, QChar(u'A' + row + 12 * column)));
    };
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << (rows[i][c] < 0
                          ? QStringLiteral("NULL")
                          : QStringLiteral("REPEAT(CHAR(%1), %2)").arg(65 + i + 12 * c).arg(rows[i][c]));
        parts << QStringLiteral("SELECT %1 AS A, %2 AS B, %3 AS C, %4 AS K")
                     .arg(cells[0], cells[1], cells[2])
                     .arg(i);
    }
    const QString sql = parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY K");
    const char *const names[] = {"A", "B", "C"};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < count; ++i) {
            if (rows[i][c] <= 0)
                continue;
            auto q = Open(sql); // its rows only fetched
            ASSERT_TRUE(q->Locate(QString::fromLatin1(names[c]), cell(i, c))) << names[c] << " " << i;
            EXPECT_EQ(q->RecNo(), i + 1) << names[c];
        }
    auto q = Open(sql);
    ASSERT_EQ(q->RecordCount(), count);
    for (int i = count - 1; i >= 0; --i) {
        const QVector<QVariant> &row = q->RowValues(i);
        ASSERT_EQ(row.size(), 4);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(row[c].isNull(), rows[i][c] < 0) << i << " " << names[c];
            EXPECT_EQ(row[c].toString(), cell(i, c).toString()) << i << " " << names[c];
        }
        EXPECT_EQ(row[3].toInt(), i);
    }
}

// More rows than the dataset keeps as values, with nulls, texts, decimals and date-times across the
// spring change of clock: (ID, Txt, DT, Amount).
constexpr int ManyRows = 3 * TDataSetRows::CachedRows + 5;

class ManyRowsTest : public DataSetRows
{
  protected:
    void SetUp() override
    {
        DataSetRows::SetUp();
        ASSERT_ENGINE(Conn->ExecuteScript(QStringLiteral(R"(
            CREATE TABLE "Many" ("ID" INT NOT NULL PRIMARY KEY, "Txt" VARCHAR(20), "DT" DATETIME(3),
              "Amount" DECIMAL(10,2));
            INSERT INTO "Many" SELECT seq, IF(seq MOD 3 = 0, NULL, CONCAT('row ', seq)),
              IF(seq MOD 7 = 0, NULL, '2024-03-30 22:00:00.250' + INTERVAL (seq * 7) MINUTE),
              IF(seq MOD 5 = 0, NULL, seq / 4) FROM seq_1_to_%1;
        )")
                                              .arg(ManyRows)));
        ASSERT_ENGINE(Query = Open(QStringLiteral("SELECT * FROM \"Many\" ORDER BY \"ID\"")));
        ASSERT_EQ(Query->RecordCount(), ManyRows);
    }

    static QString ShowRow(const QVector<QVariant> &row)
    {
        QStringList cells;
        for (const QVariant &v : row)
            cells << Show(v);
        return cells.join(QStringLiteral(" | "));
    }

    // Every row as the painting models read it, in the order given.
    QStringList ReadAll(bool backwards = false) const
    {
        QStringList rows;
        for (int i = 0; i < Query->RecordCount(); ++i)
            rows << ShowRow(Query->RowValues(backwards ? Query->RecordCount() - 1 - i : i));
        if (backwards)
            std::reverse(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<TEngineQuery> Query;
};

TEST_F(ManyRowsTest, ARowReadStaysValidWhileOtherRowsAreReadAndAdded)
{
    const QVector<QVariant> &first = Query->RowValues(0);
    const QString shown = ShowRow(first);
    const QVector<QVariant> &last = Query->RowValues(ManyRows - 1);
    const QString lastShown = ShowRow(last);
    for (int i = 1; i < TDataSetRows::CachedRows / 2; ++i)
        ASSERT_EQ(Query->RowValues(i).size(), 4);
    for (int id : {ManyRows + 1, ManyRows + 2}) {
        Query->Append();
        Query->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        Query->FieldByName(QStringLiteral("Txt"))->SetAsString(QStringLiteral("added"));
        ASSERT_ENGINE(Query->Post());
    }
    for (int i = TDataSetRows::CachedRows / 2; i < TDataSetRows::CachedRows - 3; ++i)
        ASSERT_EQ(Query->RowValues(i).size(), 4);
    EXPECT_EQ(ShowRow(first), shown);
    EXPECT_EQ(ShowRow(last), lastShown);
    EXPECT_EQ(ShowRow(Query->RowValues(0)), shown);
}

// Rows no longer kept as values are made again from what was fetched, alike; rows posted stay as
// the server stored them.
TEST_F(ManyRowsTest, RowsReadAgainAreAsFirstRead)
{
    QStringList expected = ReadAll();
    EXPECT_EQ(ReadAll(true), expected);
    // Row 700 edited, one appended, while every row is read between.
    Query->SetRecNo(700);
    Query->Edit();
    Query->FieldByName(QStringLiteral("Txt"))->Clear();
    Query->FieldByName(QStringLiteral("DT"))->SetAsString(QStringLiteral("2024-03-31 03:00:00"));
    ASSERT_ENGINE(Query->Post());
    Query->Append();
    Query->FieldByName(QStringLiteral("ID"))->SetAsInteger(ManyRows + 1);
    Query->FieldByName(QStringLiteral("Amount"))->SetAsString(QStringLiteral("1.5"));
    ASSERT_ENGINE(Query->Post());
    const QStringList posted = ReadAll();
    ASSERT_EQ(posted.size(), ManyRows + 1);
    expected[699] = posted[699];
    expected << posted.last();
    EXPECT_EQ(posted, expected);
    EXPECT_TRUE(
        posted[699].startsWith(QStringLiteral("int [700] | QString null | QDateTime [2024-03-31 03:00")))
        << posted[699].toStdString();
    EXPECT_TRUE(posted.last().contains(QStringLiteral("[1.5"))) << posted.last().toStdString();
    EXPECT_EQ(ReadAll(true), expected);
    ASSERT_TRUE(Query->Locate(QStringLiteral("DT"), QDateTime(QDate(2024, 3, 31), QTime(3, 0))));
    EXPECT_EQ(Query->RecNo(), 700);
    ASSERT_TRUE(Query->Locate(QStringLiteral("ID"), ManyRows + 1));
    EXPECT_EQ(Query->RecNo(), ManyRows + 1);
}

// The row being edited keeps the values it was read with however many rows are read meanwhile: the
// post finds its row on the server by them.
TEST_F(ManyRowsTest, AnEditPostsAfterEveryRowIsRead)
{
    Query->SetRecNo(11);
    Query->Edit();
    Query->FieldByName(QStringLiteral("Amount"))->SetAsString(QStringLiteral("77.31"));
    EXPECT_EQ(ReadAll(true).size(), ManyRows);
    EXPECT_EQ(Query->FieldByName(QStringLiteral("ID"))->OldValue().toInt(), 11);
    EXPECT_EQ(Query->FieldByName(QStringLiteral("Amount"))->OldValue().toString(), QStringLiteral("2.75"));
    ASSERT_ENGINE(Query->Post());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT \"Amount\" FROM \"Many\" WHERE \"ID\" = 11")).toString(),
              QStringLiteral("77.31"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM \"Many\" WHERE \"Amount\" = 77.31")).toInt(), 1);
    EXPECT_EQ(Query->FieldByName(QStringLiteral("Amount"))->AsString(), QStringLiteral("77.31"));
}

// A search reads the rows kept as values and those only fetched alike.
TEST_F(ManyRowsTest, LocateFindsRowsReadOrNot)
{
    ASSERT_TRUE(Query->Locate(QStringLiteral("ID"), ManyRows - 2));
    EXPECT_EQ(Query->RecNo(), ManyRows - 2);
    const QVariant stamp = Query->RowValues(1999)[2]; // a date-time, later no longer kept as values
    ReadAll();
    const struct
    {
        const char *Field;
        QVariant Key;
        int RecNo;
    } cases[] = {{"DT", stamp, 2000},
                 {"Txt", QStringLiteral("row 3001"), 3001},
                 {"Txt", QStringLiteral("row 2"), 2},
                 {"Amount", QVariant(), 5},
                 {"DT", QVariant(), 7}};
    for (const auto &c : cases) {
        Query->First();
        ASSERT_TRUE(Query->Locate(QString::fromLatin1(c.Field), c.Key)) << c.Field << " " << c.RecNo;
        EXPECT_EQ(Query->RecNo(), c.RecNo) << c.Field;
    }
    ASSERT_TRUE(
        Query->Locate(QStringLiteral("Txt;Amount"), QVariantList{QStringLiteral("row 1001"), 250.25}));
    EXPECT_EQ(Query->RecNo(), 1001);
}

} // namespace
