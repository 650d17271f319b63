/*
 * Reads and writes the dictionary of all languages and copies one language out of it into a
 * TranslationDictionary. The header is checked before the entries are read, so a wrong signature
 * leaves them unchanged.
 */
#include "localisation/merged_dictionary.h"

namespace {

constexpr std::string_view kSignature = "Lingomorphics merged dictionary file";
constexpr uint32_t kVersion = 0x01000000;

void ReadHeader(IArchive& archive) {
    std::string signature;
    ReadString(archive, signature);
    ReadWord(archive);  // Any version is accepted.
    if (signature != kSignature) throw IArchive::EXCEPTION::kWrongSignature;
}

}  // namespace

void MergedDictionary::Serialize(IArchive& archive) {
    if (archive.IsStoring()) {
        WriteString(archive, kSignature);
        WriteWord(archive, kVersion);
    } else {
        ReadHeader(archive);
    }
    m_entries.Serialize(archive);
}

bool MergedDictionary::ExtractLanguage(Language language, TranslationDictionary& target) const {
    // Has to come first: SetLanguage refuses while the target still holds translations.
    target.Clear();
    target.SetLanguage(language);
    bool known = false;
    for (const auto& [key, translations] : m_entries) {
        const auto translation = translations.find(language);
        if (translation == translations.end()) continue;
        target.AddTranslation(key, translation->second);
        // Set even when AddTranslation drops a text equal to its key, so such a language still
        // counts as present.
        known = true;
    }
    return known;
}
