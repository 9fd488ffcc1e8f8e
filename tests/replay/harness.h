// The game without a window: the real state table, logic ticks and drawing
// passes, driven by a virtual 100 Hz timer and inputs that the caller
// chooses tick by tick. Nothing touches `screen`; frames stay in the
// memory back buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "loop.h"
#include "resources.h"
#include "sound.h"

// Everything a player can do in one tick.
struct Input {
    std::array<bool, 128> keys{};  // by the library's scancodes
    int mouse_x = 0;               // screen pixels, 0 to 639
    int mouse_y = 0;               // 0 to 479
    int mouse_b = 0;               // 1 left, 2 right, 4 middle
};

// What the game did over a run, counted from the outside.
struct Tally {
    static constexpr int LEVELS = 64;

    std::int64_t ticks = 0;         // timer ticks
    std::int64_t logic_ticks = 0;
    std::int64_t frames = 0;        // drawing passes of a drawn state
    std::int64_t shaken_frames = 0;
    std::array<std::int64_t, LEVELS> setups{};      // level set-ups, by level
    std::array<std::int64_t, LEVELS> play_ticks{};  // play ticks, by level
    std::int64_t mouse_play_ticks = 0;
    std::int64_t keyboard_play_ticks = 0;
    std::int64_t power_ticks = 0;   // play ticks ending with a power on
    std::int64_t deaths = 0;
    std::int64_t completed = 0;     // levels finished by collecting every box
    std::int64_t kills = 0;
    std::int64_t boxes = 0;
    std::int64_t spread_shots = 0;
    std::int64_t pellets = 0;
    std::int64_t precise_shots = 0;
    std::int64_t pauses = 0;
    std::int64_t slow_toggles = 0;  // from the pause menu
    std::int64_t speed_toggles = 0;
    std::int64_t quits = 0;
    std::size_t most_enemies = 0;
    std::size_t most_bullets = 0;
    std::size_t most_explosions = 0;
};

// Events of one timer tick, for callers that report them.
enum StepEvent : unsigned {
    EVENT_SETUP = 1,       // a level was set up
    EVENT_COMPLETED = 2,   // play saw every box collected
    EVENT_DEATH = 4,       // play went to game over
    EVENT_QUIT = 8,
    EVENT_LOGIC = 16,      // a logic tick ran
    EVENT_STAYED_IN_PLAY = 32,  // it ran in play and play goes on
};

class Harness {
public:
    // Starts the library without a system driver at 32 bits and loads the
    // pictures and sounds from the datafile at path. Sets ok() false (with
    // error()) when that fails.
    explicit Harness(const std::string& datafile);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // One period of the timer: the input is applied, the tick is counted,
    // the pending logic tick (if any) runs, and every frame_every ticks a
    // drawing pass follows. Returns the StepEvent bits of this tick.
    unsigned step(const Input& in);

    // Goes into the level set-up for level n, as the level intro does.
    void enter_level(int n);
    // Back to the title with main's start values, as a new run would start.
    void restart();

    // The field-sized frame the last drawing pass would have stretched to
    // the screen (the shake buffer while play shakes); null before any.
    BITMAP* presented_frame() const;

    int frame_every = 1;  // 0: no drawing at all
    Screen screen;
    Tally tally;

private:
    void apply(const Input& in);
    void logic_tick();
    void draw_pass();
    static void release(int scancode);

    Resources res_;
    StateHandlers table_[STATE_COUNT];
    std::vector<SoundCall> sounds_;
    // A key whose release a wait has forced stays up until the input lets
    // go of it, so one held press is seen once, as with a real key.
    std::array<bool, 128> let_go_{};
    std::string error_;
};
