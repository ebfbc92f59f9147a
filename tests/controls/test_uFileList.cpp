// The file list against the real server: paths kept as comma text (quoted where they hold
// blanks), checked items removed without touching the files, a question before more than four
// files open, and files dropped from the desktop.
#include "controls/uFileList.h"

#include "controls/uControlsHooks.h"
#include "editors_fixture.h"
#include "foundation/uToolbars.h"

#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace {

// Drops reach the list as the desktop's drop would.
class TDropTarget : public TvqDBFileList
{
  public:
    using TvqDBFileList::dropEvent;
    using TvqDBFileList::TvqDBFileList;
};

// Replaces the seam's OpenUrl with a recorder, so a test sees which files would have opened, and
// in what order, without a program starting.
class FileList : public TEditorsTest
{
  protected:
    void SetUp() override
    {
        TEditorsTest::SetUp();
        // The seam is copied before OpenUrl is replaced. The other way round, TearDown would put
        // the recorder back, and its captured this would dangle once the test object is gone.
        Hooks = ControlsSeam();
        ControlsSeam().OpenUrl = [this](const QUrl &aUrl) {
            Opened << aUrl.toLocalFile();
            return true;
        };
    }
    void TearDown() override
    {
        // Undone while the fixture is still whole, before the base class takes its own parts down.
        ControlsSeam() = Hooks;
        TEditorsTest::TearDown();
    }
    // Window is the parent and deletes the list, so a test must neither delete the pointer nor
    // keep it beyond Window.
    TvqDBFileList *List()
    {
        auto *list = new TvqDBFileList(Window.get());
        list->SetDataField(QStringLiteral("Memo"));
        list->SetDataSource(Source.get());
        return list;
    }
    // A caption that matches no button gives false, the same answer as a button that is switched
    // off.
    static bool Enabled(TvqDBFileList *aList, const QString &aCaption)
    {
        QWidget *button = aList->Toolbar->ControlByCaption(aCaption);
        return button && button->isEnabled();
    }
    QStringList Opened;
    TvqControlsSeam Hooks;
};

TEST_F(FileList, PathsWithBlanksAreQuotedInTheFieldAndShownPlain)
{
    const int id = AddSample({{QStringLiteral("Memo"), QString()}});
    OpenSample(id);
    TvqDBFileList *list = List();
    EXPECT_TRUE(list->Files().isEmpty()) << "an empty text gives an empty list";
    // The answer has to be queued before AddFilesClick, which asks for the files while it runs.
    // The three paths hold a blank, a comma and neither.
    Responder.AnswerFor(TvqDialogKind::OpenFile, QStringList({QStringLiteral("/srv/mail/Order 12.pdf"),
                                                              QStringLiteral("/srv/mail/a,b.txt"),
                                                              QStringLiteral("/srv/mail/plain.txt")}));
    list->AddFilesClick();
    EXPECT_EQ(list->Files(),
              QStringList({QStringLiteral("/srv/mail/Order 12.pdf"), QStringLiteral("/srv/mail/a,b.txt"),
                           QStringLiteral("/srv/mail/plain.txt")}));
    ASSERT_NO_THROW(Q->Post());
    // Paths with a blank or a comma are quoted and the plain one is not. Without its quotes,
    // a,b.txt would come back as two items.
    EXPECT_EQ(Stored(id, QStringLiteral("Memo")).toString(),
              QStringLiteral("\"/srv/mail/Order 12.pdf\",\"/srv/mail/a,b.txt\",/srv/mail/plain.txt"));
    // Opening the record again makes the list parse the stored text instead of showing the items
    // it already held.
    OpenSample(id);
    EXPECT_EQ(list->Files().size(), 3) << "read back from the field";
}

TEST_F(FileList, RemovingTheCheckedItemsLeavesTheRestAndTheFiles)
{
    const int id = AddSample({{QStringLiteral("Memo"), QStringLiteral("/a.txt,/b.txt,/c.txt")}});
    OpenSample(id);
    TvqDBFileList *list = List();
    for (const QString &caption :
         {QStringLiteral("Remove"), QStringLiteral("Open Folder"), QStringLiteral("Open")})
        EXPECT_FALSE(Enabled(list, caption)) << caption.toStdString() << " without a checked item";
    EXPECT_TRUE(Enabled(list, QStringLiteral("Add")));
    // Rows 0 and 2 are not neighbours on purpose: once row 0 is gone, /c.txt sits at row 1, so a
    // removal that went on with the old row numbers would miss it.
    list->SetChecked(0, true);
    list->SetChecked(2, true);
    EXPECT_TRUE(Enabled(list, QStringLiteral("Remove")));
    Responder.Answer(true);
    list->RemoveClick();
    EXPECT_EQ(list->Files(), QStringList({QStringLiteral("/b.txt")}));
    EXPECT_EQ(TimedMessages(),
              QStringList({QStringLiteral(
                  "Note items are not deleted from your hard drive, only the link to this email is "
                  "removed")}));
    ASSERT_NO_THROW(Q->Post());
    EXPECT_EQ(Stored(id, QStringLiteral("Memo")).toString(), QStringLiteral("/b.txt"));
}

TEST_F(FileList, MoreThanFourFilesOpenOnlyAfterAQuestion)
{
    OpenSample(AddSample({{QStringLiteral("Memo"), QStringLiteral("/1,/2,/3,/4,/5")}}));
    TvqDBFileList *list = List();
    // Four checked items are the largest number that opens without a question; the fifth, checked
    // further down, crosses the limit.
    for (int i = 0; i < 4; ++i)
        list->SetChecked(i, true);
    list->OpenClick();
    EXPECT_EQ(Opened.size(), 4) << "four open without asking";
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::Check).isEmpty());
    list->SetChecked(4, true);
    // Emptied so that a refusal can be seen as no opens at all; the four paths from the first
    // click would otherwise still be here.
    Opened.clear();
    Responder.Answer(false);
    list->OpenClick();
    // An ASSERT, because first() below must not be called on an empty list.
    ASSERT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 1);
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).first().Text,
              QStringLiteral("You have chosen to open 5 files, may take some time."));
    EXPECT_TRUE(Opened.isEmpty());
    // The refusal left the checks in place, so the same five items are asked about again and now
    // open in list order.
    Responder.Answer(true);
    list->OpenClick();
    EXPECT_EQ(Opened, QStringList({QStringLiteral("/1"), QStringLiteral("/2"), QStringLiteral("/3"),
                                   QStringLiteral("/4"), QStringLiteral("/5")}));
}

TEST_F(FileList, DroppedFilesAreAppendedInOrder)
{
    const int id = AddSample({{QStringLiteral("Memo"), QStringLiteral("/kept.txt")}});
    OpenSample(id);
    // Built by hand instead of through List(), because dropEvent can be called from here only on
    // the derived class.
    auto *list = new TDropTarget(Window.get());
    list->SetDataField(QStringLiteral("Memo"));
    list->SetDataSource(Source.get());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/Dropped one.eml")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/two.eml"))});
    // QDropEvent keeps a pointer to the mime data and does not own it, so data has to outlive the
    // event.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    list->dropEvent(&drop);
    EXPECT_EQ(list->Files(), QStringList({QStringLiteral("/kept.txt"), QStringLiteral("/tmp/Dropped one.eml"),
                                          QStringLiteral("/tmp/two.eml")}));
    ASSERT_NO_THROW(Q->Post());
    EXPECT_EQ(Stored(id, QStringLiteral("Memo")).toString(),
              QStringLiteral("/kept.txt,\"/tmp/Dropped one.eml\",/tmp/two.eml"));
}

} // namespace
