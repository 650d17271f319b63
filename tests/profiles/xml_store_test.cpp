// The XML store read and written through the system's MSXML: a hand-written file, round trips of edited profiles,
// the rest of a document kept, and the failures a caller must see.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "profiles/quant_matrices.h"
#include "profiles/xml_store.h"
#include "tests/profiles/registered_module.h"

namespace {

using test::As;
using test::ComPtr;
using test::ReadFile;
using test::WriteFile;

// A collection that has not opened anything already holds the fifteen templates, which the tests
// edit by index or count after an unsuccessful open.
ComPtr<IEnumProfiles> NewCollection() { return test::Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles); }

// The argument has to be a real BSTR, with its length stored in front of the text, so a plain wide
// pointer will not do. The caller keeps ownership of an input BSTR, hence the free after the call
// whatever the result.
HRESULT Open(IEnumProfiles* profiles, const std::wstring& path) {
    BSTR text = SysAllocString(path.c_str());
    HRESULT result = profiles->Open(text);
    SysFreeString(text);
    return result;
}

HRESULT Save(IEnumProfiles* profiles, const std::wstring& path) {
    BSTR text = SysAllocString(path.c_str());
    HRESULT result = profiles->Save(text);
    SysFreeString(text);
    return result;
}

// The profile returned is the collection's own entry: edits made through it are what a later Save
// of the collection writes. The check is EXPECT because gtest's ASSERT cannot be used in a
// function that returns a value.
ComPtr<IProfile> At(IEnumProfiles* profiles, LONG index) {
    ComPtr<IProfile> profile;
    EXPECT_EQ(S_OK, profiles->get_Profile(index, profile.GetAddressOf()));
    return profile;
}

LONG Count(IEnumProfiles* profiles) {
    // Starting from -1 keeps a failed call from looking like an empty collection.
    LONG count = -1;
    profiles->get_count(&count);
    return count;
}

// The getter hands over a block from the COM task allocator. It is copied out and freed here, so
// callers get a plain value with nothing to release.
OLE_IVRA_PARAMS Mpeg4Of(IProfile* profile) {
    OLE_IVRA_PARAMS params{};
    LONG* block = nullptr;
    profile->get_params(&block);
    std::memcpy(&params, block, sizeof params);
    CoTaskMemFree(block);
    return params;
}

orbu_params AvcOf(IProfile* profile) {
    orbu_params block{};
    As<IProfileEncoderParams>(profile, IID_IProfileEncoderParams)->GetEncoderParam(ENCODER_PARAM_BLOCK, &block);
    return block;
}

double FrameRateOf(IProfile* profile) {
    VARIANT rate;
    VariantInit(&rate);
    profile->get_caps(PREPROC_FRAME_RATE_VAL, &rate);
    // The double is read without conversion, so this relies on the property arriving as VT_R8.
    return rate.dblVal;
}

// Writes each entry as exactly three decimal digits, so 20 becomes "020" and 64 entries give 192
// digits. The largest byte, 255, still fits the four-character group with its terminator.
std::string Digits(const uint8_t* matrix, size_t count) {
    std::string text;
    char group[4];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(group, sizeof group, "%03u", unsigned(matrix[i]));
        text += group;
    }
    return text;
}

// Written by hand, as another program or an older version could have: a root of another name, a comment element,
// a "Video" element deeper down, a decimal comma, short matrices and flags beyond 0 and 1.
std::string HandWrittenStore() {
    uint8_t flat[64];
    std::memset(flat, 20, sizeof flat);
    std::ostringstream xml;
    // Three Video elements are direct children of the root and count as profiles; the one inside
    // Archive must not. Matrix1 is cut to 191 of its 192 digits and Matrix2 has 63 entries, 189
    // digits, so the two end in different ways: one inside a group, one on a group boundary.
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<Store><Comment Value=\"kept\"/><Archive><Video unique_id=\"{11111111-2222-3333-4444-555555555555}\"/>"
           "</Archive>\n"
        << "<Video unique_id=\"{455C4016-19A5-4CA6-8E62-28202F066888}\">"
           "<General><name Value=\"Caf\xC3\xA9 &lt;&amp;&quot;&gt;\"/><type Value=\"3\"/></General>"
           "<Preprocessor><FrameRate><vbFrameRate Value=\"-1\"/><dFrameRate Value=\"29,97\"/></FrameRate>"
           "</Preprocessor>"
           "<MPEG4><dwBitRate Value=\"654321\"/><CustomMatrix><quant_matix Value=\"-1\"/>"
        << "<Matrix1 Value=\"" << Digits(flat, 64).substr(0, 191) << "\"/>"
        << "<Matrix2 Value=\"" << Digits(flat, 63) << "\"/></CustomMatrix></MPEG4></Video>\n"
        << "<Video unique_id=\"{45B463B4-4F24-4DA0-98C8-8A7057CDB588}\"><General><type Value=\"10\"/></General>"
           "<MPEG4><CustomMatrix><quant_matix Value=\"1\"/></CustomMatrix></MPEG4>"
           "<AVC><VideoConfiguration><isCartoon Value=\"5\"/></VideoConfiguration>"
           "<RateControl><nBitRate Value=\"1234567\"/></RateControl></AVC></Video>\n"
        << "<Video unique_id=\"{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\"/>\n"
        << "</Store>\n";
    return xml.str();
}

TEST(XmlStore, ReadsAHandWrittenStore) {
    const std::wstring path = test::TemporaryFile(L"hand.xml");
    WriteFile(path, HandWrittenStore());
    auto profiles = NewCollection();
    ASSERT_EQ(S_OK, Open(profiles.Get(), path));
    // Opening replaces the fifteen templates instead of adding to them.
    ASSERT_EQ(3, Count(profiles.Get()));

    auto standard = At(profiles.Get(), 0);
    // The two UTF-8 bytes of the accented letter and the escaped markup characters must both come
    // back as plain characters.
    EXPECT_EQ(L"Caf\u00e9 <&\">", test::NameOf(standard.Get()));
    EXPECT_EQ(29.97, FrameRateOf(standard.Get()));
    EXPECT_EQ(654321, Mpeg4Of(standard.Get()).dwBitRate);
    auto query = As<IProfileFormatQuery>(standard.Get(), IID_IProfileFormatQuery);
    // The file holds -1 for this switch, which must read as on just as 1 does.
    EXPECT_EQ(S_OK, query->HasCustomMatrices());
    BYTE intra[64], inter[64];
    ASSERT_EQ(S_OK, query->GetMatrices(intra, inter));
    // 191 digits: the last entry from its last two digits. 189: the last entry keeps its default.
    EXPECT_EQ(20, intra[0]);
    // Sixty-three groups use 189 of the 191 digits, which leaves "02", read as 2 and not 20.
    EXPECT_EQ(2, intra[63]);
    EXPECT_EQ(20, inter[62]);
    EXPECT_EQ(kDefaultInterMatrix[63], inter[63]);
    ConstraintsBlock limits;
    As<IProfileConstraints>(standard.Get(), IID_IProfileConstraints)->GetConstraints(&limits);
    // The file states no limits, so this value shows that the reader fills them in for the
    // profile.
    EXPECT_EQ(720, limits.video.lMaxWidth);

    auto avc = At(profiles.Get(), 1);
    // The stored 5 is reduced to 1, so code comparing the flag with 1 still works.
    EXPECT_EQ(1, AvcOf(avc.Get()).isCartoon);
    EXPECT_EQ(1234567, AvcOf(avc.Get()).nBitRate);

    // An element without children: the defaults, type 1 with the limits of "Mobile", the identifier it carries.
    auto bare = At(profiles.Get(), 2);
    LONG type = 0;
    bare->get_type(&type);
    EXPECT_EQ(1, type);
    GUID id;
    bare->get_unique_id(&id);
    EXPECT_EQ(0xAAAAAAAAu, id.Data1);
    As<IProfileConstraints>(bare.Get(), IID_IProfileConstraints)->GetConstraints(&limits);
    EXPECT_EQ(176, limits.video.lMaxWidth);
    EXPECT_EQ(S_FALSE, As<IProfileFormatQuery>(bare.Get(), IID_IProfileFormatQuery)->HasCustomMatrices());
}

// Saves edited templates over a file that already holds other profiles, then reads the result into
// a second collection. Saving has to replace the profiles directly under the root and leave the
// rest of the document alone.
TEST(XmlStore, KeepsEditedProfilesAndTheRestOfTheDocument) {
    // A folder outside every ANSI code page, so that only the wide path finds it.
    std::wstring path = test::TemporaryFile(L"");
    path += L"\u0425\u0440\u0430\u043d\u0438\u043b\u0438\u0449\u0435";
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
    path += L"\\store.xml";
    WriteFile(path, HandWrittenStore());

    // This collection never opens the file, so what survives of the old document can only have
    // been picked up by Save itself.
    auto profiles = NewCollection();
    auto standard = At(profiles.Get(), 2);
    // Cyrillic, an accented Latin letter and markup characters in one name exercise encoding and
    // escaping together.
    const wchar_t* name = L"\u041a\u0438\u043d\u043e <&\"> \u00e9";
    BSTR text = SysAllocString(name);
    standard->put_name(text);
    SysFreeString(text);
    auto query = As<IProfileFormatQuery>(standard.Get(), IID_IProfileFormatQuery);
    BYTE intra[64], inter[64];
    // One matrix rises from 1 to 64 and the other falls from 255 to 192, so no value occurs twice
    // and a swapped, shifted or reordered entry shows up in the comparison.
    for (int i = 0; i < 64; ++i) intra[i] = BYTE(i + 1), inter[i] = BYTE(255 - i);
    query->PutMatrices(intra, inter);
    query->PutCustomMatrices(TRUE);

    auto avc = At(profiles.Get(), 7);
    // The block is set as a whole, so it is read first and only three fields are changed; the
    // others go back with the values they had.
    orbu_params block = AvcOf(avc.Get());
    block.Feature = FEATURE_CABAC | FEATURE_DEBLOCKING;
    block.nBitRate = 1500000;
    block.isOpenGop = 1;
    As<IProfileEncoderParams>(avc.Get(), IID_IProfileEncoderParams)->SetEncoderParam(ENCODER_PARAM_BLOCK, &block);
    As<IProfilePreprocessor>(avc.Get(), IID_IProfilePreprocessor)->PutFrameRate(23.976, 0);

    ASSERT_EQ(S_OK, Save(profiles.Get(), path));
    const std::string written = ReadFile(path);
    // The declaration must sit at the very first byte, which also rules out a byte order mark
    // before it.
    EXPECT_EQ(0u, written.find("<?xml")) << written.substr(0, 80);
    EXPECT_NE(std::string::npos, written.find("<Store"));
    EXPECT_NE(std::string::npos, written.find("<Comment Value=\"kept\""));
    // The nested Video shares its element name with the profiles, so Save must pick what it
    // replaces by position in the tree and not by name alone.
    EXPECT_NE(std::string::npos, written.find("{11111111-2222-3333-4444-555555555555}"));
    // The old profile's name has to be gone, or its element would have stayed beside the new ones.
    EXPECT_EQ(std::string::npos, written.find("Caf"));
    // The tag is part of the stored format as spelt here; with another spelling, the switch in
    // existing stores would no longer be found.
    EXPECT_NE(std::string::npos, written.find("quant_matix"));

    // Reading into a fresh collection makes sure that the values come from the file and not from
    // the edited objects.
    auto again = NewCollection();
    ASSERT_EQ(S_OK, Open(again.Get(), path));
    ASSERT_EQ(15, Count(again.Get()));
    auto read_standard = At(again.Get(), 2);
    EXPECT_EQ(name, test::NameOf(read_standard.Get()));
    auto read_query = As<IProfileFormatQuery>(read_standard.Get(), IID_IProfileFormatQuery);
    EXPECT_EQ(S_OK, read_query->HasCustomMatrices());
    BYTE read_intra[64], read_inter[64];
    read_query->GetMatrices(read_intra, read_inter);
    EXPECT_EQ(0, std::memcmp(intra, read_intra, 64));
    EXPECT_EQ(0, std::memcmp(inter, read_inter, 64));
    const OLE_IVRA_PARAMS edited = Mpeg4Of(standard.Get()), read = Mpeg4Of(read_standard.Get());
    // The comparison runs from dwWidth up to, but not including, statsWriteCallback. A field added
    // between those two is covered automatically, and one placed outside them is not.
    EXPECT_EQ(0, std::memcmp(&edited.dwWidth, &read.dwWidth,
                             offsetof(OLE_IVRA_PARAMS, statsWriteCallback) - offsetof(OLE_IVRA_PARAMS, dwWidth)));

    auto read_avc = At(again.Get(), 7);
    orbu_params read_block = AvcOf(read_avc.Get());
    EXPECT_EQ(block.Feature, read_block.Feature);
    EXPECT_EQ(1500000, read_block.nBitRate);
    EXPECT_EQ(1, read_block.isOpenGop);
    // Exact equality means the rate's text must carry enough digits to give back the same double.
    EXPECT_EQ(23.976, FrameRateOf(read_avc.Get()));
    // The custom matrices were switched on for entry 2 only and must not spread to entry 7.
    EXPECT_EQ(S_FALSE, As<IProfileFormatQuery>(read_avc.Get(), IID_IProfileFormatQuery)->HasCustomMatrices());
    GUID a, b;
    avc->get_unique_id(&a);
    read_avc->get_unique_id(&b);
    EXPECT_EQ(a, b);
}

// Only the registry form of a GUID names a profile: no other text is looked up, a class's ProgID included.
TEST(XmlStore, ReadsAnIdentifierOnlyFromTheRegistryFormOfAGuid) {
    // Besides the accepted form, the rows try a ProgID with and without its version, a GUID
    // without braces and one whose last group is a digit short.
    const struct {
        const char* text;
        GUID expected;
    } cases[] = {
        {"{455C4016-19A5-4CA6-8E62-28202F066888}",
         {0x455C4016, 0x19A5, 0x4CA6, {0x8E, 0x62, 0x28, 0x20, 0x2F, 0x06, 0x68, 0x88}}},
        {"VexaDigitalVideoEncoderUI.Vexa.Profile", GUID_NULL},
        {"VexaDigitalVideoEncoderUI.Vexa.Profile.1", GUID_NULL},
        {"455C4016-19A5-4CA6-8E62-28202F066888", GUID_NULL},
        {"{455C4016-19A5-4CA6-8E62-28202F06688}", GUID_NULL},
        {"", GUID_NULL},
    };
    const std::wstring path = test::TemporaryFile(L"identifiers.xml");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(path, std::string("<Profiles><Video unique_id=\"") + c.text + "\"/></Profiles>");
        auto profiles = NewCollection();
        // An identifier that cannot be read does not fail the open: the profile is still counted
        // and carries GUID_NULL.
        ASSERT_EQ(S_OK, Open(profiles.Get(), path));
        ASSERT_EQ(1, Count(profiles.Get()));
        GUID id;
        ASSERT_EQ(S_OK, At(profiles.Get(), 0)->get_unique_id(&id));
        EXPECT_EQ(c.expected, id);
    }
}

TEST(XmlStore, ReportsValuesItCannotTakeAndSavesItCannotMake) {
    // Each row breaks one conversion: text where a number belongs, 4294967296, which is one more
    // than 32 bits can hold, 300 for a matrix entry limited to 255, and a rate that is no number.
    const struct {
        const char* leaf;
    } bad[] = {{"<MPEG4><dwWidth Value=\"abc\"/></MPEG4>"},
               {"<MPEG4><dwWidth Value=\"4294967296\"/></MPEG4>"},
               {"<MPEG4><extEnc><interQuantMat Value=\"300\"/></extEnc></MPEG4>"},
               {"<Preprocessor><FrameRate><dFrameRate Value=\"fast\"/></FrameRate></Preprocessor>"}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.leaf);
        const std::wstring path = test::TemporaryFile(L"bad.xml");
        WriteFile(path, std::string("<Profiles><Video>") + c.leaf + "</Video></Profiles>");
        auto profiles = NewCollection();
        EXPECT_TRUE(FAILED(Open(profiles.Get(), path)));
        // After a refused file the collection still has its templates, and the file's single
        // profile does not appear among them.
        EXPECT_EQ(15, Count(profiles.Get()));
    }

    auto profiles = NewCollection();
    EXPECT_TRUE(FAILED(Save(profiles.Get(), L"C:\\no such folder\\nor this one\\store.xml")));

    // A missing or broken file gives the templates.
    const std::wstring broken = test::TemporaryFile(L"broken.xml");
    // The elements are never closed, so this is not XML at all. That counts as having no store and
    // gives S_OK, whereas a well-formed file with an unusable value is an error.
    WriteFile(broken, "<Profiles><Video>");
    EXPECT_EQ(S_OK, Open(profiles.Get(), broken));
    EXPECT_EQ(15, Count(profiles.Get()));
    EXPECT_EQ(S_OK, Open(profiles.Get(), test::TemporaryFile(L"missing.xml")));
    EXPECT_EQ(15, Count(profiles.Get()));

    // A long path is taken whole.
    std::wstring folder = test::TemporaryFile(L"") + std::wstring(120, L'f');
    // CreateDirectoryW makes one level at a time, so the outer folder comes first. The length is
    // split over two names because a single name may not exceed 255 characters.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    folder += L"\\" + std::wstring(120, L'g');
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring long_path = folder + L"\\a store with a long name.xml";
    // The two folder names, the separators and the file name come to 270 characters before the
    // temporary prefix is added, beyond the classic MAX_PATH of 260.
    ASSERT_GT(long_path.size(), 258u);
    EXPECT_EQ(S_OK, Save(profiles.Get(), long_path));
    // Asking for the file by its full path shows that it was not saved under a shortened name.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(long_path.c_str()));
}

TEST(XmlStore, ReadsMatrixTextsInGroupsOfThree) {
    uint8_t matrix[64];
    std::memcpy(matrix, kDefaultIntraMatrix, 64);
    // The matrix is input as well as output: entries that the text does not reach keep what the
    // caller put there, here the defaults.
    TextToMatrix("", matrix);
    EXPECT_EQ(0, std::memcmp(matrix, kDefaultIntraMatrix, 64));
    // The text splits into "000", "016" and "x1". The second is decimal despite its leading zero,
    // giving 16 and not the octal 14, and entry 3 has no group, so it stays as it was.
    TextToMatrix("000016x1", matrix);
    EXPECT_EQ(0, matrix[0]);
    EXPECT_EQ(16, matrix[1]);
    EXPECT_EQ(0, matrix[2]);  // "x1" has no leading digits
    EXPECT_EQ(kDefaultIntraMatrix[3], matrix[3]);

    double value = 0;
    EXPECT_EQ(L"25", FrameRateText(25.0));
    EXPECT_TRUE(ParseFrameRate(FrameRateText(29.97).c_str(), value));
    EXPECT_EQ(29.97, value);
    // A comma is taken as the decimal sign too, while trailing text after the number makes the
    // whole value invalid.
    EXPECT_TRUE(ParseFrameRate(L"29,97", value));
    EXPECT_EQ(29.97, value);
    EXPECT_FALSE(ParseFrameRate(L"29.97 fps", value));
    EXPECT_FALSE(ParseFrameRate(L"", value));
}

}  // namespace
