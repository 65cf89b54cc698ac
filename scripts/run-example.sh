#!/usr/bin/env bash
# Installs what is missing, builds, and converts the sample document.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build/prefix/bin/zelvar examples/hello.html -o hello.pdf
