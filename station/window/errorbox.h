#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace station {

// The caption of the standard error box and the application's title.
inline constexpr const char* ApplicationTitle = "ORVID-Figure";

// Replaces the modal error box, so that tests see what would have been shown and never block.
// An empty hook brings the box back.
using ErrorBoxHook = std::function<void(const QString& text)>;
void SetErrorBoxHook(ErrorBoxHook hook);

// The application's standard error box: the error's text (a full stop appended where it is
// due), the title as caption, an error icon and OK.
void ShowErrorBox(QWidget* parent, const std::string& message);

// Runs one handler; an exception that leaves it ends it there and is shown in the error box.
// The effects of the handler's earlier steps remain and the application goes on.
void RunHandler(QWidget* parent, const std::function<void()>& handler);

}  // namespace station
