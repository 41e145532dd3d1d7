#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <array>

namespace exam {
class SpeedButton;
}

namespace station {

// A button drawn on its parent that never takes the keyboard focus and is drawn sunken while the
// mouse holds it. With a model (a selector button of the examination) it is also drawn sunken
// while the model is pressed, and its caption has the model's colour; without one it is a plain
// speed button whose look springs back.
class SpeedButtonWidget final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SpeedButtonWidget(QWidget* parent, exam::SpeedButton* model = nullptr);
    exam::SpeedButton* Model() const { return m_model; }
    bool Sunken() const;
    QColor CaptionColour() const;
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    exam::SpeedButton* m_model;
};

// A push button with a two-part glyph (normal and disabled) left of its caption, the two centred
// together with a fixed gap between them.
class GlyphButton final : public QPushButton {
    Q_OBJECT
public:
    GlyphButton(QWidget* parent, const QPixmap& normal, const QPixmap& disabled, int spacing);
    int Spacing() const { return m_spacing; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_disabled;
    int m_spacing;
};

// A read-only multi-line text kept as lines. Tab pressed inside it stays inside it.
class MemoWidget final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MemoWidget(QWidget* parent);
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void AddLine(const QString& line);
    void ClearLines();
    void SetCentred(bool centred);
    bool Centred() const;

protected:
    bool focusNextPrevChild(bool) override { return false; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_empty = true;
};

// A status bar of three sunken text panels with centred texts: 200 and 200 pixels wide, the last
// reaching the right end.
class StatusBarWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 3;
    explicit StatusBarWidget(QWidget* parent);
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString& text);
    QLabel* Panel(int panel) const { return m_panels.at(static_cast<std::size_t>(panel)); }
    static constexpr std::array<int, 2> FixedWidths{200, 200};

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<QLabel*, PanelCount> m_panels{};
};

// A bold label centred in a fixed box, with a shadow one pixel towards the lower right in the
// button-highlight colour.
class ShadowLabel final : public QWidget {
    Q_OBJECT
public:
    ShadowLabel(QWidget* parent, const QString& text);
    QString Text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// A panel with a raised inner and a lowered outer bevel.
class BevelPanel final : public QWidget {
    Q_OBJECT
public:
    explicit BevelPanel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace station
