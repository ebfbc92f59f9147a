/*
 * Builds a window around one HTML editor and gives it the toolbar that matches its mode. The
 * constructor picks the editor from the caller's properties, binds it to its table or field, sets
 * the read-only state and then builds the toolbar, which needs the finished editor. Showing the
 * window hands the keyboard focus to the editor.
 */
#include "comms/uHTMLEditorForm.h"

#include "foundation/uToolbars.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>

TvqHTMLEditorForm::TvqHTMLEditorForm(QWidget *aOwner, const TvqHtmlEditorFormProperties &aProperties,
                                     const QString &aIniName)
    : TvqForm(aOwner, aIniName)
{
    setWindowTitle(QStringLiteral("HTML Editor"));
    resize(970, 700);
    // The editor's own toolbar stands in the framework toolbar's place.
    if (MainToolbar)
        MainToolbar->hide();
    HtmlEditor = aProperties.EditorClass ? aProperties.EditorClass(this) : new TvqHtmlEditor(this);
    HtmlEditor->setParent(this);
    HtmlEditor->setObjectName(QStringLiteral("HtmlEditor"));
    // A window of its own would open a window from the window.
    HtmlEditor->RemoveEditorFormAccess();
    if (auto *data = qobject_cast<TvqDataHtmlEditor *>(HtmlEditor)) {
        data->Datafield = aProperties.DataField;
        data->TableName = aProperties.TableName;
        data->SetPostDirectToDatabase(aProperties.PostDirectToDatabase);
    } else if (auto *db = qobject_cast<TvqDBHtmlEditor *>(HtmlEditor)) {
        db->SetDataField(aProperties.DataField);
        db->SetDataSource(aProperties.Datasource);
    }
    // This comes after the binding above because SetPostDirectToDatabase sets the read-only state
    // too: with direct posting on and ReadOnly true, the editor would otherwise stay writable.
    HtmlEditor->SetReadOnly(aProperties.ReadOnly);

    HtmlEdToolbar = new TvqHtmlEdToolbar(this, HtmlEditor);
    HtmlEdToolbar->setObjectName(QStringLiteral("HtmlEdToolbar"));
    auto *close = new QToolButton(HtmlEdToolbar);
    close->setObjectName(QStringLiteral("Close"));
    close->setText(QStringLiteral("&Close"));
    close->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    if (auto *bar = qobject_cast<QHBoxLayout *>(HtmlEdToolbar->layout()))
        bar->insertWidget(0, close);
    if (aProperties.ReadOnly)
        HtmlEdToolbar->CreateReadOnlyUI();
    else
        HtmlEdToolbar->CreateReadWriteUI();
    HtmlEdToolbar->setMinimumWidth(970);

    auto *box = static_cast<QBoxLayout *>(layout());
    box->insertWidget(0, HtmlEdToolbar);
    box->addWidget(HtmlEditor, 1);
}

void TvqHTMLEditorForm::showEvent(QShowEvent *event)
{
    TvqForm::showEvent(event);
    // Shows that come from the window system, such as restoring a minimised window, leave the
    // focus alone. The zero timer waits until the show is finished, and with the editor as its
    // context it is dropped if the editor goes first.
    if (!event->spontaneous())
        QTimer::singleShot(0, HtmlEditor, [editor = HtmlEditor] { editor->setFocus(); });
}
