// The worker-thread variant of the server data update: the update runs on an engine session of
// its own in a thread, and what it reports reaches the message log after the thread has ended.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

class TvqDataUpdateThread : public QThread
{
    Q_OBJECT
  public:
    // The connection settings are copied from the database object's session when created.
    explicit TvqDataUpdateThread(QObject *aOwner = nullptr);

    int AuthorID = 0;
    QString MessageLog; // HTML paragraphs
    // The failure that ended the run, '' when none.
    QString ErrorMessage;
    int TimeoutErrors = 0;

  protected:
    void run() override;

  private:
    QString FAddress, FDatabase, FUser, FPassword;
    int FPort = 0;
    bool FRemote = false;
};

class TvqThreadCaller : public QObject
{
    Q_OBJECT
  public:
    explicit TvqThreadCaller(QObject *aOwner = nullptr);
    ~TvqThreadCaller() override;

    void ExecuteDataUpdates();
    QPointer<TvqDataUpdateThread> UpdateThread;

  private:
    void UpdateThreadTerminated();
};
