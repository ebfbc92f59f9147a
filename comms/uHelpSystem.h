// The help items: their edit form (the class a help page belongs to, and pages written as PDF
// files into the reports folder), the table of contents over them, and the help window that shows
// them from the on-line help database.
#pragma once

#include "forms/uForms.h"
#include "forms/uFrameworkForms.h"
#include "forms/uTrees.h"

#include <QList>
#include <QString>
#include <memory>

class TEngineConnection;
class TvqDataHtmlEditor;
class TvqHtmlEdToolbar;
class TvqSimpleDBCombo;
class TvqSplitter;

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

// The on-line help database's server, as the program's settings give it.
struct TvqHelpServer
{
    static constexpr int DefaultPort = 12011;
    QString Address;
    int Port = DefaultPort;
    QString Password; // of the engine user; never logged or shown
    QString CAFile;   // the authority its certificate is checked against; '': the system's
    // From the settings "Help/ServerAddress", "Help/ServerPassword" (kept protected; one found in
    // clear, as an installation leaves it, is protected in its place) and "Help/ServerCAFile".
    static TvqHelpServer FromSettings();
};

// The help window: the help contents at the left, the chosen page read-only at the right, both
// from the on-line help database over a session of the window's own (the billing application uses
// its own database's help items).
class TvqHelpSystemForm : public TvqForm
{
    Q_OBJECT
  public:
    TvqHelpSystemForm(QWidget *aOwner, const QString &aIniName,
                      const TvqHelpServer &aServer = TvqHelpServer::FromSettings());
    ~TvqHelpSystemForm() override;

    // Selects the page of that help ID and shows the window.
    void FindNodeID(int aNodeID);
    // Shows the page of the focused node.
    void HelpTreeChange();
    void tbCloseClick(QObject *Sender) override;

    TvqHelpTree *HelpTree = nullptr;
    TvqDataHtmlEditor *HtmlEditor = nullptr;
    TvqHtmlEdToolbar *HtmlEdToolbar = nullptr;
    TvqSplitter *Splitter = nullptr;
    QWidget *TreePanel = nullptr; // the right side
    std::unique_ptr<TEngineConnection> HelpSession;
    bool AWSConnected = false;
    int CurrentID = 0;

  protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    void MakeHelpSession(const TvqHelpServer &aServer);
};
