#!/bin/sh
# Prints the kernel headers tree the module is built against: the newest
# Debian /usr/src/linux-headers-*-amd64 (never the running kernel's).
set -eu
kdir=$(ls -d /usr/src/linux-headers-*-amd64 2>/dev/null | sort -V | tail -n 1)
if [ -z "$kdir" ]; then
  echo "kernel_headers.sh: no /usr/src/linux-headers-*-amd64 (install linux-headers-amd64)" >&2
  exit 1
fi
echo "$kdir"
