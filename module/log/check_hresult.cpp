// CheckHResult: one report per failure code.
#include "module/log/check_hresult.h"

#include "module/log/log_client.h"

bool CheckHResult(const char* file, int line, HRESULT code) {
    if (SUCCEEDED(code)) return false;
    CLogClient client(file, line, kReportLevel);
    client.Report(code);
    return true;
}
