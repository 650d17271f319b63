/*
 * Fills a report-view list with the pins of the first object the property frame handed over, and
 * rebuilds it from nothing on each timer tick. WM_INITDIALOG stores the list's handle, adds the
 * columns and starts the timer; a tick then runs through OnTimer, RefreshPinList and AddPinRow.
 * Dialog setup reads no pins, so the list stays empty until the first tick.
 */
#include "pages/status/muxer_dyn_ctrl.h"

#include <commctrl.h>

#include <cstdio>

#include "localisation/localized_string.h"
#include "module/log/check_hresult.h"
#include "pages/status/filter_interfaces.h"
#include "pages/status/report_list.h"
#include "resources/resource.h"

namespace {

constexpr char kSourceFile[] = ".\\MuxerDynCtrl.cpp";
constexpr int kEnumPinsLine = 162;

// The order fixes the column numbers AddPinRow writes to: 0 name, 1 direction, 2 samples, 3 bytes.
constexpr ReportColumn kColumns[] = {{IDS_NAME, 100}, {IDS_PIN_TYPE, 100}, {IDS_PIN_SAMPLES, 100}, {IDS_BYTES, 100}};

void SetCount(HWND list, int row, int column, ULONGLONG value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so it fits with its
    // terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    SetCell(list, row, column, text);
}

}  // namespace

CMuxerDynCtrl::CMuxerDynCtrl()
    : PropertyPage(IDD_MUXER_STATUS, IDS_MUXER_STATUS_TITLE, IDS_MUXER_STATUS_HELP_FILE, IDS_MUXER_STATUS_DOC) {}

// The window goes while this class's message handler is still in force, so WM_DESTROY can reach
// OnDestroy and stop the timer.
CMuxerDynCtrl::~CMuxerDynCtrl() { DestroyWindow(); }

bool CMuxerDynCtrl::ProcessWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            result = TRUE;
            return true;
        case WM_DESTROY: OnDestroy(); return false;
        case WM_TIMER:
            if (!OnTimer(wparam)) return false;
            result = 0;
            return true;
        case WM_STYLECHANGING: result = platform::OnStyleChanging(wparam, lparam); return true;
        default: return false;
    }
}

void CMuxerDynCtrl::OnInitDialog() {
    platform::SetDefaultGuiFont(m_hWnd);
    m_list = Item(IDC_PIN_LIST);
    MakeReportList(m_list, kColumns);
    SetTimer(m_hWnd, kRefreshTimer, kRefreshPeriod, nullptr);
}

void CMuxerDynCtrl::OnDestroy() { KillTimer(m_hWnd, kRefreshTimer); }

bool CMuxerDynCtrl::OnTimer(UINT_PTR timer) {
    if (timer != kRefreshTimer) return false;
    RefreshPinList();
    return true;
}

void CMuxerDynCtrl::RefreshPinList() {
    // Clearing comes before the checks, so a missing filter shows an empty list and no stale rows.
    SendMessageA(m_list, LVM_DELETEALLITEMS, 0, 0);
    if (Objects().empty() || !Objects().front()) return;
    platform::ComPtr<IBaseFilter> filter;
    if (FAILED(Objects().front()->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()))))
        return;
    platform::ComPtr<IEnumPins> pins;
    if (CheckHResult(kSourceFile, kEnumPinsLine, filter->EnumPins(pins.GetAddressOf())) || !pins) return;
    int index = 0;
    for (;;) {
        platform::ComPtr<IPin> pin;
        // Any answer but S_OK ends the walk, be it the end of the pins or an error; the next tick
        // starts with a new enumerator.
        if (pins->Next(1, pin.GetAddressOf(), nullptr) != S_OK || !pin) break;
        // The index also counts pins that get no row. If pin 1 is skipped, pin 2 asks for index 2
        // with one row present and lands in row 1, which is why AddPinRow goes by the row
        // InsertRow returns.
        AddPinRow(index++, pin.Get());
    }
}

void CMuxerDynCtrl::AddPinRow(int index, IPin* pin) {
    // A pin that cannot describe itself gets no row: its counts would have nowhere to go.
    PIN_INFO info{};
    if (pin->QueryPinInfo(&info) != S_OK) return;
    const auto owner = platform::Adopt(info.pFilter);  // the pin's reference on its filter, given back at the end
    info.achName[MAX_PIN_NAME - 1] = L'\0';
    int row = InsertRow(m_list, index, AnsiText(info.achName).c_str());
    if (row < 0) return;
    SetCell(m_list, row, 1, CLocalizedString(info.dir == PINDIR_INPUT ? IDS_PIN_INPUT : IDS_PIN_OUTPUT));

    platform::ComPtr<IPinStatistics> statistics;
    // A pin without this interface keeps its name and direction, with both count cells blank.
    if (FAILED(pin->QueryInterface(__uuidof(IPinStatistics), reinterpret_cast<void**>(statistics.GetAddressOf()))))
        return;
    ULONGLONG samples = 0, bytes = 0;
    statistics->GetStatistics(&samples, &bytes);
    SetCount(m_list, row, 2, samples);
    SetCount(m_list, row, 3, bytes);
}
