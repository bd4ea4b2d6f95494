#!/usr/bin/env bash
# dramolex-sweep on a real single-node Slurm cluster: the README's job array
# and its merge (--dependency=afterany), one task stopped by its time limit
# (--time) and the array submitted again with --resume, the merged rows
# compared with an unsharded sweep. Run as root (slurmd and munged need it),
# with the directory holding dramolex-sweep as argument:
#   bash tests/scripts/slurm_test.sh build/release
# It starts munged, slurmctld and slurmd on loopback ports in a temporary
# directory and stops them by their process ids; about two minutes, most of
# it waiting for Slurm's one-minute time limit.
set -euo pipefail

bin_dir=$(cd "${1:?usage: slurm_test.sh BUILD_DIR}" && pwd)
[ -x "$bin_dir/dramolex-sweep" ] || { echo "slurm_test: no dramolex-sweep in $bin_dir" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "slurm_test: run as root (munged and slurmd need it)" >&2; exit 1; }
for program in munged slurmctld slurmd sbatch scontrol; do
  command -v "$program" >/dev/null || { echo "slurm_test: $program missing: run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/dramolex-slurm.XXXXXX)
daemons=()
stop_all() {
  local status=$?
  # Our jobs first (only ours run on this private cluster), then the daemons by pid, newest first.
  if [ -f "$work/slurm.conf" ]; then SLURM_CONF=$work/slurm.conf scancel --quiet --user=root 2>/dev/null || true; fi
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do kill "${daemons[i]}" 2>/dev/null || true; done
  for pid in "${daemons[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ]; then
    echo "slurm_test: FAILED; daemon logs follow" >&2
    tail -n 20 "$work"/*.log "$work"/study/logs/* 2>/dev/null >&2 || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop_all EXIT
fail() { echo "slurm_test: $*" >&2; exit 1; }

free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# munge: a fresh key, its socket in the temporary directory.
mkdir -m 700 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/seed" --log-file="$work/munged.log" \
  >>"$work/munged.log" 2>&1 &
daemons+=($!)

host=$(hostname -s)
node=$(slurmd -C | head -n 1)  # this machine's CPUs, sockets, cores and memory, as slurmd will see them
mkdir -p "$work/state" "$work/spool"
cat > "$work/slurm.conf" <<CONF
ClusterName=dramolextest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
KillWait=5
MinJobAge=600
MaxArraySize=1001
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=debug Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -c >>"$work/slurmctld.out.log" 2>&1 &
daemons+=($!)
slurmd -D >>"$work/slurmd.out.log" 2>&1 &
daemons+=($!)

deadline() { echo $(($(date +%s) + $1)); }
until_ready=$(deadline 60)
until sinfo --noheader --states=idle --format=%n 2>/dev/null | grep -q .; do
  [ "$(date +%s)" -lt "$until_ready" ] || fail "the node did not come up within 60 s"
  sleep 0.5
done

# The job's final state (COMPLETED, FAILED, TIMEOUT, ...) once every task of it has ended.
job_state() { scontrol show job "$1" --oneliner | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort -u; }
wait_for_job() {
  local job=$1 limit
  limit=$(deadline "$2")
  while job_state "$job" | grep -qE 'PENDING|RUNNING|CONFIGURING|COMPLETING'; do
    [ "$(date +%s)" -lt "$limit" ] || fail "job $job still $(job_state "$job" | tr '\n' ' ')after $2 s: $(scontrol show job "$job" --oneliner | grep -o 'Reason=[^ ]*' | sort -u | tr '\n' ' ')"
    sleep 1
  done
}

# A study of 24 runs of about half a second each, in 3 shards.
cd "$work" && mkdir -p study/logs study/results && cd study
cat > study.toml <<'TOML'
rounds = 20000
seed = 4
replications = 4
[parameters]
agents = [501, 1001]
memory = [3, 5, 7]
TOML
export PATH="$bin_dir:$PATH"

# The README's sweep.sbatch, smaller: 3 shards of one CPU and Slurm's shortest time limit (one minute).
sweep_script() {
  cat <<'SBATCH'
#!/bin/bash
#SBATCH --job-name=study
#SBATCH --array=0-2
#SBATCH --cpus-per-task=1
#SBATCH --time=1
#SBATCH --output=logs/%x-%A_%a.out
set -euo pipefail
SBATCH
  if [ "$1" = hold ]; then
    # Stands in for a task still playing when its time is up: shard 1 is
    # held once its first run is written, until Slurm's time limit ends it
    # (SIGCONT and SIGTERM: the sweep stops, exit 143).
    cat <<'SBATCH'
if [ "$SLURM_ARRAY_TASK_ID" = 1 ]; then
  dramolex-sweep run study.toml --out results/study --shard slurm --jobs 1 --resume --quiet &
  sweep=$!
  until [ "$(cat results/study/summary-1-of-3.csv 2>/dev/null | wc -l)" -ge 2 ]; do sleep 0.05; done
  kill -STOP "$sweep"
  wait "$sweep"
  exit
fi
SBATCH
  fi
  cat <<'SBATCH'
srun dramolex-sweep run study.toml --out results/study --shard slurm \
     --jobs "$SLURM_CPUS_PER_TASK" --resume --quiet
SBATCH
}
sweep_script hold > sweep-hold.sbatch
sweep_script plain > sweep.sbatch

started=$(date +%s)
first=$(sbatch --parsable sweep-hold.sbatch)
first_merge=$(sbatch --parsable --dependency="afterany:$first" --job-name=merge --output=logs/merge-1.out \
  --wrap "dramolex-sweep merge results/study --out results/study.csv")
wait_for_job "$first_merge" 180
states=$(job_state "$first" | tr '\n' ' ')
[ "$states" = "COMPLETED TIMEOUT " ] || fail "first array ended $states(expected two tasks COMPLETED, one TIMEOUT)"
shard_status=$(grep -o '"status": *"[a-z]*"' results/study/manifest-1-of-3.json | head -n 1 | cut -d '"' -f 4)
[ "$shard_status" = interrupted ] || [ "$shard_status" = running ] ||
  fail "the timed-out shard's manifest says '$shard_status': $(cat results/study/manifest-1-of-3.json)"
# afterany: the merge ran (and refused the unfinished shard) instead of waiting forever.
[ "$(job_state "$first_merge")" = FAILED ] || fail "first merge ended $(job_state "$first_merge"), expected FAILED"
[ ! -e results/study.csv ] || fail "the refused merge wrote results/study.csv"
echo "slurm_test: time limit hit after $(($(date +%s) - started)) s (shard 1: $shard_status, $(head -n 1 \
  logs/study-"$first"_1.out 2>/dev/null)); the afterany merge ran and refused the shard"

second=$(sbatch --parsable sweep.sbatch)
second_merge=$(sbatch --parsable --dependency="afterany:$second" --job-name=merge --output=logs/merge-2.out \
  --wrap "dramolex-sweep merge results/study --out results/study.csv")
wait_for_job "$second_merge" 120
[ "$(job_state "$second")" = COMPLETED ] || fail "second array ended $(job_state "$second" | tr '\n' ' ')"
[ "$(job_state "$second_merge")" = COMPLETED ] || fail "second merge ended $(job_state "$second_merge"): $(cat logs/merge-2.out)"

# The merged rows equal an unsharded sweep's, apart from the seconds each run took.
dramolex-sweep run study.toml --out unsharded --quiet
without_seconds() {
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "seconds") skip = i }
           { line = ""; for (i = 1; i <= NF; i++) if (i != skip) line = line (line == "" ? "" : ",") $i; print line }' "$1"
}
rows=$(($(wc -l < results/study.csv) - 1))
[ "$rows" -eq 24 ] || fail "merged summary has $rows rows, expected 24"
diff <(without_seconds unsharded/summary.csv) <(without_seconds results/study.csv) >&2 ||
  fail "merged rows differ from the unsharded sweep's"
echo "slurm_test: passed in $(($(date +%s) - started)) s (24 runs in 3 shards, one resumed after its time limit)"
