#!/usr/bin/env bash
# Installs everything the build and the tests need (Debian packages only) and creates the
# Wine prefix under build/. Idempotent: fast when everything is already there.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  # Windows side: cross compiler, Wine with its 32-bit runtime, GL for Wine's d3d/opengl
  g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386
  xvfb xauth libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386 libgl1-mesa-dri:amd64
  # host side: build, tests, benchmarks, fuzzers, references for differential tests
  cmake g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev
  libzydis-dev zlib1g-dev libgettextpo-dev
  # an image reader from Debian's packages that the tests open dumped textures with
  python3-pil
  # qxfont: FreeType draws the glyphs on Linux, stb writes previews (both builds), libpng reads them
  # back in the tests; fonts for its tests and the demo
  libfreetype-dev libstb-dev libpng-dev fonts-wqy-microhei fonts-dejavu-core
  # the native 64-bit wineserver (the 32-bit side may run under qemu, see below)
  wine64
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  [ "$status" = "install ok installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# 32-bit Linux programs (Wine's 32-bit loader among them) need the kernel's ia32 emulation. Where
# it is switched off, qemu's user-mode emulator runs them, registered for i386 ELF files through
# binfmt_misc. It must be qemu 8 or later: 7.2 searches its page table linearly on every mmap and
# takes minutes to start one Wine process; the current one starts it in well under a second.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1 || [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  if ! qemu-i386 --version 2>/dev/null | grep -qE 'version ([89]|[1-9][0-9])\.'; then
    echo "setup: installing qemu-user from bookworm-backports (32-bit code runs under emulation here)"
    if ! grep -rqs bookworm-backports /etc/apt/sources.list /etc/apt/sources.list.d/; then
      echo "deb http://deb.debian.org/debian bookworm-backports main" | $SUDO tee /etc/apt/sources.list.d/backports.list >/dev/null
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user >/dev/null
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  # Registered afresh each time: the F flag pins the binary that was current at registration.
  if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then echo -1 | $SUDO tee /proc/sys/fs/binfmt_misc/qemu-i386 >/dev/null; fi
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' |
    $SUDO tee /proc/sys/fs/binfmt_misc/register >/dev/null
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || { echo "setup: cannot run 32-bit programs" >&2; exit 1; }
fi

# Wine prefix: 32-bit, private to this checkout.
export WINEPREFIX="$ROOT/build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: creating Wine prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 1200 wineboot -i >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "setup: wineboot failed" >&2; exit 1; }
fi
