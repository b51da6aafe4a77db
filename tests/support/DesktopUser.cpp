/*
 * Drives an X display from outside the program, as a person at it would: each query or input is
 * one run of xdotool, xprop or xwininfo with DISPLAY set to this user's display, and answers are
 * parsed from the tool's standard output. findWindow and activeWindow yield numeric window ids
 * that geometry and click take, with 0 meaning no window. The only state is the display name, so
 * calls can come in any order.
 */
#include "DesktopUser.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "TestHome.h"

namespace {
QString decimal(int n) {
    return QString::number(n);
}

// The window id in xprop's answer ("_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1a00003").
quint64 windowIdIn(const QString& xpropOutput) {
    // A missing property or a failed xprop prints no "# 0x" part, which gives 0, and callers read
    // 0 as "none".
    const auto match = QRegularExpression(QStringLiteral("# (0x[0-9a-fA-F]+)")).match(xpropOutput);
    return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
}
}  // namespace

bool DesktopUser::isAvailable() {
    // All three tools must be on PATH; one missing gives false.
    for (const char* tool : {"xdotool", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

QString DesktopUser::run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tools talk to this user's display, whatever DISPLAY the test process itself has.
    environment.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(environment);
    // Error output is dropped so only the tool's answer on standard output is parsed.
    process.setStandardErrorFile(QProcess::nullDevice());
    startChild(process, program, arguments);
    // A tool that hangs for 10 s is killed and reaped; whatever it printed before is still
    // returned.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

quint64 DesktopUser::findWindow(qint64 pid, const QString& title) const {
    // The whole title, its characters taken as they are in xdotool's extended regular expression.
    QString pattern = QStringLiteral("^");
    for (const QChar c : title) {
        // Each metacharacter is escaped, so the title "a.b (1)" becomes "^a\.b \(1\)$": the dot
        // matches only a dot and the parentheses do not group.
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c)) pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('$');
    const QStringList ids =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), pattern})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // xdotool prints one decimal id per line; with several matches the first printed is taken.
    return ids.isEmpty() ? 0 : ids.first().toULongLong();
}

quint64 DesktopUser::activeWindow() const {
    return windowIdIn(run(QStringLiteral("xprop"),
                          {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
}

// A running window manager names its check window in this root property; an id other than 0 means
// it is up.
bool DesktopUser::windowManagerIsUp() const {
    return windowIdIn(run(QStringLiteral("xprop"),
                          {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})) !=
           0;
}

QRect DesktopUser::geometry(quint64 window) const {
    const QString info =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    // Reads "Name:" followed by spaces and a possibly negative number; a missing field gives -1,
    // so a failed xwininfo yields QRect(-1, -1, -1, -1).
    auto field = [&](const char* name) {
        const auto match =
            QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"))
                .match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

void DesktopUser::click(quint64 window, QPoint at) const {
    // With --window the coordinates are relative to that window, and the move and the button 1
    // click go in one xdotool run.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
         decimal(at.x()), decimal(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void DesktopUser::type(const QString& text) const {
    run(QStringLiteral("xdotool"),
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), text});
}

void DesktopUser::key(const QString& name) const {
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
}

void DesktopUser::drag(QPoint from, QPoint to) const {
    const QString xdotool = QStringLiteral("xdotool");
    run(xdotool, {QStringLiteral("mousemove"), decimal(from.x()), decimal(from.y()),
                  QStringLiteral("mousedown"), QStringLiteral("1")});
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps; ++step) {
        // Integer steps along the line: from (0,0) to (100,50), step 1 gives (10,5) and step 10
        // gives exactly (100,50), so the last move lands on `to`.
        const QPoint at = from + (to - from) * step / kSteps;
        QThread::msleep(30);
        run(xdotool, {QStringLiteral("mousemove"), decimal(at.x()), decimal(at.y())});
    }
    // A pause after the last move, before the button is released.
    QThread::msleep(30);
    run(xdotool, {QStringLiteral("mouseup"), QStringLiteral("1")});
}
