// Windows that host something for a while: the holder of tab sheets popped out of a framework
// page control, which gives them back at their old places when it closes; the holder of one
// control (the message log's pop-out); and the OK / Cancel window around a layout of generated
// inputs that reads them back as "name=value" lines.
#pragma once

#include "forms/uForms.h"

#include <QList>
#include <QPointer>

class QLabel;
class TvqBaseLayout;
class TvqPageControl;
class TvqTabSheet;

class TvqTabSheetHolderForm : public TvqForm
{
    Q_OBJECT
  public:
    // aOwner: the page control whose sheets are popped out.
    TvqTabSheetHolderForm(QWidget *aOwner, const QString &aIniName);
    ~TvqTabSheetHolderForm() override;

    void Add(TvqTabSheet *aTabSheet, int aPageIndex);
    // Every held sheet back to its page control, at its old index.
    void GiveBackAll();
    // Closing, or Escape: the sheets go back first.
    void done(int aResult) override;

    TvqPageControl *PageControl = nullptr;
    QList<QPointer<TvqTabSheet>> TabsList; // not owned
};

class TvqHolderForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqHolderForm(QWidget *aOwner, const QString &aIniName);

    QWidget *Control() const { return FControl; }
    // Takes the control, remembering where and how it stood.
    void SetControl(QWidget *aControl);
    void PopOut(QWidget *aControl);
    // Puts the control back where it came from.
    void GiveBack();
    // Closing, or Escape: the control goes back first.
    void done(int aResult) override;

    QPointer<QWidget> OriginalParent;
    Qt::Alignment OriginalAlign;
    int OriginalWidth = 0;
    int OriginalHeight = 0;
    int OriginalIndex = -1; // its place in the parent's layout, -1 without one

  private:
    QPointer<QWidget> FControl;
};

class TvqLayoutForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqLayoutForm(QWidget *aOwner, const QString &aIniName);

    // One "name=value" line (CR LF) per control that has a name and a tag (property "Tag") above 0.
    virtual QString ControlsToString();
    void SetUserMessage(const QString &aMessage);
    // Removes the message and every input; the window shrinks to 40 pixels of client height.
    void ClearLayout();
    // Adds a captioned input to the layout; its tag (property "Tag") says whether
    // ControlsToString reads it.
    void AddControl(QWidget *aControl, const QString &aCaption, int aTag = 1);
    // A control's value as text; clears GoodToGo and tells the user when it cannot be read.
    QString ControlValue(QWidget *aControl);

    TvqBaseLayout *Layout = nullptr;
    QLabel *lblMessage = nullptr;
    bool GoodToGo = true;
};
