#!/usr/bin/env bash
# Builds everything and runs the whole test suite against a private MariaDB server on loopback
# and a throw-away Secret Service keyring. Exits non-zero on any failure.
# VENDARA_BUILD_JOBS and VENDARA_TEST_JOBS bound the parallel jobs; VENDARA_CTEST_ARGS (say "-R cashier")
# narrows the run to some tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

bash "$root/scripts/setup.sh"

work="$(mktemp -d /tmp/vendara-test-run-XXXXXX)"
galera_starter=""
db_pid=""
cleanup() {
  [ -z "$galera_starter" ] || wait "$galera_starter" 2>/dev/null || true
  bash "$root/scripts/galera_cluster.sh" stop "$work/galera" >/dev/null 2>&1 || true
  if [ -n "$db_pid" ] && kill -0 "$db_pid" 2>/dev/null; then
    kill "$db_pid" 2>/dev/null || true
    wait "$db_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The three-node cluster takes half a minute to form: it starts while the build runs.
bash "$root/scripts/galera_cluster.sh" start "$work/galera" >"$work/galera.out" 2>&1 &
galera_starter=$!
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${VENDARA_BUILD_JOBS:-$(nproc)}"

# A free loopback port for this run.
port=""
for candidate in $(seq 33060 33160); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; break; fi
done
[ -n "$port" ] || { echo "test.sh: no free port for MariaDB" >&2; exit 1; }

mkdir -p "$work/mysql" "$work/home"
chmod 700 "$work/home"
mariadb-install-db --no-defaults --datadir="$work/mysql" --auth-root-authentication-method=normal \
  --user="$(id -un)" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; exit 1; }
mariadbd --no-defaults --datadir="$work/mysql" --socket="$work/mysql.sock" --port="$port" \
  --bind-address=127.0.0.1 --skip-name-resolve --character-set-server=utf8mb4 \
  --collation-server=utf8mb4_unicode_ci --user="$(id -un)" --max-connections=500 \
  >"$work/mariadb.log" 2>&1 &
db_pid=$!
for _ in $(seq 1 100); do
  mariadb-admin --no-defaults --socket="$work/mysql.sock" -uroot ping >/dev/null 2>&1 && break
  kill -0 "$db_pid" 2>/dev/null || { cat "$work/mariadb.log" >&2; exit 1; }
  sleep 0.2
done
test_password="vendara-$(date +%s)-$$"
mariadb --no-defaults --socket="$work/mysql.sock" -uroot <<SQL
CREATE USER 'vendara'@'127.0.0.1' IDENTIFIED BY '$test_password';
GRANT ALL PRIVILEGES ON *.* TO 'vendara'@'127.0.0.1' WITH GRANT OPTION;
FLUSH PRIVILEGES;
SQL

if ! wait "$galera_starter"; then
  echo "test.sh: the Galera cluster did not start" >&2; cat "$work/galera.out" >&2; exit 1
fi
galera_ports="$(tail -1 "$work/galera.out")"
mariadb --no-defaults -uroot -h127.0.0.1 -P"${galera_ports%%,*}" <<SQL
CREATE USER 'vendara'@'127.0.0.1' IDENTIFIED BY '$test_password';
GRANT ALL PRIVILEGES ON *.* TO 'vendara'@'127.0.0.1' WITH GRANT OPTION;
SQL
export VENDARA_TEST_GALERA_PORTS="$galera_ports"
export VENDARA_TEST_GALERA_DIR="$work/galera"

export VENDARA_TEST_MYSQL_HOST=127.0.0.1
export VENDARA_TEST_MYSQL_PORT="$port"
export VENDARA_TEST_MYSQL_USER=vendara
export VENDARA_TEST_MYSQL_PASSWORD="$test_password"
export VENDARA_TEST_KEYRING=1
export QT_QPA_PLATFORM=offscreen

# The credential-store tests talk to a real gnome-keyring inside a private D-Bus session.
HOME="$work/home" XDG_RUNTIME_DIR="$work/home" dbus-run-session -- bash -c '
  # An empty unlock password would make the daemon ask for one through a prompt window.
  printf "vendara-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  for _ in $(seq 1 50); do
    printf probe | secret-tool store --label=probe vendara-probe 1 >/dev/null 2>&1 && break
    sleep 0.1
  done
  secret-tool clear vendara-probe 1 >/dev/null 2>&1 || true
  ctest --test-dir "$0" --output-on-failure -j"${VENDARA_TEST_JOBS:-$(nproc)}" --timeout 900 ${VENDARA_CTEST_ARGS:-}
' "$build"
