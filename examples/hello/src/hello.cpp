// hello.exe, the example product's program: prints a greeting read from the
// runtime component's data file. With --first-run (the installer starts it
// that way once, after it has finished) it leaves first-run.txt beside itself
// instead, so that a silent installation shows that the deferred run happened.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string programFolder() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

std::string firstLine(const std::string& path, const char* fallback) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return fallback;
    char line[256] = {};
    bool ok = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!ok) return fallback;
    line[std::strcspn(line, "\r\n")] = '\0';
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = programFolder();
    const std::string greeting = firstLine(folder + "\\runtime\\greetings.dat", "Hello");
    if (argc > 1 && std::strcmp(argv[1], "--first-run") == 0) {
        std::FILE* file = std::fopen((folder + "\\first-run.txt").c_str(), "wb");
        if (file == nullptr) return 1;
        std::fprintf(file, "%s! Hello Saddlebag was installed in %s\r\n", greeting.c_str(),
                     folder.c_str());
        return std::fclose(file) == 0 ? 0 : 1;
    }
    std::printf("%s, %s!\n", greeting.c_str(), argc > 1 ? argv[1] : "world");
    return 0;
}
