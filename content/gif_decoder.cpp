#include "content/gif_decoder.h"

#include <QList>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "exam/ports.h"

namespace content {

namespace {

[[noreturn]] void Damaged(const std::string& why) {
    throw exam::ToolkitError("GIF picture is damaged: " + why);
}

class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_b(reinterpret_cast<const unsigned char*>(data.constData())), m_n(data.size()) {}

    bool AtEnd() const { return m_at >= m_n; }
    int Byte(const char* what) {
        if (m_at >= m_n)
            Damaged(what);
        return m_b[m_at++];
    }
    int Word(const char* what) {
        const int low = Byte(what);
        return low | Byte(what) << 8;
    }
    void ColourTable(int flags, std::array<QRgb, 256>& table) {
        const int entries = 1 << ((flags & 7) + 1);
        if (m_at + 3 * entries > m_n)
            Damaged("a colour table is cut off");
        for (int i = 0; i < entries; ++i, m_at += 3)
            table[static_cast<std::size_t>(i)] = qRgb(m_b[m_at], m_b[m_at + 1], m_b[m_at + 2]);
    }
    // The data sub-blocks that follow, joined; `keep` false only walks over them.
    void SubBlocks(std::vector<unsigned char>* out) {
        while (true) {
            const int length = Byte("the data ends inside a block");
            if (length == 0)
                return;
            if (m_at + length > m_n)
                Damaged("the data ends inside a block");
            if (out)
                out->insert(out->end(), m_b + m_at, m_b + m_at + length);
            m_at += length;
        }
    }

private:
    const unsigned char* m_b;
    qsizetype m_n;
    qsizetype m_at = 0;
};

// Variable-length LZW as GIF uses it: codes of 3..12 bits, least significant bit first, a clear
// code and an end code above the roots. Writes at most `count` indices.
void Decompress(const std::vector<unsigned char>& data, int rootBits, std::vector<unsigned char>& out,
                std::size_t count) {
    const int clear = 1 << rootBits, end = clear + 1;
    std::array<std::uint16_t, 4096> prefix{};
    std::array<unsigned char, 4096> suffix{};
    std::array<unsigned char, 4097> stack{};
    for (int i = 0; i < clear; ++i)
        suffix[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    int codeBits = rootBits + 1, next = clear + 2, old = -1;
    unsigned char first = 0;
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t at = 0;
    out.resize(count);
    unsigned char* dst = out.data();
    unsigned char* const stop = dst + count;
    while (dst < stop) {
        while (held < codeBits && at < data.size()) {
            bits |= static_cast<std::uint32_t>(data[at++]) << held;
            held += 8;
        }
        if (held < codeBits)
            Damaged("the pixel data ends early");
        int code = static_cast<int>(bits & ((1u << codeBits) - 1));
        bits >>= codeBits;
        held -= codeBits;
        if (code == clear) {
            codeBits = rootBits + 1;
            next = clear + 2;
            old = -1;
            continue;
        }
        if (code == end)
            break;
        if (old < 0) {
            if (code >= clear)
                Damaged("the pixel data starts with an unknown code");
            *dst++ = static_cast<unsigned char>(code);
            old = code;
            first = static_cast<unsigned char>(code);
            continue;
        }
        const int incoming = code;
        std::size_t depth = 0;
        if (code > next || (code == next && next >= 4096))
            Damaged("the pixel data holds an unknown code");
        if (code == next) {
            stack[depth++] = first;
            code = old;
        }
        while (code > end) {
            stack[depth++] = suffix[static_cast<std::size_t>(code)];
            code = prefix[static_cast<std::size_t>(code)];
        }
        first = static_cast<unsigned char>(code);
        stack[depth++] = first;
        while (depth > 0 && dst < stop)
            *dst++ = stack[--depth];
        if (next < 4096) {
            prefix[static_cast<std::size_t>(next)] = static_cast<std::uint16_t>(old);
            suffix[static_cast<std::size_t>(next)] = first;
            ++next;
            if (next == (1 << codeBits) && codeBits < 12)
                ++codeBits;
        }
        old = incoming;
    }
    if (dst < stop)
        Damaged("the pixel data ends early");
}

}  // namespace

QImage DecodeGifStream(const QByteArray& data) {
    if (data.size() < 6 || (!data.startsWith("GIF87a") && !data.startsWith("GIF89a")))
        throw exam::ToolkitError("Picture data is not a GIF picture");
    Reader in(data);
    for (int i = 0; i < 6; ++i)
        in.Byte("");
    const int width = in.Word("the screen descriptor is missing");
    const int height = in.Word("the screen descriptor is missing");
    const int flags = in.Byte("the screen descriptor is missing");
    const int background = in.Byte("the screen descriptor is missing");
    in.Byte("the screen descriptor is missing");  // pixel aspect
    if (width == 0 || height == 0)
        Damaged("the picture has no size");
    // As large as Qt's image readers allow by default.
    if (static_cast<qint64>(width) * height > qint64{256} * 1024 * 1024)
        Damaged("the picture is too large");
    std::array<QRgb, 256> global{};
    global.fill(qRgb(0, 0, 0));
    if (flags & 0x80)
        in.ColourTable(flags, global);

    QImage image;
    // Kept between calls: a task change decodes six pictures, and fresh buffers cost more than
    // the decoding.
    thread_local std::vector<unsigned char> compressed, indices;
    while (true) {
        if (in.AtEnd())
            Damaged("the trailer is missing");
        const int kind = in.Byte("");
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            in.Byte("an extension is cut off");
            in.SubBlocks(nullptr);
            continue;
        }
        if (kind != 0x2C)
            Damaged("unknown block");
        const int left = in.Word("an image descriptor is cut off");
        const int top = in.Word("an image descriptor is cut off");
        const int w = in.Word("an image descriptor is cut off");
        const int h = in.Word("an image descriptor is cut off");
        const int imageFlags = in.Byte("an image descriptor is cut off");
        if (w == 0 || h == 0 || left + w > width || top + h > height)
            Damaged("an image lies outside the picture");
        std::array<QRgb, 256> local = global;
        if (imageFlags & 0x80)
            in.ColourTable(imageFlags, local);
        const int rootBits = in.Byte("an image has no data");
        if (rootBits < 2 || rootBits > 8)
            Damaged("an image has an invalid code size");
        const bool wanted = image.isNull();
        compressed.clear();
        in.SubBlocks(wanted ? &compressed : nullptr);
        if (!wanted)
            continue;  // only the first image is shown

        const auto count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        Decompress(compressed, rootBits, indices, count);
        // An indexed image keeps the picture as the file has it: one byte a pixel, the colour
        // table beside it.
        image = QImage(width, height, QImage::Format_Indexed8);
        if (image.isNull())
            throw exam::ToolkitError("Not enough memory for a picture of " + std::to_string(width) + " x " +
                                     std::to_string(height) + " pixels");
        QList<QRgb> table(local.begin(), local.end());
        const bool covers = left == 0 && top == 0 && w == width && h == height;
        if (!covers) {
            // The ground shows around a smaller image: give it its own entry.
            table.append((flags & 0x80) ? global[static_cast<std::size_t>(background)] : qRgb(0, 0, 0));
            image.fill(static_cast<uint>(table.size() - 1));
        }
        image.setColorTable(table);
        // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1.
        const int passStart[4] = {0, 4, 2, 1}, passStep[4] = {8, 8, 4, 2};
        int pass = 0, row = 0;
        for (int i = 0; i < h; ++i) {
            int y = i;
            if (imageFlags & 0x40) {
                while (row >= h) {
                    ++pass;
                    row = passStart[pass];
                }
                y = row;
                row += passStep[pass];
            }
            std::memcpy(image.scanLine(top + y) + left,
                        indices.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(w),
                        static_cast<std::size_t>(w));
        }
    }
    if (image.isNull())
        Damaged("it holds no image");
    return image;
}

}  // namespace content
