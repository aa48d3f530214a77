#pragma once
// A banner across the top of the canvas for what the player must know about the saved game: that
// progress cannot be saved just now and why (a lock, a read-only folder, a full disk), that it is
// saved again, or that a damaged save was restored from its backup (or could not be). Each notice
// shows for a few seconds or until tapped; notices wait their turn. A lock is only worth a notice
// when it lasts: another copy of the game holds one for a moment at every save.
#include <deque>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/text.h"
#include "localization/localization_manager.h"

class NoticeBanner : public eng::ComponentT<NoticeBanner> {
public:
    eng::Ref<eng::Object> panel;       // shown while a notice is up
    eng::Ref<eng::ui::Label> message;  // its text
    float showSeconds = 6;
    float lockNoticeDelay = 1;

    void start() override;
    void onDestroy() override;
    void OnTapped();
    void remap(const eng::CloneMap& m) override;

    // The notice on screen ("" when none) and how many wait.
    const std::string& currentTag() const { return current_; }
    size_t waiting() const { return queue_.size(); }

    static constexpr const char* kLocked = "noticeSaveLocked";
    static constexpr const char* kReadOnly = "noticeSaveReadOnly";
    static constexpr const char* kDiskFull = "noticeSaveDiskFull";
    static constexpr const char* kFailed = "noticeSaveFailed";
    static constexpr const char* kResumed = "noticeSaveResumed";
    static constexpr const char* kRestored = "noticeSaveRestored";
    static constexpr const char* kReset = "noticeSaveReset";

private:
    struct Notice {
        std::string tag;
        std::vector<SpecialTagReplacer> replacers;
    };
    void storeChanged();
    void post(Notice n);
    void showNext();
    void hide();

    std::deque<Notice> queue_;
    std::string current_;
    bool troubleShown_ = false;  // a can't-save notice went up (so "saved again" is news)
    int lastTrouble_ = 0;
    eng::NotificationToken token_ = 0;
    bool subscribed_ = false;
};
