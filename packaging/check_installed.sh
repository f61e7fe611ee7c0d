#!/usr/bin/env bash
# Run inside a clean Debian root by ./dev check-install, as root, after the package was installed:
# starts the installed program as an unprivileged user under a virtual X server and checks what
# that user sees. Prints one "check-install: ok/FAILED ..." line per check.
set -uo pipefail
version=$1 media=$2 # the expected version text; a folder with a subtitle file subs.srt
user=quillane-check
failures=0
check() { # check <what> <command...>
    local what=$1; shift
    if "$@"; then echo "check-install: ok      $what"; else echo "check-install: FAILED  $what"; failures=$((failures + 1)); fi
}
as_user() { runuser -u "$user" -- env -i HOME="/home/$user" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }

id "$user" >/dev/null 2>&1 || useradd -m "$user"
home=/home/$user
rm -rf "$home/.config/Quillane" "$home/.local/state/Quillane"
install -o "$user" -m 644 "$media/subs.srt" "$home/subs.srt"
install -o "$user" -m 644 "$media/subs.srt" "$home/second.srt"
# A run that never saves writes no settings file, so the check gives the user one to be read.
install -d -o "$user" "$home/.config" "$home/.config/Quillane"
printf '[general]\nconfig_version = 1\nlog_level = "DEBUG"\ntheme = "Dark"\n' >"$home/.config/Quillane/config.toml"
chown "$user" "$home/.config/Quillane/config.toml"

check "quillane --version prints \"Quillane $version\"" \
    test "$(as_user quillane --version)" = "Quillane $version"
check "the desktop entry and icons are in place" test -f /usr/share/applications/org.quillane.Quillane.desktop \
    -a -f /usr/share/icons/hicolor/256x256/apps/org.quillane.Quillane.png \
    -a -f /usr/share/icons/hicolor/scalable/apps/org.quillane.Quillane.svg \
    -a -f /usr/share/metainfo/org.quillane.Quillane.metainfo.xml

# One X session: the window with a file from the command line, then a second start with a file.
as_user xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    quillane "$HOME/subs.srt" >"$HOME/quillane.out" 2>&1 & pid=$!
    for i in $(seq 1 120); do
        xdotool search --onlyvisible --name "^Quillane " >"$HOME/window.txt" 2>/dev/null && break
        sleep 0.5
    done
    sleep 3
    quillane "$HOME/second.srt" >>"$HOME/quillane.out" 2>&1; echo $? >"$HOME/second.rc"
    sleep 3
    kill $pid; wait $pid 2>/dev/null; true'

# Each start writes a log of its own: the running window's and the second start's.
logs=("$home"/.local/state/Quillane/logs/quillane_*.log)
[ -e "${logs[0]}" ] || logs=()
in_logs() { [ ${#logs[@]} -gt 0 ] && grep -qF "$1" "${logs[@]}"; }
check "the main window appeared" test -s "$home/window.txt"
check "logs in ~/.local/state/Quillane/logs" test ${#logs[@]} -gt 0
runtime=/usr/lib/quillane/bundle/runtime
check "nothing written beside the installed program" test ! -e $runtime/logs -a ! -e $runtime/config.toml -a ! -e $runtime/queue.db
check "settings read from ~/.config/Quillane/config.toml" in_logs "Applied config - Theme: Dark, Log Level: DEBUG"
check "queue in ~/.config/Quillane/queue.db" test -f "$home/.config/Quillane/queue.db"
check "the file on the command line reached its page" in_logs "Opening $home/subs.srt from outside"
check "a second start handed its file over and ended" test "$(cat "$home/second.rc" 2>/dev/null)" = 0
check "the running window took the second file" in_logs "Opening $home/second.srt from outside"
if [ "$failures" -gt 0 ]; then
    echo "--- program output"; cat "$home/quillane.out"
    echo "--- logs"; [ ${#logs[@]} -gt 0 ] && cat "${logs[@]}"
fi
exit "$failures"
