#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the headless desktop need.
# Idempotent: packages already present are skipped; works as root or through sudo.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format pkg-config
  # the bug-prone and performance checks (scripts/clang-tidy.sh)
  clang-tidy
  # libraries
  libasio-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsystemd-dev libpng-dev
  # the sway backend's parse of the compositor's tree, read on every command
  libsimdjson-dev
  # the screen-cast watch of the Wayland backends
  libpipewire-0.3-dev
  libxcb1-dev libxcb-randr0-dev libxcb-res0-dev libxcb-xinput-dev libxcb-xtest0-dev
  libxcb-screensaver0-dev libxcb-xkb-dev
  # test desktop
  xvfb openbox x11-xserver-utils dbus dbus-daemon procps
  # the common desktop cases under more X11 window managers (tests/wm), each started on
  # the test desktop by tests/desktop/start-wm.sh
  metacity i3-wm kwin-x11 xfwm4 fluxbox icewm
  # X11 benchmark baseline and window inspection
  wmctrl x11-utils
  # sway backend tests: headless sway with its bar and XWayland, the Wayland test client
  sway xwayland libwayland-dev libwayland-bin wayland-protocols plasma-wayland-protocols util-linux
  # GNOME Shell backend tests, benchmark and demo: a headless Shell, gsettings, and GTK
  # test windows run by gjs
  gnome-shell gjs gir1.2-gtk-3.0 libglib2.0-bin
  # screen-cast tests: the PipeWire daemon Mutter streams to and the watch of sway and
  # KWin reads, and its session manager
  pipewire wireplumber
  # KWin backend tests: headless KWin (kwin_wayland 5.27) on a private session bus
  kwin-wayland
  # the example host (examples/host.py) and its test
  python3
  # the Debian package (cpack -G DEB finds its dependencies with dpkg-shlibdeps)
  dpkg-dev
  # the Debian 13 root of the newer desktops (scripts/desktop-root.sh): mmdebstrap builds
  # it, flock keeps two builds apart
  mmdebstrap util-linux
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# sudo drops the environment, so the front end is passed through env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing ${missing[*]}; run this as root or install sudo" >&2
    exit 1
  fi
  as_root=(sudo "${as_root[@]}")
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
