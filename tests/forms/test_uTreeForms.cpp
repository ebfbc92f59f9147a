// The resources tree window's description panel against the real server: the names and texts of
// a resource are shown as text, whatever markup they hold.
#include "forms/uTreeForms.h"
#include "forms_fixture.h"
#include "tests/support/ServerFixture.h"

#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

class TreeForms : public TFormsDBTest
{
};

TEST_F(TreeForms, ResourceDescriptionShowsItsTextsAsText)
{
    Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"ID\" = 9301"));
    Side().Exec(QStringLiteral("DELETE FROM \"Types\" WHERE \"ID\" IN (9401, 9402)"));
    Side().Exec(
        QStringLiteral("INSERT INTO \"Types\" (\"ID\", \"Name\", \"LinkTable\", \"LinkField\") VALUES "
                       "(9401, 'Office <i>', 'Resources', 'LocationID'), "
                       "(9402, 'Grid & Co', 'Resources', 'ComponentID')"));
    Side().Exec(QStringLiteral("INSERT INTO \"Resources\" (\"ID\", \"Name\", \"LinkTable\", \"LocationID\", "
                               "\"ComponentID\", \"Description\") VALUES (9301, '<b>Sales</b>', "
                               "'People<br>', 9401, 9402, 'Totals < 5 & \"more\" <script>x</script>')"));
    TvqResourcesTreeForm form(nullptr);
    form.show();
    ASSERT_TRUE(form.PhotoDescriptionPanel);
    form.PhotoDescriptionPanel->Execute(9301);
    const QString shown = form.PhotoDescriptionPanel->Viewer->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>Sales</b> (Office <i>, Grid & Co)")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Linked to Entity: People<br>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Totals < 5 & \"more\" <script>x</script>")));
    form.close();
}

} // namespace
