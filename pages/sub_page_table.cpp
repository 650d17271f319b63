/*
 * Builds the profile editor's full set of sub-pages as an array of owning pointers. MakeSubPages
 * fills the slot of each SubPageIndex value through the Make template, and passes the same data
 * pointer to every page.
 */
#include "pages/sub_page_table.h"

#include "pages/general/encoder_page.h"
#include "pages/general/profile_general_page.h"
#include "pages/h264/avc_encoder_page.h"
#include "pages/h264/avc_general_page.h"
#include "pages/h264/avc_intro_page.h"
#include "pages/h264/avc_rate_control_page.h"
#include "pages/h264/avc_tools_page.h"
#include "pages/h264/avc_visual_page.h"
#include "pages/matrices/inter_matrix_page.h"
#include "pages/matrices/intra_matrix_page.h"
#include "pages/matrices/matrices_page.h"
#include "pages/mpeg4/compatibility_page.h"
#include "pages/mpeg4/encoding_method_page.h"
#include "pages/mpeg4/error_resilience_page.h"
#include "pages/mpeg4/keyframes_page.h"
#include "pages/mpeg4/mpeg4_advanced_page.h"
#include "pages/mpeg4/mpeg4_encoder_page.h"
#include "pages/mpeg4/quality_speed_page.h"
#include "pages/preprocessor/aspect_ratio_page.h"
#include "pages/preprocessor/crop_page.h"
#include "pages/preprocessor/deinterlace_page.h"
#include "pages/preprocessor/frame_rate_page.h"
#include "pages/preprocessor/preprocessor_page.h"
#include "pages/preprocessor/resize_page.h"

namespace {

// Turns the concrete page type into the common base pointer, so that each line of the table
// differs only in slot and class. The data pointer is passed on as it is; the returned pointer
// owns the page, not the data.
template <class Page>
std::unique_ptr<CProfileSubPageBase> Make(CBasePropertyPage* data) {
    return std::make_unique<Page>(data);
}

}  // namespace

// The statements run from top to bottom, so the pages are constructed in enumeration order,
// PAGE_GENERAL first and PAGE_AVC_VISUAL last. If a constructor throws, the pages already stored
// are destroyed with the local array.
SubPages MakeSubPages(CBasePropertyPage* data) {
    // Every slot starts as a null pointer. A new enumerator placed before kSubPageCount enlarges
    // the array by itself, but its slot stays null until a line is added here.
    SubPages pages;
    pages[PAGE_GENERAL] = Make<CProfileGeneralPage>(data);
    pages[PAGE_PREPROCESSOR] = Make<CPreprocessorPage>(data);
    pages[PAGE_DEINTERLACE] = Make<CDeinterlacePage>(data);
    pages[PAGE_CROP] = Make<CCropPage>(data);
    pages[PAGE_RESIZE] = Make<CResizePage>(data);
    pages[PAGE_ASPECT_RATIO] = Make<CAspectRatioPage>(data);
    pages[PAGE_FRAME_RATE] = Make<CFrameRatePage>(data);
    pages[PAGE_ENCODER] = Make<CEncoderPage>(data);
    pages[PAGE_MPEG4_ENCODER] = Make<CMpeg4EncoderPage>(data);
    pages[PAGE_ENCODING_METHOD] = Make<CEncodingMethodPage>(data);
    pages[PAGE_QUALITY_SPEED] = Make<CQualitySpeedPage>(data);
    pages[PAGE_MPEG4_ADVANCED] = Make<CMpeg4AdvancedPage>(data);
    pages[PAGE_COMPATIBILITY] = Make<CCompatibilityPage>(data);
    pages[PAGE_KEYFRAMES] = Make<CKeyframesPage>(data);
    pages[PAGE_MATRICES] = Make<CMatricesPage>(data);
    pages[PAGE_INTRA_MATRIX] = Make<CIntraMatrixPage>(data);
    pages[PAGE_INTER_MATRIX] = Make<CInterMatrixPage>(data);
    pages[PAGE_ERROR_RESILIENCE] = Make<CErrorResiliencePage>(data);
    pages[PAGE_AVC_ENCODER] = Make<CAvcEncoderPage>(data);
    pages[PAGE_AVC_RATE_CONTROL] = Make<CAvcRateControlPage>(data);
    pages[PAGE_AVC_INTRO] = Make<CAvcIntroPage>(data);
    pages[PAGE_AVC_TOOLS] = Make<CAvcToolsPage>(data);
    pages[PAGE_AVC_GENERAL] = Make<CAvcGeneralPage>(data);
    pages[PAGE_AVC_VISUAL] = Make<CAvcVisualPage>(data);
    // The pages are handed to the caller without copying, which unique_ptr would not allow.
    return pages;
}
