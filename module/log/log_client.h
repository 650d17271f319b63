// Reports to the log component. A client lives for one report and holds a component instance of its own. The first
// failed creation switches logging off for the rest of the process; callers never see a difference.
#pragma once

#include <windows.h>

#include <cstdio>

#include "module/log/log_component.h"
#include "platform/com_ptr.h"

// The level of every report the module sends.
inline constexpr LONG kReportLevel = 5;

class CLogClient {
public:
    // `file` is a static text, such as ".\Profile.cpp"; it may be null.
    CLogClient(const char* file, int line, LONG level);
    CLogClient(const CLogClient&) = delete;
    CLogClient& operator=(const CLogClient&) = delete;

    // Sends the system's text for `code` followed by the code, as in "Unspecified error(0x80004005)". Nothing is
    // sent for 0.
    void Report(HRESULT code);

    // Whether a component was created for this client.
    bool IsConnected() const { return m_log != nullptr; }

private:
    friend void TraceFormat(CLogClient& client, const char* format, ...);
    void Send(const char* message);

    platform::ComPtr<ILogComponent> m_log;
    const char* m_file;
    LONG m_line;
    LONG m_level;
};

// Sends a printf-style message through `client`, cut to 1,023 characters. The format is checked against the C
// library that formats it (<cstdio> names its flavour), which takes the standard conversions (%zu, %lld).
void TraceFormat(CLogClient& client, const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)));
