/*
 * Shows a text field holding a comma-text list of file paths as a checkable list, with a toolbar
 * to add, remove and open entries. Paths go from the field into the list in DataChange, and back
 * through the link's update callback or WriteField, which both rebuild the text from the rows.
 * User edits follow one order: put the dataset into editing, change the rows, then write the field
 * from them. FShowing is set while code changes the rows, so that only other row changes mark the
 * link as modified. Check marks are never stored; they just select the rows the toolbar buttons
 * act on.
 */
#include "controls/uFileList.h"

#include "controls/uComboBoxes.h"
#include "controls/uControlsHooks.h"
#include "controls/uPickLists.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The toolbar positions of the buttons that need a checked item.
constexpr int FirstCheckedButton = 1;
// Positions 1 to 3, counted from 0; "Add" at 0 stays out of the range because it needs no checked
// row.
constexpr int LastCheckedButton = 3;
} // namespace

bool OpenFileWithDesktop(const QString &aPath)
{
    // An absolute path becomes a file URL even when nothing exists there, and a relative one only
    // if it exists from the current directory. Other text is read as user input, so a bare host
    // name gets a web scheme.
    const QUrl url = QFileInfo(aPath).isAbsolute() || QFileInfo::exists(aPath)
                         ? QUrl::fromLocalFile(QFileInfo(aPath).absoluteFilePath())
                         : QUrl::fromUserInput(aPath);
    // With no OpenUrl hook set, this counts as a failure: the message appears and the result is
    // false.
    const bool opened = ControlsSeam().OpenUrl ? ControlsSeam().OpenUrl(url) : false;
    if (!opened)
        ShowMessageOrTrace(Format(QStringLiteral("Unable to open \"%s\""), {aPath}));
    return opened;
}

TvqDBFileList::TvqDBFileList(QWidget *aOwner) : QFrame(aOwner)
{
    setFrameShape(QFrame::NoFrame);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Toolbar = new TvqToolbar(this);
    Toolbar->setObjectName(QStringLiteral("FileListToolbar"));
    Toolbar->AddButton(
        QStringLiteral("Add"), 58, [this](QObject *) { AddFilesClick(); },
        QStringLiteral("Add Selected Files"));
    Toolbar->AddButton(
        QStringLiteral("Remove"), 2, [this](QObject *) { RemoveClick(); },
        QStringLiteral("Remove Selected Files"));
    Toolbar->AddButtonWithWideCaption(
        QStringLiteral("Open Folder"), 30, [this](QObject *) { OpenFolderClick(); },
        QStringLiteral("Open Folder of Selected File"));
    Toolbar->AddButton(
        QStringLiteral("Open"), 30, [this](QObject *) { OpenClick(); },
        QStringLiteral("Open Selected File(s)"));
    column->addWidget(Toolbar);
    CheckList = new QListWidget(this);
    CheckList->setObjectName(QStringLiteral("FileListCheckList"));
    CheckList->setCursor(Qt::PointingHandCursor);
    column->addWidget(CheckList, 1);
    // Qt raises itemChanged for check marks as well as text, so ticking a row by hand also marks
    // the link as modified.
    connect(CheckList, &QListWidget::itemChanged, this, [this] {
        if (FShowing)
            return;
        FDataLink.Modified();
        SetButtons();
    });
    connect(CheckList, &QListWidget::itemClicked, this, [this] { SetButtons(); });
    connect(CheckList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *aItem) { ShowSingleFile(CheckList->row(aItem)); });
    setToolTip(QStringLiteral(
        "Files List: Note you can drag files and drop them onto this list from the Windows File Explorer"));
    setAcceptDrops(true);
    FDataLink.OnDataChange = [this] { DataChange(); };
    // Nothing is caught here, unlike in WriteField: an exception from the field passes to whoever
    // asked the link to write.
    FDataLink.OnUpdateData = [this] {
        if (TField *f = FDataLink.Field()) {
            TStringList items;
            for (const QString &path : Files())
                items.Add(path);
            f->SetAsString(items.CommaText());
        }
    };
    SetButtons();
}

TvqDBFileList::~TvqDBFileList()
{
    // The callbacks capture this, so they are cleared before the members go; the link can then no
    // longer call into a half-destroyed list.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
}

void TvqDBFileList::SetDataSource(TDataSource *aSource)
{
    FDataLink.SetDataSource(aSource);
    DataChange();
}

QStringList TvqDBFileList::Files() const
{
    QStringList paths;
    for (int i = 0; i < CheckList->count(); ++i)
        paths << CheckList->item(i)->text();
    return paths;
}

QStringList TvqDBFileList::CheckedFiles() const
{
    QStringList paths;
    for (int i = 0; i < CheckList->count(); ++i)
        if (CheckList->item(i)->checkState() == Qt::Checked)
            paths << CheckList->item(i)->text();
    return paths;
}

void TvqDBFileList::SetChecked(int aIndex, bool aChecked)
{
    // item() gives null for a row out of range, so a bad index is ignored. A real change raises
    // itemChanged, which refreshes the buttons.
    if (QListWidgetItem *item = CheckList->item(aIndex))
        item->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
}

void TvqDBFileList::SetItems(const QStringList &aPaths)
{
    // Each new row is already in the list when its flags and check state are set, so itemChanged
    // fires for every one; without the guard, merely showing a record would mark it as modified.
    const QScopedValueRollback showing(FShowing, true);
    CheckList->clear();
    for (const QString &path : aPaths) {
        auto *item = new QListWidgetItem(path, CheckList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TvqDBFileList::DataChange()
{
    const TField *f = FDataLink.Field();
    TStringList items;
    if (f)
        items.SetCommaText(f->AsString());
    if (!f) {
        SetItems({});
    } else {
        TStringList shown;
        for (const QString &path : Files())
            shown.Add(path);
        // Rebuilding clears every check mark, so the rows are kept while their comma text equals
        // the field's. The comparison is on the text: the same paths spelt with other quoting or
        // spacing still cause a rebuild.
        if (shown.CommaText() != f->AsString())
            SetItems(items.ToStringList());
    }
    DataModified = true;
    SetButtons();
}

void TvqDBFileList::WriteField()
{
    TField *f = FDataLink.Field();
    if (!f)
        return;
    TStringList items;
    for (const QString &path : Files())
        items.Add(path);
    try {
        const QScopedValueRollback showing(FShowing, true);
        // The list is the source here, so callers change the rows first. If the field refuses the
        // text, the rows stay as they are and the link is marked as modified again.
        f->SetAsString(items.CommaText());
    } catch (const std::exception &E) {
        FDataLink.Modified();
        ShowMessageOrTrace(QString::fromUtf8(E.what()));
    }
}

void TvqDBFileList::SetButtons()
{
    const bool anyChecked = !CheckedFiles().isEmpty();
    // Buttons are found by caption, so these texts must match those given in the constructor; a
    // caption that finds nothing is skipped.
    for (int i = FirstCheckedButton; i <= LastCheckedButton; ++i)
        if (QWidget *button = Toolbar->ControlByCaption(i == 1   ? QStringLiteral("Remove")
                                                        : i == 2 ? QStringLiteral("Open Folder")
                                                                 : QStringLiteral("Open")))
            button->setEnabled(anyChecked);
}

void TvqDBFileList::AddFiles(const QStringList &aPaths)
{
    // Editing must start before the rows change, or a refusal would leave the list showing paths
    // the field lacks.
    if (aPaths.isEmpty() || !StartEditing(FDataLink))
        return;
    // New paths go after the present ones with no check for duplicates, and the rebuild leaves all
    // rows unchecked.
    QStringList paths = Files();
    paths << aPaths;
    SetItems(paths);
    WriteField();
    SetButtons();
}

void TvqDBFileList::AddFilesClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    AddFiles(PickFileNames());
}

void TvqDBFileList::RemoveClick()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (!dialogs || CheckedFiles().isEmpty() ||
        !dialogs->SimpleCheck(QStringLiteral("Remove Selected Items?")))
        return;
    // Asked only after the confirmation, so declining it does not put the dataset into editing.
    if (!StartEditing(FDataLink))
        return;
    {
        const QScopedValueRollback showing(FShowing, true);
        // Runs from the end because taking a row moves the later ones up: with rows 1 and 2
        // checked, a forward loop would take 1, then step past the old row 2, now at 1. takeItem
        // hands over ownership, hence the delete.
        for (int i = CheckList->count() - 1; i >= 0; --i)
            if (CheckList->item(i)->checkState() == Qt::Checked)
                delete CheckList->takeItem(i);
    }
    WriteField();
    ShowTimedMessage(QStringLiteral(
        "Note items are not deleted from your hard drive, only the link to this email is removed"));
    SetButtons();
}

void TvqDBFileList::OpenClick()
{
    const QStringList checked = CheckedFiles();
    if (checked.isEmpty())
        return;
    // Four files open at once without a question; five or more need a yes, and without a dialog
    // service none of them open.
    if (checked.size() > 4) {
        TvqGlobalDialogs *dialogs = GlobalDialogs();
        if (!dialogs ||
            !dialogs->SimpleCheck(QStringLiteral("You have chosen to open %d files, may take some time."),
                                  QVariantList{int(checked.size())}))
            return;
    }
    for (const QString &path : checked)
        OpenFileWithDesktop(path);
}

void TvqDBFileList::OpenFolderClick()
{
    // The current row wins over the checked ones, even if it is unchecked itself; with no current
    // row, only the first checked file's folder opens.
    QListWidgetItem *current = CheckList->currentItem();
    if (!current) {
        const QStringList checked = CheckedFiles();
        if (checked.isEmpty())
            return;
        OpenFileWithDesktop(TvqFrameworkFunctions::GetFileNamePath(checked.first()));
        return;
    }
    OpenFileWithDesktop(TvqFrameworkFunctions::GetFileNamePath(current->text()));
}

void TvqDBFileList::ShowSingleFile(int aIndex)
{
    if (QListWidgetItem *item = CheckList->item(aIndex))
        OpenFileWithDesktop(item->text());
}

void TvqDBFileList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TvqDBFileList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TvqDBFileList::dropEvent(QDropEvent *event)
{
    const TvqFileCatcher catcher(event);
    QStringList paths;
    for (int i = 0; i < catcher.FileCount(); ++i)
        paths << catcher.GetFile(i);
    // Dropped files take the same path as the Add button, so a dataset that refuses editing leaves
    // the list unchanged.
    AddFiles(paths);
    event->acceptProposedAction();
}
