#!/usr/bin/env bash
# Regenerates the program's icons from the drawing below (ImageMagick):
# 32x32.png, 128x128.png, 128x128@2x.png (installed into the icon theme) and icon.ico (32,
# 16, 24, 48, 64 and 256 pixels, 32 bits per pixel, in that order; embedded in the
# executable).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The master at 1024 px: a teal rounded square with a white sheet coming out of a printer.
convert -size 1024x1024 xc:none \
  -fill '#0f766e' -draw 'roundrectangle 40,40 984,984 200,200' \
  -fill '#14b8a6' -draw 'roundrectangle 40,40 984,560 200,200' \
  -fill '#0f766e' -draw 'rectangle 40,360 984,560' \
  -fill white -draw 'roundrectangle 232,420 792,700 60,60' \
  -fill '#0f766e' -draw 'rectangle 312,560 712,600' \
  -fill white -draw 'rectangle 312,560 712,860' \
  -fill '#99f6e4' -draw 'rectangle 372,640 652,668' -draw 'rectangle 372,720 592,748' \
  -fill '#f59e0b' -draw 'circle 700,480 724,480' \
  "$work/master.png"

size() { convert "$work/master.png" -filter Lanczos -resize "$1x$1" -define png:color-type=6 "$2"; }
size 32 32x32.png
size 128 128x128.png
size 256 128x128@2x.png
for s in 16 24 32 48 64 256; do size "$s" "$work/$s.png"; done

# Windows icon: the entry order is part of the format the program reads.
convert "$work/32.png" "$work/16.png" "$work/24.png" "$work/48.png" "$work/64.png" "$work/256.png" icon.ico

