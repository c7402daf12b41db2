#!/bin/sh
# Usage: kw2_audio.sh PROGRAM
# A headless run with --audio=wav:FILE renders its sound on a thread of its
# own into a 32-bit float stereo WAV file at 44,100 Hz, whose sizes are filled
# in when the program ends; --audio=none runs the same way and writes nothing.
program="$1"
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}

"$program" --headless --frames 30 --audio=wav:"$dir/out.wav" 2>"$dir/err" || fail "kw2 --audio=wav failed: $(cat "$dir/err")"
[ -s "$dir/out.wav" ] || fail "kw2 wrote no WAV file"
# RIFF size, format 3 (float), 2 channels, 44,100 Hz, 32 bits, data size.
header=$(od -A n -t u4 -j 4 -N 4 "$dir/out.wav" | tr -d ' ')
format=$(od -A n -t u2 -j 20 -N 4 "$dir/out.wav" | tr -s ' ')
rate=$(od -A n -t u4 -j 24 -N 4 "$dir/out.wav" | tr -d ' ')
bits=$(od -A n -t u2 -j 34 -N 2 "$dir/out.wav" | tr -d ' ')
data=$(od -A n -t u4 -j 40 -N 4 "$dir/out.wav" | tr -d ' ')
size=$(wc -c <"$dir/out.wav")
[ "$format" = " 3 2" ] || fail "WAV format and channels are$format, expected 3 2"
[ "$rate" = 44100 ] || fail "WAV rate is $rate"
[ "$bits" = 32 ] || fail "WAV sample width is $bits"
[ "$data" -gt 0 ] || fail "the WAV file holds no sound"
[ $((data + 44)) -eq "$size" ] || fail "the WAV data size $data does not match the file of $size bytes"
[ $((header + 8)) -eq "$size" ] || fail "the RIFF size $header does not match the file of $size bytes"
[ $((data % 4096)) -eq 0 ] || fail "the WAV data is not whole slices of 512 frames"

"$program" --headless --frames 5 --audio=none 2>"$dir/err" || fail "kw2 --audio=none failed: $(cat "$dir/err")"
