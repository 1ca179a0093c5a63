// What the floor clients (floor_x11, floor_wayland) draw, the same on both:
// a block of an effect's size that moves one step a refresh, as the marquee
// (one way, wrapping round from the left edge to the right) or as a puzzle
// slide (back and forth over the block's own width), on a black screen.
//
//   --block=WxH --step=N --shape=marquee|puzzle
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

struct FloorShape {
  int blockWidth = 553, blockHeight = 130, step = 1;
  bool marquee = true;

  // The block's place: x moves, y stays.
  int x = 0, y = 0, home = 0, direction = -1;

  bool Parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg.rfind("--block=", 0) == 0) {
        if (std::sscanf(arg.c_str() + 8, "%dx%d", &blockWidth, &blockHeight) != 2) return false;
      } else if (arg.rfind("--step=", 0) == 0) {
        step = std::atoi(arg.c_str() + 7);
      } else if (arg == "--shape=marquee" || arg == "--shape=puzzle") {
        marquee = arg == "--shape=marquee";
      } else {
        return false;
      }
    }
    return blockWidth > 0 && blockHeight > 0 && step > 0;
  }

  // The marquee from the right edge, at mid-height; the puzzle's tile in the
  // second cell of the second row, moving left first.
  void Start(int width, int height) {
    x = home = marquee ? width : blockWidth;
    y = marquee ? (height - blockHeight) / 2 : blockHeight;
  }

  // One step; the new x.
  int Advance(int width) {
    x += direction * step;
    if (marquee) {
      if (x < -blockWidth) x = width;
    } else if (x <= home - blockWidth || x >= home) {
      direction = -direction;
    }
    return x;
  }

  // The block's picture: a gradient, so that a misplaced copy shows.
  std::uint32_t Pixel(int px, int py) const {
    return static_cast<std::uint32_t>((px * 255 / blockWidth) << 16 | (py * 255 / blockHeight) << 8 | 0x80);
  }
};
