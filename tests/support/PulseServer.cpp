/*
 * Runs a private pulseaudio server with one null sink, talking over a unix socket in a temporary
 * directory, and points PULSE_SERVER at it for the test's lifetime. The server's output goes to
 * server.log, which streamsMade searches. sinkState, streams and the recording wait ask the server
 * through pactl. stall and resume freeze and thaw the server process. startRecording runs parec on
 * the sink's monitor into monitor.raw, and stopRecording ends it and returns the bytes.
 */
#include "PulseServer.h"

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "TestHome.h"

namespace {
QString socketPath(const QTemporaryDir& dir) {
    return dir.path() + QStringLiteral("/native");
}
}  // namespace

bool PulseServer::installed() {
    for (const char* tool : {"pulseaudio", "pactl", "parec"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

PulseServer::PulseServer(int suspendAfterSeconds)
    : oldServer_(qgetenv("PULSE_SERVER")), hadServer_(qEnvironmentVariableIsSet("PULSE_SERVER")) {
    const QString home = dir_.path() + QStringLiteral("/home");
    const QString runtime = dir_.path() + QStringLiteral("/runtime");
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    // The runtime directory is readable, writable and searchable by its owner only.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The native protocol comes last: once its socket is there, the sink is too.
    const QString script = dir_.path() + QStringLiteral("/server.pa");
    writeFile(script, QStringLiteral("load-module module-null-sink sink_name=%1 rate=%2\n"
                                     "set-default-sink %1\n"
                                     "load-module module-suspend-on-idle timeout=%3\n"
                                     "load-module module-native-protocol-unix socket=%4 "
                                     "auth-anonymous=1\n")
                          .arg(QLatin1String(kSink))
                          .arg(kRecordingRate)
                          .arg(suspendAfterSeconds)
                          .arg(socketPath(dir_))
                          .toUtf8());
    // Set in this process, so clients started later and the code under test connect to this
    // server's socket.
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(socketPath(dir_)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Nothing of the test's session: the server neither registers on its bus nor sees a display.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(dir_.path() + QStringLiteral("/server.log"));
    // -n skips the default configuration, --daemonize=no keeps the server as this child,
    // --exit-idle-time=-1 stops it exiting when idle, and its logs go to stderr, merged into
    // server.log.
    startChild(server_, QStringLiteral("pulseaudio"),
               {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
                "--realtime=no", "--high-priority=no", "--log-target=stderr", "--log-level=info",
                "--log-time=1", "-F", script});
    if (!server_.waitForStarted()) return;
    // Waits up to 15 s for the socket to appear, or stops early if the server has exited.
    waitUntil([this] { return !running() || QFile::exists(socketPath(dir_)); }, 15000);
}

PulseServer::~PulseServer() {
    // The recorder is stopped before the server it records from.
    stopProcess(recorder_, false);
    stopProcess(server_, false);
    if (hadServer_)
        qputenv("PULSE_SERVER", oldServer_);
    else
        qunsetenv("PULSE_SERVER");
}

QByteArray PulseServer::log() const {
    return readFile(dir_.path() + QStringLiteral("/server.log"));
}

QByteArray PulseServer::pactl(const QStringList& arguments) const {
    QProcess tool;
    startChild(tool, QStringLiteral("pactl"), arguments);
    // A timeout, a crash or a non-zero exit gives empty output, the same as no answer.
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return {};
    return tool.readAllStandardOutput();
}

QByteArray PulseServer::sinkState() const {
    // One line per sink: index, name, driver, sample format, state.
    for (const QByteArray& line : pactl({"list", "short", "sinks"}).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The state is the fifth tab-separated field of the line whose second field names our
        // sink.
        if (fields.size() >= 5 && fields[1] == kSink) return fields[4].trimmed();
    }
    return {};
}

int PulseServer::streamsMade() const {
    // Counts every stream the log says was created, including ones since closed, unlike streams().
    return int(log().count("Created input "));
}

int PulseServer::streams() const {
    // pactl prints one line per sink input that exists now.
    return int(pactl({"list", "short", "sink-inputs"}).count('\n'));
}

bool PulseServer::stall() {
    // SIGSTOP freezes the server without closing its socket, so clients see it stop answering.
    return running() && ::kill(pid_t(server_.processId()), SIGSTOP) == 0;
}

bool PulseServer::resume() {
    return running() && ::kill(pid_t(server_.processId()), SIGCONT) == 0;
}

bool PulseServer::startRecording() {
    // Raw mono 16-bit little-endian samples at kRecordingRate, two bytes per sample.
    recorder_.setStandardOutputFile(dir_.path() + QStringLiteral("/monitor.raw"));
    startChild(
        recorder_, QStringLiteral("parec"),
        {QStringLiteral("--device=%1.monitor").arg(QLatin1String(kSink)), "--latency-msec=20",
         "--raw", "--format=s16le", "--channels=1", "--rate=" + QString::number(kRecordingRate)});
    if (!recorder_.waitForStarted()) return false;
    // Recording once the server lists the recorder's stream.
    return waitUntil(
        [this] {
            // Any source output counts as the recorder's, as parec is the only recording client
            // started here.
            return recorder_.state() == QProcess::Running &&
                   !pactl({"list", "short", "source-outputs"}).isEmpty();
        },
        10000);
}

QByteArray PulseServer::stopRecording() {
    stopProcess(recorder_, false);
    // The file is read only after the recorder has stopped.
    return readFile(dir_.path() + QStringLiteral("/monitor.raw"));
}
