#!/usr/bin/env bash
# Configures and builds into build/ (extra arguments go to CMake).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null

# A compile of the layout code takes up to 2 GB (the property table nearly
# 4 GB), so one job per core, as Ninja would start, runs a many-core machine
# out of memory and the kernel kills compilers mid-build. The job count
# follows the memory as well as the cores; ZELVAR_BUILD_JOBS overrides it.
jobs="${ZELVAR_BUILD_JOBS:-}"
if [ -z "$jobs" ]; then
  jobs=$(nproc)
  avail_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
  limit=$(cat /sys/fs/cgroup/memory.max 2>/dev/null || true)
  if [[ "$limit" =~ ^[0-9]+$ ]] && { [ -z "$avail_kb" ] || [ $((limit / 1024)) -lt "$avail_kb" ]; }; then
    avail_kb=$((limit / 1024))
  fi
  if [[ "$avail_kb" =~ ^[0-9]+$ ]]; then
    by_memory=$((avail_kb / (2560 * 1024)))
    [ "$by_memory" -ge 1 ] || by_memory=1
    [ "$by_memory" -ge "$jobs" ] || jobs=$by_memory
  fi
fi
cmake --build build -j "$jobs"
