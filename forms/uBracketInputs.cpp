/*
 * Turns the bracket placeholders of a stored statement into labelled controls on a form layout and
 * reads back what the user entered. Build takes the de-duplicated list from BracketInputs, makes
 * the controls and records them in FInputs under pool and key. ValueOf later looks up the same id
 * and packs the control's content into a TvqBracketValue, the type FillBracketPlaceholders expects
 * from its lookup. FRows keeps the widgets that Clear must delete. Build only adds, so a rebuild
 * needs Clear first, or old rows and Height pile up.
 */
#include "forms/uBracketInputs.h"

#include "controls/uComboBoxes.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Build stores and ValueOf looks up under this id, so both must form it here. A text edit (pool 2)
// with the key Customer becomes "2|Customer"; the pool in front keeps equal keys of different
// pools apart.
QString InputId(TvqBracketPool aPool, const QString &aKey)
{
    return QString::number(int(aPool)) + u'|' + aKey;
}

bool ShowHints()
{
    // With no settings object to ask, hints are shown.
    TvqSystemSettings *s = SystemSettings();
    return !s || s->ApplicationShowHint;
}

// A statement bound with its values through the session, so the engine's own quoting applies.
QString BoundSQL(const QString &aSQL, const TEngineParams &aParams)
{
    // Without a live connection the result is empty, and Build then shows an empty list.
    TvqDBObject *db = DBObject();
    if (!db || !db->Connected() || !db->Connection())
        return QString();
    return db->Connection()->BindParams(aSQL, aParams);
}

void Tint(QWidget *aWidget, const QColor &aColour)
{
    // Changes a copy of the palette, so the widget's other colour roles stay as they were.
    QPalette p = aWidget->palette();
    p.setColor(QPalette::Base, aColour);
    p.setColor(QPalette::Button, aColour);
    aWidget->setPalette(p);
}

} // namespace

// This object and the widgets it makes are children of aOwner, so Qt deletes them along with it.
// aLayout is only borrowed, but it must hold nothing else, because Clear removes all of its rows.
TvqBracketControls::TvqBracketControls(QWidget *aOwner, QFormLayout *aLayout, TStyle aStyle)
    : QObject(aOwner), FOwner(aOwner), FLayout(aLayout), FStyle(aStyle)
{
}

void TvqBracketControls::Clear()
{
    // Deleting a holder takes the controls inside it along, and the QPointer date pickers turn
    // null by themselves.
    for (QWidget *row : std::as_const(FRows))
        delete row;
    FRows.clear();
    FInputs.clear();
    // Deleting the widgets empties the layout's rows but does not remove them, so the row count is
    // brought to zero here.
    while (FLayout->rowCount() > 0)
        FLayout->removeRow(0);
    Height = 0;
}

void TvqBracketControls::AddRow(const QString &aCaption, QWidget *aInput, int aHeight)
{
    auto *label = new QLabel(aCaption, FOwner);
    FLayout->addRow(label, aInput);
    // Both halves of the row are noted, since Clear deletes from this list. Height grows by the
    // given figure, not by the widget's real size.
    FRows << label << aInput;
    Height += aHeight;
}

// Each case of the switch either leaves a widget in input for the shared code at the end of the
// loop, or continues with the next entry. The result is also true when only a message was shown,
// which sets that apart from a text that asks for nothing.
bool TvqBracketControls::Build(const QString &aText, const QList<TvqBracketKind> &aOrder)
{
    const bool panel = FStyle == stPanel;
    const QList<TvqBracketInput> inputs = BracketInputs(aText, aOrder);
    bool told = false;
    QList<TvqBracketKind> stopped; // kinds of which no further lists are built
    const auto tell = [&told](const QString &aMessage, bool aTimed) {
        told = true;
        if (aTimed)
            ShowTimedMessage(aMessage);
        else if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(aMessage);
    };
    for (const TvqBracketInput &in : inputs) {
        // One message per kind is enough: once [LU A] has failed in the panel, a later [LU B] is
        // skipped even if B has a resource.
        if (stopped.contains(in.Kind))
            continue;
        QWidget *input = nullptr;
        QString caption = in.Key;
        switch (in.Kind) {
        case TvqBracketKind::MinDate:
        case TvqBracketKind::MaxDate: {
            const bool isMin = in.Kind == TvqBracketKind::MinDate;
            // The picker and its button need a common holder to fit into the single field of a
            // form row.
            auto *holder = new QWidget(FOwner);
            auto *row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            auto *picker = new QDateEdit(holder);
            picker->setObjectName(isMin ? QStringLiteral("MinDatePicker") : QStringLiteral("MaxDatePicker"));
            picker->setCalendarPopup(true);
            picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            // The range starts one month back and ends today. addMonths clamps to the length of
            // the month, so on the last day of March the minimum is the last day of February.
            picker->setDate(isMin ? QDate::currentDate().addMonths(-1) : QDate::currentDate());
            picker->setToolTip(isMin ? QStringLiteral("Enter Minimum Date")
                                     : QStringLiteral("Enter Maximum Date"));
            auto *today = new QToolButton(holder);
            today->setText(QStringLiteral("Today"));
            // With picker as the context object, the connection ends when the picker is deleted.
            connect(today, &QToolButton::clicked, picker,
                    [picker] { picker->setDate(QDate::currentDate()); });
            row->addWidget(picker, 1);
            row->addWidget(today);
            (isMin ? MinDatePicker : MaxDatePicker) = picker;
            AddRow(isMin ? QStringLiteral("Minimum Date") : QStringLiteral("Maximum Date"), holder,
                   panel ? 56 : 40);
            // The picker is stored, not its holder, so that ValueOf can cast it to QDateEdit. The
            // shared code below is skipped because it would add a second row and rename the widget
            // to the key.
            FInputs.insert(InputId(in.Pool, in.Key), picker);
            continue;
        }
        case TvqBracketKind::Str:
        case TvqBracketKind::Num: {
            auto *edit = new QLineEdit(FOwner);
            const bool isNum = in.Kind == TvqBracketKind::Num;
            edit->setPlaceholderText(
                isNum ? (panel ? QStringLiteral("Enter number here") : QStringLiteral("Enter a number here"))
                      : QStringLiteral("Enter search text here"));
            if (panel || ShowHints())
                edit->setToolTip(edit->placeholderText());
            input = edit;
            break;
        }
        case TvqBracketKind::LUStr: {
            auto *list = new QComboBox(FOwner);
            list->setEditable(true);
            // Typed text is accepted but not added to the list. ValueOf reads the current text, so
            // it counts just like a picked entry.
            list->setInsertPolicy(QComboBox::NoInsert);
            list->setToolTip(QStringLiteral("Pick text from the list "));
            TvqResource *res = ResourceByName(in.Argument);
            if (res && !res->SQLStr.trimmed().isEmpty()) {
                TvqQuery q;
                q.RefreshData(res->SQLStr);
                // Only the first column is listed. A missing resource or a query that does not
                // open leaves the box empty, and the user can still type into it.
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
            // Only a Types entry can carry an error here; BracketInputs sets it when the field or
            // the table is missing.
            if (!in.Error.isEmpty()) {
                tell(in.Error, false);
                stopped << in.Kind;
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
                if (panel && sql.trimmed().isEmpty()) {
                    tell(
                        QStringLiteral("No Database Resource has been created for %1, please tell the system "
                                       "administrator to create one")
                            .arg(in.Argument),
                        true);
                    stopped << in.Kind;
                    continue;
                }
            } else {
                if (TvqBusinessObject *bo = BusinessObjectByName(in.Argument))
                    sql = bo->ListScript();
                if (panel && sql.trimmed().isEmpty()) {
                    tell(QStringLiteral(
                             "No BusinessObject DisplayScript Resource has been created for %1, please "
                             "tell the system administrator to create one ERR: uGrids %2")
                             .arg(in.Argument, in.Kind == TvqBracketKind::EO ? QStringLiteral("608")
                                                                             : QStringLiteral("662\\")),
                         true);
                    stopped << in.Kind;
                    continue;
                }
            }
            // The form shows a missing resource or list script as an empty list.
            auto *list = new TvqComboBox(FOwner, sql.trimmed().isEmpty() ? QString() : sql);
            // The first row that is a record (the store leads with a blank entry).
            for (int i = 0; i < list->count(); ++i)
                if (list->itemData(i).isValid() && !list->itemText(i).trimmed().isEmpty()) {
                    // Starting on a real record means that an untouched list does not stand on the
                    // blank entry. If no row qualifies, the index stays as it was.
                    list->setCurrentIndex(i);
                    break;
                }
            list->setToolTip(QStringLiteral("Pick a record from the list "));
            Tint(list, colour);
            input = list;
            break;
        }
        case TvqBracketKind::Bool: {
            // Radio buttons exclude each other within one parent, so each pair needs its own box
            // to be independent of the other pairs.
            auto *box = new QWidget(FOwner);
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            auto *yes = new QRadioButton(QStringLiteral("True"), box);
            // ValueOf finds the button by this object name, so the two must change together.
            yes->setObjectName(QStringLiteral("True"));
            auto *no = new QRadioButton(QStringLiteral("False"), box);
            no->setObjectName(QStringLiteral("False"));
            // Agrees with the default of TvqBracketValue::Bool and with what the filler inserts
            // when it gets no value.
            yes->setChecked(true);
            row->addWidget(yes);
            row->addWidget(no);
            if (ShowHints())
                box->setToolTip(QStringLiteral("select whether this field is true or false"));
            input = box;
            break;
        }
        // Nothing to ask: the filler is handed the current user's number as an argument.
        case TvqBracketKind::CurrentUser:
            continue;
        }
        // input is set here, because the cases that leave it null have already continued.
        input->setObjectName(in.Key);
        AddRow(caption, input, 40);
        FInputs.insert(InputId(in.Pool, in.Key), input);
    }
    return !FInputs.isEmpty() || told;
}

QWidget *TvqBracketControls::InputByKey(const QString &aKey) const
{
    // The pool is ignored. Taking everything after the first bar keeps a key whole that contains
    // one itself: "4|A|B" gives "A|B".
    for (auto it = FInputs.cbegin(); it != FInputs.cend(); ++it)
        if (it.key().section(u'|', 1) == aKey)
            return it.value();
    return nullptr;
}

std::optional<TvqBracketValue> TvqBracketControls::ValueOf(const TvqBracketInput &aInput) const
{
    // An unknown id gives null, and the empty result leaves the choice of a default to the filler.
    QWidget *w = FInputs.value(InputId(aInput.Pool, aInput.Key));
    if (!w)
        return std::nullopt;
    // Only the members that match the control are set; the others keep their defaults, such as -1
    // for the ID.
    TvqBracketValue v;
    if (auto *d = qobject_cast<QDateEdit *>(w)) {
        v.Date = d->date();
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        v.Text = e->text();
    } else if (auto *ids = qobject_cast<TvqComboBox *>(w)) {
        // The ID list is tested before the plain QComboBox so that it yields an ID and not just
        // its text. No selection gives -1, the same number the filler uses for a missing input.
        v.ID = ids->currentIndex() >= 0 ? ids->ID() : -1;
        v.Shown = ids->currentText();
    } else if (auto *texts = qobject_cast<QComboBox *>(w)) {
        v.Text = texts->currentText();
    } else if (auto *yes = w->findChild<QRadioButton *>(QStringLiteral("True"))) {
        v.Bool = yes->isChecked();
    }
    return v;
}
