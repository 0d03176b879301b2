#!/usr/bin/env bash
# Installs what the program needs to build and run and is missing (nothing the
# tests alone need: scripts/setup-debian.sh run), builds the program in release
# mode, prepares its working directory (build/release/run: logs/, record/, the
# translation file and the synthetic receiver driver when no other driver is
# there) and starts it. The build is configured without the tests and with the
# benchmarks, which build the synthetic receiver (one of the tests' fixtures)
# without them; only what the program runs is built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TARNX_RELEASE_BUILD:-$root/build/release}

bash "$root/scripts/setup-debian.sh" run
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNX_TESTS=OFF -DTARNX_BENCH=ON
cmake --build "$build" --target tarnx translations Synthetic

run="$build/run"
mkdir -p "$run/logs" "$run/record" "$run/conf" "$run/db"
# The synthetic receiver stands in when no real driver is there (not its test variants).
if ! ls "$run"/EXTSDR_*.dll >/dev/null 2>&1 && [ -e "$build/fixtures/EXTSDR_Synthetic.dll" ]; then
  cp "$build/fixtures/EXTSDR_Synthetic.dll" "$run/"
fi
cd "$run"
exec ./tarnx "$@"
