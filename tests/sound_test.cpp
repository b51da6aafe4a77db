/*
 * Checks that OpenAsSound gives a sound only for files with samples it can decode, and that Play
 * returns at once even when the sound is freed right after it. It also checks, by pointing
 * PULSE_SERVER at a Unix socket, that a server that never answers holds nothing up and that a
 * missing server is asked again only after the retry interval. Finally it checks that scannerSweep
 * loads once per process and keeps a first missing result; that test runs itself again inside a
 * copied program.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <optional>

#include "platform/Sound.h"
#include "platform/SoundServer.h"
#include "platform/SpecialFolder.h"
#include "scanner/ScannerSweep.h"
#include "support/TestHome.h"

namespace {
platform::FolderItem item(const QString& path) {
    return platform::FolderItem(path.toStdString());
}

QString sweepPath() {
    const auto resources = platform::SpecialFolder::Resources();
    return resources ? QString::fromStdString(resources->Child("scannerSweep.aif").path())
                     : QString();
}

// A canonical 16-bit PCM WAV, written byte by byte.
QByteArray wav(quint16 channels, quint32 sampleRate, quint32 frames) {
    QByteArray out;
    // Writes each value little-endian at its own width, so the quint16 and quint32 casts at each
    // call pick the size of each header field.
    const auto put = [&out](auto value) {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        out.append(bytes, sizeof value);
    };
    const quint32 dataSize = frames * channels * 2;
    out += "RIFF";
    put(quint32(36 + dataSize));
    out += "WAVEfmt ";
    put(quint32(16));
    put(quint16(1));
    put(channels);
    put(sampleRate);
    put(quint32(sampleRate * channels * 2));
    put(quint16(channels * 2));
    put(quint16(16));
    out += "data";
    put(dataSize);
    // Fills the data with a ramp of i * 37 cut to 16 bits, so the samples are not all silence.
    for (quint32 i = 0; i < frames * channels; ++i) put(qint16(i * 37));
    return out;
}

// One file given to OpenAsSound, and whether a sound is expected from it.
struct FileCase {
    const char* name;
    std::optional<QByteArray> contents;  // none: the file does not exist
    bool isSound;
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenAsSoundFile : public testing::TestWithParam<FileCase> {};
}  // namespace

TEST(Sound, TheAlertSoundInTheResourcesDecodes) {
    ASSERT_FALSE(sweepPath().isEmpty());
    EXPECT_NE(platform::OpenAsSound(item(sweepPath())), nullptr);
}

TEST_P(OpenAsSoundFile, GivesASoundOnlyForDecodableSamples) {
    TestHome home;
    const QString path = home.home() + QStringLiteral("/file");
    // The Missing case writes nothing, so the path does not exist when it is opened.
    if (GetParam().contents) writeFile(path, *GetParam().contents);
    EXPECT_EQ(platform::OpenAsSound(item(path)) != nullptr, GetParam().isSound);
}

// A header alone is not enough: the sweep cut to its first 0x40 bytes and a valid WAV with zero
// frames must both give no sound.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenAsSoundFile,
    testing::Values(FileCase{"StereoWav", wav(2, 22050, 2000), true},
                    FileCase{"Missing", std::nullopt, false},
                    FileCase{"Empty", QByteArray(), false},
                    FileCase{"Text", QByteArray("example.com\rexample.org\r"), false},
                    FileCase{"AiffCutInsideItsHeader", readFile(sweepPath()).left(0x40), false},
                    FileCase{"WavHeaderWithoutSamples", wav(1, 8000, 0), false}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// Passes if neither the repeated Play nor freeing the sound while it still plays crashes or hangs.
TEST(Sound, PlayIsFireAndForget) {
    auto sound = platform::OpenAsSound(item(sweepPath()));
    ASSERT_NE(sound, nullptr);
    sound->Play();
    sound->Play();
    waitUntil([] { return false; }, 100);
    // The sound may go while it plays.
    sound.reset();
    waitUntil([] { return false; }, 100);
}

TEST(Sound, ASoundServerThatNeverAnswersHoldsNothingUp) {
    // A server socket that takes connections and never says a word.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + "/native");
    // The socket is never accepted on, so connections wait in its backlog of 4 and no byte is ever
    // sent back.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and at most size - 1 bytes are copied, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // The setting stays in this process's environment after the test ends.
    qputenv("PULSE_SERVER", "unix:" + path);

    auto sound = platform::OpenAsSound(item(sweepPath()));
    ASSERT_NE(sound, nullptr);
    QElapsedTimer clock;
    clock.start();
    sound->Play();
    // Play came back and the loop turns while the server keeps silent.
    EXPECT_FALSE(waitUntil(
        [] { return platform::SoundServer::state() != platform::SoundServer::State::Asking; },
        300));
    EXPECT_LT(clock.elapsed(), 5000);
    ::close(listener);
}

namespace {
int threadCount() {
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
}  // namespace

// The failure is made by pointing at a socket path that nothing is bound to yet.
TEST(Sound, AServerThatStartsAfterAFailureIsAskedAgainAfterTheRetryInterval) {
    using platform::SoundServer::State;
    platform::SoundServer::setRetryInterval(std::chrono::milliseconds(400));
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + "/native");
    qputenv("PULSE_SERVER", "unix:" + path);
    auto sound = platform::OpenAsSound(item(sweepPath()));
    ASSERT_NE(sound, nullptr);
    // Counted before the first Play, so threads left over from the failed ask would show up as a
    // difference.
    const int threads = threadCount();

    // No server yet: the ask fails, and what it made goes with it.
    sound->Play();
    ASSERT_TRUE(waitUntil([] { return platform::SoundServer::state() == State::Unavailable; }));
    EXPECT_TRUE(waitUntil([&] { return threadCount() == threads; }));

    // Now one listens there.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // True once a connection attempt is waiting; closing the accepted peer ends it.
    const auto asked = [listener] {
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return false;
        ::close(peer);
        return true;
    };

    // An alert right after the failure does not ask; one after the interval does.
    sound->Play();
    // Within 100 ms of the failure, which is inside the 400 ms interval, Play must not connect,
    // and the state stays Unavailable.
    EXPECT_FALSE(waitUntil(asked, 100));
    EXPECT_EQ(platform::SoundServer::state(), State::Unavailable);
    // With this wait the interval is over: about 500 ms have passed since the failure, against
    // 400.
    waitUntil([] { return false; }, 400);
    sound->Play();
    EXPECT_TRUE(waitUntil(asked, 3000));
    ::close(listener);
}

// Needs scannerSweep not to have been called earlier in this process, since loaded must still be
// false.
TEST(ScannerSweep, LoadsOnceAndGivesTheSameSoundAtEveryCall) {
    ASSERT_FALSE(x_scannerSweep::loaded);
    const auto first = scannerSweep();
    EXPECT_TRUE(x_scannerSweep::loaded);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(scannerSweep(), first);
}

// The resources folder is found beside the program, so this test runs again in a copy of the
// test program whose resources folder holds no sound; the sound arrives there half-way.
TEST(ScannerSweep, MissingAtTheFirstCallStaysMissingForTheProcess) {
    // Its presence marks the child run, and its value is the path of the sound that is copied in
    // later.
    const char* const kSoundToAdd = "TARQ_TEST_SOUND_TO_ADD";
    // Child run: the resources folder exists but is empty, so the first call gives null. After the
    // sound is copied in it opens directly, yet scannerSweep still returns the null it kept.
    if (qEnvironmentVariableIsSet(kSoundToAdd)) {
        const auto resources = platform::SpecialFolder::Resources();
        ASSERT_TRUE(resources);
        EXPECT_EQ(scannerSweep(), nullptr);
        EXPECT_TRUE(x_scannerSweep::loaded);

        const platform::FolderItem file = resources->Child(QStringLiteral("scannerSweep.aif"));
        ASSERT_TRUE(
            QFile::copy(qEnvironmentVariable(kSoundToAdd), QString::fromStdString(file.path())));
        ASSERT_NE(platform::OpenAsSound(file), nullptr);
        EXPECT_EQ(scannerSweep(), nullptr);
        return;
    }

    // Parent run: an empty resources folder is made beside a copy of this test program.
    ASSERT_FALSE(sweepPath().isEmpty());
    QTemporaryDir dir;
    const QString bin = dir.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/resources")));
    const QString program =
        bin + '/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));

    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSoundToAdd, sweepPath());
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    // Runs only this test in the copy, using a filter built from the current test's suite and
    // name.
    startChild(copy, program,
               {QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
    ASSERT_TRUE(copy.waitForFinished(60000));
    const QByteArray output = copy.readAll();
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
    // The exit code alone does not show that the test ran, so the summary must also report exactly
    // one passed test.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
}
