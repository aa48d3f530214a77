#!/usr/bin/env python3
"""Writes the episode files and the episode list from catalog.py."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from catalog import EPISODES, LANGS, LEVELS  # noqa: E402


def picture_base(word):
    return "Pictures/Levels/" + word.lower()


def check_catalog():
    seen_words, seen_pictures, problems = set(), {}, []
    for ep in LEVELS:
        for answers, pictures in ep:
            word = answers[0]
            if word in seen_words:
                problems.append("duplicate word " + word)
            seen_words.add(word)
            if len(pictures) != 4 or len(set(pictures)) != 4:
                problems.append(word + ": needs four different pictures")
            for p in pictures:
                if p in seen_pictures:
                    problems.append("%s: picture %s already used by %s" % (word, p, seen_pictures[p]))
                seen_pictures[p] = word
            for a in answers:
                if not a.isalpha() or a != a.upper() or len(a) > 14:
                    problems.append("%s: bad answer %r" % (word, a))
    return problems


def episode_json(number, levels):
    all_levels = []
    for i, (answers, _pictures) in enumerate(levels, start=1):
        base = picture_base(answers[0])
        all_levels.append({
            "levelNumber": str(i),
            "allPictures": ["%s_%d" % (base, k) for k in range(1, 5)],
            "logo": base + "_logo",
            "defaultAnswer": answers[0],
            "localizedAnswers": [{"languageCode": l, "answer": a} for l, a in zip(LANGS, answers)],
        })
    return {"episodeNumber": number, "episodeName": EPISODES[number - 1], "allLevels": all_levels}


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=2)
        f.write("\n")


def main():
    content = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
    problems = check_catalog()
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1
    listing = []
    for n, levels in enumerate(LEVELS, start=1):
        write_json(os.path.join(content, "Levels", "Episode-%d.json" % n), episode_json(n, levels))
        listing.append({"episodeNumber": n, "episodeName": EPISODES[n - 1], "levelsCount": len(levels)})
    write_json(os.path.join(content, "Data", "EpisodeLevelsList.json"), {"episodes": listing})
    print("wrote %d episodes" % len(LEVELS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
