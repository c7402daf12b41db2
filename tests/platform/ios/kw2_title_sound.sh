#!/bin/sh
# Usage: kw2_title_sound.sh PROGRAM
# The title's music reaches the WAV output of a headless run on the bundle,
# and an unknown sound output is refused with the values the option takes.
program=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/user"

KX_USER_ROOT=$dir/user "$program" --headless --frames 600 --audio=wav:"$dir/out.wav" 2>"$dir/err" ||
  { cat "$dir/err" >&2; echo "kw2 with a WAV output failed" >&2; exit 1; }
[ -s "$dir/out.wav" ] || { echo "kw2 wrote no WAV" >&2; exit 1; }
# The header stays within its first 100 bytes; the samples after it hold sound.
loud=$(tail -c +101 "$dir/out.wav" | tr -d '\000' | wc -c)
[ "$loud" -gt 0 ] || { echo "the title's WAV holds only silence" >&2; exit 1; }

"$program" --audio=foo 2>"$dir/err" && { echo "--audio=foo was taken" >&2; exit 1; }
grep -q -- '--audio takes sdl, wav:FILE or none, not "foo"' "$dir/err" ||
  { cat "$dir/err" >&2; echo "--audio=foo went unexplained" >&2; exit 1; }
exit 0
