// A read-only profile in the editor: each page disables what its rule names and leaves the rest as a writable
// profile has it. The profiles are set up so that every control of the table is enabled while they are writable.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/editor_host.h"

namespace {

using test::ComPtr;

// One row of a table below. ExpectEnabling checks a row in just one mode of the editor: section
// "Encoder" in the simple mode, each other section in the expert tree, so a new simple-mode row
// has to use that exact text.
struct Control {
    const char* section;  // tree text; "Encoder" is the simple mode's page
    int id;
    bool writable, read_only;  // enabled for a writable and for a read-only profile
    // True where the control belongs to the embedded mode page, which needs ModeControl instead of
    // Control to find it, as for IDC_AVC_READ_BROWSE.
    bool in_mode_page = false;
};

// The MPEG-4 pages, on High Definition TV with the preprocessor's switches on, a quality of no preset with scene
// cuts, and resync markers.
const Control kMpeg4Controls[] = {
    {"Profile", IDC_GENERAL_NAME, true, false},
    {"Profile", IDC_GENERAL_DESCRIPTION, true, false},
    {"Profile", IDC_DEFAULT, true, true},
    {"Preprocessor", IDC_PREPROCESSOR_AUTO, true, false},
    {"Deinterlace", IDC_DEINTERLACE, true, false},
    {"Deinterlace", IDC_DEINTERLACE_METHOD, true, false},
    {"Crop", IDC_CROP, true, false},
    {"Crop", IDC_CROP_TOP, true, false},
    {"Crop", IDC_CROP_BOTTOM, true, false},
    {"Crop", IDC_CROP_LEFT, true, false},
    {"Crop", IDC_CROP_RIGHT, true, false},
    {"Resize", IDC_RESIZE, true, false},
    {"Resize", IDC_RESIZE_METHOD, true, false},
    {"Resize", IDC_RESIZE_WIDTH, true, false},
    {"Resize", IDC_RESIZE_HEIGHT, true, false},
    {"Frame Rate", IDC_CHANGE_FRAME_RATE, true, false},
    {"Frame Rate", IDC_FRAME_RATE, true, false},
    {"MPEG-4 Encoder", IDC_THREAD_PRIORITY, true, false},
    {"Encoding Method", IDC_MPEG4_METHOD, true, false},
    {"Quality/Speed", IDC_QUALITY_PRESET, true, false},
    {"Quality/Speed", IDC_PSYCHOVISUAL, true, false},
    {"Quality/Speed", IDC_MV_RANGE, true, false},
    {"Quality/Speed", IDC_MOTION_SEARCH, true, false},
    {"Quality/Speed", IDC_NC_PREDICTION, true, false},
    {"Quality/Speed", IDC_SCENE_CUT, true, false},
    {"Quality/Speed", IDC_SCENE_CUT_THRESHOLD, true, false},
    {"Quality/Speed", IDC_FAST_ME, true, false},
    {"Quality/Speed", IDC_AUTO_ACDC, true, false},
    {"Quality/Speed", IDC_LOW_NOISE, true, false},
    {"Quality/Speed", IDC_HIGH_NOISE, true, false},
    {"Quality/Speed", IDC_HIGH_BVOP_QUANT, true, false},
    {"Quality/Speed", IDC_RATE_DISTORTION, true, false},
    {"Advanced", IDC_SIMPLE_PROFILE, true, true},
    {"Advanced", IDC_QUANTIZATION, true, false},
    {"Advanced", IDC_PIXEL_PRECISION, true, false},
    {"Advanced", IDC_BIDIRECTIONAL_VOP, true, false},
    {"Advanced", IDC_FOUR_MV, true, false},
    {"Advanced", IDC_PREDICTED_VOP, true, false},
    {"Advanced", IDC_SPATIAL_PREDICTION, true, false},
    {"Advanced", IDC_UNRESTRICTED_MV, true, false},
    {"Advanced", IDC_GLOBAL_MOTION, true, false},
    {"Advanced", IDC_INTERLACED_VOP, true, false},
    {"Error resilience", IDC_RESYNC, true, false},
    {"Error resilience", IDC_PACKET_SIZE, true, false},
    {"Error resilience", IDC_PACKET_SIZE_LABEL, true, false},
    {"Error resilience", IDC_DATA_PARTITIONING, false, false},
    {"Error resilience", IDC_RVLC, false, false},
    {"Keyframes", IDC_MIN_KEYFRAME, true, false},
    {"Keyframes", IDC_MAX_KEYFRAME, true, false},
    {"Encoder", IDC_ENCODING_METHOD, true, false},
    {"Encoder", IDC_BITRATE_TRACK, true, false},
    {"Encoder", IDC_BITRATE_EDIT, true, true},
};

// The H.264 pages, on HDTV - AVC with B pictures, deblocking and automatic deblocking, in its second pass.
const Control kH264Controls[] = {
    {"AVC Encoder", IDC_THREAD_PRIORITY, true, false},
    {"Rate Control", IDC_AVC_RATE_CONTROL, true, true},
    {"Rate Control", IDC_AVC_READ_BROWSE, true, true, true},
    {"General Settings", IDC_AVC_QUALITY, true, true},
    {"General Settings", IDC_AVC_VECTOR_RANGE, true, true},
    {"General Settings", IDC_AVC_REFERENCE_FRAMES, true, true},
    {"General Settings", IDC_AVC_GOP_SIZE, true, true},
    {"General Settings", IDC_AVC_B_FRAMES, true, true},
    {"Encoding Tools", IDC_AVC_CABAC, true, true},
    {"Encoding Tools", IDC_AVC_B_PICTURES, true, true},
    {"Encoding Tools", IDC_AVC_PARTITIONS, true, true},
    {"Encoding Tools", IDC_AVC_WEIGHTED_PREDICTION, true, true},
    {"Encoding Tools", IDC_AVC_DEBLOCKING, true, true},
    {"Encoding Tools", IDC_AVC_ADAPTIVE_DEBLOCKING, true, true},
    {"Encoding Tools", IDC_DEBLOCKING_MODE, true, true},
    {"Visual Enhancements", IDC_AVC_SOURCE_NORMAL, true, false},
    {"Visual Enhancements", IDC_AVC_SOURCE_CHROMA, true, false},
    {"Visual Enhancements", IDC_AVC_SOURCE_BLACK_AND_WHITE, false, false},
    {"Visual Enhancements", IDC_AVC_PSYCHOVISUAL_GROUP, true, false},
    {"Visual Enhancements", IDC_AVC_PSYCHOVISUAL_OFF, true, false},
    {"Visual Enhancements", IDC_AVC_PSYCHOVISUAL_LOW, true, false},
    {"Visual Enhancements", IDC_AVC_PSYCHOVISUAL_HIGH, true, false},
    {"Encoder", IDC_ENCODING_METHOD, true, false},
    {"Encoder", IDC_BITRATE_TRACK, true, false},
    {"Encoder", IDC_BITRATE_EDIT, true, true},
    {"Encoder", IDC_DEBLOCKING_MODE, true, true},
};

// Starts from a template and turns on what the dependent controls of the MPEG-4 table need, so
// that a control found disabled in the read-only pass owes it to the read-only flag and not to a
// switch that was off.
ComPtr<IProfile> Mpeg4Profile() {
    ComPtr<IProfile> profile = test::TemplateNamed(L"High Definition TV");
    for (auto on : {PREPROC_DEINTERLACE, PREPROC_CROP, PREPROC_RESIZE, PREPROC_FRAME_RATE})
        test::PutCap(profile.Get(), on, -1);
    test::PutCap(profile.Get(), PREPROC_AUTO, 0);
    OLE_IVRA_PARAMS params = test::Mpeg4Params(profile.Get());
    // This assignment replaces the whole word with 0x04A00000, which drops whatever quality flags
    // the template brought. The encoder flags on the next line are only added to, so the
    // template's other bits survive there.
    params.dwQFlag = 0x00200000 | 0x00800000 | 0x04000000;  // EPZS, normal NC prediction, scene cuts: no preset
    params.dwEncFlag |= 0x80;                               // resync markers
    test::PutMpeg4Params(profile.Get(), params);
    return profile;
}

// Runs the rows of one mode against the profile twice, first writable and then read-only. The
// profile comes back read-only, but the next call starts by setting it writable again, so calls
// can follow one another on the same profile.
void ExpectEnabling(bool expert, IProfile* profile, const std::vector<Control>& controls) {
    for (VARIANT_BOOL read_only : {VARIANT_FALSE, VARIANT_TRUE}) {
        // A new editor for each pass keeps enabling left over from the writable pass from deciding
        // the read-only result.
        test::EditorHost host;
        host.Open(expert);
        // The flag goes in before Load, so the pages are filled from a profile that already has
        // its final state.
        profile->put_read_only(read_only);
        host.Load(profile);
        for (const Control& control : controls) {
            // Skips rows of the other mode. With expert true, "Crop" gives false == true and is
            // checked, while "Encoder" gives true == true and is skipped; with expert false it is
            // the reverse. The std::string makes this a comparison of text rather than of
            // pointers.
            if ((control.section == std::string("Encoder")) == expert) continue;
            if (expert) host.Show(control.section);
            HWND window = control.in_mode_page ? host.ModeControl(control.id) : host.Control(control.id);
            // A missing control ends this function, with the rows and passes still to come, but
            // not the test that called it. Enabled is thus not asked about a null window.
            ASSERT_TRUE(window) << control.section << " " << control.id;
            EXPECT_EQ(read_only ? control.read_only : control.writable, test::Enabled(window))
                << control.section << " " << control.id << (read_only ? " read-only" : " writable");
        }
    }
}

TEST(ReadOnlyProfile, DisablesWhatEachMpeg4PageNames) {
    ComPtr<IProfile> profile = Mpeg4Profile();
    const std::vector<Control> controls(std::begin(kMpeg4Controls), std::end(kMpeg4Controls));
    ExpectEnabling(true, profile.Get(), controls);
    ExpectEnabling(false, profile.Get(), controls);
}

TEST(ReadOnlyProfile, DisablesWhatEachH264PageNames) {
    // No setup is added here, so the expectations of the table rest on the settings that this
    // template brings, such as its B pictures and its second pass.
    ComPtr<IProfile> profile = test::TemplateNamed(L"HDTV - AVC");
    const std::vector<Control> controls(std::begin(kH264Controls), std::end(kH264Controls));
    // IDC_DEBLOCKING_MODE is in the table twice: this call checks the one under "Encoding Tools",
    // the next call the one on the simple page.
    ExpectEnabling(true, profile.Get(), controls);
    ExpectEnabling(false, profile.Get(), controls);
}

}  // namespace
