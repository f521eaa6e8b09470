#!/usr/bin/env bash
# Regenerates KESTRUN.DAT at the repository root from the package versions pinned in
# package-lock.json. Needs node and npm; the same lock file always gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")"
npm ci --no-audit --no-fund --loglevel=error
node generate.js "${1:-../../KESTRUN.DAT}"
