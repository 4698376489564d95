#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace qo::gui
{

// The look every widget of the kit copies at construction: colours, sizes, flags and
// shadows. An effect's editor builds one with its palette and hands it to the shell; nothing
// changes a theme afterwards, so a widget's copy is its look for life.
struct Theme
{
    juce::Colour bg0, bg1, panel, panelStroke;
    juce::Colour tone0, tone1, tone2, tone3, tone4, tone5;
    juce::Colour control, controlStroke;
    juce::Colour textPrimary, textSecondary, textDisabled;
    juce::Colour knobShade0, knobShade1, knobShade2;
    juce::Colour arcIdle, knobPointer, controlTrack, toggleOn;
    juce::Colour accent, accentSoft, textOnAccent;
    juce::Colour meterLow, meterMid, meterHot, clip;
    juce::Colour shadow, bg0Soft, highlight, highlightBright;
    int32_t knobStyle = 0;
    juce::Colour knobFace, knobFaceSoft;
    float grain = 0.0f;
    juce::Colour activeStroke, sheen, indicator, ink, chipText;
    float chipRadius = 0.5f;
    float chipFontSize = 13.5f;
    bool labelTracking = false;
    float labelFontSize = 13.0f;
    juce::Typeface::Ptr chipTypeface;
    bool chipPill = true;
    float chipGlow = 0.0f;
    float chipFontScale = 1.0f;
    juce::Colour chipGlowColour;
    int32_t chipGlowRadius = 7;
    float radiusSmall = 6.0f;
    float radiusMedium = 10.0f;
    float radiusLarge = 14.0f;
    float strokeWidth = 4.0f;
    juce::DropShadow knobShadow{{}, 8, {0, 2}};
    juce::DropShadow knobContactShadow{{}, 8, {0, 2}};
    juce::DropShadow controlShadow{{}, 8, {0, 2}};
    juce::DropShadow panelShadow{{}, 8, {0, 2}};
    juce::DropShadow overlayShadow{{}, 8, {0, 2}};
};

} // namespace qo::gui
