/*
 * Checks how merged and single-language dictionaries are read from and written to byte streams.
 * Each test builds a stream by hand with StreamBuilder, loads it through ReadGuarded, which yields
 * nullopt on success or the exception code, and then looks up texts or compares the bytes from
 * Written. Texts are stored as a 32-bit length followed by their bytes, and language codes as
 * three bare bytes. Together the tests fix the rules for repeated keys, unknown codes, sort order,
 * refused signatures and streams that end too early.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "localisation/merged_dictionary.h"
#include "localisation/translation_dictionary.h"
#include "tests/localisation/dictionary_streams.h"

namespace {

using Exception = IArchive::EXCEPTION;

// Computed during static initialisation, before a test body runs, so it cannot depend on anything
// a test sets up.
const Language kGerman = LanguageFromCode("DEU");

// The German translation of `key` that a merged dictionary holds; German shares the test system's code page.
std::optional<std::string> German(const MergedDictionary& merged, const std::string& key) {
    TranslationDictionary german;
    merged.ExtractLanguage(kGerman, german);
    std::string text;
    if (!german.Translate(key, text)) return std::nullopt;
    return text;
}

TEST(MergedDictionaryStream, KeepsTheFirstOfRepeatedKeysAndLanguagesAndWritesInOrder) {
    // The head counts 4 entries as they stand in the stream, repeated key included. "deu" counts
    // as a second DEU, so codes match whatever their letter case, and "Zumachen" is dropped.
    const std::string stream = StreamBuilder()
                                   .MergedHead(4)
                                   .Entry("Open", "DEU", "Offnen")
                                   .Text("Close")
                                   .Word(3)
                                   .Raw("DEU")
                                   .Text("Schliessen")
                                   .Raw("deu")
                                   .Text("Zumachen")
                                   .Raw("RUS")
                                   .Text("\xC7\xE0\xEA\xF0\xFB\xF2\xFC")
                                   .Entry("Open", "DEU", "Aufmachen")
                                   .Entry("Exit", "FRA", "Quitter")
                                   .Bytes();
    MergedDictionary merged;
    ASSERT_EQ(ReadGuarded(merged, stream), std::nullopt);
    EXPECT_EQ(German(merged, "Open"), "Offnen");
    EXPECT_EQ(German(merged, "Close"), "Schliessen");

    // Keys ascend byte by byte and the translations of a key by code.
    const std::string ordered = StreamBuilder()
                                    .MergedHead(3)
                                    .Text("Close")
                                    .Word(2)
                                    .Raw("DEU")
                                    .Text("Schliessen")
                                    .Raw("RUS")
                                    .Text("\xC7\xE0\xEA\xF0\xFB\xF2\xFC")
                                    .Entry("Exit", "FRA", "Quitter")
                                    .Entry("Open", "DEU", "Offnen")
                                    .Bytes();
    EXPECT_EQ(Written(merged), ordered);
}

// XYZ and QQQ both map to the same "no language" value, so the second is a repeat and loses to
// "first". The count drops from 3 to 2.
TEST(MergedDictionaryStream, ReadsUnknownCodesAsOneLanguageOfNone) {
    const std::string stream = StreamBuilder()
                                   .MergedHead(1)
                                   .Text("Open")
                                   .Word(3)
                                   .Raw("XYZ")
                                   .Text("first")
                                   .Raw("QQQ")
                                   .Text("second")
                                   .Raw("DEU")
                                   .Text("Offnen")
                                   .Bytes();
    MergedDictionary merged;
    ASSERT_EQ(ReadGuarded(merged, stream), std::nullopt);
    // No language is written as three zero bytes, which also sort ahead of DEU.
    const std::string expected = StreamBuilder()
                                     .MergedHead(1)
                                     .Text("Open")
                                     .Word(2)
                                     .Raw(std::string(3, '\0'))
                                     .Text("first")
                                     .Raw("DEU")
                                     .Text("Offnen")
                                     .Bytes();
    EXPECT_EQ(Written(merged), expected);
}

TEST(MergedDictionaryStream, EndsATextAtItsFirstNulAndReadsOnAfterAllItsBytes) {
    // The explicit lengths 7 and 8 matter, because a std::string made from the bare literal would
    // stop at the NUL. The reader keeps "Open" and "Offnen" but must consume all 7 and 8 bytes, or
    // the Exit entry would be read from the wrong place.
    const std::string stream = StreamBuilder()
                                   .MergedHead(2, 0x12345678)  // any version word will do
                                   .Entry(std::string("Open\0ed", 7), "DEU", std::string("Offnen\0!", 8))
                                   .Entry("Exit", "DEU", "Beenden")
                                   .Bytes();
    MergedDictionary merged;
    ASSERT_EQ(ReadGuarded(merged, stream), std::nullopt);
    EXPECT_EQ(German(merged, "Open"), "Offnen");
    EXPECT_EQ(German(merged, "Exit"), "Beenden");
}

TEST(MergedDictionaryStream, RefusesAnotherSignatureEvenInLetterCaseOnly) {
    for (const char* signature :
         {"Lingomorphics Merged Dictionary File", "Lingomorphics dictionary file 1.0.0.1", ""}) {
        // All that follows the signature is well formed, so the signature alone can cause the
        // refusal. An empty one is complete with its length of 0, and so counts as wrong rather
        // than as cut short.
        const std::string stream =
            StreamBuilder().Text(signature).Word(0x01000000).Word(1).Entry("Open", "DEU", "Offnen").Bytes();
        MergedDictionary merged;
        EXPECT_EQ(ReadGuarded(merged, stream), Exception::kWrongSignature) << signature;
        EXPECT_EQ(German(merged, "Open"), std::nullopt);
    }
}

// Lengths and counts come from the stream; none of them may take a read past its end.
TEST(MergedDictionaryStream, StopsAtDamagedLengthsWithinTheStream) {
    struct DamageCase {
        const char* what;
        std::string stream;
    };
    // Each case overstates one length or count while the bytes before it are valid. The reader has
    // to compare with what is left: a length of 5 with 4 bytes remaining fails just like
    // 0xFFFFFFFF, and an overstated entry count fails once the real entries are used up.
    const DamageCase kCases[] = {
        {"key longer than anything, whose count plus one wraps to 0",
         StreamBuilder().MergedHead(1).Word(0xFFFFFFFF).Raw("Open").Bytes()},
        {"key one byte longer than the rest", StreamBuilder().MergedHead(1).Word(5).Raw("Open").Bytes()},
        {"signature longer than the stream", StreamBuilder().Word(0xFFFFFFFF).Raw("Lingo").Bytes()},
        {"translation count past the end",
         StreamBuilder().MergedHead(1).Text("Open").Word(0xFFFFFFFF).Raw("DEU").Text("Offnen").Bytes()},
        {"translation longer than the rest",
         StreamBuilder().MergedHead(1).Text("Open").Word(1).Raw("DEU").Word(0x7FFFFFFF).Raw("Offnen").Bytes()},
        {"entry count past the end", StreamBuilder().MergedHead(0xFFFFFFFF).Entry("Open", "DEU", "Offnen").Bytes()},
        {"nothing at all", ""},
    };
    for (const DamageCase& c : kCases) {
        MergedDictionary merged;
        EXPECT_EQ(ReadGuarded(merged, c.stream), Exception::kCutShort) << c.what;
    }
}

// Entries are added as soon as they are complete and are not taken back when a later one fails, so
// a caller that gets kCutShort may still hold part of the dictionary.
TEST(MergedDictionaryStream, FailsWhereverTheStreamIsCutAndKeepsTheEntriesBeforeTheCut) {
    const std::string whole =
        StreamBuilder().MergedHead(2).Entry("Open", "DEU", "Offnen").Entry("Exit", "DEU", "Beenden").Bytes();
    // Stepping back 4 bytes from "Exit" skips the length word of that key and gives the offset
    // just after the first entry.
    const size_t firstEntryEnd = whole.find("Exit") - 4;
    // The full length is left out, since that stream reads without error. The last cut lacks a
    // single byte, and even then Exit must not appear.
    for (size_t length = 0; length < whole.size(); ++length) {
        MergedDictionary merged;
        EXPECT_EQ(ReadGuarded(merged, std::string_view(whole).substr(0, length)), Exception::kCutShort) << length;
        EXPECT_EQ(German(merged, "Open").has_value(), length >= firstEntryEnd) << length;
        EXPECT_EQ(German(merged, "Exit"), std::nullopt) << length;
    }
}

// A key that is already present wins as a whole: the new entry is neither merged into it nor
// replaces its texts. Its bytes still have to be consumed, as the Exit entry behind it must load.
TEST(MergedDictionaryStream, AddsToWhatIsThereAndKeepsExistingEntriesWhole) {
    MergedDictionary merged;
    ASSERT_EQ(ReadGuarded(merged, StreamBuilder().MergedHead(1).Entry("Open", "DEU", "Offnen").Bytes()), std::nullopt);
    const std::string second = StreamBuilder()
                                   .MergedHead(2)
                                   .Text("Open")
                                   .Word(2)
                                   .Raw("DEU")
                                   .Text("Aufmachen")
                                   .Raw("FRA")
                                   .Text("Ouvrir")
                                   .Entry("Exit", "DEU", "Beenden")
                                   .Bytes();
    ASSERT_EQ(ReadGuarded(merged, second), std::nullopt);
    EXPECT_EQ(German(merged, "Open"), "Offnen");
    EXPECT_EQ(German(merged, "Exit"), "Beenden");
    TranslationDictionary french;
    EXPECT_FALSE(merged.ExtractLanguage(LanguageFromCode("FRA"), french)) << "the second Open was skipped whole";
}

TEST(SingleLanguageDictionaryStream, ReadsBothSignaturesAndWritesTheOneWithALanguage) {
    // In this format one language code follows the signature and holds for the whole file, so each
    // entry is just a key and its text, with no count or code of its own.
    const std::string withLanguage = StreamBuilder()
                                         .Text("Lingomorphics dictionary file 1.0.0.1")
                                         .Raw("DEU")
                                         .Word(2)
                                         .Text("Open")
                                         .Text("Offnen")
                                         .Text("Exit")
                                         .Text("Beenden")
                                         .Bytes();
    TranslationDictionary dictionary;
    ASSERT_EQ(ReadGuarded(dictionary, withLanguage), std::nullopt);
    EXPECT_EQ(dictionary.GetLanguage().row, kGerman.row);
    // Written back, the same signature and language appear, but the keys are sorted, which puts
    // Exit ahead of Open.
    const std::string ordered = StreamBuilder()
                                    .Text("Lingomorphics dictionary file 1.0.0.1")
                                    .Raw("DEU")
                                    .Word(2)
                                    .Text("Exit")
                                    .Text("Beenden")
                                    .Text("Open")
                                    .Text("Offnen")
                                    .Bytes();
    EXPECT_EQ(Written(dictionary), ordered);

    TranslationDictionary unnamed;
    unnamed.SetLanguage(kGerman);
    const std::string withoutLanguage =
        StreamBuilder().Text("Lingomorphics dictionary file 1.0.0.0").Word(1).Text("Open").Text("Offnen").Bytes();
    ASSERT_EQ(ReadGuarded(unnamed, withoutLanguage), std::nullopt);
    EXPECT_EQ(unnamed.GetLanguage().row, kGerman.row);
    std::string text;
    EXPECT_TRUE(unnamed.Translate("Open", text));
    EXPECT_EQ(text, "Offnen");

    TranslationDictionary refused;
    const std::string other =
        StreamBuilder().Text("Lingomorphics dictionary file 1.0.0.2").Word(1).Text("Open").Text("Offnen").Bytes();
    // A signature that differs only in its last digit is refused, and no entry is loaded.
    EXPECT_EQ(ReadGuarded(refused, other), Exception::kWrongSignature);
    EXPECT_FALSE(refused.Translate("Open", text));
}

}  // namespace
