#!/usr/bin/python3
"""Prints the common tag fields of a file as mutagen reads them, one
"field=value" line each (title, artist, album, year, genre, comment, track):
an oracle for our readers and for the tags a conversion writes.

Usage: mutagen_tags.py FILE
"""
import sys

import mutagen
from mutagen.asf import ASF
from mutagen.id3 import ID3


def first(values):
    values = [str(v) for v in values if str(v)]
    return values[0] if values else ""


def from_id3(tags):
    comments = tags.getall("COMM")
    plain = [c for c in comments if not c.desc] or comments
    genre = tags.get("TCON")
    return {
        "title": first(tags.get("TIT2", [])), "artist": first(tags.get("TPE1", [])),
        "album": first(tags.get("TALB", [])), "year": first(tags.get("TDRC", [])),
        "genre": first(genre.genres) if genre else "", "comment": first(plain[0].text) if plain else "",
        "track": first(tags.get("TRCK", [])),
    }


def from_vorbis(tags):
    def field(*names):
        for name in names:
            if name in tags:
                return first(tags[name])
        return ""
    return {"title": field("title"), "artist": field("artist", "performer"), "album": field("album"),
            "year": field("date"), "genre": field("genre"), "comment": field("comment", "description"),
            "track": field("tracknumber")}


def from_asf(tags):
    def field(name):
        return first(tags.get(name, []))
    return {"title": field("Title"), "artist": field("Author"), "album": field("WM/AlbumTitle"),
            "year": field("WM/Year"), "genre": field("WM/Genre"), "comment": field("Description"),
            "track": field("WM/TrackNumber")}


def main():
    audio = mutagen.File(sys.argv[1])
    tags = audio.tags if audio is not None else None
    if tags is None:
        return
    if isinstance(tags, ID3):
        fields = from_id3(tags)
    elif isinstance(audio, ASF):
        fields = from_asf(tags)
    else:
        fields = from_vorbis(tags)
    fields["track"] = fields["track"].split("/")[0]
    for name, value in fields.items():
        print(f"{name}={value}")


if __name__ == "__main__":
    main()
