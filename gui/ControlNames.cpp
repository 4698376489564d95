/*
 * Stores name keys as component properties and walks the component tree to turn them, and the help
 * keys, into translated titles and help texts.
 */
#include "gui/ControlNames.h"

#include "gui/TooltipLayer.h"

namespace qo::gui
{

namespace
{
const juce::Identifier nameKeyProperty("qoName");
} // namespace

void ControlNames::setNameKey(juce::Component& control, const juce::String& key)
{
    control.getProperties().set(nameKeyProperty, key);
}

juce::String ControlNames::getNameKey(const juce::Component& control)
{
    // A control without the property yields an empty string, which nameAll() takes as no name key.
    return control.getProperties()[nameKeyProperty].toString();
}

juce::String ControlNames::shortForm(const juce::String& helpText)
{
    // Text without a colon is returned whole, only trimmed.
    return helpText.upToFirstOccurrenceOf(":", false, false).trim();
}

void ControlNames::nameAll(juce::Component& top, i18n::Lang language)
{
    for (auto* child : top.getChildren())
    {
        const auto nameKey = getNameKey(*child);
        const auto helpKey = TooltipLayer::getHelpKey(*child);
        if (helpKey.isNotEmpty())
        {
            const auto help = i18n::tr(language, helpKey);
            child->setHelpText(help);
            child->setTitle(shortForm(help));
        }
        // Set after the help text's short form, so that a control's own name wins.
        if (nameKey.isNotEmpty())
            child->setTitle(i18n::tr(language, nameKey));
        nameAll(*child, language);
    }
}

} // namespace qo::gui
