#!/bin/sh
# Writes a 0.1 s stereo 16-bit 48 kHz WAV holding a full-scale impulse on its first frame, the
# input that the Linux and the Windows renderer both process.
# RIFF size 36 + 19200, fmt: PCM, 2 channels, 48000 Hz, 192000 bytes/s, 4-byte frames, 16 bits.
{
    printf 'RIFF\044\113\000\000WAVEfmt \020\000\000\000\001\000\002\000'
    printf '\200\273\000\000\000\356\002\000\004\000\020\000'
    printf 'data\000\113\000\000\377\177\377\177'
    head -c 19196 /dev/zero
} >"$1"
