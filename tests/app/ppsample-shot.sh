#!/bin/sh
# ppsample-shot.sh <ppsample> <out.xwd> [<database>], inside the X server xvfb-run starts: the pp
# sample's print preview (over the database named, if one is), the whole screen saved once it shows,
# then Escape closes it; the sample's status is ours. Its own output is kept beside the dump and
# shown when it ends before its preview does.
sample=$1 out=$2
log="$out.log"
"$sample" ${3:+"$3"} >"$log" 2>&1 &
pid=$!
i=0
until xdotool search --name 'Visualizando Impressão' >/dev/null 2>&1; do
  i=$((i + 1))
  if ! kill -0 $pid 2>/dev/null; then
    wait $pid
    echo "the sample ended with status $? before its preview:" >&2
    cat "$log" >&2
    exit 1
  fi
  [ $i -gt 600 ] && { kill $pid; echo "no preview window" >&2; exit 1; }
  sleep 0.1
done
sleep 2
xwd -root -silent -out "$out"
xdotool search --name 'Visualizando Impressão' windowactivate --sync key Escape 2>/dev/null ||
  xdotool search --name 'Visualizando Impressão' windowfocus key Escape
i=0
while kill -0 $pid 2>/dev/null; do
  i=$((i + 1))
  [ $i -gt 300 ] && { kill $pid; echo "Escape left the preview open" >&2; exit 1; }
  sleep 0.1
done
wait $pid
