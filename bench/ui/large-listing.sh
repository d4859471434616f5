#!/usr/bin/env bash
# Runs the listing benchmark on a large file made for it: a copy of SOURCE whose data pages are
# cloned until the file holds SIZE_MB megabytes (110 MB of bench-100k.mdb holds about a million
# Orders rows). The file is made in a temporary folder and deleted afterwards. Prints what
# bench_listing prints, its peak_rss_mb and ratio among them.
#   bench/ui/large-listing.sh BUILD_DIR SOURCE GENERATION(3|4) [SIZE_MB [TABLE]]
set -euo pipefail
build=$1
source_file=$2
generation=$3
size_mb=${4:-110}
table=${5:-Orders}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$build/bench/reader/bench_make_large_file" "$source_file" "$generation" "$tmp/large.mdb" "$size_mb"
"$build/bench/ui/bench_listing" "$tmp/large.mdb" "$table"
