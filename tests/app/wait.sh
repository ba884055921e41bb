# Sourced by the screen scripts here. poll <command...>: runs the command every 0.1 s until it
# succeeds, for as long as the test may wait (MOR_WAIT_SECONDS, which the test gives; a minute without
# it); status 1 when it never did.
wait_until=$(($(date +%s) + ${MOR_WAIT_SECONDS:-60}))
poll() {
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$wait_until" ] || return 1
    sleep 0.1
  done
}
