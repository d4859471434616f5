#!/usr/bin/env bash
# Runs the row benchmark on a large file made for it: a copy of SOURCE whose data
# pages are cloned until the file holds SIZE_MB megabytes. The file is made in a
# temporary folder and deleted afterwards.
#   bench/reader/large-file-bench.sh BUILD_DIR SOURCE GENERATION(3|4) [SIZE_MB]
set -euo pipefail
build=$1
source_file=$2
generation=$3
size_mb=${4:-300}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$build/bench/reader/bench_make_large_file" "$source_file" "$generation" "$tmp/large.mdb" "$size_mb"
"$build/bench/reader/bench_reader_rows" "$tmp/large.mdb" "$generation"
