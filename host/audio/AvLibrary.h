// FFmpeg's entry points for the music player and the movie library, taken from its shared
// libraries when a track or a movie is first opened instead of linked: FFmpeg brings in over a
// hundred libraries, whose loading and relocation cost every start of the program tens of
// milliseconds before main, although a game decodes its first track only once a mission runs
// (and tools and most tests never do).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace host::audio {

// Every FFmpeg function the host calls, by library.
#define KEDO_AVUTIL_ENTRIES(X)                                                                               \
    X(av_channel_layout_default)                                                                             \
    X(av_frame_alloc)                                                                                        \
    X(av_frame_free)                                                                                         \
    X(av_frame_move_ref)                                                                                     \
    X(av_frame_unref)                                                                                        \
    X(av_free)                                                                                               \
    X(av_freep)                                                                                              \
    X(av_log_set_level)                                                                                      \
    X(av_malloc)
#define KEDO_AVCODEC_ENTRIES(X)                                                                              \
    X(av_packet_alloc)                                                                                       \
    X(av_packet_free)                                                                                        \
    X(av_packet_unref)                                                                                       \
    X(avcodec_alloc_context3)                                                                                \
    X(avcodec_find_decoder)                                                                                  \
    X(avcodec_flush_buffers)                                                                                 \
    X(avcodec_free_context)                                                                                  \
    X(avcodec_open2)                                                                                         \
    X(avcodec_parameters_to_context)                                                                         \
    X(avcodec_receive_frame)                                                                                 \
    X(avcodec_send_packet)
#define KEDO_AVFORMAT_ENTRIES(X)                                                                             \
    X(av_find_best_stream)                                                                                   \
    X(av_find_input_format)                                                                                  \
    X(av_guess_frame_rate)                                                                                   \
    X(av_read_frame)                                                                                         \
    X(av_seek_frame)                                                                                         \
    X(avformat_alloc_context)                                                                                \
    X(avformat_close_input)                                                                                  \
    X(avformat_find_stream_info)                                                                             \
    X(avformat_open_input)                                                                                   \
    X(avformat_seek_file)                                                                                    \
    X(avio_alloc_context)                                                                                    \
    X(avio_context_free)                                                                                     \
    X(avio_seek)
#define KEDO_SWRESAMPLE_ENTRIES(X)                                                                           \
    X(swr_alloc_set_opts2)                                                                                   \
    X(swr_convert)                                                                                           \
    X(swr_free)                                                                                              \
    X(swr_get_out_samples)                                                                                   \
    X(swr_init)
#define KEDO_SWSCALE_ENTRIES(X)                                                                              \
    X(sws_freeContext)                                                                                       \
    X(sws_getCachedContext)                                                                                  \
    X(sws_scale)

// Invariants: once Get() has returned a table, every entry in it is set and stays valid until
// the program ends (the libraries are never unloaded).
class AvLibrary {
public:
#define KEDO_AV_MEMBER(name) decltype(&::name) name = nullptr;
    KEDO_AVUTIL_ENTRIES(KEDO_AV_MEMBER)
    KEDO_AVCODEC_ENTRIES(KEDO_AV_MEMBER)
    KEDO_AVFORMAT_ENTRIES(KEDO_AV_MEMBER)
    KEDO_SWRESAMPLE_ENTRIES(KEDO_AV_MEMBER)
    KEDO_SWSCALE_ENTRIES(KEDO_AV_MEMBER)
#undef KEDO_AV_MEMBER

    // The entry points, loaded by the first call from any thread (later calls wait for it), with
    // FFmpeg's own log quietened to errors. Null, said once on stderr, when a library or an
    // entry point is missing: then nothing can be decoded.
    static const AvLibrary* Get();

    // Starts loading on a thread of its own and returns at once, so that the loading overlaps
    // the caller's other start-up work; the first Get() then waits only for what is left. The
    // program waits for that thread before it exits. Later calls do nothing.
    static void LoadAhead();
};

} // namespace host::audio
