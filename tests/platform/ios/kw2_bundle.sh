#!/bin/sh
# Usage: kw2_bundle.sh PROGRAM
# The program reads the bundle beside it without any setting and captures its
# frames on it without a word; a copy of the program with no bundle beside it
# says so once and runs on; KX_RESOURCE_ROOT still names the folder.
program=$1
bundle=$(dirname "$program")/bundle
unset KX_RESOURCE_ROOT
[ -d "$bundle" ] || { echo "no bundle at $bundle" >&2; exit 1; }
# Beside the program, on the same file system, so that a hard link can stand in for a copy.
dir=$(mktemp -d "$(dirname "$program")/kw2_bundle.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/frames" "$dir/alone"
message='no resource folder'

# What the game reads from the bundle is there: the shader package that
# draws the picture to the screen, and the textures the engine asks for.
for file in resource/system/shader/ShaderPackage.mfx nativeIOS/system/texture/NullWhite.tex \
            nativeIOS/system/texture/DefaultCube_CM.tex; do
  [ -s "$bundle/$file" ] || { echo "the bundle has no $file" >&2; exit 1; }
done

# On its bundle the program has nothing to say: no missing data, no message.
# Enough ticks for a slow start (sanitizers, a loaded machine) to reach its frames.
"$program" --capture "$dir/frames" --frames 30 2>"$dir/err" || { cat "$dir/err" >&2; echo "kw2 on its bundle failed" >&2; exit 1; }
if grep -q "$message" "$dir/err"; then cat "$dir/err" >&2; echo "kw2 beside its bundle missed it" >&2; exit 1; fi
[ -s "$dir/err" ] && { cat "$dir/err" >&2; echo "kw2 on its bundle printed messages" >&2; exit 1; }
for name in capture0000-00000.bmp capture0000-00001.bmp; do
  [ -s "$dir/frames/$name" ] || { echo "kw2 on its bundle did not capture $name" >&2; exit 1; }
done

ln "$program" "$dir/alone/kw2" 2>/dev/null || cp "$program" "$dir/alone/kw2" || exit 1
"$dir/alone/kw2" --frames 5 2>"$dir/err" || { cat "$dir/err" >&2; echo "kw2 without a bundle failed" >&2; exit 1; }
count=$(grep -c "$message" "$dir/err")
[ "$count" = 1 ] || { cat "$dir/err" >&2; echo "kw2 without a bundle said so $count times, not once" >&2; exit 1; }

KX_RESOURCE_ROOT=$bundle "$dir/alone/kw2" --frames 5 2>"$dir/err" || { cat "$dir/err" >&2; exit 1; }
if grep -q "$message" "$dir/err"; then cat "$dir/err" >&2; echo "KX_RESOURCE_ROOT did not name the folder" >&2; exit 1; fi
KX_RESOURCE_ROOT=$dir/none "$dir/alone/kw2" --frames 5 2>"$dir/err" || { cat "$dir/err" >&2; exit 1; }
grep -q "$message: $dir/none" "$dir/err" || { cat "$dir/err" >&2; echo "a missing KX_RESOURCE_ROOT went unsaid" >&2; exit 1; }
exit 0
