# The web front end's suites: one Jest run over every folder of web/, and one test per
# end-to-end file (web/e2e/**/*.e2e.mjs). See web/e2e/lib/README.md for the naming rules.
set(WEB_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Half the cores: the end-to-end files run beside it. Each test has its own deadline for a hang (jest's
# testTimeout); this one is for the whole run, which took 7 minutes on two cores beside the end-to-end
# files and may take twice that on a loaded machine.
add_test(NAME web.jest COMMAND npx jest --ci --maxWorkers=50% WORKING_DIRECTORY "${WEB_DIR}")
set_tests_properties(web.jest PROPERTIES TIMEOUT 1800 ENVIRONMENT "ORVIK_BUILD_CONFIG=${ORVIK_BUILD_CONFIG}")

# Jest strips the types without checking them, so the type checker runs as a test of its own, and so
# do ESLint with the React hooks rules and typescript-eslint's recommended set (eslint.config.mjs) and
# Prettier's check (`npm run format` formats).
orvik_npm_checks(web "${WEB_DIR}" typecheck lint format:check)

file(GLOB_RECURSE web_e2e_files CONFIGURE_DEPENDS "${WEB_DIR}/e2e/*.e2e.mjs")
foreach(file IN LISTS web_e2e_files)
  file(RELATIVE_PATH rel "${WEB_DIR}/e2e" "${file}")
  string(REGEX REPLACE "\\.e2e\\.mjs$" "" name "${rel}")
  string(REPLACE "/" "." name "${name}")
  set(run node --test --test-reporter=spec "${file}")
  set(env "ORVIK_SHELL_BIN=$<TARGET_FILE:orvik-phone>" "ORVIK_SHELL_NEXT_BIN=$<TARGET_FILE:orvik-phone-next>"
          "ORVIK_WEB_DIST=${ORVIK_WEB_DIST}")
  # A deadline for a slow or loaded machine (the screen sweep walks every screen in four appearances).
  set(props TIMEOUT 900)
  set(locks "")
  if(rel MATCHES "stack")
    # Stack tests reset and read the one running stack's state, so they take its lock too.
    list(APPEND props FIXTURES_REQUIRED devstack)
    list(APPEND locks devstack-state)
    if(EXISTS "${CMAKE_SOURCE_DIR}/devstack")
      # The stack's state folder (so its CA) is known only at run time: a sharded run gives each stack one.
      list(PREPEND run "${CMAKE_SOURCE_DIR}/devstack/with-ca")
    endif()
  endif()
  add_test(NAME web.e2e.${name} COMMAND ${run} WORKING_DIRECTORY "${WEB_DIR}")
  if(rel MATCHES "shell")
    list(APPEND locks shell-ui)
  endif()
  set_tests_properties(web.e2e.${name} PROPERTIES ${props} ENVIRONMENT "${env}")
  if(locks)
    # A list-valued property has to be set on its own, quoted, or its items split the call.
    set_tests_properties(web.e2e.${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endforeach()
