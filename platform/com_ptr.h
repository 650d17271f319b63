// The owning pointer for COM references: one Release per reference, done by the destructor.
#pragma once

#include <wrl/client.h>

namespace platform {

using Microsoft::WRL::ComPtr;

}  // namespace platform
