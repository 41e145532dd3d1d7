#pragma once

// The three screens of the main window as data: every fixed element with its kind, parent,
// place, text, font, colour and state at creation, in the order of creation. The builder makes
// one widget per row and names it after the row; the window and its tests find them by name.

#include <QRect>
#include <span>

#include "fonts.h"

class QWidget;

namespace station {

enum class ElementKind {
    Screen,          // a panel filling the window's client area
    Panel,           // a panel without bevel, border or caption
    GroupBox,
    Edit,            // a single-line edit field
    GlyphButton,     // a push button with a two-part glyph left of its caption
    PushButton,
    SpeedButton,     // a decorative speed button: no group, no handler
    Picture,         // stretched to the element and centred
    OwnSizePicture,  // at its own size; the row's width and height are those of the picture
    Memo,            // read-only multi-line text with a vertical scroll bar
    StatusBar,       // three text panels along the bottom edge of its screen
};

// What a row needs beyond the common columns.
enum class Detail { None, Masked, EnterGlyph, ExitGlyph, ArrowKeys, InstructionText, StatusPanels };

struct ElementRow {
    const char* name;
    ElementKind kind;
    const char* parent;  // "Form1": the main window itself
    QRect place;         // relative to the parent's client area
    const char* text;    // UTF-8
    Face face;
    int pixels;          // character height; 0: the parent's font
    bool bold;
    const char* colour;  // "#RRGGBB" of the element's own text; nullptr: the system's
    bool hidden;         // hidden at creation
    Detail detail = Detail::None;
    int spacing = 0;     // glyph buttons: pixels between glyph and caption
};

// Every fixed element of the main window, screens first in the order that stacks the sign-in
// screen on top.
std::span<const ElementRow> ScreenLayout();

inline constexpr int StatusBarHeight = 24;

// Builds the rows on `form`; the test screen's status bar follows the window's width.
void BuildScreens(QWidget& form);

// The row of that name, and one widget made after a row on `parent`, unnamed: a copy of that
// element (the closing screen is drawn beforehand on such copies).
const ElementRow& LayoutRow(const char* name);
QWidget* BuildRow(const ElementRow& row, QWidget* parent);

}  // namespace station
