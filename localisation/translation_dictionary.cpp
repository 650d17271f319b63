/*
 * Keeps one language's translations and looks them up by their English text, converting the result
 * when the language's code page differs from the system's. SetLanguage belongs before the first
 * AddTranslation, because it is refused once there are entries. Serialize moves the same map to or
 * from an archive, behind a signature.
 */
#include "localisation/translation_dictionary.h"

#include <optional>

#include "platform/wide_text.h"

namespace {

constexpr std::string_view kSignature = "Lingomorphics dictionary file 1.0.0.1";
constexpr std::string_view kSignatureWithoutLanguage = "Lingomorphics dictionary file 1.0.0.0";

// A character that the target code page lacks becomes the nearest one it has, or else its default character.
std::optional<std::string> ConvertCodePage(const std::string& text, int from, int to) {
    // The route is through UTF-16. A failure in either step yields no text, and Translate then
    // reports that there is no translation.
    const std::optional<std::wstring> wide = platform::TryWiden(text.c_str(), UINT(from));
    if (!wide) return std::nullopt;
    return platform::TryNarrow(wide->c_str(), UINT(to));
}

}  // namespace

void TranslationDictionary::Serialize(IArchive& archive) {
    if (archive.IsStoring()) {
        WriteString(archive, kSignature);
        WriteLanguageCode(archive, m_language);
    } else {
        ReadHeader(archive);
    }
    m_translations.Serialize(archive);
}

void TranslationDictionary::ReadHeader(IArchive& archive) {
    std::string signature;
    ReadString(archive, signature);
    if (signature == kSignature) {
        // Only this signature is followed by a language code. After the older one the map's count
        // comes next, so reading a code there would misalign the rest.
        m_language = ReadLanguageCode(archive);
    } else if (signature != kSignatureWithoutLanguage) {
        throw IArchive::EXCEPTION::kWrongSignature;
    }
}

bool TranslationDictionary::SetLanguage(Language language) {
    if (!m_translations.empty()) return false;
    m_language = language;
    m_languageCodePage = GetAnsiCodePage(language);
    return true;
}

void TranslationDictionary::AddTranslation(const std::string& key, const std::string& translation) {
    if (key != translation) m_translations.try_emplace(key, translation);
}

bool TranslationDictionary::Translate(const std::string& key, std::string& text) const {
    const std::string* stored = Find(key);
    if (!stored) return false;
    const std::optional<std::string> converted = m_languageCodePage == m_systemCodePage
                                                     ? *stored
                                                     : ConvertCodePage(*stored, m_languageCodePage, m_systemCodePage);
    if (converted) text = *converted;
    return converted.has_value();
}

const std::string* TranslationDictionary::Find(std::string key) const {
    auto found = m_translations.find(key);
    // Only the key sought is stripped, not the stored ones: "&Reset" misses, loses its '&' and is
    // retried as "Reset", while a plain "Reset" gets no second try and does not find a stored
    // "&Reset".
    if (found == m_translations.end() && std::erase(key, '&') > 0) found = m_translations.find(key);
    return found == m_translations.end() ? nullptr : &found->second;
}
