#!/usr/bin/env bash
# The print-farm script of the README, taken from it as it stands and run as a farm
# would run it: against three simulators on loopback, one with the farm's key, one
# with another key, and a configuration of another model, each file named as only
# a NUL-separated list can carry it (a blank, a line feed, a leading "-"), and one
# whose address cannot form a URL. Each printer's line must say what happened to
# it, with the time, and the script must end with status 1; the simulator with the
# right key must hold the file.
#
#   bash farm_script_test.bash README VANDREL SIMULATOR PRINT_FILE
set -uo pipefail

readme=$(realpath "$1")
bin_dir=$(dirname "$(realpath "$2")")
simulator=$(realpath "$3")
print_file=$(realpath "$4")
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

# The first sh block after the heading "## Print farms".
sed -n '/^## Print farms/,/^## /p' "$readme" | sed -n '/^```sh$/,/^```$/p' | sed '1d;$d' \
  >"$work/farm-load"
grep -q 'xargs -0' "$work/farm-load" || { echo "no print-farm script in $readme"; exit 1; }

# start_simulator NAME KEY: a simulator on loopback that stops by itself; its
# address in $address, its storage in $work/NAME.storage.
start_simulator() {
  "$simulator" --api-key "$2" --lifetime 60 --storage-dir "$work/$1.storage" \
    >"$work/$1.address" &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q '^listening on ' "$work/$1.address" && break
    sleep 0.05
  done
  address=$(sed -n 's/^listening on //p' "$work/$1.address")
  [ -n "$address" ] || { echo "the simulator $1 did not start"; exit 1; }
}
# config FILE MODEL KEY ADDRESS
config() {
  (umask 077 && printf '[printer]\nmodel = "%s"\napi_key = "%s"\nip_addr = "%s"\n' \
    "$2" "$3" "$4" >"$1")
}

mkdir -p "$work/farm/hall one" "$work/farm/-hall"
start_simulator right farm-key
config "$work/farm/hall one/left"$'\n'"bench.toml" prusa-mk4 farm-key "$address"
start_simulator wrong other-key
config "$work/farm/-hall/wrong key.toml" prusa-mk4 farm-key "$address"
config "$work/farm/mini.toml" prusa-mini farm-key "$address"
config "$work/farm/no address.toml" prusa-mk4 farm-key "127.0.0.1:99999"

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
  "farm/-hall/wrong key.toml|refused by the printer: 401: Unauthorized"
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

stored=$(grep -Eo "stored as $uuid" "$work/out" | cut -d' ' -f3)
cmp -s "$print_file" "$work/right.storage/$stored.bgcode" ||
  fail "the simulator with the farm's key holds no copy of the file as $stored.bgcode"
[ -z "$(ls -A "$work/wrong.storage" 2>/dev/null)" ] ||
  fail "the simulator with another key stored a file"

cat "$work/out"
[ "$failures" -eq 0 ] && echo "print-farm script: ${#cases[@]} printers as expected"
[ "$failures" -eq 0 ]
