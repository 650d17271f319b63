// The built-in templates as a fresh collection lists them, found by their device limits; and a collection whose
// entries cannot all be read, in place of the one that a page creates for itself.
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

// While it lives, every collection created on this thread's apartment is a fresh one of the module in which entry
// `unreadable` answers E_FAIL to get_Profile and entry `nameless` is a profile that answers E_FAIL to get_name.
class CollectionWithBadEntries {
public:
    CollectionWithBadEntries(LONG unreadable, LONG nameless);
    ~CollectionWithBadEntries();
    CollectionWithBadEntries(const CollectionWithBadEntries&) = delete;
    CollectionWithBadEntries& operator=(const CollectionWithBadEntries&) = delete;

private:
    platform::ComPtr<IClassFactory> m_factory;
    DWORD m_cookie = 0;
};

}  // namespace test
