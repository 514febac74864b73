#!/usr/bin/env bash
# The example host as a person uses it: text in the locale's encoding goes
# into a document and comes back byte for byte; a file it cannot read is
# named with a reason and exit 1, and nothing is written or changed.
#   scx_test.sh SCX round-trip | errors | save-errors | usage
set -uo pipefail
scx="$1"
what="$2"
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

round_trip() {
  local long="" i
  for ((i = 0; i < 1000; i++)); do long+="Grüße 日本€"; done
  local -a rows=("Hello, world" "café" "Grüße" "日本語" "한국어" "€" "$long" $'first\n\nthird')
  local -a names=(ascii cafe gruesse japanese korean euro "10,000 characters" "empty line between two")
  for i in "${!rows[@]}"; do
    local row="${rows[$i]}" doc="$work/$i.scx"
    # Standard input, a paragraph a line, each line ended by a newline.
    if ! printf '%s\n' "$row" | "$scx" new "$doc" - > /dev/null; then
      fail "${names[$i]}: new from standard input"
      continue
    fi
    "$scx" cat "$doc" > "$work/out" || fail "${names[$i]}: cat"
    printf '%s\n' "$row" | cmp -s - "$work/out" || fail "${names[$i]}: standard input does not come back"
    # The same text as an argument: its last paragraph ends in a newline too.
    "$scx" new "$doc" "$row" > /dev/null || fail "${names[$i]}: new from an argument"
    "$scx" cat "$doc" | cmp -s - <(printf '%s\n' "$row") || fail "${names[$i]}: the argument does not come back"
  done
}

# Each unreadable input: exit 1, its message, the engine's number, and no
# file made or changed.
errors() {
  local in="$work/in"
  mkdir "$in"
  local good="$in/good.scx"
  "$scx" new "$good" "some text" > /dev/null || fail "the good document"
  local size
  size=$(stat -c %s "$good")
  head -c 100 /dev/urandom > "$in/random.scx"
  head -c $((size / 2)) "$good" > "$in/truncated.scx"
  # The file starts with its header stream, "Scrivex\r\xfb" for a packed
  # object stream: "Scrivex" alone has the packed stream read as a plain one.
  cp "$good" "$in/unpacked.scx"
  printf '\0\0' | dd of="$in/unpacked.scx" bs=1 seek=7 conv=notrunc status=none
  cp "$good" "$in/unreadable.scx"
  chmod 000 "$in/unreadable.scx"
  mkdir "$in/directory.scx"
  local -a rows=(
    "missing.scx|no such file"
    "directory.scx|is a directory"
    "unreadable.scx|permission denied"
    "random.scx|not a document file"
    "truncated.scx|damaged document file"
    "unpacked.scx|damaged document file, or a newer format than this engine reads"
  )
  for row in "${rows[@]}"; do
    local file="$in/${row%%|*}" message="${row#*|}"
    # Root reads every file: the unreadable row runs as nobody.
    local -a as=()
    if [ "${row%%|*}" = unreadable.scx ] && [ "$(id -u)" -eq 0 ]; then
      if ! command -v setpriv > /dev/null; then
        echo "skipped: unreadable file (root reads every file, and no setpriv)"
        continue
      fi
      as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
      chmod 755 "$work" "$in"
    fi
    for command in cat open; do
      local before after
      before=$(cd "$in" && ls -lA --time-style=+%s.%N; [ -f "$file" ] && md5sum "$file" 2> /dev/null)
      "${as[@]}" "$scx" "$command" "$file" > /dev/null 2> "$work/stderr"
      local status=$?
      after=$(cd "$in" && ls -lA --time-style=+%s.%N; [ -f "$file" ] && md5sum "$file" 2> /dev/null)
      [ "$status" -eq 1 ] || fail "$command ${row%%|*}: exit $status, not 1"
      grep -qE "^scx: .*: $message \(error [0-9]+\)$" "$work/stderr" \
        || fail "$command ${row%%|*}: said '$(cat "$work/stderr")', not '$message'"
      [ "$before" = "$after" ] || fail "$command ${row%%|*}: files changed"
    done
  done
}

# A save the engine refuses: exit 1, the reason, and nothing left behind.
save_errors() {
  local in="$work/in"
  mkdir -p "$in/directory.scx" "$in/read-only"
  chmod 555 "$in/read-only"
  local -a as=()
  [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null \
    && as=(setpriv --reuid=65534 --regid=65534 --clear-groups) && chmod 755 "$work" "$in"
  local -a rows=("missing/new.scx|no such directory" "directory.scx|is a directory")
  [ "$(id -u)" -ne 0 ] || [ ${#as[@]} -gt 0 ] && rows+=("read-only/new.scx|permission denied")
  for row in "${rows[@]}"; do
    local before after status
    before=$(cd "$in" && ls -lAR --time-style=+%s.%N)
    "${as[@]}" "$scx" new "$in/${row%%|*}" "text" > /dev/null 2> "$work/stderr"
    status=$?
    after=$(cd "$in" && ls -lAR --time-style=+%s.%N)
    [ "$status" -eq 1 ] || fail "new ${row%%|*}: exit $status, not 1"
    grep -qE "^scx: .*: ${row#*|} \(error [0-9]+\)$" "$work/stderr" \
      || fail "new ${row%%|*}: said '$(cat "$work/stderr")', not '${row#*|}'"
    [ "$before" = "$after" ] || fail "new ${row%%|*}: files changed"
  done
}

usage() {
  local out status
  out=$("$scx" 2>&1 > /dev/null)
  status=$?
  [ "$status" -eq 2 ] && [[ "$out" == usage:* ]] || fail "no arguments: exit $status, '$out'"
  out=$("$scx" --help)
  status=$?
  [ "$status" -eq 0 ] && [[ "$out" == usage:* ]] || fail "--help: exit $status"
  out=$("$scx" --version)
  [[ "$out" == "scx "[0-9]*.[0-9]*.[0-9]* ]] || fail "--version: '$out'"
  for args in "bogus" "new" "cat" "open a b"; do
    # shellcheck disable=SC2086
    "$scx" $args > /dev/null 2>&1
    status=$?
    [ "$status" -eq 2 ] || fail "'scx $args': exit $status, not 2"
  done
  # Text that is not valid in the locale's encoding is refused before any file is made.
  "$scx" new "$work/bad.scx" $'caf\xe9' > /dev/null 2>&1
  status=$?
  [ "$status" -eq 2 ] && [ ! -e "$work/bad.scx" ] || fail "invalid UTF-8: exit $status"
  # Dates in ISO form, properties by name.
  "$scx" new "$work/dated.scx" "x" > /dev/null
  "$scx" open "$work/dated.scx" | grep -qE '^  created +[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' \
    || fail "open: no ISO creation date"
  "$scx" info | grep -qE '^ +713 release major +97$' || fail "info: release major not named"
}

"${what//-/_}" || fail "$what did not run"
[ "$failures" -eq 0 ] && echo "all passed" || exit 1
