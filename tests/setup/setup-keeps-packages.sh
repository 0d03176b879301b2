#!/usr/bin/env bash
# The set-up on the package states users' machines are in, with apt's own
# resolver in simulation: a GNOME desktop (its sound server PipeWire), a KDE
# desktop, a plain server, a machine with libcurl4-gnutls-dev, and one with a
# package that conflicts with one the set-up needs. The set-up script runs as
# it stands, for the run command's set and the test command's, with apt-get
# and dpkg-query taken to the state under test and every install simulated
# (nothing on this machine is touched); each install it asks for must remove
# nothing, and each set must hold what belongs to it.
#   setup-keeps-packages.sh <setup script> <work folder>
# The states are made from the machine's apt lists (what apt would install for
# a desktop's task on an empty machine, marked installed) and kept in the work
# folder until the lists change.
set -uo pipefail
setup=${1:?setup script}
work=${2:?work folder}
mkdir -p "$work"

lists_key=$(stat -c '%n %Y' /var/lib/apt/lists/*Packages* 2>/dev/null | md5sum | cut -c1-12)
if [ "$lists_key" = "$(echo -n | md5sum | cut -c1-12)" ]; then
  echo "no apt lists on this machine (apt-get update): nothing to simulate against" >&2
  exit 1
fi
states=$work/states-$lists_key
cache=$work/srcpkgcache.bin
apt_options=(-o "Dir::Cache::srcpkgcache=$cache" -o "Dir::Cache::pkgcache=")

# make_state <name> <apt-get install arguments...>: a package status in which
# what apt installs for these on an empty machine (with what it recommends, as
# a desktop is installed) is installed.
make_state() {
  local name=$1 dir=$states/$1
  shift
  [ -s "$dir/status" ] && return 0
  mkdir -p "$dir"
  : >"$dir/empty"
  local versions
  versions=$(apt-get -s "${apt_options[@]}" -o "Dir::State::status=$dir/empty" install "$@" 2>"$dir/resolve.log" |
    awk '$1 == "Inst" { print $2 "=" substr($3, 2) }')
  [ -n "$versions" ] || { echo "apt could not resolve $name: $(tail -3 "$dir/resolve.log")" >&2; return 1; }
  # The archive's fields have no place in a status file.
  # shellcheck disable=SC2086 # one package=version a word
  apt-cache show $versions 2>/dev/null |
    awk '/^(Filename|Size|MD5sum|SHA1|SHA256|SHA512|Description-md5):/ { next }
         /^Package:/ { print; print "Status: install ok installed"; next }
         { print }' >"$dir/status.new" &&
    mv "$dir/status.new" "$dir/status"
}

# The states, made side by side (each is one long run of apt's resolver).
mkdir -p "$states"
make_state gnome --no-install-recommends task-gnome-desktop &
make_state kde --no-install-recommends task-kde-desktop &
make_state gnutls openssh-server libcurl4-gnutls-dev &
wait
for s in gnome kde gnutls; do
  [ -s "$states/$s/status" ] || { echo "the $s state could not be made" >&2; exit 1; }
done
grep -q '^Package: pipewire-audio$' "$states/gnome/status" ||
  { echo "the GNOME state has no pipewire-audio: the lists have changed what a GNOME desktop is" >&2; exit 1; }
# A plain server: the same without the GnuTLS flavour of libcurl's headers,
# which nothing depends on.
if [ ! -s "$states/server/status" ]; then
  mkdir -p "$states/server" "$states/blocked"
  awk -v RS= -v ORS='\n\n' '!/^Package: libcurl4-gnutls-dev\n/' "$states/gnutls/status" >"$states/server/status"
  # A plain server with a package that conflicts with one the set-up needs.
  { cat "$states/server/status"
    printf 'Package: tarnx-blocker\nStatus: install ok installed\nVersion: 1\nArchitecture: all\n'
    printf 'Maintainer: nobody <nobody@example.org>\nConflicts: ninja-build\nDescription: in the way\n\n'
  } >"$states/blocked/status"
fi

# apt-get, dpkg-query, sudo, locale and localedef as the set-up meets them: on
# the state under test (SIM_STATE, a folder with its status file), with every
# install simulated and what it would install and remove written to SIM_LOG.
shims=$work/shims
mkdir -p "$shims"
cat >"$shims/apt-get" <<'EOF'
#!/usr/bin/env bash
[ "${1:-}" = update ] && exit 0
options=(-o "Dir::State::status=$SIM_STATE/status" -o "Dir::Cache::srcpkgcache=$SIM_CACHE" -o "Dir::Cache::pkgcache=")
for a; do
  case $a in -s | --simulate | --just-print | --dry-run | --recon | --no-act) exec /usr/bin/apt-get "${options[@]}" "$@" ;; esac
done
output=$(/usr/bin/apt-get -s "${options[@]}" "$@" 2>&1)
status=$?
echo "$output"
echo "$output" | awk '$1 == "Inst" { print "installs", $2 } $1 == "Remv" { print "removes", $2 }' >>"$SIM_LOG"
[ "$status" = 0 ] || echo "install failed" >>"$SIM_LOG"
exit "$status"
EOF
printf '#!/bin/sh\nexec /usr/bin/dpkg-query --admindir="$SIM_STATE" "$@"\n' >"$shims/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$shims/sudo"
printf '#!/bin/sh\necho C.utf8\necho fr_FR.utf8\n' >"$shims/locale"
printf '#!/bin/sh\necho "localedef $*" >>"$SIM_LOG"\n' >"$shims/localedef"
chmod +x "$shims"/*

# run_case <state> <set> <expected end: ok / refused> <must install> <must not>:
# prints what went wrong, one FAIL line each, and a summary.
run_case() {
  local state=$1 set_name=$2 expected=$3 must=$4 must_not=$5
  local log=$work/$state-$set_name.log output status removed installs p
  : >"$log"
  fail() { echo "FAIL $state/$set_name: $*"; }
  output=$(PATH="$shims:$PATH" SIM_STATE=$states/$state SIM_CACHE=$cache SIM_LOG=$log \
    bash "$setup" "$set_name" 2>&1)
  status=$?
  removed=$(awk '$1 == "removes" { print $2 }' "$log" | tr '\n' ' ')
  [ -z "$removed" ] || fail "the set-up removed $removed"
  installs=" $(awk '$1 == "installs" { print $2 }' "$log" | tr '\n' ' ') "
  if [ "$expected" = refused ]; then
    [ "$status" != 0 ] || fail "the set-up went on although apt would remove a package"
    [ "$installs" = "  " ] || fail "the set-up installed $(wc -w <<<"$installs") packages although apt would remove a package"
    grep -q 'ninja-build would remove tarnx-blocker' <<<"$output" ||
      fail "the message does not name what apt would remove, and for what: $output"
  else
    [ "$status" = 0 ] || fail "the set-up failed ($status): $(tail -5 <<<"$output")"
    ! grep -q "install failed" "$log" || fail "apt refused the install: $(tail -5 <<<"$output")"
  fi
  for p in ${must//,/ }; do
    [ "$p" = - ] || [[ $installs == *" $p "* ]] || fail "$p is not installed"
  done
  for p in ${must_not//,/ }; do
    [ "$p" = - ] || [[ $installs != *" $p "* ]] || fail "$p is installed"
  done
  echo "$state/$set_name: $(wc -w <<<"$installs") packages installed, exit $status"
}

# The packages only the tests use, and the sound servers: none comes with the run command.
test_only=googletest,libgtest-dev,libgmock-dev,libbenchmark-dev,qemu-user,xvfb,clang,socat,sox,xdotool,imagemagick,pulseaudio,pulseaudio-utils,pipewire,pipewire-pulse,wireplumber
cases=(
  "gnome run ok - $test_only"
  "gnome test ok googletest pulseaudio"
  "kde test ok googletest pipewire-pulse"
  "server run ok - $test_only"
  "server test ok pulseaudio,pipewire,pipewire-pulse,wireplumber,googletest -"
  "gnutls test ok - libcurl4-openssl-dev"
  "blocked run refused - -"
)
results=$work/results
rm -rf "$results"
mkdir -p "$results"
# Side by side, two at a time: each is mostly apt's resolver.
for i in "${!cases[@]}"; do
  # shellcheck disable=SC2086 # the fields of one case
  run_case ${cases[$i]} >"$results/$i" &
  if ((i % 2 == 1)); then wait; fi
done
wait
cat "$results"/*
! grep -q '^FAIL' "$results"/*

