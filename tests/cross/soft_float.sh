#!/usr/bin/env bash
# Fails unless PROGRAM is code for ARMv5TE without a floating-point unit, as
# Debian's armel and the handhelds' processors are: its ARM attributes name
# that architecture and no floating-point or SIMD unit, so that every float
# of the game is worked out by the soft-float routines.
#   soft_float.sh READELF PROGRAM
set -u
readelf=$1
program=$2
attributes=$("$readelf" -A "$program") || exit 1
failed=0
if ! grep -q 'Tag_CPU_arch: v5TE$' <<<"$attributes"; then
    echo "FAIL: $program is not for ARMv5TE" >&2
    failed=1
fi
if grep -E 'Tag_(FP_arch|VFP_arch|Advanced_SIMD_arch|ABI_VFP_args|MPextension_use)' <<<"$attributes" >&2; then
    echo "FAIL: $program asks for a floating-point unit (above)" >&2
    failed=1
fi
[ "$failed" = 0 ] || { echo "$attributes" >&2; exit 1; }
echo "ARMv5TE, soft float"
