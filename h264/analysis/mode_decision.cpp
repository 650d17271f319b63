// The top of the macroblock mode decision and its intra candidate.
#include "h264/analysis/mode_decision.h"

#include "h264/analysis/b_decision.h"
#include "h264/analysis/intra_decision.h"
#include "h264/analysis/p_decision.h"
#include "h264/analysis/sad_memo.h"
#include "h264/analysis/speed_levels.h"
#include "h264/core/records/enc_context.h"
#include "h264/core/records/qp_tables.h"

namespace orbu {
namespace {

// Settles whether a macroblock is coded intra or inter and leaves the winner in its records.
// md_decide_mb asks the rate-control gate which analyses to run, makes the inter decision if
// allowed, and passes both to md_choose, which evaluates intra only where it could matter. P and B
// decisions are first flattened into one inter_decision, so a single comparison and a single
// writer serve both. Costs are compared directly, so both sides must come from the same speed
// level and lambdas.
constexpr int kFourByFourFromSpeed = 2;
constexpr int kGatedUpToQp = 35;
constexpr int kNoPreanalysis = 65535;
constexpr int kPcmCostBits = 2048;  // what an I_PCM candidate is charged, in lambdas
constexpr int kMinActivityForIntraOnly = 255;
// The gate's ratios between activity and pre-analysis cost, in 1024ths: inter is left out where the cost exceeds
// twice the activity, intra where it stays below two thirds of it.
constexpr int64_t kRatioScale = 1024;
constexpr int64_t kInterOffBelow = 512;
constexpr int64_t kIntraOffBelow = 682;

// Without an inter decision intra is the only candidate, so the null test has to come ahead of the
// gate.
bool intra_worth_evaluating(const enc_context& enc, const analysis_gate& gate, const inter_decision* inter) {
    if (!inter) return true;
    if (!gate.intra) return false;
    if (enc.slice.slice_type == SLICE_B) return true;
    // A P skip is taken as it is at the lower speeds, and where the source is busier than its prediction was costly.
    if (enc.speed_level() == EXHAUSTIVE_SPEED || inter->mb_type != MB_SKIP) return true;
    return enc.speed_level() >= RD_FROM_SPEED && gate.activity < gate.preanalysis;
}

// Chroma is decided only here, once intra has won, and its cost is dropped: the comparison with
// inter never includes intra chroma.
void write_intra(enc_context& enc, const intra_decision& intra) {
    mb_context& mb = enc.mb;
    mb_record& record = *mb.record;
    int chroma_mode = CHROMA_DC;
    int chroma_cost = 0;
    rd_chroma_decide(enc, chroma_mode, chroma_cost);
    record.mb_type = intra.mb_type;
    record.intra16x16_mode = intra.mode_16x16;
    record.chroma_mode = chroma_mode;
    for (sub_code& sub_type : record.sub_types) sub_type = SUB_NONE;
    for (int block = 0; block < LUMA_BLOCKS; ++block) {
        mb.blocks[block].entry->intra_mode = static_cast<uint8_t>(intra.modes_4x4[block]);
    }
}

void write_motion(enc_context& enc, int block, const partition_motion& motion) {
    mv_entry& entry = *enc.mb.blocks[block].entry;
    for (int list = LIST_0; list < LIST_COUNT; ++list) {
        entry.motion[list].ref = static_cast<int8_t>(motion.ref[list]);
        entry.motion[list].mv = motion.mv[list];
    }
}

void write_inter(enc_context& enc, const inter_decision& inter) {
    mb_record& record = *enc.mb.record;
    for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
        // A clear mask bit marks a quadrant without residual: mask 5 (binary 0101) gives SUB_NONE
        // to quadrants 0 and 2, SUB_NO_RESIDUAL to 1 and 3. The 8x8 case below reads these marks,
        // so this loop must run first.
        record.sub_types[quadrant] = (inter.mask & (1 << quadrant)) ? SUB_NONE : SUB_NO_RESIDUAL;
    }
    record.mb_type = inter.mb_type;
    switch (inter.mb_type) {
        case MB_16X16: write_motion(enc, 0, inter.motion[0]); break;
        case MB_16X8:
            write_motion(enc, 0, inter.motion[0]);
            // Blocks are numbered quadrant by quadrant, four to each, so the lower half starts at
            // block 8 and the right half of an 8x16 at block 4.
            write_motion(enc, 8, inter.motion[1]);
            break;
        case MB_8X16:
            write_motion(enc, 0, inter.motion[0]);
            write_motion(enc, 4, inter.motion[1]);
            break;
        case MB_8X8:
            for (int quadrant = 0; quadrant < QUADRANTS; ++quadrant) {
                write_motion(enc, first_block_of(quadrant), inter.motion[quadrant]);
                // A quadrant without residual keeps that mark instead of a real sub type, though
                // its motion is written all the same.
                if (record.sub_types[quadrant] != SUB_NONE) continue;
                record.sub_types[quadrant] = enc.slice.slice_type == SLICE_B ? inter.sub_types[quadrant] : SUB_8X8;
            }
            break;
        default: break;  // skip and direct motion is derived by the encoder
    }
}

// What the B decision leaves for the comparison with intra: the motion of the chosen shape's partitions.
inter_decision inter_of(const b_decision& b) {
    inter_decision inter{.cost = b.cost, .mb_type = b.mb_type, .mask = b.mask};
    for (sub_code& sub_type : inter.sub_types) sub_type = SUB_NONE;
    switch (b.mb_type) {
        case MB_16X16: inter.motion[0] = b.motion_16x16; break;
        case MB_16X8:
        case MB_8X16: {
            const b_shape<2>& halves = b.mb_type == MB_16X8 ? b.p16x8 : b.p8x16;
            inter.motion[0] = halves.motion[0];
            inter.motion[1] = halves.motion[1];
            break;
        }
        case MB_8X8:
            for (int q = 0; q < QUADRANTS; ++q) {
                inter.motion[q] = b.p8x8.motion[q];
                inter.sub_types[q] = b.sub_types[q];
            }
            break;
        default: break;
    }
    return inter;
}

// The same for the P decision, whose partitions all predict from the shape's list-0 reference.
inter_decision inter_of(const p_decision& p) {
    inter_decision inter{.cost = p.cost, .mb_type = p.mb_type, .mask = p.mask};
    for (sub_code& sub_type : inter.sub_types) sub_type = SUB_NONE;
    switch (p.mb_type) {
        case MB_16X16: inter.motion[0] = single_list_motion(LIST_0, p.p16x16.ref, p.p16x16.mvs[0]); break;
        case MB_16X8:
        case MB_8X16: {
            const p_shape<2>& halves = p.mb_type == MB_16X8 ? p.p16x8 : p.p8x16;
            for (int i = 0; i < 2; ++i) inter.motion[i] = single_list_motion(LIST_0, halves.ref, halves.mvs[i]);
            break;
        }
        case MB_8X8:
            for (int q = 0; q < QUADRANTS; ++q) inter.motion[q] = single_list_motion(LIST_0, p.p8x8.ref, p.p8x8.mvs[q]);
            break;
        default: break;
    }
    return inter;
}

}  // namespace

analysis_gate md_analysis_gate(const enc_context& enc) {
    const mb_context& mb = enc.mb;
    analysis_gate gate{
        .inter = enc.slice.slice_type != SLICE_I, .intra = true, .activity = 0, .preanalysis = kNoPreanalysis};
    // Without a rate-control entry both analyses stay on: activity 0 misses the minimum for
    // dropping inter, and a cost of 65535 is not below two thirds of 0.
    if (mb.rc_entry) {
        gate.activity = mb.rc_entry->act4;
        gate.preanalysis = mb.rc_entry->inter_cost;
    }
    if (enc.slice.slice_type == SLICE_I) return gate;
    if (enc.speed_level() < EXHAUSTIVE_SPEED && mb.record->qp.luma <= kGatedUpToQp) {
        // 64 bits, because 1024 times an activity of 2097152 or more would overflow an int.
        const int64_t a = gate.activity;
        const int64_t b = gate.preanalysis;
        // A busy source that the pre-analysis predicted badly is left to intra; a well predicted one to inter.
        if (kRatioScale * a < kInterOffBelow * b && a >= kMinActivityForIntraOnly) gate.inter = false;
        // Activity 900 and cost 500 give 512000 < 613800, so intra is dropped; activity 300 and
        // cost 700 give 307200 < 358400 above, so inter is. The two conditions exclude each other,
        // so one analysis always remains.
        if (kRatioScale * b < kIntraOffBelow * a) gate.intra = false;
    }
    return gate;
}

void md_decide_intra(enc_context& enc, intra_decision& decision) {
    mb_context& mb = enc.mb;
    const int speed = enc.speed_level();
    // The lambda has to match the domain of the costs that pcm_cost is compared with; a lambda of
    // 10 prices I_PCM at 20480.
    const int lambda = speed >= RD_FROM_SPEED ? mb.lambda_rd : mb.lambda_sad;
    const int pcm_cost = kPcmCostBits * lambda;
    decision = {};
    // write_intra stores these defaults when the 4x4 search does not run, and MAX_COST then keeps
    // the 4x4 type from winning.
    for (int& mode : decision.modes_4x4) mode = I4X4_DC;
    decision.mode_16x16 = I16X16_DC;
    decision.cost_16x16 = MAX_COST;
    decision.cost_4x4 = MAX_COST;
    if (!enc.has(FEATURE_INTRA_PREDICTION)) {
        decision.cost = pcm_cost;
        decision.mb_type = MB_PCM;
        return;
    }
    rd_intra16x16_decide(enc, decision.mode_16x16, decision.cost_16x16);
    if (speed >= kFourByFourFromSpeed) rd_intra4x4_decide(enc, decision.modes_4x4, decision.cost_4x4);
    // I_PCM competes only in the RD domain and must be strictly cheaper than both; a tie between
    // 4x4 and 16x16 goes to 16x16. With I_PCM at 20480, 16x16 at 21000 and 4x4 at 20000, Intra 4x4
    // wins.
    if (speed >= RD_FROM_SPEED && pcm_cost < decision.cost_16x16 && pcm_cost < decision.cost_4x4) {
        decision.cost = pcm_cost;
        decision.mb_type = MB_PCM;
    } else if (decision.cost_4x4 < decision.cost_16x16) {
        decision.cost = decision.cost_4x4;
        decision.mb_type = MB_I4X4;
    } else {
        decision.cost = decision.cost_16x16;
        decision.mb_type = MB_I16X16;
    }
}

void md_choose(enc_context& enc, const analysis_gate& gate, const inter_decision* inter) {
    if (!intra_worth_evaluating(enc, gate, inter)) {
        write_inter(enc, *inter);
        return;
    }
    intra_decision intra;
    md_decide_intra(enc, intra);
    // Ties go to inter.
    if (inter && intra.cost >= inter->cost) {
        write_inter(enc, *inter);
    } else {
        write_intra(enc, intra);
    }
}

inter_decision md_decide_inter(enc_context& enc) {
    // The memo is emptied on every call, before either search can read a SAD remembered from an
    // earlier macroblock.
    me_memo_forget(*enc.mb.sad_memo);
    if (enc.slice.slice_type == SLICE_B) {
        b_decision b;
        md_decide_b_mb(enc, b);
        return inter_of(b);
    }
    p_decision p;
    md_decide_p_mb(enc, p);
    return inter_of(p);
}

void md_decide_mb(enc_context& enc) {
    mb_context& mb = enc.mb;
    if (enc.slice.slice_type == SLICE_B) {
        // Doubled in place before anything here reads the lambdas, so the searches, the I_PCM
        // price and the chroma decision all see it. The effect accumulates: a second call without
        // setting the lambdas again would take 6 to 12 and then to 24.
        mb.lambda_sad *= 2;
        mb.lambda_rd *= 2;
    }
    const analysis_gate gate = md_analysis_gate(enc);
    if (!gate.inter) {
        md_choose(enc, gate, nullptr);
        return;
    }
    const inter_decision inter = md_decide_inter(enc);
    md_choose(enc, gate, &inter);
}

}  // namespace orbu
