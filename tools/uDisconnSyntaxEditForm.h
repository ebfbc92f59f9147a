// The changes editor: a modal SQL window in which a database-change script is loaded, edited, saved
// and run while no other session uses the database. The database utility adds its file and run
// buttons and turns its close button into the close-and-reconnect step.
#pragma once

#include "forms/uForms.h"

#include <functional>

class TvqSyntaxEdit;

class TvqDisconnSyntaxEditForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqDisconnSyntaxEditForm(QWidget *aOwner);

    // The utility's buttons (load, save, run every statement) and its close step in place of the
    // plain close.
    void SetUpForUtility(const std::function<void()> &aCloseAndReconnect);
    void FontLarger();
    void FontSmaller();

    TvqSyntaxEdit *SyntaxMemo = nullptr;

  protected:
    void CreateGUI() override;
    void showEvent(QShowEvent *event) override;

  private:
    bool FGUIBuilt = false;
};
