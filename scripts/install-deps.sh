#!/bin/bash
# Installs the Debian packages the build, the demo and the tests need.
# Idempotent: does nothing when every package is already installed; waits for
# another apt process instead of failing on its lock.
# Fonts: Liberation (metric-compatible with Arial, Times New Roman, Courier
# New; its first version, fonts-liberation, also ships Liberation Sans Narrow
# for Arial Narrow) and DejaVu draw Latin, Cyrillic and Greek; WenQuanYi Micro Hei (1.6 MB)
# draws Chinese, Japanese and Korean text. dpkg-dev (dpkg-shlibdeps) builds
# the Debian package, man-db lets the package test read its manual pages.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  firebird3.0-server firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  cups-daemon cups-client libcups2-dev
  libcairo2-dev libpango1.0-dev libjpeg62-turbo-dev libzint-dev libpugixml-dev zlib1g-dev
  nlohmann-json3-dev fonts-liberation fonts-liberation2 fonts-dejavu-core fonts-wqy-microhei
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils qpdf zbar-tools file
  dpkg-dev man-db
)
if [ "${PELPRINT_WITH_CLANG:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
  exit 0
fi
sudo_cmd=()
[ "$(id -u)" = 0 ] || sudo_cmd=(sudo)
echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
