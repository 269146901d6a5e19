#!/usr/bin/env bash
# Builds a set of archives whose entries tools read differently (names of
# folders, equal names, local headers that disagree with the central
# directory, ...) and compares quillon-cli's list and check of each with
# what the JDK's zip reader finds and a URLClassLoader defines.
# Usage: tricky-archives.sh QUILLON_CLI [WORK_FOLDER]
# Exit status 77 (skipped) without a JDK.
set -uo pipefail
cli=$1
if ! command -v java >/dev/null 2>&1 || ! command -v javac >/dev/null 2>&1; then
  echo "no JDK on this machine: nothing to compare"
  exit 77
fi
if [ $# -ge 2 ]; then
  work=$2
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
exec java "$(dirname "$0")/TrickyArchives.java" "$cli" "$work"
