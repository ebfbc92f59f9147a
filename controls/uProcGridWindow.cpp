/*
 * Shows one engine result as a read-only text table in a top-level window and tells its owner when
 * that window closes. ShowProcGridWindow is the way in: it takes the window it is given or makes
 * one, and Fill replaces the whole content before the window is shown. The returned pointer can be
 * passed in again for the next result.
 */
#include "controls/uProcGridWindow.h"

#include "platform/engine/Engine.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

TvqProcGridWindow::TvqProcGridWindow(std::function<void()> aOnClose)
    : QWidget(nullptr, Qt::Window), Grid(new QTableWidget(this)), FOnClose(std::move(aOnClose))
{
    setObjectName(QStringLiteral("DBProcGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    // Half the screen wide and two thirds high, so the whole window stays on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(area.width() / 2, area.height() * 2 / 3);
        move(area.center() - rect().center());
    }
}

void TvqProcGridWindow::Fill(const TEngineResult &aResult)
{
    // clear() drops the cells and header texts but keeps the table's size, so both counts are set
    // anew. The column count comes before the labels because labels beyond it are ignored.
    Grid->clear();
    Grid->setColumnCount(int(aResult.Columns.size()));
    QStringList headers;
    for (const TEngineColumn &column : aResult.Columns)
        headers << column.Name;
    Grid->setHorizontalHeaderLabels(headers);
    Grid->setRowCount(int(aResult.Rows.size()));
    for (int r = 0; r < aResult.Rows.size(); ++r)
        for (int c = 0; c < aResult.Rows[r].size(); ++c) {
            const QVariant &value = aResult.Rows[r][c];
            const QString text =
                value.typeId() == QMetaType::QByteArray ? QStringLiteral("(BLOB)") : value.toString();
            Grid->setItem(r, c, new QTableWidgetItem(text));
        }
    Grid->resizeColumnsToContents();
}

void TvqProcGridWindow::closeEvent(QCloseEvent *event)
{
    if (FOnClose)
        FOnClose();
    QWidget::closeEvent(event);
}

QWidget *ShowProcGridWindow(QWidget *aExisting, const QString &aTitle, const TEngineResult &aResult,
                            std::function<void()> aOnClose)
{
    // The cast gives null for no widget and for one of another class. A window that is reused
    // keeps the callback it was made with; aOnClose goes only to a new one.
    auto *window = qobject_cast<TvqProcGridWindow *>(aExisting);
    if (!window)
        window = new TvqProcGridWindow(std::move(aOnClose));
    window->setWindowTitle(aTitle);
    window->Fill(aResult);
    window->show();
    return window;
}
