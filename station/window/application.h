#pragma once

class QApplication;

namespace station {

// The application's title, the classic button-face look of the windows and the icon.
void PrepareApplication(QApplication& app);

}  // namespace station
