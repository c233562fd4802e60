// The figures of the game's rules, each named once, by what it rules: the
// frame rate, the release of obstacles, the arrow stack, its pauses and the
// sprites' steps. Where a log and an ent differ, the figure is in their row
// (obstacle_kinds.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rules {

// ---- the frame rate: 60 frames a second, and 10 more for every point ----
inline constexpr std::int64_t base_fps = 60;
inline constexpr std::int64_t fps_per_point = 10;

// ---- the release of obstacles ----
// One is released once more than 1500 ms have passed since the last, 2 ms
// fewer for every point.
inline constexpr std::int64_t release_interval_ms = 1500;
inline constexpr std::int64_t release_interval_cut_per_point = 2;
// Each frame's roll is the score times a number drawn from these, both
// included; the kinds' rows say which rolls release which kind.
inline constexpr int roll_draw_low = 1;
inline constexpr int roll_draw_high = 100;
// Where an obstacle is released: its left edge drawn from these, both
// included, its top edge above the window.
inline constexpr int release_left_low = 50;
inline constexpr int release_left_high = 550;
inline constexpr int release_top = -100;
// An obstacle whose top edge is past this has got away.
inline constexpr int escape_line = 1000;

// ---- the arrow stack ----
// Its arrows stand at the strip's left edge. The first is at goal_top; a
// hit's reward arrows are added above the window, the first at
// -reward_spacing and each further one reward_spacing above the last.
inline constexpr int stack_left = 0;
inline constexpr int goal_top = 100;
inline constexpr int reward_spacing = 100;
// The fall speeds the stacking pass gives, in pixels a frame: resting on
// another arrow, sinking free, and dropping, the lowest arrow's. A new arrow
// sinks until a pass says otherwise.
inline constexpr int resting_speed = 0;
inline constexpr int sinking_speed = 5;
inline constexpr int dropping_speed = 15;
// An arrow stops falling once its top edge has reached the floor.
inline constexpr int floor = 670;
// A stack of 14 shows GAME OVER and pauses every frame; a stack of 15 pauses
// a further while and ends the game.
inline constexpr std::size_t slowing_stack = 14;
inline constexpr std::size_t ending_stack = 15;
inline constexpr double slowing_pause_ms = 300;
inline constexpr double ending_pause_ms = 3000;

// ---- the mower ----
// It starts centred at half the window's width and this height.
inline constexpr int mower_start_centre_y = 615;
// Sideways steps of mower_step while its left edge is inside the bounds;
// lifted to steering_top and tilted while it steers, at idle_top otherwise.
inline constexpr int mower_step = 5;
inline constexpr int left_bound = 60;
inline constexpr int right_bound = 500;
inline constexpr int steering_top = 605;
inline constexpr int idle_top = 615;
inline constexpr int tilt = 30;

// ---- animation: a sprite shows its next frame once its counter, stepped
// every frame, passes its cooldown; an obstacle's counter steps twice ----
inline constexpr int mower_cooldown = 15;
inline constexpr int enemy_cooldown = 15;
inline constexpr int arrow_cooldown = 15;
inline constexpr int enemy_animation_steps = 2;

}  // namespace rules
