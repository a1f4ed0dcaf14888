// The satellite chart's drawn elements as plain values the program sets and reads back.
#pragma once

#include <cstdint>

namespace qtx {

inline constexpr int kBarCount = 32;
inline constexpr int kGridLevels = 5;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A filled rectangle; geometry in twips, kept in single precision like the toolkit's shapes.
struct RectShape {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  Rgb fill;
  Rgb border;
  bool visible = false;
};

struct LineShape {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
  Rgb color;
  bool visible = false;
};

}  // namespace qtx
