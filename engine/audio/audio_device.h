#pragma once
// Where sound goes. The desktop backend opens SDL_mixer; headless runs and tests use the recording
// null device, which plays nothing but keeps a list of what was asked and answers isPlaying from the
// engine clock. AudioSource components talk to AudioDevice::current().
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class AudioClip;

// A sound that was started on a device; 0 is "none". Ids are never reused within a process, so a
// stale id from an earlier device or voice simply reads as stopped.
using VoiceId = std::uint64_t;

struct PlayRequest {
    std::shared_ptr<AudioClip> clip;
    float volume = 1;  // 0..1
    bool loop = false;
    bool oneShot = false;  // fire-and-forget effect layered over whatever the source plays
};

class AudioDevice {
public:
    virtual ~AudioDevice();

    // Starts the clip; 0 when it cannot play (no clip, no samples, no free channel).
    virtual VoiceId play(const PlayRequest& request) = 0;
    virtual void stop(VoiceId v) = 0;
    virtual void pause(VoiceId v) = 0;
    virtual void resume(VoiceId v) = 0;
    virtual void setVolume(VoiceId v, float volume) = 0;
    // Sounding now: started, not finished, not stopped, not paused.
    virtual bool isPlaying(VoiceId v) const = 0;
    // Holds or releases every voice at once (the window is minimised), keeping each voice's own pause.
    virtual void suspend(bool suspended) = 0;
    // Releases everything the device made for clips (called before the device closes).
    virtual void releaseClips() {}
    virtual const char* kindName() const = 0;

    // The device sources play on: the one set by the backend, else a process-wide null device.
    static AudioDevice& current();
    static void setCurrent(AudioDevice* d);

protected:
    static VoiceId nextVoiceId();
};

// Plays nothing; records every start so tests and scripts can see what was heard and when.
class NullAudioDevice : public AudioDevice {
public:
    struct Played {
        std::string clip;  // the clip's name
        bool oneShot = false;
        bool loop = false;
        float volume = 1;
        double time = 0;  // engine clock (unscaled seconds) at the start
        VoiceId voice = 0;
    };

    // The clock defaults to the current engine's unscaled time.
    NullAudioDevice();
    explicit NullAudioDevice(std::function<double()> clock);

    VoiceId play(const PlayRequest& request) override;
    void stop(VoiceId v) override;
    void pause(VoiceId v) override;
    void resume(VoiceId v) override;
    void setVolume(VoiceId v, float volume) override;
    bool isPlaying(VoiceId v) const override;
    void suspend(bool suspended) override;
    const char* kindName() const override { return "null"; }

    const std::vector<Played>& played() const { return played_; }
    // How many starts of the named clip were recorded.
    size_t countOf(const std::string& clipName) const;
    // Current volume of a live voice (-1 when it is not known).
    float volumeOf(VoiceId v) const;
    // Voices that sound now.
    size_t playingCount() const;
    void clear();

private:
    struct Voice {
        double start = 0;
        double length = 0;
        double pausedAt = -1;    // clock value when paused, -1 while running
        double pausedTotal = 0;  // seconds spent paused
        bool loop = false;
        float volume = 1;
        bool stopped = false;
    };
    double now() const;
    bool sounding(const Voice& v, double t) const;

    std::function<double()> clock_;
    std::vector<Played> played_;
    std::unordered_map<VoiceId, Voice> voices_;
    bool suspended_ = false;
    double suspendedAt_ = 0;
};

}  // namespace eng
