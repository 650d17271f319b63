/*
 * Hands queued output to the caller as single NAL units, as whole access units or as packets for
 * RTP. All three ways go through get_nal, which takes the front entry of the queue, has the writer
 * for its code produce the bytes, and pops the entry once it is finished. The state in enc.output
 * connects the steps: the entry being written, its descriptor, the picture to release at the end
 * of the access unit and a NAL unit that is still being sent in fragments. Header NAL units can
 * also be written directly, beside the queue.
 */
#include "h264/core/interface/nal_output.h"

#include <cstring>

#include "h264/core/interface/caller_memory.h"
#include "h264/core/picture/nal_queue.h"
#include "h264/core/picture/picture_output.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/identity.h"
#include "h264/kernels/cpu.h"

namespace orbu {

namespace {

constexpr int kFuIndicatorType = 28;  // FU-A (RFC 6184)
constexpr uint8_t kFuStart = 0x80;
constexpr uint8_t kFuEnd = 0x40;

// The largest NAL unit that each prefix of an access unit can describe.
constexpr int kPrefixBytes[] = {0, 4, 4, 2, 3, 0};
// Indexed by mode like kPrefixBytes, so the two must stay in step. A 2-byte length reaches 65535,
// a 3-byte one 16777215.
constexpr int64_t kPrefixLimit[] = {0, INT32_MAX, INT32_MAX, 0xFFFF, 0xFFFFFF, INT32_MAX};

uint32_t effective_mask(uint32_t mask) {
    if (mask == 0) return ORBU_NAL_ALL;
    constexpr uint32_t kFilterable =
        ORBU_NAL_NON_VCL | ORBU_NAL_PARAMETER_SET | ORBU_NAL_MARKER | ORBU_NAL_SEI | ORBU_NAL_FILLER;
    // Slices cannot be masked out. The loops in get_nal rely on this to stop at a slice entry
    // instead of running on into the next access unit.
    return (mask & kFilterable) | ORBU_NAL_SLICE;
}

// The queue must not be empty. The reference points into the ring, so assigning through it changes
// the queued entry.
nal_entry& front(enc_context& enc) { return *static_cast<nal_entry*>(ring_buffer_peek(enc.nal_queue)); }

bool meets(const nal_entry& entry, uint32_t mask) { return (nal_category_of(entry.code) & mask) != 0; }

// The caller's buffer, or the own one.
struct out_buffer {
    uint8_t* data;
    int size;
};
out_buffer choose_buffer(enc_context& enc, void* buffer, int32_t size) {
    if (buffer) return {static_cast<uint8_t*>(buffer), size};
    // In the own buffer the size is merely a limit: 0, a negative or an oversized value gives the
    // whole buffer. A caller's buffer keeps its size as given, and the entry functions reject one
    // that is too small.
    return {enc.output.own_buffer, size <= 0 || size >= ORBU_OWN_BUFFER_SIZE ? ORBU_OWN_BUFFER_SIZE : size};
}

// Writes the next NAL unit that meets the mask; the queue must hold one.
int get_nal(enc_context& enc, uint8_t* buffer, int size, uint32_t mask, orbu_nal_desc& out) {
    if (size < ORBU_MIN_NAL_BUFFER) return ORBU_ERR_BUFFER_TOO_SMALL;
    ring_buffer& queue = enc.nal_queue;
    bs_writer w;
    nal_begin(enc, w, buffer, size);
    // Every access unit ends with its slice entry, which meets every mask.
    while (!ring_buffer_empty(queue) && !meets(front(enc), mask)) ring_buffer_pop(queue);
    if (ring_buffer_empty(queue)) return ORBU_ERR_NO_OUTPUT;

    // The writer works on a copy. If the NAL unit does not fit, the entry in the queue is
    // unchanged and the caller can try again with a larger buffer.
    enc.output.entry = front(enc);
    const nal_result result = nal_write(enc, w);
    if (result == NAL_DOES_NOT_FIT) return ORBU_ERR_BUFFER_TOO_SMALL;
    picture* pic = enc.output.entry.pic;
    orbu_nal_desc& desc = enc.output.desc;
    // Slices are counted by their writer.
    if (pic && (desc.category & mask & ~uint32_t{ORBU_NAL_SLICE})) pic->bytes_out += desc.length;

    if (result == NAL_CONTINUES) {
        // One entry can yield several NAL units, as a picture with several slices does. The
        // progress is stored back so that the next call resumes there.
        front(enc) = enc.output.entry;
    } else {
        ring_buffer_pop(queue);
        // Looks ahead to learn whether this NAL unit was the last one wanted. Excluded entries are
        // dropped until a wanted one, a delimiter or the end of the queue turns up; the latter two
        // mean that the access unit is complete.
        for (;;) {
            if (ring_buffer_empty(queue) || front(enc).code == ORBU_CODE_DELIMITER) {
                nal_end_access_unit(enc);
                break;
            }
            if (meets(front(enc), mask)) break;
            ring_buffer_pop(queue);
        }
    }
    // Copied after the look-ahead, because that may add the end flag to the category.
    out = desc;
    dsp_emms_hook();
    return ORBU_OK;
}

bool valid_buffer(const out_buffer& out) { return is_writable(out.data, static_cast<size_t>(out.size)); }

void put_prefix(uint8_t* at, int mode, int length) {
    switch (mode) {
        case ORBU_AU_START_CODES: at[0] = 0, at[1] = 0, at[2] = 0, at[3] = 1; break;
        // Lengths are big-endian: 300 becomes 0, 0, 1, 44 with four bytes and 1, 44 with two.
        case ORBU_AU_LENGTH_4:
            at[0] = static_cast<uint8_t>(length >> 24), at[1] = static_cast<uint8_t>(length >> 16);
            at[2] = static_cast<uint8_t>(length >> 8), at[3] = static_cast<uint8_t>(length);
            break;
        case ORBU_AU_LENGTH_2: at[0] = static_cast<uint8_t>(length >> 8), at[1] = static_cast<uint8_t>(length); break;
        case ORBU_AU_LENGTH_3:
            at[0] = static_cast<uint8_t>(length >> 16), at[1] = static_cast<uint8_t>(length >> 8);
            at[2] = static_cast<uint8_t>(length);
            break;
        default: break;
    }
}

// The next fragmentation unit of the pending NAL unit.
int send_fragment(enc_context& enc, uint8_t* buffer, int size, orbu_nal_desc& out) {
    output_state& output = enc.output;
    // True while nothing has been sent, as the payload then still starts right behind the one-byte
    // NAL header.
    const bool first = output.fragment_data == output.fragment.data + 1;
    // Two bytes of each packet are headers. A NAL unit of 3000 bytes has 2999 bytes of payload;
    // packets of 1400 carry 1398, 1398 and 203 of them.
    const int payload = output.fragment_left < size - 2 ? output.fragment_left : size - 2;
    const bool last = payload == output.fragment_left;
    const uint8_t header = output.fragment_header;
    // The packet may be built where the NAL unit lies: the payload moves towards the start of the own buffer.
    std::memmove(buffer + 2, output.fragment_data, static_cast<size_t>(payload));
    // The NAL header is spread over two bytes: the indicator keeps its upper three bits, the
    // second byte its type. For 0x65 the indicator is 0x7C, and the second byte is 0x85 in the
    // first packet, 0x05 in between and 0x45 in the last.
    buffer[0] = static_cast<uint8_t>((header & 0xE0) | kFuIndicatorType);
    buffer[1] = static_cast<uint8_t>((first ? kFuStart : 0) | (last ? kFuEnd : 0) | (header & 0x1F));
    output.fragment_data += payload;
    output.fragment_left -= payload;
    // The first packet's two bytes replace the NAL header, which makes one extra byte; later
    // packets add both.
    stats_count_packaging(enc, first ? 1 : 2);
    out = output.fragment;
    out.data = buffer;
    out.length = payload + 2;
    return ORBU_OK;
}

int write_header_nal(enc_context& enc, uint8_t* buffer, int32_t size, int code, const orbu_user_data* payload,
                     orbu_nal_desc* desc) {
    bs_writer w;
    // Leaves the queue alone but overwrites the entry and descriptor in enc.output. get_nal sets
    // both afresh, so queued output is not mixed up with this one.
    nal_begin(enc, w, buffer, size);
    enc.output.entry = {code, nullptr, payload, size - 2};
    if (nal_write(enc, w) == NAL_DOES_NOT_FIT) return ORBU_ERR_BUFFER_TOO_SMALL;
    *desc = enc.output.desc;
    return ORBU_OK;
}

}  // namespace

nal_writer nal_writer_for(int code) {
    switch (code) {
        case ORBU_CODE_SLICE:
        case ORBU_CODE_IDR_SLICE: return nal_write_slice;
        case ORBU_CODE_SPS: return nal_write_sps;
        case ORBU_CODE_PPS: return nal_write_pps;
        case ORBU_CODE_DELIMITER:
        case ORBU_CODE_END_OF_SEQUENCE:
        case ORBU_CODE_END_OF_STREAM: return nal_write_trivial;
        case ORBU_CODE_FILLER: return nal_write_filler;
        case ORBU_CODE_SEI_USER_DATA: return nal_write_sei_user;
        case ORBU_CODE_SEI_RECOVERY_POINT: return nal_write_sei_recovery;
        case ORBU_CODE_SEI_PICTURE_TIMING: return nal_write_sei_timing;
        default: return nullptr;
    }
}

void nal_begin(enc_context& enc, bs_writer& w, uint8_t* buffer, int size) {
    bs_init(w, buffer, size);
    enc.output.nal_buffer = buffer;
    enc.output.nal_size = size;
    enc.output.desc = {};
    enc.output.desc.size = sizeof(orbu_nal_desc);
    enc.output.desc.data = buffer;
    // Stays -1 for a NAL unit without a picture; nal_write replaces it when the entry has one.
    enc.output.desc.picture_number = -1;
    enc.output.desc.next_picture_number = enc.stream.last_pic_number + 1;
}

nal_result nal_write(enc_context& enc, bs_writer& w) {
    const nal_writer writer = nal_writer_for(enc.output.entry.code);
    // A code without a writer counts as finished with length 0, so its entry is popped and cannot
    // block the queue.
    if (!writer) return NAL_FINISHED;
    const nal_result result = writer(enc, w);
    // Leaves before the length and the statistics are set, so a failed attempt is not counted.
    if (result == NAL_DOES_NOT_FIT) return result;
    orbu_nal_desc& desc = enc.output.desc;
    desc.length = bs_bytes(w);
    if (const picture* pic = enc.output.entry.pic) {
        desc.timestamp = pic->timestamp;
        desc.picture_number = pic->pic_number;
        desc.tag = pic->tag;
    }
    stats_count_nal(enc, desc);
    return result;
}

void nal_end_access_unit(enc_context& enc) {
    picture* pic = enc.output.out_picture;
    // A picture that nothing refers to is released once its output is complete. A first field is
    // kept because its second field is still to come, and for a field with a frame it is the frame
    // that is released.
    if (pic && !pic->is(PIC_REFERENCE) && !pic->is(PIC_FIRST_FIELD))
        dpb_release_picture(enc, pic->frame ? pic->frame : pic);
    enc.output.desc.category |= ORBU_NAL_ENDS_ACCESS_UNIT;
    // Cleared so that a second call cannot release the same picture again.
    enc.output.out_picture = nullptr;
}

void nal_discard_pending(enc_context& enc) {
    enc.output.fragment_left = 0;
    orbu_nal_desc ignored;
    while (!ring_buffer_empty(enc.nal_queue)) {
        // Entries are written and thrown away rather than just popped, because reaching the end of
        // an access unit is what releases its picture. This overwrites the own buffer.
        if (get_nal(enc, enc.output.own_buffer, ORBU_OWN_BUFFER_SIZE, ORBU_NAL_SLICE, ignored) != ORBU_OK &&
            !ring_buffer_empty(enc.nal_queue)) {
            // Without this pop the loop would meet the same failing entry for ever. The access
            // unit is ended by hand so that its picture is still released.
            ring_buffer_pop(enc.nal_queue);  // only an entry that no buffer could hold
            nal_end_access_unit(enc);
        }
    }
}

}  // namespace orbu

using namespace orbu;

extern "C" {

int orbu_output_pending(orbu_handle handle) {
    const enc_context* enc = context_of(handle);
    // Fragments count too: their NAL unit has already left the queue, which may be empty by now.
    return enc && (!ring_buffer_empty(enc->nal_queue) || enc->output.fragment_left > 0);
}

int orbu_get_nal(orbu_handle handle, void* buffer, int32_t size, uint32_t mask, orbu_nal_desc* desc) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    const out_buffer out = choose_buffer(*enc, buffer, size);
    if (out.size < ORBU_MIN_NAL_BUFFER) return ORBU_ERR_BUFFER_TOO_SMALL;
    if (!valid_buffer(out) || !is_writable(desc)) return ORBU_ERR_BAD_POINTER;
    if (!has_valid_size(*desc)) return ORBU_ERR_BAD_SIZE;
    if (ring_buffer_empty(enc->nal_queue)) return ORBU_ERR_NO_OUTPUT;
    return get_nal(*enc, out.data, out.size, effective_mask(mask), *desc);
}

int orbu_get_access_unit(orbu_handle handle, void* buffer, int32_t size, int mode, uint32_t mask, orbu_au_desc* desc) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    const out_buffer out = choose_buffer(*enc, buffer, size);
    if (out.size < ORBU_MIN_ACCESS_UNIT_BUFFER) return ORBU_ERR_BUFFER_TOO_SMALL;
    if (!valid_buffer(out) || !is_writable(desc)) return ORBU_ERR_BAD_POINTER;
    if (!has_valid_size(*desc)) return ORBU_ERR_BAD_SIZE;
    if (ring_buffer_empty(enc->nal_queue)) return ORBU_ERR_NO_OUTPUT;
    // The queue must stand at the start of an access unit. After orbu_get_nal has taken part of
    // one, the rest has to be fetched the same way.
    if (front(*enc).code != ORBU_CODE_DELIMITER) return ORBU_ERR_NOT_AT_ACCESS_UNIT;
    if (mode < ORBU_AU_START_CODES || mode > ORBU_AU_NO_PREFIX) return ORBU_ERR_BAD_ARGUMENT;

    const uint32_t nal_mask = effective_mask(mask);
    const int prefix = kPrefixBytes[mode];
    orbu_au_desc au = {};
    int used = 0;
    for (;;) {
        // Space for the prefix is left free in front of each NAL unit, since its length is known
        // only after writing. The room is also capped at what the prefix can express.
        const int64_t room = out.size - used - prefix;
        orbu_nal_desc nal;
        const int result =
            get_nal(*enc, out.data + used + prefix,
                    static_cast<int>(room < kPrefixLimit[mode] ? room : kPrefixLimit[mode]), nal_mask, nal);
        if (result != ORBU_OK) {
            // The NAL units already taken cannot be put back, so the call cannot be repeated;
            // everything still queued is dropped with them.
            nal_discard_pending(*enc);
            return result;
        }
        if (au.nal_count == 0) {
            au.size = sizeof(orbu_au_desc);
            au.data = out.data;
            au.timestamp = nal.timestamp;
            au.picture_number = nal.picture_number;
            au.next_picture_number = nal.next_picture_number;
            au.tag = nal.tag;
        }
        put_prefix(out.data + used, mode, nal.length);
        au.category |= nal.category;
        ++au.nal_count;
        // length includes the prefixes and payload_length does not: NAL units of 10 and 500 bytes
        // with 4-byte prefixes give 518 and 510.
        au.length += nal.length + prefix;
        au.payload_length += nal.length;
        used += nal.length + prefix;
        if (prefix) stats_count_packaging(*enc, prefix);
        if (nal.category & ORBU_NAL_ENDS_ACCESS_UNIT) break;
    }
    // The caller's reserved field survives the assignment of the whole record.
    const uint32_t untouched = desc->reserved;
    *desc = au;
    desc->reserved = untouched;
    return ORBU_OK;
}

int orbu_get_nal_fragments(orbu_handle handle, void* buffer, int32_t size, uint32_t mask, orbu_nal_desc* desc) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    const out_buffer out = choose_buffer(*enc, buffer, size);
    if (out.size < ORBU_MIN_FRAGMENT_BUFFER) return ORBU_ERR_BUFFER_TOO_SMALL;
    if (!valid_buffer(out) || !is_writable(desc)) return ORBU_ERR_BAD_POINTER;
    if (!has_valid_size(*desc)) return ORBU_ERR_BAD_SIZE;
    output_state& output = enc->output;
    // The rest of a NAL unit goes out before a new one is begun, and before the queue is tested,
    // because its entry is already popped. The mask has no effect on it.
    if (output.fragment_left > 0) return send_fragment(*enc, out.data, out.size, *desc);

    if (ring_buffer_empty(enc->nal_queue)) return ORBU_ERR_NO_OUTPUT;
    // The offset of one leaves space for the second header byte. If the first packet is built in
    // the own buffer as well, its payload already lies in the right place.
    uint8_t* nal_at = output.own_buffer + 1;
    const int result = get_nal(*enc, nal_at, ORBU_OWN_BUFFER_SIZE - 1, effective_mask(mask), output.fragment);
    if (result != ORBU_OK) return result;
    // A NAL unit that fits in one packet is sent as it is. Source and target may overlap by all
    // but one byte, hence memmove.
    if (output.fragment.length <= out.size) {
        std::memmove(out.data, nal_at, static_cast<size_t>(output.fragment.length));
        *desc = output.fragment;
        desc->data = out.data;
        return ORBU_OK;
    }
    // Saved because a packet built in the own buffer overwrites this byte, while each later packet
    // still needs it.
    output.fragment_header = nal_at[0];
    output.fragment_data = nal_at + 1;
    output.fragment_left = output.fragment.length - 1;
    return send_fragment(*enc, out.data, out.size, *desc);
}

int orbu_write_header_nal(orbu_handle handle, void* buffer, int32_t size, int code, const orbu_user_data* payload,
                          orbu_nal_desc* desc) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    // There is no fallback to the own buffer here. The test also keeps a negative size from
    // reaching the cast below.
    if (size < ORBU_MIN_HEADER_BUFFER) return ORBU_ERR_BUFFER_TOO_SMALL;
    if (!is_writable(buffer, static_cast<size_t>(size)) || !is_writable(desc)) return ORBU_ERR_BAD_POINTER;
    // Relies on the numeric order of the codes: those from ORBU_CODE_SPS to
    // ORBU_CODE_SEI_USER_DATA can be written this way.
    if (code < ORBU_CODE_SPS || code > ORBU_CODE_SEI_USER_DATA) return ORBU_ERR_BAD_ARGUMENT;
    if (code != ORBU_CODE_SEI_USER_DATA)
        return write_header_nal(*enc, static_cast<uint8_t*>(buffer), size, code, nullptr, desc);

    if (!payload) return ORBU_ERR_BAD_ARGUMENT;
    if (!is_readable(payload)) return ORBU_ERR_BAD_POINTER;
    if (payload->length < 0) return ORBU_ERR_BAD_ARGUMENT;
    // Works on a copy, so the default UUID can be filled in without touching the caller's record.
    const orbu_user_data record = {payload->data, payload->length, payload->uuid ? payload->uuid : kLibraryUuid};
    // With length 0 the data pointer is not tested and may be null.
    if ((record.length > 0 && !is_readable(record.data, static_cast<size_t>(record.length))) ||
        !is_readable(record.uuid, ORBU_UUID_SIZE)) {
        return ORBU_ERR_BAD_POINTER;
    }
    return write_header_nal(*enc, static_cast<uint8_t*>(buffer), size, code, &record, desc);
}

int orbu_write_sps(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc) {
    return orbu_write_header_nal(handle, buffer, size, ORBU_CODE_SPS, nullptr, desc);
}

int orbu_write_pps(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc) {
    return orbu_write_header_nal(handle, buffer, size, ORBU_CODE_PPS, nullptr, desc);
}

int orbu_write_end_of_sequence(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc) {
    return orbu_write_header_nal(handle, buffer, size, ORBU_CODE_END_OF_SEQUENCE, nullptr, desc);
}

int orbu_write_end_of_stream(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc) {
    return orbu_write_header_nal(handle, buffer, size, ORBU_CODE_END_OF_STREAM, nullptr, desc);
}

int orbu_write_filler(orbu_handle handle, void* buffer, int32_t size, orbu_nal_desc* desc) {
    return orbu_write_header_nal(handle, buffer, size, ORBU_CODE_FILLER, nullptr, desc);
}

int orbu_write_user_sei(orbu_handle handle, void* buffer, int32_t size, const uint8_t* uuid, const void* data,
                        int32_t length, orbu_nal_desc* desc) {
    // Tested here as well, so that a bad handle is reported ahead of a negative length.
    if (!context_of(handle)) return ORBU_ERR_BAD_HANDLE;
    if (length < 0) return ORBU_ERR_BAD_ARGUMENT;
    // A null uuid is passed on and replaced by the library's in orbu_write_header_nal.
    const orbu_user_data record = {data, length, uuid};
    return orbu_write_header_nal(handle, buffer, size, ORBU_CODE_SEI_USER_DATA, &record, desc);
}

}  // extern "C"
