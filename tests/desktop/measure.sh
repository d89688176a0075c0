#!/usr/bin/env bash
# What the desktop window costs under an X server (Xvfb when no DISPLAY is given): CPU on
# the start screen and on an untouched level, each over SECONDS, the peak resident memory,
# and how long Escape takes to end the process, on a quiet machine and with BUSY spinning
# processes beside it. Prints figures only; nothing here passes or fails.
#
#   tests/desktop/measure.sh [BINARY]     (default build/release/sprayfair)
#   SECONDS_EACH=20 BUSY=12 SIZE=1280x1200 tests/desktop/measure.sh
#   ROAD=1 tests/desktop/measure.sh       only the peak memory of a whole play of the road, in
#                                         the window (--autoplay) and headless (needs sf_bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
binary="${1:-build/release/sprayfair}"
seconds="${SECONDS_EACH:-20}"
busy="${BUSY:-12}"
size="${SIZE:-1280x1200}"  # tall enough for the 540 x 960 frame at 1:1
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "measure: needs $tool (apt-get install xvfb xdotool)"; exit 1; }
done
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 57 90); do [ -e "/tmp/.X$n-lock" ] || break; done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=":$n"
  sleep 1
fi
tick="$(getconf CLK_TCK)"

# CPU time of the process (all its threads), in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
cpu_over() {
  local a b
  a="$(ticks "$1")"
  sleep "$seconds"
  b="$(ticks "$1")"
  awk -v d="$((b - a))" -v t="$tick" -v s="$seconds" 'BEGIN { printf "%.1f%%", 100 * d / t / s }'
}

start_game() {
  SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" "$binary" --store "$work/store-$1" >"$work/out-$1" 2>&1 &
  game=$!
  pids+=("$game")
  for _ in $(seq 100); do
    win="$(xdotool search --pid "$game" --name Sprayfair 2>/dev/null | head -1 || true)"
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "measure: no window"; cat "$work/out-$1"; exit 1; }
  sleep 2
}

# A point of the 540 x 960 frame in the window's coordinates (the letterbox undone).
at() {
  local geometry w h
  geometry="$(xdotool getwindowgeometry --shell "$win")"
  w="$(sed -n 's/^WIDTH=//p' <<<"$geometry")"
  h="$(sed -n 's/^HEIGHT=//p' <<<"$geometry")"
  local fw=$((h * 540 / 960)) fh=$h
  if [ $((w * 960)) -lt $((h * 540)) ]; then fw=$w; fh=$((w * 960 / 540)); fi
  echo "$(((w - fw) / 2 + $1 * fw / 540)) $(((h - fh) / 2 + $2 * fh / 960))"
}

# The start button sits at (270, 705) of the frame.
tap_start() {
  # shellcheck disable=SC2046  # x and y
  xdotool mousemove --window "$win" $(at 270 705) mousedown 1
  sleep 0.1
  xdotool mouseup 1
  sleep 2
}

# The mouse held on the sheet and swept across it (a move every 10 ms) for SECONDS.
spray() {
  local end=$((SECONDS + seconds)) i=0
  kill -0 "$game" 2>/dev/null || return 0
  # shellcheck disable=SC2046
  xdotool mousemove --window "$win" $(at 140 360) mousedown 1
  local -a points=()
  for x in 140 200 260 320 380 420 380 320 260 200; do points+=("$(at "$x" 480)"); done
  while [ "$SECONDS" -lt "$end" ] && kill -0 "$game" 2>/dev/null; do
    # shellcheck disable=SC2086
    xdotool mousemove --window "$win" ${points[$((i % 10))]} sleep 0.01 2>/dev/null || break
    i=$((i + 1))
  done
  xdotool mouseup 1 2>/dev/null || true
}

# Seconds from Escape to the end of the process.
escape_time() {
  local t0 t1
  t0="$(date +%s.%N)"
  xdotool key --window "$win" Escape
  while kill -0 "$game" 2>/dev/null; do sleep 0.005; done
  t1="$(date +%s.%N)"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f s", b - a }'
}

# The whole road: the script the memory benchmark plays headless, played in the window.
if [ -n "${ROAD:-}" ]; then
  bench="$(dirname "$binary")/sf_bench"
  headless="$(SF_ROAD_SCRIPT="$work/road.txt" "$bench" --benchmark_filter=RoadPeakMemory 2>/dev/null |
    sed -n 's/.*peak_KiB=\([0-9.]*\)k.*/\1/p')"
  [ -s "$work/road.txt" ] || { echo "measure: $bench wrote no road script"; exit 1; }
  start=$SECONDS
  SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" /usr/bin/time -f '%M' -o "$work/peak" \
    "$binary" --store "$work/store-road" --autoplay "$work/road.txt" >"$work/out-road" 2>&1 ||
    { echo "measure: the road did not play to its end"; tail -5 "$work/out-road"; exit 1; }
  echo "road, window:     $(cat "$work/peak") kB peak (ru_maxrss) over $((SECONDS - start)) s"
  # Without a sound device: --autoplay runs game time ahead of the clock, and the sound it
  # queues for the device meanwhile counts in the figure above.
  SDL_AUDIODRIVER=none /usr/bin/time -f '%M' -o "$work/peak" \
    "$binary" --store "$work/store-road-muted" --autoplay "$work/road.txt" >"$work/out-road" 2>&1 ||
    { echo "measure: the road did not play to its end"; tail -5 "$work/out-road"; exit 1; }
  echo "road, window, no sound device: $(cat "$work/peak") kB peak"
  echo "road, headless:   $(awk -v v="$headless" 'BEGIN { printf "%d", v * 1000 }') kB peak (sf_bench RoadPeakMemory)"
  exit 0
fi

start_game quiet
echo "start screen:     $(cpu_over "$game") of a core over ${seconds} s ($(ps -o nlwp= -p "$game" | tr -d ' ') threads)"
tap_start
echo "untouched level:  $(cpu_over "$game") of a core over ${seconds} s"
a="$(ticks "$game")"
spray
b="$(ticks "$game")"
echo "spraying:         $(awk -v d="$((b - a))" -v t="$tick" -v s="$seconds" 'BEGIN { printf "%.1f%%", 100 * d / t / s }') of a core over ${seconds} s"
hwm="$(awk '/VmHWM/ {print $2, $3}' "/proc/$game/status")"
echo "peak memory:      $hwm (VmHWM)"
echo "escape, quiet:    $(escape_time)"

start_game busy
spinners=()
for _ in $(seq "$busy"); do
  (while :; do :; done) &
  spinners+=($!)
  pids+=($!)
done
sleep 2
echo "escape, ${busy} busy: $(escape_time)"

# Busy, and spraying when Escape comes.
start_game spraying
tap_start
seconds=3 spray &
pids+=($!)
sleep 2
echo "escape, spraying, ${busy} busy: $(escape_time)"
for p in "${spinners[@]}"; do kill "$p" 2>/dev/null || true; done
