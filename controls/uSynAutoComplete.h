// The two small companions of every syntax editor: the completion list (SQL words and phrases,
// bracket parameters, schema-description keys and the current database's names), started with
// Ctrl+Shift+Space over the word before the caret, and the "Add From Template" submenu of snippets.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QMenu;
class QShortcut;
class QsciScintilla;

enum TvqSynCompletionOption {
    scoCaseSensitive = 0x01,
    scoLimitToMatchedText = 0x02,
    scoUseInsertList = 0x04,
    scoUsePrettyText = 0x08,
    scoEndCharCompletion = 0x10,
    scoCompleteWithTab = 0x20,
    scoCompleteWithEnter = 0x40
};

class TvqSynAutoComplete : public QObject
{
    Q_OBJECT
  public:
    explicit TvqSynAutoComplete(QObject *aOwner);
    ~TvqSynAutoComplete() override;

    QsciScintilla *Editor() const { return FEditor; }
    void SetEditor(QsciScintilla *aEditor);

    void ClearList();
    void FillDmlSQL();
    void FillDdlSQL();
    void FillSchemaSQL();
    void FillPascal();

    // The entries that complete the word before the caret, in list order.
    QStringList Matches(const QString &aWord) const;
    // The word before the caret: back to the nearest end-of-token character or line start.
    QString CurrentWord() const;
    // Shows the list for the word before the caret (the shortcut's command).
    void Execute();
    // Puts the chosen entry in place of the word before the caret.
    void Complete(const QString &aEntry);

    static const QStringList DmlList;
    static const QStringList DdlList;

    QStringList AutoCompleteList;
    int Options = scoCaseSensitive | scoLimitToMatchedText | scoUseInsertList | scoUsePrettyText |
                  scoEndCharCompletion | scoCompleteWithTab | scoCompleteWithEnter;
    QString EndOfTokenChr = QStringLiteral("(). ");
    QKeySequence ShortCut = QKeySequence(QStringLiteral("Ctrl+Shift+Space"));

  private:
    QPointer<QsciScintilla> FEditor;
    QPointer<QShortcut> FShortcut;
    QMetaObject::Connection FListConnection;
};

class TvqAddTextTemplatesMenu : public QObject
{
    Q_OBJECT
  public:
    explicit TvqAddTextTemplatesMenu(QObject *aOwner);
    ~TvqAddTextTemplatesMenu() override;

    void Add(const QString &aText);
    void Clear();
    int Count() const { return int(List.size()); }
    QString GetItems(int aIndex) const { return List.value(aIndex); }
    void RefreshMenu();

    using TNotifyEvent = std::function<void(QObject *aSender)>;
    TNotifyEvent OnTemplateItemClick() const { return FOnTemplateItemClick; }
    void SetOnTemplateItemClick(TNotifyEvent aHandler);

    void AddDefaultSQLStatements();
    void AddDefaultHTMLStatements();
    void AddDefaultPascalStatements();

    // The caption a template shows: "?" removed, at most 29 characters, then " ...".
    static QString Caption(const QString &aTemplate);

    static const QStringList DefaultSQLStatements;
    static const QStringList DefaultHTMLStatements;
    static const QStringList DefaultPascalStatements;

    std::unique_ptr<QMenu> TemplateMenuItem;

  private:
    TNotifyEvent FOnTemplateItemClick;
    QStringList List;
};
