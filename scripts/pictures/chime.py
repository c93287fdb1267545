"""The sound that announces waiting documents: two soft, rising bell tones."""

import io
import math
import struct
import wave

SAMPLES_PER_SECOND = 11025
SECONDS = 1.1
# When each tone is struck (seconds) and its pitch (hertz): G5, then C6.
STRIKES = ((0.0, 783.99), (0.2, 1046.5))
# The overtones of one tone: multiple of the pitch, loudness, and rate of dying away.
OVERTONES = ((1, 0.3, 5), (2, 0.07, 9), (3, 0.025, 14))
# A sound that starts or stops at once clicks.
ATTACK_SECONDS = 0.006
RELEASE_SECONDS = 0.15


def _tone(pitch, age):
    if age < 0:
        return 0
    return min(1, age / ATTACK_SECONDS) * sum(
        loudness * math.exp(-decay * age) * math.sin(math.tau * pitch * multiple * age)
        for multiple, loudness, decay in OVERTONES
    )


def _sample(time):
    release = min(1, (SECONDS - time) / RELEASE_SECONDS)
    return round(32767 * release * sum(_tone(pitch, time - start) for start, pitch in STRIKES))


def wav_file():
    samples = [_sample(n / SAMPLES_PER_SECOND) for n in range(int(SECONDS * SAMPLES_PER_SECOND))]
    file = io.BytesIO()
    with wave.open(file, "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(SAMPLES_PER_SECOND)
        sound.writeframes(struct.pack(f"={len(samples)}h", *samples))
    return file.getvalue()
