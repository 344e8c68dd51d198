#!/usr/bin/env bash
# Builds refcheck-image (release, no sanitizers) in build/image and runs it
# with the arguments given:
#
#   bash scripts/image.sh scan --image /mnt/win --csv >findings.csv
#   bash scripts/image.sh check --image /mnt/win --user alice 'C:\Program Files\Acme\acme.exe'
#   bash scripts/image.sh info --image /mnt/win
set -euo pipefail
source "$(dirname "$0")/common.sh"
setup
build_image >&2
exec "$image_dir/refcheck-image" "$@"
