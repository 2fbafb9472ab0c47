#!/usr/bin/env bash
# Runs the Slurm job array of docs/slurm-batch.sh on a real one-node Slurm cluster: munged,
# slurmctld and slurmd from Debian's packages, with their configuration, key, state, logs and
# sockets in a temporary folder. The array's pictures must equal those of a whole run. The
# cluster is shut down and the folder removed however the test ends.
# Usage: scripts/slurm-test.sh [TESU_CLI]   (default: build/cli/tesu-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cli=$(readlink -f "${1:-build/cli/tesu-cli}")
[ -x "$cli" ] || { echo "slurm-test: $cli is not built" >&2; exit 1; }
for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol; do
  command -v "$tool" >/dev/null || { echo "slurm-test: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

# Every folder on the way to munge's socket must be searchable by all.
work=$(mktemp -d /tmp/tesu-slurm-XXXXXX)
chmod 755 "$work"
mkdir -p "$work"/{munge,state,spool,run,whole}
chmod 755 "$work/munge"
munge_pid= ctld_pid= slurmd_pid=

# Processes whose command line names the work folder: only those this script started.
own_processes() {
  # The last character in brackets: the pattern matches the folder's name without being it,
  # so grep does not find itself.
  local pattern="${work%?}[${work: -1}]" file
  for file in $(grep -alE "$pattern" /proc/[0-9]*/cmdline 2>/dev/null); do
    file=${file#/proc/}
    echo "${file%/cmdline}"
  done
  return 0
}

cleanup() {
  local status=$?
  set +e
  if [ -n "$ctld_pid" ]; then
    SLURM_CONF=$work/slurm.conf scontrol shutdown >/dev/null 2>&1
    for _ in $(seq 100); do
      kill -0 "$ctld_pid" 2>/dev/null || kill -0 "$slurmd_pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  [ -n "$munge_pid" ] && kill "$munge_pid" 2>/dev/null
  for _ in $(seq 50); do [ -z "$(own_processes)" ] && break; sleep 0.1; done
  local left
  left=$(own_processes)
  if [ -n "$left" ]; then
    echo "slurm-test: processes left behind, killed: $left" >&2
    kill -9 $left 2>/dev/null
    status=1
  fi
  if [ "$status" -ne 0 ]; then
    for log in "$work"/*.log "$work"/run/*.log; do
      [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; } >&2
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Two free ports for the controller and the node daemon.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

mungekey --create --keyfile="$work/munge/munge.key" >/dev/null 2>&1
munged --force --socket="$work/munge/munge.socket.2" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/munged.seed" \
  --log-file="$work/munge/munged.log" --foreground 2>>"$work/munged.log" &
munge_pid=$!

node=$(hostname -s)
user=$(id -un)
cat >"$work/slurm.conf" <<CONF
ClusterName=tesutest
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket.2
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=10 State=UP
CONF
export SLURM_CONF=$work/slurm.conf

for _ in $(seq 50); do [ -S "$work/munge/munge.socket.2" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >>"$work/slurmctld.log" 2>&1 &
ctld_pid=$!
slurmd -D -f "$SLURM_CONF" -N "$node" >>"$work/slurmd.log" 2>&1 &
slurmd_pid=$!
for _ in $(seq 100); do
  sinfo -h -o %T 2>/dev/null | grep -qx idle && break
  sleep 0.1
done
sinfo -h -o %T | grep -qx idle || { echo "slurm-test: the node did not come up" >&2; exit 1; }

# The job array as the documentation gives it, on 12 pictures of 64x64 in subfolders of 5.
export TESU_CLI=$cli OUT=$work/run/pictures COUNT=12 SIZE=64x64 SEED=2024 PER_FOLDER=5
export XDG_CONFIG_HOME=$work/config
job=$(cd "$work/run" && sbatch --parsable "$root/docs/slurm-batch.sh")
job=${job%%;*}
# sbatch --wait polls every 2, 8 and then 32 s; squeue answers at once.
for _ in $(seq 600); do
  [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
  sleep 0.1
done
[ -z "$(squeue -h -j "$job")" ] || { echo "slurm-test: the job array did not finish in 60 s" >&2; exit 1; }

"$cli" batch --seed "$SEED" --default-settings --count "$COUNT" --size "$SIZE" --type png \
  --bitmap-dir "$work/whole" --tesu-dir "$work/whole" --per-folder "$PER_FOLDER" -q
[ -d "$OUT/00002" ] || { echo "slurm-test: the array made no subfolder 00002" >&2; exit 1; }
diff -r -x 'tesu-manifest*.tsv' "$work/whole" "$OUT" >&2 || { echo "slurm-test: the array's files differ from a whole run" >&2; exit 1; }
# One manifest per task; joined, they name every picture once.
for task in 1 2 3; do
  [ -f "$OUT/tesu-manifest-$task-of-3.tsv" ] || { echo "slurm-test: task $task wrote no manifest of its own" >&2; exit 1; }
done
lines=$(tail -q -n +2 "$OUT"/tesu-manifest-*-of-3.tsv | cut -f 1 | sort -un | wc -l)
[ "$lines" -eq "$COUNT" ] || { echo "slurm-test: the manifests name $lines pictures, not $COUNT" >&2; exit 1; }
fingerprints=$(tail -q -n +2 "$OUT"/tesu-manifest-*-of-3.tsv | cut -f 9 | sort -u)
[ "$(wc -l <<<"$fingerprints")" -eq 1 ] ||
  echo "slurm-test: warning: the tasks' pictures were made under several maths libraries:" $fingerprints >&2
# The tasks' logs hold no warning of another maths library: one machine, one library.
if grep -h "maths library fingerprint" "$work/run"/tesu-batch-*.log >&2; then
  echo "slurm-test: a task met pictures of another maths library on one machine" >&2
  exit 1
fi
echo "slurm-test: job array $job of 3 tasks made the $COUNT pictures of the whole run (${SECONDS} s since start)"
