#!/usr/bin/env bash
# The main job: build the module and the command-line host, then show the
# module working on the example text file: open it and print it, save an
# edited copy with the save-done pulse in the trace.
set -euo pipefail
cd "$(dirname "$0")/.."

# Cairo: module-host's render command draws with it (without it, render
# answers that this build has no renderer).
scripts/install-deps.sh cmake ninja-build g++ pkg-config libcairo2-dev
# module-host show, the workbench, opens its window with GTK 3.
scripts/install-deps.sh libgtk-3-dev
# Only the module and the host: no test frameworks needed for the main job.
cmake --preset main >/dev/null
cmake --build --preset main -j"$(nproc)"

host=build/main/bin/module-host
module=build/main/bin/textfile.so
mkdir -p out

# Every command the docs describe is in this build: render too.
if "$host" render "$module" --class none --size 8x8 -o out/none.png 2>&1 | grep -q "has no renderer"; then
  echo "module-host was built without its renderer (Cairo not found): render would not work"; exit 1
fi

show() { printf '\n$ %s\n' "$*"; }

show module-host info "$module"
"$host" info "$module"

show module-host open "$module" examples/hello.txt
"$host" open "$module" examples/hello.txt

show "module-host open $module examples/hello.txt | sed 's/Hello/Goodbye/' |" \
     "module-host --trace save $module out/hello-edited.txt"
"$host" open "$module" examples/hello.txt | sed 's/Hello/Goodbye/' |
  "$host" --trace save "$module" out/hello-edited.txt

show cat out/hello-edited.txt
cat out/hello-edited.txt
