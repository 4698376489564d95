#include "core/PresetManager.h"

#include "core/NumberText.h"
#include "core/SafeFileWriter.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cmath>

namespace qo::core
{

namespace
{
const juce::Identifier idKey{"id"};
const juce::Identifier valueKey{"value"};
const juce::String bypassId{"bypass"};

// Changes below this are rounding noise and would only send the host a useless gesture.
constexpr float changeThreshold = 0.000001f;

void applyNormalised(juce::RangedAudioParameter& parameter, float normalised)
{
    if (std::abs(parameter.getValue() - normalised) <= changeThreshold)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(normalised);
    parameter.endChangeGesture();
}

template <typename Visit>
void forEachParameter(juce::AudioProcessor& processor, Visit&& visit)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            visit(*ranged);
}

// The file a preset name maps to, or none when the name cannot be a file in the folder.
juce::File presetFileIn(const juce::File& folder, const juce::String& name)
{
    const auto legalName = juce::File::createLegalFileName(name);
    // Built by hand rather than with getChildFile, which reads a leading "~" as a home folder.
    const juce::File file(folder.getFullPathName() + juce::File::getSeparatorString() + legalName +
                          PresetManager::fileExtension);
    // createLegalFileName keeps "." and ".."; names of only dots and spaces would give hidden
    // or unlistable files, so they are refused along with names that end up empty.
    if (folder == juce::File() || legalName.removeCharacters(". ").isEmpty() ||
        file.getParentDirectory() != folder)
        return {};
    return file;
}

// A document whose root has no child with both an ID and a value is not a preset of any
// product, and loading it would only reset everything to the defaults.
bool holdsAnySetting(const juce::ValueTree& tree)
{
    for (const auto& child : tree)
        if (child[idKey].toString().isNotEmpty() && child.hasProperty(valueKey))
            return true;
    return false;
}

// Whether every element and attribute is named as XML names things. JUCE writes no other name,
// and its reader keeps any run of letters, digits and "_-:." as one, so another is damage.
bool namesAreXmlNames(const juce::XmlElement& xml)
{
    if (!juce::XmlElement::isValidXmlName(xml.getTagName()))
        return false;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        if (!juce::XmlElement::isValidXmlName(xml.getAttributeName(i)))
            return false;
    for (const auto* child : xml.getChildIterator())
        if (!child->isTextElement() && !namesAreXmlNames(*child))
            return false;
    return true;
}

// A value tree has no text, and JUCE asserts on any text it is asked to convert; settings never
// hold text, so it goes.
void dropText(juce::XmlElement& xml)
{
    xml.deleteAllTextElements();
    for (auto* child : xml.getChildIterator())
        dropText(*child);
}
} // namespace

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& tree, juce::String product,
                             std::vector<FactoryPreset> presets, juce::String brand)
    : valueTree(tree), productName(std::move(product)), brandName(std::move(brand)),
      factoryPresets(std::move(presets))
{
    takeSnapshot();
}

juce::StringArray PresetManager::getFactoryNames() const
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets)
        names.add(preset.name);
    return names;
}

juce::StringArray PresetManager::getUserNames() const
{
    const auto folder = getPresetFolder();
    juce::StringArray names;
    if (folder == juce::File())
        return names;

    for (const auto& file :
         folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + fileExtension))
    {
        // A file whose name does not lead back to it (made by hand, e.g. with a "#") could be
        // neither loaded nor deleted, so it is not offered.
        const auto name = file.getFileNameWithoutExtension();
        if (presetFileIn(folder, name) == file)
            names.add(name);
    }
    names.sortNatural();
    return names;
}

juce::StringArray PresetManager::getAllNames() const
{
    auto names = getFactoryNames();
    names.addArray(getUserNames());
    return names;
}

bool PresetManager::isFactoryPreset(const juce::String& name) const
{
    for (const auto& preset : factoryPresets)
        if (preset.name == name)
            return true;
    return false;
}

bool PresetManager::takesFactoryName(const juce::String& name) const
{
    // The file's name is what the list shows: "Default?" would be listed as "Default".
    const auto listed = juce::File::createLegalFileName(name);
    for (const auto& preset : factoryPresets)
        if (preset.name.equalsIgnoreCase(name) || preset.name.equalsIgnoreCase(listed))
            return true;
    return false;
}

juce::String PresetManager::findUserPreset(const juce::String& name) const
{
    const auto file = userFileFor(name);
    return file == juce::File() ? juce::String() : file.getFileNameWithoutExtension();
}

juce::File PresetManager::userFileFor(const juce::String& name) const
{
    const auto exact = presetFileIn(getPresetFolder(), name);
    if (exact == juce::File())
        return {};
    // From the folder's listing, which spells each file as it is stored also where the file
    // system ignores letter case. Files that differ only in case (written on Linux by earlier
    // versions) each still load under their own spelling.
    const auto wanted = exact.getFileNameWithoutExtension();
    juce::String match;
    for (const auto& listed : getUserNames())
    {
        if (listed == wanted)
            return exact;
        if (match.isEmpty() && listed.equalsIgnoreCase(wanted))
            match = listed;
    }
    return match.isEmpty() ? juce::File() : presetFileIn(getPresetFolder(), match);
}

bool PresetManager::loadPreset(const juce::String& name)
{
    const auto factory = std::find_if(factoryPresets.begin(), factoryPresets.end(),
                                      [&](const FactoryPreset& preset) { return preset.name == name; });
    if (factory != factoryPresets.end())
    {
        resetToDefaults();
        for (const auto& [id, value] : factory->values)
            applyValue(id, value);
        finish(name);
        return true;
    }

    // Read completely before touching anything, so an unusable file changes nothing.
    const auto file = userFileFor(name);
    const auto tree = readPresetFile(file);
    if (!tree.isValid())
        return false;

    resetToDefaults();
    for (const auto& child : tree)
        if (child.hasProperty(valueKey))
            applyValue(child[idKey].toString(), (float)NumberText::read(child[valueKey]));
    finish(file.getFileNameWithoutExtension());
    return true;
}

bool PresetManager::savePreset(const juce::String& name)
{
    const auto file = presetFileIn(getPresetFolder(), name);
    const auto contents = presetFileContents();
    // A refused name must not leave an empty folder behind, so the folder comes after it.
    if (file == juce::File() || takesFactoryName(name) || contents.isEmpty() ||
        getPresetFolder().createDirectory().failed())
        return false;

    // A file of the name in another letter case takes the new spelling first (JUCE renames in
    // place where the file system ignores case), so that the write replaces it, and one that
    // fails leaves the old settings under the new name rather than two presets or none.
    const auto earlier = userFileFor(name);
    if (earlier != juce::File() && earlier.getFileName() != file.getFileName() && !earlier.moveFileTo(file))
        return false;
    if (!SafeFileWriter::replace(file, contents))
        return false;

    finish(file.getFileNameWithoutExtension());
    return true;
}

void PresetManager::deletePreset(const juce::String& name)
{
    if (isFactoryPreset(name))
        return;
    const auto listed = userFileFor(name);
    const auto file = listed != juce::File() ? listed : presetFileIn(getPresetFolder(), name);
    // deleteFile also succeeds when the file is already gone, which is what was asked for.
    if (file == juce::File() || !file.deleteFile())
        return;

    if (currentName == file.getFileNameWithoutExtension())
        currentName.clear();
    sendChangeMessage();
}

bool PresetManager::step(int delta)
{
    const auto names = getAllNames();
    if (names.isEmpty())
        return false;

    const int count = names.size();
    const int index = names.indexOf(currentName);
    const int target = index < 0 ? 0 : ((index + delta) % count + count) % count;
    return loadPreset(names[target]);
}

juce::File PresetManager::getPresetFolder() const
{
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    // Without an application-data folder the path would be relative to wherever the host runs.
    if (appData == juce::File())
        return {};
    return appData.getChildFile(brandName).getChildFile(productName).getChildFile("Presets");
}

juce::ValueTree PresetManager::readPresetFile(const juce::File& file) const
{
    if (!file.existsAsFile() || file.getSize() > maxFileBytes)
        return {};

    juce::MemoryBlock data;
    juce::FileInputStream in(file);
    // One byte past the limit is enough to notice a file that grew after its size was taken.
    if (!in.openedOk() || (juce::int64)in.readIntoMemoryBlock(data, maxFileBytes + 1) > maxFileBytes)
        return {};

    // Counting every "<" overestimates the elements (comments, other encodings), never the reverse.
    const auto* bytes = static_cast<const char*>(data.getData());
    if (std::count(bytes, bytes + data.getSize(), '<') > maxFileElements)
        return {};

    // JUCE writes presets as UTF-8; anything else is damage, and its XML parser can spin for
    // seconds on some invalid sequences.
    if (!Utf8::isValid(bytes, data.getSize()))
        return {};
    // Nor does JUCE write a processing instruction anywhere but in the declaration it opens the
    // file with; stray ones have sent its parser into a long search.
    const auto* end = bytes + data.getSize();
    const char instruction[] = {'<', '?'};
    const auto* first = std::search(bytes, end, instruction, instruction + 2);
    if (first != end && (first != bytes || std::search(first + 2, end, instruction, instruction + 2) != end))
        return {};

    const auto xml = juce::parseXML(juce::String::createStringFromData(data.getData(), (int)data.getSize()));
    if (xml == nullptr || !namesAreXmlNames(*xml))
        return {};

    dropText(*xml);
    auto tree = juce::ValueTree::fromXml(*xml);
    return tree.isValid() && holdsAnySetting(tree) ? tree : juce::ValueTree();
}

juce::MemoryBlock PresetManager::presetFileContents() const
{
    // copyState writes pending parameter values into the tree under its lock first.
    auto copy = valueTree.copyState();
    for (int i = copy.getNumChildren(); --i >= 0;)
        if (copy.getChild(i)[idKey].toString() == bypassId)
            copy.removeChild(i, nullptr);

    juce::MemoryBlock contents;
    if (const auto xml = copy.createXml())
    {
        juce::MemoryOutputStream out(contents, false);
        xml->writeTo(out);
    }
    return contents;
}

void PresetManager::resetToDefaults()
{
    forEachParameter(valueTree.processor,
                     [](juce::RangedAudioParameter& parameter)
                     {
                         if (parameter.paramID != bypassId)
                             applyNormalised(parameter, parameter.getDefaultValue());
                     });
}

void PresetManager::applyValue(const juce::String& id, float realValue)
{
    // A preset never switches the bypass: it belongs to the session, not to the sound.
    auto* parameter = valueTree.getParameter(id);
    if (parameter == nullptr || id == bypassId || !std::isfinite(realValue))
        return;

    const auto& range = parameter->getNormalisableRange();
    applyNormalised(*parameter, parameter->convertTo0to1(range.snapToLegalValue(realValue)));
}

void PresetManager::finish(const juce::String& name)
{
    currentName = name;
    takeSnapshot();
    sendChangeMessage();
}

void PresetManager::takeSnapshot()
{
    // Presets never set the bypass, so switching it does not make the settings differ from one.
    snapshot.clear();
    forEachParameter(valueTree.processor,
                     [this](juce::RangedAudioParameter& parameter)
                     {
                         if (parameter.paramID != bypassId)
                             snapshot[parameter.paramID] = parameter.getValue();
                     });
}

} // namespace qo::core
