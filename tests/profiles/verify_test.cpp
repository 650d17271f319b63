// Verification against the device limits: the templates as shipped, each kind of row, and its repairs.
#include <cstring>
#include <functional>

#include "tests/profiles/registered_module.h"

namespace {

using test::As;
using test::ComPtr;

constexpr LONG kMobile = 0, kPortable = 1, kStandard = 2, kMobileAvc = 5;

struct Mpeg4Edit {
    ComPtr<IProfile> profile;
    OLE_IVRA_PARAMS params;

    explicit Mpeg4Edit(IProfile* p) : profile(p) {
        LONG* block = nullptr;
        p->get_params(&block);
        std::memcpy(&params, block, sizeof params);
        CoTaskMemFree(block);
    }
    void Store() { profile->put_params(reinterpret_cast<LONG*>(&params)); }
};

VerifyResult Check(IProfile* profile, HRESULT expected, bool repair = false) {
    VerifyResult result = {};
    auto verify = As<IProfileVerify>(profile, IID_IProfileVerify);
    EXPECT_EQ(expected, repair ? verify->VerifyEx(&result) : verify->Verify(&result));
    EXPECT_EQ(16u, result.cbSize);
    return result;
}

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
    ASSERT_EQ(15, count);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IProfile> profile;
        profiles->get_Profile(i, profile.GetAddressOf());
        const std::wstring name = test::NameOf(profile.Get());
        // Their vector range exceeds the device's, and the PSP's peak its instantaneous rate.
        DWORD expected = name == L"Sony HMP series" || name == L"Memory Stick Video" ? 0x8
                         : name == L"Memory Stick Video (PSP)"                       ? 0xA
                                                                                     : 0;
        VerifyResult result = Check(profile.Get(), expected ? S_FALSE : S_OK);
        EXPECT_EQ(0u, result.dwPreprocessorFlags) << testing::PrintToString(name);
        EXPECT_EQ(expected, result.dwCodecFlags) << testing::PrintToString(name);
    }
}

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
             e.params.dwEncFlag |= ASP_ENC_GMC_INSIDE_ONLY;
             e.Store();
         },
         0, 0x800, [](IProfile* p) { EXPECT_EQ(ASP_ENC_DEFAULT, Mpeg4Edit(p).params.dwEncFlag); }},
        {"a bit rate below the device's", kPortable,
         [](IProfile* p) {
             Mpeg4Edit e(p);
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
             EXPECT_EQ(720, w);
             EXPECT_EQ(100, h);
         }},
        {"a frame rate above a device without a default rate", kStandard,
         [](IProfile* p) {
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
             EXPECT_EQ(15.0, rate);
         }},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IProfile> profile = test::TemplateProfile(c.template_index);
        c.edit(profile.Get());
        VerifyResult checked = Check(profile.Get(), S_FALSE);
        EXPECT_EQ(c.preprocessor_flags, checked.dwPreprocessorFlags);
        EXPECT_EQ(c.codec_flags, checked.dwCodecFlags);
        // Verify changes nothing; VerifyEx reports the same and repairs.
        VerifyResult repaired = Check(profile.Get(), S_FALSE, true);
        EXPECT_EQ(checked.dwCodecFlags, repaired.dwCodecFlags);
        c.after_repair(profile.Get());
    }
}

TEST(Verify, CannotRepairAResizeThatIsOff) {
    ComPtr<IProfile> profile = test::TemplateProfile(kMobile);
    As<IProfilePreprocessor>(profile.Get(), IID_IProfilePreprocessor)->EnableAuto(FALSE);
    EXPECT_EQ(0x4u, Check(profile.Get(), S_FALSE, true).dwPreprocessorFlags);
    EXPECT_EQ(0x4u, Check(profile.Get(), S_FALSE).dwPreprocessorFlags);
}

TEST(Verify, LeavesProfilesOfTypeSevenAndTheirRecordAlone) {
    ComPtr<IProfile> profile = test::TemplateProfile(kPortable);
    Mpeg4Edit e(profile.Get());
    e.params.dwBitRate = 1;
    e.Store();
    profile->put_type(7);
    auto verify = As<IProfileVerify>(profile.Get(), IID_IProfileVerify);
    VerifyResult record = {1, 2, 3, 4};
    EXPECT_EQ(S_OK, verify->VerifyEx(&record));
    EXPECT_EQ(1u, record.cbSize);
    EXPECT_EQ(4u, record.dwCodecFlags);
    EXPECT_EQ(E_POINTER, verify->Verify(nullptr));
}

}  // namespace
