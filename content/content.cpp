#include "content/content.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <string>

namespace content {

namespace {

QByteArray ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

[[noreturn]] void Damaged(const std::string& why) {
    throw exam::ToolkitError("GIF picture is damaged: " + why);
}

// Walks the block structure of a GIF stream from the header to the trailer, so that a cut-off or
// garbled stream is refused as a whole instead of showing a part of a picture.
void CheckGifStructure(const QByteArray& data) {
    const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype n = data.size();
    if (n < 6 || (data.left(6) != "GIF87a" && data.left(6) != "GIF89a"))
        throw exam::ToolkitError("Picture data is not a GIF picture");
    if (n < 13)
        Damaged("the screen descriptor is missing");
    const int width = b[6] | b[7] << 8, height = b[8] | b[9] << 8;
    if (width == 0 || height == 0)
        Damaged("the picture has no size");
    qsizetype at = 13;
    if (b[10] & 0x80)
        at += 3 * (qsizetype{1} << ((b[10] & 7) + 1));
    auto skipSubBlocks = [&] {
        while (true) {
            if (at >= n)
                Damaged("the data ends inside a block");
            const int length = b[at++];
            if (length == 0)
                return;
            at += length;
        }
    };
    int images = 0;
    while (true) {
        if (at >= n)
            Damaged("the trailer is missing");
        const unsigned char kind = b[at++];
        if (kind == 0x3B)
            break;
        if (kind == 0x21) {
            if (at >= n)
                Damaged("an extension is cut off");
            ++at;  // label
            skipSubBlocks();
        } else if (kind == 0x2C) {
            if (at + 9 > n)
                Damaged("an image descriptor is cut off");
            const int left = b[at] | b[at + 1] << 8, top = b[at + 2] | b[at + 3] << 8;
            const int w = b[at + 4] | b[at + 5] << 8, h = b[at + 6] | b[at + 7] << 8;
            const unsigned char flags = b[at + 8];
            at += 9;
            if (w == 0 || h == 0 || left + w > width || top + h > height)
                Damaged("an image lies outside the picture");
            if (flags & 0x80)
                at += 3 * (qsizetype{1} << ((flags & 7) + 1));
            if (at >= n)
                Damaged("an image has no data");
            const int codeSize = b[at++];
            if (codeSize < 2 || codeSize > 8)
                Damaged("an image has an invalid code size");
            skipSubBlocks();
            ++images;
        } else {
            Damaged("unknown block");
        }
    }
    if (images == 0)
        Damaged("it holds no image");
}

QImage ReadImage(const QString& path, const char* format) {
    QImageReader reader(path, format);
    QImage image = reader.read();
    if (image.isNull())
        throw exam::ToolkitError("Cannot read picture " + path.toStdString() + ": " + reader.errorString().toStdString());
    return image;
}

}  // namespace

PictureSlot SlotOfPicture(int number) {
    if (number >= 1 && number <= 20)
        return PictureSlot::Task;
    if (number >= 21 && number <= 30)
        return static_cast<PictureSlot>(static_cast<int>(PictureSlot::AnswerA) + (number - 21) % 5);
    return PictureSlot::None;
}

QImage DecodeGif(const QByteArray& data) {
    CheckGifStructure(data);
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QImage image = reader.read();
    if (image.isNull())
        throw exam::ToolkitError("GIF picture is damaged: " + reader.errorString().toStdString());
    return image;
}

LoadedPicture LoadPicture(int number) {
    const QByteArray data = ReadResource(QStringLiteral(":/content/pictures/%1.gif").arg(number, 2, 10, QLatin1Char('0')));
    if (data.isEmpty())
        throw exam::ToolkitError("Resource " + std::to_string(number) + " not found");
    return {SlotOfPicture(number), DecodeGif(data)};
}

QByteArray SoundData(std::string_view name) {
    QString upper;
    for (char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!allowed)
            return {};
        upper += QChar::fromLatin1(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    if (upper.isEmpty())
        return {};
    return ReadResource(QStringLiteral(":/content/sounds/%1.wav").arg(upper));
}

QImage ExampleTaskPicture(int i) {
    if (i < 1 || i > 4)
        return {};
    return DecodeGif(ReadResource(QStringLiteral(":/content/examples/task%1.gif").arg(i)));
}

QImage ExampleAnswerPicture(int i) {
    if (i < 1 || i > 5)
        return {};
    return DecodeGif(ReadResource(QStringLiteral(":/content/examples/answer%1.gif").arg(i)));
}

QImage ArrowKeysPicture() { return ReadImage(QStringLiteral(":/content/bitmaps/arrows.bmp"), "bmp"); }
QImage EnterGlyph() { return ReadImage(QStringLiteral(":/content/bitmaps/enter.bmp"), "bmp"); }
QImage ExitGlyph() { return ReadImage(QStringLiteral(":/content/bitmaps/exit.bmp"), "bmp"); }
QImage MainIcon() { return ReadImage(QStringLiteral(":/content/mainicon.ico"), "ico"); }
QImage AboutEmblem() { return ReadImage(QStringLiteral(":/content/bitmaps/about.bmp"), "bmp"); }

QPixmap GlyphPart(const QImage& glyph, bool disabled) {
    if (glyph.isNull())
        return {};
    const int side = glyph.height();
    const QRgb transparent = glyph.pixel(0, glyph.height() - 1);
    QImage part = glyph.copy(disabled ? side : 0, 0, side, side).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            if (part.pixel(x, y) == transparent)
                part.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    return QPixmap::fromImage(part);
}

}  // namespace content
