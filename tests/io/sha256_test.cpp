// SHA-256 against the published test vectors, fed whole and in pieces that
// cross the 64-byte block and the 56-byte padding boundaries.
#include <gtest/gtest.h>

#include <string>

#include "io/sha256.h"

namespace saddlebag {
namespace {

// Hashes the whole text in one call; hex must end in a zero byte because it is returned as a C
// string.
std::string hexOf(const std::string& text) {
    char hex[Sha256::kHexSize];
    sha256Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size(), hex);
    return hex;
}

// A message paired with its expected lowercase hex digest.
struct Vector {
    std::string message;
    const char* digest;
};

TEST(Sha256, KnownVectors) {
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the length still fits the last block, just
        // does not, and a message of exactly one block.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    // On failure the message prints its size rather than its text, because one message is a
    // million bytes.
    for (const Vector& v : vectors) {
        EXPECT_EQ(hexOf(v.message), v.digest) << v.message.size() << " bytes";
    }
}

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
    std::string message;
    // Byte i is i*7+3 truncated to char: i=36 gives 255 and i=37 wraps to 6, so both high and low
    // byte values appear.
    for (int i = 0; i < 300; ++i) message += static_cast<char>(i * 7 + 3);
    std::string whole = hexOf(message);
    // Piece sizes sit around 1, the 55/56 padding edge and the 64-byte block, so pieces end inside
    // a block, exactly on one, or span two.
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 129u}) {
        Sha256 hash;
        for (size_t at = 0; at < message.size(); at += piece) {
            // The last piece is whatever is left: with 64-byte pieces of 300 bytes the pieces
            // start at 0, 64, 128, 192 and 256, and the last is 44 bytes.
            size_t size = message.size() - at < piece ? message.size() - at : piece;
            hash.update(reinterpret_cast<const uint8_t*>(message.data()) + at, size);
        }
        uint8_t digest[Sha256::kDigestSize];
        // finish writes the raw digest; digestToHex must spell it the same way sha256Hex does for
        // the strings to match.
        hash.finish(digest);
        char hex[Sha256::kHexSize];
        digestToHex(digest, hex);
        EXPECT_EQ(std::string(hex), whole) << "pieces of " << piece;
    }
}

}  // namespace
}  // namespace saddlebag
