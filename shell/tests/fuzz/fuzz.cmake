# Fuzz targets of the native parsers: libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer, built on request (-DORVIK_FUZZ=ON) with clang and
# Debian's libclang-rt-<version>-dev. Every tests/fuzz/<name>_fuzz.cpp becomes the
# program orvik-fuzz-<name>, so a new parser gets fuzzed by adding one file:
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_FUZZ=ON
#   cmake --build build-fuzz --target orvik-fuzz --parallel 3
#   build-fuzz/shell/fuzz/orvik-fuzz-update_archive -max_total_time=600 corpus/ \
#         shell/tests/fuzz/seeds/update_archive
# `ctest -R shell.fuzz` gives each target a short run from an empty corpus.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ORVIK_FUZZ needs clang with libFuzzer (-DCMAKE_CXX_COMPILER=clang++), "
                      "not ${CMAKE_CXX_COMPILER_ID}")
endif()
set(orvik_fuzz_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
                     -fno-omit-frame-pointer)

# The shell's code again, instrumented for the fuzzer and the sanitizers.
add_library(orvik_shell_fuzz STATIC ${orvik_shell_sources} tools/embed/csp.cpp)
target_include_directories(orvik_shell_fuzz PUBLIC src src/platform src/main tools/embed)
target_compile_options(orvik_shell_fuzz PUBLIC ${orvik_fuzz_flags} -fsanitize=fuzzer-no-link)
target_link_options(orvik_shell_fuzz PUBLIC ${orvik_fuzz_flags})
target_link_libraries(orvik_shell_fuzz PUBLIC ${orvik_shell_libraries})

add_custom_target(orvik-fuzz)
set(orvik_fuzz_seconds 30 CACHE STRING "How long ctest runs each fuzz target")
file(GLOB orvik_fuzz_targets CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp")
foreach(source ${orvik_fuzz_targets})
  get_filename_component(name "${source}" NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name "${name}")
  add_executable(orvik-fuzz-${name} "${source}" "${fixture_assets_cpp}")
  target_link_libraries(orvik-fuzz-${name} PRIVATE orvik_shell_fuzz orvik_manifest)
  target_link_options(orvik-fuzz-${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(orvik-fuzz-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      "${CMAKE_CURRENT_BINARY_DIR}/fuzz")
  add_dependencies(orvik-fuzz orvik-fuzz-${name})
  # New finds go to the build's corpus; tests/fuzz/seeds/<name> holds the starting inputs.
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/fuzz/corpus/${name}")
  set(seeds "${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/seeds/${name}")
  file(MAKE_DIRECTORY "${corpus}" "${seeds}")
  add_test(NAME shell.fuzz.${name}
           COMMAND orvik-fuzz-${name} -max_total_time=${orvik_fuzz_seconds} -timeout=10
                   -rss_limit_mb=2048 "${corpus}" "${seeds}")
endforeach()
