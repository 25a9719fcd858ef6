#!/usr/bin/env bash
# Makes a small drive of one kind and mounts it, or unmounts it again, for
# the copy's tests on the drives stations have. Each drive is an image file
# (or, for sshfs, a folder served by an SFTP server) under WORK.
#
#   drive_image.sh mount KIND WORK MOUNTPOINT
#   drive_image.sh unmount WORK MOUNTPOINT
#
# KIND: ext4 xfs btrfs tmpfs overlay exfat fat32 ntfs ntfs_windows_names sshfs.
# Exits 77 with a message where this machine cannot make that drive (not
# root, no /dev/fuse, no loop devices, a tool missing), 1 on any other failure.
set -uo pipefail

skip() { echo "$*" >&2; exit 77; }
fail() { echo "$*" >&2; exit 1; }
need() { for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/setup installs it)"; done; }

action=${1:-}
case "$action" in
  mount) kind=$2 work=$3 dir=$4 ;;
  unmount) work=$2 dir=$3 ;;
  *) fail "usage: $0 mount KIND WORK MOUNTPOINT | unmount WORK MOUNTPOINT" ;;
esac
export PATH="$PATH:/usr/sbin:/sbin"

if [ "$action" = unmount ]; then
  for _ in 1 2 3 4 5; do
    mountpoint -q "$dir" || break
    umount "$dir" 2>/dev/null || fusermount -u "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null
    sleep 0.2
  done
  [ -f "$work/loop_device" ] && losetup -d "$(cat "$work/loop_device")" 2>/dev/null
  ! mountpoint -q "$dir" || fail "$dir is still mounted"
  exit 0
fi

[ "$(id -u)" -eq 0 ] || skip "mounting a drive image needs root"
mkdir -p "$work/probe" "$dir" || fail "cannot make $work or $dir"
mount -t tmpfs tmpfs "$work/probe" 2>/dev/null || skip "mounting is not allowed here"
umount "$work/probe"
rmdir "$work/probe"
image=$work/drive.img
fuse() { [ -c /dev/fuse ] || skip "/dev/fuse is missing: no FUSE drives here"; need "$@"; }
loop() { [ -e /dev/loop-control ] || skip "no loop devices here"; }
sized() { rm -f "$image" && truncate -s "$1" "$image" || fail "cannot make $image"; }
quiet() { "$@" >"$work/mkfs.log" 2>&1 || fail "$1 failed: $(cat "$work/mkfs.log")"; }

case "$kind" in
  ext4) loop; need mkfs.ext4; sized 160M; quiet mkfs.ext4 -q "$image"; mount -o loop "$image" "$dir" ;;
  xfs) loop; need mkfs.xfs; sized 320M; quiet mkfs.xfs -q "$image"; mount -o loop "$image" "$dir" ;;
  btrfs) loop; need mkfs.btrfs; sized 160M; quiet mkfs.btrfs -q "$image"; mount -o loop "$image" "$dir" ;;
  tmpfs) mount -t tmpfs -o size=160m tmpfs "$dir" ;;
  overlay)
    mkdir -p "$work/lower" "$work/upper" "$work/work"
    mount -t overlay overlay -o "lowerdir=$work/lower,upperdir=$work/upper,workdir=$work/work" "$dir" ;;
  exfat)
    # exfat-fuse wants a block device, as a USB stick is.
    fuse mount.exfat-fuse mkfs.exfat losetup; loop; sized 160M; quiet mkfs.exfat "$image"
    device=$(losetup -f --show "$image") || fail "no free loop device"
    echo "$device" >"$work/loop_device"
    quiet mount.exfat-fuse "$device" "$dir" ;;
  fat32) fuse fusefat mkfs.vfat; sized 160M; quiet mkfs.vfat -F 32 "$image"; quiet fusefat -o rw+ "$image" "$dir" ;;
  ntfs) fuse ntfs-3g mkfs.ntfs; sized 160M; quiet mkfs.ntfs -F -Q "$image"; ntfs-3g "$image" "$dir" ;;
  ntfs_windows_names)
    fuse ntfs-3g mkfs.ntfs; sized 160M; quiet mkfs.ntfs -F -Q "$image"; ntfs-3g -o windows_names "$image" "$dir" ;;
  sshfs)
    # The SFTP server that an ssh login would start, run directly: the same
    # network drive as sshfs to a server, with no daemon to install or start.
    fuse sshfs
    server=/usr/lib/openssh/sftp-server
    [ -x "$server" ] || skip "$server is missing (scripts/setup installs openssh-sftp-server)"
    mkdir -p "$work/served"
    printf '#!/bin/sh\nexec %s\n' "$server" >"$work/ssh"
    chmod +x "$work/ssh"
    quiet sshfs -o ssh_command="$work/ssh" "localhost:$work/served" "$dir" ;;
  *) fail "unknown drive kind $kind" ;;
esac
status=$?
if [ $status -ne 0 ]; then
  case "$kind" in
    ext4 | xfs | btrfs | overlay) grep -qw "$kind" /proc/filesystems || skip "this kernel has no $kind driver" ;;
  esac
  fail "mounting $kind on $dir failed"
fi
mountpoint -q "$dir" || fail "$dir is not mounted after mounting $kind"
