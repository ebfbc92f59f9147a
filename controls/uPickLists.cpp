/*
 * Lets the user pick entries from a list of SQL rows or comma text, or pick files, and returns the
 * choice as plain values. PickFromCheckList tries three sources in order: the dialog service's
 * responder, the picker hooked into ControlsSeam(), and a modal window built on the spot. A
 * responder's answer is turned into the same result structure that the window fills from its list.
 * PickFileNames likewise asks the responder before it opens a file dialog.
 */
#include "controls/uPickLists.h"

#include "foundation/uGUISubClasses.h"
#include "platform/rtl/StringList.h"

#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TvqListPickResult AnsweredBy(TvqDialogResponder &aResponder, const TvqCheckListPick &aPick,
                             const QStringList &aItems)
{
    const TvqListPickRequest &r = aPick.Request;
    // Only a single choice over SQL rows is asked for as an ID; comma text has no IDs, and a
    // multiple choice is answered with items.
    const bool overRows = !r.SQLStr.isEmpty() && !r.MultiSelect;
    const QVariant answer =
        aResponder.Respond({overRows ? TvqDialogKind::PickID : TvqDialogKind::PickItems, r.Caption,
                            r.SQLStr.isEmpty() ? r.CommaText : r.SQLStr, aItems, aPick.SelectedIDs});
    TvqListPickResult result;
    // An invalid answer stands for a cancelled dialog, so Picked is not set.
    if (!answer.isValid())
        return result;
    result.Picked = true;
    // A single answer becomes a list of one, so an integer 12 is held as the text "12".
    const QStringList chosen =
        answer.typeId() == QMetaType::QStringList ? answer.toStringList() : QStringList{answer.toString()};
    result.SelectedItems = chosen.join(QStringLiteral(", "));
    if (!r.SQLStr.isEmpty()) {
        QStringList ids;
        // A row matches by its text or, for an integer answer, by its ID, so rows sharing a chosen
        // text are all taken. Matches with IDs 4 and 9 give SelectedIDs "4, 9", while ID keeps the
        // first, 4.
        for (const TvqPickRow &row : PickRowsFromSQL(r.SQLStr))
            if (chosen.contains(row.Text) ||
                (answer.typeId() == QMetaType::Int && answer.toInt() == row.ID)) {
                ids << QString::number(row.ID);
                if (result.ID < 0)
                    result.ID = row.ID;
            }
        result.SelectedIDs = ids.join(QStringLiteral(", "));
    }
    return result;
}

} // namespace

TvqListPickResult PickFromCheckList(const TvqCheckListPick &aPick)
{
    const TvqListPickRequest &r = aPick.Request;
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (dialogs && dialogs->Responder()) {
        QStringList items;
        if (r.SQLStr.isEmpty()) {
            TStringList entries;
            entries.SetCommaText(r.CommaText);
            items = entries.ToStringList();
        } else {
            for (const TvqPickRow &row : PickRowsFromSQL(r.SQLStr))
                items << row.Text;
        }
        return AnsweredBy(*dialogs->Responder(), aPick, items);
    }
    if (ControlsSeam().CheckListPicker)
        return ControlsSeam().CheckListPicker(aPick);
    QDialog window;
    window.setObjectName(r.SettingsName.isEmpty() ? QStringLiteral("QuickSearchForm") : r.SettingsName);
    window.setWindowTitle(r.Caption);
    window.setMinimumSize(30, 30);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    auto *close = new QPushButton(QStringLiteral("&Close"), &window);
    // Keeps Enter in the list from pressing Close and so ending the dialog.
    close->setAutoDefault(false);
    bar->addWidget(close);
    bar->addStretch();
    column->addLayout(bar);
    auto *list = new TvqSearchableCheckList(&window, r.SQLStr, r.MultiSelect);
    // Close accepts, so it takes the current choice; Escape or the window's own close button
    // rejects and leaves Picked false.
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);
    if (!r.SQLStr.isEmpty())
        list->Refresh(false);
    else
        list->SetCommaText(r.CommaText);
    // Tested after filling and before the window is shown; the empty window still opens after the
    // message.
    if (list->count() == 0)
        ShowMessageOrTrace(QStringLiteral("Search List is currently empty, you may need to add data to other "
                                          "tables to see results here ..."));
    // IDs given by the caller take precedence; the first row becomes current only when there are
    // none.
    if (!aPick.SelectedIDs.isEmpty())
        list->SetSelectedIDs(aPick.SelectedIDs);
    else if (list->count() > 0)
        list->setCurrentRow(0);
    // Each side falls back by itself: a width of 500 with a height of 0 opens at 500 by 600.
    window.resize(r.Width > 0 ? r.Width : 350, r.Height > 0 ? r.Height : 600);
    TvqListPickResult result;
    result.Picked = window.exec() == QDialog::Accepted;
    if (result.Picked) {
        result.ID = list->ID();
        result.SelectedItems = list->SelectedItems();
        if (list->MultiSelect())
            result.SelectedIDs = list->SelectedIDs();
    }
    return result;
}

QStringList PickFileNames(const QString &aCaption)
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (dialogs && dialogs->Responder()) {
        const QVariant answer =
            dialogs->Responder()->Respond({TvqDialogKind::OpenFile, aCaption, QString(), {}, {}});
        if (answer.typeId() == QMetaType::QStringList)
            return answer.toStringList();
        // A plain text answer counts as one file, and an empty or invalid one as a cancel.
        return answer.toString().isEmpty() ? QStringList() : QStringList{answer.toString()};
    }
    QFileDialog dialog(nullptr, aCaption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}
