// Sets the numeric fields of orbu_params by their own names from FIELD=VALUE text, as the example encoder's command
// line and the tests' tables of configurations write them. VALUE is a decimal or 0x hexadecimal number.
#pragma once

#include <string>

#include "h264/orbu.h"

// One FIELD=VALUE. False, with the reason in `error`, for a field that does not exist or a value that does not fit it.
bool set_param(orbu_params& params, const std::string& assignment, std::string& error);

// Any number of them, separated by blanks, applied in order.
bool set_params(orbu_params& params, const std::string& assignments, std::string& error);
