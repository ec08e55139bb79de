#!/usr/bin/env bash
# Many workstations on one Firebird server, and the faults a site meets. Starts a server of
# its own (scripts/firebird-server.sh) on SOAK_FB_PORT, makes a demo database on it for
# each scenario, runs workstation processes (soak_workstation work), and checks the
# database against their journals (soak_workstation check).
#
#   tests/soak/soak.sh BUILD [--workstations N] [--stations N] [--seconds S] [--kill-every S]
#                            [--scenario NAME]...
#
# Scenarios: soak (the default: N workstations and, beside them, the inspection stations),
# mixed (N workstations of which half are inspection stations, a kill every --kill-every
# seconds and one server restart, then a loss planted for the checker to find), kill-export, kill-ligne, kill-maj, kill-insert,
# server-restart, full-disk, readonly-folder, readonly-database, checker-detects-loss, and
# "faults" for all of them. Exit 0 when every scenario passed.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:?usage: soak.sh BUILD [--workstations N] [--seconds S] [--scenario NAME]...}" && pwd)
shift
WORKSTATIONS=
STATIONS=2
SECONDS_RUN=60
KILL_EVERY=
SCENARIOS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --workstations) WORKSTATIONS=$2; shift 2 ;;
    --stations) STATIONS=$2; shift 2 ;;
    --kill-every) KILL_EVERY=$2; shift 2 ;;
    --seconds) SECONDS_RUN=$2; shift 2 ;;
    --scenario) SCENARIOS+=("$2"); shift 2 ;;
    *) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ ${#SCENARIOS[@]} -gt 0 ] || SCENARIOS=(soak)
# mixed: 16 unless told; a kill every few minutes over a long run, a few over a short one.
MIXED_WORKSTATIONS=${WORKSTATIONS:-16}
WORKSTATIONS=${WORKSTATIONS:-6}
[ -n "$KILL_EVERY" ] || KILL_EVERY=$((SECONDS_RUN >= 1200 ? 180 : SECONDS_RUN / 4 + 1))
ALL=()
for s in "${SCENARIOS[@]}"; do
  if [ "$s" = faults ]; then
    ALL+=(kill-export kill-ligne kill-maj kill-insert server-restart full-disk readonly-folder
      readonly-database checker-detects-loss)
  else
    ALL+=("$s")
  fi
done
SCENARIOS=("${ALL[@]}")
# A bounded run: a soak longer than an hour is a typing mistake.
if [ "$SECONDS_RUN" -lt 1 ] || [ "$SECONDS_RUN" -gt 3600 ]; then
  echo "soak.sh: --seconds between 1 and 3600" >&2
  exit 2
fi

VAREN=$BUILD/app/varen
WORKER=$BUILD/tests/soak_workstation
for f in "$VAREN" "$WORKER"; do
  [ -x "$f" ] || { echo "soak.sh: $f is not built" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen
export FB_PORT=${SOAK_FB_PORT:-3061}
source "$ROOT/scripts/firebird-server.sh"
firebird_server_start >/dev/null || exit 1
WORKERS=()
cleanup() {
  local p
  for p in "${WORKERS[@]}"; do kill -KILL "$p" 2>/dev/null; done
  firebird_server_stop
}
trap cleanup EXIT

# Journals, logs and databases of the run (SOAK_DIR to keep them elsewhere).
BASE=${SOAK_DIR:-$BUILD/soak}
rm -rf "$BASE"
mkdir -p "$BASE"

# A fresh demo database on the server for one scenario, with the definitions the
# workstations export and the parameter store in database mode.
prepare() {
  RUN=$BASE/$1
  mkdir -p "$RUN/config"
  chmod 777 "$RUN"
  export XDG_CONFIG_HOME=$RUN/config
  DB=$RUN/soak.fdb
  DBNAME=localhost/$FB_PORT:$DB
  {
    "$VAREN" demo-db "$DB" --weighings 300 --days 20 &&
      "$VAREN" register "$DBNAME" --password - <<<"$FB_PASS" &&
      "$VAREN" definition create-detail &&
      "$VAREN" definition import "$ROOT/demo/DEMO_EXPORT.sql" &&
      "$VAREN" entete &&
      sql "UPDATE OR INSERT INTO LICENCE (LICECODE, LICELIBE, LICEENRG) VALUES (1, 'MODE_GESTION_INI', 'P')
           MATCHING (LICECODE); COMMIT;" &&
      "$VAREN" param update-model
  } >"$RUN/prepare.log" 2>&1 || { echo "soak.sh: could not prepare the database:"; cat "$RUN/prepare.log"; return 1; }
}

sql() {
  echo "$1" | env -u FIREBIRD isql-fb -q -user SYSDBA -password "$FB_PASS" "$DBNAME"
}

# Workstation N for S seconds in the background, with more options.
workstation() {
  local n=$1 s=$2
  shift 2
  "$WORKER" work "$RUN" "$n" "$s" "$@" >>"$RUN/ws-$n.log" 2>&1 &
  WORKERS+=($!)
  LAST=$!
}

wait_all() {
  local p rc=0
  for p in "${WORKERS[@]}"; do
    wait "$p" || rc=1
  done
  WORKERS=()
  return $rc
}

# Inspection station N (libHalvane's forms under random touches) for S seconds.
station() {
  local n=$1 s=$2
  shift 2
  "$WORKER" station "$RUN" "$n" "$s" "$@" >>"$RUN/ws-$n.log" 2>&1 &
  WORKERS+=($!)
  STATION_PIDS+=($!)
  LAST=$!
}
STATION_PIDS=()

# Waits until workstation N stops at its pause point (at most 60 s).
wait_paused() {
  local i
  for i in $(seq 600); do
    [ -f "$RUN/ws-$1.paused" ] && return 0
    sleep 0.1
  done
  echo "workstation $1 never reached its pause point"
  return 1
}

kill_now() {
  kill -KILL "$1"
  wait "$1" 2>/dev/null
  local p rest=()
  for p in "${WORKERS[@]}"; do [ "$p" = "$1" ] || rest+=("$p"); done
  WORKERS=("${rest[@]}")
  echo "fault: workstation (pid $1) killed with SIGKILL $2"
}

check() {
  # The reference exports' progress goes to a log.
  "$WORKER" check "$RUN" "$@" 2>>"$RUN/check.log"
}

scenario_soak() {
  local n
  for n in $(seq "$WORKSTATIONS"); do workstation "$n" "$SECONDS_RUN"; done
  for n in $(seq "$STATIONS"); do station $((WORKSTATIONS + n)) "$SECONDS_RUN"; done
  wait_all || echo "a workstation ended badly (see $RUN/ws-*.log)"
  check
}

# Workstations and inspection stations half and half through the server, with kills of a
# random one at intervals (each replaced by a new one of its kind under a new number, so
# that the journals keep the killed one's doubt) and the server restarted once halfway;
# then one station alone on a carcass, the check, and a loss planted on that carcass that
# the checker must report.
scenario_mixed() {
  local total=$MIXED_WORKSTATIONS half n next start now restarted=0 last_kill
  half=$((total / 2))
  [ "$half" -ge 1 ] || { echo "mixed needs at least 2 workstations"; return 1; }
  for n in $(seq "$half"); do workstation "$n" "$SECONDS_RUN"; done
  for n in $(seq $((half + 1)) "$total"); do station "$n" "$SECONDS_RUN"; done
  next=$((total + 1))
  start=$(date +%s)
  last_kill=$start
  while :; do
    now=$(date +%s)
    [ $((now - start)) -lt $((SECONDS_RUN - 3)) ] || break
    if [ "$restarted" = 0 ] && [ $((now - start)) -ge $((SECONDS_RUN / 2)) ]; then
      firebird_server_stop
      echo "fault: server stopped in the middle of calls ($((now - start)) s)"
      sleep 2
      firebird_server_start >/dev/null || return 1
      echo "fault: server started again"
      restarted=1
    fi
    if [ $((now - last_kill)) -ge "$KILL_EVERY" ] && [ "$next" -le 99 ]; then
      local victim=${WORKERS[$((RANDOM % ${#WORKERS[@]}))]} kind=workstation p
      for p in "${STATION_PIDS[@]}"; do [ "$p" = "$victim" ] && kind=station; done
      kill_now "$victim" "(a $kind, $((now - start)) s)"
      "$kind" "$next" $((SECONDS_RUN - (now - start)))
      next=$((next + 1))
      last_kill=$now
    fi
    sleep 1
  done
  wait_all || echo "a workstation ended badly (see $RUN/ws-*.log)"
  # The last word on carcass 1 of the stations, so that the planted loss has a known state to differ from.
  station "$next" 3 --carcass 1
  wait_all || return 1
  check --allow model-duplicate || return 1
  sql "INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, ANIM_NO_IDENT, ORGA_CODE,
         LESI_CODE, CARLE_N_ORDRE, POSTE_NUMERO) VALUES ('B', 90005, '15-JAN-2026', 'FR', 'FRSOAK000005', 'X', 'Y',
         (SELECT COALESCE(MAX(CARLE_N_ORDRE), 0) + 1 FROM CARCASSE_LESIONS WHERE ENTREE_TUERIE = 90005), 'S99');
       COMMIT;" >/dev/null || return 1
  echo "fault: a lesion row added behind the stations' back"
  local out
  out=$(check --allow model-duplicate)
  echo "$out" | grep -E "^LOST|finding"
  if ! grep -q "^LOST: station carcass 5 holds .*lesion/S99/X/Y" <<<"$out"; then
    echo "the checker missed the row added behind the stations' back"
    return 1
  fi
}

# Killed at a random moment of a loop that does nothing but that call; another workstation
# then does the same work and must succeed.
scenario_kill_loop() {
  local mix=$1
  workstation 1 600 --mix "$mix"
  sleep 3
  kill_now "$LAST" "in the middle of $mix"
  workstation 2 4 --mix "$mix"
  wait_all || return 1
  check
}

scenario_kill-export() { scenario_kill_loop detail,script; }
scenario_kill-ligne() { scenario_kill_loop ligne; }

# Killed holding the model update's lock; the next update must get it once the server
# sees the connection gone.
scenario_kill-maj() {
  workstation 1 600 --mix maj --pause maj
  wait_paused 1 || return 1
  local victim=$LAST
  kill_now "$victim" "while its model update holds INI_CONFIG_LOCK"
  # The dead process had two connections (the lock's and the store's); the next update
  # starts once the server has dropped both.
  local i
  for i in $(seq 100); do
    sql "SELECT 'LEFT', COUNT(*) FROM MON\$ATTACHMENTS WHERE MON\$REMOTE_PID = $victim;" | grep -q "LEFT *0" && break
    sleep 0.1
  done
  workstation 2 5 --mix maj
  wait_all || return 1
  if ! grep -q "^maj$" "$RUN/ws-2.journal"; then
    echo "the next model update never got the lock"
    return 1
  fi
  check --allow model-duplicate
}

# Killed between a lesion insert and its retaining commit, while others inspect the same
# carcasses: the row must not be there, the rest as journaled.
scenario_kill-insert() {
  workstation 1 600 --mix lesion --pause insert
  workstation 2 6 --mix lesion,incident
  wait_paused 1 || return 1
  kill_now "${WORKERS[0]}" "between a lesion insert and its commit"
  wait_all || return 1
  check
}

# The server stopped in the middle of calls, then started again.
scenario_server-restart() {
  local n
  for n in 1 2 3 4; do workstation "$n" 14; done
  sleep 4
  firebird_server_stop
  echo "fault: server stopped in the middle of calls"
  sleep 2
  firebird_server_start >/dev/null || return 1
  echo "fault: server started again"
  wait_all || return 1
  check --expect-error connection --allow model-duplicate
}

scenario_full-disk() {
  workstation 1 3 --mix detail --output /dev/full
  wait_all || return 1
  echo "fault: exports into /dev/full"
  check --allow file --expect-error file
}

scenario_readonly-folder() {
  local ro=$RUN/readonly
  mkdir -p "$ro"
  if [ "$(id -u)" -eq 0 ]; then
    # root writes through permissions: a read-only file system of the worker's own.
    unshare -m sh -c 'mount -t tmpfs -o ro tmpfs "$1" && shift && exec "$@"' sh "$ro" \
      "$WORKER" work "$RUN" 1 3 --mix detail --output "$ro/out.csv" >>"$RUN/ws-1.log" 2>&1 || return 1
  else
    chmod 555 "$ro"
    workstation 1 3 --mix detail --output "$ro/out.csv"
    wait_all || return 1
  fi
  echo "fault: exports into a read-only folder"
  check --allow file --expect-error file
}

# The database made read-only (the server runs as root, to which file modes mean
# nothing: Firebird's own read-only mode).
scenario_readonly-database() {
  gfix_mode read_only || return 1
  echo "fault: database made read-only"
  workstation 1 4 --mix lesion,param,corres,detail
  wait_all || return 1
  gfix_mode read_write || return 1
  check --allow readonly --expect-error readonly
}

# The checker itself: a row no workstation wrote and a setting changed behind their back
# must both be reported.
scenario_checker-detects-loss() {
  workstation 1 5 --mix lesion,param
  wait_all || return 1
  sql "INSERT INTO CARCASSE_LESIONS (ESPECE_CODE, ENTREE_TUERIE, ENTREE_DATE, ANIM_PAYS, ANIM_NO_IDENT, ORGA_CODE,
         LESI_CODE, CARLE_N_ORDRE, POSTE_NUMERO) VALUES ('B', 90001, '15-JAN-2026', 'FR', 'FRSOAK000001', 'X', 'Y', 99, 'W9');
       UPDATE INI_CONFIG SET CHAMP_VALEUR = 'altered' WHERE FICHIER = 'SOAKTEST' AND SESSION = 'SOAK' ROWS 1;
       COMMIT;" >/dev/null || return 1
  echo "fault: a lesion row and a setting changed behind the workstations' back"
  local out
  out=$(check)
  echo "$out"
  if ! grep -q "^LOST: lesion 1 W9 X/Y: 1 row(s) no journal wrote" <<<"$out" ||
     ! grep -q "^LOST: setting .* is altered" <<<"$out"; then
    echo "the checker missed what was changed"
    return 1
  fi
}

gfix_mode() {
  env -u FIREBIRD gfix -mode "$1" -user SYSDBA -password "$FB_PASS" "$DBNAME"
}

rc=0
for s in "${SCENARIOS[@]}"; do
  if ! declare -F "scenario_$s" >/dev/null; then
    echo "soak.sh: no scenario $s" >&2
    rc=2
    continue
  fi
  case "$s" in
    soak) echo "== $s ($WORKSTATIONS workstations, $STATIONS inspection stations, $SECONDS_RUN s)" ;;
    mixed) echo "== $s ($MIXED_WORKSTATIONS workstations, half inspection stations, $SECONDS_RUN s, a kill every $KILL_EVERY s)" ;;
    *) echo "== $s" ;;
  esac
  start=$(date +%s)
  if prepare "$s" && "scenario_$s"; then
    echo "== $s: passed ($(($(date +%s) - start)) s)"
  else
    echo "== $s: FAILED (journals and logs in $RUN)"
    rc=1
  fi
done
exit $rc
