"""Writes page selections into the folder given as argument, each behind a two-byte page
count: lists, ranges in both orders, blanks, signs, hexadecimal and out-of-range numbers."""

import pathlib
import sys

SELECTIONS = [
    "1,3,5-8", "8-5", "3,1,3", "2 , 4 - 6", "0,11", "5-20", "0-2", "-3", "3-", "1-2-3",
    "abc", "2.5", "1 3", "1;3", "+4", "2,x,4", "0x1f,0X2-0x4", "9223372036854775807",
    "1-9223372036854775808", ",,,", " , 7 ,", "\u00a012\u00a0", "١٢",
]

folder = pathlib.Path(sys.argv[1])
folder.mkdir(parents=True, exist_ok=True)
for index, text in enumerate(SELECTIONS):
    for count in (10, 300):
        data = count.to_bytes(2, "big") + text.encode("utf-8")
        (folder / f"seed_{index:02d}_{count}").write_bytes(data)
