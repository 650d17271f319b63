// Speed against quality for the MPEG-4 encoder: a preset of the quality flags (dwQFlag) or, with "Custom...", each
// flag by hand with the scene-cut threshold; the longest motion vector and the psycho-visual level.
#pragma once

#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CQualitySpeedPage : public CProfileSubPage<CQualitySpeedPage> {
public:
    enum { IDD = IDD_QUALITY_SPEED };
    using CProfileSubPage::CProfileSubPage;

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;
    void Load() override;
    void Store() override;

    void OnInitDialog();
    // Shows the flags `q` and the page data's threshold, range and level; true when a preset is exactly `q`.
    bool LoadFlags(uint32_t q);
    // Writes the range and the level into the page data and answers the flags that the controls stand for.
    uint32_t StoreFlags();
    // Offers the ranges that the device allows, selecting `value`.
    void RefillMvRange(uint32_t value);
    // Makes the detail controls editable or not.
    void UpdateDetail(bool on);
    void OnPresetChosen();
    void ShowThreshold();
    bool IsCustom() const;

    HWND m_preset = nullptr, m_search = nullptr, m_prediction = nullptr, m_psychovisual = nullptr, m_range = nullptr,
         m_threshold = nullptr;
};
