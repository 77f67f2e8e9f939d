#!/bin/sh
# check_package.sh BUILD_DIR CMAKE CPACK
# Installs the built tool into a fresh prefix, makes the Debian package, reads
# its control fields and contents, runs lintian on it (no error allowed; the
# warnings are shown), unpacks it and runs the unpacked programs from their
# installed paths in a fresh working folder: "--help", "--version", an
# unattended Validate All on the offscreen platform (whose report header must
# carry the version read from the installed executable) and charpos-cpuinfo.
# Where apt is at hand, it also resolves the package's dependencies as for a
# machine with nothing installed (simulated, nothing is installed).
set -eu
build=$1
cmake=$2
cpack=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/charpos-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

version=5.2.0
files="bin/charpos bin/charpos-cpuinfo share/applications/charpos.desktop
       share/icons/hicolor/48x48/apps/charpos.png share/icons/hicolor/256x256/apps/charpos.png
       share/man/man1/charpos.1.gz share/man/man1/charpos-cpuinfo.1.gz
       share/doc/charpos/copyright share/doc/charpos/changelog.Debian.gz share/doc/charpos/README.md
       share/doc/charpos/docs/user-guide.md share/doc/charpos/docs/commands.md share/doc/charpos/docs/window.png
       share/doc/charpos/examples/README.md share/doc/charpos/examples/build.sh
       share/doc/charpos/examples/charpos_example.c share/doc/charpos/examples/charpos_example.S share/doc/charpos/examples/charpos_example.asm
       share/lintian/overrides/charpos"

# cmake --install into a prefix of its own.
"$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.txt" || fail "cmake --install"
for f in $files; do
  [ -s "$work/prefix/$f" ] || fail "cmake --install left out $f"
done

# The package.
"$cpack" -G DEB -B "$work/deb" --config "$build/CPackConfig.cmake" >"$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt" >&2; fail "cpack -G DEB"; }
deb="$work/deb/charpos_${version}-1_i386.deb"
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$work/deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = charpos ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = i386 ] || fail "Architecture: $(field Architecture)"
[ "$(field Version)" = "${version}-1" ] || fail "Version: $(field Version)"
depends=$(field Depends)
echo "$depends" | tr ',' '\n' | grep -q '^ *fonts-liberation$' || fail "Depends lacks fonts-liberation: $depends"
dpkg-deb -c "$deb" >"$work/contents.txt"
for f in $files; do
  grep -q " \./usr/$f\$" "$work/contents.txt" || fail "the package lacks /usr/$f"
done

# Debian's own checks of the package: errors fail, warnings are shown.
command -v lintian >/dev/null 2>&1 || fail "lintian is not installed (scripts/install-deps.sh installs it)"
lintian_code=0
lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 || lintian_code=$?
sed 's/^/lintian: /' "$work/lintian.txt"
grep -q '^E: ' "$work/lintian.txt" && fail "lintian found errors in the package"
[ "$lintian_code" -eq 0 ] || fail "lintian exit code $lintian_code"

dpkg-deb -x "$deb" "$work/root"
# The man page is the program's --help, made at build time.
man1="$work/root/usr/share/man/man1"
gzip -dc "$man1/charpos.1.gz" >"$work/charpos.1" || fail "charpos.1.gz is no gzip file"
grep -q '^\.TH CHARPOS "1" .* "charpos '"$version"'"' "$work/charpos.1" || fail "charpos.1 header: $(grep '^\.TH' "$work/charpos.1")"
for text in 'SH SYNOPSIS' 'SH EXAMPLES' '\\-\\-candidate' '\\-\\-version' '_Results_'; do
  grep -q -- "$text" "$work/charpos.1" || fail "charpos.1 does not hold $text"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$work/root/usr/share/doc/charpos/copyright" || fail "the copyright file is not in the machine-readable format"
bin="$work/root/usr/bin"
grep -q '^Exec=charpos$' "$work/root/usr/share/applications/charpos.desktop" || fail "desktop entry Exec"
grep -q '^Icon=charpos$' "$work/root/usr/share/applications/charpos.desktop" || fail "desktop entry Icon"

# Every library the programs link directly comes from a package that Depends
# names (asked of dpkg, which knows the i386 packages the build used).
for program in charpos charpos-cpuinfo; do
  for lib in $(readelf -d "$bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    package=$(dpkg -S "*/i386-linux-gnu/$lib" 2>/dev/null | sed -n 's/^\([^:]*\):i386: .*/\1/p' | sort -u | head -n 1)
    [ -n "$package" ] || fail "no i386 package holds $lib, which $program links"
    echo "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|\$\)" ||
      fail "$program links $lib from $package, which Depends does not name: $depends"
  done
done

# The unpacked programs, started from their installed paths.
mkdir "$work/run"
cd "$work/run"
"$bin/charpos" --help >help.txt 2>&1 || fail "charpos --help: $(cat help.txt)"
grep -q -- ' -V ' help.txt || fail "charpos --help does not explain -V"
"$bin/charpos" --version >version.txt 2>&1 || fail "charpos --version: $(cat version.txt)"
[ "$(cat version.txt)" = "charpos $version" ] || fail "charpos --version printed: $(cat version.txt)"
code=0
QT_QPA_PLATFORM=offscreen "$bin/charpos" -V >stdout.txt 2>stderr.txt || code=$?
[ "$code" -eq 0 ] || fail "charpos -V exit code $code: $(tail -n 5 stderr.txt)"
set -- CharPos_${version}_Validation_*.txt
[ -f "$1" ] || fail "no CharPos_${version}_Validation_*.txt from the installed charpos: $(ls)"
head -n 1 "$1" | grep -q "\" validation version ${version} with" ||
  fail "report header without version ${version}: $(head -n 1 "$1")"
[ "$(grep -c 'Passed' "$1")" -eq 80 ] || fail "not 80 Passed lines in $1"
"$bin/charpos-cpuinfo" >cpuinfo.txt || fail "charpos-cpuinfo"
grep -q '^Identification: ' cpuinfo.txt || fail "charpos-cpuinfo printed: $(cat cpuinfo.txt)"

# The dependencies resolve from the package lists alone, as on a machine with
# nothing installed (an empty package status; simulated, nothing is installed).
if command -v apt-get >/dev/null 2>&1 && dpkg --print-foreign-architectures | grep -qx i386; then
  : >"$work/empty-status"
  apt-get install -s --no-install-recommends -o Dir::State::status="$work/empty-status" "$deb" \
    >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt" >&2; fail "apt-get install -s on an empty machine"; }
  for p in charpos libqt6widgets6 libqt6charts6 libqt6gui6; do
    grep -q "^Inst $p:i386 " "$work/apt.txt" || { cat "$work/apt.txt" >&2; fail "apt would not install $p:i386"; }
  done
  grep -q '^Inst fonts-liberation ' "$work/apt.txt" || fail "apt would not install fonts-liberation"
fi
echo "ok: $(basename "$deb")"
