# Sourced by hotfolder_sizes.sh and hotfolder_backlog.sh after they set `build` and, for
# --no-watch, `nowatch`: `preload` is what a driver's command starts with. Without a watch, every
# driver runs with inotify refused (this build's libno_inotify.so preloaded), as where the user's
# instances are used up; the hot folder then reads what a file holds to tell its versions apart.
preload=()
if [ -n "$nowatch" ]; then
    shim="$build/bench/export/libno_inotify.so"
    [ -r "$shim" ] || { echo "missing: $shim" >&2; exit 1; }
    preload=(env LD_PRELOAD="$shim")
    echo "== without a watch: inotify refused"
fi
