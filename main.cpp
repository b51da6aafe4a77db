/*
 * Starts the scanner. It refuses to start without a display, naming xvfb-run. It then creates and
 * names the QApplication and takes a one-instance lock in the preferences folder. Only when the
 * lock is held does it start App and run the event loop.
 */
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/SpecialFolder.h"
#include "scanner/App.h"

int main(int argc, char** argv) {
    // Without a display the toolkit would abort with a message about plug-ins; say it plainly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "tarq-scanner: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is "
                     "set); for a trial run without a desktop use: xvfb-run %s\n",
                     argv[0]);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TARQ Scanner"));
    QApplication::setDesktopFileName(QStringLiteral("tarq-scanner"));

    App app;
    const QString preferences =
        QString::fromStdString(platform::SpecialFolder::Preferences().path().string());
    // Every lock outcome is handled. Taken continues; HeldByAnother exits with 0, since a second
    // launch is not an error; Failed exits with 1 and names the lock file.
    switch (app.takeInstanceLock(preferences)) {
        case App::InstanceLock::Taken:
            break;
        case App::InstanceLock::HeldByAnother:
            std::fprintf(stderr, "tarq-scanner: the scanner is already running\n");
            return 0;
        case App::InstanceLock::Failed:
            std::fprintf(stderr,
                         "tarq-scanner: cannot create the lock file %s: the folder is missing or "
                         "cannot be written\n",
                         qPrintable(app.lockFileName()));
            return 1;
    }
    // Reached only with the lock held, so a second copy never starts.
    app.start();
    return application.exec();
}
