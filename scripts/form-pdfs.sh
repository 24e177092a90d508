#!/usr/bin/env bash
# Writes INDIVIDUAL_2.pdf, INDIVIDUAL_3.pdf and a PNG of form windows 2 and 3 for a sample
# project (a fresh temporary data folder) into the given folder (default: form-pdfs/).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-form-pdfs}")"
mkdir -p "$out"
[ -x build/bin/tst_engine ] || bash scripts/build.sh
TALVIKA_FORM_PDFS="$out" QT_QPA_PLATFORM=offscreen build/bin/tst_engine printsTheSessionsRecordsWithPendingEdits >/dev/null
ls "$out"
