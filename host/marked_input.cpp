/*
 * Gathers bytes in start_ until MarkOf settles mark_, which then stays fixed for the rest of the
 * input. Decide drops the mark and sends the other gathered bytes back through Take, which copies
 * them or pairs them into UTF-16 units for TakeUnit. A half unit or a high surrogate waits in the
 * object between calls, so the result does not depend on how the input is split.
 */
#include "host/marked_input.h"

#include "common/utf8.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

bool IsHigh(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The mark that `start` begins with, None when it begins with none, or
// Undecided while it could still grow into one.
InputMark MarkOf(const std::uint8_t* start, std::size_t length) {
  constexpr std::uint8_t Utf8[] = {0xEF, 0xBB, 0xBF};
  if (length >= 2 && start[0] == 0xFF && start[1] == 0xFE) {
    return InputMark::Utf16Le;
  }
  if (length >= 2 && start[0] == 0xFE && start[1] == 0xFF) {
    return InputMark::Utf16Be;
  }
  bool utf8Prefix = true;
  for (std::size_t i = 1; i <= length && i <= 3; ++i) {
    utf8Prefix = utf8Prefix && start[i - 1] == Utf8[i - 1];
  }
  if (utf8Prefix && length >= 3) return InputMark::Utf8;
  if (utf8Prefix) return InputMark::Undecided;
  if (length == 1 && (start[0] == 0xFF || start[0] == 0xFE)) {
    return InputMark::Undecided;
  }
  return InputMark::None;
}

}  // namespace


void MarkDecoder::TakeUnit(unsigned unit, std::string& out) {
  // D83Dh then DE00h gives 10000h + (3Dh << 10) + 200h = 1F600h. A high surrogate without its low
  // one becomes U+FFFD, and the new unit is then judged by itself.
  if (highSurrogate_ != 0) {
    const unsigned high = highSurrogate_;
    highSurrogate_ = 0;
    if (IsLow(unit)) {
      AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    AppendUtf8(out, Replacement);
  }
  if (IsHigh(unit)) {
    highSurrogate_ = unit;
    return;
  }
  AppendUtf8(out, IsLow(unit) ? Replacement : static_cast<char32_t>(unit));
}

// Called once the first bytes tell: what they hold past the mark goes on.
void MarkDecoder::Decide(std::string& out) {
  const std::size_t length = startLength_;
  startLength_ = 0;
  std::size_t markLength = 0;
  switch (mark_) {
    case InputMark::Undecided:
    case InputMark::None:
      break;
    case InputMark::Utf8:
      markLength = 3;
      break;
    case InputMark::Utf16Le:
    case InputMark::Utf16Be:
      markLength = 2;
      break;
  }
  // mark_ must be decided by now, or Take would gather these bytes again. Only an unmarked input
  // has any left: FEh 78h passes both on.
  Take(start_ + markLength, length - markLength, out);
}

void MarkDecoder::Take(const std::uint8_t* data, std::size_t size,
                       std::string& out) {
  std::size_t i = 0;
  while (mark_ == InputMark::Undecided && i < size) {
    // Three bytes are enough, as MarkOf never answers Undecided for a third.
    start_[startLength_++] = data[i++];
    mark_ = MarkOf(start_, startLength_);
    if (mark_ != InputMark::Undecided) Decide(out);
  }
  switch (mark_) {
    case InputMark::Undecided:
      return;
    case InputMark::None:
    case InputMark::Utf8:
      out.append(reinterpret_cast<const char*>(data) + i, size - i);
      return;
    case InputMark::Utf16Le:
    case InputMark::Utf16Be:
      break;
  }
  const bool little = mark_ == InputMark::Utf16Le;
  for (; i < size; ++i) {
    // -1 means none held, since 0 is a valid byte.
    if (heldByte_ < 0) {
      heldByte_ = data[i];
      continue;
    }
    const unsigned first = static_cast<unsigned>(heldByte_);
    const unsigned second = data[i];
    heldByte_ = -1;
    TakeUnit(little ? first | (second << 8) : (first << 8) | second, out);
  }
}

void MarkDecoder::End(std::string& out) {
  if (mark_ == InputMark::Undecided) {
    // Too short for a mark: the bytes are the program's.
    mark_ = InputMark::None;
    Decide(out);
    return;
  }
  // Cleared after use, because DecodedInput calls End again at each later read, which must then
  // add nothing for the input to end.
  if (highSurrogate_ != 0 || heldByte_ >= 0) AppendUtf8(out, Replacement);
  highSurrogate_ = 0;
  heldByte_ = -1;
}
