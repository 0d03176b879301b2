#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, and never removes one.
#   scripts/setup-debian.sh run    what the program needs to build and run (the run command)
#   scripts/setup-debian.sh test   that, and what the tests need (the test command; the default)
# Non-interactive and idempotent: safe to run on every build. A package a user
# already has in place of one listed here, where the build works with either
# (libcurl4-gnutls-dev for libcurl4-openssl-dev), is taken as it is. apt's own
# resolver first tries the install in simulation: when it would remove anything
# (a package that conflicts with one asked for, and what depends on it), nothing
# is installed, and the script stops, naming the packages apt would remove and
# which it would install in their place. The install itself then runs with
# --no-remove, so that apt refuses any removal anyway.
set -euo pipefail

set_name=${1:-test}
case $set_name in
  run | test) ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# One entry per need; "a|b" is satisfied by either, and installs a when neither is there.
RUN_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # Qt 5.15 and Qwt
  qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  libqt5sql5-sqlite libqt5svg5-dev qtmultimedia5-dev libqt5multimedia5-plugins
  qtscript5-dev libqt5opengl5-dev libqwt-qt5-dev
  # Qt's own texts (its buttons and dialogs) in French
  qttranslations5-l10n
  # signal processing, codecs, network, databases
  libfftw3-dev libliquid-dev libmp3lame-dev libsndfile1-dev
  'libcurl4-openssl-dev|libcurl4-gnutls-dev' libjansson-dev libsodium-dev
  libhamlib-dev libgeographiclib-dev libsqlite3-dev
)
# The program plays through whatever server speaks PulseAudio's protocol (a
# PulseAudio daemon, or PipeWire's PulseAudio layer): it needs neither daemon.
TEST_PACKAGES=(
  # faster rebuilds, the fuzzers' compiler, the sources' history
  ccache clang libclang-rt-14-dev git
  # (the ThreadSanitizer build reads a queued call's sender from Qt's private header)
  qtbase5-private-dev
  sqlite3
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # emulated processors, so that every clone of the dispatched kernels runs
  qemu-user
  # headless run-time pieces the tests use (pactl, parec, pacat)
  pulseaudio-utils xvfb xauth fonts-dejavu-core socat mpg123 sox locales
  # driving the real program on a private X server: input, screenshots, the close request
  xdotool imagemagick libx11-dev
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The tests' private sound servers are of the kind the machine has, and none of
# them is installed where it would replace the machine's own sound server at
# the next login: pulseaudio removes PipeWire's audio metapackages and its
# user units compete with pipewire-pulse's; pipewire-pulse's are enabled for
# every user on installation and its socket conflicts with PulseAudio's. So a
# machine with PipeWire's PulseAudio layer gets no PulseAudio, one with
# PulseAudio gets no PipeWire, and one with neither (a server, a CI machine)
# gets both, so that the sound tests run on both.
sound_server_packages() {
  if installed pipewire-pulse; then
    installed wireplumber || echo "note: PipeWire's session manager (wireplumber) is missing; the sound tests need it" >&2
  elif ! installed pulseaudio; then
    echo pulseaudio pipewire pipewire-pulse wireplumber
  fi
}

wanted=("${RUN_PACKAGES[@]}")
if [ "$set_name" = test ]; then
  # shellcheck disable=SC2207 # package names hold no blanks
  wanted+=("${TEST_PACKAGES[@]}" $(sound_server_packages))
fi

missing=()
for need in "${wanted[@]}"; do
  found=""
  IFS='|' read -r -a choices <<<"$need"
  for p in "${choices[@]}"; do
    if installed "$p"; then found=$p; break; fi
  done
  [ -n "$found" ] || missing+=("${choices[0]}")
done

# removals <packages...>: the packages apt would remove to install these (none:
# empty). An install apt cannot resolve at all is left to the install to report.
removals() {
  { apt-get -s install --no-install-recommends "$@" 2>/dev/null || true; } | awk '$1 == "Remv" { print $2 }'
}

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  removed=$(removals "${missing[@]}")
  if [ -n "$removed" ]; then
    {
      echo "Nothing was installed: installing what is missing would remove packages this machine has:"
      echo "  $(echo $removed)"
      for p in "${missing[@]}"; do
        culprit=$(removals "$p")
        [ -z "$culprit" ] || echo "  $p would remove $(echo $culprit)"
      done
      echo "Install those packages, or ones that serve in their place, by hand as you see fit (for example"
      echo "libcurl4-gnutls-dev in place of libcurl4-openssl-dev), then run this command again: it installs"
      echo "only what is still missing. The rest it needs is:"
      echo "  ${missing[*]}"
    } >&2
    exit 1
  fi
  $SUDO apt-get install -y --no-remove --no-install-recommends "${missing[@]}"
fi

# The French test locale (number formatting with a decimal comma).
if [ "$set_name" = test ] && ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf8$'; then
  $SUDO localedef -i fr_FR -f UTF-8 fr_FR.UTF-8 || true
fi
