#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tests"

"$root/tools/setup-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUN_BUILD_TESTS=ON
cmake --build "$build"

cd "$build"
# Editor tests need a display; everything else runs headless.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"

# The Windows x64 build of the same sources, cross-compiled and checked under wine against the
# Linux build above.
VELUN_LINUX_BUILD="$build" "$root/tools/windows-check.sh" "$root/build-win"
