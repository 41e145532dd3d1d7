#include "content/content.h"

#include <QFile>
#include <QImageReader>
#include <optional>
#include <string>

namespace content {

namespace {

std::optional<QByteArray> ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QImage ReadImage(QIODevice* device, const QString& path, const char* format) {
    QImageReader reader(device, format);
    // The format is known: without this the reader would load and ask every image plugin
    // (a BMP loaded the GIF, ICO and JPEG plugins and libjpeg at start).
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        throw exam::ToolkitError("Cannot read picture " + path.toStdString() + ": " + reader.errorString().toStdString());
    return image;
}

QImage ReadImage(const QString& path, const char* format) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw exam::ToolkitError("Cannot read picture " + path.toStdString() + ": " + file.errorString().toStdString());
    return ReadImage(&file, path, format);
}

}  // namespace

PictureSlot SlotOfPicture(int number) {
    if (number >= 1 && number <= 20)
        return PictureSlot::Task;
    if (number >= 21 && number <= 30)
        return static_cast<PictureSlot>(static_cast<int>(PictureSlot::AnswerA) + (number - 21) % 5);
    return PictureSlot::None;
}

LoadedPicture LoadPicture(int number) {
    const QString path = QStringLiteral(":/content/pictures/%1.gif").arg(number, 2, 10, QLatin1Char('0'));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw exam::ToolkitError("Resource " + std::to_string(number) + " not found");
    return {SlotOfPicture(number), ReadImage(&file, path, "gif")};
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
    return ReadResource(QStringLiteral(":/content/sounds/%1.wav").arg(upper)).value_or(QByteArray());
}

QImage ExampleTaskPicture(int i) {
    if (i < 1 || i > 4)
        return {};
    return ReadImage(QStringLiteral(":/content/examples/task%1.gif").arg(i), "gif");
}

QImage ExampleAnswerPicture(int i) {
    if (i < 1 || i > 5)
        return {};
    return ReadImage(QStringLiteral(":/content/examples/answer%1.gif").arg(i), "gif");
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
