#!/usr/bin/env bash
# Rounds per second of the desktop window with each chart view at full speed,
# counted from the run log's round blocks over a measured interval. Prints a
# Markdown table and the machine's load before and after.
#   scripts/window_rate.sh [build dir] [seconds per view]
# Under a real or virtual X server when one is given (DISPLAY, or xvfb-run
# with WINDOW_RATE_XVFB=1), else on Qt's offscreen platform.
set -euo pipefail
build=${1:-build/release}
seconds=${2:-12}
rate="$build/bench/window_rate"
[[ -x $rate ]] || { echo "build $rate first: cmake --build $build --target window_rate" >&2; exit 1; }
run() {
    if [[ ${WINDOW_RATE_XVFB:-0} == 1 ]]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" "$rate" "$@"
    elif [[ -n ${DISPLAY:-} ]]; then
        "$rate" "$@"
    else
        QT_QPA_PLATFORM=offscreen "$rate" "$@"
    fi
}
names=("(N/A)" "AvgCapital of Groupers - AvgCapital of NonGroupers" "Number of Winners"
       "Average Score of All Strategies" "Best Strategy's Score" "(bar distribution, empty entry)"
       "Number of Deaths" "Age Distribution")
echo "load before: $(uptime)"
echo
echo "| view | rounds/s | CPU ms per round (all threads) |"
echo "|---|---|---|"
for view in 0 1 2 3 4 5 6 7; do
    line=$(run "$view" "$seconds" 2 2>/dev/null | grep '^view ')
    read -r _ _ _ _ _ _ _ perSecond _ cpu <<<"$line"
    echo "| $view ${names[$view]} | $perSecond | $cpu |"
done
echo
echo "load after: $(uptime)"
