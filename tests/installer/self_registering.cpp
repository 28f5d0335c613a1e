// A library whose registration entry answers what REGISTER_RESULT says.
#include <windows.h>

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() {
    return REGISTER_RESULT;
}
