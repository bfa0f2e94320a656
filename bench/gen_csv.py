#!/usr/bin/env python3
"""Writes a deterministic CSV export of password-store accounts for the load benchmark.

Eight columns (title, description, notes, tags, URL, login, password, modified), CR LF line ends,
UTF-8 without a byte-order mark. About a fifth of the fields are quoted; quoted fields hold doubled
quotes and commas. Texts mix ASCII, Czech letters and emoji, and some titles repeat many times so
that the loader has to number them.

The same arguments always give the same bytes: only Random.random() is used, whose sequence for a
given integer seed Python keeps stable across versions.

With --note-lines N above 1 every record carries a note of N lines, always quoted, its lines
joined by CR LF inside the field: one record then spans N lines of the file.

usage: gen_csv.py OUT [--lines N] [--seed S] [--note-lines N]
"""

import argparse
import random
import sys

WORDS = (
    "mail", "bank", "shop", "forum", "cloud", "server", "router", "printer", "wiki", "backup",
    "účet", "pošta", "žluťoučký", "kůň", "příliš", "ďábelské", "ódy", "Šárka", "Řehoř", "čeština",
    "Ěmil", "Ústí", "náměstí", "hřiště", "třešně", "🔑", "🏦", "📧", "🚀", "😀",
)
DOMAINS = ("example.com", "example.org", "příklad.cz", "intranet.local", "vault.test")
TAGS = ("work", "home", "finance", "práce", "domácnost", "🔥 urgent", "old")
# Titles that come back again and again: a real export has many "Gmail" rows.
REPEATED = ("Gmail", "Bank", "Router admin", "Wi-Fi", "Účet", "VPN", "📧 Pošta")
ALNUM = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789"
SYMBOLS = "!#$%&*+-./:=?@^_~"


class Gen:
    def __init__(self, seed, note_lines=1):
        self.rng = random.Random(seed)
        self.note_lines = note_lines

    def below(self, n):
        return int(self.rng.random() * n)

    def chance(self, p):
        return self.rng.random() < p

    def pick(self, items):
        return items[self.below(len(items))]

    def words(self, low, high):
        return " ".join(self.pick(WORDS) for _ in range(low + self.below(high - low + 1)))

    def password(self):
        chars = ALNUM + SYMBOLS
        return "".join(chars[self.below(len(chars))] for _ in range(10 + self.below(11)))

    def field(self, text):
        """About one field in five is quoted; a quoted field may carry a comma and doubled quotes."""
        if not self.chance(0.2):
            return text
        if self.chance(0.3):
            text += ", " + self.pick(WORDS)
        if self.chance(0.3):
            text = 'the "' + text + '" one'
        return '"' + text.replace('"', '""') + '"'

    def line(self, index):
        if self.chance(0.08):
            title = self.pick(REPEATED)
        else:
            title = self.words(1, 3) + " " + str(index % 9973)
        login = self.pick(WORDS[:10]) + "." + str(self.below(100000)) + "@" + self.pick(DOMAINS)
        cells = (
            title,
            self.words(0, 4),
            self.words(0, 8) if self.chance(0.6) else "",
            self.pick(TAGS),
            "https://" + self.pick(WORDS[:10]) + "." + self.pick(DOMAINS) + "/login",
            login,
            self.password(),
            "2024-%02d-%02d %02d:%02d" % (1 + self.below(12), 1 + self.below(28), self.below(24), self.below(60)),
        )
        if self.note_lines > 1:
            note = "\r\n".join(self.words(1, 5) for _ in range(self.note_lines))
            cells = cells[:2] + ('"' + note.replace('"', '""') + '"',) + cells[3:]
        # An empty field is never quoted: the quotes would only add noise.
        return ",".join(c if i == 2 and self.note_lines > 1 else (self.field(c) if c else c)
                        for i, c in enumerate(cells))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out")
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--seed", type=int, default=20240611)
    parser.add_argument("--note-lines", type=int, default=1)
    args = parser.parse_args()

    gen = Gen(args.seed, args.note_lines)
    with open(args.out, "w", encoding="utf-8", newline="") as out:
        out.write("Title,Description,Notes,Tags,URL,Login,Password,Modified\r\n")
        batch = []
        for i in range(1, args.lines):
            batch.append(gen.line(i))
            if len(batch) == 10000:
                out.write("\r\n".join(batch) + "\r\n")
                batch = []
        if batch:
            out.write("\r\n".join(batch) + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
