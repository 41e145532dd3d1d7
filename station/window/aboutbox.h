#pragma once

#include <QDialog>

class QPushButton;

namespace station {

class TForm1;

// The About window "AboutBox": shown without modality by the About command, centred on the
// screen the first time and afterwards where it was left. Closing it only hides it; Enter
// presses OK, Esc does nothing.
class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(TForm1& form1);
    QPushButton* OkButton() const { return m_ok; }

    static constexpr int ClientWidth = 298;
    static constexpr int ClientHeight = 225;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TForm1& m_form1;
    QPushButton* m_ok = nullptr;
    bool m_placed = false;
};

}  // namespace station
