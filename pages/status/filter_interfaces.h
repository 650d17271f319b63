// The interfaces of the running encoder and of the multiplexer that the status and chapter pages call. Both filters
// live outside the module; only the entries that the pages call carry names, the others keep their places in the
// function tables.
#pragma once

#include <windows.h>
#include <unknwn.h>

// The running encoder's rate-control state, and the one setting that may change while it runs.
struct IEncoderDynamicControl : public IUnknown {
    // Succeeds while the encoder runs; fails once it has stopped.
    STDMETHOD(GetState)() PURE;
    // Makes the settings given since the last call take effect.
    STDMETHOD(Commit)() PURE;
    // 1 variable, 2 constant, 3 average bit rate; 4, 5 and 6 the first, analysis and second pass of two.
    STDMETHOD(GetMode)(LONG* mode) PURE;
    STDMETHOD(Reserved6)() PURE;
    STDMETHOD(GetQuant)(LONG* quantiser) PURE;
    STDMETHOD(Reserved8)() PURE;
    // Bits per second.
    STDMETHOD(GetTargetBitrate)(LONG* bitrate) PURE;
    STDMETHOD(SetTargetBitrate)(DWORD bitrate) PURE;
    STDMETHOD(Reserved11)() PURE;
    STDMETHOD(Reserved12)() PURE;
    STDMETHOD(GetMaxGop)(LONG* frames) PURE;
    STDMETHOD(Reserved14)() PURE;
    STDMETHOD(GetMinGop)(LONG* frames) PURE;
    STDMETHOD(Reserved16)() PURE;
    STDMETHOD(GetMinQuant)(LONG* quantiser) PURE;
    STDMETHOD(Reserved18)() PURE;
    STDMETHOD(GetMaxQuant)(LONG* quantiser) PURE;
    STDMETHOD(Reserved20)() PURE;
    STDMETHOD(Reserved21)() PURE;
    STDMETHOD(Reserved22)() PURE;
    // Bits per second.
    STDMETHOD(GetMaxBitrate)(LONG* bitrate) PURE;
    STDMETHOD(Reserved24)() PURE;
    STDMETHOD(Reserved25)() PURE;
    STDMETHOD(Reserved26)() PURE;
    STDMETHOD(Reserved27)() PURE;
    STDMETHOD(Reserved28)() PURE;
    STDMETHOD(Reserved29)() PURE;
    STDMETHOD(Reserved30)() PURE;
    STDMETHOD(GetEncodedBytes)(LONGLONG* bytes) PURE;
    STDMETHOD(GetFrameCount)(LONGLONG* frames) PURE;
    STDMETHOD(GetAverageQuant)(double* quantiser) PURE;
    STDMETHOD(GetAverageFps)(double* fps) PURE;
};
__CRT_UUID_DECL(IEncoderDynamicControl, 0x01EB41E9, 0x76BE, 0x4E68, 0x8A, 0xA9, 0xFD, 0xF8, 0x7C, 0xB4, 0x9D, 0x88)

// The multiplexer's chapter list: start times in 100-nanosecond units, each with a text.
struct IMuxerChapters : public IUnknown {
    STDMETHOD(GetChapterCount)(LONG* count) PURE;
    // The caller frees `text`.
    STDMETHOD(GetChapter)(LONG index, LONGLONG* time, BSTR* text) PURE;
    STDMETHOD(Reserved5)() PURE;
    // The multiplexer decides where the chapter goes in its list.
    STDMETHOD(InsertChapter)(LONGLONG time, BSTR text) PURE;
    STDMETHOD(DeleteChapter)(LONG index) PURE;
};
__CRT_UUID_DECL(IMuxerChapters, 0xCA87A8DC, 0x5D6A, 0x4BA4, 0xB3, 0x11, 0x64, 0xFC, 0xCE, 0xD5, 0x72, 0x33)

// What one pin of the multiplexer has carried so far.
struct IPinStatistics : public IUnknown {
    STDMETHOD(GetStatistics)(ULONGLONG* samples, ULONGLONG* bytes) PURE;
};
__CRT_UUID_DECL(IPinStatistics, 0x8E80B560, 0x7AB8, 0x41DA, 0x89, 0xA4, 0x96, 0xEF, 0xB3, 0xEA, 0x50, 0x44)
