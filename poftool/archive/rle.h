// The game's run-length code of bitmap rows. A byte whose top three bits are
// all set is a run: its low five bits count how often the next byte
// repeats, and a count of 0 ends the row. Any other byte is one pixel.
// Safe for untrusted input; may produce garbage: every row gets exactly its
// width of pixels, a row that ends early is filled with index 0 and one
// that decodes long is cut, and nothing is read or written outside the
// bytes given.
#pragma once

#include <cstdint>
#include <string>

const uint8_t kRleRunMark = 0xE0;

// One row's code into exactly `width` pixels at `row`.
void DecodeRleRow(const uint8_t* code, uint32_t codeBytes, uint8_t* row, uint32_t width);

// A bitmap's code after its int32 total size: one row size per row (a byte,
// or two with `bigRowSizes`), then the rows, each decoded from its own bytes
// into `pixels` (width x height, top row first). False, with `error`, when
// the row sizes or a row run past `bodyBytes`.
bool DecodeRleBitmap(const uint8_t* body, uint32_t bodyBytes, uint32_t width, uint32_t height, bool bigRowSizes,
                     uint8_t* pixels, std::string& error);
