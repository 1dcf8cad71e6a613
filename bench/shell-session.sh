# Sourced by the benches that drive the real shell against the local stack (expects $root): runs the
# bench inside a test session (Xvfb, D-Bus), makes its scratch directory $work, has the built shell,
# the stack (started when not running, stopped again on exit) and its CA for node, and leaves it in web/.
if [ -z "${ORVIK_TEST_SESSION:-}" ]; then exec "$root/scripts/lib/test-session" "$0" "$@"; fi
work=$(mktemp -d)
. "$root/bench/stack.sh"
trap bench_cleanup EXIT
bench_shell_ready
cd "$root/web"
