// Puts a test's own function into a kernel slot for one scope, so that a decision meets the distortions that the test
// scripts, and puts the dispatched kernel back afterwards.
#pragma once

namespace orbu {

template <typename Kernel>
class scripted_slot {
public:
    scripted_slot(Kernel*& slot, Kernel* replacement) : slot_(slot), saved_(slot) { slot = replacement; }
    ~scripted_slot() { slot_ = saved_; }
    scripted_slot(const scripted_slot&) = delete;
    scripted_slot& operator=(const scripted_slot&) = delete;

private:
    Kernel*& slot_;
    Kernel* saved_;
};

}  // namespace orbu
