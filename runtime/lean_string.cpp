// std::string's members, instantiated here with the installer programs'
// options. The standard library declares them as instantiated in its own
// archive, whose copy was built with exceptions: linking that one would bring
// the exception runtime, the unwinder and the thread library along. With the
// members defined here the linker never opens it, and the ones the program
// does not call are dropped with their sections.
#include <string>

template class std::basic_string<char>;
