#pragma once

class QApplication;
class QImage;

namespace station {

// The application's title, the classic button-face look of the windows and the icon.
void PrepareApplication(QApplication& app);

// The icon of the station's windows, decoded once for all of them.
const QImage& StationIcon();

}  // namespace station
