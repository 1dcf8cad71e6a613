# The shell's suites: GoogleTest units, GIO against a private XDG tree, and
# integration runs of the real program under the test session's X server.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(orvik-shell-tests
  tests/unit/acl_test.cpp
  tests/unit/csp_test.cpp
  tests/unit/dial_link_test.cpp
  tests/unit/dispatcher_test.cpp
  tests/unit/embedded_assets_test.cpp
  tests/unit/json_text_test.cpp
  tests/unit/navigation_test.cpp
  tests/unit/notification_test.cpp
  tests/unit/single_instance_test.cpp
  tests/unit/store_test.cpp
  tests/unit/window_state_test.cpp
  tools/embed/csp.cpp
  "${fixture_assets_cpp}")
target_include_directories(orvik-shell-tests PRIVATE src/platform tools/embed)
target_link_libraries(orvik-shell-tests PRIVATE orvik_shell orvik_manifest GTest::gtest_main)
target_compile_definitions(orvik-shell-tests PRIVATE
  ORVIK_FIXTURE_DIST="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixture-dist"
  ORVIK_BUILD_CONFIG_PATH="${ORVIK_BUILD_CONFIG}")
gtest_discover_tests(orvik-shell-tests TEST_PREFIX "shell." DISCOVERY_TIMEOUT 30)

add_executable(orvik-default-handler-tests tests/unit/default_handler_test.cpp "${fixture_assets_cpp}")
target_include_directories(orvik-default-handler-tests PRIVATE src/platform)
target_link_libraries(orvik-default-handler-tests PRIVATE orvik_shell orvik_manifest GTest::gtest)
add_test(NAME shell.default_handler COMMAND orvik-default-handler-tests)

add_executable(orvik-fake-notifications tests/tools/fake_notifications.cpp)
target_link_libraries(orvik-fake-notifications PRIVATE Qt6::Core Qt6::DBus)

find_program(ORVIK_NODE node)
set(orvik_node_modules "${ORVIK_REPO_ROOT}/web/node_modules")
if(ORVIK_NODE)
  find_program(ORVIK_XVFB_RUN xvfb-run)
  find_program(ORVIK_DBUS_RUN_SESSION dbus-run-session)
  foreach(suite second_instance window_state window_frame tray bridge assets notification)
    set(command "${ORVIK_NODE}" --test --test-concurrency=1
                "${CMAKE_CURRENT_SOURCE_DIR}/tests/integration/${suite}.test.mjs")
    if(suite MATCHES "^(window_state|window_frame|tray)$" AND ORVIK_XVFB_RUN)
      # Keyboard and pointer input go to whichever window is on top or has the X
      # focus, and one X server holds one tray: these suites get a server each.
      set(command "${ORVIK_XVFB_RUN}" -a -s "-screen 0 1600x1200x24" ${command})
    endif()
    if(suite STREQUAL "notification" AND ORVIK_DBUS_RUN_SESSION)
      # Its own session bus: the stand-in notification service serves this suite only.
      set(command "${ORVIK_DBUS_RUN_SESSION}" -- ${command})
    endif()
    add_test(NAME shell.integration.${suite} COMMAND ${command})
    set_tests_properties(shell.integration.${suite} PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "ORVIK_SHELL=$<TARGET_FILE:orvik-phone-fixture>;ORVIK_SHELL_REAL=$<TARGET_FILE:orvik-phone>;ORVIK_EMBEDDED_LIST=${CMAKE_CURRENT_BINARY_DIR}/generated/web/assets.sha256;ORVIK_FIXTURE_DIST=${CMAKE_CURRENT_SOURCE_DIR}/tests/fixture-dist;ORVIK_FAKE_NOTIFICATIONS=$<TARGET_FILE:orvik-fake-notifications>;NODE_PATH=${orvik_node_modules}")
  endforeach()
endif()

# The C++ sources keep the repository's clang-format style.
find_program(ORVIK_CLANG_FORMAT NAMES clang-format)
if(ORVIK_CLANG_FORMAT)
  add_test(NAME shell.format
           COMMAND "${CMAKE_COMMAND}" -DCLANG_FORMAT=${ORVIK_CLANG_FORMAT}
                   -DSHELL_DIR=${CMAKE_CURRENT_SOURCE_DIR} -P
                   "${CMAKE_CURRENT_SOURCE_DIR}/tests/format/check_format.cmake")
endif()
