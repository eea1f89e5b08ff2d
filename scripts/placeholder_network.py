#!/usr/bin/env python3
"""Writes the stand-in evaluation network the engine embeds until a trained one replaces it.

Usage: scripts/placeholder_network.py OUTPUT [HIDDEN]

The file has the layout the engine reads (magic QNN1, hidden size, QA 127, QB 64, SCALE 400, then the
feature weights, biases, output weights and output bias). Its weights are small pseudo-random numbers
from a fixed seed, so the same command always writes the same bytes, plus eight neurons that count
material (pawn 1, knight and bishop 3, rook 5, queen 9) so that the engine playing with it still
wins material rather than moving at random: each of them starts at 64 and adds 4 a pawn's worth of
the perspective's own pieces and takes 4 a pawn's worth of the other side's, and with output weights
+32 on the side to move's half and -32 on the other the squares of the two cancel to about 100
centipawns a pawn.
"""
import struct
import sys

INPUTS = 768
QA, QB, SCALE = 127, 64, 400
MATERIAL_NEURONS = 8
PAWN_UNITS = [1, 3, 3, 5, 9, 0]  # pawn, knight, bishop, rook, queen, king


class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def small(self, bound):
        """A whole number from -bound to bound."""
        return self.next() % (2 * bound + 1) - bound


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    hidden = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    if hidden % 32 != 0 or not MATERIAL_NEURONS <= hidden <= 1024:
        sys.exit("the hidden size must be a multiple of 32 from 32 to 1024")
    random = SplitMix64(20240531)

    weights = [[random.small(8) for _ in range(hidden)] for _ in range(INPUTS)]
    bias = [random.small(8) for _ in range(hidden)]
    output = [random.small(4) for _ in range(2 * hidden)]
    for i in range(MATERIAL_NEURONS):
        bias[i] = 64
        output[i] = 32
        output[hidden + i] = -32
        for feature in range(INPUTS):
            own = feature < 384
            units = PAWN_UNITS[(feature % 384) // 64]
            weights[feature][i] = 4 * units if own else -4 * units

    data = bytearray(b"QNN1")
    data += struct.pack("<5I", hidden, QA, QB, SCALE, 0)
    for row in weights:
        data += struct.pack("<%dh" % hidden, *row)
    data += struct.pack("<%dh" % hidden, *bias)
    data += struct.pack("<%dh" % (2 * hidden), *output)
    data += struct.pack("<i", 0)
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
