#!/bin/sh
# What the packaging promises, checked as a user meets it:
#   - the desktop entry and the AppStream metainfo validate;
#   - an install into a staging prefix holds every file it should;
#   - the staged program, started by the desktop entry's command (offscreen,
#     painting once), finds its help pages there, speaks the user's language,
#     keeps its book in the per-user folder (0700, book 0600) and a dated
#     backup beside it; tablora-sheet --where names the same book.
#
#   tests/install/install_check.sh SOURCE_DIR BUILD_DIR APP_ID
set -eu
src=$1
build=$2
id=$3

tmp=$(mktemp -d /tmp/tablora-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mode() { stat -c %a "$1"; }

# --- validation ------------------------------------------------------------
desktop-file-validate "$src/packaging/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$src/packaging/$id.metainfo.xml" || fail "appstreamcli validate"

# --- staged install --------------------------------------------------------
stage=$tmp/stage
cmake --install "$build" --prefix "$stage" >/dev/null || fail "cmake --install"
for f in \
    bin/tablora bin/tablora-sheet \
    share/tablora/help/tablora/help/index.html share/tablora/help/tablora/aide/index.html \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/16x16/apps/$id.png share/icons/hicolor/24x24/apps/$id.png \
    share/icons/hicolor/32x32/apps/$id.png share/icons/hicolor/48x48/apps/$id.png \
    share/icons/hicolor/256x256/apps/$id.png \
    share/man/man1/tablora.1.gz share/man/man1/tablora-sheet.1.gz; do
    [ -f "$stage/$f" ] || fail "missing $f"
done
[ -x "$stage/bin/tablora" ] || fail "bin/tablora is not executable"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in 16 24 32 48 256; do
    dims=$(od -An -tu1 -j16 -N8 "$stage/share/icons/hicolor/${size}x$size/apps/$id.png" | tr -s ' ')
    [ "$dims" = " 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))" ] ||
        fail "the ${size}x$size icon is$dims"
done
gzip -dc "$stage/share/man/man1/tablora-sheet.1.gz" | grep -q "^.BI .-.-backup" || fail "man page lacks --backup"

# --- the staged program ----------------------------------------------------
# The desktop entry's command, run from the staged bin/ as the menu runs it
# from the installed one.
exec_line=$(sed -n 's/^Exec=//p' "$stage/share/applications/$id.desktop")
program=$(echo "$exec_line" | cut -d' ' -f1)
[ "$program" = tablora ] || fail "Exec is '$exec_line'"

# A clean environment, as a new user's session gives, but for the
# sanitizers' settings of a sanitizer build.
clean_env() {
    env -i PATH="$stage/bin:/usr/bin:/bin" XDG_RUNTIME_DIR="$tmp/runtime" \
        ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
        ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$@"
}
run_staged() { # HOME LANG ARGS...: runs the staged program painting once
    home=$1
    lang=$2
    shift 2
    clean_env HOME="$home" LANG="$lang" QT_QPA_PLATFORM=offscreen "$program" --paint-once "$@"
}
mkdir -m 0700 "$tmp/runtime"

home=$tmp/home
mkdir "$home"
out=$(run_staged "$home" C.UTF-8 2>"$tmp/err") || fail "the staged program failed: $(cat "$tmp/err")"
field() { echo "$out" | sed -n "s/^$1	//p"; }
book=$home/.local/share/tablora/tablora.sql
[ "$(field id)" = "$id" ] || fail "application id '$(field id)'"
[ "$(field book)" = "$book" ] || fail "book at '$(field book)', not $book"
help=$(field help)
[ "$help" = "file://$(cd "$stage/share/tablora/help" && pwd -P)" ] || fail "help site '$help'"
[ -f "${help#file://}/tablora/help/index.html" ] || fail "no help page under $help"
[ "$(field language)" = 0 ] || fail "English run gives language '$(field language)'"
[ -f "$book" ] || fail "no book in the per-user folder"
[ ! -e "$stage/bin/tablora.sql" ] || fail "a book was written into the staged bin/"
[ "$(mode "$book")" = 600 ] || fail "book mode $(mode "$book")"
[ "$(mode "$home/.local/share/tablora")" = 700 ] || fail "folder mode $(mode "$home/.local/share/tablora")"
backups=$home/.local/share/tablora/backups
[ "$(mode "$backups")" = 700 ] || fail "backups folder missing or mode not 700"
copies=$(ls "$backups" | grep -c '^tablora-[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]-[0-9]\{6\}\.sql$' || true)
[ "$copies" = 1 ] || fail "$copies dated backups after the first start"
for copy in "$backups"/tablora-*.sql; do
    [ "$(mode "$copy")" = 600 ] || fail "backup mode $(mode "$copy")"
done

where=$(clean_env HOME="$home" tablora-sheet --where) || fail "tablora-sheet --where"
[ "$where" = "$book" ] || fail "tablora-sheet --where gives '$where'"

# A French user: French texts from the program, the toolkit's own when its
# translations are installed, and French services in a new book.
fhome=$tmp/home-fr
mkdir "$fhome"
out=$(run_staged "$fhome" fr_FR.UTF-8 2>"$tmp/err") || fail "the French staged program failed: $(cat "$tmp/err")"
[ "$(field language)" = 1 ] || fail "French run gives language '$(field language)'"
if [ -f /usr/share/qt6/translations/qtbase_fr.qm ]; then
    [ "$(field translated)" = 1 ] || fail "qtbase_fr.qm is installed but not loaded"
fi
sheet=$(clean_env HOME="$fhome" LANG=fr_FR.UTF-8 tablora-sheet) ||
    fail "French tablora-sheet"
echo "$sheet" | grep -q "12H" || fail "the French book's sheet lacks the service 12H: $sheet"

if [ "$failures" -ne 0 ]; then
    echo "$failures packaging checks failed"
    exit 1
fi
echo "packaging checks passed"
