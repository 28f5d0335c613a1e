#pragma once
// Writes a payload behind an executable image (host tools only):
//
//   image | data area | directory block | trailer
//
// Entries added with addFile go to the data area in the order they were added,
// compressed, or stored where compression would make them larger; the solid
// block "~" comes last. Entries added with addBytes become members of the solid
// block. Directory records are written in ascending bytewise name order and
// reserved1 holds each content's CRC-32 (flagged in the trailer).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace saddlebag {

class PayloadError : public std::runtime_error {
public:
    explicit PayloadError(const std::string& message) : std::runtime_error(message) {}
};

class PayloadWriter {
public:
    // A small entry (text, flags, record): a member of the solid block.
    void addBytes(const std::string& name, std::string content);
    // A file's content, streamed from `sourcePath` into the data area.
    void addFile(const std::string& name, const std::string& sourcePath);
    // The same from memory, for content that is made rather than read.
    void addData(const std::string& name, std::string content);

    // Writes `imagePath` followed by the payload to `outputPath`. Throws
    // PayloadError naming the problem (repeated or overlong names, contents of
    // 4 GiB or more, offsets past 32 bits, unreadable sources, write failures).
    void write(const std::string& imagePath, const std::string& outputPath) const;
    // The same with the image given as bytes.
    void writeWithImage(const std::string& image, const std::string& outputPath) const;

private:
    struct Item {
        std::string name;
        std::string content;     // addBytes / addData
        std::string sourcePath;  // addFile
        bool solidMember;
    };
    void checkName(const std::string& name) const;

    std::vector<Item> items_;
};

}  // namespace saddlebag
