// Merely looking at every page of a profile gives it back as it was, apart from the normalisations that the pages
// state: fields brought into their limits and steps, values that a visible list does not hold, and the two modes
// that the pages never keep.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/editor_host.h"
#include "tests/support/record_bytes.h"

namespace {

using test::ComPtr;

// Holds copies of the compared settings, not a reference to the profile, so the expected values
// stay put while the editor works on the profile.
struct Snapshot {
    std::wstring name, description, stats_file;
    LONG priority = 0;
    double caps[20] = {};
    orbu_params avc{};
    OrbuExtraParams extra{};
};

// Takes over the string: copies it, frees it and returns the copy. Null gives an empty text, and
// SysFreeString accepts null.
std::wstring Owned(BSTR text) {
    std::wstring copy = text ? text : L"";
    SysFreeString(text);
    return copy;
}

Snapshot Take(IProfile* profile) {
    Snapshot shot;
    BSTR text = nullptr;
    profile->get_name(&text);
    shot.name = Owned(text);
    // Owned has just freed the old string. Without the reset, a getter that fails without writing
    // would leave the dead pointer to be read and freed again.
    text = nullptr;
    profile->get_description(&text);
    shot.description = Owned(text);
    text = nullptr;
    profile->get_nth_pass_file(&text);
    shot.stats_file = Owned(text);
    profile->get_priority(&shot.priority);
    for (int index = 0; index < 20; ++index) shot.caps[index] = test::Cap(profile, static_cast<tagPREPROC_CAPS>(index));
    shot.avc = test::AvcParams(profile);
    shot.extra = test::AvcExtra(profile);
    return shot;
}

// The edit rule of the numeric fields: toward zero to the step, then up to the minimum, then down to the maximum.
LONG Clamp(LONG value, LONG minimum, LONG maximum, LONG step = 1) {
    // The remainder takes the sign of the value, so the result moves toward zero: 725 with step 16
    // gives 720, and -20 gives -16. The limits come afterwards and need not be multiples of the
    // step, so the result can be off the step.
    value -= value % step;
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
    return value;
}

template <size_t N>
bool Holds(const LONG (&list)[N], LONG value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// What the pages make of `shot` for a profile with `limits`.
Snapshot Normalised(Snapshot shot, const ConstraintsBlock& limits) {
    const bool h264 = limits.permisions.bH264 != 0;
    double* caps = shot.caps;
    auto clamp_cap = [&](tagPREPROC_CAPS index, LONG minimum, LONG maximum, LONG step) {
        caps[index] = Clamp(static_cast<LONG>(caps[index]), minimum, maximum, step);
    };
    const LONG min_width = h264 ? limits.avc.lMinWidth : limits.video.lMinWidth;
    const LONG max_width = h264 ? limits.avc.lMaxWidth : limits.video.lMaxWidth;
    const LONG min_height = h264 ? limits.avc.lMinHeight : limits.video.lMinHeight;
    const LONG max_height = h264 ? limits.avc.lMaxHeight : limits.video.lMaxHeight;
    clamp_cap(PREPROC_WIDTH, min_width, max_width, 16);
    // With the step of 8 a height of 1080 stays 1080; with 16 it becomes 1072, before the limits
    // apply.
    clamp_cap(PREPROC_HEIGHT, min_height, max_height, h264 ? 8 : 16);
    constexpr LONG kResizeMethods[] = {0, 1, 2, 3, 4, 7};
    if (!Holds(kResizeMethods, static_cast<LONG>(caps[PREPROC_RESIZE_METHOD]))) caps[PREPROC_RESIZE_METHOD] = 0;
    for (auto margin : {PREPROC_CROP_UP, PREPROC_CROP_DOWN, PREPROC_CROP_LEFT, PREPROC_CROP_RIGHT})
        clamp_cap(margin, 0, 1024, 1);
    for (auto aspect : {PREPROC_ASPECT_WIDTH, PREPROC_ASPECT_HEIGHT, PREPROC_PIXEL_WIDTH, PREPROC_PIXEL_HEIGHT})
        clamp_cap(aspect, 1, 255, 1);
    // The two ratio switches exclude each other and the pixel ratio wins: with both at -1 the
    // aspect ratio becomes 0. A value other than -1 counts as off.
    bool pixel = caps[PREPROC_PIXEL_RATIO] == -1;
    caps[PREPROC_PIXEL_RATIO] = pixel ? -1 : 0;
    caps[PREPROC_ASPECT_RATIO] = caps[PREPROC_ASPECT_RATIO] == -1 && !pixel ? -1 : 0;
    if (!h264) return shot;

    orbu_params& avc = shot.avc;
    constexpr LONG kModes[] = {1, 3, 4, 5, 6};
    // Comes first because the mode decides which fields below are clamped: an unlisted mode 2
    // becomes 1, and then nQuantizer is limited.
    if (!Holds(kModes, avc.RateMode)) avc.RateMode = 1;
    if (avc.RateMode == 1) avc.nQuantizer = Clamp(avc.nQuantizer, 0, 51);
    if (avc.RateMode >= 3 && avc.RateMode <= 5) {
        avc.nMaxQuantizer = Clamp(avc.nMaxQuantizer, 0, 51);
        avc.nMinQuantizer = Clamp(avc.nMinQuantizer, 0, avc.nMaxQuantizer);
        // Compared without a sign, so a negative rate counts as a huge one: -1 becomes 4294967295
        // and ends at the maximum, not the minimum.
        auto rate = static_cast<uint32_t>(avc.nBitRate);
        rate = std::min(rate, static_cast<uint32_t>(limits.avc.lMaxBitrate));
        rate = std::max(rate, static_cast<uint32_t>(limits.avc.lMinBitrate));
        avc.nBitRate = static_cast<int32_t>(rate);
    }
    avc.Quality = std::clamp(avc.Quality, 1, 6);
    avc.nMaxReferenceFrames = Clamp(avc.nMaxReferenceFrames, 0, limits.avc.lMaxReferenceFrames);
    avc.nMaxGopSize = Clamp(avc.nMaxGopSize, 0, limits.avc.lMaxGopSize);
    avc.nMaxConsecutiveBFrames = Clamp(avc.nMaxConsecutiveBFrames, 0, limits.avc.lMaxConsecutiveBFrames);
    // Follows the count already limited above, whatever the bit was: 1 clears it, 2 sets it.
    avc.Feature = avc.nMaxReferenceFrames > 1 ? avc.Feature | 0x1000 : avc.Feature & ~0x1000u;
    // With a limit below 32 no range is offered and the stored one stays. With a limit of 128, 128
    // stays, while 256 and 100 both become 32.
    if (limits.avc.lMaxMV >= 32) {
        bool offered = false;
        for (LONG range : {32, 64, 128, 256, 512})
            offered = offered || (range == avc.nMaxMotionRange && range <= limits.avc.lMaxMV);
        if (!offered) avc.nMaxMotionRange = 32;
    }
    constexpr LONG kDeblockingModes[] = {0, 1, 2};
    if (!Holds(kDeblockingModes, shot.extra.lAutoDeblocking)) shot.extra.lAutoDeblocking = 0;
    bool deblocking = (avc.Feature & 0x20) != 0;
    avc.isAdaptiveDeblocking = deblocking && avc.isAdaptiveDeblocking != 0;
    // Works on positions 0 to 12 for strengths -6 to 6: 9 gives 15, then 12, then 6. Without the
    // filter it is 0.
    avc.nDeblockingStrength = deblocking ? std::clamp(avc.nDeblockingStrength + 6, 0, 12) - 6 : 0;
    avc.isBlackAndWhite = 0;
    avc.isCartoon = avc.isCartoon != 0;
    if (avc.psychovisualLevel < 0 || avc.psychovisualLevel > 2) avc.psychovisualLevel = 0;
    return shot;
}

// Selects an item, then goes through its children, then on to the next sibling; a null item ends
// each level.
void VisitAll(test::EditorHost& host, HWND tree, HTREEITEM item) {
    for (; item; item = TreeView_GetNextSibling(tree, item)) {
        TreeView_SelectItem(tree, item);
        test::PumpMessages();
        VisitAll(host, tree, TreeView_GetChild(tree, item));
    }
}

TEST(EveryTemplate, ComesBackFromAVisitOfEveryPageAsThePagesNormaliseIt) {
    test::EditorHost host;
    host.Open(true);
    for (LONG index = 0; index < test::TemplateCount(); ++index) {
        ComPtr<IProfile> profile = test::TemplateCopy(index);
        ConstraintsBlock limits = test::LimitsOf(profile.Get());
        Snapshot expected = Normalised(Take(profile.Get()), limits);
        host.Load(profile.Get());
        VisitAll(host, host.Tree(), TreeView_GetRoot(host.Tree()));
        Snapshot seen = Take(host.Read().Get());
        SCOPED_TRACE(testing::Message() << "template " << index);
        EXPECT_EQ(expected.name, seen.name);
        EXPECT_EQ(expected.description, seen.description);
        EXPECT_EQ(expected.stats_file, seen.stats_file);
        EXPECT_EQ(expected.priority, seen.priority);
        for (int cap = 0; cap < 20; ++cap)
            EXPECT_EQ(expected.caps[cap], seen.caps[cap]) << "preprocessor setting " << cap;
        if (limits.permisions.bH264) {
            // The bytes cover the whole record, so Normalised must give every field exactly as
            // stored, flags as 0 or 1. The next three checks name the field when one of them
            // differs.
            EXPECT_EQ(record_bytes(expected.avc), record_bytes(seen.avc));
            EXPECT_EQ(expected.avc.RateMode, seen.avc.RateMode);
            EXPECT_EQ(expected.avc.nBitRate, seen.avc.nBitRate);
            EXPECT_EQ(expected.avc.Feature, seen.avc.Feature);
            EXPECT_EQ(expected.extra.lAutoDeblocking, seen.extra.lAutoDeblocking);
        }
    }
}

}  // namespace
