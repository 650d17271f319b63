// The log client: a component instance per client, and the process-wide switch that a failed creation turns off.
#include "module/log/log_client.h"

#include <errors.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/wide_text.h"

namespace {

// Buffers in bytes, their NUL included: the system's text for a result code, that text with the code after it, and a
// formatted message.
constexpr size_t kErrorTextCapacity = 160;
constexpr size_t kReportCapacity = 256;
constexpr size_t kTraceCapacity = 1024;

// Set when a creation of the component fails, and never cleared: one failed attempt is enough per process.
bool g_logging_off = false;

}  // namespace

CLogClient::CLogClient(const char* file, int line, LONG level) : m_file(file), m_line(line), m_level(level) {
    if (g_logging_off) return;
    HRESULT created = CoCreateInstance(kLogComponentClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       kLogComponentInterface, reinterpret_cast<void**>(m_log.GetAddressOf()));
    if (FAILED(created)) {
        m_log.Reset();
        g_logging_off = true;
    }
}

void CLogClient::Report(HRESULT code) {
    if (!m_log || code == S_OK) return;
    char text[kErrorTextCapacity] = {};
    if (AMGetErrorTextA(code, text, sizeof text) == 0) text[0] = '\0';
    char message[kReportCapacity];
    std::snprintf(message, sizeof message, "%s(0x%08lx)", text, static_cast<unsigned long>(code));
    Send(message);
}

void CLogClient::Send(const char* message) {
    std::wstring text = platform::Widen(message, CP_THREAD_ACP);
    std::wstring file = platform::Widen(m_file, CP_THREAD_ACP);
    m_log->WriteLog(text.c_str(), m_file ? file.c_str() : nullptr, m_line, m_level);
}

void TraceFormat(CLogClient& client, const char* format, ...) {
    if (!client.m_log) return;
    char message[kTraceCapacity];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    client.Send(message);
}
