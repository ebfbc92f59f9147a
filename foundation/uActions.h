// The system's own search actions (find, find next, replace) that menus and toolbars of text
// windows show. They serve whichever text control has the focus: line edits, plain and rich
// text editors, and the editors of later layers that describe themselves through
// FoundationSeam().SearchTargets.
#pragma once

#include "foundation/uFrameworkHooks.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TvqFindDialog;
class TvqReplaceDialog;

// The target rule: a control the search actions serve. Find also serves a read-only rich-text
// editor (its text can still be searched); replace never serves a read-only control.
bool IsSearchTarget(const QWidget *control, bool forReplace);

// Searching in a target: selects the next match; false when none.
bool FindInTarget(QWidget *target, const TvqSearchOptions &options);
// Replaces matches (the next one, or all with ReplaceAll), asking before each when
// PromptOnReplace; answers how many were replaced.
int ReplaceInTarget(QWidget *target, const TvqSearchOptions &options, bool *found = nullptr);

class TvqSearchAction : public QAction
{
    Q_OBJECT
  public:
    TvqSearchAction(const QString &aCaption, int aImageIndex, bool aForReplace, QObject *aOwner);
    bool TargetIsCorrectClass(const QObject *Target) const;
    // Ignores Target: the rule is applied to the focused control; the answer also enables the action.
    bool HandlesTarget(const QObject *Target);
    void UpdateTarget(const QObject *Target);

    int ImageIndex;

  private:
    bool FForReplace;
};

class TvqSearchFind : public TvqSearchAction
{
    Q_OBJECT
  public:
    explicit TvqSearchFind(QObject *aOwner);
    void Update();
};

class TvqSearchReplace : public TvqSearchAction
{
    Q_OBJECT
  public:
    explicit TvqSearchReplace(QObject *aOwner);
};

class TvqSystemActionList : public QObject
{
    Q_OBJECT
  public:
    explicit TvqSystemActionList(QObject *aOwner = nullptr);
    ~TvqSystemActionList() override;

    QList<QAction *> Actions() const { return {SearchFind, SearchFindNext, SearchReplace}; }
    // Enables the three actions by the focused control.
    void UpdateActions();

    // Asks for the search text and finds it in the focused control.
    void Find();
    // F3: the last find's settings again; asks first when there was none.
    void FindNext();
    void Replace();

    TvqSearchFind *SearchFind = nullptr;
    TvqSearchAction *SearchFindNext = nullptr;
    TvqSearchReplace *SearchReplace = nullptr;
    TvqSearchOptions LastSearch;
    TvqFindDialog *FindDialog();
    TvqReplaceDialog *ReplaceDialog();

  private:
    void FocusChanged(QWidget *now);
    void NotFound(const QString &text);

    QPointer<QWidget> FWatched;
    QMetaObject::Connection FWatch;
    std::unique_ptr<TvqFindDialog> FFindDialog;
    std::unique_ptr<TvqReplaceDialog> FReplaceDialog;
};

// The process-wide list, owned by the main window (or the application) from its first use.
TvqSystemActionList *SystemActionList();
