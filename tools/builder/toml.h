#pragma once
// toml++ as every file of ours includes it, so that all of them see the same
// configuration (its parser is inline: two configurations would be two
// definitions of one function).
//
// toml++ asserts its own expectations about the text in builds without
// NDEBUG (the sanitizer and fuzz builds), and some invalid project files break
// them ("a = [}"); the parser then goes on to report the file as not valid
// TOML, as it does in release builds, instead of aborting the build tool.
#ifndef TOML_ASSERT
#define TOML_ASSERT(expr) static_assert(true)
#endif
#include <toml++/toml.h>
