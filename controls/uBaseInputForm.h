// The base of the small dialogs that build their controls in code: the maker's logo, the dialog
// colour of the global settings, and one way to show them modally that a test can take over.
#pragma once

#include "foundation/uFrameworkDialogs.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QLabel;

// The DialogFormsColor of the global settings ($AFDDF3 unless changed there).
QColor DialogFormsColor();

// Shows a dialog modally and answers its result. Unset: QDialog::exec(). Tests install a runner
// that works the dialog's controls in place of a person, so nothing waits.
using TvqModalRunner = std::function<int(QDialog &aDialog)>;
TvqModalRunner &InputFormModalRunner();

class TvqBaseInputForm : public QDialog
{
    Q_OBJECT

  public:
    explicit TvqBaseInputForm(QWidget *aOwner = nullptr);
    ~TvqBaseInputForm() override;

    // Modal show through InputFormModalRunner().
    int ShowModal();

    // Client-area size and child placement in the pixels of the design.
    void SetClientSize(int aWidth, int aHeight);
    void Place(QWidget *aChild, int aLeft, int aTop, int aWidth, int aHeight);
    // Keeps the child's distances to the named edges when the window is resized.
    void Anchor(QWidget *aChild, Qt::Edges aEdges);
    // The form's font face and size; the controls made afterwards inherit it.
    void SetFormFont(const QString &aName, int aPointSize);

    QLabel *imgBrevanLogo = nullptr;

  protected:
    // Descendants build their controls here and call it from their own constructor (the base
    // constructor cannot reach an override); most call this base step first.
    virtual void CreateGUI();

    // The base settings only; the descendant's constructor runs CreateGUI.
    struct TDeferGUI
    {
    };
    TvqBaseInputForm(QWidget *aOwner, TDeferGUI);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    bool m_centreOnScreen = true;

  private:
    void SetUpFromResource();
    void ApplyAnchors();

    TvqAnchors m_anchors;
    bool m_positioned = false;
};

// Fills a widget's background with a colour.
void SetWidgetColour(QWidget *aWidget, const QColor &aColour);
