// The INI settings editor and the static-node editor: texts in and out, names with blanks kept,
// closing without a save, and the node editor's text read back by the trees.
#include "forms_fixture.h"

#include "data/uDataHooks.h"
#include "data/uSystemSettings.h"
#include "forms/uFormsHooks.h"
#include "forms/uIniSettingsForm.h"
#include "foundation/uGUISubClasses.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace {

// Feeds INI text to two editors and checks the text they give back. The settings editor makes a
// tab of each section and a line edit of each key, and its text changes only through SaveClick.
// The static-node editor makes a tree node of each section and links the nodes by ParentID and
// PositionID. Dialog windows are played by functions queued in Drivers, and questions are answered
// through Responder, so both must be set before the call that needs them. This sample has blanks,
// brackets and a dot in its names.
const QString SettingsText = QStringLiteral("[System Settings]\r\nFont Name=Tahoma\r\nDB.Path=/srv/data\r\n"
                                            "\r\n[Mail (Out)]\r\nSMTP Port=25\r\n");

// Looks through all sections for the whole key, blanks included, and returns the first match, or
// null if there is none. Callers need keys that are unique across the sections, as they are in
// SettingsText.
QLineEdit *EditOf(TvqIniSettingsForm &aForm, const QString &aKey)
{
    for (const auto &e : aForm.Edits)
        if (e.Key == aKey)
            return e.Edit;
    return nullptr;
}

} // namespace

using IniSettingsForm = TFormsTest;

TEST_F(IniSettingsForm, OneTabPerSectionAndNamesComeBackWhole)
{
    TvqIniSettingsForm form(nullptr, QStringLiteral("Global Settings"));
    form.SetIniString(SettingsText);
    ASSERT_EQ(form.PageControl->count(), 2);
    EXPECT_EQ(form.PageControl->tabText(0), QStringLiteral("System Settings"));
    EXPECT_EQ(form.PageControl->currentIndex(), 0);
    QLineEdit *font = EditOf(form, QStringLiteral("Font Name"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->objectName(), QStringLiteral("FontName")); // the cleaned name names the widget only
    EXPECT_EQ(font->text(), QStringLiteral("Tahoma"));
    font->setText(QStringLiteral("DejaVu Sans"));
    form.SaveClick();
    EXPECT_TRUE(form.ChangesMade);
    // The saved text is parsed again rather than compared, so the test depends on names and values
    // and not on blank lines between sections.
    TvqMemIni back;
    back.SetAsString(form.IniString());
    EXPECT_EQ(back.Sections(), (QStringList{"System Settings", "Mail (Out)"}));
    EXPECT_EQ(back.ReadString(QStringLiteral("System Settings"), QStringLiteral("Font Name"), QString()),
              QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(back.ReadString(QStringLiteral("System Settings"), QStringLiteral("DB.Path"), QString()),
              QStringLiteral("/srv/data"));
    EXPECT_EQ(back.ReadString(QStringLiteral("Mail (Out)"), QStringLiteral("SMTP Port"), QString()),
              QStringLiteral("25"));
}

TEST_F(IniSettingsForm, ClosingWithoutSaveGivesTheTextAsItWas)
{
    TvqIniSettingsForm form(nullptr, QStringLiteral("Global Settings"));
    form.SetIniString(SettingsText);
    EditOf(form, QStringLiteral("SMTP Port"))->setText(QStringLiteral("587"));
    form.tbCloseClick(nullptr);
    EXPECT_FALSE(form.ChangesMade);
    // Without a save the text must equal the input to the last character, and the 587 typed into
    // the port is dropped.
    EXPECT_EQ(form.IniString(), SettingsText);
}

TEST_F(IniSettingsForm, SingleQuoteIsRefused)
{
    TvqIniSettingsForm form(nullptr, QStringLiteral("Global Settings"));
    form.SetIniString(SettingsText);
    form.show();
    QLineEdit *edit = EditOf(form, QStringLiteral("Font Name"));
    edit->clear();
    // Typed key by key, since setText sends no key events. The quote alone is dropped and the
    // letters after it still arrive, with one message for the one quote.
    QTest::keyClicks(edit, QStringLiteral("O'Neill"));
    EXPECT_EQ(edit->text(), QStringLiteral("ONeill"));
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{"Please do not use single-quotation in DB Properties"});
}

TEST_F(IniSettingsForm, DataLayerGetsTheEditorThroughItsSeam)
{
    StartForms();
    ASSERT_TRUE(bool(DataSeam().IniSettingsEditor));
    // This function acts as the user once the editor opens its window. The cast to a reference
    // throws if some other dialog turns up.
    Drivers << [](QDialog &aDialog) {
        auto &form = dynamic_cast<TvqIniSettingsForm &>(aDialog);
        EditOf(form, QStringLiteral("SMTP Port"))->setText(QStringLiteral("2525"));
        form.SaveClick();
        return int(QDialog::Accepted);
    };
    const std::optional<QString> edited =
        DataSeam().IniSettingsEditor(QStringLiteral("GlobalSystemSettingsForm"), SettingsText);
    ASSERT_TRUE(edited.has_value());
    EXPECT_TRUE(edited->contains(QLatin1String("SMTP Port=2525")));
    // A rejected window gives no value at all, which the caller can tell apart from an edited text
    // that is empty.
    Drivers << [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_FALSE(
        DataSeam().IniSettingsEditor(QStringLiteral("GlobalSystemSettingsForm"), SettingsText).has_value());
}

using StaticTableCreationForm = TFormsTest;

TEST_F(StaticTableCreationForm, SavedNodesReadBackTheSame)
{
    TvqStaticTableCreationForm form(nullptr);
    QString saved;
    int saves = 0;
    // The form only announces the save; the handler has to fetch the text with IniStr itself.
    form.OnSaveClick = [&](QObject *) {
        ++saves;
        saved = form.IniStr();
    };
    // Saving is possible only while there is something to save: the button is off at first, on
    // after nodes are added and off again after SaveClick.
    EXPECT_FALSE(form.tbSave->isEnabled());
    struct TNew
    {
        const char *Parent, *Position, *Title;
        int ID;
        bool ReadOnly;
        const char *Table;
    };
    // The parent is named by position, not by ID: the last two nodes have parent 1, the position
    // of Customers, whose ID is 12. Two nodes share the title Node and so the section name, and a
    // reader that merged sections by name would lose one of them.
    for (const TNew &n :
         {TNew{"0", "1", "Customers", 12, false, "Organisations"}, TNew{"1", "2", "Node", 57, true, ""},
          TNew{"1", "3", "Node", -1, false, "People"}}) {
        form.edtParentID->setText(QString::fromLatin1(n.Parent));
        form.edtPositionID->setText(QString::fromLatin1(n.Position));
        form.edtTitle->setText(QString::fromLatin1(n.Title));
        form.edtID->setValue(n.ID);
        form.cbReadOnly->setChecked(n.ReadOnly);
        form.edtTableName->setText(QString::fromLatin1(n.Table));
        form.AddNodeClick();
    }
    EXPECT_TRUE(form.tbSave->isEnabled());
    form.SaveClick();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(form.tbSave->isEnabled());
    // Each node's section ends with a blank line, which makes three for three nodes.
    EXPECT_EQ(saved.count(QStringLiteral("\r\n\r\n")), 3);
    EXPECT_TRUE(
        saved.startsWith(QLatin1String("[Customers]\r\nParentID=0\r\nPositionID=1\r\nID=12\r\nStateID=-1\r\n"
                                       "ReadOnly=0\r\nTableName=Organisations\r\nResourceName=\r\n\r\n")));
    EXPECT_TRUE(saved.contains(QLatin1String("ID=57\r\nStateID=-1\r\nReadOnly=1\r\n")));

    TvqStaticTableCreationForm again(nullptr);
    again.SetIniStr(saved);
    const TvqTreeModel *m = again.VirtualTree->Model();
    ASSERT_EQ(m->NodeCount(), 3);
    QList<int> ids;
    QList<bool> readOnly;
    for (const QModelIndex &i : m->AllNodes()) {
        ids << m->Node(i)->BOID;
        readOnly << m->Node(i)->ReadOnly;
    }
    // The shared title has not merged the nodes: 57 and -1 are both there, in the order they were
    // added.
    EXPECT_EQ(ids, (QList<int>{12, 57, -1}));
    EXPECT_EQ(readOnly, (QList<bool>{false, true, false}));
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);
}

TEST_F(StaticTableCreationForm, FocusedNodeFillsTheValuesAndUpdateWritesThemBack)
{
    TvqStaticTableCreationForm form(nullptr);
    // Keys may come in another order than the editor writes them, and may be absent: Top has no
    // TableName here.
    form.SetIniStr(QStringLiteral("[Top]\r\nPositionID=1\r\nParentID=0\r\nID=5\r\n"
                                  "[Leaf]\r\nPositionID=2\r\nParentID=1\r\nID=6\r\nTableName=People\r\n"));
    // FindNode is given the position, so 2 finds Leaf although its ID is 6. Selecting the node is
    // what fills the edits below.
    form.VirtualTree->SelectNode(form.VirtualTree->FindNode(QStringLiteral("2")));
    EXPECT_EQ(form.edtTitle->text(), QStringLiteral("Leaf"));
    EXPECT_EQ(form.edtID->value(), 6);
    EXPECT_EQ(form.edtTableName->text(), QStringLiteral("People"));
    form.edtTitle->setText(QStringLiteral("Renamed"));
    form.UpdateNodeClick();
    EXPECT_EQ(form.VirtualTree->FocusedNodeTitle(), QStringLiteral("Renamed"));
    // Deletes the selected Leaf, leaving Top as the only node.
    form.DeleteNodesClick();
    EXPECT_EQ(form.VirtualTree->Model()->NodeCount(), 1);
    // Closing with unsaved changes asks first; yes saves.
    Responder.Answer(true);
    int saves = 0;
    form.OnSaveClick = [&](QObject *) { ++saves; };
    form.tbCloseClick(nullptr);
    // The yes to the question runs the same OnSaveClick handler as the save button, once.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(Told(TvqDialogKind::Check), QStringList{"Save before closing?"});
}
