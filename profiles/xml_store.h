// The XML profile store: a root element with one "Video" element per profile, written and read through the MSXML
// document object model. One table of fields drives both directions.
#pragma once

#include <windows.h>
#include <msxml2.h>

#include <string>
#include <vector>

#include "platform/com_ptr.h"
#include "resources/type_library.h"

enum class ExchangeDirection { read = 0, write = 1 };

// An entry of the collection: one owned reference to its profile. Copying an entry adds a reference.
using CProfileHolder = platform::ComPtr<IProfile>;

class CProfileXmlExchanger {
public:
    virtual ~CProfileXmlExchanger() = default;

    // Writes `profile` into the "Video" element `element`, or reads it from there. A value that its field cannot take
    // and a failed document call throw platform::ComError.
    virtual void ExchangeProfile(IProfile* profile, IXMLDOMElement* element, ExchangeDirection direction);

    // Replaces the collection with the root's children named `tag`. S_FALSE, with the collection unchanged, when the
    // file does not load; E_FAIL for a document without root or selection. Throws as ExchangeProfile does.
    HRESULT LoadProfilesFromFile(const std::wstring& path, const wchar_t* tag);
    // Writes the collection as the root's children named `tag`, after every other node of an existing file. Returns
    // the failure of the document, E_FAIL for an existing file without root; throws as ExchangeProfile does.
    HRESULT SaveProfilesToFile(const std::wstring& path, const wchar_t* tag);

    // The per-user store, with its folders made on the way; "c:\Settings.xml" when they cannot be.
    static std::wstring GetDefaultStorePath();

protected:
    // Never holds a null profile.
    std::vector<CProfileHolder> m_profiles;
};

// The text form of a double in the store: a point as decimal mark, whatever the user's locale, and exact for
// integral values.
std::wstring FrameRateText(double value);
// Reads a point or a comma as the decimal mark. False for a text that is no number.
bool ParseFrameRate(const wchar_t* text, double& value);

// Reads a 192-digit matrix text in groups of three digits over `matrix`. A group without characters keeps the
// value that stands in `matrix`; a group without leading digits gives 0.
void TextToMatrix(const char* text, unsigned char* matrix);
