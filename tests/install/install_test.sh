#!/usr/bin/env bash
# The install rules, on the tree already built (nothing is rebuilt): `cmake --install` into a
# temporary prefix, then what a host program and a user of the installed varen rely on.
# usage: install_test.sh BUILD CMAKE VERSION BINDIR LIBDIR INCLUDEDIR CXX BUILD_VAREN MANDIR DATADIR
set -uo pipefail
build=$1 cmake=$2 version=$3 bindir=$4 libdir=$5 includedir=$6 cxx=$7 build_varen=$8 mandir=$9 datadir=${10}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
passed=0 fails=0
check() {  # check NAME COMMAND...: counts the outcome of COMMAND
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    echo "FAIL: $name"
    fails=$((fails + 1))
  fi
}
# The installed programs run in a clean environment: no library path, a home of their own.
mkdir -p "$tmp/home" "$tmp/run"
clean() {
  (cd "$tmp/run" && env -i PATH=/usr/bin:/bin HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/config" \
     XDG_CACHE_HOME="$tmp/home/cache" QT_QPA_PLATFORM=offscreen "$@")
}

if ! "$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi

# The files, where the layout puts them.
for f in "$bindir/varen" "$libdir/libExportVAREN.so" "$libdir/libHalvane.so" \
         "$includedir/varen/ExportVAREN.h" "$libdir/pkgconfig/exportvaren.pc" "$libdir/pkgconfig/halvane.pc" \
         "$mandir/man1/varen.1" "$datadir/bash-completion/completions/varen"; do
  check "installed $f" test -f "$prefix/$f"
done
check "varen is executable" test -x "$prefix/$bindir/varen"

# pkg-config answers with the prefix given at install time, not the configured one.
pc() { PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config "$@"; }
pc_is() {  # pc_is WANT ARGS...
  local want=$1 got
  shift
  got=$(pc "$@" 2>&1 | sed 's/ *$//')
  [ "$got" = "$want" ] || { echo "  pkg-config $*: '$got', want '$want'"; return 1; }
}
check "exportvaren flags" pc_is "-I$prefix/$includedir/varen -L$prefix/$libdir -lExportVAREN" --cflags --libs exportvaren
check "halvane flags" pc_is "-I$prefix/$includedir/varen -L$prefix/$libdir -lHalvane" --cflags --libs halvane
check "exportvaren version" pc_is "$version" --modversion exportvaren
check "exportvaren library" pc_is "$prefix/$libdir/libExportVAREN.so" --variable=library exportvaren

# A host program builds against the installed header and library with those flags alone.
cat >"$tmp/host.cpp" <<'HOST'
#include <ExportVAREN.h>
int main() { VarenChar* r = nullptr; ExportVAREN_ExpEntete(&r); FinalizeDws(); return r != nullptr; }
HOST
# shellcheck disable=SC2046  # the flags are meant to be split
check "host builds with pkg-config" "$cxx" -std=c++20 "$tmp/host.cpp" -o "$tmp/host" $(pc --cflags --libs exportvaren)

# The installed varen answers and loads the installed library: a demonstration database,
# then the market-line header, which installs a definition through the library.
check "installed varen --version" test "$(clean "$prefix/$bindir/varen" --version)" = "varen $version"
db=$tmp/run/install.fdb
demo_db() { clean "$prefix/$bindir/varen" demo-db "$db" --weighings 5 --days 3 --register >"$tmp/demo-db.log" 2>&1 \
  || { cat "$tmp/demo-db.log"; return 1; }; }
check "installed varen demo-db" demo_db
entete() {  # entete VAREN: the header line comes back through the library
  local out
  out=$(clean "$1" entete 2>"$tmp/entete.err")
  grep -q '^Date *|Cat|' <<<"$out" || { echo "  $1 entete: '$out'"; cat "$tmp/entete.err"; return 1; }
}
check "installed varen loads its library" entete "$prefix/$bindir/varen"
# The build tree's varen still loads the library built beside it.
check "build-tree varen loads the built library" entete "$build_varen"

# The manual page reads without a warning and names every command of the usage.
man_ok() {
  local warnings cmd missing=""
  warnings=$(groff -man -ww -z "$prefix/$mandir/man1/varen.1" 2>&1)
  [ -z "$warnings" ] || { echo "  groff: $warnings"; return 1; }
  for cmd in $(clean "$prefix/$bindir/varen" --help | sed -n 's/^  \([a-z-]*\).*/\1/p'); do
    grep -Eq "^\.(B|BI|BR) \"?$cmd( |\"|$)" "$prefix/$mandir/man1/varen.1" || missing+=" $cmd"
  done
  [ -z "$missing" ] || { echo "  not in the manual page:$missing"; return 1; }
}
check "manual page" man_ok
# The completion offers varen's commands and, after `export`, the codes of the registered
# database's definitions (the header above installed the built-in one).
complete_words() {  # complete_words WORD...: what the completion offers for the last word
  clean bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _varen; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$prefix/$datadir/bash-completion/completions/varen" "$@"
}
completion_ok() {
  local codes got
  got=$(complete_words "$prefix/$bindir/varen" de | tr '\n' ' ')
  [ "$got" = "demo-db demo definition " ] || { echo "  commands for 'de': '$got'"; return 1; }
  got=$(complete_words "$prefix/$bindir/varen" definition "" | tr '\n' ' ')
  [ "$got" = "export import create-detail delete list " ] || { echo "  definition: '$got'"; return 1; }
  codes=$(clean "$prefix/$bindir/varen" definition list)
  [ -n "$codes" ] || { echo "  varen definition list gave nothing"; return 1; }
  got=$(complete_words "$prefix/$bindir/varen" export --quiet "")
  [ "$got" = "$codes" ] || { echo "  codes after export: '$got', want '$codes'"; return 1; }
}
check "bash completion" completion_ok

# Without its installed library the installed varen fails, naming that library: it never
# falls back on the build tree's.
mv "$prefix/$libdir/libExportVAREN.so" "$tmp/libExportVAREN.so.away"
clean "$prefix/$bindir/varen" entete >/dev/null 2>"$tmp/missing.err"
status=$?
check "no library: status 2" test "$status" = 2
check "no library: the installed path is named" grep -qF "$prefix/$libdir/libExportVAREN.so" "$tmp/missing.err"
check "no library: the build tree is not tried" bash -c "! grep -qF '$build' '$tmp/missing.err'"
mv "$tmp/libExportVAREN.so.away" "$prefix/$libdir/libExportVAREN.so"

# A prefix moved elsewhere still works: the library is found from the program's place.
mv "$prefix" "$tmp/moved"
check "moved prefix: varen loads its library" entete "$tmp/moved/$bindir/varen"

echo "install: $passed passed, $fails failed"
[ "$fails" -eq 0 ]
