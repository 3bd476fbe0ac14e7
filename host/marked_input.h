// Standard input that begins with a byte-order mark: an answer file that
// Notepad or PowerShell wrote, in UTF-8 or UTF-16. Portable code, shared by
// the POSIX and Windows hosts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// What the first bytes of the input said.
enum class InputMark {
  Undecided,  // too few bytes yet to tell
  None,       // no mark: the bytes are the program's, as they come
  Utf8,       // EF BB BF
  Utf16Le,    // FF FE
  Utf16Be,    // FE FF
};

// Turns the bytes of an input, as they come, into the bytes the program
// reads: after a mark, the text as UTF-8 with the mark dropped (a UTF-16
// unit that is no character, such as half a surrogate pair, is U+FFFD);
// without one, the bytes themselves, unchanged. Holds back only the first
// bytes until it can tell, and half a UTF-16 character.
class MarkDecoder {
 public:
  // Takes the next `size` bytes of the input and appends what they give
  // to `out`.
  void Take(const std::uint8_t* data, std::size_t size, std::string& out);
  // The input has ended: appends what was held back (the first bytes of a
  // short input; a last byte of UTF-16 alone, as U+FFFD).
  void End(std::string& out);
  InputMark Mark() const { return mark_; }

 private:
  void Decide(std::string& out);
  void TakeUnit(unsigned unit, std::string& out);

  InputMark mark_ = InputMark::Undecided;
  std::uint8_t start_[3] = {};  // the first bytes, while undecided
  std::size_t startLength_ = 0;
  int heldByte_ = -1;            // the first byte of a UTF-16 unit
  unsigned highSurrogate_ = 0;   // 0 for none
};


// A redirected input as the program reads it through a decoder (MarkDecoder,
// or the Windows host's MarkedLines, which has the same Take and End): the
// bytes read, what they gave, and how much of that the program has taken.
// The one read loop of both hosts.
template <class Decoder>
class DecodedInput {
 public:
  // Gives the program what the decoder gave and it has not taken yet; when
  // nothing is left, reads more with `readRaw(bytes, size, n)` (0 or a DOS
  // error) until the decoder gives something or the input ends (got 0,
  // met again by every later read, what the decoder held back first).
  template <class ReadRaw>
  int Read(Decoder& decoder, std::uint8_t* buffer, std::size_t size, std::size_t& got,
           ReadRaw readRaw) {
    got = 0;
    while (position_ == decoded_.size()) {
      decoded_.clear();
      position_ = 0;
      std::size_t n = 0;
      if (const int error = readRaw(raw_, sizeof raw_, n)) return error;
      if (n == 0) {
        decoder.End(decoded_);
        if (decoded_.empty()) return 0;
        break;
      }
      decoder.Take(raw_, n, decoded_);
    }
    got = std::min(size, decoded_.size() - position_);
    std::memcpy(buffer, decoded_.data() + position_, got);
    position_ += got;
    return 0;
  }

 private:
  std::uint8_t raw_[4096] = {};
  std::string decoded_;
  std::size_t position_ = 0;
};
