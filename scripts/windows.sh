#!/usr/bin/env bash
# Builds zr45.exe for 64-bit Windows with Debian's MinGW-w64 (Debian 12, as root):
#   bash scripts/windows.sh
# installs the cross-compiler and Wine, builds libxml2 and SQLite from Debian's
# source packages for Windows once into build/windows/deps, then builds
# build/windows/zr45.exe (statically linked) and
# build/windows/zr45-<version>-windows-x64.zip.
#   ZR45_WINDOWS_TESTS=ON bash scripts/windows.sh   also builds the unit tests for Wine
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
out=$top/build/windows
deps=$out/deps
host=x86_64-w64-mingw32
jobs=${ZR45_JOBS:-2}

bash scripts/setup.sh windows

# Debian's source packages come from the archives this machine already uses:
# each binary entry of its apt sources is copied as a source entry.
add_source_entries() {
  local list=/etc/apt/sources.list.d/zr45-deb-src
  rm -f "$list.list" "$list.sources"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f && $f != "$list.list" ]] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$list.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f && $f != "$list.sources" ]] || continue
    # deb822 stanzas, each made a source stanza (a disabled one stays disabled).
    sed 's/^Types:.*/Types: deb-src/' "$f" >>"$list.sources"
    echo >>"$list.sources"
  done
  [[ -s $list.list ]] || rm -f "$list.list"
  [[ -s $list.sources ]] || rm -f "$list.sources"
  apt-get update -qq
}

# Unpacks a source package into $deps/src/NAME and prints its folder.
fetch_source() {
  local name=$1
  mkdir -p "$deps/src"
  if ! compgen -G "$deps/src/$name-*/" >/dev/null; then
    if ! apt-get source --print-uris "$name" 2>/dev/null | grep -q "^'"; then
      add_source_entries >&2
    fi
    (cd "$deps/src" && apt-get source -qq "$name" >&2)
  fi
  compgen -G "$deps/src/$name-*/" | head -n1
}

build_libxml2() {
  [[ -f $deps/lib/libxml2.a ]] && return
  local src
  src=$(fetch_source libxml2)
  echo "Building libxml2 for Windows from $src"
  # Its CMake build: Debian's patches leave the autotools files wanting automake.
  # Only what the GPX reader and writer use: the parser, the tree, the text reader and writer.
  cmake -S "$src" -B "$deps/build/libxml2" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF \
    -DLIBXML2_WITH_MODULES=OFF -DLIBXML2_WITH_CATALOG=OFF -DLIBXML2_WITH_DEBUG=OFF -DLIBXML2_WITH_DOCB=OFF \
    -DLIBXML2_WITH_LEGACY=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_SCHEMAS=OFF \
    -DLIBXML2_WITH_SCHEMATRON=OFF -DLIBXML2_WITH_XINCLUDE=OFF -DLIBXML2_WITH_XPTR=OFF -DLIBXML2_WITH_XPATH=OFF \
    -DLIBXML2_WITH_C14N=OFF -DLIBXML2_WITH_HTML=OFF -DLIBXML2_WITH_REGEXPS=OFF -DLIBXML2_WITH_PATTERN=OFF >/dev/null
  nice cmake --build "$deps/build/libxml2" -j"$jobs" >/dev/null
  cmake --install "$deps/build/libxml2" >/dev/null
}

build_sqlite() {
  [[ -f $deps/lib/libsqlite3.a ]] && return
  local src
  src=$(fetch_source sqlite3)
  echo "Building SQLite for Windows from $src"
  rm -rf "$deps/build/sqlite3" && mkdir -p "$deps/build/sqlite3" "$deps/include" "$deps/lib/pkgconfig"
  # The one-file form is made on this machine, then compiled for Windows.
  (cd "$deps/build/sqlite3" && "$src/configure" >/dev/null && make sqlite3.c >/dev/null &&
   $host-gcc-posix -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
     -DSQLITE_DEFAULT_FOREIGN_KEYS=0 &&
   $host-ar rcs "$deps/lib/libsqlite3.a" sqlite3.o &&
   cp sqlite3.h sqlite3ext.h "$deps/include/")
  local version
  version=$(sed -n 's/^#define SQLITE_VERSION[[:space:]]*"\(.*\)"/\1/p' "$deps/include/sqlite3.h")
  cat >"$deps/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$deps
Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
EOF
}

# The licences of what zr45.exe links, for the zip.
collect_licences() {
  local into=$1 src
  mkdir -p "$into"
  src=$(compgen -G "$deps/src/libxml2-*/" | head -n1)
  cp "$src/Copyright" "$into/libxml2.txt"
  src=$(compgen -G "$deps/src/sqlite3-*/" | head -n1)
  cp "$src/debian/copyright" "$into/sqlite3.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$into/mingw-w64-runtime.txt"
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$into/gcc-runtime.txt"
}

build_libxml2
build_sqlite

tests=${ZR45_WINDOWS_TESTS:-OFF}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64.cmake" -DZR45_WINDOWS_DEPS="$deps" \
  -DZR45_WINDOW=OFF -DZR45_BENCHMARKS=OFF -DBUILD_TESTING="$tests" >/dev/null
targets=(zr45)
[[ $tests == ON ]] && targets+=(zr45_windows_tests gpsbabel_standin)
nice cmake --build "$out" -j"$jobs" --target "${targets[@]}"

version=$(sed -n 's/^project(zr45 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=zr45-$version-windows-x64
rm -rf "${out:?}/$name" "$out/$name.zip"
mkdir -p "$out/$name"
cp "$out/zr45.exe" "$out/$name/"
sed "s/@VERSION@/$version/" packaging/windows/README.txt | sed 's/$/\r/' >"$out/$name/README.txt"
collect_licences "$out/$name/licences"
(cd "$out" && zip -qr "$name.zip" "$name")
echo "$out/zr45.exe"
echo "$out/$name.zip"
