// The saveable field editors against the real server: reading, editing and writing their field,
// and the look that is saved only after a change and only for a live query.
#include "controls/uEditControls.h"

#include "controls/uControlsHooks.h"
#include "data/uSystemSettings.h"
#include "editors_fixture.h"

#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Colors.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture for the tests in this file: it pins the default locale around the base fixture and adds
// the two steps the tests repeat, typing into a line edit and posting the query.
class Editors : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        // Set before the base fixture runs, because a locale object takes the default at the
        // moment it is made. The texts expected below, such as 20/07/1969 and 1,234.5678, depend
        // on British formats.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TEditorsTest::SetUp();
    }
    void TearDown() override
    {
        TEditorsTest::TearDown();
        // The default locale belongs to the whole process, so it is put back once the base fixture
        // has taken its widgets down; otherwise later tests would inherit the British one.
        QLocale::setDefault(QLocale::system());
    }
    // Types into a line edit as a person does (select all, then the keys).
    static void Type(QLineEdit *aEdit, const QString &aText)
    {
        aEdit->setFocus();
        aEdit->selectAll();
        // A key event without text inserts nothing, so emptying the edit takes a real Delete on
        // the selection made just above.
        if (aText.isEmpty()) {
            QTest::keyClick(aEdit, Qt::Key_Delete);
            return;
        }
        // One key event carrying the whole text: the test keyboard knows no letters beyond ASCII.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, aText);
        // sendEvent delivers at once, so the edit has handled the text when Type returns and
        // callers can check it on their next line. The text replaces the selection in one
        // insertion.
        QApplication::sendEvent(aEdit, &press);
    }
    void Post()
    {
        // ASSERT returns only from this helper: if the post throws, the state check is skipped,
        // the test is marked failed, and the caller continues with its next line.
        ASSERT_NO_THROW(Q->Post());
        EXPECT_EQ(Q->State(), dsBrowse);
    }
};

// Finds a menu entry by its exact caption, so a caption changed in the editors must be changed in
// these tests too. The first match wins; with no match the failure is recorded under the caption
// and null comes back.
QAction *MenuEntry(QMenu *aMenu, const QString &aCaption)
{
    for (QAction *a : aMenu->actions())
        if (a->text() == aCaption)
            return a;
    ADD_FAILURE() << "no menu entry " << aCaption.toStdString();
    return nullptr;
}

TEST_F(Editors, TextEditReadsEditsAndWritesItsField)
{
    // Letters and a sign beyond ASCII, both kinds of quote and a backslash: the text comes back
    // whole only if neither the encoding nor the quoting of the write alters it.
    const QString hostile = QStringLiteral("Ærøskøbing ✓ 'quoted' \"double\" back\\slash");
    // Stored is what the row holds at first, Shown what the editor must display for it, Typed the
    // user's text and Written the value read back. The rows cover NULL to text, text to awkward
    // text, and text to empty.
    struct
    {
        QVariant Stored;
        QString Shown;
        QString Typed;
        QVariant Written;
    } cases[] = {
        {QVariant(), QString(), QStringLiteral("new"), QStringLiteral("new")},
        {QStringLiteral("old"), QStringLiteral("old"), hostile, hostile},
        {QStringLiteral("old"), QStringLiteral("old"), QString(), QString(QLatin1String(""))},
    };
    for (const auto &c : cases) {
        const int id = AddSample({{QStringLiteral("Name"), c.Stored}});
        OpenSample(id);
        auto *edit = new TvqDBTextEdit(Window.get());
        edit->SetDataField(QStringLiteral("Name"));
        edit->SetDataSource(Source.get());
        EXPECT_EQ(edit->text(), c.Shown);
        // QLineEdit allows 32767 characters by default and the test sets no limit, so 200 must
        // come from the editor once it is bound to the field.
        EXPECT_EQ(edit->maxLength(), 200);
        Type(edit, c.Typed);
        EXPECT_EQ(Q->State(), dsEdit) << "typing starts the edit";
        EXPECT_EQ(edit->text(), c.Typed) << "and keeps what was typed";
        Post();
        EXPECT_EQ(Stored(id, QStringLiteral("Name")).toString(), c.Written.toString());
        // Needed beside the comparison above, since a NULL turned into a string equals an empty
        // one. In the third case the emptied text must be stored as an empty string, not as NULL.
        EXPECT_FALSE(Stored(id, QStringLiteral("Name")).isNull());
        // The window owns the editor and would keep it alive, still bound to the shared source,
        // while the next case opens its own record.
        delete edit;
    }
}

TEST_F(Editors, NumbersAndDatesKeepEveryDigit)
{
    // Price and Big are passed as strings because a double would spoil them: 9223372036854775807
    // has no exact double and would round up to 9223372036854775808.
    const int id = AddSample({{QStringLiteral("Price"), QStringLiteral("1234.5678")},
                              {QStringLiteral("Big"), QStringLiteral("9223372036854775807")},
                              {QStringLiteral("Born"), QDate(1969, 7, 20)},
                              {QStringLiteral("Amount"), 0.1}});
    OpenSample(id);
    auto *price = new TvqDBCalculatorEdit(Window.get());
    price->SetDataField(QStringLiteral("Price"));
    price->SetDataSource(Source.get());
    auto *amount = new TvqDBTextEdit(Window.get());
    amount->SetDataField(QStringLiteral("Amount"));
    amount->SetDataSource(Source.get());
    auto *big = new TvqDBSpinEdit(Window.get(), Source.get(), QStringLiteral("Big"));
    auto *born = new TvqDBDateEdit(Window.get(), Source.get(), QStringLiteral("Born"));

    EXPECT_EQ(price->text(), QStringLiteral("1,234.5678"));
    EXPECT_EQ(amount->text(), QStringLiteral("0.1"));
    EXPECT_EQ(big->Value(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(born->Value(), QDate(1969, 7, 20));
    EXPECT_EQ(born->text(), QStringLiteral("20/07/1969"));

    Type(price, QStringLiteral("-0.0001"));
    Type(amount, QString()); // empty: no number
    big->setFocus();
    big->stepBy(1); // at the top it stays there
    // Emptied first so that the typed keys form the whole number instead of joining the digits
    // already there.
    big->ClearValue();
    // The lowest 64-bit value. Its digits without the sign are one more than the largest positive
    // value, so an editor that reads the digits first and negates afterwards would overflow.
    QTest::keyClicks(big, QStringLiteral("-9223372036854775808"));
    born->setFocus();
    born->SetValue(QDate(1901, 1, 31));
    price->setFocus(); // leaving writes back
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Price")).toString(), QStringLiteral("-0.0001"));
    // An emptied number field becomes NULL, unlike the emptied text field in the test above, which
    // keeps an empty string.
    EXPECT_TRUE(Stored(id, QStringLiteral("Amount")).isNull());
    EXPECT_EQ(Stored(id, QStringLiteral("Big")).toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(Stored(id, QStringLiteral("Born")).toDate(), QDate(1901, 1, 31));

    // Clearing the date empties the field.
    born->setFocus();
    born->SetValue(QDate());
    // Trimmed, so an editor that shows a blank in place of no date passes as well.
    EXPECT_EQ(born->text().trimmed(), QString());
    // The focus is still in the date edit here, so the post itself has to collect the cleared
    // value; no leaving has written it back.
    Post();
    EXPECT_TRUE(Stored(id, QStringLiteral("Born")).isNull());
}

TEST_F(Editors, ARefusedTextStaysPendingAndThePostRefusesIt)
{
    const int id = AddSample({{QStringLiteral("Big"), 5}});
    OpenSample(id);
    auto *big = new TvqDBTextEdit(Window.get());
    big->SetDataField(QStringLiteral("Big"));
    big->SetDataSource(Source.get());
    // The digits at the front must not be taken as 12: the whole text has to convert or the post
    // fails.
    Type(big, QStringLiteral("12abc"));
    EXPECT_THROW(Q->Post(), EConvertError);
    EXPECT_EQ(big->text(), QStringLiteral("12abc"));
    // Escape drops the pending text and shows the field's value again. The dataset is cancelled
    // separately below, and the stored 5 must have survived the refused post.
    QTest::keyClick(big, Qt::Key_Escape);
    EXPECT_EQ(big->text(), QStringLiteral("5"));
    Q->Cancel();
    EXPECT_EQ(Stored(id, QStringLiteral("Big")).toInt(), 5);
}

TEST_F(Editors, ARecordReadAgainShowsOnlyWhatChangedAndStillFollowsItsField)
{
    const int id = AddSample(
        {{QStringLiteral("Name"), QStringLiteral("old")}, {QStringLiteral("Born"), QDate(1969, 7, 20)}});
    OpenSample(id);
    auto *born = new TvqDBDateEdit(Window.get(), Source.get(), QStringLiteral("Born"));
    auto *name = new TvqDBTextEdit(Window.get());
    name->SetDataField(QStringLiteral("Name"));
    name->SetDataSource(Source.get());
    int shown = 0;
    // A copy of the editor's own callback, taken before it is replaced. The counting version
    // forwards to it, so the editor displays as before; through a reference it would call itself
    // without end.
    const auto show = born->EditorLink().Show;
    born->EditorLink().Show = [&](TField *f) {
        ++shown;
        show(f);
    };

    // Read again, edited and posted unchanged: nothing to lay out again.
    Q->Refresh();
    Q->Edit();
    Post();
    // The counter was installed after the editor was bound, so the first display is not in it.
    // Refresh, Edit and Post together must have added none.
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(born->Value(), QDate(1969, 7, 20));

    // A changed value shows, and so does the field's value over what a user typed.
    Q->Edit();
    Q->FieldByName(QStringLiteral("Born"))->SetValue(QDate(2001, 2, 3));
    // Exactly one call for one changed value, which shows that the change arrives and is not
    // displayed twice.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(born->Value(), QDate(2001, 2, 3));
    Q->Cancel();
    EXPECT_EQ(born->Value(), QDate(1969, 7, 20));
    // The typed text has not reached the field, whose value stays "old" throughout. An editor that
    // compared only field values would see no change on Cancel and leave "typed" standing.
    Type(name, QStringLiteral("typed"));
    EXPECT_EQ(Q->State(), dsEdit);
    Q->Cancel();
    EXPECT_EQ(name->text(), QStringLiteral("old"));

    // The editor still follows whether its field can be changed.
    Q->FieldByName(QStringLiteral("Born"))->SetReadOnly(true);
    // Taken afresh because the Cancel above had to display the old date again. From here only the
    // read-only state changes, and that must reach the editor without another call of Show.
    const int before = shown;
    Q->Refresh();
    EXPECT_EQ(shown, before);
    EXPECT_TRUE(born->isReadOnly());
    Q->FieldByName(QStringLiteral("Born"))->SetReadOnly(false);
    Q->Refresh();
    EXPECT_FALSE(born->isReadOnly());
}

TEST_F(Editors, DateEditAsksTheDialogServiceOnF2)
{
    const int id = AddSample({});
    OpenSample(id);
    auto *born = new TvqDBDateEdit(Window.get(), Source.get(), QStringLiteral("Born"));
    // The answer must be in place before the key is pressed, because F2 is expected to have asked
    // by the time keyClick returns.
    Responder.AnswerFor(TvqDialogKind::Date, QDate(1955, 3, 4));
    born->setFocus();
    QTest::keyClick(born, Qt::Key_F2);
    ASSERT_EQ(Responder.AskedOf(TvqDialogKind::Date).size(), 1);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Date).first().Value.toDateTime().date(), QDate::currentDate())
        << "an empty field starts from today";
    // No focus change comes between the dialog and the post, so the chosen date must reach the
    // field without the editor being left.
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Born")).toDate(), QDate(1955, 3, 4));
    QTest::keyClick(born, Qt::Key_Return);
    EXPECT_TRUE(born->calendarWidget()->isVisible()) << "Enter opens the calendar";
}

TEST_F(Editors, DateTimePickerEditsTheDateAndTheTimeOfOneField)
{
    const int id = AddSample({{QStringLiteral("Stamp"), QDateTime(QDate(1966, 7, 30), QTime(15, 45))}});
    OpenSample(id);
    auto *picker = new TvqDateTimePicker(Window.get(), Source.get(), QStringLiteral("Stamp"));
    EXPECT_EQ(picker->DatePick->date(), QDate(1966, 7, 30));
    EXPECT_EQ(picker->TimePick->time(), QTime(15, 45));
    // Date and time are set one after the other on two inner editors that share one field. Each
    // write must keep the other's half: the second must not bring back 1966, nor the first survive
    // without 08:05.
    picker->DatePick->setDate(QDate(2024, 2, 29));
    picker->TimePick->setTime(QTime(8, 5));
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Stamp")).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 5)));

    picker->SetReadOnly(true);
    // The test sets neither the width nor the colour itself; 145 pixels and the grey are the look
    // a read-only picker must have.
    EXPECT_EQ(picker->width(), 145);
    EXPECT_EQ(picker->Color(), EditorColours::ReadOnlyGrey);
    EXPECT_TRUE(picker->ReadOnly());
}

TEST_F(Editors, CheckBoxAndWebLink)
{
    QUrl opened;
    // The hook stands in for opening a browser: it records the address and reports success.
    ControlsHooks->OpenUrl = [&](const QUrl &aUrl) {
        opened = aUrl;
        return true;
    };
    // There is no scheme and there is a space in the path. QUrl alone would read this text as a
    // path with an empty host, so the host checked below appears only if the editor completes the
    // address first.
    const int id = AddSample({{QStringLiteral("Url"), QStringLiteral("example.org/a b")}});
    OpenSample(id);
    auto *flag = new TvqDBCheckBox(Window.get(), Source.get(), QStringLiteral("Flag"));
    auto *url = new TvqDBURLCombo(Window.get(), Source.get(), QStringLiteral("Url"));
    EXPECT_FALSE(flag->isChecked()) << "NULL is unchecked";
    // Aimed near the left edge at half height, where the box is drawn, because a click in the
    // middle of a wide check box can miss its active area.
    QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(6, flag->height() / 2));
    EXPECT_TRUE(flag->isChecked());
    Post();
    EXPECT_EQ(Stored(id, QStringLiteral("Flag")).toInt(), 1);
    QTest::mouseDClick(url, Qt::LeftButton);
    EXPECT_EQ(opened.host(), QStringLiteral("example.org"));
    // This version reports failure. It captures nothing, so the hook left installed no longer
    // refers to the local variable above.
    ControlsHooks->OpenUrl = [](const QUrl &) { return false; };
    url->OpenLink();
    EXPECT_EQ(Messages().size(), 1) << "a failed opening is told";
}

// ---- the look ----------------------------------------------------------------------------------

struct TLookCase
{
    // Used as the suffix of the test's name, so it must be unique and made only of letters, digits
    // and underscores, as GoogleTest requires.
    const char *Kind;
    // Builds an editor from its owner, data source and field name, which hides that some kinds
    // take the binding in the constructor and others through setters.
    std::function<QWidget *(QWidget *, TDataSource *, const QString &)> Make;
};

// Tries the editor classes in turn to reach PopupMenu. The calculator edit has no branch of its
// own and is served by the text edit's. A kind added to LookCases that fits none of them gets null
// and needs a branch here.
QMenu *MenuOf(QWidget *w)
{
    if (auto *e = qobject_cast<TvqDBTextEdit *>(w))
        return e->PopupMenu();
    if (auto *e = qobject_cast<TvqDBDateEdit *>(w))
        return e->PopupMenu();
    if (auto *e = qobject_cast<TvqDBSpinEdit *>(w))
        return e->PopupMenu();
    if (auto *e = qobject_cast<TvqDateTimePicker *>(w))
        return e->PopupMenu();
    return nullptr;
}

// The picker is asked for its own Color because it is made of two inner editors; the other kinds
// are read through the common helper.
QColor BackgroundOf(QWidget *w)
{
    if (auto *p = qobject_cast<TvqDateTimePicker *>(w))
        return p->Color();
    return EditorBackground(w);
}

// The whole look test runs once for each row.
const TLookCase LookCases[] = {
    {"Text",
     [](QWidget *o, TDataSource *s, const QString &f) {
         auto *e = new TvqDBTextEdit(o);
         e->SetDataField(f);
         e->SetDataSource(s);
         return static_cast<QWidget *>(e);
     }},
    {"Calculator",
     [](QWidget *o, TDataSource *s, const QString &f) {
         auto *e = new TvqDBCalculatorEdit(o);
         e->SetDataField(f);
         e->SetDataSource(s);
         return static_cast<QWidget *>(e);
     }},
    {"Date", [](QWidget *o, TDataSource *s,
                const QString &f) { return static_cast<QWidget *>(new TvqDBDateEdit(o, s, f)); }},
    {"Spin", [](QWidget *o, TDataSource *s,
                const QString &f) { return static_cast<QWidget *>(new TvqDBSpinEdit(o, s, f)); }},
    {"DateTime", [](QWidget *o, TDataSource *s,
                    const QString &f) { return static_cast<QWidget *>(new TvqDateTimePicker(o, s, f)); }},
};

// Joins the editors' fixture with GoogleTest's parameter, so that GetParam gives the row under
// test.
class Looks : public Editors, public ::testing::WithParamInterface<TLookCase>
{
};

// Follows the look through its life: untouched, changed by the menu, saved beside another editor's
// section, loaded into new editors, and finally changed on a dataset that may not save it.
TEST_P(Looks, SavedOnlyAfterAChangeAndOnlyForALiveQuery)
{
    OpenSample(AddSample({}));
    // The kinds are bound to the same fields whether or not they suit the data, since the record
    // is empty and only the look is examined.
    QWidget *name = GetParam().Make(Window.get(), Source.get(), QStringLiteral("Name"));
    QWidget *memo = GetParam().Make(Window.get(), Source.get(), QStringLiteral("Memo"));
    // The interface is reached from a plain QWidget pointer, a sideways cast that needs
    // dynamic_cast; a kind that does not implement it gives null and stops the test below.
    auto *nameLook = dynamic_cast<ISaveable *>(name);
    auto *memoLook = dynamic_cast<ISaveable *>(memo);
    ASSERT_TRUE(nameLook && memoLook);

    // Never changed: nothing written.
    nameLook->SaveSettings();
    EXPECT_TRUE(nameLook->GetIni()->AsString().trimmed().isEmpty());

    QMenu *menu = MenuOf(name);
    MenuEntry(menu, QStringLiteral("Set Emphasis Colour Pink"))->trigger();
    EXPECT_EQ(BackgroundOf(name), EditorColours::Pink);
    MenuEntry(menu, QStringLiteral("Set Emphasis Colour Pink"))->trigger();
    EXPECT_EQ(BackgroundOf(name), EditorColours::Normal) << "pink twice is white again";
    MenuEntry(menu, QStringLiteral("Set Emphasis Colour Pink"))->trigger();
    // Chosen while pink is on: another colour replaces the current one, whereas the same colour
    // chosen again removes it.
    MenuEntry(menu, QStringLiteral("Set Emphasis Colour Green"))->trigger();
    EXPECT_EQ(BackgroundOf(name), EditorColours::Green);
    MenuEntry(menu, QStringLiteral("Set Font Bold"))->trigger();
    EXPECT_TRUE(name->font().bold());

    // Both editors write into one layout text, each in its own section.
    auto shared = std::make_unique<TvqMemIni>();
    // The editor takes ownership of the new, empty ini. The pending change must outlast the swap,
    // or the save that follows would write nothing.
    nameLook->SetIni(std::move(shared));
    nameLook->SaveSettings();
    const QString text = nameLook->GetIni()->AsString();
    // Only borrowed: the editor owns this object, so the pointer is good until the next SetIni on
    // the same editor.
    TvqMemIni *ini = nameLook->GetIni();
    // The section is named for the dataset and the field, SamplesName here and SamplesMemo below.
    // The default of -1 is no colour, so a missing entry cannot pass for a saved one.
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("SamplesName"), QStringLiteral("Color"), -1), 0x77CC99)
        << text.toStdString();
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("SamplesName"), QStringLiteral("FontBold"), false));
    MenuEntry(MenuOf(memo), QStringLiteral("Set Font Bold"))->trigger();
    auto second = std::make_unique<TvqMemIni>();
    // Starts from the text the first editor saved, so the checks below can show that saving Memo
    // adds its section and leaves the one for Name as it was.
    second->SetAsString(text);
    memoLook->SetIni(std::move(second));
    memoLook->SaveSettings();
    // Only bold was changed on this editor, yet its colour is written too: a save stores the full
    // look, with white for the untouched background.
    EXPECT_EQ(memoLook->GetIni()->ReadInteger(QStringLiteral("SamplesMemo"), QStringLiteral("Color"), -1),
              0xFFFFFF);
    EXPECT_EQ(memoLook->GetIni()->ReadInteger(QStringLiteral("SamplesName"), QStringLiteral("Color"), -1),
              0x77CC99);

    // A fresh editor takes the look back; one without a section stays white and plain.
    QWidget *again = GetParam().Make(Window.get(), Source.get(), QStringLiteral("Name"));
    QWidget *other = GetParam().Make(Window.get(), Source.get(), QStringLiteral("Url"));
    // Each editor owns its ini and cannot share one, so both get a separate copy of the same text.
    // SetIni must come before LoadSettings, which reads from it.
    for (QWidget *w : {again, other}) {
        auto fromText = std::make_unique<TvqMemIni>();
        fromText->SetAsString(memoLook->GetIni()->AsString());
        dynamic_cast<ISaveable *>(w)->SetIni(std::move(fromText));
        dynamic_cast<ISaveable *>(w)->LoadSettings();
    }
    EXPECT_EQ(BackgroundOf(again), EditorColours::Green);
    EXPECT_TRUE(again->font().bold());
    EXPECT_EQ(BackgroundOf(other), EditorColours::Normal);
    EXPECT_FALSE(other->font().bold());

    // Bound to a dataset that is no live query: no look is loaded or saved.
    TMemDataSet plain;
    plain.AddFieldDef(QStringLiteral("Name"), ftString, 20);
    plain.CreateDataSet();
    TDataSource plainSource;
    plainSource.SetDataSet(&plain);
    QWidget *unsaved = GetParam().Make(Window.get(), &plainSource, QStringLiteral("Name"));
    MenuEntry(MenuOf(unsaved), QStringLiteral("Set Font Bold"))->trigger();
    dynamic_cast<ISaveable *>(unsaved)->SaveSettings();
    EXPECT_TRUE(dynamic_cast<ISaveable *>(unsaved)->GetIni()->AsString().trimmed().isEmpty());
    // Deleted by hand because the window would keep the editor beyond this block, while the source
    // and dataset it is bound to are locals that end here.
    delete unsaved;
}

// Names the runs after their kind, for example
// EveryKind/Looks.SavedOnlyAfterAChangeAndOnlyForALiveQuery/Text, instead of by number.
INSTANTIATE_TEST_SUITE_P(EveryKind, Looks, ::testing::ValuesIn(LookCases),
                         [](const auto &info) { return std::string(info.param.Kind); });

TEST_F(Editors, BoldTogglesAndDropsOtherStyles)
{
    auto *edit = new TvqDBTextEdit(Window.get());
    QFont f = edit->font();
    // Italic is set directly on the widget, not through the menu, to give the bold entry another
    // style to drop.
    f.setItalic(true);
    edit->setFont(f);
    MenuEntry(edit->PopupMenu(), QStringLiteral("Set Font Bold"))->trigger();
    EXPECT_TRUE(edit->font().bold());
    EXPECT_FALSE(edit->font().italic());
    MenuEntry(edit->PopupMenu(), QStringLiteral("Set Font Bold"))->trigger();
    EXPECT_FALSE(edit->font().bold());
    // Bold is off again, but the flag stays set: it records that the menu changed the look, not
    // whether the end result differs.
    EXPECT_TRUE(edit->NeedToSave());
}

TEST_F(Editors, CalculatorWorksAndWritesItsResult)
{
    const int id = AddSample({{QStringLiteral("Amount"), 12}});
    OpenSample(id);
    auto *edit = new TvqDBCalculatorEdit(Window.get());
    edit->SetDataField(QStringLiteral("Amount"));
    edit->SetDataSource(Source.get());
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    TvqCalculatorPopup *calc = edit->Calculator();
    ASSERT_TRUE(calc && calc->isVisible()) << "Enter opens the calculator";
    EXPECT_EQ(calc->Display(), QStringLiteral("12"));
    // Works strictly from left to right, starting from the 12 already shown: 12 * 3.5 is 42, and
    // 42 - 1 is 41.
    for (const char *k : {"*", "3", ".", "5", "-", "1", "="})
        calc->Press(QString::fromLatin1(k));
    EXPECT_EQ(calc->Display(), QStringLiteral("41"));
    calc->Press(QStringLiteral("/"));
    calc->Press(QStringLiteral("0"));
    calc->Press(QStringLiteral("OK"));
    EXPECT_EQ(calc->Display(), QStringLiteral("Error")) << "nothing taken from a division by zero";
    EXPECT_TRUE(calc->isVisible());
    // Clears the error, so the next digits start a new calculation instead of continuing from 41.
    calc->Press(QStringLiteral("C"));
    // OK also finishes the pending sum: 1234567.8 + 1 gives 1234568.8, and then the popup closes.
    // The value has eight digits, so a result passed on with the usual six significant digits
    // would come back wrong.
    for (const char *k : {"1", "2", "3", "4", "5", "6", "7", ".", "8", "+", "1", "OK"})
        calc->Press(QString::fromLatin1(k));
    EXPECT_FALSE(calc->isVisible());
    Post();
    EXPECT_DOUBLE_EQ(Stored(id, QStringLiteral("Amount")).toDouble(), 1234568.8);
}

// A date typed in the user's short date format, on an empty field and over a date, is the field's
// date, in the date edit and in the date part of the date-and-time picker; the calendar of an empty
// field opens at today.
TEST_F(Editors, ADateTypedInTheUsersFormatIsTheFieldsDate)
{
    // Qt gives the keyboard focus only within the active window, and the cases below depend on an
    // editor really losing it.
    ASSERT_TRUE(ActivateWindow());
    struct
    {
        QVariant Stored;
        QString Typed;
        QDate Written;
        // True moves the focus away before the post, so leaving has to write the date; false posts
        // while the cursor is still in the edit. The dates tell day from month: 01/02/2003 is 1
        // February and 5/3/2027 is 5 March.
        bool Leave;
    } cases[] = {
        {QVariant(), QStringLiteral("17/12/2026"), QDate(2026, 12, 17), true},
        {QDate(1969, 7, 20), QStringLiteral("01/02/2003"), QDate(2003, 2, 1), true},
        {QVariant(), QStringLiteral("5/3/2027"), QDate(2027, 3, 5), false},
        {QDate(1969, 7, 20), QStringLiteral("17/12/2026"), QDate(2026, 12, 17), false},
    };
    for (const bool picker : {false, true}) {
        const QString field = picker ? QStringLiteral("Stamp") : QStringLiteral("Born");
        for (const auto &c : cases) {
            SCOPED_TRACE(field.toStdString() + ' ' + c.Typed.toStdString());
            QVariant stored = c.Stored;
            // The picker's field also holds a time, so a stored date gets 09:30 to show that
            // typing a new date leaves it alone. A NULL stays NULL.
            if (picker && stored.isValid())
                stored = QDateTime(stored.toDate(), QTime(9, 30));
            const int id = AddSample({{field, stored}});
            OpenSample(id);
            QWidget *editor =
                picker ? static_cast<QWidget *>(new TvqDateTimePicker(Window.get(), Source.get(), field))
                       : new TvqDBDateEdit(Window.get(), Source.get(), field);
            QDateEdit *date = picker ? static_cast<TvqDateTimePicker *>(editor)->DatePick
                                     : static_cast<QDateEdit *>(editor);
            auto *other = new TvqDBTextEdit(Window.get());
            editor->show();
            other->show();
            date->setFocus();
            // The inner line edit is looked up as a child because Qt keeps its accessor protected.
            // With all of it selected, the first key replaces the old date.
            date->findChild<QLineEdit *>()->selectAll();
            // Sent key by key, unlike in Type, so the editor must also accept the unfinished texts
            // on the way to the full date.
            QTest::keyClicks(date, c.Typed);
            EXPECT_EQ(Q->State(), dsEdit) << "typing starts the edit";
            if (c.Leave) {
                other->setFocus(); // leaving writes back
                EXPECT_EQ(date->date(), c.Written);
                EXPECT_EQ(date->text(), c.Written.toString(QStringLiteral("dd/MM/yyyy")));
            }
            Post(); // a post from the edit itself takes the typed text
            EXPECT_EQ(Stored(id, field).toDate(), c.Written);
            if (picker && c.Stored.isValid()) {
                EXPECT_EQ(Stored(id, field).toDateTime().time(), QTime(9, 30)) << "the time is kept";
            }
            delete editor;
            delete other;
        }
    }
}

TEST_F(Editors, ADatesCalendarIsMadeAsItFirstOpensWithItsGridAndTodayButton)
{
    OpenSample(AddSample({}));
    auto *born = new TvqDBDateEdit(Window.get(), Source.get(), QStringLiteral("Born"));
    auto *picker = new TvqDateTimePicker(Window.get(), Source.get(), QStringLiteral("Stamp"));
    born->show();
    picker->show();
    for (QDateEdit *edit : {static_cast<QDateEdit *>(born), picker->DatePick}) {
        // Searched for as a child on purpose: calendarWidget() creates the calendar when there is
        // none, so asking through it would defeat the check.
        EXPECT_EQ(edit->findChild<QCalendarWidget *>(), nullptr) << "no calendar before it is wanted";
        // A press on the drop-down arrow at the edit's right end.
        QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
        ASSERT_TRUE(edit->calendarWidget()->isVisible());
    }
    EXPECT_TRUE(born->calendarWidget()->isGridVisible());
    auto *today = picker->DatePick->calendarWidget()->findChild<QToolButton *>(QStringLiteral("TodayButton"));
    ASSERT_NE(today, nullptr);
    // The field is still empty, so today's date can only have come from the button.
    today->click();
    EXPECT_EQ(picker->DatePick->date(), QDate::currentDate());
    // The calendars are popups in windows of their own; left open, they would go on catching mouse
    // and key input.
    for (QDateEdit *edit : {static_cast<QDateEdit *>(born), picker->DatePick})
        edit->calendarWidget()->window()->hide();
}

TEST_F(Editors, TheCalendarOfAnEmptyDateOpensAtToday)
{
    // The second round repeats everything with a new record and a new editor, so that nothing left
    // by the first opened calendar can change where the next one opens.
    for (int round = 0; round < 2; ++round) {
        const int id = AddSample({});
        OpenSample(id);
        auto *born = new TvqDBDateEdit(Window.get(), Source.get(), QStringLiteral("Born"));
        born->show();
        born->setFocus();
        QTest::keyClick(born, Qt::Key_Return);
        ASSERT_TRUE(born->calendarWidget()->isVisible());
        EXPECT_EQ(born->calendarWidget()->yearShown(), QDate::currentDate().year());
        EXPECT_EQ(born->calendarWidget()->monthShown(), QDate::currentDate().month());
        born->calendarWidget()->window()->hide();
        EXPECT_TRUE(born->Value().isNull()) << "opening the calendar chooses nothing";
        // Merely looking at the calendar must not put the record into edit either.
        EXPECT_EQ(Q->State(), dsBrowse);
        delete born;
    }
}

// The calculator edit shows its value with the system settings' formats, money for BCD and
// currency, numbers for floats, when the record is loaded and after every edit; places beyond the
// format only where the value has them.
TEST_F(Editors, CalculatorKeepsTheSettingsFormatsAtEveryValue)
{
    ASSERT_TRUE(ActivateWindow());
    TvqSystemSettings *settings = SystemSettings();
    ASSERT_TRUE(settings);
    // The settings object is shared beyond this test, so both formats are kept here and put back
    // at the end.
    const QString currency = settings->GUICurrencyFormat;
    const QString number = settings->GUINumberFormat;
    // Price follows the Currency format of its row: with two places 12.5 shows as 12.50, while
    // 1234.5678 keeps all four of its own. Amount is a float and follows the number format, so 3
    // shows as 3 and the currency format has no effect.
    struct
    {
        QString Column;
        QString Currency;
        QVariant Stored;
        QString Loaded;
        QString Typed;
        QString Edited;
    } cases[] = {
        {QStringLiteral("Price"), QStringLiteral("#,##0.00"), QStringLiteral("12.5"), QStringLiteral("12.50"),
         QStringLiteral("3"), QStringLiteral("3.00")},
        {QStringLiteral("Price"), QStringLiteral("#,##0.00"), QStringLiteral("1234.5678"),
         QStringLiteral("1,234.5678"), QStringLiteral("1234.5"), QStringLiteral("1,234.50")},
        {QStringLiteral("Price"), QStringLiteral("#,##0.000"), QStringLiteral("12.5"),
         QStringLiteral("12.500"), QStringLiteral("0"), QStringLiteral("0.000")},
        {QStringLiteral("Amount"), QStringLiteral("#,##0.00"), 3.0, QStringLiteral("3"),
         QStringLiteral("2.5"), QStringLiteral("2.5")},
    };
    for (const auto &c : cases) {
        // Set before the editor is made and bound, so that its first display already uses this
        // row's format.
        settings->GUICurrencyFormat = c.Currency;
        settings->GUINumberFormat = QStringLiteral("#,##0.##");
        const int id = AddSample({{c.Column, c.Stored}});
        OpenSample(id);
        auto *edit = new TvqDBCalculatorEdit(Window.get());
        auto *other = new TvqDBTextEdit(Window.get());
        edit->SetDataField(c.Column);
        edit->SetDataSource(Source.get());
        edit->show();
        other->show();
        EXPECT_EQ(edit->text(), c.Loaded) << c.Stored.toString().toStdString();
        Type(edit, c.Typed);
        // Leaving the edit is what turns the typed text into the formatted one, 3 into 3.00 for
        // example. The same text must then survive both the post and the reload.
        other->setFocus();
        EXPECT_EQ(edit->text(), c.Edited) << "after editing " << c.Typed.toStdString();
        Post();
        EXPECT_EQ(edit->text(), c.Edited) << "after the post";
        Q->Refresh();
        EXPECT_EQ(edit->text(), c.Edited) << "the record loaded again";
        delete edit;
        delete other;
    }
    settings->GUICurrencyFormat = currency;
    settings->GUINumberFormat = number;
}

} // namespace
