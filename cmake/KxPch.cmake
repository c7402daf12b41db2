# Precompiled headers: the system headers every library source parses again
# (most of a library file's compile time is spent in them) and, for the test
# programs, GoogleTest. Only system headers go in, never the engine's own, so
# an engine header edit rebuilds no more than it did.
#
# One header is compiled per preset and shared (REUSE_FROM): engine_core
# carries the libraries' one, kx_test_support the tests' one. The sources
# still include what they use; -DKX_PCH=OFF (as the fuzz build compiles)
# checks that. The sanitizer builds take the headers too: without them the
# thread sanitizer's build cost a third more CPU time.
if(KX_FUZZ)
  set(kx_pch_default OFF)
else()
  set(kx_pch_default ON)
endif()
option(KX_PCH "Precompile the common system and GoogleTest headers" ${kx_pch_default})

set(KX_PCH_STD_HEADERS
    <algorithm> <array> <atomic> <bit> <cmath> <cstdarg> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <limits> <map> <mutex> <new> <optional> <string> <type_traits> <utility> <vector>)
set(KX_PCH_TEST_HEADERS ${KX_PCH_STD_HEADERS} <chrono> <functional> <memory> <thread> <gtest/gtest.h>)

# g++ before 13 drops the "#pragma GCC diagnostic" state of a compiled header,
# so the string code's false -Warray-bounds/-Wstringop alarms, which libstdc++
# silences in char_traits.h, come back in every file that uses the header.
# Silence them the same way; the build without the headers keeps them.
set(kx_pch_options "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(kx_pch_options -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# kx_pch_own(target headers...): target compiles the shared header itself.
function(kx_pch_own target)
  if(KX_PCH)
    list(TRANSFORM ARGN PREPEND "$<$<COMPILE_LANGUAGE:CXX>:" OUTPUT_VARIABLE headers)
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
    target_compile_options(${target} PRIVATE ${kx_pch_options})
  endif()
endfunction()

# kx_pch_reuse(owner targets...): the targets, built with the owner's flags,
# use the owner's compiled header.
function(kx_pch_reuse owner)
  if(KX_PCH)
    foreach(target IN LISTS ARGN)
      target_precompile_headers(${target} REUSE_FROM ${owner})
      target_compile_options(${target} PRIVATE ${kx_pch_options})
    endforeach()
  endif()
endfunction()
