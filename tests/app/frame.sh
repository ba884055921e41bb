#!/bin/sh
# frame.sh <viewer> <report>, on the test's X server (DISPLAY): a window manager (openbox), the
# viewer on the report with its information box answered, its maximised main window restored as a
# user does through the window manager, then "<x> <y> <left> <right> <top> <bottom>" printed: the
# client area's place on the screen and the frame's extents around it. Both programs are stopped.
viewer=$1 report=$2
. "$(dirname "$0")/wait.sh"
# The window manager's words, for a failure's message, in a file known only by its descriptor.
wm_log=$(mktemp)
exec 3<>"$wm_log"
rm -f "$wm_log"
openbox >&3 2>&3 &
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
# The server keeps the root's properties of a manager that ended before: this one names itself.
wm_ready() { ! kill -0 $wm || xprop -root _OPENBOX_PID | grep -q "= $wm\$"; }
poll wm_ready && kill -0 $wm 2>/dev/null || fail "the window manager did not start: $(cat /proc/$$/fd/3)"
"$viewer" "$report" >/dev/null 2>&1 &
pid=$!
shown() { ! kill -0 $pid || xdotool search --name "$1"; }
poll shown 'Informação' && kill -0 $pid 2>/dev/null || fail "no information box"
sleep 0.5
xdotool key Return
poll shown 'Visualizador' && kill -0 $pid 2>/dev/null || fail "no main window"
sleep 1
win=$(xdotool search --name 'Visualizador' | head -n 1)
wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz || fail "wmctrl could not restore the window"
restored() { ! xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED; }
poll restored || fail "the window stays maximised"
sleep 1
ext=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
pos=$(xwininfo -id "$win" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' ')
stop
echo "$pos$ext"
