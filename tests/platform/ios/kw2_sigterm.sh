#!/bin/sh
# Starts the program with no frame limit, sends SIGTERM after a short run and
# expects a clean end with status 0.
program="$1"
"$program" &
pid=$!
sleep 0.3
kill -TERM "$pid"
wait "$pid"
status=$?
if [ "$status" -ne 0 ]; then
  echo "kw2 ended with status $status after SIGTERM" >&2
  exit 1
fi
