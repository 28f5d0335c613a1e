/*
 * Implements list, extract and verify over an archive opened by openInstaller, handling entries in
 * name order. sortedEntries keeps pointers to the elements of archive.entries(), so the archive
 * must stay alive while they are used. extract and verify share a ContentChecker, which spots
 * entries whose stored bytes fall short and decides whether a solid block can be read. extract
 * gathers per-entry problems and verify counts faults; both report them together in one
 * CommandError at the end.
 */
#include "tools/saddlebag/payload_commands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "payload/format.h"
#include "payload/payload_archive.h"
#include "tools/builder/ansi_encoding.h"
#include "tools/cli/command_error.h"
#include "tools/cli/entry_path.h"
#include "tools/cli/formatted_output.h"
#include "tools/cli/json_writer.h"
#include "tools/cli/output_target.h"
#include "tools/saddlebag/installer_file.h"

namespace saddlebag::commands {

using cli::CommandError;
namespace fs = std::filesystem;

namespace {

// The order matters: membership in the solid block wins over the compression flags. A compressed
// entry is "compressed" only when it is also block-sorted, so Compressed alone gives
// "unsupported".
const char* formOf(const ArchiveEntry& entry) {
    if (entry.flags & EntryFlag::InSolidBlock) return "solid";
    if ((entry.flags & EntryFlag::Compressed) && !(entry.flags & EntryFlag::BlockSorted))
        return "unsupported";
    if (entry.flags & EntryFlag::Compressed) return "compressed";
    return "stored";
}

std::vector<const ArchiveEntry*> sortedEntries(const PayloadArchive& archive) {
    std::vector<const ArchiveEntry*> sorted;
    for (const ArchiveEntry& entry : archive.entries()) sorted.push_back(&entry);
    // std::sort is not stable, so entries with equal names come out in no fixed order.
    std::sort(sorted.begin(), sorted.end(),
              [](const ArchiveEntry* a, const ArchiveEntry* b) { return a->name < b->name; });
    return sorted;
}

// When the format word has this flag, each entry's reserved1 holds its content CRC-32, as list
// prints it and verify compares it.
bool hasCrc(const PayloadArchive& archive) {
    return (archive.formatWord() & kFormatCrcFlag) != 0;
}

// The entry's content into a file: members come out of the decoded solid
// block, read only once it proved to decode to its recorded size, everything
// else streams straight from the installer.
bool writeEntry(PayloadArchive& archive, ContentChecker& checker, const ArchiveEntry& entry,
                const std::string& path) {
    std::string lookup(entry.name.c_str());
    if ((entry.flags & EntryFlag::InSolidBlock) == 0)
        return archive.extractEntry(lookup.c_str(), path.c_str(), nullptr);
    // A solid block that fails to decode fails every one of its members here, before anything is
    // read.
    if (!checker.solidBlockReadable()) return false;
    uint32_t size = 0;
    EntryBuffer content = archive.readEntry(lookup.c_str(), &size);
    if (!content) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = std::fwrite(content.get(), 1, size, file) == size;
    // fclose runs even after a short write. Its failure also fails the entry, since buffered bytes
    // can reach the disk only on close.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// Refuses a path whose existing folders include a symbolic link: extraction
// must not be led outside its target folder.
void checkNoLinks(const fs::path& root, const std::string& relative) {
    fs::path at = root;
    fs::path rel(relative);
    // Each component is appended in turn, so every existing prefix is tested. For a/b/c that means
    // root/a, root/a/b and root/a/b/c, the file itself included. symlink_status does not follow
    // links, and a path that does not exist is simply not a link.
    for (auto it = rel.begin(); it != rel.end(); ++it) {
        at /= *it;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(at, error))) {
            throw CommandError(at.string() + ": is a symbolic link; not followed");
        }
    }
}

}  // namespace

void list(const ListOptions& options, std::ostream& out) {
    auto archive = openInstaller(options.installer);
    auto entries = sortedEntries(*archive);
    if (options.json) {
        // The code page is checked only for --json, where names are converted to UTF-8. The table
        // prints the raw bytes, escaped.
        if (!builder::codePageSupported(options.codePage)) {
            throw CommandError("--codepage: " + std::to_string(options.codePage) +
                               " is not supported here");
        }
        cli::JsonWriter json;
        json.beginArray();
        for (const ArchiveEntry* e : entries) {
            json.beginObject()
                .key("name")
                .value(builder::fromAnsi(e->name, options.codePage))
                .key("size")
                .value(e->size)
                .key("storedSize")
                .value(e->storedSize)
                .key("form")
                .value(formOf(*e))
                .key("offset")
                .value(e->offset)
                .key("flags")
                .value(e->flags);
            if (hasCrc(*archive)) {
                char crc[9];
                // Eight lowercase hex digits; the ninth byte holds the terminator.
                std::snprintf(crc, sizeof crc, "%08x", e->reserved1);
                json.key("crc32").value(crc);
            }
            json.endObject();
        }
        json.endArray();
        out << json.text();
        return;
    }
    // Both sizes are right-aligned in 12 columns, and the form is left-aligned in 10.
    cli::printTo(out, "%12s %12s  %-10s %s\n", "size", "stored", "form", "name");
    for (const ArchiveEntry* e : entries) {
        cli::printTo(out, "%12u %12u  %-10s %s\n", e->size, e->storedSize, formOf(*e),
                     printableName(e->name).c_str());
    }
}

void extract(const ExtractOptions& options) {
    auto archive = openInstaller(options.installer);
    std::vector<const ArchiveEntry*> chosen;
    if (options.names.empty()) {
        for (const ArchiveEntry* e : sortedEntries(*archive)) {
            // The solid block is the container of the small entries, not content.
            if (std::string(e->name.c_str()) != kSolidBlockName) chosen.push_back(e);
        }
    } else {
        for (const std::string& name : options.names) {
            // Every named entry must exist. The first unknown name stops the command before any
            // file is written.
            const ArchiveEntry* e = archive->findEntry(name.c_str());
            if (e == nullptr)
                throw CommandError(options.installer + ": no entry named \"" + name + "\"");
            chosen.push_back(e);
        }
    }

    fs::path root(options.outputDir);
    std::error_code error;
    // The error from create_directories is not checked; is_directory decides, so an already
    // existing folder passes.
    fs::create_directories(root, error);
    if (!fs::is_directory(root, error))
        throw CommandError(options.outputDir + ": cannot create the folder");

    // A refused or failed entry does not stop the others; every one is named
    // at the end and the command fails.
    std::vector<std::string> problems;
    ContentChecker checker(*archive);
    for (const ArchiveEntry* e : chosen) {
        std::string why;
        std::string shown = printableName(e->name);
        // An entry whose name yields no safe relative path is refused, with the reason given in
        // why.
        auto relative = cli::safeRelativePath(std::string(e->name.c_str()), &why);
        if (!relative) {
            problems.push_back("entry \"" + shown + "\" refused: " + why);
            continue;
        }
        // Missing bytes would be written as filler up to the recorded size.
        if (const ArchiveEntry* damaged = checker.shortStoredEntry(*e)) {
            problems.push_back("entry \"" + shown +
                               "\" not extracted: " + storedShortfall(*e, *damaged));
            continue;
        }
        try {
            // Links are checked before the parent folders are created. The content is written to
            // output.writePath(), and commit() is called only after writeEntry succeeded.
            checkNoLinks(root, *relative);
            fs::path target = root / *relative;
            // A failure here is not checked; the write that follows then fails and names the
            // entry.
            fs::create_directories(target.parent_path(), error);
            cli::OutputTarget output(target.string(), options.force);
            if (!writeEntry(*archive, checker, *e, output.writePath())) {
                problems.push_back("entry \"" + shown +
                                   "\" cannot be extracted (damaged, or the disk refused it)");
                continue;
            }
            output.commit();
        } catch (const CommandError& failure) {
            problems.push_back("entry \"" + shown + "\": " + failure.what());
        }
    }
    if (!problems.empty()) {
        std::string message;
        for (const std::string& problem : problems) message += problem + "\n";
        // For example, the message ends "2 of 10 entries not extracted".
        message += std::to_string(problems.size()) + " of " + std::to_string(chosen.size()) +
                   " entries not extracted";
        throw CommandError(message);
    }
}

void verify(const VerifyOptions& options, std::ostream& out) {
    auto archive = openInstaller(options.installer);
    bool checkCrc = hasCrc(*archive);
    bool checkStored = archive->hasStoredCrcs();
    ContentChecker checker(*archive);
    int faults = 0;
    for (const ArchiveEntry* e : sortedEntries(*archive)) {
        std::string lookup(e->name.c_str());
        // A name lookup yields one entry. When that entry is not this one, another entry shares
        // the name, and each entry that the lookup does not return counts as a fault.
        const ArchiveEntry* found = archive->findEntry(lookup.c_str());
        std::string shown = printableName(e->name);
        if (found != e) {
            cli::printTo(out, "FAULT %s: another entry has the same name\n", shown.c_str());
            ++faults;
            continue;
        }
        // Stored bytes are checked before decoding, so damage to them is reported as such rather
        // than as an unreadable entry.
        if (!archive->storedBytesMatch(*e)) {
            cli::printTo(out, "FAULT %s: stored bytes do not match their CRC-32 (damaged file)\n",
                         shown.c_str());
            ++faults;
            continue;
        }
        // Streamed through the CRC: no entry is held whole, and no claimed size
        // is allocated.
        uint32_t crc = 0;
        // The checker returns a verdict and writes the content's CRC-32 into crc.
        ContentVerdict verdict = checker.check(*e, &crc);
        if (verdict == ContentVerdict::StoredBytesShort) {
            cli::printTo(out, "FAULT %s: %s\n", shown.c_str(),
                         storedShortfall(*e, *checker.shortStoredEntry(*e)).c_str());
            ++faults;
            continue;
        }
        if (verdict == ContentVerdict::Unreadable) {
            cli::printTo(
                out,
                "FAULT %s: cannot be read (damaged stream, wrong size or outside the payload)\n",
                shown.c_str());
            ++faults;
            continue;
        }
        // Without the format's CRC flag, only readability and sizes are checked.
        if (checkCrc && crc != e->reserved1) {
            cli::printTo(out, "FAULT %s: content does not match its CRC-32\n", shown.c_str());
            ++faults;
        }
    }
    if (faults != 0) {
        // One fault gives "1 damaged entry"; three give "3 damaged entries".
        throw CommandError(options.installer + ": " + std::to_string(faults) + " damaged entr" +
                           (faults == 1 ? "y" : "ies"));
    }
    // The note names the strongest check that ran: stored CRCs first, then the format's CRC flag,
    // otherwise sizes only.
    cli::printTo(out, "%s: %zu entries OK%s\n", options.installer.c_str(),
                 archive->entries().size(),
                 checkStored ? " (stored bytes, sizes and content CRC-32 checked)"
                 : checkCrc  ? " (sizes and CRC-32 checked)"
                             : " (sizes checked; no CRC-32 recorded)");
}

}  // namespace saddlebag::commands
