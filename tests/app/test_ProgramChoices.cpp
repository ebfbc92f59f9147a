// The program's choices and prompts as a newcomer meets them: a new organisation starts at its
// name and offers the firm's kinds of organisation, a chooser shows each option whole and can be
// cancelled, the CI flag asks before it makes a record, and help without a help server says so at
// once.
#include "tests/app/program_fixture.h"

#include "app/uMainForm.h"
#include "data/uEntities.h"
#include "forms/uBOGrids.h"
#include "forms/uFrameworkForms.h"
#include "foundation/uToolbars.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

namespace {

class ProgramChoices : public TProgramTest
{
  protected:
    // "Add data-record to this grid" of the table's "All Records", as a person starts a record.
    TvqBusObjForm *NewRecord(const QString &aTableName, const QString &aTileCaption)
    {
        TriggerTileItem(aTableName, aTileCaption, {QStringLiteral("All Records")});
        TvqBOViewGrid *grid = nullptr;
        for (TvqBOViewGrid *g : Main->findChildren<TvqBOViewGrid *>())
            if (g->isVisible() && g->GetTableName() == aTableName)
                grid = g;
        if (!grid) {
            ADD_FAILURE() << "\"All Records\" of " << aTileCaption.toStdString() << " showed no grid";
            return nullptr;
        }
        Responder.Answer(true);
        if (grid->AddDataButton && grid->AddDataButton->isVisible())
            QTest::mouseClick(grid->AddDataButton, Qt::LeftButton);
        else
            TriggerOpened({QStringLiteral("Options"), QStringLiteral("Add data-record to this grid")}, grid);
        Settle();
        Responder.ClearAnswers();
        return EditForm(aTableName);
    }
};

QString Plain(const QString &aText)
{
    return QString(aText).remove(QLatin1Char('&'));
}

} // namespace

// A new organisation's cursor is in its name, and its kind is one of the firm's.
TEST_F(ProgramChoices, ANewOrganisationStartsAtItsNameAndOffersTheFirmsKinds)
{
    TvqBusObjForm *org = NewRecord(QStringLiteral("Organisations"), QStringLiteral("Organisations"));
    ASSERT_TRUE(org);
    Screenshot(QStringLiteral("new-organisation"), org->window());
    QWidget *name = Editor(org, QStringLiteral("Name"));
    ASSERT_TRUE(name);
    // Where the cursor is once the window is the active one.
    QWidget *focused = org->window()->focusWidget();
    EXPECT_TRUE(focused && (focused == name || name->isAncestorOf(focused)))
        << "the cursor is in " << (focused ? focused->objectName().toStdString() : std::string("nothing"));
    QWidget *kindEditor = Editor(org, QStringLiteral("OrganisationsTypeID"));
    ASSERT_TRUE(kindEditor);
    auto *kinds = qobject_cast<QComboBox *>(kindEditor);
    if (!kinds)
        kinds = kindEditor->findChild<QComboBox *>();
    ASSERT_TRUE(kinds);
    kinds->showPopup();
    Settle();
    kinds->hidePopup();
    QStringList offered;
    for (int i = 0; i < kinds->count(); ++i)
        offered << kinds->itemText(i).trimmed();
    for (const char *kind : {"Customer", "Supplier", "Distributor", "Carrier"})
        EXPECT_TRUE(offered.contains(QString::fromLatin1(kind)))
            << kind << " not in " << offered.join(u'|').toStdString();
    ClickButton(QStringLiteral("Cancel"), org);
}

// The stock count's "full or cycle" chooser shows each choice whole and has a Cancel that changes
// nothing; a choice taken changes the count's type, and its window shows the new type.
TEST_F(ProgramChoices, AChooserShowsItsChoicesWholeAndCanBeCancelled)
{
    const QDate day(2026, 3, 2);
    Side().Exec(QStringLiteral("INSERT INTO \"StockCounts\" (\"ID\", \"DateDone\", \"StockCountsTypeID\") "
                               "VALUES (8300001, :D, 847498)"),
                {{QStringLiteral("D"), day}});
    TvqBusinessObject *counts = BusinessObjectByName(QStringLiteral("StockCounts"));
    ASSERT_TRUE(counts);
    counts->SetID(8300001);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("StockCounts"));
    ASSERT_TRUE(form);
    const auto storedType = [this] {
        return Value(
                   QStringLiteral("SELECT \"StockCountsTypeID\" FROM \"StockCounts\" WHERE \"ID\" = 8300001"))
            .toInt();
    };
    const QString action = QStringLiteral("Set Stock Count To Full Or Cycle");
    struct TChoice
    {
        const char *Name;
        const char *Button; // what closes the chooser
        int Type;           // the count's type afterwards
    } choices[] = {{"cancelled", "Cancel", 847498}, {"full count", "OK", 847497}};
    for (const TChoice &c : choices) {
        SCOPED_TRACE(c.Name);
        QStringList cut, options;
        bool cancel = false;
        WithWindowsShown(
            [&] {
                TriggerOpened({QStringLiteral("Actions"), action}, form);
            },
            [&](QWidget *aModal) {
                if (auto *box = qobject_cast<QMessageBox *>(aModal)) {
                    box->button(QMessageBox::Yes)->click();
                    return;
                }
                Screenshot(QStringLiteral("chooser"), aModal);
                const QList<QRadioButton *> radios = aModal->findChildren<QRadioButton *>();
                for (QRadioButton *r : radios) {
                    options << r->text();
                    if (r->width() < r->sizeHint().width())
                        cut << r->text();
                }
                if (!radios.isEmpty())
                    radios.first()->click();
                for (QPushButton *b : aModal->findChildren<QPushButton *>())
                    if (Plain(b->text()) == QLatin1String("Cancel"))
                        cancel = true;
                for (QPushButton *b : aModal->findChildren<QPushButton *>()) {
                    if (Plain(b->text()) == QLatin1String(c.Button)) {
                        b->click();
                        break;
                    }
                }
            });
        Settle();
        EXPECT_EQ(options.size(), 2) << options.join(u'|').toStdString();
        EXPECT_TRUE(options.value(0).contains(QStringLiteral("\"FULL PHYSICAL\"")))
            << options.value(0).toStdString();
        EXPECT_TRUE(cut.isEmpty()) << "cut: " << cut.join(u'|').toStdString();
        EXPECT_TRUE(cancel) << "the chooser has no Cancel";
        EXPECT_EQ(storedType(), c.Type);
        QWidget *typeEditor = Editor(form, QStringLiteral("StockCountsTypeID"));
        ASSERT_TRUE(typeEditor);
        auto *shown = qobject_cast<QComboBox *>(typeEditor);
        if (!shown)
            shown = typeEditor->findChild<QComboBox *>();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->currentText().trimmed(),
                  c.Type == 847497 ? QStringLiteral("FULL PHYSICAL") : QStringLiteral("CYCLE"));
    }
}

// The flag on an invoice's window makes a CI record only when the user says yes.
TEST_F(ProgramChoices, TheCIFlagAsksBeforeItMakesARecord)
{
    Side().Exec(
        QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (8300100, 'Choices deli')"));
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (8300100)"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\") VALUES (8300200, 8300100)"));
    TvqBusinessObject *invoices = BusinessObjectByName(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(invoices);
    invoices->SetID(8300200);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoices"));
    ASSERT_TRUE(form);
    const auto records = [this] {
        return Value(QStringLiteral("SELECT COUNT(*) FROM \"CIS\" WHERE \"LinkTable\" = 'SalesInvoices' AND "
                                    "\"LinkID\" = 8300200"))
            .toInt();
    };
    const struct
    {
        bool Yes;
        int Records;
    } answers[] = {{false, 0}, {true, 1}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.Yes ? "yes" : "no");
        const qsizetype before = Responder.AskedOf(TvqDialogKind::Check).size();
        Responder.AnswerFor(TvqDialogKind::Check, a.Yes);
        ClickButton(QStringLiteral("Add CI"), form);
        Responder.ClearAnswers();
        const QList<TvqDialogRequest> asked = Responder.AskedOf(TvqDialogKind::Check);
        ASSERT_EQ(asked.size(), before + 1) << "the flag asked nothing";
        EXPECT_TRUE(asked.last().Text.startsWith(QStringLiteral("Add a CI record for")))
            << asked.last().Text.toStdString();
        EXPECT_EQ(records(), a.Records);
    }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}

// F1 with no help server set, and with one that takes no connection, says at once that help
// cannot be reached: no "connecting" notice holds the user first.
class HelpWithoutServer : public ProgramChoices, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(HelpWithoutServer, SaysSoAtOnce)
{
    {
        QSettings settings;
        settings.setValue(QStringLiteral("Help/ServerAddress"), QString::fromLatin1(GetParam()));
        settings.sync();
    }
    Side().Exec(QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (8300300, 'Help oats')"));
    TvqBusinessObject *products = BusinessObjectByName(QStringLiteral("Products"));
    ASSERT_TRUE(products);
    products->SetID(8300300);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("Products"));
    ASSERT_TRUE(form);
    QWidget *name = Editor(form, QStringLiteral("Name"));
    ASSERT_TRUE(name);
    QApplication::setActiveWindow(form->window());
    name->setFocus();
    Settle();
    const qsizetype before = Responder.Asked.size();
    QElapsedTimer took;
    took.start();
    QTest::keyClick(name, Qt::Key_F1);
    const qint64 ms = took.elapsed();
    Settle();
    QStringList said;
    for (qsizetype i = before; i < Responder.Asked.size(); ++i)
        said << Responder.Asked[i].Text;
    const QString notConnected =
        QStringLiteral("Sorry, it has not been possible to connect to the On-line Help Database for Brevan\r"
                       "Please try again when you have an internet connection");
    EXPECT_TRUE(said.contains(notConnected)) << said.join(u'\n').toStdString();
    for (const QString &text : said)
        EXPECT_FALSE(text.startsWith(QStringLiteral("Connecting to the Web-database"))) << text.toStdString();
    EXPECT_LT(ms, 5000);
}

// Nothing set; an address where nothing listens.
INSTANTIATE_TEST_SUITE_P(Help, HelpWithoutServer, ::testing::Values("", "127.0.0.2"), [](const auto &aInfo) {
    return aInfo.index == 0 ? std::string("not_set") : std::string("refused");
});
