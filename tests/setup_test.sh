#!/usr/bin/env bash
# setup.sh on this machine, where the build's and the tests' needs are all
# installed, and again with a PATH that lacks some of them: a folder of links
# to every command on the PATH but those, with an apt-get and a sudo of the
# test's own that log their calls, so that nothing is ever installed.
#
#   setup_test.sh SETUP           (SETUP: the tree's setup.sh)
#
# Exits 77, which CTest reports as skipped, where something setup.sh looks
# for is not installed here: it would rightly say so, and the cases below
# could not tell that from a fault.
set -euo pipefail
setup=$1

fail() {
  echo "setup_test: $*" >&2
  exit 1
}

# What setup.sh looks for, found here the test's own way.
absent=()
for tool in cmake g++ pkg-config clang++ ssh ssh-keygen rsync; do
  command -v "$tool" >/dev/null || absent+=("$tool")
done
[[ $(parallel --version 2>/dev/null) == "GNU parallel"* ]] || absent+=("GNU parallel")
[ -x /usr/sbin/sshd ] || absent+=(sshd)
[ -f /usr/include/gtest/gtest.h ] || absent+=(GoogleTest)
[ -f /usr/include/gmp.h ] || compgen -G '/usr/include/*/gmp.h' >/dev/null || absent+=(gmp.h)
compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' >/dev/null ||
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/*/libclang_rt.fuzzer.a' >/dev/null || absent+=(libFuzzer)
if [ ${#absent[@]} -gt 0 ]; then
  echo "setup_test: skipped: not installed here: ${absent[*]}"
  exit 77
fi

debian=0
os=$( (. /etc/os-release && echo " $ID ${ID_LIKE-} ") 2>/dev/null || true)
[[ $os == *" debian "* || $os == *" ubuntu "* ]] && debian=1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# path HIDE...: makes $dir/bin, links to every command on the PATH (the
# first of a name) but HIDE; parallel:moreutils puts moreutils' parallel in
# place of GNU's. apt-get and sudo are the test's own.
path() {
  rm -rf "$dir/bin" && mkdir "$dir/bin"
  local d t
  IFS=: read -ra dirs <<< "$PATH"
  for d in "${dirs[@]}"; do
    # ln goes on past the names already linked, and says so: not a fault.
    [ -d "$d" ] && { ln -s "$d"/* "$dir/bin/" 2>/dev/null || true; }
  done
  for t in "$@"; do
    rm -f "$dir/bin/${t%%:*}"
    if [ "$t" = parallel:moreutils ]; then
      printf '#!/bin/sh\necho "usage: parallel [OPTIONS] command -- arguments" >&2\nexit 1\n' > "$dir/bin/parallel"
      chmod +x "$dir/bin/parallel"
    fi
  done
  rm -f "$dir/bin/apt-get" "$dir/bin/sudo"
  cat > "$dir/bin/apt-get" <<EOF
#!/bin/sh
echo "\${DEBIAN_FRONTEND:-} \$*" >> "$dir/apt.log"
[ "\$1" = update ] && exit 0
exit \$(cat "$dir/apt.status")
EOF
  printf '#!/bin/sh\nexec "$@"\n' > "$dir/bin/sudo"
  chmod +x "$dir/bin/apt-get" "$dir/bin/sudo"
}

words() { tr ' ' '\n' <<< "$1" | sed '/^$/d' | sort | tr '\n' ' '; }

# ARGUMENTS | HIDDEN | APT-GET INSTALL'S STATUS | WHAT IT SAYS IS MISSING
# (none: it says nothing and exits 0). Without --check it runs apt-get where
# the system is Debian or Ubuntu: update, then one install of what is missing.
cases=(
  "--check tests |                    | 0   | "
  "--check       |                    | 0   | "
  "tests         |                    | 0   | "
  "--check tests | cmake              | 0   | cmake"
  "--check       | cmake              | 0   | cmake"
  "--check       | clang++ parallel ssh ssh-keygen rsync | 0 | "
  "--check tests | clang++            | 0   | clang"
  "--check tests | parallel:moreutils | 0   | parallel"
  "--check tests | parallel           | 0   | parallel"
  "--check tests | ssh-keygen         | 0   | openssh-client"
  "--check tests | rsync              | 0   | rsync"
  "--check tests | pkg-config g++     | 0   | g++ pkg-config"
  "tests         | cmake g++          | 100 | cmake g++"
  "              | cmake              | 0   | cmake"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args hide apt want <<< "$c"
  read -ra args <<< "$args"
  read -ra hide <<< "$hide"
  apt=${apt// /} want=$(words "$want")
  what="setup.sh${args[*]:+ ${args[*]}}"
  [ ${#hide[@]} -eq 0 ] && what+=" with everything" || what+=" without ${hide[*]}"
  path "${hide[@]}"
  echo "$apt" > "$dir/apt.status"
  rm -f "$dir/apt.log"
  status=0
  start=$(date +%s%N)
  # A bound far above its cost: it catches a hang or an apt-get run.
  timeout 30 env PATH="$dir/bin" "$setup" "${args[@]}" > "$dir/out" 2> "$dir/err" || status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  [ ! -s "$dir/out" ] || fail "$what: wrote to standard output: $(head -c 300 "$dir/out")"
  if [ -z "$want" ]; then
    [ "$status" -eq 0 ] || fail "$what: exit status $status, not 0: $(head -c 300 "$dir/err")"
    [ ! -s "$dir/err" ] || fail "$what: wrote to standard error: $(head -c 300 "$dir/err")"
    [ ! -e "$dir/apt.log" ] || fail "$what: ran apt-get: $(cat "$dir/apt.log")"
    [ "$ms" -lt 5000 ] || fail "$what: took $ms ms"
    echo "setup_test: $what: nothing said, status 0, $ms ms"
    continue
  fi
  [ "$status" -eq 1 ] || fail "$what: exit status $status, not 1: $(head -c 300 "$dir/err")"
  [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "$what: not one line on standard error: $(head -c 600 "$dir/err")"
  line=$(cat "$dir/err")
  [[ $line == "setup.sh: missing: "*" ("*")" ]] || fail "$what: said '$line'"
  named=${line#setup.sh: missing: } named=$(words "${named%% (*}")
  [ "$named" = "$want" ] || fail "$what: named '$named' as missing, not '$want': $line"
  if [ "${args[0]:-}" = --check ] || [ "$debian" = 0 ]; then
    [ ! -e "$dir/apt.log" ] || fail "$what: ran apt-get: $(cat "$dir/apt.log")"
  else
    [ -e "$dir/apt.log" ] || fail "$what: did not run apt-get"
    mapfile -t calls < "$dir/apt.log"
    [ ${#calls[@]} -eq 2 ] &&
      [[ ${calls[0]} == "noninteractive update"* ]] &&
      [[ ${calls[1]} == "noninteractive install "*"-y"*"--no-install-recommends"* ]] &&
      [ "$(words "$(sed 's/ -[^ ]*//g; s/^noninteractive install//' <<< "${calls[1]}")")" = "$want" ] ||
      fail "$what: apt-get called as: $(tr '\n' ';' < "$dir/apt.log")"
  fi
  echo "setup_test: $what: '$line', status 1"
done
