// The editor of a text field that holds a list of file paths (a communication's attachments): a
// small toolbar over a check list of the paths, kept in the field as comma text. Files are added
// through the open dialog or dropped from the desktop; the checked ones are removed (the files
// themselves are never touched) or opened.
#pragma once

#include "platform/dataset/FieldDataLink.h"

#include <QFrame>
#include <QStringList>

class QListWidget;
class TvqToolbar;

class TvqDBFileList : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqDBFileList(QWidget *aOwner = nullptr);
    ~TvqDBFileList() override;

    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &aField) { FDataLink.SetFieldName(aField); }
    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *aSource);

    // The paths, in list order.
    QStringList Files() const;
    QStringList CheckedFiles() const;
    void SetChecked(int aIndex, bool aChecked);
    // Adds the files chosen in the open dialog.
    void AddFilesClick(QObject *Sender = nullptr);
    // Appends paths (as a drop does) and writes the field.
    void AddFiles(const QStringList &aPaths);
    void RemoveClick();
    void OpenClick();
    void OpenFolderClick();
    void ShowSingleFile(int aIndex);

    bool DataModified = false;
    TvqToolbar *Toolbar = nullptr;
    QListWidget *CheckList = nullptr;

  protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void DataChange();
    void WriteField();
    void SetButtons();
    void SetItems(const QStringList &aPaths);
    bool FShowing = false;
    TFieldDataLink FDataLink;
};

// Opens one file with its desktop program through the controls' seam; a failure is told.
bool OpenFileWithDesktop(const QString &aPath);
