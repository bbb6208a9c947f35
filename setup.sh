#!/usr/bin/env bash
# Sets up a Debian machine for Quorvel Hestran and runs one of its jobs.
#
#   ./setup.sh install     install what is missing, build the plug-in, install it for you (the
#                          bundles into ~/.vst3, ~/.lv2 and ~/.clap, the renderer and the JACK
#                          program into ~/.local/bin) and render the built-in demo beat
#   ./setup.sh uninstall   remove everything that install put into your folders
#   ./setup.sh test        install what is missing, build, and run the whole test suite
#   ./setup.sh build       install what is missing and build the plug-in, the tools, the tests
#                          and the benchmarks in build/ (runs no test)
#   ./setup.sh windows     install the cross compiler and wine, cross-build the plug-in for
#                          64-bit Windows, run its tests under wine and make the release archive
#   ./setup.sh arm64       install the aarch64 cross compiler, qemu-user and the arm64 libraries,
#                          cross-build the plug-in for Linux on 64-bit ARM, run its tests under
#                          the emulator, compare its output with this machine's build and make
#                          the release archive
#
# Run it from your own account: it asks for sudo only to install missing Debian packages.
# Through sudo, it installs the packages as root and does everything else as the user who
# called sudo. As plain root (a fresh machine, CI) it installs into root's own folders.
# BUILD_DIR (default: build) and JOBS (default: the number of cores) can be set.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build_dir=${BUILD_DIR:-$here/build}
jobs=${JOBS:-$(nproc)}
windows_dir=${WINDOWS_BUILD_DIR:-$here/build-windows}
tsan_dir=${TSAN_BUILD_DIR:-$here/build-tsan}
sanitize_dir=${SANITIZE_BUILD_DIR:-$here/build-sanitize}
aarch64_dir=${AARCH64_BUILD_DIR:-$here/build-aarch64}
demo_beat=$here/demo-beat.wav

# What the build needs (the kit, JACK, libsndfile, libebur128 for the renderer's loudness,
# OpenGL and X11 for the editor, patch for the kit fixes in cmake/kit-patches), what the
# tests need (hosts, validators' run-time libraries, an X server with software OpenGL, a
# German locale for the number-format tests, ffmpeg and Python to check the renderer's
# loudness figures and JSON report, Chromium to open its report page).
build_packages=(cmake ninja-build g++ pkg-config git dpf-source libjack-jackd2-dev libsndfile1-dev libebur128-dev
                libgl-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libpng-dev patch)
test_packages=(libgtest-dev libbenchmark-dev lv2file jalv jackd2 lv2-dev sordi locales ardour
               libasound2 libfontconfig1 libfreetype6
               xvfb xauth libgl1-mesa-dri xdotool libxtst-dev x11-utils qtractor libasound2-dev
               ffmpeg python3 chromium)
# The Windows build: Debian's mingw-w64 cross compiler (posix threads), wine to run it, and
# patch for the kit fix it applies (cmake/kit-patches).
windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine googletest zip patch)
# The Linux build for 64-bit ARM: Debian's cross compiler, qemu-user to run its programs, the
# arm64 libraries it links (multiarch, beside the amd64 ones; never arm64 hosts, which would
# replace this machine's), patch for the kit fix it applies, and sndfile-programs for the
# inputs of the comparison with this machine's build.
arm64_packages=(g++-aarch64-linux-gnu qemu-user patch sndfile-programs libc6:arm64 libstdc++6:arm64
                libsndfile1-dev:arm64 libebur128-dev:arm64 libjack-jackd2-dev:arm64 libgl-dev:arm64 libgl1-mesa-dri:arm64
                libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64 libxcursor-dev:arm64
                libpng-dev:arm64 libgtest-dev:arm64 libxtst-dev:arm64)
# The part of the tests' packages that compiling the tests and benchmarks needs (GoogleTest,
# Google Benchmark, XTest for the editor tests' pointer events): what build installs, without
# the hosts that only running the tests needs.
test_build_packages=(libgtest-dev libbenchmark-dev libxtst-dev)

# Where install puts the two programs, under the names a user types.
render_program=hestran-render
jack_program=quorvel-hestran
# install's record of what it put into the user's folders, read by uninstall.
install_record_dir=.local/share/quorvel-hestran
install_record=$install_record_dir/installed.txt

say() { printf '\n== %s\n' "$*"; }
fail() { echo "error: $*" >&2; exit 1; }

# $1: the user id the script runs as, $2: SUDO_USER. Prints "user" (an ordinary account),
# "sudo" (root through sudo from an account) or "root" (plain root).
setup_mode() {
    if [ "$1" -ne 0 ]; then
        echo user
    elif [ -n "$2" ] && [ "$2" != root ]; then
        echo sudo
    else
        echo root
    fi
}

# The packages each job needs, so that every job installs them itself.
packages_for_job() {
    case "$1" in
        install) echo "${build_packages[@]}" ;;
        build) echo "${build_packages[@]}" "${test_build_packages[@]}" ;;
        test) echo "${build_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}" "${arm64_packages[@]}" ;;
        windows) echo "${build_packages[@]}" "${windows_packages[@]}" ;;
        arm64) echo "${build_packages[@]}" "${test_build_packages[@]}" "${arm64_packages[@]}" ;;
        *) ;;
    esac
}

# Runs a command as root: directly when the script is root, through sudo otherwise.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        fail "this needs root and there is no sudo: run it as root: $*"
    fi
}

install_packages() {
    local wanted=("$@") missing=() p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        fail "these Debian packages are missing and there is no sudo to install them: ${missing[*]}; install them as root (apt-get install ${missing[*]}), then run this again"
    fi
    say "installing: ${missing[*]}"
    [ "$(id -u)" -eq 0 ] || echo "  (sudo asks for your password to install these Debian packages)"
    case " ${missing[*]}" in
        *:arm64*) add_arm64_architecture ;;
    esac
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # A package set that would remove installed packages (an arm64 library that conflicts
    # with this machine's own, say) is not installed: the machine stays as it is.
    local removed
    removed=$(as_root env DEBIAN_FRONTEND=noninteractive apt-get install -s --no-install-recommends "${missing[@]}" \
              | sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ')
    if [ -n "$removed" ]; then
        fail "installing ${missing[*]} would remove ${removed}; nothing was installed"
    fi
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The arm64 libraries come from Debian's multiarch archive beside the amd64 ones.
add_arm64_architecture() {
    dpkg --print-foreign-architectures | grep -qx arm64 && return 0
    echo "  adding the arm64 architecture to dpkg, for the cross build's libraries"
    as_root dpkg --add-architecture arm64
}

ensure_german_locale() {
    locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
    if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
        echo "note: the de_DE.UTF-8 locale is missing and there is no sudo to generate it: the number-format tests will skip"
        return 0
    fi
    say "generating the de_DE.UTF-8 locale for the number-format tests"
    as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    as_root grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen \
        || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
}

# What each job writes in the source tree, into the array job_outputs.
set_job_outputs() {
    case "$1" in
        install) job_outputs=("$build_dir" "$demo_beat") ;;
        build) job_outputs=("$build_dir") ;;
        test) job_outputs=("$build_dir" "$tsan_dir" "$sanitize_dir" "$windows_dir" "$aarch64_dir") ;;
        windows) job_outputs=("$windows_dir") ;;
        arm64) job_outputs=("$build_dir" "$aarch64_dir") ;;
        *) job_outputs=() ;;
    esac
}

# Through sudo: an earlier run as root may have left these owned by root, which the user
# could then neither rebuild nor delete; they go back to the user before the user's part.
# $1: the user, the rest: paths.
hand_back_to_user() {
    local user=$1 path
    shift
    for path in "$@"; do
        if [ -e "$path" ] && [ "$(stat -c %u "$path")" -eq 0 ]; then
            echo "  $path belonged to root (left by an earlier run as root): it is $user's again"
            chown -R "$user": "$path"
        fi
    done
}

# From an account: stop with the way out when a folder or file a job writes belongs to
# someone else, instead of failing halfway through a build.
check_outputs_writable() {
    local path
    for path in "$@"; do
        if [ -e "$path" ] && [ ! -w "$path" ]; then
            fail "$path belongs to $(stat -c %U "$path"), so you cannot write to it (an earlier run as root left it); run 'sudo ./setup.sh $job' once, which gives it back to you (or remove it with sudo rm -rf)"
        fi
    done
}

# $1: a configure preset of CMakePresets.json (release, asan-ubsan, tsan); the rest: options.
build() {
    local preset=$1
    shift
    say "building in $build_dir"
    cmake -S "$here" --preset "$preset" -B "$build_dir" "$@" >/dev/null
    cmake --build "$build_dir" -j "$jobs"
}

# $1: a Linux build to compare the Windows build's output and saved state with ("" for none).
build_windows() {
    say "cross-building for 64-bit Windows in $windows_dir"
    cmake -S "$here" --preset windows -B "$windows_dir" ${1:+-DHESTRAN_LINUX_BUILD="$1"} >/dev/null
    cmake --build "$windows_dir" -j "$jobs"
}

# $1: an x86-64 Linux build (with its tools built) to compare the aarch64 build's output with.
build_aarch64() {
    say "cross-building for Linux on 64-bit ARM in $aarch64_dir"
    cmake -S "$here" --preset aarch64 -B "$aarch64_dir" -DHESTRAN_LINUX_BUILD="$1" >/dev/null
    cmake --build "$aarch64_dir" -j "$jobs"
}

# What install made in $HOME, one line each: "file PATH" (removed by uninstall) or "dir PATH"
# (a folder it created, removed by uninstall when nothing else is left in it).
installed=()

# mkdir -p that notes every folder it had to create.
make_folder() {
    local folder=$1 missing=()
    while [ ! -d "$folder" ]; do
        missing=("$folder" "${missing[@]}")
        folder=$(dirname "$folder")
    done
    for folder in "${missing[@]}"; do
        mkdir "$folder"
        installed+=("dir $folder")
    done
}

# $1: what is copied (a file or a bundle folder), $2: the folder it goes into, $3: its name
# there. Replaces an earlier copy, or a link to one (the link, not what it points to).
install_item() {
    local source=$1 folder=$2 name=$3
    make_folder "$folder"
    rm -rf "${folder:?}/$name"
    cp -R "$source" "$folder/$name"
    installed+=("file $folder/$name")
}

# Installs the built plug-in and programs from $build_dir/bin into $HOME and records what
# went where; a previous install is removed first, so nothing of an older version stays.
install_for_user() {
    local bin=$build_dir/bin kind item
    [ -x "$bin/hestran-render" ] || fail "nothing to install: $bin/hestran-render is not built"
    if [ -f "$HOME/$install_record" ]; then
        remove_installed quiet
    fi
    installed=()
    for kind in vst3 lv2; do
        for item in "$bin"/*."$kind"; do
            if [ -d "$item" ]; then
                install_item "$item" "$HOME/.$kind" "$(basename "$item")"
            fi
        done
    done
    # The CLAP plug-in is one file; CLAP hosts on Linux look in ~/.clap.
    for item in "$bin"/*.clap; do
        if [ -f "$item" ]; then
            install_item "$item" "$HOME/.clap" "$(basename "$item")"
        fi
    done
    # The factory presets where VST3 hosts on Linux look for this plug-in's presets (and
    # save the user's own beside them); only our own files there are replaced.
    for item in "$bin"/presets/*.vstpreset; do
        if [ -f "$item" ]; then
            install_item "$item" "$HOME/.vst3/presets/Quorvel/Quorvel Hestran" "$(basename "$item")"
        fi
    done
    install_item "$bin/hestran-render" "$HOME/.local/bin" "$render_program"
    if [ -x "$bin/QuorvelHestran" ]; then
        install_item "$bin/QuorvelHestran" "$HOME/.local/bin" "$jack_program"
    fi
    make_folder "$HOME/$install_record_dir"
    printf '%s\n' "${installed[@]}" > "$HOME/$install_record"
}

# What uninstall removes when no record exists (an install by an older version of this
# script): the fixed names, and the factory presets as the build names them.
known_install() {
    local item
    for item in "$HOME/.vst3/QuorvelHestran.vst3" "$HOME/.lv2/QuorvelHestran.lv2" \
                "$HOME/.clap/QuorvelHestran.clap" "$HOME/.local/bin/$render_program" \
                "$HOME/.local/bin/$jack_program"; do
        echo "file $item"
    done
    for item in "$build_dir"/bin/presets/*.vstpreset; do
        [ -f "$item" ] && echo "file $HOME/.vst3/presets/Quorvel/Quorvel Hestran/$(basename "$item")"
    done
    # Parents first, as install records them.
    echo "dir $HOME/.vst3/presets/Quorvel"
    echo "dir $HOME/.vst3/presets/Quorvel/Quorvel Hestran"
}

# Removes what install recorded in $HOME (files, then the folders it created, deepest first,
# where they are empty); nothing outside $HOME is touched. $1: "quiet" to list nothing.
remove_installed() {
    local quiet=${1:-} kind path lines=() folders=()
    if [ -f "$HOME/$install_record" ]; then
        mapfile -t lines < "$HOME/$install_record"
        lines+=("file $HOME/$install_record")
    else
        mapfile -t lines < <(known_install)
    fi
    for line in "${lines[@]}"; do
        kind=${line%% *}
        path=${line#* }
        case "$path" in
            */../*) echo "  left alone (not a plain path in $HOME): $path"; continue ;;
            "$HOME"/*) ;;
            *) echo "  left alone (not in $HOME): $path"; continue ;;
        esac
        if [ "$kind" = dir ]; then
            folders=("$path" "${folders[@]}")
        elif [ -e "$path" ] || [ -L "$path" ]; then
            rm -rf "$path"
            [ -n "$quiet" ] || echo "  removed $path"
        fi
    done
    for path in "${folders[@]}"; do
        [ -d "$path" ] || continue
        if rmdir "$path" 2>/dev/null; then
            [ -n "$quiet" ] || echo "  removed $path/"
        elif [ -z "$quiet" ]; then
            echo "  kept $path/: it holds files of your own"
        fi
    done
}

# The last lines of install: where everything went and how to take it away again.
report_install() {
    local line
    say "installed for $(id -un) into $HOME"
    for line in "${installed[@]}"; do
        case "$line" in
            "file $HOME/.local/bin/"*) ;;
            file\ *) echo "  ${line#file }" ;;
        esac
    done
    echo "  demo beat rendered to $demo_beat"
    echo "Let your DAW rescan its plug-ins. The renderer and the JACK program are in $HOME/.local/bin:"
    echo "  $render_program (the offline renderer), $jack_program (the JACK standalone)"
    case ":$PATH:" in
        *":$HOME/.local/bin:"*) ;;
        *) echo "  $HOME/.local/bin is not on this shell's PATH: log in again (Debian's ~/.profile adds it) or add it." ;;
    esac
    echo "To remove all of it: ./setup.sh uninstall"
}

# The part of each job that belongs to the user: build, tests, install into $HOME.
user_part() {
    case "$job" in
        install)
            build release -DHESTRAN_TESTS=OFF -DHESTRAN_BENCHMARKS=OFF
            say "rendering the demo beat"
            "$build_dir/bin/hestran-render" --demo "$demo_beat"
            install_for_user
            report_install
            ;;
        uninstall)
            say "removing Quorvel Hestran from $HOME"
            remove_installed
            ;;
        test)
            build release
            # The VST3 host cases, threaded ones included, under ThreadSanitizer (with address
            # randomisation off, which some kernels' layouts need for it).
            say "the VST3 and CLAP host cases under ThreadSanitizer"
            cmake -S "$here" --preset tsan -B "$tsan_dir" >/dev/null
            cmake --build "$tsan_dir" -j "$jobs" --target hestran-vst3-tests hestran-clap-tests
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
                setarch "$(uname -m)" -R "$tsan_dir/tests/vst3/hestran-vst3-tests" --gtest_brief=1
            TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
                setarch "$(uname -m)" -R "$tsan_dir/tests/clap/hestran-clap-tests" --gtest_brief=1
            say "running the test suite"
            ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
            local linux_build_dir=$build_dir
            # Our own code once more under AddressSanitizer and UndefinedBehaviorSanitizer;
            # the external hosts and validators (label "host") ran above, and so did the sweep of
            # the engine's math over every float (label "exhaustive"), whose sampled version runs here.
            say "the tests again under AddressSanitizer and UndefinedBehaviorSanitizer"
            build_dir=$sanitize_dir
            build asan-ubsan
            ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE 'host|exhaustive'
            # The Windows build's tests under wine, compared with the Linux build above.
            say "the Windows build's tests under wine"
            build_windows "$linux_build_dir"
            ctest --test-dir "$windows_dir" --output-on-failure -j "$jobs"
            # The aarch64 build's tests under qemu-user, compared with the Linux build above.
            say "the Linux ARM64 build's tests under the emulator"
            build_aarch64 "$linux_build_dir"
            ctest --test-dir "$aarch64_dir" --output-on-failure -j "$jobs"
            ;;
        arm64)
            build release
            build_aarch64 "$build_dir"
            ctest --test-dir "$aarch64_dir" --output-on-failure -j "$jobs"
            cmake --build "$aarch64_dir" --target linux-release
            ;;
        windows)
            build_windows ""
            ctest --test-dir "$windows_dir" --output-on-failure -j "$jobs"
            cmake --build "$windows_dir" --target windows-release
            ;;
        build)
            build release
            ;;
    esac
}

main() {
    job=${1:-install}
    case "$job" in
        install|uninstall|test|build|windows|arm64) ;;
        -h|--help|help)
            sed -n '2,21p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
            return 0
            ;;
        *)
            echo "error: unknown job '$job' (use install, uninstall, test, build, windows or arm64)" >&2
            exit 2
            ;;
    esac
    local packages job_outputs
    read -r -a packages <<< "$(packages_for_job "$job")"
    set_job_outputs "$job"
    case "$(setup_mode "$(id -u)" "${SUDO_USER:-}")" in
        sudo)
            # Packages as root; the rest again as the user who called sudo, so that the build
            # folders, the demo beat and the installed plug-in are theirs (the user's part then
            # has nothing to install, and would need sudo again for it).
            [ ${#packages[@]} -eq 0 ] || install_packages "${packages[@]}"
            [ "$job" != test ] || ensure_german_locale
            local user_home
            user_home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
            [ -n "$user_home" ] || fail "cannot find the home folder of $SUDO_USER"
            hand_back_to_user "$SUDO_USER" "${job_outputs[@]}"
            say "continuing as $SUDO_USER"
            exec runuser -u "$SUDO_USER" -- env HOME="$user_home" USER="$SUDO_USER" LOGNAME="$SUDO_USER" \
                HESTRAN_SETUP_PACKAGES_READY=1 bash "$here/$(basename "${BASH_SOURCE[0]}")" "$job"
            ;;
        root)
            case "$job" in
                install|uninstall) echo "Running as root without sudo: this uses root's own folders in $HOME, where a DAW run by another user does not look." ;;
            esac
            ;;
        user)
            check_outputs_writable "${job_outputs[@]}"
            ;;
    esac
    if [ -z "${HESTRAN_SETUP_PACKAGES_READY:-}" ]; then
        [ ${#packages[@]} -eq 0 ] || install_packages "${packages[@]}"
        [ "$job" != test ] || ensure_german_locale
    fi
    user_part
}

# Sourced (by the set-up's own tests), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    main "$@"
fi
