#!/bin/sh
# Installs what the build needs when it is missing (Debian packages).
# Usage: scripts/setup.sh [extra-package ...]
set -e
need=""
command -v cmake >/dev/null 2>&1 || need="$need cmake"
command -v ninja >/dev/null 2>&1 || need="$need ninja-build"
command -v g++ >/dev/null 2>&1 || need="$need g++"
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev libgmock-dev"
[ -f /usr/include/benchmark/benchmark.h ] || need="$need libbenchmark-dev"
command -v clang-format >/dev/null 2>&1 || need="$need clang-format"
# The code library's JSON reader; LIRC's own tools read our lircd.conf in the tests.
[ -f /usr/include/nlohmann/json.hpp ] || need="$need nlohmann-json3-dev"
# The code database of `db` and `identify` (SQLite, embedded).
[ -f /usr/include/sqlite3.h ] || need="$need libsqlite3-dev"
# The LIRC plugin builds against liblirc-dev; its tests run lircd, irsend,
# mode2 and irw from lirc.
[ -f /usr/include/lirc/driver.h ] || need="$need liblirc-dev"
{ command -v irsimsend >/dev/null 2>&1 && [ -x /usr/sbin/lircd ]; } || need="$need lirc"
# The MQTT bridge builds against libmosquitto; its tests run mosquitto (the
# broker), mosquitto_sub and mosquitto_pub, and make their TLS certificate
# with openssl.
[ -f /usr/include/mosquitto.h ] || need="$need libmosquitto-dev"
command -v mosquitto >/dev/null 2>&1 || [ -x /usr/sbin/mosquitto ] || need="$need mosquitto"
command -v mosquitto_sub >/dev/null 2>&1 || need="$need mosquitto-clients"
command -v openssl >/dev/null 2>&1 || need="$need openssl"
# The installed tree's tests (pkg-config, man -l) and `make package` (CPack's
# dependency search, dpkg's tools, lintian's verdict).
command -v pkg-config >/dev/null 2>&1 || need="$need pkg-config"
command -v man >/dev/null 2>&1 || need="$need man-db"
command -v file >/dev/null 2>&1 || need="$need file"
command -v dpkg-shlibdeps >/dev/null 2>&1 || need="$need dpkg-dev"
command -v lintian >/dev/null 2>&1 || need="$need lintian"
# The JSON Schema checked by the standard's validator in the tests.
python3 -c 'import jsonschema' >/dev/null 2>&1 || need="$need python3-jsonschema"
# irlearner serve's HTTP server (cpp-httplib, Debian's library build); its
# browser tests run Debian's Chromium, driven by puppeteer-core from npm.
[ -f /usr/include/httplib.h ] || need="$need libcpp-httplib-dev"
command -v chromium >/dev/null 2>&1 || need="$need chromium"
command -v npm >/dev/null 2>&1 || need="$need npm"
for pkg in "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need="$need $pkg"
done
if [ -n "$need" ]; then
  echo "setup: installing$need" >&2
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need
fi
# The browser tests' one package, at the version the lock file holds; it
# downloads no browser of its own.
browser="$(dirname "$0")/../tests/web/browser"
if [ ! -f "$browser/node_modules/puppeteer-core/package.json" ]; then
  echo "setup: installing the browser tests' packages (npm ci in tests/web/browser)" >&2
  (cd "$browser" && npm ci --no-audit --no-fund --loglevel=error)
fi
