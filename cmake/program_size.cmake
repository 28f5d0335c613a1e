# Prints the size of an installer program and, given LIMIT, fails when the
# program is missing or larger than LIMIT bytes.
#   cmake -DPROGRAM=path [-DLIMIT=bytes] -P program_size.cmake
if(NOT EXISTS "${PROGRAM}")
    message(FATAL_ERROR "${PROGRAM}: missing")
endif()
file(SIZE "${PROGRAM}" size)
if(DEFINED LIMIT)
    if(size GREATER LIMIT)
        math(EXPR over "${size} - ${LIMIT}")
        message(FATAL_ERROR "${PROGRAM}: ${size} bytes, ${over} over the limit of ${LIMIT}")
    endif()
    math(EXPR spare "${LIMIT} - ${size}")
    message(STATUS "${PROGRAM}: ${size} bytes, ${spare} below the limit of ${LIMIT}")
else()
    message(STATUS "${PROGRAM}: ${size} bytes")
endif()
