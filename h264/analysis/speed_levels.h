// The speed levels (Quality 0 to 7) at which the analysis changes how it decides; every decision reads them here.
#pragma once

namespace orbu {

// Candidates are costed by the distortion of their reconstruction plus lambda_rd times their bits, not by SAD.
constexpr int RD_FROM_SPEED = 4;

// P vectors take their last quarter-sample step by rate-distortion cost; so do B partitions.
constexpr int RD_REFINE_FROM_SPEED = 5;

// Every candidate is searched and costed: no gate, pruning or early skip leaves one out.
constexpr int EXHAUSTIVE_SPEED = 7;

// The domain a candidate's cost is measured in.
enum class cost_domain { sad, rd };

constexpr cost_domain cost_domain_of(int speed) { return speed >= RD_FROM_SPEED ? cost_domain::rd : cost_domain::sad; }

}  // namespace orbu
