// The classes that the module serves, in the order of registration and lookup.
#pragma once

#include "platform/class_entry.h"

// Ends with platform::kEndOfObjectMap.
extern const platform::ClassEntry kObjectMap[];
