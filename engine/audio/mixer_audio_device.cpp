/*
 * Plays engine sounds on SDL_mixer channels, with the library's functions bound at run time
 * through one shared table. A play request gets its clip converted into a cached chunk, takes an
 * idle channel and receives a voice id; later calls translate that id back to the channel through
 * two maps that must agree. Pauses asked for by callers are recorded apart from the device-wide
 * suspension, so lifting one does not undo the other. On shutdown, channels stop first, chunks are
 * freed next, and the mixer closes last.
 */
#include "engine/audio/mixer_audio_device.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/shared_library.h"

namespace eng {
namespace {

// Play doubles the channel count whenever all are busy: 16, 32, 64, 128, 256. At the upper limit a
// request is refused instead of cutting off a sounding voice.
constexpr int kStartChannels = 16;
constexpr int kMaxChannels = 256;

// SDL_mixer is loaded when a sound device is opened, not at program start: it brings a dozen
// codec libraries whose loading would otherwise cost every headless run (tests, scripts) ~5 ms.
struct MixerApi {
// Taking the type from the SDL_mixer header keeps each pointer's signature exact, and since
// decltype does not evaluate its operand, it creates no link-time dependency on the library.
#define WS_MIX_FN(name) decltype(&::Mix_##name) name = nullptr;
    WS_MIX_FN(AllocateChannels)
    WS_MIX_FN(CloseAudio)
    WS_MIX_FN(FreeChunk)
    WS_MIX_FN(HaltChannel)
    WS_MIX_FN(OpenAudio)
    WS_MIX_FN(Pause)
    WS_MIX_FN(PlayChannel)
    WS_MIX_FN(Playing)
    WS_MIX_FN(QuerySpec)
    WS_MIX_FN(QuickLoad_RAW)
    WS_MIX_FN(Resume)
    WS_MIX_FN(Volume)
#undef WS_MIX_FN
    bool ok = false;
    std::string error;
};

// The first call loads the library and binds the table; later calls return the same result,
// including a failed one, so loading is not retried.
const MixerApi& mix() {
    static const MixerApi api = [] {
        MixerApi a;
        // Static so that the library object outlives this lambda, because the bound pointers are
        // used long after it returns.
        static SharedLibrary lib("libSDL2_mixer-2.0.so.0");
        lib.bind(a.AllocateChannels, "Mix_AllocateChannels");
        lib.bind(a.CloseAudio, "Mix_CloseAudio");
        lib.bind(a.FreeChunk, "Mix_FreeChunk");
        lib.bind(a.HaltChannel, "Mix_HaltChannel");
        lib.bind(a.OpenAudio, "Mix_OpenAudio");
        lib.bind(a.Pause, "Mix_Pause");
        lib.bind(a.PlayChannel, "Mix_PlayChannel");
        lib.bind(a.Playing, "Mix_Playing");
        lib.bind(a.QuerySpec, "Mix_QuerySpec");
        lib.bind(a.QuickLoad_RAW, "Mix_QuickLoad_RAW");
        lib.bind(a.Resume, "Mix_Resume");
        lib.bind(a.Volume, "Mix_Volume");
        a.error = lib.error();
        a.ok = a.error.empty();
        return a;
    }();
    return api;
}

// Maps 0..1 onto the mixer's integer range of 0..128, clamping what lies outside: 0.5 gives 64,
// 0.3 gives 38 (from 38.4), and 1.5 gives 128.
int mixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }

}  // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::open(std::string* error) {
    if (!mix().ok) {
        if (error) *error = mix().error;
        return nullptr;
    }
    // Asks for stereo at 44100 Hz with 1024 sample frames per buffer, which is about 23 ms of
    // sound.
    if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<MixerAudioDevice> d(new MixerAudioDevice());
    // The format in effect is read back because chunkFor converts to these values, not to the ones
    // requested above.
    mix().QuerySpec(&d->freq_, &d->format_, &d->channels_);
    int n = mix().AllocateChannels(kStartChannels);
    d->owner_.assign(static_cast<size_t>(n), 0);
    return d;
}

MixerAudioDevice::~MixerAudioDevice() {
    // Order matters: nothing may be reading the chunks when they are freed, and releaseClips needs
    // alive_ still true, since the release callbacks do nothing once it is false.
    mix().HaltChannel(-1);
    releaseClips();
    *alive_ = false;
    mix().CloseAudio();
}

// Clips are held weakly, so those already destroyed are skipped. Clearing the handle makes the
// next play of a surviving clip convert its samples again.
void MixerAudioDevice::releaseClips() {
    for (auto& w : madeFor_) {
        if (auto clip = w.lock(); clip && clip->backend.handle) {
            if (clip->backend.release) clip->backend.release(clip->backend.handle);
            clip->backend.handle = nullptr;
            clip->backend.release = nullptr;
        }
    }
    madeFor_.clear();
}

Mix_Chunk* MixerAudioDevice::chunkFor(const AudioClip& clip) {
    if (clip.backend.handle) return static_cast<Mix_Chunk*>(clip.backend.handle);
    const auto& pcm = clip.pcm();
    const auto& pcmSpec = clip.pcmSpec();
    if (pcm.empty()) return nullptr;
    SDL_AudioCVT cvt;
    // SDL returns a negative value for an unsupported conversion, 0 when the formats already match
    // and 1 when SDL_ConvertAudio has to run.
    int need = SDL_BuildAudioCVT(&cvt, pcmSpec.format, pcmSpec.channels, pcmSpec.freq, format_,
                                 static_cast<Uint8>(channels_), freq_);
    if (need < 0) {
        Log::warning("audio: cannot convert clip '" + clip.name() + "': " + SDL_GetError());
        return nullptr;
    }
    cvt.len = static_cast<int>(pcm.size());
    // SDL converts in place, so the buffer must hold the largest intermediate size, len *
    // len_mult. For example, 1000 bytes of 16-bit mono at 22050 Hz grow to about 4000 as 16-bit
    // stereo at 44100 Hz.
    auto* buf = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult)));
    if (!buf) return nullptr;
    std::memcpy(buf, pcm.data(), pcm.size());
    cvt.buf = buf;
    Uint32 len = static_cast<Uint32>(pcm.size());
    if (need > 0) {
        if (SDL_ConvertAudio(&cvt) != 0) {
            Log::warning("audio: cannot convert clip '" + clip.name() + "': " + SDL_GetError());
            SDL_free(buf);
            return nullptr;
        }
        len = static_cast<Uint32>(cvt.len_cvt);
    }
    // Mix_QuickLoad_RAW keeps our buffer; marking the chunk allocated lets Mix_FreeChunk SDL_free it.
    Mix_Chunk* chunk = mix().QuickLoad_RAW(buf, len);
    if (!chunk) {
        SDL_free(buf);
        return nullptr;
    }
    chunk->allocated = 1;
    clip.backend.handle = chunk;
    // A clip can outlive the device, so the callback captures a weak flag and not the device
    // itself.
    std::weak_ptr<bool> alive = alive_;
    clip.backend.release = [alive](void* h) {
        // A device that is gone already freed its chunks.
        if (auto a = alive.lock(); a && *a) mix().FreeChunk(static_cast<Mix_Chunk*>(h));
    };
    return chunk;
}

// A voice that ended by itself still resolves here until its channel is reused or it is stopped;
// callers needing to know whether it sounds must ask isPlaying.
int MixerAudioDevice::channelOf(VoiceId v) const {
    auto it = voices_.find(v);
    if (it == voices_.end()) return -1;
    int ch = it->second;
    return ch >= 0 && ch < static_cast<int>(owner_.size()) && owner_[static_cast<size_t>(ch)] == v ? ch : -1;
}

VoiceId MixerAudioDevice::play(const PlayRequest& r) {
    if (!r.clip) return 0;
    Mix_Chunk* chunk = chunkFor(*r.clip);
    if (!chunk) return 0;
    // Each clip is listed once for releaseClips. Expired entries are pruned only when a new clip
    // is added, which keeps the list from growing with dead clips.
    if (std::find_if(madeFor_.begin(), madeFor_.end(), [&](const auto& w) { return w.lock() == r.clip; }) ==
        madeFor_.end()) {
        madeFor_.erase(std::remove_if(madeFor_.begin(), madeFor_.end(), [](const auto& w) { return w.expired(); }),
                       madeFor_.end());
        madeFor_.push_back(r.clip);
    }
    // Pick the channel ourselves so its volume is set before the first sample sounds.
    auto freeChannel = [&]() {
        // Mix_Playing also reports paused channels as playing, so a held voice does not lose its
        // channel here.
        for (size_t i = 0; i < owner_.size(); ++i)
            if (!mix().Playing(static_cast<int>(i))) return static_cast<int>(i);
        return -1;
    };
    int ch = freeChannel();
    if (ch < 0 && static_cast<int>(owner_.size()) < kMaxChannels) {
        int n = mix().AllocateChannels(std::min(kMaxChannels, static_cast<int>(owner_.size()) * 2));
        owner_.resize(static_cast<size_t>(n), 0);
        ch = freeChannel();
    }
    if (ch < 0) {
        Log::warning("audio: no free channel for '" + r.clip->name() + "'");
        return 0;
    }
    mix().Volume(ch, mixVolume(r.volume));
    // The mixer's loop argument counts repeats: -1 repeats forever, 0 plays once.
    if (mix().PlayChannel(ch, chunk, r.loop ? -1 : 0) < 0) {
        Log::warning("audio: cannot play '" + r.clip->name() + "': " + SDL_GetError());
        return 0;
    }
    // A channel that was held for the window being minimised starts held too.
    if (suspended_) mix().Pause(ch);
    // Whatever voice had this channel before has finished.
    if (VoiceId old = owner_[static_cast<size_t>(ch)]) {
        voices_.erase(old);
        userPaused_.erase(old);
    }
    VoiceId id = nextVoiceId();
    owner_[static_cast<size_t>(ch)] = id;
    voices_[id] = ch;
    return id;
}

void MixerAudioDevice::stop(VoiceId v) {
    int ch = channelOf(v);
    if (ch < 0) return;
    mix().HaltChannel(ch);
    mix().Resume(ch);  // a halted channel must not stay paused for its next voice
    owner_[static_cast<size_t>(ch)] = 0;
    voices_.erase(v);
    userPaused_.erase(v);
}

void MixerAudioDevice::pause(VoiceId v) {
    int ch = channelOf(v);
    if (ch < 0) return;
    // Remembered separately so that suspend(false) leaves this voice held.
    userPaused_[v] = true;
    mix().Pause(ch);
}

void MixerAudioDevice::resume(VoiceId v) {
    int ch = channelOf(v);
    if (ch < 0) return;
    userPaused_.erase(v);
    // While the device is suspended only the mark is dropped; suspend(false) then restarts the
    // channel along with the others.
    if (!suspended_) mix().Resume(ch);
}

void MixerAudioDevice::setVolume(VoiceId v, float volume) {
    int ch = channelOf(v);
    if (ch >= 0) mix().Volume(ch, mixVolume(volume));
}

bool MixerAudioDevice::isPlaying(VoiceId v) const {
    int ch = channelOf(v);
    // The mark has to be checked because Mix_Playing ignores pausing. For the same reason a voice
    // held only by suspend still counts as playing.
    if (ch < 0 || userPaused_.count(v)) return false;
    return mix().Playing(ch) != 0;
}

void MixerAudioDevice::suspend(bool suspended) {
    if (suspended == suspended_) return;
    suspended_ = suspended;
    for (size_t ch = 0; ch < owner_.size(); ++ch) {
        VoiceId v = owner_[ch];
        if (!v || userPaused_.count(v)) continue;
        if (suspended)
            mix().Pause(static_cast<int>(ch));
        else
            mix().Resume(static_cast<int>(ch));
    }
}

}  // namespace eng
