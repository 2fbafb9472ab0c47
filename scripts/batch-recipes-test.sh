#!/usr/bin/env bash
# Checks the multi-machine recipes of docs/batch.md without a cluster: the Kubernetes Indexed
# Job's command line, run with JOB_COMPLETION_INDEX set by hand to every index, and the GNU
# parallel line for one machine, run as written. Each must make the files of a whole run.
# Usage: scripts/batch-recipes-test.sh [TESU_CLI]   (default: build/cli/tesu-cli)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cli=$(readlink -f "${1:-build/cli/tesu-cli}")
[ -x "$cli" ] || { echo "batch-recipes-test: $cli is not built" >&2; exit 1; }
work=$(mktemp -d /tmp/tesu-recipes-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/k8s" "$work/parallel"
ln -s "$cli" "$work/bin/tesu-cli"
export PATH="$work/bin:$PATH" XDG_CONFIG_HOME="$work/config"

# The shards' manifests joined: each picture once. Pictures made under more than one maths
# library (machines whose libraries differ) are reported: they may differ in a few pixels.
check_manifests() {   # folder, count
  local numbers fingerprints
  numbers=$(tail -q -n +2 "$1"/tesu-manifest*.tsv | cut -f 1 | sort -un | wc -l)
  [ "$numbers" -eq "$2" ] || { echo "batch-recipes-test: the manifests name $numbers pictures, not $2" >&2; return 1; }
  fingerprints=$(tail -q -n +2 "$1"/tesu-manifest*.tsv | cut -f 9 | sort -u)
  [ "$(wc -l <<<"$fingerprints")" -eq 1 ] ||
    echo "batch-recipes-test: warning: the pictures were made under several maths libraries:" $fingerprints >&2
  return 0
}

same_as_whole() {   # folder, count, size[, pictures in each subfolder]
  local whole="$work/whole-$2-$3-${4:-flat}" placement=()
  [ -z "${4:-}" ] || placement=(--per-folder "$4")
  [ -d "$whole" ] || tesu-cli batch --seed 2024 --default-settings --count "$2" --size "$3" --type png \
    --bitmap-dir "$whole" --tesu-dir "$whole" "${placement[@]}" -q 2>/dev/null
  diff -r -x 'tesu-manifest*.tsv' "$whole" "$1" >&2
  check_manifests "$1" "$2"
}

# Kubernetes: the container's command and argument from the job file, the completion index by
# hand; 20 pictures in subfolders of 6, so that the pods share subfolders.
yaml="$root/docs/k8s-batch-job.yaml"
command=$(sed -n 's/^ *- \(exec tesu-cli batch .*\)$/\1/p' "$yaml")
[ -n "$command" ] || { echo "batch-recipes-test: no tesu-cli command in $yaml" >&2; exit 1; }
completions=$(sed -n 's/^ *completions: *\([0-9]*\)$/\1/p' "$yaml")
for ((index = 0; index < completions; index++)); do
  JOB_COMPLETION_INDEX=$index SEED=2024 COUNT=20 SIZE=48x32 OUT="$work/k8s" PER_FOLDER=6 /bin/sh -c "$command"
done
[ -d "$work/k8s/00003" ] || { echo "batch-recipes-test: the Indexed Job's pods made no subfolder 00003" >&2; exit 1; }
same_as_whole "$work/k8s" 20 48x32 6 || { echo "batch-recipes-test: the Indexed Job's pods differ from a whole run" >&2; exit 1; }
echo "batch-recipes-test: the Indexed Job's $completions command lines made the files of the whole run"

# GNU parallel, the one-machine line exactly as the documentation gives it.
line=$(sed -n 's/^    \(parallel --halt .*\)$/\1/p' "$root/docs/batch.md")
[ -n "$line" ] || { echo "batch-recipes-test: no parallel line in docs/batch.md" >&2; exit 1; }
command -v parallel >/dev/null || { echo "batch-recipes-test: GNU parallel is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
(cd "$work/parallel" && eval "$line" </dev/null)
count=$(sed -n 's/.*--count \([0-9]*\) --size \([0-9x]*\) .*/\1/p' <<<"$line")
size=$(sed -n 's/.*--count \([0-9]*\) --size \([0-9x]*\) .*/\2/p' <<<"$line")
same_as_whole "$work/parallel/pictures" "$count" "$size" ||
  { echo "batch-recipes-test: GNU parallel's run differs from a whole run" >&2; exit 1; }
echo "batch-recipes-test: GNU parallel's line made the files of the whole run"
