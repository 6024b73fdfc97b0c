"""Writes the probe's letters as JSON rows: [id, subject, preview, body, from name, from address,
attachment names], 50,000 of them by default, the bodies 40-300 words of a made-up language with
Spanish letters, the same every run."""
import json
import random
import sys

out, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 50000
r = random.Random(3)
words = ["".join(r.choice("abcdefghijklmnopqrstuvwxyzáéíóúñ") for _ in range(r.randint(3, 10))) for _ in range(3000)]
rows = []
for i in range(count):
    body = " ".join(r.choice(words) for _ in range(r.randint(40, 300)))
    rows.append([f"m{i}", " ".join(r.choice(words) for _ in range(6)), body[:120], body, f"Nombre {i % 500}",
                 f"p{i % 500}@x.test", ""])
with open(out, "w") as f:
    json.dump(rows, f)
