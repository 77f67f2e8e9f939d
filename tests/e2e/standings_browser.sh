#!/bin/sh
# The page of "charpos --standings --html" in a real browser: headless
# Chromium loads it from the file, its own check counts the bars of every
# chart against the candidates and the marked ones against the user's rows,
# looks for text wider than its cell and measures the page (under 3000 px
# for 82 candidates on 4 targets), and a screenshot is taken. Without the script the charts are there all the same.
# CHARPOS_SCREENSHOT=FILE keeps the screenshot.
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/standings_fixture.sh"
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "skipped: no chromium on PATH (scripts/install-deps.sh installs it)"
  exit 77
fi
make_standings_fixture results
run_headless --standings results --html page.html --mine 'CharPos_Own_*'
[ "$code" -le 1 ] && [ -s page.html ] || fail "exit code $code, no page"
! grep -qiE '(src|href)="(https?:)?//' page.html || fail "the page fetches something"
sandbox=""
[ "$(id -u)" -ne 0 ] || sandbox="--no-sandbox"  # Chromium refuses to run as root with its sandbox
open_page() {
  profile=$(mktemp -d "$work/profile.XXXXXX")
  timeout 120 "$browser" --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" $sandbox --window-size=1100,${height_of_window:-1400} \
    "$@" "file://$work/page.html" 2>browser.txt
}
open_page --dump-dom >dom.html || fail "chromium failed: $(tail -n 5 browser.txt)"
grep -q 'id="page-check"[^>]* data-result="ok"' dom.html ||
  fail "the page's check: $(grep -o 'id="page-check"[^<]*' dom.html)"
grep -q 'page check: ok, 4 targets' dom.html || fail "the check did not see four targets"
# Per target the best twenty bars and the user's rows in view, the rest
# behind a click: 82 bars on each but Dothan (78), two of them marked.
[ "$(grep -o '<rect class="bar[^"]*"' dom.html | wc -l)" -eq $((82 * 3 + 78)) ] || fail "not one bar per candidate"
[ "$(grep -o '<rect class="bar[^"]* mine"' dom.html | wc -l)" -eq 8 ] || fail "the user's bars are not marked"
[ "$(grep -o '<tr class="mine"><td class="n">[0-9]*</td><td>CharPos_Own_Slow_1_a<' dom.html | wc -l)" -ge 2 ] ||
  fail "the user's slow row is not in view in the overall table"
grep -q '<polyline class="curve mine"' dom.html || fail "no curve of the user's rows"
grep -q '<pre id="page-check" hidden' dom.html || fail "the page shows its check"
height=$(sed -n 's/.*id="page-check"[^>]*data-height="\([0-9]*\)".*/\1/p' dom.html)
[ -n "$height" ] && [ "$height" -lt 3000 ] || fail "the page is ${height:-?} px tall, not under 3000"
echo "page height: $height px"
height_of_window=3000 open_page --screenshot="$work/page.png" >/dev/null || fail "no screenshot: $(tail -n 5 browser.txt)"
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
[ "$(grep -o '<rect class="bar' static.html | wc -l)" -eq $((82 * 3 + 78)) ] || fail "bars missing without the script"
echo "ok"
