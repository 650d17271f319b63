#include "pages/sub_page_table.h"

// A family of sub-pages that is not in the tree yet leaves its slots empty: their tree items show nothing.
#if __has_include("pages/general/profile_general_page.h")
#include "pages/general/profile_general_page.h"
#define QUOV_HAS_GENERAL 1
#endif
#if __has_include("pages/preprocessor/preprocessor_page.h")
#include "pages/preprocessor/preprocessor_page.h"
#define QUOV_HAS_PREPROCESSOR 1
#endif
#if __has_include("pages/preprocessor/deinterlace_page.h")
#include "pages/preprocessor/deinterlace_page.h"
#define QUOV_HAS_DEINTERLACE 1
#endif
#if __has_include("pages/preprocessor/crop_page.h")
#include "pages/preprocessor/crop_page.h"
#define QUOV_HAS_CROP 1
#endif
#if __has_include("pages/preprocessor/resize_page.h")
#include "pages/preprocessor/resize_page.h"
#define QUOV_HAS_RESIZE 1
#endif
#if __has_include("pages/preprocessor/aspect_ratio_page.h")
#include "pages/preprocessor/aspect_ratio_page.h"
#define QUOV_HAS_ASPECT_RATIO 1
#endif
#if __has_include("pages/preprocessor/frame_rate_page.h")
#include "pages/preprocessor/frame_rate_page.h"
#define QUOV_HAS_FRAME_RATE 1
#endif
#if __has_include("pages/general/encoder_page.h")
#include "pages/general/encoder_page.h"
#define QUOV_HAS_ENCODER 1
#endif
#if __has_include("pages/mpeg4/mpeg4_encoder_page.h")
#include "pages/mpeg4/mpeg4_encoder_page.h"
#define QUOV_HAS_MPEG4_ENCODER 1
#endif
#if __has_include("pages/mpeg4/encoding_method_page.h")
#include "pages/mpeg4/encoding_method_page.h"
#define QUOV_HAS_ENCODING_METHOD 1
#endif
#if __has_include("pages/mpeg4/quality_speed_page.h")
#include "pages/mpeg4/quality_speed_page.h"
#define QUOV_HAS_QUALITY_SPEED 1
#endif
#if __has_include("pages/mpeg4/mpeg4_advanced_page.h")
#include "pages/mpeg4/mpeg4_advanced_page.h"
#define QUOV_HAS_MPEG4_ADVANCED 1
#endif
#if __has_include("pages/mpeg4/compatibility_page.h")
#include "pages/mpeg4/compatibility_page.h"
#define QUOV_HAS_COMPATIBILITY 1
#endif
#if __has_include("pages/mpeg4/keyframes_page.h")
#include "pages/mpeg4/keyframes_page.h"
#define QUOV_HAS_KEYFRAMES 1
#endif
#if __has_include("pages/matrices/matrices_page.h")
#include "pages/matrices/matrices_page.h"
#define QUOV_HAS_MATRICES 1
#endif
#if __has_include("pages/matrices/intra_matrix_page.h")
#include "pages/matrices/intra_matrix_page.h"
#define QUOV_HAS_INTRA_MATRIX 1
#endif
#if __has_include("pages/matrices/inter_matrix_page.h")
#include "pages/matrices/inter_matrix_page.h"
#define QUOV_HAS_INTER_MATRIX 1
#endif
#if __has_include("pages/mpeg4/error_resilience_page.h")
#include "pages/mpeg4/error_resilience_page.h"
#define QUOV_HAS_ERROR_RESILIENCE 1
#endif
#if __has_include("pages/h264/avc_encoder_page.h")
#include "pages/h264/avc_encoder_page.h"
#define QUOV_HAS_AVC_ENCODER 1
#endif
#if __has_include("pages/h264/avc_rate_control_page.h")
#include "pages/h264/avc_rate_control_page.h"
#define QUOV_HAS_AVC_RATE_CONTROL 1
#endif
#if __has_include("pages/h264/avc_intro_page.h")
#include "pages/h264/avc_intro_page.h"
#define QUOV_HAS_AVC_INTRO 1
#endif
#if __has_include("pages/h264/avc_tools_page.h")
#include "pages/h264/avc_tools_page.h"
#define QUOV_HAS_AVC_TOOLS 1
#endif
#if __has_include("pages/h264/avc_general_page.h")
#include "pages/h264/avc_general_page.h"
#define QUOV_HAS_AVC_GENERAL 1
#endif
#if __has_include("pages/h264/avc_visual_page.h")
#include "pages/h264/avc_visual_page.h"
#define QUOV_HAS_AVC_VISUAL 1
#endif

namespace {

template <class Page>
std::unique_ptr<CProfileSubPageBase> Make(CBasePropertyPage* data) {
    return std::make_unique<Page>(data);
}

}  // namespace

SubPages MakeSubPages(CBasePropertyPage* data) {
    SubPages pages;
    (void)data;
#ifdef QUOV_HAS_GENERAL
    pages[PAGE_GENERAL] = Make<CProfileGeneralPage>(data);
#endif
#ifdef QUOV_HAS_PREPROCESSOR
    pages[PAGE_PREPROCESSOR] = Make<CPreprocessorPage>(data);
#endif
#ifdef QUOV_HAS_DEINTERLACE
    pages[PAGE_DEINTERLACE] = Make<CDeinterlacePage>(data);
#endif
#ifdef QUOV_HAS_CROP
    pages[PAGE_CROP] = Make<CCropPage>(data);
#endif
#ifdef QUOV_HAS_RESIZE
    pages[PAGE_RESIZE] = Make<CResizePage>(data);
#endif
#ifdef QUOV_HAS_ASPECT_RATIO
    pages[PAGE_ASPECT_RATIO] = Make<CAspectRatioPage>(data);
#endif
#ifdef QUOV_HAS_FRAME_RATE
    pages[PAGE_FRAME_RATE] = Make<CFrameRatePage>(data);
#endif
#ifdef QUOV_HAS_ENCODER
    pages[PAGE_ENCODER] = Make<CEncoderPage>(data);
#endif
#ifdef QUOV_HAS_MPEG4_ENCODER
    pages[PAGE_MPEG4_ENCODER] = Make<CMpeg4EncoderPage>(data);
#endif
#ifdef QUOV_HAS_ENCODING_METHOD
    pages[PAGE_ENCODING_METHOD] = Make<CEncodingMethodPage>(data);
#endif
#ifdef QUOV_HAS_QUALITY_SPEED
    pages[PAGE_QUALITY_SPEED] = Make<CQualitySpeedPage>(data);
#endif
#ifdef QUOV_HAS_MPEG4_ADVANCED
    pages[PAGE_MPEG4_ADVANCED] = Make<CMpeg4AdvancedPage>(data);
#endif
#ifdef QUOV_HAS_COMPATIBILITY
    pages[PAGE_COMPATIBILITY] = Make<CCompatibilityPage>(data);
#endif
#ifdef QUOV_HAS_KEYFRAMES
    pages[PAGE_KEYFRAMES] = Make<CKeyframesPage>(data);
#endif
#ifdef QUOV_HAS_MATRICES
    pages[PAGE_MATRICES] = Make<CMatricesPage>(data);
#endif
#ifdef QUOV_HAS_INTRA_MATRIX
    pages[PAGE_INTRA_MATRIX] = Make<CIntraMatrixPage>(data);
#endif
#ifdef QUOV_HAS_INTER_MATRIX
    pages[PAGE_INTER_MATRIX] = Make<CInterMatrixPage>(data);
#endif
#ifdef QUOV_HAS_ERROR_RESILIENCE
    pages[PAGE_ERROR_RESILIENCE] = Make<CErrorResiliencePage>(data);
#endif
#ifdef QUOV_HAS_AVC_ENCODER
    pages[PAGE_AVC_ENCODER] = Make<CAvcEncoderPage>(data);
#endif
#ifdef QUOV_HAS_AVC_RATE_CONTROL
    pages[PAGE_AVC_RATE_CONTROL] = Make<CAvcRateControlPage>(data);
#endif
#ifdef QUOV_HAS_AVC_INTRO
    pages[PAGE_AVC_INTRO] = Make<CAvcIntroPage>(data);
#endif
#ifdef QUOV_HAS_AVC_TOOLS
    pages[PAGE_AVC_TOOLS] = Make<CAvcToolsPage>(data);
#endif
#ifdef QUOV_HAS_AVC_GENERAL
    pages[PAGE_AVC_GENERAL] = Make<CAvcGeneralPage>(data);
#endif
#ifdef QUOV_HAS_AVC_VISUAL
    pages[PAGE_AVC_VISUAL] = Make<CAvcVisualPage>(data);
#endif
    return pages;
}

void SetCodecFlags(CProfileSubPageBase& page, SubPageIndex index, DWORD bit31, DWORD bit30) {
    switch (index) {
#ifdef QUOV_HAS_ENCODER
        case PAGE_ENCODER: static_cast<CEncoderPage&>(page).SetCodecFlags(bit31, bit30); break;
#endif
#ifdef QUOV_HAS_ENCODING_METHOD
        case PAGE_ENCODING_METHOD: static_cast<CEncodingMethodPage&>(page).SetCodecFlags(bit31, bit30); break;
#endif
#ifdef QUOV_HAS_AVC_RATE_CONTROL
        case PAGE_AVC_RATE_CONTROL: static_cast<CAvcRateControlPage&>(page).SetCodecFlags(bit31, bit30); break;
#endif
        default:
            (void)page;
            (void)bit31;
            (void)bit30;
            break;
    }
}
