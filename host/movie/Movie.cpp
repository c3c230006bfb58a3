// The movie codec library over FFmpeg: disc reads through host/dvd, video decoding, 5-6-5
// conversion into the console's texture layout, the sound track mixed as a host audio stream, and
// frame pacing against the host clock.
#include "host/movie/Movie.h"

#include "host/audio/AvLibrary.h"
#include "host/audio/Stream.h"
#include "host/dvd/DVD.h"
#include "host/os/OS.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace host::movie {

namespace {

// FFmpeg, once a movie has been opened (which loads it).
const audio::AvLibrary& Av() {
    // The pointer is dereferenced unchecked: Open tests Get() before it creates a movie, and the
    // other users of Av() need a movie to work on.
    return *audio::AvLibrary::Get();
}

constexpr int kSampleRate = 32000;
// Size of FFmpeg's read buffer and also the cap on one disc read. It has to stay a multiple of 32,
// or a capped read would no longer be whole units.
constexpr int kIoBytes = 32768;
// Sound decoded ahead of the mixer is capped; beyond this the oldest is dropped.
constexpr std::size_t kMaxQueuedSoundFrames = kSampleRate * 4;
// A caller this far behind its schedule does not race through the frames it missed.
constexpr int64_t kMaxLagMs = 250;

struct LibraryState {
    AllocFn alloc = nullptr;
    FreeFn free = nullptr;
    SoundAllocFn soundAlloc = nullptr;
    SoundFreeFn soundFree = nullptr;
    uint32_t soundTracks = 1;
};

// A function-local static is built on first use, so the setters also work when called from another
// file's static initialiser.
LibraryState& Library() {
    static LibraryState state;
    return state;
}

} // namespace

// One open movie, built by Open and released by Destroy. DecodeNext fills frame, DoFrame moves it
// to shown, Convert turns shown into rgb and CopyToBuffer tiles rgb into the caller's texture.
// Sound takes a side path: packets met while looking for pictures end up in the sound queue, which
// PullSound empties. The object must not move, since FFmpeg's I/O context and the audio stream
// hold its address.
struct Movie {
    std::string path;
    dvd::FileInfo file;
    uint32_t fileLength = 0;
    // Byte offset of FFmpeg's next read. It can be unaligned; ReadPacket does the aligning.
    int64_t ioPos = 0;
    std::vector<uint8_t> chunk;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwrContext* swr = nullptr;
    SwsContext* sws = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* shown = nullptr;
    AVFrame* soundFrame = nullptr;
    bool havePicture = false;
    // The demuxer has no more packets, but the decoder may still hold delayed pictures; drained
    // records that it has been told to give them up.
    bool inputEnded = false;
    bool drained = false;
    bool reportedShort = false;

    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    // The frame the caller is on, from 1 to frames.
    uint32_t frameNum = 1;
    // The frame number held in shown, or 0 when nothing has been decoded since opening or the last
    // rewind.
    uint32_t decodedFrameNum = 0;

    os::Time ticksPerFrame = 0;
    // Origin of the schedule: frame step n is due at start + n * ticksPerFrame. Wait and Pause
    // move it later to absorb lag and pauses.
    os::Time start = 0;
    bool started = false;
    uint64_t stepped = 0; // NextFrame calls since the clock started
    bool paused = false;
    os::Time pausedAt = 0;

    int32_t volume = kFullVolume;
    // 0 means no stream was registered, which Destroy relies on.
    int streamId = 0;
    std::vector<int16_t> sound; // interleaved stereo at 32 kHz
    std::size_t soundRead = 0;  // samples already mixed

    std::vector<uint16_t> rgb; // the shown picture in 5-6-5, row by row
    bool rgbValid = false;
};

namespace {

// Reads an aligned span into chunk and hands FFmpeg the part it asked for. At ioPos 100 with size
// 1000, the read starts at 96, skip is 4 and length is 1024, of which 1000 bytes are copied.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    Movie* m = static_cast<Movie*>(opaque);
    if (m->ioPos >= m->fileLength) return AVERROR_EOF;
    // Disc reads are whole 32-byte units from a 4-byte aligned offset.
    uint32_t alignedStart = uint32_t(m->ioPos) & ~31u;
    uint32_t skip = uint32_t(m->ioPos) - alignedStart;
    uint32_t want = std::min<uint32_t>(uint32_t(size), m->fileLength - uint32_t(m->ioPos));
    // Rounding up can reach past the file's length, but want was already limited to the bytes that
    // remain, so the padding is not passed on.
    uint32_t length = std::min<uint32_t>((skip + want + 31) & ~31u, kIoBytes);
    // A capped read has less room after the skipped bytes: at ioPos 100 a request for 32768 bytes
    // yields 32764. FFmpeg accepts short reads and asks again.
    want = std::min(want, length - skip);
    m->chunk.resize(length);
    if (dvd::ReadPrio(&m->file, m->chunk.data(), int32_t(length), int32_t(alignedStart), 2) < 0)
        return AVERROR(EIO);
    std::memcpy(buffer, m->chunk.data() + skip, want);
    m->ioPos += want;
    return int(want);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
    Movie* m = static_cast<Movie*>(opaque);
    // FFmpeg may combine this flag bit with the mode, and the comparisons below need the bare
    // mode.
    whence &= ~AVSEEK_FORCE;
    // A size query must leave the read position alone.
    if (whence == AVSEEK_SIZE) return m->fileLength;
    int64_t to = whence == SEEK_SET   ? offset
                 : whence == SEEK_CUR ? m->ioPos + offset
                                      : m->fileLength + offset;
    // Seeking exactly to the end is allowed; the next read then reports end of file.
    if (to < 0 || to > m->fileLength) return -1;
    m->ioPos = to;
    return to;
}

// Mixer callback that returns the number of stereo frames supplied, which may be fewer than asked
// for. While paused it supplies none and leaves the queue untouched, so the sound resumes where it
// stopped.
std::size_t PullSound(void* user, int16_t* out, std::size_t frames) {
    Movie* m = static_cast<Movie*>(user);
    if (m->paused) return 0;
    std::size_t available = (m->sound.size() - m->soundRead) / 2;
    std::size_t n = std::min(frames, available);
    const int16_t* src = m->sound.data() + m->soundRead;
    // Volume is applied at mixing time, so a change also affects sound already queued. SetVolume
    // keeps it within 0 to kFullVolume, so the result fits 16 bits.
    for (std::size_t i = 0; i < n * 2; ++i) out[i] = int16_t((int32_t(src[i]) * m->volume) / kFullVolume);
    m->soundRead += n * 2;
    if (m->soundRead == m->sound.size()) {
        m->sound.clear();
        m->soundRead = 0;
    }
    return n;
}

void QueueSound(Movie* m, const AVFrame* decoded) {
    // This is an upper bound on the output. The queue grows by that much, then shrinks to what
    // swr_convert delivered; a negative result counts as nothing.
    int outSamples = Av().swr_get_out_samples(m->swr, decoded->nb_samples);
    if (outSamples <= 0) return;
    std::size_t at = m->sound.size();
    m->sound.resize(at + std::size_t(outSamples) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(m->sound.data() + at);
    int got = Av().swr_convert(m->swr, &out, outSamples, const_cast<const uint8_t**>(decoded->extended_data),
                               decoded->nb_samples);
    m->sound.resize(at + std::size_t(std::max(got, 0)) * 2);
    std::size_t queued = (m->sound.size() - m->soundRead) / 2;
    if (queued > kMaxQueuedSoundFrames) m->soundRead += (queued - kMaxQueuedSoundFrames) * 2;
    // The consumed front is erased once it exceeds half of the vector, so fewer samples are moved
    // than removed: with 1000 samples and 501 read, 499 move down. Erasing on each call would
    // shift the whole queue again and again.
    if (m->soundRead > m->sound.size() / 2) {
        m->sound.erase(m->sound.begin(), m->sound.begin() + std::ptrdiff_t(m->soundRead));
        m->soundRead = 0;
    }
}

void DecodeSound(Movie* m, const AVPacket* packet) {
    if (!m->audio || Av().avcodec_send_packet(m->audio, packet) < 0) return;
    // One packet can hold several frames, so the decoder is emptied before the next packet is
    // sent.
    while (Av().avcodec_receive_frame(m->audio, m->soundFrame) == 0) {
        QueueSound(m, m->soundFrame);
        Av().av_frame_unref(m->soundFrame);
    }
}

// The next picture in decoding order into m->frame; false at the end of the data.
bool DecodeNext(Movie* m) {
    // Asks the decoder first and feeds it a packet when it wants more input, since a picture may
    // need several packets and one packet may release a delayed picture. Sound packets passed on
    // the way are decoded at once, which keeps the queue in step with the pictures.
    for (;;) {
        int r = Av().avcodec_receive_frame(m->video, m->frame);
        if (r == 0) return true;
        if (r != AVERROR(EAGAIN)) return false; // drained, or the decoder gave up
        if (m->inputEnded) {
            if (m->drained) return false;
            // A null packet switches the decoder to draining, so the pictures it held back for
            // reordering come out. It is sent once; asking for more after that ends the movie.
            m->drained = true;
            Av().avcodec_send_packet(m->video, nullptr);
            continue;
        }
        if (Av().av_read_frame(m->format, m->packet) < 0) {
            m->inputEnded = true;
            continue;
        }
        if (m->packet->stream_index == m->videoIndex)
            Av().avcodec_send_packet(m->video, m->packet); // a damaged packet is skipped
        else if (m->packet->stream_index == m->audioIndex)
            DecodeSound(m, m->packet);
        Av().av_packet_unref(m->packet);
    }
}

void Rewind(Movie* m) {
    if (Av().av_seek_frame(m->format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        // Not seekable by time: start the file over.
        Av().avio_seek(m->format->pb, 0, SEEK_SET);
    }
    // Flushing drops pictures from the old position and also ends draining; without it a drained
    // decoder would keep reporting the end. The picture in shown survives, so CopyToBuffer still
    // has something to copy until DoFrame decodes again.
    Av().avcodec_flush_buffers(m->video);
    if (m->audio) Av().avcodec_flush_buffers(m->audio);
    m->inputEnded = false;
    m->drained = false;
    m->decodedFrameNum = 0;
}

// Fallback for containers that do not state a frame count. It reads through all packets without
// decoding them, then seeks back to the start, so it has to run before playback begins.
uint32_t CountVideoPackets(Movie* m) {
    uint32_t count = 0;
    while (Av().av_read_frame(m->format, m->packet) >= 0) {
        count += m->packet->stream_index == m->videoIndex;
        Av().av_packet_unref(m->packet);
    }
    Av().av_seek_frame(m->format, -1, 0, AVSEEK_FLAG_BACKWARD);
    return count;
}

// Returns an opened decoder that the caller must free, or null when the codec is unknown or cannot
// be opened.
AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = Av().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* context = Av().avcodec_alloc_context3(codec);
    if (!context) return nullptr;
    context->thread_count = 1; // one core, and the same pictures on every run
    if (Av().avcodec_parameters_to_context(context, stream->codecpar) < 0 ||
        Av().avcodec_open2(context, codec, nullptr) < 0) {
        Av().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// Also releases a movie that Open left half built: the FFmpeg free functions used here accept null
// pointers.
void Destroy(Movie* m) {
    // The stream goes first, because PullSound uses the movie that is torn down below.
    if (m->streamId) audio::RemoveStream(m->streamId);
    Av().sws_freeContext(m->sws);
    Av().swr_free(&m->swr);
    Av().avcodec_free_context(&m->video);
    Av().avcodec_free_context(&m->audio);
    Av().av_packet_free(&m->packet);
    Av().av_frame_free(&m->frame);
    Av().av_frame_free(&m->shown);
    Av().av_frame_free(&m->soundFrame);
    Av().avformat_close_input(&m->format);
    // Closing the input does not free a custom I/O context. The buffer is taken from the context
    // because FFmpeg may have replaced the one Open allocated.
    if (m->io) {
        Av().av_freep(&m->io->buffer);
        Av().avio_context_free(&m->io);
    }
    dvd::Close(&m->file);
    // The function is looked up now, not remembered per movie, so the memory functions must not
    // change while a movie is open. Storage from alloc was filled by placement new and needs the
    // explicit destructor call.
    FreeFn free = Library().free;
    if (free) {
        m->~Movie();
        free(m);
    } else {
        delete m;
    }
}

Movie* Fail(Movie* m, const char* why) {
    // The report has to precede Destroy, since the path belongs to the movie.
    os::Report("movie: '%s' %s\n", m->path.c_str(), why);
    Destroy(m);
    return nullptr;
}

// Converts the shown picture once and reuses the result until DoFrame clears rgbValid. Returns
// false when there is no picture or no scaler can be made.
bool Convert(Movie* m) {
    if (m->rgbValid) return true;
    if (!m->havePicture) return false;
    AVFrame* f = m->shown;
    // The cached scaler is rebuilt if a frame's size or format differs from the last one, so rgb
    // keeps the size reported by Width and Height.
    m->sws =
        Av().sws_getCachedContext(m->sws, f->width, f->height, AVPixelFormat(f->format), int(m->width),
                                  int(m->height), AV_PIX_FMT_RGB565, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m->sws) return false;
    m->rgb.resize(std::size_t(m->width) * m->height);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(m->rgb.data())};
    int strides[1] = {int(m->width * 2)};
    Av().sws_scale(m->sws, f->data, f->linesize, 0, f->height, planes, strides);
    m->rgbValid = true;
    return true;
}

} // namespace

void SetMemory(AllocFn alloc, FreeFn free) {
    Library().alloc = alloc;
    // A free function without its alloc is dropped, so Open and Destroy both fall back to new and
    // delete.
    Library().free = alloc ? free : nullptr;
}

void SetSoundMemory(SoundAllocFn alloc, SoundFreeFn free) {
    Library().soundAlloc = alloc;
    Library().soundFree = free;
}

void SetSoundTrack(uint32_t trackCount, const uint32_t*) {
    // Read by Open: 0 makes movies opened afterwards silent, and movies already open keep their
    // sound.
    Library().soundTracks = trackCount;
}

Movie* Open(const char* path, uint32_t) {
    if (!path) return nullptr;
    if (!audio::AvLibrary::Get()) {
        os::Report("movie: cannot open '%s': FFmpeg cannot be loaded\n", path);
        return nullptr;
    }
    void* storage = Library().alloc ? Library().alloc(sizeof(Movie)) : nullptr;
    // A failed custom allocation ends in null instead of trying new, because Destroy would hand
    // that memory to the custom free function.
    Movie* m = storage ? new (storage) Movie() : Library().alloc ? nullptr : new (std::nothrow) Movie();
    if (!m) {
        os::Report("movie: no memory to open '%s'\n", path);
        return nullptr;
    }
    m->path = path;
    if (!dvd::Open(path, &m->file)) return Fail(m, "is not on the disc");
    m->fileLength = m->file.length;
    uint8_t* ioBuffer = static_cast<uint8_t*>(Av().av_malloc(kIoBytes));
    if (!ioBuffer) return Fail(m, "cannot be read (no memory)");
    m->io = Av().avio_alloc_context(ioBuffer, kIoBytes, 0, m, ReadPacket, nullptr, SeekPacket);
    if (!m->io) {
        // Until the context exists nothing else refers to this buffer, and Destroy would not find
        // it.
        Av().av_free(ioBuffer);
        return Fail(m, "cannot be read (no memory)");
    }
    m->format = Av().avformat_alloc_context();
    if (!m->format) return Fail(m, "cannot be read (no memory)");
    // With pb set beforehand, FFmpeg reads through ReadPacket and SeekPacket instead of opening
    // the path itself.
    m->format->pb = m->io;
    // The format comes from the content; the name is only a hint.
    if (Av().avformat_open_input(&m->format, path, nullptr, nullptr) < 0) {
        m->format = nullptr; // freed by FFmpeg on failure
        return Fail(m, "is not a movie this program can read");
    }
    if (Av().avformat_find_stream_info(m->format, nullptr) < 0)
        return Fail(m, "is damaged (no stream information)");
    m->videoIndex = Av().av_find_best_stream(m->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m->videoIndex < 0) return Fail(m, "has no picture track");
    AVStream* stream = m->format->streams[m->videoIndex];
    m->video = OpenDecoder(stream);
    if (!m->video) return Fail(m, "uses a picture format this program cannot decode");
    m->width = uint32_t(std::max(m->video->width, 0));
    m->height = uint32_t(std::max(m->video->height, 0));
    if (m->width == 0 || m->height == 0 || m->width > 4096 || m->height > 4096)
        return Fail(m, "has no usable picture size");
    m->packet = Av().av_packet_alloc();
    m->frame = Av().av_frame_alloc();
    m->shown = Av().av_frame_alloc();
    m->soundFrame = Av().av_frame_alloc();
    if (!m->packet || !m->frame || !m->shown || !m->soundFrame) return Fail(m, "cannot be read (no memory)");

    AVRational rate = Av().av_guess_frame_rate(m->format, stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{30, 1};
    // Length of a frame in timer ticks, cut to a whole number: a rate of 30000/1001 gives
    // kTimerClock * 1001 / 30000. An unknown rate counts as 30 frames a second.
    m->ticksPerFrame = os::Time(double(os::kTimerClock) * rate.den / rate.num);
    // CountVideoPackets reads into m->packet, so the packet must be allocated before this point.
    m->frames = stream->nb_frames > 0 ? uint32_t(stream->nb_frames) : CountVideoPackets(m);
    if (m->frames == 0) return Fail(m, "holds no pictures");

    if (Library().soundTracks > 0) {
        m->audioIndex =
            Av().av_find_best_stream(m->format, AVMEDIA_TYPE_AUDIO, -1, m->videoIndex, nullptr, 0);
        if (m->audioIndex >= 0) {
            m->audio = OpenDecoder(m->format->streams[m->audioIndex]);
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (m->audio && m->audio->ch_layout.nb_channels <= 0)
                Av().av_channel_layout_default(&m->audio->ch_layout, 2);
            if (!m->audio ||
                Av().swr_alloc_set_opts2(&m->swr, &stereo, AV_SAMPLE_FMT_S16, kSampleRate,
                                         &m->audio->ch_layout, m->audio->sample_fmt, m->audio->sample_rate, 0,
                                         nullptr) < 0 ||
                Av().swr_init(m->swr) < 0) {
                // A sound failure is not fatal. Setting audioIndex to -1 below makes DecodeNext
                // pass over the sound packets while the pictures play on.
                os::Report("movie: '%s': its sound cannot be decoded; playing it silent\n", path);
                Av().avcodec_free_context(&m->audio);
                Av().swr_free(&m->swr);
                m->audioIndex = -1;
            } else {
                // Registered last, when the decoder and resampler are ready.
                m->streamId = audio::AddStream(PullSound, m);
            }
        }
    }
    return m;
}

void Close(Movie* movie) {
    if (movie) Destroy(movie);
}

// Returns 1 after a short sleep, when the caller should ask again, and 0 when there is nothing to
// wait for: the frame is due, the movie is paused or time is deterministic.
int Wait(Movie* m) {
    if (!m || m->paused || os::IsDeterministic()) return 0;
    os::Time now = os::GetTime();
    // The clock starts with the first Wait or DoFrame, whichever comes first, so time spent after
    // opening does not count as lag.
    if (!m->started) {
        m->started = true;
        m->start = now;
        m->stepped = 0;
    }
    os::Time due = m->start + os::Time(m->stepped) * m->ticksPerFrame;
    if (now - due > os::MillisecondsToTicks(kMaxLagMs)) {
        // Makes the current step due right now. With 33 ms frames, step 10 is due at 330 ms; at
        // 700 ms the lag is 370 ms, so start moves 370 ms later and the following steps keep their
        // normal spacing.
        m->start = now - os::Time(m->stepped) * m->ticksPerFrame;
        return 0;
    }
    if (now >= due) return 0;
    int64_t waitMs = std::min<int64_t>(1, os::TicksToMilliseconds(due - now));
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<int64_t>(waitMs, 0)) +
                                std::chrono::microseconds(200));
    return 1;
}

// Makes the picture for frameNum current. Returns 0 when it is ready, 1 when no further picture
// could be decoded and -1 without a movie. It decodes one picture in sequence, so calls must
// alternate with NextFrame for the numbers to match.
int DoFrame(Movie* m) {
    if (!m) return -1;
    if (!m->started) {
        m->started = true;
        m->start = os::GetTime();
        m->stepped = 0;
    }
    // Repeated calls for the same frame must not advance the decoder.
    if (m->havePicture && m->decodedFrameNum == m->frameNum) return 0;
    if (!DecodeNext(m)) {
        // The data ends before the frame count: the movie ends with the last picture it has.
        if (m->decodedFrameNum > 0 && m->decodedFrameNum < m->frames) {
            if (!m->reportedShort)
                os::Report("movie: '%s' ends after %u of its %u frames\n", m->path.c_str(),
                           m->decodedFrameNum, m->frames);
            m->reportedShort = true;
            // If 97 of 100 frames decode, the failure at frame 98 sets both numbers to 97. DoFrame
            // then returns 0 for the picture it still holds, and NextFrame wraps to 1.
            m->frames = m->decodedFrameNum;
            m->frameNum = m->frames;
        }
        return 1;
    }
    // av_frame_move_ref expects an empty target and would leak the old picture. It moves the
    // references without copying pixels and leaves m->frame blank for the next decode.
    Av().av_frame_unref(m->shown);
    Av().av_frame_move_ref(m->shown, m->frame);
    m->havePicture = true;
    m->rgbValid = false;
    m->decodedFrameNum = m->frameNum;
    return 0;
}

void NextFrame(Movie* m) {
    if (!m) return;
    // Keeps counting across the wrap to frame 1, so a looping movie stays on one continuous
    // schedule.
    ++m->stepped;
    if (m->frameNum >= m->frames) {
        m->frameNum = 1;
        Rewind(m);
    } else {
        ++m->frameNum;
    }
}

bool CopyToBuffer(Movie* m, void* dest, uint32_t pitch, uint32_t height, uint32_t x, uint32_t y,
                  uint32_t flags) {
    if (!m || !dest || flags != kCopy565Texture) return false;
    uint8_t* out = static_cast<uint8_t*>(dest);
    const std::size_t limit = std::size_t(pitch) * height;
    const uint32_t destWidth = pitch / 2;
    // Tiles are 4 by 4 pixels of 2 bytes, 32 bytes each; a partly used tile at the right edge
    // still takes up a whole one.
    const uint32_t blocksWide = (destWidth + 3) / 4;
    if (!Convert(m)) {
        std::memset(out, 0, limit); // no picture yet: black
        return true;
    }
    // The comparison comes before the subtraction because unsigned values would wrap when the
    // offset lies outside the buffer.
    const uint32_t rows = std::min(m->height, height > y ? height - y : 0);
    const uint32_t cols = std::min(m->width, destWidth > x ? destWidth - x : 0);
    for (uint32_t j = 0; j < rows; ++j) {
        const uint16_t* src = m->rgb.data() + std::size_t(j) * m->width;
        uint32_t dy = y + j;
        // Skips whole rows of tiles, then 8 bytes per line inside the tile. With a pitch of 1280
        // there are 160 tiles across, so pixel (5, 6) has rowBase 5120 + 16 = 5136 and lands at
        // 5136 + 32 + 2 = 5170.
        std::size_t rowBase = std::size_t(dy >> 2) * blocksWide * 32 + (dy & 3) * 8;
        for (uint32_t i = 0; i < cols; ++i) {
            uint32_t dx = x + i;
            std::size_t at = rowBase + std::size_t(dx >> 2) * 32 + (dx & 3) * 2;
            if (at + 2 > limit) break; // the last row of tiles may reach past a buffer of whole rows
            // The console's texture is big-endian, so the high byte goes first whatever the host's
            // byte order.
            out[at] = uint8_t(src[i] >> 8);
            out[at + 1] = uint8_t(src[i]);
        }
    }
    return true;
}

void Pause(Movie* m, int pause) {
    if (!m) return;
    os::Time now = os::GetTime();
    if (pause && !m->paused) {
        m->paused = true;
        m->pausedAt = now;
    } else if (!pause && m->paused) {
        m->paused = false;
        // Shifts the schedule by the length of the pause, so no frames count as missed. Repeated
        // calls with the same state change nothing, which preserves pausedAt.
        m->start += now - m->pausedAt;
    }
}

void SetVolume(Movie* m, uint32_t, int32_t volume) {
    if (m) m->volume = std::clamp(volume, 0, kFullVolume);
}

uint32_t Width(const Movie* m) {
    return m ? m->width : 0;
}
uint32_t Height(const Movie* m) {
    return m ? m->height : 0;
}
// The count can shrink during playback, when DoFrame finds that the data ends early.
uint32_t Frames(const Movie* m) {
    return m ? m->frames : 0;
}
uint32_t FrameNum(const Movie* m) {
    return m ? m->frameNum : 0;
}
int32_t Volume(const Movie* m) {
    return m ? m->volume : 0;
}
bool Paused(const Movie* m) {
    return m && m->paused;
}
uint32_t QueuedSoundFrames(const Movie* m) {
    return m ? uint32_t((m->sound.size() - m->soundRead) / 2) : 0;
}

} // namespace host::movie
