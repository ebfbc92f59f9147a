#include "controls/uControlsHooks.h"

#include "foundation/uFrameworkDialogs.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Exception.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace {

void ShowPlainViewer(const TvqImageViewerRequest &aRequest)
{
    auto *view = new QLabel(aRequest.Owner, Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(QStringLiteral("%1 image %2").arg(aRequest.TableName).arg(aRequest.ID));
    view->setAlignment(Qt::AlignCenter);
    if (aRequest.Shown.isNull())
        view->setText(QStringLiteral("no image"));
    else
        view->setPixmap(aRequest.Shown);
    view->resize(aRequest.Shown.isNull() ? QSize(240, 160)
                                         : aRequest.Shown.size().boundedTo(QSize(1024, 768)));
    view->show();
}

void EditMemoInDialog(TDataSet &aDataSet, const QString &aField, bool aEditable)
{
    TField *field = aDataSet.FindField(aField);
    if (!field)
        return;
    const std::optional<QString> text =
        GlobalDialogs()->GetStringInputOrCancel(field->AsString(), aField, true);
    if (!text || !aEditable || *text == field->AsString())
        return;
    aDataSet.Edit();
    field->SetAsString(*text);
    aDataSet.Post();
}

} // namespace

TvqControlsHooks &ControlsHooks()
{
    static TvqControlsHooks hooks{[](const QUrl &aUrl) { return QDesktopServices::openUrl(aUrl); },
                                  ShowPlainViewer,
                                  nullptr,
                                  EditMemoInDialog,
                                  nullptr,
                                  nullptr};
    return hooks;
}
