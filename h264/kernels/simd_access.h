// Unaligned loads and stores of 4, 8 and 16 bytes for the SIMD members, which neither need nor assume alignment
// unless their slot says so.
//
// Each SIMD member gets its instruction set from an ORBU_SIMD_TARGET region of its own file, since the libraries
// are built for the baseline processor; the helpers need only MMX, so they can be inlined into any such region.
//
// The MMX extensions (pavgb, psadbw, pmaxsw, pminsw, pextrw, pinsrw) come from the compiler's builtins under the
// target that names just them. The SSE intrinsics header offers the same operations, but under the SSE target, with
// which the compiler also moves data through SSE registers; a processor with only the AMD extensions has none.
#pragma once

#include <cstdint>
#include <cstring>
#include <mmintrin.h>

/// For the helpers of SIMD members: blocks in registers must not pass through memory between them.
#define ORBU_SIMD_INLINE [[gnu::always_inline]] inline

// ORBU_SIMD_TARGET_BEGIN("sse2") ... ORBU_SIMD_TARGET_END: the functions between are compiled for that instruction
// set. clang builds the fuzzing targets and reads these files for analysis, always for x86-64, whose baseline holds
// every instruction that the members use; it needs no region.
#define ORBU_SIMD_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__) && defined(__x86_64__)
#define ORBU_SIMD_TARGET_BEGIN(isa)
#define ORBU_SIMD_TARGET_END
#else
#define ORBU_SIMD_TARGET_BEGIN(isa) ORBU_SIMD_PRAGMA(GCC push_options) ORBU_SIMD_PRAGMA(GCC target(isa))
#define ORBU_SIMD_TARGET_END ORBU_SIMD_PRAGMA(GCC pop_options)
#endif

ORBU_SIMD_TARGET_BEGIN("mmx")

namespace orbu::simd {

/// Eight bytes at any address. clang's headers name no such type, so it gets one of its own.
#if defined(__clang__)
typedef __m64 unaligned_m64 __attribute__((__aligned__(1)));
#else
using unaligned_m64 = __m64_u;
#endif

ORBU_SIMD_INLINE __m64 load4(const uint8_t* bytes) {
    int32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return _mm_cvtsi32_si64(word);
}

ORBU_SIMD_INLINE void store4(uint8_t* bytes, __m64 value) {
    const int32_t word = _mm_cvtsi64_si32(value);
    std::memcpy(bytes, &word, sizeof word);
}

#if defined(__i386__)
// A 32-bit build may otherwise fetch the eight bytes as two integer words and pass them through the stack, which
// stalls the load that follows; movq itself takes any address.
ORBU_SIMD_INLINE __m64 load8(const void* bytes) {
    __m64 value;
    asm("movq %1, %0" : "=y"(value) : "m"(*static_cast<const uint64_t*>(bytes)));
    return value;
}
#else
ORBU_SIMD_INLINE __m64 load8(const void* bytes) { return *static_cast<const unaligned_m64*>(bytes); }
#endif

ORBU_SIMD_INLINE void store8(void* bytes, __m64 value) { *static_cast<unaligned_m64*>(bytes) = value; }

/// Eight samples widened to 16-bit lanes: the first four and the last four.
ORBU_SIMD_INLINE __m64 low_words(__m64 bytes) { return _mm_unpacklo_pi8(bytes, _mm_setzero_si64()); }
ORBU_SIMD_INLINE __m64 high_words(__m64 bytes) { return _mm_unpackhi_pi8(bytes, _mm_setzero_si64()); }

/// Four samples widened to 16-bit lanes.
ORBU_SIMD_INLINE __m64 load4_words(const uint8_t* bytes) { return low_words(load4(bytes)); }

/// Two 32-bit lanes built in registers; the compiler's own sets from variables go through memory.
ORBU_SIMD_INLINE __m64 dwords(int low, int high) {
    return _mm_unpacklo_pi32(_mm_cvtsi32_si64(low), _mm_cvtsi32_si64(high));
}
/// A sample in each byte of a 32-bit word.
ORBU_SIMD_INLINE int four_bytes(int sample) { return static_cast<int>(static_cast<uint32_t>(sample) * 0x01010101U); }
ORBU_SIMD_INLINE __m64 broadcast_byte(int sample) { return dwords(four_bytes(sample), four_bytes(sample)); }
ORBU_SIMD_INLINE __m64 broadcast_word(int value) {
    const int pair = static_cast<int>((static_cast<uint32_t>(value) & 0xFFFF) * 0x10001U);
    return dwords(pair, pair);
}

/// The low 32 bits, as a psadbw or pmaddwd total leaves them.
ORBU_SIMD_INLINE int low_int(__m64 value) { return _mm_cvtsi64_si32(value); }

}  // namespace orbu::simd

ORBU_SIMD_TARGET_END

ORBU_SIMD_TARGET_BEGIN("3dnowa")

namespace orbu::simd {

using bytes8 = char __attribute__((vector_size(8)));
using words4 = short __attribute__((vector_size(8)));

/// The rounding average of unsigned bytes, (a + b + 1) >> 1.
ORBU_SIMD_INLINE __m64 pavgb(__m64 a, __m64 b) {
    return reinterpret_cast<__m64>(__builtin_ia32_pavgb(reinterpret_cast<bytes8>(a), reinterpret_cast<bytes8>(b)));
}

/// The sum of the absolute differences of eight unsigned bytes, in the low 16 bits.
ORBU_SIMD_INLINE __m64 psadbw(__m64 a, __m64 b) {
    return reinterpret_cast<__m64>(__builtin_ia32_psadbw(reinterpret_cast<bytes8>(a), reinterpret_cast<bytes8>(b)));
}

ORBU_SIMD_INLINE __m64 pmaxsw(__m64 a, __m64 b) {
    return reinterpret_cast<__m64>(__builtin_ia32_pmaxsw(reinterpret_cast<words4>(a), reinterpret_cast<words4>(b)));
}

ORBU_SIMD_INLINE __m64 pminsw(__m64 a, __m64 b) {
    return reinterpret_cast<__m64>(__builtin_ia32_pminsw(reinterpret_cast<words4>(a), reinterpret_cast<words4>(b)));
}

/// A signed 16-bit lane.
template <int Lane>
ORBU_SIMD_INLINE int pextrw(__m64 value) {
    return __builtin_ia32_vec_ext_v4hi(reinterpret_cast<words4>(value), Lane);
}

template <int Lane>
ORBU_SIMD_INLINE __m64 pinsrw(__m64 value, int word) {
    return reinterpret_cast<__m64>(__builtin_ia32_vec_set_v4hi(reinterpret_cast<words4>(value), word, Lane));
}

}  // namespace orbu::simd

ORBU_SIMD_TARGET_END
