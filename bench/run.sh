#!/usr/bin/env bash
# How much velkin costs against the cheapest tool that does a like job on the
# same bytes, one aligned line per case:
#   1. a conversion against `wc -l` (one pass over the file, a tiny output):
#      CPU time (user + sys) on every shape of legacy file below, with
#      velkin's peak memory (flat: it reads 64 KiB at a time) and how much of
#      the file it read (1.00x: all of it, once; needs strace, else "-");
#   2. --explain against a conversion, on the same shapes;
#   3. --diff against `diff -u` of the same two files: wall time, peak memory,
#      and whether the hunks are the same;
#   4. a re-run that writes a 100 MB kept block against `dd conv=fsync` of the
#      same bytes: wall time, and velkin's peak memory beside the earlier file.
# Shapes, about 50 MB each unless said: 200-, 40- and 14-byte lines; CR LF
# lines; one line with no line feed; only line feeds; lines that all pass the
# first-two-bytes filter (near misses of the keys and headers velkin reads); a
# huge section before every section velkin reads (56 MB); a realistic file
# (22 KB). All but the realistic one leave a search open to their end ([King]
# is missing), so velkin reads every byte: the "read" column shows it.
#
# Runs are interleaved: each round runs every command of a case once, starting
# one further along the list, and the figures are medians over the rounds (3
# to 30, as many as fit about 8 s; a warm-up round first, which also gives
# the peak memory). Run it on an otherwise idle machine: other work shows up
# as noise in every figure.
#
# Needs bash, hyperfine, GNU time as /usr/bin/time, awk and coreutils
# (Debian: hyperfine time); strace is optional. Takes about 1.5 GB in $TMPDIR
# (which should be on a real disk: tmpfs makes fsync free) and about 5 minutes
# on 2 cores, twice that with --baseline.
#
# Usage: bench/run.sh [--baseline path/to/old/velkin] [path/to/velkin]
#   (default build/velkin; --baseline adds a second velkin's figures beside,
#   each measured against its own runs of the reference tool)
set -euo pipefail
export LC_ALL=C

die() {
  echo "bench/run.sh: $*" >&2
  exit 1
}
usage() {
  echo "usage: bench/run.sh [--baseline path/to/old/velkin] [path/to/velkin]" >&2
  exit 2
}

here=$(cd "$(dirname "$0")" && pwd)
velkin=$here/../build/velkin
baseline=
while (($#)); do
  case $1 in
    --baseline) (($# >= 2)) || usage; baseline=$2; shift 2 ;;
    --baseline=*) baseline=${1#*=}; shift ;;
    -*) usage ;;
    *) velkin=$1; shift ;;
  esac
done
command -v hyperfine >/dev/null || die "needs hyperfine (Debian: apt-get install hyperfine)."
/usr/bin/time --version 2>&1 | grep -q GNU ||
  die "needs GNU time as /usr/bin/time (Debian: apt-get install time)."
labels=(velkin)
binaries=("$velkin")
if [[ -n $baseline ]]; then
  labels+=(baseline)
  binaries+=("$baseline")
fi
for i in "${!binaries[@]}"; do
  [[ -f ${binaries[i]} && -x ${binaries[i]} ]] || die "no program at ${binaries[i]}."
  binaries[i]=$(realpath "${binaries[i]}")
done
velkin=${binaries[0]}
has_strace=$(command -v strace >/dev/null && echo yes || echo no)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
started=$SECONDS
budget=8 # seconds of rounds per case, beyond the warm-up

# interleave CASE DIR ROUNDS [HYPERFINE OPTION]... -- NAME COMMAND...: runs the
# commands in DIR, one hyperfine run each per round, each round starting one
# further along the list so that none always runs first; appends each run to
# runs.tsv as "CASE NAME wall cpu" (seconds; cpu = user + sys).
interleave() {
  local case=$1 dir=$2 rounds=$3 options=() names=() commands=() r i n
  shift 3
  while [[ $1 != -- ]]; do options+=("$1") && shift; done
  shift
  while (($#)); do names+=("$1") && commands+=("$2") && shift 2; done
  n=${#names[@]}
  for ((r = 0; r < rounds; r++)); do
    local order=() in_order=()
    for ((i = 0; i < n; i++)); do
      order+=("${names[(i + r) % n]}")
      in_order+=("${commands[(i + r) % n]}")
    done
    (cd "$dir" && hyperfine -N --runs 1 "${options[@]}" --export-csv "$work/round.csv" \
      "${in_order[@]}" >/dev/null 2>"$work/hyperfine.log") ||
      { cat "$work/hyperfine.log" >&2 && die "hyperfine failed in $dir."; }
    # Rows come in the order the commands were given.
    awk -F, -v case="$case" -v names="${order[*]}" \
      'BEGIN { split(names, name, " ") } NR > 1 { print case "\t" name[NR - 1] "\t" $2 "\t" $5 + $6 }' \
      "$work/round.csv" >>"$work/runs.tsv"
  done
}

# measure CASE DIR [HYPERFINE OPTION]... -- NAME COMMAND...: a warm-up round
# (it fills the page cache and leaves arena.conf as later runs find it),
# each command's peak memory and output from it in peak.NAME and out.NAME,
# then as many interleaved rounds as fit the budget, 3 to 30, in $rounds.
measure() {
  local case=$1 dir=$2 prepare='' args=("$@") start=$EPOCHREALTIME took
  shift 2
  while [[ $1 != -- ]]; do
    [[ $1 == --prepare ]] && prepare=$2 && shift
    shift
  done
  shift
  while (($#)); do
    [[ -z $prepare ]] || (cd "$dir" && eval "$prepare")
    (cd "$dir" && eval "/usr/bin/time -f %M -o \"\$work/peak.$1\" $2" >"$work/out.$1" 2>/dev/null) || true
    shift 2
  done
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')
  rounds=$(awk -v t="$took" -v b="$budget" 'BEGIN { r = int(b / t); print (r < 3 ? 3 : r > 30 ? 30 : r) }')
  interleave "${args[@]:0:2}" "$rounds" "${args[@]:2}"
}

# median CASE NAME FIELD: the median over CASE's runs of NAME of its wall time
# (FIELD 3) or CPU time (FIELD 4), in milliseconds.
median() {
  awk -v case="$1" -v name="$2" -v field="$3" '$1 == case && $2 == name { print $field * 1000 }' \
    "$work/runs.tsv" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

peak() { tail -n 1 "$work/peak.$1"; }

# read_share DIR FILE COMMAND...: how many times over COMMAND read FILE
# (1.00: every byte, once), from the read calls strace saw on it.
read_share() {
  local dir=$1 file=$2
  shift 2
  rm -f "$work/strace.log"
  if [[ $has_strace == yes ]]; then
    (cd "$dir" && strace -qq -P "$file" -e trace=read -o "$work/strace.log" "$@" >/dev/null 2>&1) || true
  fi
  [[ -s $work/strace.log ]] || { echo -; return; }
  awk -v size="$(stat -c %s "$dir/$file")" '$NF ~ /^[0-9]+$/ { read += $NF }
    END { printf "%.2fx", read / size }' "$work/strace.log"
}

size_of() {
  awk -v b="$(stat -c %s "$1")" \
    'BEGIN { if (b >= 1e6) printf "%.1f MB", b / 1e6; else printf "%.1f KB", b / 1e3 }'
}

quoted() { printf '%q' "$1"; }

# --- The inputs --------------------------------------------------------------
mkdir in
cd in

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
}' >realistic.cfg

# lines FILE BYTES EOL FORMAT: about 50 MB of lines BYTES long (line end
# included), each FORMAT filled in with its number and padded with 'v'. They
# stand under [Flag], after every other section velkin reads and before the
# two Flag keys it still looks for, so the scan never stops early.
lines() {
  awk -v bytes="$2" -v eol="$3" -v format="$4" 'BEGIN {
    split("[Notes] MapName=bench [Prize] MinimumVirtual=640 [Soccer] BallCount=1 [Misc]" \
      " LevelFiles=bench.lvz SaveSpawnScore=1 [Periodic] RewardDelay=6000 RewardPoints=10" \
      " [Territory] RewardDelay=18000 RewardPoints=20 [Flag] FlagMode=1", head, " ")
    for (i = 1; i in head; i++) printf "%s%s", head[i], eol
    for (pad = ""; length(pad) < bytes; ) pad = pad "v"
    for (i = 1; i <= 50000000 / bytes; i++) {
      line = sprintf(format, i)
      printf "%s%s%s", line, substr(pad, 1, bytes - length(line) - length(eol)), eol
    }
    printf "MaxFlags=3%sRandomFlags=1%s", eol, eol
  }' >"$1"
}
lines lines200.cfg 200 '\n' 'Setting%07d='
lines lines40.cfg 40 '\n' 'Setting%07d='
lines lines14.cfg 14 '\n' 'Key%07d=12'
lines crlf.cfg 40 '\r\n' 'Setting%07d='
head -c 50000000 /dev/zero | tr '\0' v >oneline.cfg
head -c 50000000 /dev/zero | tr '\0' '\n' >lf.cfg

# Every line begins with the first two bytes of a header or key velkin is
# looking for at that point, but is not it: first near misses of the headers,
# then the headers (all but [Territory]), then near misses of their keys.
awk 'BEGIN {
  split("[Notez] [Flaf] [Prizf] [Soccez] [Misf] [Periodif] [Territorz] [Kinf]", headers, " ")
  split("MapNamf=1 FlagModf=1 MaxFlagz=1 RandomFlagz=1 MinimumVirtuak=1 BallCounu=1" \
    " LevelFilez=1 SaveSpawnScorf=1 RewardDelaz=1 RewardPointz=1 ExpireTimf=1" \
    " RewardFactoz=1 [Territorz]", keys, " ")
  for (size = 0; size < 25000000; size += length(line) + 1) {
    line = headers[n++ % 8 + 1]
    print line
  }
  print "[Notes]\n[Flag]\n[Prize]\n[Soccer]\n[Misc]\n[Periodic]\n[King]"
  for (n = 0; size < 50000000; size += length(line) + 1) {
    line = keys[n++ % 13 + 1]
    print line
  }
}' >near.cfg

# About 56 MB: a huge section before every section velkin reads, so that
# every header is found late.
awk 'BEGIN {
  split("Flag Prize Soccer Misc Periodic Territory Notes", wanted, " ")
  for (s = 1; s <= 7; s++) {
    printf "[Filler%d]\r\n", s
    for (k = 0; k < 230000; k++) printf "FillerKey%06d=some value %d\r\n", k, k
    printf "[%s]\r\n", wanted[s]
  }
  printf "MaxFlags=3\r\nBallCount=1\r\n"
}' >sections.cfg
cd "$work"

shapes=(lines200 lines40 lines14 crlf oneline lf near sections realistic)
declare -A shape_name=(
  [lines200]="200-byte lines" [lines40]="40-byte lines" [lines14]="14-byte lines"
  [crlf]="40-byte CR LF lines" [oneline]="one line, no LF" [lf]="only line feeds"
  [near]="first 2 bytes pass" [sections]="huge sections" [realistic]="realistic"
)

# Each velkin converts in a folder of its own, so that each finds its own
# earlier arena.conf equal and writes nothing.
for label in "${labels[@]}"; do
  mkdir "$label"
  ln in/*.cfg "$label"/
done

printf 'machine: %s, %s cores, %s on %s; %s; load average %s\n' "$(uname -m)" "$(nproc)" \
  "$(stat -f -c %T "$work")" "$work" "$(date -u +%Y-%m-%dT%H:%MZ)" \
  "$(cut -d ' ' -f 1-3 /proc/loadavg)"
for i in "${!labels[@]}"; do
  printf '%-8s %s (%s)\n' "${labels[i]}:" "${binaries[i]}" "$("${binaries[i]}" --version | sed -n 1p)"
done

# columns LINE [LINE]: one line, the baseline's figures beside velkin's.
columns() {
  local line=$1
  shift
  for more in "$@"; do line+=" | $more"; done
  echo "$line"
}

# --- A conversion against wc -l, with velkin's peak memory ----------------------
echo
echo "1. conversion against wc -l: median CPU time (user + sys) of interleaved runs," \
  "velkin's peak memory, share of the file read"
header="$(printf '%-20s %8s %5s %9s %9s %7s %8s %5s' shape size pairs 'wc ms' 'velkin ms' ratio 'peak KiB' read)"
base_header="$(printf '%11s %7s %8s %5s' 'baseline ms' ratio 'peak KiB' read)"
columns "$header" ${baseline:+"$base_header"}
for shape in "${shapes[@]}"; do
  figures=()
  for i in "${!labels[@]}"; do
    label=${labels[i]} binary=$(quoted "${binaries[i]}")
    share=$(read_share "$label" "$shape.cfg" "${binaries[i]}" "$shape.cfg")
    measure "convert.$shape.$label" "$label" -- wc "wc -l $shape.cfg" velkin "$binary $shape.cfg"
    wc_ms=$(median "convert.$shape.$label" wc 4)
    velkin_ms=$(median "convert.$shape.$label" velkin 4)
    ratio=$(awk -v v="$velkin_ms" -v w="$wc_ms" 'BEGIN { printf "%.2fx", v / w }')
    if ((i == 0)); then
      figures+=("$(printf '%-20s %8s %5d %9.2f %9.2f %7s %8d %5s' "${shape_name[$shape]}" \
        "$(size_of "in/$shape.cfg")" "$rounds" "$wc_ms" "$velkin_ms" "$ratio" "$(peak velkin)" "$share")")
    else
      figures+=("$(printf '%11.2f %7s %8d %5s' "$velkin_ms" "$ratio" "$(peak velkin)" "$share")")
    fi
  done
  columns "${figures[@]}"
done

# --- --explain against a conversion ---------------------------------------------
echo
echo "2. --explain against a conversion: median CPU time (user + sys) of interleaved runs," \
  "share of the file read"
header="$(printf '%-20s %8s %5s %9s %10s %7s %5s' shape size pairs 'velkin ms' 'explain ms' ratio read)"
base_header="$(printf '%11s %10s %7s %5s' 'baseline ms' 'explain ms' ratio read)"
columns "$header" ${baseline:+"$base_header"}
for shape in "${shapes[@]}"; do
  figures=()
  for i in "${!labels[@]}"; do
    label=${labels[i]} binary=$(quoted "${binaries[i]}")
    share=$(read_share "$label" "$shape.cfg" "${binaries[i]}" --explain "$shape.cfg")
    measure "explain.$shape.$label" "$label" -- \
      velkin "$binary $shape.cfg" explain "$binary --explain $shape.cfg"
    velkin_ms=$(median "explain.$shape.$label" velkin 4)
    explain_ms=$(median "explain.$shape.$label" explain 4)
    ratio=$(awk -v e="$explain_ms" -v v="$velkin_ms" 'BEGIN { printf "%.2fx", e / v }')
    if ((i == 0)); then
      figures+=("$(printf '%-20s %8s %5d %9.2f %10.2f %7s %5s' "${shape_name[$shape]}" \
        "$(size_of "in/$shape.cfg")" "$rounds" "$velkin_ms" "$explain_ms" "$ratio" "$share")")
    else
      figures+=("$(printf '%11.2f %10.2f %7s %5s' "$velkin_ms" "$explain_ms" "$ratio" "$share")")
    fi
  done
  columns "${figures[@]}"
done

# --- The earlier arena.conf files of re-runs ---------------------------------------
# Setting lines, about BYTES in all: the block an operator keeps after "; changed settings:".
block() {
  awk -v bytes="$1" 'BEGIN {
    for (i = 1; size < bytes; i++) { line = sprintf("Setting%07d=%d", i, i % 997); print line; size += length(line) + 1 }
  }'
}
mkdir converted
ln in/realistic.cfg converted/
(cd converted && "$velkin" -q realistic.cfg)
# An earlier arena.conf that a re-run changes (its Map line differs), with BYTES kept after "; changed settings:".
earlier() {
  sed -e 's/^Map = .*/Map = earlier.lvl/' -e '/^; changed settings:$/q' converted/arena.conf
  block "$1"
}
# rerun_case DIR: DIR holds realistic.cfg, an earlier arena.conf from standard
# input, and new.conf: what velkin writes over it.
rerun_case() {
  mkdir "$1" "$1.scratch"
  ln in/realistic.cfg "$1"/
  ln in/realistic.cfg "$1.scratch"/
  cat >"$1/arena.conf"
  cp "$1/arena.conf" "$1.scratch"/
  (cd "$1.scratch" && "$velkin" -q realistic.cfg)
  mv "$1.scratch/arena.conf" "$1/new.conf"
  rm -rf "$1.scratch"
}
earlier 10000000 | rerun_case keep10
earlier 100000000 | rerun_case keep100
seq 12000000 | rerun_case lines12m
declare -A rerun_name=(
  [keep10]="10 MB kept block" [keep100]="100 MB kept block" [lines12m]="12 M lines, all differ"
)

# --- --diff against diff -u ------------------------------------------------------
echo
echo "3. --diff against diff -u of the same two files: median wall time of interleaved runs," \
  "peak memory, whether the hunks are the same"
header="$(printf '%-23s %8s %5s %10s %9s %9s %9s %7s %6s' 'earlier arena.conf' size runs \
  'diff -u ms' 'KiB' 'velkin ms' 'KiB' ratio hunks)"
base_header="$(printf '%11s %9s %7s %6s' 'baseline ms' 'KiB' ratio hunks)"
columns "$header" ${baseline:+"$base_header"}
for case in keep10 keep100 lines12m; do
  figures=()
  for i in "${!labels[@]}"; do
    binary=$(quoted "${binaries[i]}")
    measure "diff.$case.$i" "$case" -i -- \
      diff "diff -u arena.conf new.conf" velkin "$binary --diff realistic.cfg"
    diff_ms=$(median "diff.$case.$i" diff 3)
    velkin_ms=$(median "diff.$case.$i" velkin 3)
    ratio=$(awk -v v="$velkin_ms" -v d="$diff_ms" 'BEGIN { printf "%.2fx", v / d }')
    # The two headers name different files; the hunks must match.
    hunks=$(cmp -s <(tail -n +3 out.diff) <(tail -n +3 out.velkin) && echo same || echo DIFFER)
    if ((i == 0)); then
      figures+=("$(printf '%-23s %8s %5d %10.2f %9d %9.2f %9d %7s %6s' "${rerun_name[$case]}" \
        "$(size_of "$case/arena.conf")" "$rounds" "$diff_ms" "$(peak diff)" "$velkin_ms" \
        "$(peak velkin)" "$ratio" "$hunks")")
    else
      figures+=("$(printf '%11.2f %9d %7s %6s' "$velkin_ms" "$(peak velkin)" "$ratio" "$hunks")")
    fi
  done
  columns "${figures[@]}"
done
rm -f out.*

# --- A re-run writing a 100 MB kept block against dd conv=fsync -------------------
# Each run starts from the earlier arena.conf again, so each one writes.
mkdir write
ln in/realistic.cfg write/
ln keep100/arena.conf write/earlier.conf
ln keep100/new.conf write/new.conf
restore="sh -c 'rm -f arena.conf.bak copy && ln -f earlier.conf arena.conf'"
echo
echo "4. a re-run writing a 100 MB kept block against dd conv=fsync of the bytes it writes:" \
  "median wall time of interleaved runs, velkin's peak memory beside the earlier file's size"
header="$(printf '%-23s %8s %5s %10s %9s %7s %9s %9s' 'earlier arena.conf' size runs 'dd ms' \
  'velkin ms' ratio 'peak KiB' peak/size)"
base_header="$(printf '%11s %7s %9s %9s' 'baseline ms' ratio 'peak KiB' peak/size)"
columns "$header" ${baseline:+"$base_header"}
figures=()
for i in "${!labels[@]}"; do
  (cd write && eval "$restore" && "${binaries[i]}" -q realistic.cfg >/dev/null &&
    [[ -e arena.conf.bak ]] && ! cmp -s arena.conf earlier.conf) ||
    die "${binaries[i]} wrote no new arena.conf over write/earlier.conf."
  binary=$(quoted "${binaries[i]}")
  measure "write.$i" write --prepare "$restore" -- \
    dd "dd if=new.conf of=copy conv=fsync status=none" velkin "$binary realistic.cfg"
  dd_ms=$(median "write.$i" dd 3)
  velkin_ms=$(median "write.$i" velkin 3)
  ratio=$(awk -v v="$velkin_ms" -v d="$dd_ms" 'BEGIN { printf "%.2fx", v / d }')
  per_size=$(awk -v p="$(peak velkin)" -v s="$(stat -c %s write/earlier.conf)" \
    'BEGIN { printf "%.2fx", p * 1024 / s }')
  if ((i == 0)); then
    figures+=("$(printf '%-23s %8s %5d %10.2f %9.2f %7s %9d %9s' "100 MB kept block" \
      "$(size_of write/earlier.conf)" "$rounds" "$dd_ms" "$velkin_ms" "$ratio" "$(peak velkin)" \
      "$per_size")")
  else
    figures+=("$(printf '%11.2f %7s %9d %9s' "$velkin_ms" "$ratio" "$(peak velkin)" "$per_size")")
  fi
done
columns "${figures[@]}"

echo
printf 'took %d s; load average %s\n' $((SECONDS - started)) "$(cut -d ' ' -f 1-3 /proc/loadavg)"
