#!/bin/sh
# ppsample-shot.sh <ppsample> <out.xwd> [<database>], on the test's X server (DISPLAY): the pp
# sample's print preview (over the database named, if one is), the whole screen saved once it shows,
# then Escape closes it; the sample's status is ours. Its own output is kept beside the dump and
# shown when it ends before its preview does.
sample=$1 out=$2
. "$(dirname "$0")/wait.sh"
log="$out.log"
"$sample" ${3:+"$3"} >"$log" 2>&1 &
pid=$!
shown() { ! kill -0 $pid || xdotool search --name 'Visualizando Impressão'; }
poll shown || { kill $pid; echo "no preview window" >&2; exit 1; }
if ! kill -0 $pid 2>/dev/null; then
  wait $pid
  echo "the sample ended with status $? before its preview:" >&2
  cat "$log" >&2
  exit 1
fi
sleep 2
xwd -root -silent -out "$out"
xdotool search --name 'Visualizando Impressão' windowactivate --sync key Escape 2>/dev/null ||
  xdotool search --name 'Visualizando Impressão' windowfocus key Escape
ended() { ! kill -0 $pid; }
poll ended || { kill $pid; echo "Escape left the preview open" >&2; exit 1; }
wait $pid
