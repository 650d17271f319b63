// The single page of the simple mode: the rate-control method, the bit rate and, for H.264, the automatic
// deblocking choice. It edits the H.264 parameter block for an H.264 profile and the MPEG-4 block otherwise.
#pragma once

#include "pages/bitrate_row.h"
#include "pages/profile_sub_page.h"
#include "resources/resource.h"

class CEncoderPage : public CProfileSubPage<CEncoderPage> {
public:
    enum { IDD = IDD_ENCODER };
    using CProfileSubPage::CProfileSubPage;

    // The method list follows the bits at the next load.
    void SetCodecFlags(DWORD bit31, DWORD bit30) override {
        m_bit31 = bit31 != 0;
        m_bit30 = bit30 != 0;
    }

private:
    PageAnswer OnPageMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

    void OnInitDialog();
    void Load() override;
    void Store() override;
    void FillMethodList();
    void InitBitrateRange();
    // Variable bit rate keeps the rate on a multiple of 400 bit/s.
    void FollowMethodRounding();
    void ShowBitrateControls() const;
    void UpdateControls() const;
    bool ShowsDeblockingChoice() const;

    bool m_bit31 = false;
    bool m_bit30 = false;
    BitrateRow m_bitrate;
};
