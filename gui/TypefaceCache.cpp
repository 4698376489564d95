/*
 * Builds typefaces from the embedded font files and shares them through a reference-counted cache.
 * The font functions each take a brief hold on it, so it survives between calls only while
 * something else holds it too. After preload(), that is the Preloader, which builds the cache on
 * its own thread and keeps it until shutdown.
 */
#include "gui/TypefaceCache.h"

#include "diag/DiagLog.h"
#include "gui/Fonts.h"

#include <QoAssets.h>

#include <thread>

namespace qo::gui
{

namespace
{
bool namesFile(const juce::String& resourceFile, const juce::String& candidate)
{
    // Accepts the bare name or the name after a slash: "fonts/Inter.ttf" matches "Inter.ttf", but
    // "MyInter.ttf" does not.
    return resourceFile.equalsIgnoreCase(candidate) || resourceFile.endsWithIgnoreCase("/" + candidate) ||
           resourceFile.endsWithIgnoreCase("\\" + candidate);
}

juce::Typeface::Ptr findOne(const char* candidate)
{
    for (int i = 0; i < QoAssets::namedResourceListSize; ++i)
    {
        // The two resource arrays run in parallel, so one index serves both.
        if (!namesFile(QoAssets::originalFilenames[i], candidate))
            continue;
        int size = 0;
        if (const auto* data = QoAssets::getNamedResource(QoAssets::namedResourceList[i], size);
            data != nullptr && size > 0)
            return juce::Typeface::createSystemTypefaceFor(data, (size_t)size);
    }
    return nullptr;
}
} // namespace

namespace
{
// The preloading thread and the cache it keeps.
class Preloader : private juce::DeletedAtShutdown
{
public:
    ~Preloader() override
    {
        // Joins before the members go: the thread writes `cache`, and destroying a joinable
        // std::thread ends the program.
        wait();
        clearSingletonInstance();
    }

    void start()
    {
        const std::lock_guard<std::mutex> hold(lock);
        // The flag is never reset, so the thread starts at most once.
        if (started)
            return;
        started = true;
        parser =
            std::thread([this] { cache = std::make_unique<juce::SharedResourcePointer<TypefaceCache>>(); });
    }

    void wait()
    {
        std::unique_lock<std::mutex> hold(lock);
        // Taking the thread out under the lock leaves it to one caller to join, and the join
        // itself does not hold the lock.
        auto thread = std::move(parser);
        hold.unlock();
        if (thread.joinable())
            thread.join();
    }

    JUCE_DECLARE_SINGLETON(Preloader, false)

private:
    Preloader() = default;

    std::mutex lock;
    bool started = false;
    std::thread parser;
    std::unique_ptr<juce::SharedResourcePointer<TypefaceCache>> cache;
};

JUCE_IMPLEMENT_SINGLETON(Preloader)
} // namespace

void TypefaceCache::preload()
{
    Preloader::getInstance()->start();
}

void TypefaceCache::waitForPreload()
{
    // Does not create a preloader just to wait for it.
    if (auto* preloader = Preloader::getInstanceWithoutCreating())
        preloader->wait();
}

TypefaceCache::TypefaceCache()
    : display(find("CoFoSans.ttf", "HankenGrotesk.ttf")), body(find("CoFoSans.ttf", "Inter.ttf"))
{
    diag::DiagLog::instance().write("typeface cache BUILD (must stay rare - see qo_Typography)");
}

juce::Typeface::Ptr TypefaceCache::find(const char* first, const char* second)
{
    // The first candidate that loads wins; null when neither does.
    for (const auto* candidate : {first, second})
        if (candidate != nullptr)
            if (auto typeface = findOne(candidate))
                return typeface;
    return nullptr;
}

juce::Typeface::Ptr TypefaceCache::getMedium()
{
    // Loaded on first use; call_once makes concurrent callers wait for the one load. The body face
    // stands in when no medium face is found.
    std::call_once(mediumOnce,
                   [this]
                   {
                       medium = find("CoFoSans-Medium.ttf");
                       diag::DiagLog::instance().write("typeface cache: CoFo Sans Medium loaded");
                   });
    return medium != nullptr ? medium : body;
}

juce::Font displayFont(float height)
{
    juce::SharedResourcePointer<TypefaceCache> cache;
    return fonts::make(cache->display, height);
}

juce::Font bodyFont(float height)
{
    juce::SharedResourcePointer<TypefaceCache> cache;
    return fonts::make(cache->body, height);
}

juce::Font mediumFont(float height)
{
    juce::SharedResourcePointer<TypefaceCache> cache;
    return fonts::make(cache->getMedium(), height);
}

juce::Font fontForWeight(int weight, float height)
{
    // 499 still gives the body face, 500 the medium one.
    return weight < 500 ? bodyFont(height) : mediumFont(height);
}

} // namespace qo::gui
