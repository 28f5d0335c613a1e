# saddlebag_program_library(NAME LIBRARY...): the sources of the given
# libraries compiled once more, into the static library NAME, for an installer
# program (setup.exe, Uninst.exe). The libraries keep type information and the
# standard string for the tests and tools; the programs' copy has neither,
# nor unwind tables, and uses the lean text type. Only the objects a program
# refers to are linked from it. The decoder and the CRC-32 are compiled for
# speed, everything else for size.
function(saddlebag_program_library name)
    set(sources)
    foreach(library ${ARGN})
        get_target_property(library_sources ${library} SOURCES)
        get_target_property(library_dir ${library} SOURCE_DIR)
        foreach(source ${library_sources})
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${library_dir})
            list(APPEND sources ${source})
        endforeach()
    endforeach()
    get_target_property(decoder_sources saddlebag_codec SOURCES)
    list(TRANSFORM decoder_sources PREPEND ${PROJECT_SOURCE_DIR}/codec/)
    # The CRC-32 runs over every installed byte as well.
    set_source_files_properties(${decoder_sources} ${PROJECT_SOURCE_DIR}/io/crc32.cpp
                                PROPERTIES COMPILE_OPTIONS -O2)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # Their frames stay aligned to 16 bytes as the compiler's default has
        # them, and functions called once are inlined as -O2 does (the rest of
        # the program differs in both: saddlebag_program_options).
        set_property(SOURCE ${decoder_sources} ${PROJECT_SOURCE_DIR}/io/crc32.cpp APPEND
                     PROPERTY COMPILE_OPTIONS -mpreferred-stack-boundary=4
                                              -finline-functions-called-once)
    endif()
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # Sources with frames of a page or more (the decoder's and the payload
        # reader's buffers) keep the stack probes those need on i686, and with
        # them arguments stored rather than pushed (saddlebag_program_options).
        set(large_frame_sources ${decoder_sources} ${PROJECT_SOURCE_DIR}/payload/payload_archive.cpp)
        set_property(SOURCE ${large_frame_sources} APPEND PROPERTY COMPILE_OPTIONS
                     -mstack-arg-probe -maccumulate-outgoing-args -Wno-frame-larger-than)
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PRIVATE saddlebag_program_options)
    target_compile_definitions(${name} PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601
                               WINVER=0x0601)
endfunction()

# saddlebag_lean_program(TARGET): links an installer program small, on the lean
# runtime: its start-up code in place of the C runtime's start-up files, unused
# sections dropped, symbols stripped. No link time in the header, so that the
# same sources give the same program and the installers that carry it are the
# same bytes whichever build of saddlebag made them. A link map beside the
# program (<name>.map) shows where the remaining bytes come from, and every
# build prints the program's size.
function(saddlebag_lean_program target)
    target_link_libraries(${target} PRIVATE saddlebag_lean_runtime saddlebag_program_options)
    target_link_options(${target} PRIVATE -s -nostartfiles -Wl,--gc-sections -Wl,--no-insert-timestamp
        "-Wl,-Map,$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}>
                -P ${PROJECT_SOURCE_DIR}/cmake/program_size.cmake
        VERBATIM)
endfunction()
