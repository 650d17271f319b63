// The library's entries that create, drive and destroy an encoder.
#include <cstring>

#include "h264/core/interface/caller_memory.h"
#include "h264/core/interface/validate_params.h"
#include "h264/core/picture/picture_input.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/identity.h"
#include "h264/kernels/cpu.h"
#include "h264/kernels/registry.h"

namespace orbu {

namespace {

constexpr uint32_t kVersion = 0x01000202;  // 1.0.2.2
constexpr char kBuildDate[] = __DATE__;

bool output_pending(const enc_context& enc) { return !ring_buffer_empty(enc.nal_queue); }

// Behind a reference that is already queued, the held pictures stay B pictures.
held_b held_b_rule(const enc_context& enc) {
    return output_pending(enc) ? held_b::all_stay_b : held_b::last_becomes_reference;
}

void select_kernels() {
    dsp_init_emms();
    dsp_dispatch_init(dsp_registry);
}

int build(enc_context& enc) {
    // Runs on the encoder's own copy of the parameters, before anything is derived from them. A
    // failing step returns at once and frees nothing; orbu_open then closes the half-built
    // context.
    int result = orbu_validate_params(enc.params);
    if (result < 0) return result;
    enc.sps = enc_derive_sequence(enc.params);
    enc.pps = enc_derive_picture_flags(enc.params);
    if ((result = frame_store_setup(enc)) < 0) return result;
    if ((result = mb_buffers_create(enc)) < 0) return result;
    if ((result = nal_queue_create(enc)) < 0) return result;
    if ((result = twopass_io_setup(enc)) < 0) return result;
    if ((result = seq_start(enc)) < 0) return result;
    return stats_create(enc);
}

// A null plane is refused; chroma is never read in a luminance-only stream.
bool planes_present(const enc_context& enc, const orbu_picture_in& in) {
    return in.y && (enc.params.isBlackAndWhite || (in.u && in.v));
}

bool ends_stream(const enc_context& enc, const orbu_picture_in& in) {
    // Picture numbers start at 0: with nTotalFrames 100 the stream ends once last_pic_number is
    // 99. The sum is 64 bits wide so that the largest number cannot overflow.
    return (in.flags & ORBU_PICTURE_END_OF_STREAM) ||
           int64_t{enc.stream.last_pic_number} + 1 >= int64_t{enc.params.nTotalFrames};
}

void end_stream(enc_context& enc) {
    // Flushing comes first, so that the held pictures are queued ahead of the end NAL units. With
    // nothing pending after it, no end units are queued.
    bqueue_flush(enc, held_b_rule(enc));
    if (output_pending(enc)) {
        nal_queue_end_of_sequence(enc);
        nal_queue_end_of_stream(enc);
    }
    enc.stream.ended = true;
}

// Everything a stream has pending or stored goes, and it starts again from its first picture.
void restart_stream(enc_context& enc) {
    bqueue_release_all(enc);
    // Discarding releases pictures through the picture buffer, so this has to come before
    // dpb_remove_all.
    nal_discard_pending(enc);
    dpb_remove_all(enc);
    stream_counters_reset(enc.stream, enc.params);
    stats_reset(enc);
}

}  // namespace

enc_context* context_of(orbu_handle handle) {
    auto* enc = reinterpret_cast<enc_context*>(handle);
    // sizeof does not evaluate its operand, so a null handle is not dereferenced here. The magic
    // is read after its memory has proved readable.
    if (!is_readable(enc, sizeof enc->magic) || enc->magic != ENC_MAGIC) return nullptr;
    return enc;
}

}  // namespace orbu

using namespace orbu;

int orbu_get_version(orbu_version_info* info) {
    if (!is_writable(info)) return ORBU_ERR_BAD_POINTER;
    *info = {kVersion, kBanner, kBuildDate, FEATURE_SUPPORTED};
    return ORBU_OK;
}

int orbu_init_cpu(void) {
    dsp_init_emms();
    return dsp_dispatch_init(dsp_registry);
}

int orbu_open(const orbu_params* params, orbu_handle* handle_out) {
    select_kernels();
    if (!is_writable(handle_out)) return ORBU_ERR_BAD_POINTER;
    *handle_out = nullptr;
    if (!is_readable(params)) return ORBU_ERR_BAD_POINTER;

    mem_account account{};
    auto* enc = static_cast<enc_context*>(mem_alloc_zeroed(sizeof(enc_context), account));
    if (!enc) return ORBU_ERR_OUT_OF_MEMORY;
    enc->magic = ENC_MAGIC;
    // The context cannot hold the account of its own allocation before it exists, so the account
    // starts as a local and is copied in.
    enc->memory = account;
    std::memcpy(&enc->params, params, sizeof enc->params);

    orbu_handle opened = reinterpret_cast<orbu_handle>(enc);
    const int result = build(*enc);
    if (result < 0) {
        // Closing works on a partly built context because the memory started zeroed. The caller's
        // handle stays null.
        orbu_close(&opened);
        return result;
    }
    *handle_out = opened;
    return ORBU_OK;
}

int orbu_close(orbu_handle* handle) {
    if (!is_writable(handle)) return ORBU_ERR_BAD_POINTER;
    // A null handle counts as closed, and success nulls the caller's handle, so a second close
    // through the same variable returns ORBU_OK.
    if (!*handle) return ORBU_OK;
    enc_context* enc = context_of(*handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;

    bqueue_release_all(*enc);
    // This still runs the NAL writers on queued entries that point to pictures, so it must come
    // before the frame store, the macroblock buffers and the queue are freed.
    nal_discard_pending(*enc);
    frame_store_free(*enc);
    mb_buffers_free(enc->mb);
    ring_buffer_free(enc->nal_queue);
    seq_end(*enc);
    stats_free(enc->stats);
    // context_of accepts whatever carries the magic, so it is cleared before the memory goes.
    enc->magic = 0;
    mem_free_aligned(enc);
    *handle = nullptr;
    return ORBU_OK;
}

int orbu_get_params(orbu_handle handle, orbu_params* params) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    if (!is_writable(params)) return ORBU_ERR_BAD_POINTER;
    *params = enc->params;
    // Converts the caller's copy; the encoder keeps its internal form.
    params_to_external_form(*params);
    // A first pass may run faster than the caller asked.
    if (enc->rate.saved_quality != 0) params->Quality = enc->rate.saved_quality;
    return ORBU_OK;
}

int orbu_set_params(orbu_handle handle, const orbu_params* params) {
    if (!context_of(handle)) return ORBU_ERR_BAD_HANDLE;
    if (!is_readable(params)) return ORBU_ERR_BAD_POINTER;
    return ORBU_ERR_NOT_SUPPORTED;
}

int orbu_encode_picture(orbu_handle handle, const orbu_picture_in* picture) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    if (!is_readable(picture)) return ORBU_ERR_BAD_POINTER;
    if (enc->stream.ended) return ORBU_ERR_STREAM_ENDED;
    if (!has_valid_size(*picture)) return ORBU_ERR_BAD_SIZE;
    // Numbers may repeat but not fall, except that 0 is accepted at any time: after 7, the numbers
    // 7, 8 and 0 pass and 5 is refused.
    if (picture->picture_number < 0 ||
        (picture->picture_number != 0 && picture->picture_number < enc->stream.last_pic_number))
        return ORBU_ERR_BAD_ARGUMENT;
    // The caller has to fetch all queued NAL units before the next picture. The checks stand
    // before picture_begin, so a refused call has not started a picture.
    if (output_pending(*enc)) return ORBU_ERR_OUTPUT_PENDING;
    if (!planes_present(*enc, *picture)) return ORBU_ERR_BAD_POINTER;
    if (!enc->rate.controller) return ORBU_ERR_STREAM_ENDED;

    picture_begin(*enc, *picture);
    picture_encode(*enc);
    picture_dispatch(*enc);
    // Tested after coding, so the picture that carries the end flag is still part of the stream.
    if (ends_stream(*enc, *picture)) end_stream(*enc);

    stats_accumulate_timers(enc->stats);
    dsp_emms_hook();
    return ORBU_OK;
}

int orbu_next_pass(orbu_handle handle) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    // Restarting would throw away undelivered output, so the caller must fetch it first.
    // orbu_reset has no such test and drops it.
    if (output_pending(*enc)) return ORBU_ERR_OUTPUT_PENDING;
    if (!seq_has_next_pass(*enc)) return ORBU_ERR_STREAM_ENDED;
    // B pictures still held from a pass that ended without the end flag belong to that pass.
    restart_stream(*enc);
    return seq_next_pass(*enc);
}

int orbu_reset(orbu_handle handle) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    restart_stream(*enc);
    return seq_rc_create(*enc, 0);
}

int orbu_flush(orbu_handle handle) {
    enc_context* enc = context_of(handle);
    if (!enc) return ORBU_ERR_BAD_HANDLE;
    // The stream is not marked as ended, so coding can go on once the queue is drained.
    bqueue_flush(*enc, held_b_rule(*enc));
    return ORBU_OK;
}
