#pragma once
// Authored level content: one episode asset per "Levels/Episode-N" listing its levels in play order.
// Records are plain data filled by the content loader; game code changes `answer` in place on the
// shared in-memory record. The remote re-ordering moves records and gives a renumbered level a new
// record, so the level a player holds never changes under them.
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/texture.h"

// A picture named by its content path ("Pictures/Levels/cat_1"); loaded when asked for.
struct PictureRef {
    std::string path;

    PictureRef() = default;
    PictureRef(std::string p) : path(std::move(p)) {}
    bool empty() const { return path.empty(); }
    // The sprite at `path` (cached by the resource loader), or nullptr when empty or missing.
    std::shared_ptr<eng::Sprite> sprite() const;
    bool operator==(const PictureRef&) const = default;
};

struct LocalizedAnswer {
    std::string languageCode;
    std::string answer;

    LocalizedAnswer() = default;
    explicit LocalizedAnswer(std::string code) : languageCode(std::move(code)) {}
};

struct Level {
    std::string levelNumber;  // decimal text, the key the reader finds a level by
    std::vector<PictureRef> allPictures = std::vector<PictureRef>(4);
    PictureRef logo;
    std::string answer;  // overwritten at every read with the current language's answer
    std::string defaultAnswer;
    std::vector<LocalizedAnswer> localizedAnswers;
};

// An episode's levels in play order. Each level is a record of its own (held by pointer), so moving
// levels around never moves a record somebody holds; reading and iterating give the levels
// themselves, like a vector of Level.
class LevelList {
public:
    using Records = std::vector<std::shared_ptr<Level>>;

    template <typename Base, typename Value>
    class Iter {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Level;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;
        Iter() = default;
        explicit Iter(Base it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        Iter& operator++() {
            ++it_;
            return *this;
        }
        Iter operator++(int) { return Iter(it_++); }
        bool operator==(const Iter& o) const { return it_ == o.it_; }

    private:
        Base it_{};
    };
    using iterator = Iter<Records::iterator, Level>;
    using const_iterator = Iter<Records::const_iterator, const Level>;

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    Level& operator[](size_t i) { return *records_[i]; }
    const Level& operator[](size_t i) const { return *records_[i]; }
    void push_back(Level level) { records_.push_back(std::make_shared<Level>(std::move(level))); }
    void clear() { records_.clear(); }
    iterator begin() { return iterator(records_.begin()); }
    iterator end() { return iterator(records_.end()); }
    const_iterator begin() const { return const_iterator(records_.begin()); }
    const_iterator end() const { return const_iterator(records_.end()); }

    // The record at position i, for whoever keeps the level beyond the list's next change.
    const std::shared_ptr<Level>& share(size_t i) const { return records_[i]; }
    // The records themselves, for the re-ordering.
    Records& records() { return records_; }

private:
    Records records_;
};

struct LevelInfo {
    int episodeNumber = 0;
    std::string episodeName;
    LevelList allLevels;

    int LevelsCount() const { return static_cast<int>(allLevels.size()); }

    // Asset path of an episode: "Levels/Episode-" + N.
    static std::string PathOf(int episodeNumber);
    // The episode record at that path, shared by every holder while held; nullptr (with a warning
    // naming the asset) when it is missing or not an episode.
    static std::shared_ptr<LevelInfo> Load(int episodeNumber);
    // Reads an episode record from its JSON form; throws nlohmann::json exceptions or
    // std::runtime_error on a record that is not an episode. `asset` names it in warnings.
    static std::shared_ptr<LevelInfo> Parse(const nlohmann::json& j, const std::string& asset);
};
