// The languages that a dictionary can name, and the ways from a three-letter code or a Windows identifier to one.
#pragma once

#include <windows.h>

// A row of the language table, or no language. Several rows can share a code.
struct Language {
    static constexpr int kNone = -1;
    int row = kNone;
};

bool IsValid(Language language);

// The upper-case three-letter code; empty for no language.
const char* GetCode(Language language);

// Both are 0 for no language.
LANGID GetLangId(Language language);
int GetAnsiCodePage(Language language);

// The first row with this code, in any letter case.
Language LanguageFromCode(const char* code);

// The first row with this identifier, or else the first with its primary language.
Language LanguageFromLangId(LANGID id);

Language GetSystemDefaultLanguage();

// Whether the code of `a` sorts before that of `b`. Rows with the same code are equivalent.
bool CompareLanguages(Language a, Language b);

// The default ANSI code page of a locale; 0 when the system does not know it.
int AnsiCodePageOfLocale(LCID locale);
