#!/usr/bin/env bash
# The whole job (open, scan, save everything, close) of two builds of the program on one file,
# side by side: the runs alternate (old, new, old, new, ...), RUNS times each (default 3). Each
# run's times (cpu_s, the run's user and system time, is swayed less than the others by other
# programs on a busy machine) and peak memory (peak_rss_mb counts the pages of mapped files, the
# source file too in builds that map it; peak_anon_mb is the heap's, sampled); the repaired databases of the first runs compared
# through sqlite3 .dump; the medians; last `ratio: X` with X = new median save_s / old median.
# Ends with 1 when the dumps differ otherwise than the save's known changes.
#   bench/app/compare-job.sh OLD_BUILD NEW_BUILD FILE [RUNS]
# OLD_BUILD and NEW_BUILD are build folders holding src/app/kestrune; the runs are driven by
# NEW_BUILD's bench_whole_job (an older build may have no benchmark of its own). The databases
# and dumps go to a temporary folder (KEEP_DIR=PATH keeps them there instead): a large FILE's
# repaired database and dump take several times its size.
#
# The dumps are compared after a filter that takes out only what the save is known to write
# differently since the older build, each counted and shown by compare-dump.awk; every other
# line must be equal, in the same order. The file name (Rep_NAME.sqlite) and the page size are
# not part of a dump.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 OLD_BUILD NEW_BUILD FILE [RUNS]" >&2
  exit 2
fi
old_build=$(cd "$1" && pwd)
new_build=$(cd "$2" && pwd)
file=$3
runs=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
driver=$new_build/bench/app/bench_whole_job
for program in "$old_build/src/app/kestrune" "$new_build/src/app/kestrune" "$driver"; do
  [ -x "$program" ] || { echo "no such program: $program" >&2; exit 2; }
done
command -v sqlite3 > /dev/null || { echo "sqlite3 is needed to compare the databases" >&2; exit 2; }

if [ -n "${KEEP_DIR:-}" ]; then
  work=$KEEP_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/kestrune-compare.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { sed -n "s/^$1: //p" "$2"; }

for ((run = 1; run <= runs; ++run)); do
  for side in old new; do
    build=$old_build
    [ "$side" = new ] && build=$new_build
    keep=()
    [ "$run" = 1 ] && keep=(--keep "$work/$side.sqlite")
    if ! "$driver" "$file" --program "$build/src/app/kestrune" "${keep[@]}" > "$work/$side-$run.txt"; then
      echo "$side run $run did not complete:" >&2
      cat "$work/$side-$run.txt" >&2
      exit 1
    fi
    printf '%s run %d: save_s %s scan_s %s wall_s %s cpu_s %s peak_rss_mb %s peak_anon_mb %s\n' "$side" "$run" \
      "$(field save_s "$work/$side-$run.txt")" "$(field scan_s "$work/$side-$run.txt")" \
      "$(field wall_s "$work/$side-$run.txt")" "$(field cpu_s "$work/$side-$run.txt")" \
      "$(field peak_rss_mb "$work/$side-$run.txt")" \
      "$(field peak_anon_mb "$work/$side-$run.txt")"
  done
done
grep -h '^save: ' "$work/old-1.txt" | sed 's/^/old /'
grep -h '^save: ' "$work/new-1.txt" | sed 's/^/new /'

for side in old new; do
  sqlite3 "$work/$side.sqlite" .dump > "$work/$side.dump"
done
echo "dump lines: old $(wc -l < "$work/old.dump"), new $(wc -l < "$work/new.dump")"
differ=0
if cmp -s "$work/old.dump" "$work/new.dump"; then
  echo "dumps: identical"
else
  awk -f "$here/compare-dump.awk" "$work/old.dump" "$work/new.dump" || differ=1
fi

medians() { for ((run = 1; run <= runs; ++run)); do field "$2" "$work/$1-$run.txt"; done | median; }
for side in old new; do
  for name in save_s scan_s wall_s cpu_s peak_rss_mb peak_anon_mb; do
    echo "${side}_median_$name: $(medians "$side" "$name")"
  done
done
awk -v o="$(medians old save_s)" -v n="$(medians new save_s)" 'BEGIN { printf "ratio: %.3f\n", (o > 0 ? n / o : 0) }'
exit "$differ"
