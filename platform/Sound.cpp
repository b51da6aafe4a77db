#include "platform/Sound.h"

#include <sndfile.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <chrono>

#include "platform/SoundServer.h"

namespace platform {

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// 16-bit PCM in memory. Nothing of Qt Multimedia is touched before a sound server has answered,
// so opening and playing a sound never wait on one.
class PcmSound final : public Sound, public std::enable_shared_from_this<PcmSound> {
public:
    PcmSound(QByteArray samples, const QAudioFormat& format)
        : samples_(std::move(samples)), format_(format) {}

    void Play() override {
        SoundServer::whenReady([sound = weak_from_this()] {
            if (const auto self = sound.lock()) self->start();
        });
    }

private:
    void start() {
        // A second Play starts the sound over instead of layering a second copy on it.
        if (playing_) {
            playing_->stop();
            playing_->deleteLater();
        }

        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;

        // Owned by the application, not by this sound: the sound may outlive the event loop
        // (the alert sound is a process-wide global) and must not delete a sink after it.
        auto* sink = new QAudioSink(device, format_, QCoreApplication::instance());
        auto* buffer = new QBuffer(sink);
        buffer->setData(samples_);
        buffer->open(QIODevice::ReadOnly);
        sink->start(buffer);
        if (sink->error() != QAudio::NoError) {
            sink->deleteLater();
            return;
        }
        QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
            if (state == QAudio::StoppedState && sink->error() != QAudio::NoError)
                sink->deleteLater();
        });
        // The sink reports Idle when it has handed over the last bytes, while the server still
        // holds up to a buffer of them; stopping then would clip the end. So it goes once the
        // sound has had its length and a second more.
        const std::chrono::milliseconds lifetime(format_.durationForBytes(samples_.size()) / 1000 +
                                                 1000);
        QTimer::singleShot(lifetime, sink, [sink] { sink->deleteLater(); });
        playing_ = sink;
    }

    QByteArray samples_;
    QAudioFormat format_;
    QPointer<QAudioSink> playing_;
};

}  // namespace

std::shared_ptr<Sound> OpenAsSound(const FolderItem& file) {
    SF_INFO info{};
    SndFile sound(sf_open(file.path().c_str(), SFM_READ, &info));
    if (!sound || info.channels <= 0 || info.samplerate <= 0) return nullptr;
    // Floating-point files hold samples in [-1, 1]; without scaling they would read as silence.
    sf_command(sound.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);

    // Read in pieces rather than trusting the frame count of a header that may lie.
    constexpr sf_count_t kFramesPerRead = 4096;
    const qsizetype bytesPerFrame = qsizetype(sizeof(short)) * info.channels;
    QByteArray samples;
    for (;;) {
        const qsizetype used = samples.size();
        samples.resize(used + kFramesPerRead * bytesPerFrame);
        const sf_count_t frames = sf_readf_short(
            sound.get(), reinterpret_cast<short*>(samples.data() + used), kFramesPerRead);
        samples.resize(used + frames * bytesPerFrame);
        if (frames < kFramesPerRead) break;
    }
    // A header with no samples after it has nothing to play.
    if (samples.isEmpty()) return nullptr;

    QAudioFormat format;
    format.setSampleRate(info.samplerate);
    format.setChannelCount(info.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    return std::make_shared<PcmSound>(std::move(samples), format);
}

}  // namespace platform
