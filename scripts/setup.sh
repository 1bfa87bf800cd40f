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
  # where the kernel runs no 32-bit code (ia32 emulation off), Wine's 32-bit side runs under
  # qemu's user-mode emulator, talking to the native 64-bit wineserver
  qemu-user wine64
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

# 32-bit Linux programs (Wine's 32-bit loader among them) need either the kernel's ia32
# emulation or qemu-i386 registered for i386 ELF files through binfmt_misc.
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    echo "setup: kernel runs no 32-bit code; registering qemu-i386 for i386 programs"
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' |
      $SUDO tee /proc/sys/fs/binfmt_misc/register >/dev/null
  fi
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || { echo "setup: cannot run 32-bit programs" >&2; exit 1; }
fi
# Under qemu, Wine needs the whole 32-bit address space reserved up front, or its fixed
# mappings (the shared user data page among them) land elsewhere.
export QEMU_RESERVED_VA=0xffff0000

# Wine prefix: 32-bit, private to this checkout.
export WINEPREFIX="$ROOT/build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: creating Wine prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  timeout 1200 wineboot -i >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
  [ -f "$WINEPREFIX/system.reg" ] || { echo "setup: wineboot failed" >&2; exit 1; }
fi
