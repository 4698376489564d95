#pragma once

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <string>

#include <dlfcn.h>

namespace qo::tools::host
{

// The URI-to-number map an LV2 host lends its plug-ins.
class UridMap
{
public:
    LV2_URID map(const char* uri)
    {
        const auto [entry, added] = ids.emplace(uri, (LV2_URID)ids.size() + 1);
        return entry->second;
    }

    LV2_URID_Map feature{this, [](LV2_URID_Map_Handle self, const char* uri)
                         { return static_cast<UridMap*>(self)->map(uri); }};

private:
    std::map<std::string, LV2_URID> ids;
};

// The features JUCE's LV2 client requires of a host: URI mapping, options with the largest
// block, and the promise to keep blocks within it.
class Lv2HostFeatures
{
public:
    explicit Lv2HostFeatures(int32_t maxBlock) : blockSize(maxBlock) {}

    const LV2_Feature* const* get() const { return list; }
    UridMap& uridMap() { return map; }

private:
    UridMap map;
    int32_t blockSize;
    const LV2_Options_Option options[2] = {{LV2_OPTIONS_INSTANCE, 0, map.map(LV2_BUF_SIZE__maxBlockLength),
                                            sizeof(blockSize), map.map(LV2_ATOM__Int), &blockSize},
                                           {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    const LV2_Feature mapFeature{LV2_URID__map, &map.feature};
    const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    const LV2_Feature* list[4] = {&mapFeature, &optionsFeature, &boundedFeature, nullptr};
};

// One instance of a plug-in in a built LV2 module, instantiated and activated the bare way a
// host does it, without JUCE's LV2 hosting, whose worker thread looks for work every
// millisecond and so would hide what the plug-in's own threads do. The module stays loaded,
// as JUCE's hosting keeps modules.
class BareLv2Instance
{
public:
    BareLv2Instance(const std::string& bundle, const std::string& module, const std::string& uri, double rate)
        : features(512)
    {
        void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry =
            library != nullptr ? (LV2_Descriptor_Function)dlsym(library, "lv2_descriptor") : nullptr;
        for (uint32_t i = 0; entry != nullptr && (descriptor = entry(i)) != nullptr; ++i)
            if (uri == descriptor->URI)
                break;
        if (descriptor != nullptr)
            handle = descriptor->instantiate(descriptor, rate, (bundle + "/").c_str(), features.get());
        if (handle != nullptr && descriptor->activate != nullptr)
            descriptor->activate(handle);
    }

    ~BareLv2Instance()
    {
        if (handle == nullptr)
            return;
        if (descriptor->deactivate != nullptr)
            descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }

    BareLv2Instance(const BareLv2Instance&) = delete;
    BareLv2Instance& operator=(const BareLv2Instance&) = delete;

    bool isLoaded() const { return handle != nullptr; }

private:
    Lv2HostFeatures features;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
};

} // namespace qo::tools::host
