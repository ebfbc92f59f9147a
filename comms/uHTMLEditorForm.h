// The separate window in which an HTML editor's document is edited: an editor of the caller's kind
// under its own toolbar.
#pragma once

#include "comms/uHTMLEditors.h"
#include "forms/uForms.h"

class TvqHTMLEditorForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqHTMLEditorForm(QWidget *aOwner, const TvqHtmlEditorFormProperties &aProperties,
                      const QString &aIniName);

    TvqHtmlEditor *HtmlEditor = nullptr;
    TvqHtmlEdToolbar *HtmlEdToolbar = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;
};
