// Decoding one 640 x 480 movie frame and converting it into a 5-6-5 texture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/dvd/DVD.h"
#include "host/movie/Movie.h"
#include "host/movie/TestMovie.h"
#include "host/os/OS.h"

namespace fs = std::filesystem;

static void BM_MovieFrame640x480(benchmark::State& state) {
    // mkdtemp overwrites the six X characters in place, so the string must be writable, and it
    // holds the real folder name afterwards.
    std::string templ = (fs::temp_directory_path() / "bench_movie_XXXXXX").string();
    if (!mkdtemp(templ.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    fs::path disc = templ;
    host::movie::TestMovieSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.frames = 60;
    spec.detailed = true;
    std::string error;
    // The order counts: the movie is written first, and the folder is mounted only if that worked.
    if (!host::movie::WriteTestMovie((disc / "movie.avi").string(), spec, error) ||
        !host::dvd::Mount(disc.string())) {
        state.SkipWithError(error.c_str());
        return;
    }
    host::os::SetDeterministic(true);
    host::movie::Movie* movie = host::movie::Open("movie.avi", 0);
    if (!movie) {
        state.SkipWithError("cannot open the movie");
        return;
    }
    // A 5-6-5 pixel takes two bytes, so the buffer is 614,400 bytes and one row is 1,280, the
    // pitch passed to CopyToBuffer.
    std::vector<uint8_t> texture(640 * 480 * 2);
    for (auto _ : state) {
        host::movie::DoFrame(movie);
        host::movie::CopyToBuffer(movie, texture.data(), 640 * 2, 480, 0, 0, host::movie::kCopy565Texture);
        host::movie::NextFrame(movie);
        benchmark::DoNotOptimize(texture.data());
    }
    // The movie is closed before its disc is unmounted, and the folder is deleted last, when
    // nothing uses it.
    host::movie::Close(movie);
    host::dvd::Unmount();
    fs::remove_all(disc);
}
BENCHMARK(BM_MovieFrame640x480)->Unit(benchmark::kMillisecond);
