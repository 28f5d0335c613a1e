// saddlebag: the host tool for building, inspecting and handling installers.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>

#include "tools/cli/command_error.h"
#include "tools/saddlebag/build_command.h"
#include "tools/saddlebag/codec_commands.h"
#include "tools/saddlebag/info_command.h"
#include "tools/saddlebag/payload_commands.h"

namespace {

// Compress and decompress share one set of options, so one helper declares them. Each command gets
// its own CodecOptions object, so that parsing one leaves the other untouched.
void addCodecCommand(CLI::App& app, const char* name, const char* description,
                     saddlebag::commands::CodecOptions& options) {
    CLI::App* command = app.add_subcommand(name, description);
    command->add_option("IN", options.input, "input file, or - for standard input")->required();
    command->add_option("OUT", options.output, "output file, or - for standard output")->required();
    command->add_flag("-f,--force", options.force, "replace OUT if it exists");
    command->add_flag("-q,--quiet", options.quiet, "show no progress");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("saddlebag: builds, inspects and handles self-contained Windows installers",
                 "saddlebag");
    // Exactly one subcommand must be given; any other count is a parse error. So at most one of
    // the dispatch calls below runs.
    app.require_subcommand(1);
    // Paths such as /tmp/a.toml are arguments on every platform, never /options.
    app.allow_windows_style_options(false);
    // --version is raised by CLI11 as a parse error, handled by app.exit below, which prints this
    // text.
    app.set_version_flag("--version", "saddlebag 0.1.0");

    // CLI11 writes parsed values straight into these variables during parse, so they must outlive
    // the dispatch that reads them.
    saddlebag::commands::CodecOptions compressOptions;
    saddlebag::commands::CodecOptions decompressOptions;
    addCodecCommand(app, "compress", "compress IN into a block-sorting stream OUT",
                    compressOptions);
    addCodecCommand(app, "decompress", "restore the block-sorting stream IN into OUT",
                    decompressOptions);

    saddlebag::commands::ListOptions listOptions;
    CLI::App* listCommand =
        app.add_subcommand("list", "list the entries of an installer's payload");
    listCommand->add_option("INSTALLER", listOptions.installer, "the installer")->required();
    listCommand->add_flag("--json", listOptions.json, "print a JSON array for scripts");
    // The value is taken as an unsigned number here. Whether the code page is supported is decided
    // by the command itself.
    listCommand->add_option("--codepage", listOptions.codePage,
                            "the code page of the entry names (default: 1252)");

    saddlebag::commands::ExtractOptions extractOptions;
    CLI::App* extractCommand =
        app.add_subcommand("extract", "write entries of an installer's payload as files");
    extractCommand->add_option("INSTALLER", extractOptions.installer, "the installer")->required();
    // NAME takes any number of positional values after INSTALLER. Giving none leaves names empty.
    extractCommand->add_option("NAME", extractOptions.names, "entries to extract (default: all)");
    extractCommand->add_option("-o,--output", extractOptions.outputDir,
                               "folder to write into (default: the current folder)");
    extractCommand->add_flag("-f,--force", extractOptions.force, "replace existing files");

    saddlebag::commands::VerifyOptions verifyOptions;
    CLI::App* verifyCommand =
        app.add_subcommand("verify", "decode every entry and check its size and CRC-32");
    verifyCommand->add_option("INSTALLER", verifyOptions.installer, "the installer")->required();

    saddlebag::commands::BuildOptions buildOptions;
    CLI::App* buildCommand =
        app.add_subcommand("build", "make an installer (setup.exe) from a project file");
    buildCommand->add_option("PROJECT", buildOptions.project, "the project file (TOML)")
        ->required();
    buildCommand->add_option("-o,--output", buildOptions.output,
                             "the installer to write (default: setup.exe); replaced if it exists");
    // CLI11 rejects any --arch value other than the two listed, during parse.
    buildCommand
        ->add_option("--arch", buildOptions.arch,
                     "x86 (default) or x64: which carried setup.exe to use")
        ->check(CLI::IsMember({"x86", "x64"}));
    buildCommand->add_flag("--silent", buildOptions.silent,
                           "install without the dialog, whatever the project says");
    buildCommand->add_option("--stub", buildOptions.stub,
                             "use this setup.exe image instead of the carried one");
    buildCommand->add_flag("-q,--quiet", buildOptions.quiet, "show no progress and no summary");

    saddlebag::commands::InfoOptions infoOptions;
    CLI::App* infoCommand = app.add_subcommand(
        "info", "show an installer's settings, languages, components and action records");
    infoCommand->add_option("INSTALLER", infoOptions.installer, "the installer")->required();
    infoCommand->add_flag("--json", infoOptions.json, "print a JSON document for scripts");
    infoCommand->add_option("--codepage", infoOptions.codePage,
                            "the code page of the payload's texts (default: 1252)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // app.exit prints the error, help or version text and returns the matching exit code; for
        // --help and --version that code is 0.
        return app.exit(error);
    }

    // Each command reports failure by throwing. Reaching the end means success and exit status 0.
    try {
        if (app.got_subcommand("compress")) saddlebag::commands::compress(compressOptions);
        if (app.got_subcommand("decompress")) saddlebag::commands::decompress(decompressOptions);
        if (app.got_subcommand("list")) saddlebag::commands::list(listOptions, std::cout);
        if (app.got_subcommand("extract")) saddlebag::commands::extract(extractOptions);
        if (app.got_subcommand("verify")) saddlebag::commands::verify(verifyOptions, std::cout);
        if (app.got_subcommand("build")) saddlebag::commands::build(buildOptions, std::cout);
        if (app.got_subcommand("info")) saddlebag::commands::info(infoOptions, std::cout);
    } catch (const saddlebag::cli::CommandError& error) {
        std::fprintf(stderr, "saddlebag: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "saddlebag: %s\n", error.what());
        return 1;
    }
    return 0;
}
