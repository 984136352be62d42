#!/bin/sh
# Configures and builds into build/ (or $ARANEA_BUILD_DIR); $ARANEA_CMAKE_ARGS adds options.
set -eu
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ARANEA_BUILD_DIR:-$ROOT/build}"
JOBS="${ARANEA_JOBS:-$(nproc)}"
# shellcheck disable=SC2086
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE="${ARANEA_BUILD_TYPE:-RelWithDebInfo}" ${ARANEA_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD" -j "$JOBS"
