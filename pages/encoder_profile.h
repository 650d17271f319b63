// The encoder filter's interfaces that the pages reach. They belong to the filter: only the entries named here are
// called, by their place in the table.
#pragma once

#include <windows.h>
#include <unknwn.h>

// The filter's profile: PutProfile hands it a profile object, GetProfile gives its current one.
struct IEncoderProfile : IUnknown {
    // Entries the module never calls.
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    // S_OK: the filter uses the profile from now on; S_FALSE: it refused it and keeps its previous one.
    virtual HRESULT STDMETHODCALLTYPE PutProfile(IUnknown* profile) = 0;
    // S_OK with an object that answers IProfile; anything else: the filter has no current profile.
    virtual HRESULT STDMETHODCALLTYPE GetProfile(IUnknown** profile) = 0;
};

inline constexpr IID IID_IEncoderProfile = {
    0xD3FBA345, 0x743D, 0x460A, {0xA8, 0x6E, 0x9F, 0xA4, 0xC3, 0xD2, 0x4E, 0x77}};

// The interface that marks an object as the encoder filter for the editor's Filter property; no entry is called.
inline constexpr IID IID_IEncoderFilter = {
    0x562AA5D5, 0x842E, 0x4EAF, {0x83, 0xFB, 0xAF, 0x39, 0xAF, 0x5A, 0x7D, 0x75}};
