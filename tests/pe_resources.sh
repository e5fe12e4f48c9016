#!/usr/bin/env bash
# Reads the resources of a built velkin.exe back with windres and checks what
# Explorer and the loader will find: the version resource with the project's
# version, and the manifest's declarations.
# Usage: pe_resources.sh WINDRES VELKIN_EXE VERSION   (VERSION as in CMake: 1.4)
set -u
windres=$1 exe=$2 version=$3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

resources=$("$windres" --input-format coff --output-format rc --input "$exe") ||
  { echo "FAIL: windres cannot read $exe"; exit 1; }
# The manifest comes back as quoted lines; joined, with quotes as written.
manifest=$(printf '%s\n' "$resources" | sed -n '/^1 24 /,/^END/p' | sed -n 's/^  "\(.*\)\\n"$/\1/p' |
  sed 's/""/"/g')

IFS=. read -r major minor patch tweak <<<"$version"
numbers="${major:-0}, ${minor:-0}, ${patch:-0}, ${tweak:-0}"
expected_version=(
  " FILEVERSION $numbers"
  " PRODUCTVERSION $numbers"
  "      VALUE \"FileVersion\", \"$version\""
  "      VALUE \"ProductVersion\", \"$version\""
  "      VALUE \"ProductName\", \"velkin\""
  "      VALUE \"OriginalFilename\", \"velkin.exe\""
  "      VALUE \"FileDescription\", \"legacy server configuration to arena.conf converter\""
  "      VALUE \"LegalCopyright\", \"Copyright (c) 2026 the velkin developers, MIT License\""
)
for line in "${expected_version[@]}"; do
  grep -qxF -- "$line" <<<"$resources" || fail "version resource lacks: $line"
done

expected_manifest=(
  '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>'  # Windows 7
  '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>'  # Windows 8
  '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>'  # Windows 8.1
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>'  # Windows 10 and 11
  '>PerMonitorV2, System</dpiAwareness>'
  'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"'
  '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'
  "<assemblyIdentity type=\"win32\" name=\"velkin\" version=\"${numbers//, /.}\""
)
[ -n "$manifest" ] || fail "no manifest (resource type 24, name 1)"
for fragment in "${expected_manifest[@]}"; do
  grep -qF -- "$fragment" <<<"$manifest" || fail "manifest lacks: $fragment"
done

[ "$failures" -eq 0 ] && echo "version resource and manifest as expected in $exe"
exit $((failures > 0))
