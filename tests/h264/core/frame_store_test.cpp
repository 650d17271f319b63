// The reference store as it fills: what it keeps, in which order, and what the lists of a P picture hold.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "h264/core/enc_context.h"
#include "tests/support/scenes.h"

namespace orbu {
namespace {

// An encoder without B pictures, so pictures are coded in the order given and the store can be
// inspected after each one. The destructor closes the handle.
struct p_stream {
    orbu_handle handle = nullptr;
    enc_context* enc = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 18);

    explicit p_stream(int references) {
        orbu_params p;
        orbu_get_default_params(ORBU_PRESET_DEFAULT, &p);
        p.nWidth = 48;
        p.nHeight = 32;
        p.RateMode = ORBU_RATE_CONSTANT_QP;
        p.Feature = (FEATURE_DEFAULT | FEATURE_MULTIPLE_REFERENCES) & ~FEATURE_B_PICTURES;
        p.nMaxReferenceFrames = references;
        EXPECT_EQ(orbu_open(&p, &handle), ORBU_OK);
        enc = context_of(handle);
    }
    ~p_stream() { orbu_close(&handle); }

    // The scene lives only in this call, so the output is drained before returning, while its
    // planes still exist. The index picks the drawing; the number is what the caller claims for
    // it.
    void code(int index, int number) {
        const scene_picture pic = draw_scene(scene_kind::moving_shapes, 48, 32, index, 2);
        orbu_picture_in in{};
        in.y = pic.y;
        in.u = pic.u;
        in.v = pic.v;
        in.picture_number = number;
        ASSERT_EQ(orbu_encode_picture(handle, &in), ORBU_OK);
        while (orbu_output_pending(handle)) {
            orbu_nal_desc desc{};
            ASSERT_EQ(orbu_get_nal(handle, buffer.data(), int32_t(buffer.size()), 0, &desc), ORBU_OK);
        }
    }

    // Reads the store in its own sequence, unsorted, so the tests also pin down how it is
    // arranged.
    std::vector<int> stored_orders() const {
        std::vector<int> orders;
        orders.reserve(size_t(enc->store.dpb_count));
        for (int i = 0; i < enc->store.dpb_count; ++i) orders.push_back(enc->store.dpb_refs[i]->order);
        return orders;
    }
};

TEST(FrameStore, SlidesItsWindowAndListsTheNewestReferenceFirst) {
    p_stream s(4);
    for (int i = 0; i < 6; ++i) s.code(i, 0);
    // Six pictures through a window of four push out 0 and 1 and leave the rest oldest first.
    EXPECT_EQ(s.stored_orders(), (std::vector<int>{2, 3, 4, 5}));
    const reference_lists& lists = s.enc->lists;
    ASSERT_EQ(lists.num_ref_idx_l0_active, 4);  // as the last P picture, number 5, saw them
    std::vector<int> listed;
    listed.reserve(size_t(lists.num_ref_idx_l0_active));
    for (int i = 0; i < lists.num_ref_idx_l0_active; ++i) listed.push_back(lists.ref_list0[i]->order);
    // The lists date from the coding of picture 5, when the store still held 1 to 4. Storing 5
    // afterwards dropped 1, which is why the two expectations differ.
    EXPECT_EQ(listed, (std::vector<int>{4, 3, 2, 1}));
}

// A caller may give one number twice. The encoder keeps its own count, so the window still drops one picture at a
// time, as a decoder's does.
TEST(FrameStore, DropsOnePictureAtATimeWhenNumbersRepeat) {
    p_stream s(2);
    const int numbers[] = {0, 1, 1, 2, 2, 3};
    for (int i = 0; i < 6; ++i) {
        s.code(i, numbers[i]);
        // The count grows to 1, then 2, and stays there: a repeated number neither replaces a
        // picture nor empties the window.
        EXPECT_EQ(s.enc->store.dpb_count, std::min(i + 1, 2)) << "after picture " << i;
    }
    // These are the encoder's own counts; the numbers given with the last two pictures were 2 and
    // 3.
    EXPECT_EQ(s.stored_orders(), (std::vector<int>{4, 5}));
}

}  // namespace
}  // namespace orbu

namespace orbu {
namespace {

TEST(Memory, AlignsCountsAndFreesEveryBlock) {
    mem_account account{};
    EXPECT_EQ(mem_acct_init(&account), ORBU_OK);
    EXPECT_EQ(mem_acct_init(nullptr), ORBU_ERR_BAD_ARGUMENT);
    std::vector<void*> blocks;
    // The sizes include one that is no multiple of 16, a single byte and zero, which must still
    // yield a block that can be freed.
    for (size_t size : {size_t{100}, size_t{1}, size_t{4096}, size_t{0}}) {
        void* block = mem_alloc_zeroed(size, account);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        blocks.push_back(block);
    }
    EXPECT_EQ(account.requested, 100u + 1 + 4096);
    // Each block costs 16 bytes beyond its request, the empty one too: 4197 requested become 4261
    // allocated.
    EXPECT_EQ(account.allocated, 100u + 1 + 4096 + 4 * 16);
    for (void* block : blocks) mem_free_aligned(block);  // the sanitizers see a wrong start or a leak
    mem_free_aligned(nullptr);
}

TEST(Version, NamesThisBuild) {
    orbu_version_info info{};
    ASSERT_EQ(orbu_get_version(&info), ORBU_OK);
    EXPECT_EQ(info.version, 0x01000202u);
    EXPECT_EQ(info.capabilities, uint32_t{FEATURE_SUPPORTED});
    ASSERT_NE(info.banner, nullptr);
    ASSERT_NE(info.build_date, nullptr);
    // Eleven characters is the length of the standard __DATE__ string, "Mmm dd yyyy".
    EXPECT_EQ(std::strlen(info.build_date), 11u);
    EXPECT_EQ(orbu_get_version(nullptr), ORBU_ERR_BAD_POINTER);
    EXPECT_TRUE(orbu_init_cpu());
}

}  // namespace
}  // namespace orbu
