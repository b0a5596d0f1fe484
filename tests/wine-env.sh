#!/bin/sh
# Sourced: the Wine environment of the shell scripts. Windows programs run with Wine's own
# messages off and without its offer to install Mono or Gecko, unless the caller chose
# otherwise; the prefix is the caller's WINEPREFIX. win_path PATH prints a Linux path as
# Wine's drive Z: shows it.
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
win_path() { printf 'Z:%s\n' "$1" | tr / '\\'; }
