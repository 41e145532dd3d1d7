#include "errorbox.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>

#include "exam/format.h"

namespace station {

namespace {
ErrorBoxHook& Hook() {
    static ErrorBoxHook hook;
    return hook;
}
}  // namespace

void SetErrorBoxHook(ErrorBoxHook hook) { Hook() = std::move(hook); }

void ShowErrorBox(QWidget* parent, const std::string& message) {
    const QString text = QString::fromStdString(exam::ErrorBoxText(message));
    if (Hook()) {
        Hook()(text);
        return;
    }
    QMessageBox::critical(parent && parent->isVisible() ? parent : nullptr,
                          QString::fromLatin1(ApplicationTitle), text);
}

void RunHandler(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorBox(parent, e.what());
    } catch (...) {
        ShowErrorBox(parent, "Unknown error");
    }
}

}  // namespace station
