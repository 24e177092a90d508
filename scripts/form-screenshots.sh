#!/usr/bin/env bash
# Saves pictures of every address and frame form, of each page of the project form and of every
# form and sheet window, in a main window of 1400 x 900 and of 1024 x 768 under a virtual X server
# (into <folder>/1400x900 and <folder>/1024x768); fails when a window or its close button does not
# fit into the work area or a form's member reaches past its scroll area's width.
#   bash scripts/form-screenshots.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
bash scripts/build.sh  # incremental: the pictures show the code as it is
dpkg-query -W -f='${Status}' xvfb 2>/dev/null | grep -q "install ok installed" \
  || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null
status=0
for size in 1400x900 1024x768; do
  xvfb-run -a -s "-screen 0 ${size}x24" build/bin/formshots "$out/$size" "${size%x*}" "${size#*x}" || status=1
done
exit $status
