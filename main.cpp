// Program entry. Until the start-up sequence arrives, a plain main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halden"));
    QApplication::setOrganizationName(QStringLiteral("Brevan"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Halden"));
    w.resize(1024, 700);
    w.show();
    return QApplication::exec();
}
