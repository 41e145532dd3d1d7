#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace station {

// The faces the window was designed with; each is drawn with a face installed on this system.
enum class Face { MsSansSerif, Arial, TimesNewRoman, CourierNew, System };

QString FamilyOf(Face face);
QFont DesignFont(Face face, int pixelSize, bool bold = false);
// Character height in pixels of a point size at 96 pixels per inch.
int PixelsOfPoints(int points);

// The colour of an element's own text: captions, labels and button texts.
void SetTextColour(QWidget* widget, const QColor& colour);

}  // namespace station
