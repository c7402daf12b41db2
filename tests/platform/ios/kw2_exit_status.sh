#!/bin/sh
# Usage: kw2_exit_status.sh STATUS PROGRAM [ARGS...]
# Runs the program and expects it to end with the given status.
expected="$1"
shift
"$@"
status=$?
if [ "$status" -ne "$expected" ]; then
  echo "$* ended with status $status, expected $expected" >&2
  exit 1
fi
