# Starts and stops a private Xvfb display with the openbox window manager.
# Source this file, then: start_xserver [WIDTHxHEIGHT]; ...; stop_xserver

start_xserver() {
  local geometry=${1:-1920x1080}
  XVFB_PID= ; OPENBOX_PID=
  local n
  for n in $(seq 90 140); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "${geometry}x24" -noreset -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 50); do
      [[ -e /tmp/.X11-unix/X$n ]] && break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [[ -e /tmp/.X11-unix/X$n ]]; then
      export DISPLAY=":$n"
      break
    fi
    XVFB_PID=
  done
  if [[ -z $XVFB_PID ]]; then
    echo "No se pudo iniciar Xvfb." >&2
    return 1
  fi
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/zorbel-runtime.XXXXXX)}
  chmod 0700 "$XDG_RUNTIME_DIR"
  openbox --sm-disable >/dev/null 2>&1 &
  OPENBOX_PID=$!
  # Wait until the window manager owns the screen.
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}

stop_xserver() {
  [[ -n ${OPENBOX_PID:-} ]] && kill "$OPENBOX_PID" 2>/dev/null
  [[ -n ${XVFB_PID:-} ]] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  OPENBOX_PID= ; XVFB_PID=
}
