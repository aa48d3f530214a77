/*
 * Turns changes in the save store's state into short notices shown one at a time. storeChanged
 * compares the store's trouble with the last one seen and posts a tag; post queues it, showNext
 * puts it on the panel, and hide, by timer or tap, moves on to the next. current_ is empty exactly
 * when no notice is up, and that is what lets post start the display.
 */
#include "screens/notice_banner.h"

#include "engine/store/key_value_store.h"
#include "localization/localized_text.h"
#include "screens/ui_controller.h"

using Store = eng::KeyValueStore;
using Trouble = Store::WriteTrouble;

void NoticeBanner::start() {
    if (eng::Object* p = panel.get()) p->setActive(false);
    // The store was opened before the scene: what happened then is told now.
    const Store& store = Store::prefs();
    if (store.recovery() == Store::Recovery::Restored) {
        int level = UIController::Exists() ? UIController::Instance()->currentPlayingLevel : 1;
        post({kRestored,
              {SpecialTagReplacer("{time}", store.restoredFrom()),
               SpecialTagReplacer("{level}", std::to_string(level))}});
    } else if (store.recovery() == Store::Recovery::StartedAfresh) {
        post({kReset, {}});
    }
    token_ = Store::onStatusChanged.add([this] { storeChanged(); });
    subscribed_ = true;
    // Trouble that began before the subscription sent this banner no call, so the state is read
    // once by hand.
    storeChanged();
}

void NoticeBanner::onDestroy() {
    // The callback captures this, so it must not outlive the banner. The flag covers a banner
    // destroyed before start ran.
    if (subscribed_) Store::onStatusChanged.remove(token_);
    subscribed_ = false;
}

void NoticeBanner::remap(const eng::CloneMap& m) {
    m.remap(panel);
    m.remap(message);
}

void NoticeBanner::storeChanged() {
    const Trouble t = Store::prefs().writeTrouble();
    if (static_cast<int>(t) == lastTrouble_) return;
    lastTrouble_ = static_cast<int>(t);
    // Any change of state drops a pending lock notice. A lock that clears after 0.3 s is cancelled
    // here before its 1 s delay ends, and since troubleShown_ was not set, no "saved again" notice
    // follows either.
    cancelInvoke("ShowLocked");
    switch (t) {
        case Trouble::None:
            if (troubleShown_) post({kResumed, {}});
            troubleShown_ = false;
            break;
        case Trouble::Locked:
            invoke("ShowLocked", lockNoticeDelay, [this] {
                if (Store::prefs().writeTrouble() != Trouble::Locked) return;
                troubleShown_ = true;
                post({kLocked, {}});
            });
            break;
        case Trouble::ReadOnly:
        case Trouble::DiskFull:
        case Trouble::Failed:
            troubleShown_ = true;
            post({t == Trouble::ReadOnly ? kReadOnly : t == Trouble::DiskFull ? kDiskFull : kFailed, {}});
            break;
    }
}

void NoticeBanner::post(Notice n) {
    // Only waiting notices are compared, so the tag now on screen can be queued once more.
    for (const auto& q : queue_)
        if (q.tag == n.tag) return;
    queue_.push_back(std::move(n));
    if (current_.empty()) showNext();
}

void NoticeBanner::showNext() {
    if (queue_.empty()) return;
    Notice n = std::move(queue_.front());
    queue_.pop_front();
    current_ = n.tag;
    LocalizationExtention::SetLocalizedTextForTag(message.get(), n.tag, n.replacers);
    if (eng::Object* p = panel.get()) p->setActive(true);
    eng::engine().markDirty();
    invoke("Hide", showSeconds, [this] { hide(); });
}

void NoticeBanner::hide() {
    // A tap may come before the timer. Tapped at 2 s of 6, the old timer would otherwise hide the
    // next notice after only 4 s.
    cancelInvoke("Hide");
    current_.clear();
    if (eng::Object* p = panel.get()) p->setActive(false);
    eng::engine().markDirty();
    showNext();
}

void NoticeBanner::OnTapped() { hide(); }
