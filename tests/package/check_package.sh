#!/usr/bin/env bash
# Builds the Debian package in the build folder given, then checks what it
# holds, its control fields, that the programs tell its version, that the
# manual pages and the completion name every action of zr45 and every option
# of zr45sim, and that lintian finds no error in it.
set -euo pipefail
build=$(cd "$1" && pwd)
# Nothing of the user's home is read or written.
HOME=$(mktemp -d)
XDG_DATA_HOME=$HOME/.local/share
export HOME XDG_DATA_HOME
trap 'rm -rf "$HOME"' EXIT
cd "$build"
rm -f zr45-utility_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
debs=(zr45-utility_*.deb)
deb=${debs[0]}
echo "package: $deb ($(stat -c %s "$deb") bytes)"
fail=0
problem() { echo "FAILED: $*"; fail=1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/zr45 ./usr/bin/zr45util ./usr/bin/zr45sim \
         ./usr/share/man/man1/zr45.1.gz ./usr/share/man/man1/zr45util.1.gz ./usr/share/man/man1/zr45sim.1.gz \
         ./usr/share/bash-completion/completions/zr45 ./usr/share/applications/zr45util.desktop \
         ./usr/share/icons/hicolor/scalable/apps/zr45util.svg \
         ./usr/share/doc/zr45-utility/copyright ./usr/share/doc/zr45-utility/changelog.gz; do
  grep -qxF "$f" <<<"$contents" || problem "$deb holds no $f"
done

dpkg-deb -I "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
libraries=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libudev1)
# The logbook brings SQLite: Depends holds it once zr45 links it.
if grep -q 'libsqlite3' <<<"$(readelf -d "$build/zr45")"; then libraries+=(libsqlite3-0); fi
# The GPX reader brings libxml2.
if grep -q "libxml2" <<<"$(readelf -d "$build/zr45")"; then libraries+=(libxml2); fi
for lib in "${libraries[@]}"; do
  grep -qE "(^|[ ,])$lib([ ,(]|$)" <<<"$depends" || problem "Depends lacks $lib: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
# bash-completion loads the packaged completion; without it none is loaded.
for package in gpsbabel xdg-utils bash-completion; do
  grep -qE "(^|[ ,])$package([ ,(]|$)" <<<"$recommends" || problem "Recommends lacks $package: $recommends"
done

# The programs tell the package's version.
version=$(dpkg-deb -f "$deb" Version)
for program in zr45 zr45sim; do
  told=$("$build/$program" --version)
  [[ $told == "$program $version" ]] || problem "$program --version says \"$told\", the package is $version"
done

# Every action that zr45 --help lists is in the packaged manual page and completion.
packaged() { dpkg-deb --fsys-tarfile "$deb" | tar -xO "$1"; }
page=$(packaged ./usr/share/man/man1/zr45.1.gz | gunzip)
completion=$(packaged ./usr/share/bash-completion/completions/zr45)
actions=$("$build/zr45" --help | sed -n '/^Actions:/,$p' | awk '/^  [a-z]/ {print $1}')
[[ -n $actions ]] || problem "zr45 --help lists no action"
for a in $actions; do
  grep -qF "\\fB${a//-/\\-}\\fR" <<<"$page" || problem "the manual page lacks $a"
  grep -qE "^    local actions='(.* )?$a( .*)?'" <<<"$completion" || problem "the completion lacks $a"
done
bash -n <<<"$completion" || problem "the completion is no bash script"
# The command line's page speaks of the command line, not of the window's controls.
if words=$(grep -owiE 'buttons?|box(es)?|edits?' <<<"$page" | sort -u | tr '\n' ' '); then
  problem "the manual page of zr45 speaks of the window's controls: $words"
fi

# Every option that zr45sim --help lists is in its page's OPTIONS.
sim_page=$(packaged ./usr/share/man/man1/zr45sim.1.gz | gunzip)
sim_options=$("$build/zr45sim" --help | awk '/^  --/ {print $1}')
[[ -n $sim_options ]] || problem "zr45sim --help lists no option"
for o in $sim_options; do
  grep -qF "\\fB${o//-/\\-}\\fR" <<<"$sim_page" || problem "the manual page of zr45sim lacks $o"
done
# The window's page tells of the logbook and the map's tiles, and where they live.
util_page=$(packaged ./usr/share/man/man1/zr45util.1.gz | gunzip)
for text in '"Logbook"' 'logbook.sqlite' 'ZR45_LOGBOOK' 'zr45/tiles' 'ZR45_TILES'; do
  grep -qF "$text" <<<"$util_page" || problem "the manual page of zr45util lacks $text"
done

# Errors fail; the warnings kept are listed in the README's Install section.
lintian --fail-on error "$deb" || problem "lintian found errors"
exit $fail
