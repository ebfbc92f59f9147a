// HTML documents shown and edited in place: the editor on Qt's rich text with the house styles,
// pictures from the Images table, find and zoom, a light and a dark style sheet; its data-bound
// variants; its toolbar; and any HTML text written as a PDF file.
#pragma once

#include "controls/uEditControls.h"

#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QSlider;
class QTextBlock;
class QTextDocument;
class QToolButton;
class TDataSource;
class TvqHtmlEditor;
class TvqPopupMenu;
class TvqQuery;
class TvqRecentList;
class TvqSpellHighlighter;

// Reading and writing HTML without losing what Qt's rich text drops: each element's class is
// carried through the document (blocks by their user state, tables by a format property) and the
// document is written back by our own writer.
namespace HtmlDocumentText {
// Loads the HTML into the document with the style sheet as its default; the classes are kept.
void Load(QTextDocument &aDocument, const QString &aHtml, const QString &aStyleSheet);
// A fragment inserted at the cursor, its classes kept.
void InsertAtCursor(QTextEdit &aEditor, const QString &aHtml);
// The document in our HTML: tags, classes, tables, pictures, links, bold, italic, underline.
QString Write(const QTextDocument &aDocument);
// The class of a block, empty when it has none; setting an empty one removes it.
QString BlockClass(const QTextBlock &aBlock);
void SetBlockClass(QTextBlock aBlock, const QString &aClass);
// The rules of a style sheet as the settings keep it (HTML "<style>" blocks, comments).
QString StyleSheetCss(const QString &aStyleSheet);
// Text for an element's content and for an attribute's value.
QString EscapeText(const QString &aText);
QString EscapeAttribute(const QString &aText);
} // namespace HtmlDocumentText

// What an editor window needs to build its own editor.
struct TvqHtmlEditorFormProperties
{
    std::function<TvqHtmlEditor *(QWidget *aOwner)> EditorClass;
    QString DataField;
    QString TableName;
    TDataSource *Datasource = nullptr;
    bool PostDirectToDatabase = false;
    bool ReadOnly = false;
};

// The editor window of the application tools: a window holding an editor made from the properties.
// Unset: a plain window of this unit's own.
using TvqHtmlEditorWindowMaker = std::function<QWidget *(
    QWidget *aOwner, const TvqHtmlEditorFormProperties &aProperties, const QString &aSettingsName)>;
TvqHtmlEditorWindowMaker &HtmlEditorWindowMaker();

class TvqHtmlEditor : public QTextEdit
{
    Q_OBJECT
  public:
    explicit TvqHtmlEditor(QWidget *aOwner = nullptr);
    ~TvqHtmlEditor() override;

    virtual void SetReadOnly(bool aReadOnly);
    bool ReadOnly() const { return FReadOnly; }
    bool ShowDarkStyle() const { return FShowDarkStyle; }
    void SetShowDarkStyle(bool aDark);
    bool UseDBImages() const { return FUseDBImages; }
    void SetUseDBImages(bool aOn) { FUseDBImages = aOn; }
    bool UseHelpItemsLinks() const { return FUseHelpItemsLinks; }
    void SetUseHelpItemsLinks(bool aOn) { FUseHelpItemsLinks = aOn; }
    QString FileName() const { return FFileName; }
    // Loads that file.
    void SetFileName(const QString &aFileName);

    // The document: the text loaded exactly as it was until the document changes.
    QString HTML() const;
    void SetHTML(const QString &aHtml);
    QString CurrentStyleSheet() const { return FShowDarkStyle ? StyleSheetDark : StyleSheetStandard; }

    void AddStyleAtCursor(const QString &aOpening, const QString &aClosing);
    void FindClick();
    // Finds the search text from the start (a new search) or after the current match.
    bool FindNext(bool aFromStart);
    void RemoveEditorFormAccess();
    void SaveToPDFFile(const QString &aFileName);
    static void SaveHTMLToPDFFile(const QString &aHtml, const QString &aFileName);
    // Scale in percent, 25 to 500.
    int Scale() const { return FScale; }
    void SetScale(int aPercent);
    // Ctrl+Shift+0 to 8 on the current block.
    void ChangeBlockTag(const QString &aTag);

    // Menu actions.
    void SwitchStyle();
    void SaveDocumentToFile();
    void AddImageFromDisk();
    void AddImageFromImagesTable();
    void AddLinkAtCursor();
    void ImportDocument();
    void ViewEditMarkup();
    void ViewEditStyleSheet();
    void InsertTable();
    void AddSpaceAtBottom();
    void AskScale();

    virtual void OpenEditorWindow();

    QString StyleSheetDark;
    QString StyleSheetStandard;
    QString SearchEditText;
    bool NewSearch = true;
    TvqPopupMenu *HTMLMenu = nullptr;
    TvqPopupMenu *ImageMenu = nullptr;
    QAction *miOpenEditorWindow = nullptr;
    TvqHtmlEditorFormProperties EditorFormProperties;
    TvqRecentList *RecentList = nullptr;
    // The picture the image menu acts on (its position in the document).
    int ImageElement = -1;
    bool MarkupEdited = false;
    bool StyleSheetEdited = false;

  signals:
    void DocumentReplaced();

  protected:
    // The editor window closes: an editable editor takes its HTML back.
    virtual void EditorFormCloseQuery(TvqHtmlEditor *aWindowEditor);
    // The markup or style-sheet window closes with its text.
    virtual void MarkupFormCloseQuery(const QString &aText, bool aStyleSheet);
    virtual void EditorKeyUp(QKeyEvent *aEvent);

    QVariant loadResource(int aType, const QUrl &aName) override;
    void keyReleaseEvent(QKeyEvent *aEvent) override;
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *aEvent) override;
    void mouseReleaseEvent(QMouseEvent *aEvent) override;

    // "Post data to database" added once to the menu, enabled while posting directly.
    void ShowPostItem(bool aOn, const std::function<void()> &aPost);
    QAction *miPost = nullptr;
    // Misspelt words marked (on by default).
    void SetSpelling(bool aOn);
    // The stored text is now this one: the document counts as unchanged.
    void MarkStored(const QString &aHtml)
    {
        FOriginal = aHtml;
        document()->setModified(false);
    }

    QPointer<QWidget> EditorForm;
    bool FEditorFormAccess = true;

  private:
    void AddTableAction(TvqPopupMenu *aMenu, const QString &aCaption, int aImage, int aKind);
    void TableAction(int aKind);
    void ImageAlign(const QString &aFloat);
    void ImageResize();
    void DeleteImage();
    void ShowMarkupWindow(bool aStyleSheet);
    void Reload(const QString &aHtml);
    bool ImageAt(const QPoint &aPos, int &aPosition) const;

    QString FFileName;
    QString FOriginal;
    bool FReadOnly = true;
    bool FShowDarkStyle = false;
    bool FUseDBImages = false;
    bool FUseHelpItemsLinks = false;
    bool FReadOnlyItemsAdded = false;
    bool FEditItemsAdded = false;
    int FScale = 100;
    QList<QAction *> FEditActions;
    TvqSpellHighlighter *FSpelling = nullptr;
};

// One column of one record by table, column and ID.
class TvqDataHtmlEditor : public TvqHtmlEditor
{
    Q_OBJECT
  public:
    TvqDataHtmlEditor(QWidget *aOwner, const QString &aTableName, const QString &aDataField);
    ~TvqDataHtmlEditor() override;

    int ID() const { return FID; }
    void SetID(int aID);
    bool PostDirectToDatabase() const { return FPostDirectToDatabase; }
    void SetPostDirectToDatabase(bool aOn);
    // False when refused (its message shown).
    bool PostToDatabase();
    void OpenEditorWindow() override;

    QString TableName;
    QString Datafield;
    bool DataModified = false;
    // Reads the record's column (its session may be another server's).
    std::unique_ptr<TvqQuery> LocalQ;

  protected:
    void EditorFormCloseQuery(TvqHtmlEditor *aWindowEditor) override;
    void MarkupFormCloseQuery(const QString &aText, bool aStyleSheet) override;
    void EditorKeyUp(QKeyEvent *aEvent) override;

  private:
    int FID = 0;
    bool FPostDirectToDatabase = false;
};

// Bound to a field of a dataset: the generated edit layouts place it for HTML columns.
class TvqDBHtmlEditor : public TvqHtmlEditor, public TvqFieldEditor
{
    Q_OBJECT
  public:
    TvqDBHtmlEditor(QWidget *aOwner, bool aReadOnly);
    ~TvqDBHtmlEditor() override;

    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool aOn);
    bool PostDirectToDatabase() const { return FPostDirectToDatabase; }
    void SetPostDirectToDatabase(bool aOn);
    // Shows the field's HTML now (a blob not shown by itself).
    virtual void LoadMemo();
    void PostToDatabase();

    QString NewDocumentTemplate = QStringLiteral("<p>&nbsp;</p>");

  protected:
    void EditorFormCloseQuery(TvqHtmlEditor *aWindowEditor) override;
    void EditorKeyUp(QKeyEvent *aEvent) override;
    void focusOutEvent(QFocusEvent *aEvent) override;
    void keyPressEvent(QKeyEvent *aEvent) override;

  private:
    void ShowField(TField *aField);
    bool FAutoDisplay = true;
    bool FPostDirectToDatabase = false;
    bool FMemoLoaded = false;
    bool FLoading = false;
    bool FInternalSet = false;
};

// The toolbar that goes with an editor.
class TvqHtmlEdToolbar : public QWidget
{
    Q_OBJECT
  public:
    TvqHtmlEdToolbar(QWidget *aOwner, TvqHtmlEditor *aEditor);

    void CreateReadOnlyUI();
    void CreateReadWriteUI();
    void SaveAsPDFClick();

    QPointer<TvqHtmlEditor> HtmlEditor;
    QComboBox *TOCBox = nullptr;
    QLineEdit *SearchBox = nullptr;
    QSlider *ZoomBar = nullptr;
    QComboBox *StylesBox = nullptr;

  private:
    void FillTOC();
    void JumpTo(int aIndex);
    bool FReadOnlyUI = false;
    bool FReadWriteUI = false;
    QList<std::pair<int, QString>> FTOC; // heading level and text
};

// The hidden editor that renders HTML for PDF output, pictures by "ID=" from Images.
class TvqHtmlPDFRenderer : public TvqHtmlEditor
{
    Q_OBJECT
  public:
    explicit TvqHtmlPDFRenderer(QWidget *aOwner = nullptr);
};

// The built-in style sheet of printed pages.
QString HtmlPrintStyleSheet();

// The spelling marks of an editor (Hunspell with the user's language); none when no dictionary.
class TvqSpellHighlighter;
bool SpellingAvailable();
bool SpellingWordCorrect(const QString &aWord);
