# A one-plane PCX image of pseudo-random rows, every byte value among them,
# in runs and single bytes, each run inside its row: the images that the
# cross-machine and Windows comparisons print on both sides.
#
#   LC_ALL=C awk -v bpl=BYTES-PER-LINE -v rows=ROWS -v x=SEED -f random_pcx.awk
#
# LC_ALL=C makes every %c one byte. The same three numbers give the same
# image on any machine.
function word(n) { printf "%c%c", n % 256, int(n / 256) }
function zeros(n) { while (n-- > 0) printf "%c", 0 }
function next_byte() { x = (x * 69069 + 1) % 4294967296; return int(x / 16777216) }
BEGIN {
  # The 128-byte header: Xmax, Ymax, one plane, BytesPerLine.
  printf "%c%c%c%c", 10, 5, 1, 1
  word(0); word(0); word(bpl * 8 - 1); word(rows - 1)
  zeros(53); printf "%c", 1; word(bpl); zeros(60)
  for (row = 0; row < rows; row++) {
    for (left = bpl; left > 0; left -= count) {
      value = next_byte(); count = 1
      if (next_byte() < 64) count = 2 + next_byte() % 62
      if (count > left) count = left
      if (count > 1 || value >= 192) printf "%c", 192 + count
      printf "%c", value
    }
  }
}
