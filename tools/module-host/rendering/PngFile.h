#pragma once

// Writes a picture as a PNG file without any library: 8-bit RGB, the image
// data in stored (uncompressed) deflate blocks. For screenshots of windows
// and pictures drawn with GDI+, where no PNG library is at hand.

#include <cstdint>
#include <string>
#include <vector>

namespace module_host
{
// pixels holds width x height values 0x00RRGGBB, row by row from the top.
// Throws HostError naming the file when it cannot be written whole.
void writeRgbPng(const std::string& utf8Path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);
// The same with each pixel's alpha: values 0xAARRGGBB, a straight alpha.
void writeRgbaPng(const std::string& utf8Path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);
} // namespace module_host
