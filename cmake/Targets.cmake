# How our own code is compiled, and the functions that the modules' CMakeLists.txt call.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_library(zev_options INTERFACE)
target_include_directories(zev_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
target_compile_options(zev_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 $<$<BOOL:${ZEV_DEVELOPER}>:-Werror>
  -ffp-contract=off  # The same bytes on every CPU: only std::fma fuses.
  -fno-math-errno
  -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# Kernels are built for NEON on Arm, and for AVX2 with an SSSE3 fallback on x86-64. So a vector
# has 128 or 256 bits, and the tests cover every variant that can run.
target_compile_definitions(zev_options INTERFACE
  "HWY_DISABLED_TARGETS=(~(HWY_NEON|HWY_AVX2|HWY_SSSE3))")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_compile_options(zev_options INTERFACE -mssse3 -mpopcnt)
endif()

# zev_add_module(<name> SOURCES ... [USES <module>...] [LIBRARIES ...])
# Compiles a module into the library, and into the archive zev_<name> for its tests and fuzzers.
function(zev_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES;LIBRARIES")
  list(TRANSFORM arg_USES PREPEND zev_)
  add_library(zev_${name}_objects OBJECT ${arg_SOURCES})
  target_link_libraries(zev_${name}_objects PUBLIC zev_options ${arg_LIBRARIES})
  target_link_libraries(ZEVCommonUtils PRIVATE $<BUILD_INTERFACE:zev_${name}_objects>)
  add_library(zev_${name} STATIC EXCLUDE_FROM_ALL)
  target_link_libraries(zev_${name} PUBLIC zev_${name}_objects ${arg_USES})
endfunction()

# zev_add_tests(<name> SOURCES ... LIBRARIES ...) builds the test program <name>_tests.
function(zev_add_tests name)
  if(NOT ZEV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name}_tests ${arg_SOURCES})
  target_link_libraries(${name}_tests PRIVATE ${arg_LIBRARIES} zev_testing)
  # Tests are many and their own code is not hot, so they are compiled for a quick build.
  target_compile_options(${name}_tests PRIVATE -O1)
  gtest_discover_tests(${name}_tests TEST_PREFIX ${name}. NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# zev_add_fuzzer(<name> SOURCES ... LIBRARIES ...) builds fuzzers/<name>. Its seeds and regression
# inputs lie in <module>/fuzz/corpus/<name>/.
function(zev_add_fuzzer name)
  if(NOT ZEV_BUILD_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name}_fuzzer ${arg_SOURCES})
  target_link_libraries(${name}_fuzzer PRIVATE ${arg_LIBRARIES})
  target_link_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name}_fuzzer PROPERTIES
    OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name}_fuzzer)
endfunction()
