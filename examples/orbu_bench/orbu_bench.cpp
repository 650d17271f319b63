// orbu_bench: encodes a YUV4MPEG2 clip once and tells what it cost. The clip is read one picture at a time, so that
// the process's peak memory is the encoder's own and not the clip's.
//
//   orbu_bench IN.y4m OUT.264 QUALITY [QP]
//
// Prints one line of "key=value" words: pictures, bytes, cpu_seconds and wall_seconds spent inside the encoder's
// entries, the library's allocated_bytes after the first picture and at the end, and the process's peak resident set.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "h264/orbu.h"

namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr int kNalBuffer = 4 << 20;
constexpr int kDefaultQp = 26;

int fail(const std::string& message) {
    std::fprintf(stderr, "orbu_bench: %s\n", message.c_str());
    return 1;
}

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The header line of a YUV4MPEG2 stream: only what the encoder needs.
bool read_header(FILE* in, int& width, int& height, int& rate_num, int& rate_den) {
    char line[512];
    if (!std::fgets(line, sizeof line, in) || std::strncmp(line, "YUV4MPEG2 ", 10) != 0) return false;
    for (char* token = std::strtok(line + 10, " \n"); token; token = std::strtok(nullptr, " \n")) {
        if (token[0] == 'W') width = std::atoi(token + 1);
        if (token[0] == 'H') height = std::atoi(token + 1);
        if (token[0] == 'F' && std::sscanf(token + 1, "%d:%d", &rate_num, &rate_den) != 2) return false;
        if (token[0] == 'C' && std::strncmp(token + 1, "420", 3) != 0) return false;
    }
    if (rate_num <= 0 || rate_den <= 0) rate_num = 25, rate_den = 1;
    return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0;
}

bool read_picture(FILE* in, std::vector<uint8_t>& picture) {
    char line[128];
    if (!std::fgets(line, sizeof line, in)) return false;
    return std::strncmp(line, "FRAME", 5) == 0 && std::fread(picture.data(), 1, picture.size(), in) == picture.size();
}

// The time spent inside the encoder's entries.
struct timers {
    double cpu = 0;
    double wall = 0;

    template <class Call>
    int time(Call call) {
        const double cpu_start = cpu_seconds();
        const auto wall_start = std::chrono::steady_clock::now();
        const int code = call();
        cpu += cpu_seconds() - cpu_start;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        return code;
    }
};

// What one run over the clip measured.
struct bench_result {
    int code = ORBU_OK;
    long long bytes = 0;  // start codes included
    int pictures = 0;
    int first_allocated = 0;
};

// Writes every unit that the encoder holds, each after a start code.
int take_units(orbu_handle encoder, std::vector<uint8_t>& buffer, FILE* out, timers& clock, bench_result& result) {
    int code = ORBU_OK;
    while (code == ORBU_OK && orbu_output_pending(encoder)) {
        orbu_nal_desc nal{};
        code = clock.time([&] { return orbu_get_nal(encoder, buffer.data(), int32_t(buffer.size()), 0, &nal); });
        if (code != ORBU_OK) break;
        std::fwrite(kStartCode, 1, sizeof kStartCode, out);
        std::fwrite(nal.data, 1, size_t(nal.length), out);
        result.bytes += nal.length + int(sizeof kStartCode);
    }
    return code;
}

// Codes the clip one picture at a time; the picture after the current one is read ahead, so that the last one goes
// in with the end of the stream.
bench_result encode_clip(orbu_handle encoder, FILE* in, FILE* out, int width, int height, timers& clock) {
    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 3 / 2);
    std::vector<uint8_t> next(picture.size());
    std::vector<uint8_t> buffer(kNalBuffer);
    bench_result result;
    bool more = read_picture(in, picture);
    while (more && result.code == ORBU_OK) {
        more = read_picture(in, next);
        orbu_picture_in in_picture{};
        in_picture.size = sizeof in_picture;
        in_picture.y = picture.data();
        in_picture.u = in_picture.y + size_t(width) * size_t(height);
        in_picture.v = in_picture.u + size_t(width / 2) * size_t(height / 2);
        in_picture.flags = more ? 0 : ORBU_PICTURE_END_OF_STREAM;
        result.code = clock.time([&] { return orbu_encode_picture(encoder, &in_picture); });
        if (result.code == ORBU_OK) result.code = take_units(encoder, buffer, out, clock, result);
        if (++result.pictures == 1) {
            orbu_statistics stats{};
            stats.size = sizeof stats;
            orbu_get_statistics(encoder, &stats);
            result.first_allocated = stats.allocated_bytes;
        }
        // Nothing is pending any more, so the encoder no longer reads the planes just given.
        picture.swap(next);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) return fail("usage: orbu_bench IN.y4m OUT.264 QUALITY [QP]");
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) return fail(std::string("cannot open ") + argv[1]);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) return fail(std::string("cannot create ") + argv[2]);
    int width = 0, height = 0, rate_num = 25, rate_den = 1;
    if (!read_header(in, width, height, rate_num, rate_den)) return fail("not a 4:2:0 YUV4MPEG2 file");

    orbu_params params;
    orbu_get_default_params(ORBU_PRESET_DEFAULT, &params);
    params.nWidth = width;
    params.nHeight = height;
    params.nFrameRateNum = rate_num;
    params.nFrameRateDen = rate_den;
    params.Quality = std::atoi(argv[3]);
    params.RateMode = ORBU_RATE_CONSTANT_QP;
    params.nQuantizer = argc == 5 ? std::atoi(argv[4]) : kDefaultQp;

    timers clock;
    orbu_handle encoder = nullptr;
    const int code = clock.time([&] { return orbu_open(&params, &encoder); });
    if (code != ORBU_OK) return fail("the encoder refused the parameters (error " + std::to_string(code) + ")");
    const bench_result result = encode_clip(encoder, in, out, width, height, clock);
    std::fclose(in);
    orbu_statistics stats{};
    stats.size = sizeof stats;
    orbu_get_statistics(encoder, &stats);
    orbu_close(&encoder);
    const bool written = std::fclose(out) == 0;
    if (result.code != ORBU_OK) return fail("encoding failed (error " + std::to_string(result.code) + ")");
    if (!written) return fail(std::string("cannot write ") + argv[2]);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "pictures=%d bytes=%lld cpu_seconds=%.3f wall_seconds=%.3f first_allocated=%d last_allocated=%d "
        "peak_rss_kb=%ld\n",
        result.pictures, result.bytes, clock.cpu, clock.wall, result.first_allocated, stats.allocated_bytes,
        usage.ru_maxrss);
    return 0;
}
