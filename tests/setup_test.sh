#!/usr/bin/env bash
# setup.sh on this machine, where the build's and the tests' needs are all
# installed, and again with a PATH that lacks some of them or has a cmake of
# another version: a folder of links to every command on the PATH but those,
# with an apt-get and a sudo of the test's own that log their calls, so that
# nothing is ever installed.
#
#   setup_test.sh SETUP           (SETUP: the tree's setup.sh)
#
# Exits 77, which CTest reports as skipped, where something setup.sh looks
# for is not installed here: it would rightly say so, and the cases below
# could not tell that from a fault. Where only the tests' needs are absent,
# the cases without `tests` still run, and a fault among them fails.
set -euo pipefail
setup=$1

fail() {
  echo "setup_test: $*" >&2
  exit 1
}

# What setup.sh looks for, found here the test's own way.
absent=() absent_tests=()
for tool in cmake g++ pkg-config ninja; do
  command -v "$tool" >/dev/null || absent+=("$tool")
done
if command -v cmake >/dev/null; then
  v=$(cmake --version) v=${v%%$'\n'*} v=${v##* }
  printf '3.25\n%s\n' "$v" | sort -V -C || absent+=("cmake 3.25 (here $v)")
fi
[ -f /usr/include/gmp.h ] || compgen -G '/usr/include/*/gmp.h' >/dev/null || absent+=(gmp.h)
for tool in clang++ ssh ssh-keygen rsync; do
  command -v "$tool" >/dev/null || absent_tests+=("$tool")
done
[[ $(parallel --version 2>/dev/null) == "GNU parallel"* ]] || absent_tests+=("GNU parallel")
[ -x /usr/sbin/sshd ] || absent_tests+=(sshd)
[ -f /usr/include/gtest/gtest.h ] || absent_tests+=(GoogleTest)
compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' >/dev/null ||
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer.a' >/dev/null || absent_tests+=(libFuzzer)
if [ ${#absent[@]} -gt 0 ]; then
  echo "setup_test: skipped: not installed here: ${absent[*]} ${absent_tests[*]}"
  exit 77
fi

debian=0
os=$( (. /etc/os-release && echo " $ID ${ID_LIKE-} ") 2>/dev/null || true)
[[ $os == *" debian "* || $os == *" ubuntu "* ]] && debian=1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# fake_cmake V: a cmake that gives its version as V, in cmake's words.
fake_cmake() {
  printf '#!/bin/sh\necho "cmake version %s"\necho\necho "CMake suite maintained and supported by Kitware (kitware.com/cmake)."\n' "$1"
}

# path HIDE...: makes $dir/bin, links to every command on the PATH (the
# first of a name) but HIDE; parallel:moreutils puts moreutils' parallel in
# place of GNU's, and cmake=V a cmake that gives V as its version. apt-get
# and sudo are the test's own; apt-get install puts $dir/apt.cmake, where
# there is one, in place as cmake.
path() {
  rm -rf "$dir/bin" && mkdir "$dir/bin"
  local d t
  IFS=: read -ra dirs <<< "$PATH"
  for d in "${dirs[@]}"; do
    # ln goes on past the names already linked, and says so: not a fault.
    [ -d "$d" ] && { ln -s "$d"/* "$dir/bin/" 2>/dev/null || true; }
  done
  for t in "$@"; do
    rm -f "$dir/bin/${t%%[:=]*}"
    if [ "$t" = parallel:moreutils ]; then
      printf '#!/bin/sh\necho "usage: parallel [OPTIONS] command -- arguments" >&2\nexit 1\n' > "$dir/bin/parallel"
      chmod +x "$dir/bin/parallel"
    elif [[ $t == cmake=* ]]; then
      fake_cmake "${t#cmake=}" > "$dir/bin/cmake"
      chmod +x "$dir/bin/cmake"
    fi
  done
  rm -f "$dir/bin/apt-get" "$dir/bin/sudo"
  cat > "$dir/bin/apt-get" <<EOF
#!/bin/sh
echo "\${DEBIAN_FRONTEND:-} \$*" >> "$dir/apt.log"
[ "\$1" = update ] && exit 0
if [ -s "$dir/apt.cmake" ]; then cp "$dir/apt.cmake" "$dir/bin/cmake" && chmod +x "$dir/bin/cmake"; fi
exit \$(cat "$dir/apt.status")
EOF
  printf '#!/bin/sh\nexec "$@"\n' > "$dir/bin/sudo"
  chmod +x "$dir/bin/apt-get" "$dir/bin/sudo"
}

words() { tr ' ' '\n' <<< "$1" | sed '/^$/d' | sort | tr '\n' ' '; }

# ARGUMENTS | TOOLS | APT-GET | WHAT IT SAYS IS MISSING | THE CMAKE IT SAYS
# IS TOO OLD. TOOLS: those hidden from the PATH, or made up (path, above).
# APT-GET: the status of apt-get install, and cmake=V where it installs a
# cmake of version V (Ubuntu 22.04 has 3.22.1). Nothing missing and no cmake
# too old: it says nothing and exits 0. Without --check it runs apt-get
# where the system is Debian or Ubuntu and something is missing: update,
# then one install of what is missing.
cases=(
  "--check tests |                    | 0   |                | "
  "--check       |                    | 0   |                | "
  "tests         |                    | 0   |                | "
  "--check tests | cmake              | 0   | cmake          | "
  "--check       | cmake              | 0   | cmake          | "
  "--check       | clang++ parallel ssh ssh-keygen rsync | 0 | | "
  "--check tests | clang++            | 0   | clang          | "
  "--check tests | parallel:moreutils | 0   | parallel       | "
  "--check tests | parallel           | 0   | parallel       | "
  "--check tests | ssh-keygen         | 0   | openssh-client | "
  "--check tests | rsync              | 0   | rsync          | "
  "--check tests | pkg-config g++     | 0   | g++ pkg-config | "
  "--check       | ninja              | 0   | ninja-build    | "
  "tests         | cmake g++          | 100 | cmake g++      | "
  "              | cmake              | 0   | cmake          | "
  "--check       | cmake=3.22.1       | 0   |                | 3.22.1"
  "              | cmake=3.22.1       | 0   |                | 3.22.1"
  "--check tests | cmake=3.22.1       | 0   |                | 3.22.1"
  "--check       | cmake=3.3.2        | 0   |                | 3.3.2"
  "--check       | cmake=3.24.4       | 0   |                | 3.24.4"
  "--check       | cmake=3.25.0       | 0   |                | "
  "--check       | cmake=4.0.0        | 0   |                | "
  "              | cmake=4.0.0        | 0   |                | "
  "--check       | cmake=3.22.1 g++   | 0   | g++            | 3.22.1"
  "              | cmake              | 0 cmake=3.22.1 |     | 3.22.1"
)
skipped=0
for c in "${cases[@]}"; do
  IFS='|' read -r args tools apt want old <<< "$c"
  read -ra args <<< "$args"
  read -ra tools <<< "$tools"
  read -r apt apt_cmake <<< "$apt"
  want=$(words "$want") old=${old// /}
  hidden=() made=()
  for t in "${tools[@]}"; do
    [[ $t == *[:=]* ]] && made+=("$t") || hidden+=("$t")
  done
  what="setup.sh${args[*]:+ ${args[*]}}"
  [ ${#tools[@]} -gt 0 ] || what+=" with everything"
  [ ${#hidden[@]} -eq 0 ] || what+=" without ${hidden[*]}"
  [ ${#made[@]} -eq 0 ] || what+=" with ${made[*]}"
  [ -z "$apt_cmake" ] || what+=", apt-get installing $apt_cmake"
  if [ ${#absent_tests[@]} -gt 0 ] && [[ " ${args[*]} " == *" tests "* ]]; then
    skipped=$((skipped + 1))
    continue
  fi
  path "${tools[@]}"
  echo "$apt" > "$dir/apt.status"
  rm -f "$dir/apt.log" "$dir/apt.cmake"
  [ -z "$apt_cmake" ] || fake_cmake "${apt_cmake#cmake=}" > "$dir/apt.cmake"
  status=0
  start=$(date +%s%N)
  # A bound far above its cost: it catches a hang or an apt-get run.
  timeout 30 env PATH="$dir/bin" "$setup" "${args[@]}" > "$dir/out" 2> "$dir/err" || status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  [ ! -s "$dir/out" ] || fail "$what: wrote to standard output: $(head -c 300 "$dir/out")"
  # What it found missing before it ran apt-get: what is still missing, and
  # the cmake that apt-get installed.
  first=$(words "$want${apt_cmake:+ cmake}")
  if [ "${args[0]:-}" = --check ] || [ "$debian" = 0 ] || [ -z "$first" ]; then
    [ ! -e "$dir/apt.log" ] || fail "$what: ran apt-get: $(cat "$dir/apt.log")"
  else
    [ -e "$dir/apt.log" ] || fail "$what: did not run apt-get"
    mapfile -t calls < "$dir/apt.log"
    [ ${#calls[@]} -eq 2 ] &&
      [[ ${calls[0]} == "noninteractive update"* ]] &&
      [[ ${calls[1]} == "noninteractive install "*"-y"*"--no-install-recommends"* ]] &&
      [ "$(words "$(sed 's/ -[^ ]*//g; s/^noninteractive install//' <<< "${calls[1]}")")" = "$first" ] ||
      fail "$what: apt-get called as: $(tr '\n' ';' < "$dir/apt.log")"
  fi
  if [ -z "$want" ] && [ -z "$old" ]; then
    [ "$status" -eq 0 ] || fail "$what: exit status $status, not 0: $(head -c 300 "$dir/err")"
    [ ! -s "$dir/err" ] || fail "$what: wrote to standard error: $(head -c 300 "$dir/err")"
    [ "$ms" -lt 5000 ] || fail "$what: took $ms ms"
    echo "setup_test: $what: nothing said, status 0, $ms ms"
    continue
  fi
  [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1: $(head -c 300 "$dir/err")"
  [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "$what: not one line on standard error: $(head -c 600 "$dir/err")"
  line=$(cat "$dir/err")
  # An old cmake is named with its version, what the presets need and a way
  # to a newer one; after what is missing, where something is.
  if [ -n "$old" ]; then
    [[ $line == *"cmake $old is here, the presets need 3.25 or later ("*")" ]] ||
      fail "$what: did not name cmake $old as too old: '$line'"
    rest=${line%%"cmake $old is here"*}
  else
    [[ $line != *" is here, the presets need "* ]] || fail "$what: named a cmake too old: '$line'"
    rest=$line
  fi
  if [ -z "$want" ]; then
    [ "$rest" = "setup.sh: " ] || fail "$what: said '$line'"
  else
    [[ $line == "setup.sh: missing: "*" ("*")"* ]] || fail "$what: said '$line'"
    [ -z "$old" ] || [[ $rest == *"); " ]] || fail "$what: said '$line'"
    named=${line#setup.sh: missing: } named=$(words "${named%% (*}")
    [ "$named" = "$want" ] || fail "$what: named '$named' as missing, not '$want': $line"
  fi
  echo "setup_test: $what: '$line', status 1"
done
if [ "$skipped" -gt 0 ]; then
  echo "setup_test: skipped $skipped cases of setup.sh tests: not installed here: ${absent_tests[*]}"
  exit 77
fi
