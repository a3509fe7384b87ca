# Sourced by the trial scripts: enters the source folder and builds the
# programs they run in $BUILD (default: build).
cd "$(dirname "$0")/.."
export BUILD="${BUILD:-build}"
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target worklark worklark-check worklark-import worklark-export trials_folder fail_call >/dev/null
