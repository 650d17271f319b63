/*
 * Keeps one profile's settings in `data` and serves them in two ways: directly through the methods
 * here, and through part objects that QueryOtherInterface hands out. Most puts store what they are
 * given; the caps pair goes by index through a table of fields and converts first. Clone creates a
 * second object and feeds it this one's settings through its interfaces, limits first. Default
 * applies the first template of the profile's type and then restores name, description and
 * identifier.
 */
#include "profiles/profile.h"

#include <cstring>
#include <utility>

#include "module/log/check_hresult.h"
#include "platform/task_memory.h"
#include "profiles/profile_access.h"
#include "profiles/template_list.h"

namespace {

// Handed to CheckHResult with the result of Clone's CoCreateInstance; as fixed literals they do
// not follow edits to the file.
constexpr char kSourceFile[] = ".\\Profile.cpp";
constexpr int kCloneLine = 317;

// A custom type is stored as the first template's.
constexpr LONG kFirstType = PROFILE_TYPE_MOBILE;

HRESULT CopyText(const platform::Bstr& text, BSTR* out) {
    if (!out) return E_POINTER;
    return platform::Guard([&] {
        *out = text.Copy();
        return S_OK;
    });
}

// A copy of the caller's text; a null text leaves the field null.
HRESULT KeepText(platform::Bstr& text, BSTR value) {
    return platform::Guard([&] {
        // The copy is complete before the field changes, so running out of memory keeps the old
        // text. The length comes from SysStringLen, so null characters inside the text survive.
        platform::Bstr copy;
        if (value) {
            copy = platform::Bstr::Attach(SysAllocStringLen(value, SysStringLen(value)));
            if (!copy) return E_OUTOFMEMORY;
        }
        text = std::move(copy);
        return S_OK;
    });
}

// The cast folds both ends into one test: -1 becomes 4294967295 and fails just as PREPROC_AUTO + 1
// does, while PREPROC_AUTO, the last index, passes.
bool IsCapsIndex(tagPREPROC_CAPS index) { return unsigned(index) < unsigned(kCapsCount); }

}  // namespace

// The casts matter because the result is a void pointer: it must address the very interface whose
// table the caller will use. The parts are members, so the pointers live as long as the profile.
void* CProfile::QueryOtherInterface(REFIID iid) {
    if (iid == IID_IProfileFormatQuery) return static_cast<IProfileFormatQuery*>(&m_format_query);
    if (iid == IID_IProfilePreprocessor || iid == IID_IProfilePreprocessorAlias1 ||
        iid == IID_IProfilePreprocessorAlias2)
        return static_cast<IProfilePreprocessor*>(&m_preprocessor);
    if (iid == IID_IProfileAutoResize) return static_cast<IProfileAutoResize*>(&m_auto_resize);
    if (iid == IID_IProfileConstraints) return static_cast<IProfileConstraints*>(&m_constraints);
    if (iid == IID_IProfileEncoderParams) return static_cast<IProfileEncoderParams*>(&m_encoder_params);
    if (iid == IID_IProfileMpeg4Params) return static_cast<IProfileMpeg4Params*>(&m_mpeg4_params);
    if (iid == IID_IProfileVerify) return static_cast<IProfileVerify*>(&m_verify);
    return nullptr;
}

STDMETHODIMP CProfile::get_params(OLE_IVRA_PARAMS_PTR* block) {
    if (!block) return E_POINTER;
    // The caller gets a copy in memory of its own to free, so changing it does not alter the
    // profile. *block is written only after the allocation has succeeded.
    auto copy = platform::AllocateTaskMemory<OLE_IVRA_PARAMS>();
    if (!copy) return E_OUTOFMEMORY;
    *copy = data.mpeg4;
    *block = reinterpret_cast<LONG*>(copy.release());
    return S_OK;
}

// The caller's size word is not looked at: the block is taken whole.
STDMETHODIMP CProfile::put_params(OLE_IVRA_PARAMS_PTR block) {
    if (!block) return E_POINTER;
    std::memcpy(&data.mpeg4, block, sizeof(OLE_IVRA_PARAMS));
    return S_OK;
}

STDMETHODIMP CProfile::get_name(BSTR* name) { return CopyText(data.name, name); }
STDMETHODIMP CProfile::put_name(BSTR name) { return KeepText(data.name, name); }
STDMETHODIMP CProfile::get_description(BSTR* description) { return CopyText(data.description, description); }
STDMETHODIMP CProfile::put_description(BSTR description) { return KeepText(data.description, description); }
STDMETHODIMP CProfile::get_read_only(VARIANT_BOOL* read_only) { return Read(read_only, data.read_only); }

STDMETHODIMP CProfile::put_read_only(VARIANT_BOOL read_only) {
    // Just a stored flag: the other put methods of this class do not consult it.
    data.read_only = read_only;
    return S_OK;
}

STDMETHODIMP CProfile::get_unique_id(GUID* id) { return Read(id, data.unique_id); }

STDMETHODIMP CProfile::put_unique_id(GUID id) {
    data.unique_id = id;
    return S_OK;
}

// The out-argument is written over without being freed.
STDMETHODIMP CProfile::get_caps(tagPREPROC_CAPS index, VARIANT* value) {
    if (!value) return E_POINTER;
    if (!IsCapsIndex(index)) return E_INVALIDARG;
    *value = CapsValue(data.preprocessor, index);
    return S_OK;
}

// The value is converted to the field's type; one that does not convert is refused and the field keeps its value.
STDMETHODIMP CProfile::put_caps(tagPREPROC_CAPS index, VARIANT value) {
    if (!IsCapsIndex(index)) return E_INVALIDARG;
    VARIANT converted;
    VariantInit(&converted);
    // The target type is VT_I2 for a switch, not VT_BOOL, so numbers arrive as they are:
    // VARIANT_TRUE gives -1, but an integer 1 stays 1, which ProfilePreprocessor reads as off. The
    // string "640" for PREPROC_WIDTH becomes the number 640.
    HRESULT result = VariantChangeType(&converted, &value, 0, kCapsFields[index].type);
    if (SUCCEEDED(result)) StoreCaps(data.preprocessor, index, converted);
    VariantClear(&converted);
    return result;
}

STDMETHODIMP CProfile::get_priority(LONG* priority) { return Read(priority, data.priority); }

STDMETHODIMP CProfile::put_priority(LONG priority) {
    data.priority = priority;
    return S_OK;
}

STDMETHODIMP CProfile::get_nth_pass_file(BSTR* path) { return CopyText(data.nth_pass_file, path); }
STDMETHODIMP CProfile::put_nth_pass_file(BSTR path) { return KeepText(data.nth_pass_file, path); }
STDMETHODIMP CProfile::get_fourCC(LONG* code) { return Read(code, data.fourCC); }

STDMETHODIMP CProfile::put_fourCC(LONG code) {
    data.fourCC = code;
    return S_OK;
}

STDMETHODIMP CProfile::get_type(LONG* type) { return Read(type, data.type); }

STDMETHODIMP CProfile::put_type(LONG type) {
    // After a put of PROFILE_TYPE_CUSTOM, get_type answers PROFILE_TYPE_MOBILE. Any other number
    // is stored unchecked, and Default answers S_FALSE if no template has it.
    data.type = type != PROFILE_TYPE_CUSTOM ? type : kFirstType;
    return S_OK;
}

// The copy is made through COM. Its limits come first, since the codec-bound puts that follow test them.
STDMETHODIMP CProfile::Clone(IUnknown** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    return platform::Guard([&] {
        platform::ComPtr<IProfile> profile;
        HRESULT created = CoCreateInstance(CLSID_Profile, nullptr, CLSCTX_INPROC_SERVER, IID_IProfile,
                                           reinterpret_cast<void**>(profile.GetAddressOf()));
        if (CheckHResult(kSourceFile, kCloneLine, created)) return created;

        if (auto constraints = Query<IProfileConstraints>(profile.Get(), IID_IProfileConstraints))
            constraints->PutConstraints(&data.m_constrains);
        if (auto query = Query<IProfileFormatQuery>(profile.Get(), IID_IProfileFormatQuery)) {
            query->PutCustomMatrices(data.customMatrices);
            query->PutMatrices(data.intraMatrix, data.interMatrix);
        }
        if (auto encoder = Query<IProfileEncoderParams>(profile.Get(), IID_IProfileEncoderParams)) {
            encoder->SetEncoderParam(ENCODER_PARAM_BLOCK, &data.avc);
            encoder->SetEncoderParam(ENCODER_PARAM_EXTRA, &data.avcExtra);
        }
        profile->put_name(data.name.Get());
        profile->put_description(data.description.Get());
        profile->put_read_only(data.read_only);
        OLE_IVRA_PARAMS params = data.mpeg4;
        profile->put_params(reinterpret_cast<LONG*>(&params));
        profile->put_priority(data.priority);
        // The clone takes over the identifier too, replacing its own, so the two profiles share
        // one unique_id.
        profile->put_unique_id(data.unique_id);
        profile->put_nth_pass_file(data.nth_pass_file.Get());
        profile->put_fourCC(data.fourCC);
        profile->put_type(data.type);
        PutAllCaps(profile.Get(), data.preprocessor);
        if (auto preprocessor = Query<IProfilePreprocessor>(profile.Get(), IID_IProfilePreprocessor)) {
            const PreprocessorImage& image = data.preprocessor;
            // The options have no caps index, so PutAllCaps does not cover them and they travel
            // through this interface.
            preprocessor->EnableOption1(image.vbOption1 == VARIANT_TRUE);
            preprocessor->PutOption1Values(image.llOption1);
            preprocessor->EnableOption2(image.vbOption2 == VARIANT_TRUE);
            preprocessor->PutOption3Data(image.bstrOption3);
            preprocessor->PutOption2Values(image.lOption2[0], image.lOption2[1], image.lOption2[2], image.lOption2[3]);
            // The value kept with the frame rate travels too: the filters receive only copies.
            preprocessor->PutFrameRate(image.dFrameRate, image.lFrameRateParam);
        }
        // Adds the reference that the caller will own; `profile` gives up its own on leaving the
        // lambda.
        return profile->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(copy));
    });
}

STDMETHODIMP CProfile::Default() {
    return platform::Guard([&] {
        CTemplateList templates;
        if (data.type == PROFILE_TYPE_CUSTOM) data.type = kFirstType;
        // Set aside because the template is applied to this same object; they are put back after
        // it.
        platform::Bstr name = data.name, description = data.description;
        const GUID id = data.unique_id;
        for (int i = 0; i < templates.Count(); ++i) {
            if (templates[i].type != data.type) continue;
            CreateProfileFromTemplate(templates, i, this);
            data.name = std::move(name);
            data.description = std::move(description);
            data.unique_id = id;
            return S_OK;
        }
        // No template has this type. S_FALSE is still a success code, and apart from a custom type
        // turned into the first one nothing has changed.
        return S_FALSE;
    });
}
