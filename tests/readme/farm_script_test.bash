#!/usr/bin/env bash
# The README's rule for scripts, taken from it as it stands: its snippet and its
# print-farm script, run against printers on loopback that store an upload as the
# documented printer does (201 and no body: the simulator), that store it with a
# JSON record of the file, as some firmware does, and that refuse it with a plain
# message (the simulator with another key, and a fixed-reply printer).
# The farm script runs as a farm would run it, also with a configuration of another
# model and one whose address cannot form a URL, each file named as only a
# NUL-separated list can carry it (a blank, a line feed, a leading "-"). Each
# printer's line must say what happened to it, with the time, and the script must
# end with status 1; the simulator with the right key must hold the file. The
# snippet must keep the name of a stored upload and show a refusal's words.
#
#   bash farm_script_test.bash README VANDREL SIMULATOR FIXED_REPLY_PRINTER PRINT_FILE
set -uo pipefail

readme=$(realpath "$1")
bin_dir=$(dirname "$(realpath "$2")")
simulator=$(realpath "$3")
fixed_reply_printer=$(realpath "$4")
print_file=$(realpath "$5")
[ "$(basename "$2")" = vandrel ] || { echo "the binary must be named vandrel"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# first_sh_block HEADING: the first sh block after the heading "## HEADING".
first_sh_block() {
  sed -n "/^## $1/,/^## /p" "$readme" | sed -n '/^```sh$/,/^```$/p' | sed '1d;/^```$/,$d'
}
first_sh_block "Print farms" >"$work/farm-load"
grep -q 'xargs -0' "$work/farm-load" || { echo "no print-farm script in $readme"; exit 1; }
first_sh_block "Output" >"$work/snippet"
grep -q 'Loaded as UUID' "$work/snippet" || { echo "no script snippet in $readme"; exit 1; }

# wait_for_address NAME: the address that the server NAME printed, in $address.
wait_for_address() {
  for _ in $(seq 100); do
    grep -q '^listening on ' "$work/$1.address" && break
    sleep 0.05
  done
  address=$(sed -n 's/^listening on //p' "$work/$1.address")
  [ -n "$address" ] || { echo "the printer $1 did not start"; exit 1; }
}
# start_simulator NAME KEY: a simulator on loopback that stops by itself; its
# address in $address, its storage in $work/NAME.storage.
start_simulator() {
  "$simulator" --api-key "$2" --lifetime 60 --storage-dir "$work/$1.storage" \
    >"$work/$1.address" &
  pids+=($!)
  wait_for_address "$1"
}
# start_fixed NAME STATUS CONTENT_TYPE BODY: a printer on loopback that gives every
# request that reply and stops by itself; its address in $address.
start_fixed() {
  "$fixed_reply_printer" "$2" "$3" "$4" >"$work/$1.address" &
  pids+=($!)
  wait_for_address "$1"
}
# config FILE MODEL KEY ADDRESS
config() {
  (umask 077 && printf '[printer]\nmodel = "%s"\napi_key = "%s"\nip_addr = "%s"\n' \
    "$2" "$3" "$4" >"$1")
}

record='{"name":"x.bgcode","display_name":"x.bgcode","path":"/usb","size":1}'
mkdir -p "$work/farm/hall one" "$work/farm/-hall"
start_simulator right farm-key
right=$address
config "$work/farm/hall one/left"$'\n'"bench.toml" prusa-mk4 farm-key "$address"
start_simulator wrong other-key
config "$work/farm/-hall/wrong key.toml" prusa-mk4 farm-key "$address"
config "$work/farm/mini.toml" prusa-mini farm-key "$address"
config "$work/farm/no address.toml" prusa-mk4 farm-key "127.0.0.1:99999"
start_fixed record 201 application/json "$record"
recording=$address
config "$work/farm/record.toml" prusa-mk4 farm-key "$address"
start_fixed refusing 409 text/plain "File already exists"
refusing=$address
config "$work/farm/refusing.toml" prusa-mk4 farm-key "$address"

cp "$print_file" "$work/part.gcode"
(cd "$work" && PATH=$bin_dir:$PATH sh ./farm-load part.gcode) >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "the script ended with $status, not 1"
[ ! -s "$work/err" ] || fail "the script wrote on standard error: $(cat "$work/err")"

time='[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
uuid='[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}'
# Printer's configuration | what its line must say after the time and the name.
cases=(
  "farm/hall one/left bench.toml|stored as $uuid"
  "farm/-hall/wrong key.toml|refused by the printer: Invalid API key"
  "farm/record.toml|stored as $uuid"
  "farm/refusing.toml|refused by the printer: File already exists"
  "farm/mini.toml|not sent: vandrel does not operate the model of this configuration"
  "farm/no address.toml|failed: Error: HttpError\(.*\)"
)
[ "$(wc -l <"$work/out")" -eq "${#cases[@]}" ] ||
  fail "the script wrote $(wc -l <"$work/out") lines, not one for each of ${#cases[@]} printers"
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  said=${entry#*|}
  line=$(grep -F -- " $name: " "$work/out")
  grep -Eqx -- "$time $(sed 's/[][\.*^$()+?{}|]/\\&/g' <<<"$name"): $said" <<<"$line" ||
    fail "for $name the script says [$line], expected [TIME $name: $said]"
done

stored=$(grep -F -- " farm/hall one/left bench.toml: " "$work/out" | grep -Eo "$uuid$")
cmp -s "$print_file" "$work/right.storage/$stored.bgcode" ||
  fail "the simulator with the farm's key holds no copy of the file as $stored.bgcode"
[ -z "$(ls -A "$work/wrong.storage" 2>/dev/null)" ] ||
  fail "the simulator with another key stored a file"
cat "$work/out"

# The snippet, with printer.toml and part.bgcode beside it: for a stored upload it
# keeps the name, which the test then shows; a refusal goes to standard error.
# Printer's address | status | standard output | standard error.
snippet_cases=(
  "$right|0|kept $uuid|"
  "$recording|0|kept $uuid|"
  "$refusing|1||File already exists"
)
mkdir "$work/snippet-run"
cp "$print_file" "$work/snippet-run/part.bgcode"
for entry in "${snippet_cases[@]}"; do
  IFS='|' read -r address want_status want_out want_err <<<"$entry"
  config "$work/snippet-run/printer.toml" prusa-mk4 farm-key "$address"
  (cd "$work/snippet-run" && PATH=$bin_dir:$PATH bash -c \
    "$(cat "$work/snippet")"$'\n''printf "kept %s\n" "$uuid"') >"$work/snippet.out" \
    2>"$work/snippet.err"
  status=$?
  [ "$status" -eq "$want_status" ] || fail "the snippet against $address ended with $status"
  out=$(cat "$work/snippet.out")
  if [ -n "$want_out" ]; then
    grep -Eqx -- "$want_out" <<<"$out" || fail "the snippet against $address wrote [$out]"
  else
    [ -z "$out" ] || fail "the snippet against $address wrote [$out]"
  fi
  [ "$(cat "$work/snippet.err")" = "$want_err" ] ||
    fail "the snippet against $address wrote [$(cat "$work/snippet.err")] on standard error"
done

[ "$failures" -eq 0 ] &&
  echo "print-farm script: ${#cases[@]} printers, snippet: ${#snippet_cases[@]} printers as expected"
[ "$failures" -eq 0 ]
