// The sample server's resource numbers.
#pragma once

#define IDR_SAMPLE_TYPELIB 1
#define IDR_SAMPLE 101
#define IDR_REFUSING 102
