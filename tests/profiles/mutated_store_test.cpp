// Damaged stores: a saved store cut, flipped, renamed, given huge numbers and deep nesting, each opened by a new
// collection. Every one must end in a result code and leave a collection whose profiles still answer.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/profiles/registered_module.h"

namespace {

using test::ComPtr;
using test::ReadFile;
using test::WriteFile;

// Open and Save have the same signature, so one helper owns the BSTR for both and frees it
// whatever the result. The calling convention is part of the pointer's type and must match the
// interface's on 32-bit builds.
HRESULT CallWithPath(IEnumProfiles* profiles, HRESULT (STDMETHODCALLTYPE IEnumProfiles::*call)(BSTR),
                     const std::wstring& path) {
    BSTR text = SysAllocString(path.c_str());
    const HRESULT result = (profiles->*call)(text);
    SysFreeString(text);
    return result;
}

// The store that a new collection saves, with its templates' profiles.
const std::string& SavedStore() {
    // The store is made once, on first use, so every mutation starts from the same bytes. If
    // saving fails, the failure is recorded and the test's first check stops on an empty store.
    static const std::string store = [] {
        auto profiles = test::Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles);
        const std::wstring path = test::TemporaryFile(L"saved.xml");
        EXPECT_EQ(S_OK, CallWithPath(profiles.Get(), &IEnumProfiles::Save, path));
        return ReadFile(path);
    }();
    return store;
}

// The element names of a document, each once.
std::vector<std::string> ElementNames(const std::string& xml) {
    std::vector<std::string> names;
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        // A name ends at the first space, slash or bracket, so `<Video Value="3"/>` gives `Video`.
        // When nothing ends it, the test for npos comes first and the byte after a final `<` is
        // not looked at.
        const size_t end = xml.find_first_of(" />", at + 1);
        if (end == std::string::npos || xml[at + 1] == '/' || xml[at + 1] == '?') continue;
        std::string name = xml.substr(at + 1, end - at - 1);
        // Names keep the order of their first appearance, which makes a number drawn by the
        // mutator mean the same name on every run.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text. Otherwise a replacement that contains `from`,
    // such as `aa` for `a`, would be found again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Values that no field holds: beyond 32 bits, beyond a double, not numbers, or very long.
const char* const kStrangeValues[] = {
    "99999999999999999999",
    "-2147483649",
    "2147483648",
    "4294967295",
    "1e308",
    "-1e309",
    "nan",
    "inf",
    "",
    " ",
    "0x7fffffff",
    "-0",
    "1.#INF",
    "--1",
    "1,5,5",
    "&#0;",
    "\xEF\xBF\xBF",
    "\xFF\xFE",
};

// All choices come from one seeded generator, so the sequence repeats from run to run and a
// mutation can be found again by its number. Adding or removing a draw anywhere changes all the
// mutations after it.
class StoreMutator {
public:
    explicit StoreMutator(uint32_t seed) : m_random(seed), m_names(ElementNames(SavedStore())) {}

    std::string Next() {
        std::string xml = SavedStore();
        // The kind is drawn once and applied one to three times, so damage of different kinds is
        // not mixed in one store, and damage does not carry over to the next.
        const int kind = Pick(7);
        const int rounds = 1 + Pick(3);
        for (int round = 0; round < rounds; ++round) Mutate(xml, kind);
        return xml;
    }

private:
    // The result is 0 to count - 1. A count of 0 would wrap around to the largest size_t, so
    // callers have to pass at least 1.
    int Pick(size_t count) { return int(std::uniform_int_distribution<size_t>(0, count - 1)(m_random)); }

    void Mutate(std::string& xml, int kind) {
        // Cutting can leave nothing, and a further round would then call Pick with a size of 0.
        if (xml.empty()) return;
        switch (kind) {
            case 0: xml.resize(size_t(Pick(xml.size()))); break;
            // One of the eight bits of a byte is flipped, so the length stays and exactly one byte
            // differs.
            case 1: xml[size_t(Pick(xml.size()))] ^= char(1 << Pick(8)); break;
            case 2: {
                const std::string& from = m_names[size_t(Pick(m_names.size()))];
                // Half the time the new name is one the format knows, in the wrong place, and
                // otherwise one it does not know, such as `Videox`.
                const std::string to = Pick(2) ? m_names[size_t(Pick(m_names.size()))] : from + "x";
                // Opening tags with and without attributes and closing tags are renamed together,
                // so the tags still match. The space or bracket at the end keeps longer names that
                // begin alike out of it.
                ReplaceAll(xml, "<" + from + " ", "<" + to + " ");
                ReplaceAll(xml, "<" + from + ">", "<" + to + ">");
                ReplaceAll(xml, "</" + from + ">", "</" + to + ">");
                break;
            }
            case 3: ReplaceValue(xml, kStrangeValues[Pick(std::size(kStrangeValues))]); break;
            case 4: ReplaceValue(xml, std::string(size_t(1 + Pick(20000)), char('0' + Pick(10)))); break;
            case 5: {
                // Up to 3000 levels, each one closed again, so it is the depth that tests the
                // parser and not a missing end tag.
                const size_t depth = 1 + size_t(Pick(3000));
                std::string open, close;
                for (size_t i = 0; i < depth; ++i) {
                    open += "<Video>";
                    close += "</Video>";
                }
                InsertAtElement(xml, open + close);
                break;
            }
            case 6: {
                // A whole element repeated, or dropped.
                const size_t begin = xml.find("<Video", size_t(Pick(xml.size())));
                const size_t end = begin == std::string::npos ? begin : xml.find("</Video>", begin);
                if (end == std::string::npos) return;
                // 8 is the length of `</Video>`, so the copy includes its closing tag.
                const std::string element = xml.substr(begin, end + 8 - begin);
                if (Pick(2)) {
                    xml.erase(begin, element.size());
                } else {
                    // Counting down to and including 0 inserts one to eight further copies.
                    for (int copies = Pick(8); copies >= 0; --copies) xml.insert(begin, element);
                }
                break;
            }
        }
    }

    void ReplaceValue(std::string& xml, const std::string& value) {
        // The search starts at a random place and does not wrap around, so a start behind the last
        // value leaves the store as it is for this round.
        const size_t at = xml.find("Value=\"", size_t(Pick(xml.size())));
        if (at == std::string::npos) return;
        const size_t begin = at + 7, end = xml.find('"', begin);
        if (end != std::string::npos) xml.replace(begin, end - begin, value);
    }

    void InsertAtElement(std::string& xml, const std::string& content) {
        const size_t at = xml.find('<', size_t(Pick(xml.size())));
        if (at != std::string::npos) xml.insert(at, content);
    }

    std::mt19937 m_random;
    std::vector<std::string> m_names;
};

// A collection after any Open must still hold profiles that answer and that it can save again.
void ExpectUsable(IEnumProfiles* profiles, const std::wstring& again) {
    LONG count = -1;
    ASSERT_EQ(S_OK, profiles->get_count(&count));
    ASSERT_GE(count, 0);
    for (LONG i = 0; i < count; ++i) {
        ComPtr<IProfile> profile;
        ASSERT_EQ(S_OK, profiles->get_Profile(i, profile.GetAddressOf()));
        ASSERT_NE(nullptr, profile.Get());
        BSTR name = nullptr;
        EXPECT_EQ(S_OK, profile->get_name(&name));
        SysFreeString(name);
        LONG* block = nullptr;
        // A profile may refuse to give its block; there is memory to free only when it succeeds.
        if (SUCCEEDED(profile->get_params(&block))) CoTaskMemFree(block);
        ComPtr<IProfileVerify> verify = test::As<IProfileVerify>(profile.Get(), IID_IProfileVerify);
        ASSERT_NE(nullptr, verify.Get());
        VerifyResult verdict{};
        // The verdict on a damaged profile is left open; the call has to come back with one.
        verify->Verify(&verdict);
    }
    // This goes to a second file, because the damaged one is still needed to test saving over it.
    EXPECT_EQ(S_OK, CallWithPath(profiles, &IEnumProfiles::Save, again));
}

TEST(MutatedStore, OpensEveryMutationWithAResultCode) {
    ASSERT_FALSE(SavedStore().empty());
    const std::wstring path = test::TemporaryFile(L"mutated.xml");
    const std::wstring again = test::TemporaryFile(L"again.xml");
    // The fixed seed makes a failure repeatable with the same library.
    StoreMutator mutator(20261229);
    int refused = 0, loaded = 0;
    for (int i = 0; i < 240; ++i) {
        const std::string xml = mutator.Next();
        WriteFile(path, xml);
        auto profiles = test::Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles);
        ASSERT_NE(nullptr, profiles.Get());
        const HRESULT result = CallWithPath(profiles.Get(), &IEnumProfiles::Open, path);
        // Only S_OK or a failure; never another success code.
        EXPECT_TRUE(result == S_OK || FAILED(result)) << "mutation " << i << ": " << std::hex << result;
        if (FAILED(result)) ++refused;
        LONG count = 0;
        profiles->get_count(&count);
        // The untouched store and the templates both give 15 entries, so another count shows that
        // the damaged content itself was read.
        if (SUCCEEDED(result) && count != 15) ++loaded;
        ExpectUsable(profiles.Get(), again);
        // Saving over the damaged store keeps what can be kept of it, or says why it cannot; what it writes opens.
        const HRESULT saved = CallWithPath(profiles.Get(), &IEnumProfiles::Save, path);
        EXPECT_TRUE(saved == S_OK || FAILED(saved)) << "mutation " << i << ": " << std::hex << saved;
        if (saved == S_OK) {
            auto reread = test::Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles);
            EXPECT_EQ(S_OK, CallWithPath(reread.Get(), &IEnumProfiles::Open, path)) << "mutation " << i;
            // Different start values keep two failed counts from comparing equal.
            LONG written = -1, read = -2;
            profiles->get_count(&written);
            reread->get_count(&read);
            // The counts are compared only when at least one profile was written.
            if (written > 0) {
                EXPECT_EQ(written, read) << "mutation " << i;
            }
        }
        // Stopping here names the mutation and leaves its files as they are, instead of writing
        // the next one over them.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "mutation " << i << " of " << xml.size() << " bytes";
            return;
        }
    }
    // The mutations reach both the parser and the value reader: some stores are refused, others read in part.
    EXPECT_GT(refused, 0);
    // Without these two counts the loop could pass although every store was refused at once, or
    // none was damaged enough to matter.
    EXPECT_GT(loaded, 0);
}

}  // namespace
