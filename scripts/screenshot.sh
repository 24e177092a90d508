#!/usr/bin/env bash
# Starts the real program under a virtual X server and saves a picture of the screen.
#   bash scripts/screenshot.sh [out.png]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/talvika.png}
need=()
for p in xvfb xauth x11-apps imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
[ -x build/bin/talvika ] || bash scripts/build.sh
work=$(mktemp -d)
cp build/bin/talvika "$work/"
export TALVIKA_SPLASH_MS=300
xvfb-run -a -s "-screen 0 1280x800x24" bash -c "
  '$work/talvika' & pid=\$!
  sleep 4
  xwd -root -silent | convert xwd:- '$out'
  kill \$pid"
rm -rf "$work"
echo "$out"
