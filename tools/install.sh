#!/usr/bin/env bash
# Builds the plug-in in Release, installs the bundle into ~/.vst3 and renders a short demo
# through the installed bundle.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

"$root/tools/setup-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUN_BUILD_TESTS=OFF
cmake --build "$build" --target VelunSynth_VST3 velun-host

bundle_name="VelunSynthV-3-1.vst3"
built="$build/VelunSynth_artefacts/Release/VST3/$bundle_name"
target_dir="$HOME/.vst3"
installed="$target_dir/$bundle_name"
# The module's folder inside the bundle depends on the platform and architecture; the build knows it.
module_dir="$(sed -n 's/^VELUN_BUNDLE_MODULE_FOLDER:INTERNAL=//p' "$build/CMakeCache.txt")"
if [ -z "$module_dir" ]; then
    echo "install.sh: the build in $build names no module folder" >&2
    exit 1
fi

mkdir -p "$target_dir"

# Keep an installed bank: it holds the user's own presets.
saved_bank=""
if [ -f "$installed/$module_dir/Factory.json" ]; then
    saved_bank="$(mktemp)"
    cp "$installed/$module_dir/Factory.json" "$saved_bank"
fi

# Replace the module but leave every other bank file of the user in place.
mkdir -p "$installed"
cp -R "$built/." "$installed/"

if [ -n "$saved_bank" ]; then
    cp "$saved_bank" "$installed/$module_dir/Factory.json"
    rm -f "$saved_bank"
fi

echo "Installed $installed"

# Program 3 of the factory bank is "Factory 3", the warm saw pad. The installed bank may be the
# user's own, so the host's summary line names the program that played.
demo="$root/demo.wav"
"$build/tools/velun-host" render "$installed" --out "$demo" --rate 48000 --block 512 --program 3
echo "Rendered $demo"
