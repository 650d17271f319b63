// The module's two dictionaries: the merged one from its resources, and the active one that translates its texts.
// Nothing here is locked; all of it belongs to the user-interface thread.
#pragma once

#include <windows.h>

#include "localisation/language.h"

// Adds the resource of type "Dictionary" to the merged dictionary. False when it is missing, cut or damaged.
bool LoadDictionaryResource(HMODULE module, UINT id);

// Fills the active dictionary with one language. False, and the dictionary is empty, when there are no translations
// into it. English needs none and always succeeds.
bool SelectLanguage(Language language);

// LoadStringA, with the text translated where the active dictionary knows it.
int LoadTranslatedString(HINSTANCE module, UINT id, char* buffer, int size);
