// The data-aware editors the layouts place for plain fields. Five of them keep a small look of
// their own (bold, a pink or green emphasis) that the layout saves with its arrangement, in the
// section <table><field> of the layout's INI text; the check box and the web-link edit keep none.
// Values are shown and read with the program's number, currency and short-date formats.
#pragma once

#include "data/uMemIni.h"
#include "platform/dataset/FieldDataLink.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColor>
#include <QDateEdit>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QTimeEdit>
#include <functional>
#include <memory>

class QCalendarWidget;
class QMenu;
class QLabel;
class QPushButton;
class TvqLiveQuery;

// The emphasis colours of the editors' popup menu.
namespace EditorColours {
inline const QColor Normal = QColor(0xFF, 0xFF, 0xFF);
inline const QColor Green = QColor(0x99, 0xCC, 0x77); // $77CC99
inline const QColor Pink = QColor(0xFF, 0xAA, 0xCC);  // $CCAAFF
inline const QColor ReadOnlyGrey = QColor(0xC0, 0xC0, 0xC0);
} // namespace EditorColours

// A field's value as a person reads it: numbers with the program's number or currency format
// (system settings), dates with the short date format; '' for NULL.
QString FieldDisplayText(const TField &field);
// The same value as it is typed: full precision, no thousand separators.
QString FieldEditText(const TField &field);
// Writes a typed text into the field by its type; an empty text makes a non-text field NULL.
// Raises EConvertError for a text the field cannot hold.
void SetFieldFromText(TField &field, const QString &text);
// A date typed or shown with the short date format (ISO is accepted too).
bool TryTextToDate(const QString &text, QDate &date);
// The short date format as a Qt display format.
QString ShortDateDisplayFormat();

// One field of a data source for one widget: shows the field when it may have changed, puts the
// dataset into editing when the user changes the widget, writes the widget's value back before
// every post, and says when the widget may be written.
class TvqEditorLink
{
  public:
    TvqEditorLink();

    TFieldDataLink &Link() { return m_link; }
    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *aSource)
    {
        m_link.SetDataSource(aSource);
        Refresh();
    }
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &aField) { m_link.SetFieldName(aField); }
    TField *Field() const { return m_link.Field(); }
    // The live query behind the data source, when it is one.
    TvqLiveQuery *LiveQuery() const;

    // Shows the field (null: nothing bound or closed); runs with Showing() set.
    std::function<void(TField *aField)> Show;
    // Writes the widget's value into the field.
    std::function<void(TField &aField)> Write;
    // Whether the widget accepts input now.
    std::function<void(bool aWritable)> OnWritable;

    // The user changed the widget: the dataset goes into editing and the change is kept pending,
    // or, when the field cannot be changed, the field's value is shown again. An editor bound to
    // no data source is a plain editor.
    void UserChanged();
    // Writes a pending change now (the editor is left); a refused value is reported and stays
    // pending, so the post refuses it again.
    void Commit();
    // Drops a pending change.
    void Reset() { m_link.Reset(); }
    bool Showing() const { return m_showing || m_entering; }
    bool CanModify() const { return m_link.CanModify(); }
    // Read-only set by code (a security level, a read-only field): it lasts for the editor's life,
    // whatever record or editing state comes next.
    void SetReadOnly(bool aReadOnly);
    bool ReadOnly() const { return m_readOnly; }
    // Writable: not made read-only, and no data source at all or a field that can be changed.
    bool Writable() const { return !m_readOnly && (!m_link.DataSource() || m_link.CanModify()); }
    void Refresh();

  private:
    // Whether the widget shows the field's value as Refresh last read it.
    bool ShowsFieldValue() const;

    TFieldDataLink m_link;
    bool m_readOnly = false;
    bool m_showing = false;
    bool m_entering = false;
    bool m_shown = false;
    TField *m_shownField = nullptr;
    QVariant m_shownValue;
};

// The look every saveable editor shares: the popup menu, its three entries and the section of
// the field in the layout's INI text.
class TvqEditorLook
{
  public:
    explicit TvqEditorLook(QWidget *aEditor);

    QMenu *PopupMenu() const { return m_menu; }
    // The INI text the owning layout gives and takes back.
    void SetIni(std::unique_ptr<TvqMemIni> aIni)
    {
        m_ini = aIni ? std::move(aIni) : std::make_unique<TvqMemIni>();
    }
    TvqMemIni *Ini() const { return m_ini.get(); }
    bool NeedToSave = false;

    // What the menu changes and the settings read and write.
    std::function<QColor()> GetColor;
    std::function<void(const QColor &)> SetColor;
    std::function<bool()> GetBold;
    std::function<void(bool)> SetBold;

    void ToggleBold();
    void ToggleEmphasis(const QColor &aColour);
    // Only for an editor bound to a live query; the section is the query's table + the field.
    void Load(const TvqEditorLink &aLink);
    void Save(const TvqEditorLink &aLink, bool aSwallowErrors);

  private:
    QWidget *m_editor;
    QMenu *m_menu;
    std::unique_ptr<TvqMemIni> m_ini;
};

// The field an editor shows, through its editor link.
class TvqFieldEditor
{
  public:
    TDataSource *DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource *aSource) { FLink.SetDataSource(aSource); }
    QString DataField() const { return FLink.DataField(); }
    void SetDataField(const QString &aField) { FLink.SetDataField(aField); }
    TvqEditorLink &EditorLink() { return FLink; }

  protected:
    TvqEditorLink FLink;
};

// An editor whose look the layout keeps: its menu, and its keys in the layout's INI text.
class TvqSaveableLook : public ISaveable
{
  public:
    TvqSaveableLook(const TvqSaveableLook &) = delete;
    TvqSaveableLook &operator=(const TvqSaveableLook &) = delete;

    bool NeedToSave() const { return FLook.NeedToSave; }
    QMenu *PopupMenu() const { return FLook.PopupMenu(); }
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override { FLook.SetIni(std::move(aIni)); }
    TvqMemIni *GetIni() override { return FLook.Ini(); }
    void LoadSettings() override { FLook.Load(FLookLink); }
    void SaveSettings() override { FLook.Save(FLookLink, FSwallowSaveErrors); }

  protected:
    // aLink is the editor's link (it may be made after this part); aSwallowSaveErrors as
    // TvqEditorLook::Save.
    TvqSaveableLook(QWidget *aEditor, const TvqEditorLink &aLink, bool aSwallowSaveErrors)
        : FLook(aEditor), FLookLink(aLink), FSwallowSaveErrors(aSwallowSaveErrors)
    {
    }
    ~TvqSaveableLook() override = default;

    TvqEditorLook FLook;

  private:
    const TvqEditorLink &FLookLink;
    bool FSwallowSaveErrors;
};

// Pictures of the shared image lists for menus and buttons (an empty icon when there is none).
QIcon ToolbarIcon(int aImageIndex);
QIcon FrameworkIcon(int aImageIndex);

// An edit of a text field takes no more characters than the field's column holds; a paste that
// went past it is told, and so is a run of keys typed past it, once.
void LimitToField(QLineEdit &aEdit, const TField *aField);

// Background and bold font of a widget, through its palette and font.
QColor EditorBackground(const QWidget *aWidget);
void SetEditorBackground(QWidget *aWidget, const QColor &aColour);

// ---------------------------------------------------------------------------------------------

class TvqDBTextEdit : public QLineEdit, public TvqFieldEditor, public TvqSaveableLook
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    explicit TvqDBTextEdit(QWidget *aOwner = nullptr);

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The text of the field as shown; the calculator edit shows numbers its own way.
    virtual QString DisplayText(const TField &aField) const;
};

// The date edit: an empty field shows an empty edit; F2 asks the dialog service for a date;
// Enter or Space opens the calendar.
// A date edit whose calendar is made as it first opens, not with the edit: a calendar is a grid,
// buttons and menus, and a form of many dates would build one per date before it shows.
class TvqLazyCalendarDateEdit : public QDateEdit
{
  public:
    using QDateEdit::QDateEdit;
    // Told once, with the calendar just made, before it first shows.
    std::function<void(QCalendarWidget *)> OnCalendarMade;

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void MakeCalendar();
    bool FCalendarMade = false;
};

class TvqDBDateEdit : public TvqLazyCalendarDateEdit, public TvqFieldEditor, public TvqSaveableLook
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqDBDateEdit(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField);

    // The date shown; null for an empty field.
    QDate Value() const;
    void SetValue(const QDate &aDate);
    void OpenCalendar();

    // The stand-in for "no date" (the first date the edit can hold).
    static QDate NullDate() { return QDate(100, 1, 1); }

    // Typed text is free text read with the short date format (the sections of the platform's
    // date edit would swallow the separators); it is a date once it reads as one.
    QValidator::State validate(QString &input, int &pos) const override;
    QDateTime dateTimeFromText(const QString &text) const override;

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab leaves the edit (the platform's would walk its sections first).
    bool focusNextPrevChild(bool next) override;

  private:
    QPointer<QCalendarWidget> FCalendar;
};

// A whole-number spin editor over the full 64-bit range.
class TvqInt64SpinBox : public QAbstractSpinBox
{
    Q_OBJECT
  public:
    explicit TvqInt64SpinBox(QWidget *aParent = nullptr);

    qint64 Value() const { return m_value; }
    bool IsEmpty() const { return m_empty; }
    void SetValue(qint64 aValue);
    void ClearValue();
    qint64 Increment = 1;
    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

  signals:
    // Told for changes the user makes (typing, stepping), not for SetValue/ClearValue.
    void UserEdited();

  protected:
    StepEnabled stepEnabled() const override;

  private:
    void TextEdited(const QString &text);
    qint64 m_value = 0;
    bool m_empty = true;
    bool m_setting = false;
};

class TvqDBSpinEdit : public TvqInt64SpinBox, public TvqFieldEditor, public TvqSaveableLook
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqDBSpinEdit(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField);

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The small calculator that drops down from the calculator edit.
class TvqCalculatorPopup : public QFrame
{
    Q_OBJECT
  public:
    explicit TvqCalculatorPopup(QWidget *aParent = nullptr);

    // Starts from a value (the edit's present one).
    void Start(double aValue);
    double Value() const { return m_value; }
    QString Display() const;
    // One key of the calculator: digits, ".", "+", "-", "*", "/", "=", "C", "±", "%", "←".
    void Press(const QString &aKey);
    // Ends with the value: OK or Enter.
    std::function<void(double)> OnAccept;

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void ShowValue();
    void Apply();
    QLabel *m_display = nullptr;
    QString m_entry; // the number being typed; empty once an operator or result is shown
    double m_value = 0;
    double m_accumulator = 0;
    QChar m_pending;
    bool m_error = false;
};

class TvqDBCalculatorEdit : public TvqDBTextEdit
{
    Q_OBJECT
  public:
    explicit TvqDBCalculatorEdit(QWidget *aOwner = nullptr);

    void OpenCalculator();
    TvqCalculatorPopup *Calculator() const { return FCalculator; }
    int Precision = 15;

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    QString DisplayText(const TField &aField) const override;

  private:
    void Accept(double aValue);
    QPointer<TvqCalculatorPopup> FCalculator;
};

// A date part and a time part side by side, both editing the same field.
class TvqDateTimePicker : public QFrame, public TvqSaveableLook
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    explicit TvqDateTimePicker(QWidget *aOwner = nullptr);
    TvqDateTimePicker(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField);

    QColor Color() const;
    void SetColor(const QColor &aColour);
    QString DataField() const { return FDateLink.DataField(); }
    void SetDataField(const QString &aField);
    TDataSource *Datasource() const { return FDateLink.DataSource(); }
    void SetDatasource(TDataSource *aSource);
    bool ReadOnly() const;
    void SetReadOnly(bool aReadOnly);

    QDateEdit *DatePick = nullptr;
    QTimeEdit *TimePick = nullptr;

  protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Build();
    void ShowField(TField *aField);
    // One link for both parts: each writes back the other's part as shown.
    TvqEditorLink FDateLink;
    bool FReadOnly = false;
};

// ---------------------------------------------------------------------------------------------
// Editors that keep no look

class TvqDBCheckBox : public QCheckBox, public TvqFieldEditor
{
    Q_OBJECT
  public:
    explicit TvqDBCheckBox(QWidget *aOwner = nullptr);
    TvqDBCheckBox(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField);

    QVariant ValueChecked = true;
    QVariant ValueUnchecked = false;

  private:
    void Init();
};

// A web address; a double click opens it.
class TvqDBURLCombo : public QLineEdit
{
    Q_OBJECT
  public:
    TvqDBURLCombo(QWidget *aOwner, TDataSource *aDataSource, const QString &aDataField);

    TvqEditorLink &EditorLink() { return FLink; }
    void OpenLink();

  protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

  private:
    TvqEditorLink FLink;
};

// The hint of a control, shown only while the system settings say so.
void SetControlHint(QWidget *aWidget, const QString &aHint);

// From now on the wheel changes a closed combo, spin box or date and time edit only while it has
// the focus (and never gives it the focus): over any other it scrolls what holds it, so a form
// scrolled past its editors is left as it was. Once per application; StartControls() calls it.
void KeepWheelForFocusedEditors();
