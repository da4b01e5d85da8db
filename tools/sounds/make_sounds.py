#!/usr/bin/env python3
"""Writes the program's sounds (resources/sounds/*.wav): short synthetic
tones, the same bytes on every run. Run from the repository root."""
import math
import struct
import wave
from pathlib import Path

RATE = 22050


def chime(seconds=0.4):
    """A soft bell: two partials a fifth apart with an exponential decay."""
    frames = []
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.004)
        decay = math.exp(-t * 9.0)
        v = 0.55 * math.sin(2 * math.pi * 880 * t) + 0.25 * math.sin(2 * math.pi * 1320 * t)
        frames.append(int(round(32767 * 0.8 * attack * decay * v)))
    return frames


def write(path, samples):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples))


if __name__ == "__main__":
    out = Path("resources/sounds")
    out.mkdir(parents=True, exist_ok=True)
    write(out / "Chime.wav", chime())
