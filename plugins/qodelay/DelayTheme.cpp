/*
 * Fills a gui::Theme with the delay's colours, knob settings and shadows and returns it by value.
 * The order of the assignments matters: the soft and bright variants, chipText and the five drop
 * shadows are computed from colours set further up. Such a derived entry is a copy, so changing
 * its source later in the function would leave it as it was.
 */
#include "plugins/qodelay/DelayTheme.h"

namespace qo::plugins::qodelay
{

gui::Theme makeDelayTheme()
{
    gui::Theme t;
    t.bg0 = juce::Colour(0xFFB9E3D4);
    t.bg1 = juce::Colour(0xFFC0E6D8);
    t.panel = juce::Colour(0xFFC9EADE);
    t.panelStroke = juce::Colour(0xFF9BCCBA);
    t.tone0 = juce::Colour(0xFFE8F6F1);
    t.tone1 = juce::Colour(0xFF9AD3BF);
    t.tone2 = juce::Colour(0xFFA3D8C5);
    t.tone3 = juce::Colour(0xFFFFFFFF);
    t.tone4 = juce::Colour(0xFFD2EAE2);
    t.tone5 = juce::Colour(0xFF6BA691);
    t.control = juce::Colour(0xFFF4FBF8);
    t.controlStroke = juce::Colour(0xFFE0EFEA);
    t.textPrimary = juce::Colour(0xFF2F3542);
    t.textSecondary = juce::Colour(0xFF44506B);
    t.textDisabled = juce::Colour(0xFF6F7D9C);
    t.knobShade0 = juce::Colour(0xFF4A4A55);
    t.knobShade1 = juce::Colour(0xFF3A3A43);
    t.knobShade2 = juce::Colour(0xFF2A2A32);
    t.arcIdle = juce::Colour(0xFFEAF6F1);
    t.knobPointer = juce::Colour(0xFFFAFEFC);
    t.controlTrack = juce::Colour(0xFFADD8C9);
    t.toggleOn = juce::Colour(0xFF3C3C46);
    t.accent = juce::Colour(0xFFE8C495);
    // The accent at alpha 76 of 255, about 30 %.
    t.accentSoft = t.accent.withAlpha((juce::uint8)0x4C);
    t.textOnAccent = juce::Colours::white;
    t.meterLow = juce::Colour(0xFF58A98A);
    t.meterMid = juce::Colour(0xFFD9B15C);
    t.meterHot = juce::Colour(0xFFD08150);
    t.clip = juce::Colour(0xFFD25C55);
    t.shadow = juce::Colour(0xFF2B5244);
    // The background at alpha 140 of 255, about 55 %.
    t.bg0Soft = t.bg0.withAlpha((juce::uint8)0x8C);
    t.highlight = juce::Colour(0xFFE8C495);
    // Each channel's distance to white shrinks by the factor 1 / 1.55, so blue goes from 149 to
    // about 186.
    t.highlightBright = t.highlight.brighter(0.55f);
    t.knobStyle = 2;
    t.knobFace = juce::Colours::white;
    t.knobFaceSoft = juce::Colours::white.withAlpha((juce::uint8)0x66);
    t.grain = 0.0f;
    t.activeStroke = juce::Colour(0xFFE8C495);
    t.sheen = juce::Colours::white.withAlpha((juce::uint8)0x1A);
    t.indicator = juce::Colour(0xFFD8302A);
    t.ink = juce::Colour(0xFF000000);
    t.chipText = t.textPrimary;

    // Reads t.shadow when called, so that colour has to be set before the calls below. The
    // horizontal offset is fixed at 0: shadows fall straight down.
    const auto shade = [&t](juce::uint8 alpha, int radius, int offsetY) {
        return juce::DropShadow(t.shadow.withAlpha(alpha), radius, {0, offsetY});
    };
    // Alpha 82 of 255, about 32 %, blurred over 14 and moved down by 6; the contact shadow is
    // fainter and tighter.
    t.knobShadow = shade(0x52, 14, 6);
    t.knobContactShadow = shade(0x2E, 4, 2);
    t.controlShadow = shade(0x29, 6, 2);
    t.panelShadow = shade(0x14, 12, 4);
    t.overlayShadow = shade(0x40, 24, 10);
    return t;
}

} // namespace qo::plugins::qodelay
