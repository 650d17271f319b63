// The translations of one language, keyed by the English text.
//
// In an archive: a signature string, the language code (absent in version 1.0.0.0), then the map.
#pragma once

#include <string>

#include "localisation/serializable_map.h"

// From English text to its translation, in the ANSI code page of the translation's language.
using TranslationMap = SerializableMap<std::string, std::string>;

class TranslationDictionary final : public Serializable {
public:
    void Serialize(IArchive& archive) override;

    // Drops the translations and keeps the language.
    void Clear() { m_translations.clear(); }

    Language GetLanguage() const { return m_language; }

    // Refused while there are translations, since the language says which code page they are in.
    bool SetLanguage(Language language);

    // A key keeps its first translation. One that equals its key is not stored.
    void AddTranslation(const std::string& key, const std::string& translation);

    // Looks for the key as it is, then without its '&' characters. `text` receives the translation in the system's
    // ANSI code page, and stays as it is when there is none.
    bool Translate(const std::string& key, std::string& text) const;

private:
    void ReadHeader(IArchive& archive);
    const std::string* Find(std::string key) const;

    TranslationMap m_translations;
    Language m_language;
    int m_languageCodePage = 0;
    int m_systemCodePage = AnsiCodePageOfLocale(LOCALE_SYSTEM_DEFAULT);
};
