#pragma once

#include <QLabel>

namespace results {

// A one-line label for texts of any length (an examinee's name may be an address line pasted
// whole): it asks for no more width than a few characters, shows what fits with "…" in the
// middle, and gives the whole text as its tooltip when it is cut.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as it is painted at the present width.
    QString ShownText() const;
    bool IsElided() const { return ShownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace results
