// The reference for bench/idle.sh: a bare tray program, a QSystemTrayIcon with a QMenu and
// nothing else, idle on the same platform as the scanner.
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMenu menu;
    menu.addAction(QStringLiteral("Scan Now"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    QPixmap image(22, 22);
    image.fill(Qt::black);
    QSystemTrayIcon icon{QIcon(image)};
    icon.setContextMenu(&menu);
    icon.show();
    return application.exec();
}
