// Two filters joined by one connection, as the FourCC page walks them: the encoder's output pin "Out" is connected
// to an input pin of a downstream filter whose class identifier the test chooses.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "platform/com_ptr.h"

// The encoder filter of the chain; its downstream filter reports `downstream_class`.
platform::ComPtr<IBaseFilter> MakeFilterChain(REFCLSID downstream_class);
