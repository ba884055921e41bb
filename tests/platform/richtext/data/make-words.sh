#!/usr/bin/env bash
# Writes each document's .words: where LibreOffice draws its words on its first page (the word, the
# left and the top of its box in twips; tests/platform/richtext/OfficeWords.h), and its .pN.words for
# each further page N. Run it after changing or adding a document, for all of them or those named:
#   bash tests/platform/richtext/data/make-words.sh [name.rtf...]
set -euo pipefail
cd "$(dirname "$0")"
Dir=$(mktemp -d)
trap 'rm -rf "$Dir"' EXIT
if [ $# -eq 0 ]; then set -- *.rtf; fi
for Rtf in "$@"; do
  Name=${Rtf%.rtf}
  HOME=$Dir timeout 300 soffice -env:UserInstallation="file://$Dir/profile" --headless --convert-to pdf \
    --outdir "$Dir" "$Rtf" >/dev/null 2>&1
  Pages=$(pdfinfo "$Dir/$Name.pdf" | sed -nE 's/^Pages: *([0-9]+)/\1/p')
  for ((Page = 1; Page <= Pages; ++Page)); do
    Out=$Name.words
    if [ "$Page" -gt 1 ]; then Out=$Name.p$Page.words; fi
    pdftotext -f "$Page" -l "$Page" -bbox "$Dir/$Name.pdf" - |
      sed -nE 's/.*<word xMin="([^"]*)" yMin="([^"]*)"[^>]*>([^<]*)<.*/\3 \1 \2/p' |
      awk '{ printf "%s %d %d\n", $1, $2 * 20 + 0.5, $3 * 20 + 0.5 }' >"$Out"
  done
done
