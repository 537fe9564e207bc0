#!/bin/sh
# Compile check of the CCX module with kbuild against the headers that
# kernel_headers.sh names. kbuild writes beside its sources, so it runs on
# links in the build tree.
# Usage: kbuild.sh <module source dir> <wlan include dir> <build dir> <stage dir>
set -eu
src=$1
wlan_include=$2
out=$3
stage=$4

kdir=$("$src/kernel_headers.sh")

rm -rf "$out"
mkdir -p "$out/CCX" "$out/include" "$out/kstub"
cd "$src"
for f in Kbuild *.c *.h CCX/*.c CCX/*.h include/*.h kstub/*.c; do
  ln -s "$src/$f" "$out/$f"
done
ln -s "$wlan_include/wlan_driver_params.h" "$out/include/wlan_driver_params.h"

# Not a sub-make of ours: drop any jobserver of the calling make.
unset MAKEFLAGS MFLAGS MAKELEVEL
# No BTF: there is no vmlinux to take the types from.
make -s -C "$kdir" M="$out" CONFIG_DEBUG_INFO_BTF_MODULES= modules

mkdir -p "$stage"
cp "$out/wlanccx.ko" "$stage/wlanccx.ko"
