#!/usr/bin/env bash
# The README's two commands on a freshly bootstrapped Debian 12, as a new user
# meets them: a minimal root (debootstrap minbase, then git), a clone of this
# repository's HEAD, run as root with an empty environment (no LANG, no
# DISPLAY). The root lives in namespaces of its own: its own network, reaching
# Debian's archive through slirp4netns, so that no X server, CUPS scheduler or
# port of this machine is in sight; its own processes and mounts.
#
#   bash tools/fresh-machine.sh [WORK-DIR]       (as root; default /var/tmp/velmo-fresh)
#
# It runs tools/test.sh twice in a row, then tools/run.sh four times five
# starts (the menu mapped, a VNC frame grabbed, stopped by 終了, SIGINT, SIGTERM,
# SIGHUP and a crash, nothing left), and prints how long each step took. The
# apt sources and settings of this machine are copied into the root, so it
# reaches the same archive. Too slow for CI: about an hour on two cores.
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
exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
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
for round in 1 2; do
    step "bash tools/test.sh, run $round"
    start=$SECONDS
    if in_root bash -c 'cd /root/velmo && CI=true bash tools/test.sh' </dev/null; then
        results+=("test.sh run $round: passed in $((SECONDS - start)) s")
    else
        results+=("test.sh run $round: FAILED after $((SECONDS - start)) s")
    fi
done

step "bash tools/run.sh: 20 starts, each stopped another way"
start=$SECONDS
run_passes=0
for round in 1 2 3 4; do
    in_root bash -c 'cd /root/velmo && VELMO_E2E=1 python3 tests/desktop/run_script_test.py /root/velmo' \
        </dev/null && run_passes=$((run_passes + 1))
done
results+=("run.sh: $run_passes of 4 rounds of 5 starts passed (menu mapped, VNC frame, nothing left) in $((SECONDS - start)) s")

step "results"
printf '%s\n' "${results[@]}"
printf 'log: %s\n' "$log"
[[ "${results[*]}" != *FAILED* && $run_passes -eq 4 ]]
