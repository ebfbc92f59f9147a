/*
 * Edits a collection of database properties in one reused modal window and can show the SQL that
 * stores them. SetProperties builds and watches the inputs, eventFilter marks changes, and
 * ReadInputs carries the inputs back into the collection by Tag, both on OK and before the SQL is
 * made. Two change flags are kept: ChangesMade decides whether OK offers the script and is cleared
 * once that is shown, while FAnyChange lasts for the whole showing and goes into Execute's answer.
 */
#include "forms/uDBPropertiesForm.h"

#include "controls/uBaseInputForm.h"
#include "controls/uLayoutControllers.h"
#include "controls/uSyntaxEdit.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uSchemaProperties.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Format.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

QWidget *MakeTypedInput(QWidget *aOwner, TFieldType aType, const QVariant &aValue, int aWidth)
{
    switch (aType) {
    case ftString:
    case ftFixedChar: {
        auto *e = new QLineEdit(aValue.toString(), aOwner);
        e->setMinimumWidth(aWidth);
        return e;
    }
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftAutoInc: {
        auto *s = new QSpinBox(aOwner);
        s->setLocale(QLocale::c());
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        s->setValue(aValue.toInt());
        s->setFixedWidth(100);
        return s;
    }
    case ftBoolean: {
        auto *c = new QCheckBox(aOwner);
        const QString text = aValue.toString().trimmed();
        // A value that is not a real bool counts as ticked when its text is "1" or "true" in upper
        // or lower case, so the number 1 ticks the box and 0 or an empty value does not.
        c->setChecked(aValue.typeId() == QMetaType::Bool
                          ? aValue.toBool()
                          : (text == QLatin1String("1") ||
                             text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0));
        c->setFixedWidth(50);
        return c;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        // A number typed as text: decimals keep every digit given.
        auto *e = new QLineEdit(aValue.isNull() ? QStringLiteral("0") : aValue.toString(), aOwner);
        auto *v = new QDoubleValidator(e);
        v->setLocale(QLocale::c());
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
        e->setFixedWidth(100);
        return e;
    }
    case ftDate:
    case ftDateTime: {
        auto *d = new QDateEdit(aOwner);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        QDate date = aValue.toDate();
        // A value that toDate cannot turn into a date gets a second try on its first ten
        // characters, so "2024-03-05 10:30:00" is cut to "2024-03-05". If that fails too, today's
        // date is shown.
        if (!date.isValid())
            date = QDate::fromString(aValue.toString().left(10), Qt::ISODate);
        d->setDate(date.isValid() ? date : QDate::currentDate());
        d->setFixedWidth(200);
        return d;
    }
    case ftMemo: {
        auto *m = new QPlainTextEdit(aValue.toString(), aOwner);
        m->setMinimumWidth(aWidth);
        m->setFixedHeight(50);
        return m;
    }
    // Both callers test for this null, tell the user and leave the value without an input.
    default:
        return nullptr;
    }
}

int TypedInputsHeight(int aCount, int aMemos)
{
    // A row takes 28, a memo 30 more because it is 50 high, and 28 are spare: 4 inputs with 1 memo
    // give 112 + 30 + 28 = 170.
    return 28 * aCount + 30 * aMemos + 28;
}

namespace {

QPointer<TvqDBPropertiesForm> &TheForm()
{
    static QPointer<TvqDBPropertiesForm> form;
    return form;
}

} // namespace

TvqDBPropertiesForm *TvqDBPropertiesForm::Instance()
{
    return TheForm();
}

// The question is asked while the window is being built, so once in its lifetime and not at each
// showing. After a no, tbViewChangeScript stays null.
TvqDBPropertiesForm::TvqDBPropertiesForm(QWidget *aOwner)
    : TvqLayoutForm(aOwner, QStringLiteral("DBPropertiesForm"))
{
    if (GlobalDialogs() && GlobalDialogs()->SimpleCheck(QStringLiteral(
                               "Show a SQL \"Change Script\" for changes you have made to this Database "
                               "Procedure. Are you sure?"))) {
        SetWidgetColour(Layout->widget() ? Layout->widget() : Layout, QColor(0xDD, 0xDB, 0xC6));
        MainToolbar->AddSpacer(40);
        tbViewChangeScript = MainToolbar->AddButton(
            QStringLiteral("View Change Script"), 32,
            [this](QObject *Sender) { ViewChangeScriptClick(Sender); }, QStringLiteral("View Change Script"));
        tbViewChangeScript->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tbViewChangeScript->setEnabled(CurrentSecurityLevel() > 50);
    }
}

bool TvqDBPropertiesForm::Execute(TvqDBProperties &aProperties, const QString &aMessage)
{
    if (!TheForm()) {
        TheForm() = new TvqDBPropertiesForm(ApplicationMainForm());
        RegisterSharedObjectRelease(QStringLiteral("TvqDBPropertiesForm"), [] { delete TheForm(); });
    }
    TvqDBPropertiesForm *form = TheForm();
    form->setWindowTitle(aProperties.ObjectName);
    form->GoodToGo = false;
    form->FAnyChange = false;
    form->SetProperties(&aProperties);
    if (!aMessage.isEmpty())
        form->SetUserMessage(aMessage);
    form->Layout->FocusFirstControl();
    form->ShowModal();
    return form->GoodToGo && form->FAnyChange;
}

void TvqDBPropertiesForm::Watch(QWidget *aControl, bool aWarnQuotes)
{
    aControl->installEventFilter(this);
    // Key and mouse events go to inner widgets, such as a spin box's line edit or a memo's
    // viewport, so the filter must sit on these too. WarnQuotes is set on the outer control only,
    // and eventFilter climbs up to it.
    for (QWidget *child : aControl->findChildren<QWidget *>())
        child->installEventFilter(this);
    aControl->setProperty("WarnQuotes", aWarnQuotes);
}

void TvqDBPropertiesForm::SetProperties(TvqDBProperties *aProperties)
{
    FProperties = aProperties;
    ChangesMade = false;
    ClearLayout();
    if (!aProperties)
        return;
    int memos = 0;
    for (int i = 0; i < aProperties->Count(); ++i)
        if (aProperties->Items(i)->DataType() == ftMemo)
            ++memos;
    resize(width(), MainToolbar->sizeHint().height() + TypedInputsHeight(aProperties->Count(), memos));
    for (int i = 0; i < aProperties->Count(); ++i) {
        const TvqDBProperty *p = aProperties->Items(i);
        QWidget *control = MakeTypedInput(Layout, p->DataType(), p->Value(), width() - 160);
        if (!control) {
            if (GlobalDialogs())
                GlobalDialogs()->ShowMessage(Format(
                    QStringLiteral("Unable to assigned control for parameter: \"%s\""), {p->PropertyName}));
            continue;
        }
        control->setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(p->PropertyName));
        const TFieldType t = p->DataType();
        Watch(control, t == ftString || t == ftFixedChar || t == ftMemo);
        AddControl(control, control->objectName(), i + 1);
    }
}

bool TvqDBPropertiesForm::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    const QEvent::Type type = aEvent->type();
    // A release counts as a change without comparing values: the flags mean that an input was
    // touched, not that its value differs.
    if (type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease)
        ChangesMade = FAnyChange = true;
    if (type == QEvent::KeyPress && static_cast<QKeyEvent *>(aEvent)->text() == QLatin1String("'")) {
        auto *w = qobject_cast<QWidget *>(aWatched);
        // Stops at the first widget that has the property, even when it is false. The key is not
        // swallowed here: after the warning the event still goes on to the base filter.
        while (w && !w->property("WarnQuotes").isValid())
            w = w->parentWidget();
        if (w && w->property("WarnQuotes").toBool() && GlobalDialogs()) {
            GlobalDialogs()->Beep();
            GlobalDialogs()->ShowMessage(
                QStringLiteral("Please do not use single-quotation in DB Properties"));
        }
    }
    return TvqLayoutForm::eventFilter(aWatched, aEvent);
}

// Goes on after a failure, so one unreadable input makes the answer false but does not hold back
// the values of the others.
bool TvqDBPropertiesForm::ReadInputs()
{
    bool read = true;
    if (!FProperties)
        return read;
    for (const TvqLayoutItem *item : Layout->AbsoluteItems()) {
        QWidget *control = item->ItemControl();
        const int at = control ? control->property("Tag").toInt() - 1 : -1;
        if (at < 0 || at >= FProperties->Count())
            continue;
        // The class name is needed: this class declares its own GoodToGo, which hides the base's
        // flag that is tested after ControlValue.
        TvqLayoutForm::GoodToGo = true;
        const QString text = ControlValue(control);
        if (!TvqLayoutForm::GoodToGo) {
            read = false;
            continue;
        }
        TvqDBProperty *p = FProperties->Items(at);
        switch (p->DataType()) {
        case ftBoolean:
            p->SetAsBoolean(text == QLatin1String("true"));
            break;
        case ftSmallint:
        case ftInteger:
        case ftAutoInc:
            p->SetAsInteger(text.toInt());
            break;
        case ftLargeint:
            p->SetAsLargeInt(text.toLongLong());
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            p->SetAsFloat(text.toDouble());
            break;
        case ftDate:
        case ftDateTime:
            p->SetAsDate(QDateTime(QDate::fromString(text, Qt::ISODate), QTime()));
            break;
        default:
            p->SetText(text);
        }
    }
    return read;
}

QString TvqDBPropertiesForm::ALTERStatement()
{
    if (!FProperties)
        return QString();
    // Read first, so that the statement shows what is on screen even before OK. An input that
    // cannot be read appears with its property's earlier value.
    ReadInputs();
    // The collection writes its comment: other keys of the description stay, quotes are doubled.
    return FProperties->ALTERStatement();
}

// When a script is asked for, the window stays open behind it. ChangesMade is cleared, so the next
// OK closes without asking unless an input has been touched in the meantime.
void TvqDBPropertiesForm::tbCloseClick(QObject *Sender)
{
    GoodToGo = ReadInputs();
    if (ChangesMade && GoodToGo && GlobalDialogs() &&
        GlobalDialogs()->SimpleCheck(QStringLiteral(
            "You have made changes to the properties, do you want to generate a change script?"))) {
        ViewChangeScriptClick(this);
        ChangesMade = false;
        return;
    }
    TvqLayoutForm::tbCloseClick(Sender);
}

void TvqDBPropertiesForm::ViewChangeScriptClick(QObject *)
{
    // The script window is made once and kept; its execute and save commands are added only then,
    // while the text is replaced at each click.
    if (!SyntaxMemoForm) {
        SyntaxMemoForm = new TvqSyntaxMemoForm(this, stSQL);
        SyntaxMemoForm->setObjectName(QStringLiteral("DBPropertiesChangeScript"));
        SyntaxMemoForm->SyntaxMemo->AddExecuteAndSave();
        SetSyntaxEditBackground(SyntaxMemoForm->SyntaxMemo, Qt::white);
    }
    SyntaxMemoForm->SyntaxMemo->setText(ALTERStatement());
    SyntaxMemoForm->show();
}
