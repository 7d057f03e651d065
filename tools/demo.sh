#!/usr/bin/env bash
# Builds what the demo needs (sfxpack, the stub, the setup stand-in and the
# exit-code reporter), makes a demo package with sfxpack and runs it under Wine.
# The package carries setupprobe (tests/uidriver/SetupProbe.cpp), a small
# setup program that writes down how it was started. The demo prints what
# the setup received, the exit code the package passed back and whether the
# temporary folder was removed. It ends with the package's exit code, which
# is the setup's: 0 (the setup reports success).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${SFX_BUILD_DIR:-$root/build}")"
demo="$build/demo"
wine_dir="$build/wine"
setup_exit=0

bash "$root/tools/bootstrap.sh" >/dev/null
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target sfxpack mingw-configure
cmake --build "$build/mingw" -j "$(nproc)" --target sfxstub setupprobe runreport

# The product folder: the setup program and a file of the product. sfxpack
# packs it itself.
rm -rf "$demo" && mkdir -p "$demo/payload"
cp "$build/mingw/bin/setupprobe.exe" "$demo/payload/setup.exe"
printf 'Demo product files\r\n' >"$demo/payload/readme.txt"

# Forward the stamped values in SetupValues.dat (-m) and put SetupParams in
# front of the package's own command line.
cat >"$demo/config.txt" <<'CFG'
[main]
ProductName=Demo Product
SetupFileName=setup.exe
SetupParams=/installdir "[ProgramFilesFolder]\Demo Product"
ForwardResourceDataFromSFX=1
CFG
echo "--- making DemoSetup.exe"
"$build/bin/sfxpack" build --stub "$build/mingw/bin/sfxstub.exe" --config "$demo/config.txt" \
    --from-dir "$demo/payload" -o "$demo/DemoSetup.exe" --stamp KVRID=DEMO-0001
echo "(see all of it with: $build/bin/sfxpack inspect $demo/DemoSetup.exe)"

"$root/tools/wine-env.sh" up "$wine_dir"
eval "$("$root/tools/wine-env.sh" env "$wine_dir")"
winpath() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }
# The Linux path of a C: path in the Wine prefix.
prefix_path() { local p="${1#[Cc]:}"; printf '%s/drive_c%s' "$WINEPREFIX" "${p//\\//}"; }
# The extraction folders (kvr*) in the prefix's temporary folders.
kvr_folders() {
    ls -d "$WINEPREFIX"/drive_c/users/*/Temp/kvr* \
        "$WINEPREFIX"/drive_c/users/*/AppData/Local/Temp/kvr* 2>/dev/null | sort || true
}
before="$(kvr_folders)"

# runreport prints the full 32-bit exit code (Wine hands Linux only its low
# 8 bits); it also hands setupprobe where to write its report and which code
# to end with.
report="$demo/run.txt" probe="$demo/setup-report.txt"
echo "--- running DemoSetup.exe /q under Wine"
"$root/tools/wine-run.sh" "$wine_dir" 120 "$build/mingw/bin/runreport.exe" --report "$(winpath "$report")" \
    --timeout 100000 --env "SFX_PROBE_REPORT=$(winpath "$probe")" --env "SFX_PROBE_EXIT=$setup_exit" \
    "$(winpath "$demo/DemoSetup.exe")" /q >"$demo/stub-output.txt" 2>&1 || true
code="$(tr -d '\r' <"$report" 2>/dev/null | sed -n 's/^exit //p')"
if [ -z "$code" ]; then
    echo "DemoSetup.exe did not finish:"; cat "$report" "$demo/stub-output.txt" 2>/dev/null
    exit 1
fi
if [ ! -f "$probe" ]; then
    printf 'The setup did not start; DemoSetup.exe exited with %d (0x%08X). It wrote:\n' "$code" "$code"
    cat "$demo/stub-output.txt"
    exit 1
fi

# setupprobe's report: KEY=VALUE lines, with \\ \r \n \t escaped.
field() { sed -n "s/^$1=//p" "$probe" | head -n 1; }
unescape() { printf '%b' "$1" | tr -d '\r'; }
program="$(unescape "$(sed -n 's/^arg=//p' "$probe" | head -n 1)")"
folder="${program%\\*}"
echo "The setup started in $(unescape "$(field workingFolder)") with the command line"
echo "  $(unescape "$(field commandLine)")"
echo "  (-m and the values file: ForwardResourceDataFromSFX=1; /installdir ...: SetupParams;"
echo "  /q: the package's own command line, passed on)"
if grep -q "^values=" "$probe"; then
    echo "It received the values file $(unescape "$(field valuesFile)"), holding:"
    unescape "$(field values)" | sed 's/^/  /'
else
    echo "It received no values (the values file was not readable: error $(field valuesError))."
fi
printf 'It exited with %d, and DemoSetup.exe passed that back: exit code %d (0x%08X).\n' \
    "$setup_exit" "$code" "$code"

left="$(comm -13 <(echo "$before") <(kvr_folders))"
if [ -e "$(prefix_path "$folder")" ] || [ -n "$left" ]; then
    echo "The temporary folder was not removed: ${left:-$folder}"
    exit 1
fi
echo "The temporary folder $folder was removed; no kvr* folder of this run is left in ${folder%\\*}."
[ "$code" = "$setup_exit" ] || { echo "The package did not pass the setup's exit code back."; exit 1; }
exit "$code"
