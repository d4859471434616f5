#!/usr/bin/env bash
# Runs the whole-job benchmark on a large file made for it: a copy of SOURCE whose data pages
# are cloned until the file holds SIZE_MB megabytes. The file is made in a temporary folder
# and deleted afterwards; further arguments go to bench_whole_job (--keep PATH, --echo).
# A size of xN makes the file of N copies of SOURCE's user tables instead (bench_make_large_file
# --copies N): x10 of bench-100k.mdb is 514 MB, 990,650 orders with memos, 50,000 customers.
#   bench/app/large-file-job.sh BUILD_DIR SOURCE GENERATION(3|4) [SIZE_MB|xN] [ARGS...]
set -euo pipefail
build=$1
source_file=$2
generation=$3
size_mb=${4:-500}
shift $(($# < 4 ? $# : 4))

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
if [[ $size_mb == x* ]]; then
  "$build/bench/reader/bench_make_large_file" "$source_file" "$generation" "$tmp/large.mdb" --copies "${size_mb#x}"
else
  "$build/bench/reader/bench_make_large_file" "$source_file" "$generation" "$tmp/large.mdb" "$size_mb"
fi
"$build/bench/app/bench_whole_job" "$tmp/large.mdb" "$@"
