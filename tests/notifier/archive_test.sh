#!/bin/sh
# archive_test.sh ARCHIVE PROGRAM: the download unpacks to the program, ready to run, and its sample settings.
set -eux
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

test "$(head -c 4 "$1")" = 'Rar!'
bsdtar -xf "$1" -C "$folder"
cmp "$2" "$folder/TNDRL"
test -x "$folder/TNDRL"
grep -q '^\[TNDRL\]' "$folder/TNDRL.INI"
grep -q '^LOGIN=http.*/zxadmin\.asp' "$folder/TNDRL.INI"
grep -q '^PLOVA=http.*/zxPLOVA\.asp' "$folder/TNDRL.INI"
