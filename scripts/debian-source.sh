#!/usr/bin/env bash
# Fetches Debian's source of a library the system has installed (its -dev package), with
# Debian's patches applied, into DIR:
#   scripts/debian-source.sh DEV-PACKAGE DIR FILE
# FILE is a file of the unpacked source (relative to DIR) that shows it is there; nothing is
# done when DIR already holds the installed version. apt-get source reads a deb-src list of its
# own (Debian's archive for the system's release), with its package lists in a scratch
# directory: the system's apt configuration is not changed, and no root is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
package=$1
dir=$2
marker=$3
source=$(dpkg-query -W -f='${source:Package}' "$package")
version=$(dpkg-query -W -f='${source:Version}' "$package")
if [ -e "$dir/$marker" ] && [ "$(cat "$dir/.debian-version" 2>/dev/null)" = "$version" ]; then
  exit 0
fi
. /etc/os-release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/lists/partial" "$scratch/cache/archives/partial" "$scratch/get"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
  "http://deb.debian.org/debian $VERSION_CODENAME main" >"$scratch/sources.list"
apt=(-o "Dir::Etc::SourceList=$scratch/sources.list" -o Dir::Etc::SourceParts=/nonexistent
     -o "Dir::State::Lists=$scratch/lists" -o "Dir::Cache=$scratch/cache"
     -o APT::Sandbox::User="$(id -un)" -qq)
apt-get "${apt[@]}" update >/dev/null
(cd "$scratch/get" && apt-get "${apt[@]}" source --download-only "$source=$version" >/dev/null)
# apt-get has checked every file against the archive's signed index; the uploader's own
# signature on the .dsc needs a keyring Debian systems do not have.
# Unpacked beside DIR and marked there, then renamed over it: an interrupted fetch leaves the old
# source or none, never half of one.
mkdir -p "$(dirname "$dir")"
next=$(mktemp -d "$dir.new.XXXXXX")
trap 'rm -rf "$scratch" "$next"' EXIT
dpkg-source --no-check -x "$scratch/get/${source}_${version#*:}.dsc" "$next/src" >/dev/null
echo "$version" >"$next/src/.debian-version"
rm -rf "$dir"
mv "$next/src" "$dir"
echo "$source $version (Debian's source) in $dir"
