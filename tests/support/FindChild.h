#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qo::test
{

// The first component of class View below parent, depth first; null when there is none.
template <typename View>
View* findChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* view = dynamic_cast<View*>(child))
            return view;
        if (auto* deeper = findChild<View>(*child))
            return deeper;
    }
    return nullptr;
}

} // namespace qo::test
