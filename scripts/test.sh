#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
cd build
# The conformance suites' one-line summaries first, so that CTest's own
# closing line stays the last word of the run.
ctest -R '^conformance\.' -V 2>/dev/null | sed -n 's/^[0-9]*: \([a-z0-9_]*: [0-9]* passed, [0-9]* failed.*\)$/\1/p' || true
# Tests labelled "slow" (hostile documents of minutes) run on their own: ctest -L slow.
ctest --output-on-failure -j"$(nproc)" -LE slow
