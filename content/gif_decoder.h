#pragma once

#include <QByteArray>
#include <QImage>

namespace content {

// Decodes the first image of a GIF87a or GIF89a stream into an indexed image of the logical
// screen's size. The whole stream must be well formed, from the signature to the trailer;
// otherwise exam::ToolkitError says what is wrong and nothing is returned.
QImage DecodeGifStream(const QByteArray& data);

}  // namespace content
