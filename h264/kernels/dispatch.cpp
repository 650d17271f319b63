/*
 * Chooses the best runnable candidate for each slot and writes its function pointer there. List
 * binding detects the processor once and applies the same flags to every entry. Selection itself
 * changes nothing; binding records the candidate and fills the slot together, whereas a function
 * set by hand clears the record.
 */
#include "h264/kernels/dispatch.h"

#include <cstring>
#include <span>

namespace orbu {
namespace {

std::span<const dsp_candidate> candidates_of(const dsp_dispatch_entry& entry) {
    return {entry.candidates, entry.count};
}

// Slots differ in type, so their bytes are copied.
void store_in_slot(const dsp_dispatch_entry& entry, dsp_function function) {
    std::memcpy(entry.slot, &function, sizeof function);
}

// A null candidate empties the slot too, so no earlier function remains bound.
void bind(dsp_dispatch_entry& entry, const dsp_candidate* candidate) {
    entry.chosen = candidate;
    store_in_slot(entry, candidate ? candidate->function : nullptr);
}

}  // namespace

const dsp_candidate* dsp_select_candidate(const dsp_dispatch_entry* entry, const cpu_flags* flags) {
    if (!entry || !flags) return nullptr;

    const dsp_candidate* best = nullptr;
    cpu_flags best_mask = 0;
    for (const dsp_candidate& candidate : candidates_of(*entry)) {
        // Being strictly greater keeps the first of equal masks. With flags 0x17, CPU_SSE2 (0x74)
        // is not covered, and CPU_MMXEXT (0x14) beats CPU_C (0x1).
        if (cpu_flags_subset(&candidate.mask, flags) && cpu_flags_greater(&candidate.mask, &best_mask)) {
            best = &candidate;
            best_mask = candidate.mask;
        }
    }
    return best;
}

const dsp_candidate* dsp_find_candidate_exact(const dsp_dispatch_entry* entry, const cpu_flags* flags) {
    if (!entry) return nullptr;
    for (const dsp_candidate& candidate : candidates_of(*entry)) {
        if (cpu_flags_equal(&candidate.mask, flags)) return &candidate;
    }
    return nullptr;
}

bool dsp_dispatch_init(dsp_dispatch_entry* const* list) {
    if (!list) return false;

    cpu_flags flags = 0;
    cpu_detect_flags(&flags);
    for (; *list; ++list) bind(**list, dsp_select_candidate(*list, &flags));
    return true;
}

bool dsp_entry_select(dsp_dispatch_entry* entry, const cpu_flags* flags) {
    const dsp_candidate* candidate = dsp_select_candidate(entry, flags);
    // This also catches a null entry, for which selection gives null, before it is dereferenced
    // below.
    if (!candidate) return false;
    bind(*entry, candidate);
    return true;
}

void dsp_entry_set(dsp_dispatch_entry* entry, dsp_function function) {
    if (!entry) return;
    entry->chosen = nullptr;
    store_in_slot(*entry, function);
}

dsp_function dsp_entry_get_function(const dsp_dispatch_entry* entry) {
    dsp_function function = nullptr;
    if (entry) std::memcpy(&function, entry->slot, sizeof function);
    return function;
}

const dsp_candidate* dsp_entry_get_chosen(const dsp_dispatch_entry* entry) { return entry ? entry->chosen : nullptr; }

// False after `dsp_entry_set`, even though the slot then holds a function, because no candidate
// describes it.
bool dsp_entry_get_chosen_mask(const dsp_dispatch_entry* entry, cpu_flags* mask) {
    const dsp_candidate* chosen = dsp_entry_get_chosen(entry);
    return chosen && cpu_flags_copy(&chosen->mask, mask);
}

}  // namespace orbu
