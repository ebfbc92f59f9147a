// Small tool windows other windows open: the overview of a drawing, the about box and the choice
// of the two databases of an upgrade script.
#pragma once

#include "forms/uForms.h"

#include <QGraphicsView>
#include <QPointer>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TvqHintManager;
class TvqPopupMenu;

// A second view of a drawing's scene, scaled to fit, with the part the drawing shows outlined;
// a click there moves the drawing to that place.
class TvqDiagramNavigator : public QGraphicsView
{
    Q_OBJECT
  public:
    explicit TvqDiagramNavigator(QWidget *aParent = nullptr);
    QGraphicsView *Diagram() const { return FDiagram; }
    void SetDiagram(QGraphicsView *aDiagram);
    // The drawing's visible part in scene units.
    QRectF VisibleRect() const;

  protected:
    void drawForeground(QPainter *aPainter, const QRectF &aRect) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    void Fit();
    QPointer<QGraphicsView> FDiagram;
};

class TvqDiagramNavigatorForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqDiagramNavigatorForm(QWidget *aOwner);
    // Shows the one navigator window on the drawing, made on first use.
    static TvqDiagramNavigatorForm *Execute(QGraphicsView *aDiagram);
    // The window once made; none before.
    static TvqDiagramNavigatorForm *Instance();

    TvqDiagramNavigator *DiagramNavigator = nullptr;
    TvqPopupMenu *pMenu = nullptr;
};

class TvqAboutForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TvqAboutForm(QWidget *aOwner);
    // Shows the box modally; it is gone afterwards.
    static void ShowAbout(const QString &aComments);

    QFrame *MainPanel = nullptr;
    QLabel *ProgramIcon = nullptr, *ProductName = nullptr, *Copyright = nullptr, *Comments = nullptr;
    QPushButton *OKButton = nullptr;
};

class TvqCompareDatabasesForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqCompareDatabasesForm(QWidget *aOwner, const QString &aIniName);
    // Both lists get the names of the comma text.
    void SetDatabaseNamesCommaText(const QString &aNames);
    // What the lists show, typed or picked.
    QString SourceDBName() const;
    QString TargetDBName() const;
    // "Create Script" fires it and closes the dialog; unset, the dialog says it cannot go on.
    std::function<void(QObject *Sender)> OnCreateScript;
    void btnCreateScriptClick();

    QLabel *lblSourceDB = nullptr, *lblTargetDB = nullptr, *lblHint = nullptr;
    QComboBox *cbSourceDatabase = nullptr, *cbTargetDatabase = nullptr;
    QPushButton *btnCreateScript = nullptr, *btnCancel = nullptr;
    QFrame *Panel1 = nullptr;
    TvqHintManager *HintManager = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
