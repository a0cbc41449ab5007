#!/usr/bin/env bash
# Installs the package that check_package.sh built with apt-get, tries the
# installed programs and documents, then removes it and whatever came with it,
# so the machine is left as it was. Only as root; skipped otherwise.
set -euo pipefail
build=$(cd "$1" && pwd)
# Nothing of the user's home is read or written.
HOME=$(mktemp -d)
XDG_DATA_HOME=$HOME/.local/share
export HOME XDG_DATA_HOME
trap 'rm -rf "$HOME"' EXIT
if [[ $(id -u) != 0 ]]; then
  echo "SKIPPED: installing a package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' zr45-utility 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIPPED: zr45-utility is installed on this machine already; it is left as it is"
  exit 77
fi
debs=("$build"/zr45-utility_*.deb)
before=$(dpkg-query -W -f='${Package}\n' | sort)
lock=(-o DPkg::Lock::Timeout=600)
restore() {
  local added
  added=$(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}\n' | sort) | tr '\n' ' ')
  [[ -z $added ]] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${lock[@]}" $added >/dev/null
  rm -rf "$HOME"
}
trap restore EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${lock[@]}" "${debs[0]}" >/dev/null

fail=0
problem() { echo "FAILED: $*"; fail=1; }
version=$(dpkg-query -W -f='${Version}' zr45-utility)
for program in zr45 zr45sim; do
  [[ $(/usr/bin/$program --version) == "$program $version" ]] || problem "$program --version: not $version"
done
# Whole outputs are read before they are searched: a reader that stops at its
# first match would end the writer with SIGPIPE, and pipefail would count that.
help=$(/usr/bin/zr45 --help)
grep -q '^  show-settings' <<<"$help" || problem "zr45 --help"
for page in zr45 zr45util zr45sim; do
  [[ $(man -w $page) == /usr/share/man/man1/$page.1.gz ]] || problem "man -w $page: $(man -w $page 2>&1)"
  page_text=$(man -P cat $page 2>/dev/null)
  head -n 20 <<<"$page_text"
done
desktop-file-validate /usr/share/applications/zr45util.desktop || problem "desktop-file-validate"
exit $fail
