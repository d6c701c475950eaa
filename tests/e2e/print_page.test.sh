#!/usr/bin/env bash
# print_page from the page to a printed PDF: the program as shipped prints its page on the
# PDF writer's queue with no paper, with [148, 210, 5], with a landscape
# {widthMm: 297, heightMm: 210, marginMm: 20} and with [120, 250, 5], a size only its
# custom-size range has; the PDFs have the requested page size, layout and margin (measured where the page's full-bleed background starts, which
# also shows that backgrounds are printed); unknown and unreachable printers are refused;
# the user's default media for the queue is the same after each job as before it.
#   bash print_page.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness_enter "$0" "$@"
export HARNESS_INDEX=print.html
harness_start "$1" "$2"
# A queue on a literal address where nothing listens: its probe fails.
lpadmin -p minro-e2e-offline -E -v socket://127.0.0.2:9100 -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
mkdir -p "$HARNESS_DIR/home"
harness_start_program

field() { harness_json "$1" "$2"; }
# The user's own options for the queue, as their lpoptions file holds them.
user_options() { grep -s "^Dest $PRINTER_NAME\b\|^Default $PRINTER_NAME\b" "$HARNESS_DIR/home/.cups/lpoptions" || echo none; }
before=$(user_options)

harness_wait_report loaded 60 >/dev/null || harness_fail "the page did not load"
for step in print_plain print_a5 print_landscape print_custom; do
  answer=$(harness_wait_report "$step" 90) || harness_fail "no answer to $step"
  harness_check "$step answers null" null "$(field "$answer" '.value')"
  harness_check "$step: the user's options for the queue are as before" "$before" "$(user_options)"
done
harness_check "unknown printer" printer-not-found "$(field "$(harness_wait_report print_missing 60)" '.value')"
harness_check "unreachable printer" printer-offline "$(field "$(harness_wait_report print_offline 60)" '.value')"

# The four jobs complete, each into a PDF named after its job id.
harness_wait_for 60 sh -c "[ \$(lpstat -W completed -o $PRINTER_NAME | wc -l) -ge 4 ]" ||
  harness_fail "the jobs did not complete: $(lpstat -W all -o)"
mapfile -t pdfs < <(ls "$PDF_DIR"/*.pdf 2>/dev/null | sed -E 's/.*job_([0-9]+)\.pdf$/\1 &/' | sort -n | cut -d' ' -f2-)
harness_check "four PDFs" 4 "${#pdfs[@]}"

# Page size (points), and where the background starts on each side (millimetres).
measure() {  # pdf
  python3 - "$1" <<'PY'
import re, subprocess, sys
info = subprocess.run(["pdfinfo", sys.argv[1]], capture_output=True, text=True).stdout
w, h = map(float, re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info).groups())
pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
dpi = 144
ppm = subprocess.run(["pdftoppm", "-r", str(dpi), "-f", "1", "-l", "1", sys.argv[1]], capture_output=True).stdout
parts = ppm.split(b"\n", 3)  # P6, size, max, pixels (no comments from pdftoppm)
pw, ph = map(int, parts[1].split())
pixels = parts[3]
def red(x, y):
    r, g, b = pixels[(y * pw + x) * 3:(y * pw + x) * 3 + 3]
    return r > 150 and g < 60 and b < 60
mid_x, mid_y = pw // 2, ph // 2
left = next(x for x in range(pw) if red(x, mid_y))
right = next(x for x in range(pw) if red(pw - 1 - x, mid_y))
top = next(y for y in range(ph) if red(pw * 3 // 4, y))  # right of the page's line of text
bottom = next(y for y in range(ph) if red(mid_x, ph - 1 - y))
mm = lambda px: round(px * 25.4 / dpi)
orientation = "landscape" if w > h else "portrait"
# The page's line of text runs along the layout's width: across a sheet laid out the way the
# sheet stands, down it when the page was turned onto the sheet.
words = re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">',
                   subprocess.run(["pdftotext", "-f", "1", "-l", "1", "-bbox", sys.argv[1], "-"],
                                  capture_output=True, text=True).stdout)
x0 = min(float(w[0]) for w in words); y0 = min(float(w[1]) for w in words)
x1 = max(float(w[2]) for w in words); y1 = max(float(w[3]) for w in words)
turned = (y1 - y0) > (x1 - x0)
layout = ("portrait" if orientation == "landscape" else "landscape") if turned else orientation
print(f"{w:.0f}x{h:.0f} {orientation} sheet, {layout} layout, pages={pages} margins {mm(top)} {mm(right)} {mm(bottom)} {mm(left)}")
PY
}
# Sheets are the queue's own media where it has them (its A4 and A5 are whole points).
harness_check "no paper: A4 portrait, 10 mm margins" "595x842 portrait sheet, portrait layout, pages=1 margins 10 10 10 10" "$(measure "${pdfs[0]}")"
harness_check "[148, 210, 5]: A5 portrait, 5 mm margins" "421x595 portrait sheet, portrait layout, pages=1 margins 5 5 5 5" "$(measure "${pdfs[1]}")"
# Landscape is the queue's A4 with the page turned onto it, as a printer receives it.
harness_check "{297, 210, 20}: A4 landscape, 20 mm margins" "595x842 portrait sheet, landscape layout, pages=1 margins 20 20 20 20" "$(measure "${pdfs[2]}")"
harness_check "[120, 250, 5]: a custom 120 x 250 mm sheet, 5 mm margins" "340x708 portrait sheet, portrait layout, pages=1 margins 5 5 5 5" "$(measure "${pdfs[3]}")"
harness_check "the user's options for the queue at the end" "$before" "$(user_options)"
harness_checks_done
