#!/usr/bin/env bash
# Writes one PDF per report that exists (INDIVIDUAL_2.pdf, INDIVIDUAL_3.pdf, PJ_AUFWAND.pdf ...),
# the form set printed as one run through page 6 (FORMSATZ.pdf, FORMSATZ_ALT.pdf)
# and a PNG of each form window for a sample project, made in a fresh temporary data folder,
# into the given folder (default: form-pdfs/). Builds the program first if needed; headless.
#   bash scripts/form-pdfs.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-form-pdfs}")"
mkdir -p "$out"
[ -x build/bin/formpdfs ] || bash scripts/build.sh
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/bin/formpdfs "$out"
