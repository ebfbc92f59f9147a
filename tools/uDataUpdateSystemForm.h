// The "About" window: the database and server the program works with, how far the exchange of
// data updates has got, and on a machine whose server is local the updates waiting to be sent.
#pragma once

#include "forms/uForms.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QSplitter;
class TvqBaseHtPanel;
class TvqCDSGrid;
class TvqDataGrid;
class TvqListGridForm;

class TDataUpdateSystemForm : public TvqForm
{
    Q_OBJECT
  public:
    explicit TDataUpdateSystemForm(QWidget *aOwner);

    void FormCreate();
    void FormShow();
    void btnCloseClick();
    void btnUpdateNowClick();
    void btnViewPendingClick();
    void PublishedUpdatesGridDblClick(TvqDataGrid &aGrid);
    // The page's text and the grid, as on every show.
    void RefreshPage();
    // The HTML of the replication state of the update stores.
    QString ReplicationDetails();
    QString RemoteIP();
    // The program's private server, or a server on this machine.
    static bool LocalServer();

    QLabel *BrevanLogo = nullptr;
    QSplitter *Splitter1 = nullptr;
    QPushButton *btnClose = nullptr, *btnUpdateNow = nullptr, *btnViewPending = nullptr;
    TvqBaseHtPanel *AboutViewer = nullptr;
    QString DBName;
    QPointer<TvqListGridForm> UpdatesDetailGridForm, SavedUpdatesGridForm;
    TvqCDSGrid *PublishedUpdatesGrid = nullptr;

  protected:
    void showEvent(QShowEvent *aEvent) override;

  private:
    QString FRemoteIP;
};

// The application window's about page (the forms layer's seam).
QWidget *MakeDataUpdateSystemForm(QWidget *aOwner);
