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
    params.nQuantizer = argc == 5 ? std::atoi(argv[4]) : 26;

    double cpu = 0, wall = 0;
    auto timed = [&](auto call) {
        const double cpu_start = cpu_seconds();
        const auto wall_start = std::chrono::steady_clock::now();
        const int code = call();
        cpu += cpu_seconds() - cpu_start;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
        return code;
    };

    orbu_handle encoder = nullptr;
    int code = timed([&] { return orbu_open(&params, &encoder); });
    if (code != ORBU_OK) return fail("the encoder refused the parameters (error " + std::to_string(code) + ")");

    std::vector<uint8_t> picture(size_t(width) * size_t(height) * 3 / 2);
    std::vector<uint8_t> next(picture.size());
    std::vector<uint8_t> buffer(kNalBuffer);
    long long bytes = 0;
    int pictures = 0, first_allocated = 0;
    orbu_statistics stats{};
    stats.size = sizeof stats;
    bool more = read_picture(in, picture);
    while (more && code == ORBU_OK) {
        more = read_picture(in, next);
        orbu_picture_in in_picture{};
        in_picture.size = sizeof in_picture;
        in_picture.y = picture.data();
        in_picture.u = in_picture.y + size_t(width) * size_t(height);
        in_picture.v = in_picture.u + size_t(width / 2) * size_t(height / 2);
        in_picture.flags = more ? 0 : ORBU_PICTURE_END_OF_STREAM;
        code = timed([&] { return orbu_encode_picture(encoder, &in_picture); });
        while (code == ORBU_OK && orbu_output_pending(encoder)) {
            orbu_nal_desc nal{};
            code = timed([&] { return orbu_get_nal(encoder, buffer.data(), int32_t(buffer.size()), 0, &nal); });
            if (code != ORBU_OK) break;
            std::fwrite(kStartCode, 1, sizeof kStartCode, out);
            std::fwrite(nal.data, 1, size_t(nal.length), out);
            bytes += nal.length + int(sizeof kStartCode);
        }
        if (++pictures == 1) {
            orbu_get_statistics(encoder, &stats);
            first_allocated = stats.allocated_bytes;
        }
        // Nothing is pending any more, so the encoder no longer reads the planes just given.
        picture.swap(next);
    }
    std::fclose(in);
    orbu_get_statistics(encoder, &stats);
    orbu_close(&encoder);
    const bool written = std::fclose(out) == 0;
    if (code != ORBU_OK) return fail("encoding failed (error " + std::to_string(code) + ")");
    if (!written) return fail(std::string("cannot write ") + argv[2]);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "pictures=%d bytes=%lld cpu_seconds=%.3f wall_seconds=%.3f first_allocated=%d last_allocated=%d "
        "peak_rss_kb=%ld\n",
        pictures, bytes, cpu, wall, first_allocated, stats.allocated_bytes, usage.ru_maxrss);
    return 0;
}
