#!/usr/bin/env bash
# varen's own options: --help and --version answer on standard output with status 0; a
# missing or unknown command is a usage error, on standard error with status 2.
# usage: varen_cli_test.sh VAREN VERSION
set -uo pipefail
varen=$1 version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0

# args | status | pattern for standard output | pattern for standard error (each joined on one line)
cases=(
  "--version|0|^varen ${version//./\\.}$|^$"
  "--help|0|^usage: varen COMMAND.*--version.*demo-db PATH|^$"
  "-h|0|^usage: varen COMMAND.*export \[--quiet\] CODE SUBPARAMS OUTFILE|^$"
  "help|0|^usage: varen COMMAND.*ligne NOBON NOTUERIE NOPESEE|^$"
  "|2|^$|^usage: varen COMMAND.*demo-db PATH"
  "nonsense|2|^$|^varen: unknown command 'nonsense'.*usage: varen COMMAND"
  "--versions|2|^$|^varen: unknown command '--versions'"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want_status want_out want_err <<<"$c"
  # shellcheck disable=SC2086  # one word or none
  "$varen" $args >"$tmp/out" 2>"$tmp/err"
  status=$?
  out=$(tr '\n' ' ' <"$tmp/out" | sed 's/ $//')
  err=$(tr '\n' ' ' <"$tmp/err" | sed 's/ $//')
  if [ "$status" != "$want_status" ] || ! grep -Eq -- "$want_out" <<<"$out" || ! grep -Eq -- "$want_err" <<<"$err"; then
    echo "FAIL: varen $args: status $status (want $want_status)"
    echo "  stdout: $out"
    echo "  stderr: $err"
    fails=$((fails + 1))
  fi
done
# The usage is the same, whichever stream it goes to.
"$varen" --help >"$tmp/help" 2>/dev/null
"$varen" >/dev/null 2>"$tmp/usage"
if ! cmp -s "$tmp/help" "$tmp/usage"; then
  echo "FAIL: --help and the usage after a mistake differ"
  diff "$tmp/help" "$tmp/usage"
  fails=$((fails + 1))
fi
# Without any display, or with DISPLAY naming an X server that is not there (Qt would abort
# the process), the editor and the inspection say so and fail with status 1; neither opens
# the database (the one registered here does not exist: opening it would ask for another).
mkdir -p "$tmp/config"
XDG_CONFIG_HOME="$tmp/config" "$varen" register "$tmp/absente.fdb" >/dev/null 2>&1
for display in "" ":97"; do
  if [ -z "$display" ]; then
    sans=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
  else
    sans=(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display")
  fi
  "${sans[@]}" XDG_CONFIG_HOME="$tmp/config" "$varen" maj >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
  if [ "$status" != 1 ] || [ -s "$tmp/out" ] || [ "$(wc -l <"$tmp/err")" != 1 ] || ! grep -q "no display" "$tmp/err"; then
    echo "FAIL: varen maj without a display ($display): status $status"
    cat "$tmp/out" "$tmp/err"
    fails=$((fails + 1))
  fi
  "${sans[@]}" XDG_CONFIG_HOME="$tmp/config" "$varen" inspect \
    C 1 2 11/12/2026 FR FR123 B VET1 P01 >"$tmp/out" 2>"$tmp/err" </dev/null
  status=$?
  if [ "$status" != 1 ] || [ -s "$tmp/out" ] || ! grep -q "aucun affichage" "$tmp/err" \
    || ! grep -q "nothing was done" "$tmp/err"; then
    echo "FAIL: varen inspect without a display ($display): status $status"
    cat "$tmp/out" "$tmp/err"
    fails=$((fails + 1))
  fi
done
for bad in "C 1 2 31/02/2026 FR X B V P" "C x 2 11/12/2026 FR X B V P" "C 1 2 11/12/2026 FR X B V"; do
  # shellcheck disable=SC2086  # the words are the arguments
  "$varen" inspect $bad >/dev/null 2>&1
  if [ $? != 2 ]; then
    echo "FAIL: varen inspect $bad is not a usage error"
    fails=$((fails + 1))
  fi
done
"$varen" maj extra >/dev/null 2>&1
if [ $? != 2 ]; then
  echo "FAIL: varen maj extra is not a usage error"
  fails=$((fails + 1))
fi
echo "options: $(( ${#cases[@]} + 7 - fails )) passed, $fails failed"
[ "$fails" -eq 0 ]
