#!/bin/sh
# The layer check itself: a tree with one upward include, one Qt include
# outside app/qt/ and the controls included by validation/ and benchmark/
# must fail, naming each; the same tree without them passes.
set -u
check=$(dirname "$0")/check_layers.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/report" "$tree/app/qt" "$tree/controls" "$tree/validation" "$tree/benchmark"
printf '#pragma once\n#include <string>\n' > "$tree/controls/FormControls.h"
printf '#pragma once\n#include "controls/FormControls.h"\n' > "$tree/report/ReportFiles.h"
printf '#include "report/ReportFiles.h"\n#include <QWidget>\n' > "$tree/app/qt/MainWindow.cpp"
printf '#include "app/qt/MainWindow.h"\nint main() {}\n' > "$tree/app/main.cpp"
printf '#pragma once\n#include "report/ReportFiles.h"\n' > "$tree/validation/ValidationSuite.h"
printf '#include "report/ReportFiles.h"\n' > "$tree/benchmark/TimingCore.cpp"

if ! out=$(sh "$check" "$tree"); then
  echo "a tree that keeps the order was refused:"; echo "$out"; exit 1
fi

printf '#include "app/MainForm.h"\n' >> "$tree/report/ReportFiles.h"
printf '#include <QApplication>\n' >> "$tree/app/main.cpp"
# The suite and the timing give records; the controls are the window's.
printf '#include "controls/FormControls.h"\n' >> "$tree/validation/ValidationSuite.h"
printf '#include "controls/FormControls.h"\n' >> "$tree/benchmark/TimingCore.cpp"
if out=$(sh "$check" "$tree"); then
  echo "an upward include and Qt in app/main.cpp were let through:"; echo "$out"; exit 1
fi
echo "$out"
fail=0
echo "$out" | grep -q 'report/ReportFiles.h (report) includes "app/MainForm.h" from a layer it may not use (app)' || fail=1
echo "$out" | grep -q 'app/main.cpp includes the Qt header <QApplication>; only app/qt/ may include Qt' || fail=1
echo "$out" | grep -q 'validation/ValidationSuite.h (validation) includes "controls/FormControls.h" from a layer it may not use (controls)' || fail=1
echo "$out" | grep -q 'benchmark/TimingCore.cpp (benchmark) includes "controls/FormControls.h" from a layer it may not use (controls)' || fail=1
echo "$out" | grep -q '4 include(s) against the layer order' || fail=1
[ "$fail" -eq 0 ] || { echo "the messages do not name the includes at fault"; exit 1; }

# The check reads its allowed lists from the layer table: the tree that
# passed, checked against a table in which report may not use controls,
# fails on exactly that include; a table row that is no "layer path uses..."
# is refused.
table=$tree/Layers.txt
sed 's/^\(report[[:space:]]*report\/[[:space:]]*\)controls /\1/' "$(dirname "$0")/../../cmake/Layers.txt" > "$table"
grep -q '^report[[:space:]]*report/[[:space:]]*sysinfo platform$' "$table" || { echo "could not make the test table"; exit 1; }
printf '#pragma once\n#include "controls/FormControls.h"\n' > "$tree/report/ReportFiles.h"
printf '#include "app/qt/MainWindow.h"\nint main() {}\n' > "$tree/app/main.cpp"
printf '#pragma once\n#include "report/ReportFiles.h"\n' > "$tree/validation/ValidationSuite.h"
printf '#include "report/ReportFiles.h"\n' > "$tree/benchmark/TimingCore.cpp"
if out=$(LAYER_TABLE=$table sh "$check" "$tree"); then
  echo "an include the table no longer allows was let through:"; echo "$out"; exit 1
fi
echo "$out"
echo "$out" | grep -q 'report/ReportFiles.h (report) includes "controls/FormControls.h" from a layer it may not use (controls); report may include only: sysinfo platform' ||
  { echo "the check did not take its lists from the table"; exit 1; }
echo "$out" | grep -q '^layer check: 1 include(s) against the layer order$' || { echo "more than that include refused"; exit 1; }
printf 'report report/ controls $(echo x)\n' >> "$table"
if out=$(LAYER_TABLE=$table sh "$check" "$tree"); then
  echo "a table row with shell text in it was taken:"; echo "$out"; exit 1
fi
echo "$out" | grep -q 'is not "layer path uses..."' || { echo "the bad row was not named"; echo "$out"; exit 1; }
echo "ok"
