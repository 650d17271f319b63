/*
 * Moves profiles between their COM interfaces and an XML store in which each profile is one
 * element with its settings nested below it. The table kFields drives both directions: its rows
 * tie element paths to members of ProfileImage, which is filled completely before the other side
 * is touched. ElementTree makes or finds the elements, while ToValue and FromValue convert single
 * members. Loading replaces the exchanger's list of profiles; saving replaces the elements of the
 * given tag in the file and keeps the others. Errors travel as ComError, and load and save turn
 * only those of NewDocument into return codes.
 */
#include "profiles/xml_store.h"

#include <shlobj.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/bstr.h"
#include "platform/guard.h"
#include "platform/guid_text.h"
#include "platform/wide_text.h"
#include "profiles/profile_access.h"
#include "profiles/profile_interfaces.h"
#include "profiles/quant_matrices.h"
#include "profiles/template_record.h"

using platform::Bstr;
using platform::ComError;
using platform::ComPtr;
using platform::ThrowIfFailed;

namespace {

// Everything that one "Video" element carries, as the exchange keeps it during one call.
struct ProfileImage {
    // The H.264 block and the matrices get their defaults from calls, so they are filled here and
    // not by initialisers. As the defaults stand before anything is read, an element that a store
    // lacks keeps its default.
    ProfileImage() {
        orbu_get_default_params(ORBU_PRESET_DEFAULT, &avc);
        std::memcpy(intra, kDefaultIntraMatrix, kMatrixSize);
        std::memcpy(inter, kDefaultInterMatrix, kMatrixSize);
    }

    OLE_IVRA_PARAMS mpeg4 = Mpeg4DefaultParams;
    orbu_params avc{};
    OrbuExtraParams extra{.lAutoDeblocking = AUTO_DEBLOCKING_SHARP};
    PreprocessorImage preprocessor = DefaultPreprocessorImage;  // never owns its option-3 text here
    VARIANT_BOOL read_only = VARIANT_FALSE;
    Bstr name, description, nth_pass_file;
    LONG priority = 0, fourCC = kFamilyFourCC, type = PROFILE_TYPE_MOBILE;
    VARIANT_BOOL custom_matrices = VARIANT_FALSE;
    uint8_t intra[kMatrixSize], inter[kMatrixSize];
};

// Chooses the conversion in ToValue and FromValue, and with it the C++ type through which the
// member's address is read and written.
enum class Kind {
    integer,  // 32 bits, signed decimal
    flag16,   // VARIANT_BOOL, "-1" or "0"
    flag8,    // a one-byte flag of the H.264 block: any true value is stored as 1
    byte8,    // a byte, 0..255
    real,     // a double
    text,     // a Bstr
    matrix,   // 64 bytes as 192 digits
    group,    // an element that is written, always empty, and never read
};

// One row of the table. The place of a row decides where its element is written; reading goes by
// the path, so a store may hold the elements in another order.
struct Field {
    const wchar_t* path;  // below "Video"; the groups on the way are made or looked up
    Kind kind;
    // The address comes back without its type, and nothing checks it against `kind`. A one-byte
    // member listed as `integer` would have four bytes written to it, running over its neighbours.
    void* (*locate)(ProfileImage&);
};

// The member is a template argument and not a stored pointer, so each instance has the one plain
// signature that Field::locate can hold, whatever the member's type.
template <auto Member>
void* At(ProfileImage& image) {
    return &(image.*Member);
}

// The same for a member that lies inside one of the image's blocks: the first pointer picks the
// block, the second the member in it.
template <auto Block, auto Member>
void* In(ProfileImage& image) {
    return &((image.*Block).*Member);
}

template <auto Member>
constexpr auto Mpeg4 = In<&ProfileImage::mpeg4, Member>;
template <auto Member>
constexpr auto Avc = In<&ProfileImage::avc, Member>;
template <auto Member>
constexpr auto Pre = In<&ProfileImage::preprocessor, Member>;

// For rows without data. The null is never dereferenced, because the `group` cases of both
// conversions do nothing with it.
void* NoField(ProfileImage&) { return nullptr; }

using P = PreprocessorImage;
using M = OLE_IVRA_PARAMS;
using A = orbu_params;

// The document order of the elements. Stored files carry the spelling "quant_matix" and the doubled one-byte
// "interQuantMat".
const Field kFields[] = {
    {L"General/read_only", Kind::flag16, At<&ProfileImage::read_only>},
    {L"General/name", Kind::text, At<&ProfileImage::name>},
    {L"General/description", Kind::text, At<&ProfileImage::description>},
    {L"General/priority", Kind::integer, At<&ProfileImage::priority>},
    {L"General/nth_pass_file", Kind::text, At<&ProfileImage::nth_pass_file>},
    {L"General/fourCC", Kind::integer, At<&ProfileImage::fourCC>},
    {L"General/type", Kind::integer, At<&ProfileImage::type>},
    {L"Preprocessor/vbAutomatic", Kind::flag16, Pre<&P::vbAutomatic>},
    {L"Preprocessor/vbDeinterlace", Kind::flag16, Pre<&P::vbDeinterlace>},
    {L"Preprocessor/DeinterlaceMethod", Kind::integer, Pre<&P::DeinterlaceMethod>},
    {L"Preprocessor/Resize/vbResize", Kind::flag16, Pre<&P::vbResize>},
    {L"Preprocessor/Resize/lWidth", Kind::integer, Pre<&P::lWidth>},
    {L"Preprocessor/Resize/lHeight", Kind::integer, Pre<&P::lHeight>},
    {L"Preprocessor/Resize/ResizeMethod", Kind::integer, Pre<&P::ResizeMethod>},
    {L"Preprocessor/Crop/vbCrop", Kind::flag16, Pre<&P::vbCrop>},
    {L"Preprocessor/Crop/lCropUp", Kind::integer, Pre<&P::lCropUp>},
    {L"Preprocessor/Crop/lCropDown", Kind::integer, Pre<&P::lCropDown>},
    {L"Preprocessor/Crop/lCropLeft", Kind::integer, Pre<&P::lCropLeft>},
    {L"Preprocessor/Crop/lCropRight", Kind::integer, Pre<&P::lCropRight>},
    {L"Preprocessor/AspectRatio/vbAspectRatio", Kind::flag16, Pre<&P::vbAspectRatio>},
    {L"Preprocessor/AspectRatio/lAspectWidth", Kind::integer, Pre<&P::lAspectWidth>},
    {L"Preprocessor/AspectRatio/lAspectHeight", Kind::integer, Pre<&P::lAspectHeight>},
    {L"Preprocessor/PixelRatio/vbPixelAspectRatio", Kind::flag16, Pre<&P::vbPixelAspectRatio>},
    {L"Preprocessor/PixelRatio/lPixelAspectWidth", Kind::integer, Pre<&P::lPixelAspectWidth>},
    {L"Preprocessor/PixelRatio/lPixelAspectHeight", Kind::integer, Pre<&P::lPixelAspectHeight>},
    {L"Preprocessor/FrameRate/vbFrameRate", Kind::flag16, Pre<&P::vbFrameRate>},
    {L"Preprocessor/FrameRate/dFrameRate", Kind::real, Pre<&P::dFrameRate>},
    {L"MPEG4/dwWidth", Kind::integer, Mpeg4<&M::dwWidth>},
    {L"MPEG4/dwHeight", Kind::integer, Mpeg4<&M::dwHeight>},
    {L"MPEG4/dwSourcePitch", Kind::integer, Mpeg4<&M::dwSourcePitch>},
    {L"MPEG4/dwTimeIncRes", Kind::integer, Mpeg4<&M::dwTimeIncRes>},
    {L"MPEG4/dwTimeInc", Kind::integer, Mpeg4<&M::dwTimeInc>},
    {L"MPEG4/dwEncFlag", Kind::integer, Mpeg4<&M::dwEncFlag>},
    {L"MPEG4/dwQFlag", Kind::integer, Mpeg4<&M::dwQFlag>},
    {L"MPEG4/dwQuant", Kind::integer, Mpeg4<&M::dwQuant>},
    {L"MPEG4/dwBitRate", Kind::integer, Mpeg4<&M::dwBitRate>},
    {L"MPEG4/extVideo/dwAspectWidth", Kind::integer, Mpeg4<&M::dwAspectWidth>},
    {L"MPEG4/extVideo/dwAspectHeight", Kind::integer, Mpeg4<&M::dwAspectHeight>},
    {L"MPEG4/extVideo/videoFmt", Kind::integer, Mpeg4<&M::videoFmt>},
    {L"MPEG4/extVideo/videoRange", Kind::integer, Mpeg4<&M::videoRange>},
    {L"MPEG4/extVideo/colour", Kind::integer, Mpeg4<&M::colour>},
    {L"MPEG4/extVideo/xfer", Kind::integer, Mpeg4<&M::xfer>},
    {L"MPEG4/extVideo/matCoefs", Kind::integer, Mpeg4<&M::matCoefs>},
    {L"MPEG4/extEnc/interQuantMat", Kind::byte8, Mpeg4<&M::interQuantMat>},
    {L"MPEG4/extEnc/interQuantMat", Kind::byte8, Mpeg4<&M::interQuantMat>},
    {L"MPEG4/extEnc/dwMaxBVop", Kind::integer, Mpeg4<&M::dwMaxBVop>},
    {L"MPEG4/extEnc/dwMinBVop", Kind::integer, Mpeg4<&M::dwMinBVop>},
    {L"MPEG4/extEnc/dwVpLen", Kind::integer, Mpeg4<&M::dwVpLen>},
    {L"MPEG4/extEnc/dwCompatibility", Kind::integer, Mpeg4<&M::dwCompatibility>},
    {L"MPEG4/extEnc/dwMaxMvRange", Kind::integer, Mpeg4<&M::dwMaxMvRange>},
    {L"MPEG4/extEnc/dwPsyLevel", Kind::integer, Mpeg4<&M::dwPsyLevel>},
    {L"MPEG4/rcMode/rcMode", Kind::integer, Mpeg4<&M::rcMode>},
    {L"MPEG4/extRc/dwMinGop", Kind::integer, Mpeg4<&M::dwMinGop>},
    {L"MPEG4/extRc/dwMaxGop", Kind::integer, Mpeg4<&M::dwMaxGop>},
    {L"MPEG4/extRc/dwMinQuant", Kind::integer, Mpeg4<&M::dwMinQuant>},
    {L"MPEG4/extRc/dwMaxQuant", Kind::integer, Mpeg4<&M::dwMaxQuant>},
    {L"MPEG4/extRc/sdwVbvBufSize", Kind::integer, Mpeg4<&M::sdwVbvBufSize>},
    {L"MPEG4/extRc/sdwVbvOccupancy", Kind::integer, Mpeg4<&M::sdwVbvOccupancy>},
    {L"MPEG4/extRc/dwSceneCutThrd", Kind::integer, Mpeg4<&M::dwSceneCutThrd>},
    {L"MPEG4/extRc/dwTotalFrameNb", Kind::integer, Mpeg4<&M::dwTotalFrameNb>},
    {L"MPEG4/streamInfos/profileLevel", Kind::integer, Mpeg4<&M::profileLevel>},
    {L"MPEG4/streamInfos/dwVisObjVerId", Kind::integer, Mpeg4<&M::dwVisObjVerId>},
    {L"MPEG4/streamInfos/dwVisObjPriority", Kind::integer, Mpeg4<&M::dwVisObjPriority>},
    {L"MPEG4/streamInfos/dwVoId", Kind::integer, Mpeg4<&M::dwVoId>},
    {L"MPEG4/streamInfos/objType", Kind::integer, Mpeg4<&M::objType>},
    {L"MPEG4/streamInfos/dwVolId", Kind::integer, Mpeg4<&M::dwVolId>},
    {L"MPEG4/streamInfos/dwVolVerId", Kind::integer, Mpeg4<&M::dwVolVerId>},
    {L"MPEG4/streamInfos/dwVolPriority", Kind::integer, Mpeg4<&M::dwVolPriority>},
    {L"MPEG4/dspParams", Kind::group, NoField},
    {L"MPEG4/CustomMatrix/quant_matix", Kind::flag16, At<&ProfileImage::custom_matrices>},
    {L"MPEG4/CustomMatrix/Matrix1", Kind::matrix, At<&ProfileImage::intra>},
    {L"MPEG4/CustomMatrix/Matrix2", Kind::matrix, At<&ProfileImage::inter>},
    {L"AVC/VideoConfiguration/isCartoon", Kind::flag8, Avc<&A::isCartoon>},
    {L"AVC/VideoConfiguration/isBlackAndWhite", Kind::flag8, Avc<&A::isBlackAndWhite>},
    {L"AVC/Feature", Kind::integer, Avc<&A::Feature>},
    {L"AVC/Quality", Kind::integer, Avc<&A::Quality>},
    {L"AVC/RateControl/RateMode", Kind::integer, Avc<&A::RateMode>},
    {L"AVC/RateControl/nQuantizer", Kind::integer, Avc<&A::nQuantizer>},
    {L"AVC/RateControl/nMinQuantizer", Kind::integer, Avc<&A::nMinQuantizer>},
    {L"AVC/RateControl/nMaxQuantizer", Kind::integer, Avc<&A::nMaxQuantizer>},
    {L"AVC/RateControl/nBitRate", Kind::integer, Avc<&A::nBitRate>},
    {L"AVC/RateControl/nMinBitRate", Kind::integer, Avc<&A::nMinBitRate>},
    {L"AVC/RateControl/nMaxBitRate", Kind::integer, Avc<&A::nMaxBitRate>},
    {L"AVC/RateControl/nMaxBitRatePictures", Kind::integer, Avc<&A::nMaxBitRatePictures>},
    {L"AVC/RateControl/nVbvBufferSize", Kind::integer, Avc<&A::nVbvBufferSize>},
    {L"AVC/RateControl/nVbvBufferOccupancy", Kind::integer, Avc<&A::nVbvBufferOccupancy>},
    {L"AVC/nMinGopSize", Kind::integer, Avc<&A::nMinGopSize>},
    {L"AVC/nMaxGopSize", Kind::integer, Avc<&A::nMaxGopSize>},
    {L"AVC/isOpenGop", Kind::flag8, Avc<&A::isOpenGop>},
    {L"AVC/nDeblockingStrength", Kind::integer, Avc<&A::nDeblockingStrength>},
    {L"AVC/isAdaptiveDeblocking", Kind::flag8, Avc<&A::isAdaptiveDeblocking>},
    {L"AVC/psychovisualLevel", Kind::integer, Avc<&A::psychovisualLevel>},
    {L"AVC/nMaxReferenceFrames", Kind::integer, Avc<&A::nMaxReferenceFrames>},
    {L"AVC/nMaxBReferenceFrames", Kind::integer, Avc<&A::nMaxBReferenceFrames>},
    {L"AVC/nMaxConsecutiveBFrames", Kind::integer, Avc<&A::nMaxConsecutiveBFrames>},
    {L"AVC/nMinConsecutiveBFrames", Kind::integer, Avc<&A::nMinConsecutiveBFrames>},
    {L"AVC/nMaxNumMacroblocksPerSlice", Kind::integer, Avc<&A::nMaxNumMacroblocksPerSlice>},
    {L"AVC/nMaxNumBytesPerSlice", Kind::integer, Avc<&A::nMaxNumBytesPerSlice>},
    {L"AVC/nMaxMotionRange", Kind::integer, Avc<&A::nMaxMotionRange>},
    {L"AVC/isConstrainedIntraPrediction", Kind::flag8, Avc<&A::isConstrainedIntraPrediction>},
    {L"AVC/isSpatialPredictionMode", Kind::flag8, Avc<&A::isSpatialPredictionMode>},
    {L"AVC/nChromaQuantizationDelta", Kind::integer, Avc<&A::nChromaQuantizationDelta>},
    {L"AVC/ExtraAVCParams/lAutoDeblocking", Kind::integer, In<&ProfileImage::extra, &OrbuExtraParams::lAutoDeblocking>},
};

// A setting is kept in this attribute of its own element and not as the element's text. The
// identifier has no element: it is an attribute of the profile's element itself.
constexpr wchar_t kValue[] = L"Value";
constexpr wchar_t kUniqueId[] = L"unique_id";
// A matrix is stored as one text of its entries, three decimal digits each.
constexpr size_t kDigitsPerEntry = 3;
// 3 * 64 = 192 characters, without a closing null.
constexpr size_t kMatrixTextLength = kDigitsPerEntry * kMatrixSize;

// An owned VARIANT for the calls of this file.
class Value {
public:
    // VariantInit makes the value VT_EMPTY, so the destructor may clear it even if nothing was
    // ever stored.
    Value() { VariantInit(&m_value); }
    ~Value() { VariantClear(&m_value); }
    // A copy would hold the same BSTR, and both destructors would free it.
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // Hides the usual address: `&value` is a VARIANT* for COM calls that fill it in, and `*&value`
    // is the same VARIANT as `*value`.
    VARIANT* operator&() { return &m_value; }
    VARIANT& operator*() { return m_value; }

    // Overwrites without clearing, as Text does too, so both are meant for a value that does not
    // own a string yet.
    static void Integer(Value& v, LONG number) {
        v.m_value.vt = VT_I4;
        v.m_value.lVal = number;
    }
    // A null text is stored as an empty string. If the allocation fails, the value is left as a
    // null BSTR, which VariantClear accepts.
    static void Text(Value& v, const wchar_t* text) {
        v.m_value.vt = VT_BSTR;
        v.m_value.bstrVal = SysAllocString(text ? text : L"");
        if (!v.m_value.bstrVal) throw ComError(E_OUTOFMEMORY);
    }
    // Converts in place; a text that the type cannot take throws.
    void ChangeTo(VARTYPE type) { ThrowIfFailed(VariantChangeTypeEx(&m_value, &m_value, LOCALE_INVARIANT, 0, type)); }

private:
    VARIANT m_value;
};

// Writes the entries in storage order with leading zeros: 8, 17, 18 become "008017018". The fixed
// width replaces a separator, and the largest entry, 255, just fits.
std::wstring MatrixToText(const uint8_t* matrix) {
    char text[kMatrixTextLength + 1];
    // Each call writes three digits and a null. The next entry overwrites that null, and the last
    // one lands on the extra character at index 192.
    for (size_t i = 0; i < kMatrixSize; ++i)
        std::snprintf(text + kDigitsPerEntry * i, kDigitsPerEntry + 1, "%03u", unsigned(matrix[i]));
    return std::wstring(text, text + kMatrixTextLength);
}

// The groups of one element, made on the first use when writing, looked up when reading.
class ElementTree {
public:
    // The root is entered under the empty path. That is where the recursion in Find ends, since
    // every path leads back to it once its last step is cut off.
    ElementTree(IXMLDOMDocument* document, IXMLDOMElement* root) : m_document(document) {
        m_nodes[L""] = ComPtr<IXMLDOMNode>(root);
    }

    // The element at `path`, made with its groups when `create`; null when reading and a step is missing. Groups
    // are made once; each leaf that is written is made anew, even where two share a name.
    ComPtr<IXMLDOMNode> Find(const std::wstring& path, bool create, bool leaf) {
        // A leaf being written skips the cache, so the two rows for "interQuantMat" give two
        // elements. When reading, both rows get the same node.
        if (!(create && leaf))
            if (auto found = m_nodes.find(path); found != m_nodes.end()) return found->second;
        // Splits off the last step: "Preprocessor/Crop/vbCrop" gives the parent
        // "Preprocessor/Crop" and the name "vbCrop"; a path without a slash has the root as its
        // parent.
        const size_t slash = path.rfind(L'/');
        const std::wstring parent_path = slash == std::wstring::npos ? L"" : path.substr(0, slash);
        const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
        // The parent is always asked for as a group, so while writing it is made for the first
        // leaf below it and taken from the cache for the following ones.
        ComPtr<IXMLDOMNode> parent = Find(parent_path, create, false);
        ComPtr<IXMLDOMNode> node;
        if (parent && create) {
            // Existing children are not looked for, so writing expects an element that is still
            // empty; otherwise the new groups would stand beside the old ones.
            node = NewElement(parent.Get(), name);
        } else if (parent) {
            Bstr query(name.c_str());
            // Takes the first child of that name. Finding none is not a failure: the node simply
            // stays null.
            ThrowIfFailed(parent->selectSingleNode(query.Get(), node.GetAddressOf()));
        }
        // A null is remembered as well, so a group that the store lacks is searched for once and
        // not again for each setting below it.
        if (!(create && leaf)) m_nodes[path] = node;
        return node;
    }

private:
    ComPtr<IXMLDOMNode> NewElement(IXMLDOMNode* parent, const std::wstring& name) {
        Value type;
        Value::Integer(type, NODE_ELEMENT);
        Bstr element_name(name.c_str()), no_namespace(L"");
        ComPtr<IXMLDOMNode> created, appended;
        ThrowIfFailed(m_document->createNode(*&type, element_name.Get(), no_namespace.Get(), created.GetAddressOf()));
        ThrowIfFailed(parent->appendChild(created.Get(), appended.GetAddressOf()));
        return appended;
    }

    // Not owned: the caller's reference has to outlive the tree.
    IXMLDOMDocument* m_document;
    std::map<std::wstring, ComPtr<IXMLDOMNode>> m_nodes;
};

// A node that is not an element, or a null one, is passed over in silence. An attribute that
// already exists gets the new value.
void WriteXmlValue(IXMLDOMNode* node, const wchar_t* name, Value& value) {
    auto element = Query<IXMLDOMElement>(node, IID_IXMLDOMElement);
    if (!element) return;
    Bstr attribute(name);
    ThrowIfFailed(element->setAttribute(attribute.Get(), *value));
}

// The attribute's text, or an empty value when the element or its attribute is missing.
void ReadXmlValue(IXMLDOMNode* node, const wchar_t* name, Value& value) {
    auto element = Query<IXMLDOMElement>(node, IID_IXMLDOMElement);
    if (!element) return;
    Bstr attribute(name);
    ThrowIfFailed(element->getAttribute(attribute.Get(), &value));
    // A missing attribute arrives as VT_NULL, which VariantChangeTypeEx refuses to convert.
    // VT_EMPTY converts to 0, false or an empty text instead.
    if ((*value).vt == VT_NULL) (*value).vt = VT_EMPTY;
}

// The registry form of the identifier, braces included.
void GuidToVariant(const GUID& id, Value& value) { Value::Text(value, platform::GuidText(id).c_str()); }

// Only the braced registry form is an identifier; a class's ProgID would otherwise be looked up and taken.
GUID VariantToGuid(Value& value) {
    GUID id = GUID_NULL;
    // IIDFromString takes nothing but the braced form. Any other content, and a missing attribute,
    // ends as GUID_NULL and not as an error.
    if ((*value).vt != VT_BSTR || !(*value).bstrVal || FAILED(IIDFromString((*value).bstrVal, &id))) return GUID_NULL;
    return id;
}

// Image to variant, the writing half. Expects a fresh `value` and leaves it empty for a group.
void ToValue(const Field& field, ProfileImage& image, Value& value) {
    void* at = field.locate(image);
    switch (field.kind) {
        case Kind::integer: Value::Integer(value, *static_cast<LONG*>(at)); break;
        // The sign is kept when the 16 bits are widened, so VARIANT_TRUE is written as "-1".
        case Kind::flag16: Value::Integer(value, *static_cast<VARIANT_BOOL*>(at)); break;
        case Kind::flag8:
        case Kind::byte8: Value::Integer(value, *static_cast<uint8_t*>(at)); break;
        // Turned into text here and not handed over as a VT_R8, so that the digits and the decimal
        // point are those of FrameRateText.
        case Kind::real: Value::Text(value, FrameRateText(*static_cast<double*>(at)).c_str()); break;
        case Kind::text: Value::Text(value, static_cast<Bstr*>(at)->Get()); break;
        case Kind::matrix: Value::Text(value, MatrixToText(static_cast<uint8_t*>(at)).c_str()); break;
        case Kind::group: break;
    }
}

// Variant to image, the reading half. `value` holds the attribute's text, or is empty when the
// element has no such attribute, which gives 0, false or an empty text; a matrix then keeps its
// entries. Text that does not convert throws and leaves the member as it was.
void FromValue(const Field& field, ProfileImage& image, Value& value) {
    void* at = field.locate(image);
    switch (field.kind) {
        case Kind::integer:
            value.ChangeTo(VT_I4);
            *static_cast<LONG*>(at) = (*value).lVal;
            break;
        case Kind::flag16:
            // Read as a number and not as VT_BOOL, so the 16 bits are stored just as the file
            // gives them: "-1" becomes VARIANT_TRUE.
            value.ChangeTo(VT_I2);
            *static_cast<VARIANT_BOOL*>(at) = (*value).iVal;
            break;
        case Kind::flag8:
            // A true VARIANT_BOOL is -1, which cut down to a byte would be 255; the block wants 1.
            value.ChangeTo(VT_BOOL);
            *static_cast<uint8_t*>(at) = (*value).boolVal ? 1 : 0;
            break;
        case Kind::byte8:
            // The conversion checks the range: "256" throws and is not wrapped to 0.
            value.ChangeTo(VT_UI1);
            *static_cast<uint8_t*>(at) = (*value).bVal;
            break;
        case Kind::real: {
            // Handled apart because ParseFrameRate refuses an empty text, while a missing
            // attribute should give 0 as it does for the other numbers.
            if ((*value).vt == VT_EMPTY) {
                *static_cast<double*>(at) = 0;
                break;
            }
            value.ChangeTo(VT_BSTR);
            if (!ParseFrameRate((*value).bstrVal, *static_cast<double*>(at))) throw ComError(DISP_E_TYPEMISMATCH);
            break;
        }
        case Kind::text:
            value.ChangeTo(VT_BSTR);
            *static_cast<Bstr*>(at) = Bstr((*value).bstrVal ? (*value).bstrVal : L"");
            break;
        case Kind::matrix: {
            value.ChangeTo(VT_BSTR);
            // Cuts an overlong text before it is parsed. TextToMatrix uses 192 characters at most,
            // so the one more that is let through changes nothing.
            std::string text = platform::Narrow((*value).bstrVal, CP_ACP).substr(0, kMatrixTextLength + 1);
            TextToMatrix(text.c_str(), static_cast<uint8_t*>(at));
            break;
        }
        case Kind::group: break;
    }
}

// Reads what the profile answers; a getter that fails leaves the image's default.
void ReadProfile(IProfile* profile, ProfileImage& image) {
    // get_params hands out a block that the caller owns: it is copied into the image and then
    // freed with CoTaskMemFree. The LONG pointer stands for a whole OLE_IVRA_PARAMS.
    LONG* block = nullptr;
    if (SUCCEEDED(profile->get_params(&block)) && block) {
        std::memcpy(&image.mpeg4, block, sizeof(OLE_IVRA_PARAMS));
        CoTaskMemFree(block);
    }
    if (auto encoder = Query<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)) {
        encoder->GetEncoderParam(ENCODER_PARAM_BLOCK, &image.avc);
        encoder->GetEncoderParam(ENCODER_PARAM_EXTRA, &image.extra);
    }
    if (auto query = Query<IProfileFormatQuery>(profile, IID_IProfileFormatQuery)) {
        image.custom_matrices = query->HasCustomMatrices() == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
        // Read into local arrays first, so that an answer other than S_OK cannot leave the image
        // with half-filled matrices in place of the defaults.
        uint8_t intra[kMatrixSize], inter[kMatrixSize];
        if (query->GetMatrices(intra, inter) == S_OK) {
            std::memcpy(image.intra, intra, kMatrixSize);
            std::memcpy(image.inter, inter, kMatrixSize);
        }
    }
    profile->get_read_only(&image.read_only);
    profile->get_name(image.name.Receive());
    profile->get_description(image.description.Receive());
    profile->get_priority(&image.priority);
    profile->get_nth_pass_file(image.nth_pass_file.Receive());
    profile->get_fourCC(&image.fourCC);
    profile->get_type(&image.type);
    // Each setting is converted to the type listed for it in kCapsFields before StoreCaps sees it.
    // One that cannot be read or converted is skipped, and the image keeps its default.
    for (tagPREPROC_CAPS index : kCapsOrder) {
        VARIANT value;
        VariantInit(&value);
        if (SUCCEEDED(profile->get_caps(index, &value)) &&
            SUCCEEDED(VariantChangeType(&value, &value, 0, kCapsFields[index].type)))
            StoreCaps(image.preprocessor, index, value);
        // Runs on every pass, after a failure too, because the getter may have put a string into
        // the variant.
        VariantClear(&value);
    }
}

// The values go in the order that the profile needs: the type and its template first, which give the limits that
// decide which codec's blocks the profile takes.
void ApplyProfile(IProfile* profile, ProfileImage& image, const GUID& id) {
    // Default comes right after the type and before all other values, because a later reset could
    // overwrite what was stored. The results of the calls are not looked at, so one refused value
    // does not stop the rest.
    profile->put_type(image.type);
    profile->Default();
    profile->put_params(reinterpret_cast<LONG*>(&image.mpeg4));
    if (auto encoder = Query<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)) {
        encoder->SetEncoderParam(ENCODER_PARAM_BLOCK, &image.avc);
        encoder->SetEncoderParam(ENCODER_PARAM_EXTRA, &image.extra);
    }
    if (auto query = Query<IProfileFormatQuery>(profile, IID_IProfileFormatQuery)) {
        query->PutMatrices(image.intra, image.inter);
        // Only -1 counts as true here; another non-zero number from the file leaves the custom
        // matrices off.
        query->PutCustomMatrices(image.custom_matrices == VARIANT_TRUE);
    }
    profile->put_read_only(image.read_only);
    profile->put_name(image.name.Get());
    profile->put_description(image.description.Get());
    // An identifier that was missing or malformed in the store arrives here as GUID_NULL and is
    // put like any other.
    profile->put_unique_id(id);
    profile->put_priority(image.priority);
    profile->put_nth_pass_file(image.nth_pass_file.Get());
    profile->put_fourCC(image.fourCC);
    // Put a second time, so that the stored type is the one that stands after Default and the
    // other setters.
    profile->put_type(image.type);
    PutAllCaps(profile, image.preprocessor);
}

// Makes an empty document that is set up for loading. COM must already be initialised on the
// calling thread; each failing step throws.
ComPtr<IXMLDOMDocument> NewDocument() {
    CLSID document_class;
    ThrowIfFailed(CLSIDFromProgID(L"msxml2.domdocument", &document_class));
    ComPtr<IXMLDOMDocument> document;
    ThrowIfFailed(CoCreateInstance(document_class, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                   reinterpret_cast<void**>(document.GetAddressOf())));
    // With asynchronous loading, `load` could return before the file is parsed, and LoadDocument
    // would judge it too early.
    ThrowIfFailed(document->put_async(VARIANT_FALSE));
    // A store names no other file: entities and schemas outside it are not fetched.
    ThrowIfFailed(document->put_resolveExternals(VARIANT_FALSE));
    ThrowIfFailed(document->put_validateOnParse(VARIANT_FALSE));
    return document;
}

// False for a file that is missing and for one that is not well-formed XML; the two are not told
// apart.
bool LoadDocument(IXMLDOMDocument* document, const std::wstring& path) {
    Value file;
    Value::Text(file, path.c_str());
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // A parse error need not show as a failing HRESULT, so the flag has to be tested as well.
    HRESULT result = document->load(*&file, &loaded);
    return SUCCEEDED(result) && loaded == VARIANT_TRUE;
}

// The root's children named `tag`, in document order.
std::vector<ComPtr<IXMLDOMElement>> ChildrenNamed(IXMLDOMElement* root, const wchar_t* tag, bool& selected) {
    Bstr query(tag);
    ComPtr<IXMLDOMNodeList> list;
    // The tag serves as a query relative to the root, so deeper elements of that name are not
    // found. `selected` tells a query that failed from one that ran and matched nothing; both
    // return an empty vector.
    selected = SUCCEEDED(root->selectNodes(query.Get(), list.GetAddressOf())) && list;
    std::vector<ComPtr<IXMLDOMElement>> children;
    if (!selected) return children;
    LONG count = 0;
    ThrowIfFailed(list->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IXMLDOMNode> node;
        ThrowIfFailed(list->get_item(i, node.GetAddressOf()));
        // Keeps a reference to each element, so the caller can remove them from the tree while it
        // walks the vector.
        if (auto element = Query<IXMLDOMElement>(node.Get(), IID_IXMLDOMElement)) children.push_back(element);
    }
    return children;
}

}  // namespace

// Gives the shortest of two forms that reads back as the same double, with a point as decimal mark
// in every locale. 25.0 becomes "25" and 23.976 stays "23.976", where 17 digits could show the
// rounding of the binary value.
std::wstring FrameRateText(double value) {
    // Room for any double in "%.17g".
    constexpr size_t kNumberCapacity = 40;
    char text[kNumberCapacity];
    std::snprintf(text, sizeof(text), "%.15g", value);
    // 30000/1001 does not survive 15 digits, so it is printed again with 17, which identify any
    // double. The test has to come before the mark is replaced, since strtod expects the mark that
    // snprintf wrote.
    if (std::strtod(text, nullptr) != value) std::snprintf(text, sizeof(text), "%.17g", value);
    std::wstring wide(text, text + strlen(text));
    for (wchar_t& c : wide)
        if (c == L',') c = L'.';
    return wide;
}

// Accepts a point or a comma in any locale, with blanks around the number. `value` is written only
// on success.
bool ParseFrameRate(const wchar_t* text, double& value) {
    if (!text) return false;
    // The C library reads the decimal mark of its own locale; give it that one.
    const char mark = *std::localeconv()->decimal_point;
    std::string narrow;
    // Both marks become the locale's own, so "23,976" and "23.976" read alike. A thousands
    // separator is not understood: "1,234.5" ends up with two marks and is refused below.
    // Characters beyond ASCII are refused before the narrowing cast could change them.
    for (const wchar_t* c = text; *c; ++c) {
        if (*c > 0x7F) return false;
        narrow += *c == L'.' || *c == L',' ? mark : char(*c);
    }
    const char* begin = narrow.c_str();
    while (*begin == ' ' || *begin == '\t') ++begin;
    // Nothing but blanks is not a number, and is not taken as 0.
    if (!*begin) return false;
    char* end = nullptr;
    const double parsed = std::strtod(begin, &end);
    while (*end == ' ' || *end == '\t') ++end;
    // The whole text must be used up: "25 fps" fails because strtod stops before the "f".
    if (end == begin || *end) return false;
    value = parsed;
    return true;
}

// The reverse of MatrixToText. A short text fills only the entries it reaches and leaves the
// others alone, which is how the defaults remain behind a matrix that was cut off.
void TextToMatrix(const char* text, unsigned char* matrix) {
    const size_t length = strlen(text);
    for (size_t i = 0; i < kMatrixSize; ++i) {
        const size_t start = kDigitsPerEntry * i;
        if (start >= length) return;
        char group[kDigitsPerEntry + 1] = {};
        // The last group may be incomplete: for "00801" entry 0 is 8, entry 1 comes from "01" and
        // is 1, and entry 2 onwards is untouched. The zeroed array supplies the closing null.
        std::memcpy(group, text + start, std::min(kDigitsPerEntry, length - start));
        // atoi reads decimal in spite of the leading zeros; a group without digits gives 0.
        matrix[i] = static_cast<unsigned char>(std::atoi(group));
    }
}

// Copies one profile to or from one element. When writing, the element should be new and belong to
// a document; when reading, the profile is changed only after all fields have converted, so a bad
// value throws and leaves it as it was.
void CProfileXmlExchanger::ExchangeProfile(IProfile* profile, IXMLDOMElement* element, ExchangeDirection direction) {
    if (!profile || !element) throw ComError(E_POINTER);
    ComPtr<IXMLDOMDocument> document;
    // New nodes have to be created by the document that the element belongs to.
    ThrowIfFailed(element->get_ownerDocument(document.GetAddressOf()));
    ProfileImage image;
    ElementTree tree(document.Get(), element);

    if (direction == ExchangeDirection::write) {
        ReadProfile(profile, image);
        GUID id = GUID_NULL;
        profile->get_unique_id(&id);
        Value id_value;
        GuidToVariant(id, id_value);
        WriteXmlValue(element, kUniqueId, id_value);
        for (const Field& field : kFields) {
            // Comes before the test for a group because the empty group element has to be made as
            // well. It is not a leaf, so it is made once and cached.
            ComPtr<IXMLDOMNode> node = tree.Find(field.path, true, field.kind != Kind::group);
            if (field.kind == Kind::group) continue;
            Value value;
            ToValue(field, image, value);
            WriteXmlValue(node.Get(), kValue, value);
        }
        return;
    }

    Value id_value;
    ReadXmlValue(element, kUniqueId, id_value);
    const GUID id = VariantToGuid(id_value);
    for (const Field& field : kFields) {
        if (field.kind == Kind::group) continue;
        ComPtr<IXMLDOMNode> node = tree.Find(field.path, false, true);
        // A missing element keeps the default in the image. This differs from an element without
        // its attribute, which goes on and is read as empty.
        if (!node) continue;
        Value value;
        ReadXmlValue(node.Get(), kValue, value);
        FromValue(field, image, value);
    }
    ApplyProfile(profile, image, id);
}

// S_FALSE means that the file could not be loaded. The current list survives this and the error
// returns, since it is cleared only when the elements have been found; a file without matching
// elements empties it and gives S_OK.
HRESULT CProfileXmlExchanger::LoadProfilesFromFile(const std::wstring& path, const wchar_t* tag) {
    ComPtr<IXMLDOMDocument> document;
    try {
        document = NewDocument();
    } catch (const ComError& error) {
        return error.Code();
    }
    if (!LoadDocument(document.Get(), path)) return S_FALSE;
    ComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.GetAddressOf())) || !root) return E_FAIL;
    bool selected = false;
    std::vector<ComPtr<IXMLDOMElement>> elements = ChildrenNamed(root.Get(), tag, selected);
    if (!selected) return E_FAIL;

    m_profiles.clear();
    for (const ComPtr<IXMLDOMElement>& element : elements) {
        ComPtr<IProfile> profile;
        HRESULT created = CoCreateInstance(CLSID_Profile, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                           IID_IProfile, reinterpret_cast<void**>(profile.GetAddressOf()));
        // A profile that cannot be created is left out, and the loading goes on with the next
        // element.
        if (FAILED(created) || !profile) continue;
        // A value that does not convert throws out of the whole load; the profiles read before it
        // are then already in the list.
        ExchangeProfile(profile.Get(), element.Get(), ExchangeDirection::read);
        m_profiles.push_back(profile);
    }
    return S_OK;
}

// Works on the document in memory and writes the file in the last step, so an error before that
// leaves the file as it was. The result is that of the save itself.
HRESULT CProfileXmlExchanger::SaveProfilesToFile(const std::wstring& path, const wchar_t* tag) {
    ComPtr<IXMLDOMDocument> document;
    try {
        document = NewDocument();
    } catch (const ComError& error) {
        return error.Code();
    }
    ComPtr<IXMLDOMElement> root;
    if (LoadDocument(document.Get(), path)) {
        if (FAILED(document->get_documentElement(root.GetAddressOf())) || !root) return E_FAIL;
        bool selected = false;
        // Removes the earlier profiles of this tag; children of the root with other names stay.
        // The new elements are appended behind them, in list order.
        for (const ComPtr<IXMLDOMElement>& old : ChildrenNamed(root.Get(), tag, selected)) {
            ComPtr<IXMLDOMNode> removed;
            ThrowIfFailed(root->removeChild(old.Get(), removed.GetAddressOf()));
        }
    } else {
        // Nothing could be loaded, so the store starts as a document with an empty root.
        Bstr name(L"Profiles");
        ThrowIfFailed(document->createElement(name.Get(), root.GetAddressOf()));
        ComPtr<IXMLDOMNode> appended;
        ThrowIfFailed(document->appendChild(root.Get(), appended.GetAddressOf()));
    }
    for (const CProfileHolder& profile : m_profiles) {
        Value type;
        Value::Integer(type, NODE_ELEMENT);
        Bstr name(tag), no_namespace(L"");
        ComPtr<IXMLDOMNode> created, appended;
        ThrowIfFailed(document->createNode(*&type, name.Get(), no_namespace.Get(), created.GetAddressOf()));
        ThrowIfFailed(root->appendChild(created.Get(), appended.GetAddressOf()));
        auto element = Query<IXMLDOMElement>(appended.Get(), IID_IXMLDOMElement);
        if (!element) throw ComError(E_NOINTERFACE);
        // The element is already part of the document at this point and has no children yet, as
        // the writing expects.
        ExchangeProfile(profile.Get(), element.Get(), ExchangeDirection::write);
    }
    Value file;
    Value::Text(file, path.c_str());
    return document->save(*&file);
}

// Makes the folders of the path but not the file. Any failure on the way gives the fixed fallback
// path instead of an error.
std::wstring CProfileXmlExchanger::GetDefaultStorePath() {
    constexpr const wchar_t* fallback = L"c:\\Settings.xml";
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return fallback;
    std::wstring path = folder;
    // One level at a time, because CreateDirectoryW does not make missing parents.
    for (const wchar_t* step : {L"\\Vexa", L"\\VexaDigital"}) {
        path += step;
        // CreateDirectoryW fails for a folder that exists, so it is called only when the path has
        // no attributes yet.
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(path.c_str(), nullptr))
            return fallback;
    }
    return path + L"\\VexaDigital_v101.xml";
}
