#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A PulseAudio server of the test's own: one null sink, the default, whose monitor can be
// recorded, and module-suspend-on-idle, on a socket in a temporary folder, with a home and a
// runtime folder of its own. While it lives PULSE_SERVER names it, for the test process and the
// programs the test starts.
class PulseServer {
public:
    // As a desktop's default configuration has it.
    static constexpr int kDefaultSuspendSeconds = 5;
    static constexpr const char* kSink = "tarq_test";
    // What the monitor is recorded as.
    static constexpr int kRecordingRate = 44100;

    // Whether pulseaudio (and pactl, parec) can be run; scripts/setup test installs them.
    static bool installed();

    explicit PulseServer(int suspendAfterSeconds = kDefaultSuspendSeconds);
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;
    ~PulseServer();

    bool running() const { return server_.state() == QProcess::Running; }
    // What the server printed, to tell why it did not start.
    QByteArray log() const;

    // pactl's output against this server; empty when it failed.
    QByteArray pactl(const QStringList& arguments) const;
    // The sink's state as pactl names it: RUNNING, IDLE or SUSPENDED.
    QByteArray sinkState() const;
    // The streams playing into the sink now, and all it has been given since the start.
    int streams() const;
    int streamsMade() const;

    // Stops the server's process where it stands, as a stalled server is, and lets it go on.
    bool stall();
    bool resume();

    // Records the sink's monitor, 16-bit mono, until stopRecording gives the samples back.
    bool startRecording();
    QByteArray stopRecording();

private:
    QTemporaryDir dir_;
    QByteArray oldServer_;
    bool hadServer_ = false;
    QProcess server_;
    QProcess recorder_;
};
