#!/usr/bin/env bash
# Every script of scripts/ refuses an option that it does not know before it does
# anything else: status 2, nothing on standard output, and on standard error the line
# that names the option and then the script's usage. --help prints the usage on
# standard output.
#
#   bash options_test.bash SOURCE_DIR
set -uo pipefail
cd "$1"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

for script in scripts/*; do
  for option in --no-such-option -x; do
    out=$("$script" "$option" value 2>"${TMPDIR:-/tmp}/options_test.$$")
    status=$?
    err=$(cat "${TMPDIR:-/tmp}/options_test.$$")
    [ "$status" -eq 2 ] || fail "$script $option: status $status"
    [ -z "$out" ] || fail "$script $option: printed $out"
    expected="$script: unknown option $option"$'\n'"usage: $script"
    [[ $err == "$expected"* ]] || fail "$script $option: said $err"
  done
  out=$("$script" --help 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$script --help: status $status"
  [[ $out == "usage: $script"* ]] || fail "$script --help: said $out"
done
rm -f "${TMPDIR:-/tmp}/options_test.$$"
[ "$failures" -eq 0 ] && echo "all scripts refuse options they do not know"
exit $((failures > 0))
