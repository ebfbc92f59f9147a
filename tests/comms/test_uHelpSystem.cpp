// The help items against the server: PDF files for a list of IDs, refused lists, a page with and
// without children (joined in their order, into a folder made on first use), and the table of
// contents' rules for hidden, website and index items by the application's title.
#include "comms/uHelpSystem.h"

#include "comms/uCommsHooks.h"
#include "controls/uControlsHooks.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uFormsHooks.h"
#include "tests/controls/editors_fixture.h"
#include "views/uReports.h"
#include "views/uViewsHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class HelpItems : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartControls();
        StartForms();
        StartViews();
        StartComms();
        Side().Exec(QStringLiteral("DELETE FROM \"HelpItems\""));
        if (!BusinessObjectByName(QStringLiteral("HelpItems")))
            BusinessObjectList()->CreateNormalBO(QStringLiteral("HelpItems"));
        BO = BusinessObjectByName(QStringLiteral("HelpItems"));
        ASSERT_TRUE(Reports.isValid());
        OldPath = ReportsList()->ReportPath();
        // A folder below one that does not exist yet: the whole path is made.
        ReportsList()->SetReportPath(Reports.filePath(QStringLiteral("not/yet/there/")));
    }
    void TearDown() override
    {
        ReportsList()->SetReportPath(OldPath);
        BusinessObjectList()->FreeBOs();
        TEditorsTest::TearDown();
    }
    void AddItem(int aID, const QString &aContent, int aParentID = 0, int aOrder = 1,
                 const QString &aTitle = {}, const QString &aTags = {})
    {
        Side().Exec(
            QStringLiteral("INSERT INTO \"HelpItems\" (\"ID\", \"ParentID\", \"Order\", \"Title\", "
                           "\"Content\", \"TagsList\") VALUES (%1, %2, %3, %4, %5, %6)")
                .arg(aID)
                .arg(aParentID)
                .arg(aOrder)
                .arg(Side().QuoteLiteral(aTitle.isEmpty() ? QStringLiteral("Page %1").arg(aID) : aTitle),
                     Side().QuoteLiteral(aContent), Side().QuoteLiteral(aTags)));
    }
    THelpItemsFF *Open(int aID)
    {
        BO->SetID(aID);
        auto *form = qobject_cast<THelpItemsFF *>(BO->HolderForm());
        EXPECT_TRUE(form && form->isVisible());
        return form;
    }
    QString Pdf(int aID) const
    {
        return Reports.filePath(QStringLiteral("not/yet/there/PDFs/HelpItems/%1.pdf").arg(aID));
    }
    static QString PdfText(const QString &aFile)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {aFile, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    TvqBusinessObject *BO = nullptr;
    QTemporaryDir Reports;
    QString OldPath;
};

TEST_F(HelpItems, EachIDOfTheListGetsItsOwnFile)
{
    AddItem(12, QStringLiteral("<p>Twelve apples</p>"));
    AddItem(15, QStringLiteral("<p>Fifteen pears</p>"));
    THelpItemsFF *form = Open(12);
    ASSERT_TRUE(form);
    Responder.Answer(QStringLiteral("12, 15")).Answer(1);
    form->PDFsForIDListClick();
    EXPECT_TRUE(PdfText(Pdf(12)).contains(QLatin1String("Twelve apples")));
    EXPECT_TRUE(PdfText(Pdf(15)).contains(QLatin1String("Fifteen pears")));
    EXPECT_EQ(Messages().value(0), QStringLiteral("Complete: 2 IDs used to create PDF File(s)"));
}

TEST_F(HelpItems, AListWithLettersIsRefusedAndWritesNothing)
{
    AddItem(12, QStringLiteral("<p>Twelve</p>"));
    THelpItemsFF *form = Open(12);
    ASSERT_TRUE(form);
    for (const char *entry : {"12, x", "12; 15", "1 OR 1=1"}) {
        SCOPED_TRACE(entry);
        EXPECT_TRUE(THelpItemsFF::IDList(QString::fromLatin1(entry)).isEmpty());
    }
    Responder.Answer(QStringLiteral("12, x"));
    form->PDFsForIDListClick();
    EXPECT_EQ(Messages().value(0),
              QStringLiteral("No records returned for these \"ID\" values, cannot continue"));
    EXPECT_FALSE(QFile::exists(Pdf(12)));
}

TEST_F(HelpItems, APageIsJoinedWithItsChildrenInTheirOrder)
{
    AddItem(20, QStringLiteral("<p>Lonely</p>"));
    AddItem(30, QStringLiteral("<p>Parent</p>"));
    AddItem(31, QStringLiteral("<p>Second</p>"), 30, 2);
    AddItem(32, QStringLiteral("<p>First</p>"), 30, 1);
    THelpItemsFF *lonely = Open(20);
    ASSERT_TRUE(lonely);
    lonely->PDFForRecordAndChildrenClick();
    EXPECT_FALSE(QFile::exists(Pdf(20)));
    THelpItemsFF *parent = Open(30);
    ASSERT_TRUE(parent);
    parent->PDFForRecordAndChildrenClick();
    const QString text = PdfText(Pdf(30));
    EXPECT_TRUE(text.contains(QLatin1String("Parent")));
    EXPECT_LT(text.indexOf(QLatin1String("Parent")), text.indexOf(QLatin1String("First")));
    EXPECT_LT(text.indexOf(QLatin1String("First")), text.indexOf(QLatin1String("Second")));
}

TEST_F(HelpItems, TheContentsFollowTheTagRulesOfTheApplication)
{
    AddItem(40, QStringLiteral("<p>x</p>"), 0, 1, QStringLiteral("Plain"));
    AddItem(41, QStringLiteral("<p>x</p>"), 0, 2, QStringLiteral("Hidden here"),
            QStringLiteral("hidden, halden test"));
    AddItem(42, QStringLiteral("<p>x</p>"), 0, 3, QStringLiteral("Hidden elsewhere"),
            QStringLiteral("HIDDEN, Other"));
    AddItem(43, QStringLiteral("<p>x</p>"), 0, 4, QStringLiteral("Web"), QStringLiteral("website"));
    AddItem(44, QString(), 0, 5, QStringLiteral("Full Help Index"));
    AddItem(45, QString(), 40, 1, QStringLiteral("Child"));
    struct TCase
    {
        const char *Title;
        QList<int> Shown;
    };
    const TCase cases[] = {
        {"Halden Test", {40, 41, 45}},
        {"", {40, 45}},
        {"The BrevanBilling Suite", {40, 41, 42, 43, 44, 45}},
    };
    const QString oldTitle = QCoreApplication::applicationName();
    const auto restore = qScopeGuard([oldTitle] { QCoreApplication::setApplicationName(oldTitle); });
    QWidget holder;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        QCoreApplication::setApplicationName(QString::fromLatin1(c.Title));
        TvqHelpTree tree(&holder);
        tree.Refresh();
        QList<int> shown;
        for (const QModelIndex &i : tree.Model()->AllNodes())
            shown << tree.Model()->Node(i)->BOID;
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.Shown);
    }
    // Pages with content and empty ones look different; children sit under their parent.
    QCoreApplication::setApplicationName(QStringLiteral("Halden Test"));
    TvqHelpTree tree(&holder);
    tree.Refresh();
    EXPECT_EQ(tree.Model()->Node(tree.FindNode(QStringLiteral("x40")))->StateID, 46);
    EXPECT_EQ(tree.Model()->Node(tree.FindNode(QStringLiteral("x45")))->StateID, 274);
    EXPECT_EQ(tree.FindNode(QStringLiteral("x45")).parent(), tree.FindNode(QStringLiteral("x40")));
}

} // namespace
