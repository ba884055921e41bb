#!/bin/sh
# frame.sh <viewer> <report>, inside the X server xvfb-run starts: a window manager (openbox), the
# viewer on the report with its information box answered, its maximised main window restored as a
# user does through the window manager, then "<x> <y> <left> <right> <top> <bottom>" printed: the
# client area's place on the screen and the frame's extents around it. Both programs are stopped.
viewer=$1 report=$2
openbox >/dev/null 2>&1 &
wm=$!
pid=
stop() {
  [ -n "$pid" ] && kill $pid 2>/dev/null
  kill $wm 2>/dev/null
  wait 2>/dev/null
}
fail() {
  echo "$1" >&2
  stop
  exit 1
}
# poll <tries of 0.1 s> <command...>
poll() {
  n=$1
  shift
  i=0
  until "$@" >/dev/null 2>&1; do
    i=$((i + 1))
    [ $i -gt "$n" ] && return 1
    sleep 0.1
  done
}
wm_ready() { xprop -root -notype _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }
poll 100 wm_ready || fail "the window manager did not start"
"$viewer" "$report" >/dev/null 2>&1 &
pid=$!
poll 600 xdotool search --name 'Informação' || fail "no information box"
sleep 0.5
xdotool key Return
poll 600 xdotool search --name 'Visualizador' || fail "no main window"
sleep 1
win=$(xdotool search --name 'Visualizador' | head -n 1)
wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz || fail "wmctrl could not restore the window"
restored() { ! xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED; }
poll 100 restored || fail "the window stays maximised"
sleep 1
ext=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
pos=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' ')
stop
echo "$pos$ext"
