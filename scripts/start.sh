#!/usr/bin/env bash
# Installs what is missing, builds, and starts the database program in the
# default data folder (build/bin/data), creating the database there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
mkdir -p build/bin/data
cd build/bin/data
exec ../datenupdate "$@"
