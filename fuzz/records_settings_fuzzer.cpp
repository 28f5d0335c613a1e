// Action records and product settings, as setup.exe reads them from its
// payload.
//
// The whole input is one action record. Properties: a record that parses
// serializes (as the builder writes records) into bytes that parse to a record
// serializing the same way; registry data and shortcut names are prepared as
// the installer prepares them.
//
// The input cut at zero bytes also gives the product texts, flags and
// components of a payload written by the builder's writer; the installer's
// settings reader then reads it. Property: the expanded destination stays
// within the expansion limit.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/action_record.h"
#include "engine/action_record_writer.h"
#include "engine/install_state.h"
#include "engine/product_settings.h"
#include "fuzz/fuzz_support.h"
#include "payload/entry_keys.h"
#include "payload/payload_archive.h"
#include "payload/payload_writer.h"

using namespace saddlebag;

namespace {

void checkRecord(const uint8_t* data, size_t size) {
    ActionRecord record;
    if (size > 0xFFFFFFFFu || !parseActionRecord(data, static_cast<uint32_t>(size), &record))
        return;
    std::string bytes = serializeActionRecord(record);
    ActionRecord again;
    FUZZ_CHECK(parseActionRecord(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 static_cast<uint32_t>(bytes.size()), &again));
    FUZZ_CHECK(serializeActionRecord(again) == bytes);

    InstallState state;
    state.productPath = "C:\\Program Files\\Product";
    state.productName = "Product";
    auto expand = [&state](const std::string& text) { return state.expandVariables(text); };
    if (record.type == RecordType::RegistryValue) {
        std::string prepared = prepareRegistryData(record.valueType, record.data, expand);
        (void)prepared;
    }
    if (record.type == RecordType::Shortcut) {
        std::string link = withLinkSuffix(expand(record.shortcutFile));
        FUZZ_CHECK(link.size() >= 4);
    }
}

void checkSettings(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::scratchFile("settings.exe");
    std::vector<std::string> pieces = fuzz::splitAtZeros(data, size);
    pieces.resize(std::max<size_t>(pieces.size(), 6));
    PayloadWriter writer;
    writer.addBytes(keys::kProductName, pieces[0]);
    writer.addBytes(keys::kCompanyName, pieces[1]);
    writer.addBytes(keys::kProductVersion, pieces[2]);
    writer.addBytes(keys::kProductPath, pieces[3]);
    writer.addBytes(keys::kAddedFolder, pieces[4]);
    writer.addBytes(keys::kFlags, pieces[5]);
    // Then components: flags, name, description.
    for (size_t at = 6, n = 0; at < pieces.size() && n < 64; at += 3, ++n) {
        int component = static_cast<int>(n);
        writer.addBytes(componentFlagsKey(component).c_str(), pieces[at]);
        if (at + 1 < pieces.size())
            writer.addBytes(componentNameKey(component).c_str(), pieces[at + 1]);
        if (at + 2 < pieces.size())
            writer.addBytes(componentDescriptionKey(component).c_str(), pieces[at + 2]);
    }
    writer.writeWithImage("MZ", path);

    PayloadArchive archive(path.c_str());
    FUZZ_CHECK(archive.isOpen());
    InstallState state;
    readProductSettings(archive, state);
    FUZZ_CHECK(state.productName == pieces[0]);
    FUZZ_CHECK(state.productPath.size() <= std::max(kExpandedTextLimit, pieces[3].size()));
    FUZZ_CHECK(state.addedFolder.size() <= std::max(kExpandedTextLimit, pieces[4].size()));
    FUZZ_CHECK(state.components.size() <= 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    checkRecord(data, size);
    checkSettings(data, size);
    return 0;
}
