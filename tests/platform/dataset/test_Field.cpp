// Field values: text forms, typed setters and their refusals, change and validate handlers,
// read-only fields, old values and calculated fields.
#include "platform/dataset/MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// One row of the text table. Name becomes the suffix of the generated test name, so it has to be
// unique within the table and made of letters, digits and underscores.
struct TTextCase
{
    const char *Name;
    TFieldType Type;
    QVariant Stored;
    QString Text;
};

class AsString : public ::testing::TestWithParam<TTextCase>
{
};

// Stores the value through SetValue, so no text parsing takes part, and reads it back after Post,
// so the text comes from the posted record and not from a pending edit.
TEST_P(AsString, GivesTheFieldsText)
{
    const TTextCase &c = GetParam();
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("F"), c.Type);
    ds.CreateDataSet();
    ds.Append();
    ds.Fields()[0]->SetValue(c.Stored);
    ds.Post();
    EXPECT_EQ(ds.Fields()[0]->AsString(), c.Text);
}

// The LargeInt value is 2^53 + 1, the first whole number a double cannot hold; a detour through
// double would give a text ending in 992. The BCD value is stored as text, which is how the
// trailing zero of 12.30 survives. A null and an empty string both read as empty text here, so
// this table does not tell them apart; SetCases does.
const TTextCase TextCases[] = {
    {"BooleanTrue", ftBoolean, true, "True"},
    {"BooleanFalse", ftBoolean, false, "False"},
    {"NullIsEmpty", ftInteger, QVariant(), ""},
    {"Integer", ftInteger, -42, "-42"},
    {"LargeInt", ftLargeint, qlonglong(9007199254740993LL), "9007199254740993"},
    {"Float", ftFloat, 1.25, "1.25"},
    {"BCDKeepsItsDigits", ftBCD, QStringLiteral("12.30"), "12.30"},
    {"Date", ftDate, QDate(2024, 2, 29), "2024-02-29"},
    {"Time", ftTime, QTime(13, 5), "13:05:00"},
    {"DateTime", ftDateTime, QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7)), "2024-02-29 13:05:07"},
    {"Memo", ftMemo, QStringLiteral("line 1\nline 2 ü"), "line 1\nline 2 ü"},
    {"BlobAsText", ftBlob, QByteArray("abc"), "abc"},
    {"EmptyStringIsNotNull", ftString, QString(""), ""},
};

INSTANTIATE_TEST_SUITE_P(Types, AsString, ::testing::ValuesIn(TextCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Fields in the order the cases read, so each case stays one line.
struct TSetCase // NOLINT(clang-analyzer-optin.performance.Padding)
{
    const char *Name;
    TFieldType Type;
    QString Input;
    QVariant Expected; // null: the field is cleared
    // Defaults to false so that rows which expect a value can leave the column out.
    bool Refused = false;
};

// Fills the Expected column of refused rows. It is a null QVariant, but it does not mean "cleared"
// there, because the test returns before it looks at Expected.
const QVariant Refused;

class SetAsString : public ::testing::TestWithParam<TSetCase>
{
};

// Runs each input through SetAsString on a freshly appended record, where the field starts out
// null. There are three outcomes: refused, cleared, or stored with an exact value and type.
TEST_P(SetAsString, ConvertsOrRefuses)
{
    const TSetCase &c = GetParam();
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("F"), c.Type);
    ds.CreateDataSet();
    ds.Append();
    TField *f = ds.Fields()[0];
    // A refused text must leave no trace: the field is still null and the dataset does not count
    // as modified, so the conversion has to fail before anything is written.
    if (c.Refused) {
        EXPECT_THROW(f->SetAsString(c.Input), EConvertError);
        EXPECT_TRUE(f->IsNull());
        EXPECT_FALSE(ds.Modified());
        return;
    }
    f->SetAsString(c.Input);
    // QString("") is empty but not null, so the EmptyIsATextValue row passes this branch by and is
    // compared as a value, while the empty text for an integer ends here.
    if (c.Expected.isNull()) {
        EXPECT_TRUE(f->IsNull());
        return;
    }
    EXPECT_EQ(f->Value(), c.Expected);
    // QVariant compares numbers of different types by value, so an int 17 equals a qlonglong 17.
    // The separate type check catches a setter that stores the right number in the wrong type.
    EXPECT_EQ(f->Value().typeId(), c.Expected.typeId());
}

// 4294967296 is 2^32, one more than 32 bits can hold; cutting it down would silently store 0, so
// ftInteger has to refuse it. The same size with a minus sign is accepted by ftLargeint. The
// spaces around 17 check that an integer text is trimmed.
const TSetCase SetCases[] = {
    {"Integer", ftInteger, "  17 ", 17},
    {"IntegerRefusesText", ftInteger, "seventeen", Refused, true},
    {"IntegerRefusesOverflow", ftInteger, "4294967296", Refused, true},
    {"LargeInt", ftLargeint, "-4294967296", qlonglong(-4294967296LL)},
    {"FloatUsesPoint", ftFloat, "2.5", 2.5},
    {"FloatRefusesText", ftFloat, "2,5x", Refused, true},
    {"BCDKeepsTheText", ftBCD, "0.10", QStringLiteral("0.10")},
    {"BCDRefusesText", ftBCD, "ten", Refused, true},
    {"BooleanTrue", ftBoolean, "true", true},
    {"BooleanOne", ftBoolean, "1", true},
    {"BooleanFalse", ftBoolean, "False", false},
    {"BooleanRefusesText", ftBoolean, "maybe", Refused, true},
    {"Date", ftDate, "2024-12-31", QDate(2024, 12, 31)},
    {"DateRefusesText", ftDate, "31st of never", Refused, true},
    {"Time", ftTime, "07:30", QTime(7, 30)},
    {"DateTime", ftDateTime, "2024-12-31 23:59:58", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))},
    {"EmptyClearsANumber", ftInteger, "", QVariant()},
    {"EmptyIsATextValue", ftString, "", QString("")},
};

INSTANTIATE_TEST_SUITE_P(Types, SetAsString, ::testing::ValuesIn(SetCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// A dataset with two rows (1 "Anna", 2 "Bjorn") in browse state.
class FieldHandlers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Ds.AddFieldDef(QStringLiteral("ID"), ftInteger);
        Ds.AddFieldDef(QStringLiteral("Name"), ftString, 20);
        Ds.CreateDataSet();
        for (const auto &[id, name] : {std::pair{1, "Anna"}, std::pair{2, "Bjorn"}}) {
            Ds.Append();
            Ds.Fields()[0]->SetAsInteger(id);
            Ds.Fields()[1]->SetAsString(QLatin1String(name));
            Ds.Post();
        }
        // The loop leaves the cursor on the row posted last, so this step puts Anna under it,
        // which the cases below take as their starting value.
        Ds.First();
        Name = Ds.FieldByName(QStringLiteral("name"));
    }
    TMemDataSet Ds;
    // Borrowed from Ds and set in SetUp; the fixture does not delete it.
    TField *Name = nullptr;
};

struct TRefusingHandler
{
    const char *Name;
    // Pointer to the event member to fill, so one test body can cover both OnValidate and
    // OnChange.
    TField::TFieldNotifyEvent TField::*Slot;
    // True when the handler refuses through Abort, which must reach the caller as EAbort, and
    // false when it throws an Exception with a message.
    bool Silent;
};

// Takes its parameter through WithParamInterface because FieldHandlers already derives from Test;
// TestWithParam would bring in a second Test base.
class RefusedValue : public FieldHandlers, public ::testing::WithParamInterface<TRefusingHandler>
{
};

TEST_P(RefusedValue, IsNotLeftInTheBuffer)
{
    const TRefusingHandler &c = GetParam();
    QString seen;
    // Refuses just the text "Bad", so the same handler can stay in place while "Good" is written
    // further down.
    Name->*(c.Slot) = [&](TField &f) {
        seen = f.AsString(); // the handler sees the new value
        if (f.AsString() == QLatin1String("Bad")) {
            if (c.Silent)
                Abort();
            throw Exception(QStringLiteral("refused"));
        }
    };
    Ds.Edit();
    if (c.Silent)
        EXPECT_THROW(Name->SetAsString(QStringLiteral("Bad")), EAbort);
    else
        EXPECT_THROW(Name->SetAsString(QStringLiteral("Bad")), Exception);
    EXPECT_EQ(seen, QStringLiteral("Bad"));
    // The handler saw "Bad", yet the field reads "Anna" again: the value is in the buffer while
    // the handler runs and is taken back when it throws, along with the modified mark.
    EXPECT_EQ(Name->AsString(), QStringLiteral("Anna"));
    EXPECT_FALSE(Ds.Modified());
    // No second Edit is needed, since a refusal leaves the record in edit state.
    Name->SetAsString(QStringLiteral("Good"));
    EXPECT_EQ(Name->AsString(), QStringLiteral("Good"));
    EXPECT_TRUE(Ds.Modified());
    Ds.Post();
    EXPECT_EQ(Name->AsString(), QStringLiteral("Good"));
}

const TRefusingHandler RefusingHandlers[] = {
    {"OnValidate", &TField::OnValidate, false},
    {"OnChange", &TField::OnChange, false},
    {"OnChangeSilently", &TField::OnChange, true},
};

INSTANTIATE_TEST_SUITE_P(Handlers, RefusedValue, ::testing::ValuesIn(RefusingHandlers),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(FieldHandlers, AssigningAHandlerReplacesThePrevious)
{
    QStringList calls;
    Name->OnChange = [&](TField &) { calls << QStringLiteral("first"); };
    Name->OnChange = [&](TField &) { calls << QStringLiteral("second"); };
    Name->OnValidate = [&](TField &) { calls << QStringLiteral("validate"); };
    Ds.Edit();
    Name->SetAsString(QStringLiteral("X"));
    // "validate" comes first although OnValidate was assigned last, so the order follows the write
    // and not the assignments. "first" is missing because an event holds one handler.
    EXPECT_EQ(calls, (QStringList{"validate", "second"}));
}

TEST_F(FieldHandlers, WritesNeedEditStateAndAWritableField)
{
    // Still in browse state, so this write fails for lack of an Edit; the one below fails in edit
    // state because of the read-only flag alone.
    EXPECT_THROW(Name->SetAsString(QStringLiteral("X")), EDatabaseError);
    Ds.Edit();
    Name->SetReadOnly(true);
    EXPECT_THROW(Name->SetAsString(QStringLiteral("X")), EDatabaseError);
    EXPECT_EQ(Name->AsString(), QStringLiteral("Anna"));
}

TEST_F(FieldHandlers, OldValueIsTheStoredOne)
{
    Ds.Edit();
    Name->SetAsString(QStringLiteral("Anne"));
    EXPECT_EQ(Name->OldValue().toString(), QStringLiteral("Anna"));
    Ds.Post();
    // Post makes the new value the stored one, so the old value moves from Anna to Anne. An
    // appended record has nothing stored yet and gives null.
    EXPECT_EQ(Name->OldValue().toString(), QStringLiteral("Anne"));
    Ds.Append();
    EXPECT_TRUE(Name->OldValue().isNull());
    Ds.Cancel();
}

TEST_F(FieldHandlers, FieldsAreFoundWithoutRegardToCase)
{
    EXPECT_EQ(Ds.FieldByName(QStringLiteral("NAME")), Name);
    EXPECT_EQ(Name->FieldName(), QStringLiteral("Name"));
    // FieldNo counts from 1 while Fields() counts from 0: this field is Fields()[1] and has number
    // 2.
    EXPECT_EQ(Name->FieldNo(), 2);
    EXPECT_EQ(Ds.FindField(QStringLiteral("Nope")), nullptr);
    // Written as try and catch because the message is checked too. FindField answers an unknown
    // name with null, FieldByName with this exception.
    try {
        Ds.FieldByName(QStringLiteral("Nope"));
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field 'Nope' not found"));
    }
}

TEST(CalculatedField, IsFilledPerRecordAndAfterAChange)
{
    TMemDataSet ds;
    ds.AddFieldDef(QStringLiteral("Qty"), ftInteger);
    ds.AddFieldDef(QStringLiteral("Price"), ftFloat);
    TField *total = ds.AddCalculatedField(QStringLiteral("Total"), ftFloat);
    // Set before the first record is appended, so both rows get their total: 1 * 2.5 = 2.5 and 2 *
    // 2.5 = 5.0.
    ds.OnCalcFields = [](TDataSet &d) {
        d.FieldByName(QStringLiteral("Total"))
            ->SetAsFloat(d.FieldByName(QStringLiteral("Qty"))->AsInteger() *
                         d.FieldByName(QStringLiteral("Price"))->AsFloat());
    };
    ds.CreateDataSet();
    for (int i = 1; i <= 2; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("Qty"))->SetAsInteger(i);
        ds.FieldByName(QStringLiteral("Price"))->SetAsFloat(2.5);
        ds.Post();
    }
    ds.First();
    EXPECT_DOUBLE_EQ(total->AsFloat(), 2.5);
    ds.Next();
    EXPECT_DOUBLE_EQ(total->AsFloat(), 5.0);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Qty"))->SetAsInteger(4);
    // The total follows the pending Qty before any Post: 4 * 2.5 = 10. Cancel brings Qty back to 2
    // and the total back to 5.
    EXPECT_DOUBLE_EQ(total->AsFloat(), 10.0);
    EXPECT_THROW(total->SetAsFloat(1), EDatabaseError) << "only OnCalcFields writes it";
    ds.Cancel();
    EXPECT_DOUBLE_EQ(total->AsFloat(), 5.0);

    // A change handler reads the calculated field of the new value.
    double seen = -1;
    // Expects 6 * 2.5 = 15, which holds only if the totals are recalculated before OnChange runs.
    // The start value -1 would show that the handler was not called.
    ds.FieldByName(QStringLiteral("Qty"))->OnChange = [&](TField &) { seen = total->AsFloat(); };
    ds.Edit();
    ds.FieldByName(QStringLiteral("Qty"))->SetAsInteger(6);
    EXPECT_DOUBLE_EQ(seen, 15.0);
    ds.Cancel();
    // The handler refers to the local variable seen, which is destroyed before ds, so it is
    // detached once it has done its work.
    ds.FieldByName(QStringLiteral("Qty"))->OnChange = nullptr;
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FindField(QStringLiteral("Total")), total) << "calculated fields stay defined";
}

} // namespace
