#!/usr/bin/env bash
# scripts/bootstrap run by a user who is neither root nor has sudo, with a package
# missing: it installs nothing, says that installing needs root or sudo, names the
# package and the command to run as root, and ends with status 1; for a cross build
# (--arch arm64) too, whose command names the architecture, and tells dpkg of it where
# dpkg does not know it yet. Run as root, which runs it as the user nobody (through
# setpriv); skipped (status 77) elsewhere, and where sudo is installed.
#
#   bash bootstrap_without_root_test.bash SOURCE_DIR
set -uo pipefail
source_dir=$1

[ "$(id -u)" -eq 0 ] || { echo "needs root to run as nobody"; exit 77; }
command -v setpriv >/dev/null || { echo "needs setpriv (util-linux)"; exit 77; }
command -v sudo >/dev/null && { echo "sudo is installed"; exit 77; }

# A copy that nobody may read, since the tree may lie where only root may enter.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
cp "$source_dir/scripts/bootstrap" "$work/scripts/"
cp -r "$source_dir/debian" "$work/"
chmod -R a+rX "$work"

missing=vandrel-test-no-such-package
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for arch in "" arm64; do
  options=(--packages-only)
  [ -z "$arch" ] || options+=(--arch "$arch")
  err=$(cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    env VANDREL_EXTRA_PACKAGES=$missing bash "$work/scripts/bootstrap" "${options[@]}" \
    2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 1 ] || fail "${options[*]}: status $status"
  [[ $err == *"not installed: "*"$missing"* ]] || fail "${options[*]}: names no package: $err"
  [[ $err == *"needs root or sudo"* ]] || fail "${options[*]}: does not say it needs root or sudo: $err"
  [[ $err == *"apt-get install $missing"* ]] || fail "${options[*]}: gives no command: $err"
  if [ -n "$arch" ]; then
    [[ $err == *"apt-get build-dep -a $arch "* ]] ||
      fail "${options[*]}: the command names no architecture: $err"
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      [[ $err == *"dpkg --add-architecture $arch && apt-get update && apt-get build-dep"* ]] ||
        fail "${options[*]}: the command does not tell dpkg of $arch: $err"
    fi
  fi
done
[ "$failures" -eq 0 ] && echo "bootstrap without root names the packages and installs nothing"
exit $((failures > 0))
