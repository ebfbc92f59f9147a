// The data exporter: a custom view of a business object's data, its records picked, the fields of
// its tables ticked, the SQL that makes shown and editable, the result in the raw-data grid.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class TvqBusObjDataExporter;
class TvqHintManager;
class TvqIDListViewerNODB;
class TvqPageControl;
class TvqSyntaxEdit;
class TvqTabSheet;

class TfrmDataExporter : public QWidget
{
    Q_OBJECT
  public:
    explicit TfrmDataExporter(QWidget *aOwner = nullptr);
    ~TfrmDataExporter() override;

    QString BusinessObjectTableName() const { return FBusinessObjectTableName; }
    void SetBusinessObjectTableName(const QString &aTableName);
    void RefreshSQL();
    void ShowDataClick();
    // The tab of the SQL editor was chosen.
    void SQLEditorTabShown();

    QLabel *lblTableName = nullptr;
    QLabel *lblDescription = nullptr;
    QPushButton *btnShowData = nullptr;
    QPushButton *btnClose = nullptr;
    TvqIDListViewerNODB *IDListViewer = nullptr;
    TvqSyntaxEdit *SQLEdit = nullptr;
    TvqPageControl *pcTableFieldLists = nullptr;
    TvqHintManager *HintManager = nullptr;
    TvqBusObjDataExporter *BusObjDataExporter = nullptr;
    bool SQLChanged = false;

  protected:
    void showEvent(QShowEvent *aEvent) override;
    void closeEvent(QCloseEvent *aEvent) override;
    void resizeEvent(QResizeEvent *aEvent) override;

  private:
    void RebuildFieldLists();
    QString FBusinessObjectTableName;
    QPointer<TvqTabSheet> FSQLSheet;
    bool FSettingText = false;
};

// The one window of the program run, made on first use.
TfrmDataExporter *DataExporterForm();
