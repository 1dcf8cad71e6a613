# The shell's suites: GoogleTest units, GIO against a private XDG tree, and
# integration runs of the real program under the test session's X server.
find_package(GTest REQUIRED)
include(GoogleTest)

file(READ "${ORVIK_BUILD_CONFIG}" orvik_build_json)
string(JSON orvik_updater_pubkey GET "${orvik_build_json}" updater pubkey)
# The same program one patch version on: the newer build the update tests have the
# local stack offer, sign and serve.
string(JSON orvik_version GET "${orvik_build_json}" version)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _ "${orvik_version}")
math(EXPR orvik_next_patch "${CMAKE_MATCH_3} + 1")
set(ORVIK_NEXT_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${orvik_next_patch}")
string(JSON orvik_next_json SET "${orvik_build_json}" version "\"${ORVIK_NEXT_VERSION}\"")
set(orvik_next_config "${CMAKE_CURRENT_BINARY_DIR}/generated/next/build.json")
file(CONFIGURE OUTPUT "${orvik_next_config}" CONTENT "${orvik_next_json}")
set(next_manifest_cpp "${CMAKE_CURRENT_BINARY_DIR}/generated/next/manifest.cpp")
add_custom_command(
  OUTPUT "${next_manifest_cpp}"
  COMMAND orvik-embed manifest "${orvik_next_config}" "${next_manifest_cpp}"
  DEPENDS orvik-embed "${orvik_next_config}"
  VERBATIM)
add_library(orvik_manifest_next OBJECT "${next_manifest_cpp}")
target_include_directories(orvik_manifest_next PRIVATE src/platform)
add_executable(orvik-phone-next src/main/main.cpp)
target_include_directories(orvik-phone-next PRIVATE src/platform)
target_link_libraries(orvik-phone-next PRIVATE orvik_shell orvik_manifest_next orvik_web_assets)
set_target_properties(orvik-phone-next PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                  "${CMAKE_CURRENT_BINARY_DIR}/tests")

add_executable(orvik-shell-tests
  tests/unit/acl_test.cpp
  tests/unit/bridge_limits_test.cpp
  tests/unit/code_pages_test.cpp
  tests/unit/csp_test.cpp
  tests/unit/dial_link_test.cpp
  tests/unit/dispatcher_test.cpp
  tests/unit/embedded_assets_test.cpp
  tests/unit/engine_switches_test.cpp
  tests/unit/json_text_test.cpp
  tests/unit/malloc_arenas_test.cpp
  tests/unit/navigation_test.cpp
  tests/unit/notification_test.cpp
  tests/unit/renderer_release_test.cpp
  tests/unit/qt_test_main.cpp
  tests/unit/single_instance_test.cpp
  tests/unit/start_files_test.cpp
  tests/unit/state_file_test.cpp
  tests/unit/store_test.cpp
  tests/unit/update_test.cpp
  tests/unit/web_profile_test.cpp
  tests/unit/window_state_test.cpp
  tools/embed/csp.cpp
  "${fixture_assets_cpp}")
target_include_directories(orvik-shell-tests PRIVATE src/platform tools/embed)
target_link_libraries(orvik-shell-tests PRIVATE orvik_shell orvik_manifest GTest::gtest)
target_compile_definitions(orvik-shell-tests PRIVATE
  ORVIK_FIXTURE_DIST="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixture-dist"
  ORVIK_BUILD_CONFIG_PATH="${ORVIK_BUILD_CONFIG}"
  ORVIK_UPDATER_DEV_KEY="${ORVIK_REPO_ROOT}/devstack/keys/updater-dev.key"
  ORVIK_UPDATER_PUBKEY="${orvik_updater_pubkey}")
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
  foreach(suite second_instance window_state window_frame tray bridge assets notification page_dialogs)
    set(command "${ORVIK_NODE}" --test --test-concurrency=1
                "${CMAKE_CURRENT_SOURCE_DIR}/tests/integration/${suite}.test.mjs")
    if(suite MATCHES "^(second_instance|window_state|window_frame|tray|page_dialogs)$" AND ORVIK_XVFB_RUN)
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
      ENVIRONMENT "ORVIK_SHELL=$<TARGET_FILE:orvik-phone-fixture>;ORVIK_LINK_HANDLER=$<$<TARGET_EXISTS:orvik-phone-link>:$<TARGET_FILE:orvik-phone-link>>;ORVIK_SHELL_REAL=$<TARGET_FILE:orvik-phone>;ORVIK_EMBEDDED_LIST=${CMAKE_CURRENT_BINARY_DIR}/generated/web/assets.sha256;ORVIK_FIXTURE_DIST=${CMAKE_CURRENT_SOURCE_DIR}/tests/fixture-dist;ORVIK_FAKE_NOTIFICATIONS=$<TARGET_FILE:orvik-fake-notifications>;NODE_PATH=${orvik_node_modules}")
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
