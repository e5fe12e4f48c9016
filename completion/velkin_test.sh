#!/usr/bin/env bash
# Drives the completion function as bash would: the words so far, the word
# being completed, and the candidates it offers, in a directory of examples.
# Usage: velkin_test.sh COMPLETION_FILE
set -u
source "$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/velkin-completion-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir servers && touch svs.cfg other.cfg notes.txt alpha.lvl servers/deep.cfg \
  UPPER.CFG Arena.Cfg MAP.LVL cfg x.cfgx
failures=0

# complete WORD... : the candidates for the last word, sorted, on one line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _velkin
  [[ ${#COMPREPLY[@]} -gt 0 ]] && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' '
}
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [[ $got != "$want" ]]; then
    echo "FAIL: velkin ${*:2}: got [$got], want [$want]"
    failures=$((failures + 1))
  fi
}

expect 'Arena.Cfg UPPER.CFG other.cfg servers svs.cfg ' velkin ''
expect 'servers svs.cfg ' velkin 's'
expect 'other.cfg ' velkin 'o'
expect 'UPPER.CFG ' velkin 'U'
expect 'servers/deep.cfg ' velkin 'servers/'
expect 'MAP.LVL alpha.lvl servers ' velkin svs.cfg ''
expect '' velkin svs.cfg alpha.lvl ''
expect '-- --backup --backup= --check --diff --each --explain --help --output= --quiet --strict --version ' velkin '--'
expect '-- --backup --backup= --check --diff --each --explain --help --output= --quiet --strict --version -V -b -h -o -q ' velkin '-'
expect '' velkin --help ''
expect '' velkin svs.cfg -V ''
expect 'Arena.Cfg UPPER.CFG other.cfg servers svs.cfg ' velkin -- ''
expect 'MAP.LVL alpha.lvl servers ' velkin -- svs.cfg ''
expect '' velkin -- svs.cfg '-'
# Options anywhere; after -o any file or folder, and it is no operand.
expect 'MAP.LVL alpha.lvl servers ' velkin svs.cfg -q ''
expect 'Arena.Cfg UPPER.CFG other.cfg servers svs.cfg ' velkin --diff ''
expect 'Arena.Cfg MAP.LVL UPPER.CFG alpha.lvl cfg notes.txt other.cfg servers svs.cfg x.cfgx ' velkin -o ''
expect 'notes.txt ' velkin svs.cfg --output 'n'
expect 'servers/deep.cfg ' velkin -qo 'servers/'
expect 'Arena.Cfg UPPER.CFG other.cfg servers svs.cfg ' velkin -o out ''
expect 'MAP.LVL alpha.lvl servers ' velkin --output out svs.cfg ''
expect '--output=notes.txt ' velkin --output=n
expect 'MAP.LVL alpha.lvl servers ' velkin --output=out svs.cfg ''
expect '--check ' velkin svs.cfg --ch
expect 'MAP.LVL alpha.lvl servers ' velkin --diff svs.cfg ''

# After --each every operand is a configuration.
expect 'Arena.Cfg UPPER.CFG other.cfg servers svs.cfg ' velkin --each svs.cfg ''
expect 'Arena.Cfg UPPER.CFG other.cfg servers svs.cfg ' velkin svs.cfg other.cfg --each ''
expect '--backup=numbered ' velkin --backup=nu
expect '--each ' velkin --ea
[[ $failures -eq 0 ]] && echo "completion: all cases passed"
exit $((failures > 0))
