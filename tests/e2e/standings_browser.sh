#!/bin/sh
# The page of "charpos --standings --html" in a real browser: headless
# Chromium loads it from the file, its own check counts the bars of every
# chart against the candidates and looks for text wider than its cell, and a
# screenshot is taken. Without the script the charts are there all the same.
# CHARPOS_SCREENSHOT=FILE keeps the screenshot.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/standings_fixture.sh"
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "skipped: no chromium on PATH (scripts/install-deps.sh installs it)"
  exit 77
fi
make_standings_fixture results
run_headless --standings results --html page.html
[ "$code" -le 1 ] && [ -s page.html ] || fail "exit code $code, no page"
! grep -qiE '(src|href)="(https?:)?//' page.html || fail "the page fetches something"
sandbox=""
[ "$(id -u)" -ne 0 ] || sandbox="--no-sandbox"  # Chromium refuses to run as root with its sandbox
open_page() {
  profile=$(mktemp -d "$work/profile.XXXXXX")
  timeout 120 "$browser" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" $sandbox --window-size=1100,1400 \
    "$@" "file://$work/page.html" 2>browser.txt
}
open_page --dump-dom >dom.html || fail "chromium failed: $(tail -n 5 browser.txt)"
grep -q 'id="page-check" data-result="ok"' dom.html ||
  fail "the page's check: $(grep -o 'id="page-check"[^<]*' dom.html)"
grep -q 'page check: ok, 3 targets' dom.html || fail "the check did not see three targets"
open_page --screenshot="$work/page.png" >/dev/null || fail "no screenshot: $(tail -n 5 browser.txt)"
[ -s page.png ] || fail "no screenshot written"
[ "$(head -c 8 page.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the screenshot is no PNG"
[ -z "${CHARPOS_SCREENSHOT:-}" ] || cp page.png "$CHARPOS_SCREENSHOT"
# Without its script (as with scripts off) the page is the same static
# HTML and SVG: the charts are there, only the check is not run.
sed '/^<script>/,/^<\/script>/d' page.html >static-page.html
grep -q '<script' static-page.html && fail "the script could not be taken out"
cp static-page.html page.html
open_page --dump-dom >static.html || fail "chromium failed on the page without its script"
grep -q 'data-result="unchecked"' static.html || fail "the check ran without its script"
[ "$(grep -o '<rect class="bar' static.html | wc -l)" -eq $((80 + 80 + 76)) ] || fail "bars missing without the script"
echo "ok"
