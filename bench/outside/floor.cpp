// The floor the station is measured against: the least a Qt Widgets program shows, built with
// the same compiler and flags. One maximized label whose text changes with every key, so that a
// key has pixels to change.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

class FloorLabel final : public QLabel {
public:
    FloorLabel() {
        setAlignment(Qt::AlignCenter);
        setText(QStringLiteral("Floor"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        setText(QStringLiteral("Key %1").arg(++m_keys));
        event->accept();
    }

private:
    int m_keys = 0;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FloorLabel label;
    label.showMaximized();
    return QApplication::exec();
}
