#pragma once
// The manifest values that depend on the project, written into the setup.exe
// image that the builder carries: the execution level the installer asks
// Windows for, and the UTF-8 active code page. The image's manifest holds a
// slot for each, so the manifest resource keeps its size and nothing else in
// the image moves; the image's checksum is computed anew.
#include <stdexcept>
#include <string>

namespace saddlebag::builder {

class ManifestPatchError : public std::runtime_error {
public:
    explicit ManifestPatchError(const std::string& message) : std::runtime_error(message) {}
};

enum class ExecutionLevel { RequireAdministrator, HighestAvailable, AsInvoker };

struct ManifestSettings {
    ExecutionLevel level = ExecutionLevel::RequireAdministrator;
    bool utf8CodePage = false;  // the project's names and texts are UTF-8
};

// The manifest text that `image` carries as resource 1 of type RT_MANIFEST.
// Throws ManifestPatchError when the image is no PE image or has none.
std::string imageManifest(const std::string& image);

// `image` with its manifest set to `settings`. Throws ManifestPatchError when
// the image or its manifest lacks a slot (an image not built from our
// resources).
std::string patchManifest(const std::string& image, const ManifestSettings& settings);

// The PE checksum of `image` (the optional header's CheckSum field, counted as
// zero, summed with the file's 16-bit words, plus the length).
uint32_t peChecksum(const std::string& image, uint32_t checksumOffset);

}  // namespace saddlebag::builder
