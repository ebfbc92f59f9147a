/*
 * Editors bound to a database field: text, date, date with time, whole number, calculator, check
 * box and link, along with the conversions between fields and text. A TvqEditorLink stands between
 * widget and field: Refresh puts the field's value into the widget through Show, UserChanged puts
 * the record into editing when the user alters something, and Commit has Write store the result.
 * Each editor sets these callbacks before it gets its data source. A TvqEditorLook adds the
 * context menu for bold and colour and keeps both per table and field. The last part keeps the
 * mouse wheel from changing editors without the focus.
 */
#include "controls/uEditControls.h"

#include "controls/uControlsHooks.h"
#include "data/uLiveQuery.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/FormatFloat.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

void UnitTrace()
{
    // Called by every TvqEditorLink constructor, but logs once per run. The closing message comes
    // from a Qt post routine, which runs when the application object is destroyed.
    static bool done = false;
    if (done)
        return;
    done = true;
    DebugLog(QStringLiteral("uEditControls Initialization"));
    qAddPostRoutine([] { DebugLog(QStringLiteral("uEditControls Finalization")); });
}

bool IsTextType(TFieldType type)
{
    // Decides two things elsewhere: SetFieldFromText stores an empty text in such a field as text
    // where other types are cleared, and LimitToField applies the field's size to these types
    // alone.
    return type == ftString || type == ftFixedChar || type == ftMemo || type == ftUnknown || type == ftBlob ||
           type == ftBytes;
}

bool IsIntegerType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftLargeint || type == ftAutoInc;
}

QLocale PlainLocale()
{
    QLocale locale;
    // For texts that are going to be edited: in an English locale 1234.5 comes out as "1234.5",
    // not "1,234.5".
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// The decimal text of a BCD field in the locale's form, without separators.
QString LocalDecimal(const QString &decimal)
{
    // Works on the text alone, so no digit is lost through a double: "1234.50" becomes "1234,50"
    // where the comma is the decimal sign.
    QString t = decimal;
    t.replace(u'.', QLocale().decimalPoint());
    return t;
}

// A typed decimal as the exact text the BCD field keeps ("-1234.5678").
QString PlainDecimal(const QString &text)
{
    // In a US locale "($1,234.50)" loses its brackets, then the currency sign, then the comma, and
    // ends as "-1234.50". It does not check that the text is a number; SetFieldFromText does that
    // beforehand.
    const QLocale locale;
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    if (!locale.currencySymbol().isEmpty())
        t.remove(locale.currencySymbol());
    // Group separators go before the decimal sign is replaced. In a German locale "1.234,5"
    // becomes "1234,5" and then "1234.5"; the other way round, both signs would be points and the
    // decimal one would be removed as well.
    if (locale.groupSeparator() != locale.decimalPoint())
        t.remove(locale.groupSeparator());
    t.replace(locale.decimalPoint(), QStringLiteral("."));
    t.remove(u' ');
    // The no-break space and its narrow form serve as group separators in some locales, and pasted
    // numbers can contain them.
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    return negative ? u'-' + t : t;
}

QString NumberPattern(const QString &setting, const QString &fallback)
{
    // A setting of nothing but spaces counts as not set.
    return setting.trimmed().isEmpty() ? fallback : setting.trimmed();
}

// A small calculator for the edit's button when the icon theme has none.
QIcon CalculatorGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(0x60, 0x60, 0x60));
    p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD8, 0xF0, 0xD0));
    p.drawRect(QRectF(4, 2, 8, 3));
    p.setBrush(Qt::white);
    // Nine keys in columns at x = 4, 7 and 10 and rows at y = 7, 9.7 and 12.4, inside the body
    // that ends at 15.5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            p.drawRect(QRectF(4 + c * 3, 7 + r * 2.7, 2, 1.8));
    return QIcon(pm);
}

// A date as typed: whatever TryTextToDate reads (the user's short format among them) is a date, a
// short text of letters, digits and punctuation may still become one.
QValidator::State TypedDateState(const QString &aInput, const QString &aSpecial)
{
    // Intermediate lets the user go on typing, Invalid refuses the key. The date test comes before
    // the length test, so a text of more than 20 characters is still accepted if it reads as a
    // date. A date has to lie after NullDate, which stands for "no date".
    const QString t = aInput.trimmed();
    if (t.isEmpty() || aInput == aSpecial)
        return QValidator::Intermediate;
    QDate d;
    if (TryTextToDate(t, d) && d > TvqDBDateEdit::NullDate())
        return QValidator::Acceptable;
    if (t.size() > 20)
        return QValidator::Invalid;
    for (const QChar c : t)
        if (!c.isLetterOrNumber() && !c.isPunct() && !c.isSpace())
            return QValidator::Invalid;
    return QValidator::Intermediate;
}

QDateTime TypedDateTime(const QString &aText)
{
    // A text that is no date gives NullDate, which the date edits show as blank. What is written
    // to a field does not depend on this fallback: WrittenDate reads the text itself.
    QDate d;
    if (TryTextToDate(aText, d) && d > TvqDBDateEdit::NullDate())
        return QDateTime(d, QTime(0, 0));
    return QDateTime(TvqDBDateEdit::NullDate(), QTime(0, 0));
}

// The date an edit writes: a text still being typed counts as it reads, an empty one is no date,
// one that is no date is refused.
QDate WrittenDate(const QString &aTyped, const QString &aSpecial, const TField &aField)
{
    // Reads the edit's text and not its date, because with keyboard tracking off the date lags
    // behind the keys. An invalid QDate tells the caller to clear the field.
    if (aTyped.trimmed().isEmpty() || aTyped == aSpecial)
        return QDate();
    if (QDate read; TryTextToDate(aTyped, read) && read > TvqDBDateEdit::NullDate())
        return read;
    throw EConvertError(
        QStringLiteral("'%1' is not a valid value for %2").arg(aTyped.left(100), aField.DisplayLabel()));
}

// Typed characters go into a date's text as typed, separators included; true when the key was one.
bool TypeIntoDateText(QLineEdit *aText, const QString &aSpecial, const QKeyEvent *aEvent)
{
    // Refuses keys without a printable character and keys held with Ctrl, Alt or Meta, so
    // shortcuts and cursor keys go on to the normal handling. Shift and the keypad flag are part
    // of ordinary typing.
    if (aEvent->text().isEmpty() || !aEvent->text().at(0).isPrint() ||
        (aEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    // An empty date shows the special text, a blank. Selecting it first makes the typed character
    // replace it instead of standing beside it.
    if (aText->text() == aSpecial)
        aText->selectAll();
    aText->insert(aEvent->text());
    return true;
}

// The picker's parts: Tab goes to the next editor, not through the date's or time's sections; the
// date is typed as free text, as in the date edit.
class TSectionTabDateEdit : public TvqLazyCalendarDateEdit
{
  public:
    using TvqLazyCalendarDateEdit::TvqLazyCalendarDateEdit;
    QString Typed() const { return lineEdit()->text(); }
    QValidator::State validate(QString &input, int &) const override
    {
        return TypedDateState(input, specialValueText());
    }
    QDateTime dateTimeFromText(const QString &text) const override { return TypedDateTime(text); }
    // Told for each change typed.
    std::function<void()> OnTyped;

  protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Handles deleting and typing itself, as plain text, because the base class would work on
        // the date's sections. A read-only part leaves everything to the base class.
        if (!isReadOnly()) {
            const bool clear = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
            if (clear && lineEdit()->selectedText() == lineEdit()->text()) {
                setDate(TvqDBDateEdit::NullDate());
                // Reported separately because setDate() is silent when the date already was
                // NullDate, for example after a half-typed text that had not become a date yet.
                if (OnTyped)
                    OnTyped();
                return;
            }
            if (clear || TypeIntoDateText(lineEdit(), specialValueText(), event)) {
                if (clear)
                    event->key() == Qt::Key_Delete ? lineEdit()->del() : lineEdit()->backspace();
                // Keyboard tracking is off in this edit, so dateChanged does not follow each key;
                // without this call the link would not know that the user has typed.
                if (OnTyped)
                    OnTyped();
                return;
            }
        }
        TvqLazyCalendarDateEdit::keyPressEvent(event);
    }
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the sections' own Tab is what is skipped
    bool focusNextPrevChild(bool next) override { return QAbstractSpinBox::focusNextPrevChild(next); }
};

class TSectionTabTimeEdit : public QTimeEdit
{
  public:
    using QTimeEdit::QTimeEdit;

  protected:
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the sections' own Tab is what is skipped
    bool focusNextPrevChild(bool next) override { return QAbstractSpinBox::focusNextPrevChild(next); }
};

// A spin box sends its read-only change to the whole widget even when nothing changes.
void SetSpinWritable(QAbstractSpinBox *aBox, bool aWritable)
{
    // The two are equal exactly when the state has to change: read-only true while writable true
    // is wanted, or both false.
    if (aBox->isReadOnly() == aWritable)
        aBox->setReadOnly(!aWritable);
}

} // namespace

// ---- values as text ------------------------------------------------------------------------

QString ShortDateDisplayFormat()
{
    // Delphi's m is Qt's M; d and y are the same.
    QString f = ShortDateFormat();
    // "dd/mm/yyyy" becomes "dd/MM/yyyy"; left as it was, Qt would read the lower-case mm as
    // minutes.
    QString out;
    for (const QChar c : f)
        out += (c == u'm' || c == u'M') ? u'M' : c;
    return out.isEmpty() ? QStringLiteral("dd/MM/yyyy") : out;
}

bool TryTextToDate(const QString &text, QDate &date)
{
    // A text with a time is accepted too, and its time is dropped. date is left alone when the
    // text cannot be read.
    QDateTime value;
    if (!TryStrToDateTime(text.trimmed(), value, FormatSettings()))
        return false;
    date = value.date();
    return date.isValid();
}

QString FieldDisplayText(const TField &field)
{
    // Text for reading, with the formats of the system settings. FieldEditText gives the form for
    // typing, which SetFieldFromText has to be able to read back.
    if (field.IsNull())
        return QString();
    const TvqSystemSettings *settings = SystemSettings();
    switch (field.DataType()) {
    case ftFloat:
        return FormatFloat(
            NumberPattern(settings ? settings->GUINumberFormat : QString(), QStringLiteral("#,##0.##")),
            field.AsFloat());
    case ftCurrency:
        return FormatFloat(
            NumberPattern(settings ? settings->GUICurrencyFormat : QString(), QStringLiteral("#,##0.00")),
            field.AsFloat());
    case ftBCD: {
        // Never fewer places than the column keeps, so what is shown is what is stored.
        const int places = qMax(field.Scale(), 2);
        const QString exact = field.Value().toString();
        const qsizetype dot = exact.indexOf(u'.');
        // For "1234.5678" the point is at index 4 of 9 characters, which leaves 9 - 4 - 1 = 4
        // decimals.
        const int shown = dot < 0 ? 0 : int(exact.size() - dot - 1);
        // Formatting goes through a double, which holds about 15 significant digits. A value with
        // more decimals than places, or of 1e15 and above, is shown from its exact text instead,
        // without group separators.
        if (shown > places || std::fabs(field.AsFloat()) >= 1e15)
            return LocalDecimal(exact);
        return FormatFloat(QStringLiteral("#,##0.") + QString(places, u'0'), field.AsFloat());
    }
    case ftDate:
        return DateToStr(field.AsDateTime().date());
    case ftTime:
        return TimeToStr(field.AsDateTime().time());
    case ftDateTime:
        return DateTimeToStr(field.AsDateTime());
    default:
        return field.AsString();
    }
}

QString FieldEditText(const TField &field)
{
    // No currency sign, no grouping and no rounding to the display pattern: a float shown as
    // 1,234,567.89 is edited as 1234567.891, so editing it does not lose the last digit.
    if (field.IsNull())
        return QString();
    switch (field.DataType()) {
    case ftFloat:
    case ftCurrency:
        // Fifteen significant digits survive the way through a double and back, so 0.1 appears as
        // 0.1 without the noise of its binary form.
        return PlainLocale().toString(field.AsFloat(), 'g', 15);
    case ftBCD:
        return LocalDecimal(field.Value().toString());
    case ftDate:
    case ftTime:
    case ftDateTime:
        return FieldDisplayText(field);
    default:
        return field.AsString();
    }
}

void SetFieldFromText(TField &field, const QString &text)
{
    // Each conversion is tried before the field is touched, so a text that raises EConvertError
    // leaves the field's value as it was. TvqEditorLink::Commit catches that error and shows it.
    const TFieldType type = field.DataType();
    // Comes before the test for empty text: an emptied text field receives the empty text, while
    // the types below are cleared to NULL.
    if (IsTextType(type)) {
        field.SetAsString(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        field.Clear();
        return;
    }
    // The quoted text is cut to 100 characters to keep the message readable after a long paste.
    const QString bad =
        QStringLiteral("'%1' is not a valid value for %2").arg(text.left(100), field.DisplayLabel());
    if (IsIntegerType(type)) {
        qint64 v = 0;
        if (!TryStrToInt64(text, v))
            throw EConvertError(bad);
        field.SetAsLargeInt(v);
        return;
    }
    switch (type) {
    case ftFloat:
    case ftCurrency: {
        double v = 0;
        if (!TryStrToFloat(text, v))
            throw EConvertError(bad);
        field.SetAsFloat(v);
        return;
    }
    case ftBCD: {
        // The double just proves that the text is a number. The field gets the decimal text,
        // because a value such as 12345678901234567.89 has more digits than a double can hold.
        double check = 0;
        if (!TryStrToFloat(text, check))
            throw EConvertError(bad);
        field.SetValue(PlainDecimal(text));
        return;
    }
    case ftDate: {
        QDate d;
        if (!TryTextToDate(text, d))
            throw EConvertError(bad);
        field.SetValue(d);
        return;
    }
    case ftDateTime: {
        QDateTime v;
        if (!TryStrToDateTime(text.trimmed(), v, FormatSettings()))
            throw EConvertError(bad);
        field.SetAsDateTime(v);
        return;
    }
    case ftTime: {
        // "9:05:30" is read by the first pattern; "9:05" fails there and is read by the second.
        QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
        if (!t.isValid())
            throw EConvertError(bad);
        field.SetValue(t);
        return;
    }
    default:
        field.SetAsString(text);
    }
}

void SetControlHint(QWidget *aWidget, const QString &aHint)
{
    const TvqSystemSettings *settings = SystemSettings();
    // Hints are shown when there are no settings to say otherwise; when they are switched off, an
    // earlier hint is removed as well.
    aWidget->setToolTip(!settings || settings->ApplicationShowHint ? aHint : QString());
}

QIcon ToolbarIcon(int aImageIndex)
{
    TImageResourcesForm *images = ImageResources();
    // Without the image resources or their list the result is an empty icon, so menus and buttons
    // still work without a picture.
    return images && images->ToolbarImages ? images->ToolbarImages->Icon(aImageIndex) : QIcon();
}

QIcon FrameworkIcon(int aImageIndex)
{
    TImageResourcesForm *images = ImageResources();
    return images && images->FrameworkImageList ? images->FrameworkImageList->Icon(aImageIndex) : QIcon();
}

QColor EditorBackground(const QWidget *aWidget)
{
    return aWidget->palette().color(QPalette::Base);
}

void SetEditorBackground(QWidget *aWidget, const QColor &aColour)
{
    QPalette p = aWidget->palette();
    // Base and Window are both set because widgets differ in which of them they paint their
    // background with. EditorBackground reads Base, so it returns what was set here.
    p.setColor(QPalette::Base, aColour);
    p.setColor(QPalette::Window, aColour);
    aWidget->setPalette(p);
}

// ---- TvqEditorLink ---------------------------------------------------------------------------

TvqEditorLink::TvqEditorLink()
{
    UnitTrace();
    // The callbacks capture this, so a link has to stay where it was constructed for as long as
    // they can be called.
    m_link.OnDataChange = [this] {
        // Set by UserChanged while it starts an edit: refreshing now would replace the user's text
        // with the field's old value.
        if (m_entering)
            return;
        // A record read again, posted or put into editing mostly holds the values already shown:
        // laying them out again is most of what a line's post costs.
        if (!m_link.ShowForced() && ShowsFieldValue()) {
            if (OnWritable)
                OnWritable(Writable());
            return;
        }
        Refresh();
    };
    m_link.OnEditingChange = [this] {
        if (OnWritable)
            OnWritable(Writable());
    };
    m_link.OnActiveChange = m_link.OnEditingChange;
    // The way from the widget to the field: the UpdateRecord in Commit leads here. An exception
    // thrown by Write for an unreadable text travels back to Commit.
    m_link.OnUpdateData = [this] {
        if (Write && m_link.Field())
            Write(*m_link.Field());
    };
}

TvqLiveQuery *TvqEditorLink::LiveQuery() const
{
    TDataSet *ds = m_link.DataSet();
    // Null for no dataset and for one of another kind; the look is then neither loaded nor saved.
    return ds ? qobject_cast<TvqLiveQuery *>(ds) : nullptr;
}

void TvqEditorLink::Refresh()
{
    // While this is set, UserChanged ignores the change signals that Show causes in the widget.
    // Without it, merely displaying a record would put it into editing.
    m_showing = true;
    // Stays false until Show has finished, so after an exception the next data change lays the
    // value out again instead of taking it for shown.
    m_shown = false;
    TField *field = m_link.Field();
    try {
        if (Show)
            Show(field);
    } catch (...) {
        m_showing = false;
        throw;
    }
    m_showing = false;
    // Remembered for ShowsFieldValue, which compares them at the next data change.
    m_shownField = field;
    m_shownValue = field ? field->Value() : QVariant();
    m_shown = true;
    if (OnWritable)
        OnWritable(Writable());
}

bool TvqEditorLink::ShowsFieldValue() const
{
    if (!m_shown)
        return false;
    TField *field = m_link.Field();
    // Both the field and its value must be the same. Without a field before and now, the empty
    // widget is still right.
    return field == m_shownField && (!field || field->Value() == m_shownValue);
}

void TvqEditorLink::SetReadOnly(bool aReadOnly)
{
    m_readOnly = aReadOnly;
    if (OnWritable)
        OnWritable(Writable());
}

void TvqEditorLink::UserChanged()
{
    // Changes made by Refresh are not the user's, and an editor without a data source is a plain
    // widget with nothing to tell.
    if (Showing() || !m_link.DataSource())
        return;
    m_shown = false; // the widget now holds the user's text, not the field's
    if (m_readOnly) {
        // A change that reached the widget anyway (a paste, a script) is not the field's.
        Refresh();
        return;
    }
    if (!m_link.Editing()) {
        // Starting the edit tells every control of the record again; this one keeps what the user typed.
        m_entering = true;
        bool editing = false;
        try {
            editing = m_link.Edit();
        } catch (const EAbort &) {
        } catch (const std::exception &E) {
            m_entering = false;
            ShowMessageOrTrace(QString::fromUtf8(E.what()));
            Refresh();
            return;
        }
        // Cleared on this path and in the error handler alike; if it stayed set, the widget would
        // no longer follow its record.
        m_entering = false;
        // The dataset did not go into editing, so the typed text has nowhere to go and the field's
        // value returns.
        if (!editing) {
            Refresh();
            return;
        }
    }
    // From here on the link has a pending change, which Commit writes when the editor is left.
    m_link.Modified();
}

void TvqEditorLink::Commit()
{
    // Leaving an editor without a change must not write: the text may be a rounded or formatted
    // form of the value.
    if (!m_link.IsModified())
        return;
    try {
        m_link.UpdateRecord();
    } catch (const std::exception &E) {
        // Marks the change as pending again, so the refused text stays in the widget, is not
        // replaced when the focus leaves, and is tried again at the next Commit.
        m_link.Modified();
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
    }
}

// ---- TvqEditorLook ---------------------------------------------------------------------------

TvqEditorLook::TvqEditorLook(QWidget *aEditor)
    : m_editor(aEditor), m_menu(new QMenu(aEditor)), m_ini(std::make_unique<TvqMemIni>())
{
    // The four callbacks work on the editor itself. An editor made of several parts replaces them,
    // as TvqDateTimePicker does for the colour; the menu actions call them at the moment of the
    // click, so later replacements count.
    GetColor = [this] { return EditorBackground(m_editor); };
    SetColor = [this](const QColor &c) { SetEditorBackground(m_editor, c); };
    GetBold = [this] { return m_editor->font().bold(); };
    SetBold = [this](bool on) {
        QFont f = m_editor->font();
        f.setBold(on);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
        m_editor->setFont(f);
    };
    auto add = [this](const QString &caption, int image, const std::function<void()> &effect) {
        QAction *a = m_menu->addAction(ToolbarIcon(image), caption);
        a->setProperty("ImageIndex", image);
        // NeedToSave is set by a menu choice alone. Save checks it, so a look that was just loaded
        // is not written back.
        QObject::connect(a, &QAction::triggered, m_menu, [this, effect] {
            effect();
            NeedToSave = true;
        });
    };
    add(QStringLiteral("Set Font Bold"), 180, [this] { ToggleBold(); });
    m_menu->addSeparator();
    add(QStringLiteral("Set Emphasis Colour Pink"), 148, [this] { ToggleEmphasis(EditorColours::Pink); });
    add(QStringLiteral("Set Emphasis Colour Green"), 148, [this] { ToggleEmphasis(EditorColours::Green); });
}

void TvqEditorLook::ToggleBold()
{
    // A bold font loses every style; any other becomes bold only.
    SetBold(!GetBold());
}

void TvqEditorLook::ToggleEmphasis(const QColor &aColour)
{
    // Choosing the colour already shown takes it away; choosing the other one replaces it. The
    // comparison uses rgb(), because two QColor values of the same colour can differ in how they
    // are stored.
    SetColor(GetColor().rgb() == aColour.rgb() ? EditorColours::Normal : aColour);
}

void TvqEditorLook::Load(const TvqEditorLink &aLink)
{
    const TvqLiveQuery *q = aLink.LiveQuery();
    if (!q)
        return;
    // Table and field name joined form the section: field "Price" of table "Orders" is kept under
    // "OrdersPrice", so all editors of that field share one look.
    const QString section = q->TableName() + aLink.DataField();
    // Without a stored colour the default 0xFFFFFF gives white. The bold flag is applied just when
    // it is set, so a font the form made bold stays bold.
    SetColor(ColorFromTColor(m_ini->ReadInteger(section, QStringLiteral("Color"), 0xFFFFFF)));
    if (m_ini->ReadBool(section, QStringLiteral("FontBold"), false))
        SetBold(true);
}

void TvqEditorLook::Save(const TvqEditorLink &aLink, bool aSwallowErrors)
{
    const TvqLiveQuery *q = aLink.LiveQuery();
    if (!NeedToSave || !q)
        return;
    const QString section = q->TableName() + aLink.DataField();
    try {
        // The same section and keys as in Load; the colour is stored as a TColor number, which
        // Load converts back.
        m_ini->WriteInteger(section, QStringLiteral("Color"), TColorFromColor(GetColor()));
        m_ini->WriteBool(section, QStringLiteral("FontBold"), GetBold());
    } catch (...) {
        if (!aSwallowErrors)
            throw;
    }
}

void LimitToField(QLineEdit &aEdit, const TField *aField)
{
    static const char *const told = "FieldLimitTold";
    constexpr int unlimited = 32767; // the line edit's own default
    // A size of 0 or less, or a type that is not text, sets no limit. A text field of size 30 lets
    // the edit hold 30 characters.
    const int limit =
        aField && IsTextType(aField->DataType()) && aField->Size() > 0 && aField->Size() < unlimited
            ? aField->Size()
            : unlimited;
    if (aEdit.maxLength() != limit)
        aEdit.setMaxLength(limit);
    // This function runs at every showing of a record, but the handlers below may be connected
    // once per edit. That the property exists says they are; its value says whether the user has
    // been told of the current cut.
    if (aEdit.property(told).isValid())
        return;
    aEdit.setProperty(told, false);
    QLineEdit *edit = &aEdit;
    // A change the user made ends a run of refused keys: a cut after it is told again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit] { edit->setProperty(told, false); });
    // Also told for a validator's refusal: only a full edit is a cut.
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit] {
        if (edit->text().size() < edit->maxLength() || edit->property(told).toBool())
            return;
        edit->setProperty(told, true);
        // Told once the edit has taken the change: the message's wait would run the edit's
        // events in the middle of it, and the change would not count as the user's.
        QMetaObject::invokeMethod(
            edit,
            [limit = edit->maxLength()] {
                ShowTimedMessage(
                    QStringLiteral("This field holds no more than %1 characters: the rest was not kept.")
                        .arg(limit));
            },
            Qt::QueuedConnection);
    });
}

// ---- TvqDBTextEdit ---------------------------------------------------------------------------

TvqDBTextEdit::TvqDBTextEdit(QWidget *aOwner) : QLineEdit(aOwner), TvqSaveableLook(this, FLink, true)
{
    // Show, Write and OnWritable are the three points where the link reaches this widget.
    // DisplayText is called from inside Show and not from here, so a derived class's version is
    // used once the object is complete.
    SetEditorBackground(this, EditorColours::Normal);
    FLink.Show = [this](TField *f) {
        // The limit is set before the text: a shorter limit left from another field would cut the
        // new value.
        LimitToField(*this, f);
        const QString shown = !f ? QString() : hasFocus() ? FieldEditText(*f) : DisplayText(*f);
        // Setting the text lays the line out again even when it is the same (a record read again).
        if (shown != text())
            setText(shown);
        // A long text is shown from its beginning, not from its end.
        setCursorPosition(0);
    };
    FLink.Write = [this](TField &f) { SetFieldFromText(f, text()); };
    FLink.OnWritable = [this](bool w) { setReadOnly(!w); };
    // textEdited comes from the user's typing and not from setText(), so showing a record does not
    // count as a change.
    connect(this, &QLineEdit::textEdited, this, [this] { FLink.UserChanged(); });
}

QString TvqDBTextEdit::DisplayText(const TField &aField) const
{
    return FieldDisplayText(aField);
}

void TvqDBTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // Takes the place of the line edit's usual menu with cut and paste.
    FLook.PopupMenu()->popup(event->globalPos());
}

void TvqDBTextEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A pending text is left alone: after a failed Commit it is what the user has to correct.
    if (!FLink.Link().IsModified() && FLink.Field()) {
        FLink.Refresh(); // the full value while it is edited
        // Selected after the refresh, because Show moves the cursor and would drop a selection
        // made earlier.
        selectAll();
    }
}

void TvqDBTextEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Commit first, then the switch back to the display form. If the value was refused the change
    // is still pending, and the typed text stays visible.
    FLink.Commit();
    if (!FLink.Link().IsModified())
        FLink.Refresh();
}

void TvqDBTextEdit::keyPressEvent(QKeyEvent *event)
{
    // Swallowed just while a change is pending; otherwise Escape goes to the base class and can
    // close a dialog.
    if (event->key() == Qt::Key_Escape && FLink.Link().IsModified()) {
        FLink.Reset();
        selectAll();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- TvqLazyCalendarDateEdit -----------------------------------------------------------------

void TvqLazyCalendarDateEdit::MakeCalendar()
{
    if (FCalendarMade || !calendarPopup())
        return;
    // Set before the calendar is asked for, so OnCalendarMade runs once. calendarWidget() creates
    // the calendar at the first request, and putting that off spares a form with many date edits
    // the cost.
    FCalendarMade = true;
    QCalendarWidget *calendar = calendarWidget();
    if (OnCalendarMade)
        OnCalendarMade(calendar);
}

void TvqLazyCalendarDateEdit::mousePressEvent(QMouseEvent *event)
{
    // A press may be on the arrow that opens the calendar.
    if (event->button() == Qt::LeftButton)
        MakeCalendar();
    QDateEdit::mousePressEvent(event);
}

void TvqLazyCalendarDateEdit::keyPressEvent(QKeyEvent *event)
{
    // The keys that open the calendar.
    if (event->key() == Qt::Key_F4 || ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) &&
                                       (event->modifiers() & Qt::AltModifier)))
        MakeCalendar();
    // The calendar is ready before the base class handles the key and opens it.
    QDateEdit::keyPressEvent(event);
}

// ---- TvqDBDateEdit ---------------------------------------------------------------------------

TvqDBDateEdit::TvqDBDateEdit(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField)
    : TvqLazyCalendarDateEdit(aOwner), TvqSaveableLook(this, FLink, false)
{
    setFrame(true);
    setCalendarPopup(true);
    // NullDate is the smallest date the edit accepts, and Qt shows the special text at the
    // minimum. The text is a blank because an empty one would switch this feature off.
    setMinimumDate(NullDate());
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(ShortDateDisplayFormat());
    SetEditorBackground(this, EditorColours::Normal);
    OnCalendarMade = [this](QCalendarWidget *aCalendar) {
        FCalendar = aCalendar;
        aCalendar->setGridVisible(true);
        aCalendar->installEventFilter(this);
    };
    // The typed text becomes the date when the edit is left, not at every key.
    setKeyboardTracking(false);
    // Done before the signals are connected, so the initial empty date is not taken for a change.
    SetValue(QDate());
    // NULL and a missing field both appear as an empty date.
    FLink.Show = [this](TField *f) { SetValue(f && !f->IsNull() ? f->AsDateTime().date() : QDate()); };
    // A field of type ftDateTime keeps its time: 3 May 14:30 with 4 May typed becomes 4 May 14:30.
    // If it was NULL, the time is midnight. A text that is no date raises an error in WrittenDate
    // before the field is touched.
    FLink.Write = [this](TField &f) {
        const QDate d = WrittenDate(lineEdit()->text(), specialValueText(), f);
        if (!d.isValid())
            f.Clear();
        else if (f.DataType() == ftDateTime)
            f.SetAsDateTime(QDateTime(d, f.IsNull() ? QTime(0, 0) : f.AsDateTime().time()));
        else
            f.SetValue(d);
    };
    FLink.OnWritable = [this](bool w) { SetSpinWritable(this, w); };
    connect(this, &QDateEdit::dateChanged, this, [this] { FLink.UserChanged(); });
    // The data source comes last: once it is set the link may call Show and OnWritable, which have
    // to be in place by then.
    FLink.SetDataField(aDataField);
    FLink.SetDataSource(aDataSource);
}

QValidator::State TvqDBDateEdit::validate(QString &input, int &) const
{
    return TypedDateState(input, specialValueText());
}

QDateTime TvqDBDateEdit::dateTimeFromText(const QString &text) const
{
    return TypedDateTime(text);
}

QDate TvqDBDateEdit::Value() const
{
    return date() == NullDate() ? QDate() : date();
}

void TvqDBDateEdit::SetValue(const QDate &aDate)
{
    // An invalid date and one on or before NullDate are both shown as empty.
    setDate(aDate.isValid() && aDate > NullDate() ? aDate : NullDate());
}

void TvqDBDateEdit::OpenCalendar()
{
    if (isReadOnly())
        return;
    // A press on the edit's own drop-down arrow at its right end opens the calendar.
    const QPointF at(width() - 5, height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    TvqLazyCalendarDateEdit::mousePressEvent(&press);
}

void TvqDBDateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    FLook.PopupMenu()->popup(event->globalPos());
}

void TvqDBDateEdit::focusInEvent(QFocusEvent *event)
{
    // After a mouse click nothing is selected, so the cursor stays where the user clicked.
    QDateEdit::focusInEvent(event);
    // Reached by the keyboard, the whole date is typed over.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
        event->reason() == Qt::ShortcutFocusReason || event->reason() == Qt::OtherFocusReason)
        lineEdit()->selectAll();
}

void TvqDBDateEdit::focusOutEvent(QFocusEvent *event)
{
    // The base class goes first: with keyboard tracking off, this is where it turns the typed text
    // into a date. Then the change is written.
    QDateEdit::focusOutEvent(event);
    FLink.Commit();
}

bool TvqDBDateEdit::focusNextPrevChild(bool next)
{
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the sections' own Tab is what is skipped
    return QAbstractSpinBox::focusNextPrevChild(next);
}

bool TvqDBDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The calendar of an empty date shows this month, not the stand-in's year 100.
    if (FCalendar && watched == FCalendar && event->type() == QEvent::Show && Value().isNull())
        FCalendar->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    // The calendar page is just adjusted; the show event itself goes on.
    return QDateEdit::eventFilter(watched, event);
}

void TvqDBDateEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2: {
        if (isReadOnly())
            return;
        // The dialog opens at the present date of the edit, or at today if it is empty.
        const QDate start = Value().isValid() ? Value() : QDate::currentDate();
        const QDateTime chosen = GlobalDialogs()->GetDate(QDateTime(start, QTime(0, 0)));
        // An invalid answer or the same date changes nothing. Otherwise SetValue reports the
        // change through dateChanged, and Commit writes it at once without waiting for the focus
        // to leave.
        if (chosen.isValid() && chosen.date() != Value()) {
            SetValue(chosen.date());
            FLink.Commit();
        }
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Enter is taken here, so it does not press the default button of a dialog.
        OpenCalendar();
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Clearing the whole date empties the field.
        if (!isReadOnly() && (lineEdit()->selectedText() == lineEdit()->text() || Value().isNull())) {
            SetValue(QDate());
            return;
        }
        if (!isReadOnly()) {
            event->key() == Qt::Key_Delete ? lineEdit()->del() : lineEdit()->backspace();
            // Deleting one character does not raise dateChanged while keyboard tracking is off, so
            // the link is told directly.
            FLink.UserChanged();
            return;
        }
        // A read-only edit gets this far and leaves the key to the base class.
        break;
    default:
        // Typed characters go into the text as typed, separators included.
        if (!isReadOnly() && TypeIntoDateText(lineEdit(), specialValueText(), event)) {
            FLink.UserChanged();
            return;
        }
        break;
    }
    TvqLazyCalendarDateEdit::keyPressEvent(event);
}

// ---- TvqInt64SpinBox -------------------------------------------------------------------------

TvqInt64SpinBox::TvqInt64SpinBox(QWidget *aParent) : QAbstractSpinBox(aParent)
{
    connect(lineEdit(), &QLineEdit::textEdited, this, &TvqInt64SpinBox::TextEdited);
}

void TvqInt64SpinBox::SetValue(qint64 aValue)
{
    // Keeps TextEdited from treating the text set here as typing.
    m_setting = true;
    m_value = aValue;
    m_empty = false;
    lineEdit()->setText(QString::number(aValue));
    m_setting = false;
    // Repainted because the arrows depend on the value: at the largest or smallest number one of
    // them is disabled.
    update();
}

void TvqInt64SpinBox::ClearValue()
{
    m_setting = true;
    m_value = 0;
    // Empty is a state of its own, since the number 0 is a valid value; TvqDBSpinEdit writes it as
    // NULL.
    m_empty = true;
    lineEdit()->clear();
    m_setting = false;
    update();
}

void TvqInt64SpinBox::TextEdited(const QString &text)
{
    if (m_setting)
        return;
    qint64 v = 0;
    // An emptied box is a finished entry and is reported. A lone "-" is not: the last value stays
    // and nothing is emitted until a number can be read.
    if (text.trimmed().isEmpty()) {
        m_empty = true;
        m_value = 0;
    } else if (TryStrToInt64(text, v)) {
        m_empty = false;
        m_value = v;
    } else {
        return; // part of a number ("-")
    }
    emit UserEdited();
}

void TvqInt64SpinBox::stepBy(int steps)
{
    if (isReadOnly())
        return;
    // Stepping from an empty box starts at 0, so with an Increment of 1 one step up gives 1.
    qint64 v = m_empty ? 0 : m_value;
    const qint64 delta = qint64(steps) * Increment;
    // The sum stops at the ends of the 64-bit range: one step up from the largest number stays
    // there instead of wrapping round to a negative one.
    if (__builtin_add_overflow(v, delta, &v))
        v = delta > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    SetValue(v);
    lineEdit()->selectAll();
    // Emitted here because SetValue is silent; this is how a step reaches the field.
    emit UserEdited();
}

QAbstractSpinBox::StepEnabled TvqInt64SpinBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled e = StepNone;
    // An empty box can be stepped both ways; otherwise the arrow pointing past the end of the
    // range is disabled.
    if (m_empty || m_value < std::numeric_limits<qint64>::max())
        e |= StepUpEnabled;
    if (m_empty || m_value > std::numeric_limits<qint64>::min())
        e |= StepDownEnabled;
    return e;
}

QValidator::State TvqInt64SpinBox::validate(QString &input, int &) const
{
    const QString t = input.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return QValidator::Intermediate;
    qint64 v = 0;
    // A decimal sign rules a text out, whatever the conversion says. In an English locale "1.5"
    // goes on to the loop below, where the point is neither digit, sign nor group separator, and
    // is refused.
    if (TryStrToInt64(t, v) && !t.contains(QLocale().decimalPoint()))
        return QValidator::Acceptable;
    for (const QChar c : t)
        if (!c.isDigit() && c != u'-' && c != u'+' && QString(c) != QLocale().groupSeparator())
            return QValidator::Invalid;
    return QValidator::Intermediate; // too large for 64 bits
}

void TvqInt64SpinBox::fixup(QString &input) const
{
    // Called by Qt for a text that was left unfinished: the last number read, or nothing if the
    // box was empty, takes its place.
    input = m_empty ? QString() : QString::number(m_value);
}

// ---- TvqDBSpinEdit ---------------------------------------------------------------------------

TvqDBSpinEdit::TvqDBSpinEdit(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField)
    : TvqInt64SpinBox(aOwner), TvqSaveableLook(this, FLink, false)
{
    Increment = 1;
    setFrame(true);
    // The font is set before the size, because the height comes from sizeHint(), which depends on
    // it.
    if (const TvqSystemSettings *s = SystemSettings())
        setFont(QFont(s->GUIFontName, s->GUIFontSize));
    resize(60, sizeHint().height());
    SetEditorBackground(this, EditorColours::Normal);
    FLink.Show = [this](TField *f) {
        // NULL and a missing field leave the box empty instead of showing 0.
        if (f && !f->IsNull())
            SetValue(f->AsLargeInt());
        else
            ClearValue();
    };
    FLink.Write = [this](TField &f) {
        if (IsEmpty())
            f.Clear();
        else
            f.SetAsLargeInt(Value());
    };
    FLink.OnWritable = [this](bool w) { SetSpinWritable(this, w); };
    // UserEdited comes from typing and stepping, not from SetValue or ClearValue, so showing a
    // record is not reported.
    connect(this, &TvqInt64SpinBox::UserEdited, this, [this] { FLink.UserChanged(); });
    FLink.SetDataField(aDataField);
    FLink.SetDataSource(aDataSource);
}

void TvqDBSpinEdit::contextMenuEvent(QContextMenuEvent *event)
{
    FLook.PopupMenu()->popup(event->globalPos());
}

void TvqDBSpinEdit::focusOutEvent(QFocusEvent *event)
{
    TvqInt64SpinBox::focusOutEvent(event);
    // Typed and stepped values alike stay pending until the focus leaves.
    FLink.Commit();
}

// ---- TvqCalculatorPopup ------------------------------------------------------------------------

TvqCalculatorPopup::TvqCalculatorPopup(QWidget *aParent) : QFrame(aParent, Qt::Popup)
{
    // As a Qt::Popup the frame closes on a click outside it. OnAccept is not called then, so the
    // edit keeps its value.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setObjectName(QStringLiteral("CalculatorPopup"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    m_display = new QLabel(this);
    m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_display->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_display->setMinimumHeight(26);
    m_display->setAutoFillBackground(true);
    QPalette p = m_display->palette();
    p.setColor(QPalette::Window, Qt::white);
    m_display->setPalette(p);
    QFont big = m_display->font();
    big.setPointSize(big.pointSize() + 2);
    m_display->setFont(big);
    grid->addWidget(m_display, 0, 0, 1, 5);
    const char *const keys[4][5] = {{"7", "8", "9", "/", "C"},
                                    {"4", "5", "6", "*", "\u2190"},
                                    {"1", "2", "3", "-", "%"},
                                    {"0", ".", "\u00B1", "+", "="}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) {
            const QString key = QString::fromUtf8(keys[r][c]);
            auto *b = new QToolButton(this);
            // The button shows the locale's decimal sign, but the key passed on remains ".", so
            // m_entry is kept in one form for every locale.
            b->setText(key == QLatin1String(".") ? QString(QLocale().decimalPoint()) : key);
            b->setObjectName(QStringLiteral("Key") + key);
            b->setFixedSize(34, 28);
            // The buttons take no focus, so the popup keeps the keyboard and keyPressEvent still
            // works after a click.
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QToolButton::clicked, this, [this, key] { Press(key); });
            // Row 0 belongs to the display, so the four rows of keys fill rows 1 to 4, and OK
            // follows in row 5.
            grid->addWidget(b, r + 1, c);
        }
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("KeyOK"));
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, [this] { Press(QStringLiteral("OK")); });
    grid->addWidget(ok, 5, 0, 1, 5);
    Start(0);
}

void TvqCalculatorPopup::Start(double aValue)
{
    // The calculator's state: m_value is the number shown, m_entry the text being typed,
    // m_accumulator the left operand and m_pending the operator waiting for its right operand.
    m_value = aValue;
    m_accumulator = 0;
    m_pending = QChar();
    m_entry.clear();
    m_error = false;
    ShowValue();
}

QString TvqCalculatorPopup::Display() const
{
    return m_display->text();
}

void TvqCalculatorPopup::ShowValue()
{
    if (m_error) {
        m_display->setText(QStringLiteral("Error"));
        return;
    }
    // A number being typed is shown as typed, so "1." and "0.50" do not change under the user's
    // fingers; a result is formatted from m_value.
    if (!m_entry.isEmpty()) {
        QString shown = m_entry;
        shown.replace(u'.', QLocale().decimalPoint());
        m_display->setText(shown);
        return;
    }
    m_display->setText(PlainLocale().toString(m_value, 'g', 15));
}

void TvqCalculatorPopup::Apply()
{
    // Carries out the waiting operator. For 7 + 5 = the plus finds none waiting and keeps 7 as the
    // left operand; the equals sign then adds 5 and leaves 12 in both m_value and m_accumulator.
    if (m_pending.isNull()) {
        m_accumulator = m_value;
        return;
    }
    double r = m_accumulator;
    switch (m_pending.unicode()) {
    case u'+':
        r += m_value;
        break;
    case u'-':
        r -= m_value;
        break;
    case u'*':
        r *= m_value;
        break;
    case u'/':
        // Division by zero, like a result too large for a double, switches to the error state,
        // which Press leaves through C alone.
        if (m_value == 0) {
            m_error = true;
            return;
        }
        r /= m_value;
        break;
    default:
        break;
    }
    if (!std::isfinite(r)) {
        m_error = true;
        return;
    }
    m_value = m_accumulator = r;
}

void TvqCalculatorPopup::Press(const QString &aKey)
{
    if (aKey == QLatin1String("OK")) {
        // OK completes a waiting calculation first: 7 + 5 OK hands over 12. If that ends in an
        // error the popup stays open and nothing is accepted.
        if (!m_pending.isNull() && !m_error)
            Press(QStringLiteral("="));
        if (m_error)
            return;
        hide();
        if (OnAccept)
            OnAccept(m_value);
        return;
    }
    if (aKey == QLatin1String("C")) {
        Start(0);
        return;
    }
    // In the error state C is the one key that still works, and it has been handled above.
    if (m_error)
        return;
    const QChar k = aKey.isEmpty() ? QChar() : aKey[0];
    if (k.isDigit() || k == u'.') {
        if (k == u'.' && m_entry.contains(u'.'))
            return;
        // Sixteen characters at most, the point and a sign included; further digits are ignored.
        if (m_entry.size() >= 16)
            return;
        m_entry += k;
        // An entry that starts with the point gets a leading zero for the conversion: ".5" is read
        // as "0.5". The C locale fits, since m_entry uses the point.
        m_value = QLocale::c().toDouble(m_entry.startsWith(u'.') ? u'0' + m_entry : m_entry);
    } else if (aKey == QStringLiteral("\u2190")) {
        m_entry.chop(1);
        // With nothing typed, as after a result, the key sets the number to 0.
        m_value = m_entry.isEmpty() ? 0 : QLocale::c().toDouble(m_entry);
    } else if (aKey == QStringLiteral("\u00B1")) {
        m_value = -m_value;
        // The typed text changes its sign together with the value, so further digits continue the
        // same number.
        if (!m_entry.isEmpty())
            m_entry = m_entry.startsWith(u'-') ? m_entry.mid(1) : u'-' + m_entry;
    } else if (k == u'%') {
        // With an operator waiting, the percentage is taken of the left operand: 200 + 10 % gives
        // 200 * 10 / 100 = 20, and = then gives 220. Without one, 50 % gives 0.5.
        m_value = m_pending.isNull() ? m_value / 100 : m_accumulator * m_value / 100;
        m_entry.clear();
    } else if (k == u'+' || k == u'-' || k == u'*' || k == u'/') {
        // Operators work from left to right without precedence: 2 + 3 * 4 = gives 20, because the
        // * first completes 2 + 3. An operator pressed right after another one, with nothing typed
        // between, just replaces it.
        if (!m_entry.isEmpty() || m_pending.isNull())
            Apply();
        m_pending = k;
        m_entry.clear();
    } else if (k == u'=') {
        Apply();
        m_pending = QChar();
        m_entry.clear();
    }
    ShowValue();
}

void TvqCalculatorPopup::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    switch (event->key()) {
    case Qt::Key_Escape:
        // Closes without OnAccept, so the edit is not changed.
        hide();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Press(QStringLiteral("OK"));
        return;
    case Qt::Key_Backspace:
        Press(QStringLiteral("\u2190"));
        return;
    case Qt::Key_Delete:
        Press(QStringLiteral("C"));
        return;
    default:
        break;
    }
    if (t.size() == 1) {
        QChar c = t[0];
        // The locale's decimal sign and the comma both count as the point, so either key of a
        // keypad works.
        if (QString(c) == QLocale().decimalPoint() || c == u',')
            c = u'.';
        if (c.isDigit() || QStringLiteral(".+-*/=%").contains(c)) {
            Press(QString(c));
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

// ---- TvqDBCalculatorEdit -----------------------------------------------------------------------

TvqDBCalculatorEdit::TvqDBCalculatorEdit(QWidget *aOwner) : TvqDBTextEdit(aOwner)
{
    // Numbers are right-aligned so that their digits line up; the drawn glyph stands in where the
    // icon theme has no calculator.
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QAction *drop = addAction(QIcon::fromTheme(QStringLiteral("accessories-calculator"), CalculatorGlyph()),
                              QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("CalculatorButton"));
    connect(drop, &QAction::triggered, this, &TvqDBCalculatorEdit::OpenCalculator);
}

QString TvqDBCalculatorEdit::DisplayText(const TField &aField) const
{
    if (aField.IsNull())
        return QString();
    switch (aField.DataType()) {
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftAutoInc: {
        // Whole numbers are grouped by the locale and do not use the patterns of the settings.
        if (IsIntegerType(aField.DataType()))
            return QLocale().toString(aField.AsLargeInt());
        // The system settings' format: numbers for floats, money for currency and BCD; more places
        // only where the value has more, so what is shown is what is stored.
        const TvqSystemSettings *settings = SystemSettings();
        const bool isFloat = aField.DataType() == ftFloat;
        const QString pattern = isFloat ? NumberPattern(settings ? settings->GUINumberFormat : QString(),
                                                        QStringLiteral("#,##0.##"))
                                        : NumberPattern(settings ? settings->GUICurrencyFormat : QString(),
                                                        QStringLiteral("#,##0.00"));
        QString exact;
        double value = aField.AsFloat();
        if (isFloat || aField.DataType() == ftCurrency) {
            // At most Precision significant digits.
            value = QString::number(value, 'g', Precision).toDouble();
            exact = QString::number(value, 'f', Precision);
        } else {
            exact = aField.Value().toString();
            // A BCD value this large has more digits than a double can hold, so its exact text is
            // shown without a pattern.
            if (std::fabs(value) >= 1e15)
                return LocalDecimal(exact);
        }
        const qsizetype dot = exact.indexOf(u'.');
        int places = 0;
        if (dot >= 0) {
            places = int(exact.size() - dot - 1);
            // Counts the decimals that matter: "1.500000" starts with 6 and loses its five closing
            // zeros, which leaves 1.
            while (places > 0 && exact.at(dot + places) == u'0')
                --places;
        }
        const qsizetype patternDot = pattern.indexOf(u'.');
        const int patternPlaces = patternDot < 0 ? 0 : int(pattern.size() - patternDot - 1);
        // With "#,##0.00", 1.5 needs one place and is shown as 1.50. A pattern with several
        // sections or an exponent is used as it stands, because the rebuilding below just replaces
        // what follows the first point.
        if (places <= patternPlaces || pattern.contains(u';') || pattern.contains(u'E', Qt::CaseInsensitive))
            return FormatFloat(pattern, value);
        const QString whole = patternDot < 0 ? pattern : pattern.left(patternDot);
        // 1.2345 needs four places, so "#,##0.00" becomes "#,##0.0000" and all its digits are
        // shown.
        return FormatFloat(whole + u'.' + QString(places, u'0'), value);
    }
    default:
        return FieldDisplayText(aField);
    }
}

void TvqDBCalculatorEdit::OpenCalculator()
{
    if (isReadOnly())
        return;
    // Made at the first use and kept as a child of the edit; Start resets it for each opening.
    if (!FCalculator) {
        FCalculator = new TvqCalculatorPopup(this);
        FCalculator->OnAccept = [this](double v) { Accept(v); };
    }
    double start = 0;
    TField *f = FLink.Field();
    // A pending change is taken from the text. Otherwise the field's own value is used, since the
    // text shown may be rounded.
    if (FLink.Link().IsModified())
        TryStrToFloat(text(), start);
    else if (f && !f->IsNull())
        start = f->AsFloat();
    FCalculator->Start(start);
    FCalculator->adjustSize();
    // Placed right below the edit with the right edges in line: under an edit 120 wide, a popup
    // 200 wide starts at x = -80. adjustSize() has to come first, because its width is used here.
    FCalculator->move(mapToGlobal(QPoint(width() - FCalculator->width(), height())));
    FCalculator->show();
    // Gives the popup the keyboard, so that numbers can be typed at once.
    FCalculator->setFocus();
}

void TvqDBCalculatorEdit::Accept(double aValue)
{
    setText(PlainLocale().toString(aValue, 'g', Precision));
    // setText() does not raise textEdited, so the link is told here; the value is then written
    // immediately.
    FLink.UserChanged();
    FLink.Commit();
    // Back to the display form if the value was taken; with the focus in the edit, the plain
    // number stays for editing.
    if (!FLink.Link().IsModified() && !hasFocus())
        FLink.Refresh();
}

void TvqDBCalculatorEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        // The key is used up here, so Enter does not reach a dialog's default button.
        OpenCalculator();
        return;
    }
    TvqDBTextEdit::keyPressEvent(event);
}

// ---- TvqDateTimePicker -----------------------------------------------------------------------

TvqDateTimePicker::TvqDateTimePicker(QWidget *aOwner) : QFrame(aOwner), TvqSaveableLook(this, FDateLink, true)
{
    Build();
}

TvqDateTimePicker::TvqDateTimePicker(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField)
    : QFrame(aOwner), TvqSaveableLook(this, FDateLink, true)
{
    // Build comes first because it sets the callbacks the link uses as soon as it gets its source.
    Build();
    SetDataField(aDataField);
    SetDatasource(aDataSource);
}

void TvqDateTimePicker::Build()
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    resize(172, 23);
    setMinimumSize(130, 23);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    DatePick = new TSectionTabDateEdit(this);
    DatePick->setObjectName(QStringLiteral("DatePick"));
    DatePick->setCalendarPopup(true);
    DatePick->setMinimumDate(TvqDBDateEdit::NullDate());
    DatePick->setSpecialValueText(QStringLiteral(" "));
    DatePick->setDisplayFormat(ShortDateDisplayFormat());
    // The typed text becomes the date when the part is left, not at every key.
    DatePick->setKeyboardTracking(false);
    DatePick->setMinimumSize(86, 21);
    DatePick->setDate(TvqDBDateEdit::NullDate());
    // The calendar's "Today" button.
    static_cast<TSectionTabDateEdit *>(DatePick)->OnCalendarMade = [this](QCalendarWidget *aCalendar) {
        // This is the name Qt gives the calendar's navigation bar internally. If it is not found,
        // or has another layout, the calendar simply has no Today button.
        QWidget *bar = aCalendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
        auto *barLayout = bar ? qobject_cast<QHBoxLayout *>(bar->layout()) : nullptr;
        if (!barLayout)
            return;
        auto *today = new QToolButton(bar);
        today->setText(QStringLiteral("Today"));
        today->setObjectName(QStringLiteral("TodayButton"));
        today->setAutoRaise(true);
        connect(today, &QToolButton::clicked, this, [this, aCalendar] {
            DatePick->setDate(QDate::currentDate());
            aCalendar->setSelectedDate(QDate::currentDate());
        });
        barLayout->addWidget(today);
    };
    TimePick = new TSectionTabTimeEdit(this);
    TimePick->setObjectName(QStringLiteral("TimePick"));
    TimePick->setDisplayFormat(QStringLiteral("HH:mm"));
    TimePick->setMinimumSize(66, 21);
    TimePick->setFixedWidth(70);
    row->addWidget(DatePick, 1);
    row->addWidget(TimePick, 0);
    for (QWidget *part : {static_cast<QWidget *>(DatePick), static_cast<QWidget *>(TimePick)}) {
        part->installEventFilter(this);
        SetEditorBackground(part, EditorColours::Normal);
        // With this policy Qt hands context menu events to the parent, the picker, which opens the
        // menu of the look.
        part->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // The colour is read from the date part and set on both, so the picker looks like one editor.
    FLook.GetColor = [this] { return Color(); };
    FLook.SetColor = [this](const QColor &c) { SetColor(c); };

    FDateLink.Show = [this](TField *f) { ShowField(f); };
    FDateLink.Write = [this](TField &f) {
        // For a time field the date part does not count, so its text is not examined; for other
        // types an unreadable date raises an error in WrittenDate before the field is changed.
        const QDate shown = DatePick->date() == TvqDBDateEdit::NullDate() ? QDate() : DatePick->date();
        const QDate d = f.DataType() == ftTime
                            ? shown
                            : WrittenDate(static_cast<TSectionTabDateEdit *>(DatePick)->Typed(),
                                          DatePick->specialValueText(), f);
        switch (f.DataType()) {
        case ftTime:
            f.SetValue(TimePick->time());
            break;
        case ftDate:
            if (d.isValid())
                f.SetValue(d);
            else
                f.Clear();
            break;
        default:
            // The date decides: without one the field is cleared, even if the time part shows a
            // time.
            if (d.isValid())
                f.SetAsDateTime(QDateTime(d, TimePick->time()));
            else
                f.Clear();
            break;
        }
    };
    auto writable = [this](bool) {
        // The argument is not enough: the picker's own FReadOnly must also allow writing,
        // otherwise a record put into editing would open a picker that was set read-only.
        const bool w = !FReadOnly && FDateLink.Writable();
        SetSpinWritable(DatePick, w);
        SetSpinWritable(TimePick, w);
    };
    FDateLink.OnWritable = writable;
    connect(DatePick, &QDateEdit::dateChanged, this, [this] { FDateLink.UserChanged(); });
    static_cast<TSectionTabDateEdit *>(DatePick)->OnTyped = [this] { FDateLink.UserChanged(); };
    connect(TimePick, &QTimeEdit::timeChanged, this, [this] {
        // A time typed for an empty date belongs to today.
        if (DatePick->date() == TvqDBDateEdit::NullDate() && !FDateLink.Showing()) {
            // Blocked so that the date set here is not reported on its own; the one report below
            // covers date and time together.
            const QSignalBlocker block(DatePick);
            DatePick->setDate(QDate::currentDate());
        }
        FDateLink.UserChanged();
    });
    // Puts both parts into their empty state and sets the writable state before there is a data
    // source.
    FDateLink.Refresh();
}

void TvqDateTimePicker::ShowField(TField *aField)
{
    // Date and time are set one after the other; without the blockers the handlers would run in
    // between, with the new date beside the old time.
    const QSignalBlocker b1(DatePick);
    const QSignalBlocker b2(TimePick);
    if (!aField || aField->IsNull()) {
        DatePick->setDate(TvqDBDateEdit::NullDate());
        TimePick->setTime(QTime(0, 0));
        return;
    }
    const QDateTime v = aField->AsDateTime();
    DatePick->setDate(v.date().isValid() ? v.date() : TvqDBDateEdit::NullDate());
    TimePick->setTime(v.time());
}

QColor TvqDateTimePicker::Color() const
{
    return EditorBackground(DatePick);
}

void TvqDateTimePicker::SetColor(const QColor &aColour)
{
    SetEditorBackground(DatePick, aColour);
    SetEditorBackground(TimePick, aColour);
}

void TvqDateTimePicker::SetDataField(const QString &aField)
{
    FDateLink.SetDataField(aField);
}

void TvqDateTimePicker::SetDatasource(TDataSource *aSource)
{
    FDateLink.SetDataSource(aSource);
}

bool TvqDateTimePicker::ReadOnly() const
{
    // Tells the actual state of the date part: it is also true while the link does not allow
    // writing, not just after SetReadOnly(true).
    return DatePick->isReadOnly();
}

void TvqDateTimePicker::SetReadOnly(bool aReadOnly)
{
    // Remembered because the link's OnWritable sets the two parts again later and has to respect
    // it.
    FReadOnly = aReadOnly;
    DatePick->setReadOnly(aReadOnly || !FDateLink.Writable());
    TimePick->setReadOnly(aReadOnly || !FDateLink.Writable());
    // The narrower, grey look, whatever the value.
    resize(145, height());
    DatePick->setMinimumWidth(84);
    DatePick->setFixedWidth(90);
    TimePick->setFixedWidth(55);
    SetColor(EditorColours::ReadOnlyGrey);
}

void TvqDateTimePicker::contextMenuEvent(QContextMenuEvent *event)
{
    FLook.PopupMenu()->popup(event->globalPos());
}

bool TvqDateTimePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        FLook.PopupMenu()->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    // Commits when either part loses the focus, so moving from the date to the time writes too.
    // The filter runs before the part handles the event, when its date may still be the old one;
    // Write therefore reads the typed text.
    if (event->type() == QEvent::FocusOut)
        FDateLink.Commit();
    return QFrame::eventFilter(watched, event);
}

// ---- TvqDBCheckBox ---------------------------------------------------------------------------

TvqDBCheckBox::TvqDBCheckBox(QWidget *aOwner) : QCheckBox(aOwner)
{
    Init();
    resize(width(), 17);
}

TvqDBCheckBox::TvqDBCheckBox(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField)
    : QCheckBox(aOwner)
{
    Init();
    resize(width(), 15);
    FLink.SetDataField(aDataField);
    FLink.SetDataSource(aDataSource);
}

void TvqDBCheckBox::Init()
{
    // A missing field or NULL shows as not checked. Boolean and whole-number fields compare as
    // true or false; other types compare their text with ValueChecked regardless of case, so "y"
    // matches "Y".
    FLink.Show = [this](TField *f) {
        bool on = false;
        if (f && !f->IsNull()) {
            if (f->DataType() == ftBoolean || IsIntegerType(f->DataType()))
                on = f->AsBoolean() == ValueChecked.toBool();
            else
                on = f->AsString().compare(ValueChecked.toString(), Qt::CaseInsensitive) == 0;
        }
        setChecked(on);
    };
    FLink.Write = [this](TField &f) { f.SetValue(isChecked() ? ValueChecked : ValueUnchecked); };
    // A box whose field cannot be written is greyed. Without a field it keeps its normal look, but
    // it takes no mouse clicks as long as it is not writable.
    FLink.OnWritable = [this](bool w) {
        setEnabled(w || !FLink.Field());
        setAttribute(Qt::WA_TransparentForMouseEvents, !w);
    };
    // clicked is raised by the user and not by setChecked(). A click is a complete entry, so it is
    // written at once instead of when the focus leaves.
    connect(this, &QCheckBox::clicked, this, [this] {
        FLink.UserChanged();
        FLink.Commit();
    });
    FLink.Refresh();
}

// ---- TvqDBURLCombo ---------------------------------------------------------------------------

TvqDBURLCombo::TvqDBURLCombo(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField)
    : QLineEdit(aOwner)
{
    SetControlHint(this, QStringLiteral("Double click to open link to website"));
    setFrame(true);
    SetEditorBackground(this, QColor(0xFC, 0xFB, 0xBE)); // $BEFBFC
    setCursor(Qt::PointingHandCursor);
    FLink.Show = [this](TField *f) {
        // The limit goes first here too, so that one left from another field does not cut the
        // address.
        LimitToField(*this, f);
        setText(f ? f->AsString() : QString());
        setCursorPosition(0);
    };
    FLink.Write = [this](TField &f) { SetFieldFromText(f, text()); };
    FLink.OnWritable = [this](bool w) { setReadOnly(!w); };
    connect(this, &QLineEdit::textEdited, this, [this] { FLink.UserChanged(); });
    FLink.SetDataField(aDataField);
    FLink.SetDataSource(aDataSource);
}

void TvqDBURLCombo::OpenLink()
{
    // fromUserInput() adds a missing scheme, so an address typed without one can be opened.
    const QString address = text().trimmed();
    if (address.isEmpty())
        return;
    const QUrl url = QUrl::fromUserInput(address);
    const auto &open = ControlsSeam().OpenUrl;
    // An address that cannot be read, a missing hook and a hook that reports failure all end in
    // the same message; an empty box does nothing.
    if (!url.isValid() || !open || !open(url))
        ShowMessageOrTrace(QStringLiteral("Unable to open the link \"%1\"").arg(address.left(200)));
}

void TvqDBURLCombo::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The line edit still handles the double click, including its selection of a word, before the
    // link is opened.
    QLineEdit::mouseDoubleClickEvent(event);
    OpenLink();
}

void TvqDBURLCombo::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    FLink.Commit();
}

// ---- the wheel over editors --------------------------------------------------------------------

namespace {

// Sees every widget's events: a wheel over an editor it would change, without the focus, goes on
// to the editor's parents as an event the editor ignored.
class TvqFocusedWheelFilter : public QObject
{
  public:
    // Owned by the application object passed in, and deleted with it.
    explicit TvqFocusedWheelFilter(QObject *aParent) : QObject(aParent)
    {
        setObjectName(QStringLiteral("FocusedWheelFilter")); // found again by this name
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Returning false lets an event go on untouched. This filter sees the events of the whole
        // application, so the others leave at once by this cheap test.
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        QWidget *editor = qobject_cast<QComboBox *>(watched);
        // QAbstractSpinBox covers the date and time editors as well as the number boxes.
        if (!editor)
            editor = qobject_cast<QAbstractSpinBox *>(watched);
        if (!editor)
            return false;
        if (type == QEvent::Polish) {
            // A wheel would give the editor the focus before it is delivered.
            if (editor->focusPolicy() == Qt::WheelFocus)
                editor->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        // With the focus, the wheel changes the editor as usual.
        if (editor->hasFocus())
            return false;
        // Both steps are needed: true keeps the event from the editor, and the ignored mark makes
        // Qt offer it to the parent, so a scroll area around the editor scrolls.
        event->ignore();
        return true;
    }
};

} // namespace

void KeepWheelForFocusedEditors()
{
    static const QString name = QStringLiteral("FocusedWheelFilter");
    // Can be called repeatedly: an existing filter is found by its name and no second one is
    // installed. Without an application object nothing happens. Asking the application, and not a
    // static flag, gives a newly created application object its own filter.
    if (!qApp || qApp->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new TvqFocusedWheelFilter(qApp));
}
