// uLayoutControllers: the read-only sub-view of a master record and the unbound layout of named
// values with its INI value text.
#include "controls/uLayoutControllers.h"

#include "controls/uControlsHooks.h"
#include "controls/uEditControls.h"
#include "controls/uLayoutControllers_p.h"
#include "controls/uSyntaxEdit.h"
#include "data/uQuery.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSource.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatFloat.h"
#include "platform/rtl/Html.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The rows of a query in a plain table, until the forms layer's grid is there.
class TPlainRowsGrid : public QTableWidget
{
  public:
    TPlainRowsGrid(QWidget *aOwner, TvqQuery *aQuery) : QTableWidget(aOwner)
    {
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        verticalHeader()->hide();
        // The callbacks are in place before the link gets its source, so a notification raised by
        // attaching already finds Fill.
        FSource.SetDataSet(aQuery);
        FLink.OnActiveChange = [this] { Fill(); };
        // Deliberately empty: Fill walks the records itself, so refilling on data changes could
        // call it again from within its own loop. SetID calls Fill after each refresh instead.
        FLink.OnDataChange = [this] {};
        FLink.SetDataSource(&FSource);
    }
    // Detaches while the table and both members are still whole. A callback raised by the
    // detaching can then still run on a complete object.
    ~TPlainRowsGrid() override { FLink.SetDataSource(nullptr); }

    void Fill()
    {
        // clear() removes items and headers but keeps the row and column counts, so both paths
        // below set the counts themselves.
        clear();
        // The source's dataset, not the query: while the query is being destroyed the source has
        // already let it go, and the query is no longer a query.
        TDataSet *rows = FSource.DataSet();
        if (!rows || !rows->Active()) {
            setRowCount(0);
            setColumnCount(0);
            return;
        }
        const TFields &fields = rows->Fields();
        setColumnCount(fields.Count());
        QStringList headers;
        for (int c = 0; c < fields.Count(); ++c)
            headers << fields[c]->FieldName();
        setHorizontalHeaderLabels(headers);
        // The texts are gathered first and the rows counted from them, so the table does not
        // depend on the dataset's own record count. Three records of two fields give three rows
        // and six items.
        QList<QStringList> texts;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QStringList row;
            for (int c = 0; c < fields.Count(); ++c)
                row << FieldDisplayText(*fields[c]);
            texts << row;
        }
        // The walk ends past the last record. The layout reads the same dataset, so the cursor is
        // put back on the first one.
        rows->First();
        // The size must be set before the items, since setItem does not accept a cell outside the
        // table. The table owns the items it takes.
        setRowCount(int(texts.size()));
        for (int r = 0; r < texts.size(); ++r)
            for (int c = 0; c < texts[r].size(); ++c)
                setItem(r, c, new QTableWidgetItem(texts[r][c]));
    }

  private:
    TDataSource FSource;
    // Declared after FSource, so it is destroyed before the source it listens to.
    TFieldDataLink FLink;
};

} // namespace

// ---------------------------------------------------------------------------------------------

TvqReadOnlyDBLayout::TvqReadOnlyDBLayout(QWidget *aOwner, const QString &aIniName, const QString &aSQLStr,
                                         const QString &aDataField)
    : QFrame(aOwner), FSQLStr(aSQLStr), FDataField(aDataField)
{
    setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(aIniName) + QStringLiteral("ROLayout"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    Dataset = new TvqQuery(this);
    Dataset->setObjectName(QStringLiteral("TvqReadOnlyDBLayout") + objectName() +
                           TvqFrameworkFunctions::GetUniqueName());
    Dataset->SetReadOnly(true);
    // The hook is optional and may also return null; in both cases the plain grid stands in, so
    // Grid is set from here on.
    if (ControlsSeam().MakeDataGrid)
        Grid = ControlsSeam().MakeDataGrid(this, Dataset);
    if (!Grid)
        Grid = new TPlainRowsGrid(this, Dataset);
    // Makes the grid a child of this frame, whatever parent the hook gave it. It stays hidden
    // until SetID finds more than one row.
    Grid->setParent(this);
    Grid->hide();
    Layout = new TvqBaseDBLayout(this, aIniName + QStringLiteral("Layout"));
    // Layout and grid show the same dataset; SetID decides which of the two is visible.
    Layout->Datasource->SetDataSet(Dataset);
    box->addWidget(Layout, 1);
    box->addWidget(Grid, 1);
}

TvqReadOnlyDBLayout::~TvqReadOnlyDBLayout()
{
    if (FDataLink) {
        // The handler is cleared before the source, because detaching could otherwise run
        // MasterChanged and refresh a sub-view that is being taken down.
        FDataLink->OnDataChange = nullptr;
        FDataLink->SetDataSource(nullptr);
    }
    // The editors and the grid go before the dataset they show: a dataset's end resets what shows it,
    // which would rebuild a grid whose window is being destroyed.
    delete Layout;
    Layout = nullptr;
    delete Grid;
    Grid = nullptr;
}

void TvqReadOnlyDBLayout::SetDataField(const QString &aField)
{
    // Kept even while there is no link; SetMasterDatasource hands it to the link later.
    FDataField = aField;
    if (FDataLink)
        FDataLink->SetFieldName(aField);
}

TDataSource *TvqReadOnlyDBLayout::MasterDatasource() const
{
    return FDataLink ? FDataLink->DataSource() : nullptr;
}

void TvqReadOnlyDBLayout::SetMasterDatasource(TDataSource *aSource)
{
    // The link is made on first use and reused afterwards. Handler and field name are set before
    // the source, so a notification on attaching can already load the master's record. A null
    // source detaches the sub-view.
    if (!FDataLink) {
        FDataLink = std::make_unique<TFieldDataLink>();
        FDataLink->OnDataChange = [this] { MasterChanged(); };
    }
    FDataLink->SetFieldName(FDataField);
    FDataLink->SetDataSource(aSource);
}

void TvqReadOnlyDBLayout::MasterChanged()
{
    // While the field cannot be found, the sub-view keeps what it last showed.
    if (TField *field = FDataLink ? FDataLink->Field() : nullptr)
        SetID(field->AsInteger());
}

void TvqReadOnlyDBLayout::SetID(int aValue)
{
    FID = aValue;
    // The ID is the statement's only parameter. With ID 17 and three rows found, the layout is
    // hidden and the grid shown; with one row or none it is the other way round.
    Dataset->RefreshData(FSQLStr, {aValue});
    // A dataset that did not open counts as no rows, so the layout is shown and the settings below
    // are not loaded.
    const int rows = Dataset->Active() ? Dataset->RecordCount() : 0;
    Layout->setVisible(rows < 2);
    Grid->setVisible(rows > 1);
    // The plain grid ignores data changes and must be filled by hand. It has no Q_OBJECT macro, so
    // qobject_cast cannot be used here. A grid from the hook is left to itself.
    if (auto *plain = dynamic_cast<TPlainRowsGrid *>(Grid))
        plain->Fill();
    // The default items wait for the first open dataset with fewer than two rows. Once they exist,
    // later IDs reuse the same layout.
    if (Dataset->Active() && rows < 2 && !Layout->DefaultLayoutItemsCreated)
        LoadSettings();
}

void TvqReadOnlyDBLayout::Clear()
{
    // Only the dataset is closed: FID and the choice between layout and grid stay as the last
    // SetID left them.
    if (Dataset->Active())
        Dataset->Close();
}

void TvqReadOnlyDBLayout::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    Layout->SetIni(std::move(aIni));
}

TvqMemIni *TvqReadOnlyDBLayout::GetIni()
{
    return Layout->Ini();
}

void TvqReadOnlyDBLayout::LoadSettings()
{
    // The items must exist before the stored settings are loaded over them.
    if (!Layout->DefaultLayoutItemsCreated)
        Layout->CreateDefaultLayoutItems();
    Layout->LoadSettings();
}

void TvqReadOnlyDBLayout::SaveSettings()
{
    Layout->SaveSettings();
}

// ---------------------------------------------------------------------------------------------

TvqLayout::TvqLayout(QWidget *aOwner, const QString &aIniName) : TvqBaseLayout(aOwner, aIniName) {}

TvqLayout::~TvqLayout() = default;

QWidget *TvqLayout::Place(QWidget *aControl, const QString &aName, bool aMemo)
{
    aControl->setObjectName(aName);
    if (aMemo) {
        // The name prefixes are a contract: a memo called Notes gets the group GroupNotes and the
        // item ItemNotes. ControlByName and UpdateControl look up "Item" plus the name, and
        // ValueItems selects by the same prefix. The memo's own group lets it take the spare
        // height, while other controls go straight into the root and fill only the width.
        TvqLayoutGroup *group = AddGroup(Root(), QStringLiteral("Group") + aName, aName);
        group->FillHeight = true;
        TvqLayoutItem *item = AddItem(group, QStringLiteral("Item") + aName, aControl, aName, false);
        item->FillWidth = true;
        item->FillHeight = true;
    } else {
        TvqLayoutItem *item = AddItem(Root(), QStringLiteral("Item") + aName, aControl, aName, true);
        item->FillWidth = true;
    }
    return aControl;
}

QWidget *TvqLayout::AddEdit(const QString &aName, const QString &aValue)
{
    auto *edit = new QLineEdit(this);
    edit->setFont(LayoutGUIFont());
    edit->setMinimumWidth(130);
    edit->setText(aValue);
    // Setting the text leaves the cursor at its end; moving it back shows the start of a long
    // value.
    edit->setCursorPosition(0);
    return Place(edit, aName, false);
}

QWidget *TvqLayout::AddInteger(const QString &aName, int aValue)
{
    auto *spin = new TvqInt64SpinBox(this);
    spin->setFont(LayoutGUIFont());
    spin->setMinimumWidth(130);
    spin->SetValue(aValue);
    return Place(spin, aName, false);
}

QWidget *TvqLayout::AddFloat(const QString &aName, double aValue)
{
    auto *calc = new TvqDBCalculatorEdit(this);
    calc->setFont(LayoutGUIFont());
    calc->setMinimumWidth(100);
    // Shows up to ten decimals, so 1234.5678 stays whole here. Values set later go through
    // CalculatorText, which may show fewer.
    calc->setText(FormatFloat(QStringLiteral("#,##0.##########"), aValue));
    return Place(calc, aName, false);
}

QWidget *TvqLayout::AddCurrency(const QString &aName, double aValue)
{
    // Shown as a plain number, with no currency sign or fixed decimals.
    return AddFloat(aName, aValue);
}

QWidget *TvqLayout::AddDate(const QString &aName, const QDateTime &aValue)
{
    auto *date = new QDateEdit(this);
    date->setCalendarPopup(true);
    date->setDisplayFormat(ShortDateDisplayFormat());
    date->setFont(LayoutGUIFont());
    date->setMinimumWidth(130);
    // The time of day is dropped, and ControlByName gives the date back at midnight. QDateEdit
    // ignores an invalid date and keeps the one it had.
    date->setDate(aValue.date());
    return Place(date, aName, false);
}

QWidget *TvqLayout::AddBoolean(const QString &aName, bool aValue)
{
    auto *box = new QCheckBox(this);
    box->setMinimumWidth(30);
    box->setChecked(aValue);
    return Place(box, aName, false);
}

QWidget *TvqLayout::AddMemo(const QString &aName, const QString &aValue, TvqLayoutMemoTextStyle aStyle)
{
    QWidget *control = nullptr;
    if (aStyle == lmtsSQL) {
        auto *syn = new TvqSyntaxEdit(this, stSQL);
        syn->setText(aValue);
        SetControlHint(syn, QStringLiteral(" Edit data for: ") + aName);
        control = syn;
    } else if (aStyle == lmtsHTML) {
        // Both the hook and the panel it makes may be missing; the text browser is the fallback.
        if (IvqHtmlPanel *panel =
                ControlsSeam().MakeHtmlPanel ? ControlsSeam().MakeHtmlPanel(this, aName, {}) : nullptr) {
            panel->SetPanelContent(aValue);
            control = panel->PanelWidget();
        } else {
            auto *browser = new QTextBrowser(this);
            // A click on a link must not replace the stored text with another page.
            browser->setOpenLinks(false);
            // The document is exchanged before setHtml, which writes into whichever document is
            // current; the other way round the text would be lost.
            browser->setDocument(new TStoredHtmlDocument(browser));
            browser->setHtml(aValue);
            control = browser;
        }
        // The source text is kept beside the display, since a text browser would give back HTML it
        // has rewritten itself. Readers take this property and recognise the control by
        // HtmlViewer, whether it is a panel or a browser.
        control->setProperty("Content", aValue);
        SetControlHint(control, QStringLiteral("Data for: ") + aName);
        control->setProperty("HtmlViewer", true);
    } else {
        auto *memo = new QPlainTextEdit(this);
        memo->setFont(LayoutGUIFont());
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setPlainText(aValue);
        SetControlHint(memo, QStringLiteral(" Edit data for: ") + aName);
        control = memo;
    }
    return Place(control, aName, true);
}

void TvqLayout::SetTitle(const QString &aTitle)
{
    // The label is part of the test, so a first call with an empty title still creates it.
    if (aTitle == FTitle && FTitleLabel)
        return;
    if (!FTitleLabel) {
        FTitleLabel = new QLabel(this);
        // Markup in a title is shown as typed.
        FTitleLabel->setTextFormat(Qt::PlainText);
        QFont font = LayoutGUIFont();
        if (const TvqSystemSettings *s = SystemSettings())
            font.setPointSize(qMax(1, s->GUILargeFontSize));
        font.setBold(true);
        FTitleLabel->setFont(font);
        // The title is an item like the others and carries the Item prefix, so ValueItems returns
        // it and the INI methods treat it apart. This reserves the name Title: a value of that
        // name would be taken for the title.
        TvqLayoutItem *item =
            AddItem(Root(), QStringLiteral("ItemTitle"), FTitleLabel, QStringLiteral("Title"), false);
        item->FillWidth = true;
        item->AlignTop = true;
        // Values may have been added already, so the new item is moved to the top of the root.
        MoveElement(item, Root(), 0);
    }
    FTitleLabel->setText(aTitle);
    FTitle = aTitle;
}

QList<TvqLayoutItem *> TvqLayout::ValueItems() const
{
    QList<TvqLayoutItem *> items;
    // Groups and items without a control are passed over. The title item is included, so callers
    // must deal with it.
    for (TvqLayoutItem *item : AbsoluteItems())
        if (item->Name().startsWith(QLatin1String("Item")) && item->ItemControl())
            items << item;
    return items;
}

namespace {

QString CalculatorText(double aValue)
{
    const TvqSystemSettings *s = SystemSettings();
    // With the fallback format 1234.567 becomes 1,234.57. The format of the system settings wins
    // when there is one.
    return FormatFloat(s && !s->GUINumberFormat.isEmpty() ? s->GUINumberFormat : QStringLiteral("#,##0.##"),
                       aValue);
}

double CalculatorValue(const QLineEdit *aEdit)
{
    QString text = aEdit->text();
    // Undoes the grouping before parsing: "1,234.5" becomes 1234.5. Empty or unreadable text
    // counts as 0.
    text.remove(u',');
    text.remove(u' ');
    double value = 0;
    return TryStrToFloat(text, value) ? value : 0;
}

} // namespace

TvqDataField *TvqLayout::ControlByName(const QString &aName)
{
    // One DataField serves all calls, so each call overwrites the last result; take the value out
    // before asking for another name. The pointer is never null: an unknown name leaves an invalid
    // QVariant.
    DataField.Value = QVariant();
    TvqLayoutItem *item = FindItem(QStringLiteral("Item") + aName);
    QWidget *c = item ? item->ItemControl() : nullptr;
    if (!c)
        return &DataField;
    // The order of the tests matters. HTML controls go first because their value is in the
    // property, and the calculator goes before QLineEdit, from which it derives, or its number
    // would come back as text. Check boxes give the texts "true" and "false".
    if (c->property("HtmlViewer").toBool())
        DataField.Value = c->property("Content").toString();
    else if (auto *syn = qobject_cast<QsciScintilla *>(c))
        DataField.Value = syn->text();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(c))
        DataField.Value = memo->toPlainText();
    else if (auto *calc = qobject_cast<TvqDBCalculatorEdit *>(c))
        DataField.Value = CalculatorValue(calc);
    else if (auto *edit = qobject_cast<QLineEdit *>(c))
        DataField.Value = edit->text();
    else if (auto *date = qobject_cast<QDateEdit *>(c))
        DataField.Value = QDateTime(date->date(), QTime(0, 0));
    else if (auto *spin = qobject_cast<TvqInt64SpinBox *>(c))
        DataField.Value = spin->Value();
    else if (auto *box = qobject_cast<QCheckBox *>(c))
        DataField.Value = box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    return &DataField;
}

void TvqLayout::UpdateControl(const QString &aName, const QVariant &aValue)
{
    TvqLayoutItem *item = FindItem(QStringLiteral("Item") + aName);
    QWidget *c = item ? item->ItemControl() : nullptr;
    if (!c)
        return;
    if (c->property("HtmlViewer").toBool()) {
        // The property is renewed together with the display, because ControlByName reads only the
        // property.
        c->setProperty("Content", aValue.toString());
        if (auto *panel = dynamic_cast<IvqHtmlPanel *>(c))
            panel->SetPanelContent(aValue.toString());
        else if (auto *browser = qobject_cast<QTextBrowser *>(c))
            browser->setHtml(aValue.toString());
    } else if (auto *syn = qobject_cast<QsciScintilla *>(c))
        syn->setText(aValue.toString());
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(c))
        memo->setPlainText(aValue.toString());
    else if (auto *calc = qobject_cast<TvqDBCalculatorEdit *>(c))
        calc->setText(CalculatorText(aValue.toDouble()));
    else if (auto *edit = qobject_cast<QLineEdit *>(c))
        edit->setText(aValue.toString());
    else if (auto *date = qobject_cast<QDateEdit *>(c))
        date->setDate(aValue.toDate());
    else if (auto *spin = qobject_cast<TvqInt64SpinBox *>(c))
        spin->SetValue(aValue.toLongLong());
    else if (auto *box = qobject_cast<QCheckBox *>(c))
        box->setChecked(aValue.toString() == QLatin1String("true"));
}

QString TvqLayout::AsIniString()
{
    // With IniData this is more than a read: the controls are written into it, and it is also
    // saved to the table when the save parameters are set. Without it, the text is composed below
    // and nothing is stored.
    if (IniData) {
        WriteIniData();
        if (SaveID > 0 && !SaveFieldName.isEmpty() && !SaveTableName.isEmpty())
            IniData->SaveToTable(SaveID, SaveFieldName, SaveTableName);
        return IniData->AsString();
    }
    // Here title and values share the one section named after IniName, whereas WriteIniData puts
    // the values under Data. An integer Qty of 5 gives the line Qty=5.
    QString text = u'[' + IniName + u']' + QStringLiteral("\r\n");
    for (TvqLayoutItem *item : ValueItems()) {
        // Drops the four letters of "Item": ItemQty gives Qty.
        const QString key = item->Name().mid(4);
        QWidget *c = item->ItemControl();
        QString value;
        // A label is none of the control kinds tested below, so the title's text comes from
        // FTitle. Check boxes are written as -1 and 0 here, not as the words ControlByName uses.
        if (item->Name() == QLatin1String("ItemTitle"))
            value = FTitle;
        else if (auto *box = qobject_cast<QCheckBox *>(c))
            value = box->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
        else if (c->property("HtmlViewer").toBool())
            value = c->property("Content").toString();
        else if (auto *syn = qobject_cast<QsciScintilla *>(c))
            value = syn->text();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(c))
            value = memo->toPlainText();
        else if (auto *calc = qobject_cast<TvqDBCalculatorEdit *>(c))
            value = CalculatorText(CalculatorValue(calc));
        else if (auto *edit = qobject_cast<QLineEdit *>(c))
            value = edit->text();
        else if (auto *date = qobject_cast<QDateEdit *>(c))
            value = date->date().toString(ShortDateDisplayFormat());
        else if (auto *spin = qobject_cast<TvqInt64SpinBox *>(c))
            value = QString::number(spin->Value());
        else
            continue;
        text += key + u'=' + TvqMemIni::EncodeValue(value) + QStringLiteral("\r\n");
    }
    return text;
}

void TvqLayout::WriteIniData()
{
    // IniData must exist; both callers check that first. The title goes into the layout's own
    // section, the values into Data.
    IniData->WriteString(IniName, QStringLiteral("Title"), FTitle);
    // A stamp of the actual class, subclasses included, and today's date.
    IniData->WriteString(IniName, QStringLiteral("IniData"),
                         QString::fromLatin1(metaObject()->className()) + u' ' +
                             QDate::currentDate().toString(ShortDateDisplayFormat()));
    const QString data = QStringLiteral("Data");
    for (TvqLayoutItem *item : ValueItems()) {
        if (item->Name() == QLatin1String("ItemTitle"))
            continue;
        const QString key = item->Name().mid(4);
        QWidget *c = item->ItemControl();
        // Booleans, dates and floats use the typed writers, matching the typed reads in
        // ApplyIniData. The remaining kinds go through ControlByName, which overwrites the shared
        // DataField.
        if (auto *box = qobject_cast<QCheckBox *>(c))
            IniData->WriteBool(data, key, box->isChecked());
        else if (auto *date = qobject_cast<QDateEdit *>(c))
            IniData->WriteDate(data, key, date->date());
        else if (auto *calc = qobject_cast<TvqDBCalculatorEdit *>(c))
            IniData->WriteFloat(data, key, CalculatorValue(calc));
        else if (auto *spin = qobject_cast<TvqInt64SpinBox *>(c))
            IniData->WriteString(data, key, QString::number(spin->Value()));
        else if (TvqDataField *f = ControlByName(key); f->Value.isValid())
            IniData->WriteString(data, key, f->AsString());
    }
}

void TvqLayout::ApplyIniData()
{
    // Also creates the title label when there is none yet, even for an empty title.
    SetTitle(IniData->ReadString(IniName, QStringLiteral("Title"), QString()));
    const QString data = QStringLiteral("Data");
    // Goes by the controls, not the keys: a stored key without a control is ignored, so the
    // controls must be added before loading. A control without a key is reset to unchecked, today,
    // 0 or empty text.
    for (TvqLayoutItem *item : ValueItems()) {
        if (item->Name() == QLatin1String("ItemTitle"))
            continue;
        const QString key = item->Name().mid(4);
        QWidget *c = item->ItemControl();
        if (auto *box = qobject_cast<QCheckBox *>(c))
            box->setChecked(IniData->ReadBool(data, key, false));
        else if (auto *date = qobject_cast<QDateEdit *>(c))
            date->setDate(IniData->ReadDate(data, key, QDate::currentDate()));
        else if (auto *calc = qobject_cast<TvqDBCalculatorEdit *>(c))
            calc->setText(CalculatorText(IniData->ReadFloat(data, key, 0)));
        else if (auto *spin = qobject_cast<TvqInt64SpinBox *>(c))
            spin->SetValue(IniData->ReadString(data, key, QStringLiteral("0")).toLongLong());
        else
            UpdateControl(key, IniData->ReadString(data, key, QString()));
    }
}

void TvqLayout::LoadFromTable(int aRowID, const QString &aFieldName, const QString &aTableName)
{
    // Remembered as the target of later saves by SaveToTable and AsIniString. An ID of 0 or less
    // can be loaded from, but switches saving off.
    SaveID = aRowID;
    SaveFieldName = aFieldName;
    SaveTableName = aTableName;
    if (!IniData)
        IniData = std::make_unique<TvqMemIni>();
    IniData->LoadFromTable(aRowID, aFieldName, aTableName);
    ApplyIniData();
}

void TvqLayout::LoadFromIniStr(const QString &aText)
{
    if (!IniData)
        IniData = std::make_unique<TvqMemIni>();
    // The save parameters are left alone, so after an earlier LoadFromTable a save still goes to
    // that row, now with these values.
    IniData->SetAsString(aText);
    ApplyIniData();
}

void TvqLayout::SaveToTable()
{
    // Needs the row, field and table as well as IniData; if one is missing, nothing is written and
    // only the log tells of it. The controls are copied into IniData first, so the row gets their
    // present values.
    if (SaveID > 0 && !SaveFieldName.isEmpty() && !SaveTableName.isEmpty() && IniData) {
        WriteIniData();
        IniData->SaveToTable(SaveID, SaveFieldName, SaveTableName);
        return;
    }
    DebugLog(Format(QStringLiteral("Unable to save layout \"%s\", save-parameters have not been set"),
                    {QString::fromLatin1(metaObject()->className())}));
}
