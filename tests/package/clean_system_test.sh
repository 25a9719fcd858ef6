#!/usr/bin/env bash
# The Debian package on a clean system, as an administrator rolls it out: in
# a minimal root of the Debian release this machine runs (or of RELEASE),
# apt-get installs the .deb with its dependencies (recommended packages left
# out, so the package's own Depends must do); the installed program starts as
# its desktop entry says and shows Form1 on a virtual screen, its window tied
# to the entry by its class; the entry and icons lie where the desktop looks;
# apt-get remove leaves nothing of the package, and removing what it pulled
# in gives the system back as it was.
#   clean_system_test.sh DEB [RELEASE]
# RELEASE is a codename or number (bookworm or 12, trixie or 13): a .deb built
# on Debian 12 installs on 13 too. The root lies in build/package-test/root;
# the minimal system is made once from the machine's Debian mirror (the one
# its apt sources name for its own release) and kept as a tar file beside it.
# Exit status 77 (skipped) where debootstrap or chroot cannot be used.
set -euo pipefail
# A command that fails where nothing checks it ends the test: say where.
trap 'echo "clean-system test FAILED: line $LINENO: $BASH_COMMAND" >&2' ERR
deb=$(realpath "${1:?usage: clean_system_test.sh DEB [RELEASE]}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/debian_root.sh"
host_release=$(machine_release)
release=$(release_codename "${2:-$host_release}")
work=$(cd "$here/../.." && pwd)/build/package-test
root=$work/root

skip() {
  echo "clean-system test SKIPPED: $*"
  exit 77
}
fail() {
  echo "clean-system test FAILED: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (scripts/setup installs it)"
chroot / true 2>/dev/null || skip "chroot is not allowed here"
probe=$(mktemp -d)
if mount -t proc proc "$probe" 2>/dev/null; then umount "$probe"; else rmdir "$probe"; skip "mounting /proc for the root is not allowed here"; fi
rmdir "$probe"

# Ends what runs inside the root (the program, anything it left) and takes
# the root's mounts away. Runs on every exit, so it must not stop half-way.
unmount_all() {
  release_root "$root"
  if [ -n "${app:-}" ]; then wait "$app" 2>/dev/null || true; fi
}

# The program's id on the desktop: the name of the package's one desktop entry.
app_id=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -n 's|^\./usr/share/applications/\(.*\)\.desktop$|\1|p')
[ -n "$app_id" ] && [ "$(wc -l <<<"$app_id")" -eq 1 ] || fail "the package holds not exactly one desktop entry: ${app_id:-none}"

mkdir -p "$work"
source "$here/../e2e/screen.sh"
start_screen
mirror=$(debian_mirrors "$host_release" | head -n 1) || true
[ -n "$mirror" ] || fail "no Debian mirror for ${host_release:-this release} in /etc/apt/sources.list or sources.list.d"
unmount_all
remove_root "$root" || fail "could not remove the old root"
at_exit unmount_all
trap 'exit 1' INT TERM

if [ ! -f "$work/minbase.tar" ] || [ "$(cat "$work/minbase.mirror" 2>/dev/null)" != "$release $mirror" ]; then
  echo "== making a minimal Debian $release system from $mirror"
  rm -f "$work/minbase.tar" "$work/minbase.mirror"
  debootstrap --variant=minbase "$release" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; fail "debootstrap could not make the system (log: $work/debootstrap.log)"; }
  tar -C "$root" --numeric-owner -cpf "$work/minbase.tar.partial" .
  mv "$work/minbase.tar.partial" "$work/minbase.tar"
  echo "$release $mirror" >"$work/minbase.mirror"
else
  mkdir "$root"
  tar -C "$root" --numeric-owner -xpf "$work/minbase.tar"
fi

apt_archive_settings >"$root/etc/apt/apt.conf.d/99machine-archive"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
apt_in_root() { in_root env DEBIAN_FRONTEND=noninteractive apt-get -y -q "$@"; }
# Every file and link of the system, the package database, logs and caches aside.
system_files() {
  in_root find / -xdev \( -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \
    -o -path /tmp -o -path /root \) -prune -o \! -type d -print | sort
}

system_files >"$work/files-before"
cp "$deb" "$root/tmp/"
echo "== installing $(basename "$deb") with its dependencies"
apt_in_root update >"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; fail "apt-get update in the root"; }
apt_in_root install --no-install-recommends "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 ||
  { tail -30 "$work/apt.log"; fail "apt-get install of the package"; }
rm "$root/tmp/$(basename "$deb")"
in_root dpkg-query -L devcollect >"$work/package-files"
outside=$(grep -v -e '^/\.$' -e '^/usr$' -e '^/usr/' "$work/package-files" || true)
[ -z "$outside" ] || fail "the package installs outside /usr: $outside"

# Where the desktop looks: entries in share/applications and icons in the
# hicolor theme under XDG_DATA_DIRS, whose default is /usr/local/share:/usr/share.
entry=/usr/share/applications/$app_id.desktop
[ -f "$root$entry" ] || fail "no desktop entry at $entry"
for size in 16x16 32x32 48x48 256x256; do
  [ -f "$root/usr/share/icons/hicolor/$size/apps/$app_id.png" ] || fail "no $size icon in the hicolor theme"
done
source "$here/../install/desktop_entry.sh"
[ "$(entry_value "$root$entry" Icon)" = "$app_id" ] || fail "the entry's Icon is not $app_id"
read -ra exec_line <<<"$(entry_value "$root$entry" Exec)"
[ "$(in_root sh -c "command -v ${exec_line[0]}")" = /usr/bin/devcollect ] ||
  fail "the entry's Exec does not start /usr/bin/devcollect"
in_root fc-list :lang=ko family | grep -q NanumGothic || fail "the Hangul font NanumGothic is not installed"

echo "== starting the installed program on a virtual screen"
install -d -m 700 "$root/tmp/runtime"
# The chroot shares the machine's network namespace, so the program reaches
# the virtual screen through its abstract socket.
(exec chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  XDG_RUNTIME_DIR=/tmp/runtime "${exec_line[@]}" >"$work/program.log" 2>&1) &
app=$!
window=$(wait_for_window Form1) || { cat "$work/program.log"; fail "the installed program showed no Form1"; }
window_matches_entry "$window" "$root$entry" || fail "the desktop cannot tie the window to its entry"
# Closed as a person closes it, once they have seen it.
sleep "$person_pause"
xdotool windowactivate --sync "$window" key alt+F4
status=0
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || { cat "$work/program.log"; fail "the installed program ended with status $status"; }

echo "== removing it"
apt_in_root remove devcollect >>"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; fail "apt-get remove"; }
if in_root dpkg-query -W -f='${db:Status-Abbrev}' devcollect 2>/dev/null | grep -qv '^un'; then
  fail "dpkg still knows devcollect after remove: $(in_root dpkg-query -W -f='${db:Status-Abbrev}' devcollect)"
fi
while read -r path; do
  [ -d "$root$path" ] || { [ ! -e "$root$path" ] && [ ! -L "$root$path" ]; } || fail "$path is still there after remove"
done <"$work/package-files"
left=$(in_root find / -xdev -path /var/log -prune -o -iname '*devcollect*' -print)
[ -z "$left" ] || fail "left behind after remove: $left"
apt_in_root autoremove --purge >>"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; fail "apt-get autoremove"; }
system_files >"$work/files-after"
diff "$work/files-before" "$work/files-after" >"$work/files.diff" ||
  { head -40 "$work/files.diff"; fail "the system differs from before the install (< before, > after)"; }

unmount_all
remove_root "$root" || fail "could not remove the root"
echo "clean-system test: ok ($SECONDS s)"
