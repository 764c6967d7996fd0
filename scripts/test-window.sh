#!/usr/bin/env bash
# The window's tests under Xvfb (a 1920x1080 screen, wider than the 1366x868 window): the window
# suite of the C++ tests with a display, then the real executable as a user starts it — its
# window, title and screenshot, and its shutdown on SIGTERM. Last line: "<N> passed, <M> failed".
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

# 1. The C++ window suite, now with a display.
if [ -x "$TEST_BIN" ]; then
  "$TEST_BIN" --gtest_brief=1 >"$OUT/test_window.log" 2>&1
  rc=$?
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$OUT/test_window.log" | tail -n1)
  f=$(sed -n 's/^ *\([0-9]*\) FAILED TESTS\{0,1\}.*/\1/p' "$OUT/test_window.log" | tail -n1)
  p=${p:-0}; f=${f:-0}
  [ "$rc" -ne 0 ] && [ "$f" -eq 0 ] && f=1
  grep -E '^\[  (FAILED|SKIPPED) ' "$OUT/test_window.log" || true
  passed=$((passed + p)); failed=$((failed + f))
  echo "test_window: $p passed, $f failed"
else
  echo "FAIL test_window is not built ($TEST_BIN)"; failed=$((failed + 1))
fi

# 2. The executable in a folder of its own, as the run command starts it (no HEADLESS).
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# run_window BANK TITLE SHOT: starts rovalt, waits for a window titled TITLE, screenshots it,
# stops rovalt with SIGTERM and checks the shutdown.
run_window() {
  local bank="$1" title="$2" shot="$3" dir pid i children=""
  dir="$(mktemp -d)"
  printf '{"server":{"port":%s,"bpr_name":"%s"}}\n' "$(free_port)" "$bank" >"$dir/config.json"
  (cd "$dir" && exec env -u HEADLESS HOME="$dir" "$BIN" >"$dir/out.log" 2>&1) &
  pid=$!
  for i in $(seq 1 150); do
    xwd -name "$title" -silent -out "$dir/win.xwd" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  check "window titled '$title' opens" test -s "$dir/win.xwd"
  if [ -n "$shot" ] && [ -s "$dir/win.xwd" ]; then
    # Give the page time to draw its first screen before the picture.
    sleep 4
    xwd -name "$title" -silent -out "$dir/win.xwd" 2>/dev/null
    /usr/bin/convert "$dir/win.xwd" "$shot" 2>/dev/null
    check "window is 1366x868 ($shot)" test "$(/usr/bin/identify -format '%wx%h' "$shot" 2>/dev/null)" = "1366x868"
  fi
  children="$(pgrep -P "$pid" | tr '\n' ' ')"
  kill -TERM "$pid" 2>/dev/null
  local rc=0
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; rc=137; else wait "$pid"; rc=$?; fi
  check "SIGTERM closes the window, exit 0" test "$rc" -eq 0
  check "farewell line logged" grep -q "✨ ROVALT Desktop berhasil ditutup dengan aman. Sampai jumpa!" "$dir/out.log"
  local left=""
  for i in $(seq 1 50); do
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
else
  echo "FAIL rovalt is not built ($BIN)"; failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
