#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and adds the PDF queue the
# printing tests print through. Safe to run again. Never fails the caller:
# where CUPS cannot start, the tests run on the virtual printer and say so, with
# what the scheduler said. It waits for the scheduler as long as the machine
# takes, up to a tenth before its time-out (MOR_TEST_TIMEOUT, which ctest gives).
QUEUE=MivoPDF
PPD=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
SUDO=""
[ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null && SUDO="sudo -n"

running() { [ "$(LC_ALL=C lpstat -r 2>/dev/null)" = "scheduler is running" ]; }

if ! command -v cupsd >/dev/null; then
  echo "cups-queue: cupsd is not installed; printing tests use the virtual printer"
  exit 0
fi
Said=
if ! running; then
  # The scheduler forks and returns once its server is up; most of what goes wrong it writes to its
  # log. What it says itself goes to a file known only by its descriptor (a daemon may keep it).
  Out=$(mktemp)
  exec 3<>"$Out"
  rm -f "$Out"
  $SUDO cupsd >&3 2>&3 </dev/null || true
  Said=$(head -c 4096 "/proc/$$/fd/3")
  Until=$((SECONDS + ${MOR_TEST_TIMEOUT:-60} * 9 / 10))
  until running || [ $SECONDS -ge $Until ]; do
    sleep 0.5
  done
fi
if ! running; then
  echo "cups-queue: the CUPS scheduler could not be started; printing tests use the virtual printer"
  [ -z "$Said" ] || printf 'cupsd said: %s\n' "$Said"
  echo "the end of its log:"
  $SUDO tail -n 20 /var/log/cups/error_log 2>&1
  exit 0
fi
if ! lpstat -v "$QUEUE" >/dev/null 2>&1; then
  # lpadmin warns that printer drivers are deprecated; the queue works all the same.
  if ! Said=$($SUDO lpadmin -p "$QUEUE" -v cups-pdf:/ -m "$PPD" -E 2>&1); then
    echo "cups-queue: could not add the $QUEUE queue; printing tests use the virtual printer"
    echo "lpadmin said: $Said"
    exit 0
  fi
fi
$SUDO cupsenable "$QUEUE" >/dev/null 2>&1 || true
$SUDO cupsaccept "$QUEUE" >/dev/null 2>&1 || true
echo "cups-queue: $QUEUE ready ($(lpstat -v "$QUEUE" 2>/dev/null))"
exit 0
