// The program's start-up as RunProgram does it (StartProgramLayers): every member of every seam is
// filled, save the few named below with their reason; every resource kind a later layer shows has
// its view, and every component a dashboard may hold has its maker. The members are listed from the
// layers' headers at build time (list_seam_members.cpp), so a new one is checked without being named.
#include "app/uProgramMain.h"
#include "data/uDataHooks.h"
#include "views/uDashboards.h"
// Every header that declares a seam's accessor.
#include "SeamHeaders.inc"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct TMember
{
    const char *Name;
    bool Set;
};

// A hook is filled when it is callable; a table or list, when it holds something.
template <typename T> bool Filled(const T &aMember)
{
    if constexpr (requires { aMember.isEmpty(); })
        return !aMember.isEmpty();
    else
        return bool(aMember);
}

// Every member of every seam, as the structs declare them.
QList<TMember> SeamMembers()
{
#define SEAM_MEMBER(name, member) TMember{name, Filled(member)},
    return {
#include "SeamMembers.inc"
    };
#undef SEAM_MEMBER
}

// Members the program leaves unset on purpose.
const QHash<QString, QString> &Unset()
{
    static const QHash<QString, QString> reasons = {
        {QStringLiteral("MailSeam().SmtpRulePort"),
         QStringLiteral(
             "the port whose TLS rule applies is the port itself, except for the tests' mail peers")},
        {QStringLiteral("MailSeam().Pop3RulePort"),
         QStringLiteral(
             "the port whose TLS rule applies is the port itself, except for the tests' mail peers")},
        {QStringLiteral("InputFormModalRunner()"),
         QStringLiteral(
             "the program shows its dialogs itself; a test's runner works them in place of a person")},
        {QStringLiteral("TerminateApplicationRunner()"),
         QStringLiteral("the program's end quits the event loop itself; a test's stand-in keeps its loop")},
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

// The list is read from the headers: members once forgotten by a list kept by hand are in it.
TEST_F(ProgramWiring, TheListIsEveryMemberTheHeadersDeclare)
{
    QStringList names;
    for (const TMember &m : SeamMembers())
        names << QString::fromLatin1(m.Name);
    for (const char *member :
         {"DataSeam().LoggedOn", "FormsSeam().RebuildViewEntities", "FormsSeam().FollowSchedulerDay",
          "TvqDataGrid::MemoViewer()", "DataSeam().MessageLog.LogSQLError", "HtmlEditorWindowMaker()"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(member))) << member << " is not listed";
    EXPECT_EQ(names.removeDuplicates(), 0);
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
