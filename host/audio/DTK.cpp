// The disc-stream music player over FFmpeg: each queued track's file is read from the disc when
// it is queued and decoded while it plays, resampled to 32 kHz stereo. A disc-stream track that
// nobody hears is only timed: its length follows from its size, so FFmpeg is not even loaded.
#include "host/audio/DTK.h"

#include "host/audio/AvLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/audio/AudioState.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

namespace host::audio {

namespace {

// FFmpeg, once a decoder has been opened (which loads it).
const AvLibrary& Av() {
    return *AvLibrary::Get();
}

// Stereo frames at 32 kHz that the decoder and resampler make of a disc-stream track of `bytes`
// (whole 32-byte frames of 28 samples at 48 kHz). The resampler rounds the converted length up,
// except that a single frame is shorter than its filter needs to give anything at all.
uint64_t DiscStreamLength(std::size_t bytes) {
    const uint64_t samples = uint64_t(bytes / 32) * 28;
    if (samples <= 28) return 0;
    return (samples * kSampleRate + 47999) / 48000;
}

// One track's decoder: FFmpeg reading from the file's bytes in memory; or, while nobody hears a
// disc-stream track, a count of its frames (timed) that turns into a decoder at the same place
// when it is first heard.
class Decoder {
public:
    ~Decoder() { Close(); }

    // Disc-stream ADPCM, which this player exists for, is known by its frames' headers and opened
    // as such; anything else is probed from the content (the name only helps as a hint). Content
    // that neither places, such as noise, is refused.
    bool Open(const std::vector<uint8_t>* bytes, const char* name, std::string& why) {
        if (!AvLibrary::Get()) {
            why = "FFmpeg cannot be loaded";
            return false;
        }
        std::string notDiscStream;
        if (CheckDiscStream(*bytes, notDiscStream)) {
            if (OpenAs(bytes, name, Av().av_find_input_format("adp"))) return true;
            why = "the decoder refuses it";
            return false;
        }
        // The probe takes the name's ".adp" as a hint, so it may pick the raw format, whose
        // frames are known bad by now.
        if (OpenAs(bytes, name, nullptr) && std::strcmp(mFormat->iformat->name, "adp") != 0) return true;
        Close();
        why = notDiscStream;
        return false;
    }

    // Times a disc-stream track without decoding it; false (nothing opened) for other content,
    // which must be decoded to learn its length.
    bool OpenTimed(const std::vector<uint8_t>* bytes, const char* name) {
        std::string why;
        if (!CheckDiscStream(*bytes, why)) return false;
        Close();
        mBytes = bytes;
        mName = name;
        mTimed = true;
        mLength = DiscStreamLength(bytes->size());
        mPlayed = 0;
        mEnded = false;
        return true;
    }

    // Disc-stream ADPCM: whole 32-byte frames, each starting with the left and right channels'
    // headers stored twice; a header's high nibble picks one of 4 filters, its low one a shift of
    // at most 12.
    static bool CheckDiscStream(const std::vector<uint8_t>& bytes, std::string& why) {
        if (bytes.size() % 32 != 0) {
            why = std::to_string(bytes.size()) + " bytes are not whole 32-byte frames";
            return false;
        }
        for (std::size_t at = 0; at < bytes.size(); at += 32) {
            const uint8_t* f = bytes.data() + at;
            const bool repeated = f[0] == f[2] && f[1] == f[3];
            const bool valid = (f[0] >> 4) < 4 && (f[0] & 15) <= 12 && (f[1] >> 4) < 4 && (f[1] & 15) <= 12;
            if (!repeated || !valid) {
                char header[32];
                std::snprintf(header, sizeof header, "%02x %02x %02x %02x", f[0], f[1], f[2], f[3]);
                why = "frame " + std::to_string(at / 32) + " has the headers " + header +
                      " (not a disc-stream track, or damaged)";
                return false;
            }
        }
        return true;
    }

    bool OpenAs(const std::vector<uint8_t>* bytes, const char* name, const AVInputFormat* format) {
        Close();
        mBytes = bytes;
        mPos = 0;
        constexpr int kIoBytes = 4096;
        constexpr int kProbeBytes = 32 * 1024;
        auto* ioBuffer = static_cast<uint8_t*>(Av().av_malloc(kIoBytes));
        if (!ioBuffer) return false;
        mIo = Av().avio_alloc_context(ioBuffer, kIoBytes, 0, this, &Decoder::Read, nullptr, &Decoder::Seek);
        if (!mIo) {
            Av().av_free(ioBuffer);
            return false;
        }
        mFormat = Av().avformat_alloc_context();
        if (!mFormat) return Fail();
        mFormat->pb = mIo;
        // Every known format shows itself in its first few kilobytes. Raw disc-stream ADPCM has
        // no signature: it never rises above a low score, so the probe would go on doubling its
        // window up to a megabyte, running every demuxer's test over each, before taking it.
        mFormat->format_probesize = kProbeBytes;
        if (Av().avformat_open_input(&mFormat, name, format, nullptr) < 0) {
            mFormat = nullptr; // freed by FFmpeg on failure
            return Fail();
        }
        mDataStart = Av().avio_seek(mFormat->pb, 0, SEEK_CUR);
        if (Av().avformat_find_stream_info(mFormat, nullptr) < 0) return Fail();
        const AVCodec* codec = nullptr;
        mStream = Av().av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (mStream < 0 || !codec) return Fail();
        mCodec = Av().avcodec_alloc_context3(codec);
        if (!mCodec || Av().avcodec_parameters_to_context(mCodec, mFormat->streams[mStream]->codecpar) < 0 ||
            Av().avcodec_open2(mCodec, codec, nullptr) < 0)
            return Fail();
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (mCodec->ch_layout.nb_channels <= 0) Av().av_channel_layout_default(&mCodec->ch_layout, 2);
        if (Av().swr_alloc_set_opts2(&mSwr, &stereo, AV_SAMPLE_FMT_S16, kSampleRate, &mCodec->ch_layout,
                                     mCodec->sample_fmt, mCodec->sample_rate, 0, nullptr) < 0 ||
            Av().swr_init(mSwr) < 0)
            return Fail();
        mPacket = Av().av_packet_alloc();
        mFrame = Av().av_frame_alloc();
        if (!mPacket || !mFrame) return Fail();
        mEnded = false;
        mInputDone = false;
        return true;
    }

    // Back to the track's first sample without opening it again: probing the format and starting
    // the codec cost far more than a loop's worth of decoding. The codec and the resampler start
    // from their power-on state, so every pass plays the same samples as the first. False when
    // the format cannot seek (the caller opens the track again).
    bool Rewind() {
        if (mTimed) {
            mPlayed = 0;
            return true;
        }
        if (!mFormat || !mCodec || !mSwr) return false;
        const AVStream* stream = mFormat->streams[mStream];
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        // Raw streams without an index (disc-stream ADPCM has no header at all) seek by bytes
        // to where their header ended.
        if (Av().avformat_seek_file(mFormat, mStream, INT64_MIN, start, start, 0) < 0 &&
            Av().av_seek_frame(mFormat, mStream, mDataStart, AVSEEK_FLAG_BYTE) < 0)
            return false;
        Av().avcodec_flush_buffers(mCodec);
        if (Av().swr_init(mSwr) < 0) return false;
        mPending.clear();
        mPendingAt = 0;
        mEnded = false;
        mInputDone = false;
        return true;
    }

    // Up to `frames` stereo frames; fewer only at the end of the track. Without `out` the frames
    // are passed over.
    std::size_t Pull(int16_t* out, std::size_t frames) {
        if (mTimed) {
            if (!out) {
                const std::size_t n = std::size_t(std::min<uint64_t>(frames, mLength - mPlayed));
                mPlayed += n;
                return n;
            }
            if (!Resume()) return 0;
        }
        if (!out) {
            int16_t scratch[kFrameSamples * 2];
            std::size_t done = 0;
            while (done < frames) {
                const std::size_t want = std::min<std::size_t>(frames - done, kFrameSamples);
                const std::size_t n = Pull(scratch, want);
                done += n;
                if (n < want) break;
            }
            return done;
        }
        std::size_t done = 0;
        while (done < frames) {
            if (mPendingAt >= mPending.size()) {
                mPending.clear();
                mPendingAt = 0;
                if (mEnded || !mCodec || !Decode()) break;
                continue;
            }
            std::size_t n = std::min(frames - done, (mPending.size() - mPendingAt) / 2);
            std::memcpy(out + 2 * done, mPending.data() + mPendingAt, n * 4);
            mPendingAt += 2 * n;
            done += n;
        }
        return done;
    }

    void Close() {
        if (mSwr) Av().swr_free(&mSwr);
        if (mCodec) Av().avcodec_free_context(&mCodec);
        if (mFormat) Av().avformat_close_input(&mFormat);
        if (mIo) {
            Av().av_freep(&mIo->buffer);
            Av().avio_context_free(&mIo);
        }
        if (mPacket) Av().av_packet_free(&mPacket);
        if (mFrame) Av().av_frame_free(&mFrame);
        mPending.clear();
        mPendingAt = 0;
        mEnded = true;
        mTimed = false;
        mLength = 0;
        mPlayed = 0;
    }

private:
    // A timed track is heard from now on: decoded from its start up to where the count got. A
    // track that cannot be decoded ends here, with a report.
    bool Resume() {
        const std::vector<uint8_t>* bytes = mBytes;
        const char* name = mName;
        const uint64_t played = mPlayed;
        mTimed = false;
        std::string why;
        if (!Open(bytes, name, why)) {
            host::os::Report("DTK: cannot decode \"%s\": %s; it plays as silence\n", name, why.c_str());
            return false;
        }
        return Pull(nullptr, std::size_t(played)) == played;
    }

    bool Fail() {
        Close();
        return false;
    }

    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* d = static_cast<Decoder*>(opaque);
        std::size_t left = d->mBytes->size() - d->mPos;
        if (left == 0) return AVERROR_EOF;
        std::size_t n = std::min<std::size_t>(left, std::size_t(size));
        std::memcpy(buffer, d->mBytes->data() + d->mPos, n);
        d->mPos += n;
        return int(n);
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* d = static_cast<Decoder*>(opaque);
        auto size = int64_t(d->mBytes->size());
        if (whence == AVSEEK_SIZE) return size;
        int64_t base = (whence & ~AVSEEK_FORCE) == SEEK_CUR   ? int64_t(d->mPos)
                       : (whence & ~AVSEEK_FORCE) == SEEK_END ? size
                                                              : 0;
        int64_t to = base + offset;
        if (to < 0 || to > size) return AVERROR(EINVAL);
        d->mPos = std::size_t(to);
        return to;
    }

    // Converts every frame the codec has ready; false when nothing more will come.
    bool Drain() {
        bool got = false;
        while (Av().avcodec_receive_frame(mCodec, mFrame) == 0) {
            int capacity = Av().swr_get_out_samples(mSwr, mFrame->nb_samples);
            if (capacity > 0)
                Convert(const_cast<const uint8_t**>(mFrame->extended_data), mFrame->nb_samples, capacity);
            Av().av_frame_unref(mFrame);
            got = true;
        }
        return got;
    }

    void Convert(const uint8_t** in, int inSamples, int capacity) {
        std::size_t at = mPending.size();
        mPending.resize(at + std::size_t(capacity) * 2);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(mPending.data() + at)};
        int n = Av().swr_convert(mSwr, outPlanes, capacity, in, inSamples);
        mPending.resize(at + std::size_t(n > 0 ? n : 0) * 2);
    }

    bool Decode() {
        while (mPending.empty()) {
            if (mInputDone) {
                Drain();
                int capacity = Av().swr_get_out_samples(mSwr, 0);
                if (capacity > 0) Convert(nullptr, 0, capacity);
                mEnded = true;
                return !mPending.empty();
            }
            int r = Av().av_read_frame(mFormat, mPacket);
            if (r < 0) {
                Av().avcodec_send_packet(mCodec, nullptr);
                mInputDone = true;
                continue;
            }
            if (mPacket->stream_index == mStream) Av().avcodec_send_packet(mCodec, mPacket);
            Av().av_packet_unref(mPacket);
            Drain();
        }
        return true;
    }

    const std::vector<uint8_t>* mBytes = nullptr;
    const char* mName = "";
    std::size_t mPos = 0;
    AVIOContext* mIo = nullptr;
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mCodec = nullptr;
    SwrContext* mSwr = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    int mStream = -1;
    int64_t mDataStart = 0; // where the header ended
    std::vector<int16_t> mPending;
    std::size_t mPendingAt = 0;
    bool mEnded = true;
    bool mInputDone = false;
    bool mTimed = false;  // counting frames instead of decoding them
    uint64_t mLength = 0; // timed: the track's frames
    uint64_t mPlayed = 0; // timed: frames passed
};

enum class Op { SetState, Flush };

struct PendingOp {
    Op op;
    uint32_t state;
    dtk::Callback callback;
};

} // namespace

struct DtkState {
    bool init = false;
    uint32_t state = dtk::kStateStopped;
    uint32_t repeat = dtk::kRepeatNone;
    uint8_t volumeL = 255;
    uint8_t volumeR = 255;
    dtk::Track* head = nullptr;
    dtk::Track* tail = nullptr;
    dtk::Track* current = nullptr;
    std::vector<std::pair<dtk::Track*, std::unique_ptr<std::vector<uint8_t>>>> files;
    Decoder decoder;
    bool decoderOpen = false;
    // The current track has started but its decoder is opened only when its first samples are
    // mixed: opening one needs FFmpeg loaded, and a track queued as a mission loads is heard no
    // sooner than that, so loading FFmpeg need not hold up the loading.
    bool openPending = false;
    std::vector<PendingOp> pending;
    int streamId = 0;
    // Tracks already reported as undecodable, by file name.
    std::set<std::string> undecodable;
};

namespace {

DtkState* D() {
    AudioState& s = S();
    if (!s.dtk) s.dtk = new DtkState;
    return s.dtk;
}

struct EventPost {
    dtk::Callback callback;
    uint32_t event;
};

// Events waiting for the dispatcher; far more than a queue of tracks can have outstanding.
EventPost gEvents[256];
unsigned gNextEvent = 0;

void RunEvent(void* context) {
    EventPost copy = *static_cast<EventPost*>(context);
    copy.callback(copy.event);
}

void Post(dtk::Callback callback, uint32_t event) {
    if (!callback) return;
    EventPost* post = &gEvents[gNextEvent++ % 256];
    *post = EventPost{callback, event};
    host::os::PostInterrupt(RunEvent, post);
}

void PostTrackEvent(dtk::Track* track, uint32_t event) {
    if (track && (track->eventMask & event)) Post(track->callback, event);
}

const std::vector<uint8_t>* FileOf(DtkState& d, dtk::Track* track) {
    for (auto& [t, bytes] : d.files)
        if (t == track) return bytes.get();
    return nullptr;
}

void CloseDecoder(DtkState& d) {
    d.decoder.Close();
    d.decoderOpen = false;
    d.openPending = false;
}

void StartCurrent(DtkState& d) {
    CloseDecoder(d);
    if (!d.current) return;
    d.openPending = true;
    PostTrackEvent(d.current, dtk::kEventTrackStarted);
}

// Opens the started track's decoder before its first samples are pulled; a disc-stream track whose
// first samples nobody hears is only timed.
void OpenCurrent(DtkState& d, bool heard) {
    d.openPending = false;
    const std::vector<uint8_t>* bytes = FileOf(d, d.current);
    if (bytes && !heard && d.decoder.OpenTimed(bytes, d.current->fileName)) {
        d.decoderOpen = true;
        return;
    }
    std::string why = "it cannot be read";
    if (bytes && d.decoder.Open(bytes, d.current->fileName, why)) {
        d.decoderOpen = true;
    } else {
        // Said once for the file: a repeated or requeued track would open it again and again.
        if (d.undecodable.insert(d.current->fileName).second)
            host::os::Report("DTK: cannot decode \"%s\": %s; it plays as silence\n", d.current->fileName,
                             why.c_str());
    }
}

// The current track has ended: the next one by the repeat mode, or the stream stops.
void NextTrack(DtkState& d) {
    dtk::Track* ended = d.current;
    PostTrackEvent(ended, dtk::kEventTrackEnded);
    dtk::Track* next = nullptr;
    if (d.repeat == dtk::kRepeatSingle) {
        next = ended;
    } else if (ended) {
        next = ended->next;
        if (!next && d.repeat == dtk::kRepeatAll) next = d.head;
    }
    if (!next) {
        CloseDecoder(d);
        d.current = d.head; // the queue stays; playing again starts at its head
        d.state = dtk::kStateStopped;
        PostTrackEvent(ended, dtk::kEventStopped);
        return;
    }
    d.current = next;
    if (next == ended && d.decoderOpen && d.decoder.Rewind()) {
        PostTrackEvent(d.current, dtk::kEventTrackStarted);
        return;
    }
    StartCurrent(d);
}

// The stream's next frames into `out`, or passed over without it.
std::size_t PlayMusic(int16_t* out, std::size_t frames) {
    DtkState& d = *D();
    if (d.state != dtk::kStateRunning || !d.current) return 0;
    std::size_t done = 0;
    // A track that yields nothing ends at once; bounded so a queue of such tracks cannot spin.
    for (int guard = 0; done < frames && d.state == dtk::kStateRunning && guard < 64; ++guard) {
        if (d.openPending) {
            OpenCurrent(d, out != nullptr);
            // A track that cannot be decoded stops the stream rather than be tried again at once
            // by a repeat mode.
            if (!d.decoderOpen) {
                dtk::Track* failed = d.current;
                d.current = d.head;
                d.state = dtk::kStateStopped;
                PostTrackEvent(failed, dtk::kEventStopped);
                break;
            }
        }
        std::size_t n = d.decoderOpen ? d.decoder.Pull(out ? out + 2 * done : nullptr, frames - done) : 0;
        done += n;
        if (done < frames) NextTrack(d);
    }
    return done;
}

std::size_t SkipMusic(void*, std::size_t frames) {
    return PlayMusic(nullptr, frames);
}

std::size_t PullMusic(void*, int16_t* out, std::size_t frames) {
    DtkState& d = *D();
    const std::size_t done = PlayMusic(out, frames);
    for (std::size_t i = 0; i < done; ++i) {
        out[2 * i] = int16_t(int32_t(out[2 * i]) * d.volumeL / 255);
        out[2 * i + 1] = int16_t(int32_t(out[2 * i + 1]) * d.volumeR / 255);
    }
    return done;
}

void PollDtk() {
    DtkState& d = *D();
    if (d.pending.empty()) return;
    std::vector<PendingOp> ops;
    ops.swap(d.pending);
    for (const PendingOp& op : ops) {
        if (op.op == Op::Flush) {
            CloseDecoder(d);
            d.head = d.tail = d.current = nullptr;
            d.files.clear();
            d.state = dtk::kStateStopped;
            Post(op.callback, dtk::kEventStopped);
            continue;
        }
        uint32_t from = d.state;
        d.state = op.state;
        if (op.state == dtk::kStateRunning) {
            if (!d.current) d.current = d.head;
            if (!d.current) {
                d.state = dtk::kStateStopped;
            } else if (!d.decoderOpen && !d.openPending) {
                StartCurrent(d);
            }
        } else if (op.state == dtk::kStateStopped) {
            CloseDecoder(d);
            if (from != dtk::kStateStopped) PostTrackEvent(d.current, dtk::kEventStopped);
        }
    }
}

} // namespace

void ResetDtkForTests() {
    AudioState& s = S();
    if (s.dtk && s.dtk->streamId) RemoveStream(s.dtk->streamId);
    delete s.dtk;
    s.dtk = nullptr;
}

} // namespace host::audio

namespace host::audio::dtk {

void Init() {
    DtkState& d = *D();
    host::os::AddPollSource(PollDtk);
    RegisterPolling();
    if (!d.init) {
        d.init = true;
        d.streamId = AddStream(PullMusic, nullptr, SkipMusic);
    }
}

void Shutdown() {
    DtkState& d = *D();
    CloseDecoder(d);
    d.head = d.tail = d.current = nullptr;
    d.files.clear();
    d.pending.clear();
    d.state = kStateStopped;
    if (d.streamId) RemoveStream(d.streamId);
    d.streamId = 0;
    d.init = false;
}

bool QueueTrack(const char* fileName, Track* track, uint32_t eventMask, Callback callback) {
    DtkState& d = *D();
    if (!fileName || !track) return false;
    for (Track* t = d.head; t; t = t->next) {
        if (t == track) {
            host::os::Report("DTKQueueTrack: \"%s\" is already queued with this record\n", fileName);
            return false;
        }
    }
    host::dvd::FileInfo info;
    if (!host::dvd::Open(fileName, &info)) {
        host::os::Report("DTKQueueTrack: no file \"%s\" on the disc\n", fileName);
        return false;
    }
    auto bytes = std::make_unique<std::vector<uint8_t>>();
    uint32_t length = info.length;
    std::vector<uint8_t> buffer((std::size_t(length) + 31) & ~std::size_t(31));
    if (!buffer.empty()) {
        int32_t got = host::dvd::ReadPrio(&info, buffer.data(), int32_t(buffer.size()), 0, 2);
        if (got < 0) {
            host::os::Report("DTKQueueTrack: cannot read \"%s\"\n", fileName);
            host::dvd::Close(&info);
            return false;
        }
        buffer.resize(std::min<std::size_t>(length, std::size_t(got)));
    }
    host::dvd::Close(&info);
    bytes->swap(buffer);

    *track = Track{};
    std::snprintf(track->fileName, sizeof track->fileName, "%s", fileName);
    track->entry = info.entry;
    track->eventMask = eventMask;
    track->callback = callback;
    track->prev = d.tail;
    if (d.tail) {
        d.tail->next = track;
    } else {
        d.head = track;
    }
    d.tail = track;
    if (!d.current) d.current = track;
    d.files.emplace_back(track, std::move(bytes));
    PostTrackEvent(track, kEventTrackQueued);
    // A heard track's decoder will want FFmpeg once the stream runs: its hundred-odd libraries
    // load meanwhile on a thread of their own. Not sooner: while they load, the graphics driver's
    // shader compiler on the game thread waits for the same dynamic-loader lock, and the first
    // pictures, before any music is queued, compile the most. A disc-stream track nobody hears is
    // only timed and needs no FFmpeg.
    std::string notDiscStream;
    if (S().output != Output::Discard || !Decoder::CheckDiscStream(*d.files.back().second, notDiscStream))
        AvLibrary::LoadAhead();
    return true;
}

void FlushTracks(Callback callback) {
    DtkState& d = *D();
    d.state = kStateBusy;
    d.pending.push_back(PendingOp{Op::Flush, kStateStopped, callback});
}

void SetState(uint32_t state) {
    if (state > kStatePaused) return;
    DtkState& d = *D();
    d.state = kStateBusy;
    d.pending.push_back(PendingOp{Op::SetState, state, nullptr});
}

uint32_t GetState() {
    host::os::PollInterrupts();
    return D()->state;
}

Track* GetCurrentTrack() {
    return D()->current;
}

void SetRepeatMode(uint32_t mode) {
    D()->repeat = mode <= kRepeatSingle ? mode : kRepeatNone;
}

uint32_t GetRepeatMode() {
    return D()->repeat;
}

void SetVolume(uint8_t left, uint8_t right) {
    DtkState& d = *D();
    d.volumeL = left;
    d.volumeR = right;
}

uint16_t GetVolume() {
    DtkState& d = *D();
    return uint16_t(d.volumeL << 8 | d.volumeR);
}

} // namespace host::audio::dtk
