// The built-in templates that are offered, and the making of a profile's content from one of them.
#pragma once

#include <windows.h>

#include <vector>

#include "profiles/template_record.h"
#include "resources/type_library.h"

class CTemplateList {
public:
    // Filled with the offered templates.
    CTemplateList();

    int Count() const { return int(m_records.size()); }
    const TemplateRecord& operator[](int index) const { return m_records[size_t(index)]; }
    void Clear() { m_records.clear(); }

    friend bool LoadBuiltinTemplates(CTemplateList& list);

private:
    std::vector<TemplateRecord> m_records;
};

// Replaces the list's content with every offered record of the table, in table order. Always true.
bool LoadBuiltinTemplates(CTemplateList& list);

// Gives `profile` the content of the list's record `index` through the profile's own interfaces. E_POINTER for a null
// profile (tested first), E_INVALIDARG for an index outside the list; otherwise S_OK, whatever the single calls answer.
HRESULT CreateProfileFromTemplate(const CTemplateList& list, LONG index, IProfile* profile);
