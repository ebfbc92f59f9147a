/*
 * Shows a column of labelled editors and can write their values to a table with an UPDATE. The
 * items come from AddItem and AddListItem, or from Execute, which runs DataSQLStr and makes one
 * for each field of the result. Each TvqDataEdit wraps one editor and gives its value as text. On
 * OK, Assignments turns the texts into bound parameters and btnOKClick runs the statement; with no
 * table, WHERE text or value there is nothing to run, and the form just closes as accepted,
 * leaving the values to be read through ItemValue.
 */
#include "forms/uDataEntryForm.h"

#include "controls/uBaseInputForm.h"
#include "controls/uComboBoxes.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uResources.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QDateEdit>
#include <QHBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// The same form that Assignments parses with Qt::ISODate, so the text does not depend on the
// editor's display format.
QString SQLDateText(const QDate &aDate)
{
    return aDate.toString(QStringLiteral("yyyy-MM-dd"));
}

TvqDataEntryType KindOfField(TFieldType aType)
{
    switch (aType) {
    case ftString:
    case ftFixedChar:
        return detString;
    case ftInteger:
        return detInteger;
    case ftBoolean:
        return detBoolean;
    case ftFloat:
        return detFloat;
    case ftCurrency:
        return detCurrency;
    case ftDate:
    case ftDateTime:
        return detDate;
    case ftMemo:
        return detMemo;
    // Types not listed, ftLargeint and ftBCD among them, get a plain line edit and are bound as
    // the text typed.
    default:
        return detAuto;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqDataEdit

TvqDataEdit::TvqDataEdit(QWidget *aParent, const QString &aFieldName, TvqDataEntryType aDataType,
                         const QString &aLUString)
    : QObject(aParent), LUString(aLUString), Parent(aParent), FieldName(aFieldName), DataType(aDataType)
{
    switch (aDataType) {
    case detDate: {
        auto *d = new QDateEdit(aParent);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // A date edit has no empty state, so it holds today until SetDataValue brings a valid
        // date.
        d->setDate(QDate::currentDate());
        FCustomEdit = d;
        break;
    }
    case detBoolean: {
        auto *c = new TvqComboBox(aParent);
        c->addItems({QStringLiteral("true"), QStringLiteral("false")});
        // Nothing is selected at the start: the text is then empty and Assignments leaves the
        // field out.
        c->setCurrentIndex(-1);
        FCustomEdit = c;
        break;
    }
    case detLookup:
        FCustomEdit = new TvqComboBox(aParent, ResourceSQLByName(aLUString));
        static_cast<TvqComboBox *>(FCustomEdit)->setCurrentIndex(-1);
        break;
    case detStringList: {
        auto *c = new TvqComboBox(aParent);
        c->setCurrentIndex(-1);
        FCustomEdit = c;
        break;
    }
    default:
        FCustomEdit = new QLineEdit(aParent);
    }
    FCustomEdit->show();
    Place();
}

void TvqDataEdit::Place()
{
    // Geometry comes from these four fields. Each setter applies them at once, while MakeItem
    // writes two of them directly and lets SetTop place the editor once.
    FCustomEdit->setGeometry(FLeft, FTop, FWidth, FHeight);
}

void TvqDataEdit::SetWidth(int aValue)
{
    FWidth = aValue;
    Place();
}

void TvqDataEdit::SetLeft(int aValue)
{
    FLeft = aValue;
    Place();
}

void TvqDataEdit::SetHeight(int aValue)
{
    FHeight = aValue;
    Place();
}

void TvqDataEdit::SetTop(int aValue)
{
    FTop = aValue;
    Place();
}

void TvqDataEdit::SetChoices(const QStringList &aChoices)
{
    if (auto *c = qobject_cast<QComboBox *>(FCustomEdit)) {
        c->clear();
        c->addItems(aChoices);
        // Adding to an empty combo box can select its first entry, so the selection is taken off
        // again.
        c->setCurrentIndex(-1);
    }
}

void TvqDataEdit::SetDataValue(const QVariant &aValue)
{
    // A null value is ignored: the editor and FDataValue both stay as they were.
    if (aValue.isNull() || !aValue.isValid())
        return;
    FDataValue = aValue;
    if (auto *d = qobject_cast<QDateEdit *>(FCustomEdit)) {
        QDate date = aValue.toDate();
        if (!date.isValid())
            date = QDate::fromString(aValue.toString().left(10), Qt::ISODate);
        if (date.isValid())
            d->setDate(date);
    } else if (auto *c = qobject_cast<QComboBox *>(FCustomEdit)) {
        QString text = aValue.toString();
        if (aValue.typeId() == QMetaType::Bool)
            text = aValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        // Text that is not among the entries is shown only in an editable combo box; otherwise the
        // selection stays as it was.
        const int at = c->findText(text);
        if (at >= 0)
            c->setCurrentIndex(at);
        else if (c->isEditable())
            c->setEditText(text);
    } else if (auto *e = qobject_cast<QLineEdit *>(FCustomEdit)) {
        e->setText(aValue.typeId() == QMetaType::Bool
                       ? (aValue.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                       : aValue.toString());
    }
}

QString TvqDataEdit::Text() const
{
    if (auto *d = qobject_cast<QDateEdit *>(FCustomEdit))
        return SQLDateText(d->date());
    if (auto *c = qobject_cast<QComboBox *>(FCustomEdit))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(FCustomEdit))
        return e->text();
    return QString();
}

// ---------------------------------------------------------------------------------------------
// TvqDataEntryPanel

TvqDataEntryPanel::TvqDataEntryPanel(QWidget *aOwner) : QFrame(aOwner)
{
    setObjectName(QStringLiteral("DEPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setMidLineWidth(1);
    setFont(QFont(QStringLiteral("Tahoma"), 10));
    resize(300, 25);
    setMinimumSize(30, 30);
    FBevel = new QFrame(this);
    FBevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    FBevel->setGeometry(5, 22, 290, 2);
    FLabel = new QLabel(QStringLiteral("Please pick values for required fields:"), this);
    FLabel->setFont(QFont(QStringLiteral("Tahoma"), 8));
    FLabel->move(8, 5);
    FLabel->adjustSize();
}

void TvqDataEntryPanel::Clear()
{
    // Deleting a child changes children(), so the loop runs over a copy. The objects in
    // TvqDataEntryForm::Items are children too and go here, so the form must empty that list
    // straight after.
    const QObjectList held = children();
    for (QObject *child : held)
        if (child != FLabel && child != FBevel)
            delete child;
    resize(width(), 25);
    ItemCount = 0;
}

// ---------------------------------------------------------------------------------------------
// TvqDataEntryForm

TvqDataEntryForm::TvqDataEntryForm(QWidget *aOwner, const QString &aWhereClause, const QString &aTableName)
    : QDialog(aOwner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      TableName(aTableName), WhereClause(aWhereClause)
{
    setObjectName(QStringLiteral("TABDATAENTRYFORM"));
    setWindowTitle(QStringLiteral("Data Entry Form"));
    setFont(QFont(QStringLiteral("Verdana"), 10));
    SetWidgetColour(this, Qt::white);
    resize(500, 120);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    DEPanel = new TvqDataEntryPanel(this);
    layout->addWidget(DEPanel, 1);
    ControlsHolderPanel = new QFrame(this);
    ControlsHolderPanel->setObjectName(QStringLiteral("ControlsHolderPanel"));
    ControlsHolderPanel->setFixedWidth(120);
    layout->addWidget(ControlsHolderPanel);
    btnOK = new QPushButton(QStringLiteral("&OK"), ControlsHolderPanel);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(10, 10, 100, 30);
    // With auto-default off, OK does not become the default button when it gets the focus, so
    // Enter still goes to Cancel.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), ControlsHolderPanel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(10, 50, 100, 30);
    // Enter and Escape both cancel.
    btnCancel->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &TvqDataEntryForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TvqDataEntryForm::btnCancelClick);
    // Centres the window at its size so far: on an available area of 1920 by 1080 at the origin,
    // (959, 539) less (249, 59) puts the corner at (710, 480). Items added later resize the window
    // without centring it again.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

int TvqDataEntryForm::ShowModal()
{
    if (const auto &runner = InputFormModalRunner())
        return runner(*this);
    return exec();
}

// The flag is kept besides disabling the buttons, because Execute sets the state of OK again after
// building the items.
void TvqDataEntryForm::SetReadOnly(bool aValue)
{
    FReadOnly = aValue;
    btnOK->setEnabled(!aValue);
    btnCancel->setEnabled(!aValue);
}

// Adds a label with its editor, then sizes the window: two items ask for 2 * 35 + 60 = 130, while
// one stays at the minimum of 120. Callers work out aLabelTop from ItemCount before it is raised
// here, so AddItem puts the first label at 40 and the second at 75.
TvqDataEdit *TvqDataEntryForm::MakeItem(const QString &aItemName, TvqDataEntryType aDataType, int aLabelTop,
                                        int aLabelSize)
{
    auto *label = new QLabel(aItemName + u':', DEPanel);
    QFont f = label->font();
    f.setPointSize(aLabelSize);
    label->setFont(f);
    label->move(5, aLabelTop);
    label->adjustSize();
    label->show();
    auto *item = new TvqDataEdit(DEPanel, aItemName, aDataType);
    item->FCustomEdit->setObjectName(QStringLiteral("DEFEdit") + aItemName +
                                     TvqFrameworkFunctions::GetUniqueName());
    item->FLeft = 110;
    item->FWidth = 180;
    item->SetTop(aLabelTop - 4);
    Items.append(item);
    ++DEPanel->ItemCount;
    const int height = qMax(120, DEPanel->ItemCount * 35 + 60);
    DEPanel->setMinimumHeight(height - 10);
    resize(width(), height);
    return item;
}

void TvqDataEntryForm::AddItem(const QString &aItemName, const QVariant &aDefaultValue,
                               TvqDataEntryType aDataType)
{
    TvqDataEdit *item = MakeItem(aItemName, aDataType, DEPanel->ItemCount * 35 + 40, 10);
    item->SetDataValue(aDefaultValue);
}

void TvqDataEntryForm::AddListItem(const QString &aItemName, const QString &aCommaString)
{
    TvqDataEdit *item = MakeItem(aItemName, detStringList, DEPanel->ItemCount * 35 + 40, 10);
    // Comma text: a quoted choice may hold commas and blanks ("DECIMAL(19, 4)").
    TStringList choices;
    choices.SetCommaText(aCommaString);
    item->SetChoices(choices.ToStringList());
}

// Answers "-1" both for a blank input and for a name that no item has, so a caller cannot tell the
// two apart. Other text comes back untrimmed, and the first item wins if names repeat.
QString TvqDataEntryForm::ItemValue(const QString &aName) const
{
    for (const TvqDataEdit *item : Items)
        if (item->FieldName == aName) {
            const QString text = item->Text();
            return text.trimmed().isEmpty() ? QStringLiteral("-1") : text;
        }
    return QStringLiteral("-1");
}

void TvqDataEntryForm::Execute(int aID)
{
    if (DataSQLStr.trimmed().isEmpty()) {
        ShowTimedMessage(QStringLiteral("No DataSQLStr, exiting"));
        return;
    }
    // A nonzero ID is formatted into the SQL and kept, so that btnOKClick can bind the same
    // record. With 0 the SQL runs as it is and an ID set before stays.
    if (aID != 0)
        ID = aID;
    const QString sql = aID != 0 ? Format(DataSQLStr, {aID}) : DataSQLStr;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(sql);
    DEPanel->Clear(); // the items with their editors and labels
    Items.clear();
    if (!rows || !rows->Active())
        return;
    for (int i = 0; i < rows->FieldCount(); ++i) {
        const TField *f = rows->Fields()[i];
        TvqDataEdit *item =
            MakeItem(f->FieldName(), KindOfField(f->DataType()), DEPanel->ItemCount * 25 + 35, 8);
        // A result without rows still has its fields, so the editors appear in their starting
        // state.
        if (!rows->IsEmpty())
            item->SetDataValue(f->Value());
    }
    resize(width(), qMax(120, rows->FieldCount() * 35));
    btnOK->setEnabled(!FReadOnly);
}

// Builds two forms of the SET list in one pass: Shown has the values written in, for ResultSQLStr,
// and Bound has placeholders, with the values in Params, for the statement that is run. If the
// first item is Rate with the float text "2.5", Shown sets Rate to 2.5 and Bound sets it to
// :DEValue0, with 2.5 bound as a double.
TvqDataEntryForm::TAssignments TvqDataEntryForm::Assignments() const
{
    TAssignments a;
    int n = 0;
    for (const TvqDataEdit *item : Items) {
        const QString text = item->Text();
        // An empty editor keeps its field out of the UPDATE, so the stored value stays.
        if (text.isEmpty())
            continue;
        const QString field = TEngineConnection::QuoteIdentifier(item->FieldName);
        // Numbers can skip where an unchanged memo is left out below; that does no harm, as Bound
        // and Params use the same name.
        const QString param = QStringLiteral("DEValue%1").arg(n++);
        QVariant value = text;
        QString shown = TEngineConnection::QuoteString(text);
        switch (item->DataType) {
        case detFloat:
        case detCurrency:
        case detInteger: {
            bool ok = false;
            if (item->DataType == detInteger)
                value = QLocale::c().toLongLong(text.trimmed(), &ok);
            else
                value = QLocale::c().toDouble(text.trimmed(), &ok);
            // Only the first refusal is kept, for btnOKClick to show before it runs anything.
            // "1.5" is refused in an integer field but accepted in a float one.
            if (!ok && a.Refused.isEmpty())
                a.Refused = Format(QStringLiteral("\"%s\" is not a number, please correct \"%s\""),
                                   {text, item->FieldName});
            shown = text.trimmed();
            break;
        }
        case detDate:
            value = QDate::fromString(text, Qt::ISODate);
            break;
        case detBoolean:
            // A boolean column takes 1 or 0, not the word.
            if (text == QLatin1String("true") || text == QLatin1String("false")) {
                value = text == QLatin1String("true") ? 1 : 0;
                shown = value.toString();
            }
            break;
        case detMemo:
            // A memo shown on one line is written only when the user changed it.
            if (text == item->DataValue().toString())
                continue;
            break;
        default:
            break;
        }
        a.Shown << field + QStringLiteral(" = ") + shown;
        a.Bound << field + QStringLiteral(" = :") + param;
        a.Params.insert(param, value);
    }
    return a;
}

QString TvqDataEntryForm::ResultSQLStr() const
{
    const TAssignments a = Assignments();
    // Without a WHERE text no statement is given, since it would change the whole table. The text
    // must bring its own WHERE word, as it is joined on with only a blank.
    if (a.Shown.isEmpty() || TableName.isEmpty() || WhereClause.isEmpty())
        return QString();
    return QStringLiteral("UPDATE ") + TEngineConnection::QuoteIdentifier(TableName) +
           QStringLiteral(" SET ") + a.Shown.join(QStringLiteral(", ")) + u' ' + WhereClause;
}

void TvqDataEntryForm::btnOKClick()
{
    if (!NoTestOnClose && !(GlobalDialogs() && GlobalDialogs()->SimpleCheck(QStringLiteral(
                                                   "Change selected records so fields match new values?")))) {
        reject();
        return;
    }
    const TAssignments a = Assignments();
    // The form stays open here, so the value can be corrected.
    if (!a.Refused.isEmpty()) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(a.Refused);
        return;
    }
    // Serves only to test whether there is something to write; the statement that runs is built
    // below from the bound values.
    if (!ResultSQLStr().isEmpty()) {
        TEngineParams params = a.Params;
        QString where = WhereClause;
        // With ID 7, "WHERE ID = %d" becomes "WHERE ID = :DEEntryID" and 7 is bound to it. With an
        // ID below 1 the text goes in unchanged.
        if (ID >= 1) {
            // The record's ID is bound in place of the WHERE text's placeholder.
            for (const char *mark : {"%0:d", "%d"})
                where.replace(QLatin1String(mark), QStringLiteral(":DEEntryID"));
            params.insert(QStringLiteral("DEEntryID"), ID);
        }
        const QString sql = QStringLiteral("UPDATE ") + TEngineConnection::QuoteIdentifier(TableName) +
                            QStringLiteral(" SET ") + a.Bound.join(QStringLiteral(", ")) + u' ' + where;
        try {
            TEngineConnection *c = DBObject()->Connection();
            if (!c)
                throw Exception(QStringLiteral("Not connected to database, unable to run query"));
            c->Exec(sql, params);
        } catch (const std::exception &e) {
            // After a failure the form stays open with the entered values, and DataDone is not
            // raised.
            DBObject()->AppExceptionCatchDisconnected(this, e);
            return;
        }
        // Logged only after the UPDATE has gone through, and only when a record's ID is known.
        if (ID >= 1)
            TvqDBLog::LogEditHistory(TableName, QStringLiteral("DataEntry"), -1, ID);
        ShowTimedMessage(QStringLiteral("Data Changed"));
    }
    DataDone = true;
    accept();
}

void TvqDataEntryForm::btnCancelClick()
{
    DataDone = false;
    ShowTimedMessage(QStringLiteral("cancelled"));
    reject();
}
