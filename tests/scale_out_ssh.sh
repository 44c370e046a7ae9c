#!/usr/bin/env bash
# The README's scale-out recipes across hosts: GNU parallel's -S sends the
# blocks of 100,000 pairs over ssh to two hosts, both of them this machine
# through an ssh server of the test's own, and -k brings the answers back in
# input order:
#   --pipe from a stream, with `:` (no ssh) beside the two hosts;
#   --pipepart -a from a file;
#   --pipepart -a with tabmeet shipped to the hosts by parallel itself
#     (--basefile), not found installed there;
# each writes the same bytes as one tabmeet on the whole input. Then one
# block's program is killed on its host: parallel's status counts that
# block, and its job log names it.
#
#   scale_out_ssh.sh TABMEET GEN      (GEN: bench/gen, the pair generator)
#
# Exits 77, which CTest reports as skipped, where the ssh server or client,
# GNU parallel or rsync (which parallel ships files with) is missing. Runs
# as root (CI) or as any user with a login shell.
set -euo pipefail
tabmeet=$(realpath "$1") gen=$2
sshd=/usr/sbin/sshd

skip() {
  echo "scale_out_ssh: skipped: $*"
  exit 77
}
# sshd re-executes itself for every connection, so it is run by its full path.
[ -x "$sshd" ] || skip "the ssh server ($sshd) is not installed"
if ! command -v ssh >/dev/null || ! command -v ssh-keygen >/dev/null; then
  skip "the ssh client (ssh, ssh-keygen) is not installed"
fi
# moreutils has a parallel of its own, without --pipe or -S.
[[ $(parallel --version 2>/dev/null) == "GNU parallel"* ]] ||
  skip "GNU parallel is not installed"
command -v rsync >/dev/null || skip "rsync is not installed (GNU parallel's --basefile uses it)"

. "$(dirname "$0")/scale_out_input.sh"

fail() {
  echo "scale_out_ssh: $*" >&2
  exit 1
}

dir=$(mktemp -d)
stop() {
  local pid sessions
  if [ -s "$dir/sshd.pid" ]; then
    pid=$(cat "$dir/sshd.pid")
    # Each session is a child of the listener and outlives it: where a run
    # is cut short, its jobs would go on writing in the folder.
    sessions=$(pgrep -P "$pid" || true)
    kill "$pid" 2>/dev/null || true
    # shellcheck disable=SC2086 # one pid a word
    [ -z "$sessions" ] || kill $sessions 2>/dev/null || true
  fi
  # The guard around sshd (below) ends with it; wait so that nothing of the
  # server is left when the folder goes.
  if [ -n "${guard:-}" ]; then
    kill "$guard" 2>/dev/null || true
    wait "$guard" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
guard=
trap stop EXIT

user=$(id -un)
ssh-keygen -q -t ed25519 -N '' -C scale-out-host -f "$dir/host_key"
ssh-keygen -q -t ed25519 -N '' -C scale-out-user -f "$dir/user_key"
cp "$dir/user_key.pub" "$dir/authorized_keys"
mkdir "$dir/home"
# As root, sshd insists on its empty privilege separation folder, which the
# system's service manager makes when it starts the system's server.
if [ "$(id -u)" -eq 0 ] && [ ! -d /run/sshd ]; then
  mkdir -m 755 /run/sshd
fi

# Starts sshd on 127.0.0.1:$1 in the background; returns 0 once it listens,
# 2 where the port was taken and 1 on any other failure.
start_sshd() {
  local port=$1
  # The temporary folder is world-writable up the path (/tmp), which
  # StrictModes would take for a sign of tampering with the key file. Each
  # job runs in the user's login shell, which under ssh reads ~/.bashrc:
  # an empty home keeps what the user's startup files write (a tool's
  # complaints, say) out of the jobs' standard error.
  cat > "$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers $user
UsePAM no
StrictModes no
SetEnv HOME=$dir/home
EOF
  rm -f "$dir/sshd.pid" "$dir/sshd.log"
  "$sshd" -t -f "$dir/sshd_config" || return 1
  # -D keeps sshd a child of this script; timeout stops it even where this
  # script is killed before its trap can (well after CTest's limit).
  timeout 1800 "$sshd" -D -f "$dir/sshd_config" -E "$dir/sshd.log" &
  guard=$!
  # It writes its pid file once it listens, and exits where it cannot bind.
  local i
  for ((i = 0; i < 600; i++)); do
    [ -s "$dir/sshd.pid" ] && return 0
    if ! kill -0 "$guard" 2>/dev/null; then
      wait "$guard" || true
      guard=
      grep -q 'Address already in use' "$dir/sshd.log" && return 2
      return 1
    fi
    sleep 0.1
  done
  return 1
}

# A free port: a random one, another where it was taken.
started=no
for ((try = 0; try < 20; try++)); do
  port=$((20000 + RANDOM % 40000))
  status=0
  start_sshd "$port" || status=$?
  [ "$status" -eq 0 ] && { started=yes; break; }
  [ "$status" -eq 2 ] || fail "sshd did not start: $(cat "$dir/sshd.log" 2>/dev/null)"
done
[ "$started" = yes ] || fail "sshd found no free port in 20 tries"

# Two host names for the one server, as parallel counts its job slots by
# host. The known host key is the server's own, so a client that reached
# any other server would refuse it.
echo "scale-out-host $(cut -d' ' -f1,2 "$dir/host_key.pub")" > "$dir/known_hosts"
cat > "$dir/ssh_config" <<EOF
Host scale-out-1 scale-out-2
  HostName 127.0.0.1
  Port $port
  User $user
  IdentityFile $dir/user_key
  IdentitiesOnly yes
  HostKeyAlias scale-out-host
  UserKnownHostsFile $dir/known_hosts
  GlobalKnownHostsFile /dev/null
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 60
EOF
# parallel's --ssh takes a command; a script keeps the config's path whole.
printf '#!/bin/sh\nexec ssh -F %q "$@"\n' "$dir/ssh_config" > "$dir/ssh"
chmod +x "$dir/ssh"
status=0
out=$("$dir/ssh" scale-out-1 echo reached 2>&1 < /dev/null) || status=$?
if [ "$status" -ne 0 ] || [ "$out" != reached ]; then
  fail "ssh to the test's server failed ($status): $out; sshd's log: $(tail -n 20 "$dir/sshd.log")"
fi

scale_out_input "$dir" 100000

# What parallel ships: tabmeet, and for the failing run a tabmeet that is
# killed on the block numbered by its second argument, after answering the
# first 50 pairs of it. The hosts run them from a folder of their own,
# empty until parallel fills it.
mkdir "$dir/ship"
cp "$tabmeet" "$dir/ship/tabmeet"
cat > "$dir/ship/killed-tabmeet" <<'EOF'
#!/bin/sh
if [ "$1" = "$2" ]; then
  head -n 50 | ./tabmeet
  kill -9 $$
fi
exec ./tabmeet
EOF
chmod +x "$dir/ship/killed-tabmeet"
remote=$dir/remote

# Blocks of 128 kB rather than the README's 8 MB, so that the input goes into
# many pieces. One job at a time on each host (1/), as the machine has but
# two cores for all of them.
hosts=1/scale-out-1,1/scale-out-2
for way in pipe pipepart basefile; do
  case $way in
    pipe) run=(--pipe -S "1/:,$hosts" "$tabmeet") ;;
    pipepart) run=(--pipepart -a "$dir/pairs.txt" -S "$hosts" "$tabmeet") ;;
    basefile)
      run=(--pipepart -a "$dir/pairs.txt" -S "$hosts" --basefile tabmeet
           --wd "$remote" --cleanup ./tabmeet) ;;
  esac
  status=0
  # --basefile names the file as the host's folder will: from where it lies.
  (cd "$dir/ship" &&
     parallel --will-cite --ssh "$dir/ssh" -k --block 128k --joblog "$dir/jobs" "${run[@]}") \
    < "$dir/pairs.txt" > "$dir/split.out" 2> "$dir/split.err" || status=$?
  [ "$status" -eq 0 ] || fail "$way: parallel exited $status: $(head -c 500 "$dir/split.err")"
  [ ! -s "$dir/split.err" ] || fail "$way: parallel wrote to standard error: $(head -c 500 "$dir/split.err")"
  pieces=$(($(wc -l < "$dir/jobs") - 1))  # the job log has a line of headings
  [ "$pieces" -ge 10 ] || fail "$way: the input went into $pieces pieces only"
  for host in scale-out-1 scale-out-2; do
    n=$(awk -F'\t' -v h="$host" 'NR > 1 && $2 == h' "$dir/jobs" | wc -l)
    [ "$n" -gt 0 ] || fail "$way: no block went to $host"
  done
  cmp "$dir/one.out" "$dir/split.out" || fail "$way: the output split over $pieces pieces differs"
  echo "scale_out_ssh: $way: $pairs pairs in $pieces pieces over $(cut -f2 "$dir/jobs" | sed 1d | sort -u | paste -sd' ' -): the same $(wc -c < "$dir/one.out") bytes"
  rm -f "$dir/jobs"
done
[ ! -e "$remote/tabmeet" ] || fail "basefile: --cleanup left tabmeet on the hosts"

# One block's program killed mid-run: the other blocks are still answered,
# in order, and parallel's status is the number of blocks that failed.
dies=3
status=0
(cd "$dir/ship" &&
   parallel --will-cite --ssh "$dir/ssh" -k --block 128k --joblog "$dir/jobs" \
     --pipepart -a "$dir/pairs.txt" -S "$hosts" --basefile tabmeet --basefile killed-tabmeet \
     --wd "$remote" --cleanup ./killed-tabmeet '{#}' "$dies") \
  < /dev/null > "$dir/split.out" 2> "$dir/split.err" || status=$?
[ "$status" -eq 1 ] || fail "killed: parallel exited $status, not 1 for the one block killed: $(head -c 500 "$dir/split.err")"
# A job killed on its host comes back through ssh's status: 128 + 9 in the
# exit value, or 9 in the signal column where parallel saw the signal.
failed=$(awk -F'\t' 'NR > 1 && ($7 != 0 || $8 != 0)' "$dir/jobs")
[ -n "$failed" ] || fail "killed: the job log shows no failed block"
[ "$(wc -l <<< "$failed")" -eq 1 ] || fail "killed: the job log shows more than one failed block: $failed"
IFS=$'\t' read -r seq host _ _ _ received exitval signal _ <<< "$failed"
[ "$seq" -eq "$dies" ] || fail "killed: the job log names block $seq, not block $dies"
[ "$exitval" -eq 137 ] || [ "$signal" -eq 9 ] ||
  fail "killed: block $seq: exit value $exitval, signal $signal, not SIGKILL"
# The answers of every block but the killed one's last pairs: the blocks
# before it whole, then its first 50 answers, then the blocks after it.
before=$(awk -F'\t' -v s="$dies" 'NR > 1 && $1 <= s { n += $6 } END { print n + 0 }' "$dir/jobs")
after=$(awk -F'\t' -v s="$dies" 'NR > 1 && $1 > s { n += $6 } END { print n + 0 }' "$dir/jobs")
[ "$(wc -c < "$dir/split.out")" -eq $((before + after)) ] ||
  fail "killed: parallel wrote $(wc -c < "$dir/split.out") bytes, its job log $((before + after))"
cmp -n "$before" "$dir/one.out" "$dir/split.out" ||
  fail "killed: the answers up to the killed block's first 50 differ"
# The killed block answered its first 50 pairs and no more.
lines=$(head -c $((before - received)) "$dir/split.out" | wc -l)
[ "$received" -eq "$(sed -n "$((lines + 1)),$((lines + 50))p" "$dir/one.out" | wc -c)" ] ||
  fail "killed: block $seq wrote $received bytes, not the answers to its first 50 pairs"
cmp <(tail -c "$after" "$dir/one.out") <(tail -c "$after" "$dir/split.out") ||
  fail "killed: the answers of the blocks after the killed one differ"
echo "scale_out_ssh: killed: block $seq on $host, exit value $exitval, signal $signal ($received bytes of answers); parallel exited 1, and the other blocks' answers came back in order"
