#!/usr/bin/env bash
# check and roundtrip over every jar of /usr/share/java and the JDK's
# java.base module, as far as this machine has them; prints the counts.
# Usage: corpus.sh QUILLON_CLI
set -uo pipefail
cli=$1
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

jars=()
for jar in /usr/share/java/*.jar; do
  [ -f "$jar" ] && [ ! -L "$jar" ] && jars+=("$jar")
done

run() { # command, files...
  local command=$1; shift
  local out="$work/$command.out"
  "$cli" "$command" "$@" >"$out" 2>"$work/$command.err"
  local rc=$?
  grep -v ' passed, .* failed$' "$out" | head -n 20
  echo "$command: $(tail -n 1 "$out")"
  if [ $rc -ne 0 ]; then status=1; fi
}

if [ ${#jars[@]} -eq 0 ]; then
  echo "no jars under /usr/share/java: nothing to check"
else
  echo "${#jars[@]} jars under /usr/share/java"
  run check "${jars[@]}"
  run roundtrip "${jars[@]}"
fi

# The JDK's java.base module: a zip archive behind a 4-byte header, its
# classes under classes/.
for jmod in /usr/lib/jvm/*/jmods/java.base.jmod; do
  [ -f "$jmod" ] || continue
  echo "$jmod"
  run check "$jmod"
  run roundtrip "$jmod"
  break
done
exit $status
