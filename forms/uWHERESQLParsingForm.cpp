#include "forms/uWHERESQLParsingForm.h"

#include "controls/uComboBoxes.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString InputId(TvqBracketPool aPool, const QString &aKey)
{
    return QString::number(int(aPool)) + u'|' + aKey;
}

bool ShowHints()
{
    TvqSystemSettings *s = SystemSettings();
    return !s || s->ApplicationShowHint;
}

// A statement bound with its values through the session, so the engine's own quoting applies.
QString BoundSQL(const QString &aSQL, const TEngineParams &aParams)
{
    TvqDBObject *db = DBObject();
    if (!db || !db->Connected() || !db->Connection())
        return QString();
    return db->Connection()->BindParams(aSQL, aParams);
}

void Tint(QWidget *aWidget, const QColor &aColour)
{
    QPalette p = aWidget->palette();
    p.setColor(QPalette::Base, aColour);
    p.setColor(QPalette::Button, aColour);
    aWidget->setPalette(p);
}

} // namespace

TvqWHERESQLParsingForm::TvqWHERESQLParsingForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

TvqWHERESQLParsingForm::~TvqWHERESQLParsingForm() = default;

TvqWHERESQLParsingForm *TvqWHERESQLParsingForm::Global()
{
    static QPointer<TvqWHERESQLParsingForm> instance;
    if (!instance && qApp) {
        instance = new TvqWHERESQLParsingForm(nullptr);
        // Kept until the program ends.
        QPointer<TvqWHERESQLParsingForm> guard = instance;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [guard] { delete guard.data(); });
    }
    return instance;
}

void TvqWHERESQLParsingForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    setObjectName(QStringLiteral("WHERESQLParsingForm"));
    setWindowTitle(QStringLiteral("Database Search Form"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    imgBrevanLogo->hide();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    FFields = new QFormLayout;
    FFields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FFields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    outer->addLayout(FFields);
    outer->addStretch(1);
    SearchButton = new QPushButton(QStringLiteral("Run Search"), this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    SearchButton->setMinimumHeight(36);
    SearchButton->setDefault(true);
    QFont bold = SearchButton->font();
    bold.setBold(true);
    SearchButton->setFont(bold);
    outer->addWidget(SearchButton);
    connect(SearchButton, &QPushButton::clicked, this, &TvqWHERESQLParsingForm::RunSearchClick);
    SetClientSize(420, ControlsHeight);
}

void TvqWHERESQLParsingForm::ClearControls()
{
    for (QWidget *row : std::as_const(FRows))
        delete row;
    FRows.clear();
    FInputs.clear();
    while (FFields->rowCount() > 0)
        FFields->removeRow(0);
    ControlsHeight = 140;
}

void TvqWHERESQLParsingForm::AddInput(const QString &aCaption, QWidget *aInput)
{
    auto *label = new QLabel(aCaption, this);
    FFields->addRow(label, aInput);
    FRows << label << aInput;
    ControlsHeight += 40;
}

bool TvqWHERESQLParsingForm::BuildControls()
{
    const QList<TvqBracketInput> inputs = BracketInputs(SQLWhereString, FormBuildOrder);
    bool typesRefused = false;
    for (const TvqBracketInput &in : inputs) {
        QWidget *input = nullptr;
        QString caption = in.Key;
        switch (in.Kind) {
        case TvqBracketKind::MinDate:
        case TvqBracketKind::MaxDate: {
            const bool isMin = in.Kind == TvqBracketKind::MinDate;
            auto *holder = new QWidget(this);
            auto *row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            auto *picker = new QDateEdit(holder);
            picker->setObjectName(isMin ? QStringLiteral("MinDatePicker") : QStringLiteral("MaxDatePicker"));
            picker->setCalendarPopup(true);
            picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            picker->setDate(isMin ? QDate::currentDate().addMonths(-1) : QDate::currentDate());
            picker->setToolTip(isMin ? QStringLiteral("Enter Minimum Date")
                                     : QStringLiteral("Enter Maximum Date"));
            auto *today = new QToolButton(holder);
            today->setText(QStringLiteral("Today"));
            connect(today, &QToolButton::clicked, picker,
                    [picker] { picker->setDate(QDate::currentDate()); });
            row->addWidget(picker, 1);
            row->addWidget(today);
            (isMin ? MinDatePicker : MaxDatePicker) = picker;
            caption = isMin ? QStringLiteral("Minimum Date") : QStringLiteral("Maximum Date");
            AddInput(caption, holder);
            FInputs.insert(InputId(in.Pool, in.Key), picker);
            continue;
        }
        case TvqBracketKind::Str:
        case TvqBracketKind::Num: {
            auto *edit = new QLineEdit(this);
            const bool isNum = in.Kind == TvqBracketKind::Num;
            edit->setPlaceholderText(isNum ? QStringLiteral("Enter a number here")
                                           : QStringLiteral("Enter search text here"));
            if (ShowHints())
                edit->setToolTip(edit->placeholderText());
            input = edit;
            break;
        }
        case TvqBracketKind::LUStr: {
            auto *list = new QComboBox(this);
            list->setEditable(true);
            list->setInsertPolicy(QComboBox::NoInsert);
            list->setToolTip(QStringLiteral("Pick text from the list "));
            TvqResource *res = ResourceByName(in.Argument);
            if (res && !res->SQLStr.trimmed().isEmpty()) {
                TvqQuery q;
                q.RefreshData(res->SQLStr);
                if (q.Active() && q.FieldCount() > 0)
                    for (q.First(); !q.Eof(); q.Next())
                        list->addItem(q.Fields().Fields(0)->AsString());
            }
            Tint(list, Qt::white);
            input = list;
            break;
        }
        case TvqBracketKind::LUStatus:
        case TvqBracketKind::LUTypes:
        case TvqBracketKind::LU:
        case TvqBracketKind::EO:
        case TvqBracketKind::BO: {
            if (!in.Error.isEmpty()) {
                if (!typesRefused && GlobalDialogs())
                    GlobalDialogs()->ShowMessage(in.Error);
                typesRefused = true;
                continue;
            }
            QString sql;
            QColor colour = Qt::white;
            if (in.Kind == TvqBracketKind::LUStatus) {
                // The table name is bound, never pasted into the statement.
                sql =
                    BoundSQL(QStringLiteral(" SELECT \"FullName\", \"ID\" FROM \"Status\" WHERE "
                                            "UPPER(\"LinkTable\") = UPPER(:LinkTable) ORDER BY \"FullName\""),
                             {{QStringLiteral("LinkTable"), in.Argument}});
                caption = QStringLiteral("Pick Status");
                colour = QColor(0xB5, 0xDB, 0xDF);
            } else if (in.Kind == TvqBracketKind::LUTypes) {
                QString field, table;
                SplitTypesArgument(in.Argument, field, table);
                sql = BoundSQL(
                    QStringLiteral(" SELECT \"Name\", \"ID\" FROM \"Types\" \r WHERE UPPER(\"LinkField\") "
                                   "= UPPER(:LinkField) \r AND UPPER(\"LinkTable\") = UPPER(:LinkTable) "
                                   "\r ORDER BY \"Name\""),
                    {{QStringLiteral("LinkField"), field}, {QStringLiteral("LinkTable"), table}});
                caption = QStringLiteral("Pick ") + field;
                colour = QColor(0xC5, 0xDC, 0xB6);
            } else if (in.Kind == TvqBracketKind::LU) {
                if (TvqResource *res = ResourceByName(in.Argument))
                    sql = res->SQLStr;
            } else if (TvqBusinessObject *bo = BusinessObjectByName(in.Argument)) {
                sql = bo->ListScript();
            }
            // A missing resource or list script gives an empty list, without a message.
            auto *list = new TvqComboBox(this, sql.trimmed().isEmpty() ? QString() : sql);
            // The first row that is a record (the store may lead with a blank entry).
            for (int i = 0; i < list->count(); ++i)
                if (list->itemData(i).isValid() && !list->itemText(i).trimmed().isEmpty()) {
                    list->setCurrentIndex(i);
                    break;
                }
            list->setToolTip(QStringLiteral("Pick a record from the list "));
            Tint(list, colour);
            input = list;
            break;
        }
        case TvqBracketKind::Bool: {
            auto *box = new QWidget(this);
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            auto *yes = new QRadioButton(QStringLiteral("True"), box);
            yes->setObjectName(QStringLiteral("True"));
            auto *no = new QRadioButton(QStringLiteral("False"), box);
            no->setObjectName(QStringLiteral("False"));
            yes->setChecked(true);
            row->addWidget(yes);
            row->addWidget(no);
            if (ShowHints())
                box->setToolTip(QStringLiteral("select whether this field is true or false"));
            input = box;
            break;
        }
        case TvqBracketKind::CurrentUser:
            continue;
        }
        input->setObjectName(in.Key);
        AddInput(caption, input);
        FInputs.insert(InputId(in.Pool, in.Key), input);
    }
    return !FInputs.isEmpty() || typesRefused;
}

QWidget *TvqWHERESQLParsingForm::InputByKey(const QString &aKey) const
{
    for (auto it = FInputs.cbegin(); it != FInputs.cend(); ++it)
        if (it.key().section(u'|', 1) == aKey)
            return it.value();
    return nullptr;
}

std::optional<TvqBracketValue> TvqWHERESQLParsingForm::ValueOf(const TvqBracketInput &aInput) const
{
    QWidget *w = FInputs.value(InputId(aInput.Pool, aInput.Key));
    if (!w)
        return std::nullopt;
    TvqBracketValue v;
    if (auto *d = qobject_cast<QDateEdit *>(w)) {
        v.Date = d->date();
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        v.Text = e->text();
    } else if (auto *ids = qobject_cast<TvqComboBox *>(w)) {
        v.ID = ids->currentIndex() >= 0 ? ids->ID() : -1;
        v.Shown = ids->currentText();
    } else if (auto *texts = qobject_cast<QComboBox *>(w)) {
        v.Text = texts->currentText();
    } else if (auto *yes = w->findChild<QRadioButton *>(QStringLiteral("True"))) {
        v.Bool = yes->isChecked();
    }
    return v;
}

TvqBracketFill TvqWHERESQLParsingForm::ParsedResult()
{
    LatestParamsNames.clear();
    LatestParamsValues.clear();
    TvqBracketFill fill = FillBracketPlaceholders(
        SQLWhereString, FormReplaceOrder, [this](const TvqBracketInput &aIn) { return ValueOf(aIn); },
        AuthorID());
    LatestParamsNames = fill.Names;
    LatestParamsValues = fill.Values;
    return fill;
}

void TvqWHERESQLParsingForm::RunSearchClick()
{
    const TvqBracketFill fill = ParsedResult();
    if (!fill.Error.isEmpty()) {
        // Refused: the window stays for the user to correct the value.
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(fill.Error);
        return;
    }
    SearchCompleted = true;
    accept();
}

TvqSearchFormResult TvqWHERESQLParsingForm::ExecuteSearch(const QString &aSQLWhereStr,
                                                          const QString &aSearchTitle)
{
    SearchCompleted = true;
    setWindowTitle(QStringLiteral("Database Search Form: ") + aSearchTitle);
    ClearControls();
    SetClientSize(420, ControlsHeight);
    SQLWhereString = aSQLWhereStr + QStringLiteral("   ");
    const bool ask = BuildControls();
    SetClientSize(420, ControlsHeight);
    if (ask) {
        SearchCompleted = false;
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        ShowModal();
    }
    TvqSearchFormResult result;
    if (!SearchCompleted) {
        result.Cancelled = true;
        return result;
    }
    const TvqBracketFill fill = ParsedResult();
    if (!fill.Error.isEmpty()) {
        // Only when no window was shown to correct it (a runner that closed it anyway).
        result.Cancelled = true;
        return result;
    }
    result.SQLStr = fill.SQLStr;
    result.Params = fill.Params;
    result.LatestParamsNames = fill.Names;
    result.LatestParamsValues = fill.Values;
    return result;
}

QString TvqWHERESQLParsingForm::Execute(const QString &aSQLWhereStr, const QString &aSearchTitle)
{
    const TvqSearchFormResult r = ExecuteSearch(aSQLWhereStr, aSearchTitle);
    if (r.Cancelled)
        return QString();
    return ParsedResult().SQLStrWithLiterals;
}

TvqSearchFormResult ShowSearchForm(const QString &aSQLStr, const QString &aTitle)
{
    return TvqWHERESQLParsingForm::Global()->ExecuteSearch(aSQLStr, aTitle);
}
