#!/usr/bin/env bash
# The README's commands on a freshly bootstrapped Debian 12, in the README's
# order, as a new user meets them: a minimal root (debootstrap minbase, then
# git to clone), a clone of this repository's HEAD, run as root with an empty
# environment (no LANG, no DISPLAY, no session bus). The root lives in
# namespaces of its own: its own network, reaching Debian's archive through
# slirp4netns, so that no X server, CUPS scheduler or port of this machine is
# in sight; its own processes and mounts.
#
#   bash tools/fresh-machine.sh [WORK-DIR]       (as root; default /var/tmp/velmo-fresh)
#
# 1. bash tools/run.sh, first, on a root that has only what run.sh installs
#    itself: it must serve the menu over VNC; then Ctrl+C, and nothing left;
# 2. the package recipe, the package installed with apt-get and started on an
#    X server until its menu shows, then purged;
# 3. bash tools/test.sh, last.
# It prints what each step said and how long it took. The apt sources and
# settings of this machine are copied into the root, so it reaches the same
# archive. Too slow for CI: most of an hour on two cores.
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
work=${1:-/var/tmp/velmo-fresh}
root="$work/root"
log="$work/fresh-machine.log"

[[ $(id -u) -eq 0 ]] || { echo "fresh-machine: run as root" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
for tool in debootstrap slirp4netns ip; do
    command -v "$tool" >/dev/null || apt-get install -y -q --no-install-recommends "${tool/#ip/iproute2}" </dev/null ||
        { echo "fresh-machine: cannot install $tool" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
exec > >(tee "$log") 2>&1

step() { printf '\n== %s (%s) ==\n' "$1" "$(date -u +%H:%M:%S)"; }
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}

step "debootstrap bookworm (minbase) from $mirror"
start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; echo "fresh-machine: debootstrap failed"; exit 1; }
echo "debootstrap: $((SECONDS - start)) s"

# This machine's apt sources and settings, and slirp4netns's resolver.
rm -f "$root/etc/apt/sources.list"
cp -a /etc/apt/sources.list.d/. "$root/etc/apt/sources.list.d/"
[[ -f /etc/apt/sources.list ]] && cp /etc/apt/sources.list "$root/etc/apt/"
cp -a /etc/apt/apt.conf.d/. "$root/etc/apt/apt.conf.d/"
echo "nameserver 10.0.2.3" >"$root/etc/resolv.conf"
# The hosts file of an installed system (debootstrap writes none), and an
# archive host that this machine knows from its hosts file, not from DNS.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
for host in $(sed -n 's|^URIs: *[a-z]*://\([^/:]*\).*|\1|p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    sort -u); do
    getent hosts "$host" >>"$root/etc/hosts"
done
git clone -q --no-hardlinks "$repo" "$root/root/velmo"
echo "cloned $(git -C "$repo" rev-parse --short HEAD) into the root's /root/velmo"

# The script each namespace runs: mounts, network up, then one command in the root.
cat >"$work/inside.sh" <<'INSIDE'
set -u
root=$1; shift
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
network_up() { ip -o addr show tap0 2>/dev/null | grep -q 'inet '; }
for _ in $(seq 100); do network_up && break; sleep 0.1; done
network_up || { echo "fresh-machine: the root's network did not come up" >&2; exit 1; }
ip link set lo up
# SIGINT and SIGQUIT as a terminal leaves them: this runs in the background,
# which would have them ignored, and a signal ignored at entry cannot be trapped.
exec chroot "$root" /usr/bin/env -i --default-signal=INT,QUIT HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
INSIDE

# in_root COMMAND...: runs COMMAND in the root, in fresh namespaces with slirp4netns.
in_root() {
    unshare --net --mount --pid --ipc --uts --fork --kill-child --propagation private \
        bash "$work/inside.sh" "$root" "$@" &
    local pid=$!
    # slirp4netns joins the namespace of the pid it is given: started before
    # unshare has made the new one, it would join this machine's.
    local ours
    ours=$(readlink /proc/self/ns/net)
    for _ in $(seq 100); do
        [[ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" != "$ours" ]] && break
        sleep 0.05
    done
    slirp4netns --configure --mtu=65520 --disable-host-loopback "$pid" tap0 \
        >"$work/slirp4netns.log" 2>&1 &
    local slirp=$!
    local status=0
    wait "$pid" || status=$?
    kill "$slirp" 2>/dev/null
    wait "$slirp" 2>/dev/null
    return "$status"
}

step "apt-get install git in the root"
in_root bash -c 'apt-get update -qq && apt-get install -y -q --no-install-recommends git ca-certificates >/dev/null' </dev/null ||
    { echo "fresh-machine: the root cannot install packages"; exit 1; }

results=()
timed() { # timed NAME COMMAND...: runs it in the root, notes its time and outcome
    local name=$1 start=$SECONDS
    shift
    step "$name"
    if in_root bash -c "$*" </dev/null; then
        results+=("$name: passed in $((SECONDS - start)) s")
    else
        results+=("$name: FAILED after $((SECONDS - start)) s")
    fi
}

# run.sh in the background, as a user leaves it serving; once it says where the
# menu is served (it waits for the menu to be on the VNC display first), Ctrl+C.
cat >"$root/root/run-once.sh" <<'RUN'
# Job control: a background job keeps SIGINT, as the terminal's Ctrl+C sends it.
set -m
cd /root/velmo
log=/root/run.log
bash tools/run.sh >"$log" 2>&1 &
pid=$!
for _ in $(seq 3000); do
    grep -q "is served over VNC" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
served=$(grep -c "is served over VNC" "$log")
sleep 2
kill -INT "$pid" 2>/dev/null
wait "$pid"
status=$?
cat "$log"
echo "run.sh ended with status $status after Ctrl+C"
((served)) || { echo "run.sh did not serve the menu"; exit 1; }
left=$(ps -eo comm= | grep -E '^(Xvnc|openbox|velmo|dbus-daemon)$' | tr '\n' ' ')
[[ -z "$left" ]] || { echo "run.sh left processes: $left"; exit 1; }
if ls -d /tmp/velmo-* 2>/dev/null; then echo "run.sh left folders in /tmp"; exit 1; fi
((status == 130))
RUN
timed "bash tools/run.sh (first, on a bare root), then Ctrl+C" bash /root/run-once.sh

# The package as the README builds it, installed and started on an X server of
# the root's own until its menu shows, then purged again.
cat >"$root/root/package-once.sh" <<'PACKAGE'
set -e
export LC_ALL=C.UTF-8
cd /root/velmo
cmake --workflow --preset package
apt-get install -y -q ./build/release/velmo_*.deb
Xvnc :7 -SecurityTypes None -localhost -nolisten tcp -noreset >/tmp/xvnc.log 2>&1 &
xvnc=$!
velmo=""
trap 'kill $velmo $xvnc 2>/dev/null; wait; apt-get purge -y -q velmo >/dev/null' EXIT
sleep 1
DISPLAY=:7 velmo &
velmo=$!
for _ in $(seq 150); do
    DISPLAY=:7 xwininfo -root -tree 2>/dev/null | grep -q '"ヴェルモ": ("velmo" "velmo")' && break
    sleep 0.2
done
DISPLAY=:7 xwininfo -root -tree | grep '"ヴェルモ": ("velmo" "velmo")'
echo "the installed /usr/bin/velmo shows its menu"
PACKAGE
timed "the package recipe, apt-get install, velmo started" bash /root/package-once.sh

timed "bash tools/test.sh (last)" 'cd /root/velmo && CI=true bash tools/test.sh'

step "results"
printf '%s\n' "${results[@]}"
printf 'log: %s\n' "$log"
[[ "${results[*]}" != *FAILED* ]]
