#include "screenlayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstring>

#include "content/content.h"
#include "instruction.h"
#include "widgets.h"

namespace station {

namespace {

using K = ElementKind;
using F = Face;

constexpr const char* Maroon = "#800000";
constexpr const char* Red = "#FF0000";
constexpr const char* Blue = "#0000FF";
constexpr const char* Black = "#000000";

const ElementRow Rows[] = {
    // name, kind, parent, left/top/width/height, text, face, pixels, bold, colour, hidden
    {"paTest", K::Screen, "Form1", {}, "", F::MsSansSerif, 0, false, nullptr, false},
    {"gbTask", K::GroupBox, "paTest", {381, 12, 280, 245}, "  Задание  1  ", F::Arial, 16, true, Maroon, false},
    {"ImageTask", K::Picture, "gbTask", {14, 20, 253, 213}, "", F::Arial, 0, false, nullptr, false},
    {"gbAnswer", K::GroupBox, "paTest", {8, 284, 1008, 213}, "  Варианты ответов  ", F::Arial, 16, true, Maroon, false},
    {"ImageAnswerA", K::Picture, "gbAnswer", {8, 31, 189, 159}, "", F::Arial, 0, false, nullptr, false},
    {"ImageAnswerB", K::Picture, "gbAnswer", {208, 31, 189, 159}, "", F::Arial, 0, false, nullptr, false},
    {"ImageAnswerC", K::Picture, "gbAnswer", {408, 31, 189, 159}, "", F::Arial, 0, false, nullptr, false},
    {"ImageAnswerD", K::Picture, "gbAnswer", {608, 31, 189, 159}, "", F::Arial, 0, false, nullptr, false},
    {"ImageAnswerE", K::Picture, "gbAnswer", {808, 31, 189, 159}, "", F::Arial, 0, false, nullptr, false},
    {"gbAnswerNum", K::GroupBox, "paTest", {8, 520, 1008, 75}, "Выбор ответа", F::Arial, 16, true, Maroon, false},
    {"gbActions", K::GroupBox, "paTest", {152, 608, 673, 81}, "Выбор задания", F::Arial, 16, true, Maroon, false},
    {"sbEnterTask", K::SpeedButton, "paTest", {845, 666, 160, 30}, "Enter - Переход", F::TimesNewRoman, 19, true, Maroon, false},
    {"Image1", K::OwnSizePicture, "paTest", {464, 693, 48, 22}, "", F::Arial, 0, false, nullptr, false, Detail::ArrowKeys},
    {"StatusBar1", K::StatusBar, "paTest", {0, 717, 1026, StatusBarHeight}, "", F::MsSansSerif, 12, false, nullptr, false, Detail::StatusPanels},

    {"paInstr", K::Screen, "Form1", {}, "", F::MsSansSerif, 0, false, nullptr, false},
    {"gbInstr", K::GroupBox, "paInstr", {8, 2, 1008, 297}, " Инструкция ", F::Arial, 19, false, Maroon, false},
    {"mInstruction", K::Memo, "gbInstr", {8, 24, 990, 265}, "", F::CourierNew, 19, false, Black, false, Detail::InstructionText},
    {"paExample", K::Panel, "paInstr", {0, 304, 1025, 442}, "", F::MsSansSerif, 0, false, nullptr, false},
    {"gbExampleTask", K::GroupBox, "paExample", {8, 0, 867, 169}, "  Варианты заданий  ", F::Arial, 16, true, Maroon, false},
    {"ImageExampleTask01", K::Picture, "gbExampleTask", {60, 20, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"ImageExampleTask02", K::Picture, "gbExampleTask", {260, 20, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"ImageExampleTask03", K::Picture, "gbExampleTask", {460, 20, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"ImageExampleTask04", K::Picture, "gbExampleTask", {660, 20, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"GroupBox2", K::GroupBox, "paExample", {8, 174, 867, 43}, "  Выбор задания  ", F::Arial, 16, true, Maroon, false},
    {"SpeedButton1", K::SpeedButton, "GroupBox2", {120, 20, 25, 17}, "1", F::MsSansSerif, 11, true, Red, false},
    {"SpeedButton2", K::SpeedButton, "GroupBox2", {320, 20, 25, 17}, "2", F::MsSansSerif, 11, true, Blue, false},
    {"SpeedButton3", K::SpeedButton, "GroupBox2", {520, 20, 25, 17}, "3", F::MsSansSerif, 11, true, Black, false},
    {"SpeedButton4", K::SpeedButton, "GroupBox2", {720, 20, 25, 17}, "4", F::MsSansSerif, 11, true, Black, false},
    {"GroupBox4", K::GroupBox, "paExample", {8, 222, 867, 169}, "  Варианты ответа  ", F::Arial, 16, true, Maroon, false},
    {"ImageExampleAnswerA", K::Picture, "GroupBox4", {24, 19, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"ImageExampleAnswerB", K::Picture, "GroupBox4", {192, 19, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"ImageExampleAnswerC", K::Picture, "GroupBox4", {360, 19, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"ImageExampleAnswerD", K::Picture, "GroupBox4", {528, 19, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"ImageExampleAnswerE", K::Picture, "GroupBox4", {696, 19, 146, 140}, "", F::Arial, 0, false, nullptr, false},
    {"GroupBox3", K::GroupBox, "paExample", {8, 396, 867, 43}, "  Выбор ответа  ", F::Arial, 16, true, Maroon, false},
    {"SpeedButton6", K::SpeedButton, "GroupBox3", {80, 20, 25, 17}, "1", F::MsSansSerif, 11, true, Red, false},
    {"SpeedButton7", K::SpeedButton, "GroupBox3", {248, 20, 25, 17}, "2", F::MsSansSerif, 11, true, Black, false},
    {"SpeedButton8", K::SpeedButton, "GroupBox3", {424, 20, 25, 17}, "3", F::MsSansSerif, 11, true, Black, false},
    {"SpeedButton9", K::SpeedButton, "GroupBox3", {592, 20, 25, 17}, "4", F::MsSansSerif, 11, true, Black, false},
    {"SpeedButton10", K::SpeedButton, "GroupBox3", {752, 20, 25, 17}, "5", F::MsSansSerif, 11, true, Black, false},
    {"bbTest", K::PushButton, "paExample", {893, 11, 113, 30}, "F1 - Тест", F::MsSansSerif, 16, true, nullptr, false},
    {"SpeedButton11", K::SpeedButton, "paExample", {885, 380, 130, 26}, "Enter - Переход", F::TimesNewRoman, 16, true, Maroon, false},
    {"Image2", K::OwnSizePicture, "paExample", {918, 414, 48, 22}, "", F::Arial, 0, false, nullptr, false, Detail::ArrowKeys},

    {"PaPassword", K::Screen, "Form1", {}, "", F::MsSansSerif, 0, false, nullptr, false},
    {"GroupBoxUser", K::GroupBox, "PaPassword", {303, 208, 338, 73}, "Введите имя пользователя", F::MsSansSerif, 16, false, Maroon, true},
    {"EditUser", K::Edit, "GroupBoxUser", {16, 28, 305, 28}, "", F::MsSansSerif, 16, false, Black, false},
    {"GroupBoxPasswrd", K::GroupBox, "PaPassword", {303, 296, 338, 73}, "Введите пароль", F::MsSansSerif, 16, false, Maroon, true},
    {"EditPassword", K::Edit, "GroupBoxPasswrd", {16, 28, 305, 28}, "", F::MsSansSerif, 16, false, Black, false, Detail::Masked},
    {"BtnEnter", K::GlyphButton, "PaPassword", {272, 408, 145, 33}, "Enter - Ввод", F::MsSansSerif, 16, false, nullptr, true, Detail::EnterGlyph, 12},
    {"BtnExit", K::GlyphButton, "PaPassword", {528, 408, 145, 33}, "Esc - Выход", F::MsSansSerif, 16, false, nullptr, true, Detail::ExitGlyph, 8},
};

QWidget* Make(const ElementRow& row, QWidget* parent) {
    const QString text = QString::fromUtf8(row.text);
    switch (row.kind) {
        case K::Screen: {
            auto* panel = new QWidget(parent);
            // A screen hides what lies behind it.
            panel->setAutoFillBackground(true);
            panel->setGeometry(parent->rect());
            return panel;
        }
        case K::Panel: return new QWidget(parent);
        case K::GroupBox: return new QGroupBox(text, parent);
        case K::Edit: {
            auto* edit = new QLineEdit(parent);
            if (row.detail == Detail::Masked) edit->setEchoMode(QLineEdit::Password);
            return edit;
        }
        case K::GlyphButton: {
            const QImage glyph = row.detail == Detail::EnterGlyph ? content::EnterGlyph() : content::ExitGlyph();
            auto* button = new GlyphButton(parent, content::GlyphPart(glyph, false), content::GlyphPart(glyph, true),
                                           row.spacing);
            button->setText(text);
            return button;
        }
        case K::PushButton: return new QPushButton(text, parent);
        case K::SpeedButton: {
            auto* button = new SpeedButtonWidget(parent);
            button->setText(text);
            return button;
        }
        case K::Picture: {
            auto* picture = new QLabel(parent);
            picture->setScaledContents(true);
            picture->setAlignment(Qt::AlignCenter);
            return picture;
        }
        case K::OwnSizePicture: {
            auto* picture = new QLabel(parent);
            picture->setPixmap(QPixmap::fromImage(content::ArrowKeysPicture()));
            return picture;
        }
        case K::Memo: {
            auto* memo = new MemoWidget(parent);
            QPalette palette = memo->palette();
            palette.setColor(QPalette::Base, Qt::white);
            memo->setPalette(palette);
            // Reachable by the mouse only: the focus order skips it.
            memo->setFocusPolicy(Qt::ClickFocus);
            memo->SetLines(InstructionLines());
            return memo;
        }
        case K::StatusBar: {
            auto* bar = new StatusBarWidget(parent);
            bar->SetPanelText(0, QString::fromUtf8("Номер задачи"));
            bar->SetPanelText(1, QString::fromUtf8("Ответ"));
            bar->SetPanelText(2, QString::fromUtf8("Инструкция"));
            return bar;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const ElementRow> ScreenLayout() { return Rows; }

const ElementRow& LayoutRow(const char* name) {
    for (const ElementRow& row : Rows)
        if (std::strcmp(row.name, name) == 0) return row;
    Q_ASSERT_X(false, "LayoutRow", name);
    return Rows[0];
}

QWidget* BuildRow(const ElementRow& row, QWidget* parent) {
    QWidget* widget = Make(row, parent);
    if (row.kind == K::OwnSizePicture)
        widget->setGeometry(QRect(row.place.topLeft(), content::ArrowKeysPicture().size()));
    else if (row.kind != K::Screen)
        widget->setGeometry(row.place);
    if (row.pixels > 0) widget->setFont(DesignFont(row.face, row.pixels, row.bold));
    if (row.colour) SetTextColour(widget, QColor(QString::fromLatin1(row.colour)));
    if (row.hidden) widget->hide();
    return widget;
}

void BuildScreens(QWidget& form) {
    for (const ElementRow& row : Rows) {
        const QString parentName = QString::fromLatin1(row.parent);
        QWidget* parent = parentName == form.objectName() ? &form : form.findChild<QWidget*>(parentName);
        Q_ASSERT(parent);
        BuildRow(row, parent)->setObjectName(QString::fromLatin1(row.name));
    }
}

}  // namespace station
