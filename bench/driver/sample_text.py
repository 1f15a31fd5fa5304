"""Realistic text for the file benchmarks: French and English prose, mostly ASCII, with
accented letters, typographic quotes, tabs and lines of every length, LF line ends."""

from __future__ import annotations

import random
from pathlib import Path

_ASCII_WORDS = (
    "le la les un une des et ou mais donc car ni que qui dans sur sous avec pour par sans "
    "the of and to in is that for with as on by this from at have not are it be was "
    "fichier texte ligne journal erreur valeur serveur requete reponse delai sortie "
    "status=200 path=/var/log/app id=4821 0x7ffe user@example.org 2026-12-13T14:05:00Z "
    "\"quoted\" 'single' (note) [info] {x: 1} a+b=c 42 3.14 -- ... #tag"
).split()
_OTHER_WORDS = (
    "été déjà très à côté où naïve Noël œuvre cœur garçon leçon français élève fenêtre "
    "forêt hôpital bientôt août mûr dîner Ça À réseau requête réponse délai "
    "« bonjour » “guillemets” ‘simples’ l’été aujourd’hui — – … € ½ °"
).split(" ")
# Mostly ASCII: about one word in eight carries an accent or a typographic sign.
WORDS = _ASCII_WORDS * 2 + _OTHER_WORDS


def _line(chooser: random.Random) -> str:
    shape = chooser.random()
    if shape < 0.08:
        return ""
    count = chooser.randint(1, 6) if shape < 0.3 else chooser.randint(6, 28)
    words = chooser.choices(WORDS, k=count)
    if chooser.random() < 0.1:
        words.insert(0, "\t")
    if chooser.random() < 0.3:
        words[-1] += chooser.choice(".,;:!?")
    return " ".join(words)


def write_sample(path: Path, size: int, seed: int = 2026) -> int:
    """Writes exactly `size` bytes of UTF-8 text to `path`; returns its length in characters
    (equal to the page's string length: every character is in the Basic Multilingual Plane)."""
    chooser = random.Random(seed)
    pool = [(_line(chooser) + "\n").encode("utf-8") for _ in range(20000)]
    parts: list[bytes] = []
    written = 0
    while written < size:
        parts.append(b"".join(chooser.choices(pool, k=5000)))
        written += len(parts[-1])
    data = b"".join(parts)
    # Cut at a character boundary, then pad with line feeds to the exact size.
    end = size
    while end > 0 and _is_continuation(data[end]):
        end -= 1
    data = data[:end] + b"\n" * (size - end)
    path.write_bytes(data)
    continuations = sum(data.count(bytes([byte])) for byte in range(0x80, 0xC0))
    return len(data) - continuations


def _is_continuation(byte: int) -> bool:
    return 0x80 <= byte < 0xC0
