// The editors of a record's window as a person uses them in the running program: a new record's
// form beside the one shown before, the wheel rolled over a form, drop-downs opened and left,
// over-long names typed and pasted, and lookups searched with capitals and punctuation.
#include "tests/app/program_fixture.h"

#include "app/uAppGrids.h"
#include "app/uMainForm.h"
#include "controls/uLayoutControllers.h"
#include "controls/uPopupEdit.h"
#include "data/uEntities.h"
#include "forms/uBOGrids.h"
#include "forms/uFrameworkForms.h"
#include "forms/uGridsSearches.h"
#include "foundation/uGUISubClasses.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSpontaneKeyEvent>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

class ProgramEditors : public TProgramTest
{
  protected:
    // The grid "All Records" of a tile shows.
    TvqBOViewGrid *AllRecords(const QString &aTableName, const QString &aTileCaption)
    {
        TriggerTileItem(aTableName, aTileCaption, {QStringLiteral("All Records")});
        TvqBOViewGrid *grid = nullptr;
        for (TvqBOViewGrid *g : Main->findChildren<TvqBOViewGrid *>())
            if (g->isVisible() && g->GetTableName() == aTableName)
                grid = g;
        if (!grid)
            ADD_FAILURE() << "\"All Records\" of " << aTileCaption.toStdString() << " showed no grid";
        return grid;
    }

    // The record's row double-clicked in the grid; its edit form.
    TvqBusObjForm *OpenInGrid(TvqBOViewGrid *aGrid, int aID)
    {
        if (!aGrid)
            return nullptr;
        QTableView *view = aGrid->GridView();
        const int idColumn = aGrid->ColumnIndex(QStringLiteral("ID"));
        int row = -1;
        for (int r = 0; idColumn >= 0 && r < view->model()->rowCount() && row < 0; ++r)
            if (view->model()->index(r, idColumn).data(Qt::DisplayRole).toString() == QString::number(aID))
                row = r;
        if (row < 0) {
            ADD_FAILURE() << "The grid of " << aGrid->GetTableName().toStdString() << " shows no row " << aID;
            return nullptr;
        }
        int column = 0;
        while (column < view->model()->columnCount() && view->isColumnHidden(column))
            ++column;
        const QModelIndex cell = view->model()->index(row, column);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            TvqBusObjForm *form = EditForm(aGrid->GetTableName());
            if (form && form->BusinessObject && form->BusinessObject->ID() == aID) {
                Settle();
                return form;
            }
            Settle(5);
        }
        ADD_FAILURE() << "A double click on row " << aID << " opened no edit form of it";
        return nullptr;
    }

    // The record opened from its tile's "All Records" grid.
    TvqBusObjForm *Open(const QString &aTableName, const QString &aTileCaption, int aID)
    {
        return OpenInGrid(AllRecords(aTableName, aTileCaption), aID);
    }

    // "Options > Add data-record to this grid", its question answered yes.
    TvqBusObjForm *NewRecordIn(TvqBOViewGrid *aGrid)
    {
        if (!aGrid)
            return nullptr;
        Responder.Answer(true);
        TriggerOpened({QStringLiteral("Options"), QStringLiteral("Add data-record to this grid")}, aGrid);
        Responder.ClearAnswers();
        return EditForm(aGrid->GetTableName());
    }

    // Whether the form's tab of that caption shows in its tab row.
    static bool TabShown(TvqBusObjForm *aForm, const QString &aCaption)
    {
        TvqPageControl *pages = aForm ? aForm->PageControl() : nullptr;
        TvqTabSheet *page = pages ? pages->PageByCaption(aCaption) : nullptr;
        return page && pages->isTabVisible(pages->indexOf(page));
    }

    // The editors of a kind the form's layouts placed, shown on its first page.
    template <class T> static QList<T *> Shown(TvqBusObjForm *aForm)
    {
        QList<T *> out;
        auto *form = qobject_cast<TvqBusObjDBLayoutForm *>(aForm);
        if (!form || !form->DataLayout)
            return out;
        for (T *w : form->DataLayout->findChildren<T *>())
            if (w->isVisible() && w->isEnabled())
                out << w;
        return out;
    }
};

// The wheel rolled one notch down with the pointer over the middle of aOver, delivered as the
// window system delivers it: to the widget under the pointer, as a spontaneous event.
void RollWheelOver(QWidget *aOver)
{
    QWidget *window = aOver->window();
    const QPoint inWindow = aOver->mapTo(window, aOver->rect().center());
    QWidget *under = window->childAt(inWindow);
    if (!under)
        under = window;
    const QPoint local = under->mapFrom(window, inWindow);
    QWheelEvent wheel(QPointF(local), QPointF(under->mapToGlobal(local)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
    QCoreApplication::processEvents();
}

QString ShownText(QWidget *aEditor)
{
    if (auto *c = qobject_cast<QComboBox *>(aEditor))
        return c->currentText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(aEditor))
        return s->text();
    return QString();
}

QString Describe(const QWidget *aWidget)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(aWidget->metaObject()->className()), aWidget->objectName());
}

const int OatcakesID = 8200001;

} // namespace

// A new record started beside a record with extension rows: the form shows none of that record's
// extensions, and the post writes the new record without touching the other's rows. For products
// (sale details), organisations (customer terms) and people (staff).
TEST_F(ProgramEditors, ANewRecordShowsNoExtensionOfTheRecordBefore)
{
    struct TCase
    {
        const char *Table, *Tile, *Extension, *NameField, *Name;
        QString MasterSQL, ExtensionSQL, ExtensionCheck, ExtensionValue;
    };
    const TCase cases[] = {
        {"Products", "Products", "SalesDetails", "Name", "Shortbread",
         QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (%1, 'Oatcakes')"),
         QStringLiteral(
             "INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\", \"VATRate\") VALUES (%1, 14.99, 0)"),
         QStringLiteral(
             "SELECT CONCAT(\"SalePrice\", '/', \"VATRate\") FROM \"SalesDetails\" WHERE \"ID\" = %1"),
         QStringLiteral("14.9900/0.00")},
        {"Organisations", "Organisations", "Customers", "Name", "Harbour Deli",
         QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (%1, 'Oat Mill Stores')"),
         QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"SalesDiscount\") VALUES (%1, 7.5)"),
         QStringLiteral("SELECT \"SalesDiscount\" FROM \"Customers\" WHERE \"ID\" = %1"),
         QStringLiteral("7.5000")},
        {"People", "People", "Staff", "FirstName", "Kay",
         QStringLiteral(
             "INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\") VALUES (%1, 'Ola', 'Berg')"),
         QStringLiteral("INSERT INTO \"Staff\" (\"ID\") VALUES (%1)"),
         QStringLiteral("SELECT COUNT(*) FROM \"Staff\" WHERE \"ID\" = %1"), QStringLiteral("1")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Table);
        const QString table = QString::fromLatin1(c.Table), ext = QString::fromLatin1(c.Extension);
        const QString tab = ext + QStringLiteral(" data");
        Side().Exec(c.MasterSQL.arg(OatcakesID));
        Side().Exec(c.ExtensionSQL.arg(OatcakesID));
        const int extRows = Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(ext)).toInt();

        TvqBOViewGrid *grid = AllRecords(table, QString::fromLatin1(c.Tile));
        TvqBusObjForm *form = OpenInGrid(grid, OatcakesID);
        ASSERT_TRUE(form);
        ASSERT_TRUE(TabShown(form, tab)) << "the record's own extension tab is not shown";
        form->PageControl()->SetActivePage(form->PageControl()->PageByCaption(tab));
        Settle();

        form = NewRecordIn(grid);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->BusinessObject->State(), dsInsert);
        Screenshot(QStringLiteral("new-") + table, form->window());
        EXPECT_FALSE(TabShown(form, tab)) << "the new record shows the extension of the record before";
        Type(Editor(form, QString::fromLatin1(c.NameField)), QString::fromLatin1(c.Name));
        if (table == QLatin1String("People"))
            Type(Editor(form, QStringLiteral("LastName")), QStringLiteral("Lee"));
        ClickButton(QStringLiteral("Post"), form);
        EXPECT_EQ(form->BusinessObject->State(), dsBrowse) << Said().join(u'\n').toStdString();
        const int newID = form->BusinessObject->ID();
        EXPECT_GT(newID, 0);
        EXPECT_NE(newID, OatcakesID);
        EXPECT_FALSE(TabShown(form, tab)) << "the posted new record shows an extension it has not got";
        EXPECT_EQ(Value(c.ExtensionCheck.arg(OatcakesID)).toString(), c.ExtensionValue);
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(ext)).toInt(), extRows);

        // The record before, opened again, has its extension as it was.
        form = OpenInGrid(AllRecords(table, QString::fromLatin1(c.Tile)), OatcakesID);
        ASSERT_TRUE(form);
        EXPECT_TRUE(TabShown(form, tab));
        EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
    }
}

// A new record given up with Cancel shows the record before it again, its extension tab with it.
TEST_F(ProgramEditors, ACancelledNewRecordGivesTheRecordBeforeItsExtensionBack)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (%1, 'Oatcakes')")
                    .arg(OatcakesID));
    Side().Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\") VALUES (%1, 14.99)")
                    .arg(OatcakesID));
    TvqBOViewGrid *grid = AllRecords(QStringLiteral("Products"), QStringLiteral("Products"));
    TvqBusObjForm *form = OpenInGrid(grid, OatcakesID);
    ASSERT_TRUE(form);
    form = NewRecordIn(grid);
    ASSERT_TRUE(form);
    EXPECT_FALSE(TabShown(form, QStringLiteral("SalesDetails data")));
    Responder.Answer(true); // "Cancel Changes: Are you sure?"
    ClickButton(QStringLiteral("Cancel"), form);
    Responder.ClearAnswers();
    EXPECT_EQ(form->BusinessObject->State(), dsBrowse);
    EXPECT_EQ(form->BusinessObject->ID(), OatcakesID);
    EXPECT_TRUE(TabShown(form, QStringLiteral("SalesDetails data")));
    QWidget *price = Editor(form, QStringLiteral("SalePrice"));
    ASSERT_TRUE(price);
    EXPECT_TRUE(TProgramTest::Shown(price).contains(QStringLiteral("14.99")))
        << TProgramTest::Shown(price).toStdString();
}

// The wheel rolled over every closed combo, spin box and date edit of a form while the focus is in
// another editor changes none of them and leaves the record unmodified; over the editor that has
// the focus it still steps it.
TEST_F(ProgramEditors, TheWheelChangesOnlyTheEditorWithTheFocus)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (%1, 'Oatcakes')")
                    .arg(OatcakesID));
    Side().Exec(QStringLiteral("INSERT INTO \"Communications\" (\"ID\", \"Title\", \"StatusID\") VALUES (%1, "
                               "'Oatcakes order', NULL)")
                    .arg(OatcakesID + 1));
    const std::pair<const char *, int> records[] = {{"Products", OatcakesID},
                                                    {"Communications", OatcakesID + 1}};
    int rolled = 0;
    for (const auto &[tableName, id] : records) {
        const QString table = QString::fromLatin1(tableName);
        SCOPED_TRACE(tableName);
        TvqBusinessObject *bo = BusinessObjectByName(table);
        ASSERT_TRUE(bo);
        TvqBusObjForm *form = Open(table, table, id);
        if (!form) {
            // A record without a grid of its tile opens as its links open it.
            bo->SetID(id);
            Settle();
            form = EditForm(table);
        }
        ASSERT_TRUE(form);
        QWidget *name = Editor(form, table == QLatin1String("Products") ? QStringLiteral("Name")
                                                                        : QStringLiteral("Title"));
        ASSERT_TRUE(name);
        QList<QWidget *> editors;
        for (QComboBox *c : Shown<QComboBox>(form))
            editors << c;
        for (QAbstractSpinBox *s : Shown<QAbstractSpinBox>(form))
            editors << s;
        for (QWidget *editor : std::as_const(editors)) {
            SCOPED_TRACE(Describe(editor).toStdString());
            QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
            name->setFocus(Qt::MouseFocusReason);
            Settle(5);
            const QString before = ShownText(editor);
            RollWheelOver(editor);
            RollWheelOver(editor);
            Settle(5);
            EXPECT_EQ(ShownText(editor), before);
            EXPECT_FALSE(editor->hasFocus()) << "the wheel took the focus";
            EXPECT_EQ(bo->State(), dsBrowse) << "the wheel marked the record modified";
            ++rolled;
        }
    }
    EXPECT_GT(rolled, 0) << "no combo, spin box or date edit to roll the wheel over";

    // The quantity-like editor that has the focus steps with the wheel.
    TvqBusObjForm *form = EditForm(QStringLiteral("Products"));
    QList<QAbstractSpinBox *> spins = Shown<QAbstractSpinBox>(form);
    QList<QComboBox *> combos = Shown<QComboBox>(form);
    QWidget *focused = !combos.isEmpty()  ? static_cast<QWidget *>(combos.first())
                       : !spins.isEmpty() ? static_cast<QWidget *>(spins.first())
                                          : nullptr;
    if (focused) {
        focused->setFocus(Qt::MouseFocusReason);
        Settle(5);
        const QString before = ShownText(focused);
        RollWheelOver(focused);
        Settle(5);
        EXPECT_TRUE(focused->hasFocus());
        if (auto *c = qobject_cast<QComboBox *>(focused); c && c->count() > 1) {
            EXPECT_NE(ShownText(focused), before) << "the focused combo no longer steps with the wheel";
        }
        BusinessObjectByName(QStringLiteral("Products"))->Cancel();
    }
}

// Every drop-down of a form opened as a person opens it and left with Escape: the list closes, the
// editor shows what it showed, and the record is not marked modified (its Post stays unoffered).
TEST_F(ProgramEditors, ADropDownLeftWithEscapeLeavesTheRecordUnmodified)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (%1, 'Oat Mill')")
                    .arg(OatcakesID));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Communications\" (\"ID\", \"Title\", \"OrganisationsID\") VALUES (%1, "
                       "'Oatcakes order', %2)")
            .arg(OatcakesID + 1)
            .arg(OatcakesID));
    const std::pair<const char *, int> records[] = {{"Organisations", OatcakesID},
                                                    {"Communications", OatcakesID + 1}};
    int left = 0;
    for (const auto &[tableName, id] : records) {
        const QString table = QString::fromLatin1(tableName);
        SCOPED_TRACE(tableName);
        TvqBusinessObject *bo = BusinessObjectByName(table);
        ASSERT_TRUE(bo);
        TvqBusObjForm *form = Open(table, table, id);
        ASSERT_TRUE(form);
        QToolButton *post = ToolButton(QStringLiteral("Post"), form);
        ASSERT_TRUE(post);
        ASSERT_FALSE(post->isEnabled());
        QList<QWidget *> dropDowns;
        for (TvqPopupEdit *p : Shown<TvqPopupEdit>(form))
            if (p->Button() && p->Button()->isVisible())
                dropDowns << p;
        for (QComboBox *c : Shown<QComboBox>(form))
            dropDowns << c;
        for (QDateTimeEdit *d : Shown<QDateTimeEdit>(form))
            if (d->calendarPopup() && !d->isReadOnly())
                dropDowns << d;
        for (QWidget *editor : std::as_const(dropDowns)) {
            SCOPED_TRACE(Describe(editor).toStdString());
            QApplication::setActiveWindow(editor->window());
            auto *lookup = qobject_cast<TvqPopupEdit *>(editor);
            auto *combo = qobject_cast<QComboBox *>(editor);
            auto *date = qobject_cast<QDateTimeEdit *>(editor);
            const QString before = lookup ? lookup->Text() : combo ? combo->currentText() : date->text();
            if (lookup) {
                QTest::mouseClick(lookup->Button(), Qt::LeftButton);
            } else if (combo) {
                QTest::mouseClick(combo, Qt::LeftButton);
            } else {
                // The arrow at the right end.
                QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 6, date->height() / 2));
            }
            Settle(20);
            QWidget *popup = QApplication::activePopupWidget();
            const bool open = lookup ? lookup->DroppedDown() : popup != nullptr;
            if (!open) {
                ADD_FAILURE() << "the drop-down did not open";
                continue;
            }
            QWidget *keys = QApplication::focusWidget();
            if (popup && (!keys || !popup->isAncestorOf(keys)))
                keys = popup;
            QTest::keyClick(keys, Qt::Key_Escape);
            Settle(20);
            if (lookup && lookup->DroppedDown())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            Settle(20);
            EXPECT_FALSE(QApplication::activePopupWidget()) << "Escape left the drop-down open";
            EXPECT_EQ(lookup ? lookup->Text() : combo ? combo->currentText() : date->text(), before);
            EXPECT_EQ(bo->State(), dsBrowse) << "Escape left the record in editing";
            EXPECT_FALSE(post->isEnabled()) << "Escape offered Post";
            if (bo->State() != dsBrowse)
                bo->Cancel();
            ++left;
        }
        EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
    }
    EXPECT_GT(left, 0);
}

// An organisation's name typed and pasted past what its column holds: the editor keeps what fits,
// says once that the rest was not kept, and the post writes what the editor shows.
TEST_F(ProgramEditors, ANameLongerThanItsColumnIsCutInWords)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (%1, 'Oat Mill')")
                    .arg(OatcakesID));
    const int holds =
        Value(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE "
                             "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'Organisations' AND "
                             "COLUMN_NAME = 'Name'"))
            .toInt();
    ASSERT_GT(holds, 0);
    TvqBusObjForm *form = Open(QStringLiteral("Organisations"), QStringLiteral("Organisations"), OatcakesID);
    ASSERT_TRUE(form);
    auto *name = qobject_cast<QLineEdit *>(Editor(form, QStringLiteral("Name")));
    ASSERT_TRUE(name);
    QString long5000;
    for (int i = 0; long5000.size() < 5000; ++i)
        long5000 += QStringLiteral("Harbour Deli %1 ").arg(i);
    long5000.truncate(5000);
    const auto cutSaid = [this, holds](qsizetype from) {
        int n = 0;
        for (const QString &t : Said().mid(from))
            n += t.contains(QString::number(holds)) && t.contains(QStringLiteral("not kept")) ? 1 : 0;
        return n;
    };

    // Pasted with the keyboard over the whole name.
    QApplication::clipboard()->setText(long5000);
    QApplication::setActiveWindow(name->window());
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
    name->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    qsizetype said = Said().size();
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    Settle(20);
    EXPECT_EQ(name->text(), long5000.left(holds));
    EXPECT_EQ(cutSaid(said), 1) << Said().mid(said).join(u'\n').toStdString();

    // Typed on past the end: nothing more is taken, and it is said once.
    said = Said().size();
    QTest::keyClick(name, Qt::Key_End);
    QTest::keyClicks(name, QStringLiteral("and more"));
    Settle(20);
    EXPECT_EQ(name->text(), long5000.left(holds));
    EXPECT_EQ(cutSaid(said), 1) << Said().mid(said).join(u'\n').toStdString();

    // A name that fits is typed whole and said nothing of.
    said = Said().size();
    Type(name, QStringLiteral("Harbour Deli"));
    EXPECT_EQ(name->text(), QStringLiteral("Harbour Deli"));
    EXPECT_EQ(cutSaid(said), 0);
    QApplication::clipboard()->setText(long5000);
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(4, name->height() / 2));
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Tab);
    Settle(20);
    EXPECT_EQ(cutSaid(said), 1) << "a second cut paste is said again";
    ClickButton(QStringLiteral("Post"), form);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT \"Name\" FROM \"Organisations\" WHERE \"ID\" = %1").arg(OatcakesID))
            .toString(),
        long5000.left(holds));
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}

// A product lookup of an invoice line searched as a person types: capitals with Shift, digits,
// an accent and a name with an apostrophe. Each search lists the products it names and none other,
// and Enter takes the first.
TEST_F(ProgramEditors, ALookupSearchesWhatWasTypedCapitalsAndAll)
{
    const int invoice = 8200100, line = 8200200;
    const std::pair<int, const char *> products[] = {{8200011, "Oatcakes"},
                                                     {8200012, "Barley 200g"},
                                                     {8200013, "Tomato Chutney"},
                                                     {8200014, "O'Brien's Relish"},
                                                     {8200015, "Caf\u00e9 Noir"}};
    for (const auto &[id, name] : products)
        Side().Exec(
            QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\", \"ProdCode\") VALUES (:ID, :N, :C)"),
            {{QStringLiteral("ID"), id},
             {QStringLiteral("N"), QString::fromUtf8(name)},
             {QStringLiteral("C"), id == 8200011 ? QVariant(QStringLiteral("SS200")) : QVariant()}});
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\") VALUES (%1)").arg(invoice));
    Side().Exec(
        QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\") VALUES (%1, %2)")
            .arg(line)
            .arg(invoice));
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(items);
    items->SetID(line);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(form);
    auto *lookup = qobject_cast<TvqPopupEdit *>(Editor(form, QStringLiteral("ProductsID")));
    if (!lookup)
        if (QWidget *w = Editor(form, QStringLiteral("ProductsID")))
            lookup = w->findChild<TvqPopupEdit *>();
    ASSERT_TRUE(lookup);

    struct TCase
    {
        const char *Typed;
        QStringList Listed; // every product of the test the search lists
    };
    const TCase cases[] = {
        {"SS200", {QStringLiteral("Oatcakes (SS200)")}},
        {"Oat", {QStringLiteral("Oatcakes (SS200)")}},
        {"obr", {QStringLiteral("O'Brien's Relish")}},
        {"O'B", {QStringLiteral("O'Brien's Relish")}},
        {"cafe", {QString::fromUtf8("Caf\u00e9 Noir")}},
        {"200", {QStringLiteral("Oatcakes (SS200)"), QStringLiteral("Barley 200g")}},
    };
    QStringList ours;
    for (const auto &[id, name] : products)
        ours << QString::fromUtf8(name);
    for (const TCase &c : cases) {
        const QString typed = QString::fromUtf8(c.Typed);
        SCOPED_TRACE(c.Typed);
        QApplication::setActiveWindow(lookup->window());
        lookup->Edit()->setFocus(Qt::MouseFocusReason);
        for (const QChar ch : typed) {
            QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : lookup->Edit();
            const bool capital = ch.isUpper();
            const Qt::Key key = ch.isLetter()  ? Qt::Key(Qt::Key_A + (ch.toUpper().unicode() - u'A'))
                                : ch.isDigit() ? Qt::Key(Qt::Key_0 + (ch.unicode() - u'0'))
                                               : Qt::Key_Apostrophe;
            QTest::sendKeyEvent(QTest::Click, keys, key, QString(ch),
                                capital ? Qt::ShiftModifier : Qt::NoModifier);
        }
        Settle(300);
        ASSERT_TRUE(lookup->DroppedDown()) << "typing opened no list";
        auto *list = qobject_cast<QListWidget *>(QApplication::focusWidget());
        ASSERT_TRUE(list);
        QStringList listed;
        for (int i = 0; i < list->count(); ++i)
            for (const QString &name : std::as_const(ours))
                if (list->item(i)->text().startsWith(name))
                    listed << list->item(i)->text();
        listed.sort();
        QStringList wanted = c.Listed;
        wanted.sort();
        EXPECT_EQ(listed, wanted);
        QTest::keyClick(list, Qt::Key_Return);
        Settle(20);
        EXPECT_FALSE(lookup->DroppedDown());
        if (!c.Listed.isEmpty()) {
            EXPECT_TRUE(c.Listed.contains(lookup->Text())) << lookup->Text().toStdString();
        }
    }
    items->Cancel();
}

// In "Invoices not yet entered in SAGE" the tick is chosen with the mouse from its cell's list, and
// the export that follows finds it ticked: the invoice is marked entered.
TEST_F(ProgramEditors, ATickChosenWithTheMouseInAGridIsKept)
{
    const int invoice = 8200300;
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"StatusID\") VALUES (%1, 10783)")
                    .arg(invoice));
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"StatusID\") VALUES (%1, 10783)")
                    .arg(invoice + 1));
    TvqBusObjForm *form = Open(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), invoice);
    ASSERT_TRUE(form);
    bool shown = false;
    Drivers << [&](QDialog &aDialog) {
        auto *grid = aDialog.findChild<TvqCDSGrid *>();
        EXPECT_TRUE(grid) << aDialog.metaObject()->className();
        if (!grid)
            return int(QDialog::Rejected);
        shown = true;
        aDialog.show();
        QApplication::setActiveWindow(&aDialog);
        Settle();
        QTableView *view = grid->GridView();
        const int idColumn = grid->ColumnIndex(QStringLiteral("ID"));
        const int tick = grid->ColumnIndex(QStringLiteral("EnteredInSage"));
        int row = -1;
        for (int r = 0; r < view->model()->rowCount() && row < 0; ++r)
            if (view->model()->index(r, idColumn).data(Qt::DisplayRole).toString() ==
                QString::number(invoice))
                row = r;
        EXPECT_GE(row, 0) << "the invoice is not listed";
        if (row < 0 || tick < 0)
            return int(QDialog::Rejected);
        const QModelIndex cell = view->model()->index(row, tick);
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        Settle(20);
        QComboBox *list = nullptr;
        for (QComboBox *c : view->viewport()->findChildren<QComboBox *>())
            if (c->isVisible())
                list = c;
        EXPECT_TRUE(list) << "the tick's cell opened no list";
        if (!list)
            return int(QDialog::Rejected);
        // The list opened and "True" clicked in it, with the mouse alone.
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rect().center());
        // A person's click on the item comes after the list has shown a moment.
        Settle(QApplication::doubleClickInterval() + 50);
        const int yes = list->findText(QStringLiteral("True"));
        EXPECT_TRUE(list->view()->isVisible() && yes >= 0);
        const QRect item = list->view()->visualRect(list->model()->index(yes, 0));
        QTest::mouseMove(list->view()->viewport(), item.center());
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, item.center());
        Settle(20);
        Screenshot(QStringLiteral("ticked-with-the-mouse"), &aDialog);
        // The export's file question answered no: the marking comes first.
        Responder.Answer(false);
        ClickButton(QStringLiteral("Export CSV"), &aDialog);
        Responder.ClearAnswers();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top != &aDialog && top->isVisible() &&
                top->windowTitle().contains(QStringLiteral("Entered In Sage")))
                top->close();
        return int(QDialog::Accepted);
    };
    Responder.Answer(true);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Show Invoices Not In Sage")}, form);
    Responder.ClearAnswers();
    ASSERT_TRUE(shown) << "\"Show Invoices Not In Sage\" showed no window";
    for (const QString &t : Said())
        EXPECT_FALSE(t.startsWith(QStringLiteral("Export only occurs if some items have been ticked")))
            << t.toStdString();
    EXPECT_EQ(
        Value(
            QStringLiteral("SELECT \"EnteredInSage\" FROM \"SalesInvoices\" WHERE \"ID\" = %1").arg(invoice))
            .toInt(),
        1);
    EXPECT_EQ(Value(QStringLiteral("SELECT \"EnteredInSage\" FROM \"SalesInvoices\" WHERE \"ID\" = %1")
                        .arg(invoice + 1))
                  .toInt(),
              0);
}

namespace {

// Answers the program's own question box when it shows, as a person does: Enter goes down on the
// box, and its release goes wherever the focus is once the box has gone.
class TEnterOnQuestion : public QObject
{
  public:
    explicit TEnterOnQuestion(TvqGlobalDialogs *aDialogs)
        : FDialogs(aDialogs), FResponder(aDialogs->Responder()), FBefore(QApplication::activeWindow())
    {
        // The question is the program's own window, not the scripted answer.
        FDialogs->SetResponder(nullptr);
        FPoll.setInterval(20);
        connect(&FPoll, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            FPoll.stop();
            Asked << box->text();
            // Whatever follows is answered by the script again.
            FDialogs->SetResponder(FResponder);
            QTest::keyPress(box, Qt::Key_Return);
            QTimer::singleShot(0, this, [this] {
                // The window manager gives the window under the box its activation back.
                if (!QApplication::activeWindow() && FBefore)
                    QApplication::setActiveWindow(FBefore);
                QWidget *focus = QApplication::focusWidget();
                try {
                    if (focus)
                        QTest::keyRelease(focus, Qt::Key_Return);
                } catch (const std::exception &e) {
                    // The program's application object would show it; the test names it.
                    Escaped << QString::fromUtf8(e.what());
                }
            });
        });
        FPoll.start();
    }
    ~TEnterOnQuestion() override { FDialogs->SetResponder(FResponder); }

    QStringList Asked;
    QStringList Escaped;

  private:
    TvqGlobalDialogs *FDialogs;
    TvqDialogResponder *FResponder;
    QPointer<QWidget> FBefore;
    QTimer FPoll;
};

} // namespace

// "Add data record to ...?" answered with Enter: the new record waits in its form for the user, and
// the question is asked once; from a grid with rows (its menu) and from an empty grid (Enter in it).
TEST_F(ProgramEditors, EnterOnTheNewRecordQuestionReachesNothingElse)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (%1, 'Oatcakes')")
                    .arg(OatcakesID));
    ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"Events\"")).toInt(), 0);
    // Where the focus is when the question comes: the grid (its menu used), an empty grid (Enter in
    // it), the grid's search box (its menu used).
    enum TFrom { fGridMenu, fEmptyGrid, fSearchBox };
    const struct
    {
        const char *Table, *Tile;
        TFrom From;
    } cases[] = {{"Products", "Products", fGridMenu},
                 {"Events", "Events", fEmptyGrid},
                 {"Products", "Products", fSearchBox}};
    for (const auto &c : cases) {
        const QString table = QString::fromLatin1(c.Table);
        SCOPED_TRACE(c.From);
        TvqBOViewGrid *grid = AllRecords(table, QString::fromLatin1(c.Tile));
        ASSERT_TRUE(grid);
        QTableView *view = grid->GridView();
        QApplication::setActiveWindow(view->window());
        ASSERT_EQ(view->model()->rowCount() == 0, c.From == fEmptyGrid);
        QWidget *focus = view;
        if (c.From == fGridMenu)
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(0, 1)).center());
        if (c.From == fSearchBox) {
            ASSERT_TRUE(grid->SearchPopup);
            focus = grid->SearchPopup;
            QTest::mouseClick(focus, Qt::LeftButton, {}, QPoint(4, focus->height() / 2));
        }
        focus->setFocus(Qt::MouseFocusReason);
        Settle(20);
        const qsizetype said = Said().size();
        {
            TEnterOnQuestion answer(GlobalDialogs());
            if (c.From == fEmptyGrid)
                QTest::keyClick(view, Qt::Key_Return);
            else
                TriggerOpened({QStringLiteral("Options"), QStringLiteral("Add data-record to this grid")},
                              grid);
            Settle(200);
            EXPECT_EQ(answer.Asked, QStringList{QStringLiteral("Add data record to \"%1\"?").arg(table)});
            EXPECT_EQ(answer.Escaped, QStringList()) << "the Enter reached the new record";
        }
        TvqBusinessObject *bo = BusinessObjectByName(table);
        ASSERT_TRUE(bo);
        EXPECT_EQ(bo->State(), dsInsert);
        EXPECT_EQ(Said().mid(said), QStringList()) << "the Enter reached more than the question";
        Responder.Answer(true); // "Cancel Changes: Are you sure?"
        if (TvqBusObjForm *form = EditForm(table))
            ClickButton(QStringLiteral("Cancel"), form);
        Responder.ClearAnswers();
    }
}

// A timed message shown while it holds the program (as the running program's messages do), and a
// click made meanwhile where it stands: the click reaches the window beneath, and the message
// neither keeps itself on screen nor takes the program's input.
TEST_F(ProgramEditors, AClickWhereATimedMessageStandsReachesTheWindowBeneath)
{
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (%1, 'Oat Mill')")
                    .arg(OatcakesID));
    TvqBusObjForm *form = Open(QStringLiteral("Organisations"), QStringLiteral("Organisations"), OatcakesID);
    ASSERT_TRUE(form);
    auto *name = qobject_cast<QLineEdit *>(Editor(form, QStringLiteral("Name")));
    ASSERT_TRUE(name);
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    TvqDialogResponder *responder = dialogs->Responder();
    const bool zeroWait = dialogs->ZeroWait(), holdWaits = dialogs->HoldWaits();
    // The program's own message window, holding the program for its time, as after its start.
    dialogs->SetResponder(nullptr);
    dialogs->SetZeroWait(false);
    dialogs->SetHoldWaits(true);
    const auto restore = qScopeGuard([=] {
        dialogs->SetResponder(responder);
        dialogs->SetZeroWait(zeroWait);
        dialogs->SetHoldWaits(holdWaits);
    });
    // Whatever window would stay modal is closed and named.
    QStringList keptModal;
    QTimer watchdog;
    watchdog.setInterval(100);
    QObject::connect(&watchdog, &QTimer::timeout, [&keptModal] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            keptModal << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    watchdog.start();
    const auto pasteTooLong = [name] {
        QApplication::clipboard()->setText(QString(300, u'x'));
        QApplication::setActiveWindow(name->window());
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    };
    pasteTooLong();
    Settle(50);
    TvqTimedMessage *message = TimedMessageWindow();
    ASSERT_TRUE(message) << "the cut paste showed no timed message";
    ASSERT_FALSE(message->isVisible()) << "the message did not go after its time";
    const QPoint spot =
        message->MessageMemo->viewport()->mapToGlobal(message->MessageMemo->viewport()->rect().center());

    // What stands beneath the message's middle, and the clicks it gets.
    QWidget *beneath = QApplication::widgetAt(spot);
    ASSERT_TRUE(beneath && beneath->window() != message);
    int pressed = 0;
    struct TCount : QObject
    {
        int &N;
        TCount(int &aN) : N(aN) {}
        bool eventFilter(QObject *, QEvent *aEvent) override
        {
            N += aEvent->type() == QEvent::MouseButtonPress ? 1 : 0;
            return false;
        }
    } count(pressed);
    beneath->installEventFilter(&count);

    // The paste again; its message comes once the edit has taken the paste, and the click made
    // while the message shows waits in the queue behind it, with the program held.
    name->setText(QString());
    pasteTooLong();
    QWidget *target = message->MessageMemo->viewport();
    const QPoint local = target->mapFromGlobal(spot);
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(local), QPointF(spot),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, QPointF(local), QPointF(spot),
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    Settle(300);
    watchdog.stop();
    beneath->removeEventFilter(&count);
    EXPECT_EQ(keptModal, QStringList()) << "the message kept itself on screen";
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(pressed, 1) << "the click did not reach " << beneath->metaObject()->className();
    // The pasted text counts as the user's change.
    EXPECT_EQ(form->BusinessObject->State(), dsEdit);
    EXPECT_EQ(name->text(), QString(name->maxLength(), u'x'));
}

// A text cell of a grid that edits takes no more than its column holds, and a paste that is cut
// says so, as the edit forms' editors do: the customer's name in "Invoices not yet entered in SAGE".
TEST_F(ProgramEditors, AGridsTextCellTakesNoMoreThanItsColumnHolds)
{
    const int invoice = 8200400, customer = 8200401;
    Side().Exec(QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (%1, 'Oat Mill')")
                    .arg(customer));
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (%1)").arg(customer));
    Side().Exec(
        QStringLiteral(
            "INSERT INTO \"SalesInvoices\" (\"ID\", \"StatusID\", \"CustomersID\") VALUES (%1, 10783, %2)")
            .arg(invoice)
            .arg(customer));
    TvqBusObjForm *form = Open(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), invoice);
    ASSERT_TRUE(form);
    QString typedIn;
    int holds = 0;
    const qsizetype said = Said().size();
    Drivers << [&](QDialog &aDialog) {
        auto *grid = aDialog.findChild<TvqCDSGrid *>();
        if (!grid)
            return int(QDialog::Rejected);
        aDialog.show();
        QApplication::setActiveWindow(&aDialog);
        Settle();
        QTableView *view = grid->GridView();
        const int column = grid->ColumnIndex(QStringLiteral("Customer"));
        if (column < 0 || view->model()->rowCount() < 1)
            return int(QDialog::Rejected);
        const QModelIndex cell = view->model()->index(0, column);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTest::keyClick(view, Qt::Key_F2);
        Settle(20);
        QLineEdit *edit = nullptr;
        for (QLineEdit *e : view->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                edit = e;
        if (!edit)
            return int(QDialog::Rejected);
        holds = edit->maxLength();
        QApplication::clipboard()->setText(QString(300, u'y'));
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        Settle(20);
        typedIn = edit->text();
        QTest::keyClick(edit, Qt::Key_Escape);
        return int(QDialog::Accepted);
    };
    Responder.Answer(true);
    TriggerOpened({QStringLiteral("Actions"), QStringLiteral("Show Invoices Not In Sage")}, form);
    Responder.ClearAnswers();
    const int column =
        Value(QStringLiteral("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE "
                             "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'Organisations' AND "
                             "COLUMN_NAME = 'Name'"))
            .toInt();
    ASSERT_FALSE(typedIn.isEmpty()) << "the customer's cell opened no text editor";
    EXPECT_EQ(holds, column);
    EXPECT_EQ(typedIn, QString(column, u'y'));
    int cut = 0;
    for (const QString &t : Said().mid(said))
        cut += t.contains(QStringLiteral("not kept")) ? 1 : 0;
    EXPECT_EQ(cut, 1);
}
