#!/usr/bin/env bash
# Sets up a Debian machine for Quorvel Hestran and runs one of its jobs.
#
#   ./setup.sh install   install what is missing, build, install the plug-in bundles into
#                        ~/.lv2, ~/.vst3 and ~/.clap, and render the built-in demo beat
#   ./setup.sh test      install what is missing, build, and run the whole test suite
#   ./setup.sh build     install what is missing and build only
#   ./setup.sh windows   install the cross compiler and wine, cross-build the plug-in for
#                        64-bit Windows, run its tests under wine and make the release archive
#
# Packages are installed with apt-get when the script runs as root (or through sudo).
# BUILD_DIR (default: build) and JOBS (default: the number of cores) can be set.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
job=${1:-install}
build_dir=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}

# What the build needs (the kit, JACK, libsndfile, OpenGL and X11 for the editor, patch for
# the kit fixes in cmake/kit-patches), what the tests need (hosts, validators' run-time
# libraries, an X server with software OpenGL, a German locale for the number-format tests).
build_packages=(cmake ninja-build g++ pkg-config git dpf-source libjack-jackd2-dev libsndfile1-dev
                libgl-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libpng-dev patch)
test_packages=(libgtest-dev libbenchmark-dev lv2file jalv jackd2 lv2-dev sordi locales ardour
               libasound2 libfontconfig1 libfreetype6
               xvfb xauth libgl1-mesa-dri xdotool libxtst-dev x11-utils qtractor libasound2-dev)
# The Windows build: Debian's mingw-w64 cross compiler (posix threads), wine to run it, and
# patch for the kit fix it applies (cmake/kit-patches).
windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest zip patch)

say() { printf '\n== %s\n' "$*"; }

install_packages() {
    local wanted=("$@") missing=()
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing: ${missing[*]}"
    local apt=(apt-get)
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: missing packages ${missing[*]}; run as root" >&2; exit 1; }
        apt=(sudo apt-get)
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${apt[@]}" update -qq
    "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ensure_german_locale() {
    locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
    [ "$(id -u)" -eq 0 ] || return 0
    say "generating the de_DE.UTF-8 locale for the number-format tests"
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
}

# $1: a configure preset of CMakePresets.json (release, asan-ubsan, tsan); the rest: options.
build() {
    local preset=$1
    shift
    say "building in $build_dir"
    cmake -S "$here" --preset "$preset" -B "$build_dir" "$@" >/dev/null
    cmake --build "$build_dir" -j "$jobs"
}

windows_dir=${WINDOWS_BUILD_DIR:-$here/build-windows}

# $1: a Linux build to compare the Windows build's output and saved state with ("" for none).
build_windows() {
    say "cross-building for 64-bit Windows in $windows_dir"
    cmake -S "$here" --preset windows -B "$windows_dir" ${1:+-DHESTRAN_LINUX_BUILD="$1"} >/dev/null
    cmake --build "$windows_dir" -j "$jobs"
}

install_bundles() {
    local home=$HOME
    if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
    fi
    say "installing the plug-in bundles into $home"
    local bundle kind
    for kind in lv2 vst3; do
        for bundle in "$build_dir"/bin/*."$kind"; do
            [ -d "$bundle" ] || continue
            mkdir -p "$home/.$kind"
            rm -rf "$home/.$kind/$(basename "$bundle")"
            cp -r "$bundle" "$home/.$kind/"
            echo "  $home/.$kind/$(basename "$bundle")"
        done
    done
    # The CLAP plug-in is one file; CLAP hosts on Linux look in ~/.clap.
    for bundle in "$build_dir"/bin/*.clap; do
        [ -f "$bundle" ] || continue
        mkdir -p "$home/.clap"
        cp "$bundle" "$home/.clap/"
        echo "  $home/.clap/$(basename "$bundle")"
    done
    # The factory presets where VST3 hosts on Linux look for this plug-in's presets (and
    # save the user's own beside them); only our own files there are replaced.
    local presets="$home/.vst3/presets/Quorvel/Quorvel Hestran" preset
    for preset in "$build_dir"/bin/presets/*.vstpreset; do
        [ -f "$preset" ] || continue
        mkdir -p "$presets"
        cp "$preset" "$presets/"
        echo "  $presets/$(basename "$preset")"
    done
    if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        chown -R "$SUDO_USER": "$home/.lv2" "$home/.vst3" "$home/.clap" 2>/dev/null || true
    fi
}

case "$job" in
    install)
        install_packages "${build_packages[@]}"
        build release -DHESTRAN_TESTS=OFF -DHESTRAN_BENCHMARKS=OFF
        install_bundles
        say "rendering the demo beat"
        "$build_dir/bin/hestran-render" --demo "$here/demo-beat.wav"
        echo "  $here/demo-beat.wav"
        ;;
    test)
        install_packages "${build_packages[@]}" "${test_packages[@]}"
        ensure_german_locale
        build release
        # The VST3 host cases, threaded ones included, under ThreadSanitizer (with address
        # randomisation off, which some kernels' layouts need for it).
        say "the VST3 and CLAP host cases under ThreadSanitizer"
        tsan_dir=${TSAN_BUILD_DIR:-$here/build-tsan}
        cmake -S "$here" --preset tsan -B "$tsan_dir" >/dev/null
        cmake --build "$tsan_dir" -j "$jobs" --target hestran-vst3-tests hestran-clap-tests
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            setarch "$(uname -m)" -R "$tsan_dir/tests/vst3/hestran-vst3-tests" --gtest_brief=1
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            setarch "$(uname -m)" -R "$tsan_dir/tests/clap/hestran-clap-tests" --gtest_brief=1
        say "running the test suite"
        ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
        linux_build_dir=$build_dir
        # Our own code once more under AddressSanitizer and UndefinedBehaviorSanitizer;
        # the external hosts and validators (label "host") ran above, and so did the sweep of
        # the engine's math over every float (label "exhaustive"), whose sampled version runs here.
        say "the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
        build_dir=${SANITIZE_BUILD_DIR:-$here/build-sanitize}
        build asan-ubsan
        ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE 'host|exhaustive'
        # The Windows build's tests under wine, compared with the Linux build above.
        say "the Windows build's tests under wine"
        install_packages "${windows_packages[@]}"
        build_windows "$linux_build_dir"
        ctest --test-dir "$windows_dir" --output-on-failure -j "$jobs"
        ;;
    windows)
        install_packages "${build_packages[@]}" "${windows_packages[@]}"
        build_windows ""
        ctest --test-dir "$windows_dir" --output-on-failure -j "$jobs"
        cmake --build "$windows_dir" --target windows-release
        ;;
    build)
        install_packages "${build_packages[@]}"
        build release
        ;;
    -h|--help|help)
        sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
        ;;
    *)
        echo "error: unknown job '$job' (use install, test, build or windows)" >&2
        exit 2
        ;;
esac
