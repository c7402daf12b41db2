# kx_library(name dir deps...): a static library of every source in its folder.
function(kx_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN} Threads::Threads)
  if(name STREQUAL "engine_core")
    kx_pch_own(${name} ${KX_PCH_STD_HEADERS})
  else()
    kx_pch_reuse(engine_core ${name})
  endif()
endfunction()

# Classes register through static records; link whole archives so that a class
# that nothing names directly is still in the registry.
function(kx_link_whole target)
  foreach(lib IN LISTS ARGN)
    target_link_libraries(${target} PRIVATE ${lib})
    target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:${lib}>,--no-whole-archive")
  endforeach()
endfunction()

# Optimised builds give the test programs' own code line tables only (file,
# line and inlined frames: what a sanitizer report or a backtrace shows).
# Full debug info there cost a third of each test file's compile time; the
# engine's libraries keep it, and the Debug build keeps it everywhere.
# The tests' own code, which calls into the optimised engine, is compiled
# at -Og: a third less of its compile time than -O2.
option(KX_TEST_FULL_DEBUG_INFO "Full debug info (locals) for the test programs in optimised builds" OFF)
function(kx_test_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-Og>)
  if(NOT KX_TEST_FULL_DEBUG_INFO)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  endif()
endfunction()

# kx_test(name dir libs...): one GoogleTest program of every source in a test folder.
function(kx_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE kx_test_support GTest::gtest GTest::gmock)
  kx_test_compile_options(${name})
  kx_pch_reuse(kx_test_support ${name})
  kx_link_whole(${name} ${ARGN})
  if(game_framework IN_LIST ARGN)
    target_link_libraries(${name} PRIVATE kx_game_test_support)
  endif()
  set(env)
  if(KX_SANITIZE_THREAD AND name IN_LIST KX_TSAN_LOCK_ORDER_PROGRAMS)
    list(APPEND env "TSAN_OPTIONS=detect_deadlocks=1")
  endif()
  if(KX_SANITIZE_THREAD AND name IN_LIST KX_TSAN_JOB_SHARE_PROGRAMS)
    list(APPEND env "KX_JOB_SHARE=both")
  endif()
  # script/test runs these programs whole (the shards below), not test by test.
  set(props PROPERTIES LABELS whole-run)
  if(env)
    list(APPEND props ENVIRONMENT "${env}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${props})
  set_property(GLOBAL PROPERTY KX_TEST_ENV_${name} "${env}")
  # Once the folder has added every source of the program.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kx_test_shards ${name})")
endfunction()

# The program run whole in shards, each shard one process of its tests in
# order, side by side under ctest: a test may not lean on state an earlier
# one left behind, and a sanitizer's start-up (a second under the address
# sanitizer) is paid once a shard rather than once a test. The optimised
# preset runs each shard twice in its process. The shard count follows the
# program's sources, so that no shard holds many of the long game runs; the
# largest programs' shards start first.
function(kx_test_shards name)
  get_target_property(srcs ${name} SOURCES)
  list(LENGTH srcs n)
  math(EXPR shards "${n} / 6 + 1")
  math(EXPR last "${shards} - 1")
  set(repeat 2)
  if(KX_SANITIZE OR KX_SANITIZE_THREAD)
    set(repeat 1)
  endif()
  set(args --gtest_repeat=${repeat} --gtest_brief=1)
  if(KX_SANITIZE_THREAD)
    # The sanitizer's runtime enlarges the thread stacks these tests measure.
    list(APPEND args "--gtest_filter=-*StackSizesBelow16KBecome16K*:*GetsA16KStack*")
  endif()
  get_property(env GLOBAL PROPERTY KX_TEST_ENV_${name})
  foreach(i RANGE ${last})
    set(shard_env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${i} ${env})
    add_test(NAME ${name}.whole.${i} COMMAND ${name} ${args})
    set_tests_properties(${name}.whole.${i} PROPERTIES LABELS whole-shard TIMEOUT 1500 COST ${n}
                         ENVIRONMENT "${shard_env}")
  endforeach()
endfunction()
