# A Firebird server for the duration of the tests, started directly (no systemd) on a
# loopback port and stopped by its process id. Sourced by varen.sh.
FB_PORT=${FB_PORT:-3051}
FB_PASS=${FB_PASS:-masterkey}
FB_PID=

firebird_server_start() {
  local as_root=""
  [ "$(id -u)" -eq 0 ] || as_root=sudo
  local log="${FB_LOG:-/tmp/varen-firebird-$FB_PORT.log}"
  # A server left over from an interrupted run would hold the port and the security database.
  if [ -f "/tmp/varen-firebird-$FB_PORT.pid" ]; then
    $as_root kill -KILL "$(cat "/tmp/varen-firebird-$FB_PORT.pid")" 2>/dev/null || true
    rm -f "/tmp/varen-firebird-$FB_PORT.pid"
  fi
  # The security database is set through the embedded engine, before the server runs.
  echo "create or alter user SYSDBA password '$FB_PASS' using plugin Srp; commit;" \
    | env -u FIREBIRD $as_root isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb >/dev/null
  env -u FIREBIRD $as_root /usr/sbin/firebird -p "$FB_PORT" </dev/null >"$log" 2>&1 &
  FB_PID=$!
  echo "$FB_PID" >"/tmp/varen-firebird-$FB_PORT.pid"
  local i
  for i in $(seq 100); do
    if env -u FIREBIRD fbsvcmgr "localhost/$FB_PORT:service_mgr" -user SYSDBA -password "$FB_PASS" \
         info_server_version >/dev/null 2>&1; then
      echo "Firebird server ready on localhost/$FB_PORT (pid $FB_PID)"
      return 0
    fi
    sleep 0.1
  done
  echo "Firebird server did not start; its output:" >&2
  cat "$log" >&2
  return 1
}

firebird_server_stop() {
  [ -n "$FB_PID" ] || return 0
  local as_root=""
  [ "$(id -u)" -eq 0 ] || as_root=sudo
  $as_root kill -TERM "$FB_PID" 2>/dev/null || true
  local i
  for i in $(seq 50); do
    kill -0 "$FB_PID" 2>/dev/null || break
    sleep 0.1
  done
  # It sometimes ignores SIGTERM.
  kill -0 "$FB_PID" 2>/dev/null && $as_root kill -KILL "$FB_PID" 2>/dev/null
  wait "$FB_PID" 2>/dev/null || true
  rm -f "/tmp/varen-firebird-$FB_PORT.pid"
  FB_PID=
}
