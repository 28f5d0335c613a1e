# The text of `saddlebag --version`: the project version, and the commit when
# the tree is a git checkout. The commit is looked up at every build (a
# checkout changes without CMake noticing) and the header rewritten only when
# it changed, so a new commit rebuilds version.cpp alone. Nothing else reads
# it: installers that saddlebag builds are the same whatever the commit.
set(saddlebag_version_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(saddlebag_version_header ${saddlebag_version_dir}/saddlebag_version_info.h)
add_custom_target(saddlebag_version_info
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${saddlebag_version_header}
            -P ${CMAKE_CURRENT_LIST_DIR}/write_version_header.cmake
    BYPRODUCTS ${saddlebag_version_header}
    COMMENT "Looking up the commit for saddlebag --version"
    VERBATIM)

add_library(saddlebag_version STATIC ${PROJECT_SOURCE_DIR}/tools/saddlebag/version.cpp)
target_include_directories(saddlebag_version PUBLIC ${PROJECT_SOURCE_DIR}
                           PRIVATE ${saddlebag_version_dir})
target_link_libraries(saddlebag_version PRIVATE saddlebag_warnings)
add_dependencies(saddlebag_version saddlebag_version_info)
