# display.sh: sourced by the scripts that give Windows programs an X display.

# pw_display_works NAME: whether the X display NAME (":1", "host:10.0") answers.
pw_display_works() {
    DISPLAY="$1" xdpyinfo >/dev/null 2>&1
}

# pw_start_xvfb BASE: starts Xvfb on a free display number, its output in
# BASE.log and its pid in BASE.pid; prints the number. The server runs in a
# session of its own, without the caller's descriptors (so that it holds no
# pipe or lock of the caller open).
pw_start_xvfb() {
    fifo="$1.fifo"
    rm -f "$fifo"
    mkfifo "$fifo"
    # Xvfb picks a free display number itself and writes it to descriptor 3.
    setsid Xvfb -displayfd 3 -screen 0 "${PW_DISPLAY_SIZE:-1280x1024x24}" -nolisten tcp \
        3>"$fifo" >"$1.log" 2>&1 </dev/null 9>&- &
    echo $! >"$1.pid"
    number=$(timeout 20 head -n 1 "$fifo" || true)
    rm -f "$fifo"
    if [ -z "$number" ]; then
        echo "Xvfb did not start:" >&2
        cat "$1.log" >&2
        return 1
    fi
    echo "$number"
}
