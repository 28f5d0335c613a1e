// A self-registering library for the uninstaller's tests: registering sets a
// value under HKCU, unregistering removes it again.
#include <windows.h>

namespace {
const char kKey[] = "Software\\SaddlebagUninstallTest";
const char kValue[] = "ProbeLibraryRegistered";
}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
    DWORD one = 1;
    return RegSetKeyValueA(HKEY_CURRENT_USER, kKey, kValue, REG_DWORD, &one, sizeof one) ==
                   ERROR_SUCCESS
               ? S_OK
               : E_FAIL;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() {
    return RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, kValue) == ERROR_SUCCESS ? S_OK : E_FAIL;
}
