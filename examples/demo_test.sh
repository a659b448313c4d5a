#!/usr/bin/env bash
# Runs the demo on its own pictures, and on files that it must refuse with one line.
set -euo pipefail
demo=$1
work=$(mktemp -d)
trap 'rm -r "$work"' EXIT
cd "$work"

"$demo" . | grep 'fusion gain  8\.'
"$demo" again before.jpg after.jpg before.jpg | grep 'frames used  3 of 3'

head -c 50000 before.jpg >cut.jpg
echo 'no picture' >text.jpg
# The frame header holds the height, 0x0438, and then the width, 0x0780.
LC_ALL=C sed '0,/\x04\x38\x07\x80/s//\x04\x30\x07\x80/' before.jpg >lower.jpg
for file in missing.jpg cut.jpg text.jpg lower.jpg; do
  "$demo" refused before.jpg "$file" >said 2>&1 && exit 1
  grep "^demo: $file: " said
  [[ $(wc -l <said) == 1 && ! -e refused/after.jpg ]]
done
