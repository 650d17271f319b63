#include "profiles/template_list.h"

#include <string>

#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/wide_text.h"
#include "profiles/profile_access.h"
#include "profiles/profile_interfaces.h"
#include "profiles/quant_matrices.h"

namespace {

// A record is offered when it names a video codec, or is one of the two Memory Stick types, which are offered even
// without one. A custom record never is.
bool IsOffered(const TemplateRecord& record) {
    const Permissions& codecs = record.constraints.permisions;
    if (record.type == PROFILE_TYPE_CUSTOM) return false;
    return codecs.bH264 || codecs.bMPEG4_SP || codecs.bMPEG4_ASP || record.type == PROFILE_TYPE_MEMORY_STICK_PSP ||
           record.type == PROFILE_TYPE_MEMORY_STICK;
}

}  // namespace

CTemplateList::CTemplateList() { LoadBuiltinTemplates(*this); }

bool LoadBuiltinTemplates(CTemplateList& list) {
    list.m_records.clear();
    for (const TemplateRecord& record : DefaultTemplates)
        if (IsOffered(record)) list.m_records.push_back(record);
    return true;
}

HRESULT CreateProfileFromTemplate(const CTemplateList& list, LONG index, IProfile* profile) {
    if (!profile) return E_POINTER;
    if (index < 0 || index >= list.Count()) return E_INVALIDARG;
    return platform::Guard([&] {
        const TemplateRecord& record = list[index];
        profile->put_unique_id(record.unique_id);
        profile->put_read_only(record.readonly ? VARIANT_TRUE : VARIANT_FALSE);
        profile->put_priority(record.priority);
        profile->put_fourCC(record.fourCC);
        profile->put_type(record.type);
        profile->put_name(platform::Bstr(platform::Widen(record.name, CP_ACP).c_str()).Get());
        profile->put_description(platform::Bstr(platform::Widen(record.description, CP_ACP).c_str()).Get());
        OLE_IVRA_PARAMS params = record.mpeg4Params;
        profile->put_params(reinterpret_cast<LONG*>(&params));
        PutAllCaps(profile, record.preprocessor);
        // The matrices are taken only while the profile is still an MPEG-4 one: the template's limits come later.
        if (auto query = Query<IProfileFormatQuery>(profile, IID_IProfileFormatQuery)) {
            query->PutMatrices(kDefaultIntraMatrix, kDefaultInterMatrix);
            query->PutCustomMatrices(record.bUseCustomQuant);
        }
        if (auto constraints = Query<IProfileConstraints>(profile, IID_IProfileConstraints))
            constraints->PutConstraints(&record.constraints);
        if (auto encoder = Query<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)) {
            encoder->SetEncoderParam(ENCODER_PARAM_BLOCK, &record.avcParams);
            encoder->SetEncoderParam(ENCODER_PARAM_EXTRA, &record.avcExtra);
        }
        return S_OK;
    });
}
