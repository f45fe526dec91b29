/*
 * Builds a whole PNG file in memory and writes it to disk in one go. The pixels become rows of
 * bytes, the rows are wrapped in an uncompressed zlib stream, and that stream goes into a chunk
 * with its length and checksum. The two public functions differ only in whether the alpha byte is
 * written.
 */
#include "PngFile.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "HostKit.h"
#include <mpsdk/host/HostError.h>

namespace module_host
{
namespace
{
uint32_t crc32(const std::string& bytes)
{
    // The table is built on the first call and kept. Each entry is the remainder of one byte value
    // after eight shifts, so the loop below takes a byte at a time instead of a bit.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> values{};
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    // PNG's CRC starts with all bits set and is inverted at the end; readers reject a chunk whose
    // sum leaves out either step.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::string& out, uint32_t value)
{
    // Highest byte first, as PNG and the Adler-32 trailer want it: 0x01020304 gives 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum covers the type and the data. type must
    // have at least four characters.
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out, crc32(typed));
}

// The zlib stream of raw: stored blocks of at most 65535 bytes, then the
// Adler-32 of raw.
std::string storedZlib(const std::string& raw)
{
    std::string out = "\x78\x01";
    size_t at = 0;
    // A stored block's length has 16 bits, hence the limit: 70000 bytes make a block of 65535 and
    // a final one of 4465. The do loop runs once even for empty input, because the stream needs a
    // block marked as last.
    do
    {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + length == raw.size();
        out.push_back(last ? 1 : 0);
        // The length goes low byte first, followed by its complement: 5 is written as 05 00 FA FF.
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>((~length >> 8) & 0xFF));
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (const char byte : raw)
    {
        // The cast matters where char is signed: bytes from 0x80 up would otherwise count as
        // negative and spoil the sum.
        a = (a + static_cast<unsigned char>(byte)) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(out, (b << 16) | a);
    return out;
}
} // namespace

namespace
{
// 8-bit RGB (3 bytes a pixel) or RGBA (4), from 0xAARRGGBB values.
void writePng(const std::string& utf8Path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
              bool withAlpha)
{
    // Thirteen bytes in the end: two sizes of four and five settings. The settings are built with
    // an explicit length because they contain zero bytes, at which a plain C string would stop.
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    // 8 bits, RGB or RGBA, deflate, no filter method, no interlace
    header += withAlpha ? std::string("\x08\x06\x00\x00\x00", 5) : std::string("\x08\x02\x00\x00\x00", 5);

    const size_t channels = withAlpha ? 4 : 3;
    std::string raw;
    // Each row has one filter byte before its pixels: 2 x 2 in RGB takes 2 * (1 + 3 * 2) = 14
    // bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + channels * static_cast<size_t>(width)));
    for (int32_t y = 0; y < height; ++y)
    {
        raw.push_back(0); // no filter
        for (int32_t x = 0; x < width; ++x)
        {
            // pixels must hold at least width x height values; the index is used as it is.
            const uint32_t pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            raw.push_back(static_cast<char>((pixel >> 16) & 0xFF));
            raw.push_back(static_cast<char>((pixel >> 8) & 0xFF));
            raw.push_back(static_cast<char>(pixel & 0xFF));
            if (withAlpha)
                raw.push_back(static_cast<char>((pixel >> 24) & 0xFF));
        }
    }

    std::string file = "\x89PNG\r\n\x1a\n";
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", storedZlib(raw));
    appendChunk(file, "IEND", "");

    // A path made from char8_t is read as UTF-8 on each platform; from plain char, Windows would
    // use its own code page.
    const std::u8string path(utf8Path.begin(), utf8Path.end());
    std::ofstream stream(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    stream.write(file.data(), static_cast<std::streamsize>(file.size()));
    stream.close();
    // One check is enough: a failed open or write leaves the stream in a failed state, and close
    // adds a failure to flush the last bytes.
    if (!stream)
        throw HostError("cannot write '" + utf8Path + "'");
}
} // namespace

void writeRgbPng(const std::string& utf8Path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    writePng(utf8Path, width, height, pixels, false);
}

void writeRgbaPng(const std::string& utf8Path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    writePng(utf8Path, width, height, pixels, true);
}
} // namespace module_host
