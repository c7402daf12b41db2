#!/bin/sh
# Usage: kw2_options.sh PROGRAM
# --help prints the usage on standard output and ends with status 0; an
# unknown option, or both hosts at once, ends with status 2 and the usage line
# on standard error; a capture folder that cannot be written is refused with
# a message on standard error before anything starts.
program="$1"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}

"$program" --help >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "kw2 --help ended with status $status"
grep -q -- "--capture DIR" "$dir/out" || fail "kw2 --help printed no usage on standard output"
[ ! -s "$dir/err" ] || fail "kw2 --help wrote to standard error: $(cat "$dir/err")"

for options in "--no-such-option" "--headless --window" "--frames" "--audio=bogus" "--audio=wav:"; do
  # shellcheck disable=SC2086
  "$program" $options >"$dir/out" 2>"$dir/err"
  status=$?
  [ "$status" -eq 2 ] || fail "kw2 $options ended with status $status, expected 2"
  grep -q "^usage: " "$dir/err" || fail "kw2 $options printed no usage line on standard error: $(cat "$dir/err")"
done

touch "$dir/file"
for folder in "$dir/missing" "$dir/file"; do
  # --frames bounds a run that wrongly starts.
  "$program" --capture "$folder" --frames 1 >"$dir/out" 2>"$dir/err"
  status=$?
  [ "$status" -ne 0 ] || fail "kw2 --capture $folder ended with status 0"
  grep -q "$folder" "$dir/err" || fail "kw2 --capture $folder said nothing about the folder on standard error"
done

# A WAV file that cannot be made is refused before anything starts.
"$program" --audio=wav:"$dir/missing/out.wav" --frames 1 >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -ne 0 ] || fail "kw2 with an unwritable WAV file ended with status 0"
grep -q "$dir/missing/out.wav" "$dir/err" || fail "kw2 said nothing about the WAV file on standard error"
