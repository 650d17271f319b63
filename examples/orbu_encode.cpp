// orbu_encode IN.y4m OUT.264 [--recon FILE] [FIELD=VALUE ...]
//
// Encodes a 4:2:0 YUV4MPEG2 file into an H.264 byte stream with the orbu library. FIELD is any numeric field of
// orbu_params by its own name, VALUE a decimal or 0x hexadecimal number. Every pass of the rate mode runs; the last is
// written. --recon writes the pictures that a decoder reconstructs, as raw 4:2:0 in display order.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "examples/params_text.h"
#include "h264/orbu.h"

namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr int kNalBuffer = 4 << 20;  // a slice that would not fit ends early, and the next one goes on

int fail(const std::string& message) {
    std::fprintf(stderr, "orbu_encode: %s\n", message.c_str());
    return 1;
}

// A YUV4MPEG2 file: its header, and where each picture's samples start.
struct y4m_file {
    std::vector<uint8_t> bytes;
    int width = 0;
    int height = 0;
    int rate_num = 25;
    int rate_den = 1;
    std::vector<size_t> pictures;
    size_t picture_size() const { return size_t(width) * size_t(height) * 3 / 2; }
};

bool read_y4m(const char* path, y4m_file& file, std::string& error) {
    FILE* in = std::fopen(path, "rb");
    if (!in) return error = std::string("cannot open ") + path + ": " + std::strerror(errno), false;
    uint8_t chunk[1 << 16];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        file.bytes.insert(file.bytes.end(), chunk, chunk + n);
    const bool read_error = std::ferror(in);
    std::fclose(in);
    if (read_error) return error = std::string("cannot read ") + path, false;

    const std::string text(file.bytes.begin(), file.bytes.end());
    const size_t header_end = text.find('\n');
    if (text.compare(0, 10, "YUV4MPEG2 ") != 0 || header_end == std::string::npos)
        return error = std::string(path) + " is not a YUV4MPEG2 file", false;
    std::string colour = "420";
    for (size_t at = 10; at < header_end;) {
        const size_t end = std::min(text.find(' ', at), header_end);
        const std::string token = text.substr(at, end - at);
        if (!token.empty()) {
            if (token[0] == 'W') file.width = std::atoi(token.c_str() + 1);
            if (token[0] == 'H') file.height = std::atoi(token.c_str() + 1);
            if (token[0] == 'C') colour = token.substr(1);
            if (token[0] == 'F' && std::sscanf(token.c_str() + 1, "%d:%d", &file.rate_num, &file.rate_den) != 2)
                return error = "a frame rate that cannot be read: " + token, false;
        }
        at = end + 1;
    }
    if (colour.compare(0, 3, "420") != 0) return error = "only 4:2:0 files are supported, not C" + colour, false;
    if (file.width <= 0 || file.height <= 0 || file.width % 2 || file.height % 2)
        return error = "the picture size must be even and positive", false;
    if (file.rate_num <= 0 || file.rate_den <= 0) file.rate_num = 25, file.rate_den = 1;

    for (size_t at = header_end + 1; at < text.size();) {
        const size_t line_end = text.find('\n', at);
        if (text.compare(at, 5, "FRAME") != 0 || line_end == std::string::npos)
            return error = "a damaged picture header after picture " + std::to_string(file.pictures.size()), false;
        at = line_end + 1;
        if (file.bytes.size() - at < file.picture_size())
            return error = "the file is cut inside picture " + std::to_string(file.pictures.size()), false;
        file.pictures.push_back(at);
        at += file.picture_size();
    }
    if (file.pictures.empty()) return error = std::string(path) + " holds no picture", false;
    return true;
}

// Writes a regular file under a temporary name, which becomes the target's only once the file is complete, replacing
// any file of that name (which std::rename refuses to do on Windows). Anything else, such as a pipe or a device, is
// written as it is.
struct output_file {
    std::string path;
    std::string partial;  // empty when writing straight to the target
    FILE* file = nullptr;
    bool failed = false;

    bool open(const std::string& target) {
        path = target;
        struct stat status;
        const bool regular = stat(target.c_str(), &status) != 0 || S_ISREG(status.st_mode);
        partial = regular ? target + ".partial" : std::string();
        file = std::fopen(regular ? partial.c_str() : target.c_str(), "wb");
        return file != nullptr;
    }
    void write(const void* data, size_t length) {
        if (file && !failed && std::fwrite(data, 1, length, file) != length) failed = true;
    }
    bool commit() {
        const bool closed = file && std::fclose(file) == 0;
        file = nullptr;
        if (partial.empty()) return closed && !failed;
        std::error_code renamed;
        if (closed && !failed) std::filesystem::rename(partial, path, renamed);
        if (!closed || failed || renamed) {
            std::remove(partial.c_str());
            return false;
        }
        return true;
    }
    ~output_file() {
        if (!file) return;
        std::fclose(file);
        if (!partial.empty()) std::remove(partial.c_str());
    }
};

// The reconstructed pictures come in coding order; they leave in display order.
struct recon_writer {
    output_file* out = nullptr;
    bool active = false;  // only the last pass is written
    int next = 0;
    std::map<int, std::vector<uint8_t>> waiting;

    void flush(bool all) {
        while (!waiting.empty() && (all || waiting.begin()->first <= next)) {
            out->write(waiting.begin()->second.data(), waiting.begin()->second.size());
            next = waiting.begin()->first + 1;
            waiting.erase(waiting.begin());
        }
    }
};

void keep_reconstruction(const uint8_t* const planes[3], int32_t width, int32_t height, int32_t stride,
                         int32_t picture_number, int64_t, const uint8_t* const[6], int32_t, void* context) {
    auto& writer = *static_cast<recon_writer*>(context);
    if (!writer.active) return;
    std::vector<uint8_t>& packed = writer.waiting[picture_number];
    packed.clear();
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? width / 2 : width, h = plane ? height / 2 : height, s = plane ? stride / 2 : stride;
        for (int y = 0; y < h; ++y) packed.insert(packed.end(), planes[plane] + y * s, planes[plane] + y * s + w);
    }
    writer.flush(false);
}

// The two-pass statistics, kept in memory between the passes of this run.
struct statistics_store {
    std::vector<uint8_t> bytes;
};

int32_t store_statistics(void* data, int32_t length, int32_t offset, void* context) {
    auto& store = *static_cast<statistics_store*>(context);
    if (length < 0 || offset < 0) return 0;
    if (store.bytes.size() < size_t(offset) + size_t(length)) store.bytes.resize(size_t(offset) + size_t(length));
    std::memcpy(store.bytes.data() + offset, data, size_t(length));
    return length;
}

int32_t load_statistics(void* data, int32_t length, int32_t offset, void* context) {
    auto& store = *static_cast<statistics_store*>(context);
    if (length < 0 || offset < 0 || size_t(offset) > store.bytes.size()) return 0;
    const size_t n = std::min(size_t(length), store.bytes.size() - size_t(offset));
    std::memcpy(data, store.bytes.data() + offset, n);
    return int32_t(n);
}

int passes_of(int rate_mode) {
    return rate_mode == ORBU_RATE_FIRST_PASS || rate_mode == ORBU_RATE_SAMPLED_FIRST_PASS ||
                   rate_mode == ORBU_RATE_TWO_PASS
               ? 2
               : 1;
}

std::string code_text(int code) { return "error " + std::to_string(code); }

// What the command line asks for.
struct options {
    const char* in_path = nullptr;
    std::string out_path;
    std::string recon_path;
    std::vector<std::string> assignments;
};

bool read_options(int argc, char** argv, options& opts, std::string& error) {
    if (argc < 3) return error = "usage: orbu_encode IN.y4m OUT.264 [--recon FILE] [FIELD=VALUE ...]", false;
    opts.in_path = argv[1];
    opts.out_path = argv[2];
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--recon") == 0) {
            if (++i == argc) return error = "--recon needs a file name", false;
            opts.recon_path = argv[i];
        } else {
            opts.assignments.push_back(argv[i]);
        }
    }
    return true;
}

// The default parameters for the file's pictures, then the fields that the command line sets.
bool choose_params(const options& opts, const y4m_file& source, orbu_params& params, std::string& error) {
    if (orbu_get_default_params(ORBU_PRESET_DEFAULT, &params) != ORBU_OK) return error = "no default parameters", false;
    params.nWidth = source.width;
    params.nHeight = source.height;
    params.nFrameRateNum = source.rate_num;
    params.nFrameRateDen = source.rate_den;
    params.nTotalFrames = int32_t(source.pictures.size());
    for (const std::string& assignment : opts.assignments) {
        if (!set_param(params, assignment, error)) return false;
    }
    if (params.nStride != 0 && params.nStride != source.width)
        return error = "the file's pictures are packed: nStride can only be 0 or the width", false;
    return true;
}

// One run of the encoder over a file: the outputs and what its callbacks keep between the calls.
struct encoding {
    y4m_file source;
    orbu_params params{};
    statistics_store statistics;
    output_file stream_out, recon_out;
    recon_writer recon;
    long long bytes = 0;  // of the last pass, start codes included
};

bool open_outputs(const options& opts, encoding& run, std::string& error) {
    run.params.pStatsWriteCallback = store_statistics;
    run.params.pStatsWriteContext = &run.statistics;
    run.params.pStatsReadCallback = load_statistics;
    run.params.pStatsReadContext = &run.statistics;
    if (!run.stream_out.open(opts.out_path))
        return error = "cannot create " + opts.out_path + ": " + std::strerror(errno), false;
    if (!opts.recon_path.empty()) {
        if (!run.recon_out.open(opts.recon_path))
            return error = "cannot create " + opts.recon_path + ": " + std::strerror(errno), false;
        run.recon.out = &run.recon_out;
        run.params.pReconCallback = keep_reconstruction;
        run.params.pReconContext = &run.recon;
    }
    return true;
}

// Takes every unit that the encoder holds; the last pass writes them, each after a start code.
int take_units(orbu_handle encoder, bool last, std::vector<uint8_t>& buffer, encoding& run) {
    int code = ORBU_OK;
    while (code == ORBU_OK && orbu_output_pending(encoder)) {
        orbu_nal_desc nal{};
        code = orbu_get_nal(encoder, buffer.data(), int32_t(buffer.size()), 0, &nal);
        if (code != ORBU_OK) break;
        if (last) {
            run.stream_out.write(kStartCode, sizeof kStartCode);
            run.stream_out.write(nal.data, size_t(nal.length));
        }
        run.bytes += nal.length + int(sizeof kStartCode);
    }
    return code;
}

// Every pass of the rate mode over every picture of the file.
int encode_passes(orbu_handle encoder, int passes, encoding& run) {
    const bool terminal = isatty(STDERR_FILENO);
    std::vector<uint8_t> buffer(kNalBuffer);
    const y4m_file& source = run.source;
    const int count = int(source.pictures.size());
    int code = ORBU_OK;
    for (int pass = 0; pass < passes && code == ORBU_OK; ++pass) {
        if (pass > 0 && (code = orbu_next_pass(encoder)) != ORBU_OK) break;
        const bool last = pass + 1 == passes;
        run.recon.active = last;
        run.bytes = 0;
        for (int i = 0; i < count && code == ORBU_OK; ++i) {
            const uint8_t* y = source.bytes.data() + source.pictures[size_t(i)];
            orbu_picture_in picture{};
            picture.size = sizeof picture;
            picture.y = y;
            picture.u = y + size_t(source.width) * size_t(source.height);
            picture.v = picture.u + size_t(source.width / 2) * size_t(source.height / 2);
            picture.flags = i + 1 == count ? ORBU_PICTURE_END_OF_STREAM : 0;
            if ((code = orbu_encode_picture(encoder, &picture)) != ORBU_OK) break;
            code = take_units(encoder, last, buffer, run);
            if (terminal) std::fprintf(stderr, "\rpass %d of %d: picture %d of %d", pass + 1, passes, i + 1, count);
        }
    }
    if (terminal) std::fprintf(stderr, "\r\033[K");
    return code;
}

// Commits the files once the encoder has closed; a stream whose reconstruction cannot be written goes too.
bool close_outputs(const options& opts, encoding& run, std::string& error) {
    run.recon.flush(true);
    if (!run.stream_out.commit()) return error = "cannot write " + opts.out_path, false;
    if (!opts.recon_path.empty() && !run.recon_out.commit()) {
        std::remove(opts.out_path.c_str());
        return error = "cannot write " + opts.recon_path, false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    options opts;
    encoding run;
    if (!read_options(argc, argv, opts, error) || !read_y4m(opts.in_path, run.source, error) ||
        !choose_params(opts, run.source, run.params, error) || !open_outputs(opts, run, error))
        return fail(error);

    orbu_handle encoder = nullptr;
    int code = orbu_open(&run.params, &encoder);
    if (code != ORBU_OK) return fail("the encoder refused the parameters (" + code_text(code) + ")");
    orbu_params live;
    orbu_get_params(encoder, &live);
    const int passes = passes_of(live.RateMode);

    const auto started = std::chrono::steady_clock::now();
    code = encode_passes(encoder, passes, run);
    if (code != ORBU_OK) {
        orbu_close(&encoder);
        return fail("encoding failed (" + code_text(code) + ")");
    }
    orbu_statistics stats{};
    stats.size = sizeof stats;
    orbu_get_statistics(encoder, &stats);
    orbu_close(&encoder);
    if (!close_outputs(opts, run, error)) return fail(error);

    const int count = int(run.source.pictures.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double duration = double(count) * run.source.rate_den / run.source.rate_num;
    std::printf("%d pictures, %lld bytes, %.1f kbit/s, %.1f pictures/s\n", stats.stream.pictures, run.bytes,
                double(run.bytes) * 8 / duration / 1000, seconds > 0 ? count * passes / seconds : 0.0);
    return 0;
}
