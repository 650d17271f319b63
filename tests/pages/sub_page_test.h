// The numbers of the tests' own sub-page.
#pragma once

#define IDD_TEST_SUB_PAGE 9001
#define IDC_TEST_NUMBER 9002
#define IDC_TEST_LIST 9003
#define IDC_TEST_BUTTON 9004
