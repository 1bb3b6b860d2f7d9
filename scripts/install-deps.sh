#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # command line: JSON output (header-only)
  nlohmann-json3-dev
  # engine
  libicu-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  unixodbc unixodbc-dev tdsodbc libsqliteodbc
  # tests: SQLite files for the ODBC driver tests
  libsqlite3-dev
  # tests: the TDS responder that stands in for MS SQL Server
  python3
  # window
  qt6-base-dev qt6-base-dev-tools libgl-dev xvfb xauth x11-apps imagemagick
  fonts-dejavu-core
  # packaging and docs
  dpkg-dev file man-db groff-base desktop-file-utils x11-utils
)

# firebird3.0-server asks no questions when non-interactive, but its postinst
# tries to start a service; with no init system that is harmless.
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${packages[@]}"
