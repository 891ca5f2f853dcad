"""Files that are not what a kiosk expects, made at test time: a logo that
declares a huge picture in a small file, as PNG and as JPEG."""

import struct
import zlib

from PIL import Image


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def huge_png(path, side=12000):
    """A valid black RGB PNG of side x side, a few hundred KB on disk."""
    row = b"\x00" + bytes(side * 3)
    packer = zlib.compressobj(9)
    body = b"".join(packer.compress(row) for _ in range(side)) + packer.flush()
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(_chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        out.write(_chunk(b"IDAT", body))
        out.write(_chunk(b"IEND", b""))
    return path


def huge_jpeg(path, side=16000):
    """A valid grey JPEG of side x side, a little over a megabyte."""
    Image.new("L", (side, side)).save(path, quality=50)
    return path
