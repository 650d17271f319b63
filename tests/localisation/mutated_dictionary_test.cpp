// The module's own dictionary, damaged at random: cut, flipped, with huge lengths and counts, slices repeated or
// dropped. Each read ends on its own or with an archive exception, reads nothing past its bytes, and leaves a
// dictionary that translates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "localisation/merged_dictionary.h"
#include "localisation/translation_dictionary.h"
#include "resources/resource.h"
#include "tests/localisation/dictionary_streams.h"

namespace {

// The dictionary in the test program's own executable, or an empty string when it cannot be found
// or loaded.
std::string ModuleDictionary() {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_DICTIONARY), "Dictionary");
    const HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

// Damages a stream by one to four random edits per call. The generator's state carries over
// between calls, so the same build repeats the same series from a seed, and a failing iteration is
// reached only through the ones before it.
class StreamMutator {
public:
    explicit StreamMutator(uint32_t seed) : m_random(seed) {}

    std::string Mutate(std::string stream) {
        for (int rounds = 1 + Pick(4); rounds > 0 && !stream.empty(); --rounds) {
            switch (Pick(5)) {
                // The new size is below the old one, so a cut removes at least one byte and may
                // empty the stream.
                case 0: stream.resize(Pick(stream.size())); break;
                case 1: stream[Pick(stream.size())] ^= char(1 << Pick(8)); break;
                case 2: {
                    // A length or count word of any size, where a word may stand.
                    const uint32_t words[] = {
                        0xFFFFFFFF, 0xFFFFFFFE, 0x80000000, 0x7FFFFFFF, 0x10000, uint32_t(stream.size()), 0};
                    const uint32_t word = words[Pick(std::size(words))];
                    const size_t at = Pick(stream.size());
                    // Low byte first, as StreamBuilder::Word writes it: 0x10000 becomes 00 00 01
                    // 00. A word begun in the last three bytes is cut short, so the stream does
                    // not grow here.
                    for (size_t i = 0; i < 4 && at + i < stream.size(); ++i) stream[at + i] = char(word >> (8 * i));
                    break;
                }
                case 3: {
                    const size_t at = Pick(stream.size());
                    stream.insert(at, stream.substr(Pick(stream.size()), Pick(64)));
                    break;
                }
                case 4: stream.erase(Pick(stream.size()), Pick(64)); break;
            }
        }
        return stream;
    }

private:
    // A count of zero would wrap count - 1 to the largest size_t, hence the loop in Mutate stops
    // at an empty stream.
    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_random); }

    std::mt19937 m_random;
};

// Every language of the damaged dictionary can still be chosen and looked up.
void ExpectTranslates(const MergedDictionary& merged) {
    // The results are dropped, since damage may have removed the language or the text; the calls
    // need only return.
    for (const char* code : {"DEU", "RUS", "JPN", "FRA"}) {
        TranslationDictionary active;
        merged.ExtractLanguage(LanguageFromCode(code), active);
        std::string text;
        active.Translate("New Profile", text);
        active.Translate("&Import", text);
    }
}

TEST(MutatedDictionary, ReadsEveryMutationWithinItsBytes) {
    const std::string whole = ModuleDictionary();
    ASSERT_FALSE(whole.empty());
    StreamMutator mutator(20261229);
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        const std::string stream = mutator.Mutate(whole);
        MergedDictionary merged;
        // A refused dictionary goes through the lookups too, so a read that stops halfway must
        // leave it usable.
        if (ReadGuarded(merged, stream)) ++refused;
        ExpectTranslates(merged);
    }
    // Some edits do no harm, so no exact number is expected; zero would mean that no damage was
    // noticed.
    EXPECT_GT(refused, 0);
}

TEST(MutatedDictionary, ReadsEveryMutationOfASingleLanguageDictionary) {
    MergedDictionary merged;
    ASSERT_EQ(ReadGuarded(merged, ModuleDictionary()), std::nullopt);
    TranslationDictionary german;
    ASSERT_TRUE(merged.ExtractLanguage(LanguageFromCode("DEU"), german));
    // Writing the extracted German dictionary back gives an intact single-language stream to
    // damage.
    const std::string whole = Written(german);
    StreamMutator mutator(1229);
    int refused = 0;
    for (int i = 0; i < 400; ++i) {
        TranslationDictionary read;
        if (ReadGuarded(read, mutator.Mutate(whole))) ++refused;
        std::string text;
        read.Translate("New Profile", text);
    }
    EXPECT_GT(refused, 0);
}

}  // namespace
