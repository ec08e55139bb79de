# Installs the Debian packages the project needs, only those missing.
# Sourced by varen.sh: install_packages build [test]

_varen_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

_varen_apt() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  # qt6-translations-l10n: Qt's own dialogs and buttons in French; libqscintilla2-qt6-dev:
  # the expression editor's code editing.
  local want=(cmake ninja-build g++ pkg-config qt6-base-dev firebird-dev libfbclient2
              firebird3.0-server-core unixodbc-dev unixodbc libsqliteodbc qt6-translations-l10n
              libqscintilla2-qt6-dev)
  local kind
  for kind in "$@"; do
    case "$kind" in
      format) want+=(clang-format-14) ;;
      # The benchmarks compare with Lua 5.4 and with isql-fb.
      bench) want+=(libbenchmark-dev liblua5.4-dev firebird3.0-utils) ;;
      # xvfb, xdotool, x11-utils, imagemagick: the windows driven on a real X display.
      # groff-base: the manual page is checked for warnings.
      test) want+=(groff-base libgtest-dev libgmock-dev libbenchmark-dev firebird3.0-server firebird3.0-utils clang libclang-rt-14-dev liblua5.4-dev
                   xvfb xdotool x11-utils imagemagick) ;;
    esac
  done
  local missing
  missing=$(_varen_missing "${want[@]}")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  export DEBIAN_FRONTEND=noninteractive
  # The server package asks for a SYSDBA password; the test script sets its own anyway.
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password masterkey" \
    | _varen_apt debconf-set-selections
  _varen_apt apt-get update -qq
  # shellcheck disable=SC2086
  _varen_apt apt-get install -y -qq --no-install-recommends $missing >/dev/null
}
