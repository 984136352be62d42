#!/bin/sh
# Configures and builds into build/ (or $ARANEA_BUILD_DIR).
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ARANEA_BUILD_DIR:-$ROOT/build}"
JOBS="${ARANEA_JOBS:-$(nproc)}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${ARANEA_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
