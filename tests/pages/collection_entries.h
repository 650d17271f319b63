// The built-in templates as a fresh collection lists them, found by their device limits.
#pragma once

#include <windows.h>

#include <functional>

#include "platform/com_ptr.h"
#include "profiles/profile_records.h"
#include "resources/type_library.h"

namespace test {

struct CollectionEntry {
    LONG index = -1;
    platform::ComPtr<IProfile> profile;
};

// The first entry of a new collection whose limits satisfy `wanted`; a failure of the test when there is none.
CollectionEntry FirstEntryWhere(const std::function<bool(const ConstraintsBlock&)>& wanted);

}  // namespace test
