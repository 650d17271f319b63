// The text of a string-table entry in the user's language, and the choice of that language.
// Nothing here is locked; all of it belongs to the user-interface thread.
#pragma once

#include <windows.h>

// Made where a text is needed: SetWindowTextA(button, CLocalizedString(IDS_RESET)). The first one in a process chooses
// the language, unless InitTranslation has done so.
class CLocalizedString {
public:
    // The text is in the system's ANSI code page, cut to 255 bytes, and empty for an unknown identifier.
    explicit CLocalizedString(UINT id);

    // Valid as long as this object lives.
    operator const char*() const { return m_text; }
    const char* c_str() const { return m_text; }

private:
    static constexpr int kTextCapacity = 256;  // bytes, the NUL included
    char m_text[kTextCapacity] = {};
};

// Chooses the first language that the dictionary has among `code` (three letters in any case, or null), the user's
// registry setting and the system's default language. When it has none of them, texts stay English.
void InitTranslation(const char* code);

// The code of the last successful choice, as the host or the registry spelt it. "ENG" before any, and also when the
// system's default language was taken, whichever that is. Valid until the next choice.
const wchar_t* CurrentLanguageCode();

// Lets the next CLocalizedString choose the language.
void ResetLanguageChoice();
