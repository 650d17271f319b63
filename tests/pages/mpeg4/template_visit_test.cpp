// Visiting every MPEG-4 page of a built-in template, as the editor does (load on arrival, store on departure),
// changes nothing but the normalisations that the pages make on purpose.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "pages/matrices/inter_matrix_page.h"
#include "pages/matrices/intra_matrix_page.h"
#include "pages/matrices/matrices_page.h"
#include "pages/mpeg4/encoding_method_page.h"
#include "pages/mpeg4/error_resilience_page.h"
#include "pages/mpeg4/keyframes_page.h"
#include "pages/mpeg4/mpeg4_advanced_page.h"
#include "pages/mpeg4/mpeg4_encoder_page.h"
#include "pages/mpeg4/quality_speed_page.h"
#include "tests/pages/mpeg4/page_harness.h"
#include "tests/support/record_bytes.h"

namespace {

// Sends each built-in template that allows an MPEG-4 profile and not H.264 through a load and a
// store on nine pages that share one data block. VisitAllPages copies the block's values
// beforehand and returns the changes as text, so a failed comparison names the fields that moved.
// Expected builds the text for the one permitted change, and must therefore match the format of
// Differences down to the closing "; ".
bool IsMpeg4(const TemplateRecord& record) {
    const Permissions& codecs = record.constraints.permisions;
    return record.type != 0 && !codecs.bH264 && (codecs.bMPEG4_SP || codecs.bMPEG4_ASP);
}

// The fields of the MPEG-4 block that differ, as "name before->after".
std::string Differences(const OLE_IVRA_PARAMS& before, const OLE_IVRA_PARAMS& after) {
    // The member pointer lets the same table serve for comparing, printing and zeroing. Signed and
    // unsigned fields need separate tables because the two pointer types do not convert into each
    // other.
    struct Field {
        const char* name;
        int32_t OLE_IVRA_PARAMS::*field;
    };
    static constexpr Field kSigned[] = {
        {"dwQuant", &OLE_IVRA_PARAMS::dwQuant},
        {"dwBitRate", &OLE_IVRA_PARAMS::dwBitRate},
        {"dwMinGop", &OLE_IVRA_PARAMS::dwMinGop},
        {"dwMaxGop", &OLE_IVRA_PARAMS::dwMaxGop},
        {"dwMinQuant", &OLE_IVRA_PARAMS::dwMinQuant},
        {"dwMaxQuant", &OLE_IVRA_PARAMS::dwMaxQuant},
        {"sdwVbvBufSize", &OLE_IVRA_PARAMS::sdwVbvBufSize},
        {"sdwVbvOccupancy", &OLE_IVRA_PARAMS::sdwVbvOccupancy},
        {"dwSceneCutThrd", &OLE_IVRA_PARAMS::dwSceneCutThrd},
        {"dwVpLen", &OLE_IVRA_PARAMS::dwVpLen},
        {"dwPsyLevel", &OLE_IVRA_PARAMS::dwPsyLevel},
    };
    struct UnsignedField {
        const char* name;
        uint32_t OLE_IVRA_PARAMS::*field;
    };
    // Printed in hexadecimal, since most are bit masks; a range going from 128 to 16 reads
    // "dwMaxMvRange 0x80->0x10; ".
    static constexpr UnsignedField kUnsigned[] = {
        {"dwEncFlag", &OLE_IVRA_PARAMS::dwEncFlag},
        {"dwQFlag", &OLE_IVRA_PARAMS::dwQFlag},
        {"rcMode", &OLE_IVRA_PARAMS::rcMode},
        {"dwMaxMvRange", &OLE_IVRA_PARAMS::dwMaxMvRange},
    };
    std::ostringstream out;
    for (const Field& f : kSigned) {
        if (before.*f.field != after.*f.field)
            out << f.name << " " << before.*f.field << "->" << after.*f.field << "; ";
    }
    for (const UnsignedField& f : kUnsigned) {
        if (before.*f.field != after.*f.field)
            out << f.name << " 0x" << std::hex << before.*f.field << "->0x" << after.*f.field << std::dec << "; ";
    }
    // Works on copies: once the named fields are zero on both sides, any remaining difference lies
    // in a field that neither table lists. A field added to the structure is thus still noticed,
    // only without its name.
    OLE_IVRA_PARAMS a = before, b = after;
    for (const Field& f : kSigned) a.*f.field = b.*f.field = 0;
    for (const UnsignedField& f : kUnsigned) a.*f.field = b.*f.field = 0;
    if (record_bytes(a) != record_bytes(b)) out << "other bytes; ";
    return out.str();
}

// What the pages change on purpose: a motion-vector range that the device's list does not offer becomes the list's
// first entry, here 64 pixels on the templates whose devices allow less.
std::string Expected(const TemplateRecord& record) {
    // Foresees the first entry, 0x10, so it fits only limits that leave the list at least one
    // entry. Where the list is empty the page keeps the loaded range, as the quality page's test
    // shows with a limit of 8.
    if (record.mpeg4Params.dwMaxMvRange > static_cast<uint32_t>(record.constraints.video.lMaxMV))
        return "dwMaxMvRange 0x" + (std::ostringstream() << std::hex << record.mpeg4Params.dwMaxMvRange).str() +
               "->0x10; ";
    return "";
}

std::string VisitAllPages(const TemplateRecord& record) {
    PageHarness harness;
    harness.UseTemplate(record);
    CBasePropertyPage& data = harness.Data();
    // Taken after the template is in place and before any page is opened, so a change made while
    // opening a page counts as well.
    const OLE_IVRA_PARAMS before = data.m_mpeg4Params;
    const LONG priority = data.m_lPriority;
    const BOOL custom = data.m_bCustomMatrices;
    uint8_t intra[kMatrixSize], inter[kMatrixSize];
    std::memcpy(intra, data.m_intraMatrix, kMatrixSize);
    std::memcpy(inter, data.m_interMatrix, kMatrixSize);

    // All pages are open together on the same harness, and each works on the same block.
    CProfileSubPageBase* pages[] = {
        &harness.Open<CMpeg4EncoderPage>(), &harness.Open<CEncodingMethodPage>(),
        &harness.Open<CQualitySpeedPage>(), &harness.Open<CMpeg4AdvancedPage>(),
        &harness.Open<CKeyframesPage>(),    &harness.Open<CErrorResiliencePage>(),
        &harness.Open<CMatricesPage>(),     &harness.Open<CIntraMatrixPage>(),
        &harness.Open<CInterMatrixPage>(),
    };
    // Each page loads what the pages before it have stored, so the result is the sum of the whole
    // tour and does not tell which page made a change.
    for (CProfileSubPageBase* page : pages) {
        PageHarness::Load(*page);
        PageHarness::Store(*page);
    }
    std::string differences = Differences(before, data.m_mpeg4Params);
    // The priority, the custom switch and the two matrices lie outside OLE_IVRA_PARAMS, so
    // Differences cannot see them.
    if (data.m_lPriority != priority) differences += "priority; ";
    if (data.m_bCustomMatrices != custom) differences += "custom matrices; ";
    if (std::memcmp(intra, data.m_intraMatrix, kMatrixSize) != 0 ||
        std::memcmp(inter, data.m_interMatrix, kMatrixSize) != 0)
        differences += "matrices; ";
    return differences;
}

TEST(Mpeg4Pages, VisitingEveryPageOfATemplateChangesOnlyTheDocumentedValues) {
    int visited = 0;
    for (int index = 0; index < kTemplateCount; ++index) {
        const TemplateRecord& record = DefaultTemplates[index];
        if (!IsMpeg4(record)) continue;
        // Counted so that the test cannot pass by finding no template to visit.
        ++visited;
        EXPECT_EQ(Expected(record), VisitAllPages(record)) << record.name;
    }
    // The nine MPEG-4 templates of the offered fifteen.
    EXPECT_EQ(9, visited);
}

}  // namespace
