#!/bin/sh
# Starts the program with no frame limit, sends SIGTERM about 300 ms into the
# run and expects a clean end with status 0.
program="$1"
"$program" --headless &
pid=$!
# The game thread starts after the signal handlers are in place.
tries=0
until grep -qsx "Game/main loop" /proc/"$pid"/task/*/comm; do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "kw2 ended with status $? before its game thread started" >&2
    exit 1
  fi
  tries=$((tries + 1))
  if [ "$tries" -gt 1000 ]; then
    echo "kw2 did not start its game thread" >&2
    kill -KILL "$pid"
    exit 1
  fi
  sleep 0.01
done
sleep 0.3
kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
  echo "kw2 ended with status $status after SIGTERM" >&2
  exit 1
fi
