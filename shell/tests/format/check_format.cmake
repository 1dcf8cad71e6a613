# Fails when a C++ source under the shell differs from what clang-format makes
# of it with the repository's .clang-format. Files are listed when the test
# runs, so new ones are checked without reconfiguring.
#   cmake -DCLANG_FORMAT=<path> -DSHELL_DIR=<shell/> -P check_format.cmake
file(GLOB_RECURSE sources LIST_DIRECTORIES false
     "${SHELL_DIR}/*.cpp" "${SHELL_DIR}/*.hpp" "${SHELL_DIR}/*.h" "${SHELL_DIR}/*.mm")
if(NOT sources)
  message(FATAL_ERROR "no C++ sources found under ${SHELL_DIR}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run -Werror ${sources}
                RESULT_VARIABLE status ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "not formatted (fix with clang-format -i):\n${report}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files formatted")
