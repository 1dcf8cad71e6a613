#!/usr/bin/env python3
"""Regenerates the keypad (DTMF) and call-control clips in this folder.

Needs Debian's `lame`. The clips are committed, so the build does not run this.
"""
import math
import os
import struct
import subprocess
import tempfile
import wave

RATE = 44100
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets', 'sounds')
ROWS = {'1': 697, '2': 697, '3': 697, '4': 770, '5': 770, '6': 770,
        '7': 852, '8': 852, '9': 852, '*': 941, '0': 941, '#': 941}
COLS = {'1': 1209, '4': 1209, '7': 1209, '*': 1209, '2': 1336, '5': 1336, '8': 1336, '0': 1336,
        '3': 1477, '6': 1477, '9': 1477, '#': 1477}
NAMES = {'*': 'star', '#': 'hash'}


def tone(segments):
    """segments: list of (seconds, [frequencies])."""
    frames = bytearray()
    for seconds, freqs in segments:
        n = int(RATE * seconds)
        fade = int(RATE * 0.005)
        for i in range(n):
            env = min(1.0, i / fade, (n - i) / fade) if freqs else 0.0
            v = sum(math.sin(2 * math.pi * f * i / RATE) for f in freqs) / max(1, len(freqs))
            frames += struct.pack('<h', int(v * env * 0.5 * 32767))
    return bytes(frames)


def encode(name, pcm):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, 'clip.wav')
        with wave.open(wav, 'wb') as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm)
        subprocess.run(['lame', '--quiet', '-m', 'm', '-b', '56', '--cbr', '--noreplaygain', '-t', wav,
                        os.path.join(HERE, name + '.mp3')], check=True)


for key in ROWS:
    encode('dtmf-' + NAMES.get(key, key), tone([(0.18, [ROWS[key], COLS[key]])]))
encode('answer', tone([(0.1, [660]), (0.02, []), (0.14, [880])]))
encode('hangup', tone([(0.1, [620]), (0.02, []), (0.12, [440])]))
