// Binding kernel slots to the best member that the processor can run.
//
// A slot is a process-wide function pointer, null until it is first bound. There is no lock: every binding on one
// machine stores the same values, one pointer at a time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "h264/kernels/cpu.h"

namespace orbu {

/// A kernel of any signature; it is called only through a slot of its own type.
using dsp_function = void (*)();

struct dsp_candidate {
    dsp_function function;
    cpu_flags mask;
};

struct dsp_dispatch_entry {
    void* slot;                   ///< The address of the function-pointer variable.
    const dsp_candidate* chosen;  ///< Null before the first binding, and when no candidate fits.
    uint32_t count;
    const dsp_candidate* candidates;  ///< In order of preference among equal masks; the plain member comes last.
};

/// The candidate with the highest mask that `flags` covers, the first of equals; null when there is none.
const dsp_candidate* dsp_select_candidate(const dsp_dispatch_entry* entry, const cpu_flags* flags);

/// The first candidate whose mask equals `flags`, or null.
const dsp_candidate* dsp_find_candidate_exact(const dsp_dispatch_entry* entry, const cpu_flags* flags);

/// Detects the processor and binds every slot of a null-terminated list. False for a null list.
bool dsp_dispatch_init(dsp_dispatch_entry* const* list);

/// Binds one slot. False, with nothing changed, when no candidate fits.
bool dsp_entry_select(dsp_dispatch_entry* entry, const cpu_flags* flags);

/// Stores any function in the slot, which then has no chosen candidate.
void dsp_entry_set(dsp_dispatch_entry* entry, dsp_function function);

// For a null entry these give null or false.
dsp_function dsp_entry_get_function(const dsp_dispatch_entry* entry);
const dsp_candidate* dsp_entry_get_chosen(const dsp_dispatch_entry* entry);
bool dsp_entry_get_chosen_mask(const dsp_dispatch_entry* entry, cpu_flags* mask);

/// A kernel and what it needs, as an argument of `dsp_entry`.
template <auto Function, cpu_flags Mask>
struct dsp_member {
    static constexpr auto function = Function;
    static constexpr cpu_flags mask = Mask;
};

template <auto& Slot, class... Members>
struct dsp_entry_storage {
    static_assert((std::is_convertible_v<decltype(Members::function), std::remove_reference_t<decltype(Slot)>> && ...),
                  "a member must have its slot's signature");

    static inline const dsp_candidate candidates[] = {
        {reinterpret_cast<dsp_function>(Members::function), Members::mask}...};
    static inline dsp_dispatch_entry entry = {&Slot, nullptr, sizeof...(Members), candidates};
};

/// One line of a dispatch list, with the signatures checked:
///     dsp_entry<sad_8x8, dsp_member<sad_8x8_mmxext, CPU_MMXEXT>, dsp_member<sad_8x8_c, CPU_C>>
template <auto& Slot, class... Members>
inline constexpr dsp_dispatch_entry* dsp_entry = &dsp_entry_storage<Slot, Members...>::entry;

}  // namespace orbu
