# The warnings every build turns on, -Werror with QUORVEL_WERROR, and the
# false positives of one compiler that are turned off for that compiler only.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(QUORVEL_WERROR)
  add_compile_options(-Werror)
endif()

set(QUORVEL_GCC_12 OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(QUORVEL_GCC_12 ON)
endif()

# GCC 12 warns with -Wrestrict inside libstdc++'s char_traits<char>::copy when
# it inlines `"." + std::string(...)` at -O3 (Release): it imagines a source
# and a destination of 2^63 bytes that overlap. The string operator+ it
# points at is correct, and the warning comes at any such expression, so it
# is off for GCC 12 alone; other compilers keep it.
if(QUORVEL_GCC_12)
  add_compile_options(-Wno-restrict)
endif()

# After the tests are added: in one test GCC 12 at -O3 follows a path on
# which a copy of a 160-byte vector is empty, and warns with -Warray-bounds
# and -Wstringop-overflow on the std::copy of 16 bytes into it at offset 48.
# No such path exists; both are off for that file only, with GCC 12 only.
function(quorvel_silence_gcc_12_false_positives)
  if(QUORVEL_GCC_12 AND QUORVEL_TESTS)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/platform/files/dos_files_test.cpp
                                DIRECTORY ${CMAKE_SOURCE_DIR}/tests
                                PROPERTIES COMPILE_OPTIONS "-Wno-array-bounds;-Wno-stringop-overflow")
  endif()
endfunction()
