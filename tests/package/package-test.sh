#!/usr/bin/env bash
# Builds the Debian package from a build tree, unpacks it into a temporary
# root and checks what an administrator gets: every file in its place, the
# dependencies, and both programs running from the unpacked tree on the
# system's libraries.
#
#   package-test.sh BUILD-DIR SOURCE-DIR VERSION WRITE-SUBJECTS-PROGRAM
set -uo pipefail

build=$1 source=$2 version=$3 write_subjects=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/kontrola-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
fatal() { echo "FAIL: $*" >&2; exit 1; }
# check DESCRIPTION COMMAND...: the command's status decides.
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else fail "$what"; fi
}

# --- The package --------------------------------------------------------
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fatal "cpack -G DEB failed"
fi
arch=$(dpkg --print-architecture)
deb="$work/out/kontrola_${version}-1_${arch}.deb"
[ -f "$deb" ] || { ls -l "$work/out" >&2; fatal "cpack made no $(basename "$deb")"; }
ok "cpack made $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
check "Package is kontrola" [ "$(field Package)" = kontrola ]
check "Version is the project's $version-1" [ "$(field Version)" = "$version-1" ]
check "Architecture is $arch" [ "$(field Architecture)" = "$arch" ]

root="$work/root"
dpkg-deb -x "$deb" "$root" || fatal "dpkg-deb -x failed"

# --- Files in their places ----------------------------------------------
layout='program usr/bin/kontrola
program usr/bin/kontrola-check
file usr/share/applications/kontrola.desktop
file usr/share/icons/hicolor/32x32/apps/kontrola.png
file usr/share/icons/hicolor/64x64/apps/kontrola.png
file usr/share/man/man1/kontrola.1.gz
file usr/share/man/man1/kontrola-check.1.gz
file usr/share/doc/kontrola/examples/engine.ini'
while read -r kind path; do
    case $kind in
    program) check "/$path is a program" test -f "$root/$path" -a -x "$root/$path" ;;
    file) check "/$path is there" test -f "$root/$path" -a -s "$root/$path" ;;
    esac
done <<<"$layout"
# Nothing else: an install rule added anywhere in the project lands here.
extra=$(comm -13 <(awk '{ print $2 }' <<<"$layout" | sort) <(cd "$root" && find . ! -type d | sed 's|^\./||' | sort))
check "the package holds nothing else" [ -z "$extra" ]
[ -z "$extra" ] || echo "also in the package: $extra" >&2

check "the example engine configuration is examples/engine.ini" \
    cmp -s "$source/examples/engine.ini" "$root/usr/share/doc/kontrola/examples/engine.ini"

for program in kontrola kontrola-check; do
    binary="$root/usr/bin/$program"
    [ -f "$binary" ] || continue
    # A run path into the build tree would hide a missing dependency.
    check "$program carries no RPATH or RUNPATH" \
        bash -c '! readelf -d "$1" | grep -qE "\((RPATH|RUNPATH)\)"' _ "$binary"
    check "$program is stripped of debugging data" \
        bash -c '! readelf -S "$1" | grep -q "\.debug_info"' _ "$binary"
done

# --- Desktop entry and icon -----------------------------------------------
desktop="$root/usr/share/applications/kontrola.desktop"
if [ -f "$desktop" ]; then
    validation=$(desktop-file-validate "$desktop" 2>&1)
    status=$?
    # Hints are suggestions; errors and warnings are faults.
    if [ "$status" -eq 0 ] && ! grep -qiE 'error|warning' <<<"$validation"; then
        ok "desktop-file-validate accepts kontrola.desktop"
    else
        fail "desktop-file-validate: $validation"
    fi
    entry() { sed -n "s/^$1=//p" "$desktop"; }
    program=$(entry Exec | awk '{ print $1 }')
    check "Exec= starts the packaged program ($program)" test -x "$root/usr/bin/$program"
    categories=";$(entry Categories)"
    check "Categories= holds System and Database" \
        bash -c '[[ $1 == *";System;"* && $1 == *";Database;"* ]]' _ "$categories"
    icon=$(entry Icon)
    for size in 32 64; do
        png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        check "Icon=$icon is a ${size}x${size} PNG in hicolor" \
            [ "$(identify -format '%m %wx%h' "$png" 2>&1)" = "PNG ${size}x${size}" ]
    done
    icon32="$root/usr/share/icons/hicolor/32x32/apps/$icon.png"
    icon64="$root/usr/share/icons/hicolor/64x64/apps/$icon.png"
    check "the icon is a picture, not a blank square" [ "$(identify -format '%k' "$icon32" 2>/dev/null || echo 0)" -gt 2 ]
    convert "$icon32" -filter point -resize 200% "$work/doubled.png" 2>/dev/null
    difference=$(compare -metric AE "$work/doubled.png" "$icon64" null: 2>&1)
    check "the 64-pixel icon is the 32-pixel one with every pixel doubled" [ "$difference" = 0 ]
fi

# --- Manual pages -----------------------------------------------------------
help=$("$root/usr/bin/kontrola-check" --help 2>&1)
status=$?
check "kontrola-check --help prints its usage (status 0)" \
    [ "$status" -eq 0 -a "${help#Usage: kontrola-check }" != "$help" ]
help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$root/usr/bin/kontrola" --help 2>&1)
status=$?
check "kontrola --help prints its usage without a display (status 0)" \
    [ "$status" -eq 0 -a "${help#Usage: kontrola}" != "$help" ]
for page in kontrola kontrola-check; do
    gz="$root/usr/share/man/man1/$page.1.gz"
    [ -f "$gz" ] || continue
    warnings=$(zcat "$gz" | groff -man -Tutf8 -ww -z 2>&1)
    check "$page(1) has no groff warnings" [ -z "$warnings" ]
    [ -z "$warnings" ] || echo "$warnings" >&2
    text=$(MANWIDTH=100 man -l "$gz" 2>"$work/man.err")
    check "man -l shows $page(1) without complaint" [ -n "$text" -a ! -s "$work/man.err" ]
    [ -s "$work/man.err" ] && cat "$work/man.err" >&2
    check "$page(1) shows the version $version" grep -q "kontrola $version" <<<"$text"
    for section in NAME SYNOPSIS DESCRIPTION "ENGINE CONFIGURATION" "COMPANY REGISTER" SETTINGS "EXIT STATUS" FILES; do
        check "$page(1) has the section $section" grep -qx "$section" <<<"$text"
    done
    if [ "$page" = kontrola-check ]; then
        # Every option the program knows is explained.
        source_text=$(zcat "$gz" | sed 's/\\-/-/g')
        for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
            check "kontrola-check(1) explains $option" grep -q -- "$option" <<<"$source_text"
        done
    fi
done

# --- Dependencies ------------------------------------------------------------
depends=$(field Depends)
recommends=$(field Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
# The package names of a relation field, one a line, without versions.
names() { tr ',|' '\n\n' <<<"$1" | sed 's/^ *//; s/[ (:].*//' | sed '/^$/d'; }
has() { names "$1" | grep -qxF "$2"; }
has_like() { names "$1" | grep -qxE "$2"; }

for package in libqt6widgets6 libfbclient2 libodbc2 tdsodbc 'libicu[0-9]+'; do
    check "Depends lists $package" has_like "$depends" "$package"
done
check "Recommends lists firebird3.0-server-core" has "$recommends" firebird3.0-server-core
check "Depends leaves the embedded Firebird engine out" bash -c '! grep -q firebird3.0-server-core <<<"$1"' _ "$depends"

# The package of every library a program links must be a dependency.
owner_of() {
    local path=$1 candidate
    for candidate in "$path" "$(readlink -f "$path")" "/usr$path" "${path#/usr}"; do
        dpkg -S "$candidate" 2>/dev/null | grep -v '^diversion' | head -n 1 | cut -d: -f1 | grep . && return 0
    done
    return 1
}
for program in kontrola kontrola-check; do
    binary="$root/usr/bin/$program"
    [ -f "$binary" ] || continue
    missing=""
    for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        path=$(ldd "$binary" | awk -v lib="$soname" '$1 == lib { print $3 }')
        owner=$(owner_of "$path") || owner=""
        if [ -z "$owner" ] || ! has "$depends" "$owner"; then
            missing+=" $soname(${owner:-no package})"
        fi
    done
    check "Depends holds the package of every library $program links" [ -z "$missing" ]
    [ -z "$missing" ] || echo "not in Depends:$missing" >&2
done

# --- The programs run from the unpacked tree ---------------------------------
# A Paradox installation of one company: drive C holds the alias's data
# directory with a real SUBJEKT table, and no company register.
mkdir -p "$work/home" "$work/config" "$work/c/DATA"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" KONTROLA_ENGINE_CONFIG="$work/engine.ini"
cat >"$KONTROLA_ENGINE_CONFIG" <<EOF
[drives]
C = $work/c

[alias IBZorvak]
TYPE = STANDARD
PATH = C:\\data
DEFAULT DRIVER = PARADOX
EOF
"$write_subjects" "$work/c/DATA/SUBJEKT.DB" \
    'Kovač d.o.o.' 'Mlin d.o.o.' 'KOVAČ D.O.O.' 'Kovac d.o.o.' 'mlin d.o.o.' ||
    fatal "could not write the SUBJEKT table"

check "kontrola-check --version prints the project version" \
    [ "$("$root/usr/bin/kontrola-check" --version 2>&1)" = "kontrola-check $version" ]

report=$("$root/usr/bin/kontrola-check" 2>"$work/check.err")
status=$?
expected=$'Kovač d.o.o. <---> KOVAČ D.O.O.\nMlin d.o.o. <---> mlin d.o.o.'
check "the packaged kontrola-check finds the repeats of the table (status 1)" \
    [ "$status" -eq 1 -a "$report" = "$expected" ]
[ "$report" = "$expected" ] || { echo "status $status, report:"; echo "$report"; cat "$work/check.err"; } >&2

# The window: it must come up on Xvfb without an error box and keep running.
# A loaded machine may take a while to show it, so its arrival is awaited.
cat >"$work/window.sh" <<'EOF'
"$1" >"$2/kontrola.log" 2>&1 &
pid=$!
for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    xwininfo -root -tree 2>/dev/null | grep -q '"Main"' && break
    sleep 0.5
done
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "$?" >"$2/ended"
    exit 0
fi
xwininfo -root -tree >"$2/windows.txt" 2>&1
kill "$pid"
wait "$pid" 2>/dev/null
exit 0
EOF
if [ -x "$root/usr/bin/kontrola" ]; then
    xvfb-run -a -n $((100 + $$ % 400)) -s "-screen 0 1024x768x24" bash "$work/window.sh" "$root/usr/bin/kontrola" "$work" \
        >"$work/xvfb.log" 2>&1 || { cat "$work/xvfb.log" >&2; fail "xvfb-run failed"; }
    check "kontrola keeps running under Xvfb" [ ! -e "$work/ended" ]
    if [ -e "$work/ended" ]; then
        echo "kontrola ended with status $(cat "$work/ended"):" >&2
        cat "$work/kontrola.log" >&2
    fi
    # Every window of the program carries its class; an error box would be a
    # second one beside the main window.
    check "kontrola shows its window Main" grep -q '"Main": ("kontrola" "kontrola")' "$work/windows.txt"
    others=$(grep '("kontrola" "kontrola")' "$work/windows.txt" 2>/dev/null | grep -v '"Main":')
    check "kontrola starts without an error box" [ -f "$work/windows.txt" -a -z "$others" ]
    [ -z "$others" ] || echo "other windows: $others" >&2
else
    fail "kontrola is not in the package, so the window cannot be started"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
