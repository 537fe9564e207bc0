#!/bin/sh
# Installs the Debian packages the build needs, when any is missing. A name qualified with an
# architecture (pkg:armhf) is a library of the unit's target, installed beside the host's; the
# architecture is added to dpkg first when it is missing.
set -eu
list="$(dirname "$0")/packages.txt"
native=$(dpkg --print-architecture)

installed() {
  case "$1" in
    *:*) dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q "install ok installed" ;;
    # An unqualified name needs the host's own build (or an architecture-free one), not a
    # foreign one of the same name.
    *) dpkg-query -W -f='${Status} ${Architecture}\n' "$1" 2>/dev/null |
         grep -Eq "install ok installed ($native|all)$" ;;
  esac
}

missing=""
foreign=""
for pkg in $(cat "$list"); do
  installed "$pkg" || missing="$missing $pkg"
  case "$pkg" in
    *:*) arch=${pkg#*:}
         case " $foreign " in *" $arch "*) ;; *) foreign="$foreign $arch" ;; esac ;;
  esac
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages:$missing" >&2
  echo "Install them with: sudo apt-get update && sudo apt-get install -y$missing" >&2
  echo "(first, for each of:$foreign, sudo dpkg --add-architecture <arch>)" >&2
  exit 1
fi
for arch in $foreign; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
