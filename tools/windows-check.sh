#!/usr/bin/env bash
# Cross-builds the plug-in and velun-host for 64-bit Windows with Debian's mingw-w64 and checks
# them under wine64 against a Linux build of the same sources.
#
# Usage: tools/windows-check.sh [BUILD_FOLDER]     (default: build-win in the source tree)
#
# Installs what it needs from Debian (and adds a deb-src entry for the main archive, to build
# libpng and libjpeg from Debian's source packages). Every wine run has a virtual display of its
# own and waits for wine to shut down. Exits 0 only when every check passed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build-win}" && cd "${1:-$root/build-win}" && pwd)"
started=$SECONDS

deps="$out/deps"
prefix="$deps/prefix"
# An existing Linux build (tools/test.sh passes its own) saves building the plug-in twice.
linux_build="${VELUN_LINUX_BUILD:-$out/linux}"
windows_build="$out/win64"
results="$out/compare"
toolchain="$root/tools/windows/mingw-w64-x86_64.cmake"
wine_run="$root/tools/windows/wine-run.sh"

export WINEPREFIX="$out/wine"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

step() { echo; echo "== $* ($(( SECONDS - started )) s)"; }

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

#==============================================================================
step "Packages"
"$root/tools/setup-deps.sh"

packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev xvfb xauth imagemagick python3)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Source packages need a deb-src entry; copy the one of the system's main archive.
if ! apt-cache showsrc libpng1.6 2> /dev/null | grep -q '^Package: libpng1.6'; then
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    entry="$(cat /etc/apt/sources.list.d/*.sources 2> /dev/null | awk -v cn="$codename" '
        BEGIN { RS = ""; FS = "\n" }
        {
            deb = 0; suite = 0; main = 0; uris = ""; signed = ""
            for (i = 1; i <= NF; ++i) {
                line = $i
                if (line ~ /^Types:/ && line ~ /[ \t]deb([ \t]|$)/) deb = 1
                if (line ~ /^Components:/ && line ~ /[ \t]main([ \t]|$)/) main = 1
                if (line ~ /^Suites:/) { n = split(line, w, /[ \t]+/); for (j = 2; j <= n; ++j) if (w[j] == cn) suite = 1 }
                if (line ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", line); uris = line }
                if (line ~ /^Signed-By:/) { sub(/^Signed-By:[ \t]*/, "", line); signed = line }
            }
            if (deb && suite && main && uris != "") {
                print "Types: deb-src"; print "URIs: " uris; print "Suites: " cn; print "Components: main"
                if (signed != "") print "Signed-By: " signed
                exit
            }
        }')"
    if [ -z "$entry" ]; then
        # One-line format.
        entry="$(grep -hE "^deb[[:space:]]" /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2> /dev/null \
                 | awk -v cn="$codename" '{ for (i = 2; i <= NF; ++i) if ($i == cn) { $1 = "deb-src"; print; exit } }')"
        [ -n "$entry" ] && echo "$entry" | "${as_root[@]}" tee /etc/apt/sources.list.d/velun-deb-src.list > /dev/null
    else
        echo "$entry" | "${as_root[@]}" tee /etc/apt/sources.list.d/velun-deb-src.sources > /dev/null
    fi
    if [ -z "$entry" ]; then
        echo "windows-check: found no apt entry for $codename main to add deb-src to" >&2
        exit 1
    fi
    echo "Added deb-src for $codename main"
    "${as_root[@]}" apt-get update -qq
fi

#==============================================================================
step "libjpeg and libpng for Windows, from Debian's source packages"
jpeg_version="$(apt-cache showsrc libjpeg-turbo | sed -n 's/^Version: //p' | head -1)"
png_version="$(apt-cache showsrc libpng1.6 | sed -n 's/^Version: //p' | head -1)"
stamp="libjpeg-turbo $jpeg_version, libpng1.6 $png_version, $(sha1sum "$toolchain" | cut -c1-12)"

if [ "$(cat "$prefix/built" 2> /dev/null)" != "$stamp" ]; then
    rm -rf "$deps"
    mkdir -p "$deps/src"
    (cd "$deps/src" && apt-get source -qq libjpeg-turbo libpng1.6 > "$deps/source.log" 2>&1) \
        || { tail -20 "$deps/source.log"; exit 1; }

    jpeg_src="$(find "$deps/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*')"
    png_src="$(find "$deps/src" -maxdepth 1 -type d -name 'libpng1.6-*')"

    # The static library only: no SIMD (it would need nasm, and only image decoding uses it), and
    # none of the command-line tools, which a full install would build.
    cmake -S "$jpeg_src" -B "$deps/jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=OFF > "$deps/jpeg.log" 2>&1 \
        && cmake --build "$deps/jpeg" --target jpeg-static >> "$deps/jpeg.log" 2>&1 \
        || { tail -30 "$deps/jpeg.log"; exit 1; }
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$deps/jpeg/libjpeg.a" "$prefix/lib/"
    cp "$deps/jpeg/jconfig.h" "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$prefix/include/"

    # The framework defines JPEG_INTERNALS, which needs the internal header, and includes jpeglib.h
    # inside a namespace of its own after <windows.h>: the boolean typedef must be declared there
    # too, not skipped because rpcndr.h has one at global scope.
    cp "$jpeg_src/jpegint.h" "$prefix/include/"
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
        "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" \
        || { echo "windows-check: jconfig.h has no unconditional boolean typedef" >&2; exit 1; }

    cmake -S "$png_src" -B "$deps/png" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF > "$deps/png.log" 2>&1 \
        && cmake --build "$deps/png" >> "$deps/png.log" 2>&1 \
        && cmake --install "$deps/png" >> "$deps/png.log" 2>&1 \
        || { tail -30 "$deps/png.log"; exit 1; }

    echo "$stamp" > "$prefix/built"
fi
echo "$stamp"

#==============================================================================
step "Wine folder"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$wine_run" wineboot --init > "$out/wineboot.log" 2>&1 || { tail -20 "$out/wineboot.log"; exit 1; }
fi
echo "$WINEPREFIX"

#==============================================================================
step "Linux build"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELUN_BUILD_TESTS=OFF > "$out/linux-configure.log" 2>&1 \
        || { tail -30 "$out/linux-configure.log"; exit 1; }
fi
cmake --build "$linux_build" --target VelunSynth_VST3 velun-host > "$out/linux-build.log" 2>&1 \
    || { grep -E "error|FAILED" "$out/linux-build.log" | head -30; exit 1; }

step "Windows build"
cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DVELUN_WINDOWS_DEPS="$prefix" -DVELUN_WINE_RUN="$wine_run" \
    -DCMAKE_BUILD_TYPE=Release -DVELUN_BUILD_TESTS=OFF > "$out/windows-configure.log" 2>&1 \
    || { tail -30 "$out/windows-configure.log"; exit 1; }
# Every target, the bench included, so that all of the sources are known to build for Windows.
cmake --build "$windows_build" > "$out/windows-build.log" 2>&1 \
    || { grep -E "error|FAILED" "$out/windows-build.log" | head -30; exit 1; }
echo "Build logs: $out/*-build.log"

#==============================================================================
module_folder() { sed -n 's/^VELUN_BUNDLE_MODULE_FOLDER:INTERNAL=//p' "$1/CMakeCache.txt"; }

linux_bundle="$linux_build/VelunSynth_artefacts/Release/VST3/VelunSynthV-3-1.vst3"
windows_bundle="$windows_build/VelunSynth_artefacts/Release/VST3/VelunSynthV-3-1.vst3"
windows_folder="$(module_folder "$windows_build")"
linux_folder="$(module_folder "$linux_build")"
# The framework's Windows hosting loads the module file inside the bundle, not the bundle folder.
windows_module="$windows_bundle/$windows_folder/VelunSynthV-3-1.vst3"
linux_host="$linux_build/tools/velun-host"
windows_host="$windows_build/tools/velun-host.exe"

rm -rf "$results"
mkdir -p "$results"
cd "$results"

passed=0
failed=0
pass() { echo "PASS: $*"; passed=$(( passed + 1 )); }
fail() { echo "FAIL: $*"; failed=$(( failed + 1 )); }

# A failing run is reported and leaves its output missing or short, which the checks then catch.
on_linux()   { "$linux_host" "$@" || echo "velun-host $1 failed on Linux ($?)" >&2; }
# Windows writes CRLF line ends; compare text without them.
on_windows() { { "$wine_run" "$windows_host" "$@" || echo "velun-host $1 failed under wine ($?)" >&2; } | tr -d '\r'; }

# The same file, bit for bit: reports the first difference otherwise.
same_files() {
    local what="$1" a="$2" b="$3"
    if [ -s "$a" ] && cmp "$a" "$b"; then
        pass "$what: identical ($(stat -c %s "$a") bytes)"
    else
        fail "$what: $a and $b differ"
    fi
}

#==============================================================================
step "The module file"
objdump_text="$(x86_64-w64-mingw32-objdump -p "$windows_module")"

exports="$(echo "$objdump_text" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
           | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')"
if [ "$exports" = "ExitDll GetPluginFactory InitDll " ]; then
    pass "the module exports exactly: $exports"
else
    fail "the module exports: ${exports:-nothing}"
fi

# Windows' own DLLs, as the framework and the compiler's import libraries use them.
windows_dlls=" advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 dwmapi dwrite dxgi gdi32 imm32 kernel32 msvcrt ntdll ole32 oleaut32 opengl32 rpcrt4 setupapi shcore shell32 shlwapi user32 uxtheme version winhttp wininet winmm winspool ws2_32 wsock32 "
check_imports() {
    local what="$1" file="$2" foreign=()
    local imports
    imports="$(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)"
    for dll in $imports; do
        local name="${dll%.dll}"
        name="${name%.drv}"
        if [[ "$windows_dlls" != *" $name "* ]] || [ ! -e "$WINEPREFIX/drive_c/windows/system32/$dll" ]; then
            foreign+=("$dll")
        fi
    done
    if [ -n "$imports" ] && [ ${#foreign[@]} -eq 0 ]; then
        pass "$what imports only Windows' own DLLs: $(echo $imports)"
    else
        fail "$what imports DLLs that are not Windows' own: ${foreign[*]:-none found}"
    fi
}
check_imports "the module" "$windows_module"
check_imports "velun-host.exe" "$windows_host"

if [ "$windows_folder" = "Contents/x86_64-win" ] && [ -s "$windows_bundle/$windows_folder/Factory.json" ]; then
    pass "the factory bank sits beside the module in $windows_folder"
else
    fail "no factory bank beside the module (module folder: ${windows_folder:-unknown})"
fi
same_files "Factory.json, written by the Windows build under wine and by the Linux build" \
    "$windows_bundle/$windows_folder/Factory.json" "$linux_bundle/$linux_folder/Factory.json"

#==============================================================================
step "Through velun-host: Linux and Windows under wine"

# The bundle line names each build's own path; everything else must agree.
on_linux info "$linux_bundle" | sed '/^Bundle: /d' > linux-info.txt
on_windows info "$windows_module" | sed '/^Bundle: /d' > windows-info.txt
same_files "parameter table ($(sed -n 's/^Parameters: //p' linux-info.txt))" windows-info.txt linux-info.txt

on_linux programs "$linux_bundle" > linux-programs.txt
on_windows programs "$windows_module" > windows-programs.txt
same_files "program list ($(sed -n 's/^Programs: //p' linux-programs.txt) programs)" windows-programs.txt linux-programs.txt

# A held A4: one track, 480 ticks a beat, note on at 0, off two beats later (1 s at 120 bpm).
printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x0d\x00\x90\x45\x64\x87\x40\x80\x45\x00\x00\xff\x2f\x00' > a4.mid

# Linux renders twice first: only a render that repeats itself can be compared bit for bit.
render_both() {
    local name="$1"
    shift
    on_linux render "$linux_bundle" --bits 32 --out "linux-$name.wav" "$@" > "linux-$name.log"
    on_linux render "$linux_bundle" --bits 32 --out "linux-$name-again.wav" "$@" > /dev/null
    same_files "rendered $name twice on Linux" "linux-$name-again.wav" "linux-$name.wav"
    on_windows render "$windows_module" --bits 32 --out "windows-$name.wav" "$@" > "windows-$name.log"
    same_files "rendered $name ($(sed -n 's/.*; peak /peak /p' "linux-$name.log"))" "windows-$name.wav" "linux-$name.wav"
}
# Programs without the noise oscillator, whose noise differs from run to run on either platform.
render_both a4-init --midi a4.mid
render_both phrase-program-7 --program 7

# The framework's chorus runs its LFO through the C library's sine, whose last bits differ between
# glibc and the Windows runtime; through the chorus the platforms agree only closely.
wav_difference() {
    python3 - "$1" "$2" <<'PY'
import struct, sys

def samples(path):
    data = open(path, "rb").read()
    i = 12
    while i + 8 <= len(data):
        chunk, size = data[i:i + 4], struct.unpack("<I", data[i + 4:i + 8])[0]
        if chunk == b"data":
            return struct.unpack("<%df" % (size // 4), data[i + 8:i + 8 + size])
        i += 8 + size + (size & 1)
    return ()

a, b = samples(sys.argv[1]), samples(sys.argv[2])
if not a or len(a) != len(b):
    print("unreadable 0 0")
else:
    differing = sum(1 for x, y in zip(a, b) if x != y)
    print("%d %d %.3g" % (len(a), differing, max(abs(x - y) for x, y in zip(a, b))))
PY
}
on_linux render "$linux_bundle" --bits 32 --midi a4.mid --program 3 --out linux-a4-program-3-chorus.wav > /dev/null
on_windows render "$windows_module" --bits 32 --midi a4.mid --program 3 --out windows-a4-program-3-chorus.wav > /dev/null
read -r total differing largest <<< "$(wav_difference windows-a4-program-3-chorus.wav linux-a4-program-3-chorus.wav)"
if [ "$total" != "unreadable" ] && awk -v d="$largest" 'BEGIN { exit !(d < 1e-6) }'; then
    pass "rendered a4-program-3-chorus: $differing of $total samples differ, by at most $largest"
else
    fail "rendered a4-program-3-chorus: $differing of $total samples differ, by at most $largest"
fi

# State: saved on each platform with a program and two parameters changed on top of it.
settings=(--program 5 --set "#401=@0.35" --set "#472=@0.25")
on_windows state-save "$windows_module" windows.state "${settings[@]}" > /dev/null
on_linux state-save "$linux_bundle" linux.state "${settings[@]}" > /dev/null

# What a state loads to, without the file's path and size in the first line.
loaded() { sed '1s/^Loaded [0-9]* bytes of state from .*; //'; }
on_linux state-load "$linux_bundle" windows.state --all | loaded > windows-state-on-linux.txt
on_windows state-load "$windows_module" windows.state --all | loaded > windows-state-on-windows.txt
on_linux state-load "$linux_bundle" linux.state --all | loaded > linux-state-on-linux.txt
on_windows state-load "$windows_module" linux.state --all | loaded > linux-state-on-windows.txt

changed="$(sed -n '1s/ of the plug-in.*//p' windows-state-on-linux.txt)"
if [ "${changed:-0}" -gt 2 ]; then
    pass "the Windows-saved state changes $changed parameters from their defaults"
else
    fail "the Windows-saved state changes ${changed:-no} parameters: the program or the settings did not reach it"
fi
same_files "Windows-saved state loaded on Linux and on Windows" windows-state-on-linux.txt windows-state-on-windows.txt
same_files "Windows-saved state and Linux-saved state, loaded on Linux" windows-state-on-linux.txt linux-state-on-linux.txt
same_files "Linux-saved state loaded on Windows and on Linux" linux-state-on-windows.txt linux-state-on-linux.txt

on_linux render "$linux_bundle" --bits 32 --state windows.state --out linux-from-windows-state.wav > /dev/null
on_windows render "$windows_module" --bits 32 --state windows.state --out windows-from-windows-state.wav > /dev/null
on_linux render "$linux_bundle" --bits 32 --state linux.state --out linux-from-linux-state.wav > /dev/null
same_files "phrase from the Windows-saved state, rendered on Windows and on Linux" \
    windows-from-windows-state.wav linux-from-windows-state.wav
same_files "phrase from the Windows-saved and from the Linux-saved state, rendered on Linux" \
    linux-from-windows-state.wav linux-from-linux-state.wav

#==============================================================================
step "The editor"
# Program 7, through a state saved on Linux; held long enough for the snapshot to wait for a still
# picture.
on_linux state-save "$linux_bundle" editor.state --program 7 > /dev/null
snapshot_args=(--state editor.state --hold 14)
xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/tools/windows/snapshot-editor.sh" "$out/editor-linux.png" \
    "$linux_host" editor "$linux_bundle" "${snapshot_args[@]}" > editor-linux.log 2>&1 || true
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c \
    'status=0; "$@" || status=$?; '"$wineserver"' -w || true; exit "$status"' editor \
    "$root/tools/windows/snapshot-editor.sh" "$out/editor-windows.png" \
    "$wine64" "$windows_host" editor "$windows_module" "${snapshot_args[@]}" > editor-windows.log 2>&1 || true

linux_shown="$(sed -n 's/^holding \([0-9]*x[0-9]*\) .*/\1/p' editor-linux.log)"
windows_shown="$(sed -n 's/^holding \([0-9]*x[0-9]*\) .*/\1/p' editor-windows.log)"
if [ -s "$out/editor-windows.png" ] && [ -n "$windows_shown" ] && [ "$windows_shown" = "$linux_shown" ]; then
    pass "the editor opened under wine at $windows_shown, as on Linux; snapshot $out/editor-windows.png"
else
    fail "the editor under wine: ${windows_shown:-not shown} (Linux: ${linux_shown:-not shown}); see $results/editor-windows.log"
fi

if [ -s "$out/editor-windows.png" ] && [ -s "$out/editor-linux.png" ]; then
    windows_colours="$(identify -format '%k' "$out/editor-windows.png")"
    linux_colours="$(identify -format '%k' "$out/editor-linux.png")"
    # Text is drawn by GDI on Windows and by FreeType on Linux, so only a part of the pixels differ.
    differing="$(compare -metric AE -fuzz 10% "$out/editor-windows.png" "$out/editor-linux.png" null: 2>&1 || true)"
    total="$(identify -format '%[fx:w*h]' "$out/editor-windows.png")"
    percent="$(awk -v d="$differing" -v t="$total" 'BEGIN { if (d ~ /^[0-9.e+]+$/ && t > 0) printf "%.1f", 100 * d / t; else print "n/a" }')"
    echo "colours: $windows_colours under wine, $linux_colours on Linux; pixels differing beyond 10%: $percent %"
    if [ "$windows_colours" -gt 1 ] || [ "$linux_colours" -le 1 ]; then
        pass "the Windows editor paints more than one colour ($windows_colours), or neither does"
    else
        fail "the Windows editor is a single colour while the Linux one has $linux_colours"
    fi
    if [ "$percent" != "n/a" ] && awk -v p="$percent" 'BEGIN { exit !(p <= 20) }'; then
        pass "the Windows and Linux editors differ in $percent % of their pixels"
    else
        fail "the Windows and Linux editors differ in $percent % of their pixels"
    fi
fi

#==============================================================================
echo
echo "Results: $results; snapshots: $out/editor-windows.png, $out/editor-linux.png"
echo "Run time: $(( SECONDS - started )) s"
echo "windows-check: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
