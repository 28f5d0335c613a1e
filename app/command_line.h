#pragma once
// The switches setup.exe takes, read from the text after the program name.
// Pure text handling, so that it is tested on the host as well as on Windows.
//
//   /S          install silently with the payload's selected components
//   /LOG=file   write a plain-text log of every operation; a path with spaces
//               is put in double quotes
//   /D=folder   install into `folder`; last on the line, taken up to its end
//               as it stands (spaces included, no quotes)
//
// Switch names are matched without regard to case.
#include "runtime/text.h"

namespace saddlebag {

struct CommandLineOptions {
    bool silent = false;
    bool hasDestination = false;
    Text destination;
    Text logPath;
    // The first switch that is unknown or lacks its value; empty when every
    // switch was understood.
    Text badSwitch;

    bool valid() const { return badSwitch.empty(); }
};

CommandLineOptions parseCommandLine(const Text& arguments);

}  // namespace saddlebag
