#pragma once
// Names as the copy's messages and windows show them. A Linux name may hold
// characters that a Windows name never does and that a window lays out as
// something else than a name: a line break, which lets a name begin a line of
// its own and pass for the message's text, or a direction control, which
// turns the text after it around (a name can then read as another name or
// another extension).

#include <string>
#include <string_view>

namespace devcollect::paths {

// `utf8` with every such character shown as '?', one '?' for each:
//   - the controls U+0000-U+001F, U+007F and U+0080-U+009F (line feed,
//     carriage return, tab, escape, U+0085 NEXT LINE ...);
//   - the line and paragraph separators U+2028 and U+2029;
//   - the bidirectional controls: the marks U+061C, U+200E and U+200F, the
//     embeddings and overrides U+202A-U+202E and the isolates U+2066-U+2069.
// These are every character that Qt's or Windows' line breaking takes for a
// forced break, and every one that sets the direction of the text. All other
// text, and bytes that are no well-formed UTF-8 (a window shows each as
// U+FFFD), stay as they are.
[[nodiscard]] std::string shownText(std::string_view utf8);

}  // namespace devcollect::paths
