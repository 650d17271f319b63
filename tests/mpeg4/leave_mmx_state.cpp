// Kernels leave the MMX registers to their caller, and on 32-bit builds those registers are the x87 stack: every test
// hands them back before the next one does floating-point arithmetic.
#include <gtest/gtest.h>

#include "h264/kernels/cpu.h"

namespace {

class LeaveMmxState : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { orbu::dsp_emms_hook(); }
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeaveMmxState);
    return true;
}();

}  // namespace
