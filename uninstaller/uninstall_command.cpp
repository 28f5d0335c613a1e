/*
 * Parses the uninstaller's command line into an UninstallCommand and builds the command line for
 * the working copy. parseUninstallCommand skips the program path, reads slash switches, then takes
 * the rest of the line as the log path, trimmed and with one pair of quotes removed. valid is set
 * only once a nonempty path has been read. relayCommandLine writes the switches and path back in
 * the form this parser reads, with the process and pipe values as decimal digits.
 */
#include "uninstaller/uninstall_command.h"

namespace saddlebag {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Ignores case for ASCII letters only; false when the text ends before the prefix does.
bool startsWithNoCase(const Text& text, size_t at, const char* prefix) {
    for (size_t i = 0; prefix[i] != '\0'; ++i) {
        if (at + i >= text.size() || lowerCase(text[at + i]) != lowerCase(prefix[i])) return false;
    }
    return true;
}

// Index after the program's path.
size_t skipProgram(const Text& line) {
    // A quoted program ends after its closing quote; without one, the whole line counts as the
    // program.
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        return close == Text::npos ? line.size() : close + 1;
    }
    // Example: in C:\Program Files\P\Uninst.exe /S x.log the program ends after ".exe" although a
    // blank comes earlier; ".exe" followed by a letter, as in "a.exes", does not end it.
    for (size_t at = 0; at + 4 <= line.size(); ++at) {
        if (startsWithNoCase(line, at, ".exe") && (at + 4 == line.size() || isBlank(line[at + 4])))
            return at + 4;
    }
    // Without such an ".exe", the program ends at the first blank or tab.
    size_t blank = line.find_first_of(" \t");
    return blank == Text::npos ? line.size() : blank;
}

// Reads an unsigned decimal number up to `end`; false when anything else is there.
bool readNumber(const Text& text, size_t at, size_t end, uint64_t* value) {
    // An empty range is rejected, so "/relay::5" fails. Digits accumulate most significant first:
    // "42" gives 4, then 42.
    if (at >= end) return false;
    *value = 0;
    for (; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        *value = *value * 10 + static_cast<uint64_t>(text[at] - '0');
    }
    return true;
}

bool readRelay(const Text& token, UninstallCommand* command) {
    // The search starts at 7, just past "/relay:", so "/RELAY:120:88" yields process 120 and pipe
    // 88; a missing colon or any non-digit fails.
    size_t colon = token.find(':', 7);
    return colon != Text::npos && readNumber(token, 7, colon, &command->relayProcess) &&
           readNumber(token, colon + 1, token.size(), &command->relayPipe);
}

// Divides in 16-bit steps with 32-bit arithmetic: on i686 a 64-bit division
// would link the compiler's helper routines, and their unwind tables, into
// Uninst.exe.
Text decimal(uint64_t value) {
    // Long division by 10 over four 16-bit parts, most significant first. Each part keeps its
    // quotient, and its remainder carries into the next part shifted up 16 bits, staying below
    // 655360. Each pass gives the lowest remaining decimal digit, inserted at the front, and the
    // loop runs while any part is nonzero, so 0 yields "0".
    uint32_t parts[4] = {
        static_cast<uint32_t>(value >> 48), static_cast<uint32_t>(value >> 32) & 0xFFFF,
        static_cast<uint32_t>(value >> 16) & 0xFFFF, static_cast<uint32_t>(value) & 0xFFFF};
    Text digits;
    bool more;
    do {
        uint32_t remainder = 0;
        more = false;
        for (uint32_t& part : parts) {
            uint32_t current = remainder << 16 | part;
            part = current / 10;
            remainder = current % 10;
            more = more || part != 0;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    } while (more);
    return digits;
}

}  // namespace

UninstallCommand parseUninstallCommand(const Text& commandLine) {
    UninstallCommand command;
    size_t at = skipProgram(commandLine);
    for (;;) {
        while (at < commandLine.size() && isBlank(commandLine[at])) ++at;
        // A line that ends here has no log path, and valid stays false.
        if (at >= commandLine.size()) return command;  // no log path
        if (commandLine[at] != '/') break;
        size_t end = commandLine.find_first_of(" \t", at);
        if (end == Text::npos) end = commandLine.size();
        Text token = commandLine.substr(at, end - at);
        // Any two-character token whose second letter is s or S counts as /S.
        if (token.size() == 2 && lowerCase(token[1]) == 's') {
            command.silent = true;
        } else if (!(startsWithNoCase(token, 0, "/relay:") && readRelay(token, &command))) {
            // A token that is neither /S nor a well-formed /RELAY stops parsing with valid false.
            return command;
        }
        at = end;
    }

    size_t end = commandLine.size();
    while (end > at && isBlank(commandLine[end - 1])) --end;
    if (commandLine[at] == '"') {
        size_t close = commandLine.find('"', at + 1);
        // Nothing may follow the closing quote.
        if (close == Text::npos || close + 1 != end) return command;
        command.logPath = commandLine.substr(at + 1, close - at - 1);
    } else {
        // An unquoted path runs to the trimmed end, blanks inside included.
        command.logPath = commandLine.substr(at, end - at);
    }
    command.valid = !command.logPath.empty();
    return command;
}

Text relayCommandLine(const Text& program, const UninstallCommand& command, uint64_t process,
                      uint64_t pipe) {
    // Program and log path are always written in quotes so that paths with spaces stay whole; /S
    // appears only when silent was set.
    Text line = "\"" + program + "\" ";
    if (command.silent) line += "/S ";
    line += "/RELAY:" + decimal(process) + ":" + decimal(pipe) + " \"" + command.logPath + "\"";
    return line;
}

}  // namespace saddlebag
