// Included first into every file of the fuzzing build, which clang compiles. The SIMD members choose their
// instruction sets with the other compiler's pragmas, which clang passes over: at the 64-bit baseline it has them all.
// They also use one unaligned MMX type that clang's headers lack.
#pragma once

#if defined(__clang__) && defined(__x86_64__)
#pragma clang diagnostic ignored "-Wunknown-pragmas"
typedef long long __m64_u __attribute__((__vector_size__(8), __aligned__(1)));
#endif
