#pragma once
// Assets loaded by path from the content folder, without extension: "Levels/Episode-1" is
// content/Levels/Episode-1.json, a picture is .png (or .jpg), a string table .xml, a sound .wav.
//
// Loaded assets are cached per (kind, path) as the engine does for its resources: a loaded asset
// stays loaded until unloadUnused() runs while nothing else holds it, and while anyone holds it,
// loading the path again gives the same object (so a change made to a data record is seen by every
// holder). A missing or malformed asset gives an empty result and a warning naming the path.
//
// Paths stay inside the content root: absolute paths and ".." parts are refused.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <pugixml.hpp>

#include "engine/assets/audio_clip.h"
#include "engine/assets/texture.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace eng {

class Resources {
public:
    // The content folder; defaults to the source tree's content/.
    static void setRoot(const std::string& dir);
    static const std::string& root();

    // The file an extension-less path names: the first of `extensions` that exists (a path that
    // already names an existing file is taken as it is). Empty when none exists or the path is refused.
    static std::string find(const std::string& path, const std::vector<std::string>& extensions);

    static std::shared_ptr<const nlohmann::json> loadJson(const std::string& path);
    static std::shared_ptr<const pugi::xml_document> loadXml(const std::string& path);
    // Whole file as text / bytes; the path may carry its extension (else .txt / .bytes are tried).
    static std::optional<std::string> loadText(const std::string& path);
    static std::optional<std::vector<std::uint8_t>> loadBytes(const std::string& path);
    static std::shared_ptr<Texture> loadTexture(const std::string& path);
    static std::shared_ptr<Sprite> loadSprite(const std::string& path);  // the whole texture
    static std::shared_ptr<AudioClip> loadAudioClip(const std::string& path);
    // File path of content/Fonts/<name>.ttf (empty with a warning when missing).
    static std::string fontPath(const std::string& name);

    // A typed data record read from the JSON asset at `path` by `parse`, cached per (T, path).
    // `parse` may return nullptr or throw (a JSON type error) for a malformed record.
    template <class T>
    static std::shared_ptr<T> loadAsset(const std::string& path,
                                        std::function<std::shared_ptr<T>(const nlohmann::json&)> parse);

    // Screen templates by path ("Prefabs/UIScreens/..."), registered by the scene code at start-up.
    static void registerTemplate(const std::string& path, std::unique_ptr<Object> tmpl);
    static const Object* loadTemplate(const std::string& path);
    // Registered, without a warning when not; nullptr then.
    static const Object* findTemplate(const std::string& path);
    // Asked for a template that is not registered (the UI builds layout files this way); it
    // registers the template and returns true, or returns false.
    static void setTemplateFactory(std::function<bool(const std::string& path)> factory);
    static void clearTemplates();

    // Unloads every asset nothing else holds.
    static void unloadUnused();
    // Assets currently loaded.
    static size_t cachedCount();

private:
    static std::shared_ptr<const nlohmann::json> readJson(const std::string& path);  // uncached
    static std::shared_ptr<void> cached(std::type_index kind, const std::string& path);
    static void remember(std::type_index kind, const std::string& path, std::shared_ptr<void> asset);
};

template <class T>
std::shared_ptr<T> Resources::loadAsset(const std::string& path,
                                        std::function<std::shared_ptr<T>(const nlohmann::json&)> parse) {
    std::type_index kind(typeid(T));
    if (auto hit = cached(kind, path)) return std::static_pointer_cast<T>(hit);
    auto json = readJson(path);
    if (!json) return nullptr;
    std::shared_ptr<T> asset;
    try {
        asset = parse(*json);
    } catch (const std::exception& e) {
        Log::warning("Resources: asset '" + path + "' could not be read: " + e.what());
        return nullptr;
    }
    if (!asset) {
        Log::warning("Resources: asset '" + path + "' could not be read");
        return nullptr;
    }
    remember(kind, path, asset);
    return asset;
}

}  // namespace eng
