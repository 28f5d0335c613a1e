/*
 * Builds the processes and files that the dialog tests work through. VirtualDisplay starts Xvfb on
 * a free display number and stops it again. DialogSession owns one VirtualDisplay, a temporary
 * folder and a WineSession whose prefix shows its windows on that display. It starts one installer
 * at a time through the build's wine runner and tracks it in running_, which finish() waits out
 * and abandon() stops. Every other query runs the driver program through the same runner and reads
 * its output file back line by line.
 */
#include "tests/dialog/dialog_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>

extern char** environ;

namespace saddlebag::testing {

namespace {

// True when stat succeeds on the path: a file, directory or socket.
bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Spawns `arguments` with `environment` added to ours and standard output
// (and error) sent to `output`, or to /dev/null.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& output) {
    // The child's environment is built from ours, dropping each inherited entry whose "NAME="
    // prefix matches an added entry; for example, adding "LANG=de_DE.UTF-8" replaces the inherited
    // LANG instead of giving the child two.
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& added : environment)
            replaced |= entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), environment.begin(), environment.end());
    // envp and argv point into the strings of entries and args, so neither vector may change until
    // posix_spawnp has returned.
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    // A copy, since data() on the const arguments could not give the non-const char* that argv
    // needs.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null, its standard output truncates `output` or goes to /dev/null,
    // and its standard error always goes to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up on PATH; any failure to spawn gives -1, which waitFor and the
    // callers' `> 0` checks treat as no process.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    // Returns -1 for no process, for a failed wait, and for a child ended by a signal; otherwise
    // the exit code.
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `text` quoted for the shell.
std::string quoted(const std::string& text) {
    std::string out = "'";
    // Each single quote becomes '\'', which closes the quoted text, adds an escaped quote and
    // reopens it: it's gives 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

DialogBuild x86_64Build() {
    // The paths come from compile-time definitions; this build needs no extra runner environment.
    return DialogBuild{SADDLEBAG_STUB_X64,
                       SADDLEBAG_DIALOG_DRIVER,
                       SADDLEBAG_DIALOG_HOLD,
                       SADDLEBAG_WINE_SCRIPT,
                       {}};
}

VirtualDisplay::VirtualDisplay() {
    // Tries displays :91 to :199. A number is skipped when its socket or its lock file already
    // exists, and any number whose server fails is left for the next one.
    for (int n = 91; n < 200; ++n) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (exists(socket) || exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        name_ = ":" + std::to_string(n);
        pid_ = spawn({"Xvfb", name_, "-screen", "0", "2048x1536x24", "-nolisten", "tcp"}, {}, "");
        // The server is usable once its socket exists; it fails fast when the
        // display was taken meanwhile.
        for (int i = 0; i < 100 && pid_ > 0 && !exists(socket); ++i) {
            // A server that has exited is reaped here and marked -1, so that it is neither waited
            // for again nor killed.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
            ::usleep(100000);
        }
        // The loop polls up to 100 times at 0.1 s, so a server gets about ten seconds to create
        // its socket.
        if (pid_ > 0 && exists(socket)) return;
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            waitFor(pid_);
        }
        // When every number fails, pid_ stays -1 and ready() is false.
        pid_ = -1;
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitFor(pid_);
}

DialogSession::DialogSession(const DialogBuild& build) : build_(build) {
    // Without a display, wine_ stays null and ready() is false.
    if (!display_.ready()) return;
    // Every wine process of the prefix, its server included, shows its
    // windows on our display.
    ::setenv("DISPLAY", display_.name().c_str(), 1);
    // The session's shell command: NAME='value' assignments, then the script.
    std::string runner;
    for (const std::string& entry : build_.runnerEnvironment) {
        size_t equals = entry.find('=');
        // Each NAME=VALUE entry becomes NAME='value'; for example, "SADDLEBAG_WINE32_DIR=/w" gives
        // SADDLEBAG_WINE32_DIR='/w' before the quoted runner path.
        runner += entry.substr(0, equals + 1) + quoted(entry.substr(equals + 1)) + " ";
    }
    wine_ = std::make_unique<WineSession>(folder_.path(), runner + quoted(build_.runner));
    // Xvfb has no window manager: wine then draws the caption and frame
    // itself, as Windows would.
    if (wine_->ready())
        wine_->run("C:\\windows\\system32\\reg.exe",
                   "add 'HKCU\\Software\\Wine\\X11 Driver' /v Decorated /d N /f");
}

DialogSession::~DialogSession() {
    // abandon() reads the prefix from wine_, so it has to run before wine_ goes.
    abandon();
    wine_.reset();
}

std::vector<std::string> DialogSession::runnerEnvironment(
    const std::vector<std::string>& added) const {
    std::vector<std::string> environment = build_.runnerEnvironment;
    // The build's entries come first, then the prefix, then the caller's. spawn() adds them after
    // the inherited environment and drops the inherited ones they name.
    environment.push_back("WINEPREFIX=" + wine_->prefix());
    environment.insert(environment.end(), added.begin(), added.end());
    return environment;
}

void DialogSession::start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    // A previous run is waited out first, so running_ names only one process at a time.
    finish();
    std::vector<std::string> command{build_.runner, "run", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    running_ = spawn(command, runnerEnvironment(environment), "");
}

int DialogSession::finish() {
    if (running_ <= 0) return -1;
    // A run that does not end within two minutes hangs: it is stopped.
    for (int i = 0; i < 1200; ++i) {
        int status = 0;
        if (::waitpid(running_, &status, WNOHANG) == running_) {
            running_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(100000);
    }
    abandon();
    return -1;
}

void DialogSession::abandon() {
    if (running_ <= 0) return;
    // A result of 0 means the program is still running. A run that had already ended is reaped by
    // this call and only forgotten.
    if (::waitpid(running_, nullptr, WNOHANG) == 0) {
        // The runner's stop command ends the prefix's server; the started program is then reaped.
        waitFor(spawn({build_.runner, "stop"}, runnerEnvironment(), ""));
        waitFor(running_);
    }
    running_ = -1;
}

std::vector<std::string> DialogSession::drive(const std::vector<std::string>& commands) {
    // The same file is truncated by each run, so it holds only this run's answers.
    std::string output = folder_.file("driver-output.txt");
    std::vector<std::string> arguments{build_.runner, "run", build_.driver};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    waitFor(spawn(arguments, runnerEnvironment(), output));
    std::vector<std::string> lines;
    std::istringstream in(readWholeFile(output));
    for (std::string line; std::getline(in, line);) {
        // The driver is a Windows program and ends its lines with \r\n; only the \r left by
        // getline is dropped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string DialogSession::ask(const std::vector<std::string>& command) {
    std::vector<std::string> lines = drive(command);
    // The driver's exit code is not checked; an empty output shows up as "<no answer>".
    return lines.empty() ? "<no answer>" : lines.back();
}

std::string DialogSession::holdProgram() const {
    // The host path with the drive letter Z: and backslashes: /opt/hold.exe gives Z:\opt\hold.exe.
    std::string path = "Z:" + build_.hold;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

bool DialogSession::waitUntilHeld(const std::string& windowsPath) {
    std::string marker = wine_->hostPath(windowsPath + ".held");
    // Polls for the host file named windowsPath plus ".held", 600 times at 0.1 s, which is the one
    // minute.
    for (int i = 0; i < 600 && !exists(marker); ++i) ::usleep(100000);
    return exists(marker);
}

void DialogSession::release(const std::string& windowsPath) {
    // Writes "go" into the file at windowsPath.
    writeWholeFile(wine_->hostPath(windowsPath), "go");
}

bool DialogSession::screenshot(const std::string& rectangle, const std::string& pngPath) {
    std::istringstream in(rectangle);
    long left = 0, top = 0, right = 0, bottom = 0;
    // Empty, unreadable or inverted rectangles are refused. "10 20 110 70" gives the crop
    // 100x50+10+20.
    if (!(in >> left >> top >> right >> bottom) || right <= left || bottom <= top) return false;
    std::string crop = std::to_string(right - left) + "x" + std::to_string(bottom - top) + "+" +
                       std::to_string(left) + "+" + std::to_string(top);
    // The driver's paint command runs before the screen is captured.
    drive({"paint"});
    std::string command = "xwd -root -silent -display " + display_.name() +
                          " | convert xwd:- -crop " + crop + " +repage png:'" + pngPath + "'";
    int status = std::system(command.c_str());
    // system() gives the shell's status, which for a pipeline is that of convert; the file must
    // also exist.
    return status == 0 && exists(pngPath);
}

}  // namespace saddlebag::testing
