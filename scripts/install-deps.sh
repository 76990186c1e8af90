#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test, fuzz and benchmark.
# Idempotent: returns quickly when everything is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libpoco-dev
  nlohmann-json3-dev
  libusb-1.0-0-dev
  libssl-dev openssl
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-serialport-dev libqt6serialport6 qt6-l10n-tools
  qt6-translations-l10n
  libgl-dev
  libavahi-compat-libdnssd-dev avahi-daemon dbus-daemon iproute2 util-linux
  googletest libgtest-dev libgmock-dev
  libbenchmark-dev
  clang libclang-rt-14-dev
  # The house style of the C++ sources: the test source_format holds them to .clang-format.
  clang-format
  xvfb fonts-dejavu-core
  # Japanese glyphs: the viewer's Japanese texts (its pictures and the offscreen layout tests) in a real font.
  fonts-ipafont-gothic
  locales
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Number texts must not follow the process locale: the tests switch to a comma-decimal one to show it.
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  ensure_test_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_test_locale
