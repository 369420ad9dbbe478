#!/bin/sh
# Checks what users install and copy:
#  - the Debian package installs into a scratch root, and the installed tool
#    converts both example palettes to their array files byte for byte;
#  - the Debian package is built as Debian builds its own: its programs load
#    Debian's shared C library, Little CMS, libspng and zlib (ldd finds each),
#    tonemill has the C++ runtime linked in for its start-up, the package
#    depends on the libraries' packages as dpkg-shlibdeps names them, and
#    lintian finds neither an error nor a warning with no override but the
#    one every package made outside Debian's archive needs;
#  - tonemill-preview in the zip is one self-contained program (only
#    Windows' own DLLs); it, the Debian package's and the ARM build's give
#    the same outputs, byte for byte, for palettes, an array file, an image
#    and palettes made from a scene;
#  - cmake --install into a scratch prefix gives bin/tonemill and the man page;
#  - the man pages render with man -l without a warning;
#  - the Windows zip (built when the MinGW-w64 cross compiler is present) holds
#    tonemill.exe, the page, the README and the examples, and converts under Wine;
#  - the CMake package in the .deb and in the zip finds its tool;
#  - the README's build integration, taken from the README as it stands (the
#    CMake package under Ninja and Unix Makefiles, the installed tonemill.mk,
#    the rules by hand), builds a program that prints the array's entries,
#    makes the array again when the palette changes, fails on a rejected
#    palette leaving no array file, and builds again once it is mended;
#  - tonemill.mk takes a palette path holding a single quote, and the CMake
#    package refuses two palettes of one target whose arrays share a name;
#  - the licence and notices: THIRD-PARTY-NOTICES.txt and packaging/copyright
#    are what scripts/notices.py writes, and every program and the page carry
#    exactly the libraries they list (from the linker's own record); the .deb
#    holds the copyright file, listing only what its files carry, and
#    changelog.Debian.gz as Debian's policy asks; the zip holds LICENSE.txt and
#    THIRD-PARTY-NOTICES.txt with CR LF; the page holds every notice of its
#    code; tonemill-preview --version names each library built into it.
# Exits non-zero on any failure.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)

# lintian checks the Debian package; the notices are read in part from the
# copyright files that these packages install.
./scripts/install-deps.sh man-db make gcc unzip dpkg-dev file lintian emscripten mingw-w64-x86-64-dev
kinds=deb
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && kinds="$kinds zip"
./scripts/package.sh $kinds

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# convert <tool> <palette> <dir> [launcher]: converts a copy of the palette in
# <dir>; checks the closing line, an empty standard error and that the array
# file matches the one in examples/.
convert() {
    tool=$1 palette=$2 dir=$3 launcher=${4:-}
    name=$(basename "$palette" .pal)
    mkdir -p "$dir"
    cp "$palette" "$dir/"
    (cd "$dir" && $launcher "$tool" "$name.pal" >stdout 2>stderr) || { fail "$tool $name.pal: exit status $?"; return; }
    last=$(tail -n 1 "$dir/stdout" | tr -d '\r')
    [ "$last" = "TONEMILL conversion was successful" ] || fail "$tool $name.pal ended with: $last"
    if [ -s "$dir/stderr" ]; then fail "$tool $name.pal wrote to standard error: $(cat "$dir/stderr")"; fi
    if cmp -s "$dir/$name.yuv" "examples/$name.yuv"; then
        pass "$tool converts $name.pal"
    else
        fail "$tool: $dir/$name.yuv differs from examples/$name.yuv"
    fi
}

# preview <tool> <dir> [launcher]: previews both example palettes, an array
# file and the sprite image in <dir>, and makes palettes from a scene (one of
# 16, dithered, one of 256, and palettes for tiles, plain and dithered with a
# colour 0), the floating point of every step of the quantiser included. The
# first run's outputs and table are what every later run, on another target,
# must match byte for byte.
preview() {
    tool=$1 dir=$2 launcher=${3:-}
    mkdir -p "$dir"
    cp examples/dusk.pal examples/harbour.pal tests/preview/fixtures/sprite.png "$dir/"
    cp examples/harbour.yuv "$dir/harbour-array.yuv"
    for made in n16 n256 tiles tiles-dither; do cp tests/quantise/fixtures/scene.png "$dir/scene-$made.png"; done
    (cd "$dir" && $launcher "$tool" dusk.pal harbour.pal harbour-array.yuv sprite.png >stdout 2>stderr &&
        $launcher "$tool" -q --quantise 16 --dither scene-n16.png >>stdout 2>>stderr &&
        $launcher "$tool" -q --quantise 256 scene-n256.png >>stdout 2>>stderr &&
        $launcher "$tool" -q --quantise 4x8 scene-tiles.png >>stdout 2>>stderr &&
        $launcher "$tool" -q --quantise 16x16 --dither --colour0 ff00ff scene-tiles-dither.png >>stdout 2>>stderr) ||
        { fail "$tool: exit status $?"; return; }
    if [ -s "$dir/stderr" ]; then fail "$tool wrote to standard error: $(cat "$dir/stderr")"; fi
    for output in dusk.encoded.pal dusk.preview.png harbour-array.encoded.pal sprite.preview.png \
        scene-n16.quantised.png scene-n256.quantised.png scene-tiles.quantised.png scene-tiles-dither.quantised.pal; do
        [ -s "$dir/$output" ] || { fail "$tool made no $output"; return; }
    done
    # Line ends aside, the table is the same everywhere.
    tr -d '\r' <"$dir/stdout" >"$dir/table"
    rm "$dir/stdout"
    if [ -z "${first_preview:-}" ]; then
        first_preview=$dir
    elif ! diff -r "$first_preview" "$dir" >"$dir.diff" 2>&1; then
        fail "$tool: outputs differ from those in $first_preview: $(cat "$dir.diff")"
        return
    fi
    pass "$tool previews palettes, an array file and an image and makes palettes, the same bytes on every target"
}

# linux_shared <program> <library>...: an ELF program that loads exactly these
# shared libraries (its NEEDED entries, besides the loader), every one of which
# ldd finds on this system.
linux_shared() {
    program=$1
    shift
    needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' | sort | tr '\n' ' ')
    wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    if [ "$needed" != "$wanted" ]; then
        fail "$program loads $needed, not $wanted"
    elif ldd "$program" >"$scratch/ldd" 2>&1 && ! grep -q 'not found' "$scratch/ldd"; then
        pass "$program loads the system's $(echo $needed), and ldd finds each"
    else
        fail "ldd $program: $(cat "$scratch/ldd")"
    fi
}

# windows_self_contained <program>: a Windows program that imports only
# Windows' own DLLs, none that would have to be shipped beside it.
windows_self_contained() {
    dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p')
    others=$(echo "$dlls" | grep -viE '^(kernel32|msvcrt|user32|advapi32|shell32|ws2_32|bcrypt|api-ms-win-.*)\.dll$' || true)
    if [ -z "$dlls" ]; then
        fail "$1: objdump lists no DLL at all"
    elif [ -n "$others" ]; then
        fail "$1 needs DLLs that are not part of Windows: $(echo $others)"
    else
        pass "$1 imports only Windows' own DLLs ($(echo $dlls))"
    fi
}

# package_finds_tool <prefix> <tool>: a project that loads the CMake package
# from <prefix> gets tonemill::tonemill at <tool>. It claims a 32-bit target,
# as a console's cross-build would: a tool serves a project for any processor.
package_finds_tool() {
    dir=$scratch/find-package
    rm -rf "$dir" && mkdir -p "$dir"
    cat >"$dir/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(find NONE)
set(CMAKE_SIZEOF_VOID_P 4)
find_package(tonemill 1.1 REQUIRED)
get_target_property(tool tonemill::tonemill IMPORTED_LOCATION)
message(STATUS "tonemill::tonemill is ${tool}")
EOF
    if cmake -S "$dir" -B "$dir/build" "-DCMAKE_PREFIX_PATH=$1" >"$dir/log" 2>&1 &&
        grep -qxF -- "-- tonemill::tonemill is $2" "$dir/log"; then
        pass "the CMake package under $1 finds $2"
    else
        cat "$dir/log"; fail "the CMake package under $1 does not find $2"
    fi
}


# listed <shipped file>: the libraries THIRD-PARTY-NOTICES.txt lists for it,
# one "name version (licence)" a line.
listed() {
    awk -v head="  $1 (" 'index($0, head) == 1 { on = 1; next }
        on && /^    / { print substr($0, 5); next } on { exit }' THIRD-PARTY-NOTICES.txt
}

# version_lists <program> <shipped file> [launcher] [shared]: --version prints
# the program's version, then exactly the libraries the notices list for it,
# each "name version (licence)"; a version may stop short of the notices' own
# (12 for 12.2.0) where the compiler tells no more. Lines naming a library of
# shared (names joined by |), which the program loads from the system and so
# does not carry, may stand between them.
version_lists() {
    program=$1 shipped=$2 launcher=${3:-} shared=${4:-}
    $launcher "$program" --version >"$scratch/version" || { fail "$program --version: exit status $?"; return; }
    listed "$shipped" >"$scratch/listed"
    if python3 - "$scratch/version" "$scratch/listed" "tonemill-preview $version" "$shared" <<'EOF'
import re, sys
said = open(sys.argv[1], encoding='utf-8').read().replace('\r\n', '\n').rstrip('\n').split('\n')
listed = open(sys.argv[2], encoding='utf-8').read().split('\n')[:-1]
entry = re.compile(r'^(.*) (\S+) \(([^()]*)\)$')
shared = set(filter(None, sys.argv[4].split('|')))
said = [line for line in said if not (entry.match(line) and entry.match(line)[1] in shared)]
ok = said[0] == sys.argv[3] and len(said) == len(listed) + 2
for line, expected in zip(said[1:], listed):
    a, b = entry.match(line), entry.match(expected)
    ok = ok and a and b and a[1] == b[1] and a[3] == b[3] and (a[2] == b[2] or b[2].startswith(a[2] + '.'))
sys.exit(0 if ok else 1)
EOF
    then
        pass "$program --version names its version and the libraries listed for $shipped"
    else
        fail "$program --version says:
$(cat "$scratch/version")
and not its version, then these before its closing line:
$(cat "$scratch/listed")"
    fi
}

# lintian_clean <deb> [error,warning]: Debian's lintian reports no error, or
# neither an error nor a warning when asked (what it reports is shown).
lintian_clean() {
    what=$(echo "${2:-error}" | sed 's/,/ or /')
    if lintian --no-cfg --fail-on "${2:-error}" "$1" >"$scratch/lintian.log" 2>&1; then
        pass "lintian reports no $what on $1$(grep -c '^W: ' "$scratch/lintian.log" | sed 's/^0$//; s/..*/ (& warnings)/')"
    else
        fail "lintian reports an $what on $1"
    fi
    grep -E '^[EW]: ' "$scratch/lintian.log" || true
}

echo "=== Licence and notices"
version=$(sed -n 's/^project(tonemill VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
python3 scripts/notices.py check-current || fail "the committed notices are not current: run scripts/notices.py generate"
links="tonemill=build-package/tonemill tonemill-preview=build-package/tonemill-preview"
links="$links tonemill.html=build-web/tonemill-module.js"
case " $kinds " in *" zip "*)
    links="$links tonemill.exe=build-package-windows/tonemill.exe"
    links="$links tonemill-preview.exe=build-package-windows/tonemill-preview.exe" ;;
esac
python3 scripts/notices.py check-links $links || fail "a shipped file carries other libraries than its notices list"
# The page: tonemill's licence and a heading over the notice of each library
# compiled into it, and none of a library the page does not carry.
page=build-web/tonemill.html
grep -qF '<summary>About and licences</summary>' "$page" || fail "$page has no About and licences"
grep -qF 'Copyright (c) 2026 the tonemill authors' "$page" || fail "$page does not hold tonemill's licence"
listed tonemill.html | sed 's/ ([^(]*\(([^)]*)[^(]*\)*)$//' >"$scratch/page-libraries"
[ -s "$scratch/page-libraries" ] || fail "THIRD-PARTY-NOTICES.txt lists no library for tonemill.html"
while read -r library; do
    grep -qF "<h2>$library</h2>" "$page" || fail "$page holds no notice of $library"
done <"$scratch/page-libraries"
if grep -qF '<h2>GNU C Library' "$page"; then fail "$page holds the notice of a library it does not carry"; fi

echo "=== Debian package"
deb=$(ls build-packages/tonemill_*_"$(dpkg --print-architecture)".deb)
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/tonemill ./usr/share/man/man1/tonemill.1.gz ./usr/bin/tonemill-preview \
    ./usr/share/man/man1/tonemill-preview.1.gz ./usr/share/doc/tonemill/copyright \
    ./usr/share/doc/tonemill/changelog.Debian.gz ./usr/lib/cmake/tonemill/tonemillConfig.cmake \
    ./usr/lib/cmake/tonemill/tonemillConfigVersion.cmake ./usr/lib/cmake/tonemill/tonemill-convert.cmake \
    ./usr/share/tonemill/tonemill.mk ./usr/share/tonemill/tonemill.html; do
    echo "$contents" | grep -q " $path\$" || fail "$deb does not hold $path"
done
# The libraries' packages, as dpkg-shlibdeps names them from the programs.
depends=$(dpkg-deb --field "$deb" Depends)
for package in libc6 liblcms2-2 libspng0 zlib1g; do
    echo ", $depends," | grep -q ", $package[ ,]" || fail "$deb does not depend on $package: Depends: $depends"
done
echo "Depends: $depends"
# A real dpkg install into an empty root: it checks the control data as well.
# The root's own database is empty, so the libraries it depends on are not there.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless --log=/dev/null \
    -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not install $deb"; }
dpkg --root="$root" -s tonemill 2>/dev/null | grep -q '^Status: install ok installed' ||
    fail "dpkg does not list tonemill as installed in the scratch root"
cmp -s "$root/usr/share/tonemill/tonemill.html" build-web/tonemill.html ||
    fail "the page in $deb is not build-web/tonemill.html"
installed=$root/usr/bin/tonemill
convert "$installed" examples/dusk.pal "$scratch/deb-run"
convert "$installed" examples/harbour.pal "$scratch/deb-run"
package_finds_tool "$root/usr" "$installed"
# tonemill's C++ runtime is linked in: loading libstdc++ too would add two
# fifths to its start-up (docs/performance.md). libm holds the floating-point environment;
# the loader itself gives the runtime's thread-local data and the unwinder's
# lookup of frames.
linux_shared "$installed" ld-linux-x86-64.so.2 libc.so.6 libm.so.6
linux_shared "$root/usr/bin/tonemill-preview" libc.so.6 libgcc_s.so.1 liblcms2.so.2 libm.so.6 libspng.so.0 \
    libstdc++.so.6 libz.so.1
preview "$root/usr/bin/tonemill-preview" "$scratch/deb-preview"
# The ARM build of scripts/test-aarch64.sh (run before this one by
# scripts/test.sh), under qemu: no package, the same bytes.
if [ -x build-aarch64/tonemill-preview ] && command -v qemu-aarch64 >/dev/null 2>&1; then
    preview "$top/build-aarch64/tonemill-preview" "$scratch/arm-preview" qemu-aarch64
else
    echo "note: no aarch64 build; its outputs were not compared"
fi
version_lists "$root/usr/bin/tonemill-preview" tonemill-preview "" "zlib|libspng|Little CMS|GNU C Library"
# The one override: a package made outside Debian's archive has no bug of
# Debian's to close with its first upload.
overrides=$(grep -v '^#' "$root/usr/share/lintian/overrides/tonemill" 2>/dev/null | grep -v '^$' || true)
[ "$overrides" = "tonemill: initial-upload-closes-no-bugs" ] ||
    fail "$deb overrides other lintian tags than initial-upload-closes-no-bugs: $overrides"
lintian_clean "$deb" error,warning
# The copyright file: Debian's format 1.0, tonemill's own paragraph, and a
# Files paragraph for each library in the package's programs and page.
doc=$root/usr/share/doc/tonemill
cmp -s "$doc/copyright" packaging/copyright || fail "$deb: the copyright file is not packaging/copyright"
head -n 1 "$doc/copyright" | grep -qxF 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$deb: the copyright file does not name Debian's copyright format 1.0"
grep -qxF 'Files: *' "$doc/copyright" || fail "$deb: the copyright file has no paragraph for tonemill itself"
{ listed tonemill; listed tonemill-preview; listed tonemill.html; } | sed 's/ ([^(]*\(([^)]*)[^(]*\)*)$//' | sort -u |
    while read -r library; do
        grep -qF "Comment: $library, in " "$doc/copyright" || echo "$library"
    done >"$scratch/uncovered"
if [ -s "$scratch/uncovered" ]; then fail "$deb: the copyright file has no Files paragraph for: $(cat "$scratch/uncovered")"; fi
# ... and none for a library that is not inside, as the shared ones are not.
{ listed tonemill; listed tonemill-preview; listed tonemill.html; } | sed 's/ ([^(]*\(([^)]*)[^(]*\)*)$//' |
    sort -u >"$scratch/inside"
sed -n 's/^Comment: \(.*\), in .*/\1/p' "$doc/copyright" | sort -u | comm -23 - "$scratch/inside" >"$scratch/outside"
if [ -s "$scratch/outside" ]; then fail "$deb: the copyright file lists what is not inside: $(cat "$scratch/outside")"; fi
for library in "GNU C Library" "Little CMS" zlib libspng; do
    for program in tonemill tonemill-preview; do
        if listed "$program" | grep -q "^$library "; then fail "the notices list $library inside /usr/bin/$program"; fi
    done
done
# changelog.Debian.gz: gzip at its greatest compression (extra flags 2), no
# file name or time stamp in its header, readable by dpkg, its latest entry
# the package's version.
header=$(od -A n -t u1 -N 9 "$doc/changelog.Debian.gz" | tr -s ' ' | sed 's/^ //')
case $header in
    "31 139 8 0 0 0 0 0 2") ;;
    *) fail "$deb: changelog.Debian.gz has the gzip header $header, not gzip -9n's" ;;
esac
[ "$(dpkg-parsechangelog -l "$doc/changelog.Debian.gz" -S Version 2>/dev/null)" = "$(dpkg-deb --field "$deb" Version)" ] ||
    fail "$deb: the latest entry of changelog.Debian.gz is not version $(dpkg-deb --field "$deb" Version)"
echo "$contents" | grep -E ' \./usr/share/doc/tonemill/(copyright|changelog\.Debian\.gz)$' | grep -qv '^-rw-r--r-- root/root ' &&
    fail "$deb: the files in /usr/share/doc/tonemill/ are not 0644 root:root"

echo "=== cmake --install into a scratch prefix"
prefix=$scratch/prefix
cmake --install build-package --prefix "$prefix" >/dev/null
[ -f "$prefix/share/man/man1/tonemill.1" ] || fail "no share/man/man1/tonemill.1 under the install prefix"
convert "$prefix/bin/tonemill" examples/dusk.pal "$scratch/prefix-run"

echo "=== man page"
failures_before=$failures
MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 man --warnings -l "$root/usr/share/man/man1/tonemill.1.gz" \
    >"$scratch/man.txt" 2>"$scratch/man.err" || fail "man -l failed"
if [ -s "$scratch/man.err" ]; then fail "man -l warns: $(cat "$scratch/man.err")"; fi
for heading in NAME SYNOPSIS DESCRIPTION "ARRAY FILE" MESSAGES "EXIT STATUS" EXAMPLES FILES; do
    grep -q "^$heading\$" "$scratch/man.txt" || fail "the rendered man page has no $heading section"
done
MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 man --warnings -l "$root/usr/share/man/man1/tonemill-preview.1.gz" \
    >/dev/null 2>"$scratch/man.err" || fail "man -l failed on tonemill-preview.1"
if [ -s "$scratch/man.err" ]; then fail "man -l warns on tonemill-preview.1: $(cat "$scratch/man.err")"; fi
if [ "$failures" -eq "$failures_before" ]; then pass "man -l renders the installed man pages"; fi


if case " $kinds " in *" zip "*) true ;; *) false ;; esac; then
    echo "=== Windows zip"
    zip=$(ls build-packages/tonemill-*-win64.zip)
    listing=$(unzip -Z1 "$zip")
    for path in tonemill.exe tonemill-preview.exe tonemill.html README.md LICENSE.txt THIRD-PARTY-NOTICES.txt \
        examples/dusk.pal examples/harbour.yuv tonemill.mk \
        cmake/tonemillConfig.cmake cmake/tonemillConfigVersion.cmake cmake/tonemill-convert.cmake; do
        echo "$listing" | grep -qx "$path" || fail "$zip does not hold $path at its top"
    done
    unzip -q "$zip" -d "$scratch/zip"
    [ "$(head -c 2 "$scratch/zip/tonemill.exe")" = MZ ] || fail "tonemill.exe in $zip is not a Windows program"
    windows_self_contained "$scratch/zip/tonemill.exe"
    windows_self_contained "$scratch/zip/tonemill-preview.exe"
    cmp -s "$scratch/zip/README.md" README.md || fail "the README in $zip is not README.md"
    cmp -s "$scratch/zip/tonemill.html" build-web/tonemill.html || fail "the page in $zip is not build-web/tonemill.html"
    # The licence and the notices, with Windows' line ends throughout.
    for text in LICENSE:LICENSE.txt THIRD-PARTY-NOTICES.txt:THIRD-PARTY-NOTICES.txt; do
        if python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); o = open(sys.argv[2], "rb").read()
sys.exit(0 if b"\n" not in d.replace(b"\r\n", b"") and d.replace(b"\r\n", b"\n") == o else 1)' \
            "$scratch/zip/${text#*:}" "${text%%:*}"; then
            pass "${text#*:} in $zip is ${text%%:*} with CR LF line ends"
        else
            fail "${text#*:} in $zip is not ${text%%:*} with CR LF line ends"
        fi
    done
    package_finds_tool "$scratch/zip" "$scratch/zip/tonemill.exe"
    # The toolchain file writes a Wine launcher into the build directory when
    # Wine is installed.
    if [ -x build-package-windows/wine-run ]; then
        convert "$scratch/zip/tonemill.exe" examples/dusk.pal "$scratch/zip-run" "$top/build-package-windows/wine-run"
        preview "$scratch/zip/tonemill-preview.exe" "$scratch/zip-preview" "$top/build-package-windows/wine-run"
        version_lists "$scratch/zip/tonemill-preview.exe" tonemill-preview.exe "$top/build-package-windows/wine-run"
    else
        echo "note: Wine is not installed; tonemill.exe from the zip was not run"
    fi
else
    echo "note: no MinGW-w64 cross compiler; the Windows zip was not built"
fi

# readme_block <language> <n>: the n-th fenced block of that language in the
# README's build integration section, exactly as it stands.
readme_block() {
    python3 - "$1" "$2" <<'EOF'
import re, sys
text = open("README.md", encoding="utf-8").read()
section = text.split("\n## Build integration\n", 1)[1].split("\n## ", 1)[0]
blocks = re.findall(r"^```" + re.escape(sys.argv[1]) + r"\n(.*?)^```$", section, re.S | re.M)
if len(blocks) < int(sys.argv[2]):
    sys.exit("README.md: no " + sys.argv[2] + ". " + sys.argv[1] + " block under Build integration")
sys.stdout.write(blocks[int(sys.argv[2]) - 1])
EOF
}

# The palettes the builds are given as gfx/dusk.pal, with the array files they
# must give. red.pal has its first colour, black, made pure red: the first
# entry becomes 0x4C5F (worked out in the README's "The packed entry").
# fifteen.pal has 15 colours.
palettes=$scratch/palettes
mkdir -p "$palettes"
cp examples/dusk.pal examples/dusk.yuv "$palettes/"
sed '4s/^0 0 0\r$/255 0 0\r/' examples/dusk.pal >"$palettes/red.pal"
sed 's/^const u16 dusk_pal\[\] = { 0x88, /const u16 dusk_pal[] = { 0x4C5F, /' examples/dusk.yuv >"$palettes/red.yuv"
sed -e '3s/^16\r$/15\r/' -e '19d' examples/dusk.pal >"$palettes/fifteen.pal"
cmp -s "$palettes/red.pal" examples/dusk.pal && fail "red.pal is dusk.pal unchanged"
cmp -s "$palettes/red.yuv" examples/dusk.yuv && fail "red.yuv is dusk.yuv unchanged"
cmp -s "$palettes/fifteen.pal" examples/dusk.pal && fail "fifteen.pal is dusk.pal unchanged"

# The steps of each build, palette:outcome. The palette replaces gfx/dusk.pal
# ("tool": the tool is touched instead); the outcome is the array file the
# build must make, or "rejected": the build fails with the message and leaves
# no array file, and a second try fails the same way.
steps="dusk.pal:dusk.yuv red.pal:red.yuv fifteen.pal:rejected fifteen.pal:rejected dusk.pal:dusk.yuv"

# integration <name> <project dir> <array file> <program> <palette as reported>
#     <steps> <build command...>
# The project holds main.c and gfx/dusk.pal; builds it after each step.
integration() {
    name=$1 project=$2 array=$3 game=$4 reported=$5 its_steps=$6
    shift 6
    failures_before=$failures
    log=$scratch/$name.log
    for step in $its_steps; do
        palette=${step%%:*} outcome=${step#*:}
        # Make compares whole seconds on some file systems.
        if [ -e "$array" ]; then sleep 1; fi
        touch "$scratch/stamp"
        if [ "$palette" = tool ]; then
            touch "$prefix/bin/tonemill"
        else
            cp "$palettes/$palette" "$project/gfx/dusk.pal"
        fi
        built=yes
        (cd "$project" && "$@") >"$log" 2>&1 || built=no
        if [ "$outcome" = rejected ]; then
            [ "$built" = no ] || fail "$name, $palette: the build succeeded"
            grep -qxF "$reported: Only 16 or 256 color palettes are supported" "$log" ||
                { cat "$log"; fail "$name, $palette: the failed build does not say why"; }
            if [ -e "$array" ]; then fail "$name, $palette: an array file was left behind"; fi
            continue
        fi
        [ "$built" = yes ] || { cat "$log"; fail "$name, $palette: the build failed"; return; }
        cmp -s "$array" "$palettes/$outcome" || fail "$name, $palette: the array file is not $outcome"
        [ "$array" -nt "$scratch/stamp" ] || fail "$name, $palette: the array file was not made again"
        entries=$(grep -o '0x[0-9A-F]*' "$array")
        expected="$(echo "$entries" | wc -l) entries: $(echo $entries)"
        [ "$("$game")" = "$expected" ] || fail "$name, $palette: the program prints $("$game"), not $expected"
    done
    if [ "$failures" -eq "$failures_before" ]; then pass "$name, every step: $its_steps"; fi
}

# new_project <dir> <build file> <language> <n>: main.c, gfx/dusk.pal and the
# n-th README block of that language as the build file.
new_project() {
    rm -rf "$1" && mkdir -p "$1/gfx"
    readme_block "$3" "$4" >"$1/$2"
    readme_block c 1 >"$1/main.c"
    cp examples/dusk.pal "$1/gfx/"
}

# A blank in every path the builds see.
games="$scratch/my games"

echo "=== README: the CMake package"
for generator in Ninja "Unix Makefiles"; do
    project="$games/cmake package $generator"
    new_project "$project" CMakeLists.txt cmake 1
    if cmake -S "$project" -B "$project/build" -G "$generator" "-DCMAKE_PREFIX_PATH=$prefix" \
        >"$scratch/configure.log" 2>&1; then
        integration "CMake package, $generator" "$project" "$project/build/tonemill/game/dusk.yuv" \
            "$project/build/game" "$project/gfx/dusk.pal" "$steps tool:dusk.yuv" cmake --build build
    else
        cat "$scratch/configure.log"; fail "the README's CMakeLists.txt for the package does not configure"
    fi
done

echo "=== README: the installed tonemill.mk"
project="$games/make package"
new_project "$project" Makefile make 1
sed -i "s|^include /usr/share/tonemill/tonemill.mk\$|include $prefix/share/tonemill/tonemill.mk|" "$project/Makefile"
integration "tonemill.mk" "$project" "$project/gfx/dusk.yuv" "$project/game" gfx/dusk.pal "$steps" \
    env "PATH=$prefix/bin:$PATH" make

echo "=== Palette names that are hard on the build integration"
# A single quote in a palette path: tonemill.mk quotes it for the shell, in
# the conversion and in the message of a rejected palette.
project="$games/make quotes"
mkdir -p "$project"
cp examples/dusk.pal "$project/it's.pal"
printf 'JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n' >"$project/won't.pal"
printf 'include %s/share/tonemill/tonemill.mk\n' "$prefix" >"$project/Makefile"
if (cd "$project" && make "TONEMILL=$prefix/bin/tonemill" "it's.yuv" >make.log 2>&1) &&
    sed 's/dusk_pal/it_s_pal/' examples/dusk.yuv | cmp -s - "$project/it's.yuv"; then
    pass "tonemill.mk converts it's.pal into it_s_pal"
else
    cat "$project/make.log"; fail "tonemill.mk does not convert it's.pal"
fi
if (cd "$project" && make "TONEMILL=$prefix/bin/tonemill" "won't.yuv" >make.log 2>&1); then
    fail "tonemill.mk accepts the 3-colour won't.pal"
elif grep -qxF "won't.pal: Only 16 or 256 color palettes are supported" "$project/make.log" &&
    [ ! -e "$project/won't.yuv" ]; then
    pass "tonemill.mk names won't.pal when tonemill rejects it and leaves no array file"
else
    cat "$project/make.log"; fail "tonemill.mk does not name won't.pal when tonemill rejects it"
fi

# Two palettes of one target whose arrays would share a name: configuring
# stops and names both (the names as the README derives them); other names
# configure.
case_number=0
while IFS='|' read -r first second name; do
    case_number=$((case_number + 1))
    project="$games/cmake array names $case_number"
    mkdir -p "$project/$(dirname "$first")" "$project/$(dirname "$second")"
    cp examples/dusk.pal "$project/$first"
    cp examples/dusk.pal "$project/$second"
    printf 'int main(void) { return 0; }\n' >"$project/main.c"
    cat >"$project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(game C)
find_package(tonemill 1.1 REQUIRED)
add_executable(game main.c)
tonemill_add_palettes(game "$first")
tonemill_add_palettes(game "$second")
EOF
    if cmake -S "$project" -B "$project/build" -G Ninja "-DCMAKE_PREFIX_PATH=$prefix" \
        >"$scratch/configure.log" 2>&1 </dev/null; then
        if [ -z "$name" ]; then pass "tonemill_add_palettes takes $first with $second"; else
            fail "tonemill_add_palettes takes $first with $second, though both name their array $name"; fi
    else
        # CMake wraps the message at blanks.
        said=$(tr -s '\n ' '  ' <"$scratch/configure.log")
        case "$said" in
        *"$project/$first and $project/$second would both name their array $name in game;"*)
            pass "tonemill_add_palettes refuses $first with $second, both $name" ;;
        *) cat "$scratch/configure.log"; fail "tonemill_add_palettes: no clear refusal of $first with $second" ;;
        esac
    fi
done <<'EOF'
a/sky.pal|b/sky.night.pal|sky_pal
gfx/my-sky.pal|my sky.pal|my_sky_pal
1up.pal|art/_1up.pal|_1up_pal
a/sky.pal|b/sky2.pal|
EOF

echo "=== README: the rules by hand"
project="$games/make by hand"
new_project "$project" Makefile make 2
integration "Make rule by hand" "$project" "$project/gfx/dusk.yuv" "$project/game" gfx/dusk.pal "$steps" \
    make "TONEMILL=$installed"
project="$games/cmake by hand"
new_project "$project" CMakeLists.txt cmake 2
if cmake -S "$project" -B "$project/build" -G Ninja "-DTONEMILL=$installed" >"$scratch/configure.log" 2>&1; then
    integration "CMake rule by hand" "$project" "$project/build/palettes/dusk.yuv" "$project/build/game" \
        "$project/gfx/dusk.pal" "$steps" cmake --build build
else
    cat "$scratch/configure.log"; fail "the README's CMakeLists.txt by hand does not configure"
fi

if [ "$failures" -ne 0 ]; then
    echo "test-package: $failures failure(s)" >&2
    exit 1
fi
echo "test-package: all checks passed"
