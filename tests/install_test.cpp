// What `cmake --install` puts in a staging folder: the tree a distribution package takes as it is.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "support/TestHome.h"

namespace {
// Output and errors are merged so that one readAll after the run holds both. The wait is capped at
// 60 seconds, and the caller reads the exit code itself.
QProcess::ExitStatus run(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setProcessChannelMode(QProcess::MergedChannels);
    startChild(process, program, arguments);
    process.waitForFinished(60000);
    return process.exitStatus();
}
}  // namespace

TEST(Install, GivesTheProgramItsResourcesALauncherAndAnIconAndNothingElse) {
    TestHome home;
    const QString stage = home.home() + "/stage";
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DESTDIR set, the /usr prefix is installed beneath the stage, so /usr/bin/tarq-scanner
    // lands at stage + "/usr/bin/tarq-scanner".
    env.insert("DESTDIR", stage);
    install.setProcessEnvironment(env);
    run(install, TARQ_CMAKE_COMMAND, {"--install", TARQ_BUILD_DIR, "--prefix", "/usr"});
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();

    QStringList files;
    // Hidden files are listed too, so a stray dot file fails the comparison. Cutting the stage's
    // length off each path leaves it starting at /usr.
    QDirIterator it(stage, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(it.next().mid(stage.size()));
    // Sorted because the iterator gives no fixed order, and the expected list is in sorted order.
    files.sort();
    EXPECT_EQ(files, QStringList({
                         "/usr/bin/tarq-scanner",
                         "/usr/share/applications/tarq-scanner.desktop",
                         "/usr/share/icons/hicolor/64x64/apps/tarq-scanner.png",
                         "/usr/share/tarq-scanner/menuImage.png",
                         "/usr/share/tarq-scanner/menuImageBlink.png",
                         "/usr/share/tarq-scanner/menuImageScanning.png",
                         "/usr/share/tarq-scanner/scannerSweep.aif",
                         "/usr/share/tarq-scanner/tarq-scanner.png",
                     }));
    EXPECT_TRUE(QFileInfo(stage + "/usr/bin/tarq-scanner").isExecutable());

    // The installed program does not point back into the build tree for its libraries.
    QProcess dynamic;
    // readelf -d prints the dynamic section, where an RPATH or RUNPATH tag would name extra
    // folders in which to search for libraries.
    run(dynamic, "readelf", {"-d", stage + "/usr/bin/tarq-scanner"});
    const QByteArray section = dynamic.readAll();
    EXPECT_FALSE(section.contains("RPATH") || section.contains("RUNPATH")) << section.constData();

    // The launcher and the name the program gives itself agree with the files installed.
    const QByteArray launcher = readFile(stage + "/usr/share/applications/tarq-scanner.desktop");
    // The line feeds on both sides make the entry match only as a whole line, so a line such as
    // Exec=tarq-scanner %U would fail.
    EXPECT_TRUE(launcher.contains("\nExec=tarq-scanner\n"));
    EXPECT_TRUE(launcher.contains("\nIcon=tarq-scanner\n"));
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        run(validate, "desktop-file-validate",
            {stage + "/usr/share/applications/tarq-scanner.desktop"});
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().constData();
        // The message streamed above is built only when that check fails, so after a zero exit
        // this read still gets all of the validator's output. Getting none means it printed no
        // warnings either.
        EXPECT_EQ(validate.readAll(), QByteArray());
    }
}
