// The results window as the program opens it (orvid-figure --results, through the command line's
// table of modes), with a reader of its standard input that tells what Qt shows, one answer line
// per command line, for the Windows test of Qt's own texts (windows_results_texts.sh):
//   window   the active window's title, or "none"
//   focus    the global centre of the widget with the keyboard focus: "X Y", or "none"
//   popup    the items of the open popup menu without their mnemonics and shortcuts, joined by
//            "|", or "none"
//   box      a question box with Qt's standard buttons Yes, No and Cancel over the window: their
//            texts joined by "|" (the box is closed again)
//   quit     the end of the window
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "station/commandline/commandline.h"

namespace {

void Answer(const QString& text) { std::cout << text.toStdString() << std::endl; }

// "&Копировать\tCtrl+C" as the menu shows it: "Копировать".
QString Shown(QString text) {
    text = text.section(u'\t', 0, 0);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

void Handle(const std::string& command) {
    if (command == "window") {
        const QWidget* w = QApplication::activeWindow();
        Answer(w ? w->windowTitle() : QStringLiteral("none"));
    } else if (command == "focus") {
        const QWidget* f = QApplication::focusWidget();
        if (!f) return Answer(QStringLiteral("none"));
        const QPoint centre = f->mapToGlobal(f->rect().center());
        Answer(QStringLiteral("%1 %2").arg(centre.x()).arg(centre.y()));
    } else if (command == "popup") {
        const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return Answer(QStringLiteral("none"));
        QStringList items;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator()) items << Shown(a->text());
        Answer(items.join(u'|'));
    } else if (command == "box") {
        QMessageBox box(QMessageBox::Question, QStringLiteral("ORVID-Figure"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QApplication::activeWindow());
        box.show();
        QStringList texts;
        for (const QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            texts << Shown(box.button(b)->text());
        box.close();
        Answer(texts.join(u'|'));
    } else if (command == "quit") {
        Answer(QStringLiteral("ok"));
        QApplication::quit();
    } else {
        Answer(QStringLiteral("unknown command"));
    }
}

// Started with the application: the commands are read on a thread of their own and handled on
// the window's thread, between its events.
void ReadCommands() {
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            QMetaObject::invokeMethod(qApp, [line] { Handle(line); }, Qt::QueuedConnection);
        }
    }).detach();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(ReadCommands)

int main(int argc, char* argv[]) {
    const std::optional<int> code = station::RunCommandLine(argc, argv);
    return code.value_or(2);
}
