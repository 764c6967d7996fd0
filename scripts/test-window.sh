#!/usr/bin/env bash
# The window's tests under Xvfb (a 1920x1080 screen, wider than the 1366x868 window): the window
# suite of the C++ tests with a display (the page's own download code bundled for one of them),
# then the real executable as a user starts it — its window, title, place, size and screenshot,
# its shutdown on SIGTERM, and its refusal to start without a display.
# Last line: "<N> passed, <M> failed".
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if [ "${1:-}" != "--inside-xvfb" ]; then
  for tool in xvfb-run xwd; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (scripts/lib.sh installs xvfb and x11-apps)"
  done
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "${BASH_SOURCE[0]}" --inside-xvfb
fi

BIN="${ROVALT_BIN:-$BUILD_DIR/src/rovalt}"
TEST_BIN="$BUILD_DIR/tests/window/test_window"
OUT="$BUILD_DIR/test-output"
mkdir -p "$OUT"
passed=0; failed=0
check() {  # check NAME COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); echo "PASS $1"; else failed=$((failed + 1)); echo "FAIL $1"; fi
}

# 1. The C++ window suite, now with a display. Each case runs in a process of its own, as ctest
#    runs them (one window per process); under Xvfb a skipped case counts as failed.
#    The page's downloadBlob and its quit confirmation (with the alert dialog that draws it),
#    bundled from their source, are what two cases run inside the real page.
PAGE_SCRIPT="$OUT/page-download.js"
rm -f "$PAGE_SCRIPT"
(cd "$ROOT/web" && cat <<'TSX' |
export { downloadBlob } from './src/lib/fileSave';
export { quitApplication } from './src/features/shell/quitApplication';
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { GlobalAlertListener } from './src/features/shell/GlobalAlertListener';
export function showAlerts() {
  const el = document.createElement('div');
  document.body.append(el);
  createRoot(el).render(createElement(GlobalAlertListener));
}
TSX
  ./node_modules/.bin/esbuild --bundle --format=iife --global-name=rovaltTestPage \
    --sourcefile=page-download.tsx --loader=tsx --jsx=automatic --tsconfig=tsconfig.json --log-level=warning \
    --outfile="$PAGE_SCRIPT") || echo "the page's code could not be bundled (npm ci in web/)"
if [ -x "$TEST_BIN" ]; then
  : >"$OUT/test_window.log"
  suite=""; cases=0
  while IFS= read -r line; do
    case "$line" in
      " "*) ;;
      *) suite="$line"; continue ;;
    esac
    name="$suite${line#  }"
    name="${name%%  #*}"
    cases=$((cases + 1))
    log="$(ROVALT_TEST_PAGE_SCRIPT="$PAGE_SCRIPT" "$TEST_BIN" --gtest_filter="$name" 2>&1)"
    rc=$?
    printf '%s\n' "$log" >>"$OUT/test_window.log"
    if [ "$rc" -eq 0 ] && ! grep -q '^\[  SKIPPED \]' <<<"$log"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1)); echo "FAIL test_window $name (see $OUT/test_window.log)"
    fi
  done < <("$TEST_BIN" --gtest_list_tests | grep -v '^Running main')
  echo "test_window: $cases cases, each in its own process"
else
  echo "FAIL test_window is not built ($TEST_BIN)"; failed=$((failed + 1))
fi

# 2. The executable in a folder of its own, as the run command starts it (no HEADLESS).
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# centred TITLE: the window's top-left corner is where centring puts a 1366x868 window.
centred() {
  local info sw sh x y
  sw=$(xwininfo -root | awk '/Width:/ {print $2}'); sh=$(xwininfo -root | awk '/Height:/ {print $2}')
  info=$(xwininfo -name "$1") || return 1
  x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info"); y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  [ "$x" -eq $(((sw - 1366) / 2)) ] && [ "$y" -eq $(((sh - 868) / 2)) ] ||
    { echo "window at $x,$y on a ${sw}x${sh} screen"; return 1; }
}

# run_window BANK TITLE SHOT: starts rovalt, waits for a window titled TITLE, screenshots it,
# stops rovalt with SIGTERM and checks the shutdown.
run_window() {
  local bank="$1" title="$2" shot="$3" dir pid children="" until
  dir="$(mktemp -d)"
  printf '{"server":{"port":%s,"bpr_name":"%s"}}\n' "$(free_port)" "$bank" >"$dir/config.json"
  (cd "$dir" && exec env -u HEADLESS HOME="$dir" "$BIN" >"$dir/out.log" 2>&1) &
  pid=$!
  local until=$((SECONDS + 90))
  while [ "$SECONDS" -lt "$until" ]; do
    xwd -name "$title" -silent -out "$dir/win.xwd" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  check "window titled '$title' opens" test -s "$dir/win.xwd"
  if [ -n "$shot" ] && [ -s "$dir/win.xwd" ]; then
    # The page draws its first screen some time after the window maps: take pictures until one
    # shows the drawn page (the sign-in screen: many colours, not the bare background).
    local colours=0
    until=$((SECONDS + 90))
    while [ "$SECONDS" -lt "$until" ]; do
      xwd -name "$title" -silent -out "$dir/win.xwd" 2>/dev/null &&
        /usr/bin/convert "$dir/win.xwd" "$shot" 2>/dev/null &&
        colours="$(/usr/bin/identify -format '%k' "$shot" 2>/dev/null || echo 0)"
      [ "${colours:-0}" -gt 500 ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    check "window is 1366x868 ($shot)" test "$(/usr/bin/identify -format '%wx%h' "$shot" 2>/dev/null)" = "1366x868"
    check "the page is drawn (many colours)" test "${colours:-0}" -gt 500
  fi
  if [ -s "$dir/win.xwd" ]; then
    check "window is centred on the screen" centred "$title"
    check "minimum size 1024x700" bash -c 'xprop -name "$1" WM_NORMAL_HINTS | grep -q "minimum size: 1024 by 700"' _ "$title"
  fi
  children="$(pgrep -P "$pid" | tr '\n' ' ')"
  kill -TERM "$pid" 2>/dev/null
  local rc=0
  until=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$until" ]; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; rc=137; else wait "$pid"; rc=$?; fi
  check "SIGTERM closes the window, exit 0" test "$rc" -eq 0
  check "farewell line logged" grep -q "✨ ROVALT Desktop berhasil ditutup dengan aman. Sampai jumpa!" "$dir/out.log"
  local left=""
  until=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$until" ]; do
    left=""
    for c in $children; do [ -d "/proc/$c" ] && [ "$(awk '{print $3}' "/proc/$c/stat" 2>/dev/null)" != Z ] && left="$left $c"; done
    [ -z "$left" ] && break
    sleep 0.1
  done
  check "no process left behind" test -z "$left"
  cp "$dir/out.log" "$OUT/window-$(echo "$bank" | tr -c 'A-Za-z0-9' '_').log"
  rm -rf "$dir"
}

if [ -x "$BIN" ]; then
  run_window "PT BPR X" "ROVALT - PT BPR X" "$OUT/window-login.png"
  run_window "" "ROVALT - Sistem Pelaporan Bank & BPR" ""
  # Without a display the window cannot start: the error line and exit status 1.
  dir="$(mktemp -d)"
  printf '{"server":{"port":%s}}\n' "$(free_port)" >"$dir/config.json"
  (cd "$dir" && exec env -u HEADLESS -u DISPLAY -u WAYLAND_DISPLAY HOME="$dir" timeout 60 "$BIN" >"$dir/out.log" 2>&1)
  check "no display: exit 1" test "$?" -eq 1
  check "no display: error line logged" grep -q "❌ Error menjalankan WebKitGTK Desktop: " "$dir/out.log"
  rm -rf "$dir"
else
  echo "FAIL rovalt is not built ($BIN)"; failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
