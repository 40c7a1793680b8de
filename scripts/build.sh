#!/usr/bin/env bash
# Builds one configuration.
#   scripts/build.sh app      -> build/app      (RelWithDebInfo, the programs)
#   scripts/build.sh test     -> build/test     (Debug, ASan + UBSan, tests)
#   scripts/build.sh release  -> build/release  (Release, benchmarks)
#   scripts/build.sh fuzz     -> build/fuzz     (clang, libFuzzer targets)
#   scripts/build.sh tsan     -> build/tsan     (gcc, ThreadSanitizer, tests; by hand, not in CI)
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-app}"
# LUMO_BUILD_JOBS limits the parallel compiles (default: every core).
jobs="${LUMO_BUILD_JOBS:-$(nproc)}"
case "$kind" in
  app)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_BUILD_TESTS=OFF) ;;
  # Line tables are what the sanitizers' reports need; full debug
  # information made the test build a tenth slower on two cores.
  test)    args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DLUMO_SANITIZE=ON
                 -DLUMO_BUILD_TESTS=ON) ;;
  release) args=(-DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCH=ON) ;;
  fuzz)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_FUZZ=ON
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_TSAN=ON -DLUMO_BUILD_TESTS=ON) ;;
  *) echo "usage: $0 app|test|release|fuzz|tsan" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -G Ninja "${args[@]}" >/dev/null
if [ "$kind" = fuzz ]; then
  # Only the fuzz targets: the programs themselves are not built with clang.
  cmake --build "build/$kind" -j "$jobs" --target lumo_fuzz_targets
else
  cmake --build "build/$kind" -j "$jobs"
fi
