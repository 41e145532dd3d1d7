#include "windowmenu.h"

#include <QAction>
#include <QWidget>

namespace station {

WindowMenu::WindowMenu(QWidget& window, std::function<void(std::uint32_t)> onCommand)
    : m_window(window), m_onCommand(std::move(onCommand)), m_menu(&window) {
    m_menu.setObjectName(QStringLiteral("WindowMenu"));
}

std::uintptr_t WindowMenu::NativeWindowHandle() { return static_cast<std::uintptr_t>(m_window.winId()); }

void WindowMenu::AddWindowMenuCommand(std::uint32_t id, const std::string& text) {
    if (!m_menu.actions().isEmpty()) m_menu.addSeparator();
    QAction* command = m_menu.addAction(QString::fromStdString(text));
    command->setObjectName(QStringLiteral("WindowMenuCommand%1").arg(id));
    QObject::connect(command, &QAction::triggered, &m_menu, [this, id] { m_onCommand(id); });
}

bool WindowMenu::RightClick(const QPoint& globalPos, Qt::KeyboardModifiers modifiers, bool examineeAway) {
    if (m_menu.actions().isEmpty()) return false;
    if (!examineeAway && !(modifiers & Qt::ControlModifier)) return false;
    m_menu.popup(globalPos);
    return true;
}

}  // namespace station
