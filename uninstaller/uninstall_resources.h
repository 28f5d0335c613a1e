#pragma once
// Resource and control ids shared by uninstaller.rc and the dialog code.

#define IDD_UNINSTALL 100
#define IDI_UNINSTALL 1
#define IDC_PRODUCT_ICON 110
#define IDC_MESSAGE 111
#define IDC_NOTE 112
#define IDC_PROGRESS 113
#define IDC_RESULTS 114
// IDYES and IDNO ask; IDOK closes the final message.
