#pragma once

// The content generator: draws every picture and synthesises both sounds of the station from
// the figure catalogue, as the bytes of the files that go into content/.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace generator {

using Bytes = std::vector<std::uint8_t>;
// Path relative to the content folder, and the file's bytes.
using Files = std::vector<std::pair<std::string, Bytes>>;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The test pictures 1..30 and the worked examples.
void AddPictures(Files& files);
// The arrow keys, the two button glyphs, the window icon and the About emblem.
void AddBitmaps(Files& files);
// ID_START and ID_FINISH.
void AddSounds(Files& files);

// A GIF89a with one full-screen image and a global colour table of 2..256 entries.
Bytes EncodeGif(int width, int height, const std::vector<Rgb>& palette, const std::vector<std::uint8_t>& indices);

inline Files GenerateAll() {
    Files files;
    AddPictures(files);
    AddBitmaps(files);
    AddSounds(files);
    return files;
}

}  // namespace generator
