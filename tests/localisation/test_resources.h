// The numbers of the test programs' own resources, beside the module's string table and dictionary.
#pragma once

// A text whose translation is longer than a localized string can hold.
#define IDS_TEST_LONG_TEXT 64001
// A text with an accelerator, whose dictionary key is written without it.
#define IDS_TEST_ACCELERATOR 64002

// Dictionaries of their own, besides the module's.
#define IDR_TEST_EXTRA_DICTIONARY 64101
#define IDR_TEST_OVERLONG_KEY 64102
#define IDR_TEST_CUT_DICTIONARY 64103
#define IDR_TEST_WRONG_SIGNATURE 64104
