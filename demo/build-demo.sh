#!/bin/bash
# Stores the demo's templates (demo/templates) and report metadata
# (demo/metadata) in a demo database that sql/schema.sql and demo/*.sql have
# built, through pelprint-demo-load from the given build tree.
# usage: demo/build-demo.sh DATABASE BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
db=${1:?usage: demo/build-demo.sh DATABASE BUILD_DIR}
build=${2:?usage: demo/build-demo.sh DATABASE BUILD_DIR}
loader=$build/demo/pelprint-demo-load
if [ ! -x "$loader" ]; then
  cmake --build "$build" --target pelprint-demo-load >/dev/null
fi
"$loader" "$db" "$here"
