// The 24 sub-pages of the profile editor, in the order in which the editor constructs, creates and destroys them.
#pragma once

#include <windows.h>

#include <array>
#include <memory>

#include "pages/base_property_page.h"
#include "pages/profile_sub_page.h"

enum SubPageIndex : int {
    PAGE_GENERAL,
    PAGE_PREPROCESSOR,
    PAGE_DEINTERLACE,
    PAGE_CROP,
    PAGE_RESIZE,
    PAGE_ASPECT_RATIO,
    PAGE_FRAME_RATE,
    PAGE_ENCODER,
    PAGE_MPEG4_ENCODER,
    PAGE_ENCODING_METHOD,
    PAGE_QUALITY_SPEED,
    PAGE_MPEG4_ADVANCED,
    PAGE_COMPATIBILITY,
    PAGE_KEYFRAMES,
    PAGE_MATRICES,
    PAGE_INTRA_MATRIX,
    PAGE_INTER_MATRIX,
    PAGE_ERROR_RESILIENCE,
    PAGE_AVC_ENCODER,
    PAGE_AVC_RATE_CONTROL,
    PAGE_AVC_INTRO,
    PAGE_AVC_TOOLS,
    PAGE_AVC_GENERAL,
    PAGE_AVC_VISUAL,
    kSubPageCount
};

using SubPages = std::array<std::unique_ptr<CProfileSubPageBase>, kSubPageCount>;

// Every sub-page, each constructed with the page data's address.
SubPages MakeSubPages(CBasePropertyPage* data);
