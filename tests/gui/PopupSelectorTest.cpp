/*
 * Drives a selector and its popup list with synthetic mouse and key events, against the "sync"
 * parameter of a real delay processor. A test makes a selector in the body, opens it, and then
 * works on the list, which becomes a child of the root and not of the selector. Results are read
 * from the parameter, the selector's index or the list's own state. A closed list leaves the root
 * at once but is deleted later, so tests pump the message loop after closing one.
 */
#include "gui/PopupSelector.h"

#include "plugins/qodelay/DelayTheme.h"
#include "plugins/qodelay/Processor.h"
#include "tests/gui/Pointer.h"

#include <gtest/gtest.h>

using qo::gui::PopupSelector;
using qo::test::Pointer;
using qo::test::pumpMessages;

namespace
{
// An editor's content root with a body under a 56-pixel header, as the shell lays them out.
class PopupSelectorTest : public testing::Test
{
protected:
    PopupSelectorTest()
    {
        // Marks the component that open lists are expected to become children of.
        root.getProperties().set("qoRoot", true);
        root.setBounds(0, 0, 640, 496);
        // The body starts 56 pixels down, so a selector at y 50 in the body is at y 106 in the
        // root, where list bounds are measured.
        body.setBounds(0, 56, 640, 396);
        root.addAndMakeVisible(body);
    }

    std::unique_ptr<PopupSelector> makeSelector(juce::Rectangle<int> bounds, const char* id = "sync")
    {
        // The caller owns the selector; the body only refers to it. Destroying the returned
        // pointer therefore also removes the selector from the body.
        auto selector = std::make_unique<PopupSelector>(processor.getStateManager(), id,
                                                        qo::plugins::qodelay::makeDelayTheme(), "tip");
        selector->setBounds(bounds);
        body.addAndMakeVisible(*selector);
        return selector;
    }

    static void open(PopupSelector& selector)
    {
        // This is a plain click, so on a selector that is already open it closes the list.
        Pointer(selector).click(selector.getLocalBounds().getCentre().toFloat());
    }

    juce::RangedAudioParameter& sync() { return *processor.getStateManager().getParameter("sync"); }
    // The parameter holds a normalised value from 0 to 1; the conversion turns it back into the
    // choice index.
    float syncIndex() { return sync().convertFrom0to1(sync().getValue()); }

    // Declared before the components, so it is destroyed after them; selectors are locals of the
    // tests and go earlier still.
    qo::plugins::qodelay::Processor processor;
    juce::Component root, body;
};
} // namespace

TEST_F(PopupSelectorTest, ListOpensBelowOrAboveAndStaysInsideTheRoot)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> selector; // in the body
        juce::Rectangle<int> list;     // in the root
    };
    // Thirteen rows of 24 pixels plus a margin of 8 above and below: 328.
    const int full = 24 * 13 + 16;
    // The list starts 12 pixels left of the selector, is 24 wider but at least 120, and keeps 4
    // pixels from the root's edges. In the first case the selector ends at 56 + 50 + 26 = 132, so
    // the list starts at 136. Near the bottom there is no room for 328 pixels, so the list ends at
    // 402, 4 above the selector's top at 406. At the right edge x is 640 - 4 - 120 = 516.
    for (const auto& c : {Case{"fits below", {100, 50, 80, 26}, {88, 136, 120, full}},
                          Case{"near the bottom", {300, 350, 86, 26}, {288, 402 - full, 120, full}},
                          Case{"left edge", {10, 50, 80, 26}, {4, 136, 120, full}},
                          Case{"right edge", {600, 50, 30, 26}, {516, 136, 120, full}},
                          Case{"wide selector", {100, 50, 150, 26}, {88, 136, 174, full}}})
    {
        auto selector = makeSelector(c.selector);
        open(*selector);
        auto* list = selector->getList();
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list->getParentComponent(), &root) << c.name;
        EXPECT_EQ(list->getBounds(), c.list) << c.name;
    }
}

TEST_F(PopupSelectorTest, TallListScrollsWithTheWheelAndOpensAroundTheCurrentChoice)
{
    // A root 200 high leaves 192 for the list after 4 pixels at each end, less than the 328 it
    // needs, so it has to scroll.
    root.setSize(640, 200);
    sync().setValueNotifyingHost(sync().convertTo0to1(6.0f));
    auto selector = makeSelector({100, 20, 80, 26});
    open(*selector);
    auto* list = selector->getList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getHeight(), 192);
    EXPECT_EQ(list->getMaxScroll(), 24 * 13 + 16 - 192);
    // Row 6 has its middle at 8 + 144 + 12 = 164; minus half the visible height, 96, that gives
    // 68, which centres the row.
    EXPECT_EQ(list->getScroll(), 6 * 24 - 96 + 20);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.5f;
    Pointer pointer(*list);
    list->mouseWheelMove(pointer.event({50.0f, 50.0f}, 1, false, false), wheel);
    // One unit of wheel movement is 72 pixels, three rows, so 0.5 scrolls up by 36.
    EXPECT_EQ(list->getScroll(), 68 - 36);
    // This would scroll down by 720 pixels; the position must stop at the maximum of 136.
    wheel.deltaY = -10.0f;
    list->mouseWheelMove(pointer.event({50.0f, 50.0f}, 1, false, false), wheel);
    EXPECT_EQ(list->getScroll(), list->getMaxScroll());
}

TEST_F(PopupSelectorTest, ReleaseOnARowPicksItAndTheMarginOnlyCloses)
{
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        float expected;
    };
    // Row 0 begins at y 8, so y 9 is just inside it and y 4 is still margin. The left margin case
    // is level with row 1, so only its x keeps it from picking. An expected 5 means unchanged.
    for (const auto& c :
         {Case{"row 3", {60.0f, 8.0f + 24.0f * 3.0f + 12.0f}, 3.0f}, Case{"row 0", {60.0f, 9.0f}, 0.0f},
          Case{"left margin", {3.0f, 44.0f}, 5.0f}, Case{"top margin", {60.0f, 4.0f}, 5.0f}})
    {
        // Set again for each case, since the row cases change the value.
        sync().setValueNotifyingHost(sync().convertTo0to1(5.0f));
        auto selector = makeSelector({100, 50, 80, 26});
        open(*selector);
        auto* list = selector->getList();
        ASSERT_NE(list, nullptr);
        Pointer(*list).click(c.at);
        EXPECT_FLOAT_EQ(syncIndex(), c.expected) << c.name;
        EXPECT_EQ(selector->getList(), nullptr) << c.name;
        // Out of the window at once, not only when the deferred deletion runs.
        EXPECT_EQ(root.getNumChildComponents(), 1) << c.name;
        // Lets the deferred deletion run before the next case opens another list.
        pumpMessages(20);
    }
}

TEST_F(PopupSelectorTest, SecondClickOnTheSelectorCloses)
{
    auto selector = makeSelector({100, 50, 80, 26});
    open(*selector);
    ASSERT_NE(selector->getList(), nullptr);
    open(*selector);
    EXPECT_EQ(selector->getList(), nullptr);
}

TEST_F(PopupSelectorTest, DeletingTheSelectorTakesItsOpenListAlong)
{
    auto selector = makeSelector({100, 50, 80, 26});
    open(*selector);
    // Becomes null when the list is deleted, which a raw pointer could not show. It is checked
    // before any pumping, so the deletion has to happen with the selector's own.
    juce::Component::SafePointer<juce::Component> list(selector->getList());
    selector.reset();
    EXPECT_EQ(list.getComponent(), nullptr);
    EXPECT_EQ(root.getNumChildComponents(), 1);
    pumpMessages(20);
}

TEST_F(PopupSelectorTest, HostAutomationAndDamagedValuesMoveTheShownChoice)
{
    auto selector = makeSelector({100, 50, 80, 26});
    sync().setValueNotifyingHost(sync().convertTo0to1(4.0f));
    pumpMessages(30);
    EXPECT_EQ(selector->getSelectedIndex(), 4);
    // Not a number is no valid position; the selector is expected to fall back to the parameter's
    // default.
    sync().setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    pumpMessages(30);
    EXPECT_EQ(selector->getSelectedIndex(), (int)sync().convertFrom0to1(sync().getDefaultValue()));
}

TEST_F(PopupSelectorTest, NonChoiceParameterGivesADisabledSelectorThatNeverOpens)
{
    for (const char* id : {"mix", "nope"})
    {
        auto selector = makeSelector({100, 50, 80, 26}, id);
        EXPECT_FALSE(selector->isEnabled()) << id;
        EXPECT_FALSE(selector->getProperties().contains("qoTooltip")) << id;
        // Called directly, because a disabled selector must refuse even when no click is involved.
        selector->openList();
        EXPECT_EQ(selector->getList(), nullptr) << id;
    }
}

TEST_F(PopupSelectorTest, KeysOpenTheListMoveInItPickAndEscapeWithoutAChange)
{
    using K = juce::KeyPress;
    auto selector = makeSelector({100, 50, 80, 26});
    EXPECT_TRUE(selector->getWantsKeyboardFocus());
    // Returning false leaves the key unhandled, so it can travel on. Down is refused here, yet
    // opens the list together with Alt below.
    for (const auto& key : {K(K::upKey), K(K::downKey), K(K::escapeKey), K('a')})
        EXPECT_FALSE(selector->keyPressed(key)) << "closed, " << key.getTextDescription() << " is the host's";
    ASSERT_EQ(selector->getList(), nullptr);

    for (const auto& opener :
         {K(K::spaceKey), K(K::returnKey), K(K::downKey, juce::ModifierKeys::altModifier, 0)})
    {
        ASSERT_TRUE(selector->keyPressed(opener)) << opener.getTextDescription();
        auto* list = selector->getList();
        ASSERT_NE(list, nullptr) << opener.getTextDescription();
        EXPECT_EQ(list->getHoverIndex(), 0) << "the list opens on the current choice";
        EXPECT_TRUE(list->keyPressed(K(K::downKey)));
        EXPECT_TRUE(list->keyPressed(K(K::downKey)));
        EXPECT_EQ(list->getHoverIndex(), 2);
        EXPECT_TRUE(list->keyPressed(K(K::escapeKey)));
        EXPECT_EQ(selector->getList(), nullptr);
        // The parameter stays at 0, which is also why each round finds the hover on row 0 again.
        EXPECT_EQ(syncIndex(), 0.0f) << "Escape changes nothing";
        pumpMessages(10);
    }

    selector->keyPressed(K(K::spaceKey));
    auto* list = selector->getList();
    ASSERT_NE(list, nullptr);
    list->keyPressed(K(K::endKey));
    list->keyPressed(K(K::upKey));
    // Read before Return closes the list. With 13 choices End goes to index 12 and Up to 11.
    const int row = list->getHoverIndex();
    EXPECT_EQ(row, selector->getChoices().size() - 2);
    EXPECT_TRUE(list->keyPressed(K(K::returnKey)));
    EXPECT_EQ(selector->getList(), nullptr);
    EXPECT_EQ(syncIndex(), (float)row);
    EXPECT_EQ(selector->getSelectedIndex(), row);
    pumpMessages(10);

    // A list the mouse opened answers the keys the selector holds.
    open(*selector);
    ASSERT_NE(selector->getList(), nullptr);
    // The key goes to the selector here, not to the list, and must still move the list's hover
    // from 11 to 10.
    EXPECT_TRUE(selector->keyPressed(K(K::upKey)));
    EXPECT_EQ(selector->getList()->getHoverIndex(), row - 1);
    EXPECT_TRUE(selector->keyPressed(K(K::escapeKey)));
    EXPECT_EQ(selector->getList(), nullptr);
    EXPECT_EQ(syncIndex(), (float)row);
    pumpMessages(10);
}
