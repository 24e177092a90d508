#!/usr/bin/env bash
# Installs what is missing, builds, and starts Talvika on its default data folder
# (build/bin/data; the database is created there on the first start).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/bin/talvika "$@"
