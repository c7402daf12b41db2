#!/bin/sh
# Usage: kw2_capture.sh PROGRAM
# A headless run with --capture writes numbered BMP images of its frames.
# A second of ticks: a loaded machine may let the first ticks pass without a
# new frame while the game starts.
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$1" --headless --capture "$dir" --frames 60 || { echo "kw2 --capture failed" >&2; exit 1; }
for name in capture0000-00000.bmp capture0000-00001.bmp; do
  if [ ! -s "$dir/$name" ]; then
    echo "no $name in the capture folder" >&2
    exit 1
  fi
done
# Every image starts with the BMP signature.
[ "$(head -c 2 "$dir/capture0000-00000.bmp")" = "BM" ] || { echo "not a BMP image" >&2; exit 1; }
# The game is landscape: the 640 x 1066 view's frames are turned to 1066 x 640.
size=$(od -An -tu4 -j18 -N8 "$dir/capture0000-00000.bmp" | tr -s ' ')
[ "$size" = " 1066 640" ] || { echo "image size is$size, not 1066 640" >&2; exit 1; }
