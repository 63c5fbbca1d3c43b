"""Writes the shapes of colour text a user types into the folder given as argument: with and
without "#", three and six digits, both cases, surrounding spaces, and near misses (five,
seven and eight digits, letters past f, signs and prefixes)."""

import pathlib
import sys

SEEDS = [
    "#0B4EA2", "0b4ea2", "#fff", "abc", "  #AbC \t", "##12##34##56", "#12345", "#1234567",
    "#FF0000FF", "#GGGGGG", "0x1234", "+12345", "-1234", " 12 34 56 ", "#ÿÿÿ", "#１２３",
]

folder = pathlib.Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)
for index, text in enumerate(SEEDS):
    (folder / f"seed_{index:02d}").write_bytes(text.encode("utf-8"))
