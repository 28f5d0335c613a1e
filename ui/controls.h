/*
 * Names the numeric ids the wizard code passes to Windows dialog calls, and the numbers of the
 * localised strings it reads. It also groups ids into fixed arrays, so that forEachControl can
 * walk a whole page's controls to show or hide them together.
 */
#pragma once
// Control ids of dialog 201 and the groups of them that make up its pages.
// Each group ends with -1.
#include <cstdint>

namespace saddlebag {

namespace control {
// These equal the standard Windows IDOK and IDCANCEL values.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kAcceptLicense = 5;
constexpr int kFileLabel = 203;
constexpr int kFileProgress = 204;
constexpr int kOverallProgress = 205;
constexpr int kLogo = 206;
constexpr int kDestination = 207;
constexpr int kBrowse = 208;
constexpr int kDestinationLabel = 222;
constexpr int kSpaceLine = 223;
constexpr int kProgramGroupLabel = 224;
constexpr int kComponentList = 225;
constexpr int kComponentHeading = 226;
constexpr int kOverallLabel = 228;
constexpr int kLicenseText = 230;
constexpr int kDescription = 231;
constexpr int kProgramGroupFixed = 234;
constexpr int kProgramGroupCombo = 235;
constexpr int kLanguageList = 236;
constexpr int kLanguageLabel = 238;
constexpr int kLicenseHeading = 239;
constexpr int kDialogIcon = 212;
}  // namespace control

// Numbers of the localised strings the dialog reads.
namespace message {
constexpr int kFinished = 4;
constexpr int kBrowseTitle = 5;
constexpr int kInstalling = 6;
constexpr int kSpaceLine = 7;
}  // namespace message

// The licence page: the accept box, the licence text and its heading.
constexpr int kLicenseGroup[] = {control::kAcceptLicense, control::kLicenseText,
                                 control::kLicenseHeading, -1};
constexpr int kSettingsGroup[] = {control::kOk,
                                  control::kComponentList,
                                  control::kDestination,
                                  control::kBrowse,
                                  control::kComponentHeading,
                                  control::kSpaceLine,
                                  control::kProgramGroupCombo,
                                  control::kDestinationLabel,
                                  control::kProgramGroupLabel,
                                  control::kDescription,
                                  -1};
// kComponentList, kSpaceLine, kOk and kDescription appear both here and in kSettingsGroup, so they
// are hidden when installing starts.
constexpr int kInstallHideGroup[] = {control::kComponentList, control::kSpaceLine,   control::kOk,
                                     control::kCancel,        control::kDescription, -1};
constexpr int kInstallShowGroup[] = {control::kOverallLabel, control::kFileLabel,
                                     control::kFileProgress, control::kOverallProgress, -1};

// Calls `visit` with every id of `group`, in order.
template <typename Visit>
void forEachControl(const int* group, Visit visit) {
    // The loop stops at the first -1 without visiting it, so every group must end with -1.
    for (; *group != -1; ++group) visit(*group);
}

}  // namespace saddlebag
