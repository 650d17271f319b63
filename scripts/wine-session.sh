# What scripts/wine64 and scripts/wine32 share. The runs of one prefix share a session: a Wine server, Wine's services
# and a display. The first run starts it, and it ends by itself once it has been idle for a while.
#
#   QUOV_LOCALE    the system locale, and with it the ANSI code page: de_DE, ru_RU, ja_JP... (default en_US)
#   QUOV_TIMEOUT   seconds until the program is ended with exit code 124; 0 for never (default 240)
#   QUOV_PREFIX    the folder under build/wine/, for a run that needs a registry of its own (default win64 or win32)
#   DISPLAY        where windows appear; without it they go to a virtual display, named in build/wine/*/display
#
# The sourcing script sets WINEARCH, WINELOADER and WINESERVER and the array `wine`, the command that starts a program.

wine_dir=/usr/lib/wine
sessions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine
idle_seconds=30

# A new prefix starts as a copy of the pristine prefix of its architecture (build/wine/win64-pristine or
# win32-pristine), which Wine's first start makes once and in which no program ever runs. The copy takes a second
# where Wine's first start takes ten or more, and little room: Wine's own programs and libraries in it are hard links.

# Three locks, each on a fixed descriptor that no Wine process may inherit:
#   7  gate.lock    held while a session is being started or stopped
#   8  users.lock   shared by the running programs; whoever ends the session holds it alone
#   9  keeper.lock  held by the keeper for as long as the session lives

session_is_alive() { ! flock -n "$session/keeper.lock" true; }

session_is_idle() {
  local last_use
  last_use=$(stat -c %Y "$session/users.lock") || return 0
  ((EPOCHSECONDS - last_use >= idle_seconds))
}

start_virtual_display() {
  local number
  exec 6< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 9>&-)
  display_pid=$!
  read -r -u 6 number
  export DISPLAY=:$number
}

# Every file but Wine's programs and libraries is copied outright, since Wine and the programs rewrite some files in
# place, and the server's note of its own folder is left for the new server to write.
copy_prefix() {
  local from=$1 to=$2 file
  cp -al "$from/." "$to"
  rm -f "$to/wineserver"
  find "$to" -type f ! -iregex '.*\.\(dll\|exe\|drv\|sys\|nls\|ocx\|cpl\|acm\|vxd\|tlb\|ax\|ds\|com\)' -print0 |
    while IFS= read -r -d '' file; do cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file"; done
}

start_wine() {
  if [[ ! -e $session/complete ]]; then
    rm -rf "$WINEPREFIX"
    [[ -z $pristine ]] || copy_prefix "$pristine/prefix" "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  "$WINESERVER" --foreground --persistent &
  server_pid=$!
  # A client that finds no server starts one of its own. In a new prefix the server first writes the name of its
  # folder into the file "wineserver"; a client that looked before would write a name of its own there and lose
  # the server for good, so wait for the file.
  local tries
  for ((tries = 0; tries < 1200; tries++)); do
    [[ -s $WINEPREFIX/wineserver ]] && "$WINESERVER" --kill=0 && break
    sleep 0.05
  done
  ((tries < 1200)) || { echo "the Wine server did not start" && return 1; }
  timeout 200 "${wine[@]}" cmd /c exit
  touch "$session/complete"
  # An idle shell keeps Wine's desktop open, which would otherwise close under the feet of a starting program.
  exec 5> >(exec "${wine[@]}" cmd)
}

end_session() {
  set +e
  [[ -z $server_pid ]] || { kill -INT "$server_pid" && wait "$server_pid"; }
  [[ -z $display_pid ]] || kill "$display_pid"
}

# Runs in the background and owns the session's processes. Reports "ready" on descriptor 3.
keep_session() {
  local borrowed_display=${DISPLAY:-}
  server_pid='' display_pid=''
  exec 9>"$session/keeper.lock"
  flock 9
  trap end_session EXIT
  echo "$BASHPID" >"$session/keeper.pid"
  echo "$borrowed_display" >"$session/borrowed-display"
  [[ -n $borrowed_display ]] || start_virtual_display 3>&-
  echo "$DISPLAY" >"$session/display"
  start_wine 3>&- 9>&-
  echo ready >&3
  exec 3>&- 8>>"$session/users.lock"
  until session_is_idle && flock -n 8; do sleep 1 9>&-; done
}

start_session() {
  local answer
  # Job control gives the keeper a process group of its own, so that it survives the end of this run.
  answer=$(
    set -m
    (set -e +m && cd / && keep_session) 3>&1 7>&- 8>&- </dev/null >"$session/log" 2>&1 &
  )
  [[ $answer == ready ]] || { echo "Wine did not start:" && cat "$session/log" && exit 125; } >&2
}

stop_session() {
  kill "$(<"$session/keeper.pid")"
  flock "$session/keeper.lock" true
}

join_session() {
  mkdir -p "$session"
  exec 7>"$session/gate.lock" 8>"$session/users.lock"
  flock 7
  flock --shared 8
  # Wine's services stay on the display that they started on.
  if session_is_alive && [[ $(<"$session/borrowed-display") != "${DISPLAY:-}" ]]; then
    flock 8
    if session_is_alive; then stop_session; fi
    flock --shared 8
  fi
  session_is_alive || start_session
  flock --unlock 7
}

# Makes the pristine prefix, once: a session started in it and stopped at once, so that the server has written the
# registry. Runs before the program's own session is joined, with the pristine gate on descriptor 7.
make_pristine_prefix() {
  local session=$pristine pristine=''
  local -x WINEPREFIX=$session/prefix
  [[ ! -e $session/made ]] || return 0
  mkdir -p "$session"
  exec 7>"$session/gate.lock"
  flock 7
  if [[ ! -e $session/made ]]; then
    rm -f "$session/complete"
    exec 8>"$session/users.lock"
    start_session
    stop_session
    exec 8>&-
    touch "$session/made"
  fi
  exec 7>&-
}

# The caller may close its display as soon as this run ends, so the last run on it takes the session along.
leave_session() {
  touch "$session/users.lock"
  flock --unlock 8
  if [[ -n ${DISPLAY:-} ]] && flock -n 7 && flock -n 8 && session_is_alive; then stop_session; fi
}

# Output goes through files: a service that the program starts would hold a pipe open long after the program's end.
run_program() {
  local pid status=0
  env DISPLAY="$(<"$session/display")" LC_ALL="${QUOV_LOCALE:-en_US}.UTF-8" \
    timeout --foreground --kill-after=5 "${QUOV_TIMEOUT:-240}" "${wine[@]}" "$@" \
    <&0 >>"$output/out" 2>>"$output/err" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null' INT TERM HUP
  tail -c +1 -f -s 0.05 --pid="$pid" "$output/out" &
  tail -c +1 -f -s 0.05 --pid="$pid" "$output/err" >&2 &
  wait "$pid" || status=$?
  wait
  ((status != 124)) || echo "$1: no end after ${QUOV_TIMEOUT:-240} seconds" >&2
  return "$status"
}

run_in_session() {
  (($#)) || { echo "usage: $0 PROGRAM [ARGUMENT...]" >&2 && exit 2; }
  session=$sessions/${QUOV_PREFIX:-$WINEARCH}
  pristine=$sessions/$WINEARCH-pristine
  export WINEPREFIX=$session/prefix WINEDEBUG=${WINEDEBUG:--all} LANG=C.UTF-8
  # No offer to install .NET or a browser, no menu entries in the user's home, no debugger waiting after a crash.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
  unset LC_ALL
  ulimit -c 0

  [[ -e $session/complete ]] || make_pristine_prefix
  join_session
  output=$(mktemp -d "$session/run.XXXXXX")
  touch "$output/out" "$output/err"
  local status=0
  run_program "$@" 7>&- 8>&- || status=$?
  rm -rf "$output"
  leave_session
  exit "$status"
}
