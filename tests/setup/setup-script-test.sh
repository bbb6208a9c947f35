#!/usr/bin/env bash
# setup.sh's jobs as a new user meets them, without apt, sudo or a real build: the script runs
# on a copy of itself beside a fake build, with stand-ins on PATH for the commands that would
# touch the system (id, sudo, runuser, apt-get, dpkg-query, getent, cmake, chown), each of which
# writes what it was asked into a log. Checked: who installs the packages and who builds, in
# which home the plug-in lands (from an account, through sudo, as plain root), that build asks
# for the packages compiling the tests needs, that install puts the two programs into
# ~/.local/bin and says so, and that uninstall takes away all of it and nothing of the user's.
#   setup-script-test.sh SETUP_SCRIPT
set -uo pipefail
setup_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then echo "passed: $name"; else echo "FAILED: $name"; failures=$((failures + 1)); fi
}

# The stand-ins. FAKE_UID is the user id the script believes it runs as; runuser and sudo
# change it as the real ones would.
stubs=$work/stubs
mkdir -p "$stubs"
stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" > "$stubs/$1"; chmod +x "$stubs/$1"; }
stub id 'case "$1" in -u) echo "$FAKE_UID" ;; -un) echo "$FAKE_USER" ;; *) exit 1 ;; esac'
stub sudo 'echo "sudo $*" >> "$FAKE_LOG"; FAKE_UID=0 exec "$@"'
stub runuser '[ "$1" = -u ] && [ "$3" = -- ] || exit 2
echo "runuser $2" >> "$FAKE_LOG"; FAKE_UID=1000 FAKE_USER=$2 exec "${@:4}"'
stub apt-get 'echo "apt-get uid=$FAKE_UID $*" >> "$FAKE_LOG"
[ "$2" = -s ] && [ -n "$FAKE_REMOVES" ] && echo "Remv $FAKE_REMOVES [1.0]"
exit 0'
stub dpkg 'echo "dpkg uid=$FAKE_UID $*" >> "$FAKE_LOG"; [ "$1" = --print-foreign-architectures ] && echo $FAKE_FOREIGN; exit 0'
stub ctest 'echo "ctest $*" >> "$FAKE_LOG"'
stub dpkg-query 'for p in $FAKE_MISSING; do [ "$p" = "${!#}" ] && exit 1; done; echo "install ok installed"'
stub getent '[ "$1" = passwd ] && echo "$2:x:1000:1000::$FAKE_HOMES/$2:/bin/bash"'
stub cmake 'echo "cmake uid=$FAKE_UID home=$HOME $*" >> "$FAKE_LOG"'
stub chown 'echo "chown $*" >> "$FAKE_LOG"'

# A source tree that holds only the script, and a build of it with every item install copies.
tree="$work/my beats/tree"
bin=$tree/build/bin
mkdir -p "$bin/QuorvelHestran.vst3/Contents/x86_64-linux" "$bin/QuorvelHestran.lv2" "$bin/presets"
cp "$setup_script" "$tree/setup.sh"
touch "$bin/QuorvelHestran.vst3/Contents/x86_64-linux/QuorvelHestran.so" "$bin/QuorvelHestran.lv2/manifest.ttl" \
      "$bin/QuorvelHestran.clap" "$bin/presets/01 - Uno.vstpreset" "$bin/presets/02 - Dos.vstpreset"
printf '#!/bin/sh\n[ "$1" = --demo ] && echo RIFF > "$2"\n' > "$bin/hestran-render"
printf '#!/bin/sh\necho jack\n' > "$bin/QuorvelHestran"
chmod +x "$bin/hestran-render" "$bin/QuorvelHestran"

homes="$work/home folders"
log=$work/log
output=$work/output
# $1: user id, $2: SUDO_USER ("" for none), $3: the packages dpkg reports missing, the rest:
# setup.sh's arguments. HOME is root's for user id 0 (as sudo sets it), alice's otherwise.
run_setup() {
    local uid=$1 sudo_user=$2 missing=$3 home user=alice
    shift 3
    [ "$uid" -eq 0 ] && user=root
    home=$homes/$user
    mkdir -p "$home"
    : > "$log"
    rm -f "$tree/demo-beat.wav"
    env -i PATH="$stubs:/usr/bin:/bin" HOME="$home" FAKE_UID="$uid" FAKE_USER="$user" FAKE_LOG="$log" \
        FAKE_MISSING="$missing" FAKE_HOMES="$homes" FAKE_REMOVES="${FAKE_REMOVES:-}" \
        FAKE_FOREIGN="${FAKE_FOREIGN:-}" JOBS=1 ${sudo_user:+SUDO_USER="$sudo_user"} \
        timeout 60 bash "$tree/setup.sh" "$@" > "$output" 2>&1
}
logged() { grep -q -- "$1" "$log"; }
said() { grep -q -- "$1" "$output"; }
last_lines_say() { tail -n 6 "$output" | grep -q -- "$1"; }
# Every file and folder below $1, the folder itself left out.
contents() { (cd "$1" && find . -mindepth 1 | sort); }

# Who installs the packages, who builds and where the plug-in lands, by the way it is run.
# Columns: case, user id, SUDO_USER, the home it must land in, who runs apt-get, and
# the one line plain root must print ("-" when none).
while read -r name uid sudo_user lands apt_by root_line; do
    [ "$sudo_user" = - ] && sudo_user=""
    rm -rf "$homes"
    run_setup "$uid" "$sudo_user" "cmake libpng-dev" install
    code=$?
    check "$name: install exits 0 ($code)" [ "$code" -eq 0 ]
    if [ "$apt_by" = sudo ]; then
        check "$name: packages installed through sudo" logged "^sudo .*apt-get install -y .*cmake libpng-dev"
    else
        check "$name: packages installed as root, no sudo" bash -c "! grep -q '^sudo' '$log'"
    fi
    check "$name: the packages installed once" [ "$(grep -c "^apt-get uid=0 install -y .*cmake libpng-dev" "$log")" -eq 1 ]
    check "$name: no package the plug-in's build does not need" bash -c "! grep -q libgtest-dev '$log'"
    check "$name: the build runs as the user who will own it" \
        logged "^cmake uid=$([ "$lands" = root ] && echo 0 || echo 1000) home=$homes/$lands -S .* --preset release"
    for item in .vst3/QuorvelHestran.vst3/Contents/x86_64-linux/QuorvelHestran.so .lv2/QuorvelHestran.lv2/manifest.ttl \
                .clap/QuorvelHestran.clap ".vst3/presets/Quorvel/Quorvel Hestran/02 - Dos.vstpreset" \
                .local/bin/hestran-render .local/bin/quorvel-hestran; do
        check "$name: $item lands in $lands's home" [ -e "$homes/$lands/$item" ]
    done
    check "$name: the programs run from ~/.local/bin" [ -x "$homes/$lands/.local/bin/quorvel-hestran" ]
    check "$name: the demo beat is rendered" [ -s "$tree/demo-beat.wav" ]
    check "$name: the last lines say where the programs are" last_lines_say "$homes/$lands/.local/bin"
    check "$name: the last lines say how to uninstall" last_lines_say "./setup.sh uninstall"
    if [ "$root_line" = - ]; then
        check "$name: nothing said about root's folders" bash -c "! grep -q \"root's own folders\" '$output'"
    else
        check "$name: says in one line that it installs into root's folders" \
            [ "$(grep -c "root's own folders" "$output")" -eq 1 ]
    fi
    [ "$lands" = root ] || check "$name: nothing lands in root's home" [ ! -e "$homes/root/.vst3" ]
    if [ "$uid" -eq 0 ] && [ "$lands" != root ]; then
        check "$name: the rest runs as the user who called sudo" logged "^runuser $lands"
    else
        check "$name: runs as it is, no change of user" bash -c "! grep -q runuser '$log'"
    fi
done <<'CASES'
from-an-account      1000 -     alice sudo -
through-sudo         0    alice alice root -
as-plain-root        0    -     root  root says
root-through-sudo-su 0    root  root  root says
CASES

# Every job installs what it needs itself: build compiles the tests too, so it asks for
# GoogleTest, Google Benchmark and XTest, but not for the hosts only the tests' run needs.
run_setup 1000 "" "libgtest-dev libbenchmark-dev libxtst-dev ardour" build
check "build: asks for the packages the tests' build needs" logged "install -y .*libgtest-dev libbenchmark-dev libxtst-dev"
check "build: not for the hosts the tests run in" bash -c "! grep -q ardour '$log'"
check "build: builds the release preset with its tests" logged "^cmake .*--preset release -B $tree/build\$"
run_setup 1000 "" "" uninstall
check "uninstall: asks for no package" bash -c "! grep -q apt-get '$log'"

# A package set whose installation would remove an installed package is not installed.
FAKE_REMOVES=ardour run_setup 0 "" "libpng-dev" build
code=$?
check "removals: the job stops ($code)" [ "$code" -ne 0 ]
check "removals: it says what would go" said "would remove ardour"
check "removals: nothing is installed" bash -c "! grep -q 'install -y' '$log'"

# The ARM64 job adds dpkg's arm64 architecture once, before its packages are looked up.
run_setup 0 "" "libsndfile1-dev:arm64" arm64
check "arm64: adds the architecture" logged "^dpkg uid=0 --add-architecture arm64"
check "arm64: before apt-get reads the archive" \
    bash -c "grep -n -e '--add-architecture' -e 'apt-get uid=0 update' '$log' | head -1 | grep -q add-architecture"
check "arm64: builds the aarch64 preset against this machine's build" \
    logged "^cmake .*--preset aarch64 -B $tree/build-aarch64 -DHESTRAN_LINUX_BUILD=$tree/build\$"
FAKE_FOREIGN=arm64 run_setup 0 "" "libsndfile1-dev:arm64" arm64
check "arm64: an architecture already there is not added again" bash -c "! grep -q add-architecture '$log'"

# Uninstall takes away all install put there and keeps the user's own files: a plug-in of
# another vendor, a preset the user saved beside the factory ones before and after install.
rm -rf "$homes"
mkdir -p "$homes/alice/.vst3/Other.vst3" "$homes/alice/.vst3/presets/Quorvel/Quorvel Hestran"
touch "$homes/alice/.vst3/presets/Quorvel/Quorvel Hestran/Mi beat.vstpreset"
before=$(contents "$homes/alice")
run_setup 1000 "" "" install
run_setup 1000 "" "" install
check "install again: replaces the bundle, no copy inside the old one" \
    [ ! -e "$homes/alice/.vst3/QuorvelHestran.vst3/QuorvelHestran.vst3" ]
check "install again: records each item once" \
    [ "$(grep -c 'hestran-render$' "$homes/alice/.local/share/quorvel-hestran/installed.txt")" -eq 1 ]
run_setup 1000 "" "" uninstall
code=$?
check "uninstall exits 0 ($code)" [ "$code" -eq 0 ]
check "uninstall leaves the home as it was before install" [ "$(contents "$homes/alice")" = "$before" ]

# A fresh home: uninstall also removes the folders install created, but not one that now
# holds a preset the user saved.
for saved in no yes; do
    rm -rf "$homes"
    mkdir -p "$homes/alice"
    run_setup 1000 "" "" install
    [ "$saved" = no ] || touch "$homes/alice/.vst3/presets/Quorvel/Quorvel Hestran/Mi beat.vstpreset"
    run_setup 1000 "" "" uninstall
    if [ "$saved" = no ]; then
        check "uninstall after install into an empty home leaves it empty" [ -z "$(contents "$homes/alice")" ]
    else
        check "uninstall keeps a preset the user saved after install" \
            [ "$(contents "$homes/alice" | tail -n 1)" = "./.vst3/presets/Quorvel/Quorvel Hestran/Mi beat.vstpreset" ]
        check "uninstall says it kept that folder" said "kept .*Quorvel Hestran/: it holds files of your own"
    fi
done

# A record that names files outside the home (edited by hand, or damaged) removes none of them.
rm -rf "$homes"
run_setup 1000 "" "" install
touch "$work/outside.wav" "$homes/victim.wav"
printf 'file %s\nfile %s\n' "$work/outside.wav" "$homes/alice/../victim.wav" \
    >> "$homes/alice/.local/share/quorvel-hestran/installed.txt"
run_setup 1000 "" "" uninstall
check "uninstall removes nothing outside the home its record names" test -f "$work/outside.wav" -a -f "$homes/victim.wav"
check "uninstall says what it left alone" said "left alone .*victim.wav"

# An install made before install kept a record: the plug-in's known names go all the same.
rm -rf "$homes"
mkdir -p "$homes/alice/.vst3/QuorvelHestran.vst3" "$homes/alice/.clap" "$homes/alice/.vst3/presets/Quorvel/Quorvel Hestran"
touch "$homes/alice/.clap/QuorvelHestran.clap" "$homes/alice/.vst3/presets/Quorvel/Quorvel Hestran/01 - Uno.vstpreset"
run_setup 1000 "" "" uninstall
check "uninstall without a record removes the known items" \
    [ "$(contents "$homes/alice")" = "$(printf './.clap\n./.vst3\n./.vst3/presets')" ]

# A previous install's items that this build no longer makes go when it installs again.
rm -rf "$homes"
run_setup 1000 "" "" install
mv "$bin/presets/02 - Dos.vstpreset" "$work/"
run_setup 1000 "" "" install
mv "$work/02 - Dos.vstpreset" "$bin/presets/"
check "install again: a factory preset the build no longer makes is gone" \
    [ ! -e "$homes/alice/.vst3/presets/Quorvel/Quorvel Hestran/02 - Dos.vstpreset" ]

echo "$failures failed"
[ "$failures" -eq 0 ]
