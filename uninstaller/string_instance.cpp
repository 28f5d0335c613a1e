// The one std::string of the uninstaller, instantiated here. Otherwise the
// library's prebuilt instance is linked, and with it the exception runtime
// and the threads library it was built with: more than the whole program.
// Built like the rest without exceptions, and unused members are dropped at
// link time.
#include <string>

template class std::__cxx11::basic_string<char>;
