// The special field editors against the real server: headings, lookups, the link to any record,
// file names, tags in long text, pictures, colours and percentages.
#include "controls/uSpecialEditors.h"

#include "controls/uControlsHooks.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "editors_fixture.h"
#include "foundation/uFrameworkFunctions.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Opened files and links end in a list instead of a desktop program, and the default locale is
// fixed for the length of a test so that number formatting does not depend on the machine.
class Special : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        // Set before the base class builds anything. This locale groups digits, 1234567 becoming
        // 1,234,567, so a label that formatted its ID as an ordinary number would be caught.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        TEditorsTest::SetUp();
        // The lambda reads OpenSucceeds at each call, so a test can turn a working desktop into a
        // failing one halfway through.
        ControlsHooks->OpenUrl = [this](const QUrl &aUrl) {
            Opened << aUrl;
            return OpenSucceeds;
        };
    }
    void TearDown() override
    {
        TEditorsTest::TearDown();
        QLocale::setDefault(QLocale::system());
    }
    // Separators come out as "-", so comparing the list checks the position of the dividers as
    // well as the wording and order of the items.
    static QStringList Captions(QMenu *aMenu)
    {
        QStringList list;
        for (QAction *a : aMenu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    }
    QList<QUrl> Opened;
    bool OpenSucceeds = true;
};

TEST_F(Special, IDLabelTexts)
{
    const int id = AddSample({});
    auto *withTable = new TvqIDLabel(Window.get(), QStringLiteral("Samples"));
    auto *bare = new TvqIDLabel(Window.get(), QString());
    EXPECT_EQ(withTable->text(), QStringLiteral("[no value]"));
    // Both labels are bound before any record is open, so their texts below come from the
    // dataset's own notifications and not from the binding.
    for (TvqIDLabel *l : {withTable, bare}) {
        l->SetDataField(QStringLiteral("ID"));
        l->SetDataSource(Source.get());
    }
    OpenSample(id);
    EXPECT_EQ(withTable->text(), QStringLiteral("Samples: data ID: %1").arg(id));
    EXPECT_EQ(bare->text(), QStringLiteral("ID: %1").arg(id));
    // The values are changed in edit state only, and the Cancel at the end drops them, so the
    // stored ID is never touched.
    Q->Edit();
    Q->FieldByName(QStringLiteral("ID"))->SetAsInteger(1234567);
    EXPECT_EQ(bare->text(), QStringLiteral("ID: 1234567")) << "an ID takes no thousands separator";
    Q->FieldByName(QStringLiteral("ID"))->SetAsInteger(0);
    EXPECT_EQ(bare->text(), QStringLiteral("ID: ")) << "0 shows nothing";
    Q->Cancel();
}

TEST_F(Special, AuthorLookupRunsOnceForEachNewID)
{
    const int seven = AddSample({{QStringLiteral("AuthorID"), Author}});
    // One record leaves AuthorID unset and the next stores 0. The label treats both as no author,
    // with an empty text and the ID -1.
    const int none = AddSample({});
    const int zero = AddSample({{QStringLiteral("AuthorID"), 0}});
    TvqROLULabel *author =
        TvqROLULabel::GetAuthorLookup(Window.get(), QStringLiteral("AuthorID"), Source.get());
    EXPECT_TRUE(author->isReadOnly());
    OpenSample(seven);
    EXPECT_EQ(author->text(), QStringLiteral("Åse O'Neill"));
    // Renamed behind its back: the same ID runs no second lookup.
    Side().Exec(QStringLiteral("UPDATE \"People\" SET \"FirstName\" = 'Renamed' WHERE \"ID\" = 7"));
    // The record is read again but its AuthorID is still the same, so the label keeps the name it
    // looked up earlier, although the table now holds another.
    Q->Refresh();
    EXPECT_EQ(author->text(), QStringLiteral("Åse O'Neill"));
    // Moving to a record without an author also makes the label forget the last ID. That is why
    // the return to the first record further down counts as a new ID and fetches "Renamed
    // O'Neill".
    OpenSample(none);
    EXPECT_EQ(author->text(), QString());
    EXPECT_EQ(author->ID(), -1);
    OpenSample(zero);
    EXPECT_EQ(author->ID(), -1);
    OpenSample(seven);
    EXPECT_EQ(author->text(), QStringLiteral("Renamed O'Neill"));
    Side().Exec(QStringLiteral("UPDATE \"People\" SET \"FirstName\" = 'Åse' WHERE \"ID\" = 7"));

    // An SQL text of its own; a failing one is told to the message log.
    auto *own = new TvqROLULabel(Window.get(),
                                 QStringLiteral("SELECT \"Name\" FROM \"Customers\" WHERE \"ID\" = %d"));
    // The ID takes the place of %d in the label's statement, so this one asks for customer 57.
    own->SetID(57);
    EXPECT_EQ(own->text(), QStringLiteral("Fifty-Seven & Sons"));
    auto *broken = new TvqROLULabel(Window.get(),
                                    QStringLiteral("SELECT \"Nope\" FROM \"Customers\" WHERE \"ID\" = %d"));
    // The column does not exist, so the lookup fails on the server. The label stays empty and
    // exactly one error is logged; nothing is thrown to the caller.
    broken->SetID(57);
    EXPECT_EQ(broken->text(), QString());
    EXPECT_EQ(LoggedErrors.size(), 1);
}

TEST_F(Special, LinkTableComboShowsViewsAndRelinks)
{
    AddBusinessObject(QStringLiteral("Customers"),
                      QStringLiteral("SELECT \"Name\" FROM \"Customers\" WHERE \"ID\" = %d"));
    // Samples gets no name statement, so a link to it can only be shown by table and ID, as
    // "Samples (ID:57)" below.
    AddBusinessObject(QStringLiteral("Samples"), QString());
    const int first = AddSample(
        {{QStringLiteral("OwnerTable"), QStringLiteral("Customers")}, {QStringLiteral("OwnerID"), 1}});
    const int other = AddSample(
        {{QStringLiteral("OwnerTable"), QStringLiteral("Customers")}, {QStringLiteral("OwnerID"), 57}});
    const int plain = AddSample(
        {{QStringLiteral("OwnerTable"), QStringLiteral("Samples")}, {QStringLiteral("OwnerID"), 57}});
    auto *combo =
        new TvqLinkTableCombo(Window.get(), true, QStringLiteral("OwnerTable"), QStringLiteral("OwnerID"));
    combo->SetDataSource(Source.get());
    ASSERT_TRUE(combo->ViewButton && combo->PickButton);
    EXPECT_EQ(combo->parentWidget(), combo->HolderPanel());

    OpenSample(first);
    EXPECT_EQ(combo->text(), QStringLiteral("Customers: First Ltd")) << "the first record is a record too";
    EXPECT_TRUE(combo->ViewButton->isEnabled());
    OpenSample(other);
    EXPECT_EQ(combo->text(), QStringLiteral("Customers: Fifty-Seven & Sons"));
    // Forgets what was asked so far, so that the single timed message expected after ViewClick can
    // only come from that click.
    Responder.Asked.clear();
    OpenSample(plain);
    EXPECT_EQ(combo->text(), QStringLiteral("Samples (ID:57)"));

    // Viewing a table no business object serves is told.
    Side().Exec(
        QStringLiteral("UPDATE \"Samples\" SET \"OwnerTable\" = 'Nowhere' WHERE \"ID\" = %1").arg(plain));
    // The table was changed over the side connection, so the open record has to be read again
    // before the combo can see the new link.
    Q->Refresh();
    combo->ViewClick();
    ASSERT_EQ(TimedMessages().size(), 1);
    EXPECT_TRUE(TimedMessages().first().startsWith(
        QStringLiteral("Unable to find BusinessObject for table Nowhere or ID 57.")));

    // Pick: the recent records, newest first, without this record; writes the combo's own fields.
    TvqActionList *recent = BusinessObjectList()->RecentlyOpenedRecordsList;
    ASSERT_TRUE(recent);
    // Emptied first, because records opened elsewhere would otherwise add captions to the exact
    // list compared below.
    recent->Clear();
    BusinessObjectList()->AddToRecentList(57, QStringLiteral("Fifty-Seven & Sons"),
                                          QStringLiteral("Customers"), 3);
    BusinessObjectList()->AddToRecentList(plain, QStringLiteral("This very sample"),
                                          QStringLiteral("Samples"), 4);
    BusinessObjectList()->AddToRecentList(1, QStringLiteral("First Ltd"), QStringLiteral("Customers"), 3);
    QMenu *menu = combo->BuildPickMenu();
    // The entries went in as customer 57, this sample, customer 1. Reversed and without the sample
    // they read "First Ltd", "Fifty-Seven & Sons", under a heading that is disabled so that it
    // cannot be picked.
    EXPECT_EQ(Captions(menu), QStringList({"Relink This Record to", "First Ltd", "Fifty-Seven & Sons"}));
    EXPECT_FALSE(menu->actions().first()->isEnabled());
    menu->actions().last()->trigger();
    // The test makes no Post of its own, so triggering the item must have saved both link fields
    // already.
    EXPECT_EQ(Stored(plain, QStringLiteral("OwnerTable")).toString(), QStringLiteral("Customers"));
    EXPECT_EQ(Stored(plain, QStringLiteral("OwnerID")).toInt(), 57);
    EXPECT_EQ(combo->text(), QStringLiteral("Customers: Fifty-Seven & Sons"));
}

TEST_F(Special, FileNameEditOpensAndPicks)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Ærø notes.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An empty file is enough, since only its existence decides whether it is accepted.
    f.close();
    const int id = AddSample({{QStringLiteral("FileName"), dir.path() + QStringLiteral("/missing.txt")}});
    OpenSample(id);
    auto *edit = new TvqDBFileNameEdit(Window.get(), Source.get(), QStringLiteral("FileName"));
    edit->ShowFile();
    EXPECT_EQ(
        Messages(),
        QStringList({QStringLiteral("File \"%1/missing.txt\" does not exist or file-name field is blank")
                         .arg(dir.path())}));
    EXPECT_TRUE(Opened.isEmpty());

    // Cancelled, or a file that is not there: the field stays.
    Responder.Cancel();
    edit->LinkFile();
    Responder.Answer(dir.path() + QStringLiteral("/gone.txt"));
    edit->LinkFile();
    EXPECT_EQ(TimedMessages(), QStringList({"No Valid File Selected", "No Valid File Selected"}));
    // Still browsing means that neither refused choice began an edit, so there is nothing left to
    // cancel or post.
    EXPECT_EQ(Q->State(), dsBrowse);

    Responder.Answer(file);
    // An accepted file is written into the field, but the record is left in edit state; posting it
    // is up to the caller.
    edit->LinkFile();
    EXPECT_NO_THROW(Q->Post());
    EXPECT_EQ(Stored(id, QStringLiteral("FileName")).toString(), file);
    // F2 acts on the release of the key, and it opens the file just linked.
    QTest::keyRelease(edit, Qt::Key_F2);
    ASSERT_EQ(Opened.size(), 1);
    // Compared as a local path, so the space and the letters outside ASCII must survive the way
    // into a URL and back.
    EXPECT_EQ(Opened.first().toLocalFile(), file);

    // The desktop cannot open it: one message naming the file.
    OpenSucceeds = false;
    Responder.Asked.clear();
    edit->ShowFile();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages().first().contains(file));
}

TEST_F(Special, LongTextListsItsTagsAndOpensARecord)
{
    AddBusinessObject(QStringLiteral("Customers"),
                      QStringLiteral("SELECT \"Name\" FROM \"Customers\" WHERE \"ID\" = %d"));
    // With its brackets this tag is 132 characters long; the list keeps the first 120 of them,
    // which is the size checked below.
    const QString longTag = u'[' + QString(130, u'x') + u']';
    const int id = AddSample({{QStringLiteral("Memo"), QStringLiteral("See [Customers 12] and ") + longTag +
                                                           QStringLiteral(" but [bad")}});
    OpenSample(id);
    auto *memo = new TvqDBCLOBEditor(Window.get());
    memo->SetDataField(QStringLiteral("Memo"));
    memo->SetDataSource(Source.get());
    memo->SetTagSearching(true);
    QMenu *menu = memo->BuildMenu();
    ASSERT_EQ(memo->TagsList->Count(), 2) << "an unclosed tag is no tag";
    EXPECT_EQ(memo->TagsList->Strings(0), QStringLiteral("[Customers 12]"));
    // The number kept with a tag is its place in the text counted from 1: "See " takes four
    // characters, so the bracket is the fifth.
    EXPECT_EQ(memo->TagsList->GetID(0), 5);
    EXPECT_EQ(memo->TagsList->Strings(1).size(), 120);
    EXPECT_EQ(Captions(menu), QStringList({"&Find", "Find &Next", "Replace", "-", "TAGS PRESENT IN THIS DATA",
                                           "-", "[Customers 12]", memo->TagsList->Strings(1)}));

    // Index 6 follows from the captions above: three search commands, a divider, the heading,
    // another divider, then the first tag.
    menu->actions().at(6)->trigger();
    EXPECT_EQ(memo->textCursor().selectedText(), QStringLiteral("[Customers 12]"));
    // The menu is built from the current selection, so it must be built again after the tag was
    // selected. Only then does it offer the record, with the 12 from the tag as DynamicID.
    menu = memo->BuildMenu();
    EXPECT_TRUE(Captions(menu).contains(QStringLiteral("Open Selected: \"Customers\" record")));
    EXPECT_EQ(memo->DynamicID, 12);

    QTextCursor c = memo->textCursor();
    // Position 5 lies just after the opening bracket, and the nine letters of the name end at 14.
    c.setPosition(5);
    c.setPosition(14, QTextCursor::KeepAnchor); // "Customers" without its ID
    memo->setTextCursor(c);
    EXPECT_FALSE(Captions(memo->BuildMenu()).join(u'|').contains(QStringLiteral("Open Selected")));

    // Editing and writing the field back; read-only turns grey.
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(QStringLiteral(" ✓"));
    EXPECT_NO_THROW(Q->Post());
    EXPECT_TRUE(Stored(id, QStringLiteral("Memo")).toString().endsWith(QStringLiteral("[bad ✓")));
    // Each of the 100000 letters takes two bytes in UTF-8, and the quote, backslash and double
    // quote at the end would damage a statement that had the text pasted in unescaped.
    const QString huge = QString(100000, u'ø') + QStringLiteral("'\\\"");
    memo->setPlainText(huge);
    EXPECT_NO_THROW(Q->Post());
    EXPECT_EQ(Stored(id, QStringLiteral("Memo")).toString(), huge);
    memo->SetReadOnly(true);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(EditorBackground(memo), QColor(0xDD, 0xDD, 0xDD));
}

TEST_F(Special, PictureFromTheImagesTableAndItsErrors)
{
    // Only the size, 8 by 6, is compared later, because JPEG does not keep colours exactly.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    Side().Exec(QStringLiteral("DELETE FROM \"Images\""));
    Side().Exec(
        QStringLiteral(
            "INSERT INTO \"Images\" (\"LinkTable\", \"LinkID\", \"MediumImage\") VALUES ('Samples', 41, :P)"),
        {{QStringLiteral("P"), jpeg}});
    auto *owner = new QWidget(Window.get());
    owner->resize(300, 300);
    auto *image = new TvqDBImageWithSplitter(owner, QStringLiteral("MediumImage"), TvqAlign::Top, true);
    ASSERT_TRUE(image->Splitter);
    // Without a picture the panel is hidden and takes no room; a successful Execute shows it.
    EXPECT_TRUE(image->HolderPanel->isHidden());
    image->Execute(41);
    EXPECT_EQ(image->Picture().size(), QSize(8, 6));
    EXPECT_FALSE(image->HolderPanel->isHidden());
    // The panel is aligned to the top, so the splitter has to start exactly where the panel ends.
    EXPECT_EQ(image->Splitter->y(), image->HolderPanel->height());
    // No row is linked to 42. That is an empty result and no error, so the picture is cleared and
    // the panel hidden again.
    image->Execute(42);
    EXPECT_TRUE(image->Picture().isNull());
    EXPECT_TRUE(image->HolderPanel->isHidden());

    // A query error is told and the last picture stays.
    image->Execute(41);
    // Picture 41 was loaded again just before, so there is one to keep when the unknown column
    // makes the next query fail.
    image->DataField = QStringLiteral("NoSuchColumn");
    image->Execute(43);
    ASSERT_EQ(LoggedErrors.size(), 1);
    EXPECT_TRUE(LoggedErrors.first().contains(QStringLiteral("NoSuchColumn")));
    EXPECT_EQ(image->Picture().size(), QSize(8, 6));

    TvqImageViewerRequest asked;
    ControlsHooks->ShowImageViewer = [&](const TvqImageViewerRequest &r) { asked = r; };
    QTest::mouseClick(image, Qt::LeftButton);
    // The viewer is asked for the ID given to the last Execute, even though that one failed.
    EXPECT_EQ(asked.ID, 43);
    EXPECT_EQ(asked.TableName, QStringLiteral("Images"));
}

TEST_F(Special, ColourEditWritesTheChosenColour)
{
    // The number holds red in its lowest byte: 0x77CC99 is red 0x99, green 0xCC and blue 0x77. The
    // other way round, the colour 0x11, 0x22, 0x33 is stored as 0x332211.
    const int id = AddSample({{QStringLiteral("Colour"), 0x77CC99}});
    auto *colour = new TvqColourEdit(Window.get());
    colour->SetDataField(QStringLiteral("Colour"));
    colour->SetDataSource(Source.get());
    colour->NonStandardColoursClick();
    EXPECT_EQ(TimedMessages(), QStringList({"Data is read-only"})) << "closed: nothing to write";
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Colour).isEmpty());

    OpenSample(id);
    EXPECT_EQ(colour->Colour(), QColor(0x99, 0xCC, 0x77));
    Responder.AnswerFor(TvqDialogKind::Colour, QColor(0x11, 0x22, 0x33));
    colour->NonStandardColoursClick();
    ASSERT_EQ(Responder.AskedOf(TvqDialogKind::Colour).size(), 1);
    // The dialog must open on the field's present colour, not on a default.
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Colour).first().Value.value<QColor>(),
              QColor(0x99, 0xCC, 0x77));
    EXPECT_NO_THROW(Q->Post());
    EXPECT_EQ(Stored(id, QStringLiteral("Colour")).toInt(), 0x332211);

    colour->SetReadOnly(true);
    colour->NonStandardColoursClick();
    colour->Choose(Qt::black);
    // One message came from the closed dataset at the start, and the button and the direct Choose
    // add one each, since both check for read-only.
    EXPECT_EQ(TimedMessages().size(), 3);
    EXPECT_EQ(Stored(id, QStringLiteral("Colour")).toInt(), 0x332211);
}

TEST_F(Special, ProgressBarHasTwoLooks)
{
    // On the stack although it has a parent: it is destroyed before the window and removes itself
    // from the window's children.
    TvqDBProgressBar bar(Window.get());
    // Both ends of the range, 0 and 100, still have the normal look; 101 and -1 are the nearest
    // values outside it.
    const struct
    {
        int Percent;
        bool Over;
    } cases[] = {{0, false}, {100, false}, {101, true}, {-1, true}, {45, false}};
    for (const auto &c : cases) {
        bar.SetPercent(c.Percent);
        EXPECT_EQ(bar.BarColour(), c.Over ? QColor(0x80, 0, 0) : QColor(0xC0, 0xDC, 0xC0)) << c.Percent;
        EXPECT_EQ(bar.TextColour(), c.Over ? QColor(Qt::white) : QColor(Qt::black)) << c.Percent;
        EXPECT_EQ(bar.TextBold(), c.Over) << c.Percent;
        EXPECT_EQ(bar.text(), QStringLiteral("%1%").arg(c.Percent));
    }
    const int id = AddSample({{QStringLiteral("Progress"), 250}});
    bar.SetDataField(QStringLiteral("Progress"));
    bar.SetDataSource(Source.get());
    OpenSample(id);
    EXPECT_EQ(bar.Percent(), 250);
    // The bar itself stops at 100 while Percent keeps the true 250, so the overrun is not lost to
    // the reader of the control.
    EXPECT_EQ(bar.value(), 100);
}

} // namespace
