/*
 * Runs generated pictures through the encoder and checks the result against an independent
 * decoder. encode_and_decode opens the encoder with keep_reconstruction as its callback;
 * encode_pictures then feeds it, and after each picture the puller drains the pending output into
 * one start-code stream in the shared bridge_result. Once the handle is closed, the kept pictures
 * are put in number order and compared with what ffmpeg_decode makes of the stream. A step that
 * fails writes its reason into the result and ends the run, leaving decoded_equal false.
 */
#include "tests/support/decoder_bridge.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
constexpr int kFuA = 28;
constexpr size_t kGuardBytes = 64;  // after the room that each output call is given
constexpr uint8_t kGuard = 0xA5;

struct recon_store {
    int width = 0;
    int height = 0;
    // Sorted by picture number, so pictures reported in coding order come out in display order. A
    // number reported twice keeps only the later picture.
    std::map<int, std::vector<uint8_t>> by_number;
};

void keep_reconstruction(const uint8_t* const planes[3], int32_t width, int32_t height, int32_t stride,
                         int32_t picture_number, int64_t, const uint8_t* const[6], int32_t, void* context) {
    auto& store = *static_cast<recon_store*>(context);
    std::vector<uint8_t> packed;
    // 4:2:0 holds a full luma plane and two quarter-size chroma planes: 16 x 16 needs 256 + 64 +
    // 64 = 384 bytes, which is 16 x 16 x 3 / 2.
    packed.reserve(size_t(width) * size_t(height) * 3 / 2);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? width / 2 : width, h = plane ? height / 2 : height, s = plane ? stride / 2 : stride;
        // Copies only the visible width of each line and leaves out the stride's padding, so the
        // bytes are laid out like the raw yuv420p that FFmpeg writes.
        for (int y = 0; y < h; ++y) packed.insert(packed.end(), planes[plane] + y * s, planes[plane] + y * s + w);
    }
    store.by_number[picture_number] = std::move(packed);
}

void append_nal(std::vector<uint8_t>& stream, const uint8_t* data, size_t length) {
    stream.insert(stream.end(), std::begin(kStartCode), std::end(kStartCode));
    stream.insert(stream.end(), data, data + length);
}

// Turns one access unit's prefixed NAL units into start-code form.
bool unpack_access_unit(int mode, const uint8_t* data, size_t length, std::vector<uint8_t>& stream) {
    if (mode == ORBU_AU_START_CODES) {
        stream.insert(stream.end(), data, data + length);
        return true;
    }
    const size_t prefix = mode == ORBU_AU_LENGTH_4 ? 4 : mode == ORBU_AU_LENGTH_3 ? 3 : 2;
    for (size_t at = 0; at < length;) {
        if (length - at < prefix) return false;
        size_t n = 0;
        // The length is big-endian: the prefix 00 00 01 2C gives 300.
        for (size_t i = 0; i < prefix; ++i) n = n << 8 | data[at + i];
        at += prefix;
        // Comparing with what is left, instead of adding n to the position, cannot overflow
        // however large the prefix is. Units before a bad one have already been appended when this
        // returns false.
        if (n > length - at) return false;
        append_nal(stream, data + at, n);
        at += n;
    }
    return true;
}

// Pulls output in the form the options choose and rewrites it as a start-code stream. It holds
// references to the options and the result, so both must outlive it, and one buffer serves all
// calls, so each unit has to be copied out before the next pull.
struct puller {
    orbu_handle handle;
    const bridge_options& options;
    bridge_result& result;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> fragmented;  // the NAL unit that FU-A packets are building

    bool pull_nal_units() {
        orbu_nal_desc desc{};
        const int code = orbu_get_nal(handle, buffer.data(), room(), 0, &desc);
        if (code != ORBU_OK) return fail("orbu_get_nal", code);
        count(desc.length);
        append_nal(result.stream, desc.data, size_t(desc.length));
        return true;
    }

    bool pull_access_unit() {
        orbu_au_desc desc{};
        const int code = orbu_get_access_unit(handle, buffer.data(), room(), options.au_mode, 0, &desc);
        if (code != ORBU_OK) return fail("orbu_get_access_unit", code);
        // Here the encoder's own count of units is added, and largest_nal is left untouched
        // because single units are not measured on this path.
        result.nal_units += desc.nal_count;
        if (options.au_mode == ORBU_AU_NO_PREFIX) {
            // Without prefixes the units cannot be told apart; the payload stands for them.
            result.stream.insert(result.stream.end(), desc.data, desc.data + desc.length);
            return true;
        }
        if (!unpack_access_unit(options.au_mode, desc.data, size_t(desc.length), result.stream)) {
            result.failure = "an access unit whose length prefixes do not add up";
            return false;
        }
        return true;
    }

    bool pull_fragment() {
        orbu_nal_desc desc{};
        const int code = orbu_get_nal_fragments(handle, buffer.data(), room(), 0, &desc);
        if (code != ORBU_OK) return fail("orbu_get_nal_fragments", code);
        // Checked before the packet is looked at, so a length beyond the buffer is reported and
        // never used for copying.
        if (desc.length > room()) {
            result.failure = "a packet longer than its buffer";
            return false;
        }
        const uint8_t* p = desc.data;
        // The low five bits of the first byte are the NAL type. Any type other than 28 means that
        // the packet is a whole NAL unit and can be appended as it stands.
        if ((p[0] & 0x1F) != kFuA) {
            count(desc.length);
            append_nal(result.stream, p, size_t(desc.length));
            return true;
        }
        const bool start = p[1] & 0x80, end = p[1] & 0x40;
        // The first fragment restores the original one-byte header: the top three bits come from
        // the packet's first byte, the type from its second. With 0x7C and 0x85 that is 0x60 |
        // 0x05 = 0x65, an IDR slice.
        if (start) fragmented.assign(1, uint8_t((p[0] & 0xE0) | (p[1] & 0x1F)));
        // The two FU-A bytes are dropped, since the rebuilt header already stands in for them.
        fragmented.insert(fragmented.end(), p + 2, p + desc.length);
        if (end) {
            // A fragmented unit is counted once, when complete, and by its rebuilt size instead of
            // its packets' sizes.
            count(int(fragmented.size()));
            append_nal(result.stream, fragmented.data(), fragmented.size());
            fragmented.clear();
        }
        return true;
    }

    bool drain() {
        while (orbu_output_pending(handle)) {
            const bool ok = options.pull == packaging::nal_units      ? pull_nal_units()
                            : options.pull == packaging::access_units ? pull_access_unit()
                                                                      : pull_fragment();
            if (!ok) return false;
            // The guard bytes lie just past the size given to the encoder, so any changed one
            // means an overrun. Checking after each pull ties the failure to the call that caused
            // it.
            if (std::any_of(buffer.end() - kGuardBytes, buffer.end(), [](uint8_t b) { return b != kGuard; })) {
                result.failure = "the encoder wrote past the end of the caller's buffer";
                return false;
            }
        }
        // Fragments of one unit may span several pulls but not two drains: once nothing is
        // pending, the last unit must have had its end packet.
        if (!fragmented.empty()) {
            result.failure = "the output ended inside a fragmented NAL unit";
            return false;
        }
        return true;
    }

    int32_t room() const { return int32_t(buffer.size() - kGuardBytes); }

    void count(int length) {
        ++result.nal_units;
        result.largest_nal = std::max(result.largest_nal, length);
    }

    bool fail(const char* entry, int code) {
        result.failure = std::string(entry) + " returned " + std::to_string(code);
        return false;
    }
};

std::string temporary_folder() {
    const char* base = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orbu-oracle-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy. An
    // empty result tells the caller that no folder was made.
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

bool ffmpeg_decode(const std::vector<uint8_t>& stream, std::vector<uint8_t>& pictures, std::string& complaint) {
    const std::string folder = temporary_folder();
    if (folder.empty()) {
        complaint = "no temporary folder";
        return false;
    }
    const std::string in = folder + "/stream.264", out = folder + "/decoded.yuv", log = folder + "/ffmpeg.log";
    {
        // The inner block closes the file, which flushes it, before FFmpeg opens the same path.
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    // Every path is one of ours, inside a folder that mkdtemp made.
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -err_detect explode -f h264 -i '" + in +
                                "' -f rawvideo -pix_fmt yuv420p -y '" + out + "' 2> '" + log + "'";
    const int status = std::system(command.c_str());
    std::vector<uint8_t> messages;
    read_file(log, messages);
    complaint.assign(messages.begin(), messages.end());
    // The exit status alone is not enough: FFmpeg can report damage, conceal it and still exit
    // with 0, so any message counts as a refusal.
    bool ok = status == 0 && complaint.empty() && read_file(out, pictures);
    if (status != 0 && complaint.empty())
        complaint = "ffmpeg could not be run (exit status " + std::to_string(status) + ")";
    if (status == 0 && !complaint.empty()) ok = false;
    std::remove(in.c_str());
    std::remove(out.c_str());
    std::remove(log.c_str());
    // rmdir removes only an empty folder, so the three files have to go first.
    rmdir(folder.c_str());
    return ok;
}

namespace {

/// Feeds every picture of the scene, flushing where the options say and draining after each picture. False, with
/// the failure noted, where the encoder refuses a call.
bool encode_pictures(orbu_handle handle, int width, int height, int stride, const bridge_options& options, puller& pull,
                     bridge_result& result) {
    for (int i = 0; i < options.pictures; ++i) {
        // Declared inside the loop, so the picture's planes are released at the end of each pass,
        // after the drain below.
        const scene_picture source =
            draw_scene(options.scene, width, height, i, options.seed, stride, options.misalign);
        orbu_picture_in in{};
        in.size = sizeof in;
        in.y = source.y;
        in.u = source.u;
        in.v = source.v;
        in.picture_number = i * options.number_step;
        in.flags = options.end_flag && i + 1 == options.pictures ? ORBU_PICTURE_END_OF_STREAM : 0;
        const int code = orbu_encode_picture(handle, &in);
        if (code != ORBU_OK) {
            result.failure = "orbu_encode_picture returned " + std::to_string(code);
            return false;
        }
        if (options.after_picture) options.after_picture(handle, i);
        // The planes of the picture must live until its slices are coded, which is now.
        const bool flush_here = i == options.flush_at;
        if (flush_here && options.flush_before_drain) orbu_flush(handle);
        if (!pull.drain()) return false;
        // The other order: the pending output is taken first, then the flush may release more,
        // which needs a second drain.
        if (flush_here && !options.flush_before_drain) {
            orbu_flush(handle);
            if (!pull.drain()) return false;
        }
    }
    // This flush also follows a last picture marked as end of stream, so the encoder must accept
    // one there. The final drain collects whatever it still held back.
    orbu_flush(handle);
    return pull.drain();
}

/// Holds FFmpeg's pictures of the stream against the encoder's reconstruction, byte for byte.
void compare_with_decoder(int width, int height, bridge_result& result) {
    std::vector<uint8_t> decoded;
    std::string complaint;
    if (!ffmpeg_decode(result.stream, decoded, complaint)) {
        result.failure = "FFmpeg refused the stream: " + complaint;
        return;
    }
    std::vector<uint8_t> expected;
    for (const auto& picture : result.reconstructed) expected.insert(expected.end(), picture.begin(), picture.end());
    // Sizes are compared first because std::mismatch with three iterators expects the second range
    // to be at least as long as the first.
    if (decoded.size() != expected.size()) {
        result.failure = "FFmpeg decoded " + std::to_string(decoded.size()) + " bytes, the encoder reconstructed " +
                         std::to_string(expected.size());
        return;
    }
    const auto mismatch = std::mismatch(decoded.begin(), decoded.end(), expected.begin());
    if (mismatch.first != decoded.end()) {
        const size_t at = size_t(mismatch.first - decoded.begin());
        // Turns a byte offset into a picture and a place within it: at 16 x 16 a picture is 384
        // bytes, so offset 800 is picture 2, byte 32.
        const size_t picture_size = size_t(width) * size_t(height) * 3 / 2;
        result.failure =
            "picture " + std::to_string(at / picture_size) + " differs at byte " + std::to_string(at % picture_size);
        return;
    }
    result.decoded_equal = true;
}

}  // namespace

// The parameters are taken by value, so setting the stride and the callback does not change the
// caller's copy.
bridge_result encode_and_decode(orbu_params params, const bridge_options& options) {
    bridge_result result;
    recon_store recon;
    const int width = params.nWidth, height = params.nHeight;
    recon.width = width;
    recon.height = height;
    // Without padding the stride is passed as 0 to both the scene and the encoder. With it, a
    // width of 176 and 16 bytes of padding give 192.
    const int stride = options.stride_padding ? width + options.stride_padding : 0;
    params.nStride = stride;
    params.pReconCallback = keep_reconstruction;
    params.pReconContext = &recon;

    orbu_handle handle = nullptr;
    const int code = orbu_open(&params, &handle);
    if (code != ORBU_OK) {
        result.failure = "orbu_open returned " + std::to_string(code);
        return result;
    }
    // The whole buffer starts out as guard bytes, and room() keeps the last 64 out of what the
    // encoder is told it may use.
    puller pull{handle, options, result, std::vector<uint8_t>(size_t(options.buffer_size) + kGuardBytes, kGuard), {}};
    const bool ok = encode_pictures(handle, width, height, stride, options, pull, result);
    // Statistics need an open handle, so they are read before the close, and they are filled in
    // even when encoding failed.
    orbu_get_statistics(handle, &result.statistics);
    // Closing comes before the early return, so the handle is released on both paths, and while
    // recon, which the callback writes to, is still alive.
    orbu_close(&handle);
    if (!ok) return result;

    for (auto& [number, packed] : recon.by_number) result.reconstructed.push_back(std::move(packed));
    if (options.pull == packaging::access_units && options.au_mode == ORBU_AU_NO_PREFIX) {
        result.decoded_equal = true;  // nothing to decode; the caller compares the payload
        return result;
    }
    compare_with_decoder(width, height, result);
    return result;
}
