#!/usr/bin/env bash
# Run inside a clean Debian root by ./dev check-install, as root, after the packages were installed.
# "cli": only quillane-cli is installed, as on a server; an unprivileged user runs a season through
# it. "window": quillane too; the same season, then the window under a virtual X server and what
# its user sees. Prints one "check-install: ok/FAILED ..." line per check.
set -uo pipefail
# what was installed (cli or window); the expected version text; a folder with video.mp4, subs.srt
# and the MP4Box stand-in fake_mp4box
installed=$1 version=$2 media=$3
user=quillane-check
failures=0
check() { # check <what> <command...>
    local what=$1; shift
    if "$@"; then echo "check-install: ok      $what"; else echo "check-install: FAILED  $what"; failures=$((failures + 1)); fi
}
as_user() { runuser -u "$user" -- env -i HOME="/home/$user" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }

id "$user" >/dev/null 2>&1 || useradd -m "$user"
home=/home/$user
rm -rf "$home/.config/Quillane" "$home/.local/state/Quillane" "$home/Some Show" "$home/library"
install -o "$user" -m 644 "$media/subs.srt" "$home/subs.srt"
install -o "$user" -m 644 "$media/subs.srt" "$home/second.srt"
# A run that never saves writes no settings file, so the check gives the user one to be read.
install -d -o "$user" "$home/.config" "$home/.config/Quillane"
printf '[general]\nconfig_version = 1\nlog_level = "DEBUG"\ntheme = "Dark"\n' >"$home/.config/Quillane/config.toml"
chown "$user" "$home/.config/Quillane/config.toml"

# quillane-cli without any X server: DISPLAY is unset and none runs. A season is added from its
# show's folder and run with the MP4Box stand-in that the check copied beside the media.
if [ "$installed" = cli ]; then
    # Prints what it finds.
    no_display_packages() {
        ! dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' |
            grep -E '^(libqt6(gui|widgets|dbus|network)6|libx11-6|libxcb1|libfontconfig1|fonts-.*)$'
    }
    check "no display library, Qt Gui or font is installed" no_display_packages
    check "the window is not installed" test ! -e /usr/bin/quillane -a ! -e /usr/lib/quillane/quillane
fi
season="$home/Some Show/Season 01"
install -d -o "$user" "$home/Some Show" "$season"
for episode in 1 2 3; do
    install -o "$user" -m 644 "$media/video.mp4" "$season/Show.S01E0$episode.mp4"
    install -o "$user" -m 644 "$media/subs.srt" "$season/Show.S01E0$episode.eng.srt"
done
install -m 755 "$media/fake_mp4box" /usr/local/bin/fake_mp4box
printf 'write_output=1\nprogress_lines=3\n' >"$home/scenario.txt"
printf 'mp4box_path = "/usr/local/bin/fake_mp4box"\n' >>"$home/.config/Quillane/config.toml"
cli() { as_user FAKE_MP4BOX_SCENARIO="$home/scenario.txt" quillane-cli "$@"; }
check "quillane-cli --version prints \"quillane-cli $version\"" \
    test "$(cli --version)" = "quillane-cli $version"
check "quillane-cli is installed and links no display library" \
    bash -c 'libs=$(ldd /usr/lib/quillane/quillane-cli) && ! grep -qE "libQt6(Gui|Widgets|DBus|Network)|libX11|libxcb" <<<"$libs"'
check "the quillane-cli man page is in place" test -f /usr/share/man/man1/quillane-cli.1
cli add "$home/Some Show" --output-dir "$home/library" >"$home/cli-add.out" 2>&1; add_rc=$?
check "quillane-cli add of a show's folder exits 0 and names its three jobs" \
    bash -c "[ $add_rc = 0 ] && [ \$(grep -c '^added .*/library/Show.S01E0[123]_new.mp4 (.*subtitles: .*English' '$home/cli-add.out') = 3 ]"
cli run >"$home/cli-run.out" 2>&1; run_rc=$?
check "quillane-cli run exits 0 and completes the three jobs" \
    bash -c "[ $run_rc = 0 ] && [ \$(grep -c '^completed .*Show.S01E0[123]_new.mp4' '$home/cli-run.out') = 3 ]"
check "the jobs' outputs are present" \
    test -s "$home/library/Show.S01E01_new.mp4" -a -s "$home/library/Show.S01E02_new.mp4" \
    -a -s "$home/library/Show.S01E03_new.mp4"
cli list >"$home/cli-list.out" 2>&1; list_rc=$?
check "quillane-cli list shows the three jobs completed" \
    bash -c "[ $list_rc = 0 ] && [ \$(grep -c ' COMPLETED .*Show.S01E0[123]_new.mp4' '$home/cli-list.out') = 3 ]"
if [ "$installed" = cli ]; then
    if [ "$failures" -gt 0 ]; then
        echo "--- quillane-cli output"; cat "$home/cli-add.out" "$home/cli-run.out" "$home/cli-list.out"
    fi
    exit "$failures"
fi

check "quillane depends on quillane-cli at its own version" \
    bash -c "dpkg-query -W -f='\${Depends}' quillane | grep -qF 'quillane-cli (= $version)'"
check "each program is in its own package" \
    bash -c 'dpkg -S /usr/lib/quillane/quillane-cli | grep -q "^quillane-cli:" &&
             dpkg -S /usr/lib/quillane/quillane | grep -q "^quillane:"'
check "quillane --version prints \"Quillane $version\"" \
    test "$(as_user quillane --version)" = "Quillane $version"
check "the desktop entry, icons and quillane man page are in place" \
    test -f /usr/share/applications/org.quillane.Quillane.desktop \
    -a -f /usr/share/icons/hicolor/256x256/apps/org.quillane.Quillane.png \
    -a -f /usr/share/icons/hicolor/scalable/apps/org.quillane.Quillane.svg \
    -a -f /usr/share/metainfo/org.quillane.Quillane.metainfo.xml \
    -a -f /usr/share/man/man1/quillane.1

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
    echo "--- quillane-cli output"; cat "$home/cli-add.out" "$home/cli-run.out" "$home/cli-list.out"
    echo "--- program output"; cat "$home/quillane.out"
    echo "--- logs"; [ ${#logs[@]} -gt 0 ] && cat "${logs[@]}"
fi
exit "$failures"
