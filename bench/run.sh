#!/usr/bin/env bash
# Measures velkin against `wc -l` of the same file (one pass over it, a tiny
# output: the floor for a tool that reads its whole input): wall time
# (hyperfine) and peak memory (GNU time), on a realistic legacy configuration
# and on a 50 MB pathological one. Then the cost of durability: a conversion
# that writes a new arena.conf beside `dd ... conv=fsync` copying the same file.
# Needs hyperfine and GNU time (Debian: hyperfine time).
# Usage: bench/run.sh [path/to/velkin]   (default: build/velkin)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
velkin=$(realpath "${1:-$here/../build/velkin}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# About 22 KB: 40 sections and 1,300 keys, CR LF, the sections velkin reads among them.
awk 'BEGIN {
  split("Misc Kill Flag Prize Periodic Territory King Soccer Notes", wanted, " ")
  for (s = 1; s <= 40; s++) {
    name = s <= 9 ? wanted[s] : "Section" s
    printf "[%s]\r\n", name
    for (k = 1; k <= 32; k++) printf "Setting%02d=%d\r\n", k, s * 100 + k
    if (name == "Flag") printf "FlagMode=1\r\nMaxFlags=4\r\nRandomFlags=1\r\n"
    if (name == "Notes") printf "MapName=bench\r\n"
    printf "; end of %s\r\n\r\n", name
  }
}' > realistic.cfg

# About 50 MB: a huge section before every section velkin asks for, and King
# missing, so that every lookup reads far and one reads everything.
awk 'BEGIN {
  split("Flag Prize Soccer Misc Periodic Territory Notes", wanted, " ")
  for (s = 1; s <= 7; s++) {
    printf "[Filler%d]\r\n", s
    for (k = 0; k < 230000; k++) printf "FillerKey%06d=some value %d\r\n", k, k
    printf "[%s]\r\n", wanted[s]
  }
  printf "MaxFlags=3\r\nBallCount=1\r\n"
}' > pathological.cfg

printf 'machine: %s, %s cores; %s\n' "$(uname -m)" "$(nproc)" "$(date -u +%Y-%m-%d)"
for input in realistic.cfg pathological.cfg; do
  # arena.conf is left in place: every run after the first finds it equal.
  hyperfine -N --warmup 5 --min-runs 30 --export-csv times.csv \
    "wc -l $input" "$velkin $input" >/dev/null
  wc_median=$(awk -F, 'NR == 2 { print $4 }' times.csv)
  velkin_median=$(awk -F, 'NR == 3 { print $4 }' times.csv)
  peak=$(/usr/bin/time -f %M "$velkin" "$input" 2>&1 >/dev/null | tail -n 1)
  awk -v f="$input" -v size="$(stat -c %s "$input")" -v w="$wc_median" -v v="$velkin_median" \
    -v peak="$peak" 'BEGIN {
      printf "%-17s %10d bytes  wc -l %8.2f ms  velkin %8.2f ms  ratio %5.2fx  velkin peak %6d KiB\n",
        f, size, w * 1000, v * 1000, v / w, peak
    }'
done

# Durability: each run writes a new arena.conf (and keeps the earlier one as
# the backup), flushing the file and its directory, against dd's one flush.
hyperfine -N --warmup 3 --min-runs 20 --export-csv times.csv \
  --prepare "rm -f arena.conf arena.conf.bak copy" "dd if=realistic.cfg of=copy conv=fsync status=none" \
  --prepare "rm -f arena.conf arena.conf.bak" "$velkin realistic.cfg" >/dev/null
dd_median=$(awk -F, 'NR == 2 { print $4 }' times.csv)
velkin_median=$(awk -F, 'NR == 3 { print $4 }' times.csv)
awk -v d="$dd_median" -v v="$velkin_median" 'BEGIN {
  printf "new arena.conf    dd conv=fsync %8.2f ms  velkin %8.2f ms  ratio %5.2fx\n", d * 1000, v * 1000, v / d
}'
