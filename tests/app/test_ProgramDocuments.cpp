// The firm's documents reached as a person reaches them: the running program's "Sales Invoices"
// tile, the order opened from its grid, "Save As PDF" (the document picked) and "Email Credit Note"
// of its "Actions" menu; the file each noted is read back with pdftotext and checked for the facts each page
// and the document must show, from the records the test stored.
#include "tests/app/road_fixture.h"

#include "data/uSystemDB.h"
#include "forms/uFrameworkForms.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <map>

namespace {

// Rounds to two decimals, halves away from zero: 3.9375 becomes 393.75, then 394, then 3.94. The
// expected sums rest on this, so it has to round as the printed documents do.
double Pence(double aValue)
{
    return std::round(aValue * 100) / 100;
}

// Runs pdftotext and returns what it prints, with a form feed ending each page.
QString PdfLayoutText(const QString &aFileName)
{
    // The -layout option keeps the cells of a table row on one text line, which HasLine depends
    // on, and the final "-" sends the text to standard output.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), aFileName, QStringLiteral("-")});
    // A missing program, a run over 60 seconds and a non-zero exit all give the marker text. It
    // holds no form feed, so the caller counts one page and stops at its two-page check with the
    // marker in the message.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One printed line holding the parts in order, blanks between them.
bool HasLine(const QString &aText, const QStringList &aParts)
{
    // Escaping makes the dot of "2.50" and the brackets of "(SSC1)" match literally.
    QStringList escaped;
    for (const QString &part : aParts)
        escaped << QRegularExpression::escape(part);
    // A blank or a line edge must stand on both sides, so a part "1" is not found inside "1.125".
    // The separators exclude the newline, so a match cannot run over two lines.
    return aText.contains(QRegularExpression(QStringLiteral("(?:^|[ \\t])") +
                                                 escaped.join(QStringLiteral("[ \\t]+")) +
                                                 QStringLiteral("(?:[ \\t]|$)"),
                                             QRegularExpression::MultilineOption));
}

} // namespace

class ProgramDocuments : public TRoadDayTest
{
  protected:
    // One order line as stored, kept to work out the expected totals; Rate is the VAT percentage
    // of its product.
    struct TLine
    {
        double Qty, Price, Rate;
    };
    // A customer with its address, two products (20 % and 0 %), and an order of 45 lines sent on
    // 3 March, stored behind the program's back; the firm's address and VAT number as the office
    // keeps them.
    int StoredOrder()
    {
        const int org = Value(QStringLiteral("INSERT INTO \"Organisations\" (\"Name\", \"OrgCode\") VALUES "
                                             "('Harbour Deli', 'HARB01') RETURNING \"ID\""))
                            .toInt();
        // The ASSERT macros need a void function, so this helper only notes a failure, and the
        // test asserts the returned order ID.
        EXPECT_GT(org, 0);
        // The customer row takes the organisation's own ID, which the order then uses as
        // CustomersID.
        Side().Exec(QStringLiteral("INSERT INTO \"Customers\" (\"ID\") VALUES (:ID)"), {{"ID", org}});
        Side().Exec(
            QStringLiteral("INSERT INTO \"EmailAddresses\" (\"LinkTable\", \"LinkID\", \"Email\") VALUES "
                           "('Organisations', :ID, 'accounts@harbourdeli.example')"),
            {{"ID", org}});
        Side().Exec(QStringLiteral("INSERT INTO \"Addresses\" (\"LinkTable\", \"LinkID\", \"StreetDetails\", "
                                   "\"TownCity\", \"PostCode\") VALUES ('Organisations', :ID, '9 Harbour "
                                   "Walk', 'Whitby', 'YO21 3PN'), ('Organisations', 11004, '12 Quay Street', "
                                   "'Marrick', 'MR1 2TT')"),
                    {{"ID", org}});
        SysIni()->WriteString(QStringLiteral("HDCompany"), QStringLiteral("VATNumber"),
                              QStringLiteral("GB 123 4567 89"), false);
        QList<int> products;
        // The order of the two products matters: index 0 is the 20 % one and index 1 the 0 % one,
        // matching the parity used for the order lines below.
        for (const auto &[name, code, rate] :
             {std::tuple{"Sea Salt Crackers", "SSC1", 20.0}, std::tuple{"Rolled Oats 1 kg", "OAT1", 0.0}}) {
            const int product =
                Value(QStringLiteral("INSERT INTO \"Products\" (\"Name\", \"ProdCode\", \"StatusID\") "
                                     "VALUES (:N, :C, 10451) RETURNING \"ID\""),
                      {{"N", QString::fromLatin1(name)}, {"C", QString::fromLatin1(code)}})
                    .toInt();
            EXPECT_GT(product, 0);
            // The product's own price of 1 differs from the order lines' prices, so a document
            // that printed it instead would fail the row checks.
            Side().Exec(QStringLiteral("INSERT INTO \"SalesDetails\" (\"ID\", \"SalePrice\", \"VATRate\") "
                                       "VALUES (:ID, 1, :R)"),
                        {{"ID", product}, {"R", rate}});
            products << product;
        }
        const int order =
            Value(QStringLiteral("INSERT INTO \"SalesInvoices\" (\"CustomersID\", \"DateSent\") "
                                 "VALUES (:C, '2026-03-03') RETURNING \"ID\""),
                  {{"C", org}})
                .toInt();
        EXPECT_GT(order, 0);
        for (int i = 0; i < 45; ++i) {
            const TLine l{1 + (i % 4) * 0.125, 2.5 + i % 3, i % 2 ? 0.0 : 20.0};
            Side().Exec(
                QStringLiteral("INSERT INTO \"SalesInvoiceItems\" (\"SalesInvoicesID\", \"ProductsID\", "
                               "\"QtyOrdered\", \"QtySent\", \"SalePrice\") VALUES (:ID, :P, :Q, :Q2, :S)"),
                {{"ID", order}, {"P", products[i % 2]}, {"Q", l.Qty}, {"Q2", l.Qty}, {"S", l.Price}});
            Lines << l;
        }
        return order;
    }
    // Filled by StoredOrder, which appends; a second call in one test would double the expected
    // totals.
    QList<TLine> Lines;
};

TEST_F(ProgramDocuments, TheOrdersInvoiceProformaAndCreditNoteShowEveryFactOnEveryPage)
{
    const int order = StoredOrder();
    ASSERT_GT(order, 0);
    // The documents print FMID after "SI-", not the ID the order is stored under.
    const int number =
        Value(QStringLiteral("SELECT \"FMID\" FROM \"SalesInvoices\" WHERE \"ID\" = :ID"), {{"ID", order}})
            .toInt();
    TvqBusObjForm *form =
        OpenFromGrid(QStringLiteral("SalesInvoices"), QStringLiteral("Sales Invoices"), order);
    ASSERT_TRUE(form);
    // The rates are assigned constants, never calculated, so they work as exact map keys.
    std::map<double, double> byRate;
    // Each line is rounded before it is added: the 20 % lines come to 90.18, where unrounded
    // values would give 90.125.
    for (const TLine &l : Lines)
        byRate[l.Rate] += Pence(l.Qty * l.Price);
    double net = 0, vat = 0;
    for (const auto &[rate, sum] : byRate) {
        net += sum;
        // VAT is rounded once per rate, on that rate's sum: 20 % of 90.18 is 18.036, so 18.04.
        // With 96.00 at 0 %, net is 186.18 and the total 204.22.
        vat += Pence(sum * rate / 100);
    }
    // The invoice and the proforma as files of the order; the credit note as the e-mail's file.
    for (const auto &[path, answer, kind, numberLine] :
         {std::tuple{QStringLiteral("Save As PDF"), QStringLiteral("Sales Invoice"),
                     QStringLiteral("INVOICE"), QStringLiteral("Invoice: SI-")},
          std::tuple{QStringLiteral("Save As PDF"), QStringLiteral("Proforma Invoice"),
                     QStringLiteral("PROFORMA INVOICE"), QStringLiteral("Proforma invoice: SI-")},
          std::tuple{QStringLiteral("Email Credit Note"), QString(), QStringLiteral("CREDIT NOTE"),
                     QStringLiteral("Credit note: SI-")}}) {
        SCOPED_TRACE(kind.toStdString());
        // An empty answer marks the e-mail round, which is answered yes twice; the other rounds
        // answer with the name of the document to pick.
        if (answer.isEmpty())
            Responder.Answer(true).Answer(true);
        else
            Responder.Answer(answer);
        TriggerOpened({QStringLiteral("Actions"), path}, form);
        Responder.ClearAnswers();
        Settle();
        // Each round notes another file against the same order, so the newest must come first or
        // an earlier document would be checked again.
        const QString file =
            Value(QStringLiteral("SELECT \"FileName\" FROM \"FileNotes\" WHERE \"LinkTable\" = "
                                 "'SalesInvoices' AND \"LinkID\" = :ID ORDER BY \"ID\" DESC"),
                  {{"ID", order}})
                .toString();
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        const QString text = PdfLayoutText(file);
        QStringList pages = text.split(u'\f');
        // The form feed after the last page leaves an empty piece, which would make the count in
        // "Page 1 of 2" wrong.
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        ASSERT_GE(pages.size(), 2) << text.toStdString();
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            // "INVOICE" is also part of "PROFORMA INVOICE", so the number line tells the two
            // apart: "Invoice: SI-" does not match "Proforma invoice: SI-", as the search is
            // case-sensitive.
            for (const QString &fact :
                 {kind, numberLine + QString::number(number), QStringLiteral("Harbour Deli"),
                  QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())})
                EXPECT_TRUE(pages[p].contains(fact)) << fact.toStdString() << "\n" << pages[p].toStdString();
            EXPECT_TRUE(HasLine(
                pages[p], {"Code", "Product", "Ordered", "Sent", "Price", "Disc %", "VAT %", "Net value"}))
                << pages[p].toStdString();
        }
        // These facts need to appear only once somewhere in the document, not on each page.
        for (const QString &fact :
             {QStringLiteral("Date: 03/03/2026"), QStringLiteral("9 Harbour Walk"),
              QStringLiteral("Whitby YO21 3PN"), QStringLiteral("HD Wholesale (UK) Ltd"),
              QStringLiteral("12 Quay Street, Marrick MR1 2TT"),
              QStringLiteral("VAT Reg No: GB 123 4567 89")})
            EXPECT_TRUE(text.contains(fact)) << fact.toStdString();
        // The first two stored lines, printed in the order of the headings; 1.125 at 3.50 is
        // 3.9375, shown as 3.94.
        EXPECT_TRUE(HasLine(text, {"SSC1", "Sea Salt Crackers (SSC1)", "1", "1", "2.50", "0", "20", "2.50"}));
        EXPECT_TRUE(
            HasLine(text, {"OAT1", "Rolled Oats 1 kg (OAT1)", "1.125", "1.125", "3.50", "0", "0", "3.94"}));
        // One summary row per rate with its net and VAT, such as "20%", "90.18", "18.04".
        for (const auto &[rate, sum] : byRate)
            EXPECT_TRUE(HasLine(text, {QString::number(rate) + u'%', QString::number(sum, 'f', 2),
                                       QString::number(Pence(sum * rate / 100), 'f', 2)}))
                << rate << "\n"
                << text.toStdString();
        EXPECT_TRUE(HasLine(text, {"Total", QString::number(Pence(net + vat), 'f', 2)}))
            << text.toStdString();
    }
    EXPECT_TRUE(FaultsSaid().isEmpty()) << FaultsSaid().join(u'\n').toStdString();
}
