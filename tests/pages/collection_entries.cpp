#include "tests/pages/collection_entries.h"

#include <gtest/gtest.h>

#include "profiles/profile_interfaces.h"

namespace test {

CollectionEntry FirstEntryWhere(const std::function<bool(const ConstraintsBlock&)>& wanted) {
    platform::ComPtr<IEnumProfiles> collection;
    EXPECT_EQ(S_OK, CoCreateInstance(CLSID_EnumProfiles, nullptr, CLSCTX_INPROC_SERVER, IID_IEnumProfiles,
                                     reinterpret_cast<void**>(collection.GetAddressOf())));
    LONG count = 0;
    if (collection) collection->get_count(&count);
    for (LONG index = 0; index < count; ++index) {
        platform::ComPtr<IProfile> profile;
        collection->get_Profile(index, profile.GetAddressOf());
        platform::ComPtr<IProfileConstraints> limits;
        profile->QueryInterface(IID_IProfileConstraints, reinterpret_cast<void**>(limits.GetAddressOf()));
        ConstraintsBlock block{};
        if (limits) limits->GetConstraints(&block);
        if (wanted(block)) return {index, profile};
    }
    ADD_FAILURE() << "no template has such limits";
    return {};
}

}  // namespace test
