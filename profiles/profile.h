// Profile: one encoding profile behind the dual IProfile and the seven internal interfaces of its parts.
#pragma once

#include <windows.h>

#include "platform/com_object.h"
#include "profiles/profile_parts.h"
#include "resources/type_library.h"

// ProfileHost, the private base, brings the settings; each part receives the profile as its host,
// so a value stored through one interface is read back through the others.
class CProfile final : public platform::ComObject<CProfile, IProfile>, private ProfileHost {
public:
    CProfile() = default;

    STDMETHODIMP get_params(OLE_IVRA_PARAMS_PTR* block) override;
    STDMETHODIMP put_params(OLE_IVRA_PARAMS_PTR block) override;
    STDMETHODIMP get_name(BSTR* name) override;
    STDMETHODIMP put_name(BSTR name) override;
    STDMETHODIMP get_description(BSTR* description) override;
    STDMETHODIMP put_description(BSTR description) override;
    STDMETHODIMP get_read_only(VARIANT_BOOL* read_only) override;
    STDMETHODIMP put_read_only(VARIANT_BOOL read_only) override;
    STDMETHODIMP get_unique_id(GUID* id) override;
    STDMETHODIMP put_unique_id(GUID id) override;
    STDMETHODIMP get_caps(tagPREPROC_CAPS index, VARIANT* value) override;
    STDMETHODIMP put_caps(tagPREPROC_CAPS index, VARIANT value) override;
    STDMETHODIMP get_priority(LONG* priority) override;
    STDMETHODIMP put_priority(LONG priority) override;
    STDMETHODIMP get_nth_pass_file(BSTR* path) override;
    STDMETHODIMP put_nth_pass_file(BSTR path) override;
    STDMETHODIMP get_fourCC(LONG* code) override;
    STDMETHODIMP put_fourCC(LONG code) override;
    STDMETHODIMP get_type(LONG* type) override;
    STDMETHODIMP put_type(LONG type) override;
    STDMETHODIMP Clone(IUnknown** copy) override;
    STDMETHODIMP Default() override;

private:
    // Answers for the interfaces of the parts; IProfile itself is not among its identifiers.
    void* QueryOtherInterface(REFIID iid) override;
    // COM asks that every interface of an object give the same IUnknown, so the parts need the
    // profile's controlling one, not one of their own.
    IUnknown* Outer() override { return ControllingUnknown(); }

    // Bases are constructed before members, so the host exists when the parts bind to it, and it
    // outlives them on destruction. The conversion of *this to the private base is allowed here,
    // inside the class.
    ProfileFormatQuery m_format_query{*this};
    ProfilePreprocessor m_preprocessor{*this};
    ProfileAutoResize m_auto_resize{*this};
    ProfileConstraints m_constraints{*this};
    ProfileEncoderParams m_encoder_params{*this};
    ProfileMpeg4Params m_mpeg4_params{*this};
    ProfileVerify m_verify{*this};
};
