#!/bin/sh
# screenshot.sh <viewer> <report> <out.xwd>, on the test's X server (DISPLAY): the viewer on the
# report, its information box answered with Enter, then the whole screen saved once the main
# window has shown the file. The viewer is stopped afterwards. Its own output is kept beside the
# dump and shown when it ends before its windows do.
viewer=$1 report=$2 out=$3
. "$(dirname "$0")/wait.sh"
log="$out.log"
"$viewer" "$report" >"$log" 2>&1 &
pid=$!
fail() {
  if kill -0 $pid 2>/dev/null; then
    kill $pid
  else
    wait $pid
    echo "the viewer ended with status $?:" >&2
    cat "$log" >&2
  fi
  echo "$1" >&2
  exit 1
}
shown() { ! kill -0 $pid || xdotool search --name "$1"; }
wait_for() { poll shown "$1" && kill -0 $pid 2>/dev/null; }
wait_for 'Informação' || fail "no information box"
sleep 0.5
xdotool key Return
wait_for 'Visualizador' || fail "no main window"
sleep 2
xwd -root -silent -out "$out"
kill $pid
wait $pid 2>/dev/null
exit 0
