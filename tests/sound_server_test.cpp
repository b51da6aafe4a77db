// The alert sound against a real PulseAudio of the test's own, which suspends its sink when idle
// as a desktop's does: many alerts in a row around that suspension, the sound heard on the sink's
// monitor, and the whole program alerting with sound.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "platform/Sound.h"
#include "platform/SoundServer.h"
#include "platform/SpecialFolder.h"
#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"
#include "support/PulseServer.h"
#include "support/ScannerHarness.h"
#include "support/ScannerProcess.h"
#include "support/StandInPing.h"
#include "support/TestHome.h"

namespace {
platform::FolderItem sweepFile() {
    const auto resources = platform::SpecialFolder::Resources();
    return resources ? resources->Child("scannerSweep.aif") : platform::FolderItem("");
}

// The alert sound as 16-bit mono samples, read here independently of the program.
std::vector<qint16> sweepSamples() {
    SF_INFO info{};
    SNDFILE* file = sf_open(sweepFile().path().c_str(), SFM_READ, &info);
    if (!file || info.channels != 1) {
        if (file) sf_close(file);
        return {};
    }
    std::vector<qint16> samples(size_t(info.frames));
    samples.resize(size_t(sf_read_short(file, samples.data(), sf_count_t(samples.size()))));
    sf_close(file);
    return samples;
}

std::vector<qint16> samplesOf(const QByteArray& s16le) {
    std::vector<qint16> samples(size_t(s16le.size() / 2));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(s16le.constData() + 2 * i);
    return samples;
}

constexpr int kAudible = 256;

std::optional<size_t> firstAudible(const std::vector<qint16>& samples) {
    const auto it = std::find_if(samples.begin(), samples.end(),
                                 [](qint16 s) { return std::abs(int(s)) > kAudible; });
    if (it == samples.end()) return std::nullopt;
    return size_t(it - samples.begin());
}

double correlation(const qint16* a, const qint16* b, size_t n) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa == 0 || bb == 0 ? 0 : ab / std::sqrt(aa * bb);
}

// How closely the recording follows the sound: 1 is the same wave, 0 nothing alike. A recorder
// may miss the first few milliseconds, so the recording's first audible sample is matched to the
// place in the sound it fits best, and from there on at least half the sound must be alike.
double likeness(const std::vector<qint16>& recorded, const std::vector<qint16>& sound) {
    const auto start = firstAudible(recorded);
    if (!start || sound.empty()) return 0;
    const qint16* heard = recorded.data() + *start;
    const size_t heardSize = recorded.size() - *start;
    constexpr size_t kWindow = 2048, kLagMax = 8192;
    size_t bestLag = 0;
    double best = -1;
    for (size_t lag = 0; lag < kLagMax && lag + kWindow <= sound.size(); ++lag) {
        if (heardSize < kWindow) break;
        const double c = correlation(heard, sound.data() + lag, kWindow);
        if (c > best) best = c, bestLag = lag;
    }
    const size_t n = std::min(heardSize, sound.size() - bestLag);
    if (best < 0 || n < sound.size() / 2) return 0;
    return correlation(heard, sound.data() + bestLag, n);
}

class RealSoundServer : public testing::Test {
protected:
    void SetUp() override {
        if (!PulseServer::installed())
            GTEST_SKIP() << "pulseaudio, pactl or parec is missing (scripts/setup test "
                            "installs them); the sound is not tried against a real server";
    }
    void startServer(int suspendAfterSeconds = PulseServer::kDefaultSuspendSeconds) {
        server.emplace(suspendAfterSeconds);
        ASSERT_TRUE(server->running()) << server->log().constData();
    }
    // Played to its end, its stream freed.
    bool playedOut() {
        return waitUntil([this] { return server->streams() == 0; }, 5000);
    }
    // Records the monitor while the action plays something, until every stream has ended.
    std::vector<qint16> record(const std::function<void()>& play) {
        if (!server->startRecording()) return {};
        play();
        waitUntil([this] { return server->streams() > 0; }, 5000);
        playedOut();
        // The monitor's last block reaches the recorder a moment after the stream ends.
        waitUntil([] { return false; }, 300);
        return samplesOf(server->stopRecording());
    }

    std::optional<PulseServer> server;
};
}  // namespace

TEST_F(RealSoundServer, TheAlertSoundIsHeardOnTheSinkAndItsStreamGoesWhenItHasPlayed) {
    startServer();
    const std::vector<qint16> sweep = sweepSamples();
    ASSERT_FALSE(sweep.empty());
    auto sound = platform::OpenAsSound(sweepFile());
    ASSERT_NE(sound, nullptr);

    const std::vector<qint16> heard = record([&] { sound->Play(); });
    EXPECT_GT(likeness(heard, sweep), 0.9);
    EXPECT_EQ(server->streams(), 0);
}

TEST_F(RealSoundServer, ASecondPlayStartsTheSoundOverOnOneStream) {
    startServer();
    auto sound = platform::OpenAsSound(sweepFile());
    ASSERT_NE(sound, nullptr);
    sound->Play();
    ASSERT_TRUE(waitUntil([this] { return server->streams() == 1; }));
    waitUntil([] { return false; }, 200);
    sound->Play();
    sound->Play();
    // The old stream goes as the new one comes; never two at once.
    for (int i = 0; i < 10; ++i) {
        EXPECT_LE(server->streams(), 1);
        waitUntil([] { return false; }, 20);
    }
    EXPECT_TRUE(playedOut());
}

TEST_F(RealSoundServer, AServerThatGoesAwayMidSoundIsNoCrashAndTheOneAfterItIsUsed) {
    using platform::SoundServer::State;
    platform::SoundServer::setRetryInterval(std::chrono::milliseconds(500));
    startServer();
    const std::vector<qint16> sweep = sweepSamples();
    auto sound = platform::OpenAsSound(sweepFile());
    ASSERT_NE(sound, nullptr);
    sound->Play();
    ASSERT_TRUE(waitUntil([this] { return server->streams() == 1; }));

    // The server ends under the playing stream; the alerts meanwhile go nowhere.
    server.reset();
    EXPECT_TRUE(waitUntil([] { return platform::SoundServer::state() == State::Unavailable; }));
    sound->Play();
    waitUntil([] { return false; }, 100);

    // Another starts; once the retry interval is over, an alert finds it.
    startServer();
    waitUntil([] { return false; }, 500);
    EXPECT_GT(likeness(record([&] { sound->Play(); }), sweep), 0.9);
    EXPECT_EQ(platform::SoundServer::state(), State::Ready);
}

// A server that stalls past the sound library's reply timeout (30 s) while an alert's stream is
// being made: the program gives the stream up, but the server makes it once it wakes. Nothing of
// it may stay there, or the sink never suspends again; the next alert is heard.
TEST_F(RealSoundServer, AStreamGivenUpOnAStalledServerIsNotLeftOnItWhenItWakes) {
    startServer(1);
    const std::vector<qint16> sweep = sweepSamples();
    auto sound = platform::OpenAsSound(sweepFile());
    ASSERT_NE(sound, nullptr);
    // Connected first, so that the stall meets the stream's request rather than the connection's.
    sound->Play();
    ASSERT_TRUE(waitUntil([this] { return server->streamsMade() == 1; }));
    ASSERT_TRUE(playedOut());

    ASSERT_TRUE(server->stall());
    sound->Play();
    waitUntil([] { return false; }, 35000);
    ASSERT_TRUE(server->resume());

    // Awake, the server works through what came meanwhile; afterwards its sink idles again.
    waitUntil([] { return false; }, 2000);
    EXPECT_TRUE(waitUntil([this] { return server->sinkState() == "SUSPENDED"; }, 8000))
        << server->sinkState().constData();
    EXPECT_EQ(server->streams(), 0) << server->pactl({"list", "sink-inputs"}).constData();

    EXPECT_GT(likeness(record([&] { sound->Play(); }), sweep), 0.9);
    EXPECT_EQ(server->streams(), 0);
}

// When an alert comes, counted from the one before: from its Play, from the end of its stream,
// or from the sink's suspension.
struct Moment {
    const char* name;
    enum { AfterPlay, AfterEnd, AfterSuspension } from;
    int ms;
};
// The sink suspends one second after the last stream ends.
constexpr Moment kMoments[] = {
    {"while the stream is being made", Moment::AfterPlay, 0},
    {"while it plays", Moment::AfterPlay, 300},
    {"as it ends", Moment::AfterEnd, 0},
    {"while the sink idles", Moment::AfterEnd, 500},
    {"just before the suspension", Moment::AfterEnd, 900},
    {"about when the sink suspends", Moment::AfterEnd, 1000},
    {"just after the suspension", Moment::AfterEnd, 1100},
    {"as the sink suspends", Moment::AfterSuspension, 0},
    {"long after", Moment::AfterSuspension, 1500},
};

TEST_F(RealSoundServer, ManyAlertsInARowAroundTheSinksIdleSuspensionAllPlay) {
    startServer(1);
    const std::vector<qint16> sweep = sweepSamples();
    auto sound = platform::OpenAsSound(sweepFile());
    ASSERT_NE(sound, nullptr);

    constexpr int kAlerts = 50;
    std::multiset<QByteArray> statesAtPlay;
    for (int i = 0; i < kAlerts; ++i) {
        statesAtPlay.insert(server->sinkState());
        sound->Play();
        const Moment& next = kMoments[i % std::size(kMoments)];
        SCOPED_TRACE(next.name);
        if (next.from == Moment::AfterEnd) {
            ASSERT_TRUE(playedOut());
        } else if (next.from == Moment::AfterSuspension) {
            ASSERT_TRUE(waitUntil([this] { return server->sinkState() == "SUSPENDED"; }, 8000));
        }
        waitUntil([] { return false; }, next.ms);
    }
    EXPECT_TRUE(playedOut());
    // Every alert made its stream, but one that came while the stream before it was still being
    // made, which then starts the sound from the beginning; the plays met the sink both awake and
    // suspended.
    const int mayShare = int((kAlerts + std::size(kMoments) - 1) / std::size(kMoments));
    EXPECT_LE(server->streamsMade(), kAlerts);
    EXPECT_GE(server->streamsMade(), kAlerts - mayShare);
    EXPECT_GE(statesAtPlay.count("SUSPENDED"), 5u);
    EXPECT_GE(statesAtPlay.count("RUNNING") + statesAtPlay.count("IDLE"), 5u);

    // And the sound is still heard after them.
    EXPECT_GT(likeness(record([&] { sound->Play(); }), sweep), 0.9);
}

// The program itself, its timer scanning an offline domain with "Sounds" on, against the default
// idle suspension of five seconds: alerts a second before and after it, the last while the
// monitor is recorded.
class ScannerWithSound : public RealSoundServer, public testing::WithParamInterface<int> {};

TEST_P(ScannerWithSound, AlertsWithSoundAndKeepsRunning) {
    startServer();
    TestHome home;
    StandInPing ping(home);
    StoredSettings settings;
    settings.scanInterval = GetParam();
    settings.scanIntervalModifier = "Seconds";
    settings.playSounds = true;
    writeFile(home.preferencesFile(Libraries::kSettingsFileName), settings.bytes());
    writeDomainDatabase(home.preferencesFile(Libraries::kDatabaseFileName),
                        {domainRecord("down.alert.test")});

    ScannerProcess program(home);
    constexpr int kAlerts = 3;
    for (int alert = 1; alert <= kAlerts; ++alert) {
        ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= alert; }, 15000))
            << program.standardError().constData();
        ASSERT_TRUE(waitUntil([&] { return server->streamsMade() >= alert; }, 5000))
            << "alert " << alert << " played no sound";
        ASSERT_TRUE(playedOut());
        ASSERT_TRUE(program.isRunning()) << program.standardError().constData();
    }

    const std::vector<qint16> sweep = sweepSamples();
    const std::vector<qint16> heard =
        record([&] { waitUntil([&] { return ping.calls().size() > kAlerts; }, 15000); });
    EXPECT_GT(likeness(heard, sweep), 0.9);

    ASSERT_TRUE(program.isRunning()) << program.standardError().constData();
    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(program.standardError().contains("Assertion"))
        << program.standardError().constData();
}

INSTANTIATE_TEST_SUITE_P(IntervalsAroundTheSuspension, ScannerWithSound,
                         testing::Values(4000, 6000), [](const testing::TestParamInfo<int>& info) {
                             return "Every" + std::to_string(info.param) + "ms";
                         });
