#include <gtest/gtest.h>

#include "exam/selector.h"

namespace {

using exam::Element;
using exam::SelectorBoard;
using exam::SpeedButton;

struct Row {
    SelectorBoard board;
    std::vector<SpeedButton*> buttons;
    int clicks = 0;
    Row(int count, int group, bool allowAllUp, Element parent = Element::gbAnswerNum) {
        for (int i = 0; i < count; ++i) Add(group, allowAllUp, parent);
    }
    SpeedButton* Add(int group, bool allowAllUp, Element parent) {
        SpeedButton& b =
            board.Create({std::to_string(buttons.size() + 1), parent}, group, allowAllUp);
        b.OnClick = [this] { ++clicks; };
        buttons.push_back(&b);
        return &b;
    }
    std::vector<bool> Down() const {
        std::vector<bool> d;
        for (auto* b : buttons) d.push_back(b->Down());
        return d;
    }
};

TEST(SelectorButtons, PressingOneReleasesThePressedOneOfItsGroup) {
    Row row(3, 1, false);
    row.buttons[0]->SetDown(true);
    row.buttons[2]->SetDown(true);
    EXPECT_EQ(row.Down(), (std::vector<bool>{false, false, true}));
}

TEST(SelectorButtons, PressedButtonStaysWhileTheGroupDoesNotAllowAllUp) {
    Row row(3, 1, false);
    row.buttons[1]->SetDown(true);
    row.buttons[1]->SetDown(false);
    EXPECT_TRUE(row.buttons[1]->Down());
    row.buttons[1]->Click();
    EXPECT_TRUE(row.buttons[1]->Down());
    EXPECT_EQ(row.clicks, 1) << "the handler runs although nothing changed";
}

TEST(SelectorButtons, AllowAllUpBelongsToTheWholeGroup) {
    Row row(5, 1, false);
    row.buttons[3]->SetDown(true);
    row.buttons[0]->SetAllowAllUp(true);
    for (auto* b : row.buttons) EXPECT_TRUE(b->AllowAllUp());
    row.buttons[3]->SetDown(false);
    EXPECT_FALSE(row.buttons[3]->Down());
    row.buttons[2]->SetDown(true);
    row.buttons[4]->SetAllowAllUp(false);
    for (auto* b : row.buttons) EXPECT_FALSE(b->AllowAllUp());
    row.buttons[2]->SetDown(false);
    EXPECT_TRUE(row.buttons[2]->Down());
}

TEST(SelectorButtons, ClickOnPressedButtonOfAllowAllUpGroupReleasesIt) {
    Row row(3, 2, true);
    row.buttons[0]->Click();
    EXPECT_EQ(row.Down(), (std::vector<bool>{true, false, false}));
    row.buttons[0]->Click();
    EXPECT_EQ(row.Down(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(row.clicks, 2);
}

TEST(SelectorButtons, ButtonOutsideAGroupIsNeverPressed) {
    Row row(1, 0, false);
    row.buttons[0]->SetDown(true);
    EXPECT_FALSE(row.buttons[0]->Down());
    row.buttons[0]->Click();
    EXPECT_FALSE(row.buttons[0]->Down());
    EXPECT_EQ(row.clicks, 1);
}

TEST(SelectorButtons, GroupsAreSeparatedByNumberAndParent) {
    Row row(0, 0, false);
    SpeedButton* a = row.Add(1, false, Element::gbAnswerNum);
    SpeedButton* b = row.Add(2, false, Element::gbAnswerNum);  // other number
    SpeedButton* c = row.Add(1, false, Element::gbActions);    // other parent
    a->SetDown(true);
    b->SetDown(true);
    c->SetDown(true);
    EXPECT_TRUE(a->Down() && b->Down() && c->Down());
    row.Add(1, false, Element::gbAnswerNum)->SetDown(true);
    EXPECT_FALSE(a->Down());
    EXPECT_TRUE(b->Down() && c->Down());
}

TEST(SelectorButtons, ListenerHearsEveryChange) {
    struct Counter : SelectorBoard::Listener {
        int created = 0, changed = 0;
        void ButtonCreated(SpeedButton&) override { ++created; }
        void ButtonChanged(SpeedButton&) override { ++changed; }
    } counter;
    SelectorBoard board;
    board.SetListener(&counter);
    SpeedButton& a = board.Create({"1", Element::gbActions}, 2, true);
    SpeedButton& b = board.Create({"2", Element::gbActions}, 2, true);
    a.SetDown(true);
    b.SetDown(true);  // b pressed, a released: two changes
    b.SetFontColour(exam::Red);
    b.SetFontColour(exam::Red);  // no change
    EXPECT_EQ(counter.created, 2);
    EXPECT_EQ(counter.changed, 4);
}

}  // namespace
