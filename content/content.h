#pragma once

// The station's embedded content: the 30 test pictures, the worked examples, the small bitmaps,
// the icon and the two sounds, all compiled into the program. Nothing is read from disk.
//
// The files in this folder are written by tools/content-gen from the figure description in
// tools/geometry; run the build target `regenerate-content` after changing that description.

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <string_view>

#include "exam/ports.h"

namespace content {

// Where a numbered picture goes on the test screen.
enum class PictureSlot { None, Task, AnswerA, AnswerB, AnswerC, AnswerD, AnswerE };

// 1..20 Task; 21 and 26 AnswerA ... 25 and 30 AnswerE; any other number None.
PictureSlot SlotOfPicture(int number);

struct LoadedPicture {
    PictureSlot slot;
    QImage image;
};

// Opens picture `number` first: a number without a picture (0, 31, ...) throws
// exam::ToolkitError("Resource <number> not found"). Then decodes it with Qt's GIF reader; a
// picture the reader cannot read throws exam::ToolkitError. Nothing changes on a throw: the caller
// puts the image in place only after this returns.
LoadedPicture LoadPicture(int number);

// The bytes of the WAV file of a sound, its name matched without regard to case ("ID_start"
// finds ID_START); empty when there is no such sound.
QByteArray SoundData(std::string_view name);

// The worked examples of the instruction screen, 562 x 539: tasks 1..4 and answers 1..5.
QImage ExampleTaskPicture(int i);
QImage ExampleAnswerPicture(int i);

// The left and right arrow keys, 48 x 22 (Image1 and Image2).
QImage ArrowKeysPicture();

// Glyphs of BtnEnter (green tick) and BtnExit (red tick): 36 x 18, the normal image on the left
// and the disabled one on the right. The colour of the lower-left pixel stands for transparent.
QImage EnterGlyph();
QImage ExitGlyph();
// One 18 x 18 half of a glyph with its transparent colour made transparent.
QPixmap GlyphPart(const QImage& glyph, bool disabled);

// The window icon MAINICON and the About window's emblem, 32 x 32 at 24 bits per pixel.
QImage MainIcon();
QImage AboutEmblem();

}  // namespace content
