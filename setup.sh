#!/usr/bin/env bash
# Installs on Debian and Ubuntu what is missing for building the programs
# (./setup.sh) or also for running the tests (./setup.sh tests):
#
#   ./setup.sh [tests]           install what is missing, through apt-get
#   ./setup.sh --check [tests]   install nothing; status 1 if anything is missing
#
# Where everything is there it prints nothing. Where something is missing and
# cannot be installed here (another system, not root and no sudo, apt-get
# failing) it says on one line what is missing and how to get it, status 1.
# So it does where the cmake here, or the one apt-get installs (Ubuntu 22.04
# has 3.22), is older than the 3.25 that the presets need: such a cmake
# fails on them without saying why, and apt-get has no newer one to give.
set -euo pipefail

usage() {
  echo "usage: setup.sh [--check] [tests]" >&2
  exit 2
}

check=0 tests=0
for arg in "$@"; do
  case $arg in
    --check) check=1 ;;
    tests) tests=1 ;;
    *) usage ;;
  esac
done

# Sets need to the Debian packages of what is not there, apt to the command
# that installs them, and old to the version of a cmake too old for the
# presets (empty where it is new enough or missing). Only builtins and the
# tools' own cheap answers, so that a run where nothing is missing stays far
# under a second.
look() {
  need=() old=""
  if command -v cmake >/dev/null; then
    local v
    v=$(cmake --version 2>/dev/null) || v=""
    v=${v%%$'\n'*}
    if [[ $v =~ ([0-9]+)\.([0-9]+)[^[:space:]]* ]]; then
      (( 10#${BASH_REMATCH[1]} > 3 || (10#${BASH_REMATCH[1]} == 3 && 10#${BASH_REMATCH[2]} >= 25) )) ||
        old=${BASH_REMATCH[0]}
    else
      old="(no version from cmake --version)"
    fi
  else
    need+=(cmake)
  fi
  command -v g++ >/dev/null || need+=(g++)
  # The presets build with Ninja, which compiles on every core there is.
  command -v ninja >/dev/null || need+=(ninja-build)
  command -v pkg-config >/dev/null || need+=(pkg-config)
  present /usr/include/gmp.h /usr/include/*/gmp.h || need+=(libgmp-dev)
  if [ "$tests" = 1 ]; then
    [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
    command -v clang++ >/dev/null || need+=(clang)
    present /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a \
            /usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer.a || need+=(libclang-rt-dev)
    # moreutils has a parallel of its own, without --pipe.
    [[ $(parallel --version 2>/dev/null) == "GNU parallel"* ]] || need+=(parallel)
    # The scale-out across ssh hosts runs a server of its own and logs in to it.
    [ -x /usr/sbin/sshd ] || need+=(openssh-server)
    { command -v ssh && command -v ssh-keygen; } >/dev/null || need+=(openssh-client)
    # parallel ships the program to the hosts (--basefile) with rsync.
    command -v rsync >/dev/null || need+=(rsync)
  fi
  apt="apt-get install --no-install-recommends ${need[*]}"
}

# present FILE...: whether any of FILE is a file; a pattern that matches
# nothing stays as it is written, and is not one.
present() {
  local f
  for f in "$@"; do
    [ -f "$f" ] && return 0
  done
  return 1
}

# What to say of a cmake too old. Debian 12 and Ubuntu 24.04 have 3.25 or
# later in their own packages; for older Ubuntu, Kitware's apt repository
# has newer ones, and PyPI's cmake package is one wherever pip runs.
older() {
  echo "cmake $old is here, the presets need 3.25 or later (a newer one: from Kitware's apt repository" \
       "for Ubuntu, apt.kitware.com, or by pip install cmake)"
}

# missing HOW: the one line that says what is missing and HOW to get it, and
# that the cmake here is too old where it is.
missing() {
  echo "setup.sh: missing: ${need[*]} ($1)${old:+; $(older)}" >&2
  exit 1
}

# Nothing is missing: done, unless the cmake here is too old.
all_there() {
  [ -z "$old" ] || { echo "setup.sh: $(older)" >&2; exit 1; }
  exit 0
}

look
[ ${#need[@]} -gt 0 ] || all_there
if [ "$check" = 1 ]; then
  [ "$tests" = 1 ] && run="./setup.sh tests" || run="./setup.sh"
  missing "$run installs them on Debian or Ubuntu; by hand: $apt"
fi

os=$( (. /etc/os-release && echo " $ID ${ID_LIKE-} ") 2>/dev/null || true)
if [[ $os != *" debian "* && $os != *" ubuntu "* ]]; then
  missing "not Debian or Ubuntu: install them with this system's packages; Debian: $apt"
fi
command -v apt-get >/dev/null || missing "no apt-get here; Debian: $apt"
if [ "$(id -u)" = 0 ]; then
  as=()
elif command -v sudo >/dev/null; then
  as=(sudo)
else
  missing "not root and no sudo: as root, $apt"
fi

# apt-get's own account of what it does goes to standard error, so that the
# standard output of the README's command holds the answers alone.
if ! { "${as[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q &&
       "${as[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"; } >&2; then
  look
  [ ${#need[@]} -gt 0 ] || all_there
  missing "${as[*]}${as[*]:+ }apt-get failed, above; as root: $apt"
fi
# A package installed may still not give what is looked for (another layout).
look
[ ${#need[@]} -eq 0 ] || missing "not found after $apt; look for where this system puts them"
all_there
