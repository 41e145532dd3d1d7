#include "fonts.h"

#include <QPalette>
#include <QWidget>

namespace station {

QString FamilyOf(Face face) {
    switch (face) {
        case Face::Arial: return QStringLiteral("Liberation Sans");
        case Face::TimesNewRoman: return QStringLiteral("Liberation Serif");
        case Face::CourierNew: return QStringLiteral("Liberation Mono");
        // The small dialog face, and the bold digits of the selector buttons: two digits of the
        // task row fit into the 28 pixels of a button.
        case Face::MsSansSerif:
        case Face::System: return QStringLiteral("Liberation Sans");
    }
    return {};
}

QFont DesignFont(Face face, int pixelSize, bool bold) {
    QFont font(FamilyOf(face));
    font.setStyleHint(face == Face::CourierNew      ? QFont::Monospace
                      : face == Face::TimesNewRoman ? QFont::Serif
                                                    : QFont::SansSerif);
    if (face == Face::CourierNew) font.setFixedPitch(true);
    font.setPixelSize(pixelSize);
    // Whole-pixel advances as the design had them: 87 characters of the instruction fill one
    // line of its box and no more.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setBold(bold);
    return font;
}

int PixelsOfPoints(int points) { return (points * 96 + 36) / 72; }

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::Text, colour);
    }
    widget->setPalette(palette);
}

}  // namespace station
