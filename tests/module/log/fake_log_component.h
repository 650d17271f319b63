// A stand-in for the maker's log component, registered with the system for this process only. It keeps every
// message it is sent and counts the instances made of it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "module/log/log_component.h"

namespace test {

struct LogEntry {
    std::wstring message;
    std::wstring file;
    bool file_given;
    LONG line;
    LONG level;
};

class FakeLogComponent {
public:
    // Registers the class object with CoRegisterClassObject; revoked by the destructor.
    FakeLogComponent();
    ~FakeLogComponent();

    static inline std::vector<LogEntry> entries;
    static inline int created = 0;
    static inline int alive = 0;

private:
    DWORD m_cookie = 0;
};

}  // namespace test
