#pragma once
// Multicast notification with removable handlers. A handler is known by the token add() returned
// or by (object, member function), so removing "that handler" works like a delegate's -=.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

using NotificationToken = std::uint64_t;

template <typename... Args>
class Notification {
public:
    using Handler = std::function<void(Args...)>;

    NotificationToken add(Handler fn) { return addEntry(std::move(fn), nullptr, {}); }

    template <typename O>
    NotificationToken add(O* obj, void (O::*member)(Args...)) {
        return addEntry([obj, member](Args... a) { (obj->*member)(a...); }, obj, memberKey(member));
    }

    void remove(NotificationToken token) {
        eraseIf([&](const Entry& e) { return e.token == token; }, false);
    }

    // Removes the most recently added matching handler, as a delegate would.
    template <typename O>
    void remove(O* obj, void (O::*member)(Args...)) {
        auto key = memberKey(member);
        eraseIf([&](const Entry& e) { return e.owner == obj && e.member == key; }, true);
    }

    // Removes every handler of the object.
    void removeAll(const void* obj) {
        eraseIf([&](const Entry& e) { return e.owner == obj; }, false);
    }

    void clear() {
        for (auto& e : *entries_) *e.alive = false;
        entries_ = std::make_shared<std::vector<Entry>>();
    }

    size_t count() const { return entries_->size(); }
    bool empty() const { return entries_->empty(); }

    // Handlers added during a raise wait for the next one; handlers removed during a raise are skipped.
    void raise(Args... args) const {
        auto snapshot = entries_;
        auto list = *snapshot;
        for (auto& e : list)
            if (*e.alive) e.fn(args...);
    }
    void operator()(Args... args) const { raise(args...); }

private:
    struct Entry {
        NotificationToken token;
        Handler fn;
        const void* owner;
        std::vector<unsigned char> member;
        std::shared_ptr<bool> alive;
    };

    template <typename M>
    static std::vector<unsigned char> memberKey(M member) {
        std::vector<unsigned char> key(sizeof(M));
        std::memcpy(key.data(), &member, sizeof(M));
        return key;
    }

    NotificationToken addEntry(Handler fn, const void* owner, std::vector<unsigned char> member) {
        NotificationToken t = ++next_;
        auto copy = std::make_shared<std::vector<Entry>>(*entries_);
        copy->push_back({t, std::move(fn), owner, std::move(member), std::make_shared<bool>(true)});
        entries_ = std::move(copy);
        return t;
    }

    template <typename Pred>
    void eraseIf(Pred pred, bool lastOnly) {
        auto copy = std::make_shared<std::vector<Entry>>(*entries_);
        for (auto it = copy->end(); it != copy->begin();) {
            --it;
            if (pred(*it)) {
                *it->alive = false;
                it = copy->erase(it);
                if (lastOnly) break;
            }
        }
        entries_ = std::move(copy);
    }

    std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
    NotificationToken next_ = 0;
};

}  // namespace eng
