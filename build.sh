#!/bin/sh
# Sets up a fresh Debian 12 machine, builds, and runs the program or the tests.
#   ./build.sh run     install what is missing, build, start the program
#   ./build.sh test    install what is missing, build, run every test
#   ./build.sh build   install what is missing, build
#   ./build.sh package install what is missing, build, make build/tablora_*.deb
# Extra arguments after "run" go to the program.
set -e
cd "$(dirname "$0")"

PACKAGES="build-essential cmake pkg-config libsqlite3-dev libgtest-dev qt6-base-dev \
libgl-dev libxkbcommon-dev fonts-liberation2 fontconfig clang libclang-rt-14-dev \
qt6-translations-l10n xdg-utils dpkg-dev desktop-file-utils appstream \
libqt6printsupport6 poppler-utils postgresql-15 libpq-dev"

install_missing() {
    missing=""
    for p in $PACKAGES; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)"
}

cmd="${1:-run}"
[ $# -gt 0 ] && shift
case "$cmd" in
    run)   install_missing; build; exec ./build/tablora "$@" ;;
    test)  install_missing; build; cd build && ctest --output-on-failure -j"$(nproc)" ;;
    build) install_missing; build ;;
    package) install_missing; build; cd build && cpack -G DEB ;;
    *) echo "usage: $0 run|test|build|package" >&2; exit 2 ;;
esac
