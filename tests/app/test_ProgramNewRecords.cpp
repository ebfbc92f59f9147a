// New records as a person starts them from a record's window in the running program: a child
// record from the "New Items" menu, and a customer's discount row from an invoice line's record
// actions. Nothing is written until the user posts, and a refused post names the missing field.
#include "tests/app/program_fixture.h"

#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "forms/uFrameworkForms.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Exception.h"

#include <QFontMetrics>
#include <QToolButton>

namespace {

using ProgramNewRecords = TProgramTest;

const int ProductID = 8100001;

struct TChildCase
{
    const char *Child;
    const char *MissingField; // as the refusal names it
};

} // namespace

// Each child twice from the product's "New Items": the record being made stays unwritten (the
// second use shows it again) and its post without the required field is refused in words; a file
// note given its name is written by the post, once.
TEST_F(ProgramNewRecords, ANewChildRecordIsWrittenOnlyByTheUsersPost)
{
    Side().Exec(
        QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, 'New records oats')"),
        {{QStringLiteral("ID"), ProductID}});
    const TChildCase cases[] = {{"AllergenRiskItems", "Allergen Risks ID"},
                                {"PhysicalParameterItems", "Physical Parameters ID"},
                                {"FileNotes", "File Name"}};
    TvqBusinessObject *products = BusinessObjectByName(QStringLiteral("Products"));
    ASSERT_TRUE(products);
    products->SetID(ProductID);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("Products"));
    ASSERT_TRUE(form);
    Screenshot(QStringLiteral("products-form"), form->window());
    for (const TChildCase &c : cases) {
        const QString child = QString::fromLatin1(c.Child);
        SCOPED_TRACE(c.Child);
        const auto rows = [&] {
            return Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(child)).toInt();
        };
        const int before = rows();
        TvqBusinessObject *bo = BusinessObjectByName(child);
        ASSERT_TRUE(bo);
        for (int use = 1; use <= 2; ++use) {
            TriggerOpened({QStringLiteral("New Items"), QStringLiteral("Add new ") + child}, form);
            EXPECT_EQ(bo->State(), dsInsert) << "use " << use;
            EXPECT_EQ(rows(), before) << "use " << use << ": written before the user's post";
        }
        EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
        TvqBusObjForm *childForm = EditForm(child);
        ASSERT_TRUE(childForm && childForm->isVisible());
        if (child == QLatin1String("AllergenRiskItems"))
            Screenshot(QStringLiteral("new-") + child, childForm->window());
        QToolButton *post = ToolButton(QStringLiteral("Post"), childForm);
        ASSERT_TRUE(post);
        try {
            post->click();
            ADD_FAILURE() << "posted without its " << c.MissingField;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Please fill in \"%1\": this record cannot be saved without it.")
                          .arg(QString::fromLatin1(c.MissingField)));
        }
        EXPECT_EQ(bo->State(), dsInsert);
        EXPECT_EQ(rows(), before);
        if (child != QLatin1String("FileNotes")) {
            bo->Cancel();
            continue;
        }
        // Given its name, the user's post writes the one note.
        QWidget *name = Editor(childForm, QStringLiteral("FileName"));
        ASSERT_TRUE(name);
        Type(name, QStringLiteral("oats-spec.pdf"));
        ClickButton(QStringLiteral("Post"), childForm);
        EXPECT_EQ(bo->State(), dsBrowse);
        EXPECT_EQ(rows(), before + 1);
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"FileNotes\" WHERE \"LinkTable\" = 'Products' "
                                       "AND \"LinkID\" = :ID AND \"FileName\" = 'oats-spec.pdf'"),
                        {{QStringLiteral("ID"), ProductID}})
                      .toInt(),
                  1);
    }
}

// "Add New Products And Discounts For This Customer" on an invoice line, twice: the customer's
// discount row is started for the invoice's customer with the customer's discount, shown in its
// window, and written by the user's post alone.
TEST_F(ProgramNewRecords, ACustomersDiscountRowStartsFromTheInvoiceLine)
{
    const int customer = 8100100, invoice = 8100200, line = 8100300;
    Side().Exec(
        QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, 'New records oats')"),
        {{QStringLiteral("ID"), ProductID}});
    Side().Exec(
        QStringLiteral("INSERT INTO \"Organisations\" (\"ID\", \"Name\") VALUES (:ID, 'New records deli')"),
        {{QStringLiteral("ID"), customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\", \"SalesDiscount\") VALUES (:ID, 7.5)"),
                {{QStringLiteral("ID"), customer}});
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\", \"CustomersID\") VALUES (:ID, :C)"),
                {{QStringLiteral("ID"), invoice}, {QStringLiteral("C"), customer}});
    Side().Exec(
        QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\", \"ProductsID\", "
                       "\"QtyOrdered\") VALUES (:ID, :I, :P, 2)"),
        {{QStringLiteral("ID"), line}, {QStringLiteral("I"), invoice}, {QStringLiteral("P"), ProductID}});
    const auto rows = [this] {
        return Value(QStringLiteral("SELECT COUNT(*) FROM \"CustomerProducts\"")).toInt();
    };
    const int before = rows();

    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    TvqBusinessObject *discounts = BusinessObjectByName(QStringLiteral("CustomerProducts"));
    ASSERT_TRUE(items && discounts);
    items->SetID(line);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(form);
    for (int use = 1; use <= 2; ++use) {
        SCOPED_TRACE(use);
        TriggerOpened(
            {QStringLiteral("Actions"), QStringLiteral("Add New Products And Discounts For This Customer")},
            form);
        EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
        EXPECT_EQ(discounts->State(), dsInsert);
        EXPECT_EQ(rows(), before) << "written before the user's post";
        ASSERT_TRUE(discounts->FieldByName(QStringLiteral("CustomersID")));
        EXPECT_EQ(discounts->FieldByName(QStringLiteral("CustomersID"))->AsInteger(), customer);
        EXPECT_DOUBLE_EQ(discounts->FieldByName(QStringLiteral("Discount"))->AsFloat(), 7.5);
    }
    TvqBusObjForm *discountForm = EditForm(QStringLiteral("CustomerProducts"));
    ASSERT_TRUE(discountForm && discountForm->isVisible());
    Screenshot(QStringLiteral("new-customer-discount"), discountForm->window());
    ClickButton(QStringLiteral("Post"), discountForm);
    EXPECT_EQ(discounts->State(), dsBrowse);
    EXPECT_EQ(rows(), before + 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"CustomerProducts\" WHERE \"CustomersID\" = :C"),
                    {{QStringLiteral("C"), customer}})
                  .toInt(),
              1);
}

// On a line of an invoice that has no customer yet, the action says so and starts no row.
TEST_F(ProgramNewRecords, ADiscountRowForAnInvoiceWithoutCustomerIsRefusedInWords)
{
    const int invoice = 8100201, line = 8100301;
    Side().Exec(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"ID\") VALUES (:ID)"),
                {{QStringLiteral("ID"), invoice}});
    Side().Exec(
        QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"ID\", \"SalesInvoicesID\") VALUES (:ID, :I)"),
        {{QStringLiteral("ID"), line}, {QStringLiteral("I"), invoice}});
    TvqBusinessObject *items = BusinessObjectByName(QStringLiteral("SalesInvoiceItems"));
    TvqBusinessObject *discounts = BusinessObjectByName(QStringLiteral("CustomerProducts"));
    ASSERT_TRUE(items && discounts);
    items->SetID(line);
    Settle();
    TvqBusObjForm *form = EditForm(QStringLiteral("SalesInvoiceItems"));
    ASSERT_TRUE(form);
    const int before = Value(QStringLiteral("SELECT COUNT(*) FROM \"CustomerProducts\"")).toInt();
    for (int use = 1; use <= 2; ++use) {
        const qsizetype said = Said().size();
        TriggerOpened(
            {QStringLiteral("Actions"), QStringLiteral("Add New Products And Discounts For This Customer")},
            form);
        EXPECT_EQ(
            Said().mid(said),
            QStringList{QStringLiteral(
                "Selected Item does not yet have a \"Customer\" selected, please amend the Sales-Invoice")});
        EXPECT_NE(discounts->State(), dsInsert);
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM \"CustomerProducts\"")).toInt(), before);
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}

// The product's "Specifications" drop button, added beside the standard buttons of its window,
// draws its caption, so a person finds it without its hint; it still drops its menu.
TEST_F(ProgramNewRecords, TheProductsSpecificationsButtonDrawsItsCaption)
{
    Side().Exec(
        QStringLiteral("INSERT INTO \"Products\" (\"ID\", \"Name\") VALUES (:ID, 'New records oats')"),
        {{QStringLiteral("ID"), ProductID}});
    TvqBusinessObject *products = BusinessObjectByName(QStringLiteral("Products"));
    ASSERT_TRUE(products);
    for (int use = 1; use <= 2; ++use) {
        products->SetID(ProductID);
        Settle();
        TvqBusObjForm *form = EditForm(QStringLiteral("Products"));
        ASSERT_TRUE(form);
        QToolButton *button = ToolButton(QStringLiteral("Specifications"), form);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << "use " << use;
        EXPECT_GE(button->width(),
                  QFontMetrics(button->font()).horizontalAdvance(QStringLiteral("Specifications")));
        EXPECT_TRUE(button->parentWidget()->rect().contains(button->geometry()));
        if (use == 1)
            Screenshot(QStringLiteral("products-toolbar"), button->parentWidget());
        // Its menu drops: the completion check's window opens, closed unanswered.
        bool checked = false;
        Drivers << [&checked](QDialog &) {
            checked = true;
            return int(QDialog::Rejected);
        };
        TriggerOpened({QStringLiteral("Specifications"), QStringLiteral("Check Product Completion")}, form);
        EXPECT_TRUE(checked);
        Settle(100);
        EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
        form->close();
        Settle();
    }
}
