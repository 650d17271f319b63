// What 32-bit Windows hosts give and expect: a stack aligned to 4 bytes only, and the x87 registers left empty, since
// the kernels use MMX registers that alias them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "h264/orbu.h"
#include "tests/support/preset_params.h"
#include "tests/support/scenes.h"

extern "C" int call_on_misaligned_stack(const void* function, const void* first, const void* second);

// Calls function(first, second) with the stack pointer 4 bytes past a 16-byte boundary, as such hosts may.
asm(R"(
    .text
    .globl _call_on_misaligned_stack
_call_on_misaligned_stack:
    push %ebp
    mov %esp, %ebp
    mov 8(%ebp), %eax
    mov 12(%ebp), %ecx
    mov 16(%ebp), %edx
    and $-16, %esp
    sub $4, %esp
    push %edx
    push %ecx
    call *%eax
    mov %ebp, %esp
    pop %ebp
    ret
)");

namespace {

// The x87 tag word: 0xFFFF when every register is empty.
uint16_t x87_tags() {
    uint16_t environment[14];
    asm volatile("fnstenv %0\n\tfldenv %0" : "=m"(environment));
    return environment[4];
}

template <typename Function, typename First, typename Second>
int misaligned(Function function, First first, Second second) {
    return call_on_misaligned_stack(reinterpret_cast<const void*>(function), reinterpret_cast<const void*>(first),
                                    reinterpret_cast<const void*>(second));
}

int pull_all(orbu_handle handle, std::vector<uint8_t>& stream) {
    std::vector<uint8_t> buffer(1 << 18);
    while (orbu_output_pending(handle)) {
        orbu_nal_desc desc{};
        if (orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &desc) != ORBU_OK) return -1;
        if (x87_tags() != 0xFFFF) return -2;
        stream.insert(stream.end(), desc.data, desc.data + desc.length);
    }
    return 0;
}

std::vector<uint8_t> encode(bool misalign) {
    orbu_params p = preset_at(64, 48);
    p.RateMode = ORBU_RATE_CONSTANT_QP;
    orbu_handle handle = nullptr;
    EXPECT_EQ(misalign ? misaligned(orbu_open, &p, &handle) : orbu_open(&p, &handle), ORBU_OK);
    EXPECT_EQ(x87_tags(), 0xFFFF);
    std::vector<uint8_t> stream;
    for (int i = 0; i < 4; ++i) {
        const scene_picture pic = draw_scene(scene_kind::moving_shapes, 64, 48, i, 5);
        orbu_picture_in in{};
        in.y = pic.y;
        in.u = pic.u;
        in.v = pic.v;
        in.flags = i == 3 ? ORBU_PICTURE_END_OF_STREAM : 0;
        EXPECT_EQ(misalign ? misaligned(orbu_encode_picture, handle, &in) : orbu_encode_picture(handle, &in), ORBU_OK);
        EXPECT_EQ(x87_tags(), 0xFFFF);
        EXPECT_EQ(pull_all(handle, stream), 0);
    }
    EXPECT_EQ(misalign ? misaligned(orbu_close, &handle, static_cast<void*>(nullptr)) : orbu_close(&handle), ORBU_OK);
    return stream;
}

TEST(EntryState, CodesTheSameFromAStackAlignedTo4BytesAndLeavesX87Empty) {
    const std::vector<uint8_t> aligned = encode(false);
    ASSERT_FALSE(aligned.empty());
    EXPECT_EQ(encode(true), aligned);
}

}  // namespace
