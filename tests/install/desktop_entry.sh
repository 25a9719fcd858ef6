# Reading a desktop entry as the desktop does, for the install tests. Source it.

# Prints the value of KEY in the entry FILE (empty when the key is missing).
entry_value() { sed -n "s/^$2=//p" "$1"; }

# Succeeds when the window's class (the second string of WM_CLASS) is the
# entry's StartupWMClass, which is how the desktop ties a window to its entry;
# otherwise says what differs and fails.
window_matches_entry() {  # WINDOW FILE
  local class wanted
  class=$(xprop -id "$1" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
  wanted=$(entry_value "$2" StartupWMClass)
  [ "$class" = "$wanted" ] && return 0
  echo "the window's class \"$class\" is not the entry's StartupWMClass \"$wanted\"" >&2
  return 1
}
