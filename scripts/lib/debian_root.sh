# Helpers for making and tearing down a minimal Debian root from this
# machine's own apt sources; sourced by scripts/test-in-chroot and the
# package's clean-system test.

# The codename of a Debian release given as a codename or a number
# (12 bookworm, 13 trixie); an unknown name is printed as it was given.
release_codename() {
  case $1 in
    12) echo bookworm ;;
    13) echo trixie ;;
    *) echo "$1" ;;
  esac
}

# The codename of the Debian release this machine runs.
machine_release() {
  (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# debian_sources FROM TO: this machine's apt entries for the release FROM (its
# suites FROM, FROM-updates, FROM-security...), read from sources.list and
# sources.list.d in either format, written as deb822 stanzas for the release
# TO. Entries of other suites (another vendor's, say) are left out.
debian_sources() {
  local from=$1 to=$2 file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ ! -f "$file" ] || awk -v from="$from" -v to="$to" '
      $1 == "deb" {
        signed = ""; i = 2
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) {
            if (match($i, /signed-by=[^] ]+/)) signed = substr($i, RSTART + 10, RLENGTH - 10)
            if ($i ~ /\]$/) break
          }
          i++
        }
        uri = $i; suite = $(i + 1); components = ""
        for (j = i + 2; j <= NF; j++) components = components " " $j
        if (suite != from && index(suite, from "-") != 1) next
        print "Types: deb"; print "URIs: " uri; print "Suites: " to substr(suite, length(from) + 1)
        print "Components:" components
        if (signed != "") print "Signed-By: " signed
        print ""
      }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ ! -f "$file" ] || awk -v from="$from" -v to="$to" 'BEGIN { RS = ""; FS = "\n" }
      { deb = 0; on = 1; suites = ""; rest = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          n = split($i, f, /[ \t]+/)
          if (f[1] == "Types:") { for (j = 2; j <= n; j++) deb = deb || f[j] == "deb"; continue }
          if (f[1] == "Enabled:" && f[2] == "no") on = 0
          if (f[1] == "Suites:") {
            for (j = 2; j <= n; j++)
              if (f[j] == from || index(f[j], from "-") == 1) suites = suites " " to substr(f[j], length(from) + 1)
            continue
          }
          rest = rest $i "\n"
        }
        if (deb && on && suites != "") printf "Types: deb\nSuites:%s\n%s\n", suites, rest }' "$file"
  done
}

# debian_mirrors RELEASE: the URIs of this machine's apt entries for the suite
# RELEASE itself (not its -updates or -security), one a line.
debian_mirrors() {
  debian_sources "$1" "$1" | awk -v release="$1" 'BEGIN { RS = ""; FS = "\n" }
    { uri = ""; found = 0
      for (i = 1; i <= NF; i++) {
        n = split($i, f, /[ \t]+/)
        if (f[1] == "URIs:") uri = f[2]
        if (f[1] == "Suites:") for (j = 2; j <= n; j++) found = found || f[j] == release
      }
      if (found && uri != "") print uri }'
}

# The archive settings of this machine's apt, for a root's apt.conf.d (an
# archive snapshot may carry Release files past their Valid-Until date).
apt_archive_settings() {
  apt-config dump | grep -E '^Acquire::Check-(Valid-Until|Date) ' || true
}

# True when something is mounted at DIR or below it.
mounted_below() {
  awk -v dir="$1" '$2 == dir || index($2, dir "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts
}

# release_root DIR: ends every process whose root is DIR or lies below it (the
# programs a test left running, a root made inside the root), then unmounts
# everything mounted below DIR, deepest first. Runs on every exit, so it must
# not stop half-way.
release_root() {
  local dir=$1 proc proc_root mount
  for proc in /proc/[0-9]*; do
    proc_root=$(readlink "$proc/root" 2>/dev/null) || continue
    if [ "$proc_root" = "$dir" ] || [ "${proc_root#"$dir"/}" != "$proc_root" ]; then
      kill -9 "${proc#/proc/}" 2>/dev/null || true
    fi
  done
  awk -v dir="$dir" '$2 == dir || index($2, dir "/") == 1 { print $2 }' /proc/self/mounts | sort -r |
    while read -r mount; do
      umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    done
}

# remove_root DIR: deletes the root DIR, never through a mount (a root's /dev
# is the machine's own); fails when something is still mounted there.
remove_root() {
  if mounted_below "$1"; then
    echo "something is still mounted below $1; unmount it by hand" >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}
