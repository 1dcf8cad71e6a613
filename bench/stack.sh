# Sourced by the telephony benchmarks: the local stack (started when not running and stopped again on
# exit), the exported web build, and a baresip profile for extension 1100 over TLS.
# Expects $root and $work; sets $ca and $started_stack; call bench_cleanup_stack from the EXIT trap
# (or make bench_cleanup the trap).
ca="${DEVSTACK_STATE_DIR:-$root/devstack/.state}/certs/ca.pem"
started_stack=0

bench_stack_healthy() {
  [ -f "$ca" ] && curl -fsS --max-time 3 --cacert "$ca" --resolve api.korvanet.localhost:8443:127.0.0.1 \
    https://api.korvanet.localhost:8443/__devstack/health >/dev/null 2>&1
}

bench_ensure_stack() {
  if ! bench_stack_healthy; then
    "$root/devstack/start" >/dev/null
    started_stack=1
  fi
  [ -f "$root/web/dist/index.html" ] || (cd "$root/web" && npm run export >/dev/null)
}

# For the benches that drive the real shell: the built shell (ORVIK_SHELL_BIN), the stack, and its CA for node.
bench_shell_ready() {
  export ORVIK_SHELL_BIN=${ORVIK_SHELL_BIN:-$root/build/shell/orvik-phone}
  [ -x "$ORVIK_SHELL_BIN" ] || { echo "build the shell first (scripts/lib/build)" >&2; exit 1; }
  bench_ensure_stack
  export NODE_EXTRA_CA_CERTS="$ca"
}

bench_cleanup_stack() {
  if [ "$started_stack" = 1 ]; then "$root/devstack/stop" >/dev/null 2>&1 || true; fi
}

# The usual EXIT trap: the run's scratch directory and the stack it started.
bench_cleanup() {
  rm -rf "$work"
  bench_cleanup_stack
}

# Writes a baresip configuration directory ($1) registering 1100 over TLS with a 600 s interval.
bench_baresip_profile() {
  mkdir -p "$1"
  printf 'module_path /usr/lib/baresip/modules\nsip_cafile %s\nmodule_app account.so\n' "$ca" >"$1/config"
  echo '<sip:1100@korvanet.localhost;transport=tls>;auth_pass=sip-1100-dev;outbound="sip:127.0.0.1:5061;transport=tls";regint=600' \
    >"$1/accounts"
}
