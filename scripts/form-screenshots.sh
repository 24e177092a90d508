#!/usr/bin/env bash
# Saves pictures of every address and frame form and of each page of the project form, page by
# page, in a main window of 1400 x 900 under a virtual X server; fails when a window does not fit
# into the work area.
#   bash scripts/form-screenshots.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
bash scripts/build.sh  # incremental: the pictures show the code as it is
dpkg-query -W -f='${Status}' xvfb 2>/dev/null | grep -q "install ok installed" \
  || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null
xvfb-run -a -s "-screen 0 1400x900x24" build/bin/formshots "$out"
