# The local service stack: the `devstack` fixture starts it for every test that needs it.
set(DEVSTACK_DIR "${CMAKE_CURRENT_LIST_DIR}")

add_test(NAME devstack.start COMMAND "${DEVSTACK_DIR}/start")
# A deadline for a hang: a stack with a new CA also updates the system trust store, which runs one update at a
# time on the machine (with the hooks of what else trusts it, a Java key store among them) and took minutes on a
# loaded two-core machine; then the service may take its own two minutes to answer.
set_tests_properties(devstack.start PROPERTIES FIXTURES_SETUP devstack RESOURCE_LOCK devstack TIMEOUT 600)

add_test(NAME devstack.stop COMMAND "${DEVSTACK_DIR}/stop")
set_tests_properties(devstack.stop PROPERTIES FIXTURES_CLEANUP devstack RESOURCE_LOCK devstack)

# Contract, socket and SIP tests share the one running stack and reset it, so they run one at a time.
foreach(suite auth socket domain messaging-control history fax fixture account calls sip-browser)
  add_test(NAME devstack.${suite}
    COMMAND "${DEVSTACK_DIR}/with-ca" node --import tsx --test --test-reporter=spec "test/${suite}.test.ts"
    WORKING_DIRECTORY "${DEVSTACK_DIR}")
  set_tests_properties(devstack.${suite} PROPERTIES
    FIXTURES_REQUIRED devstack RESOURCE_LOCK devstack-state TIMEOUT 300)
endforeach()

# The stand-in's type check, lint (eslint.config.js) and format check, as the front end's.
orvik_npm_checks(devstack "${DEVSTACK_DIR}" typecheck lint format:check)
