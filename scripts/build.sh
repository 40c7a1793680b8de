#!/usr/bin/env bash
# Builds one configuration.
#   scripts/build.sh app      -> build/app      (RelWithDebInfo, the programs)
#   scripts/build.sh test     -> build/test     (clang, ASan + UBSan, tests and fuzz targets)
#   scripts/build.sh release  -> build/release  (Release, benchmarks)
#   scripts/build.sh fuzz     -> build/test     (only the fuzz targets of the test build)
#   scripts/build.sh tsan     -> build/tsan     (gcc, ThreadSanitizer, tests; by hand, not in CI)
#   scripts/build.sh KIND TARGET...             (only those targets of the configuration)
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-app}"
shift || true
# LUMO_BUILD_JOBS limits the parallel compiles (default: every core).
jobs="${LUMO_BUILD_JOBS:-$(nproc)}"
# The test build serves the unit tests and the fuzz targets with one compile:
# clang with AddressSanitizer and UndefinedBehaviorSanitizer, libFuzzer's
# coverage on the engine libraries, unity batches, lld (docs/DECISIONS.md).
# For measuring other choices: LUMO_TEST_OPT (the compile flags, default
# "-g1 -O0"), LUMO_UNITY_BATCH (files a batch, default 32) and
# LUMO_BUILD_DIR_NAME (the folder below build/, default the kind).
test_opt="${LUMO_TEST_OPT:--g1 -O0}"
test_args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="$test_opt" -DCMAKE_CXX_FLAGS_DEBUG="$test_opt"
  -DLUMO_SANITIZE=ON -DLUMO_BUILD_TESTS=ON -DLUMO_BUILD_FUZZ=ON -DLUMO_LLD=ON
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE="${LUMO_UNITY_BATCH:-32}")
target=()
case "$kind" in
  app)     args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_BUILD_TESTS=OFF) ;;
  test)    args=("${test_args[@]}") ;;
  release) args=(-DCMAKE_BUILD_TYPE=Release -DLUMO_BUILD_TESTS=OFF -DLUMO_BUILD_BENCH=ON) ;;
  # Only the fuzz targets, in the test build's folder.
  fuzz)    args=("${test_args[@]}"); kind=test; target=(--target lumo_fuzz_targets) ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMO_TSAN=ON -DLUMO_BUILD_TESTS=ON) ;;
  *) echo "usage: $0 app|test|release|fuzz|tsan [TARGET...]" >&2; exit 2 ;;
esac
[ $# -gt 0 ] && target=(--target "$@")
cmake -S . -B "build/${LUMO_BUILD_DIR_NAME:-$kind}" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/${LUMO_BUILD_DIR_NAME:-$kind}" -j "$jobs" "${target[@]}"
