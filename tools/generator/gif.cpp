/*
 * Encodes palette indices as a GIF in memory through giflib, which hands its output piece by piece
 * to WriteToBytes for appending to the result. EncodeGif checks the sizes, then sends the screen,
 * the image and its rows in that order, and throws when a step fails. The bytes are complete only
 * once the GIF is closed.
 */
#include <gif_lib.h>

#include <stdexcept>
#include <string>

#include "generator.h"

namespace generator {

namespace {

int WriteToBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

Bytes EncodeGif(int width, int height, const std::vector<Rgb>& palette, const std::vector<std::uint8_t>& indices) {
    // Finds the smallest depth that holds the palette: 256 entries give 8. Three entries give 2,
    // and the next check refuses them because 4 is not 3.
    int bits = 1;
    while ((1 << bits) < static_cast<int>(palette.size()))
        ++bits;
    if ((1 << bits) != static_cast<int>(palette.size()))
        throw std::invalid_argument("a GIF colour table has a power of two entries");
    if (indices.size() != static_cast<std::size_t>(width * height))
        throw std::invalid_argument("pixel count does not match the picture size");

    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
    if (!gif)
        throw std::runtime_error("giflib: " + std::string(GifErrorString(error)));
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> colours;
    for (const Rgb& c : palette)
        colours.push_back({c.r, c.g, c.b});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    bool ok = map && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<std::size_t>(x)] = indices[static_cast<std::size_t>(y * width + x)];
        ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    }
    GifFreeMapObject(map);
    int closeError = 0;
    // Closing is tested first so that it also happens, and releases the handle, when an earlier
    // step failed.
    if (EGifCloseFile(gif, &closeError) != GIF_OK || !ok)
        throw std::runtime_error("giflib could not write the picture");
    return out;
}

}  // namespace generator
