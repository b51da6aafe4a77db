#include "platform/Sound.h"

#include <pulse/channelmap.h>
#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>
#include <sndfile.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/SoundConnection.h"
#include "platform/SoundServer.h"

namespace platform {

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

// On the connection's thread. A stream that fails while its connection stands has most likely
// given up waiting on a stalled server, which may still make it once it wakes and then keep it
// for as long as the connection lives. Closing the connection makes the server drop everything
// made on it; the next Play connects anew.
void closeConnectionOf(pa_stream* stream) {
    pa_context* context = pa_stream_get_context(stream);
    if (context && pa_context_get_state(context) == PA_CONTEXT_READY)
        pa_context_disconnect(context);
}

// 16-bit PCM in memory, played through a stream on the sound server's one connection. The main
// loop only makes and drops the stream; the connection's thread feeds it and frees it once the
// server has played it all, so nothing waits on the server.
class PcmSound final : public Sound, public std::enable_shared_from_this<PcmSound> {
public:
    static constexpr pa_usec_t kBufferUsec = 200 * PA_USEC_PER_MSEC;

    PcmSound(QByteArray samples, const pa_sample_spec& format)
        : samples_(std::move(samples)), format_(format) {}

    ~PcmSound() override { stop(); }

    void Play() override {
        SoundServer::whenReady([sound = weak_from_this()] {
            if (const auto self = sound.lock()) self->start();
        });
    }

private:
    // On the main loop.
    void start() {
        std::shared_ptr<SoundConnection> connection = SoundServer::connection();
        if (!connection || !pa_sample_spec_valid(&format_)) return;
        if (connection != connection_) {
            stop();
            // A connection the server has dropped goes with the last stream made on it.
            connection_ = std::move(connection);
        }

        std::lock_guard lock(*connection_);
        // A stream still being made has played nothing: it starts from the beginning anyway.
        if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_CREATING) return;
        // A second Play starts the sound over instead of layering a second copy on it.
        release();
        pa_channel_map map;
        pa_channel_map_init_extend(&map, format_.channels, PA_CHANNEL_MAP_DEFAULT);
        stream_ = pa_stream_new(connection_->context(), "Alert", &format_, &map);
        if (!stream_) return;
        written_ = 0;
        pa_stream_set_state_callback(stream_, &onState, this);
        pa_stream_set_write_callback(stream_, &onWritable, this);
        // A short buffer: the stream, and with it the server's wakeups, ends soon after the
        // sound rather than a default two seconds later.
        pa_buffer_attr buffer;
        buffer.maxlength = uint32_t(-1);
        buffer.tlength = uint32_t(pa_usec_to_bytes(kBufferUsec, &format_));
        buffer.prebuf = uint32_t(-1);
        buffer.minreq = uint32_t(-1);
        buffer.fragsize = uint32_t(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                       nullptr) < 0)
            release();
    }

    // On the main loop.
    void stop() {
        if (!connection_) return;
        std::lock_guard lock(*connection_);
        release();
    }

    // With the connection's lock held, on either thread. Once the callbacks are cleared, none
    // comes for this sound again.
    void release() {
        if (drain_) {
            pa_operation_cancel(drain_);
            pa_operation_unref(drain_);
            drain_ = nullptr;
        }
        if (!stream_) return;
        pa_stream* stream = std::exchange(stream_, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        switch (pa_stream_get_state(stream)) {
            case PA_STREAM_CREATING:
                // Not yet disconnectable: the server would keep a stream nobody feeds. It is
                // ended as soon as it is ready, and freed when it has ended.
                pa_stream_set_state_callback(stream, &endOnceReady, nullptr);
                return;
            case PA_STREAM_READY:
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_disconnect(stream);
                break;
            default:
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                break;
        }
        pa_stream_unref(stream);
    }

    static void endOnceReady(pa_stream* stream, void*) {
        switch (pa_stream_get_state(stream)) {
            case PA_STREAM_READY:
                pa_stream_disconnect(stream);
                break;
            case PA_STREAM_FAILED:
                closeConnectionOf(stream);
                [[fallthrough]];
            case PA_STREAM_TERMINATED:
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_unref(stream);
                break;
            default:
                break;
        }
    }

    // The callbacks run on the connection's thread with its lock held.
    static void onState(pa_stream* stream, void* userdata) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED) closeConnectionOf(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            static_cast<PcmSound*>(userdata)->release();
    }

    static void onWritable(pa_stream* stream, size_t bytes, void* userdata) {
        auto* self = static_cast<PcmSound*>(userdata);
        const size_t total = size_t(self->samples_.size());
        // As much as the server's queue takes at once rather than only what it asks for: a
        // sound handed over whole cannot run dry while this thread waits for a busy machine.
        const pa_buffer_attr* buffer = pa_stream_get_buffer_attr(stream);
        size_t chunk = std::max(bytes, buffer ? size_t(buffer->maxlength / 2) : bytes);
        // Whole frames only; what is left always is.
        const size_t frame = pa_frame_size(&self->format_);
        chunk = std::min(std::max(chunk - chunk % frame, frame), total - self->written_);
        if (pa_stream_write(stream, self->samples_.constData() + self->written_, chunk, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0) {
            self->release();
            return;
        }
        self->written_ += chunk;
        if (self->written_ < total) return;
        // All handed over: the stream goes once the server has played it.
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        self->drain_ = pa_stream_drain(stream, &onDrained, self);
        if (!self->drain_) self->release();
    }

    static void onDrained(pa_stream*, int, void* userdata) {
        auto* self = static_cast<PcmSound*>(userdata);
        pa_operation_unref(self->drain_);
        self->drain_ = nullptr;
        self->release();
    }

    const QByteArray samples_;
    const pa_sample_spec format_;
    std::shared_ptr<SoundConnection> connection_;  // main loop only
    // Under the connection's lock.
    pa_stream* stream_ = nullptr;
    pa_operation* drain_ = nullptr;
    size_t written_ = 0;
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

    // More channels than the server takes make a format it refuses: such a sound plays as silence.
    const pa_sample_spec format{PA_SAMPLE_S16NE, uint32_t(info.samplerate),
                                uint8_t(std::min(info.channels, 255))};
    return std::make_shared<PcmSound>(std::move(samples), format);
}

}  // namespace platform
