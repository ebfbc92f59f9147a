// The program's start-up as RunProgram does it (StartProgramLayers): every member of every seam is
// filled, save the few named below with their reason; every resource kind a later layer shows has
// its view, and every component a dashboard may hold has its maker.
#include "app/uProgramMain.h"
#include "controls/uControlsHooks.h"
#include "data/uActivityLog.h"
#include "data/uDataHooks.h"
#include "forms/uApplicationForm.h"
#include "forms/uFormsHooks.h"
#include "forms/uGridForms.h"
#include "forms/uGrids.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/dataset/Guard.h"
#include "platform/mail/MailTransport.h"
#include "views/uDashboards.h"
#include "views/uViewsHooks.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct TMember
{
    const char *Name;
    bool Set;
};

#define MEMBER(expr)                                                                                         \
    TMember                                                                                                  \
    {                                                                                                        \
#expr, bool(expr)                                                                                    \
    }

// Every member of every seam, as the structs declare them.
QList<TMember> SeamMembers()
{
    const TPlatformSeam &platform = PlatformSeam();
    const TvqFoundationSeam &f = FoundationSeam();
    const TvqDataSeam &d = DataSeam();
    const TvqControlsSeam &c = ControlsSeam();
    const TvqFormsSeam &fo = FormsSeam();
    const TvqViewsSeam &v = ViewsSeam();
    const TvqBusinessObjectSeam &bo = BusinessObjectSeam();
    const TMailSeam &mail = MailSeam();
    return {
        MEMBER(platform.ShowError),
        MEMBER(platform.EngineErrorTriage),
        MEMBER(mail.SmtpRulePort),
        MEMBER(mail.Pop3RulePort),
        MEMBER(f.RowSource),
        MEMBER(f.InterfaceSettings),
        MEMBER(f.DatabaseFacts),
        MEMBER(f.ConnectionFacts),
        MEMBER(f.ResourceSQL),
        MEMBER(f.ListPicker),
        MEMBER(f.ApplicationHint),
        MEMBER(f.SaveableExchange),
        MEMBER(f.Toolbar.IsFrameworkForm),
        MEMBER(f.Toolbar.TagSearchMenu),
        MEMBER(f.Toolbar.MemoTableName),
        MEMBER(f.Toolbar.PickCommentsLinkedToTable),
        MEMBER(f.SearchTargets.Describe),
        MEMBER(f.SearchTargets.FindNext),
        MEMBER(f.SearchTargets.ReplaceSelection),
        MEMBER(f.ChartDefinitionLookup),
        MEMBER(f.ShortcutLinkServices.Exists),
        MEMBER(f.ShortcutLinkServices.Showing),
        MEMBER(f.ShortcutLinkServices.Close),
        MEMBER(f.ShortcutLinkServices.OpenUndocked),
        MEMBER(f.ShortcutLinkServices.ShowImage),
        MEMBER(f.SheetPopOut),
        MEMBER(bo.Exists),
        MEMBER(bo.ImageIndex),
        MEMBER(bo.IsExtension),
        MEMBER(bo.CurrentID),
        MEMBER(bo.FullNameFromID),
        MEMBER(bo.AddToRecentList),
        MEMBER(bo.CheckPostEverything),
        MEMBER(bo.TargetRecord),
        MEMBER(d.LogOnForm),
        MEMBER(d.FirstAdministratorForm),
        MEMBER(d.DBSettingsForm),
        MEMBER(d.SysRegSettingsForm),
        MEMBER(d.ProcedureResultWindow),
        MEMBER(d.LoggedOff),
        MEMBER(d.MessageLog.LogMessage),
        MEMBER(d.MessageLog.LogSQLError),
        MEMBER(d.MessageLogWindow.Show),
        MEMBER(d.MessageLogWindow.Save),
        MEMBER(d.MessageLogWindow.AddMenuItem),
        MEMBER(d.SearchForm),
        MEMBER(d.LiveQuery.AddCI),
        MEMBER(d.LiveQuery.AddTextFromTypes),
        MEMBER(d.LiveQuery.PrintRecordReport),
        MEMBER(d.HelpWindow),
        MEMBER(d.HelpMenuOfForm),
        MEMBER(d.ScriptTarget),
        MEMBER(d.WorkSurfaceRecord),
        MEMBER(d.ProcDataGrid),
        MEMBER(d.DBServices.FilterDialog),
        MEMBER(d.DBServices.QueryBuilder),
        MEMBER(d.DBServices.PickComment),
        MEMBER(d.DBServices.PickType),
        MEMBER(d.DBServices.CalendarEvents),
        MEMBER(d.DBServices.ShowTestSelection),
        MEMBER(d.ProcedureParamsForm),
        MEMBER(d.IniSettingsEditor),
        MEMBER(d.Scripts.BusObjExportForm),
        MEMBER(d.Scripts.AddSQLToEditor),
        MEMBER(d.BusinessObjectWindows.CreateEditForm),
        MEMBER(d.BusinessObjectWindows.CreateSearchForm),
        MEMBER(d.BusinessObjectWindows.Grid),
        MEMBER(d.BusinessObjectWindows.GridVisible),
        MEMBER(d.BusinessObjectWindows.Dashboard),
        MEMBER(d.BusinessObjectWindows.ForecastsEntryGrid),
        MEMBER(d.BusinessObjectWindows.DataExportView),
        MEMBER(d.SystemTables.ScriptViewer),
        MEMBER(d.SystemTables.TableEditor),
        MEMBER(d.SystemTables.DataViewer),
        MEMBER(d.SystemTables.TestSearches),
        MEMBER(d.SystemTables.TestAllSearches),
        MEMBER(d.SystemTables.TestAllResources),
        MEMBER(d.SystemTables.UpdateImage),
        MEMBER(d.SystemTables.ImageViewer),
        MEMBER(d.SystemTables.StaticTreeEditor),
        MEMBER(d.SystemTables.ObjectPropertiesEditor),
        MEMBER(d.SystemTables.ScriptEditor),
        MEMBER(d.SystemTables.ReportSQLChanged),
        MEMBER(d.SystemTables.OrderList),
        MEMBER(d.SystemTables.OpenUrl),
        MEMBER(!d.ApplicationCreationFiles.isEmpty()),
        MEMBER(c.OpenUrl),
        MEMBER(c.ShowImageViewer),
        MEMBER(c.InsertImage),
        MEMBER(c.UpdateImage),
        MEMBER(c.MakeDataGrid),
        MEMBER(c.ShowMemoForm),
        MEMBER(c.MakeHtmlEditor),
        MEMBER(c.MakeHtmlPanel),
        MEMBER(c.CheckListPicker),
        MEMBER(c.HtmlConverter.BOListToHTML),
        MEMBER(c.HtmlConverter.DatasetToHTML),
        MEMBER(c.RawDataGrid),
        MEMBER(c.SyntaxEditWindows.MakeDataGrid),
        MEMBER(c.SyntaxEditWindows.MakeDBSyntaxMemoForm),
        MEMBER(fo.MakeViewEntitiesPage),
        MEMBER(fo.AddToViewEntities),
        MEMBER(fo.AddActivityViewer),
        MEMBER(fo.LoadViewEntitiesSettings),
        MEMBER(fo.MakeScheduler),
        MEMBER(fo.ShowSchedulerColors),
        MEMBER(fo.MakeImagesViewGrid),
        MEMBER(fo.PasteImageFromClipboard),
        MEMBER(fo.MakeAllImagesGrid),
        MEMBER(fo.MakeUIDDashboard),
        MEMBER(fo.MakeDetailsViewer),
        MEMBER(fo.ShowDetails),
        MEMBER(fo.MakeDataUpdateForm),
        MEMBER(fo.MakeDBModeller),
        MEMBER(fo.MakeCSVImportUtility),
        MEMBER(fo.MakeDBManagementUtility),
        MEMBER(fo.UtilitySQLText),
        MEMBER(fo.ShowUtilitySQL),
        MEMBER(fo.MakeMessagesForm),
        MEMBER(fo.ShowInMessagesForm),
        MEMBER(fo.MakeCommunicationsTree),
        MEMBER(fo.MakeHelpSystemForm),
        MEMBER(ReportsHooks().SelectPrinter),
        MEMBER(ReportsHooks().AttachPageControl),
        MEMBER(GridFormReports().ReportName),
        MEMBER(GridFormReports().Preview),
        MEMBER(TvqDataGrid::ReportRunner()),
        MEMBER(v.HTMLPages.DatasetToHTMLWithLinks),
        MEMBER(v.HTMLPages.DatasetToHTMLWithLinksLinePerField),
        MEMBER(v.HTMLPages.LinksSQLToHTML),
        MEMBER(v.HTMLPages.ReturnImageData),
        MEMBER(v.HTMLPages.ReturnIconData),
        MEMBER(v.RunDashboard),
    };
}

// Members the program leaves unset on purpose.
const QHash<QString, QString> &Unset()
{
    static const QHash<QString, QString> reasons = {
        {QStringLiteral("mail.SmtpRulePort"),
         QStringLiteral(
             "the port whose TLS rule applies is the port itself, except for the tests' mail peers")},
        {QStringLiteral("mail.Pop3RulePort"),
         QStringLiteral(
             "the port whose TLS rule applies is the port itself, except for the tests' mail peers")},
    };
    return reasons;
}

class ProgramWiring : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { StartProgramLayers(); }
};

} // namespace

TEST_F(ProgramWiring, EverySeamMemberIsFilledByTheStart)
{
    QStringList unfilled;
    for (const TMember &m : SeamMembers()) {
        const QString name = QString::fromLatin1(m.Name);
        if (Unset().contains(name)) {
            EXPECT_FALSE(m.Set) << m.Name << " is named as left unset: " << Unset().value(name).toStdString();
            continue;
        }
        if (!m.Set)
            unfilled << name;
    }
    EXPECT_TRUE(unfilled.isEmpty()) << "filled by no start-up: " << unfilled.join(u' ').toStdString();
}

TEST_F(ProgramWiring, StartingTwiceFillsTheSameSeams)
{
    QStringList before;
    for (const TMember &m : SeamMembers())
        if (m.Set)
            before << QString::fromLatin1(m.Name);
    StartProgramLayers();
    QStringList after;
    for (const TMember &m : SeamMembers())
        if (m.Set)
            after << QString::fromLatin1(m.Name);
    EXPECT_EQ(before, after);
}

TEST_F(ProgramWiring, EveryResourceKindOfALaterLayerHasItsView)
{
    // "Tree", "Save CSV" and "Pascal Script Action" the resource runs itself; "Email PDF",
    // "Email CSV", "WorkSurface Item" and "Custom Resource" are never run as resources.
    const QStringList kinds = {"Grid",
                               "Cube",
                               "Chart",
                               "Report",
                               "Save PDF",
                               "Save Excel",
                               "Kanban Board",
                               "Dataviewer",
                               "WorkSurface",
                               "Calendar WorkSurface",
                               "Rapid Entry Grid"};
    QStringList missing;
    for (const QString &kind : kinds)
        if (!DataSeam().ResourceViews.value(kind))
            missing << kind;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u',').toStdString();
}

TEST_F(ProgramWiring, EveryComponentOfADashboardHasItsMaker)
{
    QStringList missing;
    for (const QString &component : {QStringLiteral("Chart"), QStringLiteral("Grid"), QStringLiteral("Cube"),
                                     QStringLiteral("Kanban Board"), QStringLiteral("Dataviewer")})
        if (!DashboardChildMakers().Makers.value(component))
            missing << component;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u',').toStdString();
}
