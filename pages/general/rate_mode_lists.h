// The rate-control methods that a page offers, chosen by the codec and by the two mode-list bits of the editor's
// pages mask: the full list when both bits are clear or both set, two simple choices for bit 31 alone, and the
// one-pass methods for bit 30 alone. An item's data is the mode it stands for (RateMode of orbu_params or rcMode of
// OLE_IVRA_PARAMS, which share their values).
#pragma once

#include <span>

#include "pages/combo_lists.h"

// Which of the lists the two bits choose.
enum class RateModeList { Full, TwoChoices, OnePass };
RateModeList ChooseRateModeList(bool bit31, bool bit30);

std::span<const ComboItem> AvcRateModes(RateModeList list);
std::span<const ComboItem> Mpeg4RateModes(RateModeList list);
