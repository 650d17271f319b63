// A profile through IProfile and its seven internal tables, as a filter reaches them by identifier and slot.
#include <cstring>

#include "tests/profiles/registered_module.h"

namespace {

using test::As;
using test::ComPtr;
using test::Create;
using test::TemplateProfile;

// List indices of a new collection.
constexpr LONG kMobile = 0, kPortable = 1, kStandard = 2, kMobileAvc = 5, kHighDefinitionAvc = 9;

// Starts from the class itself and not from a template, so the tests see the defaults a bare
// profile is born with.
ComPtr<IProfile> NewProfile() { return Create<IProfile>(CLSID_Profile, IID_IProfile); }

// A failed read is reported and leaves the value VT_EMPTY. The settings asked for here are
// numbers, which own no memory, so the callers never clear the result.
VARIANT Caps(IProfile* profile, tagPREPROC_CAPS index) {
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(S_OK, profile->get_caps(index, &value));
    return value;
}

// Calls slot `slot` of an interface's table by number, as a filter does.
template <class... Arguments>
HRESULT CallSlot(IUnknown* table, int slot, Arguments... arguments) {
    using Method = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, Arguments...);
    // An interface pointer points at an object whose first word is the address of its method
    // table. Slots count from zero and the first three belong to IUnknown. Argument types are
    // deduced from the call without conversion, so a caller must pass exactly what the method
    // takes.
    Method method = (*reinterpret_cast<Method**>(table))[slot];
    return method(table, arguments...);
}

TEST(Profile, StartsWithTheDefaultsOfANewProfile) {
    auto profile = NewProfile();
    LONG type = -1, fourcc = 0;
    VARIANT_BOOL read_only = VARIANT_TRUE;
    GUID id = GUID_NULL;
    BSTR file = nullptr;
    EXPECT_EQ(S_OK, profile->get_type(&type));
    EXPECT_EQ(0, type);
    EXPECT_EQ(S_OK, profile->get_unique_id(&id));
    EXPECT_NE(GUID_NULL, id);
    EXPECT_EQ(L"New Profile", test::NameOf(profile.Get()));
    profile->get_fourCC(&fourcc);
    // Compares the bytes in memory order, which spares the test from spelling the code as a
    // little-endian number.
    EXPECT_EQ(0, std::memcmp(&fourcc, "OBRX", 4));
    profile->get_read_only(&read_only);
    EXPECT_EQ(VARIANT_FALSE, read_only);
    profile->get_nth_pass_file(&file);
    std::wstring path = test::Text(file);
    // The last 16 characters are the backslash and the file name, so the folder may differ between
    // machines.
    EXPECT_EQ(L"\\vexadigital.bin", path.substr(path.size() - 16));

    // The limits of the template that allows the most, which is never offered.
    ConstraintsBlock limits;
    As<IProfileConstraints>(profile.Get(), IID_IProfileConstraints)->GetConstraints(&limits);
    EXPECT_EQ(8192, limits.video.lMaxWidth);
    EXPECT_EQ(2048, limits.avc.lMaxWidth);
    EXPECT_EQ(640000, limits.audio.lcAAC.lMaxBitrateMulti);

    LONG* block = nullptr;
    // The block is a copy allocated for the caller, who frees it with CoTaskMemFree. Its first
    // LONG holds its own size. A failure must stop the test here because the next line reads
    // through the pointer.
    ASSERT_EQ(S_OK, profile->get_params(&block));
    EXPECT_EQ(LONG(sizeof(OLE_IVRA_PARAMS)), block[0]);
    CoTaskMemFree(block);

    // Each setting keeps a type of its own: the switch is a 16-bit integer whose -1 is the numeric
    // value of VARIANT_TRUE, the rate a double.
    VARIANT automatic = Caps(profile.Get(), PREPROC_AUTO), rate = Caps(profile.Get(), PREPROC_FRAME_RATE_VAL);
    EXPECT_EQ(VT_I2, automatic.vt);
    EXPECT_EQ(-1, automatic.iVal);
    EXPECT_EQ(VT_R8, rate.vt);
    EXPECT_EQ(25.0, rate.dblVal);
    VARIANT untouched;
    untouched.vt = VT_I4;
    // The casts force indices that the enumeration does not name, one past the accepted range and
    // one below it; both must be refused before they reach a table.
    EXPECT_EQ(E_INVALIDARG, profile->get_caps(tagPREPROC_CAPS(20), &untouched));
    EXPECT_EQ(E_INVALIDARG, profile->get_caps(tagPREPROC_CAPS(-1), &untouched));
    EXPECT_EQ(E_POINTER, profile->get_name(nullptr));
    EXPECT_EQ(E_POINTER, profile->put_params(nullptr));
}

TEST(Profile, StoresTypeZeroAsOneAndConvertsOrRefusesCaps) {
    auto profile = NewProfile();
    LONG type = 0;
    // Zero can be read from a new profile but cannot be put back: putting it yields 1, while 7 is
    // kept as given.
    profile->put_type(0);
    profile->get_type(&type);
    EXPECT_EQ(1, type);
    profile->put_type(7);
    profile->get_type(&type);
    EXPECT_EQ(7, type);

    // A Boolean is converted to the setting's own type: VARIANT_TRUE arrives as the 16-bit value
    // -1, not as 1.
    VARIANT on;
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    EXPECT_EQ(S_OK, profile->put_caps(PREPROC_CROP, on));
    EXPECT_EQ(-1, Caps(profile.Get(), PREPROC_CROP).iVal);

    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"640");
    EXPECT_EQ(S_OK, profile->put_caps(PREPROC_WIDTH, text));
    // The caller still owns the string after put_caps, so the profile has to convert or copy it
    // during the call.
    SysFreeString(text.bstrVal);
    text.bstrVal = SysAllocString(L"abc");
    // A text that cannot be converted must fail without touching the stored value; the 640 read
    // afterwards comes from the earlier put.
    EXPECT_TRUE(FAILED(profile->put_caps(PREPROC_WIDTH, text)));
    SysFreeString(text.bstrVal);
    EXPECT_EQ(640, Caps(profile.Get(), PREPROC_WIDTH).lVal);
    EXPECT_EQ(E_INVALIDARG, profile->put_caps(tagPREPROC_CAPS(20), on));
}

TEST(Profile, CloneCopiesEveryFieldIntoAnIndependentProfile) {
    auto source = TemplateProfile(kMobile);
    auto preprocessor = As<IProfilePreprocessor>(source.Get(), IID_IProfilePreprocessor);
    ASSERT_TRUE(preprocessor);
    // These values reach the options, the frame rate and a text, so a field forgotten in Clone
    // shows up when the copy is read below.
    preprocessor->PutFrameRate(25.0, 7);
    preprocessor->EnableOption2(TRUE);
    preprocessor->PutOption2Values(1, 2, 3, 4);
    preprocessor->PutOption3Data(L"option three");
    BSTR name = SysAllocString(L"Original");
    source->put_name(name);
    SysFreeString(name);

    ComPtr<IUnknown> copied;
    // Clone hands back a plain IUnknown, and the copy has to be asked for IProfile before use.
    ASSERT_EQ(S_OK, source->Clone(copied.GetAddressOf()));
    auto copy = As<IProfile>(copied.Get(), IID_IProfile);
    ASSERT_TRUE(copy);
    GUID source_id, copy_id;
    source->get_unique_id(&source_id);
    copy->get_unique_id(&copy_id);
    // The copy keeps the identifier of its source, so the identifier alone cannot tell the two
    // apart.
    EXPECT_EQ(source_id, copy_id);
    EXPECT_EQ(L"Original", test::NameOf(copy.Get()));

    auto copied_preprocessor = As<IProfilePreprocessor>(copy.Get(), IID_IProfilePreprocessor);
    double rate = 0;
    LONG param = 0, values[4] = {};
    BSTR option = nullptr;
    copied_preprocessor->GetFrameRate(&rate, &param);
    EXPECT_EQ(25.0, rate);
    EXPECT_EQ(7, param);
    EXPECT_EQ(S_OK, copied_preprocessor->IsOption2Enabled());
    copied_preprocessor->GetOption2Values(&values[0], &values[1], &values[2], &values[3]);
    EXPECT_EQ(4, values[3]);
    EXPECT_EQ(S_OK, copied_preprocessor->GetOption3Data(&option));
    EXPECT_EQ(L"option three", test::Text(option));

    LONG* a = nullptr;
    LONG* b = nullptr;
    source->get_params(&a);
    copy->get_params(&b);
    // Each get_params call returns its own allocation, so the blocks are compared by content over
    // their full size, and both are freed.
    EXPECT_EQ(0, std::memcmp(a, b, sizeof(OLE_IVRA_PARAMS)));
    CoTaskMemFree(a);
    CoTaskMemFree(b);

    // Renaming the copy shows that the two objects do not share their name storage.
    name = SysAllocString(L"Changed");
    copy->put_name(name);
    SysFreeString(name);
    EXPECT_EQ(L"Original", test::NameOf(source.Get()));
    EXPECT_EQ(E_POINTER, source->Clone(nullptr));
}

TEST(Profile, DefaultRestoresItsTemplateButKeepsItsIdentity) {
    auto profile = TemplateProfile(kStandard);
    auto query = As<IProfileFormatQuery>(profile.Get(), IID_IProfileFormatQuery);
    // A bitrate of 123 differs from the template's 780000, so the later read proves that Default
    // really put the value back.
    query->PutBitrate(123);
    BSTR name = SysAllocString(L"Mine");
    profile->put_name(name);
    SysFreeString(name);
    GUID before;
    profile->get_unique_id(&before);

    EXPECT_EQ(S_OK, profile->Default());
    LONG bitrate = 0;
    query->GetBitrate(&bitrate);
    EXPECT_EQ(780000, bitrate);
    EXPECT_EQ(L"Mine", test::NameOf(profile.Get()));
    GUID after;
    profile->get_unique_id(&after);
    EXPECT_EQ(before, after);

    // This profile did not come from the collection, and its type is set by hand. S_FALSE is a
    // success code, so a caller that tests only with FAILED would take the call for a restored
    // profile.
    auto orphan = NewProfile();
    orphan->put_type(7);
    EXPECT_EQ(S_FALSE, As<IProfileVerify>(orphan.Get(), IID_IProfileVerify)->DefaultProfile());
}

// Two interfaces of one object both have a GetBitrate. On an AVC profile the format query answers
// 56000 and the MPEG-4 table answers E_NOTIMPL, so merging the two methods into one body would
// break one of them.
TEST(ProfileInterfaces, KeepSeparateTablesForTheirSharedNames) {
    auto avc = TemplateProfile(kMobileAvc);
    auto query = As<IProfileFormatQuery>(avc.Get(), IID_IProfileFormatQuery);
    auto mpeg4 = As<IProfileMpeg4Params>(avc.Get(), IID_IProfileMpeg4Params);
    ASSERT_TRUE(query && mpeg4);
    LONG bitrate = 0;
    EXPECT_EQ(S_OK, query->GetBitrate(&bitrate));
    EXPECT_EQ(56000, bitrate);
    EXPECT_EQ(E_NOTIMPL, mpeg4->GetBitrate(&bitrate));

    // The last slot of each table, called by number.
    LONG count = 0;
    AudioFormatEntry* formats = nullptr;
    // Slot 21 is the nineteenth method after the three of IUnknown. A method added or removed
    // before it moves this slot, and a filter that calls by number would land in the wrong one.
    EXPECT_EQ(S_OK, CallSlot(query.Get(), 21, &count, &formats));
    EXPECT_GT(count, 0);
    CoTaskMemFree(formats);
    EXPECT_EQ(E_NOTIMPL, CallSlot(mpeg4.Get(), 22, Mpeg4ExtRc{}));

    IUnknown* preprocessors[3] = {};
    const IID* ids[3] = {&IID_IProfilePreprocessor, &IID_IProfilePreprocessorAlias1, &IID_IProfilePreprocessorAlias2};
    // The alias identifiers must return the very same pointer as the main one, not a second table.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, avc->QueryInterface(*ids[i], reinterpret_cast<void**>(&preprocessors[i])));
    EXPECT_EQ(preprocessors[0], preprocessors[1]);
    EXPECT_EQ(preprocessors[0], preprocessors[2]);
    // Slot 40 stores a text and slot 39 reads it back, so the pair also proves the order of the
    // last two entries.
    EXPECT_EQ(S_OK, CallSlot(preprocessors[0], 40, L"last slot"));
    BSTR text = nullptr;
    EXPECT_EQ(S_OK, CallSlot(preprocessors[0], 39, &text));
    EXPECT_EQ(L"last slot", test::Text(text));
    // QueryInterface added a reference for each of the three pointers, equal or not, so each needs
    // its own Release.
    for (IUnknown* p : preprocessors) p->Release();

    auto simple = TemplateProfile(kMobile);
    auto simple_mpeg4 = As<IProfileMpeg4Params>(simple.Get(), IID_IProfileMpeg4Params);
    Mpeg4ExtRc rc{.dwMinGop = 7, .dwMaxGop = 70, .dwTotalFrameNb = 9};
    // The structure travels by value, as the method declares it. The same slot that refused the
    // AVC profile accepts it here, and GetExtRc must return the stored numbers.
    EXPECT_EQ(S_OK, CallSlot(simple_mpeg4.Get(), 22, rc));
    Mpeg4ExtRc back{};
    EXPECT_EQ(S_OK, simple_mpeg4->GetExtRc(&back));
    EXPECT_EQ(70u, back.dwMaxGop);
    EXPECT_EQ(9u, back.dwTotalFrameNb);
    EXPECT_EQ(S_OK, CallSlot(As<IProfileVerify>(simple.Get(), IID_IProfileVerify).Get(), 5));
}

TEST(ProfileInterfaces, AnswerByTheCodecOfTheLimits) {
    auto avc = TemplateProfile(kMobileAvc);
    auto query = As<IProfileFormatQuery>(avc.Get(), IID_IProfileFormatQuery);
    DWORD flags = 0;
    LONG mask = 0;
    BYTE intra[64], inter[64];
    // Matrices, the Q flag and the block check answer S_FALSE on an AVC profile, which means not
    // applicable rather than failed.
    EXPECT_EQ(S_FALSE, query->HasCustomMatrices());
    EXPECT_EQ(S_FALSE, query->GetMatrices(intra, inter));
    EXPECT_EQ(S_FALSE, query->GetQFlag(&flags));
    EXPECT_EQ(S_FALSE, query->ValidateParams(&mask));
    LONG mode = 0;
    // The two interfaces number the rate modes differently: 3 put through the query reads back as
    // 2 there, while the encoder parameters below still show 3.
    query->PutRateMode(3);
    query->GetRateMode(&mode);
    EXPECT_EQ(2, mode);

    auto encoder = As<IProfileEncoderParams>(avc.Get(), IID_IProfileEncoderParams);
    LONG nine = 9;
    // The refused 9 comes back as S_FALSE, not as an error, and the mode read next must still be
    // 3.
    EXPECT_EQ(S_FALSE, encoder->SetEncoderParam(ENCODER_PARAM_RATE_MODE, &nine));
    EXPECT_EQ(S_OK, encoder->GetEncoderParam(ENCODER_PARAM_RATE_MODE, &mode));
    EXPECT_EQ(3, mode);
    orbu_params block{};
    EXPECT_EQ(S_OK, encoder->GetEncoderParam(ENCODER_PARAM_BLOCK, &block));
    // One byte short of the real structure is enough for a refusal, so the size has to match and
    // not merely be positive.
    block.nSize = int32_t(sizeof(orbu_params)) - 1;
    EXPECT_EQ(E_INVALIDARG, encoder->SetEncoderParam(ENCODER_PARAM_BLOCK, &block));
    EXPECT_EQ(E_INVALIDARG, encoder->SetEncoderParam(4, &nine));
    EXPECT_EQ(E_NOTIMPL, encoder->SetEncoderParam(-1, &nine));
    // The null pointer is reported even with index 4, for which SetEncoderParam answers
    // E_INVALIDARG.
    EXPECT_EQ(E_POINTER, encoder->GetEncoderParam(4, nullptr));

    // bH264 of 2 names no codec.
    ConstraintsBlock limits;
    auto constraints = As<IProfileConstraints>(avc.Get(), IID_IProfileConstraints);
    constraints->GetConstraints(&limits);
    // The codec is taken from the limits at the time of each call. Once they are changed, the
    // interface pointers obtained earlier answer differently: E_FAIL from the query and E_NOTIMPL
    // from the encoder parameters.
    limits.permisions.bH264 = 2;
    constraints->PutConstraints(&limits);
    LONG bitrate = 0;
    EXPECT_EQ(E_FAIL, query->GetBitrate(&bitrate));
    EXPECT_EQ(E_NOTIMPL, encoder->GetEncoderParam(ENCODER_PARAM_BITRATE, &bitrate));
}

TEST(ProfileInterfaces, ValidateTheMpeg4BlockInPlace) {
    // The templates ask for a first pass without a statistics callback: the check refuses the block.
    auto mobile = TemplateProfile(kMobile);
    auto query = As<IProfileFormatQuery>(mobile.Get(), IID_IProfileFormatQuery);
    LONG corrected = 0;
    EXPECT_EQ(S_FALSE, query->ValidateParams(&corrected));
    // A refused block sets every bit of the mask, so -1 is no list of corrected fields; read the
    // result code first.
    EXPECT_EQ(-1, corrected);
    EXPECT_EQ(E_POINTER, query->ValidateParams(nullptr));

    // In a one-pass mode it corrects what lies out of range, in the profile's own block.
    query->PutRateMode(ASP_RC_VBR);
    LONG* block = nullptr;
    mobile->get_params(&block);
    // The block from get_params is a copy: an edit counts only after put_params, and the copy is
    // then freed.
    reinterpret_cast<OLE_IVRA_PARAMS*>(block)->dwQuant = 99;
    mobile->put_params(block);
    CoTaskMemFree(block);
    EXPECT_EQ(S_OK, query->ValidateParams(&corrected));
    EXPECT_NE(0, corrected & ASP_FIXED_QUANTIZERS);
    mobile->get_params(&block);
    // The quantizer of 99 is brought down to 31, the top of the MPEG-4 range. The block is fetched
    // anew because the correction happens in the profile and not in the earlier copy.
    EXPECT_EQ(31, reinterpret_cast<OLE_IVRA_PARAMS*>(block)->dwQuant);
    CoTaskMemFree(block);
}

TEST(ProfileInterfaces, RefuseBadBuffersAndOutOfRangeSizes) {
    auto profile = TemplateProfile(kPortable);
    auto mpeg4 = As<IProfileMpeg4Params>(profile.Get(), IID_IProfileMpeg4Params);
    char buffer[10] = "untouched";
    // A size of zero leaves no room even for the terminator, so nothing may be written.
    EXPECT_EQ(E_INVALIDARG, mpeg4->GetNthPassFile(buffer, 0));
    EXPECT_STREQ("untouched", buffer);
    EXPECT_EQ(S_OK, mpeg4->PutNthPassFile("c:\\a\\longer\\statistics.bin"));
    // Ten bytes hold nine characters and the terminator. The longer path is cut to fit and the
    // call still succeeds, so a caller cannot learn from the result that text was lost.
    EXPECT_EQ(S_OK, mpeg4->GetNthPassFile(buffer, 10));
    EXPECT_STREQ("c:\\a\\long", buffer);
    EXPECT_EQ(E_POINTER, mpeg4->PutParams(nullptr));
    OLE_IVRA_PARAMS params{};
    // The size member acts as a version check: a block that states another size is refused before
    // it can be copied.
    params.dwSize = 200;
    EXPECT_EQ(E_INVALIDARG, mpeg4->PutParams(&params));

    auto preprocessor = As<IProfilePreprocessor>(profile.Get(), IID_IProfilePreprocessor);
    LONG width = 0, height = 0;
    // 8192 is the largest side accepted. The refused sizes after it must leave both stored sides
    // alone, which the read below confirms.
    EXPECT_EQ(S_OK, preprocessor->PutResizeSize(8192, 8192));
    EXPECT_EQ(E_INVALIDARG, preprocessor->PutResizeSize(8193, 16));
    EXPECT_EQ(E_INVALIDARG, preprocessor->PutResizeSize(-1, 16));
    preprocessor->GetResizeSize(&width, &height);
    EXPECT_EQ(8192, width);
    EXPECT_EQ(8192, height);
    // The largest aspect term that is accepted is 255.
    EXPECT_EQ(S_OK, preprocessor->PutAspectRatio(255, 1));
    EXPECT_EQ(E_INVALIDARG, preprocessor->PutAspectRatio(256, 1));
    // EnableCrop takes any non-zero number as yes, here 5. A raw 1 written through put_caps below
    // does not count as enabled, so the two ways of setting the switch are not interchangeable.
    EXPECT_EQ(S_OK, preprocessor->EnableCrop(5));
    EXPECT_EQ(S_OK, preprocessor->IsCropEnabled());
    VARIANT one;
    one.vt = VT_I2;
    one.iVal = 1;
    profile->put_caps(PREPROC_CROP, one);
    EXPECT_EQ(S_FALSE, preprocessor->IsCropEnabled());
    // A caller may pass null for values it does not want.
    EXPECT_EQ(S_OK, preprocessor->GetOption2Values(nullptr, nullptr, nullptr, nullptr));
    BSTR none = SysAllocString(L"stale");
    // Without a stored text the answer is S_FALSE and the output is overwritten with null.
    EXPECT_EQ(S_FALSE, As<IProfilePreprocessor>(NewProfile().Get(), IID_IProfilePreprocessor)->GetOption3Data(&none));
    EXPECT_EQ(nullptr, none);
}

TEST(ProfileInterfaces, OfferOnlyTheAudioFormatsTheDeviceAllows) {
    auto profile = TemplateProfile(kMobile);
    ConstraintsBlock limits;
    auto constraints = As<IProfileConstraints>(profile.Get(), IID_IProfileConstraints);
    constraints->GetConstraints(&limits);
    auto query = As<IProfileFormatQuery>(profile.Get(), IID_IProfileFormatQuery);
    LONG count = -1;
    AudioFormatEntry* formats = nullptr;
    // The list is allocated for the caller. A failure has to end the test here, since the loop
    // reads the entries.
    ASSERT_EQ(S_OK, query->GetAudioFormats(&count, &formats));
    // Mobile: LC-AAC in one or two channels, 12..96 kbit/s, 8000..32000 Hz.
    ASSERT_GT(count, 0);
    for (LONG i = 0; i < count; ++i) {
        EXPECT_EQ(AUDIO_KIND_LC_AAC, formats[i].lKind);
        EXPECT_LE(formats[i].lBitrate, 96);
        EXPECT_LE(formats[i].lSampleRate, 32000);
    }
    CoTaskMemFree(formats);

    // Both AAC permissions go off and the same query is asked again. An empty list is still a
    // success, with a count of zero and a null pointer. The null matters because the variable
    // holds the address freed just above.
    limits.permisions.bLC_AAC = limits.permisions.bHE_AAC = FALSE;
    constraints->PutConstraints(&limits);
    ASSERT_EQ(S_OK, query->GetAudioFormats(&count, &formats));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, formats);
}

// The expected suggestion lists width, height, the two aspect terms and the frame rate.
struct SizeCase {
    LONG template_index, bitrate, width, height, aspect_x, aspect_y, crop_left, crop_right;
    HRESULT result;
    SizeSuggestion expected;
};

// Both sides are multiples of 16 and the ratio is the frame's own, reduced: 1248 by 688 is 78:43.
// The height is the width divided by the display ratio and rounded down, so 1264 at 16:9 gives 711
// and then 704. Pairs such as 23999 and 24000 stand on either side of a step, and a bitrate of
// zero still yields the smallest frame.
TEST(ProfileInterfaces, SuggestASizeForABitrate) {
    const SizeCase cases[] = {
        {kStandard, 100000, 720, 576, 4, 3, 0, 0, S_OK, {144, 96, 3, 2, 0}},
        {kHighDefinitionAvc, 0, 1920, 1080, 16, 9, 0, 0, S_OK, {32, 16, 2, 1, 30}},
        {kHighDefinitionAvc, 23999, 1920, 1080, 16, 9, 0, 0, S_OK, {32, 16, 2, 1, 30}},
        {kHighDefinitionAvc, 24000, 1920, 1080, 16, 9, 0, 0, S_OK, {48, 16, 3, 1, 30}},
        {kHighDefinitionAvc, 6817999, 1920, 1080, 16, 9, 0, 0, S_OK, {1248, 688, 78, 43, 30}},
        {kHighDefinitionAvc, 6818000, 1920, 1080, 16, 9, 0, 0, S_OK, {1264, 704, 79, 44, 30}},
        // Nothing to scale: no answer, and the record stays as it was.
        {kStandard, 100000, 0, 576, 4, 3, 0, 0, E_INVALIDARG, {-1, -1, -1, -1, -1}},
        {kStandard, 100000, 720, 576, 0, 3, 0, 0, E_INVALIDARG, {-1, -1, -1, -1, -1}},
        {kStandard, 100000, 720, 576, 4, 3, 360, 360, E_INVALIDARG, {-1, -1, -1, -1, -1}},
    };
    for (const SizeCase& c : cases) {
        auto query = As<IProfileFormatQuery>(TemplateProfile(c.template_index).Get(), IID_IProfileFormatQuery);
        // With -1 in every member, the refused rows can prove that nothing was written.
        SizeSuggestion size = {-1, -1, -1, -1, -1};
        EXPECT_EQ(c.result, query->GetSizeForBitrate(c.bitrate, c.width, c.height, c.aspect_x, c.aspect_y, 0, 0,
                                                     c.crop_left, c.crop_right, &size))
            << c.bitrate;
        EXPECT_EQ(c.expected.lWidth, size.lWidth) << c.bitrate;
        EXPECT_EQ(c.expected.lHeight, size.lHeight) << c.bitrate;
        EXPECT_EQ(c.expected.lAspectX, size.lAspectX) << c.bitrate;
        EXPECT_EQ(c.expected.lAspectY, size.lAspectY) << c.bitrate;
        EXPECT_EQ(c.expected.dFrameRate, size.dFrameRate) << c.bitrate;
    }
}

}  // namespace
