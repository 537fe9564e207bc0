#!/bin/sh
# Checks the staged CCX module: an x86-64 relocatable built for the kernel
# whose headers kbuild used (kernel_headers.sh), with the loader's entry
# points and the device kernel's symbols left undefined; and that neither the
# kbuild stub nor the host library is staged.
# Usage: check_staged_module.sh <stage dir>
set -eu
ko=$1/system/lib/modules/wlanccx.ko
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$ko" ] || fail "$ko not staged"
readelf -h "$ko" | grep -q 'Type:.*REL (Relocatable file)' || fail "not relocatable"
readelf -h "$ko" | grep -q 'Machine:.*X86-64' || fail "not x86-64"
kdir=$("$(dirname "$0")/../kernel_headers.sh")
release=$(sed -n 's/^#define UTS_RELEASE "\(.*\)"$/\1/p' "$kdir/include/generated/utsrelease.h")
[ -n "$release" ] || fail "no UTS_RELEASE in $kdir"
readelf -p .modinfo "$ko" | grep -Fq "vermagic=$release " || fail "vermagic is not $release"
syms=$(nm "$ko")
for s in init_module cleanup_module; do
  echo "$syms" | grep -Eq "^[0-9a-f]+ T $s\$" || fail "$s not defined"
done
for s in qvx_mac80211_attach ModulePriorityZoneEnabled debug_logs; do
  echo "$syms" | grep -Eq "^ +U $s\$" || fail "$s not undefined"
done
extra=$(find "$1" -name 'qvx_kernel_stub*' -o -name 'libwlanccx_host*')
[ -z "$extra" ] || fail "staged: $extra"
echo "wlanccx.ko: ok"
