#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix: no
# Mono/Gecko prompts, no debug chatter, UTF-8 arguments kept intact.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build-windows/wine}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LANG=C.UTF-8
exec wine "$@"
