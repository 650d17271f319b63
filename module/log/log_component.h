// The maker's log component: a COM class outside this module that collects the reports of failed calls.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {AB751561-B9E7-4BE6-AA71-EC9F441ACF81}
inline constexpr CLSID kLogComponentClass = {
    0xAB751561, 0xB9E7, 0x4BE6, {0xAA, 0x71, 0xEC, 0x9F, 0x44, 0x1A, 0xCF, 0x81}};
// {9192E969-F2DF-43BC-8EF8-C1C1CFFECE30}
inline constexpr IID kLogComponentInterface = {
    0x9192E969, 0xF2DF, 0x43BC, {0x8E, 0xF8, 0xC1, 0xC1, 0xCF, 0xFE, 0xCE, 0x30}};

// Only WriteLog is called. The four entries before it keep its place in the table; what they take is the
// component's business.
struct ILogComponent : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Unused3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unused6() = 0;
    // `file` may be null. The result says nothing the module acts on.
    virtual HRESULT STDMETHODCALLTYPE WriteLog(const wchar_t* message, const wchar_t* file, LONG line, LONG level) = 0;
};
