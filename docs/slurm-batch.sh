#!/bin/bash
# One run of tesu-cli batch spread over a Slurm job array: task I of 3 makes the pictures
# k with (k - 1) mod 3 = I - 1, and the three tasks together write the files of one run
# into one shared folder. Submit from the folder that is to hold the pictures:
#   sbatch docs/slurm-batch.sh
# Running the same array again finishes a run that was interrupted (--skip-existing). Task I
# writes tesu-manifest-I-of-3.tsv; its log warns when the folder holds pictures made under
# another maths library (a node whose processor lacks FMA, say), which may differ in a few
# pixels: keep a run on nodes of one kind where byte-identical files matter. The pictures go
# into numbered subfolders of PER_FOLDER each (00000/, 00001/, ...); every task must be given
# the same number.
#SBATCH --job-name=tesu-batch
#SBATCH --array=1-3
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --output=tesu-batch-%A_%a.log
set -euo pipefail
# What to make; the submitting shell may set these (sbatch passes its environment on).
TESU_CLI=${TESU_CLI:-tesu-cli}
OUT=${OUT:-$PWD/pictures}
COUNT=${COUNT:-12}
SIZE=${SIZE:-64x64}
SEED=${SEED:-2024}
PER_FOLDER=${PER_FOLDER:-1000}

exec "$TESU_CLI" batch --seed "$SEED" --default-settings --count "$COUNT" --size "$SIZE" --type png \
  --bitmap-dir "$OUT" --tesu-dir "$OUT" --per-folder "$PER_FOLDER" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --skip-existing -q --shard "${SLURM_ARRAY_TASK_ID}/3"
