# Sourced by the memory benchmarks: the proportional set size of a process tree, per kind of process,
# and a note of the other web engines running on the machine (they can share library pages with ours,
# which lowers our PSS: the figures are sound only when nothing else maps those files).

# Every pid of the tree under $1 (itself first).
bench_tree_pids() {
  local queue=("$1") p
  while [ ${#queue[@]} -gt 0 ]; do
    p=${queue[0]}; queue=("${queue[@]:1}")
    echo "$p"
    # shellcheck disable=SC2207
    queue+=($(cat /proc/"$p"/task/*/children 2>/dev/null || true))
  done
}

# The kind of a process: main (the program itself), or a Chromium child by its --type
# (utility processes by their service: network, audio, storage, ...).
bench_process_kind() {
  local cmd type sub
  cmd=$(tr '\0' ' ' </proc/"$1"/cmdline 2>/dev/null || true)
  type=$(sed -n 's/.*--type=\([a-z-]*\).*/\1/p' <<<"$cmd")
  if [ -z "$type" ]; then echo main; return; fi
  if [ "$type" = utility ]; then
    sub=$(sed -n 's/.*--utility-sub-type=[a-z_]*\.mojom\.\([A-Za-z]*\).*/\1/p' <<<"$cmd")
    sub=${sub%Service}
    echo "utility-$(tr 'A-Z' 'a-z' <<<"${sub:-other}")"
    return
  fi
  echo "${type%-process}"
}

# One line "total=<KiB> total#=<n> <kind>=<KiB> <kind>#=<n> ...": PSS of the tree under $1.
bench_tree_pss() {
  local p kind v
  declare -A kib=() count=()
  local total=0 n=0
  for p in $(bench_tree_pids "$1"); do
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || true)
    [ -n "$v" ] || continue
    kind=$(bench_process_kind "$p")
    kib[$kind]=$((${kib[$kind]:-0} + v)); count[$kind]=$((${count[$kind]:-0} + 1))
    total=$((total + v)); n=$((n + 1))
  done
  local line="total=$total total#=$n"
  for kind in "${!kib[@]}"; do line+=" $kind=${kib[$kind]} $kind#=${count[$kind]}"; done
  echo "$line"
}

# Prints which other web engines run on the whole machine (every namespace: pids are shared), leaving
# out the tree under $2 when given.
bench_engines_note() {
  local own=" $( [ -n "${2:-}" ] && bench_tree_pids "$2" | tr '\n' ' ') " qt=0 cr=0 p
  for p in $(pgrep -f QtWebEngineProcess || true); do [[ "$own" == *" $p "* ]] || qt=$((qt + 1)); done
  for p in $(pgrep -f chromium || true); do [[ "$own" == *" $p "* ]] || cr=$((cr + 1)); done
  printf 'other web engines on the machine %s: %s QtWebEngineProcess, %s chromium processes\n' "$1" "$qt" "$cr" >&2
}
