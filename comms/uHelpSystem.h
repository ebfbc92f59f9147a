// The help items: their edit form (the class a help page belongs to, and pages written as PDF
// files into the reports folder) and the table of contents over them.
#pragma once

#include "forms/uFrameworkForms.h"
#include "forms/uTrees.h"

#include <QList>
#include <QString>

class TvqSimpleDBCombo;

class THelpItemsFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    using TvqFrameworkForm::TvqFrameworkForm;
    void LoadCustomControlsAndRTTIMethods() override;

    // The folder the help pages' PDF files go to, made with all its parents; '' (after the
    // message) when it cannot be made.
    static QString PDFFolder();
    // The whole numbers of a comma list; none when any part is something else.
    static QList<int> IDList(const QString &aText);

    void ConvertToPDFClick();
    void PDFsForIDListClick();
    void PDFForRecordAndChildrenClick();

    TvqSimpleDBCombo *CodeClassNameCombo = nullptr;
};

// The help items as a table of contents, filtered over titles, tags and class names.
class TvqHelpTree : public TvqVirtualTree
{
    Q_OBJECT
  public:
    explicit TvqHelpTree(QWidget *aOwner);

    static const QString StoredTextName;
    // The billing application lists every item; other applications leave out the index page,
    // the website's items and hidden items not tagged with their own title.
    static bool IsBillingApplication(const QString &aApplicationTitle);
    static QString TreeSQL(const QString &aApplicationTitle);

    void Refresh() override;
    void ExecuteNode(QObject *Sender) override;

    QAction *miShowHelpItem = nullptr;
    TvqToolButton *tbShowHelpItem = nullptr;
};
