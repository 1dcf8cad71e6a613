# The web front end's suites: one Jest run over every folder of web/, and one test per
# end-to-end file (web/e2e/**/*.e2e.mjs). See web/e2e/lib/README.md for the naming rules.
set(WEB_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Half the cores: the end-to-end files run beside it.
add_test(NAME web.jest COMMAND npx jest --ci --maxWorkers=50% WORKING_DIRECTORY "${WEB_DIR}")
set_tests_properties(web.jest PROPERTIES TIMEOUT 900 ENVIRONMENT "ORVIK_BUILD_CONFIG=${ORVIK_BUILD_CONFIG}")

file(GLOB_RECURSE web_e2e_files CONFIGURE_DEPENDS "${WEB_DIR}/e2e/*.e2e.mjs")
foreach(file IN LISTS web_e2e_files)
  file(RELATIVE_PATH rel "${WEB_DIR}/e2e" "${file}")
  string(REGEX REPLACE "\\.e2e\\.mjs$" "" name "${rel}")
  string(REPLACE "/" "." name "${name}")
  add_test(NAME web.e2e.${name}
    COMMAND node --test --test-reporter=spec "${file}"
    WORKING_DIRECTORY "${WEB_DIR}")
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
      list(APPEND env "NODE_EXTRA_CA_CERTS=${CMAKE_SOURCE_DIR}/devstack/.state/certs/ca.pem")
    endif()
  endif()
  if(rel MATCHES "shell")
    list(APPEND locks shell-ui)
  endif()
  set_tests_properties(web.e2e.${name} PROPERTIES ${props} ENVIRONMENT "${env}")
  if(locks)
    # A list-valued property has to be set on its own, quoted, or its items split the call.
    set_tests_properties(web.e2e.${name} PROPERTIES RESOURCE_LOCK "${locks}")
  endif()
endforeach()
