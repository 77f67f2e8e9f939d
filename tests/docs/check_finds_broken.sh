#!/bin/sh
# The link check names each broken link of a small tree and fails, and passes
# the links that hold.
here=$1
out=$(python3 "$here/check_links.py" "$here/broken")
code=$?
fail() { echo "FAIL: $*" >&2; echo "$out" >&2; exit 1; }
[ "$code" -eq 1 ] || fail "exit code $code"
[ "$(echo "$out" | wc -l)" -eq 3 ] || fail "not three broken links"
echo "$out" | grep -q '^README.md:4: docs/missing.md: no such file$' || fail "missing file"
echo "$out" | grep -q '^README.md:5: docs/guide.md#no-such-part: no heading with the anchor #no-such-part$' || fail "anchor"
echo "$out" | grep -q '^README.md:9: #gone: no heading' || fail "anchor over a line end"
echo ok
