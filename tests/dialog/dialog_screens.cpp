// Takes pictures of setup.exe's dialog under wine64 and Xvfb.
//
//   dialog_screens OUTPUT_FOLDER
//       The README's pictures: an example product with a licence, a logo, two
//       languages and three components; its licence, settings and
//       installation pages as dialog-licence.png, dialog-settings.png and
//       dialog-installing.png.
//   dialog_screens --installer SETUP_EXE OUTPUT_PNG
//       The first page of any x86_64 installer that is not silent; the
//       dialog is then cancelled.
//   --dpi N before either form: the screen's DPI (wine's LogPixels) is N, 96
//       otherwise; the README's pictures are then named dialog-PAGE-Ndpi.png.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/dialog/dialog_payload.h"
#include "tests/dialog/dialog_session.h"
#include "tests/support/temp_dir.h"

using namespace saddlebag::testing;

namespace {

// An RTF document. The doubled backslashes leave single ones in the string.
const char kLicense[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs16"
    "{\\b Saddlebag Example licence agreement}\\par\\par "
    "This example product comes with Saddlebag, the toolchain for self-contained Windows "
    "installers. You may install it, run it and remove it again as often as you like.\\par\\par "
    "{\\b 1. Use.} The files it installs are examples. They do nothing useful and harm "
    "nothing.\\par\\par "
    "{\\b 2. No warranty.} The product is provided as it is, without any warranty.\\par\\par "
    "{\\b 3. Removal.} The uninstaller in the destination folder removes every file, folder, "
    "registry value and shortcut the installation made.\\par}";

// Text that compresses into several blocks, so the file bar moves.
std::string manual(size_t bytes) {
    // A 32-bit linear congruential generator with a fixed seed, so the text is the same on every
    // run. The text is cut to exactly `bytes`.
    std::string text;
    uint32_t state = 12345;
    while (text.size() < bytes) {
        // Unsigned arithmetic wraps modulo 2^32.
        state = state * 1103515245u + 12345u;
        text += "Chapter " + std::to_string(state % 997) + ": saddle, strap, buckle, flap. ";
    }
    text.resize(bytes);
    return text;
}

// Returns false so callers can write `return fail(...)`.
bool fail(const char* what) {
    std::fprintf(stderr, "dialog_screens: %s\n", what);
    return false;
}

// Builds the example installer in the session's folder, starts it and takes three pictures in page
// order: licence, settings, installation. It is true only when every picture is taken and setup
// exits with 0.
bool takePictures(DialogSession& session, const std::string& folder, const std::string& suffix) {
    Product product;
    product.name = "Saddlebag Example";
    product.company = "Saddlebag";
    product.destination = "C:\\Program Files\\Saddlebag Example";
    product.license = kLicense;
    product.logo = exampleLogo(156, 296);
    // Plain strings: localised strings are shown as they stand.
    Language english_ = english();
    english_.messages = {{4, "Saddlebag Example has been installed."},
                         {5, "Pick a destination folder"},
                         {6, "Installing Saddlebag Example"},
                         {7, "Required: %s    Available: %s"}};
    Payload payload(product, {english_, german()});
    // Three components. Component 0 gets five records, with the hold between its second file and
    // the rest.
    payload.component(0, "Program files", "The example program and its libraries.", 3);
    payload.component(1, "Documentation", "The manual as plain text.", 3);
    payload.component(2, "Examples", "Sample projects to start from.", 1);
    payload.file(0, 0, "${ProductPath}\\bin\\example.exe", std::string(40000, 'x'));
    // 2u << 20 is 2097152 bytes, and the reference file below is half that.
    payload.file(0, 1, "${ProductPath}\\Documentation and Manuals\\Saddlebag Example Manual.txt",
                 manual(2u << 20));
    payload.file(0, 2, "${ProductPath}\\licence.txt", "The licence.");
    // Held here, two thirds of the way, for the picture of the page.
    std::string go = "C:\\screens-go.txt";
    // The same path `go` is later passed to waitUntilHeld and release, which tie the hold to the
    // picture.
    payload.record(0, 3, runRecord(session.holdProgram(), go));
    payload.file(0, 4, "${ProductPath}\\Documentation and Manuals\\Reference.txt",
                 manual(1u << 20));
    payload.file(1, 0, "${ProductPath}\\docs\\readme.txt", "Read me.");
    payload.file(2, 0, "${ProductPath}\\examples\\sample.txt", "A sample.");
    std::string installer = payload.write(session.folder().file("example-setup.exe"));

    session.start(installer);
    // ask answers in text, and "wait" must answer "found" before any window is used.
    if (session.ask({"wait"}) != "found") return fail("the dialog did not open");
    std::string window = session.ask({"window"});
    if (!session.screenshot(window, folder + "/dialog-licence" + suffix + ".png"))
        return fail("licence page");

    session.drive({"click", "5", "waitvisible", "225", "selectrow", "0"});
    if (!session.screenshot(window, folder + "/dialog-settings" + suffix + ".png"))
        return fail("settings page");

    // Control 1 is "Install".
    session.drive({"click", "1"});
    if (!session.waitUntilHeld(go)) return fail("the installation did not reach its hold");
    if (!session.screenshot(window, folder + "/dialog-installing" + suffix + ".png"))
        return fail("installation page");
    // After the release the installation runs to its end, and msgbox reads the final message.
    session.release(go);
    std::string box = session.ask({"msgbox"});
    int code = session.finish();
    std::printf("dialog_screens: final message \"%s\", exit code %d\n", box.c_str(), code);
    return code == 0;
}

// Takes a picture of the first page, then clicks control 2, "Cancel". It succeeds only when the
// picture was taken and setup exits with 0.
bool pictureInstaller(DialogSession& session, const std::string& installer,
                      const std::string& png) {
    session.start(installer);
    if (session.ask({"wait"}) != "found") return fail("no dialog opened");
    bool taken = session.screenshot(session.ask({"window"}), png);
    session.drive({"click", "2"});
    int code = session.finish();
    std::printf("dialog_screens: %s: first page in %s, cancelled, exit code %d\n",
                installer.c_str(), png.c_str(), code);
    return taken && code == 0;
}

}  // namespace

// Wine takes the screen's DPI from LogPixels when a program starts.
void setDpi(DialogSession& session, int dpi) {
    // LogPixels is set under both keys through wine's reg.exe, and it takes effect for programs
    // started afterwards.
    for (const char* key : {"HKCU\\Control Panel\\Desktop", "HKCC\\Software\\Fonts"}) {
        session.wine().run("C:\\windows\\system32\\reg.exe", std::string("add '") + key +
                                                                 "' /v LogPixels /t REG_DWORD /d " +
                                                                 std::to_string(dpi) + " /f");
    }
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int dpi = 96;
    // --dpi is recognised only as the first two arguments. atoi gives 0 for a non-number, which
    // the range check of 96 to 480 then rejects.
    if (args.size() >= 2 && args[0] == "--dpi") {
        dpi = std::atoi(args[1].c_str());
        args.erase(args.begin(), args.begin() + 2);
    }
    bool oneInstaller = args.size() == 3 && args[0] == "--installer";
    if ((args.size() != 1 && !oneInstaller) || dpi < 96 || dpi > 480) {
        std::fprintf(stderr,
                     "usage: dialog_screens [--dpi N] OUTPUT_FOLDER\n"
                     "       dialog_screens [--dpi N] --installer SETUP_EXE OUTPUT_PNG\n");
        return 2;
    }
    DialogSession session;
    // The display is checked before the wine prefix, and each failure is reported with its own
    // message.
    if (!session.display().ready()) {
        fail("no X server (Xvfb) could be started");
        return 1;
    }
    if (!session.ready()) {
        fail("no wine prefix");
        return 1;
    }
    if (dpi != 96) setDpi(session, dpi);
    // For example, 144 gives the suffix "-144dpi", and 96 gives no suffix.
    std::string suffix = dpi == 96 ? "" : "-" + std::to_string(dpi) + "dpi";
    // In the installer form, args[1] is the setup program and args[2] the picture, and the DPI
    // suffix is not used.
    bool done = oneInstaller ? pictureInstaller(session, args[1], args[2])
                             : takePictures(session, args[0], suffix);
    return done ? 0 : 1;
}
