#!/bin/sh
# Installs the Debian packages the build, the tests and the services need.
# Idempotent: asks apt only for what is missing and updates its lists only then.
set -eu

PACKAGES="
cmake g++ make pkg-config git
libsdl2-dev libsdl2-mixer-dev libglew-dev libgl-dev libgl1-mesa-dri libegl1
libimgui-dev fonts-dejavu-core
libbullet-dev librecast-dev libglm-dev
libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev
libsqlite3-dev libpq-dev postgresql libmicrohttpd-dev libssl-dev wrk
libenet-dev libstb-dev
libgtest-dev libgmock-dev libbenchmark-dev
xvfb xauth chromium
libflatbuffers-dev flatbuffers-compiler libhiredis-dev redis-server
libvorbis-dev zlib1g-dev libutf8proc-dev libicu-dev libgnutls28-dev openssl
libfreetype-dev libharfbuzz-dev libfribidi-dev
fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji fonts-noto-extra
glslang-tools iproute2 nftables vde2
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    exit 0
fi

echo "setup: installing$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
