#!/usr/bin/env bash
# Saves pictures of the address-book forms and of each page of the project form under a virtual X server.
#   bash scripts/form-screenshots.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
[ -x build/bin/formshots ] || bash scripts/build.sh
dpkg-query -W -f='${Status}' xvfb 2>/dev/null | grep -q "install ok installed" \
  || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null
xvfb-run -a -s "-screen 0 1280x800x24" build/bin/formshots "$out"
