/*
 * Runs, draws and presents the playing state. A tick picks the next state first, then moves
 * everything, then lets the timers and meters run on, so a death or a last box taken during the
 * moves changes the state only on a later tick. Drawing reads the same lists and paints from the
 * floor up to the flash in the back buffer, which is then stretched to the screen, shifted while
 * the shake timer runs.
 */
#include "play.h"

#include <allegro.h>

#include <cmath>
#include <cstdlib>

#include "arena.h"
#include "geometry.h"
#include "hits.h"
#include "input.h"
#include "player.h"
#include "world.h"

namespace {

void update_explosions()
{
    for (auto it = explosions.begin(); it != explosions.end();) {
        it->update();
        if (it->isDone())
            it = explosions.erase(it);
        else
            ++it;
    }
}

// Contact hurts once per tick, however many enemies touch the player.
void update_enemies()
{
    bool contact = false;
    for (Enemy& e : enemies) {
        e.update();
        // The flag skips only this test; enemies after the first contact still get their update.
        if (!contact && circles_overlap(player_x, player_y, 4.0f, e.getX(), e.getY(), 4.0f)) {
            player_health = player_health - 0.1f * slow_factor;
            contact = true;
        }
    }
}

// Nothing here ends a power when its key comes up; it lasts until the meter falls below 0. A box's
// 20 units feed one power for about 800 ticks, or both for about 400.
void update_powers()
{
    if (key[KEY_LCONTROL] && use_mouse)
        speed_factor = 2.0f;
    if (key[KEY_LSHIFT] && use_mouse)
        slow_factor = 0.3f;

    if (slow_factor < 0.9f)
        power_meter = power_meter - 0.025f;
    if (speed_factor > 1.1f)
        power_meter = power_meter - 0.025f;
    // With the meter at 0, a power switched on above is taken back in the same call: the meter
    // drops to -0.025 and both factors return to 1.
    if (power_meter < 0.0f) {
        power_meter = 0.0f;
        slow_factor = 1.0f;
        speed_factor = 1.0f;
    }
}

BITMAP* enemy_sprite(int kind, const Resources& res)
{
    switch (kind) {
    case ENEMY_WANDERER: return res.enemy;
    case ENEMY_SHOOTER: return res.enemyshot;
    case ENEMY_CHASER: return res.enemyroam;
    default: return nullptr;
    }
}

void draw_hud(BITMAP* bmp)
{
    const int white = makecol(255, 255, 255);
    const int black = makecol(0, 0, 0);
    rect(bmp, 28, 2, 130, 5, white);
    // Full health, 100, fills columns 29 to 129, just inside the frame's edge at 130.
    rectfill(bmp, 29, 3, 29 + static_cast<int>(player_health), 4, black);
    rectfill(bmp, 28, 115, 28 + static_cast<int>(power_meter), 116, black);
    // Drawn after its bar, because the bar starts on column 28, the frame's own left edge.
    rect(bmp, 28, 114, 130, 117, white);
}

void draw_flash(const Resources& res)
{
    // At 8 bits translucency needs a colour map the game does not have;
    // there the flash is left out rather than crash.
    if (bitmap_color_depth(res.back_buffer) == 8)
        return;
    drawing_mode(DRAW_MODE_TRANS, nullptr, 0, 0);
    set_trans_blender(0, 0, 0, static_cast<int>(flash_alpha));
    draw_trans_sprite(res.back_buffer, res.flash_bitmap, 0, 0);
    // The drawing mode is global, so it must go back to solid or later shapes would be blended
    // too.
    drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
}

}  // namespace

void play_tick(Screen& s, const Resources& res)
{
    // A change of state never cuts the tick short: all the steps run.
    if (crates_left == 0) {
        s.game_state = STATE_LEVEL_INTRO;
        new_intro_point(s);
        s.zoom = 100.0f;
        tick_counter = 0;
        s.level += 1;
    }
    // The tests do not exclude each other, and the last one that holds decides the state.
    if (player_health <= 0.0f)
        s.game_state = STATE_GAME_OVER;
    if (key[KEY_ESC])
        s.game_state = STATE_QUIT;
    if (key[KEY_ENTER]) {
        wait_for_release(KEY_ENTER);
        s.game_state = STATE_PAUSED;
        s.menu_selection = 0;
        // Ticks that piled up during the wait are dropped, so the pause does not open with a burst
        // of logic.
        tick_counter = 0;
    }

    control_player(s, res);
    update_bullets(res.boom);
    update_explosions();
    update_enemies();
    update_crates(res.drop);

    // At full speed a kill's 255 fades in 64 ticks. The limits below keep the value within the 0
    // to 255 that the blender takes as alpha.
    if (flash_alpha > 0.0f)
        flash_alpha = flash_alpha - 4.0f * slow_factor;
    if (flash_alpha < 0.0f)
        flash_alpha = 0.0f;
    if (flash_alpha > 255.0f)
        flash_alpha = 255.0f;

    update_powers();

    // Follows update_powers so that it uses this tick's factor. The cooldown counts up: from 0 it
    // is full after 100 ticks, or 50 when speed_factor is 2.
    const float cap = 100.0f / speed_factor;
    s.fire_cooldown = s.fire_cooldown + 1.0f;
    if (s.fire_cooldown >= cap)
        s.fire_cooldown = cap;

    // From 150 the marker shrinks by 2 a tick and disappears after 72 ticks, when zoom reaches 6.
    if (s.blink)
        s.zoom = s.zoom - 2.0f;
    if (s.zoom < 8.0f)
        s.blink = false;

    if (shake_timer > 0)
        --shake_timer;
}

void draw_play(const Screen& s, const Resources& res)
{
    BITMAP* bmp = res.back_buffer;
    draw_arena(bmp, res.tile_bitmaps);

    for (const Enemy& e : enemies)
        if (BITMAP* sprite = enemy_sprite(e.getKind(), res))
            e.draw(bmp, sprite);

    // The facing is reduced into one turn only for drawing: the fixed-point
    // angle would otherwise saturate after long turning one way.
    const float facing = std::fmod(player_angle, 256.0f);
    rotate_sprite(bmp, res.player, static_cast<int>(player_x) - res.player->w / 2,
                  static_cast<int>(player_y) - res.player->h / 2, ftofix(facing));

    for (const Crate& c : crates)
        c.draw(bmp, res.qorb);
    for (const Explosion& e : explosions)
        e.draw(bmp);
    for (const Bullet& b : player_bullets)
        b.draw(bmp);
    for (const Bullet& b : enemy_bullets)
        b.draw(bmp);

    if (s.blink)
        rect(bmp, static_cast<int>(player_x - 4 - s.zoom), static_cast<int>(player_y - 4 - s.zoom),
             static_cast<int>(player_x + 4 + s.zoom), static_cast<int>(player_y + 4 + s.zoom),
             makecol(255, 255, 255));

    if (use_mouse) {
        // Scales the mouse down to field pixels: 320 becomes 80, the middle of the 160 pixel
        // width.
        draw_sprite(bmp, res.crosshair, mouse_x / 4, mouse_y / 4);
    } else {
        // Angle 0 is up but cos and sin start at the right, hence the 64. Facing up puts the
        // crosshair 20 pixels above the player.
        const double a = angle_to_rad(player_angle - 64);
        draw_sprite(bmp, res.crosshair, static_cast<int>(player_x + 20 * std::cos(a)),
                    static_cast<int>(player_y + 20 * std::sin(a)));
    }

    draw_hud(bmp);
    draw_flash(res);
}

BITMAP* shaken_frame(const Resources& res)
{
    if (shake_timer <= 0)
        return res.back_buffer;
    // Each shift is between -3 and 2 pixels.
    const int dx = rand() % 6 - 3;
    const int dy = rand() % 6 - 3;
    // The shifted picture leaves strips at the edges, which would otherwise still show an earlier
    // frame.
    clear(res.shake_buffer);
    blit(res.back_buffer, res.shake_buffer, 0, 0, dx, dy, FIELD_W, FIELD_H);
    return res.shake_buffer;
}

void present_play(const Resources& res)
{
    if (use_vsync)
        vsync();
    stretch_to_screen(shaken_frame(res));
}
