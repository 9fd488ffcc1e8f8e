// zandrel-timing: the game's main, step for step (keep it in step with
// src/main.cpp), except that the loop runs a copy of the state table whose
// logic ticks and frame presenters are wrapped to count their calls. Once a
// wall-clock second it prints what ran in it:
//
//   second S mono NS ticks T play P frames F state G bullets B enemies E
//
// S counts from the start of the loop, NS is the CLOCK_MONOTONIC time in
// nanoseconds at the end of that second, T the logic ticks run (P of them
// play ticks), F the frames presented, G the state at the end of it, B the
// most player bullets in flight at once during it (shots were fired) and E
// the enemies left at its end.
#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

#include "loop.h"
#include "resources.h"
#include "startup.h"
#include "world.h"

namespace {

StateHandlers counted_table[STATE_COUNT];
long ticks_by_state[STATE_COUNT];
long frames = 0;
std::size_t most_bullets = 0;

template <int I>
void counted_tick(Screen& s, const Resources& res)
{
    ++ticks_by_state[I];
    state_table[I].tick(s, res);
}

template <int I>
void counted_present(const Resources& res)
{
    ++frames;
    state_table[I].present(res);
}

template <int... I>
void wrap_table(std::integer_sequence<int, I...>)
{
    ((counted_table[I] = StateHandlers{state_table[I].tick ? counted_tick<I> : nullptr, state_table[I].draw,
                                       state_table[I].present ? counted_present<I> : nullptr}),
     ...);
}

std::int64_t now_ns()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void report(int second, std::int64_t at, GameState state)
{
    long ticks = 0;
    for (long n : ticks_by_state)
        ticks += n;
    std::printf("second %d mono %lld ticks %ld play %ld frames %ld state %d bullets %zu enemies %zu\n",
                second, static_cast<long long>(at), ticks, ticks_by_state[STATE_PLAYING], frames,
                static_cast<int>(state), most_bullets, enemies.size());
    std::fflush(stdout);
    for (long& n : ticks_by_state)
        n = 0;
    frames = 0;
    most_bullets = 0;
}

void run_counted_loop(Screen& s, const Resources& res)
{
    wrap_table(std::make_integer_sequence<int, STATE_COUNT>{});
    const std::int64_t start = now_ns();
    std::int64_t next = start + 1000000000;
    int second = 1;
    while (s.game_state != STATE_QUIT) {
        loop_iteration(s, res, counted_table);
        if (player_bullets.size() > most_bullets)
            most_bullets = player_bullets.size();
        const std::int64_t t = now_ns();
        if (t >= next) {
            report(second++, t, s.game_state);
            next += 1000000000;
        }
    }
}

}  // namespace

int main()
{
    if (init() != 0)
        return 1;

    Resources res;
    if (!set_up_resources(res))
        return 1;

    Screen s;
    tick_counter = 0;
    run_counted_loop(s, res);

    release_resources(res);
    return 0;
}
