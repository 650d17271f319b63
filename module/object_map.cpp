#include "module/object_map.h"

#include "resources/resource.h"
#include "resources/type_library.h"

// One line per class: its implementation, its coclass, the coclass's name and its registration script.
const platform::ClassEntry kObjectMap[] = {
    platform::kEndOfObjectMap,
};
