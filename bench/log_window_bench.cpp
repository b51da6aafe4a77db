// The Log window on a 10 MB log of 100,000 lines, against reading the same file into a QString
// in the same run: opening the window, and the refresh after one more scan's write while it is
// open. Offscreen; run with QT_QPA_PLATFORM=offscreen (the default here).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "scanner/Libraries.h"
#include "windows/WindowAccess.h"
#include "windows/winLog.h"

namespace {

constexpr int kLines = 100'000;
constexpr qsizetype kBytes = 10'000'000;

QString logPath() {
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + '/' + Libraries::kLogFileName;
}

// One scan's entry for one offline domain, as the scanner writes it: CR line ends around the
// heading, the ping output's own LF line ends after it.
QByteArray offlineEntry(int n) {
    const QByteArray domain = "host" + QByteArray::number(n) + ".example.com";
    return "\r\r====OFFLINE====\r3/4/26 5:05:09 PM - " + domain +
           " appears to be offline:\n\nPING " + domain +
           " (192.0.2.17) 56(84) bytes of data.\n\n--- " + domain +
           " ping statistics ---\n1 packets transmitted, 0 received, 100% packet loss, time 0ms\n";
}

// About kBytes in kLines lines: entries of seven lines, each line padded to an even length.
QByteArray largeLog() {
    QByteArray log;
    log.reserve(kBytes + 4096);
    const int lineLength = int(kBytes / kLines);
    QByteArray padding(lineLength, 'x');
    int lines = 0;
    for (int n = 0; lines < kLines; ++n) {
        const QByteArray entry = offlineEntry(n);
        for (const QByteArray& line : entry.split('\n')) {
            if (lines == kLines) break;
            log += line;
            if (line.size() < lineLength - 1) log += padding.left(lineLength - 1 - line.size());
            log += '\n';
            ++lines;
        }
    }
    return log;
}

// The reference of this run, in seconds per read.
double referenceSeconds = 0;

// Times `work` as this iteration's time and adds it to `total`.
template <class Work>
void timeIteration(benchmark::State& state, double& total, Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
}

void setRatio(benchmark::State& state, double totalSeconds) {
    if (referenceSeconds > 0 && state.iterations() > 0)
        state.counters["x_read"] = totalSeconds / double(state.iterations()) / referenceSeconds;
}

void closeOpenLogWindow() {
    if (winLog* window = platform::OpenWindow<winLog>()) window->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void openLogWindow() {
    winLog::instance();
    QCoreApplication::processEvents();
}

void ReadIntoQString(benchmark::State& state) {
    double total = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        timeIteration(state, total, [&] {
            QFile file(logPath());
            if (!file.open(QIODevice::ReadOnly)) state.SkipWithError("no log");
            const QByteArray content = file.readAll();
            QString text = QString::fromUtf8(content);
            benchmark::DoNotOptimize(text);
            bytes = content.size();
        });
    }
    referenceSeconds = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

// Building the window, reading the log, scrolling to the end and drawing the first frame.
void OpenLogWindow(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        timeIteration(state, total, openLogWindow);
        closeOpenLogWindow();
    }
    setRatio(state, total);
}

// One more scan's entry added to the file (not timed), then the refresh of the open window and
// its next frame.
void RefreshAfterWrite(benchmark::State& state) {
    openLogWindow();
    QFile log(logPath());
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        if (!log.open(QIODevice::Append) || log.write("\r" + offlineEntry(++n)) < 0) {
            state.SkipWithError("cannot write the log");
            break;
        }
        log.close();
        timeIteration(state, total, [] {
            refreshOpenLogWindow();
            QCoreApplication::processEvents();
        });
    }
    closeOpenLogWindow();
    setRatio(state, total);
}

// For comparison: the log store's whole write of one more entry, which rewrites the file and
// refreshes an open window; with the window closed (arg 0) and open (arg 1).
void WriteToLogFile(benchmark::State& state) {
    Libraries::readLog();
    if (state.range(0)) openLogWindow();
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        const QString entry = QString::fromUtf8(offlineEntry(++n));
        timeIteration(state, total, [&] {
            Libraries::writeToLogFile(entry);
            QCoreApplication::processEvents();
        });
    }
    closeOpenLogWindow();
    setRatio(state, total);
}

}  // namespace

BENCHMARK(ReadIntoQString)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(OpenLogWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RefreshAfterWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(WriteToLogFile)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    {
        QFile log(logPath());
        const QByteArray bytes = largeLog();
        if (!log.open(QIODevice::WriteOnly) || log.write(bytes) != bytes.size()) return 1;
        std::printf("log: %lld bytes, %lld lines\n", (long long)bytes.size(),
                    (long long)bytes.count('\n'));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
