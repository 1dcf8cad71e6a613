# Sourced by the memory benchmarks: the proportional set size (PSS) of a process tree, per kind of
# process, read while no other web engine runs on the machine (another engine maps the same library
# pages, PSS splits them between the two, and ours would come out too low).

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

# One line "total=<KiB> total#=<n> <kind>=<KiB> <kind>#=<n> <kind>.anon=<KiB> <kind>.file=<KiB> ...":
# PSS of the tree under $1, and of it the anonymous pages (heaps, the engine's own allocators) and the
# file-backed ones (mostly the code of the libraries, shared with every process that maps them).
bench_tree_pss() {
  local p kind v anon file
  declare -A kib=() count=() anons=() files=()
  local total=0 n=0
  for p in $(bench_tree_pids "$1"); do
    read -r v anon file < <(awk '/^Pss:/ {t = $2} /^Pss_Anon:/ {a = $2} /^Pss_File:/ {f = $2}
      END {if (t != "") print t, a + 0, f + 0}' /proc/"$p"/smaps_rollup 2>/dev/null || true)
    [ -n "${v:-}" ] || continue
    kind=$(bench_process_kind "$p")
    kib[$kind]=$((${kib[$kind]:-0} + v)); count[$kind]=$((${count[$kind]:-0} + 1))
    anons[$kind]=$((${anons[$kind]:-0} + anon)); files[$kind]=$((${files[$kind]:-0} + file))
    total=$((total + v)); n=$((n + 1))
  done
  local line="total=$total total#=$n"
  for kind in "${!kib[@]}"; do
    line+=" $kind=${kib[$kind]} $kind#=${count[$kind]} $kind.anon=${anons[$kind]} $kind.file=${files[$kind]}"
  done
  echo "$line"
}

# How many web engine processes outside the tree under $1 run on the whole machine (every network
# namespace shares the pid space): "<Qt WebEngine child processes> <chromium>"; Qt's own
# QtWebEngineProcess and the program's orvik-web-process map the same engine library.
bench_foreign_engines() {
  local own qt=0 cr=0 p
  own=" $(bench_tree_pids "$1" | tr '\n' ' ') "
  for p in $(pgrep -f 'QtWebEngineProcess|orvik-web-process' || true); do [[ "$own" == *" $p "* ]] || qt=$((qt + 1)); done
  for p in $(pgrep -f chromium || true); do [[ "$own" == *" $p "* ]] || cr=$((cr + 1)); done
  echo "$qt $cr"
}

# bench_tree_pss, read once no other Qt WebEngine runs anywhere on the machine (it maps the same library
# pages, so our share would come out too low); waits up to $2 s (default 120), then reads anyway.
# Adds "foreign-qtwebengine=<n> foreign-chromium=<n>" as counted around the reading.
bench_quiet_tree_pss() {
  local deadline=$((SECONDS + ${2:-120})) qt cr line qt2 cr2
  while :; do
    read -r qt cr < <(bench_foreign_engines "$1")
    if [ "$qt" = 0 ] || [ "$SECONDS" -ge "$deadline" ]; then
      line=$(bench_tree_pss "$1")
      read -r qt2 cr2 < <(bench_foreign_engines "$1")
      if [ "$qt2" = 0 ] || [ "$SECONDS" -ge "$deadline" ]; then
        echo "$line foreign-qtwebengine=$((qt > qt2 ? qt : qt2)) foreign-chromium=$((cr > cr2 ? cr : cr2))"
        return
      fi
    fi
    sleep 1
  done
}
