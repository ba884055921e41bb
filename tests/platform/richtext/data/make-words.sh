#!/usr/bin/env bash
# Writes each document's .words: where LibreOffice draws its words on its first page (the word, the
# left and the top of its box in twips; tests/platform/richtext/OfficeWords.h). Run it after changing
# or adding a document: bash tests/platform/richtext/data/make-words.sh
set -euo pipefail
cd "$(dirname "$0")"
Dir=$(mktemp -d)
trap 'rm -rf "$Dir"' EXIT
for Rtf in *.rtf; do
  HOME=$Dir timeout 300 soffice -env:UserInstallation="file://$Dir/profile" --headless --convert-to pdf \
    --outdir "$Dir" "$Rtf" >/dev/null 2>&1
  pdftotext -f 1 -l 1 -bbox "$Dir/${Rtf%.rtf}.pdf" - |
    sed -nE 's/.*<word xMin="([^"]*)" yMin="([^"]*)"[^>]*>([^<]*)<.*/\3 \1 \2/p' |
    awk '{ printf "%s %d %d\n", $1, $2 * 20 + 0.5, $3 * 20 + 0.5 }' >"${Rtf%.rtf}.words"
done
