// The window's designed dimensions, in twips as the layout gives them.
#pragma once

namespace qtx::dimensions {

inline constexpr int kWindowWidth = 7500;   // twips, borders and caption included
inline constexpr int kWindowHeight = 9000;
inline constexpr int kTextBoxMaxLength = 15;  // characters the user can type into a text box

}  // namespace qtx::dimensions
