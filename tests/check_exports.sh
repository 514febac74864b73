#!/usr/bin/env bash
# Fails when the shared library exports anything but SCX*/CM* functions.
set -euo pipefail
lib="$1"
stray=$(nm -D --defined-only "$lib" | awk '{print $NF}' \
  | grep -v -E '^(SCX|CM)' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' || true)
if [ -n "$stray" ]; then
  echo "symbols exported beyond SCX*/CM*:"
  echo "$stray"
  exit 1
fi
echo "exports ok: $(nm -D --defined-only "$lib" | grep -c -E ' (SCX|CM)' || true) SCX/CM symbols"
