// Test movies made in-process with libavcodec and libavformat.
#include "host/movie/TestMovie.h"

#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace host::movie {

// The remainders keep each channel within a byte. Frame 1 is (70, 215, 170), frame 2 (140, 175,
// 24).
void TestMovieColor(int frame, uint8_t& r, uint8_t& g, uint8_t& b) {
    // Far apart in every channel from one frame to the next.
    r = uint8_t((frame * 70) % 256);
    // The remainder is taken before the subtraction: frame 7 gives 255 - 24 = 231.
    g = uint8_t(255 - (frame * 40) % 256);
    b = uint8_t((frame * 110 + 60) % 256);
}

namespace {

// Owns the FFmpeg objects of one output file, so that WriteTestMovie can return at any step and
// have everything released. Pointers stay null until their object is made, and the destructor
// copes with that.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    // Both streams belong to format and are freed with it.
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    ~Writer() {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_packet_free(&packet);
        av_frame_free(&frame);
        if (format) {
            // The file has to be closed first: pb is reached through format, and
            // avformat_free_context does not close it.
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Hands one frame to the encoder and writes every packet it has ready. A null input starts the
    // final drain. EAGAIN means the encoder wants more input, EOF that the drain is complete; both
    // are success. Emptying the encoder on each call keeps it ready to accept the next frame.
    bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* input) {
        if (avcodec_send_frame(codec, input) < 0) return false;
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return false;
            // Read from the stream for each packet, because writing the header may change the
            // stream's time base.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank, so it can be reused
            // without an unref.
            if (av_interleaved_write_frame(format, packet) < 0) return false;
        }
    }
};

bool Fail(std::string& error, const char* what) {
    error = what;
    return false;
}

} // namespace

// The order matters: streams and encoders are set up before the header, the header precedes all
// packets, and both encoders are drained before the trailer. On failure error names the step, and
// a file already created stays behind unfinished.
bool WriteTestMovie(const std::string& hostPath, const TestMovieSpec& spec, std::string& error) {
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, "avi", hostPath.c_str()) < 0)
        return Fail(error, "no AVI muxer");
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!videoCodec) return Fail(error, "no MPEG-4 encoder");
    w.videoStream = avformat_new_stream(w.format, nullptr);
    w.video = avcodec_alloc_context3(videoCodec);
    if (!w.videoStream || !w.video) return Fail(error, "no memory");
    w.video->width = spec.width;
    w.video->height = spec.height;
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->time_base = AVRational{1, spec.fps};
    w.video->framerate = AVRational{spec.fps, 1};
    w.video->gop_size = 12;
    // Without B-frames, packets leave the encoder in display order.
    w.video->max_b_frames = 0;
    // Makes the encoder use a fixed quantiser taken from global_quality, here 2, which keeps the
    // decoded colours close to the source.
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 2;
    // Some containers want the codec headers in the stream parameters rather than in the packets;
    // the encoder must know before it is opened.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(w.video, videoCodec, nullptr) < 0) return Fail(error, "cannot open the MPEG-4 encoder");
    // Copied after opening, since opening can fill in the codec's extra data.
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;

    if (spec.sound) {
        const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!audioCodec) return Fail(error, "no PCM encoder");
        w.audioStream = avformat_new_stream(w.format, nullptr);
        w.audio = avcodec_alloc_context3(audioCodec);
        if (!w.audioStream || !w.audio) return Fail(error, "no memory");
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = 44100;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&w.audio->ch_layout, &stereo);
        w.audio->time_base = AVRational{1, 44100};
        if (avcodec_open2(w.audio, audioCodec, nullptr) < 0)
            return Fail(error, "cannot open the PCM encoder");
        avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
        w.audioStream->time_base = w.audio->time_base;
    }

    if (avio_open(&w.format->pb, hostPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return Fail(error, "cannot create the file");
    if (avformat_write_header(w.format, nullptr) < 0) return Fail(error, "cannot write the header");
    w.packet = av_packet_alloc();
    w.frame = av_frame_alloc();
    if (!w.packet || !w.frame) return Fail(error, "no memory");

    // Whole samples only: 30 pictures a second give exactly 1470, while 24 would give 1837 and
    // drop half a sample per picture.
    const int samplesPerFrame = 44100 / spec.fps;
    for (int n = 1; n <= spec.frames; ++n) {
        // The one frame object serves pictures and sound in turn. The unref drops the old buffer,
        // which the encoder may still reference, and clears the fields before a new buffer is
        // requested.
        av_frame_unref(w.frame);
        w.frame->format = AV_PIX_FMT_YUV420P;
        w.frame->width = spec.width;
        w.frame->height = spec.height;
        if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "no memory");
        uint8_t r, g, b;
        TestMovieColor(n, r, g, b);
        // Studio-range BT.601, as the decoder's conversion assumes.
        int y = int(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
        // Frame 1, (70, 215, 170), becomes y = 159, u = 130, v = 68.
        int u = int(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
        int v = int(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
        for (int row = 0; row < spec.height; ++row) {
            // Rows are linesize bytes apart, which may be more than the width.
            uint8_t* line = w.frame->data[0] + row * w.frame->linesize[0];
            std::fill_n(line, spec.width, uint8_t(y));
            if (!spec.detailed) continue;
            for (int col = 0; col < spec.width; ++col) {
                // Unsigned arithmetic lets the products wrap. The top five bits add 0 to 31 to a
                // ramp that moves four pixels left per picture: in frame 1 the first pixel is (0 +
                // 4) * 3 = 12. Only brightness varies; the colour planes stay flat.
                uint32_t noise =
                    uint32_t(col * 73856093u) ^ uint32_t(row * 19349663u) ^ uint32_t(n * 83492791u);
                line[col] = uint8_t(((col + n * 4) * 3 + row * 2 + int(noise >> 27)) & 0xFF);
            }
        }
        // The colour planes have half the width and height, 32 x 24 for a 64 x 48 picture. The
        // halving rounds down, so the sizes in spec are expected to be even.
        for (int row = 0; row < spec.height / 2; ++row) {
            std::fill_n(w.frame->data[1] + row * w.frame->linesize[1], spec.width / 2, uint8_t(u));
            std::fill_n(w.frame->data[2] + row * w.frame->linesize[2], spec.width / 2, uint8_t(v));
        }
        // Timestamps start at 0 although frames count from 1; the unit is one picture.
        w.frame->pts = n - 1;
        if (!w.Send(w.video, w.videoStream, w.frame)) return Fail(error, "cannot encode a picture");
        if (w.audio) {
            av_frame_unref(w.frame);
            w.frame->format = AV_SAMPLE_FMT_S16;
            w.frame->sample_rate = 44100;
            w.frame->nb_samples = samplesPerFrame;
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            av_channel_layout_copy(&w.frame->ch_layout, &stereo);
            if (av_frame_get_buffer(w.frame, 0) < 0) return Fail(error, "no memory");
            auto* samples = reinterpret_cast<int16_t*>(w.frame->data[0]);
            for (int i = 0; i < samplesPerFrame; ++i) {
                // The phase runs on across pictures. A picture spans 14.67 periods at 30 pictures
                // a second, so restarting the sine each time would make it jump.
                int16_t s =
                    int16_t(8000 * std::sin(2 * M_PI * 440.0 * ((n - 1) * samplesPerFrame + i) / 44100));
                samples[2 * i] = s;
                samples[2 * i + 1] = s;
            }
            // Counted in samples: the second block starts at 1470, or 1/30 s, in step with the
            // second picture.
            w.frame->pts = int64_t(n - 1) * samplesPerFrame;
            if (!w.Send(w.audio, w.audioStream, w.frame)) return Fail(error, "cannot encode sound");
        }
    }
    // Drains packets the encoder still holds; the trailer must follow both drains, as nothing can
    // be added after it.
    if (!w.Send(w.video, w.videoStream, nullptr)) return Fail(error, "cannot finish the pictures");
    if (w.audio && !w.Send(w.audio, w.audioStream, nullptr)) return Fail(error, "cannot finish the sound");
    if (av_write_trailer(w.format) < 0) return Fail(error, "cannot finish the file");
    return true;
}

} // namespace host::movie
