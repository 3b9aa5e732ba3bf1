#!/usr/bin/env bash
# scripts/hand-back run as root in a tree that belongs to another user: what
# root made under the paths named, and the folders leading to them, belong to
# the tree's owner again; a link is changed itself, not what it leads to; what
# lies elsewhere, or belongs to a third user, is left alone.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: only root can make files of root and of other users"
  exit 77
fi
source_tree=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/scripts" "$tree/build/release/tests" "$tree/build/test" "$tree/demo" "$tree/kept"
cp "$source_tree/scripts/hand-back" "$tree/scripts/"
touch "$tree/build/release/korvex" "$tree/build/release/tests/simdrive.so" "$tree/build/test/theirs" \
  "$tree/demo/demo.cue" "$tree/kept/roots"
ln -s "$tree/kept/roots" "$tree/demo/link"
chown 65534:65534 "$tree" "$tree/scripts" "$tree/scripts/hand-back"
chown 12345:12345 "$tree/build/test/theirs"

"$tree/scripts/hand-back" build/release demo

cd "$tree"
expected_root=$'./build/test\n./kept\n./kept/roots'
actual_root=$(find . -user 0 | sort)
if [ "$actual_root" != "$expected_root" ]; then
  printf 'root still owns:\n%s\nexpected:\n%s\n' "$actual_root" "$expected_root"
  exit 1
fi
expected_group=$'./build/test\n./build/test/theirs\n./kept\n./kept/roots'
actual_group=$(find . ! -group 65534 | sort)
if [ "$actual_group" != "$expected_group" ]; then
  printf 'not of the owner'"'"'s group:\n%s\nexpected:\n%s\n' "$actual_group" "$expected_group"
  exit 1
fi
