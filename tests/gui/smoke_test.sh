#!/bin/sh
# Starts the real program under Xvfb with a prepared base directory, waits
# for its main window to be mapped, takes a screenshot of the screen and
# checks it shows something. Skips (77) when xvfb-run is not installed.
#
#   smoke_test.sh HALVEX_BINARY SCREENSHOT.png
set -eu
bin=$1
shot=$2
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not installed: skipped"; exit 77; }
for tool in xwininfo import convert; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool not installed"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base=$work/base
mkdir -p "$base/data" "$base/sites" "$base/reports" "$base/batch" "$work/config/Tolvane/Halvex"
printf 'Arts\r\nBusiness\r\nComputers\r\n' >"$base/data/categories.hvx"
printf 'AltaVista\r\nExcite\r\nLycos\r\n' >"$base/data/sites.hvx"
printf '[VERSION]\r\nversion=2.35\r\n' >"$base/data/hvversion.hvx"
: >"$base/sites/custmsg.hvx"
printf 'FirstTime=0\n' >"$work/config/Tolvane/Halvex/init"
rm -f "$shot"

XDG_CONFIG_HOME=$work/config xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    bin=$1 base=$2 shot=$3
    "$bin" --base "$base" &
    pid=$!
    # Up to 30 seconds for the window (the splash alone stays 1.8 seconds).
    i=0
    until xwininfo -root -tree | grep -q "Halvex(tm) 2.35"; do
        i=$((i + 1))
        if [ $i -gt 300 ] || ! kill -0 $pid 2>/dev/null; then
            echo "the main window did not appear"
            kill $pid 2>/dev/null
            exit 1
        fi
        sleep 0.1
    done
    sleep 1  # let the first paint land before the picture is taken
    import -window root "$shot"
    kill $pid
    wait $pid || true
' smoke "$bin" "$base" "$shot"

test -s "$shot"
colours=$(convert "$shot" -format %k info:)
echo "screenshot $shot: $colours colours"
[ "$colours" -gt 10 ]
