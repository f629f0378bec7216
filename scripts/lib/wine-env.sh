# wine-env.sh: sourced by the scripts that run Windows programs. Chooses the
# Wine loader, the architecture whose build the tests run, and the prefix.
#
# The product is a 32-bit Windows program. Some hosts (for example virtual
# machines whose kernel has 32-bit emulation switched off) cannot execute
# 32-bit code at all; there the tests run a 64-bit build of the same sources
# under 64-bit Wine. PW_TEST_ARCH=i686|x86_64 overrides the choice.

pw_can_run_32bit() {
    [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

if [ -z "${PW_TEST_ARCH:-}" ]; then
    if pw_can_run_32bit; then PW_TEST_ARCH=i686; else PW_TEST_ARCH=x86_64; fi
fi
export PW_TEST_ARCH

case "$PW_TEST_ARCH" in
    i686)   PW_WINE_LOADER=/usr/lib/wine/wine ;;
    x86_64) PW_WINE_LOADER=/usr/lib/wine/wine64 ;;
    *) echo "unknown PW_TEST_ARCH '$PW_TEST_ARCH'" >&2; exit 2 ;;
esac
# The prefixes are Wine's default kind: 64-bit where 64-bit Wine is installed,
# running 32-bit programs as 64-bit Windows does. Their server is the one the
# loaders start themselves (the 64-bit one when there is one).
PW_WINESERVER=/usr/lib/wine/wineserver64
[ -x "$PW_WINESERVER" ] || PW_WINESERVER=/usr/lib/wine/wineserver32
export PW_WINE_LOADER PW_WINESERVER
export WINELOADER="$PW_WINE_LOADER"

# One prefix per user and architecture, made once and reused by every run.
# The test suite has a prefix of its own (pw_use_test_prefix), so that a test
# run and a running demo never share a Wine server or a registry.
: "${PW_WINEPREFIX:=${XDG_CACHE_HOME:-$HOME/.cache}/pigeonwatch/wine-$PW_TEST_ARCH}"
export PW_WINEPREFIX
export WINEPREFIX="$PW_WINEPREFIX"

# PW_TEST_WINEPREFIX moves it (two test runs at once need two prefixes).
pw_use_test_prefix() {
    PW_WINEPREFIX=${PW_TEST_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/pigeonwatch/tests-wine-$PW_TEST_ARCH}
    export PW_WINEPREFIX WINEPREFIX="$PW_WINEPREFIX"
}
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko install prompts: nothing here needs them.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

pw_ensure_prefix() {
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$(dirname "$WINEPREFIX")"
        "$PW_WINE_LOADER" wineboot -i >/dev/null 2>&1 || true
        "$PW_WINESERVER" -w >/dev/null 2>&1 || true
    fi
}
