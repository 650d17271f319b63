/*
 * Joins the module's resources to two process-wide dictionaries. The calls build on one another:
 * loading fills the merged dictionary, selecting copies one language from it into the active one,
 * and string loading looks up the English text there.
 */
#include "localisation/translation.h"

#include <span>
#include <string>
#include <string_view>

#include "localisation/merged_dictionary.h"

namespace {

TranslationDictionary g_activeDictionary;
MergedDictionary g_mergedDictionary;

std::span<const char> FindDictionaryResource(HMODULE module, UINT id) {
    const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "Dictionary");
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return {};
    // The bytes are the module's own mapped memory: nothing is copied or freed here, and the span
    // holds while the module stays loaded.
    return {static_cast<const char*>(bytes), SizeofResource(module, resource)};
}

bool IsEnglish(Language language) {
    const std::string_view code = GetCode(language);
    return code == "ENG" || code == "ENU";
}

}  // namespace

bool LoadDictionaryResource(HMODULE module, UINT id) {
    const std::span<const char> bytes = FindDictionaryResource(module, id);
    if (bytes.empty()) return false;
    MemoryInputArchive archive(bytes);
    try {
        g_mergedDictionary.Serialize(archive);
        return true;
    } catch (IArchive::EXCEPTION) {
        return false;
    }
}

bool SelectLanguage(Language language) {
    if (!IsEnglish(language)) return g_mergedDictionary.ExtractLanguage(language, g_activeDictionary);
    // With the active dictionary empty no lookup succeeds, so texts stay English as loaded.
    g_activeDictionary.Clear();
    return true;
}

int LoadTranslatedString(HINSTANCE module, UINT id, char* buffer, int size) {
    const int englishLength = LoadStringA(module, id, buffer, size);
    std::string translation;
    if (englishLength == 0 || !g_activeDictionary.Translate(buffer, translation)) return englishLength;
    // The cut counts bytes and may split a double-byte character.
    const size_t length = translation.copy(buffer, size - 1);
    // With a size of 256 at most 255 bytes are copied, so the NUL lands at index 255 or lower.
    buffer[length] = '\0';
    return static_cast<int>(length);
}
