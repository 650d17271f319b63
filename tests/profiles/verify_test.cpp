// Verification against the device limits: the templates as shipped, each kind of row, and its repairs.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/profiles/registered_module.h"

namespace {

using test::As;
using test::ComPtr;

// Takes profiles from the shipped templates, moves settings up to or past the device limits, and
// checks which flag bits verification reports and which values the repair leaves. An edit goes
// into a profile through its parameter blocks or its preprocessor interface; Check then runs
// Verify or VerifyEx, and the tests read the profile again to see what changed. A first table
// drives a few scenarios with hand-written checks, and a second, assembled from several row
// builders, covers single limits, coding tools and features. Templates are addressed by list
// position, so these tests depend on the order and the limits of the shipped list.
constexpr LONG kMobile = 0, kPortable = 1, kStandard = 2, kMobileAvc = 5;

// A private copy of a profile's MPEG-4 block. Changes to params reach the profile only through
// Store, so a temporary Mpeg4Edit(p).params serves as a plain read of the current values.
struct Mpeg4Edit {
    ComPtr<IProfile> profile;
    OLE_IVRA_PARAMS params;

    explicit Mpeg4Edit(IProfile* p) : profile(p) {
        LONG* block = nullptr;
        p->get_params(&block);
        // The block comes from the COM task allocator and belongs to the caller, hence the copy
        // and then CoTaskMemFree. It must hold at least sizeof params bytes.
        std::memcpy(&params, block, sizeof params);
        CoTaskMemFree(block);
    }
    void Store() { profile->put_params(reinterpret_cast<LONG*>(&params)); }
};

// Runs Verify, or VerifyEx when repair is set, and returns the record for the caller to compare
// flags. S_FALSE means that some check failed, and VerifyEx returns it even when it has corrected
// the fault, so a repaired profile shows S_OK only on the next call.
VerifyResult Check(IProfile* profile, HRESULT expected, bool repair = false) {
    VerifyResult result = {};
    auto verify = As<IProfileVerify>(profile, IID_IProfileVerify);
    EXPECT_EQ(expected, repair ? verify->VerifyEx(&result) : verify->Verify(&result));
    // The record starts zeroed, so a size of 16, four DWORDs, shows that the call filled it in.
    EXPECT_EQ(16u, result.cbSize);
    return result;
}

// Automatic settings have to go off first: while they are on, verification skips the picture size
// and would report nothing about it.
void ManualResize(IProfile* profile, LONG width, LONG height) {
    auto preprocessor = As<IProfilePreprocessor>(profile, IID_IProfilePreprocessor);
    preprocessor->EnableAuto(FALSE);
    preprocessor->EnableResize(TRUE);
    preprocessor->PutResizeSize(width, height);
}

TEST(Verify, FailsExactlyTheThreeTemplatesThatBreakTheirOwnLimits) {
    auto profiles = test::Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles);
    LONG count = 0;
    profiles->get_count(&count);
    // Template indices in these tests run up to 14, so a list of another length must stop the test
    // here. The expectations below also go by template name.
    ASSERT_EQ(15, count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IProfile> profile;
        profiles->get_Profile(i, profile.GetAddressOf());
        const std::wstring name = test::NameOf(profile.Get());
        // Their vector range exceeds the device's, and the PSP's peak its instantaneous rate.
        DWORD expected = name == L"Sony HMP series" || name == L"Memory Stick Video" ? 0x8
                         : name == L"Memory Stick Video (PSP)"                       ? 0xA
                                                                                     : 0;
        // 0xA is 0x8 for the vector range plus 0x2 for the peak; a template with any expected bit
        // must return S_FALSE, and the others S_OK.
        VerifyResult result = Check(profile.Get(), expected ? S_FALSE : S_OK);
        EXPECT_EQ(0u, result.dwPreprocessorFlags) << testing::PrintToString(name);
        EXPECT_EQ(expected, result.dwCodecFlags) << testing::PrintToString(name);
    }
}

// One scenario: edit breaks a fresh profile, the two masks are the exact flags expected from both
// calls, and after_repair inspects the profile once VerifyEx has run.
struct RowCase {
    const char* what;
    LONG template_index;
    std::function<void(IProfile*)> edit;
    DWORD preprocessor_flags, codec_flags;
    std::function<void(IProfile*)> after_repair;  // checks the corrected fields
};

TEST(Verify, FlagsEachFailingRowAndRepairsIt) {
    const RowCase cases[] = {
        {"global motion compensation on a device without it", kMobile,
         [](IProfile* p) {
             Mpeg4Edit e(p);
             e.params.dwEncFlag |= ASP_ENC_GMC;
             e.Store();
         },
         0, 0x800,
         [](IProfile* p) { EXPECT_EQ(0u, Mpeg4Edit(p).params.dwEncFlag & (ASP_ENC_GMC | ASP_ENC_GMC_INSIDE_ONLY)); }},
        {"the modifier of global motion compensation", kMobile,
         [](IProfile* p) {
             Mpeg4Edit e(p);
             // The modifier is set without the tool it modifies. It is still reported under the
             // same bit, 0x800, and clearing it must bring the flags back to exactly the default.
             e.params.dwEncFlag |= ASP_ENC_GMC_INSIDE_ONLY;
             e.Store();
         },
         0, 0x800, [](IProfile* p) { EXPECT_EQ(ASP_ENC_DEFAULT, Mpeg4Edit(p).params.dwEncFlag); }},
        {"a bit rate below the device's", kPortable,
         [](IProfile* p) {
             Mpeg4Edit e(p);
             // 50 lies under this device's range of 12000 to 2000000, so the repair raises it to
             // the lower bound; the next case, 3000000, comes down to the upper one.
             e.params.dwBitRate = 50;
             e.Store();
         },
         0, 0x1, [](IProfile* p) { EXPECT_EQ(12000, Mpeg4Edit(p).params.dwBitRate); }},
        {"a bit rate above the device's", kPortable,
         [](IProfile* p) {
             Mpeg4Edit e(p);
             e.params.dwBitRate = 3000000;
             e.Store();
         },
         0, 0x1, [](IProfile* p) { EXPECT_EQ(2000000, Mpeg4Edit(p).params.dwBitRate); }},
        {"CABAC on a baseline device", kMobileAvc,
         [](IProfile* p) {
             auto encoder = As<IProfileEncoderParams>(p, IID_IProfileEncoderParams);
             orbu_params block;
             encoder->GetEncoderParam(ENCODER_PARAM_BLOCK, &block);
             // Codec flags have to be read together with the codec: 0x800 stands for this H.264
             // feature here, but for global motion compensation in the MPEG-4 cases above.
             block.Feature |= FEATURE_CABAC;
             encoder->SetEncoderParam(ENCODER_PARAM_BLOCK, &block);
         },
         0, 0x800,
         [](IProfile* p) {
             orbu_params block;
             As<IProfileEncoderParams>(p, IID_IProfileEncoderParams)->GetEncoderParam(ENCODER_PARAM_BLOCK, &block);
             EXPECT_EQ(0u, block.Feature & FEATURE_CABAC);
         }},
        {"a resize wider than the device", kStandard, [](IProfile* p) { ManualResize(p, 2000, 100); }, 0x4, 0,
         [](IProfile* p) {
             LONG w = 0, h = 0;
             As<IProfilePreprocessor>(p, IID_IProfilePreprocessor)->GetResizeSize(&w, &h);
             // Width and height are corrected separately: 2000 is cut to 720, while the valid
             // height of 100 stays as it was.
             EXPECT_EQ(720, w);
             EXPECT_EQ(100, h);
         }},
        {"a frame rate above a device without a default rate", kStandard,
         [](IProfile* p) {
             // A picture within the limits keeps the resize bit 0x4 out of the result, so that
             // 0x20 for the frame rate stands alone.
             ManualResize(p, 720, 576);
             auto preprocessor = As<IProfilePreprocessor>(p, IID_IProfilePreprocessor);
             preprocessor->EnableFrameRate(TRUE);
             preprocessor->PutFrameRate(50, 0);
         },
         0x20, 0,
         [](IProfile* p) {
             double rate = 0;
             LONG param = 0;
             As<IProfilePreprocessor>(p, IID_IProfilePreprocessor)->GetFrameRate(&rate, &param);
             // 50 comes down to 30, and the check that follows proves that the repaired profile
             // passes as a whole.
             EXPECT_EQ(30.0, rate);
             Check(p, S_OK);
         }},
        {"a frame rate below a device with a default rate", kMobile,
         [](IProfile* p) {
             ManualResize(p, 176, 144);
             auto preprocessor = As<IProfilePreprocessor>(p, IID_IProfilePreprocessor);
             preprocessor->EnableFrameRate(TRUE);
             preprocessor->PutFrameRate(0.05, 0);
         },
         0x20, 0,
         [](IProfile* p) {
             double rate = 0;
             LONG param = 0;
             As<IProfilePreprocessor>(p, IID_IProfilePreprocessor)->GetFrameRate(&rate, &param);
             // A rate that is too low is not raised to the lowest one accepted: 0.05 becomes 15
             // here, just as 0.09 becomes 30 in the iPod rows further down.
             EXPECT_EQ(15.0, rate);
         }},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IProfile> profile = test::TemplateProfile(c.template_index);
        c.edit(profile.Get());
        // The unrepaired call goes first, because VerifyEx corrects the profile and a later Verify
        // would no longer see the fault.
        VerifyResult checked = Check(profile.Get(), S_FALSE);
        EXPECT_EQ(c.preprocessor_flags, checked.dwPreprocessorFlags);
        EXPECT_EQ(c.codec_flags, checked.dwCodecFlags);
        // Verify changes nothing; VerifyEx reports the same and repairs.
        VerifyResult repaired = Check(profile.Get(), S_FALSE, true);
        EXPECT_EQ(checked.dwCodecFlags, repaired.dwCodecFlags);
        c.after_repair(profile.Get());
    }
}

// With automatic settings and resize both off there is no size to correct. VerifyEx reports 0x4,
// and the Verify after it reports 0x4 again, which shows that the fault is still there.
TEST(Verify, CannotRepairAResizeThatIsOff) {
    ComPtr<IProfile> profile = test::TemplateProfile(kMobile);
    As<IProfilePreprocessor>(profile.Get(), IID_IProfilePreprocessor)->EnableAuto(FALSE);
    EXPECT_EQ(0x4u, Check(profile.Get(), S_FALSE, true).dwPreprocessorFlags);
    EXPECT_EQ(0x4u, Check(profile.Get(), S_FALSE).dwPreprocessorFlags);
}

TEST(Verify, LeavesProfilesOfTypeSevenAndTheirRecordAlone) {
    ComPtr<IProfile> profile = test::TemplateProfile(kPortable);
    Mpeg4Edit e(profile.Get());
    // A bit rate of 1 would fail for an ordinary profile, so the S_OK below can only come from the
    // type.
    e.params.dwBitRate = 1;
    e.Store();
    profile->put_type(7);
    auto verify = As<IProfileVerify>(profile.Get(), IID_IProfileVerify);
    // Four distinct values make any write to the record visible. Even cbSize must stay 1, unlike
    // in Check, where the call sets it to 16.
    VerifyResult record = {1, 2, 3, 4};
    EXPECT_EQ(S_OK, verify->VerifyEx(&record));
    EXPECT_EQ(1u, record.cbSize);
    EXPECT_EQ(4u, record.dwCodecFlags);
    // The null check comes before the exemption for type 7, so a missing record is an error for
    // such a profile too.
    EXPECT_EQ(E_POINTER, verify->Verify(nullptr));
}

}  // namespace

namespace {

// The three blocks that verification reads, as a profile hands them out and takes them back.
struct Fields {
    // The blocks start zeroed because Read does not look at the results of its calls; a block that
    // a call left unfilled would still hold defined values.
    OLE_IVRA_PARAMS mpeg4{};
    orbu_params avc{};
    ConstraintsBlock limits{};
};

// Takes a snapshot: later changes to the profile do not show in it, so a test has to call Read
// again after VerifyEx.
Fields Read(IProfile* profile) {
    Fields fields;
    fields.mpeg4 = Mpeg4Edit(profile).params;
    As<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)->GetEncoderParam(ENCODER_PARAM_BLOCK, &fields.avc);
    As<IProfileConstraints>(profile, IID_IProfileConstraints)->GetConstraints(&fields.limits);
    return fields;
}

// The H.264 block goes in while the profile still names H.264, the limits last.
void Write(IProfile* profile, const Fields& fields) {
    // The cast is needed only because put_params takes a pointer to non-const LONG.
    profile->put_params(reinterpret_cast<LONG*>(const_cast<OLE_IVRA_PARAMS*>(&fields.mpeg4)));
    As<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)->SetEncoderParam(ENCODER_PARAM_BLOCK, &fields.avc);
    // The limits carry permisions.bH264, which decides the codec that verification looks at, so
    // writing them can switch the codec of the profile.
    As<IProfileConstraints>(profile, IID_IProfileConstraints)->PutConstraints(&fields.limits);
}

using Edit = std::function<void(Fields&, IProfilePreprocessor*)>;
using Field = std::function<double(const Fields&, IProfilePreprocessor*)>;

// One check in isolation. The edit receives a snapshot, whose changes count only after Write, and
// the live preprocessor, whose changes count at once. Values are compared as double, which holds
// every 32-bit integer exactly, so one type serves sizes, rates and flags. In a row that passes,
// repaired is simply the value that must survive VerifyEx.
struct VerifyRow {
    std::string what;
    LONG base;  // list index of a template that passes every check
    Edit edit;
    DWORD preprocessor_flags, codec_flags;  // both 0: the row passes
    Field field;                            // the field that the row corrects, read after VerifyEx
    double repaired;
};

// List indices of templates that pass every check as shipped.
constexpr LONG kHighDefinition = 4, kHighDefinitionAvc = 9, kIpodVideo = 13, kIpodVideoAvc = 14;

// Does what ManualResize does, but as an edit to be run later; the sizes are captured by value
// because the lambda outlives this call.
Edit Resize(LONG width, LONG height) {
    return [=](Fields&, IProfilePreprocessor* p) {
        p->EnableAuto(FALSE);
        p->EnableResize(TRUE);
        p->PutResizeSize(width, height);
    };
}
// Sets up a frame rate test in which only the rate can fail. The rate is stored even when on is
// FALSE, so that a row can show that a bad rate goes unreported while it is switched off.
Edit FrameRate(double rate, BOOL on = TRUE) {
    return [=](Fields& f, IProfilePreprocessor* p) {
        const bool h264 = f.limits.permisions.bH264 != 0;
        // Resize must be on and valid, or 0x4 would join the result. The widest picture of the
        // current codec with the least height, 16, passes: 320 x 16 for iPod Video - AVC.
        Resize(h264 ? f.limits.avc.lMaxWidth : f.limits.video.lMaxWidth, 16)(f, p);
        p->EnableFrameRate(on);
        p->PutFrameRate(rate, 0);
    };
}
double Width(const Fields&, IProfilePreprocessor* p) {
    LONG width = 0, height = 0;
    p->GetResizeSize(&width, &height);
    return width;
}
double Height(const Fields&, IProfilePreprocessor* p) {
    LONG width = 0, height = 0;
    p->GetResizeSize(&width, &height);
    return height;
}
double Rate(const Fields&, IProfilePreprocessor* p) {
    double rate = 0;
    LONG param = 0;
    p->GetFrameRate(&rate, &param);
    return rate;
}
// Builds an edit from two member pointers, first the block within Fields, then the field within
// that block. T is deduced from both the field and the value, so a literal must have the field's
// exact type: 1024u for the unsigned dwMaxMvRange, but plain 512000 for dwBitRate.
template <class T, class Block>
Edit Set(Block Fields::*block, T Block::*field, T value) {
    return [=](Fields& f, IProfilePreprocessor*) { f.*block.*field = value; };
}
// The reading counterpart of Set. The conversion keeps the sign of the field's own type, so a
// signed -1 reads as -1.
template <class T, class Block>
Field Get(Block Fields::*block, T Block::*field) {
    return [=](const Fields& f, IProfilePreprocessor*) { return double(f.*block.*field); };
}

// Limits are tested in pairs, the bound itself and one step past it: 1920 passes, while 1921 gives
// 0x4 and is cut to 1920. At the lower end 16 passes and 15 is raised to 16.
std::vector<VerifyRow> PreprocessorRows() {
    return {
        // The preprocessor, against the limits of the profile's codec: iPod Video - AVC allows 320 x 240 in H.264
        // and 480 x 480 in MPEG-4.
        {"automatic settings check nothing else", kHighDefinition,
         [](Fields& f, IProfilePreprocessor* p) {
             Resize(5000, 5000)(f, p);
             // This must follow Resize, which switches automatic settings off. With them on again,
             // 5000 x 5000 is neither reported nor corrected.
             p->EnableAuto(TRUE);
         },
         0, 0, Width, 5000},
        {"resize off", kHighDefinition, [](Fields&, IProfilePreprocessor* p) { p->EnableAuto(FALSE); }, 0x4, 0,
         [](const Fields&, IProfilePreprocessor* p) { return double(p->IsResizeEnabled()); }, double(S_FALSE)},
        {"the largest picture", kHighDefinition, Resize(1920, 1080), 0, 0, Width, 1920},
        {"the smallest picture", kHighDefinition, Resize(16, 16), 0, 0, Height, 16},
        {"a width above the device's", kHighDefinition, Resize(1921, 1080), 0x4, 0, Width, 1920},
        {"a width below 16", kHighDefinition, Resize(15, 1080), 0x4, 0, Width, 16},
        {"a height above the device's", kHighDefinition, Resize(1920, 1081), 0x4, 0, Height, 1080},
        {"a height below 16", kHighDefinition, Resize(1920, 15), 0x4, 0, Height, 16},
        {"an H.264 width above its own limit", kIpodVideoAvc, Resize(321, 240), 0x4, 0, Width, 320},
        {"an H.264 height above its own limit", kIpodVideoAvc, Resize(320, 241), 0x4, 0, Height, 240},
        {"an MPEG-4 picture within its own limits", kIpodVideo, Resize(480, 480), 0, 0, Width, 480},
        {"the lowest frame rate", kIpodVideoAvc, FrameRate(0.1), 0, 0, Rate, 0.1},
        {"a frame rate below 0.1", kIpodVideoAvc, FrameRate(0.09), 0x20, 0, Rate, 30},
        {"the device's highest frame rate", kIpodVideoAvc, FrameRate(30), 0, 0, Rate, 30},
        {"a frame rate above the device's", kIpodVideoAvc, FrameRate(30.01), 0x20, 0, Rate, 30},
        {"a frame rate that is switched off", kIpodVideoAvc, FrameRate(0.05, FALSE), 0, 0, Rate, 0.05},
    };
}

// The MPEG-4 block against High Definition TV: 512000..30000000 bit/s, peak 30000000, VBV 2097152, MV 1024.
std::vector<VerifyRow> Mpeg4Rows() {
    // The signedness of the fields matters in these rows: a peak of -1 passes and is kept, whereas
    // 0xFFFFFFFF in the unsigned vector range counts as far too large and is cut to 1024.
    const auto m4 = &Fields::mpeg4;
    return {
        {"the lowest bit rate", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwBitRate, 512000), 0, 0,
         Get(m4, &OLE_IVRA_PARAMS::dwBitRate), 512000},
        {"a bit rate below the device's", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwBitRate, 511999), 0, 0x1,
         Get(m4, &OLE_IVRA_PARAMS::dwBitRate), 512000},
        {"a bit rate above the device's", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwBitRate, 30000001), 0, 0x1,
         Get(m4, &OLE_IVRA_PARAMS::dwBitRate), 30000000},
        {"the highest peak", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwPeakBitRate, 30000000), 0, 0,
         Get(m4, &OLE_IVRA_PARAMS::dwPeakBitRate), 30000000},
        {"a peak above the device's", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwPeakBitRate, 30000001), 0, 0x2,
         Get(m4, &OLE_IVRA_PARAMS::dwPeakBitRate), 30000000},
        {"no peak", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwPeakBitRate, -1), 0, 0,
         Get(m4, &OLE_IVRA_PARAMS::dwPeakBitRate), -1},
        {"a VBV buffer above the device's", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::sdwVbvBufSize, 2097153), 0, 0x4,
         Get(m4, &OLE_IVRA_PARAMS::sdwVbvBufSize), 2097152},
        {"the largest vector range", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwMaxMvRange, 1024u), 0, 0,
         Get(m4, &OLE_IVRA_PARAMS::dwMaxMvRange), 1024},
        {"a vector range above the device's", kHighDefinition, Set(m4, &OLE_IVRA_PARAMS::dwMaxMvRange, 1025u), 0, 0x8,
         Get(m4, &OLE_IVRA_PARAMS::dwMaxMvRange), 1024},
        {"a vector range that is negative as a signed number", kHighDefinition,
         Set(m4, &OLE_IVRA_PARAMS::dwMaxMvRange, 0xFFFFFFFFu), 0, 0x8, Get(m4, &OLE_IVRA_PARAMS::dwMaxMvRange), 1024},
    };
}

// The H.264 block against HDTV - AVC: 512000..16000000 bit/s, GOP 300, 4 references, 16 B references, 0..3
// consecutive B pictures, vector range 256.
std::vector<VerifyRow> AvcRows() {
    // Only the last row needs the MPEG-4 block. The low bits mean other things than in the MPEG-4
    // rows: 0x2 is the vector range here and the peak there, 0x4 the GOP length here and the VBV
    // buffer there.
    const auto m4 = &Fields::mpeg4;
    const auto avc = &Fields::avc;
    return {
        {"the highest H.264 bit rate", kHighDefinitionAvc, Set(avc, &orbu_params::nBitRate, 16000000), 0, 0,
         Get(avc, &orbu_params::nBitRate), 16000000},
        {"an H.264 bit rate below the device's", kHighDefinitionAvc, Set(avc, &orbu_params::nBitRate, 511999), 0, 0x1,
         Get(avc, &orbu_params::nBitRate), 512000},
        {"an H.264 bit rate above the device's", kHighDefinitionAvc, Set(avc, &orbu_params::nBitRate, 16000001), 0, 0x1,
         Get(avc, &orbu_params::nBitRate), 16000000},
        {"the longest GOP", kHighDefinitionAvc, Set(avc, &orbu_params::nMaxGopSize, 300), 0, 0,
         Get(avc, &orbu_params::nMaxGopSize), 300},
        {"a GOP longer than the device's", kHighDefinitionAvc, Set(avc, &orbu_params::nMaxGopSize, 301), 0, 0x4,
         Get(avc, &orbu_params::nMaxGopSize), 300},
        {"a negative GOP, compared as a signed number", kHighDefinitionAvc, Set(avc, &orbu_params::nMaxGopSize, -1), 0,
         0, Get(avc, &orbu_params::nMaxGopSize), -1},
        {"more references than the device's", kHighDefinitionAvc, Set(avc, &orbu_params::nMaxReferenceFrames, 5), 0,
         0x8, Get(avc, &orbu_params::nMaxReferenceFrames), 4},
        {"more B references than the device's", kHighDefinitionAvc, Set(avc, &orbu_params::nMaxBReferenceFrames, 17), 0,
         0x10, Get(avc, &orbu_params::nMaxBReferenceFrames), 16},
        {"fewer consecutive B pictures than the device's least", kHighDefinitionAvc,
         Set(avc, &orbu_params::nMinConsecutiveBFrames, -1), 0, 0x20, Get(avc, &orbu_params::nMinConsecutiveBFrames),
         0},
        {"more consecutive B pictures than the device's", kHighDefinitionAvc,
         Set(avc, &orbu_params::nMaxConsecutiveBFrames, 4), 0, 0x40, Get(avc, &orbu_params::nMaxConsecutiveBFrames), 3},
        {"an H.264 vector range above the device's", kHighDefinitionAvc, Set(avc, &orbu_params::nMaxMotionRange, 257),
         0, 0x2, Get(avc, &orbu_params::nMaxMotionRange), 256},
        // Any value of bH264 but 0 makes verification check the H.264 block, and only it.
        {"an H.264 flag of 2", kHighDefinitionAvc,
         [](Fields& f, IProfilePreprocessor*) {
             f.avc.nBitRate = 1;
             // Both blocks get a bad bit rate, and either would give 0x1, so the flag alone cannot
             // tell them apart. The proof is that this field is still 1 after VerifyEx.
             f.mpeg4.dwBitRate = 1;
             f.limits.permisions.bH264 = 2;
         },
         0, 0x1, Get(m4, &OLE_IVRA_PARAMS::dwBitRate), 1},
    };
}

// Turns each table entry into two rows, one with the permission granted and one with it refused;
// twelve entries make 24 rows.
std::vector<VerifyRow> ToolRows() {
    std::vector<VerifyRow> rows;
    // A coding tool passes on a device that allows it and fails, and is cleared, on one that does not.
    const struct {
        // enc_flags is the bit in the encoder's flags, permission the limit that governs it, and
        // bit the codec flag reported on refusal. The three resync marker bits share one
        // permission and one codec flag.
        DWORD enc_flags;
        BOOL VideoConstraints::*permission;
        DWORD bit;
    } tools[] = {
        {0x2, &VideoConstraints::bMPEGQuantization, 0x10},
        {0x20, &VideoConstraints::bQuarterPixel, 0x20},
        {0x8, &VideoConstraints::bBVOP, 0x40},
        {0x10, &VideoConstraints::b4MV, 0x80},
        {0x800, &VideoConstraints::bPVOP, 0x100},
        {0x1000, &VideoConstraints::bSPED, 0x200},
        {0x2000, &VideoConstraints::bUMV, 0x400},
        {0x80000, &VideoConstraints::bGMC, 0x800},
        {0x8000, &VideoConstraints::bInterlace, 0x1000},
        {0x80, &VideoConstraints::bResyncMarkers, 0x2000},
        {0x100, &VideoConstraints::bResyncMarkers, 0x2000},
        {0x200, &VideoConstraints::bResyncMarkers, 0x2000},
    };
    for (const auto& tool : tools) {
        for (BOOL allowed : {TRUE, FALSE}) {
            // The name shows the flag in decimal, so a failure for 0x80000 is traced as "MPEG-4
            // tool 524288".
            rows.push_back(
                {"MPEG-4 tool " + std::to_string(tool.enc_flags) + (allowed ? " allowed" : " refused"), kHighDefinition,
                 [=](Fields& f, IProfilePreprocessor*) {
                     // The bit is added to the flags the template already has, so the other tools
                     // of the template must stay allowed for the row to isolate its own.
                     f.mpeg4.dwEncFlag |= tool.enc_flags;
                     f.limits.video.*tool.permission = allowed;
                 },
                 0, allowed ? 0 : tool.bit,
                 [=](const Fields& f, IProfilePreprocessor*) {
                     // 0x380 is 0x80, 0x100 and 0x200 together. Reading all three shows that a
                     // refusal leaves none of them set, and that an allowed row keeps its own bit
                     // and no other of the three.
                     return double(f.mpeg4.dwEncFlag &
                                   (tool.enc_flags == 0x80 || tool.enc_flags == 0x100 || tool.enc_flags == 0x200
                                        ? 0x380u
                                        : tool.enc_flags));
                 },
                 double(allowed ? tool.enc_flags : 0)});
        }
    }

    return rows;
}

std::vector<VerifyRow> FeatureRows() {
    std::vector<VerifyRow> rows;
    // The feature bits have gaps (0x20 is followed by 0x100), but the codec flags run without one
    // from 0x80 to 0x400000, so neither can be computed from the other by a fixed shift and the
    // table pairs them.
    const struct {
        DWORD feature;
        BOOL AvcFeaturePermissions::*permission;
        DWORD bit;
    } features[] = {
        {0x1, &AvcFeaturePermissions::bFeature0, 0x80},
        {0x2, &AvcFeaturePermissions::bFeature1, 0x100},
        {0x4, &AvcFeaturePermissions::bFeature2, 0x200},
        {0x8, &AvcFeaturePermissions::bFeature3, 0x400},
        {0x10, &AvcFeaturePermissions::bFeature4, 0x800},
        {0x20, &AvcFeaturePermissions::bFeature5, 0x1000},
        {0x100, &AvcFeaturePermissions::bFeature8, 0x2000},
        {0x200, &AvcFeaturePermissions::bFeature9, 0x4000},
        {0x1000, &AvcFeaturePermissions::bFeature12, 0x8000},
        {0x2000, &AvcFeaturePermissions::bFeature13, 0x10000},
        {0x4000, &AvcFeaturePermissions::bFeature14, 0x20000},
        {0x10000, &AvcFeaturePermissions::bFeature16, 0x40000},
        {0x20000, &AvcFeaturePermissions::bFeature17, 0x80000},
        {0x40000, &AvcFeaturePermissions::bFeature18, 0x100000},
        {0x100000, &AvcFeaturePermissions::bFeature20, 0x200000},
        {0x200000, &AvcFeaturePermissions::bFeature21, 0x400000},
    };
    for (const auto& feature : features) {
        // Feature 0x10, for example, gives one row that expects no flags and a final value of 16,
        // and one that expects 0x800 and a final value of 0.
        for (BOOL allowed : {TRUE, FALSE}) {
            rows.push_back(
                {"H.264 feature " + std::to_string(feature.feature) + (allowed ? " allowed" : " refused"),
                 kHighDefinitionAvc,
                 [=](Fields& f, IProfilePreprocessor*) {
                     f.avc.Feature |= feature.feature;
                     f.limits.avc.features.*feature.permission = allowed;
                 },
                 0, allowed ? 0 : feature.bit,
                 [=](const Fields& f, IProfilePreprocessor*) { return double(f.avc.Feature & feature.feature); },
                 double(allowed ? feature.feature : 0)});
        }
    }
    return rows;
}

// Joins the rows of all the builders. A new builder has to be added to the list here, and must
// have the same signature, because the list deduces a single function pointer type.
std::vector<VerifyRow> VerifyRows() {
    std::vector<VerifyRow> rows;
    for (auto part : {PreprocessorRows, Mpeg4Rows, AvcRows, ToolRows, FeatureRows}) {
        std::vector<VerifyRow> more = part();
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

// Each row breaks one check of a profile that passes every other: Verify reports exactly its bit and changes
// nothing, VerifyEx reports the same and corrects the row's field, after which the profile passes.
TEST(Verify, ReportsAndRepairsEachCheckOnItsOwn) {
    for (const VerifyRow& row : VerifyRows()) {
        SCOPED_TRACE(row.what);
        // Each row gets its own profile, so a repair made for one cannot hide or cause a failure
        // in the next.
        ComPtr<IProfile> profile = test::TemplateProfile(row.base);
        auto preprocessor = As<IProfilePreprocessor>(profile.Get(), IID_IProfilePreprocessor);
        Fields fields = Read(profile.Get());
        // The snapshot has to be read before the edit, since an edit such as FrameRate looks up
        // the limits in it, and written back afterwards to take effect.
        row.edit(fields, preprocessor.Get());
        Write(profile.Get(), fields);
        const bool fails = row.preprocessor_flags || row.codec_flags;

        VerifyResult checked = Check(profile.Get(), fails ? S_FALSE : S_OK);
        EXPECT_EQ(0u, checked.dwReserved);
        EXPECT_EQ(row.preprocessor_flags, checked.dwPreprocessorFlags);
        EXPECT_EQ(row.codec_flags, checked.dwCodecFlags);
        const double before = row.field(fields, preprocessor.Get());
        // For a block field this compares the edited snapshot with what the profile returns after
        // Verify, so it shows both that the edit was stored and that Verify left it alone.
        EXPECT_EQ(before, row.field(Read(profile.Get()), preprocessor.Get()));

        VerifyResult repaired = Check(profile.Get(), fails ? S_FALSE : S_OK, true);
        EXPECT_EQ(row.preprocessor_flags, repaired.dwPreprocessorFlags);
        EXPECT_EQ(row.codec_flags, repaired.dwCodecFlags);
        // Needs a new Read, because the earlier snapshot still holds the value from before the
        // repair.
        EXPECT_EQ(row.repaired, row.field(Read(profile.Get()), preprocessor.Get()));
        // Only a resize that is off cannot be repaired.
        const bool resize_off = preprocessor->IsAutoEnabled() == S_FALSE && preprocessor->IsResizeEnabled() == S_FALSE;
        Check(profile.Get(), resize_off ? S_FALSE : S_OK);
    }
}

}  // namespace
