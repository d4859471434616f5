#!/usr/bin/env bash
# Runs the whole-job benchmark on a large file made for it: a copy of SOURCE whose data pages
# are cloned until the file holds SIZE_MB megabytes. The file is made in a temporary folder
# and deleted afterwards; further arguments go to bench_whole_job (--keep PATH, --echo).
#   bench/app/large-file-job.sh BUILD_DIR SOURCE GENERATION(3|4) [SIZE_MB] [ARGS...]
set -euo pipefail
build=$1
source_file=$2
generation=$3
size_mb=${4:-500}
shift $(($# < 4 ? $# : 4))

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$build/bench/reader/bench_make_large_file" "$source_file" "$generation" "$tmp/large.mdb" "$size_mb"
"$build/bench/app/bench_whole_job" "$tmp/large.mdb" "$@"
