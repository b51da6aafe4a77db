// How long the main loop stalls while an alert mail is under way: a 1 ms timer ticks on the
// loop and the longest gap between two ticks is the worst stall. Measured idle first, as the
// reference (a loaded machine stalls on its own), then while the alert mail waits on a server
// that accepts the connection and never answers, then on one that takes the message's data and
// never answers it (curl waits for that reply without returning), then over a whole exchange
// with a server that takes the mail. The longest single event the application handled is shown
// beside each: that part of a stall is the program's own work, the rest is the machine's.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/SmtpTestServer.h"
#include "support/TestHome.h"

using namespace std::chrono_literals;

namespace {

constexpr double kTargetMs = 5.0;

// Times every event handled at the outermost level.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    double longestEventMs = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        longestEventMs = std::max(longestEventMs, double(clock.nsecsElapsed()) / 1e6);
        --depth_;
        return handled;
    }

private:
    int depth_ = 0;
};

struct Gaps {
    double longest = 0;  // ms
    double at = 0;       // when the longest one ended, s from the start
    double p999 = 0;     // ms; 99.9 % of the gaps are no longer
    int overTarget = 0;  // how many are longer than the target
    double event = 0;    // ms; the longest single event handled meanwhile
};

// The gaps between ticks of a 1 ms timer on the main loop over `duration`.
Gaps measure(TimingApplication& app, std::chrono::milliseconds duration) {
    app.longestEventMs = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    std::vector<double> gaps;
    Gaps result;
    const auto tickAt = [&](qint64 now) {
        const double gap = double(now - last) / 1e6;
        if (gap > result.longest) result = {gap, double(now) / 1e9};
        gaps.push_back(gap);
        last = now;
    };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] { tickAt(clock.nsecsElapsed()); });
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    tick.start(1);
    loop.exec();
    tickAt(clock.nsecsElapsed());
    std::sort(gaps.begin(), gaps.end());
    result.p999 = gaps[std::min(gaps.size() - 1, gaps.size() * 999 / 1000)];
    result.overTarget = int(gaps.end() - std::upper_bound(gaps.begin(), gaps.end(), kTargetMs));
    result.event = app.longestEventMs;
    return result;
}

// Points the alert mail at the server, with a password that counts (the file is the owner's).
void configureMail(const TestHome& home, quint16 port) {
    writeAccountFile(home, TestAccount{port, "tarq", "pw", "127.0.0.1", "alerts@tarq.test"});
}

void alertFor(tmrScan& scan, const QString& domain) {
    scan.downDomains = domain + QChar(13);
    Libraries::doNotifications();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    TestHome home;
    tmrScan scan;
    Libraries::theTimer = &scan;
    Libraries::sendEmail = true;
    Libraries::email = QStringLiteral("owner@example.test");

    const Gaps idle = measure(app, 10s);

    SmtpTestServer silent({SmtpTestServer::Mode::Silent, {}, {}, {}, {}});
    SmtpTestServer holding({SmtpTestServer::Mode::SilentAfterData, "tarq", "pw", {"PLAIN"}, {}});
    SmtpTestServer accepting({SmtpTestServer::Mode::Accept, "tarq", "pw", {"PLAIN"}, {}});
    if (!silent.isRunning() || !holding.isRunning() || !accepting.isRunning()) {
        std::fprintf(stderr, "mail_stall: the test SMTP server did not start\n");
        return 2;
    }

    configureMail(home, silent.port());
    alertFor(scan, QStringLiteral("north.example"));
    const Gaps hanging = measure(app, 10s);
    const int silentConnections = silent.connections();

    configureMail(home, holding.port());
    alertFor(scan, QStringLiteral("west.example"));
    const Gaps held = measure(app, 10s);
    const int heldData = holding.dataReceived();

    configureMail(home, accepting.port());
    alertFor(scan, QStringLiteral("south.example"));
    const Gaps exchange = measure(app, 1s);
    const auto delivered = accepting.messages().size();
    Libraries::theTimer = nullptr;

    const auto report = [&](const char* what, const Gaps& gaps) {
        std::printf(
            "%-38s longest gap %6.2f ms at %5.2f s (%4.1fx idle)  p99.9 %5.2f ms  "
            ">%.0f ms: %2d  longest event %5.2f ms\n",
            what, gaps.longest, gaps.at, gaps.longest / idle.longest, gaps.p999, kTargetMs,
            gaps.overTarget, gaps.event);
    };
    report("idle (10 s, reference)", idle);
    report("alert mail, silent server (10 s)", hanging);
    report("alert mail, silent after data (10 s)", held);
    report("alert mail, accepting server (1 s)", exchange);
    const auto verdict = [](const Gaps& gaps) {
        return gaps.longest <= kTargetMs ? "met" : "MISSED";
    };
    std::printf(
        "target: longest gap <= %.0f ms -> silent server %s, silent after data %s  (connections: "
        "%d; messages held: %d; delivered by the accepting server: %lld)\n",
        kTargetMs, verdict(hanging), verdict(held), silentConnections, heldData,
        static_cast<long long>(delivered));
    // The figures are for reading; only a setup that did not do what it should fails.
    return silentConnections == 1 && heldData == 1 && delivered == 1 ? 0 : 1;
}
