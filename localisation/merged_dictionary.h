// The translations of all languages at once, as the module's dictionary resource holds them.
//
// In an archive: a signature string, a version word, then the map of entries.
#pragma once

#include <string>

#include "localisation/serializable_map.h"
#include "localisation/translation_dictionary.h"

struct LanguageOrder {
    bool operator()(Language a, Language b) const { return CompareLanguages(a, b); }
};

// The translations of one English text, each in the ANSI code page of its language.
using TranslationSet = SerializableMap<Language, std::string, LanguageOrder>;
using MergedEntryMap = SerializableMap<std::string, TranslationSet>;

class MergedDictionary final : public Serializable {
public:
    // Reading adds to the entries and throws IArchive::EXCEPTION for a stream that is no merged dictionary.
    void Serialize(IArchive& archive) override;

    // Replaces the content of `target` with one language. False when no entry holds that language.
    bool ExtractLanguage(Language language, TranslationDictionary& target) const;

private:
    MergedEntryMap m_entries;
};
