/*
 * Finds and replaces text in the editor that has the focus. TvqSystemActionList owns the three
 * actions, enables or disables them as the focus or the editor's text changes, and runs the
 * dialogs; the free functions do the work by widget type, passing unknown widgets to the callbacks
 * in FoundationSeam().SearchTargets. The editor's selection is the shared state: a match is
 * selected, the next search starts from it, and a replacement overwrites it. Find stores its
 * options in LastSearch for FindNext to repeat, while Replace keeps its own.
 */
#include "foundation/uActions.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uImageResources.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextEdit>

// Tells whether a search, or a replace when forReplace is set, can work on the control. Null and
// empty editors are refused. The three Qt editor types are decided here, so the Describe callback
// is asked about other widgets only.
bool IsSearchTarget(const QWidget *control, bool forReplace)
{
    if (!control)
        return false;
    if (auto *line = qobject_cast<const QLineEdit *>(control))
        return !line->isReadOnly() && !line->text().isEmpty();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return !plain->isReadOnly() && !plain->document()->isEmpty();
    if (auto *rich = qobject_cast<const QTextEdit *>(control)) {
        if (rich->document()->isEmpty())
            return false;
        // A rich-text editor can be searched while read-only; a memo, and any replace, cannot.
        return !rich->isReadOnly() || (rich->acceptRichText() && !forReplace);
    }
    bool readOnly = false;
    bool hasText = false;
    const TvqSearchTargets &targets = FoundationSeam().SearchTargets;
    // Without a callback, or when it returns false for this control, the control is no target.
    if (targets.Describe && targets.Describe(control, readOnly, hasText))
        return !readOnly && hasText;
    return false;
}

namespace {
// A match in a plain string from a position, forwards or backwards; -1 when none.
int MatchIn(const QString &text, int from, const TvqSearchOptions &o, int &length)
{
    const Qt::CaseSensitivity cs = o.CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (o.RegularExpression) {
        QRegularExpression re(o.SearchText, o.CaseSensitive ? QRegularExpression::NoPatternOption
                                                            : QRegularExpression::CaseInsensitiveOption);
        // A pattern that does not compile counts as no match; length stays untouched, so callers
        // must look at the result first.
        if (!re.isValid())
            return -1;
        QRegularExpressionMatch m;
        const int at =
            o.SearchBackwards ? int(text.lastIndexOf(re, from, &m)) : int(text.indexOf(re, from, &m));
        // A pattern can match any number of characters, so the length comes from the match: "a+"
        // in "baaa" from 0 gives position 1 and length 3.
        length = at >= 0 ? int(m.capturedLength()) : 0;
        return at;
    }
    length = int(o.SearchText.size());
    return o.SearchBackwards ? int(text.lastIndexOf(o.SearchText, from, cs))
                             : int(text.indexOf(o.SearchText, from, cs));
}

QTextDocument::FindFlags DocumentFlags(const TvqSearchOptions &o)
{
    QTextDocument::FindFlags flags;
    if (o.CaseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (o.SearchBackwards)
        flags |= QTextDocument::FindBackward;
    return flags;
}

// The next match in a document from a cursor; a null cursor when none.
QTextCursor FindInDocument(const QTextDocument *document, const QTextCursor &from, const TvqSearchOptions &o)
{
    if (o.RegularExpression) {
        // Case is not set on the pattern, because a document search takes it from the find flags.
        QRegularExpression re(o.SearchText);
        if (!re.isValid())
            return {};
        return document->find(re, from, DocumentFlags(o));
    }
    // With a selection in the cursor, find() starts after it, or before it when going backwards,
    // so repeated calls move from match to match.
    return document->find(o.SearchText, from, DocumentFlags(o));
}

// Inserting overwrites the selected match and leaves the cursor behind the new text, so a forward
// search goes on after it. Replacing all "a" by "aa" in "aba" gives "aaba", then "aabaa", and
// stops after two.
void ReplaceSelectionIn(QWidget *target, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(target)) {
        line->insert(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(target)) {
        plain->textCursor().insertText(text);
    } else if (auto *rich = qobject_cast<QTextEdit *>(target)) {
        rich->textCursor().insertText(text);
    } else if (FoundationSeam().SearchTargets.ReplaceSelection) {
        FoundationSeam().SearchTargets.ReplaceSelection(target, text);
    }
}

// Where the confirmation stands: beside the selected match.
void PlaceConfirmation(TvqConfirmReplaceDialog &dialog, QWidget *target, const QString &replaceText)
{
    // For targets other than the two multi-line editors, the whole left edge of the widget stands
    // in for the caret.
    QRect caret(0, 0, 1, target->height());
    if (auto *plain = qobject_cast<QPlainTextEdit *>(target))
        caret = plain->cursorRect();
    else if (auto *rich = qobject_cast<QTextEdit *>(target))
        caret = rich->cursorRect();
    const QRect editor(target->mapToGlobal(QPoint(0, 0)), target->size());
    const QPoint topLeft = target->mapToGlobal(caret.topLeft());
    dialog.PrepareShow(editor, topLeft.x(), topLeft.y(), topLeft.y() + caret.height(), replaceText);
}
} // namespace

bool FindInTarget(QWidget *target, const TvqSearchOptions &o)
{
    // An empty text would match at any position of a line edit without moving on, and the loop in
    // ReplaceInTarget would not end.
    if (!target || o.SearchText.isEmpty())
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(target)) {
        const QString text = line->text();
        int from = 0;
        // Backwards, a match must start before the current selection. In "abcabc" with the second
        // "abc" selected, from is 3 - 1 = 2 and the match is at 0; forwards with the first one
        // selected, from is 3 and the match is at 3.
        if (o.SearchBackwards)
            from = (line->hasSelectedText() ? line->selectionStart() : line->cursorPosition()) - 1;
        else
            from = line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
        // Nothing lies before position 0, and lastIndexOf would take -1 as the last character and
        // wrap round to the end.
        if (from < 0)
            return false;
        int length = 0;
        const int at = MatchIn(text, from, o, length);
        if (at < 0)
            return false;
        line->setSelection(at, length);
        return true;
    }
    auto findIn = [&](QTextDocument *document, const QTextCursor &cursor) {
        return FindInDocument(document, cursor, o);
    };
    if (auto *plain = qobject_cast<QPlainTextEdit *>(target)) {
        const QTextCursor found = findIn(plain->document(), plain->textCursor());
        if (found.isNull())
            return false;
        plain->setTextCursor(found);
        return true;
    }
    if (auto *rich = qobject_cast<QTextEdit *>(target)) {
        const QTextCursor found = findIn(rich->document(), rich->textCursor());
        if (found.isNull())
            return false;
        rich->setTextCursor(found);
        return true;
    }
    const TvqSearchTargets &targets = FoundationSeam().SearchTargets;
    return targets.FindNext && targets.FindNext(target, o);
}

// Replaces from the cursor on in the search direction, without wrapping round, and returns the
// number replaced. found reports that a match was seen, even if the user declined it. Replacing
// all "X" by "YY" in "aXbXc" from the start, with Yes and then No, gives "aYYbXc" and returns 1.
int ReplaceInTarget(QWidget *target, const TvqSearchOptions &o, bool *found)
{
    if (found)
        *found = false;
    if (!IsSearchTarget(target, true))
        return 0;
    TvqSearchOptions search = o;
    // Replacing matches literal text, whatever the caller's options say.
    search.RegularExpression = false;
    bool ask = o.PromptOnReplace;
    bool all = o.ReplaceAll;
    int replaced = 0;
    std::unique_ptr<TvqConfirmReplaceDialog> confirm;
    while (FindInTarget(target, search)) {
        if (found)
            *found = true;
        if (ask) {
            if (!confirm)
                confirm = std::make_unique<TvqConfirmReplaceDialog>(nullptr);
            PlaceConfirmation(*confirm, target, o.ReplaceText);
            const TvqConfirmReplace answer = confirm->Execute();
            // Replacements already made stay in place.
            if (answer == TvqConfirmReplace::Cancel)
                break;
            // The declined match stays selected, so the next search starts beyond it. This also
            // holds without ReplaceAll: the loop offers further matches until one is replaced.
            if (answer == TvqConfirmReplace::No)
                continue;
            // From here on the remaining matches are replaced without asking, even if ReplaceAll
            // was off.
            if (answer == TvqConfirmReplace::YesToAll) {
                ask = false;
                all = true;
            }
        }
        ReplaceSelectionIn(target, o.ReplaceText);
        ++replaced;
        if (!all)
            break;
    }
    return replaced;
}

// ---------------------------------------------------------------------------------------------
// Actions

TvqSearchAction::TvqSearchAction(const QString &aCaption, int aImageIndex, bool aForReplace, QObject *aOwner)
    : QAction(aCaption, aOwner), ImageIndex(aImageIndex), FForReplace(aForReplace)
{
    if (TImageResourcesForm *images = ImageResources())
        setIcon(images->ToolbarImages->Icon(aImageIndex));
}

bool TvqSearchAction::TargetIsCorrectClass(const QObject *Target) const
{
    // An object that is no widget casts to null, which IsSearchTarget refuses.
    return IsSearchTarget(qobject_cast<const QWidget *>(Target), FForReplace);
}

// Judges the focused widget and not the argument, which is why callers here pass null;
// UpdateTarget is the one that judges the object it is given.
bool TvqSearchAction::HandlesTarget(const QObject *Target)
{
    Q_UNUSED(Target);
    const bool handles = TargetIsCorrectClass(QApplication::focusWidget());
    setEnabled(handles);
    return handles;
}

void TvqSearchAction::UpdateTarget(const QObject *Target)
{
    setEnabled(TargetIsCorrectClass(Target));
}

TvqSearchFind::TvqSearchFind(QObject *aOwner) : TvqSearchAction(QStringLiteral("&Find"), 28, false, aOwner) {}

void TvqSearchFind::Update()
{
    HandlesTarget(nullptr);
}

TvqSearchReplace::TvqSearchReplace(QObject *aOwner)
    : TvqSearchAction(QStringLiteral("Replace"), 64, true, aOwner)
{
}

// ---------------------------------------------------------------------------------------------
// TvqSystemActionList

TvqSystemActionList::TvqSystemActionList(QObject *aOwner) : QObject(aOwner)
{
    SearchFind = new TvqSearchFind(this);
    SearchFind->setObjectName(QStringLiteral("SearchFind"));
    SearchFindNext = new TvqSearchAction(QStringLiteral("Find &Next"), 28, false, this);
    SearchFindNext->setObjectName(QStringLiteral("SearchFindNext"));
    SearchFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    SearchFindNext->setShortcutContext(Qt::ApplicationShortcut);
    SearchReplace = new TvqSearchReplace(this);
    SearchReplace->setObjectName(QStringLiteral("SearchReplace"));
    connect(SearchFind, &QAction::triggered, this, &TvqSystemActionList::Find);
    connect(SearchFindNext, &QAction::triggered, this, &TvqSystemActionList::FindNext);
    connect(SearchReplace, &QAction::triggered, this, &TvqSystemActionList::Replace);
    if (qApp)
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget *, QWidget *now) { FocusChanged(now); });
    // focusChanged reports later changes only, so a widget that already has the focus is taken up
    // here.
    FocusChanged(QApplication::focusWidget());
}

TvqSystemActionList::~TvqSystemActionList()
{
    disconnect(FWatch);
}

void TvqSystemActionList::UpdateActions()
{
    SearchFind->HandlesTarget(nullptr);
    SearchFindNext->HandlesTarget(nullptr);
    SearchReplace->HandlesTarget(nullptr);
}

void TvqSystemActionList::FocusChanged(QWidget *now)
{
    // Typing into the focused editor can enable or disable the actions: follow its text.
    if (FWatched != now) {
        // One editor is followed at a time. When the new widget is none of the three types, FWatch
        // keeps the dropped connection, and disconnecting that again does nothing.
        disconnect(FWatch);
        FWatched = now;
        if (auto *line = qobject_cast<QLineEdit *>(now))
            FWatch = connect(line, &QLineEdit::textChanged, this, &TvqSystemActionList::UpdateActions);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(now))
            FWatch = connect(plain, &QPlainTextEdit::textChanged, this, &TvqSystemActionList::UpdateActions);
        else if (auto *rich = qobject_cast<QTextEdit *>(now))
            FWatch = connect(rich, &QTextEdit::textChanged, this, &TvqSystemActionList::UpdateActions);
    }
    // Runs even when the widget is the same, so the actions are brought up to date on any call.
    UpdateActions();
}

// Created on first use and kept for later searches; the list owns it, so callers must not delete
// it.
TvqFindDialog *TvqSystemActionList::FindDialog()
{
    if (!FFindDialog)
        FFindDialog = std::make_unique<TvqFindDialog>(nullptr);
    return FFindDialog.get();
}

TvqReplaceDialog *TvqSystemActionList::ReplaceDialog()
{
    if (!FReplaceDialog)
        FReplaceDialog = std::make_unique<TvqReplaceDialog>(nullptr);
    return FReplaceDialog.get();
}

void TvqSystemActionList::NotFound(const QString &text)
{
    ShowMessageOrTrace(QStringLiteral("Search string \"%1\" not found").arg(text));
}

void TvqSystemActionList::Find()
{
    // Taken before the dialog opens, since the dialog moves the focus. The pointer turns null if
    // the editor is destroyed meanwhile, hence the second test after Execute.
    QPointer<QWidget> target = QApplication::focusWidget();
    if (!SearchFind->TargetIsCorrectClass(target))
        return;
    TvqFindDialog *dialog = FindDialog();
    if (auto *line = qobject_cast<QLineEdit *>(target.data()); line && line->hasSelectedText())
        dialog->SetSearchText(line->selectedText());
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(target.data());
             plain && plain->textCursor().hasSelection())
        dialog->SetSearchText(plain->textCursor().selectedText());
    if (!dialog->Execute() || !target)
        return;
    // Replaced only after the dialog is confirmed, so a cancelled Find leaves FindNext with the
    // previous search.
    LastSearch = TvqSearchOptions();
    LastSearch.SearchText = dialog->SearchText();
    LastSearch.CaseSensitive = dialog->CaseSensitive();
    LastSearch.SearchBackwards = dialog->SearchBackwards();
    LastSearch.RegularExpression = dialog->RegularExpressionCheckBox->isChecked();
    target->setFocus();
    if (!FindInTarget(target, LastSearch))
        NotFound(LastSearch.SearchText);
}

void TvqSystemActionList::FindNext()
{
    // With no earlier search to repeat, the user is asked for one.
    if (LastSearch.SearchText.isEmpty()) {
        Find();
        return;
    }
    // The search goes to the editor focused now, which need not be the one Find ran in, and keeps
    // the stored direction.
    QWidget *target = QApplication::focusWidget();
    if (!SearchFindNext->TargetIsCorrectClass(target))
        return;
    if (!FindInTarget(target, LastSearch))
        NotFound(LastSearch.SearchText);
}

void TvqSystemActionList::Replace()
{
    QPointer<QWidget> target = QApplication::focusWidget();
    if (!SearchReplace->TargetIsCorrectClass(target))
        return;
    TvqReplaceDialog *dialog = ReplaceDialog();
    if (!dialog->Execute() || !target)
        return;
    // Local options, so a replace does not change what FindNext looks for.
    TvqSearchOptions options;
    options.SearchText = dialog->SearchText();
    options.ReplaceText = dialog->ReplaceText();
    options.CaseSensitive = dialog->CaseSensitive();
    options.SearchBackwards = dialog->SearchBackwards();
    options.ReplaceAll = dialog->ReplaceAllCheckBox->isChecked();
    options.PromptOnReplace = dialog->PromptOnReplaceCheckBox->isChecked();
    target->setFocus();
    bool found = false;
    ReplaceInTarget(target, options, &found);
    // Matches the user declined count as found, so the message appears only when no match was
    // selected.
    if (!found)
        NotFound(options.SearchText);
}

TvqSystemActionList *SystemActionList()
{
    static QPointer<TvqSystemActionList> list;
    // The list is deleted with its owner; the pointer then turns null and the next call builds a
    // new list.
    if (!list) {
        // The first main window found becomes the owner; the application object stands in when
        // there is none yet.
        QObject *owner = qApp;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w)) {
                owner = w;
                break;
            }
        list = new TvqSystemActionList(owner);
    }
    return list;
}
