#!/usr/bin/env bash
# The real window under Xvfb on the demo installation: the test program
# kontrola-screenshot (the window library, unattended) presses the check
# button, saves a picture of the window and fails when any error box came up.
# The picture must have the window's size and show the report (more than a few
# colours in the memo's area).
#   screenshot-check.sh KONTROLA-SCREENSHOT KONTROLA-DEMO-DATA [OUTPUT.png]
# Without OUTPUT the picture stays in the check's temporary folder;
# `cmake --build build --target screenshot` writes docs/screenshot.png.
set -euo pipefail
program=$(realpath "$1")
generator=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
output=$(realpath -m "${3:-$work/screenshot.png}")
"$generator" "$work/demo" >/dev/null
export KONTROLA_ENGINE_CONFIG="$work/demo/engine.ini"
export XDG_CONFIG_HOME="$work/demo/config"
cd "$work"

rm -f "$output"
timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$output"

size=$(identify -format '%wx%h' "$output")
if [ "$size" != "862x613" ]; then
  echo "screenshot is $size, expected 862x613" >&2
  exit 1
fi
# The report (below the 217-pixel panel) holds text: many distinct colours
# from anti-aliased glyphs, not one flat background.
colours=$(convert "$output" -crop 862x396+0+217 +repage -format '%k' info:)
if [ "$colours" -lt 8 ]; then
  echo "the report area of the screenshot looks empty ($colours colours)" >&2
  exit 1
fi
echo "screenshot $output: $size, $colours colours in the report"
