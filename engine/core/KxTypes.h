#pragma once
// Field widths of the engine.
#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;
using f32 = float;
using f64 = double;

static_assert(sizeof(f32) == 4 && sizeof(f64) == 8 && sizeof(bool) == 1);

// printf-style format checking for the engine's variadic functions.
#define KX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
